#!/usr/bin/env python3
"""Runs every complete program of the guides headless.

Usage: run_guide.py QLUMEN GUIDE.md...

A code block opened with ```qsf is a whole program; it is written as a script
in Shift-JIS with CR LF and run with --headless, with the Esc key (27) pressed
after three seconds of virtual time, and must end with exit status 0. Other
code blocks are fragments and are not run.
"""
import os, re, shutil, subprocess, sys, tempfile

def main():
    qlumen, guides = sys.argv[1], sys.argv[2:]
    failed = 0
    for guide in guides:
        with open(guide, encoding="utf-8") as f:
            blocks = re.findall(r"^```qsf\n(.*?)^```", f.read(), re.S | re.M)
        if not blocks:
            print("%s: no ```qsf program" % guide)
            failed += 1
        for n, block in enumerate(blocks, 1):
            tmp = tempfile.mkdtemp(prefix="qlumen-guide-")
            try:
                script = os.path.join(tmp, "program.qsf")
                with open(script, "wb") as f:
                    f.write(block.replace("\n", "\r\n").encode("cp932"))
                events = os.path.join(tmp, "keys.txt")
                with open(events, "w") as f:
                    f.write("3000 keydown 27\n")
                p = subprocess.run([qlumen, "--headless", "--events", events, script], cwd=tmp,
                                   capture_output=True, timeout=60)
                if p.returncode != 0:
                    failed += 1
                    print("%s, program %d: exit status %d\n%s" % (guide, n, p.returncode,
                                                                 p.stderr.decode("utf-8", "replace")))
            finally:
                shutil.rmtree(tmp, ignore_errors=True)
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the files of examples/ as a player receives them.

Usage: check_files.py EXAMPLES_DIR

- Every .qsf script is Shift-JIS (code page 932) with CR LF line ends only and
  a line break after its last line: the form the program reads.
- Every make_assets.py, run into a fresh folder, makes exactly the committed
  files beside it.
"""
import filecmp, os, subprocess, sys, tempfile

def main():
    examples = sys.argv[1]
    problems = []
    for folder, _, names in sorted(os.walk(examples)):
        for name in sorted(names):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, examples)
            if name.endswith(".qsf"):
                data = open(path, "rb").read()
                try:
                    data.decode("cp932")
                except UnicodeDecodeError as e:
                    problems.append("%s: not Shift-JIS (%s)" % (rel, e))
                if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
                    problems.append("%s: a line end other than CR LF" % rel)
                if not data.endswith(b"\r\n"):
                    problems.append("%s: no line break after the last line" % rel)
            elif name == "make_assets.py":
                with tempfile.TemporaryDirectory() as out:
                    subprocess.run([sys.executable, path, out], check=True)
                    for made in sorted(os.listdir(out)):
                        committed = os.path.join(folder, made)
                        if not os.path.exists(committed) or not filecmp.cmp(os.path.join(out, made), committed, shallow=False):
                            problems.append("%s: %s differs from what make_assets.py makes"
                                            % (os.path.relpath(folder, examples) or ".", made))
    print("\n".join(problems) if problems else "examples are in order")
    return 1 if problems else 0

if __name__ == "__main__":
    sys.exit(main())

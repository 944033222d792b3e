#!/usr/bin/env python3
"""`qlumen --check` on statements at the interpreter's scan limit, written
as files (too long for a fixture): 32767 characters or more is an error
that names the statement, up to 32766 is clean, and a script checked beside
a file with such a statement (which the checker also reads, for its links)
is unaffected.

  long_statements.py QLUMEN
"""
import os, subprocess, sys, tempfile

TOO_LONG = "FILE:1:1: error: this statement has %d characters: one of 32767 or more stops the game with run-time failure 6 (overflow) when it runs or is skipped"

# (name, script lines, exit status, expected output)
CASES = [
    ("long_name.qsf", ["$a" + "x" * 32767 + "=1"], 1, [TOO_LONG % 32771]),
    ("long_value.qsf", ['$a="' + "x" * 32767 + '"'], 1, [TOO_LONG % 32772]),
    ("long_argument.qsf", ["/print 0,0,0,", "x" * 32767], 1, ["FILE:2:1" + (TOO_LONG % 32767)[8:]]),
    ("fits.qsf", ["$a" + "x" * 32762 + "=1", "/if 1=1{", "*" + "y" * 32765, "}"], 0, []),
]


def check(qlumen, folder, name):
    p = subprocess.run([qlumen, "--check", name], cwd=folder, capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode("utf-8").splitlines()


def main():
    qlumen = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as d:
        for name, lines, _, _ in CASES:
            with open(os.path.join(d, name), "wb") as f:
                f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))
        with open(os.path.join(d, "good.qsf"), "wb") as f:
            f.write(b"$b=1\r\n/print 0,0,0,$b\r\n")
        for name, _, status, expected in CASES + [("good.qsf", [], 0, [])]:
            got = check(qlumen, d, name)
            want = (status, [e.replace("FILE", name) for e in expected])
            if got != want:
                failures.append("%s: got %r, expected %r" % (name, (got[0], [l[:200] for l in got[1]]), want))
    if failures:
        print("\n".join(failures))
        return 1
    print("long statements checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())

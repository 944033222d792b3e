#!/usr/bin/env python3
"""Runs `qlumen --check` on one fixture and compares what it prints.

  run_check.py QLUMEN NAME.expect

NAME.qsf is written in UTF-8 with LF line ends for reading; it is checked as
a script file saved in the form the .expect names on its first line:

  form cp932-crlf     Shift-JIS with CR LF and a final line break (the right form)
  form utf8-crlf      UTF-8 with CR LF
  form utf8-lf        UTF-8 with LF alone (as most editors save)
  form cp932-lf       Shift-JIS with LF alone
  form cp932-nofinal  Shift-JIS with CR LF but no line break after the last line

The next line is "exit N", the exit status; every further line is one line
the checker must print, in order, with FILE standing for the script's name.
Nothing else may be printed.
"""
import os, subprocess, sys, tempfile


def main():
    qlumen, expect_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(expect_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    form = lines[0].split()[1]
    status = int(lines[1].split()[1])
    expected = [l for l in lines[2:] if l]
    source = expect_path[: -len(".expect")] + ".qsf"
    with open(source, encoding="utf-8") as f:
        text = f.read()
    if text.endswith("\n"):
        text = text[:-1]
    body = text.split("\n")
    encoding = "utf-8" if form.startswith("utf8") else "cp932"
    end = "\n" if form.endswith("-lf") else "\r\n"
    data = end.join(body) + ("" if form == "cp932-nofinal" else end)
    with tempfile.TemporaryDirectory() as d:
        name = os.path.basename(source)
        with open(os.path.join(d, name), "wb") as f:
            f.write(data.encode(encoding))
        # The findings are compared in English, whatever the caller's locale.
        env = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
        env["LANG"] = "C.UTF-8"
        run = subprocess.run([qlumen, "--check", name], cwd=d, env=env, capture_output=True, timeout=60)
    got = run.stdout.decode("utf-8").splitlines()
    want = [l.replace("FILE", name) for l in expected]
    ok = got == want and run.returncode == status
    if not ok:
        print("expected exit %d, got %d" % (status, run.returncode))
        print("expected:\n  " + "\n  ".join(want))
        print("got:\n  " + "\n  ".join(got))
        print(run.stderr.decode("utf-8", "replace"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the example of every command in docs/commands.json headless.

Usage: run_examples.py QLUMEN COMMANDS_JSON [WORD...]

Each example is written as a script in Shift-JIS with CR LF into a fresh
folder, with the asset files it names (from examples/) and the further
scripts it defines beside it, and run with --headless --dump-vars -. Keys of
an example: lines (the script), exit (expected status, default 0), vars
(lines the variable dump must hold), stderr_has (texts standard error must
contain), files (assets to copy), scripts (name -> lines of further scripts),
answers (the lines of the --answers file, which the reference shows beside
the script). The answers must be exactly those the run asks for: one for
each box and dialog the example shows, none left over, so that the page
never shows a result that needs an answer it does not show. Every failing
example is listed; the status is 1 when any failed.
"""
import json, os, shutil, subprocess, sys, tempfile

def script_bytes(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp932")

def run_one(qlumen, assets, cmd):
    ex = cmd["example"]
    tmp = tempfile.mkdtemp(prefix="qlumen-ref-")
    try:
        for name in ex.get("files", []):
            shutil.copy(os.path.join(assets, name), tmp)
        for name, lines in ex.get("scripts", {}).items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(script_bytes(lines))
        script = os.path.join(tmp, "example.qsf")
        with open(script, "wb") as f:
            f.write(script_bytes(ex["lines"]))
        args = [qlumen, "--headless", "--dump-vars", "-"]
        if "answers" in ex:
            answers = os.path.join(tmp, "answers.txt")
            with open(answers, "w", encoding="utf-8") as f:
                f.write("\n".join(ex["answers"]) + "\n")
            args += ["--answers", answers]
        p = subprocess.run(args + [script], cwd=tmp, capture_output=True, timeout=60)
        out = p.stdout.decode("utf-8", "replace").splitlines()
        err = p.stderr.decode("utf-8", "replace")
        problems = []
        if p.returncode != ex.get("exit", 0):
            problems.append("exit status %d, expected %d" % (p.returncode, ex.get("exit", 0)))
        for v in ex.get("vars", []):
            if v not in out:
                problems.append("dump lacks " + v)
        for h in ex.get("stderr_has", []):
            if h not in err:
                problems.append("standard error lacks " + h)
        # Each box or dialog ends its lines on standard error with "-> " and
        # the answer taken; an error box, which ends the run, takes none of
        # the example's answers.
        taken = sum(1 for line in err.splitlines() if line.startswith("-> "))
        asked = taken - (1 if p.returncode in (1, 2, 3) else 0)
        if asked != len(ex.get("answers", [])):
            problems.append("the run showed %d box(es) or dialog(s) for %d answer(s)"
                            % (asked, len(ex.get("answers", []))))
        if problems:
            return problems + ["--- script", *ex["lines"], "--- stdout", *out, "--- stderr", err]
        return []
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

def main():
    qlumen, data_path = sys.argv[1:3]
    only = set(sys.argv[3:])
    with open(data_path, encoding="utf-8") as f:
        data = json.load(f)
    assets = os.path.join(os.path.dirname(os.path.abspath(data_path)), "..", "examples")
    failed = 0
    for cmd in data["commands"]:
        if only and cmd["word"] not in only:
            continue
        problems = run_one(qlumen, assets, cmd)
        if problems:
            failed += 1
            print("EXAMPLE " + cmd["word"])
            print("\n".join(problems))
    print("%d example(s) failed" % failed if failed else "every example ran as expected")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())

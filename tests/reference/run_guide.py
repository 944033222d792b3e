#!/usr/bin/env python3
"""Runs every script of the guides headless and compares what it claims.

Usage: run_guide.py QLUMEN GUIDE.md...

Every fenced code block of a guide names its language:
  ```qsf    a script, whole or a fragment: it is written in Shift-JIS with
            CR LF into a fresh folder and run with --headless, the Esc key
            (27) pressed after three seconds of virtual time. It must end
            with exit status 0, unless the comment after it says otherwise.
  ```text   the contents of another file (an events file, say); not run.
  ```sh     command lines; not run.
A block without a language fails the test, so that no script of the guides
goes unchecked by being left unmarked.

What a script claims is written in an HTML comment right after its block,
which the rendered page does not show:
  <!-- result
  exit: N              the exit status
  var: $x=VALUE        a line the variable dump must hold
  stderr-has: TEXT     text standard error must contain (the box's message)
  before: LINE         a line run before the block (what the text around it
                       assumes, such as a variable's value); repeatable
  answers: LINE        a line of the --answers file; repeatable
  events: LINE         a line of the --events file, instead of the Esc key;
                       repeatable
  args: OPTIONS        further options, such as --max-statements 5000
  -->

A table whose header row is preceded by the comment <!-- each row runs -->
claims a result in each row: the first column is an expression in
backquotes and the second the value it gives, as the variable dump writes
it (a text in double quotes). Each row runs as the script $r=EXPRESSION.

Every failing block and row is listed with its guide and line.
"""
import os, re, shutil, subprocess, sys, tempfile

FENCE = re.compile(r"^( *)```(\S*)\s*$")
KEYS = {"exit", "var", "stderr-has", "before", "answers", "events", "args"}


def run_script(qlumen, lines, claim):
    """Runs the script; returns the problems found (empty when it did what it claims)."""
    tmp = tempfile.mkdtemp(prefix="qlumen-guide-")
    try:
        script = os.path.join(tmp, "program.qsf")
        body = claim.get("before", []) + lines
        with open(script, "wb") as f:
            f.write("".join(line + "\r\n" for line in body).encode("cp932"))
        events = os.path.join(tmp, "events.txt")
        with open(events, "w", encoding="utf-8") as f:
            f.write("\n".join(claim.get("events", ["3000 keydown 27"])) + "\n")
        args = [qlumen, "--headless", "--dump-vars", "-", "--events", events]
        if claim.get("answers"):
            answers = os.path.join(tmp, "answers.txt")
            with open(answers, "w", encoding="utf-8") as f:
                f.write("\n".join(claim["answers"]) + "\n")
            args += ["--answers", answers]
        for a in claim.get("args", []):
            args += a.split()
        p = subprocess.run(args + [script], cwd=tmp, capture_output=True, timeout=60)
        out = p.stdout.decode("utf-8", "replace").splitlines()
        err = p.stderr.decode("utf-8", "replace")
        want = int(claim.get("exit", ["0"])[-1])
        problems = []
        if p.returncode != want:
            problems.append("exit status %d, expected %d" % (p.returncode, want))
        problems += ["the dump lacks " + v for v in claim.get("var", []) if v not in out]
        problems += ["standard error lacks " + h for h in claim.get("stderr-has", []) if h not in err]
        if problems:
            problems += ["--- script", *body, "--- dump", *out, "--- stderr", err]
        return problems
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def parse_claim(lines, at, where):
    """The <!-- result ... --> comment starting at lines[at], if any: (claim, next line)."""
    while at < len(lines) and not lines[at].strip():
        at += 1
    if at >= len(lines) or lines[at].strip() != "<!-- result":
        return {}, at
    claim = {}
    at += 1
    while lines[at].strip() != "-->":
        key, sep, value = lines[at].strip().partition(": ")
        if not sep or key not in KEYS:
            raise SystemExit("%s:%d: unknown line in a result comment: %r" % (where, at + 1, lines[at]))
        claim.setdefault(key, []).append(value)
        at += 1
    return claim, at + 1


def table_rows(lines, at):
    """The rows after the header at lines[at]: (line number, first cell, second cell)."""
    rows = []
    at += 2  # the header and its |---| line
    while at < len(lines) and lines[at].startswith("|"):
        cells = [c.strip() for c in re.split(r"(?<!\\)\|", lines[at].strip().strip("|"))]
        rows.append((at + 1, cells[0], cells[1]))
        at += 1
    return rows


def check_guide(qlumen, guide):
    with open(guide, encoding="utf-8") as f:
        lines = f.read().split("\n")
    name = os.path.basename(guide)
    failures, scripts, rows = [], 0, 0
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.strip() == "<!-- each row runs -->":
            for number, code, value in table_rows(lines, i + 1):
                m = re.fullmatch(r"`(.+)`", code)
                if not m:
                    failures.append("%s:%d: the first cell is no expression in backquotes" % (name, number))
                    continue
                rows += 1
                problems = run_script(qlumen, ["$r=" + m.group(1).replace("\\|", "|")],
                                      {"var": ["$r=" + value.strip("`")]})
                if problems:
                    failures.append("%s:%d: %s\n%s" % (name, number, code, "\n".join(problems)))
            i += 1
            continue
        fence = FENCE.match(line)
        if not fence:
            i += 1
            continue
        indent, language = fence.group(1), fence.group(2)
        start = i + 1
        i = start
        while not FENCE.match(lines[i]) or FENCE.match(lines[i]).group(2):
            i += 1
        block = [l[len(indent):] if l.startswith(indent) else l for l in lines[start:i]]
        i += 1
        if language in ("text", "sh", "lua"):
            continue
        if language != "qsf":
            failures.append("%s:%d: a code block without a language (qsf, text or sh)" % (name, start))
            continue
        claim, i = parse_claim(lines, i, name)
        scripts += 1
        problems = run_script(qlumen, block, claim)
        if problems:
            failures.append("%s:%d: the script does not do what the guide says\n%s"
                            % (name, start, "\n".join(problems)))
    if scripts == 0:
        failures.append("%s: no ```qsf script" % name)
    return failures, scripts, rows


def main():
    qlumen, guides = sys.argv[1], sys.argv[2:]
    failed = 0
    for guide in guides:
        failures, scripts, rows = check_guide(qlumen, guide)
        for f in failures:
            print(f)
        failed += len(failures)
        print("%s: %d scripts and %d table rows run" % (os.path.basename(guide), scripts, rows))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

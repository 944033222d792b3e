#!/usr/bin/env python3
"""Runs script fixtures headless and checks each against its expectations.

Usage: run_fixture.py QLUMEN SCRAMBLER NAME.expect
       run_fixture.py QLUMEN SCRAMBLER TABLE.cases [CASE...]

A fixture NAME.qsf is kept in UTF-8 with LF line ends; it is converted to
CP932 with CR LF (the form scripts have) in a fresh temporary folder, which is
the current folder of the run. NAME.expect lines:
  exit: N              expected exit status (default 0)
  args: ...            extra options ({dir} = temporary folder, {src} = fixture folder)
  var: $x=VALUE        a line that must appear in the variable dump
  novar: $x            no variable of that name may appear
  stderr-has: TEXT     standard error must contain TEXT (\\n for a line break)
  file: NAME HEX       a file in the temporary folder must hold exactly these bytes
  copy: NAME [AS]      copy NAME from the fixture folder into the temporary folder
                       (as AS)
  script: NAME [AS]    convert NAME from the fixture folder as the script is
                       converted and put it in the temporary folder (as AS)
  scramble: yes        run the script scrambled (.qsx) through qlumen-scramble
  raw: yes             run the fixture bytes unchanged
  expand: yes          {N*C} in the script, the var: lines and the expected standard
                       error stands for N copies of the character C (long statements)
  soundlog: T STEP     a line of the headless sound log (--sound-log); when any
                       is given, the log must hold exactly these lines in order
  timeout: S           the run must end within S seconds (default 120)
  stderr:              every following line is the exact expected standard error
Blank lines and lines starting with # are left out. Any other line (a key
not listed, a misspelt one, a value the key cannot take) fails the fixture.

A table (TABLE.cases) holds many small fixtures in one file, each a block:
  === NAME             opens the case NAME (its script runs as NAME.qsf)
  script lines         the script, as a NAME.qsf would hold it
  ---                  ends the script; the expectation lines follow
Lines before the first === are the table's own comments. Given CASE names,
only those cases run; without, every case does. Each failing case is reported
by its name.
"""
import os, re, shutil, subprocess, sys, tempfile

KEYS = {"exit", "args", "var", "novar", "stderr-has", "file", "copy", "script",
        "scramble", "raw", "soundlog", "timeout", "expand"}


class BadExpectation(Exception):
    pass


def parse_expect(lines, where):
    """The expectations of one fixture; where(i) names line i in messages."""
    exp = {"exit": "0", "args": "", "scramble": "no", "raw": "no", "timeout": "120", "expand": "no",
           "var": [], "novar": [], "stderr-has": [], "file": [], "copy": [], "script": [],
           "soundlog": [], "stderr": None}
    for i, line in enumerate(lines):
        if line.strip() == "stderr:":
            exp["stderr"] = "\n".join(lines[i + 1:]).rstrip("\n") + "\n"
            break
        if not line.strip() or line.startswith("#"):
            continue
        key, sep, value = line.partition(": ")
        if not sep or key not in KEYS:
            raise BadExpectation("%s: unknown expectation line %r (the keys are listed at the top "
                                 "of run_fixture.py)" % (where(i), line))
        if isinstance(exp[key], list):
            exp[key].append(value)
        else:
            exp[key] = value
    if exp["expand"] == "yes":
        exp["var"] = [expand(v) for v in exp["var"]]
        exp["stderr-has"] = [expand(h) for h in exp["stderr-has"]]
        if exp["stderr"] is not None:
            exp["stderr"] = expand(exp["stderr"])
    for key in ("scramble", "raw", "expand"):
        if exp[key] not in ("yes", "no"):
            raise BadExpectation("%s: %s: %r is neither yes nor no" % (where(0), key, exp[key]))
    try:
        int(exp["exit"])
        float(exp["timeout"])
    except ValueError:
        raise BadExpectation("%s: exit or timeout is not a number: %r, %r"
                             % (where(0), exp["exit"], exp["timeout"]))
    return exp


def read_table(path):
    """[(name, script text, expectation lines)] of a .cases file, in order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cases, names = [], set()
    i = 0
    while i < len(lines) and not lines[i].startswith("=== "):
        i += 1
    while i < len(lines):
        name, start = lines[i][4:].strip(), i
        if not name or name in names:
            raise BadExpectation("%s:%d: a case needs a name of its own: %r" % (path, i + 1, lines[i]))
        names.add(name)
        i += 1
        script = []
        while i < len(lines) and lines[i] != "---":
            if lines[i].startswith("=== "):
                raise BadExpectation("%s:%d: case %s has no --- line" % (path, start + 1, name))
            script.append(lines[i])
            i += 1
        if i == len(lines):
            raise BadExpectation("%s:%d: case %s has no --- line" % (path, start + 1, name))
        i += 1
        first = i
        while i < len(lines) and not lines[i].startswith("=== "):
            i += 1
        expect = lines[first:i]
        cases.append((name, "\n".join(script) + "\n",
                      parse_expect(expect, lambda k, f=first: "%s:%d" % (path, f + k + 1))))
    return cases


def _dest(tmp, names):
    path = os.path.join(tmp, names[-1])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path

def expand(text):
    return re.sub(r"\{(\d+)\*(.)\}", lambda m: m.group(2) * int(m.group(1)), text)



def run_case(qlumen, scrambler, src, name, data, exp):
    """Runs one fixture (its script's bytes as stored); returns its failures."""
    tmp = tempfile.mkdtemp(prefix="qlumen-fixture-")
    try:
        for c in exp["copy"]:
            names = c.split()
            shutil.copy(os.path.join(src, names[0]),
                        os.path.join(tmp, names[1] if len(names) > 1 else os.path.basename(names[0])))
        for entry in exp["script"]:
            names = entry.split()
            with open(os.path.join(src, names[0]), encoding="utf-8") as f:
                text = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
            with open(_dest(tmp, names), "wb") as f:
                f.write(text.encode("cp932"))
        if exp["raw"] != "yes":
            text = data.decode("utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
            if exp.get("expand") == "yes":
                text = expand(text)
            data = text.encode("cp932")
        script = os.path.join(tmp, name + ".qsf")
        with open(script, "wb") as f:
            f.write(data)
        if exp["scramble"] == "yes":
            scrambled = os.path.join(tmp, name + ".qsx")
            subprocess.run([scrambler, script, scrambled], check=True)
            script = scrambled
        args = [a.replace("{dir}", tmp).replace("{src}", src) for a in exp["args"].split()]
        logpath = os.path.join(tmp, "sound.log")
        if exp["soundlog"]:
            args += ["--sound-log", logpath]
        cmd = [qlumen, "--headless", "--dump-vars", "-"] + args + [script]
        try:
            p = subprocess.run(cmd, cwd=tmp, capture_output=True, timeout=float(exp["timeout"]))
        except subprocess.TimeoutExpired:
            return ["the run did not end within %s s" % exp["timeout"]], "", ""
        out = p.stdout.decode("utf-8", "replace")
        err = p.stderr.decode("utf-8", "replace").replace(tmp, "{dir}")
        dump = set(out.splitlines())
        failures = []
        if str(p.returncode) != exp["exit"]:
            failures.append("exit status %d, expected %s" % (p.returncode, exp["exit"]))
        for v in exp["var"]:
            if v not in dump:
                failures.append("missing in dump: " + v)
        for v in exp["novar"]:
            if any(l.startswith(v + "=") or l.startswith(v + "[") for l in dump):
                failures.append("unexpected variable: " + v)
        for h in exp["stderr-has"]:
            if h.replace("\\n", "\n") not in err:
                failures.append("stderr lacks: " + h)
        for entry in exp["file"]:
            fname, _, hexbytes = entry.partition(" ")
            path = os.path.join(tmp, fname)
            got = open(path, "rb").read().hex().upper() if os.path.exists(path) else "(missing)"
            if got != hexbytes.replace(" ", "").upper():
                failures.append("file %s holds %s, expected %s" % (fname, got, hexbytes))
        if exp["soundlog"]:
            got = ["(no log)"]
            if os.path.exists(logpath):
                with open(logpath, encoding="utf-8") as f:
                    got = f.read().replace(tmp, "{dir}").splitlines()
            if got != exp["soundlog"]:
                failures.append("sound log differs:\n--- got\n%s\n--- expected\n%s"
                                % ("\n".join(got), "\n".join(exp["soundlog"])))
        if exp["stderr"] is not None and err != exp["stderr"]:
            failures.append("stderr differs:\n--- got\n%s--- expected\n%s" % (err, exp["stderr"]))
        return failures, out, err
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    qlumen, scrambler, path = sys.argv[1:4]
    wanted = sys.argv[4:]
    src = os.path.dirname(path)
    try:
        if path.endswith(".cases"):
            cases = read_table(path)
            unknown = set(wanted) - {name for name, _, _ in cases}
            if unknown:
                raise BadExpectation("%s: no case named %s" % (path, ", ".join(sorted(unknown))))
            cases = [(name, text.encode("utf-8"), exp) for name, text, exp in cases
                     if not wanted or name in wanted]
        elif path.endswith(".expect") and not wanted:
            with open(path, encoding="utf-8") as f:
                exp = parse_expect(f.read().split("\n"), lambda i: "%s:%d" % (path, i + 1))
            base = path[:-len(".expect")]
            with open(base + ".qsf", "rb") as f:
                cases = [(os.path.basename(base), f.read(), exp)]
        else:
            sys.exit(__doc__)
    except BadExpectation as e:
        print("FIXTURE %s\n%s" % (path, e))
        return 1
    failed = []
    for name, data, exp in cases:
        failures, out, err = run_case(qlumen, scrambler, src, name, data, exp)
        if failures:
            failed.append(name)
            print("FIXTURE %s (case %s)" % (path, name) if path.endswith(".cases") else "FIXTURE " + path)
            print("\n".join(failures))
            print("--- stdout\n" + out + "--- stderr\n" + err)
    if len(cases) > 1:
        print("%d of %d cases failed%s" % (len(failed), len(cases),
                                            ": " + ", ".join(failed) if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

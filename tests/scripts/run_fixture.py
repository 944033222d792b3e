#!/usr/bin/env python3
"""Runs one script fixture headless and checks it against NAME.expect.

The fixture NAME.qsf is kept in UTF-8 with LF line ends; it is converted to
CP932 with CR LF (the form scripts have) in a fresh temporary folder, which is
the current folder of the run. NAME.expect lines:
  exit: N              expected exit status (default 0)
  args: ...            extra options ({dir} = temporary folder, {src} = fixture folder)
  var: $x=VALUE        a line that must appear in the variable dump
  novar: $x            no variable of that name may appear
  stderr-has: TEXT     standard error must contain TEXT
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
"""
import os, re, shutil, subprocess, sys, tempfile

def _dest(tmp, names):
    path = os.path.join(tmp, names[-1])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path

def expand(text):
    return re.sub(r"\{(\d+)\*(.)\}", lambda m: m.group(2) * int(m.group(1)), text)

def main():
    qlumen, scrambler, expect_path = sys.argv[1:4]
    src = os.path.dirname(expect_path)
    base = expect_path[:-len(".expect")]
    name = os.path.basename(base)
    with open(expect_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    exp = {"exit": "0", "args": "", "scramble": "no", "raw": "no", "timeout": "120"}
    vars_, novars, has, files, copies, scripts, stderr_exact = [], [], [], [], [], [], None
    soundlog = []
    for i, line in enumerate(lines):
        if line.startswith("stderr:") and line.strip() == "stderr:":
            stderr_exact = "\n".join(lines[i + 1:]).rstrip("\n") + "\n"
            break
        if not line.strip() or line.startswith("#"):
            continue
        key, _, value = line.partition(": ")
        if key == "var": vars_.append(value)
        elif key == "novar": novars.append(value)
        elif key == "stderr-has": has.append(value.replace("\\n", "\n"))
        elif key == "file": files.append(value)
        elif key == "copy": copies.append(value)
        elif key == "script": scripts.append(value.split())
        elif key == "soundlog": soundlog.append(value)
        else: exp[key] = value
    if exp.get("expand") == "yes":
        has = [expand(h) for h in has]
        vars_ = [expand(v) for v in vars_]
        if stderr_exact is not None:
            stderr_exact = expand(stderr_exact)
    tmp = tempfile.mkdtemp(prefix="qlumen-fixture-")
    try:
        for c in copies:
            names = c.split()
            shutil.copy(os.path.join(src, names[0]),
                        os.path.join(tmp, names[1] if len(names) > 1 else os.path.basename(names[0])))
        for names in scripts:
            with open(os.path.join(src, names[0]), encoding="utf-8") as f:
                text = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
            with open(_dest(tmp, names), "wb") as f:
                f.write(text.encode("cp932"))
        with open(base + ".qsf", "rb") as f:
            data = f.read()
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
        if soundlog:
            args += ["--sound-log", logpath]
        cmd = [qlumen, "--headless", "--dump-vars", "-"] + args + [script]
        p = subprocess.run(cmd, cwd=tmp, capture_output=True, timeout=float(exp["timeout"]))
        out = p.stdout.decode("utf-8", "replace")
        err = p.stderr.decode("utf-8", "replace").replace(tmp, "{dir}")
        dump = set(out.splitlines())
        failures = []
        if str(p.returncode) != exp["exit"]:
            failures.append("exit status %d, expected %s" % (p.returncode, exp["exit"]))
        for v in vars_:
            if v not in dump:
                failures.append("missing in dump: " + v)
        for v in novars:
            if any(l.startswith(v + "=") or l.startswith(v + "[") for l in dump):
                failures.append("unexpected variable: " + v)
        for h in has:
            if h not in err:
                failures.append("stderr lacks: " + h)
        for entry in files:
            fname, _, hexbytes = entry.partition(" ")
            path = os.path.join(tmp, fname)
            got = open(path, "rb").read().hex().upper() if os.path.exists(path) else "(missing)"
            if got != hexbytes.replace(" ", "").upper():
                failures.append("file %s holds %s, expected %s" % (fname, got, hexbytes))
        if soundlog:
            got = ["(no log)"]
            if os.path.exists(logpath):
                with open(logpath, encoding="utf-8") as f:
                    got = f.read().replace(tmp, "{dir}").splitlines()
            if got != soundlog:
                failures.append("sound log differs:\n--- got\n%s\n--- expected\n%s"
                                % ("\n".join(got), "\n".join(soundlog)))
        if stderr_exact is not None and err != stderr_exact:
            failures.append("stderr differs:\n--- got\n%s--- expected\n%s" % (err, stderr_exact))
        if failures:
            print("FIXTURE " + base)
            print("\n".join(failures))
            print("--- stdout\n" + out + "--- stderr\n" + err)
            return 1
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())

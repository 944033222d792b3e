#!/usr/bin/env python3
"""Plays one example game headless to its end and checks what it left.

Usage: run_game.py QLUMEN EXAMPLES_DIR NAME.expect

The game's folder is copied into a fresh temporary folder (so its data files
change only there) and its script is run from there with --headless and
--dump-vars -, plus NAME.events (--events) and NAME.answers (--answers) when
they sit beside NAME.expect. NAME.expect lines:
  game: FOLDER SCRIPT   the folder under examples/ and the script to run
  args: ...             further options (such as --seed 7)
  exit: N               expected exit status (default 0)
  var: $x=VALUE         a line the variable dump must hold
  stderr-has: TEXT      standard error must contain TEXT
  file: NAME TEXT       the file NAME in the game's folder, read as Shift-JIS,
                        must hold exactly TEXT (\\r and \\n written as such)
  screenshot: NAME      keep page 0 at the end as NAME in the build folder
"""
import os, shutil, subprocess, sys, tempfile

def main():
    qlumen, examples, expect_path = sys.argv[1:4]
    base = expect_path[:-len(".expect")]
    exp = {"exit": "0", "args": ""}
    vars_, has, files = [], [], []
    with open(expect_path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            key, _, value = line.partition(": ")
            if key == "var": vars_.append(value)
            elif key == "stderr-has": has.append(value)
            elif key == "file": files.append(value.partition(" ")[::2])
            else: exp[key] = value
    folder, script = exp["game"].split()
    tmp = tempfile.mkdtemp(prefix="qlumen-game-")
    try:
        # FOLDER `.` is examples/ itself (the demo beside the games).
        game = os.path.normpath(os.path.join(tmp, "game", folder))
        shutil.copytree(os.path.join(examples, folder), game)
        cmd = [qlumen, "--headless", "--dump-vars", "-"] + exp["args"].split()
        for option, suffix in (("--events", ".events"), ("--answers", ".answers")):
            if os.path.exists(base + suffix):
                cmd += [option, os.path.abspath(base + suffix)]
        if "screenshot" in exp:
            cmd += ["--screenshot", os.path.abspath(exp["screenshot"])]
        p = subprocess.run(cmd + [os.path.join(game, script)], cwd=game, capture_output=True, timeout=120)
        out = p.stdout.decode("utf-8", "replace").splitlines()
        err = p.stderr.decode("utf-8", "replace")
        failures = []
        if str(p.returncode) != exp["exit"]:
            failures.append("exit status %d, expected %s" % (p.returncode, exp["exit"]))
        failures += ["dump lacks " + v for v in vars_ if v not in out]
        failures += ["standard error lacks " + h for h in has if h not in err]
        for name, text in files:
            want = text.replace("\\r", "\r").replace("\\n", "\n")
            path = os.path.join(game, name)
            got = open(path, "rb").read().decode("cp932") if os.path.exists(path) else "(missing)"
            if got != want:
                failures.append("%s holds %r, expected %r" % (name, got, want))
        if failures:
            print("\n".join(failures))
            print("--- stdout\n" + "\n".join(out) + "\n--- stderr\n" + err)
            return 1
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The debugger's command line. --until N: a recorded run replayed up to its
statement N (counted as --trace counts them) writes its variables and
screen as they stand there. --dap takes no other option but --dap-memory.

  command_line_test.py QLUMEN

The game reads the clock, random numbers and a dialog's answer, which only
the recording gives back the same, and draws as it goes.
"""
import os, re, subprocess, sys, tempfile

QLUMEN = os.path.abspath(sys.argv[1])
WORK = tempfile.mkdtemp(prefix="qlumen-until-")
# The program's own messages in English.
ENV = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")}
ENV["LANG"] = "C.UTF-8"

GAME = "\r\n".join([
    "/getms $start",
    "$sum=0",
    "/repeat $i,1,6",
    "/rnd $r,1,100",
    "$sum=$sum+$r",
    "/color $r,$i*40,0",
    "/boxf 0,$i*50,10,40,40",
    "/loop",
    "/input $name,\"名前は？\",\"ななし\"",
    "$done=1",
    "",
]).encode("cp932")


def run(*args, check=True):
    p = subprocess.run([QLUMEN, *args], cwd=WORK, env=ENV, capture_output=True)
    if check and p.returncode != 0:
        sys.exit(f"FAIL: qlumen {' '.join(args)} exited {p.returncode}: {p.stderr.decode()}")
    return p


def read(name):
    with open(os.path.join(WORK, name), "rb") as f:
        return f.read()


def fail(message):
    sys.exit("FAIL: " + message)


with open(os.path.join(WORK, "game.qsf"), "wb") as f:
    f.write(GAME)
with open(os.path.join(WORK, "answers.txt"), "w") as f:
    f.write("text ルミ\n")
run("--headless", "--answers", "answers.txt", "--record", "rec.txt", "--dump-vars", "end.txt", "game.qsf")

# The statements as --trace counts them, with the values each one stores.
run("--replay", "rec.txt", "--trace=trace.txt", "game.qsf")
statements = []  # (line of the script, {name: value stored by it})
for line in read("trace.txt").decode().splitlines():
    if line.startswith("  "):
        name, _, value = line.strip().partition("=")
        statements[-1][1][name] = value
    else:
        statements.append((line, {}))


def stored_before(n):
    """Every variable's value before statement n, from the trace."""
    values = {}
    for _, stores in statements[: n - 1]:
        values.update(stores)
    return values


# The first statement, one in the loop's third pass, the dialog, the last:
# each stops before that statement, with exit status 0.
third_rnd = [i for i, (line, _) in enumerate(statements, 1) if "/rnd" in line][2]
for n in [1, third_rnd, len(statements) - 1, len(statements)]:
    p = run("--replay", "rec.txt", "--until", str(n), "--dump-vars", f"until{n}.txt",
            "--screenshot", f"until{n}.png", "game.qsf")
    if f"stopped before statement {n}" not in p.stderr.decode():
        fail(f"--until {n} does not say where it stopped: {p.stderr.decode()}")
    dumped = dict(l.split("=", 1) for l in read(f"until{n}.txt").decode().splitlines())
    for name, value in stored_before(n).items():
        if dumped.get(name) != value:
            fail(f"--until {n}: {name} is {dumped.get(name)}, the trace stored {value} before it")
    if n == 1 and "$sum" in dumped:
        fail("--until 1 ran the first statement")
    # The same moment as a run limited to n-1 statements (which ends as a limit does).
    if n == 1:
        continue
    q = run("--replay", "rec.txt", "--max-statements", str(n - 1), "--dump-vars", f"max{n}.txt",
            "--screenshot", f"max{n}.png", "game.qsf", check=False)
    if q.returncode != 124:
        fail(f"--max-statements {n - 1} exited {q.returncode}")
    if read(f"until{n}.txt") != read(f"max{n}.txt") or read(f"until{n}.png") != read(f"max{n}.png"):
        fail(f"--until {n} shows another moment than --max-statements {n - 1}")

# Past the end: the whole run, and a status that says it never got there.
n = len(statements) + 1
p = run("--replay", "rec.txt", "--until", str(n), "--dump-vars", "past.txt", "game.qsf", check=False)
if p.returncode != 64 or not re.search(r"ended before statement \d+ of --until", p.stderr.decode()):
    fail(f"--until past the end exited {p.returncode}: {p.stderr.decode()}")
if read("past.txt") != read("end.txt"):
    fail("--until past the end did not run the whole recording")
for value in ["0", "x", ""]:
    p = run("--headless", "--until", value, "game.qsf", check=False)
    if p.returncode != 64:
        fail(f"--until '{value}' exited {p.returncode}")
# --dap stands alone (with --dap-memory); the adapter answers an editor
# that says nothing and goes away with status 0.
for args, status in [(["--dap", "--headless"], 64), (["--dap", "game.qsf"], 64), (["--dap-memory", "64M"], 64),
                     (["--headless", "--dap-memory", "64M", "game.qsf"], 64), (["--dap", "--dap-memory", "0"], 64),
                     (["--dap"], 0), (["--dap", "--dap-memory", "64M"], 0)]:
    p = subprocess.run([QLUMEN, *args], cwd=WORK, env=ENV, capture_output=True, stdin=subprocess.DEVNULL)
    if p.returncode != status:
        fail(f"qlumen {' '.join(args)} exited {p.returncode}, not {status}: {p.stderr.decode()}")
print("ok")

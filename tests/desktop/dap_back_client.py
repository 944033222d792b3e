#!/usr/bin/env python3
"""The Debug Adapter Protocol client of the desktop test of going back: it
launches a game under `qlumen --dap` with its window and a breakpoint on two
lines, and goes back and on again, taking its cue from files in a folder and
answering each step with a file, so that the shell test can press keys,
answer a box and look at the window in between.

  dap_back_client.py QLUMEN SCRIPT FOLDER LINE_A LINE_B ARGS...

Steps: held at LINE_A then at LINE_B (FOLDER/at-b holds the variables there);
on FOLDER/back: one step back (answered by FOLDER/stepped), on FOLDER/on
two more and a reverse continue to LINE_A (FOLDER/at-a holds the variables
there); on FOLDER/forward: on to LINE_B
again (FOLDER/again holds its variables), breakpoints cleared, on to the
end (FOLDER/exited holds the exit status). Anything unexpected is written
to FOLDER/failed.
"""
import json, os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dap_wire import Wire  # noqa: E402

qlumen, script, folder, line_a, line_b = sys.argv[1:6]
line_a, line_b = int(line_a), int(line_b)
wire = Wire(qlumen, folder)
send, read, answer, fail, until = wire.send, wire.read, wire.answer, wire.fail, wire.until
request = wire.request


def cue(name):
    while not os.path.exists(os.path.join(folder, name)):
        time.sleep(0.05)


def held(reason, line):
    """Waits for the stop; returns the variables there as {name: value}."""
    stopped = until(lambda m: m.get("event") == "stopped", f"the stop at line {line}")
    if stopped["body"]["reason"] != reason:
        fail(f"stopped for {stopped['body']['reason']}, expected {reason}")
    frame = request("stackTrace", {"threadId": 1})["body"]["stackFrames"][0]
    if frame["line"] != line:
        fail(f"held at line {frame['line']}, expected {line}")
    scopes = request("scopes", {"frameId": frame["id"]})["body"]["scopes"]
    ref = next(s["variablesReference"] for s in scopes if "Variables" in s["name"])
    return {v["name"]: v["value"] for v in request("variables", {"variablesReference": ref})["body"]["variables"]}


def breakpoints(lines):
    request("setBreakpoints", {"source": {"path": script}, "breakpoints": [{"line": n} for n in lines]})


send("initialize", {"adapterID": "qlumen", "linesStartAt1": True})
launch = send("launch", {"program": script, "headless": False, "args": sys.argv[6:]})
until(lambda m: m.get("event") == "initialized", "initialized")
breakpoints([line_a, line_b])
send("configurationDone")
until(lambda m: m.get("request_seq") == launch, "the launch")

first_a = held("breakpoint", line_a)
request("continue", {"threadId": 1})
first_b = held("breakpoint", line_b)
answer("at-b", json.dumps(first_b))

cue("back")
for k in range(1, 4):
    request("stepBack", {"threadId": 1})
    held("step", line_b - k)
    if k == 1:
        answer("stepped")
        cue("on")
request("reverseContinue", {"threadId": 1})
back_a = held("breakpoint", line_a)
if back_a != first_a:
    fail(f"back at line {line_a}: {back_a}, the first time: {first_a}")
answer("at-a", json.dumps(back_a))

cue("forward")
request("continue", {"threadId": 1})
again = held("breakpoint", line_b)
if again != first_b:
    fail(f"again at line {line_b}: {again}, the first time: {first_b}")
answer("again", json.dumps(again))
breakpoints([])
request("continue", {"threadId": 1})
exited = until(lambda m: m.get("event") == "exited", "the end of the run")
answer("exited", str(exited["body"]["exitCode"]))
while read().get("event") != "terminated":
    pass
send("disconnect")
wire.close()

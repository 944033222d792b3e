#!/usr/bin/env python3
"""A small Debug Adapter Protocol client for the desktop debugger test: it
launches a game under `qlumen --dap` with its window, and takes its orders
from files in a folder, answering each with a file, so a shell test can wait
for every step.

  dap_client.py QLUMEN SCRIPT FOLDER

Orders: FOLDER/pause (answered by FOLDER/paused once the game is held);
then the window may be closed, which ends the run (FOLDER/exited holds the
exit status). Anything unexpected is written to FOLDER/failed.
"""
import json, os, subprocess, sys, time

qlumen, script, folder = sys.argv[1:4]
proc = subprocess.Popen([qlumen, "--dap"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
seq = 0


def send(command, arguments=None):
    global seq
    seq += 1
    body = json.dumps({"seq": seq, "type": "request", "command": command, "arguments": arguments or {}}).encode()
    proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    proc.stdin.flush()
    return seq


def read():
    length = None
    while True:
        line = proc.stdout.readline()
        if not line:
            fail("the adapter closed its output")
        line = line.strip()
        if not line:
            break
        name, _, value = line.partition(b":")
        if name.lower() == b"content-length":
            length = int(value)
    return json.loads(proc.stdout.read(length))


def answer(name, text=""):
    with open(os.path.join(folder, name + ".part"), "w") as f:
        f.write(text)
    os.rename(os.path.join(folder, name + ".part"), os.path.join(folder, name))


def fail(why):
    answer("failed", why)
    proc.kill()
    sys.exit(1)


def until(predicate, what):
    while True:
        m = read()
        if m.get("type") == "response" and not m.get("success"):
            fail(f"{m.get('command')} failed: {m.get('message')}")
        if predicate(m):
            return m
        if m.get("event") == "terminated":
            fail(f"the run ended while waiting for {what}")


send("initialize", {"adapterID": "qlumen", "linesStartAt1": True})
launch = send("launch", {"program": script, "headless": False})
until(lambda m: m.get("event") == "initialized", "initialized")
send("configurationDone")
until(lambda m: m.get("request_seq") == launch, "the launch")

# The shell test asks for the pause once the game has drawn: the order is a
# file that appears in the folder.
while not os.path.exists(os.path.join(folder, "pause")):
    time.sleep(0.05)
send("pause", {"threadId": 1})
stopped = until(lambda m: m.get("event") == "stopped", "the stop")
if stopped["body"]["reason"] != "pause":
    fail(f"stopped for {stopped['body']['reason']}")
frames = send("stackTrace", {"threadId": 1})
reply = until(lambda m: m.get("request_seq") == frames, "the stack")
answer("paused", json.dumps(reply["body"]["stackFrames"][0]))
exited = until(lambda m: m.get("event") == "exited", "the end of the run")
answer("exited", str(exited["body"]["exitCode"]))
while read().get("event") != "terminated":
    pass
send("disconnect")
proc.stdin.close()
proc.wait()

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
import json, os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dap_wire import Wire  # noqa: E402

qlumen, script, folder = sys.argv[1:4]
wire = Wire(qlumen, folder)
send, read, answer, fail, until = wire.send, wire.read, wire.answer, wire.fail, wire.until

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
wire.close()

#!/usr/bin/env python3
"""B1 under the debugger: the same script run headless alone and under
`qlumen --dap` with no breakpoint. The plain run is timed from the start of
its process to its end; the debugged one both so (the adapter's start and
the editor's handshake included) and from the launch's answer to the exited
event (the run itself, as an editor waits for it). Prints the medians and
the ratios.

  dap_bench.py QLUMEN [ROUNDS]
"""
import json, os, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402

qlumen = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
work = tempfile.mkdtemp(prefix="qlumen-dap-bench-")
script = harness.crlf(os.path.join(HERE, "b1_arithmetic.qsf"), os.path.join(work, "b1.qsf"))


def plain():
    start = time.perf_counter()
    subprocess.run([qlumen, "--headless", script], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def debugged():
    start = time.perf_counter()
    p = subprocess.Popen([qlumen, "--dap"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    seq = 0

    def send(command, arguments=None):
        nonlocal seq
        seq += 1
        body = json.dumps({"seq": seq, "type": "request", "command": command, "arguments": arguments or {}}).encode()
        p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        p.stdin.flush()

    def read():
        length = None
        while (line := p.stdout.readline().strip()):
            name, _, value = line.partition(b":")
            if name.lower() == b"content-length":
                length = int(value)
        return json.loads(p.stdout.read(length))

    send("initialize", {"adapterID": "qlumen"})
    send("launch", {"program": script, "headless": True})
    send("configurationDone")
    launched = None
    while True:
        m = read()
        if m.get("command") == "launch":
            launched = time.perf_counter()
        if m.get("event") == "exited":
            assert m["body"]["exitCode"] == 0, m
            ran = time.perf_counter() - launched
            break
    send("disconnect")
    p.stdin.close()
    p.wait()
    return time.perf_counter() - start, ran


a, b = [], []
for _ in range(rounds):  # in turn, so a burst of load touches both
    a.append(plain())
    b.append(debugged())
pa = statistics.median(a)
pb = statistics.median(t for t, _ in b)
pr = statistics.median(r for _, r in b)
print(f"B1 plain:               {pa:.3f} s (median of {rounds})")
print(f"B1 under --dap, whole:  {pb:.3f} s, no breakpoint ({pb / pa:.2f} x)")
print(f"B1 under --dap, run:    {pr:.3f} s, launch to exit ({pr / pa:.2f} x, target <= 3)")

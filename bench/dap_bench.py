#!/usr/bin/env python3
"""B1 under the debugger: the same script run headless alone and under
`qlumen --dap` with no breakpoint, each timed from the start of the process
to its end (the debugger's run: launch request to the exited event, plus
starting the adapter). Prints the medians and their ratio.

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
    while True:
        m = read()
        if m.get("event") == "exited":
            assert m["body"]["exitCode"] == 0, m
            break
    send("disconnect")
    p.stdin.close()
    p.wait()
    return time.perf_counter() - start


a = [plain() for _ in range(rounds)]
b = [debugged() for _ in range(rounds)]
pa, pb = statistics.median(a), statistics.median(b)
print(f"B1 plain:          {pa:.3f} s (median of {rounds})")
print(f"B1 under --dap:    {pb:.3f} s, no breakpoint")
print(f"ratio:             {pb / pa:.2f} (target <= 3)")

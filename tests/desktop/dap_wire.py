"""The line to `qlumen --dap` that the desktop debugger tests' clients share:
requests out and messages in with their Content-Length framing, and the
files in a folder by which a client answers its shell test.

  wire = Wire(QLUMEN, FOLDER)
"""
import json, os, subprocess, sys


class Wire:
    def __init__(self, qlumen, folder):
        self.folder = folder
        self.proc = subprocess.Popen([qlumen, "--dap"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.seq = 0

    def send(self, command, arguments=None):
        self.seq += 1
        body = json.dumps({"seq": self.seq, "type": "request", "command": command,
                           "arguments": arguments or {}}).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()
        return self.seq

    def read(self):
        length = None
        while True:
            line = self.proc.stdout.readline()
            if not line:
                self.fail("the adapter closed its output")
            line = line.strip()
            if not line:
                break
            name, _, value = line.partition(b":")
            if name.lower() == b"content-length":
                length = int(value)
        return json.loads(self.proc.stdout.read(length))

    def answer(self, name, text=""):
        part = os.path.join(self.folder, name + ".part")
        with open(part, "w") as f:
            f.write(text)
        os.rename(part, os.path.join(self.folder, name))

    def fail(self, why):
        self.answer("failed", why)
        self.proc.kill()
        sys.exit(1)

    def until(self, predicate, what):
        """Messages read until one that `predicate` takes; a failed request or
        the end of the run first fails the test."""
        while True:
            m = self.read()
            if m.get("type") == "response" and not m.get("success"):
                self.fail(f"{m.get('command')} failed: {m.get('message')}")
            if predicate(m):
                return m
            if m.get("event") == "terminated":
                self.fail(f"the run ended while waiting for {what}")

    def request(self, command, arguments=None):
        s = self.send(command, arguments)
        return self.until(lambda m: m.get("request_seq") == s, command)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()

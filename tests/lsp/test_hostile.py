#!/usr/bin/env python3
"""qlumen-lsp against hostile input: a document with a 32767-character
variable name, and messages whose Content-Length is no number or far too
large. The server must answer, go on serving, and note the bad headers on
standard error with their control characters escaped.

  test_hostile.py QLUMEN_LSP
"""
import os, subprocess, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_session import Session, URI, pos  # noqa: E402


class PipedSession(Session):
    def __init__(self, program):
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.next_id = 0
        self.notes = []

    def raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()


def main():
    s = PipedSession(sys.argv[1])
    s.send("initialize", {"processId": None, "rootUri": None, "capabilities": {}, "locale": "en"})

    # The long name: one diagnostic over the whole statement, and the
    # server still answers about the document.
    name = "$a" + "x" * 32767
    s.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "qlumen", "version": 1,
                                                       "text": name + "=1\r\n/print 0,0,0,1\r\n"}})
    diags = s.diagnostics()
    assert [(d["code"], d["range"]["start"], d["range"]["end"]["character"]) for d in diags] == \
        [("statement-too-long", {"line": 0, "character": 0}, len(name) + 2)], diags
    assert s.send("textDocument/hover", pos(0, 40)) is None
    assert "/print" in s.send("textDocument/hover", pos(1, 2))["contents"]["value"]

    # A Content-Length that is no number (with an escape sequence in it): the
    # request after it is answered with an error, the next one normally.
    s.next_id += 1
    bad = ('{"jsonrpc":"2.0","id":%d,"method":"textDocument/hover","params":{"textDocument":{"uri":"%s"},'
           '"position":{"line":1,"character":2}}}' % (s.next_id, URI)).encode()
    s.raw(b"Content-Length: \x1b]0;owned\x07\r\n\r\n" + bad)
    reply = s.read()
    assert reply["id"] == s.next_id and reply["error"]["code"] == -32600, reply
    s.raw(b"Content-Length: 12abc\r\n\r\n" + b'{"jsonrpc":"2.0","method":"initialized","params":{}}')
    assert "/print" in s.send("textDocument/hover", pos(1, 2))["contents"]["value"]

    # A method that is not a text is answered with an error, not a crash.
    s.next_id += 1
    body = b'{"jsonrpc":"2.0","id":%d,"method":5}' % s.next_id
    s.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    reply = s.read()
    assert reply["id"] == s.next_id and reply["error"]["code"] == -32603, reply

    # A length beyond the limit: the body is skipped, not held; at the end
    # of the input the server ends without a crash (1: no "exit" came).
    s.raw(b"Content-Length: 99999999999999\r\n\r\n" + b"{}" * 1000)
    s.proc.stdin.close()
    assert s.proc.wait(timeout=30) == 1, s.proc.returncode
    err = s.proc.stderr.read().decode("utf-8")
    assert "\x1b" not in err and "\x07" not in err, repr(err)
    assert 'the header "Content-Length: \\x1b]0;owned\\x07" gives no length' in err, err
    assert "Content-Length: 12abc" in err and "99999999999999 bytes is longer than" in err, err
    print("qlumen-lsp hostile input ok")


if __name__ == "__main__":
    main()

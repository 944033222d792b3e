#!/usr/bin/env python3
"""Drives qlumen-lsp through a whole editing session over its standard input
and output, as an editor would, and checks each answer.

  test_session.py QLUMEN_LSP

The document holds Japanese text before the places that are checked, and a
character outside the Basic Multilingual Plane (two UTF-16 units), so every
column tests the mapping between the protocol's UTF-16 columns and the text.
"""
import json, os, pathlib, shutil, subprocess, sys, tempfile

# A file that is not on disk: an editor's new buffer, whose file form is the
# editor's to choose (the server reads a document's file only when it exists).
TMP = tempfile.mkdtemp(prefix="qlumen-lsp-")
URI = pathlib.Path(TMP, "unsaved.qsf").as_uri()

# Line numbers below are 0-based, as in the protocol.
SCRIPT = "\r\n".join([
    "; テスト",                                  # 0
    "$name=\"あいう\":$score=0",                 # 1
    "*main",                                     # 2
    "/msg \"日本語\":/pirnt $score",             # 3  unknown command after Japanese text
    "$t=\"😀\":/go *nowhere",                   # 4  missing label after a surrogate pair
    "/print 0,10,20,$name",                      # 5
    "/gosub *main",                              # 6
    "/go *m",                                    # 7  being written: no such label yet
    "",
])


class Session:
    def __init__(self, program):
        self.proc = subprocess.Popen([program, "--stdio"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 0
        self.notes = []

    def send(self, method, params=None, request=True, error=False):
        msg = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            msg["params"] = params
        if request:
            self.next_id += 1
            msg["id"] = self.next_id
        body = json.dumps(msg, ensure_ascii=False).encode("utf-8")
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()
        if request:
            while True:
                reply = self.read()
                if reply.get("id") == self.next_id:
                    assert ("error" in reply) == error, reply
                    return reply["error"] if error else reply["result"]
                self.notes.append(reply)

    def notify(self, method, params=None):
        self.send(method, params, request=False)

    def read(self):
        length = None
        while True:
            line = self.proc.stdout.readline()
            assert line, "the server closed its output"
            line = line.strip()
            if not line:
                break
            name, _, value = line.partition(b":")
            if name.lower() == b"content-length":
                length = int(value)
        return json.loads(self.proc.stdout.read(length).decode("utf-8"))

    def diagnostics(self, uri=URI):
        """The next diagnostics published for the document."""
        while True:
            msg = self.notes.pop(0) if self.notes else self.read()
            if msg.get("method") == "textDocument/publishDiagnostics" and msg["params"]["uri"] == uri:
                return msg["params"]["diagnostics"]


def pos(line, character):
    return {"textDocument": {"uri": URI}, "position": {"line": line, "character": character}}


def rng(line, start, end):
    return {"start": {"line": line, "character": start}, "end": {"line": line, "character": end}}


def utf16(text):
    return len(text.encode("utf-16-le")) // 2


def main():
    s = Session(sys.argv[1])
    caps = s.send("initialize", {"processId": None, "rootUri": None, "capabilities": {}, "locale": "ja"})["capabilities"]
    for cap in ("hoverProvider", "completionProvider", "definitionProvider", "referencesProvider",
                "documentSymbolProvider", "signatureHelpProvider"):
        assert cap in caps, cap
    s.notify("initialized", {})
    s.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "qlumen", "version": 1, "text": SCRIPT}})

    # Diagnostics: the checker's findings at UTF-16 columns, and a character
    # that Shift-JIS cannot hold.
    diags = s.diagnostics()
    line3 = SCRIPT.split("\r\n")[3]
    col = utf16(line3[:line3.index("/pirnt")])
    assert col == 11 and len(line3[:col].encode()) == 17  # a byte column would be 17
    # "$t=\"😀\":/go " is 12 UTF-16 units (the emoji counts two) and 15 bytes.
    assert [(d["code"], d["range"], d["severity"]) for d in diags] == [
        ("unknown-command", rng(3, col, col + 6), 1),
        ("not-shift-jis", rng(4, 4, 6), 2),
        ("missing-label", rng(4, 12, 20), 1),
        ("missing-label", rng(7, 4, 6), 1)], diags
    assert "/pirnt" in diags[0]["message"] and "*nowhere" in diags[2]["message"], diags

    # Hover on a command word: its reference entry, in Japanese for locale "ja".
    hover = s.send("textDocument/hover", pos(5, 3))
    assert hover["range"] == rng(5, 0, 6), hover
    text = hover["contents"]["value"]
    assert "/print page, x, y, value" in text and "引数" in text, text
    # ... on /msg after the Japanese statement it belongs to, and on a variable set on line 2.
    assert "/msg value" in s.send("textDocument/hover", pos(3, 1))["contents"]["value"]
    hover = s.send("textDocument/hover", pos(5, 17))
    assert hover["range"] == rng(5, 15, 20) and "2行目" in hover["contents"]["value"], hover

    # Completion after "/go *": the labels, replacing what is written.
    items = s.send("textDocument/completion", pos(7, 6))
    assert [i["label"] for i in items] == ["*main"], items
    assert items[0]["textEdit"] == {"range": rng(7, 4, 6), "newText": "*main"}, items[0]
    # At the start of a statement: every command word, with its arguments.
    items = s.send("textDocument/completion", pos(3, col + 2))
    words = {i["label"]: i for i in items}
    assert len(words) == 65 and words["/print"]["detail"] == "/print page, x, y, value", items[:1]
    assert words["/print"]["textEdit"]["range"] == rng(3, col, col + 2)
    # Variables after "$".
    names = {i["label"] for i in s.send("textDocument/completion", pos(5, 17))}
    assert {"$name", "$score", "$t", "$@form"} <= names, names

    # Go to definition and find references of a label.
    assert s.send("textDocument/definition", pos(6, 9)) == {"uri": URI, "range": rng(2, 0, 5)}
    refs = s.send("textDocument/references", dict(pos(2, 2), context={"includeDeclaration": True}))
    assert [r["range"] for r in refs] == [rng(2, 0, 5), rng(6, 7, 12)], refs
    # Outline: the labels.
    assert [(x["name"], x["range"]) for x in s.send("textDocument/documentSymbol", {"textDocument": {"uri": URI}})] \
        == [("*main", rng(2, 0, 5))]

    # Signature help: the cursor on /print's third argument.
    sig = s.send("textDocument/signatureHelp", pos(5, 12))  # just after "0,10,"
    assert sig["signatures"][0]["label"] == "/print page, x, y, value" and sig["activeParameter"] == 2, sig
    fixed = SCRIPT.replace("/pirnt $score", "/print 0,10,20,$t").replace("*nowhere", "*main").replace("*m\r", "*main\r").replace("😀", "★")
    s.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2},
                                        "contentChanges": [{"text": fixed}]})
    # The fix clears the diagnostics.
    assert s.diagnostics() == []
    sig = s.send("textDocument/signatureHelp", pos(3, 27))  # on "$t"
    assert sig["activeParameter"] == 3, sig

    # A request for a document that is not open, a malformed request and an
    # unknown method are answered, and the server goes on.
    assert s.send("textDocument/hover", {"textDocument": {"uri": "file:///none"}, "position": {"line": 0, "character": 0}}) is None
    assert s.send("textDocument/hover", {}, error=True)["code"] == -32603
    assert s.send("textDocument/formatting", {}, error=True)["code"] == -32601
    assert s.send("textDocument/definition", pos(6, 9))["range"] == rng(2, 0, 5)

    assert s.send("shutdown") is None
    s.notify("exit")
    assert s.proc.wait(timeout=10) == 0

    # An English client gets the English reference, and so do label and
    # variable hovers; a document with LF line ends is read line by line.
    e = Session(sys.argv[1])
    e.send("initialize", {"processId": None, "rootUri": None, "capabilities": {}, "locale": "en-US"})
    e.notify("textDocument/didOpen", {"textDocument": {"uri": URI, "languageId": "qlumen", "version": 1,
                                                       "text": "*a\n$x=1\n/print 0,0,0,$x\n/go *a\n"}})
    assert e.diagnostics() == []
    text = e.send("textDocument/hover", pos(2, 2))["contents"]["value"]
    assert "**Arguments**" in text and "引数" not in text, text
    assert "Set on line 2" in e.send("textDocument/hover", pos(2, 14))["contents"]["value"]
    assert "Label on line 1" in e.send("textDocument/hover", pos(3, 5))["contents"]["value"]
    e.send("shutdown")
    e.notify("exit")
    assert e.proc.wait(timeout=10) == 0

    file_form(sys.argv[1])
    print("qlumen-lsp session ok")


def file_form(program):
    """A script saved as UTF-8 gets the finding `qlumen --check` gives, from
    the file's bytes on disk (the editor sends the text it decoded), in a
    folder whose name the URI percent-escapes; saving it as Shift-JIS with
    CR LF clears it."""
    s = Session(program)
    caps = s.send("initialize", {"processId": None, "rootUri": None, "capabilities": {}, "locale": "en"})["capabilities"]
    assert caps["textDocumentSync"]["save"] is not None, caps  # or the editor never says it saved
    folder = pathlib.Path(TMP, "ゲーム 1")
    folder.mkdir()
    text = '$a=1\n/print 0,0,0,"あいう"\n'
    check_text = "the file looks like UTF-8; scripts are read as Shift-JIS (CP932), so its Japanese would be garbled"
    # (line end, diagnostics as (code, line, start, end))
    cases = [
        ("\n", [("lf-line-end", 0, 4, 4), ("not-shift-jis", 1, 14, 15)]),
        ("\r\n", [("not-shift-jis", 1, 14, 15)]),
    ]
    for n, (eol, want) in enumerate(cases):
        path = folder / ("utf8_%d.qsf" % n)
        path.write_bytes(text.replace("\n", eol).encode("utf-8"))
        uri = path.as_uri()
        assert "%20" in uri and "%E3%82" in uri, uri
        s.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "qlumen", "version": 1,
                                                           "text": text.replace("\n", eol)}})
        diags = s.diagnostics(uri)
        got = [(d["code"], d["range"]["start"]["line"], d["range"]["start"]["character"],
                d["range"]["end"]["character"]) for d in diags]
        assert got == want, (eol, diags)
        assert all(d["severity"] == 1 for d in diags), diags
        assert [d["message"] for d in diags if d["code"] == "not-shift-jis"] == [check_text], diags
        # An edit keeps the finding: the file on disk is still UTF-8.
        s.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                            "contentChanges": [{"text": text + "$b=2\n"}]})
        assert "not-shift-jis" in [d["code"] for d in s.diagnostics(uri)]
        # Saved as Shift-JIS with CR LF: nothing left to report.
        path.write_bytes((text + "$b=2\n").replace("\n", "\r\n").encode("cp932"))
        s.notify("textDocument/didSave", {"textDocument": {"uri": uri}})
        assert s.diagnostics(uri) == [], eol
    s.send("shutdown")
    s.notify("exit")
    assert s.proc.wait(timeout=10) == 0
    shutil.rmtree(TMP)


if __name__ == "__main__":
    main()

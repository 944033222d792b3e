#!/usr/bin/env python3
"""Every message of ours follows the locale, read as gettext reads it:
LANGUAGE (unless the locale is C), then LC_ALL, LC_MESSAGES, LANG.

  test_locale.py QLUMEN QLUMEN_SCRAMBLE QLUMEN_LSP

For each environment of the table, the help, a --check finding, a usage
error, a headless input error, qlumen-scramble's help and usage error, and
the language server's help, diagnostics and hovers (the client sends no
locale) must all be in the language the environment names, and nothing in
the other one.
"""
import json, os, re, subprocess, sys, tempfile

JAPANESE = re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")
LOCALE_VARS = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")

# (what is set, whether messages are Japanese)
CASES = [
    ({"LANG": "ja_JP.UTF-8"}, True),
    ({"LANG": "C", "LANGUAGE": "ja:en"}, False),       # LANGUAGE is ignored under C
    ({"LANG": "C.UTF-8", "LANGUAGE": "ja:en"}, False),
    ({"LANG": "en_US.UTF-8", "LANGUAGE": "ja:en"}, True),
    ({"LANG": "ja_JP.UTF-8", "LANGUAGE": "en"}, False),
    ({"LANG": "ja_JP.UTF-8", "LANGUAGE": ":en_GB:ja"}, False),
    ({"LANG": "ja_JP.UTF-8", "LC_ALL": "C.UTF-8"}, False),
    ({"LANG": "en_US.UTF-8", "LC_MESSAGES": "ja_JP.UTF-8"}, True),
    ({"LANG": "ja_JP.UTF-8", "LC_MESSAGES": ""}, True),  # set but empty: the next decides
    ({"LANG": "java"}, False),                           # begins with "ja" but is no Japanese locale
    ({}, False),
]


def env_of(case):
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARS}
    env.update(case)
    return env


class Lsp:
    def __init__(self, program, env):
        self.proc = subprocess.Popen([program, "--stdio"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.id = 0

    def send(self, method, params, request=True):
        msg = {"jsonrpc": "2.0", "method": method, "params": params}
        if request:
            self.id += 1
            msg["id"] = self.id
        body = json.dumps(msg).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def read(self):
        length = None
        while True:
            line = self.proc.stdout.readline()
            assert line, "the server closed its output"
            if not line.strip():
                break
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        return json.loads(self.proc.stdout.read(length))

    def wait(self, pred):
        while True:
            msg = self.read()
            if pred(msg):
                return msg

    def messages(self, folder):
        """The diagnostics and a command's hover of a script with a misspelt command."""
        uri = "file://" + os.path.join(folder, "unsaved.qsf")
        self.send("initialize", {"processId": None, "rootUri": None, "capabilities": {}})
        self.wait(lambda m: m.get("id") == self.id)
        self.send("initialized", {}, request=False)
        self.send("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "qlumen", "version": 1,
                                                            "text": "/prnt 1\r\n/msg \"x\"\r\n"}}, request=False)
        diags = self.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics")["params"]["diagnostics"]
        self.send("textDocument/hover", {"textDocument": {"uri": uri}, "position": {"line": 1, "character": 2}})
        hover = self.wait(lambda m: m.get("id") == self.id)["result"]
        self.send("shutdown", None)
        self.wait(lambda m: m.get("id") == self.id)
        self.send("exit", None, request=False)
        self.proc.stdin.close()
        self.proc.wait(timeout=60)
        return [d["message"] for d in diags] + [hover["contents"]["value"]]


def main():
    qlumen, scramble, lsp = sys.argv[1:4]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "bad.qsf"), "wb") as f:
            f.write("/prnt 1\r\n$a=$scroe\r\n$score=1\r\n".encode("cp932"))
        with open(os.path.join(d, "answers.txt"), "w") as f:
            f.write("maybe\n")
        with open(os.path.join(d, "ok.qsf"), "wb") as f:
            f.write(b"/exit\r\n")

        def run(args, env, status):
            r = subprocess.run(args, cwd=d, env=env, capture_output=True, timeout=60)
            out = (r.stdout + r.stderr).decode("utf-8", "replace")
            if r.returncode != status:
                failures.append("%s: exit %d, not %d: %s" % (" ".join(args[1:]), r.returncode, status, out))
            return out

        for case, ja in CASES:
            env = env_of(case)
            outputs = {
                "--help": run([qlumen, "--help"], env, 0),
                "--check": run([qlumen, "--check", "bad.qsf"], env, 1),
                "unknown option": run([qlumen, "--no-such-option"], env, 64),
                "bad value": run([qlumen, "--headless", "--seed", "x", "ok.qsf"], env, 64),
                "headless input": run([qlumen, "--headless", "--answers", "answers.txt", "ok.qsf"], env, 64),
                "scramble --help": run([scramble, "--help"], env, 0),
                "scramble usage": run([scramble, "ok.qsf"], env, 64),
                "lsp --help": run([lsp, "--help"], env, 0),
                "lsp": "\n".join(Lsp(lsp, env).messages(d)),
            }
            for what, out in outputs.items():
                if bool(JAPANESE.search(out)) != ja:
                    failures.append("%s under %s: expected %s, got:\n%s" % (what, case, "Japanese" if ja else "English",
                                                                           out))
            # Each finding stays one line of the usual form in either language.
            for line in outputs["--check"].splitlines():
                if not re.match(r"^bad\.qsf:\d+:\d+: (error|warning): ", line):
                    failures.append("--check under %s printed %r" % (case, line))
            if ja and "もしかして $score" not in outputs["--check"]:
                failures.append("--check under %s gave no suggestion: %s" % (case, outputs["--check"]))
            if not ja and "did you mean $score?" not in outputs["--check"]:
                failures.append("--check under %s gave no suggestion: %s" % (case, outputs["--check"]))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

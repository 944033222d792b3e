#!/usr/bin/env python3
"""Checks that every script-error message of docs/commands.json is one the
program can show: each piece of the message between its {placeholders} and
line breaks must occur in the program's sources. A message mistyped in the
reference, or changed in the program alone, fails here.

Usage: check_messages.py COMMANDS_JSON SOURCE_DIR
"""
import json, os, re, sys

def main():
    data_path, src = sys.argv[1:3]
    with open(data_path, encoding="utf-8") as f:
        data = json.load(f)
    sources = []
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".cpp", ".hpp")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    sources.append(f.read())
    text = "\n".join(sources).replace("\\r", "\r")
    missing = []
    for cmd in data["commands"]:
        for e in cmd["errors"]:
            if "script" not in e:
                continue
            for piece in re.split(r"\{[^}]*\}|\r", e["script"]):
                piece = piece.strip("\"")
                if len(piece) >= 2 and piece not in text:
                    missing.append("%s: %r" % (cmd["word"], piece))
    print("\n".join(missing) if missing else "every message is the program's")
    return 1 if missing else 0

if __name__ == "__main__":
    sys.exit(main())

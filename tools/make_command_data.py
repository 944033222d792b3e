#!/usr/bin/env python3
"""Writes the command data that the script checker reads, from docs/commands.json.

  make_command_data.py FILE   write the C++ table (left alone when unchanged)

Each row: the command word, its arguments' kinds in order, which of them must
begin with "$" as written, and whether it ignores what follows its word.
"""
import json, os, sys

from make_reference import write_if_changed

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
KINDS = {"name": "Name", "text": "Text", "value": "Value", "number16": "Number16",
         "number32": "Number32", "whole32": "Whole32", "label": "Label", "condition": "Condition"}


def table(data):
    rows = []
    for c in data["commands"]:
        args = c["args"]
        kinds = ", ".join("ArgKind::" + KINDS[a["kind"]] for a in args) or "ArgKind::None"
        dollar = sum(1 << i for i, a in enumerate(args)
                     if (a["kind"] == "name" and not a.get("dollar_optional")) or a.get("starts_with_dollar"))
        writes = ", ".join('"%s"' % w for w in c.get("writes_special", []))
        rows.append('    {"%s", %d, {%s}, 0x%x, %s, {%s}},' % (
            c["word"], len(args), kinds, dollar, "true" if c.get("ignores_text") else "false", writes))
    return "\n".join([
        "// Made by tools/make_command_data.py from docs/commands.json; not edited by hand.",
        '#include "analysis/command_data.hpp"',
        "",
        "namespace qlumen::analysis {",
        "",
        "const CommandData kCommandData[] = {",
        *rows,
        "};",
        "const int kCommandDataCount = %d;" % len(data["commands"]),
        "",
        "}  // namespace qlumen::analysis",
        "",
    ])


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 64
    with open(os.path.join(ROOT, "docs", "commands.json"), encoding="utf-8") as f:
        text = table(json.load(f))
    write_if_changed(sys.argv[1], text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

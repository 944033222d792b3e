#!/usr/bin/env python3
"""Makes the command reference from docs/commands.json.

  make_reference.py              rewrite docs/reference.ja.md and docs/reference.en.md
  make_reference.py --check      exit 1 when either committed page differs from
                                 what the data file gives
  make_reference.py --cpp FILE   write the C++ table behind `qlumen --help-command`

The data file is the one source: edit it, then run this script and commit the
pages with it.
"""
import json, os, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DATA = os.path.join(ROOT, "docs", "commands.json")

WORDS = {
    "ja": {
        "title": "Q-Lumen 命令リファレンス",
        "generated": "このページは tools/make_reference.py が docs/commands.json から作ったものです。直すときはそちらを直してください。",
        "other": "English: [reference.en.md](reference.en.md)",
        "intro": [
            "Q-Lumen の65の命令を、働きの種類ごとにまとめました。書き方の全体は[ガイド](guide.ja.md)を見てください。端末では `qlumen --help-command /print` で1つの命令の説明が読めます。",
            "命令は `/` で始まり、命令語の後に空白を1つ置いて最初の引数を書きます。2つ目からの引数は `,` か `:` で区切ります。区切られた引数はそれぞれ次の「文」で、命令は決まった数の文を引数として取ります。引数が足りないと次の行の文まで引数として取ってしまうので、数を必ずそろえてください。省略できる引数はありません。",
            "表の「種類」は、その引数がどう読まれるかを表します。",
        ],
        "kinds": "引数の種類",
        "kind": "種類", "meaning": "意味", "argument": "引数",
        "errors_title": "エラー",
        "errors_intro": [
            "エラーが起きるとスクリプトは止まり、エラーボックスが出てプログラムが終わります（スクリプトの中でエラーを受け止める方法はありません）。エラーボックスは2種類あります。",
            "- **スクリプトのエラー**（タイトル「エラー」、終了コード 1）: 「実行中の場所：」の後に行、「実行中の命令：」の後に命令語（代入の文では「演算」）、「エラーの内容：」の後にここに載せた文が出ます。行は、最後に取った文の行です（命令が引数を次の行から取ったときは、その行）。`{…}` の所には、ラベル名やファイル名などが入ります。⏎ は改行です。",
            "- **実行時エラー**（タイトル「エラー 番号」、終了コード 2）: 番号と次の説明文、「発生場所:」の後に行、「発生文:」の後に文が出ます。言語の決まりで、行の最後の文で起きた実行時エラーは、その次の行の番号を示します（1 行に 1 つの文なら、エラーの行の次の行）。",
            "どの命令でも、引数の式を計算するときのエラー（0で割った、宣言していない配列を読んだ、など）が起きることがあります。それは各命令には書いていません。",
        ],
        "number": "番号", "description": "説明文", "meaning": "意味",
        "areas": "命令の一覧",
        "command": "命令", "summary": "働き",
        "usage": "書き方", "notes": "注意", "errors": "エラー", "example": "例",
        "none_args": "引数はありません。命令語の後ろに書いたものは無視されます。",
        "yields": "待ち: この命令の間、ウィンドウの再描画、マウスの位置、音楽の1秒ごとの確認が処理される。",
        "refreshes": "画面の更新: 描いた先がページ0なら、すぐに画面に出る。",
        "script_error": "スクリプトのエラー", "runtime": "実行時エラー",
        "after": "実行後の変数", "ends_with": "このエラーで止まります",
        "no_errors": "この命令自身が出すエラーはありません。",
        "dollar": "（\"$\" で始まること）",
        "answers": "この例は、メッセージボックスとダイアログへの答えを書いた次のファイルを `--answers` に渡して動かしています:",
    },
    "en": {
        "title": "Q-Lumen command reference",
        "generated": "This page is made by tools/make_reference.py from docs/commands.json: edit that file, not this page.",
        "other": "日本語: [reference.ja.md](reference.ja.md)",
        "intro": [
            "The 65 commands of Q-Lumen, grouped by what they work on. The [guide](guide.en.md) explains the language as a whole; in a terminal, `qlumen --help-command /print` prints one command's entry.",
            "A command begins with `/`; its first argument follows the command word after one blank, further arguments are separated by `,` or `:`. Each further argument is the next *statement*, and a command always takes as many statements as it has arguments: with one missing it takes the next line's statement as that argument, so always give them all. No argument is optional.",
            "The kind column says how an argument is read.",
        ],
        "kinds": "Argument kinds",
        "kind": "kind", "meaning": "meaning", "argument": "argument",
        "errors_title": "Errors",
        "errors_intro": [
            "An error stops the script with a box, and the program ends (a script cannot catch an error). There are two boxes:",
            "- **Script error** (title \"エラー\", exit status 1): after \"実行中の場所：\" it shows the line, after \"実行中の命令：\" the command word (\"演算\" for an assignment), after \"エラーの内容：\" the message listed here. The line is that of the statement taken last (the line of its last argument, when a command took its arguments from the lines below). A `{…}` stands for the label, file name or other part that the message names; ⏎ is a line break.",
            "- **Run-time failure** (title \"エラー N\", exit status 2): the number and its description, the line after \"発生場所:\" and the statement after \"発生文:\". As the language defines it, a run-time failure in the last statement of a line names the next line (with one statement a line, the line after the failing one):",
            "Any command can also stop with the errors of evaluating its arguments (a division by zero, reading an array that was not declared); those are not repeated under each command.",
        ],
        "number": "number", "description": "description", "meaning": "meaning",
        "areas": "Commands by area",
        "command": "command", "summary": "what it does",
        "usage": "Usage", "notes": "Notes", "errors": "Errors", "example": "Example",
        "none_args": "No arguments: anything written after the command word is ignored.",
        "yields": "Waits: while it runs, the window repaints and the mouse position and the music timer are processed.",
        "refreshes": "Refresh: when it draws on page 0, the screen shows the change at once.",
        "script_error": "script error", "runtime": "run-time failure",
        "after": "Variables afterwards", "ends_with": "It stops with this error",
        "no_errors": "The command raises no error of its own.",
        "dollar": " (must begin with \"$\")",
        "answers": "The example runs with this file of answers to its boxes and dialogs, given to `--answers`:",
    },
}


def load():
    with open(DATA, encoding="utf-8") as f:
        return json.load(f)


def usage(cmd):
    ids = [a["id"] for a in cmd["args"]]
    return cmd["word"] + (" " + ", ".join(ids) if ids else "")


def anchor(word):
    return word.lstrip("/")


def error_lines(data, cmd, lang):
    w = WORDS[lang]
    out = []
    for e in cmd["errors"]:
        when = e.get("when", {}).get(lang)
        if "script" in e:
            text = "%s: `%s`" % (w["script_error"], e["script"].replace("\r", "⏎"))
        else:
            n = str(e["runtime"])
            desc = data["runtime_failures"].get(n, {}).get("ja", "")
            text = "%s %s%s" % (w["runtime"], n, " (`%s`)" % desc if desc else "")
        out.append(text + (" — " + when if when else ""))
    return out


def markdown(data, lang):
    w = WORDS[lang]
    areas = data["areas"]
    md = ["# " + w["title"], "", "<!-- " + w["generated"] + " -->", "", w["other"], ""]
    for p in w["intro"]:
        md += [p, ""]
    md += ["## " + w["kinds"], "", "| %s | %s |" % (w["kind"], w["meaning"]), "|---|---|"]
    for k, v in data["kinds"].items():
        md.append("| `%s` | %s |" % (k, v[lang].replace("|", "\\|")))
    md += ["", "## " + w["errors_title"], ""]
    for p in w["errors_intro"]:
        md.append(p)
        if p.startswith("- **") and ("実行時" in p or "Run-time" in p):
            md += ["", "  | %s | %s | %s |" % (w["number"], w["description"], w["meaning"]), "  |---|---|---|"]
            for n, v in data["runtime_failures"].items():
                md.append("  | %s | `%s` | %s |" % (n, v["ja"], v["meaning"][lang]))
            md.append("")
    md += ["", "## " + w["areas"], ""]
    for area in areas:
        cmds = [c for c in data["commands"] if c["area"] == area["id"]]
        md += ["**%s**: %s" % (area[lang], ", ".join("[`%s`](#%s)" % (c["word"], anchor(c["word"])) for c in cmds)), ""]
    for area in areas:
        md += ["## " + area[lang], "", "| %s | %s |" % (w["command"], w["summary"]), "|---|---|"]
        cmds = [c for c in data["commands"] if c["area"] == area["id"]]
        for c in cmds:
            md.append("| [`%s`](#%s) | %s |" % (c["word"], anchor(c["word"]), c["summary"][lang]))
        md.append("")
        for c in cmds:
            md += ["### " + c["word"], "", "`%s`" % usage(c), "", c["summary"][lang], ""]
            if c["args"]:
                md += ["| %s | %s | %s |" % (w["argument"], w["kind"], w["meaning"]), "|---|---|---|"]
                for a in c["args"]:
                    extra = w["dollar"] if a.get("starts_with_dollar") else ""
                    md.append("| `%s` | `%s` | %s%s |" % (a["id"], a["kind"], a[lang], extra))
                md.append("")
            else:
                md += [w["none_args"], ""]
            notes = list(c.get("notes", {}).get(lang, []))
            if c.get("yields"):
                notes.append(w["yields"])
            if c.get("refreshes"):
                notes.append(w["refreshes"])
            if notes:
                md += ["**%s**" % w["notes"], ""] + ["- " + n for n in notes] + [""]
            md += ["**%s**" % w["errors"], ""]
            errs = error_lines(data, c, lang)
            md += (["- " + e for e in errs] if errs else [w["no_errors"]]) + [""]
            ex = c["example"]
            md += ["**%s**" % w["example"], "", "```"] + ex["lines"] + ["```", ""]
            for name, lines in ex.get("scripts", {}).items():
                md += [name + ":", "", "```"] + lines + ["```", ""]
            if ex.get("answers"):
                md += [w["answers"], "", "```"] + ex["answers"] + ["```", ""]
            if ex.get("exit", 0) != 0:
                md += ["%s: `%s`" % (w["ends_with"], "` `".join(ex.get("stderr_has", []))), ""]
            elif ex.get("vars"):
                md += ["%s: %s" % (w["after"], ", ".join("`%s`" % v for v in ex["vars"])), ""]
    return "\n".join(md).rstrip("\n") + "\n"


def terminal(data, cmd, lang):
    """The entry as `qlumen --help-command` prints it."""
    w = WORDS[lang]
    area = next(a[lang] for a in data["areas"] if a["id"] == cmd["area"])
    out = [usage(cmd) + "    [" + area + "]", "", cmd["summary"][lang], ""]
    if cmd["args"]:
        width = max(len(a["id"]) for a in cmd["args"])
        out.append("Arguments:" if lang == "en" else "引数:")
        for a in cmd["args"]:
            extra = w["dollar"] if a.get("starts_with_dollar") else ""
            out.append("  %-*s  %-9s %s%s" % (width, a["id"], a["kind"], a[lang], extra))
    else:
        out.append(w["none_args"])
    notes = list(cmd.get("notes", {}).get(lang, []))
    if cmd.get("yields"):
        notes.append(w["yields"])
    if cmd.get("refreshes"):
        notes.append(w["refreshes"])
    if notes:
        out += ["", w["notes"] + ":"] + ["  - " + n for n in notes]
    out += ["", w["errors"] + ":"]
    errs = [e.replace("`", "\"") for e in error_lines(data, cmd, lang)]
    out += ["  " + e for e in errs] if errs else ["  " + w["no_errors"]]
    out += ["", w["example"] + ":"] + ["  " + l for l in cmd["example"]["lines"]]
    if cmd["example"].get("answers"):
        out += ["", w["answers"].replace("`", "")] + ["  " + l for l in cmd["example"]["answers"]]
    # The program adds the line naming the reference page, which it finds
    # where it is installed (or in the source tree).
    return "\n".join(out) + "\n"


def first_sentence(text, lang):
    """The summary's first sentence, for the one-line list of every command."""
    if lang == "ja":
        return text.split("。")[0] + "。"
    for stop in (". ", "; "):
        text = text.split(stop)[0]
    return text.rstrip(".") + "."


def c_string(s):
    out = []
    for ch in s:
        if ch == "\\": out.append("\\\\")
        elif ch == '"': out.append('\\"')
        elif ch == "\n": out.append("\\n")
        elif ch == "\r": out.append("\\r")
        else: out.append(ch)
    return '"' + "".join(out) + '"'


def cpp(data):
    lines = [
        "// Made by tools/make_reference.py from docs/commands.json; not edited by hand.",
        '#include "app/command_help.hpp"',
        "",
        "namespace qlumen {",
        "",
        "const CommandHelpEntry kCommandHelp[] = {",
    ]
    for c in data["commands"]:
        lines.append("    {%s, %s, %s, %s, %s, %s}," % (c_string(c["word"]), c_string(first_sentence(c["summary"]["ja"], "ja")),
                                                      c_string(first_sentence(c["summary"]["en"], "en")),
                                                      c_string(terminal(data, c, "ja")), c_string(terminal(data, c, "en")),
                                                      c_string(anchor(c["word"]))))
    lines += ["};", "", "const int kCommandHelpCount = %d;" % len(data["commands"]), "", "}  // namespace qlumen", ""]
    return "\n".join(lines)


def write_if_changed(path, text):
    """Writes `text` to `path` unless it already holds it, so that a build
    does not recompile what depends on an unchanged file."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    data = load()
    pages = {os.path.join(ROOT, "docs", "reference.%s.md" % lang): markdown(data, lang) for lang in ("ja", "en")}
    if len(sys.argv) == 3 and sys.argv[1] == "--cpp":
        write_if_changed(sys.argv[2], cpp(data))
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == "--check":
        stale = []
        for path, text in pages.items():
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() == text:
                        continue
            except OSError:
                pass
            stale.append(os.path.relpath(path, ROOT))
        if stale:
            print("out of date with docs/commands.json: %s; run tools/make_reference.py" % ", ".join(stale))
            return 1
        return 0
    if len(sys.argv) != 1:
        print(__doc__)
        return 64
    for path, text in pages.items():
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the Japanese of our pages and messages keeps to one term list.

Usage: check_terms.py SOURCE_DIR

The list is the table under "Term list for Japanese text" in
docs/hacking.md: its first column holds the words to use, its second the
words never to use for the same thing, separated by "、". A qualifier in
brackets narrows a word:
  （単独で）   only where the word is not part of 入力ボックス, エラーボックス
               or メッセージボックス
  （本文で）   only outside quotes
Every Japanese page (the Markdown pages, the Japanese man pages, the command
data) and every string of our own in the program's sources is read; the
language's own messages stay as they are, so whatever stands in quotes
(「」, "", ``) in a page, and in the sources the messages of script errors,
the failure descriptions and the error box's own lines, are left out first.
Each use of an avoided word is listed with its file and line.
"""
import json, os, re, sys

PAGES = ["README.md", "docs/usage.md", "docs/browser.md", "docs/hacking.md", "docs/guide.ja.md",
         "docs/guide.en.md", "docs/reference.ja.md", "docs/reference.en.md", "bench/README.md",
         "editors/README.md", "examples/README.md", "editors/vscode/README.md",
         "man/ja/qlumen.man.in", "man/ja/qlumen-scramble.man.in", "man/ja/qlumen-lsp.man.in"]
SOURCES = ["src", "tools"]
# The error box's own lines, which the language fixes.
BOX_TEXTS = ["スクリプトファイルを調べて下さい。強制終了します。"]
TABLE = "## 用語と表記 / Term list for Japanese text"


def term_table(hacking):
    """[(avoided word, qualifier or "", word to use)] from the table of docs/hacking.md."""
    text = hacking[hacking.index(TABLE):]
    rows = re.findall(r"^\| ([^|\n]+) \| ([^|\n]+) \| [^|\n]+ \|$", text, re.M)[1:]  # after the header
    terms = []
    for use, avoid in rows:
        for word in avoid.split("、"):
            m = re.fullmatch(r"(.+?)(（.+）)?", word.strip())
            terms.append((m.group(1), m.group(2) or "", use))
    return terms


def pattern(word, qualifier):
    """The avoided word, never as the start of a longer word of the list (ヘッダ in ヘッダー)."""
    if word == "絵":
        return re.compile(r"(?<!お)絵(?!文字|かき)")
    if qualifier == "（単独で）":
        return re.compile(r"(?<!入力)(?<!エラー)(?<!メッセージ)" + re.escape(word))
    return re.compile(re.escape(word) + "(?!ー)")


def unquoted(text):
    """The text with every quoted span blanked, line breaks kept."""
    blank = lambda m: re.sub(r"[^\n]", " ", m.group(0))
    text = re.sub(r"「[^」]*」", blank, text)
    text = re.sub(r"`[^`\n]*`", blank, text)
    return re.sub(r"\"[^\"\n]*\"", blank, text)


def joined(text):
    """Lines joined where a Japanese sentence runs on over a line break, with a
    map from each character back to its line."""
    out, lines, line = [], [], 1
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\n":
            j = i + 1
            while j < len(text) and text[j] == " ":
                j += 1
            if out and ord(out[-1]) > 0x2FFF and j < len(text) and ord(text[j]) > 0x2FFF:
                line += 1
                i = j
                continue
            line += 1
        out.append(c)
        lines.append(line)
        i += 1
    return "".join(out), lines


def language_messages(source):
    """The language's own messages, which no term list changes."""
    with open(os.path.join(source, "docs", "commands.json"), encoding="utf-8") as f:
        data = json.load(f)
    texts = list(BOX_TEXTS)
    for cmd in data["commands"]:
        for e in cmd["errors"]:
            if "script" in e:
                texts += [p for p in re.split(r"\{[^}]*\}|\r", e["script"]) if len(p) >= 2]
    texts += [v["ja"] for v in data["runtime_failures"].values()]
    return sorted(texts, key=len, reverse=True)


LITERAL = re.compile(r"\"((?:[^\"\\\\]|\\\\.)*)\"|'((?:[^'\\\\]|\\\\.)*)'")


def source_text(path, messages):
    """A source file's string literals of our own, one line each; the rest blanked."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    out = []
    for line in text.split("\n"):
        if "ScriptError(" in line or re.search(r"case Failure::\w+: return", line):
            out.append("")
            continue
        for m in messages:
            line = line.replace(m, " " * len(m))
        out.append(" ".join(a or b for a, b in LITERAL.findall(line)))
    return "\n".join(out)


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "docs", "hacking.md"), encoding="utf-8") as f:
        hacking = f.read()
    terms = term_table(hacking)
    if not terms:
        print("docs/hacking.md: no term table under %r" % TABLE)
        return 1
    messages = language_messages(source)
    texts = []
    for page in PAGES:
        with open(os.path.join(source, page), encoding="utf-8") as f:
            text = f.read()
        if page == "docs/hacking.md":
            # The table names the avoided words; the rest of the page is checked.
            at = text.index(TABLE)
            text = text[:at] + re.sub(r"[^\n]", " ", text[at:])
        for m in messages:
            text = text.replace(m, " " * len(m))
        texts.append((page, unquoted(text)))
    for folder in SOURCES:
        for root, _, names in os.walk(os.path.join(source, folder)):
            for name in sorted(names):
                if name.endswith((".cpp", ".hpp", ".c", ".h", ".py")) or name == "qlumen-export":
                    path = os.path.join(root, name)
                    texts.append((os.path.relpath(path, source), source_text(path, messages)))
    found = []
    for name, text in texts:
        flat, lines = joined(text)
        for word, qualifier, use in terms:
            for m in pattern(word, qualifier).finditer(flat):
                found.append("%s:%d: %s%s (the term list says %s)" % (name, lines[m.start()], word, qualifier, use))
    for f in found:
        print(f)
    print("%d page(s) and source file(s) read against %d avoided words" % (len(texts), len(terms)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

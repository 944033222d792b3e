#!/usr/bin/env python3
"""check_copyright.py COPYRIGHT SOURCE_DIR: the copyright file is Debian's
machine-readable format and covers everything that is shipped.

- the Format line, and a Files, Copyright and License field in every Files
  paragraph;
- every licence named has its text (in the paragraph, or in a License
  paragraph of its own), and no License paragraph is left unused;
- our own paragraph (Files: *) is the zlib licence with LICENSE's text;
- every library compiled into the programs, and everything a game export
  carries (the engine's libraries, the synthesiser, the fonts, the
  soundfont), is named in a Files paragraph: the lists are read from the
  build files and the export tool, so a new one cannot go unrecorded.
"""
import importlib.machinery
import importlib.util
import os
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def paragraphs(text):
    out = []
    for block in re.split(r"\n[ \t]*\n", text.strip("\n")):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                if name is None:
                    raise ValueError("continuation line before any field: %r" % line)
                fields[name].append(line)
            else:
                key, sep, value = line.partition(":")
                if not sep:
                    raise ValueError("not a field: %r" % line)
                name = key
                fields[name] = [value.strip()]
        out.append(fields)
    return out


def licence_names(expression):
    return [n.strip() for n in re.split(r"\s+(?:and|or)\s+", expression.strip(",")) if n.strip()]


def export_names(source):
    """The Debian packages and npm packages whose work a game export carries."""
    with open(os.path.join(source, "scripts", "build-web-deps"), encoding="utf-8") as f:
        m = re.search(r'^packages="([^"]+)"', f.read(), re.M)
    if not m:
        raise ValueError("no packages= line in scripts/build-web-deps")
    names = m.group(1).split()
    loader = importlib.machinery.SourceFileLoader("qlumen_export", os.path.join(source, "tools", "qlumen-export"))
    spec = importlib.util.spec_from_loader("qlumen_export", loader)
    export = importlib.util.module_from_spec(spec)
    loader.exec_module(export)
    names += [re.sub(r"\.LICENSE\.txt$", "", os.path.basename(n)) for n, _ in export.SYNTH_FILES
              if n.startswith("licences/")]
    names += [os.path.basename(d) for d in export.FONT_DOCS]
    names.append(os.path.basename(os.path.dirname(export.SOUNDFONT_COPYRIGHT)))
    return names


def compiled_in(source):
    """Header libraries, and libraries linked statically, whose code goes into
    the programs themselves."""
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        cmake = f.read()
    names = ["nlohmann-json3"] if "find_package(nlohmann_json" in cmake else []
    if "-static-libstdc++" in cmake:
        names.append("libstdc++")
    if re.search(r"PRIVATE -static\)", cmake):
        names.append("glibc")
    return names


def check(path, source):
    problems = []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text.split("\n", 1)[0] != "Format: " + FORMAT:
        problems.append("the first line is not the Format line")
    paras = paragraphs(text)
    files = [p for p in paras if "Files" in p]
    texts = {p["License"][0]: p["License"][1:] for p in paras if "License" in p and "Files" not in p
             and "Format" not in p}
    used = set()
    for p in files:
        where = "Files: " + p["Files"][0]
        for field in ("Copyright", "License"):
            if field not in p or not (p[field][0] or p[field][1:]):
                problems.append("%s has no %s" % (where, field))
        if "License" not in p:
            continue
        names = licence_names(p["License"][0])
        inline = p["License"][1:]
        if inline and len(names) == 1:
            continue
        for n in names:
            used.add(n)
            if not texts.get(n):
                problems.append("%s: no text for the licence %s" % (where, n))
    for n in texts:
        if n not in used:
            problems.append("License: %s is used by no Files paragraph" % n)

    ours = [p for p in files if p["Files"][0] == "*"]
    if not ours or "The Q-Lumen authors" not in " ".join(ours[0].get("Copyright", [])) \
            or ours[0].get("License", [""])[0] != "Zlib":
        problems.append("Files: * is not The Q-Lumen authors under Zlib")
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
        licence = f.read()
    words = lambda s: re.sub(r"\s+", " ", s.replace("\n .\n", "\n")).strip()
    body = "\n".join(l[1:] if l != " ." else "" for l in texts.get("Zlib", []))
    if not body or words(body) not in words(licence):
        problems.append("the Zlib text differs from LICENSE")

    described = "\n".join("\n".join(v) for p in files for k, v in p.items() if k in ("Files", "Comment")).lower()
    for name in export_names(source) + compiled_in(source):
        if not re.search(r"(?<![\w.-])%s(?![\w-])" % re.escape(name.lower()), described):
            problems.append("nothing names %s, which is shipped" % name)
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        problems = check(sys.argv[1], sys.argv[2])
    except (OSError, ValueError) as e:
        problems = [str(e)]
    for p in problems:
        print("FAIL: %s: %s" % (sys.argv[1], p))
    if problems:
        return 1
    print("copyright: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())

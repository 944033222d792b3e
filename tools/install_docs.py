#!/usr/bin/env python3
"""install_docs.py SOURCE_DIR OUT_DIR: the pages installed in the doc folder.

The doc folder is flat: README.md, the pages of docs/ (the guides, the
references, usage, the browser, hacking and the README's screenshot),
bench/README.md as bench.md and editors/README.md as editors.md side by
side, and the example games in examples/. The pages link to each other as
they lie in the source tree (docs/guide.en.md to ../examples/); this writes
them to OUT_DIR with every relative link made to point where its target is
installed. A link to a file that is not installed is an error, so that no
installed page links to nothing.
"""
import os
import posixpath
import re
import sys

# Source path -> installed path, for the pages and the folders they link to.
PAGES = ["README.md", "docs/guide.ja.md", "docs/guide.en.md", "docs/reference.ja.md",
         "docs/reference.en.md", "docs/usage.md", "docs/browser.md", "docs/hacking.md",
         "bench/README.md", "editors/README.md", "examples/README.md"]
# Files that pages link to and that are installed unchanged beside them.
FILES = ["docs/screenshot.png"]
# Pages of other folders, installed under a name of their own.
RENAMED = {"bench/README.md": "bench.md", "editors/README.md": "editors.md"}
LINK = re.compile(r"\]\(([^)\s#]+)(#[^)\s]*)?\)")


def installed(path):
    """Where the source file or folder `path` is installed, or None."""
    if path in RENAMED:
        return RENAMED[path]
    if path.startswith("docs/") and (path in PAGES or path in FILES):
        return path[len("docs/"):]
    if path == "README.md" or path == "examples" or path.startswith("examples/"):
        return path
    return None


def rewrite(source, page, text):
    here = posixpath.dirname(page)
    there = posixpath.dirname(installed(page))
    bad = []

    def link(m):
        target, fragment = m.group(1), m.group(2) or ""
        if re.match(r"^[a-z][a-z0-9+.-]*:", target) or target.startswith("/"):
            return m.group(0)
        folder = target.endswith("/")
        path = posixpath.normpath(posixpath.join(here, target))
        dest = installed(path)
        if dest is None or not os.path.exists(os.path.join(source, path)):
            bad.append(target)
            return m.group(0)
        rel = posixpath.relpath(dest, there or ".")
        return "](%s%s%s)" % (rel, "/" if folder else "", fragment)

    text = LINK.sub(link, text)
    if bad:
        sys.exit("install_docs.py: %s links to %s, which is not installed" % (page, ", ".join(bad)))
    return text


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = sys.argv[1], sys.argv[2]
    for page in PAGES:
        with open(os.path.join(source, page), encoding="utf-8") as f:
            text = rewrite(source, page, f.read())
        dest = os.path.join(out, installed(page))
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        try:
            with open(dest, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(dest, "w", encoding="utf-8") as f:
            f.write(text)
    for name in FILES:
        with open(os.path.join(source, name), "rb") as f:
            data = f.read()
        dest = os.path.join(out, installed(name))
        try:
            with open(dest, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        with open(dest, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

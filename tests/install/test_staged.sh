#!/bin/bash
# `make install DESTDIR=...` staged into a temporary folder: every file in its
# place, and the staged qlumen runs a script from another folder with the
# staged programs, picture module and font rules (not the build tree's).
#  - the programs the launcher starts are private, not in bin;
#  - the picture module loads from the private folder;
#  - the font rules are read from the data folder (a broken copy there is
#    what fontconfig complains about);
#  - autorun.qsx is looked for beside the launcher, not the private programs;
#  - --version prints the project's version;
#  - the doc folder holds the guides, the references, every example game and
#    the copyright file, and every link between its pages leads to a file;
#  - --help-command names the staged reference page, found from the program's
#    own place;
#  - the editor files are in the data folder, without their tests or npm
#    packages; the changelog is left to the Debian package.
# Usage: bash test_staged.sh BUILD_DIR PREFIX VERSION
set -euo pipefail
build=$1 prefix=$2 version=$3
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/stage" cmake --install "$build" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install"; }
root="$tmp/stage$prefix"
for f in bin/qlumen bin/qlumen-scramble bin/qlumen-lsp \
         libexec/qlumen/qlumen-headless libexec/qlumen/qlumen-desktop libexec/qlumen/qlumen-pictures.so \
         share/qlumen/fonts.conf share/applications/qlumen.desktop share/mime/packages/qlumen.xml \
         share/icons/hicolor/scalable/apps/qlumen.svg share/icons/hicolor/16x16/apps/qlumen.png \
         share/icons/hicolor/256x256/apps/qlumen.png \
         share/man/man1/qlumen.1.gz share/man/man1/qlumen-scramble.1.gz share/man/man1/qlumen-lsp.1.gz \
         share/man/ja/man1/qlumen.1.gz share/man/ja/man1/qlumen-scramble.1.gz share/man/ja/man1/qlumen-lsp.1.gz \
         share/doc/qlumen/README.md share/doc/qlumen/copyright \
         share/doc/qlumen/guide.ja.md share/doc/qlumen/guide.en.md \
         share/doc/qlumen/reference.ja.md share/doc/qlumen/reference.en.md \
         share/doc/qlumen/usage.md share/doc/qlumen/browser.md share/doc/qlumen/hacking.md \
         share/doc/qlumen/bench.md share/doc/qlumen/editors.md share/doc/qlumen/screenshot.png \
         share/qlumen/editors/vim/syntax/qlumen.vim share/qlumen/editors/vim/ftdetect/qlumen.vim \
         share/qlumen/editors/textmate/qlumen.tmLanguage.json share/qlumen/editors/vscode/package.json; do
  [ -e "$root/$f" ] || fail "missing $f"
done
for f in bin/qlumen-headless bin/qlumen-desktop bin/qlumen-pictures.so share/qlumen/editors/tests \
         share/qlumen/editors/vscode/node_modules share/doc/qlumen/changelog.Debian.gz; do
  [ ! -e "$root/$f" ] || fail "$f is installed in bin"
done
# Every example, as in the source tree.
src=$(cd "$fixtures/../.." && pwd)
want=$(cd "$src/examples" && find . -type f ! -name '.git*' ! -path '*/__pycache__/*' | sort)
got=$(cd "$root/share/doc/qlumen/examples" && find . -type f | sort)
[ "$want" = "$got" ] || fail "installed examples differ: $(diff <(echo "$want") <(echo "$got") | grep '^[<>]' | tr '\n' ' ')"
# Every relative link of the installed pages leads to an installed file.
python3 - "$root/share/doc/qlumen" <<'PY' || fail "broken links in the doc folder"
import os, re, sys
doc, bad = sys.argv[1], []
for folder, _, names in os.walk(doc):
    for n in names:
        if n.endswith(".md"):
            page = os.path.join(folder, n)
            for target in re.findall(r"\]\(([^)\s#]+)(?:#[^)\s]*)?\)", open(page, encoding="utf-8").read()):
                if not re.match(r"^[a-z]+:", target) and not os.path.exists(os.path.join(folder, target)):
                    bad.append("%s -> %s" % (os.path.relpath(page, doc), target))
print("\n".join(bad))
sys.exit(1 if bad else 0)
PY

# The staged tree refreshes no system caches: that is left to whoever installs it.
[ ! -e "$root/share/mime/mime.cache" ] || fail "mime cache written into a staged tree"

qlumen="$root/bin/qlumen"
[ "$("$qlumen" --version)" = "qlumen $version" ] || fail "qlumen --version: $("$qlumen" --version)"
[ "$("$root/bin/qlumen-scramble" --version)" = "qlumen-scramble $version" ] || fail "qlumen-scramble --version"
for lang in en:C.UTF-8 ja:ja_JP.UTF-8; do
  page="$root/share/doc/qlumen/reference.${lang%%:*}.md"
  got=$(LC_ALL= LC_MESSAGES= LANG=${lang#*:} "$qlumen" --help-command /print | tail -1)
  [ "$got" = "$page#print" ] || fail "--help-command names [$got], not the staged $page#print"
  grep -qx '#* /print' "$page" || fail "$page has no heading for /print"
done

# A game in a folder of its own, run from yet another folder: text (the font
# rules) and an enhanced metafile (the picture module).
mkdir "$tmp/game" "$tmp/cwd"
cp "$fixtures/pictures/rect.emf" "$tmp/game/"
printf '/print 0,0,0,"hello"\r\n/pload 1,"%s/game/rect.emf",0,0\r\n$done=1\r\n' "$tmp" > "$tmp/game/game.qsf"
cd "$tmp/cwd"
LD_DEBUG=files "$qlumen" --headless --dump-vars "$tmp/vars.txt" ../game/game.qsf 2>"$tmp/err.txt" \
  || { tail -20 "$tmp/err.txt"; fail "staged run"; }
grep -qx '$done=1' "$tmp/vars.txt" || fail "the staged run did not reach its end"
grep -q "file=$root/libexec/qlumen/qlumen-pictures.so .*dynamically loaded" "$tmp/err.txt" \
  || fail "the picture module was not loaded from the private folder"

echo '<broken' > "$root/share/qlumen/fonts.conf"
"$qlumen" --headless ../game/game.qsf 2>"$tmp/err.txt" || true
grep -q "Fontconfig error: \"$root/.*share/qlumen/fonts.conf\"" "$tmp/err.txt" || fail "the font rules were not read from the data folder"

# autorun.qsx beside the launcher runs when no script is named.
printf '$autorun=1\r\n' > "$tmp/plain.qsf"
"$root/bin/qlumen-scramble" "$tmp/plain.qsf" "$root/bin/autorun.qsx"
"$qlumen" --headless --dump-vars "$tmp/vars.txt"
grep -qx '$autorun=1' "$tmp/vars.txt" || fail "autorun.qsx beside the launcher did not run"
echo "staged install: ok"

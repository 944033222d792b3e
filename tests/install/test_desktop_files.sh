#!/bin/bash
# The menu entry and the file types, checked without installing anything:
#  - the desktop entry passes desktop-file-validate and offers exactly the
#    types the MIME definition declares;
#  - a MIME database built from the definition alone recognises a .qsf as a
#    plain script and a .qsx as a scrambled one, a scrambled script under any
#    name by its header bytes, and leaves other text alone.
# Usage: bash test_desktop_files.sh SOURCE_DIR QLUMEN_SCRAMBLE
set -euo pipefail
src=$1 scramble=$2
for tool in desktop-file-validate update-mime-database xdg-mime mimetype; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup --test installs it)"
    exit 77
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$src/data/qlumen.desktop" || fail "desktop-file-validate"
offered=$(sed -n 's/^MimeType=//p' "$src/data/qlumen.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
declared=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$src/data/qlumen-mime.xml" | sort)
[ "$offered" = "$declared" ] || fail "the desktop entry offers [$offered], the definition declares [$declared]"

mkdir -p "$tmp/data/mime/packages" "$tmp/home" "$tmp/files"
cp "$src/data/qlumen-mime.xml" "$tmp/data/mime/packages/qlumen.xml"
XDG_DATA_DIRS="$tmp/data:/usr/share" update-mime-database "$tmp/data/mime"
printf '$a=1\r\n' > "$tmp/files/game.qsf"
"$scramble" "$tmp/files/game.qsf" "$tmp/files/game.qsx"
cp "$tmp/files/game.qsx" "$tmp/files/scrambled.dat"
printf 'QL is not enough\r\n' > "$tmp/files/notes.txt"
cp "$tmp/files/game.qsf" "$tmp/files/UPPER.QSF"

status=0
while read -r name want; do
  got=$(XDG_DATA_HOME="$tmp/home" XDG_DATA_DIRS="$tmp/data:/usr/share" xdg-mime query filetype "$tmp/files/$name")
  if [ "$got" != "$want" ]; then
    echo "FAIL: $name is $got, expected $want" >&2
    status=1
  fi
done <<'TABLE'
game.qsf text/x-qlumen-script
UPPER.QSF text/x-qlumen-script
game.qsx application/x-qlumen-scrambled
scrambled.dat application/x-qlumen-scrambled
notes.txt text/plain
TABLE
[ $status -eq 0 ] && echo "desktop entry and file types: ok"
exit $status

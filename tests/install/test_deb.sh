#!/bin/bash
# The Debian package, on this machine: build it, install it with apt, play a
# game from a temporary folder, check the documents, editor files, copyright
# file, changelog and manual pages it brings, the file types and the menu
# entry the system now knows, then purge it and check that nothing is left.
# Needs root and a usable apt; installs into /usr for real, so it runs alone.
# Usage: bash test_deb.sh BUILD_DIR PREFIX VERSION
set -euo pipefail
build=$1 prefix=$2 version=$3
src=$(cd "$(dirname "$0")/../.." && pwd)
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "building and installing the package needs root"
for tool in apt-get dpkg-deb dpkg-shlibdeps cpack xdg-mime mimetype; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup --test installs it)"
done
# One install at a time on this machine, from any build tree: another run
# of this test (another checkout's suite) is waited for, not met half way.
lockdir=/run/lock; [ -w "$lockdir" ] || lockdir=${TMPDIR:-/tmp}
exec 9>"$lockdir/qlumen-package-test.lock"
flock 9
if dpkg-query -W -f='${Status}' qlumen 2>/dev/null | grep -q "installed"; then
  skip "a qlumen package is already installed here; not replacing it"
fi

tmp=$(mktemp -d)
chmod 755 "$tmp"  # apt reads the package as its own user
installed=no
cleanup() {
  if [ $installed = yes ]; then apt-get purge -y -q -o DPkg::Lock::Timeout=600 qlumen >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive

(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log") || { cat "$tmp/cpack.log"; fail "cpack"; }
deb="$tmp/pkg/qlumen_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"
depends=$(dpkg-deb -f "$deb" Depends)
for want in fonts-ipafont-gothic fonts-ipafont-mincho timgm6mb-soundfont libsdl2-mixer-2.0-0 libgtk-3-0 libspng0; do
  [[ ", $depends," == *", $want"[\ ,]* ]] || fail "Depends lacks $want: $depends"
done

installed=yes
apt-get install -y -q -o DPkg::Lock::Timeout=600 "$deb" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "apt-get install"; }
[ "$(command -v qlumen)" = /usr/bin/qlumen ] || fail "qlumen is not /usr/bin/qlumen"

mkdir "$tmp/game"
cd "$tmp/game"
printf '/print 0,0,0,"さあ"\r\n$score=6*7\r\n' > game.qsf
qlumen --headless --dump-vars vars.txt game.qsf || fail "qlumen --headless game.qsf"
grep -qx '$score=42' vars.txt || fail "the game did not run to its end"
qlumen-scramble game.qsf game.qsx
qlumen --headless --dump-vars vars.txt game.qsx || fail "qlumen --headless game.qsx"
grep -qx '$score=42' vars.txt || fail "the scrambled game did not run to its end"

# The demo the package installs, copied out and played: right arrow held for
# a second, then Esc.
cp -r /usr/share/doc/qlumen/examples/. .
printf '500 keydown 39\n1500 keyup 39\n2000 keydown 27\n2100 keyup 27\n' > keys.txt
timeout 60 qlumen --headless --events keys.txt --dump-vars vars.txt demo.qsf || fail "the installed demo"
grep -q '^$x=' vars.txt && ! grep -qx '$x=184' vars.txt || fail "the demo's walker did not move: $(grep '^$x=' vars.txt)"

# A copy of the launcher finds the installed programs, when this build was
# made for /usr as `make deb` makes it.
if [ "$prefix" = /usr ]; then
  cp /usr/bin/qlumen ./qlumen-copy
  ./qlumen-copy --headless --dump-vars vars.txt game.qsf || fail "a copied launcher"
else
  echo "note: build made for $prefix, not /usr: the copied launcher is not checked"
fi

for check in "game.qsf text/x-qlumen-script" "game.qsx application/x-qlumen-scrambled"; do
  set -- $check
  got=$(xdg-mime query filetype "$1")
  [ "$got" = "$2" ] || fail "xdg-mime: $1 is $got, expected $2"
done
if command -v update-desktop-database >/dev/null; then
  got=$(xdg-mime query default text/x-qlumen-script)
  [ "$got" = qlumen.desktop ] || fail "the default application for scripts is [$got]"
fi
man -w qlumen >/dev/null || fail "man -w qlumen"

# What the package brings besides the programs.
doc=/usr/share/doc/qlumen
for f in guide.ja.md guide.en.md reference.ja.md reference.en.md README.md examples/README.md \
         usage.md browser.md hacking.md bench.md editors.md screenshot.png \
         /usr/share/qlumen/editors/vim/syntax/qlumen.vim /usr/share/qlumen/editors/textmate/qlumen.tmLanguage.json \
         /usr/share/qlumen/editors/vscode/package.json; do
  case "$f" in /*) path=$f ;; *) path=$doc/$f ;; esac
  [ -s "$path" ] || fail "the package has no $path"
done
want=$(cd "$src/examples" && find . -type f ! -name '.git*' ! -path '*/__pycache__/*' | sort)
got=$(cd "$doc/examples" && find . -type f | sort)
[ "$want" = "$got" ] || fail "installed examples differ: $(diff <(echo "$want") <(echo "$got") | grep '^[<>]' | tr '\n' ' ')"
mapfile -t scripts < <(find "$doc/examples" -name '*.qsf')
qlumen --check "${scripts[@]}" >"$tmp/check.txt" 2>&1 || { cat "$tmp/check.txt"; fail "the installed examples do not check clean"; }
got=$(LC_ALL= LC_MESSAGES= LANG=C.UTF-8 qlumen --help-command /print | tail -1)
[ "$got" = "$doc/reference.en.md#print" ] || fail "--help-command points at [$got]"
python3 "$src/tests/install/check_copyright.py" "$doc/copyright" "$src" || fail "the installed copyright file"
gzip -t "$doc/changelog.Debian.gz" || fail "changelog.Debian.gz is not gzip"
top=$(zcat "$doc/changelog.Debian.gz" | sed -n '1s/^qlumen (\([^)]*\)).*/\1/p')
[ "$top" = "$version" ] || fail "the changelog's last entry is [$top], the package $version"
for page in qlumen qlumen-scramble qlumen-lsp; do
  got=$(man -w -L ja "$page")
  [ "$got" = "/usr/share/man/ja/man1/$page.1.gz" ] || fail "man -L ja $page finds [$got]"
done

installed=no
apt-get purge -y -q -o DPkg::Lock::Timeout=600 qlumen >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "apt-get purge"; }
if dpkg-query -L qlumen >/dev/null 2>&1; then fail "dpkg still lists files of qlumen"; fi
left=$(find /usr -path /usr/local -prune -o -iname '*qlumen*' -print 2>/dev/null | head -20)
[ -z "$left" ] || fail "left behind: $left"
got=$(xdg-mime query filetype game.qsf)
[ "$got" != text/x-qlumen-script ] || fail "the script type is still known after the purge"
echo "package $version: installed, played, recognised, purged: ok"

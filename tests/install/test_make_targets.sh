#!/bin/bash
# What the Makefile's entry points build and clean, without building:
#  - `make run`, `make install`, `make deb` and `make docs` configure without the test
#    programs, `make test` with them; the configure line `make run` uses
#    really leaves every test program out of the build;
#  - `make vsix` asks the system only for node, not for the test tools;
#  - a build folder configured before its checkout was moved is configured
#    again instead of failing on CMake's cache, and one configured in place
#    keeps its cache;
#  - `make clean` removes every build folder, the browser build's too.
# Usage: bash test_make_targets.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$src"

# The configure line of each entry point, as `make -n` prints it.
configure_line() { make -n --no-print-directory "$1" BUILD="$tmp/b-$1" | grep -m1 "cmake -S \. -B $tmp/b-$1 " || true; }
for case in run:OFF install:OFF deb:OFF docs:OFF test:ON; do
  target=${case%%:*} want=${case#*:}
  line=$(configure_line "$target")
  [ -n "$line" ] || fail "make -n $target configures nothing"
  [[ "$line" == *"-DQLUMEN_TESTS=$want "* ]] || fail "make $target: QLUMEN_TESTS is not $want: $line"
done
vsix=$(make -n --no-print-directory vsix BUILD="$tmp/b-vsix")
[[ "$vsix" == *"scripts/setup --node"* && "$vsix" != *"--test"* ]] || fail "make vsix: $vsix"

# Configure as `make run` does (only the configure step of its line) and ask
# the generated build for its targets.
line=$(configure_line run)
line=${line#*&& }
line=${line%% >/dev/null*}
[[ "$line" == "cmake -S . -B $tmp/b-run "* ]] || fail "unexpected configure line: $line"
eval "$line" >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; fail "configure as make run"; }
targets=$(cmake --build "$tmp/b-run" --target help)
for want in qlumen qlumen-headless qlumen-pictures; do
  grep -q "\.\.\. $want\$" <<<"$targets" || fail "make run's build has no target $want"
done
if grep -q "\.\.\. unit_tests\$" <<<"$targets"; then fail "make run's build makes the unit tests"; fi
[ ! -e "$tmp/b-run/CTestTestfile.cmake" ] || fail "make run's build declares tests"

# A checkout configured, then moved: CMake alone refuses the old cache; the
# Makefile's configure step starts afresh. A tiny project stands in for ours.
mkdir -p "$tmp/old"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(moved NONE)\nset(kept "${KEEP}")\n' >"$tmp/old/CMakeLists.txt"
cmake -S "$tmp/old" -B "$tmp/old/build" -DKEEP=here >/dev/null
mv "$tmp/old" "$tmp/new"
if cmake -S "$tmp/new" -B "$tmp/new/build" >/dev/null 2>&1; then
  fail "CMake reused the moved cache by itself: this check shows nothing"
fi
bash scripts/drop-moved-cache "$tmp/new/build" "$tmp/new" >"$tmp/drop.log" || fail "drop-moved-cache"
grep -q "$tmp/new" "$tmp/drop.log" || fail "no word that the folder is configured again: $(cat "$tmp/drop.log")"
cmake -S "$tmp/new" -B "$tmp/new/build" >/dev/null || fail "configure after the move"
grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$tmp/new" "$tmp/new/build/CMakeCache.txt" || fail "the cache names the old checkout"
# In place, the cache (and what was set in it) stays.
cmake -S "$tmp/new" -B "$tmp/new/build" -DKEEP=here >/dev/null
out=$(bash scripts/drop-moved-cache "$tmp/new/build" "$tmp/new")
[ -z "$out" ] && grep -qx "KEEP:UNINITIALIZED=here" "$tmp/new/build/CMakeCache.txt" \
  || fail "a folder configured in place lost its cache: $out"

# make clean, on a copy of the Makefile beside stand-in build folders.
mkdir -p "$tmp/clean"
cp Makefile "$tmp/clean/"
for d in build build-asan build-fuzz build-web/deps/lib src; do mkdir -p "$tmp/clean/$d"; done
make -s -C "$tmp/clean" clean >/dev/null
for d in build build-asan build-fuzz build-web; do
  [ ! -e "$tmp/clean/$d" ] || fail "make clean left $d"
done
[ -d "$tmp/clean/src" ] || fail "make clean removed more than the build folders"
echo "make targets: ok"

#!/usr/bin/env bash
# test_lazy_libraries.sh QLUMEN_HEADLESS QLUMEN: what a run loads at start-up.
# qlumen-headless opens the font and picture libraries when a run first uses
# them (src/app/lazy_libraries.cpp) and carries the C++ library in itself,
# so none of them is among the libraries it needs at start-up; the launcher
# needs none at all. A function of those libraries used in the code but
# missing from lazy_libraries.cpp brings its library back here.
set -euo pipefail
headless="$1"
launcher="$2"
needed="$(objdump -p "$headless" | awk '$1 == "NEEDED" {print $2}')"
status=0
for lib in libfreetype libfontconfig libspng libjpeg libstdc++ libgcc_s; do
  if grep -q "^$lib\." <<<"$needed"; then
    echo "FAIL: $headless loads $lib at start-up; NEEDED:" $needed
    status=1
  fi
done
if objdump -p "$launcher" | grep -q NEEDED; then
  echo "FAIL: $launcher needs shared libraries:" $(objdump -p "$launcher" | awk '$1 == "NEEDED" {print $2}')
  status=1
fi
[ "$status" -eq 0 ] && echo "start-up libraries: ok ($(tr '\n' ' ' <<<"$needed"))"
exit "$status"

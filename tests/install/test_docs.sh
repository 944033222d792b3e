#!/bin/bash
# The user's documentation cannot drift from the programs:
#  - the man pages, made from --help, format without a single warning;
#  - the README's table of options lists exactly the options of --help.
# Usage: bash test_docs.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
if ! command -v man >/dev/null; then
  echo "skipped: man is not installed (scripts/setup --test installs it)"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }

for page in qlumen qlumen-scramble qlumen-lsp; do
  [ -s "$build/man/$page.1" ] || fail "$page.1 was not made (is help2man installed?)"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$build/man/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings $page.1: $warnings"
done

help=$("$build/qlumen" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | sort)
readme=$(sed -n 's/^| `\(--[a-z-]*\).*/\1/p' "$src/README.md" | sort)
[ -n "$help" ] || fail "no options in --help"
[ "$help" = "$readme" ] || fail "--help and the README's options differ: $(diff <(echo "$help") <(echo "$readme") | grep '^[<>]' | tr '\n' ' ')"
echo "man pages and README options: ok"

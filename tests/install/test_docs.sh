#!/bin/bash
# The user's documentation cannot drift from the programs:
#  - the man pages, made from the options table, format without a single
#    warning, the Japanese ones with the Japanese macros that man loads for
#    them;
#  - every option of an OPTIONS section is a tag line of its own (an option
#    and its arguments, with the text below it), and SEE ALSO names the other
#    two programs;
#  - the options table of docs/usage.md (between its options:begin and
#    options:end lines) lists exactly the options of --help (the test
#    install/options_table checks that its tables are the options table's).
# Usage: bash test_docs.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
if ! command -v man >/dev/null; then
  echo "skipped: man is not installed (scripts/setup --test installs it)"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }

programs="qlumen qlumen-scramble qlumen-lsp"
for lang in en ja; do
  dir="$build/man" macros=""
  if [ $lang = ja ]; then dir="$build/man/ja" macros=-mja; fi
  for page in $programs; do
    file="$dir/$page.1"
    [ -s "$file" ] || fail "$file was not made"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT=$macros man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $file: $warnings"
    # The line after each .TP of the options: --name, =ARG or ARG, nothing more.
    tags=$(awk '/^\.SH /{options = ($2 == "OPTIONS" || $2 == "オプション")} options && tp {print} {tp = /^\.TP/}' "$file" |
      sed 's/\\f[BIRP]//g; s/\\[,\/]//g; s/\\-/-/g')
    bad=$(grep -Ev '^--[a-z-]+(\[?=[A-Z]+\]?)?( \[?[A-Z]+\]?(\.\.\.)?)*$' <<<"$tags" || true)
    [ -z "$bad" ] || fail "$file: an option's text on its tag line: $bad"
    see=$(sed -n '/^\.SH \("SEE ALSO"\|関連項目\)/,/^\.SH/p' "$file")
    for other in $programs; do
      [ "$other" = "$page" ] || grep -q "^\.BR ${other//-/\\\\-} (1)" <<<"$see" || fail "$file: SEE ALSO lacks $other"
    done
  done
done

help=$(LC_ALL=C LANGUAGE= "$build/qlumen" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | sort)
usage="$src/docs/usage.md"
table=$(sed -n '/^<!-- options:begin -->$/,/^<!-- options:end -->$/p' "$usage")
[ -n "$table" ] || fail "$usage has no options:begin ... options:end table"
listed=$(sed -n 's/^| `\(--[a-z-]*\).*/\1/p' <<<"$table" | sort)
[ -n "$help" ] || fail "no options in --help"
[ "$help" = "$listed" ] || fail "--help and the options of docs/usage.md differ: $(diff <(echo "$help") <(echo "$listed") | grep '^[<>]' | tr '\n' ' ')"
echo "man pages and the options of docs/usage.md: ok"

#!/usr/bin/env bash
# The link of the browser engine (RULE_LAUNCH_LINK): runs the link command
# given after OUTPUT and fails it, removing OUTPUT so that the next build
# links again, when Binaryen warns that an ASYNCIFY list names no function
# (a renamed or removed function that cmake/web.cmake still lists).
#   asyncify_link.sh OUTPUT COMMAND...
set -uo pipefail
output=$1
shift
log=$("$@" 2>&1)
status=$?
[ -z "$log" ] || printf '%s\n' "$log"
if [ $status -eq 0 ] && grep -q "warning: Asyncify" <<<"$log"; then
  echo "cmake/web.cmake: QLUMEN_WEB_YIELDING の名前に合う関数がありません / a name in QLUMEN_WEB_YIELDING matches no function" >&2
  status=1
fi
if [ $status -ne 0 ]; then
  rm -f "$output" "${output%.js}.wasm"
fi
exit $status

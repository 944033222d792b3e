# Ending a desktop run from outside: SIGTERM and --timeout end the program
# while a box is open and after the script's end (the window idle), with the
# variables dumped and the data file saved; a script name that does not exist
# is said in a box and on standard error (exit 66, or 124 when --timeout runs
# out first); with no script named, the open dialog starts in the home folder.
source "$(dirname "$0")/lib.sh"
start_x

# box.qsf leaves its data file open while the box waits; end.qsf ends with
# the window open. Each shows where it is in its caption.
script box.qsf <<'EOF'
$line="before the box"
/open "save.dat",1
/write $line
$phase="box"
/title "box"
/dialog "閉じずに待ちます",1,"待機"
$phase="answered"
EOF
script end.qsf <<'EOF'
$line="at the end"
/open "save.dat",1
/write $line
$phase="end"
/title "ended"
EOF

# saved TEXT: save.dat holds TEXT and no temporary file is left beside it.
saved() {
  grep -q "$1" "$WORK/save.dat" 2>/dev/null || fail "save.dat does not hold \"$1\": $(cat "$WORK/save.dat" 2>&1)"
  local left
  left=$(find "$WORK" -maxdepth 1 -name '*save.dat?*')
  [ -z "$left" ] || fail "left beside the save: $left"
  rm -f "$WORK/save.dat"
}

# A box open: the program takes SIGTERM at once.
run_qlumen box.qsf
wait_window box; game=$WID
wait_focus_other "$game"
kill -TERM "$QLUMEN_PID"
wait_exit 10
[ "$STATUS" = 143 ] || fail "SIGTERM with a box open: status $STATUS"
expect_var phase '"box"'
saved "before the box"

# The script over and its window idle.
run_qlumen end.qsf
wait_window ended
kill -TERM "$QLUMEN_PID"
wait_exit 10
[ "$STATUS" = 143 ] || fail "SIGTERM after the script's end: status $STATUS"
expect_var phase '"end"'
saved "at the end"

# --timeout: the message names the statement that was waiting.
run_qlumen --timeout 2000 box.qsf
wait_exit 20
[ "$STATUS" = 124 ] || fail "--timeout with a box open: status $STATUS"
grep -q "stopped after --timeout 2000 ms at .*box.qsf:6: /dialog" "$WORK/stderr.txt" ||
  fail "--timeout with a box open does not name the /dialog"
expect_var phase '"box"'
saved "before the box"

run_qlumen --timeout 1000 end.qsf
wait_exit 20
[ "$STATUS" = 124 ] || fail "--timeout after the script's end: status $STATUS"
grep -q "stopped after --timeout 1000 ms after the end of .*end.qsf" "$WORK/stderr.txt" ||
  fail "--timeout after the script's end: $(cat "$WORK/stderr.txt")"
expect_var phase '"end"'
saved "at the end"

# A script that does not exist: a box, the same words on standard error.
run_qlumen missing.qsf
wait_window; game=$WID
wait_focus_other "$game"
grep -qF '"missing.qsf"というファイルは存在しません。 / missing.qsf: no such script' "$WORK/stderr.txt" ||
  fail "no message for the missing script on standard error"
xdotool key Return
wait_exit
[ "$STATUS" = 66 ] || fail "a missing script exits $STATUS, not 66"
# Its box does not outlast --timeout either.
run_qlumen --timeout 1000 missing.qsf
wait_exit 20
[ "$STATUS" = 124 ] || fail "--timeout with the missing script's box: status $STATUS"

# No script named: the open dialog is in the home folder, so a bare name is
# found there.
mkdir "$WORK/home"
script home/picked.qsf <<'EOF'
$picked=1
/exit
EOF
[ -e "$(dirname "$QLUMEN")/autorun.qsx" ] && fail "autorun.qsx beside the program would be run"
HOME="$WORK/home" run_qlumen
wait_window; game=$WID
wait_focus_other "$game"
xdotool key ctrl+l
xdotool type --delay 10 "picked.qsf"
xdotool key Return
wait_exit
[ "$STATUS" = 0 ] || fail "the script chosen by its bare name: status $STATUS"
expect_var picked 1
echo "ok"

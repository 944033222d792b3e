# Going back in a debugged run with a window: a key pressed, the clock and
# the calendar read and a box answered before a breakpoint; three steps back
# and a reverse continue to the breakpoint before run again on the recorded
# inputs (no box shows up, nothing waits) and show the earlier variables and
# page; on again, the same variables, then live input once caught up (a key
# pressed after going back is seen). The recording the run kept is the
# record of one plain run: replayed headless, it ends with the same
# variables.
source "$(dirname "$0")/lib.sh"
start_x

RED="srgb(255,0,0)"
BLACK="srgb(0,0,0)"
BLUE="srgb(0,0,255)"
script game.qsf <<'EOF2'
/title "wait key"
/color 0,0,255
/boxf 0,150,150,250,250
*k1
/keyst $a,65
/if $a=0{ /delay 10: /go *k1}
/getms $t1
/time $c
/dialog "yes?",1,"q"
$ans=$@stat
/rnd $r,0,1000
$x=$t1+$ans+$r
/open "save.txt",1
/write $x
/close
/color 255,0,0
/boxf 0,20,20,100,100
/delay 20
$mark=1
/title "wait b"
*k2
/keyst $b,66
/if $b=0{ /delay 10: /go *k2}
/getms $t2
$done=1
/exit
EOF2
LINE_A=10   # $ans=$@stat, after the box
LINE_B=19  # $mark=1, the red box shown

mkdir "$WORK/orders"
(cd "$WORK" && exec python3 "$HERE/dap_back_client.py" "$QLUMEN" "$WORK/game.qsf" "$WORK/orders" $LINE_A $LINE_B \
  --dump-vars "$WORK/vars.txt" --record "$WORK/record.txt") 2>"$WORK/stderr.txt" &
QLUMEN_PID=$!

# step FILE: waits for the client's answer FILE.
step() {
  until_ok 60 test -e "$WORK/orders/$1" -o -e "$WORK/orders/failed" || fail "the client never came to $1"
  [ -e "$WORK/orders/failed" ] && fail "the client: $(cat "$WORK/orders/failed")"
  return 0
}

wait_window "wait key"
game=$WID
give_focus "$game"
xdotool key a
wait_focus_other "$game"
xdotool key y
step at-b
grep -q '"\$ans": "6"' "$WORK/orders/at-b" || fail "the box's answer is not seen: $(cat "$WORK/orders/at-b")"
wait_pixels "$game" "$WORK/at-b.png" "50,50=$RED"

touch "$WORK/orders/back"
step stepped
# Before the /delay that showed the red box: page 0 holds it already, and
# the window shows page 0 as put back.
wait_pixels "$game" "$WORK/stepped.png" "50,50=$RED"
touch "$WORK/orders/on"
step at-a
# Page 0 as it was at the breakpoint before: not yet drawn on.
wait_pixels "$game" "$WORK/at-a.png" "50,50=$BLACK" "200,200=$BLUE"

touch "$WORK/orders/forward"
step again
wait_pixels "$game" "$WORK/again.png" "50,50=$RED"
# Caught up, the game reads the live keyboard again.
wait_window "wait b"
give_focus "$game"
xdotool key b
step exited
[ "$(cat "$WORK/orders/exited")" = 0 ] || fail "the run exited $(cat "$WORK/orders/exited")"
wait_exit
[ "$STATUS" = 0 ] || fail "the client ended with status $STATUS"

expect_var done 1
[ "$(tr -d '\r\n' <"$WORK/save.txt")" = "$(var x)" ] || fail "save.txt holds $(cat "$WORK/save.txt"), \$x is $(var x)"
# One "box" only: the box was answered once and its answer used again.
[ "$(grep -c '^box ' "$WORK/record.txt")" = 1 ] || fail "the recording: $(cat "$WORK/record.txt")"

mv "$WORK/vars.txt" "$WORK/debugged.txt"
(cd "$WORK" && timeout 60 "$QLUMEN" --replay record.txt --dump-vars vars.txt game.qsf 2>"$WORK/stderr.txt") ||
  fail "the recording does not replay: $(cat "$WORK/stderr.txt")"
diff "$WORK/debugged.txt" "$WORK/vars.txt" >&2 || fail "the replay's variables differ from the debugged run's"
echo "ok"

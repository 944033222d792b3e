# Keys and mouse from the X server reach /inkey, /keyst and /mouse: a held
# arrow key, a press and release between two queries (the latch), mouse moves
# mapped back to page pixels at scale 1 and 2. The run is recorded with
# --record and the record, replayed headless with --replay, gives the same results.
# The script names each step in its caption; the test waits for it.
source "$(dirname "$0")/lib.sh"
start_x

script input.qsf <<'EOF'
/title "keys"
*a
/inkey $first
/if $first=0{ /delay 5: /go *a}
/keyst $held,37
/title "held"
*b
/keyst $t,37
/if $t=1{ /delay 5: /go *b}
/keyst $afterup,37
/title "latch"
*w
/keyst $t,32
/if $t=0{ /delay 5: /go *w}
/keyst $latched,39
/keyst $again,39
/title "mouse"
*c
/mouse $x,$y
/if $x=0{ /delay 5: /go *c}
/title "scaled"
*d
/mouse $x2,$y2
/if $x2=$x{ /delay 5: /go *d}
/chkrect $inside,77,33,1,1
/exit
EOF

xdotool mousemove 5 5
run_qlumen --record "$WORK/record.txt" input.qsf
wait_window keys
give_focus "$WID"

xdotool keydown Left
wait_window held
xdotool keyup Left
wait_window latch
# Right goes down and up while the script looks only at Space, which comes
# after it and ends the wait: the press is kept for the next query of Right.
xdotool key Right
xdotool key space
wait_window mouse
xdotool mousemove --window "$WID" 123 45
wait_window scaled
# At twice the size, window pixel (155, 67) lies on page pixel (77, 33).
xdotool key alt+2
wait_geometry "$WID" 800x600
xdotool mousemove --window "$WID" 155 67
wait_exit
[ "$STATUS" = 0 ] || fail "/exit ended with status $STATUS"

check() {
  expect_var first 37
  expect_var held 1
  expect_var afterup 0
  expect_var latched 1
  expect_var again 0
  expect_var x 123
  expect_var y 45
  expect_var x2 77
  expect_var y2 33
  expect_var inside 1
}
check

# The record holds the keys found pressed and the mouse moves; the hotkey
# Alt+2 reached the window, not the script.
grep -q '^key [0-9]* [0-9]* 37$' "$WORK/record.txt" || fail "no press of 37 recorded"
grep -q '^key [0-9]* [0-9]* 39$' "$WORK/record.txt" || fail "no press of 39 recorded"
grep -q '^mouse [0-9]* 123 45$' "$WORK/record.txt" || fail "no mouse move recorded"
grep -q '^key [0-9]* [0-9]* 50$' "$WORK/record.txt" && fail "the hotkey Alt+2 was recorded"

mv "$WORK/vars.txt" "$WORK/desktop-vars.txt"
(cd "$WORK" && timeout 60 "$QLUMEN" --replay record.txt --dump-vars vars.txt input.qsf \
  2>"$WORK/stderr.txt") || fail "the headless replay failed"
check
echo "ok"

# Two keys that give one number: with both Shift keys held and one released,
# 16 is still down (and the released key's own number, 160, is up); the same
# for the two Enter keys and 13. The script shows each stage in the caption,
# and the test waits for it before its next key. The shared number is asked
# about while both keys are held, so that what it reports after the release
# is its state and not the memory of a press. Both Enter keys give 13 alone,
# so A, B and C tell the script when to look: X delivers keys in order, so
# once B is seen the Enter released before it has been taken.
source "$(dirname "$0")/lib.sh"
start_x

script keys.qsf <<'EOF2'
/title "shift"
*both
/keyst $l,160
/keyst $r,161
/if $l=0{ /delay 5: /go *both}
/if $r=0{ /delay 5: /go *both}
/title "both"
*left
/keyst $bothdown,16
/keyst $l,160
/if $l=1{ /delay 5: /go *left}
/keyst $one,16
/keyst $right,161
/title "one"
*none
/keyst $r,161
/if $r=1{ /delay 5: /go *none}
/keyst $none,16
/title "enter"
*a
/keyst $a,65
/if $a=0{ /delay 5: /go *a}
/keyst $enters,13
/title "a"
*b
/keyst $b,66
/if $b=0{ /delay 5: /go *b}
/keyst $enter,13
/title "b"
*c
/keyst $c,67
/if $c=0{ /delay 5: /go *c}
/keyst $noenter,13
/exit
EOF2

run_qlumen keys.qsf
wait_window shift
give_focus "$WID"

xdotool keydown Shift_L
xdotool keydown Shift_R
wait_window both
xdotool keyup Shift_L
wait_window one
xdotool keyup Shift_R
wait_window enter
xdotool keydown Return
xdotool keydown KP_Enter
xdotool key a
wait_window a
xdotool keyup Return
xdotool key b
wait_window b
xdotool keyup KP_Enter
xdotool key c
wait_exit
[ "$STATUS" = 0 ] || fail "/exit ended with status $STATUS"

expect_var bothdown 1
expect_var one 1
expect_var right 1
expect_var none 0
expect_var enters 1
expect_var enter 1
expect_var noenter 0
echo "ok"

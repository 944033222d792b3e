# Real dialogs answered with keys: the start-up open dialog (in the home
# folder) chooses the script; /dialog and /input store the answers; each box
# takes the keyboard focus, sits centred on the game window and gives the
# focus back; no key meant for a box reaches the script; a script error shows its box and ends
# the program when it is answered.
source "$(dirname "$0")/lib.sh"
start_x

script dialogs.qsf <<'EOF'
/title "dialogs"
/dialog "続けますか", 3, "質問"
$no=$@stat
/dialog "お知らせです", 0, "お知らせ"
$ok=$@stat
/dialog "はいですか", 5, "質問"
$yes=$@stat
/input $typed,"数を入れて下さい",5
/input $cancelled,"取り消して下さい",5
/input $kept,"そのまま","abc"
/keyst $enter,13
/inkey $any
/foo
EOF

# No script named and no autorun.qsx beside the program: the open dialog.
[ -e "$(dirname "$QLUMEN")/autorun.qsx" ] && fail "autorun.qsx beside the program would be run"
xdotool mousemove 5 5
# The dialog opens in the home folder, here the test's own, so the script's
# bare name finds it.
HOME="$WORK" run_qlumen
wait_window
game=$WID
wait_focus_other "$game"
xdotool key ctrl+l
xdotool type --delay 10 "dialogs.qsf"
xdotool key Return
wait_window dialogs

# answer KEYS...: waits for a box other than the last one to take the focus,
# checks that it is centred on the game window, and sends the keys.
last=$game
answer() {
  wait_focus_other "$game" "$last"
  last=$DID
  local X Y WIDTH HEIGHT gx gy
  eval "$(xdotool getwindowgeometry --shell "$game" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  gx=$((X * 2 + WIDTH)) gy=$((Y * 2 + HEIGHT))
  eval "$(xdotool getwindowgeometry --shell "$DID" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  # Twice the centres, compared with a pixel to spare.
  [ $(( (X * 2 + WIDTH - gx) ** 2 + (Y * 2 + HEIGHT - gy) ** 2 )) -le 8 ] ||
    fail "box at $X,$Y size ${WIDTH}x$HEIGHT is not centred on the game window"
  xdotool key --delay 50 "$@"
}
answer alt+n
answer Return
answer Return
answer ctrl+a 1 2 Return
answer Escape
answer Return
# The script error's box.
answer Return
wait_exit
[ "$STATUS" = 1 ] || fail "after the script error's box the status is $STATUS"

expect_var no 7
expect_var ok 1
expect_var yes 6
expect_var typed '"12"'
expect_var cancelled 5
expect_var kept '"abc"'
expect_var enter 0
expect_var any 0
echo "ok"

# The keys of the boxes: a Yes/No box answers Y and N, with or without Alt,
# and ignores Escape (it has no Cancel); Escape cancels the input box and
# answers an OK box, whose only answer OK is.
source "$(dirname "$0")/lib.sh"
start_x

script keys.qsf <<'EOF'
/title "keys"
/dialog "Y", 1, "q"
$y=$@stat
/dialog "N", 5, "q"
$n=$@stat
/dialog "Alt+Y", 3, "q"
$alty=$@stat
/dialog "Alt+N", 1, "q"
$altn=$@stat
/dialog "Escape, then Y", 1, "q"
$escape=$@stat
/input $typed,"Escape","default"
/dialog "Escape", 0, "q"
$ok=$@stat
/exit
EOF

run_qlumen keys.qsf
wait_window keys; game=$WID
# box KEYS...: waits for a box other than the last one and sends it the keys.
last=$game
box() {
  wait_focus_other "$game" "$last"
  last=$DID
  xdotool key --delay 50 "$@"
}
box y
box n
box alt+y
box alt+n
# Were Escape to answer, the Y would go to the next box and $escape be 7.
box Escape y
box Escape
box Escape
wait_exit
[ "$STATUS" = 0 ] || fail "status $STATUS"
expect_var y 6
expect_var n 7
expect_var alty 6
expect_var altn 7
expect_var escape 6
expect_var typed '"default"'
expect_var ok 1
echo "ok"

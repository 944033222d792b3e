# The debugger with the game's window: paused, the game's window still
# repaints (unmapped and mapped again, it shows what it showed), and closing
# it ends the run as closing it while the game runs does.
source "$(dirname "$0")/lib.sh"
start_x

RED="srgb(255,0,0)"
BLACK="srgb(0,0,0)"
script game.qsf <<'EOF2'
/color 255,0,0
/boxf 0,20,20,100,100
/title "drawn"
$k=0
*spin
$k=$k+1
/delay 10
/go *spin
EOF2

mkdir "$WORK/orders"
python3 "$HERE/dap_client.py" "$QLUMEN" "$WORK/game.qsf" "$WORK/orders" 2>"$WORK/stderr.txt" &
QLUMEN_PID=$!
wait_window drawn
id=$WID
wait_pixels "$id" "$WORK/running.png" "50,50=$RED" "200,200=$BLACK"

touch "$WORK/orders/pause"
until_ok 20 test -e "$WORK/orders/paused" -o -e "$WORK/orders/failed" || fail "the game was not paused"
[ -e "$WORK/orders/failed" ] && fail "the client: $(cat "$WORK/orders/failed")"
grep -q '"name": "game.qsf"' "$WORK/orders/paused" || fail "paused elsewhere: $(cat "$WORK/orders/paused")"

# Held, the game runs no statement and processes no event of its own, but
# its window repaints when it is shown again.
xdotool windowunmap --sync "$id"
xdotool windowmap --sync "$id"
wait_pixels "$id" "$WORK/held.png" "50,50=$RED" "200,200=$BLACK"
[ "$(xdotool getwindowname "$id")" = drawn ] || fail "the caption changed while held"

close_window "$id"
until_ok 20 test -e "$WORK/orders/exited" -o -e "$WORK/orders/failed" || fail "closing the window did not end the run"
[ -e "$WORK/orders/failed" ] && fail "the client: $(cat "$WORK/orders/failed")"
[ "$(cat "$WORK/orders/exited")" = 0 ] || fail "closing the held game's window exited $(cat "$WORK/orders/exited")"
wait_exit
[ "$STATUS" = 0 ] || fail "the client ended with status $STATUS"
echo "ok"

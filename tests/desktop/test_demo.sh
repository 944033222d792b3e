# The bundled demo runs on the desktop: its welcome box is answered, the
# walker moves right while the arrow key is held, and Esc ends the program.
# Its committed assets are exactly what their generator makes.
source "$(dirname "$0")/lib.sh"
EXAMPLES=$(cd "$HERE/../../examples" && pwd)

mkdir "$WORK/assets"
python3 "$EXAMPLES/make_assets.py" "$WORK/assets" || fail "make_assets.py failed"
for f in "$WORK"/assets/*; do
  cmp -s "$f" "$EXAMPLES/$(basename "$f")" ||
    fail "examples/$(basename "$f") differs from what make_assets.py makes"
done

start_x
xdotool mousemove 5 5
run_qlumen "$EXAMPLES/demo.qsf"
wait_window "Q-Lumen .*"
game=$WID
wait_focus_other "$game"
xdotool key Return
wait_focus "$game"
xdotool keydown Right
sleep 0.5
xdotool keyup Right
xdotool key Escape
wait_exit
[ "$STATUS" = 0 ] || fail "Esc ended the demo with status $STATUS"
x=$(var x)
[ -n "$x" ] && [ "$x" -gt 184 ] || fail "the walker did not move right: \$x is '$x'"
echo "ok"

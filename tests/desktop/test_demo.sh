# The bundled demo runs on the desktop: its welcome box is answered, the
# walker moves right while the arrow key is held (held until the window shows
# it moving), and Esc ends the program.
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
# The frame loop has begun once the score shows in white at (300, 14) on the
# sky, whose red stays below 40. The walker, at x = 184 until it moves, is
# drawn the same in every frame while no key is held.
frame_drawn() {
  grab "$game" "$WORK/frame.png"
  [ "$(convert "$WORK/frame.png" -crop 90x16+300+14 -format '%[fx:maxima.r>0.9]' info:)" = 1 ]
}
until_ok 20 frame_drawn || fail "the demo's frame loop did not start"
convert "$WORK/frame.png" -crop 40x40+182+228 +repage "$WORK/walker.png"
# Right is held until the walker's square shows it moved.
walker_moved() {
  grab "$game" "$WORK/frame.png"
  convert "$WORK/frame.png" -crop 40x40+182+228 +repage "$WORK/now.png"
  [ "$(pixel_diff "$WORK/now.png" "$WORK/walker.png")" != 0 ]
}
xdotool keydown Right
until_ok 20 walker_moved || fail "the walker did not move while Right was held"
xdotool keyup Right
xdotool key Escape
wait_exit
[ "$STATUS" = 0 ] || fail "Esc ended the demo with status $STATUS"
x=$(var x)
[ -n "$x" ] && [ "$x" -gt 184 ] || fail "the walker did not move right: \$x is '$x'"
echo "ok"

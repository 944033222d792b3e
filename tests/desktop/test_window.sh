# The window: caption, size and place; its client area shows page 0 pixel for
# pixel, also after /screen, scaled by Alt+2, after being unmapped and mapped
# again; F12 saves page 0 beside the script without the script seeing the key;
# closing the window ends the program, also in the middle of a /delay.
source "$(dirname "$0")/lib.sh"
start_x

# The script waits in *space for the Space key between its steps; it counts
# in $seen every query that found a hotkey's key (2 or F12) pressed.
script window.qsf <<'EOF'
$seen=0
/color 255,0,0
/boxf 0,10,10,100,50
/color 0,255,0
/line 0,0,0,400,300
/color 0,0,255
/circle 0,200,150,80
/color 255,255,0
/pset 0,399,299
/color 255,255,255
/print 0,120,200,"日本語の文字 ABC"
/title "drawn"
/gosub *space
/screen 0,500,350
/color 0,255,255
/boxf 0,400,300,100,50
/title "resized"
/gosub *space
/title "done"
/go *end
*space
/inkey $k
/keyst $t,50
/if $t=1{ $seen=$seen+1}
/keyst $t,123
/if $t=1{ $seen=$seen+1}
/if $k<>32{ /delay 10: /go *space}
/ret
*end
EOF

xdotool mousemove 5 5
run_qlumen --screenshot "$WORK/page0.png" window.qsf
wait_window drawn; id=$WID
give_focus "$id"

# Centred on the 2048 x 1536 screen, the client area exactly 400 x 300.
geometry=$(xdotool getwindowgeometry "$id" | tr -d ' ' | tr '\n' ' ')
case "$geometry" in
  *Position:824,618*Geometry:400x300*) ;;
  *) fail "window at the start: $geometry" ;;
esac
# Every grab waits until a few pixels the script drew show (the red box, the
# yellow corner, the cyan box of the larger page); the whole grab is compared
# with page 0 at the end.
RED=srgb\(255,0,0\) YELLOW=srgb\(255,255,0\) CYAN=srgb\(0,255,255\)
wait_pixels "$id" "$WORK/start.png" "20,20=$RED" "399,299=$YELLOW"

xdotool key space
wait_window resized; id=$WID
geometry=$(xdotool getwindowgeometry "$id" | tr -d ' ' | tr '\n' ' ')
case "$geometry" in
  *Position:824,618*Geometry:500x350*) ;;
  *) fail "after /screen 0,500,350 (top-left kept): $geometry" ;;
esac
wait_pixels "$id" "$WORK/resized.png" "20,20=$RED" "399,299=$YELLOW" "450,320=$CYAN"

# Alt+2 doubles the picture, nearest neighbour; the window grows from its corner.
xdotool key alt+2
wait_geometry "$id" 1000x700
geometry=$(xdotool getwindowgeometry "$id" | tr -d ' ' | tr '\n' ' ')
case "$geometry" in
  *Position:824,618*Geometry:1000x700*) ;;
  *) fail "after Alt+2: $geometry" ;;
esac
wait_pixels "$id" "$WORK/double.png" "40,40=$RED" "799,599=$YELLOW" "900,640=$CYAN"

# Unmapped and mapped again, the window repaints what it showed.
xdotool key alt+1
wait_geometry "$id" 500x350
xdotool windowunmap --sync "$id"
xdotool windowmap --sync "$id"
give_focus "$id"
wait_pixels "$id" "$WORK/remapped.png" "20,20=$RED" "399,299=$YELLOW" "450,320=$CYAN"

# F12: a screenshot beside the script, named in the caption for a moment.
# The caption names the file for a few seconds, just after it is written.
xdotool key F12
until_ok 20 sh -c "xdotool getwindowname '$id' | grep -q 'qlumen-.*\.png'" ||
  fail "the caption does not name a screenshot: $(xdotool getwindowname "$id")"
shot=$(ls "$WORK"/qlumen-*.png 2>/dev/null | head -n1)
[ -n "$shot" ] || fail "F12 saved no screenshot in the script's folder"

xdotool key space
wait_window done
close_window "$id"
wait_exit
[ "$STATUS" = 0 ] || fail "closing the window ended with status $STATUS"

expect_var seen 0
[ -s "$WORK/page0.png" ] || fail "no --screenshot written"
n=$(pixel_diff "$WORK/resized.png" "$WORK/page0.png")
[ "$n" = 0 ] || fail "window and page 0 differ in $n pixels"
n=$(pixel_diff "$WORK/remapped.png" "$WORK/page0.png")
[ "$n" = 0 ] || fail "after mapping again, window and page 0 differ in $n pixels"
n=$(pixel_diff "$shot" "$WORK/page0.png")
[ "$n" = 0 ] || fail "the F12 screenshot and page 0 differ in $n pixels"
convert "$WORK/page0.png" -sample 200% "$WORK/page0x2.png"
n=$(pixel_diff "$WORK/double.png" "$WORK/page0x2.png")
[ "$n" = 0 ] || fail "at Alt+2 the window and page 0 doubled differ in $n pixels"
# The start picture is the first 400 x 300 of the final page.
convert "$WORK/page0.png" -crop 400x300+0+0 +repage "$WORK/page0-start.png"
n=$(pixel_diff "$WORK/start.png" "$WORK/page0-start.png")
[ "$n" = 0 ] || fail "at the start, window and page 0 differ in $n pixels"

# Closing the window during a long /delay ends the program within the wait.
script wait.qsf <<'EOF2'
/title "waiting"
/delay 60000
$after=1
EOF2
run_qlumen wait.qsf
wait_window waiting
# The caption is set by the statement before /delay, and the program reads
# no window events in between: the close request is handled inside the wait.
close_window "$WID"
wait_exit 10
[ "$STATUS" = 0 ] || fail "closing the window during /delay ended with status $STATUS"
[ -z "$(var after)" ] || fail "the script went on after the window was closed"
echo "ok"

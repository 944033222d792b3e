# A desktop run recorded with --record replays headless with --replay to the
# same variables and the same screen, although drawing takes real time on
# the desktop and none headless: a frame loop counts its frames by the clock,
# draws where the arrow keys move a box, reads /rnd, /time and a Yes/No box.
source "$(dirname "$0")/lib.sh"
start_x

script game.qsf <<'EOF2'
/title "game"
/getms $start
$px=100:$frames=0:$stage=0
*frame
$frames=$frames+1
/cls
/rnd $r,0,255
/color $r,200,100
/boxf 0,$px,100,20,20
/keyst $left,37
/keyst $right,39
/if $left=1{ $px=$px-2}
/if $right=1{ $px=$px+2}
/if $px>=120 && $stage=0{ $stage=1: /title "right"}
/if $px<=110 && $stage=1{ $stage=2: /title "left"}
/inkey $k
/getms $now
/if $k<>27{ /delay 16: /go *frame}
/time $clock
/dialog "again?",1,"end"
$answer=$@stat
$elapsed=$now-$start
/exit
EOF2

run_qlumen --record "$WORK/record.txt" --screenshot "$WORK/desktop.png" game.qsf
wait_window game
give_focus "$WID"
# Each key is held until the caption shows the box got where it was sent.
xdotool keydown Right
wait_window right
xdotool keyup Right
xdotool keydown Left
wait_window left
xdotool keyup Left
xdotool key Escape
wait_focus_other "$WID"
xdotool key Tab Return
wait_exit
[ "$STATUS" = 0 ] || fail "the desktop run ended with status $STATUS"
[ "$(var frames)" -gt 10 ] || fail "only $(var frames) frames ran"
[ "$(var stage)" = 2 ] || fail "the arrow keys did not move the box both ways"

mv "$WORK/vars.txt" "$WORK/desktop-vars.txt"
(cd "$WORK" && timeout 60 "$QLUMEN" --replay record.txt --dump-vars vars.txt --screenshot replay.png game.qsf \
  2>"$WORK/stderr.txt") || fail "the replay failed: $(cat "$WORK/stderr.txt")"
diff "$WORK/desktop-vars.txt" "$WORK/vars.txt" >&2 || fail "the replay's variables differ"
cmp -s "$WORK/desktop.png" "$WORK/replay.png" || fail "the replay's screen differs"

# Changed, the script goes another way: the replay names the line.
sed -i 's/^\/rnd/\/getms $extra\r\n\/rnd/' "$WORK/game.qsf"
(cd "$WORK" && timeout 60 "$QLUMEN" --replay record.txt game.qsf 2>"$WORK/stderr.txt")
status=$?
[ "$status" = 65 ] || fail "a diverging replay ended with status $status"
grep -q "the replay diverges at line 7" "$WORK/stderr.txt" || fail "no divergence message: $(cat "$WORK/stderr.txt")"
echo "ok"

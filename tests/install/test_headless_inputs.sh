#!/bin/bash
# Headless inputs are strict: a line of --events or --answers the program
# cannot read stops it before the run (FILE:LINE, exit 64), a missing input
# file exits 66, an answer that does not fit the box shown ends the run
# (exit 65, naming the answer's line and the box), answers left over get a
# warning, and --sound-log - writes to standard output.
set -u
qlumen=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
fail() { echo "FAIL: $*"; exit 1; }

# An OK box, then a Yes/No box, then an input box; the variables show what
# each was answered.
printf '/dialog "first",0,"ok box"\r\n$a=$@stat\r\n/dialog "second",5,"yes box"\r\n$b=$@stat\r\n/input $c,"name?","none"\r\n/se "x.wav"\r\n' > game.qsf

# option | file's lines (\n between) | exit | text standard error must hold
cases=(
  "--events|100 keydown Right|64|events.txt:1: cannot read \"100 keydown Right\""
  "--events|0 mouse 1 2\n100 press 39|64|events.txt:2: cannot read \"100 press 39\""
  "--events|100 keydown 256|64|events.txt:1: cannot read"
  "--events|100 keydown 13 14|64|events.txt:1: cannot read"
  "--events|-5 keydown 13|64|events.txt:1: cannot read"
  "--events|# a comment\n\n100 keydown 13\n200 mouse -5 -7|0|"
  "--answers|maybe|64|answers.txt:1: cannot read \"maybe\""
  "--answers|ok\n\nyes|64|answers.txt:2: cannot read \"\""
  "--answers|okay|64|answers.txt:1: cannot read"
  "--answers|text foo|65|answers.txt:1: the answer \"text foo\" does not fit the message box (OK) \"ok box\""
  "--answers|ok\nok|65|answers.txt:2: the answer \"ok\" does not fit the message box (Yes/No) \"yes box\""
  "--answers|ok\nno\npath a.txt|65|answers.txt:3: the answer \"path a.txt\" does not fit the input box \"入力\""
  "--answers|ok\nno\ntext Lumi\nok|0|answers.txt: 1 answer left unused, from line 4 on"
)
for c in "${cases[@]}"; do
  IFS='|' read -r option lines want expect <<<"$c"
  file=${option#--}.txt
  printf -- "$lines\n" > "$file"
  "$qlumen" --headless --dump-vars vars.txt "$option" "$file" game.qsf >/dev/null 2>err.txt
  status=$?
  [ "$status" = "$want" ] || fail "$option \"$lines\" exits $status, not $want: $(cat err.txt)"
  [ -z "$expect" ] || grep -qF -- "$expect" err.txt || fail "$option \"$lines\": no \"$expect\" in: $(cat err.txt)"
  # A line that cannot be read stops the program before the run.
  if [ "$want" = 64 ]; then grep -q "first" err.txt && fail "$option \"$lines\": the run started"; fi
  rm -f "$file" vars.txt
done

# The answers reach the script.
printf 'ok\nno\ntext Lumi\n' > answers.txt
"$qlumen" --headless --dump-vars vars.txt --answers answers.txt game.qsf 2>err.txt || fail "answers: $(cat err.txt)"
grep -qx '$a=1' vars.txt && grep -qx '$b=7' vars.txt && grep -qx '$c="Lumi"' vars.txt || fail "answers: $(cat vars.txt)"
grep -q "left unused" err.txt && fail "all answers used, yet: $(cat err.txt)"

for option in --events --answers; do
  "$qlumen" --headless "$option" none.txt game.qsf 2>err.txt
  status=$?
  [ "$status" = 66 ] || fail "a missing $option file exits $status, not 66"
  grep -qF "none.txt" err.txt || fail "a missing $option file is not named: $(cat err.txt)"
done

# The sound log on standard output, beside a dump on standard output.
"$qlumen" --headless --sound-log - game.qsf >out.txt 2>err.txt || fail "--sound-log -: $(cat err.txt)"
grep -q "x.wav" out.txt || fail "--sound-log - wrote nothing to standard output: $(cat out.txt)"
[ -e ./- ] && fail "--sound-log - made a file named -"
echo ok

#!/bin/bash
# The command line's failures: a headless run of a script that does not exist,
# option values that are not numbers or sizes, options the run cannot use, no
# window, a launcher without its programs, files that cannot be written, and
# SIGTERM ending a run with its variables dumped, and a screenshot written
# into a pipe.
# Usage: bash test_command_line.sh QLUMEN INSTALLED_PRIVATE_FOLDER
set -u
qlumen=$1 installed_private=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
fail() { echo "FAIL: $*"; exit 1; }

"$qlumen" --headless missing.qsf 2>err.txt
status=$?
[ "$status" = 66 ] || fail "a missing script exits $status, not 66"
grep -qF 'qlumen: "missing.qsf"というファイルは存在しません。 / missing.qsf: no such script' err.txt || fail "no message for a missing script: $(cat err.txt)"

for option in "--seed abc" "--seed -1" "--timeout 5x" "--max-statements ''" "--music-length 99999999999"; do
  eval "\"$qlumen\" --headless $option missing.qsf" 2>err.txt
  status=$?
  [ "$status" = 64 ] || fail "$option exits $status, not 64"
  grep -q "needs a whole number" err.txt || fail "$option: $(cat err.txt)"
done

for size in abc 0 512X 2T 1048577 -5 ''; do
  "$qlumen" --headless --memory-limit "$size" missing.qsf 2>err.txt
  status=$?
  [ "$status" = 64 ] || fail "--memory-limit '$size' exits $status, not 64"
  grep -q "needs a size" err.txt || fail "--memory-limit '$size': $(cat err.txt)"
done
printf '$a=1\r\n' > one.qsf
printf '$a=1\r\n$b=2\r\n' > two.qsf
printf '/nosuchcommand\r\n' > broken.qsf
for size in 1 512M 2g 65536K 1024GiB; do
  "$qlumen" --headless --memory-limit "$size" one.qsf 2>err.txt || fail "--memory-limit $size: $(cat err.txt)"
done

# Each case: the exit status, what standard error must hold, and the command.
# The window cases need the desktop program; SDL is told to use a video
# driver that does not exist, as on a machine without a display.
desktop=no
[ -x "$(dirname "$qlumen")/qlumen-desktop" ] && desktop=yes
mkdir lonely
cp "$qlumen" lonely/qlumen
while IFS='|' read -r want message command; do
  [ -n "$want" ] || continue
  case "$command" in
    *SDL_VIDEODRIVER*)
      if [ $desktop = no ]; then echo "skipped: $command (this build has no desktop program)"; continue; fi ;;
    lonely/*)
      if [ -e "$installed_private/qlumen-headless" ]; then
        echo "skipped: $command (an installed qlumen in $installed_private would be started)"
        continue
      fi ;;
  esac
  eval "$command" >out.txt 2>err.txt
  status=$?
  [ "$status" = "$want" ] || fail "$command exits $status, not $want: $(cat err.txt)"
  grep -qF -- "$message" err.txt || fail "$command: no \"$message\" in: $(cat err.txt)"
done <<'CASES'
69|cannot open a window|LC_ALL=C SDL_VIDEODRIVER=no-such-driver "$qlumen" one.qsf
64|--answers works only with --headless|LC_ALL=C SDL_VIDEODRIVER=no-such-driver "$qlumen" --answers one.qsf one.qsf
64|--no-hotkeys works only in a window|LC_ALL=C "$qlumen" --headless --no-hotkeys one.qsf
64|--soundfont works only in a window|LC_ALL=C "$qlumen" --replay one.qsf --soundfont x.sf2 one.qsf
70|cannot find qlumen-headless|LC_ALL=C lonely/qlumen --headless one.qsf
73|cannot write|LC_ALL=C "$qlumen" --headless --record no-folder/play.txt one.qsf
73|no-folder/sound.log|LC_ALL=C "$qlumen" --headless --sound-log no-folder/sound.log one.qsf
73|no-folder/vars.txt|LC_ALL=C "$qlumen" --headless --dump-vars no-folder/vars.txt one.qsf
73|no-folder/shot.png|LC_ALL=C "$qlumen" --headless --screenshot no-folder/shot.png one.qsf
1|no-folder/vars.txt|LC_ALL=C "$qlumen" --headless --dump-vars no-folder/vars.txt broken.qsf
124|no-folder/shot.png|LC_ALL=C "$qlumen" --headless --max-statements 1 --screenshot no-folder/shot.png two.qsf
CASES

printf '$a=1\r\n/open "started.txt",1\r\n/write $a\r\n/close\r\n*wait\r\n/delay 10\r\n/go *wait\r\n' > wait.qsf
# A real-time wait: the virtual clock of a headless run moves only with /delay,
# so the loop runs until the signal, which is sent once the script has
# written started.txt (and so runs its loop).
"$qlumen" --headless --dump-vars vars.txt wait.qsf 2>err.txt &
pid=$!
for _ in $(seq 600); do [ -s started.txt ] && break; sleep 0.05; done
[ -s started.txt ] || fail "the script never started"
kill -TERM $pid
wait $pid
status=$?
[ "$status" = 143 ] || fail "SIGTERM exits $status, not 143"
grep -qx '$a=1' vars.txt || fail "no variables dumped after SIGTERM"
grep -q "qlumen: terminated at .*wait.qsf:" err.txt || fail "no message after SIGTERM: $(cat err.txt)"

# A screenshot named as a pipe (or a device) is written into it; the pipe is
# never replaced by a regular file.
mkfifo shot.pipe
printf '/cls 0\r\n' > shot.qsf
timeout 20 cat shot.pipe > shot.png &
reader=$!
"$qlumen" --headless --screenshot shot.pipe shot.qsf 2>err.txt || fail "screenshot into a pipe: $(cat err.txt)"
wait $reader
[ -p shot.pipe ] || fail "the pipe was replaced"
[ "$(head -c 4 shot.png | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "no PNG came through the pipe"
echo ok

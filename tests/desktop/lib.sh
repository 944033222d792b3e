# Shared helpers of the desktop smoke tests: a private X server, scripts in
# their real form (CP932, CR LF), the program started in the background, and
# waiting for windows, focus, pixels and the program's end with timeouts.
# Nothing here waits for a fixed time: a test waits for what it needs (a
# caption the script shows at each step, a window's focus or pixels), polled
# until a deadline, and fails when the deadline passes.
# Sourced by each test_*.sh with the path of qlumen as "$1".
set -u

QLUMEN=$(realpath "${1:?usage: bash test_NAME.sh path/to/qlumen}")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CAPTION="Q-Lumen Ver0.99-X"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qlumen-desktop.XXXXXX")
XVFB_PID=""
QLUMEN_PID=""

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$WORK/stderr.txt" ]; then
    echo "--- program's standard error:" >&2
    cat "$WORK/stderr.txt" >&2
  fi
  exit 1
}

cleanup() {
  [ -n "$QLUMEN_PID" ] && kill -9 "$QLUMEN_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

for tool in Xvfb xdotool import compare python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done

# A server of our own on a free display number, chosen by the server itself.
# -noreset: without it the server starts afresh (pointer in the middle again)
# whenever its last client disconnects, as every xdotool call does.
start_x() {
  Xvfb -displayfd 3 -screen 0 2048x1536x24 -dpi 96 -noreset -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.txt" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
  done
  [ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.txt")"
  export DISPLAY=":$(head -n1 "$WORK/display")"
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  export GSETTINGS_BACKEND=memory
  # Dialogs must not find a desktop session's settings or accessibility bus.
  export NO_AT_BRIDGE=1
  # In a sanitizer build, memory errors still fail the run; what the GL
  # driver, D-Bus and GTK keep until the process ends is not ours to free.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  unset WAYLAND_DISPLAY
}

# script NAME: standard input (UTF-8, LF) becomes $WORK/NAME in CP932 with CR LF.
script() {
  python3 -c 'import sys; sys.stdout.buffer.write(sys.stdin.read().replace("\n", "\r\n").encode("cp932"))' \
    >"$WORK/$1"
}

# run_qlumen ARGS...: starts the program in $WORK, its variables dumped to
# $WORK/vars.txt when it ends.
run_qlumen() {
  (cd "$WORK" && exec "$QLUMEN" --dump-vars "$WORK/vars.txt" "$@" 2>"$WORK/stderr.txt") &
  QLUMEN_PID=$!
}

# wait_window [NAME]: WID := the window whose caption is NAME.
wait_window() {
  local name=${1:-$CAPTION}
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1)
  [ -n "$WID" ] || fail "no window \"$name\" appeared"
}

# wait_focus_other ID...: waits until a window other than the IDs has the
# keyboard focus (a dialog that took it); DID := that window.
wait_focus_other() {
  for _ in $(seq 200); do
    DID=$(xdotool getwindowfocus 2>/dev/null)
    if [ -n "$DID" ] && [ "$DID" -gt 1 ] && ! [[ " $* " == *" $DID "* ]]; then
      return
    fi
    sleep 0.1
  done
  fail "no dialog took the keyboard focus"
}

# give_focus ID: gives ID the keyboard focus and waits until it has it (a busy
# machine may drop the first request).
give_focus() {
  for _ in $(seq 50); do
    timeout 2 xdotool windowfocus "$1" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return
    sleep 0.2
  done
  fail "window $1 did not take the keyboard focus"
}

# wait_focus ID: waits until ID has the keyboard focus.
wait_focus() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return
    sleep 0.1
  done
  fail "window $1 did not get the keyboard focus back"
}

# wait_exit [SECONDS]: waits for the program to end; STATUS := its exit status.
wait_exit() {
  local limit=${1:-20}
  for _ in $(seq $((limit * 10))); do
    if ! kill -0 "$QLUMEN_PID" 2>/dev/null; then
      wait "$QLUMEN_PID"
      STATUS=$?
      QLUMEN_PID=""
      ! grep -q 'ERROR: .*Sanitizer' "$WORK/stderr.txt" || fail "the sanitizer found an error"
      return
    fi
    sleep 0.1
  done
  fail "the program did not end within $limit s"
}

# close_window ID: asks the window to close, as a window manager's close
# button does (WM_DELETE_WINDOW), so the program's close handling runs.
close_window() {
  python3 "$HERE/close_window.py" "$1" || fail "could not send the close request"
}

# var NAME: the value of $NAME in the variable dump ("" quotes kept).
var() {
  sed -n "s/^\\\$$1=//p" "$WORK/vars.txt"
}

expect_var() {
  local got
  got=$(var "$1")
  [ "$got" = "$2" ] || fail "\$$1 is '$got', expected '$2'"
}

# pixel_diff A B: the number of pixels in which two pictures differ.
pixel_diff() {
  compare -metric AE "$1" "$2" null: 2>&1 >/dev/null
}

# grab ID FILE: the window's content as a PNG.
grab() {
  timeout 20 import -window "$1" "png:$2" 2>/dev/null || fail "could not read window $1"
}

# until_ok SECONDS COMMAND...: runs COMMAND until it succeeds; fails (status 1)
# when SECONDS pass first.
until_ok() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# pixels FILE X,Y...: the colours of those pixels, as ImageMagick names them
# (srgb(R,G,B)), separated by blanks.
pixels() {
  local file=$1 format="" p
  shift
  for p in "$@"; do format+="%[pixel:p{$p}] "; done
  convert "$file" -format "${format% }" info:
}

# wait_pixels ID FILE X,Y=COLOUR...: grabs the window into FILE until every
# listed pixel has its colour: the server shows a frame a moment after the
# program draws it, and a window mapped again or resized repaints later still.
wait_pixels() {
  local id=$1 file=$2 where=() want="" p got="" end=$((SECONDS + 20))
  shift 2
  for p in "$@"; do
    where+=("${p%%=*}")
    want+="${p#*=} "
  done
  want=${want% }
  while :; do
    grab "$id" "$file"
    got=$(pixels "$file" "${where[@]}")
    [ "$got" = "$want" ] && return
    [ "$SECONDS" -lt "$end" ] || fail "window $id shows $got at ${where[*]}, expected $want"
    sleep 0.05
  done
}

# wait_geometry ID WIDTHxHEIGHT: waits until the window has that size.
wait_geometry() {
  until_ok 20 sh -c "xdotool getwindowgeometry '$1' | grep -q 'Geometry: $2\$'" ||
    fail "window $1 did not become $2: $(xdotool getwindowgeometry "$1")"
}

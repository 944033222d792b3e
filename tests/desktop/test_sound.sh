#!/bin/bash
# Sound on the desktop, rendered to a file by SDL's disk audio driver:
#  - a MIDI piece (one 1.5 s organ note) sounds, and in mode 0 starts again
#    within 1.2 s of its end;
#  - two wave effects sound over the music and over each other.
# Usage: bash test_sound.sh QLUMEN
set -euo pipefail
qlumen=$(realpath "$1")
# In the sanitizer build: the audio, GL and GTK libraries keep memory until
# exit, which the leak checker would report; memory errors still fail the run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
assets=$(cd "$(dirname "$0")/../fixtures/sound" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$assets/tune.mid" "$assets/beep.wav" "$assets/low.wav" "$tmp/"
cd "$tmp"
printf '/music "tune.mid",0\r\n/delay 4500\r\n/exit\r\n' > loop.qsf
printf '/music "tune.mid",1\r\n/delay 400\r\n/se "beep.wav"\r\n/delay 100\r\n/se "low.wav"\r\n/delay 1000\r\n/exit\r\n' > effects.qsf

# Runs a script in a window of its own X server; the sound goes to FILE.
render() {
  local script=$1 out=$2
  if command -v xvfb-run >/dev/null; then
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out" GSETTINGS_BACKEND=memory \
      timeout 60 xvfb-run -a "$qlumen" "$script" 2>/dev/null
  else
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out" GSETTINGS_BACKEND=memory \
      timeout 60 "$qlumen" "$script" 2>/dev/null
  fi
}
render loop.qsf loop.raw
render effects.qsf effects.raw

python3 - loop.raw effects.raw <<'PY'
import math, struct, sys

RATE, PIECE, WIN = 44100, 1.5, 441  # 16-bit stereo at 44.1 kHz; 10 ms windows

def mono(path):
    data = open(path, 'rb').read()
    s = struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])
    return [(s[i] + s[i + 1]) / 2 for i in range(0, len(s) - 1, 2)]

def peaks(x):
    return [max(map(abs, x[i:i + WIN])) for i in range(0, len(x) - WIN + 1, WIN)]

def amplitude(x, hz):  # Goertzel: the amplitude of one frequency in x
    k = 2 * math.cos(2 * math.pi * hz / RATE)
    a = b = 0.0
    for v in x:
        a, b = v + k * a - b, a
    return 2 * math.sqrt(max(0.0, a * a + b * b - k * a * b)) / len(x)

fail = []
loop = mono(sys.argv[1])
p = peaks(loop)
if not p or max(p) < 200:
    sys.exit('the MIDI piece gave silent samples')
limit = max(p) / 4
onsets = [i / 100 for i in range(1, len(p)) if p[i] > limit >= p[i - 1]]
if p[0] > limit:
    onsets.insert(0, 0.0)
print('music: peak %d, onsets at %s s' % (max(p), onsets))
if len(onsets) < 2:
    fail.append('the mode-0 piece did not start again')
else:
    pause = onsets[1] - onsets[0] - PIECE
    print('pause between end and restart: %.2f s' % pause)
    if not -0.05 <= pause <= 1.2:
        fail.append('restart %.2f s after the end, expected 0 to 1.2 s' % pause)

fx = mono(sys.argv[2])
p = peaks(fx)
music = next((i for i, v in enumerate(p) if v > 200), None)
if music is None:
    fail.append('no music under the effects')
else:
    level = max(p[music + 5:music + 30])  # the music alone: the effects come 400 ms in
    start = next((i for i in range(music, len(p)) if p[i] > level + 5000), None)
    if start is None:
        fail.append('the wave effects gave no loud samples')
    else:
        both = fx[(start + 15) * WIN:(start + 25) * WIN]  # the second effect began 100 ms later
        got = {hz: amplitude(both, hz) for hz in (880, 440, 660)}
        print('effects: music peak %d; while both play: 880 Hz %.0f, 440 Hz %.0f, 660 Hz %.0f'
              % (level, got[880], got[440], got[660]))
        for hz in (880, 440):
            if got[hz] < 3000 or got[hz] < 5 * got[660]:
                fail.append('the %d Hz effect is not heard while both play' % hz)
if fail:
    sys.exit('\n'.join(fail))
PY

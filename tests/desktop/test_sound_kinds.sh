#!/bin/bash
# Only wave files reach the effect mixer and only MIDI files the synthesiser,
# told by their first bytes; the sound goes to a file (SDL's disk driver):
#  - /se of a two-minute MIDI piece, of the same piece named .wav and of a
#    text file each return within 100 ms (measured with /getms inside the
#    script) and play nothing;
#  - /music of a wave file plays nothing; a MIDI piece wrapped in a RIFF
#    "RMID" file plays;
#  - /se of a wave effect a minute long returns within 100 ms too (it is
#    decoded while the script goes on);
#  - /music of 200 000 notes at one moment returns within 100 ms, plays
#    nothing and is told in one line; 20 000 notes at one moment play, and
#    the synthesiser's complaints about them come to at most one line.
# A wave effect at the start shows that the device works.
# Usage: bash test_sound_kinds.sh QLUMEN
source "$(dirname "$0")/lib.sh"
assets=$(cd "$HERE/../fixtures/sound" && pwd)
cp "$assets/beep.wav" "$assets/tune.rmi" "$WORK/"
python3 - "$WORK/long.mid" <<'PY'
import struct, sys
# Two minutes of piano notes, one every half second (120 beats a minute).
track = b'\x00\xff\x51\x03' + (500000).to_bytes(3, 'big') + b'\x00\xc0\x00'
for i in range(240):
    note = 60 + i % 12
    track += b'\x00\x90' + bytes([note, 100]) + b'\x83\x60\x80' + bytes([note, 64])
track += b'\x00\xff\x2f\x00'
sys.stdout = open(sys.argv[1], 'wb')
sys.stdout.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(track)) + track)
PY
cp "$WORK/long.mid" "$WORK/long.wav"
python3 "$assets/make_midi.py" chord 200000 "$WORK/bomb.mid"
python3 "$assets/make_midi.py" chord 20000 "$WORK/crowd.mid"
python3 - "$WORK/minute.wav" <<'PY'
import array, sys, wave
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(22050)
    w.writeframes(array.array('h', [1000, -1000] * (22050 * 30)).tobytes())
PY
echo "not a sound" >"$WORK/notes.txt"

script kinds.qsf <<'EOF2'
/se "beep.wav"
/delay 500
/getms $t0
/se "long.mid"
/getms $t1
/se "long.wav"
/getms $t2
/se "notes.txt"
/getms $t3
/music "bomb.mid",0
/getms $t6
/music "beep.wav",1
/delay 1000
/music "tune.rmi",1
/delay 1000
/getms $t4
/se "minute.wav"
/getms $t5
/music "crowd.mid",1
/delay 300
/music "crowd.mid",1
/delay 300
/exit
EOF2

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/kinds.raw"
start_x
run_qlumen kinds.qsf
wait_exit 60
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
t0=$(var t0) t1=$(var t1) t2=$(var t2) t3=$(var t3) t4=$(var t4) t5=$(var t5) t6=$(var t6)
for step in "/se long.mid $t0 $t1" "/se long.wav $t1 $t2" "/se notes.txt $t2 $t3" "/music bomb.mid $t3 $t6" \
            "/se minute.wav $t4 $t5"; do
  set -- $step
  echo "$1 \"$2\": the next statement ran after $(($4 - $3)) ms"
  [ $(($4 - $3)) -lt 100 ] || fail "$1 \"$2\" held the script for $(($4 - $3)) ms"
done
grep -q "bomb.mid is too large to play" "$WORK/stderr.txt" || fail "the piece too large to play was not told"
for name in bomb.mid crowd.mid; do
  lines=$(grep -c "$name" "$WORK/stderr.txt")
  echo "standard error: $lines line(s) about $name"
  [ "$lines" -le 1 ] || fail "$lines lines about $name on standard error"
done
! grep -q "^fluidsynth:" "$WORK/stderr.txt" || fail "the synthesiser's messages went past the filter"

python3 - "$WORK/kinds.raw" <<'PY' || fail "the sound differs"
import struct, sys
WIN = 441  # 10 ms of 16-bit stereo at 44.1 kHz
data = open(sys.argv[1], 'rb').read()
s = struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])
x = [(s[i] + s[i + 1]) / 2 for i in range(0, len(s) - 1, 2)]
p = [max(map(abs, x[i:i + WIN])) for i in range(0, len(x) - WIN + 1, WIN)]
start = next((i for i, v in enumerate(p) if v > 2000), None)
if start is None:
    sys.exit('the wave effect at the start was not heard')
# The effect lasts 0.3 s; the next 1.3 s hold the effects of other kinds and
# the wave file given to /music: silence. Then the RMID piece sounds.
quiet = p[start + 40:start + 140]
late = p[start + 170:]
print('effect at %.2f s; loudest in the quiet part %d; loudest after it %d'
      % (start / 100, max(quiet, default=0), max(late, default=0)))
if len(quiet) < 100 or max(quiet) > 50:
    sys.exit('something sounded after the wave effect: a file of another kind was played')
if max(late, default=0) < 200:
    sys.exit('the RMID piece was not heard')
PY
echo "ok"

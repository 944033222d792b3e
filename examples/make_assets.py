#!/usr/bin/env python3
"""Makes the demo's pictures and sounds (Python's standard library only):

  sprite.png       three 32 x 32 frames on white: the walker (two steps) and a star
  sprite_mask.png  the same frames' mask: white where the picture covers,
                   black where the background shows through
  theme.mid        a short looping tune (melody, bass and drums), format 0
  chime.wav        the effect played when the walker reaches a star

Usage: make_assets.py [FOLDER]. The files are written into FOLDER, by
default beside this script. The output is the same on every run, so the
committed files can be checked against it.
"""
import math
import os
import struct
import sys
import wave
import zlib

HERE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
FRAME = 32
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


# ---- pictures ----

def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b) tuples; written as 8-bit RGB."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def walker(step):
    """One frame of the walker: a round orange body with eyes and two feet.
    Returns {(x, y): colour} for the covered pixels."""
    body, shade, outline = (255, 170, 40), (230, 120, 20), (90, 40, 10)
    eye, cheek, foot = (30, 30, 60), (255, 120, 140), (120, 60, 20)
    px = {}
    cx, cy, r = 15.5, 14.5, 11.5
    for y in range(FRAME):
        for x in range(FRAME):
            d = math.hypot(x - cx, y - cy)
            if d <= r:
                px[(x, y)] = outline if d > r - 1.3 else (shade if y > cy + 5 else body)
    for ex in (11, 19):  # eyes, two pixels wide, three high, with a glint
        for y in range(10, 13):
            for x in (ex, ex + 1):
                px[(x, y)] = eye
        px[(ex + 1, 10)] = WHITE
    for x, y in ((8, 16), (9, 16), (22, 16), (23, 16)):  # cheeks
        px[(x, y)] = cheek
    for x in range(13, 19):  # mouth
        px[(x, 19 if 14 <= x <= 17 else 18)] = outline
    feet = ((7, 24), (18, 26)) if step == 0 else ((7, 26), (18, 24))
    for fx, fy in feet:
        for y in range(fy, fy + 3):
            for x in range(fx, fx + 7):
                px[(x, y)] = foot
    return px


def star():
    """A five-pointed yellow star with an outline."""
    fill, outline = (255, 230, 60), (200, 120, 0)
    cx, cy = 15.5, 16.0
    points = []
    for i in range(10):
        radius = 14.5 if i % 2 == 0 else 6.0
        a = -math.pi / 2 + i * math.pi / 5
        points.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))

    def inside(x, y):
        # Even-odd rule against the ten-sided outline.
        hit = False
        for i in range(10):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % 10]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit

    px = {}
    for y in range(FRAME):
        for x in range(FRAME):
            if inside(x + 0.5, y + 0.5):
                edge = not all(inside(x + 0.5 + dx, y + 0.5 + dy)
                               for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)))
                px[(x, y)] = outline if edge else fill
    return px


def make_pictures():
    frames = [walker(0), walker(1), star()]
    width = FRAME * len(frames)
    picture = [[WHITE] * width for _ in range(FRAME)]
    mask = [[BLACK] * width for _ in range(FRAME)]
    for i, frame in enumerate(frames):
        for (x, y), colour in frame.items():
            picture[y][i * FRAME + x] = colour
            mask[y][i * FRAME + x] = WHITE
    write_png(os.path.join(HERE, "sprite.png"), width, FRAME, picture)
    write_png(os.path.join(HERE, "sprite_mask.png"), width, FRAME, mask)


# ---- music ----

def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def make_midi():
    """Eight bars in C major at 132 beats a minute, 480 ticks a beat."""
    beat = 480
    notes = []  # (start tick, length in ticks, channel, key, velocity)
    melody = [  # (key or None for a rest, beats)
        (72, 1), (76, 1), (79, 1), (76, 1), (77, 1), (81, 1), (79, 2),
        (76, 1), (79, 1), (84, 1.5), (83, 0.5), (81, 1), (79, 1), (76, 2),
        (74, 1), (77, 1), (81, 1), (79, 1), (77, 1), (76, 1), (74, 2),
        (72, 1), (76, 1), (74, 1), (71, 1), (72, 3), (None, 1),
    ]
    t = 0
    for key, beats in melody:
        length = int(beats * beat)
        if key is not None:
            notes.append((t, length - 40, 0, key, 96))
        t += length
    bass_roots = [48, 53, 48, 55, 50, 53, 55, 48]  # C F C G Dm F G C
    for bar, root in enumerate(bass_roots):
        for b in range(4):
            key = root if b % 2 == 0 else root + 7
            notes.append((bar * 4 * beat + b * beat, beat - 60, 1, key, 80))
    for bar in range(8):
        for b in range(8):  # closed hi-hat on every half beat, kick on 1 and 3
            notes.append((bar * 4 * beat + b * beat // 2, 60, 9, 42, 50 if b % 2 else 70))
        for b in (0, 2):
            notes.append((bar * 4 * beat + b * beat, 120, 9, 36, 100))

    events = []  # (tick, order, bytes): note-offs sort before note-ons
    for start, length, ch, key, vel in notes:
        events.append((start, 1, bytes((0x90 | ch, key, vel))))
        events.append((start + length, 0, bytes((0x80 | ch, key, 0))))
    events.sort(key=lambda e: (e[0], e[1]))

    track = bytearray()
    track += varlen(0) + b"\xff\x51\x03" + (60_000_000 // 132).to_bytes(3, "big")
    track += varlen(0) + b"\xff\x58\x04\x04\x02\x18\x08"
    track += varlen(0) + bytes((0xC0, 73))  # channel 1: flute
    track += varlen(0) + bytes((0xC1, 33))  # channel 2: finger bass
    track += varlen(0) + bytes((0xB0, 7, 100))  # volumes
    track += varlen(0) + bytes((0xB1, 7, 90))
    last = 0
    for tick, _, data in events:
        track += varlen(tick - last) + data
        last = tick
    end = 8 * 4 * beat
    track += varlen(end - last) + b"\xff\x2f\x00"
    midi = b"MThd" + struct.pack(">IHHH", 6, 0, 1, beat)
    midi += b"MTrk" + struct.pack(">I", len(track)) + bytes(track)
    with open(os.path.join(HERE, "theme.mid"), "wb") as f:
        f.write(midi)


# ---- sound effect ----

def make_wave():
    """Two quick bell-like tones, 22050 Hz, 16-bit mono."""
    rate = 22050
    samples = []
    for freq, start, length in ((988, 0.0, 0.09), (1319, 0.07, 0.25)):
        first = int(start * rate)
        for i in range(int(length * rate)):
            n = first + i
            while len(samples) <= n:
                samples.append(0.0)
            t = i / rate
            env = math.exp(-t * 14) * min(1.0, i / 40)
            samples[n] += 0.45 * env * (math.sin(2 * math.pi * freq * t)
                                        + 0.3 * math.sin(4 * math.pi * freq * t))
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    with wave.open(os.path.join(HERE, "chime.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


if __name__ == "__main__":
    make_pictures()
    make_midi()
    make_wave()

#!/usr/bin/env python3
"""Makes the adventure's pictures and music (Python's standard library only):

  gate.png, forest.png, cave.png   the three scenes, 400 x 200 each
  story.mid                        a slow looping tune (melody and bass)

Usage: make_assets.py [FOLDER] (default: beside this script). The output is
the same on every run.
"""
import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from make_assets import varlen, write_png  # noqa: E402

HERE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
W, H = 400, 200


def blend(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def canvas(top, bottom):
    return [[blend(top, bottom, y / (H - 1))] * W for y in range(H)]


def fill(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(H, y1)):
        row = px[y] = list(px[y])
        for x in range(max(0, x0), min(W, x1)):
            row[x] = colour


def disc(px, cx, cy, r, colour):
    for y in range(max(0, int(cy - r)), min(H, int(cy + r) + 1)):
        row = px[y] = list(px[y])
        for x in range(max(0, int(cx - r)), min(W, int(cx + r) + 1)):
            if math.hypot(x - cx, y - cy) <= r:
                row[x] = colour


def gate():
    px = canvas((110, 160, 230), (200, 220, 250))
    fill(px, 0, 150, W, H, (90, 140, 70))
    stone, dark = (150, 145, 140), (110, 105, 100)
    fill(px, 60, 50, 340, 160, stone)
    for x in range(60, 340, 28):  # battlements
        fill(px, x, 34, x + 16, 50, stone)
    for y in range(58, 160, 14):  # joints between the stones
        fill(px, 60, y, 340, y + 1, dark)
    fill(px, 160, 80, 240, 160, (100, 60, 30))  # the gate
    disc(px, 200, 82, 40, (100, 60, 30))
    fill(px, 199, 60, 201, 160, (70, 40, 20))
    fill(px, 262, 110, 276, 160, (60, 60, 120))  # the guard
    disc(px, 269, 102, 8, (240, 200, 160))
    fill(px, 280, 80, 282, 160, (120, 120, 120))  # his spear
    return px


def forest():
    px = canvas((40, 90, 60), (120, 170, 90))
    fill(px, 0, 160, W, H, (80, 60, 40))
    fill(px, 170, 160, 230, H, (150, 120, 80))  # the path
    rnd = random.Random(5)
    for i in range(9):
        x = 20 + i * 45 + rnd.randint(-8, 8)
        if 150 < x < 240:
            continue
        fill(px, x - 6, 90, x + 6, 165, (90, 60, 30))
        disc(px, x, 70, 30 + rnd.randint(0, 10), (30 + rnd.randint(0, 30), 110 + rnd.randint(0, 40), 40))
    disc(px, 320, 180, 14, (90, 150, 220))  # the spring
    return px


def cave():
    px = canvas((20, 18, 30), (45, 40, 55))
    rnd = random.Random(9)
    for i in range(14):  # stalactites
        x, length = rnd.randint(0, W), rnd.randint(20, 60)
        for y in range(length):
            half = int(8 * (1 - y / length)) + 1
            fill(px, x - half, y, x + half, y + 1, (70, 65, 80))
    fill(px, 160, 120, 240, 170, (130, 80, 30))  # the chest
    fill(px, 160, 112, 240, 124, (160, 100, 40))
    fill(px, 194, 132, 206, 146, (230, 200, 60))  # its lock
    for i in range(40):  # glitter
        x, y = rnd.randint(150, 250), rnd.randint(95, 175)
        if not (160 <= x < 240 and 112 <= y < 170):
            fill(px, x, y, x + 2, y + 2, (255, 240, 150))
    return px


def make_pictures():
    for name, scene in (("gate", gate), ("forest", forest), ("cave", cave)):
        write_png(os.path.join(HERE, name + ".png"), W, H, scene())


def make_midi():
    """Sixteen bars in A minor at 88 beats a minute, 480 ticks a beat."""
    beat = 480
    melody = [(69, 2), (72, 1), (71, 1), (69, 2), (64, 2), (65, 2), (67, 1), (69, 1), (64, 4),
              (62, 2), (65, 1), (64, 1), (62, 2), (60, 2), (59, 2), (62, 1), (64, 1), (57, 4)]
    notes, t = [], 0
    for key, beats in melody * 2:
        notes.append((t, beats * beat - 60, 0, key, 80))
        t += beats * beat
    for bar, root in enumerate([45, 41, 43, 40, 38, 41, 40, 45] * 2):
        notes.append((bar * 4 * beat, 4 * beat - 60, 1, root, 70))
    events = []
    for start, length, ch, key, vel in notes:
        events.append((start, 1, bytes((0x90 | ch, key, vel))))
        events.append((start + length, 0, bytes((0x80 | ch, key, 0))))
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray()
    track += varlen(0) + b"\xff\x51\x03" + (60_000_000 // 88).to_bytes(3, "big")
    track += varlen(0) + bytes((0xC0, 46))  # harp
    track += varlen(0) + bytes((0xC1, 48))  # strings
    last = 0
    for tick, _, data in events:
        track += varlen(tick - last) + data
        last = tick
    track += varlen(16 * 4 * beat - last) + b"\xff\x2f\x00"
    midi = b"MThd" + struct.pack(">IHHH", 6, 0, 1, beat)
    midi += b"MTrk" + struct.pack(">I", len(track)) + bytes(track)
    with open(os.path.join(HERE, "story.mid"), "wb") as f:
        f.write(midi)


if __name__ == "__main__":
    make_pictures()
    make_midi()

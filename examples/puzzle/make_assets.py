#!/usr/bin/env python3
"""Makes the puzzle's pictures and sounds (Python's standard library only):

  tiles.png   two 44 x 44 tiles side by side: a lamp that is off, one that is on
  click.wav   the sound of a click on a lamp
  clear.wav   a short rising tune when a board is solved

Usage: make_assets.py [FOLDER] (default: beside this script). The output is
the same on every run.
"""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from make_assets import write_png  # noqa: E402

HERE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
TILE = 44


def tile(on):
    frame, face = (60, 60, 90), (35, 35, 55)
    rows = []
    for y in range(TILE):
        row = []
        for x in range(TILE):
            edge = min(x, y, TILE - 1 - x, TILE - 1 - y)
            if edge < 2:
                colour = frame
            else:
                d = math.hypot(x - 21.5, y - 21.5)
                if on:
                    glow = max(0.0, 1 - d / 19)
                    colour = (int(90 + 165 * glow), int(70 + 170 * glow ** 1.5), int(30 + 60 * glow ** 3))
                else:
                    colour = (70, 70, 100) if d < 11 else face
            row.append(colour)
        rows.append(row)
    return rows


def make_pictures():
    off, on = tile(False), tile(True)
    write_png(os.path.join(HERE, "tiles.png"), 2 * TILE, TILE, [a + b for a, b in zip(off, on)])


def write_wave(name, samples, rate=22050):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    with wave.open(os.path.join(HERE, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def tone(freq, seconds, rate=22050, decay=12.0):
    return [0.4 * math.exp(-i / rate * decay) * math.sin(2 * math.pi * freq * i / rate)
            for i in range(int(seconds * rate))]


def make_sounds():
    write_wave("click.wav", tone(1760, 0.05, decay=60))
    tune = []
    for freq in (523, 659, 784, 1047):
        tune += tone(freq, 0.12, decay=8)
    write_wave("clear.wav", tune + tone(1047, 0.4, decay=5))


if __name__ == "__main__":
    make_pictures()
    make_sounds()

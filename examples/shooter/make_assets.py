#!/usr/bin/env python3
"""Makes the shooter's pictures and sounds (Python's standard library only):

  sprites.png       four 32 x 32 cells on white: the ship, the enemy, the
                    bullet and the explosion
  sprites_mask.png  their mask: white where the picture covers, black where
                    the background shows through
  shot.wav          the bullet's sound
  boom.wav          an enemy hit
  hiscore.dat       the starting high score (100 by "QLUMEN"), in the form
                    /write writes: a number line, then a text in double quotes

Usage: make_assets.py [FOLDER] (default: beside this script). The output is
the same on every run.
"""
import math
import os
import random
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from make_assets import write_png  # noqa: E402

HERE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
CELL = 32
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def ship():
    px = {}
    body, glass, fire = (90, 200, 255), (255, 255, 160), (255, 120, 30)
    for y in range(4, 28):
        half = (y - 4) * 13 // 24 + 1
        for x in range(16 - half, 16 + half):
            px[(x, y)] = body
    for y in range(12, 19):
        for x in range(14, 18):
            px[(x, y)] = glass
    for y in range(28, 31):
        for x in list(range(8, 12)) + list(range(20, 24)):
            px[(x, y)] = fire
    return px


def enemy():
    px = {}
    shell, eye = (200, 60, 220), (255, 255, 0)
    for y in range(32):
        for x in range(32):
            if math.hypot((x - 15.5) / 1.2, y - 13.5) <= 11:
                px[(x, y)] = shell
    for y in range(22, 30):
        for x in (6, 7, 15, 16, 24, 25):
            px[(x, y)] = shell
    for ex in (10, 20):
        for y in range(10, 14):
            for x in range(ex, ex + 3):
                px[(x, y)] = eye
    return px


def bullet():
    return {(x, y): (255, 240, 80) for y in range(8, 24) for x in range(14, 18)}


def explosion():
    px = {}
    rnd = random.Random(7)
    for y in range(32):
        for x in range(32):
            d = math.hypot(x - 15.5, y - 15.5) + rnd.uniform(-2.5, 2.5)
            if d < 6:
                px[(x, y)] = (255, 255, 200)
            elif d < 10:
                px[(x, y)] = (255, 200, 40)
            elif d < 14:
                px[(x, y)] = (230, 80, 20)
    return px


def make_pictures():
    cells = [ship(), enemy(), bullet(), explosion()]
    width = CELL * len(cells)
    picture = [[WHITE] * width for _ in range(CELL)]
    mask = [[BLACK] * width for _ in range(CELL)]
    for i, cell in enumerate(cells):
        for (x, y), colour in cell.items():
            picture[y][i * CELL + x] = colour
            mask[y][i * CELL + x] = WHITE
    write_png(os.path.join(HERE, "sprites.png"), width, CELL, picture)
    write_png(os.path.join(HERE, "sprites_mask.png"), width, CELL, mask)


def write_wave(name, samples, rate=22050):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    with wave.open(os.path.join(HERE, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def make_sounds():
    rate = 22050
    # A falling square-ish chirp.
    shot = []
    phase = 0.0
    for i in range(int(0.12 * rate)):
        t = i / rate
        phase += 2 * math.pi * (1400 - 6000 * t) / rate
        shot.append(0.3 * math.exp(-t * 20) * (1 if math.sin(phase) > 0 else -1))
    write_wave("shot.wav", shot)
    # Noise with a falling envelope.
    rnd = random.Random(3)
    boom, last = [], 0.0
    for i in range(int(0.45 * rate)):
        t = i / rate
        last = 0.7 * last + 0.3 * rnd.uniform(-1, 1)
        boom.append(0.9 * math.exp(-t * 7) * last)
    write_wave("boom.wav", boom)


def make_hiscore():
    with open(os.path.join(HERE, "hiscore.dat"), "wb") as f:
        f.write(b'100\r\n"QLUMEN"\r\n')


if __name__ == "__main__":
    make_pictures()
    make_sounds()
    make_hiscore()

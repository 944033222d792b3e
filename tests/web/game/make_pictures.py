#!/usr/bin/env python3
"""Writes the icons, cursor and JPEG files of this folder that draw.qsf shows
(python3 make_pictures.py; needs ImageMagick's `convert` for the JPEG files).

The icons hold bitmap entries of 1, 8 and 24 bits, the kinds the picture
reader hands on to the platform's bitmap reader, each with an AND mask; the
JPEG files have enough detail for every step of the decoder to matter
(chroma subsampling, progressive scans, greyscale), and one says it is
to be shown turned. The other pictures that
draw.qsf shows are the picture reader tests' own (tests/fixtures/pictures),
copied in by run_web_tests.py.
"""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'fixtures', 'pictures'))
from make_fixtures import dib_entry, icon  # noqa: E402


def out(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


def ring_mask(w, h):
    """Transparent outside an ellipse and along one diagonal."""
    return [[1 if ((2 * x + 1 - w) / w) ** 2 + ((2 * y + 1 - h) / h) ** 2 > 1 or x == y else 0
             for x in range(w)] for y in range(h)]


def main():
    w = h = 16
    palette = [((i * 37) & 255, (i * 91 + 17) & 255, (i * 53) & 255 ^ 0x5A) for i in range(256)]
    indices = [[(x * 16 + y * 5) & 255 for x in range(w)] for y in range(h)]
    out('icon8.ico', icon([(w, h, 0, 8, dib_entry(indices, 8, palette, ring_mask(w, h)))]))
    colours = [[(x * 16, y * 16, 255 - x * 8 - y * 7) for x in range(w)] for y in range(h)]
    out('cursor24.cur', icon([(w, h, 0, 24, dib_entry(colours, 24, None, ring_mask(w, h)))], kind=2))
    stripes = [[(x // 2 + y) % 2 for x in range(16)] for y in range(8)]
    out('icon1.ico', icon([(16, 8, 2, 1, dib_entry(stripes, 1, [(250, 240, 0), (20, 0, 120)], ring_mask(16, 8)))]))

    def convert(*args):
        subprocess.run(['convert', *args], check=True)
    convert('rose:', '-quality', '75', os.path.join(HERE, 'rose.jpg'))
    convert('rose:', '-quality', '90', '-sampling-factor', '1x1', '-interlace', 'JPEG',
            os.path.join(HERE, 'rose_progressive.jpg'))
    convert('rose:', '-colorspace', 'Gray', '-quality', '80', os.path.join(HERE, 'rose_grey.jpg'))
    # The same picture with an Exif orientation of 6 (turn a quarter right to
    # show): the pixels are drawn as stored, the way the desktop does.
    with open(os.path.join(HERE, 'rose.jpg'), 'rb') as f:
        jpeg = f.read()
    tiff = b'II*\0' + struct.pack('<IH', 8, 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('<I', 0)
    exif = b'Exif\0\0' + tiff
    out('rose_exif.jpg', jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(exif) + 2) + exif + jpeg[2:])


if __name__ == '__main__':
    main()

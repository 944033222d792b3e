#!/usr/bin/env python3
"""Writes the icons, cursor and JPEG files of this folder that draw.qsf shows,
and the enhanced metafiles that metafiles.qsf shows (python3 make_pictures.py;
needs ImageMagick's `convert` for the JPEG files).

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
from make_fixtures import dib_entry, emf_record, icon  # noqa: E402


def out(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


def ring_mask(w, h):
    """Transparent outside an ellipse and along one diagonal."""
    return [[1 if ((2 * x + 1 - w) / w) ** 2 + ((2 * y + 1 - h) / h) ** 2 > 1 or x == y else 0
             for x in range(w)] for y in range(h)]


def shapes_emf():
    """An enhanced metafile of 160 x 100 pixels with what is drawn in more
    than whole pixels: an ellipse, a slanted polygon, a thick slanted line,
    and text in a proportional face, Latin and Japanese (UTF-16)."""
    def font(handle, height, face):
        name = face.encode('utf-16-le').ljust(64, b'\0')
        logfont = struct.pack('<iiiiiBBBBBBBB', -height, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 4, 0) + name
        return struct.pack('<III', 82, 12 + len(logfont), handle) + logfont

    def text(x, y, string):
        chars = string.encode('utf-16-le')
        n = len(chars) // 2
        chars += b'\0' * (-len(chars) % 4)
        body = struct.pack('<iiiiIff', 0, 0, -1, -1, 1, 0, 0)
        body += struct.pack('<iiIIIiiiiI', x, y, n, 76, 0, 0, 0, -1, -1, 0)
        body += chars
        return struct.pack('<II', 84, 8 + len(body)) + body

    points = [(10, 90), (60, 50), (110, 95)]
    polygon = struct.pack('<II', 86, 28 + 4 * len(points)) + struct.pack('<iiiiI', 10, 50, 110, 95, len(points))
    polygon += b''.join(struct.pack('<hh', x, y) for x, y in points)
    records = (emf_record(39, 1, 0, 0x0000C0FF, 0) +       # brush 1: solid orange
               emf_record(38, 2, 0, 5, 0, 0x00800080) +    # pen 2: solid, 5 wide, purple
               emf_record(39, 3, 0, 0x00FF4000, 0) +       # brush 3: solid blue
               emf_record(37, 1) + emf_record(37, 2) +
               emf_record(42, 20, 8, 90, 48) +             # Ellipse
               emf_record(37, 3) + emf_record(37, 0x80000008) +  # brush 3, no pen
               polygon +
               emf_record(37, 2) +
               emf_record(27, 100, 10) + emf_record(54, 150, 60) +  # MoveToEx, LineTo
               font(4, 14, 'Arial') + emf_record(37, 4) +
               emf_record(18, 1) +                         # transparent background
               emf_record(22, 24) +                        # baseline alignment
               emf_record(24, 0x00202020) +                # text colour
               text(96, 80, 'Ab \u30e1\u30bf') +
               emf_record(14, 0, 16, 20))                  # EOF
    header_size = 88
    total = header_size + len(records)
    header = struct.pack('<II', 1, header_size)
    header += struct.pack('<iiii', 0, 0, 159, 99)          # bounds, pixels, inclusive
    header += struct.pack('<iiii', 0, 0, 4233, 2646)       # frame, 0.01 mm: 160 x 100 at 96 dpi
    header += struct.pack('<IIIIHH', 0x464D4520, 0x10000, total, 20, 5, 0)
    header += struct.pack('<III', 0, 0, 0)                 # description, palette entries
    header += struct.pack('<ii', 1024, 768)                # device, pixels
    header += struct.pack('<ii', 271, 203)                 # device, millimetres
    return header + records


def main():
    w = h = 16
    palette = [((i * 37) & 255, (i * 91 + 17) & 255, (i * 53) & 255 ^ 0x5A) for i in range(256)]
    indices = [[(x * 16 + y * 5) & 255 for x in range(w)] for y in range(h)]
    out('shapes.emf', shapes_emf())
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

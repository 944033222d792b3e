#!/usr/bin/env python3
"""Writes extra seed files for fuzz_picture into the folder given (default:
build-fuzz/corpus/picture): metafiles with text, paths, polygons and
embedded bitmaps, and bitmaps, icons and GIFs in forms the test fixtures do
not cover. The third-party readers are not instrumented, so the fuzzer only
reaches their deeper paths by mutating seeds that already use them.

It also writes small files that cost a reader far more than their size (a
progressive JPEG of thousands of empty scans, metafiles of many SaveDC
records): refused at once today, they show a lost bound as a slow or huge
input in the fuzz run.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'safety'))
import picture_bombs  # noqa: E402
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build-fuzz', 'corpus', 'picture')


def out(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, 'seed_' + name), 'wb') as f:
        f.write(data)


def dib(w, h, bits, palette=(), pixel=b'\x80'):
    stride = (w * bits + 31) // 32 * 4
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, stride * h, 0, 0, len(palette), 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    return info + pal, (pixel * stride)[:stride] * h


# ---------------------------------------------------------------- EMF

def emr(kind, body):
    body += b'\0' * (-len(body) % 4)
    return struct.pack('<II', kind, 8 + len(body)) + body


def ints(*v):
    return b''.join(struct.pack('<I', x & 0xFFFFFFFF) for x in v)


def emf(records, w=64, h=32):
    body = b''.join(records) + emr(14, ints(0, 16, 20))
    header_size = 108
    total = header_size + len(body)
    header = ints(0, 0, w - 1, h - 1) + ints(0, 0, w * 26, h * 26)
    header += struct.pack('<IIIIHH', 0x464D4520, 0x10000, total, len(records) + 2, 4, 0)
    header += struct.pack('<III', 0, 0, 0) + ints(1024, 768, 271, 203) + ints(0, 0, 0) + ints(271000, 203000)
    return emr(1, header) + body


def write_emf():
    utf16 = 'Ab\u3042'.encode('utf-16-le')
    logfont = ints(-16, 0, 0, 0, 400) + bytes([0, 0, 0, 128, 0, 0, 0, 0]) + 'MS Gothic'.encode('utf-16-le').ljust(64, b'\0')
    text = ints(0, 0, 63, 31) + ints(1) + struct.pack('<ff', 1.0, 1.0)
    text += ints(4, 20) + ints(3, 76, 0) + ints(0, 0, 0, 0) + ints(76 + 8)  # reference, chars, offsets
    text += utf16 + b'\0\0' + ints(8, 8, 8)
    bmi, bits = dib(4, 4, 8, [(255, 0, 0), (0, 0, 255)] * 128, b'\x01')
    stretch = ints(0, 0, 31, 15) + ints(0, 0, 0, 0, 4, 4) + ints(80, len(bmi), 80 + len(bmi), len(bits))
    stretch += ints(0, 0x00CC0020) + ints(32, 16) + bmi + bits
    poly16 = ints(0, 0, 63, 31) + ints(4) + b''.join(struct.pack('<hh', x, y) for x, y in [(0, 0), (60, 5), (30, 30), (2, 20)])
    polypoly = ints(0, 0, 63, 31) + ints(2, 6) + ints(3, 3) + b''.join(
        struct.pack('<hh', x, y) for x, y in [(0, 0), (10, 0), (0, 10), (20, 20), (30, 20), (20, 30)])
    records = [
        emr(17, ints(1)),                                  # SetMapMode MM_TEXT
        emr(9, ints(64, 32)), emr(10, ints(0, 0)),         # window ext, org
        emr(38, ints(1, 0, 2, 0, 0x000000FF)),             # CreatePen
        emr(39, ints(2, 0, 0x0000FF00, 0)),                # CreateBrushIndirect
        emr(37, ints(1)), emr(37, ints(2)),
        emr(43, ints(1, 1, 20, 20)), emr(42, ints(20, 2, 40, 20)),
        emr(27, ints(0, 0)), emr(54, ints(63, 31)),
        emr(59, b''), emr(27, ints(5, 5)), emr(54, ints(50, 5)), emr(54, ints(5, 25)), emr(60, b''), emr(62, ints(0, 0, 63, 31)),
        emr(86, poly16), emr(90, polypoly),
        emr(82, ints(3) + logfont), emr(37, ints(3)), emr(24, ints(0x00FF0000)), emr(18, ints(1)),
        emr(84, text),
        emr(81, stretch),
        emr(40, ints(1)), emr(40, ints(2)), emr(40, ints(3)),
    ]
    out('full.emf', emf(records))
    # EMF+ records inside a comment: header, clear, end of file.
    plus = struct.pack('<HHII', 0x4001, 1, 28, 16) + ints(0xDBC01002, 1, 96, 96)
    plus += struct.pack('<HHII', 0x4009, 0, 16, 4) + ints(0xFF00FF00)
    plus += struct.pack('<HHII', 0x4002, 0, 12, 0)
    out('plus.emf', emf([emr(70, ints(len(plus) + 4) + b'EMF+' + plus)]))


# ---------------------------------------------------------------- WMF

def wmr(function, *params, raw=b''):
    body = b''.join(struct.pack('<h', p) for p in params) + raw
    body += b'\0' * (len(body) % 2)
    return struct.pack('<IH', 3 + len(body) // 2, function) + body


def wmf(records, units=(1440, 720)):
    records = b''.join(records) + wmr(0)
    header = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(records)) // 2, 8, 64, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, units[0], units[1], 1440, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from('<H', placeable, i)[0]
    return placeable + struct.pack('<H', checksum) + header + records


def write_wmf():
    text = b'Hello'
    logfont = struct.pack('<hhhhhBBBBBBBB', -16, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0) + b'Arial\0'
    bmi, bits = dib(4, 4, 24, (), b'\x10\x80\xf0')
    records = [
        wmr(0x020B, 0, 0), wmr(0x020C, 720, 1440),
        wmr(0x02FA, 0, 20, 0, 0xFF, 0),                  # CreatePenIndirect
        wmr(0x012D, 0),
        wmr(0x02FC, 0, 0x00FF, 0x0000, 0), wmr(0x012D, 1),
        wmr(0x041B, 300, 600, 20, 20),                   # Rectangle
        wmr(0x0418, 700, 1400, 400, 700),                # Ellipse
        wmr(0x0324, 4, raw=struct.pack('<8h', 0, 0, 1000, 100, 500, 700, 10, 600)),   # Polygon
        wmr(0x0325, 3, raw=struct.pack('<6h', 0, 700, 700, 0, 1400, 700)),             # Polyline
        wmr(0x0538, 2, raw=struct.pack('<2h', 3, 3) + struct.pack('<12h', 0, 0, 100, 0, 0, 100, 200, 200, 300, 200, 200, 300)),
        wmr(0x02FB, raw=logfont), wmr(0x012D, 2),        # CreateFontIndirect, select
        wmr(0x0209, 0x00FF, 0),                          # SetTextColor
        wmr(0x0521, len(text), raw=text + struct.pack('<hh', 200, 100)),               # TextOut
        wmr(0x0A32, 300, 100, 0, len(text), 0, raw=text),                              # ExtTextOut
        wmr(0x0F43, 0x0020, 0x00CC, 4, 4, 0, 0, 200, 200, 900, 100, raw=bmi + bits),   # StretchDIBits
        wmr(0x01F0, 0), wmr(0x01F0, 1), wmr(0x01F0, 2),
    ]
    out('full.wmf', wmf(records))


# ---------------------------------------------------------------- bitmaps and icons

def bmp_file(info, bits):
    return b'BM' + struct.pack('<IHHI', 14 + len(info) + len(bits), 0, 0, 14 + len(info)) + info + bits


def write_bitmaps():
    # Bit fields, 16 and 32 bits; a core (OS/2) header; RLE4; a V5 header with alpha.
    info = struct.pack('<IiiHHIIiiII', 40, 3, 2, 1, 16, 3, 16, 0, 0, 0, 0) + struct.pack('<III', 0xF800, 0x07E0, 0x001F)
    out('bitfields16.bmp', bmp_file(info, b'\x00\xf8\xe0\x07\x1f\x00\0\0' * 2))
    v5 = struct.pack('<IiiHHIIiiII', 124, 2, 2, 1, 32, 3, 16, 0, 0, 0, 0)
    v5 += struct.pack('<IIII', 0xFF0000, 0xFF00, 0xFF, 0xFF000000) + b'BGRs' + b'\0' * 36 + b'\0' * 12 + b'\0' * 16
    out('v5alpha.bmp', bmp_file(v5, b'\x00\x00\xff\x80\x00\xff\x00\xff' * 2))
    core = struct.pack('<IHHHH', 12, 4, 2, 1, 8) + bytes([0, 0, 255, 255, 0, 0])
    out('core.bmp', bmp_file(core, b'\x00\x01\x00\x01' * 2))
    info = struct.pack('<IiiHHIIiiII', 40, 8, 2, 1, 4, 2, 0, 0, 0, 2, 0) + b'\0\0\xff\0\xff\0\0\0'
    rle4 = bytes([8, 0x01, 0, 0, 0, 4, 0x01, 0x10, 0, 0, 2, 1, 4, 0x11, 0, 1])
    out('rle4.bmp', bmp_file(info, rle4))
    # The bitmap reader's other paths (tests/fixtures/pictures/bmp has one
    # small file of each): 10-10-10 masks in a version 4 header; RLE8 with
    # every escape, a jump and runs past the row's end over 64 x 64; an OS/2
    # 2.x header of 64 bytes with a colour table shorter than the depth's.
    v4 = struct.pack('<IiiHHIIiiII', 108, 2, -2, 1, 32, 3, 16, 0, 0, 0, 0)
    v4 += struct.pack('<IIII', 0x3FF00000, 0x000FFC00, 0x000003FF, 0) + b'\0' * 52
    out('masks101010.bmp', bmp_file(v4, struct.pack('<IIII', 0x3FF00000, 0xFFC00, 0x3FF, 0x12345678)))
    info = struct.pack('<IiiHHIIiiII', 40, 64, 64, 1, 8, 1, 0, 0, 0, 3, 0) + b'\0\0\xff\0\xff\0\0\0\0\xff\0\0'
    rle8 = bytes([200, 1, 0, 5, 1, 2, 0, 1, 2, 0, 0, 0, 2, 10, 3, 0, 0, 2, 60, 2, 5, 2, 0, 1])
    out('rle8_escapes.bmp', bmp_file(info, rle8))
    os2 = struct.pack('<IiiHHIIiiII', 64, 3, 2, 1, 4, 0, 0, 0, 0, 2, 0) + b'\0' * 24 + b'\0\0\xff\0\xff\0\0\0'
    out('os2v2.bmp', bmp_file(os2, b'\x01\x29\0\0' * 2))
    # An icon with 1-bit and 8-bit entries; a cursor with a 24-bit entry.
    def entry(w, h, bits, palette):
        bmi, data = dib(w, h, bits, palette)
        bmi = bmi[:8] + struct.pack('<i', 2 * h) + bmi[12:]
        mask = b'\0' * ((w + 31) // 32 * 4 * h)
        return bmi + data + mask
    e1, e8 = entry(16, 16, 1, [(0, 0, 0), (255, 255, 255)]), entry(8, 8, 8, [(i, 255 - i, 0) for i in range(256)])
    head = struct.pack('<HHH', 0, 1, 2)
    d1 = struct.pack('<BBBBHHII', 16, 16, 2, 0, 1, 1, len(e1), 6 + 32)
    d8 = struct.pack('<BBBBHHII', 8, 8, 0, 0, 1, 8, len(e8), 6 + 32 + len(e1))
    out('two.ico', head + d1 + d8 + e1 + e8)
    e24 = entry(4, 4, 24, [])
    out('hot.cur', struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 4, 4, 0, 0, 2, 2, len(e24), 22) + e24)


# ---------------------------------------------------------------- costly files

def write_bombs():
    # 5,000 empty scans over 1024 x 1024: refused after 500 scans; without
    # the bound, 80 million blocks to pass over.
    out('empty_scans.jpg', picture_bombs.jpeg_empty_scans(5000, 1024, 1024))
    # 20,000 nested SaveDC records: refused past 1,024 levels; without the
    # bound, seconds in libwmf's allocation list.
    out('savedc_deep.wmf', picture_bombs.wmf_savedc(20000, padding=0))
    # 1,000 SaveDC records after 20 KB of settings: each save copies them
    # all. (The full-size file, which spends the metafile's 256 MiB, is in
    # the safety tests: under the sanitizers it takes seconds a run.)
    out('savedc_long.wmf', picture_bombs.wmf_savedc(1000, padding=10000))
    # 300 filled and outlined rectangles: as many colour marks in the SVG
    # document, put right in one pass; a pass per mark grows with the square
    # of the shapes (a minute for 70,000). Kept small: under the sanitizers
    # libwmf's growing of its output stream copies it at every step.
    w = picture_bombs.wmf_record
    shapes = w(0x02FC, 0, 0x00FF, 0, 0) + w(0x012D, 0) + w(0x02FA, 0, 1, 0, 0x80, 0) + w(0x012D, 1)
    out('many_shapes.wmf', picture_bombs.wmf_placeable(shapes + w(0x041B, 700, 1400, 400, 700) * 300))


if __name__ == '__main__':
    write_emf()
    write_wmf()
    write_bitmaps()
    write_bombs()

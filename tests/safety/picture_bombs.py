"""Small picture files that cost a reader far more than their size: the
shapes the picture readers must refuse quickly. Shared by the safety tests
(full size) and the fuzz corpus (fuzz/make_seeds.py, small versions that
keep the shape).
"""
import struct


def jpeg_empty_scans(scans, width=4096, height=4096):
    """A progressive greyscale JPEG whose scans hold no data: each one still
    makes a decoder pass over every block of the picture."""
    quant = b'\xff\xdb' + struct.pack('>H', 67) + b'\x00' + b'\x01' * 64
    frame = b'\xff\xc2' + struct.pack('>HBHHB', 11, 8, height, width, 1) + b'\x01\x11\x00'
    # One DC code, one bit long, for "no change".
    huffman = b'\xff\xc4' + struct.pack('>H', 20) + b'\x00' + b'\x01' + b'\x00' * 15 + b'\x00'
    # The first DC scan, over and over (a decoder warns and goes on).
    scan = b'\xff\xda' + struct.pack('>HB', 8, 1) + b'\x01\x00' + b'\x00\x00\x00'
    return b'\xff\xd8' + quant + frame + huffman + scan * scans + b'\xff\xd9'


def wmf_record(function, *params, raw=b''):
    body = b''.join(struct.pack('<h', p) for p in params) + raw
    body += b'\0' * (len(body) % 2)
    return struct.pack('<IH', 3 + len(body) // 2, function) + body


def wmf_placeable(records, width=1440, height=720, per_inch=1440):
    records = records + wmf_record(0)
    largest = 0
    at = 0
    while at < len(records):
        words = struct.unpack_from('<I', records, at)[0]
        largest = max(largest, words)
        at += 2 * words
    header = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(records)) // 2, 8, largest, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, width, height, per_inch, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from('<H', placeable, i)[0]
    return placeable + struct.pack('<H', checksum) + header + records


def wmf_savedc(saves, padding=4096):
    """A Windows metafile of SaveDC records after text-colour and alignment
    records made long with words the reader ignores: every SaveDC takes the
    settings made so far along."""
    pad = b'\0' * padding
    settings = wmf_record(0x0209, 0x0A, 0x14, raw=pad) + wmf_record(0x012E, 24, raw=pad)
    return wmf_placeable(settings + wmf_record(0x001E) * saves)


def bmp_rle8(width, height, data=b'\x00\x01'):
    """A run-length encoded 8-bit bitmap of any declared size whose data is a
    few bytes (by default the end of the bitmap at once): without a bound on
    the size, a reader allocates the whole picture for it."""
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 1, len(data), 0, 0, 2, 0)
    palette = b'\x00\x00\xff\x00\xff\x00\x00\x00'
    offset = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + palette + data

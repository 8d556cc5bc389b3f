#!/usr/bin/env python3
"""Bilevel test images as uncompressed TIFF files, and the strip data of TIFF files.

  faxtiff.py make <out.tif> <out.raw> <width> <height> <seed>
      writes a one-strip MinIsWhite TIFF and the same bits (1 = black, rows padded to bytes) raw
  faxtiff.py strip <in.tif> <out.bin>
      concatenates the strips of the first image (the coded data, as tiffcp wrote it)
  faxtiff.py wrap <in.bin> <out.tif> <width> <height> <compression> [<t4options>]
      wraps coded data in a one-strip TIFF so that an outside decoder can read it
"""
import random
import struct
import sys


def image_bits(width, height, seed):
    rnd = random.Random(seed)
    rows = [[0] * width for _ in range(height)]
    # Rectangles, diagonal strokes and speckle: long runs, short runs and runs that shift by
    # one or two pixels from row to row, so that every coding mode is used.
    for _ in range(12):
        x0, y0 = rnd.randrange(width), rnd.randrange(height)
        w, h = rnd.randrange(1, max(2, width // 3)), rnd.randrange(1, max(2, height // 3))
        for y in range(y0, min(height, y0 + h)):
            for x in range(x0, min(width, x0 + w)):
                rows[y][x] ^= 1
    for _ in range(6):
        x, y, dx = rnd.randrange(width), 0, rnd.choice([-2, -1, 1, 2, 3])
        thick = rnd.randrange(1, 9)
        while y < height:
            for t in range(thick):
                if 0 <= x + t < width:
                    rows[y][x + t] = 1
            x += dx
            y += 1
    for _ in range(width * height // 40):
        rows[rnd.randrange(height)][rnd.randrange(width)] ^= 1
    if height > 4:
        rows[0] = [1] * width          # an all-black row
        rows[height // 2] = [0] * width  # an all-white row
    return rows


def pack(rows, width):
    out = bytearray()
    for row in rows:
        for i in range(0, width, 8):
            b = 0
            for j in range(8):
                b = (b << 1) | (row[i + j] if i + j < width else 0)
            out.append(b)
    return bytes(out)


def write_tiff(path, width, height, data, compression, t4options=None):
    entries = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 1), (259, 3, 1, compression),
        (262, 3, 1, 0), (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, height), (279, 4, 1, len(data)),
    ]
    if t4options is not None:
        entries.append((292, 4, 1, t4options))
    entries.sort()
    ifd_offset = 8
    ifd_size = 2 + 12 * len(entries) + 4
    data_offset = ifd_offset + ifd_size
    out = bytearray(b'II*\x00' + struct.pack('<I', ifd_offset))
    out += struct.pack('<H', len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_offset
        if typ == 3:
            out += struct.pack('<HHIHH', tag, typ, count, value, 0)
        else:
            out += struct.pack('<HHII', tag, typ, count, value)
    out += struct.pack('<I', 0)
    out += data
    open(path, 'wb').write(out)


def read_strips(path):
    raw = open(path, 'rb').read()
    order = '<' if raw[:2] == b'II' else '>'
    (ifd,) = struct.unpack(order + 'I', raw[4:8])
    (n,) = struct.unpack(order + 'H', raw[ifd:ifd + 2])
    tags = {}
    sizes = {1: 1, 3: 2, 4: 4}
    for i in range(n):
        e = raw[ifd + 2 + 12 * i: ifd + 14 + 12 * i]
        tag, typ, count = struct.unpack(order + 'HHI', e[:8])
        size = sizes.get(typ, 4)
        fmt = {1: 'B', 3: 'H', 4: 'I'}.get(typ, 'I')
        if size * count <= 4:
            vals = struct.unpack(order + fmt * count, e[8:8 + size * count])
        else:
            (off,) = struct.unpack(order + 'I', e[8:12])
            vals = struct.unpack(order + fmt * count, raw[off:off + size * count])
        tags[tag] = vals
    return b''.join(raw[o:o + c] for o, c in zip(tags[273], tags[279]))


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'make':
        out_tif, out_raw, width, height, seed = sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
        data = pack(image_bits(width, height, seed), width)
        write_tiff(out_tif, width, height, data, 1)
        open(out_raw, 'wb').write(data)
    elif cmd == 'strip':
        open(sys.argv[3], 'wb').write(read_strips(sys.argv[2]))
    elif cmd == 'wrap':
        data = open(sys.argv[2], 'rb').read()
        t4 = int(sys.argv[7]) if len(sys.argv) > 7 else None
        write_tiff(sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), data, int(sys.argv[6]), t4)
    else:
        sys.exit(__doc__)

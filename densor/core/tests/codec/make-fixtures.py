#!/usr/bin/env python3
"""Codec fixtures made by outside encoders: python3's zlib and base64, and libtiff's tiffcp.

Writes into the folder given as the only argument. Every case is a pair <name>.in (coded data)
and <name>.out (the bytes the decoder must give), plus <name>.txt with decode parameters.
"""
import base64
import binascii
import os
import random
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import faxtiff  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def put(name, coded, decoded, params=''):
    open(os.path.join(out, name + '.in'), 'wb').write(coded)
    open(os.path.join(out, name + '.out'), 'wb').write(decoded)
    open(os.path.join(out, name + '.txt'), 'w').write(params + '\n')


def sample(n, seed):
    # Text-like bytes with runs, ramps and noise: compresses, but not trivially.
    rnd = random.Random(seed)
    data = bytearray()
    while len(data) < n:
        kind = rnd.randrange(4)
        if kind == 0:
            data += bytes([rnd.randrange(256)]) * rnd.randrange(1, 300)
        elif kind == 1:
            start = rnd.randrange(256)
            data += bytes((start + i) & 255 for i in range(rnd.randrange(1, 200)))
        elif kind == 2:
            data += bytes(rnd.randrange(256) for _ in range(rnd.randrange(1, 100)))
        else:
            data += b'BT /F1 12 Tf 72 712 Td (Hello, world) Tj ET\n' * rnd.randrange(1, 5)
    return bytes(data[:n])


def tiffcp(src, dst, *args):
    subprocess.run(['tiffcp', '-r', '1000000'] + list(args) + [src, dst], check=True)


def write_gray_tiff(path, width, height, bps, spp, data):
    # Uncompressed, one strip, chunky samples.
    import struct
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bps), (259, 3, 1, 1),
               (262, 3, 1, 2 if spp == 3 else 1), (273, 4, 1, 0), (277, 3, 1, spp), (278, 4, 1, height),
               (279, 4, 1, len(data))]
    if spp == 3:
        entries[2] = (258, 3, 3, 0)  # patched below: bits per sample for three samples
    entries.sort()
    bps_offset = 8 + 2 + 12 * len(entries) + 4
    data_offset = bps_offset + 6
    blob = bytearray(b'II*\x00' + struct.pack('<I', 8) + struct.pack('<H', len(entries)))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_offset
        if tag == 258 and count == 3:
            blob += struct.pack('<HHII', tag, typ, count, bps_offset)
        elif typ == 3:
            blob += struct.pack('<HHIHH', tag, typ, count, value, 0)
        else:
            blob += struct.pack('<HHII', tag, typ, count, value)
    blob += struct.pack('<I', 0) + struct.pack('<HHH', bps, bps, bps) + data
    open(path, 'wb').write(blob)


# --- Flate: zlib at several levels and sizes (one above the 10,240-byte small-source limit).
for i, (n, level) in enumerate([(0, 6), (1, 9), (1000, 1), (20000, 6), (300000, 9), (70000, 0)]):
    raw = sample(n, 100 + i)
    put('flate_%d' % i, zlib.compress(raw, level), raw)

# --- PNG predictors: rows filtered with each type (and a mix), 8 bits, 1 and 3 colours; a row
# count that leaves a partial last row.


def png_filter(raw, columns, colors, bpc, types):
    row = (colors * bpc * columns + 7) // 8
    bpp = max(1, (colors * bpc + 7) // 8)
    outb = bytearray()
    prev = bytes(row)
    for r in range(0, len(raw), row):
        cur = raw[r:r + row]
        t = types[(r // row) % len(types)]
        outb.append(t)
        for i in range(len(cur)):
            a = cur[i - bpp] if i >= bpp else 0
            b = prev[i] if i < len(prev) else 0
            c = prev[i - bpp] if i >= bpp and i - bpp < len(prev) else 0
            if t == 0:
                p = 0
            elif t == 1:
                p = a
            elif t == 2:
                p = b
            elif t == 3:
                p = (a + b) // 2
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            outb.append((cur[i] - p) & 255)
        prev = cur
    return bytes(outb)


for colors, bpc, columns, types, rows, name in [
        (1, 8, 37, [0, 1, 2, 3, 4], 25, 'png_gray8'),
        (3, 8, 20, [4, 3, 2, 1, 0, 2], 17, 'png_rgb8'),
        (1, 1, 70, [2, 1, 4], 9, 'png_gray1'),
        (2, 16, 11, [1, 4, 3], 8, 'png_16bit')]:
    row = (colors * bpc * columns + 7) // 8
    raw = sample(row * rows, sum(name.encode()))
    put(name, zlib.compress(png_filter(raw, columns, colors, bpc, types)), raw,
        'Predictor 15 Colors %d BitsPerComponent %d Columns %d' % (colors, bpc, columns))

# Noisy rows, like scanner grain around a grey level: ramps and runs rarely make the Paeth
# predictor break a tie between its candidates, small noise does so dozens of times here.
for colors, bpc, columns, rows, name in [(3, 8, 31, 40, 'png_noise_rgb8'), (1, 16, 40, 20, 'png_noise_16bit')]:
    row = (colors * bpc * columns + 7) // 8
    rnd = random.Random(sum(name.encode()))
    raw = bytes(128 + rnd.randrange(-6, 7) for _ in range(row * rows))
    put(name, zlib.compress(png_filter(raw, columns, colors, bpc, [4, 4, 3, 4, 1, 4, 2])), raw,
        'Predictor 15 Colors %d BitsPerComponent %d Columns %d' % (colors, bpc, columns))

# Filter byte 7 is not a filter: such rows come out unfiltered.
raw = sample(40, 7)
put('png_badtype', zlib.compress(b''.join(bytes([7]) + raw[i:i + 10] for i in range(0, 40, 10))), raw,
    'Predictor 12 Colors 1 BitsPerComponent 8 Columns 10')


# --- TIFF predictor 2: horizontal differencing of samples within each row.
def tiff_diff(raw, columns, colors, bpc):
    row = (colors * bpc * columns + 7) // 8
    outb = bytearray()
    for r in range(0, len(raw), row):
        cur = raw[r:r + row]
        if bpc == 8:
            d = bytearray(cur)
            for i in range(len(cur) - 1, colors - 1, -1):
                d[i] = (cur[i] - cur[i - colors]) & 255
        elif bpc == 16:
            d = bytearray(cur)
            step = 2 * colors
            for i in range(len(cur) - 2, step - 1, -2):
                v = ((cur[i] << 8 | cur[i + 1]) - (cur[i - step] << 8 | cur[i - step + 1])) & 0xFFFF
                d[i], d[i + 1] = v >> 8, v & 255
        else:
            bits = ''.join(format(b, '08b') for b in cur)
            samples = [int(bits[i:i + bpc], 2) for i in range(0, len(bits) - len(bits) % bpc, bpc)]
            diffs = [samples[0]] + [(samples[i] - samples[i - 1]) % (1 << bpc) for i in range(1, len(samples))]
            s = ''.join(format(v, '0%db' % bpc) for v in diffs).ljust(len(cur) * 8, '0')
            d = bytearray(int(s[i:i + 8], 2) for i in range(0, len(s), 8))
        outb += d
    return bytes(outb)


for colors, bpc, columns, rows, name in [(3, 8, 13, 7, 'tiff_rgb8'), (1, 16, 9, 5, 'tiff_16bit'),
                                         (1, 4, 15, 6, 'tiff_4bit'), (1, 2, 21, 4, 'tiff_2bit'),
                                         (1, 1, 40, 5, 'tiff_1bit')]:
    row = (colors * bpc * columns + 7) // 8
    raw = bytearray(sample(row * rows, sum(name.encode())))
    if bpc < 8 and (columns * bpc) % 8:
        # Padding bits of each row are zero in real images; the predictor leaves them alone.
        keep = (columns * bpc) % 8
        for r in range(rows):
            raw[r * row + row - 1] &= (0xFF << (8 - keep)) & 0xFF
    raw = bytes(raw)
    put(name, zlib.compress(tiff_diff(raw, columns, colors, bpc)), raw,
        'Predictor 2 Colors %d BitsPerComponent %d Columns %d' % (colors, bpc, columns))

# --- LZW from libtiff (EarlyChange 1), plain and with libtiff's horizontal predictor.
tmp = os.path.join(out, 'tmp')
os.makedirs(tmp, exist_ok=True)
for width, height, spp, name in [(300, 200, 1, 'lzw_gray'), (64, 48, 3, 'lzw_rgb')]:
    raw = sample(width * height * spp, width + height)
    src = os.path.join(tmp, name + '.tif')
    write_gray_tiff(src, width, height, 8, spp, raw)
    lzw = os.path.join(tmp, name + '_lzw.tif')
    tiffcp(src, lzw, '-c', 'lzw')
    put(name, faxtiff.read_strips(lzw), raw, 'LZW')
    tiffcp(src, lzw, '-c', 'lzw:2')
    put(name + '_pred', faxtiff.read_strips(lzw), raw,
        'LZW Predictor 2 Colors %d BitsPerComponent 8 Columns %d' % (spp, width))

# --- RunLength from libtiff's PackBits (no end-of-data byte: the data simply ends).
raw = sample(150 * 40, 4242)
src = os.path.join(tmp, 'rl.tif')
write_gray_tiff(src, 150, 40, 8, 1, raw)
tiffcp(src, os.path.join(tmp, 'rl_pb.tif'), '-c', 'packbits')
put('runlength_packbits', faxtiff.read_strips(os.path.join(tmp, 'rl_pb.tif')), raw)

# --- ASCII85 from python3's base64 (Adobe framing without the leading "<~").
for i, n in enumerate([0, 1, 2, 3, 4, 5, 8, 1000]):
    raw = sample(n, 900 + i) if i != 6 else bytes(8)
    enc = base64.a85encode(raw, adobe=True, wrapcol=75 if i == 7 else 0)
    put('a85_%d' % i, enc[2:], raw)

# --- CCITT fax from libtiff: Group 4, Group 3 one-dimensional, two-dimensional and byte-aligned.
for width, height, seed in [(1728, 60, 1), (203, 97, 2), (64, 33, 3)]:
    base = 'fax_%d' % width
    src = os.path.join(tmp, base + '.tif')
    rawpath = os.path.join(tmp, base + '.raw')
    faxtiff.write_tiff  # noqa
    subprocess.run([sys.executable, os.path.join(HERE, 'faxtiff.py'), 'make', src, rawpath, str(width),
                    str(height), str(seed)], check=True)
    raw = open(rawpath, 'rb').read()
    for opts, k, suffix in [(['-c', 'g4'], -1, 'g4'), (['-c', 'g3'], 0, 'g3'), (['-c', 'g3:2d'], 1, 'g32d'),
                            (['-c', 'g3:2d:fill'], 1, 'g32dfill')]:
        dst = os.path.join(tmp, base + '_' + suffix + '.tif')
        tiffcp(src, dst, *opts)
        put(base + '_' + suffix, faxtiff.read_strips(dst), raw,
            'Fax K %d Columns %d Rows %d' % (k, width, height))

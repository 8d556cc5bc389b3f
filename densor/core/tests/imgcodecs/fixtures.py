#!/usr/bin/env python3
"""Fixtures the outside tools cannot write directly.

bmp <dir>:    bmp555.bmp and bmp565.bmp (the bit-field files ImageMagick wrote with V5 headers,
              with a 40-byte header and the masks after it), bmp_rle4.bmp (RLE4, runs, absolute runs and a delta) re-encoded from the 4-bit
              bmp4.bmp that ImageMagick wrote, and bmp_topdown.bmp (bmp24.bmp stored top-down).
cmyk2txt <raw> <txt>: 8-bit CMYK samples as transicc input lines (percent).
txt2raw <txt> <raw>: transicc's RGB output lines as 8-bit samples (rounded).
colors <dir>: input tables for transicc and the tests: CMYK in percent, RGB and grey 0 to 255.
"""
import random
import struct
import sys


def read_bmp(path):
    data = open(path, 'rb').read()
    offset = struct.unpack_from('<I', data, 10)[0]
    info = struct.unpack_from('<IiiHHIIiiII', data, 14)
    return data, offset, info


def rle4_rows(width, rows):
    """RLE4 with runs, absolute runs, end-of-line and end-of-bitmap."""
    out = bytearray()
    for y, row in enumerate(rows):
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 3 or width - x < 3:
                out += bytes([run, (row[x] << 4) | row[x]])
                x += run
                continue
            n = 3
            while x + n < width and n < 255 and not (x + n + 2 < width and row[x + n] == row[x + n + 1] == row[x + n + 2]):
                n += 1
            pixels = row[x:x + n]
            packed = bytearray()
            for i in range(0, n, 2):
                hi = pixels[i]
                lo = pixels[i + 1] if i + 1 < n else 0
                packed.append((hi << 4) | lo)
            if len(packed) % 2:
                packed.append(0)
            out += bytes([0, n]) + packed
            x += n
        out += bytes([0, 0]) if y + 1 < len(rows) else bytes([0, 1])
    return out


def make_bmp(out):
    for bits in ('555', '565'):
        data, offset, info = read_bmp(out + '/tmp/v5_%s.bmp' % bits)
        masks = data[14 + 40:14 + 52]
        header = data[14:14 + 40]
        header = struct.pack('<I', 40) + header[4:]
        body = data[offset:]
        file_header = struct.pack('<2sIHHI', b'BM', 14 + 52 + len(body), 0, 0, 14 + 52)
        open(out + '/bmp%s.bmp' % bits, 'wb').write(file_header + header + masks + body)

    data, offset, info = read_bmp(out + '/bmp4.bmp')
    width, height = info[1], info[2]
    stride = ((4 * width + 31) // 32) * 4
    rows = []
    for y in range(height):  # stored bottom-up: keep that order for the encoder
        raw = data[offset + y * stride:offset + (y + 1) * stride]
        rows.append([(raw[i // 2] >> (4 if i % 2 == 0 else 0)) & 15 for i in range(width)])
    body = rle4_rows(width, rows)
    palette = data[14 + info[0]:offset]
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 2, len(body), info[7], info[8], 16, 0)
    file_header = struct.pack('<2sIHHI', b'BM', 14 + len(header) + len(palette) + len(body), 0, 0,
                              14 + len(header) + len(palette))
    open(out + '/bmp_rle4.bmp', 'wb').write(file_header + header + palette + body)

    data, offset, info = read_bmp(out + '/bmp24.bmp')
    width, height = info[1], info[2]
    stride = ((24 * width + 31) // 32) * 4
    rows = [data[offset + y * stride:offset + (y + 1) * stride] for y in range(height)]
    header = struct.pack('<IiiHHIIiiII', 40, width, -height, 1, 24, 0, stride * height, 2835, 2835, 0, 0)
    body = b''.join(reversed(rows))
    file_header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(body), 0, 0, 54)
    open(out + '/bmp_topdown.bmp', 'wb').write(file_header + header + body)


def make_colors(out):
    rnd = random.Random(11)
    with open(out + '/cmyk_in.txt', 'w') as f:
        for _ in range(200):
            f.write(' '.join('%d' % rnd.randrange(0, 101) for _ in range(4)) + '\n')
    with open(out + '/rgb_in.txt', 'w') as f:
        for _ in range(200):
            f.write(' '.join('%d' % rnd.randrange(0, 256) for _ in range(3)) + '\n')
    with open(out + '/gray_in.txt', 'w') as f:
        for v in range(0, 256, 5):
            f.write('%d\n' % v)


def cmyk2txt(raw, txt):
    data = open(raw, 'rb').read()
    with open(txt, 'w') as f:
        for i in range(0, len(data), 4):
            f.write(' '.join('%.4f' % (v * 100 / 255) for v in data[i:i + 4]) + '\n')


def txt2raw(txt, raw):
    out = bytearray()
    for line in open(txt):
        values = line.split()
        if len(values) == 3:
            out += bytes(min(255, max(0, int(float(v) + 0.5))) for v in values)
    open(raw, 'wb').write(out)


if __name__ == '__main__':
    if sys.argv[1] in ('cmyk2txt', 'txt2raw'):
        {'cmyk2txt': cmyk2txt, 'txt2raw': txt2raw}[sys.argv[1]](sys.argv[2], sys.argv[3])
    else:
        {'bmp': make_bmp, 'colors': make_colors}[sys.argv[1]](sys.argv[2])

#!/usr/bin/env python3
"""Replaces the colour box of a JP2 file written by opj_compress with one that embeds an ICC profile
(method 2), and writes the reference decoding: the source image converted to sRGB with transicc.

usage: set_icc.py <in.jp2> <profile.icc> <source.ppm> <srgb.icc> <out.jp2> <out.ref.ppm>
"""
import struct
import subprocess
import sys


def boxes(data, pos, end):
    while pos < end:
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        yield pos, length, kind
        pos += length


def main():
    src, icc_path, ppm, srgb, dst, ref = sys.argv[1:7]
    data = open(src, 'rb').read()
    icc = open(icc_path, 'rb').read()
    out = bytearray()
    for pos, length, kind in boxes(data, 0, len(data)):
        if kind != b'jp2h':
            out += data[pos:pos + length]
            continue
        body = bytearray()
        for p, l, k in boxes(data, pos + 8, pos + length):
            if k == b'colr':
                payload = bytes([2, 0, 0]) + icc
                body += struct.pack('>I4s', 8 + len(payload), b'colr') + payload
            else:
                body += data[p:p + l]
        out += struct.pack('>I4s', 8 + len(body), b'jp2h') + body
    open(dst, 'wb').write(bytes(out))
    # Reference: every pixel through the profile to sRGB (relative colorimetric), rounded.
    img = open(ppm, 'rb').read()
    fields = img.split(maxsplit=4)
    w, h = int(fields[1]), int(fields[2])
    px = fields[4][:w * h * 3]
    lines = '\n'.join('%d %d %d' % tuple(px[i:i + 3]) for i in range(0, len(px), 3)) + '\n'
    res = subprocess.run(['transicc', '-i', icc_path, '-o', srgb, '-t', '1', '-n'], input=lines,
                         capture_output=True, text=True, check=True).stdout.split()
    vals = bytes(max(0, min(255, int(round(float(v))))) for v in res[-w * h * 3:])
    open(ref, 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + vals)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Filter-chain fixtures made with outside encoders (python3 zlib, base64, binascii; libtiff's LZW).

Each chain <name>.in holds the stream bytes, <name>.out the data after every filter.
"""
import base64
import binascii
import os
import random
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'codec'))
import faxtiff  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rnd = random.Random(2024)
raw = bytes((i * 7 + (i // 50) * 13) & 255 for i in range(3000)) + b'BT (text) Tj ET\n' * 40


def put(name, coded, decoded):
    open(os.path.join(out, name + '.in'), 'wb').write(coded)
    open(os.path.join(out, name + '.out'), 'wb').write(decoded)


def a85(data):
    return base64.a85encode(data, adobe=True, wrapcol=72)[2:]


def png_up(data, columns):
    rows = [data[i:i + columns] for i in range(0, len(data), columns)]
    res = bytearray()
    prev = bytes(columns)
    for r in rows:
        res.append(2)
        res += bytes((r[i] - prev[i]) & 255 for i in range(len(r)))
        prev = r
    return bytes(res)


def rl_literals(data):
    # Literal runs only, and the end-of-data byte.
    res = bytearray()
    for i in range(0, len(data), 128):
        chunk = data[i:i + 128]
        res.append(len(chunk) - 1)
        res += chunk
    return bytes(res + b'\x80')


def tiff_lzw(data):
    import struct
    tmp = os.path.join(out, 'tmp')
    os.makedirs(tmp, exist_ok=True)
    src, dst = os.path.join(tmp, 'in.tif'), os.path.join(tmp, 'out.tif')
    faxtiff.write_tiff  # noqa
    entries = [(256, 4, 1, len(data)), (257, 4, 1, 1), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8 + 2 + 12 * 9 + 4), (277, 3, 1, 1), (278, 4, 1, 1), (279, 4, 1, len(data))]
    blob = bytearray(b'II*\x00' + struct.pack('<IH', 8, len(entries)))
    for t, y, c, v in entries:
        blob += struct.pack('<HHIHH', t, y, c, v, 0) if y == 3 else struct.pack('<HHII', t, y, c, v)
    blob += struct.pack('<I', 0) + data
    open(src, 'wb').write(blob)
    subprocess.run(['tiffcp', '-c', 'lzw', src, dst], check=True)
    return faxtiff.read_strips(dst)


# [/ASCII85Decode /FlateDecode]
put('chain_a85_flate', a85(zlib.compress(raw)), raw)
# [/ASCIIHexDecode /ASCII85Decode /FlateDecode], DecodeParms [null null <</Predictor 12 /Columns 10>>]
put('chain_hex_a85_flate', binascii.hexlify(a85(zlib.compress(png_up(raw, 10)))) + b'>', raw)
# [/A85 /LZW /RL]
put('chain_a85_lzw_rl', a85(tiff_lzw(rl_literals(raw))), raw)
open(os.path.join(out, '.done'), 'w').close()

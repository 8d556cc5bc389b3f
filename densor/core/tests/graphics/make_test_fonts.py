#!/usr/bin/env python3
"""Writes small TrueType fonts (and one collection) with chosen family names, weights, slants and
code pages, for the font substitution tests. Each font has a .notdef glyph and a square for "A".

    make_test_fonts.py <output folder>
"""
import os
import struct
import sys

# OS/2 code-page bits: 0 Latin 1, 1 Latin 2 (charset 238), 17 Japanese (charset 128).
FONTS = [
    # file, family, style, weight, italic, code-page bits
    ("dtsans.ttf", "Densor Test Sans", "Regular", 400, False, [0, 1]),
    ("dtsansb.ttf", "Densor Test Sans", "Bold", 700, False, [0, 1]),
    ("dtserif.ttf", "Densor Test Serif", "Italic", 400, True, [0]),
    ("dmincho.ttf", "Densor Mincho", "Regular", 400, False, [0, 17]),
]
# Written beside the folder of the others (make_test_fonts.py's output folder's parent, in late/):
# a test adds it while it runs, after the installed faces have been listed.
LATE = ("dlate.ttf", "Densor Late Sans", "Regular", 400, False, [0])
COLLECTION = ("dpair.ttc", [("Densor Pair A", "Regular", 400, False, [0]),
                            ("Densor Pair B", "Regular", 400, False, [0])])


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def name_table(family, style):
    full = family if style == "Regular" else family + " " + style
    ps = (family + "-" + style).replace(" ", "")
    names = {1: family, 2: style, 4: full, 6: ps}
    records, strings = [], b""
    for platform, enc, lang, encode in ((1, 0, 0, lambda s: s.encode("ascii")),
                                        (3, 1, 0x409, lambda s: s.encode("utf-16-be"))):
        for nid, text in sorted(names.items()):
            data = encode(text)
            records.append(struct.pack(">6H", platform, enc, lang, nid, len(data), len(strings)))
            strings += data
    return struct.pack(">3H", 0, len(records), 6 + 12 * len(records)) + b"".join(records) + strings


def font_tables(family, style, weight, italic, bits):
    bold = weight >= 700
    mac_style = (1 if bold else 0) | (2 if italic else 0)
    fs_sel = (1 if italic else 0) | (0x20 if bold else 0) | (0x40 if not bold and not italic else 0)
    # Glyph 1: a square (one contour of four on-curve points).
    square = struct.pack(">hhhhh", 1, 100, 0, 600, 500) + struct.pack(">H", 3) + struct.pack(">H", 0)
    square += bytes([1, 1, 1, 1])
    square += struct.pack(">4h", 100, 500, 0, -500) + struct.pack(">4h", 0, 0, 500, 0)
    square += b"\0" * (-len(square) % 4)
    glyf = square
    loca = struct.pack(">3H", 0, 0, len(square) // 2)
    cp1 = sum(1 << b for b in bits)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, 500, weight, 5, 0, 100, 100, 0, 0, 100, 100, 0, 0, 50, 250, 0)
    os2 += b"\0" * 10  # panose
    os2 += struct.pack(">4I", 1, 0, 0, 0)  # unicode ranges
    os2 += b"TEST" + struct.pack(">HHH", fs_sel, 0x20, 0x41)
    os2 += struct.pack(">hhhHH", 800, -200, 0, 800, 200)
    os2 += struct.pack(">II", cp1, 0)
    # cmap: format 4, 'A' -> glyph 1.
    seg = [(0x41, 0x41, 1 - 0x41), (0xFFFF, 0xFFFF, 1)]
    n = len(seg)
    sub = struct.pack(">7H", 4, 16 + 8 * n, 0, 2 * n, 4, 1, 0)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in seg) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in seg)
    sub += b"".join(struct.pack(">h", ((d + 0x8000) & 0xFFFF) - 0x8000) for _, _, d in seg)
    sub += b"\0" * (2 * n)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                       0, -200, 600, 800, mac_style, 8, 2, 0, 0)
    hhea = struct.pack(">I3hH3h3h5hhH", 0x10000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0,
                       0, 0, 0, 0, 0, 0, 2)
    hmtx = struct.pack(">HhHh", 500, 0, 600, 100)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    post = struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0)
    return {b"OS/2": os2, b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea,
            b"hmtx": hmtx, b"loca": loca, b"maxp": maxp, b"name": name_table(family, style),
            b"post": post}


def font_bytes(tables, base):
    """The table directory at offset base, then the tables; returns (directory, body)."""
    tags = sorted(tables)
    n = len(tags)
    entry = 1 << (n.bit_length() - 1)
    directory = struct.pack(">IHHHH", 0x10000, n, entry * 16, entry.bit_length() - 1, n * 16 - entry * 16)
    offset = base + len(directory) + 16 * n
    records, body = b"", b""
    for tag in tags:
        data = tables[tag]
        records += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return directory + records, body


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for fname, family, style, weight, italic, bits in FONTS:
        d, body = font_bytes(font_tables(family, style, weight, italic, bits), 0)
        with open(os.path.join(out, fname), "wb") as f:
            f.write(d + body)
    late = os.path.join(os.path.dirname(os.path.abspath(out)), "late")
    os.makedirs(late, exist_ok=True)
    fname, family, style, weight, italic, bits = LATE
    d, body = font_bytes(font_tables(family, style, weight, italic, bits), 0)
    with open(os.path.join(late, fname), "wb") as f:
        f.write(d + body)
    fname, faces = COLLECTION
    header_size = 12 + 4 * len(faces)
    blobs, offsets, pos = [], [], header_size
    for family, style, weight, italic, bits in faces:
        d, body = font_bytes(font_tables(family, style, weight, italic, bits), pos)
        offsets.append(pos)
        blobs.append(d + body)
        pos += len(d) + len(body)
    with open(os.path.join(out, fname), "wb") as f:
        f.write(b"ttcf" + struct.pack(">IIH", 0x10000, len(faces), 0)[:8])
        f.write(b"".join(struct.pack(">I", o) for o in offsets))
        f.write(b"".join(blobs))


main()

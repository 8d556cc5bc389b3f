#!/usr/bin/env python3
"""Writes small TrueType fonts with chosen names for the font manager's tests:

    make_fonts.py <output folder>

Each font has three glyphs (.notdef, space, a box for "A"), the family and PostScript names of
its row below (Windows platform, English; the PostScript name also in Macintosh form), and
code-page bits that decide the character sets Windows lists it under: 0 Latin (1252), 17 Japanese (932), 18 Simplified Chinese (936).
"""
import struct
import sys
from pathlib import Path

# file, family, PostScript name, code-page bits
FONTS = [
    ("simsun.ttf", "\u5b8b\u4f53", "SimSun", [18]),
    ("times.ttf", "Times New Roman", "TimesNewRomanPSMT", [0]),
    ("arial.ttf", "Arial", "ArialMT", [0]),
    ("courier.ttf", "Courier New", "CourierNewPSMT", [0]),
    ("calibri.ttf", "Calibri", "Calibri", [0]),
    ("msgothic.ttf", "MS Gothic", "MS-Gothic", [17]),
]


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def glyph_box(x0, y0, x1, y1):
    # One contour of four on-curve points, coordinates as 16-bit deltas.
    points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    data = struct.pack(">hhhhh", 1, x0, y0, x1, y1) + struct.pack(">H", 3) + struct.pack(">H", 0)
    data += bytes([1, 1, 1, 1])  # on curve, long x and y
    xs = ys = b""
    px = py = 0
    for x, y in points:
        xs += struct.pack(">h", x - px)
        ys += struct.pack(">h", y - py)
        px, py = x, y
    return data + xs + ys


def name_table(family, postscript):
    records = [(1, family), (2, "Regular"), (3, family + " Regular"), (4, family), (6, postscript)]
    strings = b""
    body = b""
    # Like installed fonts, the PostScript name is also given in the Macintosh form (Roman, bytes).
    entries = [(1, 0, 0, 6, postscript.encode("ascii"))]
    entries += [(3, 1, 0x409, name_id, text.encode("utf-16-be")) for name_id, text in records]
    for platform, encoding, language, name_id, encoded in entries:
        body += struct.pack(">HHHHHH", platform, encoding, language, name_id, len(encoded), len(strings))
        strings += encoded
    header = struct.pack(">HHH", 0, len(entries), 6 + 12 * len(entries))
    return header + body + strings


def font(family, postscript, codepages):
    glyphs = [glyph_box(50, 0, 450, 700), b"", glyph_box(100, 0, 500, 700)]
    glyf = b""
    loca = []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf))
    cp1 = 0
    for bit in codepages:
        cp1 |= 1 << bit
    tables = {
        b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0, 0, 0,
                             600, 800, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0,
                             3),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": struct.pack(">HhHhHh", 500, 50, 300, 0, 600, 100),
        b"loca": b"".join(struct.pack(">H", off // 2) for off in loca),
        b"glyf": glyf,
        # Format 4: space -> 1, "A" -> 2, and the closing segment.
        b"cmap": struct.pack(">HHHHI", 0, 1, 3, 1, 12)
        + struct.pack(">HHHHHHH", 4, 16 + 8 * 3, 0, 6, 4, 1, 2)
        + struct.pack(">HHH", 0x20, 0x41, 0xFFFF) + struct.pack(">H", 0)
        + struct.pack(">HHH", 0x20, 0x41, 0xFFFF)
        + struct.pack(">hhh", 1 - 0x20, 2 - 0x41, 1)
        + struct.pack(">HHH", 0, 0, 0),
        b"name": name_table(family, postscript),
        b"OS/2": struct.pack(">HhHHHhhhhhhhhhhh", 3, 500, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0, 480, 50, 300, 0)
        + bytes(10)  # panose
        + struct.pack(">IIII", 1, 0, 0, 0)
        + b"TEST"
        + struct.pack(">HHHhhhHH", 0x40, 0x20, 0x41, 800, -200, 0, 800, 200)
        + struct.pack(">II", cp1, 0)
        + struct.pack(">hhHHH", 500, 700, 0, 0x20, 0),
        b"post": struct.pack(">IIhhIIIII", 0x30000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    tags = sorted(tables)
    count = len(tags)
    entry_selector = count.bit_length() - 1
    search_range = 16 * (1 << entry_selector)
    header = struct.pack(">IHHHH", 0x10000, count, search_range, entry_selector, count * 16 - search_range)
    offset = 12 + 16 * count
    directory = b""
    data = b""
    for tag in tags:
        body = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(body), offset + len(data), len(body))
        data += body + b"\0" * (-len(body) % 4)
    whole = bytearray(header + directory + data)
    head_offset = 12 + 16 * count + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[: tags.index(b"head")])
    struct.pack_into(">I", whole, head_offset + 8, (0xB1B0AFBA - checksum(bytes(whole))) & 0xFFFFFFFF)
    return bytes(whole)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for file, family, postscript, codepages in FONTS:
        (out / file).write_bytes(font(family, postscript, codepages))


if __name__ == "__main__":
    main()

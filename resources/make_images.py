#!/usr/bin/env python3
"""Writes the program's icon and its cursors (the hand tool's, the annotation tools') into the
folder given."""
import struct
import sys
from pathlib import Path

SIZE = 32


def bitmap_header(width, height, bits):
    # Icons and cursors store the image and its mask: twice the height.
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)


def one_image_file(kind, colors, field1, field2, image):
    """An icon (kind 1: planes, bit count) or cursor (kind 2: hotspot x, y) file of one image."""
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, colors, 0, field1, field2, len(image), 22)
    return struct.pack("<HHH", 0, kind, 1) + entry + image


def icon():
    """A red page with a white sheet and a folded corner, 32-bit with alpha."""
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            inside = 2 <= x < 30 and 2 <= y < 30
            sheet = 9 <= x < 23 and 7 <= y < 25 and not (x >= 18 and y < 12 and x - 18 > y - 7)
            if sheet:
                row += bytes((255, 255, 255, 255))
            elif inside:
                row += bytes((40, 40, 200, 255))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    pixels = b"".join(reversed(rows))  # bottom-up
    mask = bytes(4 * SIZE)  # alpha decides; the mask is all opaque
    return one_image_file(1, 0, 1, 32, bitmap_header(SIZE, SIZE, 32) + pixels + mask)


OPEN_HAND = """
........XX......
....XX.X..XXX...
...X..XX..X..X..
...X..XX..X..X.X
....X..X..X..XX.X
....X..X..X..X..X
..XX.X.......X..X
.X..XX..........X
.X...X.........X.
..X...........X..
...X..........X..
...X.........X...
....X........X...
.....X......X....
.....X......X....
"""

GRAB_HAND = """
................
................
................
.....XX.XX.XX...
....X..X..X..XX.
....X.........X.X
.....X..........X
....XX..........X
...X.X.........X.
..X...........X..
...X..........X..
...X.........X...
....X........X...
.....X......X....
.....X......X....
"""


ARROW = """
X...............
XX..............
X.X.............
X..X............
X...X...........
X....X..........
X.....X.........
X......X........
X.......X.......
X........X......
X.....XXXXX.....
X..X..X.........
X.X.X..X........
XX..X..X........
X....X..X.......
.....X..X.......
......XX........
"""

# An I-beam with a marker's tip beside it: text is marked where it is dragged.
MARKUP = """
XXX.XXX.........
...X............
...X............
...X.......XXX..
...X......X...X.
...X.....X...X..
...X....X...X...
...X...XXXXX....
...X...XXXX.....
...X............
...X............
XXX.XXX.........
"""

ERASER = """
......XXXXXXX...
.....X......XX..
....X......X.X..
...X......X..X..
..X......X..X...
.XXXXXXXX..X....
.X......X.X.....
.X......XX......
.XXXXXXXX.......
"""

# A cross with a small square: a shape is drawn where it is dragged.
SHAPE = """
.....X..........
.....X..........
.....X..........
.....X..........
.....X..........
XXXXX.XXXXX.....
.....X..........
.....X..........
.....X...XXXXX..
.....X...X...X..
.........X...X..
.........XXXXX..
"""

MOVE = """
.......X.......
......XXX......
.....X.X.X.....
.......X.......
...X...X...X...
..X....X....X..
.XXXXXXXXXXXXX.
..X....X....X..
...X...X...X...
.......X.......
.....X.X.X.....
......XXX......
.......X.......
"""

SIZE_NWSE = """
XXXXX......
XX.........
X.X........
X..X.......
X...X......
.....X.....
......X...X
.......X..X
........X.X
.........XX
......XXXXX
"""

SIZE_NESW = "\n".join(line[::-1] for line in SIZE_NWSE.strip("\n").split("\n"))

SIZE_NS = """
....X....
...XXX...
..X.X.X..
....X....
....X....
....X....
....X....
....X....
..X.X.X..
...XXX...
....X....
"""

SIZE_WE = "\n".join("".join(SIZE_NS.strip("\n").split("\n")[y][x] for y in range(11)) for x in range(9))

# A pencil, its tip at the lower left.
INK = """
..........XX....
.........X..X...
........X..X....
.......X..X.....
......X..X......
.....X..X.......
....X..X........
...X..X.........
..XX.X..........
..XXX...........
..X.............
"""

# The link tool's cross with a small chain link.
# The pointing hand over a link.
LINK_HAND = """
....XX..........
...X..X.........
...X..X.........
...X..XXX.......
...X..X..XXX....
...X..X..X..XX..
XX.X..X..X..X.X.
X.XX........X..X
X..X...........X
.X.............X
..X............X
..X...........X.
...X..........X.
....X........X..
....XXXXXXXXX...
"""


def cursor(art, hotspot):
    """Monochrome 32x32 cursor: 'X' black outline, the inside white, the rest transparent."""
    lines = [line for line in art.strip("\n").split("\n")]
    grid = [[" "] * SIZE for _ in range(SIZE)]
    for y, line in enumerate(lines):
        for x, ch in enumerate(line):
            if ch == "X":
                grid[y + 4][x + 4] = "X"
    # Fill the inside: a transparent cell enclosed between outline cells on its row becomes white.
    for y in range(SIZE):
        xs = [x for x in range(SIZE) if grid[y][x] == "X"]
        if len(xs) >= 2:
            for x in range(xs[0] + 1, xs[-1]):
                if grid[y][x] == " ":
                    grid[y][x] = "."
    xor_rows, and_rows = [], []
    for y in range(SIZE):
        xor_bits = and_bits = 0
        for x in range(SIZE):
            bit = 1 << (31 - x)
            if grid[y][x] == " ":
                and_bits |= bit
            elif grid[y][x] == ".":
                xor_bits |= bit
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = bitmap_header(SIZE, SIZE, 1) + palette + b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows))
    return one_image_file(2, 2, hotspot[0], hotspot[1], image)


# The content editor's cursors: a small black arrow over page objects, and a circle with a plus
# where "Add Text" makes a paragraph.
OBJECT_ARROW = """
X
XX
XXX
XXXX
XXXXX
XXXXXX
XXXXXXX
XXXX
XX.XX
X..XX
....XX
....XX
"""

ADD_TEXT = """
.....XXXXXX
...XX......XX
..X..........X
.X.....X......X
.X.....X......X
X......X.......X
X...XXXXXXX....X
X......X.......X
.X.....X......X
.X.....X......X
..X..........X
...XX......XX
.....XXXXXX
"""


def solid_cursor(art, hotspot):
    """Monochrome 32x32 cursor: 'X' black, '.' and the rest transparent."""
    lines = [line for line in art.strip("\n").split("\n")]
    xor_rows, and_rows = [], []
    for y in range(SIZE):
        and_bits = (1 << 32) - 1
        line = lines[y - 4] if 4 <= y < 4 + len(lines) else ""
        for x, ch in enumerate(line):
            if ch == "X":
                and_bits &= ~(1 << (31 - (x + 4)))
        xor_rows.append(struct.pack(">I", 0))
        and_rows.append(struct.pack(">I", and_bits))
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = bitmap_header(SIZE, SIZE, 1) + palette + b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows))
    return one_image_file(2, 2, hotspot[0], hotspot[1], image)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "Tolmark.ico").write_bytes(icon())
    (out / "hand_idle.cur").write_bytes(cursor(OPEN_HAND, (12, 12)))
    (out / "hand_grab.cur").write_bytes(cursor(GRAB_HAND, (12, 12)))
    (out / "object_arrow.cur").write_bytes(solid_cursor(OBJECT_ARROW, (4, 4)))
    (out / "add_text.cur").write_bytes(solid_cursor(ADD_TEXT, (11, 10)))
    (out / "annot_arrow.cur").write_bytes(cursor(ARROW, (4, 4)))
    (out / "annot_markup.cur").write_bytes(cursor(MARKUP, (7, 10)))
    (out / "annot_eraser.cur").write_bytes(cursor(ERASER, (8, 11)))
    (out / "annot_shape.cur").write_bytes(cursor(SHAPE, (9, 9)))
    (out / "annot_move.cur").write_bytes(cursor(MOVE, (11, 10)))
    (out / "annot_size_nwse.cur").write_bytes(cursor(SIZE_NWSE, (9, 9)))
    (out / "annot_size_nesw.cur").write_bytes(cursor(SIZE_NESW, (9, 9)))
    (out / "annot_size_ns.cur").write_bytes(cursor(SIZE_NS, (8, 9)))
    (out / "annot_size_we.cur").write_bytes(cursor(SIZE_WE, (9, 8)))
    (out / "annot_ink.cur").write_bytes(cursor(INK, (6, 14)))
    (out / "link_hand.cur").write_bytes(cursor(LINK_HAND, (9, 4)))


if __name__ == "__main__":
    main()

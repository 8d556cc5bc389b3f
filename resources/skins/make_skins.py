#!/usr/bin/env python3
"""Builds the skin folder from its text sources.

    make_skins.py <source folder> <output folder>

Every <name>.icon becomes <name>.pdf: a small vector PDF with one page per state (normal, hover,
checked, disabled). An icon source is plain text:

    size <width> <height>        the page size in points, first
    page                         starts the next page; the lines up to the next "page" are its
    <PDF content operators>      content stream, as written

Every <name>.raster becomes <name>.png, either from one line "gradient <width> <height> <top RRGGBB>
<bottom RRGGBB>" (a vertical gradient), or from "shapes <width> <height>" followed by shapes drawn in
order on a transparent picture, smoothed at their edges:

    rect <x0> <y0> <x1> <y1> <RRGGBB>          a filled rectangle
    disc <cx> <cy> <r> <RRGGBB>                a filled circle
    line <x0> <y0> <x1> <y1> <width> <RRGGBB>  a straight stroke with round ends
"""
import struct
import sys
import zlib
from pathlib import Path


def icon_pdf(text):
    width = height = None
    pages = []
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("size "):
            width, height = (float(v) for v in line.split()[1:3])
        elif line == "page":
            pages.append([])
        else:
            if not pages:
                raise ValueError("content before the first 'page'")
            pages[-1].append(line)
    if width is None or not pages:
        raise ValueError("an icon needs a size and at least one page")
    objects = []  # bodies, object n at index n - 1
    page_ids = [3 + 2 * i for i in range(len(pages))]
    objects.append(b"<< /Type /Catalog /Pages 2 0 R >>")
    kids = " ".join("%d 0 R" % p for p in page_ids)
    objects.append(("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(pages))).encode())
    for i, content in enumerate(pages):
        stream = ("\n".join(content) + "\n").encode()
        objects.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Resources << >> /Contents %d 0 R >>"
                        % (width, height, page_ids[i] + 1)).encode())
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream")
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for n, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def png(w, h, rows, alpha=False):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")


def colour(text):
    return [int(text[i:i + 2], 16) for i in (0, 2, 4)]


def shape_covers(shape, x, y):
    kind, v = shape
    if kind == "rect":
        return v[0] <= x < v[2] and v[1] <= y < v[3]
    if kind == "disc":
        return (x - v[0]) ** 2 + (y - v[1]) ** 2 <= v[2] ** 2
    x0, y0, x1, y1, width = v
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy or 1)))
    return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (width / 2.0) ** 2


def shapes_png(lines, w, h):
    shapes = []
    for line in lines:
        parts = line.split()
        if not parts or parts[0].startswith("#"):
            continue
        counts = {"rect": 4, "disc": 3, "line": 5}
        if parts[0] not in counts:
            raise ValueError("unknown shape " + parts[0])
        n = counts[parts[0]]
        shapes.append(((parts[0], [float(p) for p in parts[1:1 + n]]), colour(parts[1 + n])))
    samples = 4
    rows = bytearray()
    for y in range(h):
        rows += b"\x00"
        for x in range(w):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    px, py = x + (sx + 0.5) / samples, y + (sy + 0.5) / samples
                    hit = None
                    for shape, c in shapes:
                        if shape_covers(shape, px, py):
                            hit = c
                    if hit is not None:
                        r, g, b, a = r + hit[0], g + hit[1], b + hit[2], a + 1
            n = samples * samples
            rows += bytes([round(r / a) if a else 0, round(g / a) if a else 0, round(b / a) if a else 0, round(255 * a / n)])
    return png(w, h, rows, alpha=True)


def raster_png(text):
    lines = text.splitlines()
    first = lines[0].split()
    if first[0] == "shapes":
        return shapes_png(lines[1:], int(first[1]), int(first[2]))
    kind, w, h, top, bottom = first
    if kind != "gradient":
        raise ValueError("unknown raster kind " + kind)
    w, h = int(w), int(h)
    c0, c1 = colour(top), colour(bottom)
    rows = bytearray()
    for y in range(h):
        t = y / max(h - 1, 1)
        pixel = bytes(round(a + (b - a) * t) for a, b in zip(c0, c1))
        rows += b"\x00" + pixel * w
    return png(w, h, rows)


def main():
    src, dst = Path(sys.argv[1]), Path(sys.argv[2])
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src)
        if path.suffix == ".icon":
            data, target = icon_pdf(path.read_text()), dst / rel.with_suffix(".pdf")
        elif path.suffix == ".raster":
            data, target = raster_png(path.read_text()), dst / rel.with_suffix(".png")
        else:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)


if __name__ == "__main__":
    main()

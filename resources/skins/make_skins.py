#!/usr/bin/env python3
"""Builds the skin folder from its text sources.

    make_skins.py <source folder> <output folder>

Every <name>.icon becomes <name>.pdf: a small vector PDF with one page per state (normal, hover,
checked, disabled). An icon source is plain text:

    size <width> <height>        the page size in points, first
    page                         starts the next page; the lines up to the next "page" are its
    <PDF content operators>      content stream, as written

Every <name>.raster becomes <name>.png, from one line "gradient <width> <height> <top RRGGBB>
<bottom RRGGBB>": a vertical gradient.

Every <name>.picture becomes <name>.png with transparency, drawn anti-aliased from filled shapes
in pixel coordinates, later lines over earlier ones:

    size <width> <height>
    circle <cx> <cy> <r> <RRGGBB>
    polygon <RRGGBB> <x> <y> <x> <y> ...
    line <width> <RRGGBB> <x> <y> <x> <y> ...   a polyline of that width with round joints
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


def gradient_png(text):
    kind, w, h, top, bottom = text.split()
    if kind != "gradient":
        raise ValueError("unknown raster kind " + kind)
    w, h = int(w), int(h)
    c0 = [int(top[i:i + 2], 16) for i in (0, 2, 4)]
    c1 = [int(bottom[i:i + 2], 16) for i in (0, 2, 4)]
    rows = bytearray()
    for y in range(h):
        t = y / max(h - 1, 1)
        pixel = bytes(round(a + (b - a) * t) for a, b in zip(c0, c1))
        rows += b"\x00" + pixel * w
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")


def picture_png(text, samples=4):
    width = height = None
    shapes = []
    for raw in text.splitlines():
        words = raw.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "size":
            width, height = int(words[1]), int(words[2])
        elif words[0] in ("circle", "polygon", "line"):
            shapes.append(words)
        else:
            raise ValueError("unknown picture line " + raw)
    if width is None:
        raise ValueError("a picture needs a size")

    def colour(hex_text):
        return tuple(int(hex_text[i:i + 2], 16) for i in (0, 2, 4))

    def inside_polygon(points, x, y):
        hit = False
        for i in range(len(points)):
            (x0, y0), (x1, y1) = points[i], points[i - 1]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                hit = not hit
        return hit

    def near_segment(a, b, x, y, half):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= half * half

    def covers(shape, x, y):
        if shape[0] == "circle":
            cx, cy, r = (float(v) for v in shape[1:4])
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        if shape[0] == "polygon":
            values = [float(v) for v in shape[2:]]
            return inside_polygon(list(zip(values[0::2], values[1::2])), x, y)
        half = float(shape[1]) / 2
        values = [float(v) for v in shape[3:]]
        points = list(zip(values[0::2], values[1::2]))
        return any(near_segment(points[i], points[i + 1], x, y, half) for i in range(len(points) - 1))

    fills = [colour(sh[4] if sh[0] == "circle" else sh[1] if sh[0] == "polygon" else sh[2]) for sh in shapes]
    rows = bytearray()
    for py in range(height):
        rows += b"\x00"
        for px in range(width):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x, y = px + (sx + 0.5) / samples, py + (sy + 0.5) / samples
                    top = None
                    for i, shape in enumerate(shapes):
                        if covers(shape, x, y):
                            top = fills[i]
                    if top is not None:
                        r, g, b, a = r + top[0], g + top[1], b + top[2], a + 1
            n = samples * samples
            # Colours of the covered samples (not premultiplied), coverage as alpha.
            rows += bytes((round(r / a) if a else 0, round(g / a) if a else 0, round(b / a) if a else 0,
                           round(255 * a / n)))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")


def main():
    src, dst = Path(sys.argv[1]), Path(sys.argv[2])
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src)
        if path.suffix == ".icon":
            data, target = icon_pdf(path.read_text()), dst / rel.with_suffix(".pdf")
        elif path.suffix == ".raster":
            data, target = gradient_png(path.read_text()), dst / rel.with_suffix(".png")
        elif path.suffix == ".picture":
            data, target = picture_png(path.read_text()), dst / rel.with_suffix(".png")
        else:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)


if __name__ == "__main__":
    main()

"""Documents of the print tests, written by hand so that every page's size, rotation, content and
annotations are known:

- pages.pdf: eight pages of different sizes and orientations (A4, A4 landscape, Letter, a page
  turned by /Rotate 90, A5, a page with transparency), each with its number in large type, coloured
  blocks in its corners (so that a page turned or mirrored shows it), a line of text and a small
  colour image;
- annots.pdf: one page with annotations of several kinds, each with its own appearance: a square
  and a stamp that print, a note (never printed), a square without the Print flag and a form
  field;
- effects.pdf: one page of what a printer cannot take as plain drawing or easily loses: a clip by a
  path and one by text, an axial shading, a soft mask, a transparency group composited at half
  alpha, a blend mode, stroked text and a dashed pen;
- long.pdf: twelve full pages, for cancelling a print mid-way;
- mixed.pdf: a hundred pages of the sizes, turns and transparency of pages.pdf in turn, for the
  print benchmark;
- noprint.pdf (made by the caller with qpdf): pages.pdf encrypted without the print right.
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
from pdf_file import write_pdf  # noqa: E402


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def image_object():
    """A 16 x 16 colour image: red, green and blue ramps."""
    pixels = bytearray()
    for y in range(16):
        for x in range(16):
            pixels += bytes([x * 16, y * 16, 255 - x * 8])
    return stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                  b"/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes(pixels)))


def page_content(number, width, height, transparent=False):
    w, h = width, height
    ops = []
    # Corner blocks: red top left, green top right, blue bottom left, black bottom right (larger).
    ops.append(b"1 0 0 rg 20 %d 90 60 re f" % (h - 80))
    ops.append(b"0 0.7 0 rg %d %d 60 60 re f" % (w - 80, h - 80))
    ops.append(b"0 0 1 rg 20 20 60 90 re f")
    ops.append(b"0 0 0 rg %d 20 100 40 re f" % (w - 120))
    # A frame a little inside the page's edge.
    ops.append(b"0.3 0.3 0.3 RG 2 w 8 8 %d %d re S" % (w - 16, h - 16))
    # The page number, large.
    ops.append(b"BT /F1 %d Tf 0.1 0.1 0.4 rg %d %d Td (%d) Tj ET" % (int(min(w, h) * 0.4), int(w * 0.32),
                                                                    int(h * 0.42), number))
    ops.append(b"BT /F1 18 Tf 0 0 0 rg 110 %d Td (Page %d of the print tests) Tj ET" % (h - 60, number))
    ops.append(b"q 120 0 0 120 %d 140 cm /Im1 Do Q" % (w - 200))
    if transparent:
        ops.append(b"q /GS1 gs 1 0.5 0 rg 150 200 200 200 re f 0 0.5 1 rg 250 300 200 200 re f Q")
    return b"\n".join(ops)


def write_pages(path, specs):
    """specs: (width, height, rotate, transparent) per page."""
    n = len(specs)
    # 1 catalog, 2 pages, 3 font, 4 image, 5 graphics state, then two objects per page.
    objects = [None] * (5 + 2 * n)
    kids = b" ".join(b"%d 0 R" % (6 + 2 * i) for i in range(n))
    objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, n)
    objects[2] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objects[3] = image_object()
    objects[4] = b"<< /Type /ExtGState /ca 0.5 >>"
    for i, (w, h, rotate, transparent) in enumerate(specs):
        page, content = 6 + 2 * i, 7 + 2 * i
        rot = b" /Rotate %d" % rotate if rotate else b""
        # Only the pages that draw with transparency name the graphics state that has it.
        states = b" /ExtGState << /GS1 5 0 R >>" if transparent else b""
        objects[page - 1] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d]%s /Contents %d 0 R "
                             b"/Resources << /Font << /F1 3 0 R >> /XObject << /Im1 4 0 R >>%s >> >>"
                             % (w, h, rot, content, states))
        objects[content - 1] = stream(b"", page_content(i + 1, w, h, transparent))
    write_pdf(path, objects)


A4 = (595, 842)
A4L = (842, 595)
LETTER = (612, 792)
A5 = (420, 595)


def write_annots(path):
    w, h = A4
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    add(b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [12 0 R] >> >>")
    add(b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R 7 0 R 8 0 R 9 0 R 12 0 R] >>" % (w, h))
    add(stream(b"", b"BT /F1 24 Tf 0 0 0 rg 60 760 Td (Annotations) Tj ET\n0.8 0.8 0.8 rg 60 60 470 40 re f"))
    add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")

    def appearance(r, g, b, width, height):
        return stream(b"/Type /XObject /Subtype /Form /BBox [0 0 %d %d]" % (width, height),
                      b"%.2f %.2f %.2f rg 0 0 %d %d re f" % (r, g, b, width, height))

    # 6: a square that prints (red); 7: a note that never prints (yellow); 8: a square without the
    # Print flag (green); 9: a stamp that prints (blue).
    add(b"<< /Type /Annot /Subtype /Square /Rect [80 500 230 650] /F 4 /C [1 0 0] /AP << /N 10 0 R >> >>")
    add(b"<< /Type /Annot /Subtype /Text /Rect [300 600 340 640] /F 4 /Contents (note) /AP << /N 11 0 R >> >>")
    add(b"<< /Type /Annot /Subtype /Square /Rect [300 400 450 550] /F 0 /C [0 1 0] /AP << /N 13 0 R >> >>")
    add(b"<< /Type /Annot /Subtype /Stamp /Rect [80 250 230 400] /F 4 /AP << /N 14 0 R >> >>")
    add(appearance(1, 0, 0, 150, 150))
    add(appearance(1, 1, 0, 40, 40))
    # 12: a text field that prints (grey).
    add(b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /Rect [300 200 500 260] /F 4 "
        b"/P 3 0 R /AP << /N 15 0 R >> >>")
    add(appearance(0, 1, 0, 150, 150))
    add(appearance(0, 0, 1, 150, 150))
    add(appearance(0.5, 0.5, 0.5, 200, 60))
    write_pdf(path, objects)


def write_effects(path):
    w, h = A4
    ops = [
        # A triangle clip over a green square: only the triangle shows.
        b"q 60 600 m 240 600 l 150 780 l h W n 0 0.6 0 rg 40 580 220 220 re f Q",
        # Text as a clip over a red block: the letters show red.
        b"q BT 7 Tr /F1 96 Tf 300 640 Td (Clip) Tj ET 0.85 0 0 rg 290 620 280 120 re f Q",
        # An axial shading, red to blue, inside a rectangle.
        b"q 60 380 200 160 re W n /Sh1 sh Q",
        # Blue through a soft mask: opaque on the left half, half on the right.
        b"q /GS2 gs 0 0 1 rg 320 380 220 160 re f Q",
        # A group at half alpha: inside it green covers red opaquely, so the overlap is half green.
        b"q /GS1 gs /Fm1 Do Q",
        # Yellow multiplied onto cyan: green where they overlap.
        b"0 1 1 rg 320 150 150 160 re f q /GS3 gs 1 1 0 rg 400 190 150 160 re f Q",
        # A stencil mask painting dark red in a checkerboard.
        b"q 0.5 0 0 rg 200 0 0 70 320 755 cm /Im1 Do Q",
        # Stroked text and a thick dashed pen.
        b"BT 1 Tr 2 w 0 0 0.5 RG /F1 60 Tf 60 60 Td (Outlined) Tj ET",
        b"q 0.4 0.2 0 RG 10 w [30 15] 0 d 320 100 m 560 100 l S Q",
    ]
    mask_group = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                        b"/Group << /S /Transparency /CS /DeviceGray >>",
                        b"1 g 320 380 110 160 re f 0.5 g 430 380 110 160 re f")
    group = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Group << /S /Transparency >>",
                   b"1 0 0 rg 60 150 140 160 re f 0 0.7 0 rg 130 190 140 160 re f")
    stencil = stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 64 /ImageMask true /BitsPerComponent 1",
                     bytes((0x00 if (y // 8) % 2 else 0xFF) ^ 0xF0 for y in range(64) for _ in range(8)))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources << "
        b"/Font << /F1 5 0 R >> /Shading << /Sh1 6 0 R >> /XObject << /Fm1 7 0 R /Im1 12 0 R >> "
        b"/ExtGState << /GS1 8 0 R /GS2 9 0 R /GS3 10 0 R >> >> >>" % (w, h),
        stream(b"", b"\n".join(ops)),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 260 0] /Extend [true true] "
        b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
        group,
        b"<< /Type /ExtGState /ca 0.5 /CA 0.5 >>",
        b"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 11 0 R >> >>",
        b"<< /Type /ExtGState /BM /Multiply >>",
        mask_group,
        stencil,
    ]
    write_pdf(path, objects)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_pages(os.path.join(out, "pages.pdf"),
                [(A4[0], A4[1], 0, False), (A4[0], A4[1], 0, False), (A4L[0], A4L[1], 0, False),
                 (LETTER[0], LETTER[1], 0, False), (A4[0], A4[1], 90, False), (A5[0], A5[1], 0, False),
                 (A4[0], A4[1], 0, True), (A4[0], A4[1], 0, False)])
    write_pages(os.path.join(out, "long.pdf"), [(A4[0], A4[1], 0, i % 3 == 2) for i in range(12)])
    write_annots(os.path.join(out, "annots.pdf"))
    write_effects(os.path.join(out, "effects.pdf"))
    kinds = [(A4[0], A4[1], 0, False), (A4L[0], A4L[1], 0, False), (LETTER[0], LETTER[1], 0, False),
             (A4[0], A4[1], 90, False), (A5[0], A5[1], 0, False), (A4[0], A4[1], 0, True)]
    write_pages(os.path.join(out, "mixed.pdf"), [kinds[i % len(kinds)] for i in range(100)])


if __name__ == "__main__":
    main()

"""Pages on which writing back with no net change must keep every operator's state, each written as
the kind of file that showed the fault does it:

  rule-state-form.pdf   a rule's width, cap, dash and grey set inside q ... Q, then a form that strokes
                        and fills without setting its own
  pound-names.pdf       two images named with # escapes (/Im#231 and /A#20B)
  mixed-codes.pdf       a CID font whose CMap reads the space as the one-byte code <20> and every
                        other character as a two-byte code
  gs-font.pdf           the font set by an extended state's /Font (Courier) after a Tf of Helvetica
  form-resources.pdf    forms without resources, and with only some, that use the page's fonts and
                        images, which the page's own content does not name
  split-streams.pdf     content split over three streams: inside a string, and between an operator's
                        operands and the operator

Pages whose content the core stops reading part way (an operator it cannot read, operands no operator
takes), while other readers read on and draw what follows:

  stop-in-text.pdf      an unreadable operator inside a text object, after a line the core reads
  stop-after-shapes.pdf a filled box and an image the core reads, then an unreadable operator, then a
                        box and a caption only other readers draw
  stop-in-marks.pdf     the unreadable operator inside a tagged sequence (BDC ... EMC) around text
  open-dict.pdf         a box, then a dictionary operand never closed, over two streams
  stop-in-clip.pdf      the unreadable operator inside a clip that a picture placed low on the page
                        lies outside of

Content the core reads on past something it cannot close for certain, or stops in a text object with
a path begun and not painted:

  inline-no-end.pdf     a line, then an inline image (Flate) whose data the content ends in: no EI
  inline-short.pdf      an inline image with 12 of the 16 bytes its size needs, then EI and more
                        content (every reader takes that content as image data)
  dict-never-closed.pdf a line, then a dictionary operand never closed and a line after it (poppler
                        takes the rest into the dictionary; the core and MuPDF draw the line)
  path-in-text.pdf      a path begun inside a text object and never painted, then an unreadable word
  path-in-text-drawn.pdf the same with a line of text drawn after the path's start

    make-pages.py <output folder>
"""
import os
import sys
import zlib

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "edit"))
import pdf_file  # noqa: E402
from subset_face import subset_face  # noqa: E402

HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
COURIER = b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"


def page_file(path, contents, resources, extra, fonts=b""):
    """A one-page file: 1 catalog, 2 pages, 3 page, 4 Helvetica (F1; fonts: further entries of the
    font resources), then the extra objects (5, ...), then the content streams (one, or a list)."""
    streams = contents if isinstance(contents, list) else [contents]
    first = 5 + len(extra)
    refs = b" ".join(b"%d 0 R" % (first + k) for k in range(len(streams)))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [%s] "
               b"/Resources << /Font << /F1 4 0 R %s >> %s >> >>" % (refs, fonts, resources), HELVETICA]
    objects += list(extra)
    objects += [pdf_file.stream_object(b"", s) for s in streams]
    pdf_file.write_pdf(path, objects)


def form(content, resources=None, bbox=b"0 0 300 250", extra=b""):
    res = b"" if resources is None else b"/Resources << %s >>" % resources
    return pdf_file.stream_object(b"/Type /XObject /Subtype /Form /BBox [%s] %s %s" % (bbox, res, extra), content)


def image(w, h, rgb):
    pixels = b"".join(bytes(rgb(x, y)) for y in range(h) for x in range(w))
    return pdf_file.stream_object(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                                  b"/BitsPerComponent 8" % (w, h), pixels)


def stripes(x, y):
    return (200, 40, 40) if (x // 4) % 2 else (250, 220, 60)


def checks(x, y):
    return (30, 60, 200) if (x // 4 + y // 4) % 2 else (240, 240, 240)


def caption(x, y, text, size=12, font=b"/F1"):
    return b"BT %s %d Tf %d %d Td (%s) Tj ET\n" % (font, size, x, y, text)


def main(out):
    os.makedirs(out, exist_ok=True)

    # Figure 2 of a two-column paper: the rule above it is drawn in a q ... Q of its own; the figure
    # sets no width, cap, dash or colour, so it draws with the defaults.
    figure = form(b"0 0 m 200 200 l S 60 0 m 260 200 l S 20 150 60 30 re f 150 20 m 200 60 l 250 20 l b")
    page_file(os.path.join(out, "rule-state-form.pdf"),
              b"q 1 J [6 3] 0 d 1 j 4 w 3 M /DeviceGray CS 0.6 SCN /DeviceGray cs 0.6 scn "
              b"72 700 m 540 700 l S 72 690 468 4 re f Q\n"
              b"q 1 0 0 1 72 400 cm /Fig Do Q\n" + caption(72, 380, b"Figure 2: drawn with its own state"),
              b"/XObject << /Fig 5 0 R >>", [figure])

    # Images whose names hold bytes written with # escapes: "Im#231" is "Im#1", "A#20B" is "A B".
    page_file(os.path.join(out, "pound-names.pdf"),
              b"q 200 0 0 150 72 500 cm /Im#231 Do Q q 200 0 0 150 320 500 cm /A#20B Do Q\n" +
              caption(72, 480, b"Two pictures named with escapes"),
              b"/XObject << /Im#231 5 0 R /A#20B 6 0 R >>", [image(32, 24, stripes), image(32, 24, checks)])

    # A CID font whose CMap mixes code lengths as a word processor's does: the space the one-byte
    # code <20>, every other character a two-byte code <0000>-<19FF> (its Unicode value). <0020>
    # is another code: the CID the CMap gives it, none here (the missing glyph).
    text = "Mixed codes: one byte and two, caf\u00e9 na\u00efve"
    font, program = subset_face("DejaVuSans.ttf", text + " ")
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    gid = {ch: order.index(cmap[ord(ch)]) for ch in set(text)}
    chars = b"".join(b"<%s> %d\n" % (b"20" if ch == " " else b"%04X" % ord(ch), g) for ch, g in sorted(gid.items()))
    cmap_data = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
                 b"/CMapName /Adobe-Identity-UCS def /CMapType 0 def /WMode 0 def\n"
                 b"2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange\n"
                 b"%d begincidchar\n%sendcidchar\n"
                 b"endcmap CMapName currentdict /CMap defineresource pop end end\n") % (len(gid), chars)
    uni = b"".join(b"<%s> <%04X>\n" % (b"20" if ch == " " else b"%04X" % ord(ch), ord(ch)) for ch in sorted(gid))
    tounicode = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 b"/CMapName /Mixed-UCS def /CMapType 2 def\n"
                 b"2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange\n"
                 b"%d beginbfchar\n%sendbfchar\n"
                 b"endcmap CMapName currentdict /CMap defineresource pop end end\n") % (len(gid), uni)
    scale = 1000.0 / font["head"].unitsPerEm
    widths = b" ".join(b"%d [%d]" % (g, round(font["hmtx"][order[g]][0] * scale)) for g in sorted(set(gid.values())))
    codes = b"".join(b"20" if ch == " " else b"%04X" % ord(ch) for ch in text)
    page_file(os.path.join(out, "mixed-codes.pdf"),
              b"BT /M 18 Tf 72 700 Td <" + codes + b"> Tj 0 -30 Td [<" + codes[:22] + b"> -300 <" + codes[22:] +
              b">] TJ ET\n",
              b"",
              [pdf_file.stream_object(b"/Type /CMap /CMapName /Adobe-Identity-UCS "
                                      b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>",
                                      cmap_data),
               pdf_file.stream_object(b"", tounicode),
               pdf_file.stream_object(b"/Length1 %d" % len(program), program),
               b"<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding 5 0 R /ToUnicode 6 0 R "
               b"/DescendantFonts [9 0 R] >>",
               b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans /CIDToGIDMap /Identity "
               b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 10 0 R "
               b"/DW 600 /W [" + widths + b"] >>",
               b"<< /Type /FontDescriptor /FontName /AAAAAA+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
               b"/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>"],
              fonts=b"/M 8 0 R")

    # The font comes from the extended state, after a Tf of another: Courier, not Helvetica.
    page_file(os.path.join(out, "gs-font.pdf"),
              b"/F1 12 Tf /GS1 gs BT 72 700 Td (Set by the graphics state: Courier) Tj ET\n"
              b"72 690 m 400 690 l S\n",
              b"/ExtGState << /GS1 5 0 R >>", [b"<< /Type /ExtGState /Font [6 0 R 18] >>", COURIER])

    # Forms that name the page's fonts and images: FX1 without resources, FX2 with only an image of
    # its own, so that its font (Courier) and its other image come from the page; the page's own
    # content names neither.
    fx1 = form(b"BT /F1 14 Tf 10 60 Td (A form without resources) Tj ET q 80 0 0 40 10 10 cm /Im1 Do Q",
               bbox=b"0 0 300 100")
    fx2 = form(b"BT /F2 14 Tf 10 60 Td (A form with some) Tj ET q 80 0 0 40 10 10 cm /Im2 Do Q "
               b"q 80 0 0 40 100 10 cm /Im3 Do Q",
               resources=b"/XObject << /Im2 7 0 R >>", bbox=b"0 0 300 100")
    page_file(os.path.join(out, "form-resources.pdf"),
              b"q 1 0 0 1 72 600 cm /FX1 Do Q q 1 0 0 1 72 450 cm /FX2 Do Q\n",
              b"/XObject << /FX1 5 0 R /FX2 6 0 R /Im1 8 0 R /Im3 9 0 R >>",
              [fx1, fx2, image(16, 8, checks), image(16, 8, stripes), image(16, 8, lambda x, y: (40, 160, 60)), COURIER],
              fonts=b"/F2 10 0 R")

    # Content split over three streams: inside a string (which poppler reads on into the next
    # stream), and between an operator's operands and the operator.
    page_file(os.path.join(out, "split-streams.pdf"),
              [b"q 0 0 0.8 rg BT /F1 24 Tf 72 700 Td (Pot", b"ato) Tj 0 -40", b"Td (Tomato) Tj ET Q 72 640 m 300 640 l S\n"],
              b"", [])

    # Content the core stops reading: what comes after the operator it cannot read (or the operands
    # no operator takes) draws nothing in its view, and is drawn by poppler and MuPDF.
    page_file(os.path.join(out, "stop-in-text.pdf"),
              b"q 0.9 0.8 0.2 rg 72 600 300 80 re f Q\n"
              b"BT /F1 24 Tf 72 520 Td (Read by the core) Tj\nundefined 18 Tf\n0 -40 Td (Read by others) Tj ET\n"
              b"q 0.2 0.4 0.9 rg 72 300 200 80 re f Q\n",
              b"", [])
    page_file(os.path.join(out, "stop-after-shapes.pdf"),
              b"q 0.8 0.1 0.1 rg 72 620 200 100 re f Q\nq 160 0 0 100 320 620 cm /Im1 Do Q\nabc\n"
              b"q 0.1 0.6 0.1 rg 72 400 200 100 re f Q\n" + caption(72, 380, b"Drawn after the unreadable operator"),
              b"/XObject << /Im1 5 0 R >>", [image(32, 20, stripes)])
    page_file(os.path.join(out, "stop-in-marks.pdf"),
              b"/P << /MCID 0 >> BDC BT /F1 20 Tf 72 700 Td (A tagged line) Tj ET\nabc\n"
              b"BT /F1 20 Tf 72 660 Td (and one after it) Tj ET EMC\n"
              b"/Artifact BMC q 0.5 g 72 640 468 2 re f Q EMC\n",
              b"/Properties << >>", [])
    page_file(os.path.join(out, "open-dict.pdf"),
              [b"q 0.1 0.5 0.8 rg 72 600 200 100 re f Q\n/Tag << /Key ",
               b"(a string in a dictionary never closed) q 0.8 0.2 0.2 rg 300 600 200 100 re f Q\n"],
              b"", [])
    page_file(os.path.join(out, "stop-in-clip.pdf"),
              b"q 300 400 200 200 re W n 0.6 g 300 400 200 200 re f\n" + caption(310, 500, b"clipped") +
              b"abc\nq 0 0 1 rg 350 450 50 50 re f Q\nQ\n",
              b"", [])

    # The content ends inside an inline image: its dictionary, ID and its data, and no EI.
    page_file(os.path.join(out, "inline-no-end.pdf"),
              caption(72, 700, b"Potato", 24) + b"% the content ends inside an inline image\n"
              b"BI /CS /G /W 1 /H 1 /BPC 8 /F /Fl /DP << /Predictor 15 /Columns 1 >>\nID " +
              zlib.compress(b"\x00\x80"),
              b"", [])
    page_file(os.path.join(out, "inline-short.pdf"),
              caption(72, 700, b"Before", 20) + b"q 50 0 0 50 300 300 cm BI /W 4 /H 4 /CS /G /BPC 8 ID " +
              bytes(range(0, 120, 10)) + b" EI Q\n" + caption(72, 600, b"After", 20),
              b"", [])
    page_file(os.path.join(out, "dict-never-closed.pdf"),
              caption(72, 700, b"Before", 20) + b"<< /A 1 /B 2\n" + caption(72, 600, b"After", 20),
              b"", [])
    page_file(os.path.join(out, "path-in-text.pdf"),
              b"BT /F1 12 Tf 20 150 Td (Before) Tj 10 10 m 60 60 l ET potato BT /F1 12 Tf 20 100 Td (After) Tj ET\n",
              b"", [])
    page_file(os.path.join(out, "path-in-text-drawn.pdf"),
              b"BT /F1 12 Tf 20 150 Td (Before) Tj 10 10 m 60 60 l 0 -20 Td (Drawn after the path) Tj ET potato "
              b"BT /F1 12 Tf 20 100 Td (After) Tj ET\n",
              b"", [])


if __name__ == "__main__":
    main(sys.argv[1])

"""Pages whose fonts give no width to the codes the page does not use, as word processors write
them, and a heading in a bold subset without the letters typed or a space:

1. a paragraph in a TrueType font that is not embedded (TimesNewRomanPSMT, WinAnsiEncoding,
   /FirstChar 32 /LastChar 117), whose /Widths are 0 for every code the page does not use;
2. the same page shown turned by /Rotate 90;
3. the paragraph in a composite font (Identity-H) over an embedded program that keeps every letter,
   whose /W lists 0 for the glyphs the page does not use;
4. the same, its /W listing only the glyphs used (the others take /DW 1000);
5. a heading in an embedded bold subset holding only the heading's letters (no space: its words are
   placed apart), whose /Widths still give the space a width, over a line of the paragraph's font.

A second file, <output>.txt, lists for pages 3 and 4 the widths the embedded program gives the
capitals A to Z (thousandths of the size).

usage: make-widths.py <output pdf>"""
import io
import sys

sys.path.insert(0, __file__.rsplit("/", 4)[0] + "/testing")
from fontTools import subset  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402
from pdf_file import stream_object, write_pdf  # noqa: E402

FONTS = "/usr/share/fonts/truetype/dejavu/"
# Metrics of Times (the Word documents' Times New Roman has the same).
TIMES = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"

LINES = ["Colour management in this manual starts at the simplest case: one calls",
         "the functions that open the input profile and the output profile, then",
         "builds a transform that maps the colours of one to the other, and at last",
         "applies it to the image buffer one line after the other, until the end."]
FOOTER = "Page footer stands here"
HEADING = ["Colour", "Profiles"]
SIZE = 11


def program(file, text=None, retain=False):
    """The font program (a subset holding the text's glyphs when text is given), its glyph widths
    in thousandths and its character map (Unicode -> glyph number)."""
    font = TTFont(file if file.startswith("/") else FONTS + file)
    if text is not None:
        options = subset.Options()
        options.name_IDs = ["*"]
        options.notdef_outline = True
        options.retain_gids = retain
        options.drop_tables += ["FFTM"]
        sub = subset.Subsetter(options)
        sub.populate(unicodes=sorted(set(ord(c) for c in text)))
        sub.subset(font)
    data = io.BytesIO()
    font.save(data)
    units = font["head"].unitsPerEm
    widths = {font.getGlyphID(name): round(font["hmtx"][name][0] * 1000.0 / units) for name in font.getGlyphOrder()}
    cmap = {u: font.getGlyphID(name) for u, name in font.getBestCmap().items()}
    return data.getvalue(), widths, cmap


def literal(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def lines_content(show):
    out = []
    for k, line in enumerate(LINES):
        out.append("BT /F1 %d Tf 1 0 0 1 72 %g Tm %s ET" % (SIZE, 700 - 14 * k, show(line)))
    out.append("BT /F9 9 Tf 1 0 0 1 72 60 Tm %s Tj ET" % literal(FOOTER))
    return "\n".join(out).encode()


def main():
    used = set("".join(LINES))
    assert max(ord(c) for c in used | set(FOOTER)) <= 117
    # 1, 2: widths of Times for the codes used, 0 for the others up to LastChar 117.
    _, serif_widths, serif_cmap = program(TIMES)
    widths = " ".join(str(serif_widths[serif_cmap[c]]) if chr(c) in used | set(FOOTER) else "0"
                      for c in range(32, 118))
    times = ("<< /Type /Font /Subtype /TrueType /BaseFont /TimesNewRomanPSMT /FirstChar 32 /LastChar 117 "
             "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>" % widths).encode()
    times_descriptor = (b"<< /Type /FontDescriptor /FontName /TimesNewRomanPSMT /Flags 34 "
                        b"/FontBBox [-568 -216 2046 693] /ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 693 "
                        b"/AvgWidth 401 /MaxWidth 2614 /FontWeight 400 /XHeight 250 /StemV 42 >>")
    plain = lines_content(lambda line: "[%s] TJ" % literal(line))

    # 3, 4: a composite font over a program that keeps all of ASCII at its own glyph numbers.
    ascii_text = "".join(chr(c) for c in range(32, 127))
    data, sans_widths, sans_cmap = program("DejaVuSans.ttf", ascii_text, retain=True)
    gids = sorted({sans_cmap[ord(c)] for c in used})

    def hex_codes(line):
        return "<" + "".join("%04X" % sans_cmap[ord(c)] for c in line) + "> Tj"

    composite = lines_content(hex_codes)
    zeros = "0 [%s]" % " ".join(str(sans_widths[g]) if g in gids else "0" for g in range(max(sans_cmap.values()) + 1))
    listed = " ".join("%d [%d]" % (g, sans_widths[g]) for g in gids)
    to_unicode = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def "
                  "1 begincodespacerange <0000> <FFFF> endcodespacerange %d beginbfchar\n%s\nendbfchar endcmap "
                  "CMapName currentdict /CMap defineresource pop end end"
                  % (len(ascii_text), "\n".join("<%04X> <%04X>" % (sans_cmap[ord(c)], ord(c)) for c in ascii_text)))

    def type0(descendant):
        return ("<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
                "/DescendantFonts [%d 0 R] /ToUnicode 13 0 R >>" % descendant).encode()

    def cid_font(w):
        return ("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 12 0 R /DW 1000 /W [%s] "
                "/CIDToGIDMap /Identity >>" % w).encode()

    sans_descriptor = (b"<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                       b"/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 14 0 R >>")

    # 5: the heading's subset: its letters only; the widths of the whole face, the space's too.
    bold_data, _, bold_cmap = program("DejaVuSans-Bold.ttf", "".join(HEADING))
    assert 32 not in bold_cmap and not set("ZEBRA") & set(chr(u) for u in bold_cmap)
    _, bold_widths, bold_full_cmap = program("DejaVuSans-Bold.ttf")
    bold = ("<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAE+HeadingBold /FirstChar 32 /LastChar 126 "
            "/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 18 0 R >>"
            % " ".join(str(bold_widths[bold_full_cmap[c]]) for c in range(32, 127))).encode()
    bold_descriptor = (b"<< /Type /FontDescriptor /FontName /AAAAAE+HeadingBold /Flags 32 "
                       b"/FontBBox [-1069 -415 1975 1174] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 "
                       b"/StemV 120 /FontWeight 700 /FontFile2 19 0 R >>")
    heading = ("BT /F2 18 Tf 1 0 0 1 72 730 Tm [%s] TJ ET\n" % " -400 ".join(literal(w) for w in HEADING)).encode()

    def page(contents, fonts, extra=b""):
        return (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s /Contents %d 0 R "
                b"/Resources << /Font << %s /F9 5 0 R >> >> >>" % (extra, contents, fonts))

    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 7 0 R 8 0 R 15 0 R 16 0 R] /Count 5 >>",
        page(4, b"/F1 5 0 R"),                                # 3
        stream_object(b"", plain),                            # 4
        times,                                                # 5
        times_descriptor,                                     # 6
        page(4, b"/F1 5 0 R", b"/Rotate 90"),                 # 7
        page(9, b"/F1 10 0 R"),                               # 8
        stream_object(b"", composite),                        # 9
        type0(11),                                            # 10
        cid_font(zeros),                                      # 11
        sans_descriptor,                                      # 12
        stream_object(b"", to_unicode.encode()),              # 13
        stream_object(b"/Length1 %d" % len(data), data),      # 14
        page(9, b"/F1 21 0 R"),                               # 15
        page(20, b"/F1 5 0 R /F2 17 0 R"),                    # 16
        bold,                                                 # 17
        bold_descriptor,                                      # 18
        stream_object(b"/Length1 %d" % len(bold_data), bold_data),  # 19
        stream_object(b"", heading + plain),                  # 20
        type0(22),                                            # 21
        cid_font(listed),                                     # 22
    ]
    write_pdf(sys.argv[1], objects)
    with open(sys.argv[1] + ".txt", "w") as f:
        f.write(" ".join(str(sans_widths[sans_cmap[c]]) for c in range(ord("A"), ord("Z") + 1)) + "\n")


if __name__ == "__main__":
    main()

"""Pages whose composite fonts (Identity-H, glyph numbers as codes) carry no ToUnicode map, as
producers write Arabic, icon fonts or any subset: the characters are only in the embedded
program's own cmap, or nowhere.

Page 1: two lines of Latin running text, in a DejaVu Sans subset that keeps its cmap.
Page 2: two lines of Arabic, drawn right to left (each line's glyphs from the left), in a subset
that keeps its cmap.
Page 3: a row of weather pictures placed one by one, apart, in a subset without cmap or glyph names.
Each page has a footer line in Helvetica.

usage: make-unread.py <output pdf>"""
import sys

sys.path.insert(0, __file__.rsplit("/", 4)[0] + "/testing")
from pdf_file import stream_object, write_pdf  # noqa: E402
from subset_face import subset_face  # noqa: E402

LATIN = ["Words of a subset whose page gives no map", "of its codes to the characters they show."]
ARABIC = ["\u0643\u062a\u0628 \u0627\u0644\u0648\u0644\u062f \u0631\u0633\u0627\u0644\u0629",
          "\u0641\u064a \u0627\u0644\u0628\u064a\u062a"]
ICONS = "\u2600\u2601\u2602\u2603\u2604\u2605"


def no_cmap(font):
    del font["cmap"]
    font["post"].formatType = 3.0


class Face:
    def __init__(self, text, adjust=None):
        self.font, self.program = subset_face("DejaVuSans.ttf", text, adjust)
        self.units = self.font["head"].unitsPerEm
        self.hmtx = self.font["hmtx"]
        # The glyph of each character, read before the cmap goes.
        cmap = subset_face("DejaVuSans.ttf", text)[0].getBestCmap()
        self.glyph = {ch: self.font.getGlyphID(cmap[ord(ch)]) for ch in set(text)}

    def width(self, ch):
        return self.hmtx[self.font.getGlyphName(self.glyph[ch])][0] * 1000.0 / self.units

    def objects(self, first, name):
        widths = " ".join("%d [%d]" % (g, round(self.width(ch))) for ch, g in sorted(self.glyph.items()))
        return [
            b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H /DescendantFonts [%d 0 R] >>"
            % (name, first + 1),
            b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
            b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 /W [%s] "
            b"/CIDToGIDMap /Identity >>" % (name, first + 2, widths.encode()),
            b"<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
            b"/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>" % (name, first + 3),
            stream_object(b"/Length1 %d" % len(self.program), self.program),
        ]

    def hex(self, text):
        return b"<" + "".join("%04X" % self.glyph[ch] for ch in text).encode() + b">"


latin = Face("".join(LATIN))
arabic = Face("".join(ARABIC) + " ")
icons = Face(ICONS, no_cmap)
footer = b"BT /F1 9 Tf 1 0 0 1 72 60 Tm (Page footer stays put) Tj ET\n"

contents = [b"", b"", b""]
for k, line in enumerate(LATIN):
    contents[0] += b"BT /F2 14 Tf 1 0 0 1 72 %d Tm %s Tj ET\n" % (700 - 18 * k, latin.hex(line))
# Right to left, as producers write it: each line's glyphs in the order they stand from the left,
# the line ending at the right margin.
for k, line in enumerate(ARABIC):
    x = 480.0 - sum(arabic.width(ch) for ch in line) * 16 / 1000
    contents[1] += b"BT /F2 16 Tf 1 0 0 1 %.2f %d Tm %s Tj ET\n" % (x, 700 - 22 * k, arabic.hex(line[::-1]))
contents[2] += b"BT /F2 24 Tf "
for k, ch in enumerate(ICONS):
    contents[2] += b"1 0 0 1 %d 700 Tm %s Tj " % (90 + 70 * k, icons.hex(ch))
contents[2] += b"ET\n"

objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"]
faces = [(latin, b"ABCDEF+DejaVuSans"), (arabic, b"GHIJKL+DejaVuSans"), (icons, b"MNOPQR+WeatherIcons")]
# Objects: 3-5 pages, 6-8 contents, 9 Helvetica, then four per face.
for k in range(3):
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                   b"/Resources << /Font << /F1 9 0 R /F2 %d 0 R >> >> >>" % (6 + k, 10 + 4 * k))
for content in contents:
    objects.append(stream_object(b"", content + footer, compress=False))
objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
for k, (face, name) in enumerate(faces):
    objects += face.objects(10 + 4 * k, name)
write_pdf(sys.argv[1], objects)

"""Pages to type into, written object by object the way real documents are: text in TrueType
subsets (fontTools) holding only the glyphs the page shows, lines placed with kerning and justified
by positioning, words placed apart in a font without a space of its own, a picture drawn under graphics states of the page's own (a transfer function that
turns its red to cyan, overprint), numbers of more than six digits, a page number alone on a line at
the page's bottom edge, and paragraphs on pages shown turned by /Rotate 180 and 270.

usage: make-typing.py <output pdf>"""
import sys

sys.path.insert(0, __file__.rsplit("/", 4)[0] + "/testing")
from pdf_file import stream_object, write_pdf  # noqa: E402
from subset_face import subset_face  # noqa: E402

BODY = ("Guidance for editors: the quick brown fox jumps over the lazy dog while the old cat watches "
        "from the warm window sill of the house, and nobody says a single word about the weather, "
        "the garden or the long road that leads down to the river behind the village.")
HEADING = "Chapter heading"
NUMBER = "12"
TURNED = "Text on a turned page runs upright as the reader sees it and wraps over several lines here."
PLACED = "Spaced by placing its words"


class Face:
    """A TrueType subset holding the glyphs of the given text, as a simple font in WinAnsi codes."""

    def __init__(self, file, text, name, weight, flags, italic_angle=0):
        font, self.program = subset_face(file, text)
        self.units = font["head"].unitsPerEm
        self.cmap = font.getBestCmap()
        self.hmtx = font["hmtx"]
        self.name, self.weight, self.flags, self.italic_angle = name, weight, flags, italic_angle

    def width(self, ch):
        return self.hmtx[self.cmap[ord(ch)]][0] * 1000.0 / self.units

    def text_width(self, text, size):
        return sum(self.width(c) for c in text) * size / 1000.0

    def objects(self, first, first_char=32):
        """The font, its descriptor and its program, numbered from first; codes below first_char
        have no width (as TeX's fonts leave the space out)."""
        widths = " ".join("%d" % round(self.width(chr(c))) if c in self.cmap else "0" for c in range(first_char, 127))
        font = ("<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar %d /LastChar 126 /Widths [%s] "
                "/Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                % (self.name, first_char, widths, first + 1)).encode()
        descriptor = ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-1021 -463 1793 1232] "
                      "/ItalicAngle %g /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontWeight %d "
                      "/FontFile2 %d 0 R >>" % (self.name, self.flags, self.italic_angle, self.weight,
                                                first + 2)).encode()
        program = stream_object(b"/Length1 %d" % len(self.program), self.program)
        return [font, descriptor, program]


def literal(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def justified(face, size, text, width):
    """Greedy lines of at most width, each but the last spread to width by positioning between the
    words (as TeX writes them); kerning between two letter pairs as a font would have it."""
    words, lines, line = text.split(), [], []
    for w in words:
        if line and face.text_width(" ".join(line + [w]), size) > width:
            lines.append(line)
            line = []
        line.append(w)
    lines.append(line)
    out = []
    for k, line in enumerate(lines):
        natural = face.text_width("".join(line), size)
        gap = (width - natural) / max(1, len(line) - 1) if k + 1 < len(lines) else face.width(" ") * size / 1000
        parts = []
        for i, w in enumerate(line):
            pieces = w.replace("Wa", "W\0a").replace("Yo", "Y\0o").split("\0")
            parts.append(" -60 ".join(literal(p) for p in pieces))
            # The kerning moves what follows: the gap after the word makes up for it.
            kern = 60 * size / 1000 * (len(pieces) - 1)
            if i + 1 < len(line):
                parts.append("%.3f" % (-(gap + kern) * 1000 / size))
        out.append("[" + " ".join(parts) + "] TJ")
    return out


def main():
    body = Face("DejaVuSans.ttf", BODY + TURNED + NUMBER + PLACED, "AAAAAB+DejaVuSans", 400, 32)
    # A bold face whose name does not say so: its descriptor and its program do.
    heading = Face("DejaVuSans-Bold.ttf", HEADING, "AAAAAC+Heading", 700, 32)

    content = ["BT /F2 18 Tf 1 0 0 1 72 730 Tm %s Tj ET" % literal(HEADING)]
    content.append("BT /F1 10 Tf 12 TL 1 0 0 1 72 700 Tm")
    for i, line in enumerate(justified(body, 10, BODY, 250)):
        content.append(("" if i == 0 else "T* ") + line)
    content.append("ET")
    content.append("BT /F1 10 Tf 1 0 0 1 300 3 Tm %s Tj ET" % literal(NUMBER))
    # The same face without a space of its own: its words are placed apart.
    content.append("BT /F3 10 Tf 1 0 0 1 72 400 Tm [%s] TJ ET" % " -333 ".join(literal(w) for w in PLACED.split()))
    content.append("q /R14 gs /R7 gs q 126.59084 0 0 54.000004 400.3 600.123456 cm /Im1 Do Q Q")
    content.append("0 0 1 rg 400 500 60 40 re f")
    page1 = "\n".join(content).encode()

    def turned(matrix, down):
        lines = justified(body, 10, TURNED, 200)
        out = ["BT /F1 10 Tf"]
        x, y = matrix[4], matrix[5]
        for line in lines:
            out.append("%s %s %g %g Tm %s" % (" ".join("%g" % v for v in matrix[:4]), "", x, y, line))
            x, y = x + down[0] * 12, y + down[1] * 12
        out.append("ET 1 0 0 rg 50 50 20 20 re f")
        return "\n".join(out).encode()

    # Shown turned by 270: upright text runs down the page; the next line lies to its left.
    page2 = turned([0, -1, 1, 0, 500, 700], (-1, 0))
    # Shown upside down: upright text runs to the left; the next line lies above.
    page3 = turned([-1, 0, 0, -1, 540, 500], (0, 1))

    red = bytes([220, 20, 20] * 64)
    resources = "/Font << /F1 7 0 R /F2 10 0 R /F3 19 0 R >>"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 13 0 R 15 0 R] /Count 3 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << %s "
         "/ExtGState << /R14 5 0 R /R7 6 0 R >> /XObject << /Im1 17 0 R >> >> >>" % resources).encode(),
        stream_object(b"", page1),
        b"<< /Type /ExtGState /TR 18 0 R /SA true >>",
        b"<< /Type /ExtGState /OPM 1 /OP false /op false >>",
    ]
    objects += body.objects(7)
    objects += heading.objects(10)
    objects += [
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 270 /Contents 14 0 R /Resources << %s >> >>"
         % resources).encode(),
        stream_object(b"", page2),
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 180 /Contents 16 0 R /Resources << %s >> >>"
         % resources).encode(),
        stream_object(b"", page3),
        stream_object(b"/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      red),
        stream_object(b"/FunctionType 4 /Domain [0 1] /Range [0 1]", b"{1 exch sub}", compress=False),
    ]
    placed = body.objects(19, first_char=33)
    placed[0] = placed[0].replace(b"AAAAAB+", b"AAAAAD+")
    placed[1] = placed[1].replace(b"AAAAAB+", b"AAAAAD+")
    objects += placed
    write_pdf(sys.argv[1], objects)


if __name__ == "__main__":
    main()

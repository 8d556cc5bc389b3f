"""A page of paragraphs each in a TrueType subset of DejaVu Serif that lacks the capitals Z and E,
described as PDF printers built on Ghostscript 9 (PDF24, PDFCreator) describe a Windows font:
symbolic flags, no FontWeight, the OS/2 selection zeroed and the weight class 400 whatever the face,
the head's style bits kept, and a stem width (StemV) that says little (140 for a regular face).
Each paragraph's text holds "gnu" and ends in "go?".

usage: make-weights.py <output pdf>"""
import sys

sys.path.insert(0, __file__.rsplit("/", 4)[0] + "/testing")
from pdf_file import stream_object, write_pdf  # noqa: E402
from subset_face import subset_face  # noqa: E402

LINES = ["A gnu on the Rift plains rests in Baobab shade",
         "by day, and at night it wanders. Where will it go?"]

# Paragraph, face file, BaseFont, head style bits, descriptor Flags, StemV. Flags 4 is symbolic;
# 0x40004 adds ForceBold.
FACES = [
    ("Regular", "DejaVuSerif.ttf", "AAAAAA+TimesNewRoman", 0, 4, 140),
    ("Bold", "DejaVuSerif-Bold.ttf", "AAAAAB+TimesNewRoman,Bold", 1, 4, 138),
    ("Italic", "DejaVuSerif-Italic.ttf", "AAAAAC+TimesNewRoman,Italic", 2, 4, 95),
    # A regular face whose name says nothing, marked ForceBold with a wide stem.
    ("Plain", "DejaVuSerif.ttf", "AAAAAD+Body", 0, 0x40004, 160),
    # A bold face whose name says nothing and whose stem width is a regular one's: its head says bold.
    ("Heavy", "DejaVuSerif-Bold.ttf", "AAAAAE+Heading", 1, 4, 80),
]


def face_objects(first, file, name, mac_style, flags, stemv, text):
    def adjust(font):
        font["OS/2"].fsSelection = 0
        font["OS/2"].usWeightClass = 400
        font["head"].macStyle = mac_style

    font, program = subset_face(file, text, adjust)
    units = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    widths = " ".join("%d" % round(font["hmtx"][cmap[c]][0] * 1000.0 / units) if c in cmap else "0"
                      for c in range(32, 127))
    return [
        ("<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 /Widths [%s] "
         "/Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>" % (name, widths, first + 1)).encode(),
        ("<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-770 -347 2105 1109] /ItalicAngle 0 "
         "/Ascent 928 /Descent -236 /CapHeight 729 /StemV %d /FontFile2 %d 0 R >>"
         % (name, flags, stemv, first + 2)).encode(),
        stream_object(b"/Length1 %d" % len(program), program),
    ]


def main():
    text = "".join(LINES) + " "
    content, fonts, objects = [], [], []
    first = 5
    for k, (label, file, name, mac_style, flags, stemv) in enumerate(FACES):
        y = 720 - 80 * k
        content.append("BT /F%d 11 Tf 1 0 0 1 72 %d Tm (%s: %s) Tj 0 -15 Td (%s) Tj ET"
                       % (k + 1, y, label, LINES[0], LINES[1]))
        fonts.append("/F%d %d 0 R" % (k + 1, first + 3 * k))
        objects += face_objects(first + 3 * k, file, name, mac_style, flags, stemv, text + label + ":")
    head = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << %s >> >> >>"
         % " ".join(fonts)).encode(),
        stream_object(b"", "\n".join(content).encode()),
    ]
    write_pdf(sys.argv[1], head + objects)


if __name__ == "__main__":
    main()

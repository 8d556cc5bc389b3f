"""Font fixtures, written to the folder given:

- cmap_samples.txt: "<collection> <CMap name> <code hex> <CID>" for codes spread over every CMap
  the library builds in, read here from poppler-data's CMap text (parents included, later
  entries winning) independently of the library's own table generator;
- cid2unicode_samples.txt: "<collection> <CID> <Unicode hex>" for CIDs spread over each collection,
  by inverting Adobe's Unicode CMaps the same way the library's tables are made (0 where no
  16-bit value results), and cid2unicode_reference.txt: the same lines for every CID that
  poppler-data's cidToUnicode files map to a 16-bit value (a reference only, not built in);
- <name>.pdf and <name>.expect: PDF files made by ReportLab, Ghostscript and pdftocairo, and for
  each text showing of their first page, in content order, a line
  "<font resource> <string hex> <Unicode text as hex code points joined by '.'> <advances>"
  where the advances (thousandths of the text size, one per character) and the text are what
  `mutool draw -F stext` reports for the characters of that showing.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "testing"))
from pdf_file import write_pdf  # noqa: E402

OUT = sys.argv[1]
POPPLER = "/usr/share/poppler"

COLLECTIONS = {
    "GB1": "GB-EUC-H GB-EUC-V GBpc-EUC-H GBpc-EUC-V GBK-EUC-H GBK-EUC-V GBKp-EUC-H GBKp-EUC-V "
           "GBK2K-H GBK2K-V UniGB-UCS2-H UniGB-UCS2-V UniGB-UTF16-H UniGB-UTF16-V",
    "CNS1": "B5pc-H B5pc-V HKscs-B5-H HKscs-B5-V ETen-B5-H ETen-B5-V ETenms-B5-H ETenms-B5-V "
            "CNS-EUC-H CNS-EUC-V UniCNS-UCS2-H UniCNS-UCS2-V UniCNS-UTF16-H UniCNS-UTF16-V",
    "Japan1": "83pv-RKSJ-H 90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 90pv-RKSJ-H "
              "Add-RKSJ-H Add-RKSJ-V EUC-H EUC-V Ext-RKSJ-H Ext-RKSJ-V H V UniJIS-UCS2-H "
              "UniJIS-UCS2-V UniJIS-UCS2-HW-H UniJIS-UCS2-HW-V UniJIS-UTF16-H UniJIS-UTF16-V",
    "Korea1": "KSC-EUC-H KSC-EUC-V KSCms-UHC-H KSCms-UHC-V KSCms-UHC-HW-H KSCms-UHC-HW-V "
              "KSCpc-EUC-H UniKS-UCS2-H UniKS-UCS2-V UniKS-UTF16-H UniKS-UTF16-V",
}


def cmap_codes(collection, name):
    """code -> CID of a CMap file, its usecmap parent first."""
    with open(os.path.join(POPPLER, "cMap", "Adobe-" + collection, name), "rb") as f:
        text = f.read().decode("latin-1")
    result = {}
    parent = re.search(r"/([\w-]+)\s+usecmap", text)
    if parent:
        result.update(cmap_codes(collection, parent.group(1)))
    for kind, body in re.findall(r"begincid(range|char)(.*?)endcid\1", text, re.S):
        if kind == "range":
            for lo, hi, cid in re.findall(r"<(\w+)>\s*<(\w+)>\s*(\d+)", body):
                for code in range(int(lo, 16), int(hi, 16) + 1):
                    result[code] = int(cid) + code - int(lo, 16)
        else:
            for code, cid in re.findall(r"<(\w+)>\s*(\d+)", body):
                result[int(code, 16)] = int(cid)
    return result


def write_cmap_samples():
    with open(os.path.join(OUT, "cmap_samples.txt"), "w") as out:
        for collection, names in COLLECTIONS.items():
            for name in names.split():
                codes = sorted(cmap_codes(collection, name))
                step = max(1, len(codes) // 60)
                picked = set(codes[::step]) | {codes[0], codes[-1]}
                # The vertical CMaps' own entries, which override their parents.
                own = cmap_codes_own(collection, name)
                picked |= set(sorted(own)[:20])
                mapping = cmap_codes(collection, name)
                for code in sorted(picked):
                    out.write("%s %s %X %d\n" % (collection, name, code, mapping[code]))
    sizes = {"GB1": 30284, "CNS1": 19088, "Japan1": 15444, "Korea1": 18352}
    with open(os.path.join(OUT, "cid2unicode_samples.txt"), "w") as out:
        for collection, size in sizes.items():
            values, contested, fallback = inverted_cmaps(collection, size)
            picked = set(range(1, size, 97)) | {size - 1} | set(contested[:40]) | set(fallback[::25])
            for cid in sorted(picked):
                out.write("%s %d %X\n" % (collection, cid, values[cid]))
    with open(os.path.join(OUT, "cid2unicode_reference.txt"), "w") as out:
        for collection, size in sizes.items():
            with open(os.path.join(POPPLER, "cidToUnicode", "Adobe-" + collection)) as f:
                values = [int(v, 16) for v in f.read().split()][:size]
            for cid, value in enumerate(values):
                if cid and 0 < value <= 0xFFFF:
                    out.write("%s %d %X\n" % (collection, cid, value))


UNICODE_CMAPS = {"GB1": "UniGB", "CNS1": "UniCNS", "Japan1": "UniJIS", "Korea1": "UniKS"}


def inverted_cmaps(collection, size):
    """CID -> 16-bit Unicode value (0 for none) from the collection's UTF-32 CMaps, horizontal
    then vertical, and for what they leave, its CID-to-UCS2 CMap; also the CIDs several code
    points compete for, and the CIDs the CID-to-UCS2 CMap fills."""
    def rank(u):
        variant = 0xF900 <= u <= 0xFAFF or 0x2F800 <= u <= 0x2FA1F or 0x2E80 <= u <= 0x2FDF or u in (0x2329, 0x232A)
        return (0xE000 <= u <= 0xF8FF or u >= 0xF0000, u > 0xFFFF, variant, u)
    values = {}
    contested = []
    for name in (UNICODE_CMAPS[collection] + "-UTF32-H", UNICODE_CMAPS[collection] + "-UTF32-V"):
        with open(os.path.join(POPPLER, "cMap", "Adobe-" + collection, name), "rb") as f:
            text = f.read().decode("latin-1")
        points = {}
        for kind, body in re.findall(r"begincid(range|char)(.*?)endcid\1", text, re.S):
            pattern = r"<(\w+)>\s*<(\w+)>\s*(\d+)" if kind == "range" else r"<(\w+)>()\s*(\d+)"
            for lo, hi, cid in re.findall(pattern, body):
                lo, hi = int(lo, 16), int(hi or lo, 16)
                for u in range(lo, hi + 1):
                    points.setdefault(int(cid) + u - lo, []).append(u)
        for cid, us in points.items():
            if cid < size and cid not in values:
                values[cid] = min(us, key=rank)
                if len(us) > 1 and values[cid] != min(us):
                    contested.append(cid)
    with open(os.path.join(POPPLER, "cMap", "Adobe-" + collection, "Adobe-%s-UCS2" % collection), "rb") as f:
        text = f.read().decode("latin-1")
    ucs2 = {}
    for body in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for cid, dst in re.findall(r"<(\w+)>\s*<(\w+)>", body):
            ucs2[int(cid, 16)] = dst
    for body in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for lo, hi, dst in re.findall(r"<(\w+)>\s*<(\w+)>\s*<(\w+)>", body):
            for cid in range(int(lo, 16), int(hi, 16) + 1):
                ucs2[cid] = "%04X" % (int(dst, 16) + cid - int(lo, 16))
    fallback = []
    for cid in sorted(ucs2):
        dst = ucs2[cid].upper()
        base, rest = int(dst[:4], 16), dst[4:]
        # Only a base character, alone or with variation selectors (FE00-FE0F, E0100-E01EF).
        selectors = re.fullmatch(r"(FE0[0-9A-F]|DB40DD[0-9A-E][0-9A-F])*", rest)
        if cid < size and values.get(cid, 0x10000) > 0xFFFF and selectors and \
                not 0xD800 <= base < 0xE000 and base not in (0, 0xFFFD):
            values[cid] = base
            fallback.append(cid)
    table = [values.get(cid, 0) for cid in range(size)]
    return [v if v <= 0xFFFF else 0 for v in table], contested, fallback


def cmap_codes_own(collection, name):
    with open(os.path.join(POPPLER, "cMap", "Adobe-" + collection, name), "rb") as f:
        text = f.read().decode("latin-1")
    if "usecmap" not in text:
        return {}
    own = {}
    for lo, hi, cid in re.findall(r"<(\w+)>\s*<(\w+)>\s*(\d+)", text):
        own[int(lo, 16)] = int(cid)
    return own


def run(*args, **kwargs):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


def literal_bytes(body):
    """The bytes of a PDF literal string's inside."""
    out = bytearray()
    i = 0
    escapes = {"n": 10, "r": 13, "t": 9, "b": 8, "f": 12}
    while i < len(body):
        ch = body[i]
        if ch == "\\":
            i += 1
            nxt = body[i]
            if nxt in escapes:
                out.append(escapes[nxt])
            elif nxt in "01234567":
                digits = re.match(r"[0-7]{1,3}", body[i:]).group(0)
                out.append(int(digits, 8) & 0xFF)
                i += len(digits) - 1
            elif nxt in "\r\n":
                pass
            else:
                out.append(ord(nxt))
        else:
            out.append(ord(ch))
        i += 1
    return bytes(out)


TOKEN = re.compile(r"\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|\[|\]|/[^\s/\[\]()<>]+|[^\s/\[\]()<>]+", re.S)


def text_showings(pdf):
    """(font resource, string bytes) of each string shown on page 1, in content order."""
    qdf = pdf + ".qdf"
    run("qpdf", "--qdf", "--object-streams=disable", pdf, qdf)
    with open(qdf, "rb") as f:
        data = f.read().decode("latin-1")
    os.remove(qdf)
    # QDF marks each page's content stream with a comment "Contents for page 1".
    content = ""
    for m in re.finditer(r"%% Contents for page 1\n(?:%%[^\n]*\n)*\d+ 0 obj\n<<.*?>>\nstream\n(.*?)endstream", data, re.S):
        content += m.group(1) + "\n"
    font = None
    operands = []
    shows = []
    for tok in TOKEN.findall(content):
        if tok == "Tf":
            font = operands[-2][1:]
        elif tok in ("Tj", "'", '"'):
            shows.append((font, decode_string(operands[-1])))
        elif tok == "TJ":
            arr = operands[operands.index("[") + 1:]
            for item in arr:
                if item[0] in "(<":
                    shows.append((font, decode_string(item)))
        if tok[0].isalpha() or tok in ("'", '"'):
            if tok not in ("true", "false", "null"):
                operands = []
                continue
        operands.append(tok)
    return shows


def decode_string(tok):
    if tok[0] == "(":
        return literal_bytes(tok[1:-1])
    digits = re.sub(r"\s", "", tok[1:-1])
    if len(digits) % 2:
        digits += "0"
    return bytes.fromhex(digits)


def mupdf_chars(pdf):
    """(Unicode value, advance in thousandths of the size) of each character MuPDF reads."""
    xml = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", pdf, "1"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    chars = []
    for font in ET.fromstring(xml).iter("font"):
        size = float(font.get("size"))
        for ch in font.iter("char"):
            q = [float(v) for v in ch.get("quad").split()]
            advance = ((q[2] - q[0]) ** 2 + (q[3] - q[1]) ** 2) ** 0.5
            chars.append((ord(ch.get("c")), advance / size * 1000 if size else 0, size))
    return chars


def poppler_words(pdf):
    """Width of each word pdftotext finds on page 1, by its text."""
    xml = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox-layout", pdf, "-"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode("utf-8")
    return {m.group(3): float(m.group(2)) - float(m.group(1))
            for m in re.finditer(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', xml)}


def write_expect(name, code_bytes):
    """Pairs each showing's codes with MuPDF's characters; code_bytes(font) is the code size."""
    pdf = os.path.join(OUT, name + ".pdf")
    shows = text_showings(pdf)
    chars = mupdf_chars(pdf)
    words = poppler_words(pdf)
    lines = []
    pos = 0
    for font, data in shows:
        n = len(data) // code_bytes(font)
        taken = chars[pos:pos + n]
        pos += n
        text = ".".join("%X" % u for u, _, _ in taken)
        advances = [a for _, a, _ in taken]
        # A showing of equal advances that poppler reads as one word of another width: the two
        # readers disagree (MuPDF takes some substitute faces' own advances), and the width the
        # font dictionary gives is poppler's.
        word = "".join(chr(u) for u, _, _ in taken)
        if taken and word in words and len(set(round(a, 1) for a in advances)) == 1:
            poppler = words[word] / taken[0][2] * 1000 / n
            if abs(poppler - advances[0]) > 1:
                advances = [poppler] * n
        advances = ",".join("%.3f" % a for a in advances)
        lines.append("%s %s %s %s\n" % (font, data.hex() or "-", text or "-", advances or "-"))
    if pos != len(chars):
        raise SystemExit("%s: %d characters shown, MuPDF read %d" % (name, pos, len(chars)))
    with open(os.path.join(OUT, name + ".expect"), "w") as f:
        f.writelines(lines)


def make_reportlab():
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.cidfonts import UnicodeCIDFont
    from reportlab.pdfbase.ttfonts import TTFont

    pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    c = canvas.Canvas(os.path.join(OUT, "standard.pdf"), pageCompression=1)
    y = 780
    for font, text in (("Helvetica", "Hello, World"), ("Helvetica-Bold", "Bold face: 123"),
                       ("Times-Roman", "Times \u00e9t\u00e9 \u2014 \u201cquoted\u201d"),
                       ("Times-Italic", "Italic fi fl"), ("Courier", "Mono spaced"),
                       ("Courier-BoldOblique", "Mono bold oblique"), ("Symbol", "\u03b1\u03b2\u03b3 \u2211")):
        c.setFont(font, 14)
        c.drawString(72, y, text)
        y -= 40
    c.showPage()
    c.save()

    c = canvas.Canvas(os.path.join(OUT, "truetype.pdf"), pageCompression=1)
    c.setFont("DejaVu", 16)
    c.drawString(72, 700, "Gr\u00fc\u00dfe aus K\u00f6ln \u20ac")
    c.setFont("DejaVu", 12)
    c.drawString(72, 650, "\u0391\u03b8\u03ae\u03bd\u03b1 \u041c\u043e\u0441\u043a\u0432\u0430")
    c.save()

    for font in ("HeiseiMin-W3", "STSong-Light", "HYSMyeongJo-Medium"):
        pdfmetrics.registerFont(UnicodeCIDFont(font))
    c = canvas.Canvas(os.path.join(OUT, "cjk.pdf"), pageCompression=1)
    c.setFont("HeiseiMin-W3", 16)
    c.drawString(72, 700, "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8")
    c.setFont("STSong-Light", 16)
    c.drawString(72, 650, "\u4e2d\u6587\u6587\u672c")
    c.setFont("HYSMyeongJo-Medium", 16)
    c.drawString(72, 600, "\ud55c\uad6d\uc5b4")
    c.save()


def make_ghostscript():
    ps = os.path.join(OUT, "type1.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n/Times-Roman findfont 18 scalefont setfont 72 700 moveto (Type 1 from Ghostscript) show\n"
                "/Helvetica-Oblique findfont 12 scalefont setfont 72 650 moveto (Subset, oblique: xyz) show\n"
                "showpage\n")
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dEmbedAllFonts=true",
        "-dSubsetFonts=true", "-o", os.path.join(OUT, "type1.pdf"), ps)
    os.remove(ps)


def make_tounicode():
    """Helvetica with WinAnsiEncoding whose ToUnicode map says other letters than the encoding."""
    content = b"BT /F1 20 Tf 72 700 Td (ABC abc) Tj ET"
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"1 begincodespacerange <00> <FF> endcodespacerange\n"
            b"2 beginbfchar <41> <0058> <42> <D835DC9C> endbfchar\n"
            b"1 beginbfrange <61> <63> <03B1> endbfrange\n"
            b"endcmap CMapName currentdict /CMap defineresource pop end end\n")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        b"/Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(cmap) + cmap + b"\nendstream",
    ]
    write_pdf(os.path.join(OUT, "tounicode.pdf"), objects)


def make_type3():
    """A Type 3 font: a filled square (d1), an outlined triangle (d0), a glyph that shows the
    square with its own font, and one that shows itself (which draws nothing the second time)."""
    procs = {
        "square": b"600 0 0 0 500 500 d1 0 0 500 500 re f",
        "triangle": b"700 0 d0 1 0 0 RG 0 0 m 600 0 l 300 600 l s",
        "nested": b"800 0 0 0 700 700 d1 BT /T3 1 Tf 100 0 0 100 0 0 Tm (a) Tj ET",
        "self": b"500 0 0 0 400 400 d1 BT /T3 1 Tf 100 0 0 100 0 0 Tm (d) Tj ET 0 0 100 100 re f",
    }
    content = b"BT /T3 24 Tf 72 700 Td (abcd) Tj ET BT /T3 12 Tf 72 650 Td (dcba) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /T3 5 0 R >> >> "
        b"/Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 700] /FontMatrix [0.001 0 0 0.001 0 0] "
        b"/CharProcs << /square 7 0 R /triangle 8 0 R /nested 9 0 R /self 10 0 R >> "
        b"/Encoding << /Type /Encoding /Differences [97 /square /triangle /nested /self] >> "
        b"/FirstChar 97 /LastChar 100 /Widths [600 700 800 500] /Resources 6 0 R "
        b"/ToUnicode 11 0 R >>",
        b"<< /Font << /T3 5 0 R >> >>",
    ]
    for name in ("square", "triangle", "nested", "self"):
        objects.append(b"<< /Length %d >>\nstream\n" % len(procs[name]) + procs[name] + b"\nendstream")
    cmap = b"1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <61> <64> <25A0> endbfrange"
    objects.append(b"<< /Length %d >>\nstream\n" % len(cmap) + cmap + b"\nendstream")
    write_pdf(os.path.join(OUT, "type3.pdf"), objects)


def cid_font_resources(pdf):
    """Font resources of page 1 that are Type0 fonts (two-byte codes in every fixture here)."""
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, "-"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode("latin-1")
    names = set()
    objs = dict(re.findall(r"\n(\d+) 0 obj\n(.*?)\nendobj", qdf, re.S))
    for num, body in objs.items():
        if "/Subtype /Type0" in body:
            for res, ref in re.findall(r"/([^\s/<>\[\]]+) (\d+) 0 R", qdf):
                if ref == num:
                    names.add(res)
    return names


def main():
    os.makedirs(OUT, exist_ok=True)
    write_cmap_samples()
    make_reportlab()
    make_ghostscript()
    make_tounicode()
    make_type3()
    run("pdftocairo", "-pdf", os.path.join(OUT, "cjk.pdf"), os.path.join(OUT, "cjk_cairo.pdf"))
    run("pdftocairo", "-pdf", os.path.join(OUT, "truetype.pdf"), os.path.join(OUT, "truetype_cairo.pdf"))
    for name in ("standard", "truetype", "cjk", "type1", "tounicode", "type3", "cjk_cairo", "truetype_cairo"):
        two_byte = cid_font_resources(os.path.join(OUT, name + ".pdf"))
        write_expect(name, lambda font: 2 if font in two_byte else 1)


main()

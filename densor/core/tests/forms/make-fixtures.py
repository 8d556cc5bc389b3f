"""Form fixtures and what qpdf reads from them.

- form.pdf: ReportLab's AcroForm fields (text fields single-line, multi-line, password, comb and
  of automatic size, a combo box and a list box) on page 1, more fields and links on page 2, and
  named destinations on three pages.
- nametree.pdf: named destinations in a name tree of three levels with "Limits", values as arrays
  and as dictionaries with "D", and one name only in the catalog's old "Dests" dictionary.
- annots.pdf: a page whose "Annots" mixes references, direct annotation dictionaries, a null and
  a number.

- dsong.ttf: a small TrueType font of the simplified Chinese code page (charset 134), installed
  by the Windows tests of a Chinese system, built by the graphics tests' font maker.

For each file `<name>.json` is `qpdf --json`'s view, and a summary made from it:
- <name>.dests: "name page-index" for every named destination, resolved through qpdf's objects;
- <name>.annots: per page, one line per "Annots" entry: "page index ref <objnum> <Subtype>",
  "page index direct <Subtype>" or "page index other".
"""
import json
import os
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)


def assemble(objects, path):
    """Objects numbered from 1 (1 is the catalog), with a cross-reference table."""
    data = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, obj in enumerate(objects):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % (i + 1) + obj.encode("latin-1") + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        data += b"%010d 00000 n \n" % off
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(data)


def reportlab_form(path):
    from reportlab.lib.colors import black, white
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(path, pagesize=(400, 400))
    form = c.acroForm
    c.bookmarkPage("first")
    form.textfield(name="name", value="Hello", x=20, y=340, width=200, height=24, fontName="Helvetica",
                   fontSize=12, borderColor=black, fillColor=white, textColor=black, forceBorder=True)
    form.textfield(name="multi", value="one", x=20, y=250, width=120, height=70, fieldFlags="multiline",
                   fontSize=10)
    form.textfield(name="pw", value="secret", x=20, y=200, width=120, height=24, fieldFlags="password")
    form.textfield(name="auto", value="auto", x=240, y=200, width=140, height=30, fontSize=0)
    form.textfield(name="comb", value="1234", x=240, y=300, width=140, height=24, fieldFlags="comb", maxlen=8)
    form.choice(name="combo", value="Banana", options=["Apple", "Banana", "Cherry"], x=20, y=150, width=150,
                height=24)
    form.listbox(name="list", value="Cherry", options=["Apple", "Banana", "Cherry", "Damson"], x=200, y=60,
                 width=150, height=70)
    c.showPage()
    c.bookmarkPage("second")
    form.textfield(name="page2", value="Two", x=20, y=340, width=200, height=24)
    c.linkAbsolute("to first", "first", (20, 200, 120, 220))
    c.showPage()
    c.bookmarkPage("third")
    c.drawString(20, 300, "third page")
    c.showPage()
    c.save()


def name_tree(path):
    pages = [4, 5, 6, 7, 8]
    objects = [
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 9 0 R >> /Dests << /old [7 0 R /Fit] >> >>",
        "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % p for p in pages), len(pages)),
        "<< >>",
    ]
    for _ in pages:
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>")
    objects += [
        # 9: the root, two intermediate nodes, four leaves.
        "<< /Kids [10 0 R 11 0 R] >>",
        "<< /Limits [(alpha) (delta)] /Kids [12 0 R 13 0 R] >>",
        "<< /Limits [(echo) (hotel)] /Kids [14 0 R 15 0 R] >>",
        "<< /Limits [(alpha) (bravo)] /Names [(alpha) [4 0 R /XYZ 0 200 0] (bravo) 16 0 R] >>",
        "<< /Limits [(delta) (charlie)] /Names [(charlie) [5 0 R /Fit] (delta) << /D [6 0 R /FitH 100] >>] >>",
        "<< /Limits [(echo) (foxtrot)] /Names [(echo) [7 0 R /Fit] (foxtrot) [8 0 R /Fit]] >>",
        "<< /Limits [(golf) (hotel)] /Names [(golf) [4 0 R /Fit] (hotel) << /D [8 0 R /Fit] >>] >>",
        # 16: an indirect destination array.
        "[5 0 R /XYZ null null null]",
    ]
    assemble(objects, path)


def annots_page(path):
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R "
        "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (direct) >> null 42 5 0 R "
        "<< /Type /Annot /Subtype /Square /Rect [50 50 90 90] >> 6 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [100 100 150 120] >>",
        "<< /Type /Annot /Subtype /Highlight /Rect [0 0 10 10] >>",
        "(not an annotation)",
    ]
    assemble(objects, path)


def qpdf_json(path):
    text = subprocess.run(["qpdf", "--json=2", path], check=True, capture_output=True).stdout
    with open(path[:-4] + ".json", "wb") as f:
        f.write(text)
    return json.loads(text)


class Objects:
    """Objects of qpdf's JSON, references followed."""

    def __init__(self, doc):
        self.objs = {}
        for key, value in doc["qpdf"][1].items():
            if key.startswith("obj:") or key == "trailer":
                self.objs[key[4:] if key != "trailer" else key] = value.get("value", value.get("stream", {}).get("dict"))
        self.pages = [p["object"] for p in doc["pages"]]

    def get(self, value):
        seen = 0
        while isinstance(value, str) and value.endswith(" R") and seen < 100:
            value = self.objs.get(value)
            seen += 1
        return value

    def catalog(self):
        return self.get(self.objs["trailer"]["/Root"])


def dests(doc, path):
    objs = Objects(doc)
    found = {}

    def walk(node, depth):
        node = objs.get(node)
        if not isinstance(node, dict) or depth > 32:
            return
        if "/Names" in node:
            names = objs.get(node["/Names"])
            for i in range(0, len(names) - 1, 2):
                found.setdefault(objs.get(names[i])[2:], names[i + 1])
        elif "/Kids" in node:
            for kid in objs.get(node["/Kids"]):
                walk(kid, depth + 1)

    catalog = objs.catalog()
    names = objs.get(catalog.get("/Names"))
    if isinstance(names, dict) and "/Dests" in names:
        walk(names["/Dests"], 0)
    old = objs.get(catalog.get("/Dests"))
    if isinstance(old, dict):
        for key, value in old.items():
            found.setdefault(key[1:], value)
    with open(path, "w") as f:
        for name, value in sorted(found.items()):
            value = objs.get(value)
            if isinstance(value, dict):
                value = objs.get(value.get("/D"))
            f.write("%s %d\n" % (name, objs.pages.index(value[0])))


def annots(doc, path):
    objs = Objects(doc)
    with open(path, "w") as f:
        for page_index, page_ref in enumerate(objs.pages):
            page = objs.get(page_ref)
            for index, entry in enumerate(objs.get(page.get("/Annots", [])) or []):
                value = objs.get(entry)
                if isinstance(entry, str) and entry.endswith(" R") and isinstance(value, dict):
                    f.write("%d %d ref %s %s\n" % (page_index, index, entry.split()[0], value.get("/Subtype", "-")[1:]))
                elif isinstance(value, dict) and "/Subtype" in value:
                    f.write("%d %d direct %s\n" % (page_index, index, value["/Subtype"][1:]))
                else:
                    f.write("%d %d other\n" % (page_index, index))


def chinese_test_font(path):
    maker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "graphics", "make_test_fonts.py")
    with open(maker) as f:
        source = f.read()
    # Its functions without running its own fonts: OS/2 code-page bits 0 (Latin 1) and 18 (GB 2312).
    names = {"__name__": "make_test_fonts"}
    exec(compile(source.replace("\nmain()\n", "\n"), maker, "exec"), names)
    directory, body = names["font_bytes"](names["font_tables"]("Densor Song", "Regular", 400, False, [0, 18]), 0)
    with open(path, "wb") as f:
        f.write(directory + body)


chinese_test_font("dsong.ttf")
reportlab_form("form.pdf")
name_tree("nametree.pdf")
annots_page("annots.pdf")
for name in ["form", "nametree", "annots"]:
    doc = qpdf_json(name + ".pdf")
    annots(doc, name + ".annots")
    if name != "annots":
        dests(doc, name + ".dests")

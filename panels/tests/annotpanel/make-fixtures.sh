#!/usr/bin/env bash
# Files for the annotation pane and property tests, written object by object (every annotation
# kind the list shows, and those it leaves out) and rewritten by qpdf, which lays out the cross
# reference:
# annots.pdf: five pages of 400 x 300 points. Page 1: a note with its pop-up, a reply to it, a
#   rectangle, an ellipse, a line and a link. Page 2: none. Page 3: polygon, polyline, ink,
#   highlight, underline, squiggly, strike-out, caret, free text and stamp. Page 4: a note with
#   empty contents, no author and a date that is no date, and a rectangle whose contents and
#   author are very long. Page 5: a link and a lone pop-up only.
# plain.pdf: one page with only a link (the list shows nothing).
# many.pdf: 40 pages with 100 rectangles each.
set -euo pipefail
out=${1:?usage: make-fixtures.sh <output folder>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
if [ -f "$out/.done" ] && [ "$out/.done" -nt "$here/make-fixtures.sh" ]; then
  exit 0
fi
/usr/bin/python3 - "$out" <<'PY'
import subprocess, sys, os
out = sys.argv[1]

def write(path, pages):
    """pages: list of (text, [annotation dictionaries as text with {P} for the page and {A0}.. for
    the page's other annotations])."""
    objs = []
    def add(body):
        objs.append(body)
        return len(objs)
    font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    page_ids = []
    pending = []
    for text, annots in pages:
        content = "BT /F1 18 Tf 20 260 Td (%s) Tj ET" % text
        c = add("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        p = add(None)
        ids = [add(None) for _ in annots]
        for i, a in enumerate(annots):
            body = a.replace("{P}", "%d 0 R" % p)
            for j, other in enumerate(ids):
                body = body.replace("{A%d}" % j, "%d 0 R" % other)
            objs[ids[i] - 1] = body
        pending.append((p, c, ids))
        page_ids.append(p)
    pages_id = add(None)
    for p, c, ids in pending:
        annots = (" /Annots [%s]" % " ".join("%d 0 R" % i for i in ids)) if ids else ""
        objs[p - 1] = ("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 400 300] /Contents %d 0 R"
                       " /Resources << /Font << /F1 %d 0 R >> >>%s >>" % (pages_id, c, font, annots))
    objs[pages_id - 1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % p for p in page_ids), len(page_ids))
    root = add("<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
    data = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objs):
        offsets.append(len(data))
        data += ("%d 0 obj\n%s\nendobj\n" % (i + 1, body)).encode("latin-1")
    xref = len(data)
    data += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)).encode()
    for o in offsets:
        data += ("%010d 00000 n \n" % o).encode()
    data += ("trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, root, xref)).encode()
    raw = path + ".raw"
    with open(raw, "wb") as f:
        f.write(data)
    subprocess.run(["qpdf", raw, path], check=True)
    os.remove(raw)

D = "/CreationDate (D:20240102030405+01'00')"
link = "<< /Type /Annot /Subtype /Link /Rect [300 20 380 40] /Border [0 0 1] /A << /S /URI /URI (https://example.com) >> >>"
page1 = [
    "<< /Type /Annot /Subtype /Text /Rect [20 200 40 220] /Contents (First note) /T (Alice) %s /C [1 1 0] /Popup {A1} /P {P} >>" % D,
    "<< /Type /Annot /Subtype /Popup /Rect [200 150 380 250] /Parent {A0} /P {P} >>",
    "<< /Type /Annot /Subtype /Text /Rect [45 200 65 220] /Contents (A reply) /T (Bob) %s /IRT {A0} /P {P} >>" % D,
    "<< /Type /Annot /Subtype /Square /Rect [60 60 160 140] /Contents (Box) /T (Carol) %s /C [1 0 0] /IC [0 0 1] /BS << /W 3 >> /P {P} >>" % D,
    "<< /Type /Annot /Subtype /Circle /Rect [180 60 260 140] /Contents (Ring) /T (Carol) %s /C [0 0.5 0] /BS << /W 2 >> /P {P} >>" % D,
    "<< /Type /Annot /Subtype /Line /Rect [20 20 200 50] /L [25 30 195 40] /Contents (Stroke) /T (Dan) %s /C [0 0 1] /BS << /W 4 >> /P {P} >>" % D,
    link,
]
q = "/QuadPoints [20 200 120 200 20 185 120 185]"
page3 = [
    "<< /Type /Annot /Subtype /Polygon /Rect [20 20 120 120] /Vertices [30 30 110 30 70 110] /C [1 0 0] /Contents (Poly) %s >>" % D,
    "<< /Type /Annot /Subtype /PolyLine /Rect [130 20 230 120] /Vertices [140 30 220 30 180 110] /C [0 0 1] %s >>" % D,
    "<< /Type /Annot /Subtype /Ink /Rect [240 20 340 120] /InkList [[250 30 300 100 330 40]] /C [0 0 0] %s >>" % D,
    "<< /Type /Annot /Subtype /Highlight /Rect [20 185 120 200] %s /C [1 1 0] /Contents (Marked) %s >>" % (q, D),
    "<< /Type /Annot /Subtype /Underline /Rect [20 185 120 200] %s /C [0 1 0] %s >>" % (q, D),
    "<< /Type /Annot /Subtype /Squiggly /Rect [20 185 120 200] %s /C [1 0 1] %s >>" % (q, D),
    "<< /Type /Annot /Subtype /StrikeOut /Rect [20 185 120 200] %s /C [1 0 0] %s >>" % (q, D),
    "<< /Type /Annot /Subtype /Caret /Rect [130 185 140 200] /C [0 0 1] %s >>" % D,
    "<< /Type /Annot /Subtype /FreeText /Rect [150 150 300 180] /Contents (Free words) /DA (/Helv 12 Tf 0 g) %s >>" % D,
    "<< /Type /Annot /Subtype /Stamp /Rect [300 200 380 240] /Name /Approved %s >>" % D,
]
long_text = " ".join(["word%d" % i for i in range(1500)])
page4 = [
    "<< /Type /Annot /Subtype /Text /Rect [20 200 40 220] /Contents () /CreationDate (yesterday) >>",
    "<< /Type /Annot /Subtype /Square /Rect [60 60 160 140] /Contents (%s) /T (%s) %s /C [0 0 0] >>" % (long_text, "Author" * 60, D),
]
page5 = [link, "<< /Type /Annot /Subtype /Popup /Rect [200 150 380 250] >>"]
write(os.path.join(out, "annots.pdf"), [("One", page1), ("Two", []), ("Three", page3), ("Four", page4), ("Five", page5)])
write(os.path.join(out, "plain.pdf"), [("Plain", [link])])
many = []
for n in range(40):
    squares = ["<< /Type /Annot /Subtype /Square /Rect [%d %d %d %d] /Contents (Square %d.%d) /T (Many) %s /C [1 0 0] >>"
               % (10 + 38 * (k % 10), 10 + 28 * (k // 10), 40 + 38 * (k % 10), 30 + 28 * (k // 10), n + 1, k, D)
               for k in range(100)]
    many.append(("Page %d" % (n + 1), squares))
write(os.path.join(out, "many.pdf"), many)
PY
touch "$out/.done"

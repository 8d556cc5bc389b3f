"""Checks the compressed copies that the export tests wrote, with outside tools only.

For every line "<file> <password or -> <show|hide>" of <folder>/corpus.txt, the copy
<file without .pdf>-out.pdf must:
  - pass `qpdf --check` without errors, and without warnings unless its source has some too,
  - need the source's password when the source needed one, and open with it,
  - have the source's page count,
  - render with pdftoppm like the source: at 50 dpi, at most 1% of the pixels of each page may
    differ by more than 64 levels in a colour channel ("hide": both drawn without annotations, since
    compression removes comments by design; "fields": the reader makes its own field appearances
    for the source, so up to 3% may differ, and pdftotext must find every text and choice field's
    value in the copy, whose fields are part of the page content; a copy whose images the image
    module re-encoded with loss, as `pdfimages -list` shows, may also differ on up to 3%),
  - render without a complaint of pdftoppm's that the source's rendering does not have (a name
    that no longer resolves, say: "XObject 'Im3' is unknown").
Prints one line per document with its sizes and the worst page's share of differing pixels.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

MAX_DIFF_SHARE = {"show": 0.01, "hide": 0.01, "fields": 0.03}
MAX_DIFF_SHARE_LOSSY = 0.03
LOSSY_CODINGS = ("jpeg", "jpx", "jbig2", "ccitt")
LEVELS = 64
DPI = 50


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True)


def pages(path, password):
    pw = ["--password=" + password] if password else []
    res = tool("qpdf", *pw, "--show-npages", path)
    # 3: read with warnings (a damaged source); the count is still qpdf's.
    return int(res.stdout.strip()) if res.returncode in (0, 3) and res.stdout.strip() else -1


def render(path, password, hide, prefix):
    """The page images and pdftoppm's complaints (positions left out)."""
    args = ["pdftoppm", "-r", str(DPI), "-png"]
    if password:
        args += ["-upw", password]
    if hide:
        args.append("-hide-annotations")
    res = tool(*args, path, prefix)
    if res.returncode != 0:
        return None, set()
    folder = os.path.dirname(prefix)
    base = os.path.basename(prefix)
    files = sorted(f for f in os.listdir(folder) if f.startswith(base + "-") and f.endswith(".png"))
    complaints = set(re.sub(r" \(\d+\)", "", line) for line in res.stderr.splitlines() if line.strip())
    return [os.path.join(folder, f) for f in files], complaints


def field_values(path, password):
    pw = ["--password=" + password] if password else []
    res = tool("qpdf", *pw, "--json", "--json-key=acroform", path)
    fields = json.loads(res.stdout).get("acroform", {}).get("fields", []) if res.returncode == 0 else []
    values = []
    for f in fields:
        value = f.get("value")
        if f.get("fieldtype") not in ("/Tx", "/Ch") or not isinstance(value, str):
            continue
        # qpdf writes text strings as "u:<text>".
        value = value[2:] if value.startswith("u:") else value
        if value.strip():
            values.append(value)
    return values


def lossy_images(path, password):
    """How many images of the file pdfimages lists with a lossy or bitonal coding."""
    res = tool("pdfimages", *(["-upw", password] if password else []), "-list", path)
    rows = [line.split() for line in res.stdout.splitlines()[2:]]
    return sum(1 for row in rows if len(row) > 8 and row[8] in LOSSY_CODINGS)


def diff_share(a, b):
    ia = Image.open(a).convert("RGB")
    ib = Image.open(b).convert("RGB")
    if ia.size != ib.size:
        return 1.0
    diff = ImageChops.difference(ia, ib)
    # The largest channel difference of each pixel, thresholded.
    r, g, b = diff.split()
    worst = ImageChops.lighter(ImageChops.lighter(r, g), b)
    over = worst.point(lambda v: 255 if v > LEVELS else 0)
    return sum(1 for v in over.getdata() if v) / float(ia.size[0] * ia.size[1])


def check(folder, name, password, mode, scratch):
    problems = []
    src = os.path.join(folder, name)
    out = os.path.join(folder, name[:-4] + "-out.pdf")
    if not os.path.exists(out):
        return ["no output"], ""
    pw = [] if password == "-" else ["--password=" + password]
    res = tool("qpdf", *pw, "--check", out)
    # 3: warnings, which a copy may have where its source has them too (a page without /Type).
    if res.returncode != 0 and not (res.returncode == 3 and tool("qpdf", *pw, "--check", src).returncode == 3):
        problems.append("qpdf --check: status %d: %s" % (res.returncode, (res.stdout + res.stderr).strip()[-400:]))
    needs = tool("qpdf", "--requires-password", out).returncode == 0
    if needs != (password != "-"):
        problems.append("password needed: %s, expected %s" % (needs, password != "-"))
    if password != "-" and tool("qpdf", "--password=wrong", "--check", out).returncode == 0:
        problems.append("opens with a wrong password")
    password = None if password == "-" else password
    n_src, n_out = pages(src, password), pages(out, password)
    if n_src != n_out or n_src < 0:
        problems.append("pages: %d, source %d" % (n_out, n_src))
    hide = mode == "hide"
    max_share = MAX_DIFF_SHARE[mode]
    if lossy_images(out, password) > lossy_images(src, password):
        max_share = max(max_share, MAX_DIFF_SHARE_LOSSY)
    a, said_src = render(src, password, hide, os.path.join(scratch, name + "-src"))
    b, said_out = render(out, password, hide, os.path.join(scratch, name + "-out"))
    for complaint in sorted(said_out - said_src):
        problems.append("pdftoppm: " + complaint)
    worst = 0.0
    if a is None or b is None or len(a) != len(b):
        problems.append("rendering failed")
    else:
        for i, (pa, pb) in enumerate(zip(a, b)):
            share = diff_share(pa, pb)
            worst = max(worst, share)
            if share > max_share:
                problems.append("page %d: %.2f%% of the pixels differ" % (i + 1, share * 100))
    if mode == "fields":
        text = tool("pdftotext", *(["-upw", password] if password else []), out, "-").stdout
        for value in field_values(src, password):
            if value not in text:
                problems.append("field value %r not on the page" % value)
    summary = "%-28s %8d -> %8d bytes, worst page %.3f%% differing" % (name, os.path.getsize(src),
                                                                      os.path.getsize(out), worst * 100)
    return problems, summary


def main():
    folder = sys.argv[1]
    failed = 0
    with tempfile.TemporaryDirectory() as scratch, open(os.path.join(folder, "corpus.txt")) as corpus:
        for line in corpus:
            if not line.strip():
                continue
            name, password, mode = line.split()
            problems, summary = check(folder, name, password, mode, scratch)
            print(summary if summary else name)
            for p in problems:
                print("  FAILED: " + p)
            failed += 1 if problems else 0
    if failed:
        print("%d document(s) failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

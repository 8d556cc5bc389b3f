#!/usr/bin/env python3
"""One line per page of a PDF, as outside tools read it: the page's text (pdftotext, blanks
collapsed), its rotation in degrees, its media box and its crop box ("-" when none), joined by
" | ". Numbers are rounded to whole points. Tests compare these lines before and after editing.

usage: pdf_pages.py <file.pdf> [password]
"""
import json
import subprocess
import sys


def main():
    path = sys.argv[1]
    password = sys.argv[2] if len(sys.argv) > 2 else ""
    pw = ["--password=" + password] if password else []
    data = json.loads(subprocess.run(["qpdf", *pw, "--json=2", "--json-key=pages", "--json-key=qpdf", path],
                                     check=False, capture_output=True).stdout)
    objects = data["qpdf"][1]

    def resolve(value):
        for _ in range(32):
            if isinstance(value, str) and value.endswith(" R"):
                entry = objects.get("obj:" + value, {})
                value = entry.get("value", entry.get("stream", {}).get("dict"))
            else:
                break
        return value

    def inherited(page, key):
        node = page
        for _ in range(64):
            if node is None:
                return None
            if key in node:
                return resolve(node[key])
            node = resolve(node.get("/Parent"))
        return None

    def box(value):
        if not isinstance(value, list):
            return "-"
        return " ".join(str(round(float(resolve(v)))) for v in value)

    upw = ["-upw", password] if password else []
    text = subprocess.run(["pdftotext", *upw, "-layout", path, "-"], check=False,
                          capture_output=True).stdout.decode("utf-8", "replace").split("\f")
    for i, page in enumerate(data["pages"]):
        page_dict = resolve(page["object"])
        words = " ".join(text[i].split()) if i < len(text) else ""
        rotate = inherited(page_dict, "/Rotate") or 0
        print(" | ".join([words, str(int(rotate) % 360), box(inherited(page_dict, "/MediaBox")),
                          box(inherited(page_dict, "/CropBox"))]))


if __name__ == "__main__":
    main()

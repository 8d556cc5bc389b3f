#!/usr/bin/env python3
"""Prints the outline (bookmarks) of a PDF file as qpdf --json reports it, one line per item in
order, depth first: two blanks of indent per level, then "title|page|kind|open" (page 1-based, 0
when qpdf finds none; kind the destination's kind without its slash, empty without one).

    pdf_outline.py <file.pdf>
"""
import json
import subprocess
import sys


def walk(items, depth, out):
    for item in items:
        dest = item.get("dest")
        kind = dest[1].lstrip("/") if isinstance(dest, list) and len(dest) > 1 and isinstance(dest[1], str) else ""
        out.append("%s%s|%s|%s|%d" % ("  " * depth, item.get("title", ""), item.get("destpageposfrom1") or 0, kind,
                                      1 if item.get("open") else 0))
        walk(item.get("kids", []), depth + 1, out)


def main():
    report = subprocess.run(["qpdf", "--json", "--json-key=outlines", sys.argv[1]], capture_output=True, check=False)
    if report.returncode not in (0, 3):
        sys.stderr.write(report.stderr.decode(errors="replace"))
        return 2
    out = []
    walk(json.loads(report.stdout.decode("utf-8"))["outlines"], 0, out)
    sys.stdout.write("".join(line + "\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main())

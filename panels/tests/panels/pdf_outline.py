#!/usr/bin/env python3
"""The outline of a PDF as qpdf --json reports it: one line per bookmark, depth-first, indented by
two blanks a level, "title -> page" (1-based, "-" when it leads to no page).

usage: pdf_outline.py <file.pdf>
"""
import json
import subprocess
import sys


def walk(items, depth, lines):
    for item in items:
        page = item.get("destpageposfrom1")
        lines.append("  " * depth + item.get("title", "") + " -> " + (str(page) if page else "-"))
        walk(item.get("kids", []), depth + 1, lines)


def main():
    data = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", sys.argv[1]],
                                     check=False, capture_output=True).stdout)
    lines = []
    walk(data.get("outlines", []), 0, lines)
    print("\n".join(lines))


main()

#!/usr/bin/env python3
"""The words of a PDF file as pdftotext -bbox-layout places them, one line each:

    word <page> <block> <line> <xMin> <yMin> <xMax> <yMax> <text>

page counts from 0; block and line count from 0 within the page (lines across the page's
blocks). Coordinates are points from the page's top-left corner, as pdftotext gives them. Also
"page <page> <width> <height>" before each page's words."""
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/1999/xhtml}"


def main():
    out = subprocess.run(["pdftotext", "-bbox-layout", sys.argv[1], "-"], check=True, capture_output=True).stdout
    root = ET.fromstring(out)
    for p, page in enumerate(root.iter(NS + "page")):
        print("page %d %s %s" % (p, page.get("width"), page.get("height")))
        line_index = 0
        for b, block in enumerate(page.iter(NS + "block")):
            for line in block.iter(NS + "line"):
                for word in line.iter(NS + "word"):
                    print("word %d %d %d %s %s %s %s %s" % (p, b, line_index, word.get("xMin"), word.get("yMin"),
                                                          word.get("xMax"), word.get("yMax"), word.text))
                line_index += 1


if __name__ == "__main__":
    main()

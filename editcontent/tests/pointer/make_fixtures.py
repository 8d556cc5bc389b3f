"""Writes the pointer tests' document and picture into the folder given (see make-fixtures.sh)."""
import sys
from pathlib import Path

from PIL import Image
from reportlab.lib.enums import TA_JUSTIFY
from reportlab.lib.pagesizes import letter
from reportlab.lib.styles import ParagraphStyle
from reportlab.platypus import Paragraph, SimpleDocTemplate

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

text = ("When a printer sets a paragraph justified, every line but the last is stretched to the right edge of the "
        "column, and the gaps between its words grow until the line reaches that edge. Short words show it "
        "most: a line of them is spread very far and wide, while a line of long words keeps its gaps narrow. "
        "The reader hardly notices the stretched gaps, yet the eye follows them down the page. Typing into "
        "such a paragraph sets its lines anew, and each word keeps the place where the caret was put. "
        "Quiet grey waves fold over the hulls of boats moored along the jetty at dusk.")
style = ParagraphStyle("body", fontName="Times-Roman", fontSize=12, leading=16, alignment=TA_JUSTIFY)
doc = SimpleDocTemplate(str(out / "justified.pdf"), pagesize=letter, leftMargin=72, rightMargin=72, topMargin=72,
                        bottomMargin=72)
doc.build([Paragraph(text, style)])

# A paragraph whose last line, set ragged, ends some way short of the column's edge: typing there
# stays on that line.
ragged = ("When a printer sets a paragraph justified, every line but the last is stretched to the right edge of "
          "the column, and the gaps between its words grow until the line reaches that edge. The last line is set "
          "ragged, and this one stops a small way short of the right edge of the printed columns.")
doc = SimpleDocTemplate(str(out / "lastline.pdf"), pagesize=letter, leftMargin=72, rightMargin=72, topMargin=72,
                        bottomMargin=72)
doc.build([Paragraph(ragged, style)])

# A green block for Add Image to place: 80 x 40 pixels, placed 80 x 40 points large.
Image.new("RGB", (80, 40), (0, 160, 0)).save(out / "block.png")


"""A TrueType subset of a DejaVu face holding the glyphs of a text, as the fixture scripts embed
them."""
import io

from fontTools import subset
from fontTools.ttLib import TTFont

FONTS = "/usr/share/fonts/truetype/dejavu/"


def subset_face(file, text, adjust=None):
    """The subset font (fontTools) and its program; adjust, when given, changes the font's tables
    before the program is written."""
    font = TTFont(FONTS + file)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(set(ord(c) for c in text)))
    sub.subset(font)
    if adjust:
        adjust(font)
    data = io.BytesIO()
    font.save(data)
    return font, data.getvalue()

"""Small documents that each show one fault found on unusual real-world files (images with odd
decode arrays, colour spaces or masks, JPEG 2000 tiling and opacity channels, a mask far larger
than its picture, fonts, blend modes, shadings, patterns, page trees,
damage, encryption, nested Type 3 fonts), written at test time by hand, by Ghostscript, qpdf,
opj_compress, fontTools and reportlab. The render tests compare each page with pdftoppm."""
import io
import os
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)

from PIL import Image, ImageCms

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing"))
from pdf_file import stream_object as stream, write_pdf  # noqa: E402


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


def page_doc(path, size, content, resources, extra=()):
    """A one-page document: objects 1-4 are catalog, pages, page and content; extra objects are
    numbered from 5."""
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources << %s >> >>"
        % (size[0], size[1], resources),
        stream(b"", content),
    ] + list(extra))


# A picture of smooth colours and its alpha ramp, shared by the image cases.
W, H = 64, 48
photo = Image.new("RGB", (W, H))
for x in range(W):
    for y in range(H):
        photo.putpixel((x, y), (x * 4, y * 5, 255 - x * 2))
ramp = Image.new("L", (W, H))
for x in range(W):
    for y in range(H):
        ramp.putpixel((x, y), min(255, x * 4))

# ---------------------------------------------------------------------------------------------
# Images.
# Indexed images whose decode array inverts the index. At 8 bits [255 0] makes sample s stand
# for index 255 - s. A two-colour picture with [255 0] at 1 bit: sample 0 stands for 255, past
# the table's end, which other readers take as its last entry (the picture shows inverted).
palette = bytes(v for i in range(256) for v in (i, (i * 7) & 0xFF, 255 - i))
idx8 = bytes((x * 4 + y) & 0xFF for y in range(H) for x in range(W))
idx1 = bytes((0xF0 if (y // 6) % 2 else 0x3C) for y in range(H) for x in range(W // 8))
page_doc("indexed_decode.pdf", (300, 150),
         b"0.8 0.8 0 rg 0 0 300 150 re f q 120 0 0 90 20 30 cm /I8 Do Q q 120 0 0 90 160 30 cm /I1 Do Q\n",
         b"/XObject << /I8 5 0 R /I1 6 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 "
                    b"/ColorSpace [/Indexed /DeviceRGB 255 <%s>] /Decode [255 0]" % (W, H, palette.hex().encode()), idx8),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 "
                    b"/ColorSpace [/Indexed /DeviceRGB 1 <000000ffffff>] /Decode [255 0]" % (W, H), idx1),
         ])

# Soft masks whose decode array inverts them: where their samples are 0 the image shows fully.
# One mask has the image's size, one half of it (resampled to fit), one is 1 bit deep.
rgb = photo.tobytes()
half = ramp.resize((W // 2, H // 2))
bits = bytes(0xF0 if (y // 8) % 2 else 0x0F for y in range(H) for x in range(W // 8))
page_doc("smask_decode.pdf", (440, 150),
         b"0 0 1 rg 0 0 440 150 re f q 120 0 0 90 20 30 cm /Im Do Q q 120 0 0 90 160 30 cm /Plain Do Q\n"
         b"q 60 0 0 45 300 75 cm /Half Do Q q 60 0 0 45 370 75 cm /Bits Do Q\n",
         b"/XObject << /Im 5 0 R /Plain 7 0 R /Half 9 0 R /Bits 11 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                    b"/SMask 6 0 R" % (W, H), rgb),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceGray "
                    b"/Decode [1 0]" % (W, H), ramp.tobytes()),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                    b"/SMask 8 0 R" % (W, H), rgb),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceGray"
                    % (W, H), ramp.tobytes()),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                    b"/SMask 10 0 R" % (W, H), rgb),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceGray "
                    b"/Decode [1 0]" % (W // 2, H // 2), half.tobytes()),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                    b"/SMask 12 0 R" % (W, H), rgb),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray "
                    b"/Decode [1 0]" % (W, H), bits),
         ])

# An image in an ICC-based colour space with a soft mask.
srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
page_doc("icc_smask.pdf", (300, 150),
         b"0 0.5 0 rg 0 0 300 150 re f q 200 0 0 110 50 20 cm /Im Do Q\n",
         b"/XObject << /Im 5 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 "
                    b"/ColorSpace [/ICCBased 6 0 R] /SMask 7 0 R" % (W, H), rgb),
             stream(b"/N 3 /Alternate /DeviceRGB", srgb),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceGray"
                    % (W, H), ramp.tobytes()),
         ])

# JPEG 2000 images with a soft mask: one mask a separate image, one inside the code stream
# (SMaskInData, an RGBA JP2 file).
photo.save("jpx_rgb.png")
rgba = photo.copy()
rgba.putalpha(ramp)
rgba.save("jpx_rgba.png")
run("opj_compress", "-i", "jpx_rgb.png", "-o", "jpx_rgb.jp2", stdout=subprocess.DEVNULL)
run("opj_compress", "-i", "jpx_rgba.png", "-o", "jpx_rgba.jp2", stdout=subprocess.DEVNULL)
jp2_rgb = open("jpx_rgb.jp2", "rb").read()
jp2_rgba = open("jpx_rgba.jp2", "rb").read()
# (Image edges fall where every reader covers the same pixels: left and bottom a third into a
# pixel, right and top two thirds.)
page_doc("jpx_smask.pdf", (300, 150),
         b"0 0.5 0 rg 0 0 300 150 re f q 120.4 0 0 90.4 20.3 30.3 cm /Sep Do Q q 120.4 0 0 90.4 160.3 30.3 cm /In Do Q\n",
         b"/XObject << /Sep 5 0 R /In 7 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /SMask 6 0 R" % (W, H),
                    jp2_rgb, compress=False),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceGray"
                    % (W, H), ramp.tobytes()),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /SMaskInData 1" % (W, H),
                    jp2_rgba, compress=False),
         ])

# JPEG 2000 photos tiled at odd origins (image and tile offsets), with precincts and several
# resolution levels, drawn much smaller than they are (reduced-resolution decoding) and at size.
run("convert", "-size", "700x500", "-seed", "3", "plasma:", "-depth", "8", "jpx_photo.ppm")
run("opj_compress", "-i", "jpx_photo.ppm", "-o", "jpx_tiled.j2k", "-t", "128,96", "-T", "37,29", "-d", "41,33",
    "-n", "5", "-c", "[64,64],[64,64],[32,32]", "-p", "RPCL", stdout=subprocess.DEVNULL)
run("opj_compress", "-i", "jpx_photo.ppm", "-o", "jpx_tiled.jp2", "-t", "200,150", "-n", "6", stdout=subprocess.DEVNULL)
tiled_j2k = open("jpx_tiled.j2k", "rb").read()
tiled_jp2 = open("jpx_tiled.jp2", "rb").read()
page_doc("jpx_tiles.pdf", (600, 400),
         b"q 350 0 0 250 10 140 cm /A Do Q q 140 0 0 100 380 290 cm /A Do Q q 70 0 0 50 380 220 cm /A Do Q\n"
         b"q 175 0 0 125 10 10 cm /B Do Q q 100 0 0 72 200 10 cm /B Do Q q 35 0 0 25 320 10 cm /B Do Q\n",
         b"/XObject << /A 5 0 R /B 6 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width 700 /Height 500 /ColorSpace /DeviceRGB "
                    b"/BitsPerComponent 8 /Filter /JPXDecode", tiled_j2k, compress=False),
             stream(b"/Type /XObject /Subtype /Image /Width 700 /Height 500 /Filter /JPXDecode", tiled_jp2,
                    compress=False),
         ])

# The same photo where the image dictionary names half and twice the code stream's size: the
# code stream's size holds (a corner of the picture showed, or nothing).
page_doc("jpx_dims.pdf", (600, 230),
         b"q 280.4 0 0 200.4 10.3 10.3 cm /Half Do Q q 280.4 0 0 200.4 310.3 10.3 cm /Twice Do Q\n",
         b"/XObject << /Half 5 0 R /Twice 6 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width 350 /Height 250 /ColorSpace /DeviceRGB "
                    b"/BitsPerComponent 8 /Filter /JPXDecode", tiled_jp2, compress=False),
             stream(b"/Type /XObject /Subtype /Image /Width 1400 /Height 1000 /ColorSpace /DeviceRGB "
                    b"/BitsPerComponent 8 /Filter /JPXDecode", tiled_jp2, compress=False),
         ])

# JPEG 2000 photos whose code stream carries an opacity channel after the colours that the
# dictionary's colour space counts. With a soft mask of their own the channel is ignored: an
# ICC-based RGB photo and a DeviceRGB one (whose mask runs the other way from the channel).
# With "SMaskInData" the channel is the mask, whatever colour space the dictionary names:
# DeviceRGB, ICC-based RGB and DeviceGray (a grey and alpha JP2 file).
run("convert", "-size", "%dx%d" % (W, H), "-seed", "7", "plasma:", "-depth", "8", "jpx_plasma.ppm")
plasma = Image.open("jpx_plasma.ppm").convert("RGB")
alpha_photo = plasma.copy()
alpha_photo.putalpha(ramp)
alpha_photo.save("jpx_alpha.png")
grey_alpha = Image.merge("LA", (plasma.convert("L"), ramp))
grey_alpha.save("jpx_grey_alpha.png")
run("opj_compress", "-i", "jpx_alpha.png", "-o", "jpx_alpha.jp2", stdout=subprocess.DEVNULL)
run("opj_compress", "-i", "jpx_grey_alpha.png", "-o", "jpx_grey_alpha.jp2", stdout=subprocess.DEVNULL)
jp2_alpha = open("jpx_alpha.jp2", "rb").read()
jp2_grey_alpha = open("jpx_grey_alpha.jp2", "rb").read()
reverse_ramp = ramp.transpose(Image.FLIP_LEFT_RIGHT).tobytes()
page_doc("jpx_alpha_smask.pdf", (300, 150),
         b"0 0.5 0 rg 0 0 300 150 re f q 120.4 0 0 90.4 20.3 30.3 cm /Icc Do Q q 120.4 0 0 90.4 160.3 30.3 cm /Rgb Do Q\n",
         b"/XObject << /Icc 5 0 R /Rgb 8 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /BitsPerComponent 8 "
                    b"/ColorSpace [/ICCBased 6 0 R] /SMask 7 0 R" % (W, H), jp2_alpha, compress=False),
             stream(b"/N 3 /Alternate /DeviceRGB", srgb),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace /DeviceGray"
                    % (W, H), reverse_ramp),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /BitsPerComponent 8 "
                    b"/ColorSpace /DeviceRGB /SMask 7 0 R" % (W, H), jp2_alpha, compress=False),
         ])
page_doc("jpx_alpha_indata.pdf", (440, 150),
         b"0 0.5 0 rg 0 0 440 150 re f q 120.4 0 0 90.4 20.3 30.3 cm /Rgb Do Q q 120.4 0 0 90.4 160.3 30.3 cm /Icc Do Q "
         b"q 120.4 0 0 90.4 300.3 30.3 cm /Grey Do Q\n",
         b"/XObject << /Rgb 5 0 R /Icc 6 0 R /Grey 8 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /ColorSpace /DeviceRGB "
                    b"/SMaskInData 1" % (W, H), jp2_alpha, compress=False),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode "
                    b"/ColorSpace [/ICCBased 7 0 R] /SMaskInData 1" % (W, H), jp2_alpha, compress=False),
             stream(b"/N 3 /Alternate /DeviceRGB", srgb),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /ColorSpace /DeviceGray "
                    b"/SMaskInData 1" % (W, H), jp2_grey_alpha, compress=False),
         ])

# Lab pictures: an Indexed image over Lab whose decode array [255 0] reverses the index (hival
# 255), and a Lab image with a narrow a* and b* range. The table's bytes and the samples stand for
# L* from 0 to 100 and a*, b* over the range (read as 0 to 1 they were near black).
lab_table = bytes(v for i in range(256) for v in (60 + i * 150 // 255, i, 255 - i))
lab_index = bytes((x * 4) & 0xFF for y in range(H) for x in range(W))
lab_pixels = bytes(v for y in range(H) for x in range(W) for v in (90 + y * 3, x * 4, 255 - x * 4))
page_doc("lab_images.pdf", (300, 150),
         b"0.8 0.8 0.8 rg 0 0 300 150 re f q 120 0 0 90 20 30 cm /Idx Do Q q 120 0 0 90 160 30 cm /Lab Do Q\n",
         b"/XObject << /Idx 5 0 R /Lab 6 0 R >>", [
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace "
                    b"[/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] 255 <%s>] "
                    b"/Decode [255 0]" % (W, H, lab_table.hex().encode()), lab_index),
             stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace "
                    b"[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-60 60 -90 90] >>]" % (W, H), lab_pixels),
         ])

# ---------------------------------------------------------------------------------------------
# Shading and transparency.
# The Difference blend mode inside a transparency group, over a coloured backdrop.
page_doc("blend_group.pdf", (300, 200),
         b"1 1 0 rg 0 0 300 200 re f 0.2 0.2 0.8 rg 150 0 150 200 re f /G Do\n",
         b"/XObject << /G 5 0 R >>", [
             stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency >> "
                    b"/Resources << /ExtGState << /D << /BM /Difference >> /X << /BM /Exclusion >> >> >>",
                    b"1 0 0 rg 20 20 120 160 re f /D gs 0 1 1 rg 80 40 160 60 re f /X gs 0 0 1 rg 80 120 160 60 re f\n"),
         ])

# Two non-isolated CMYK groups at 85 % opacity inside a clip rectangle at fractional coordinates
# that contains them: the page shows the two squares on yellow and nothing along the clip.
page_doc("clip_groups.pdf", (200, 200),
         b"0.9 0.9 0.2 rg 0 0 200 200 re f q 20.35 30.65 150.3 110.45 re W n /G1 gs /F1 Do /F2 Do Q\n",
         b"/XObject << /F1 5 0 R /F2 6 0 R >> /ExtGState << /G1 7 0 R >>", [
             stream(b"/Type /XObject /Subtype /Form /BBox [25 35 90 90] /Group << /S /Transparency /CS /DeviceCMYK >>",
                    b"0.6 0.2 0 0.1 k 25 35 65 55 re f\n"),
             stream(b"/Type /XObject /Subtype /Form /BBox [95 40 165 135] /Group << /S /Transparency /CS /DeviceCMYK >>",
                    b"0 0.5 0.7 0.1 k 95 40 70 95 re f\n"),
             b"<< /Type /ExtGState /ca 0.85 /CA 0.85 >>",
         ])

# Difference straight on the page: the page is a group over a transparent backdrop, so where the
# second square lies over nothing it keeps its crimson (over white paper it would turn cyan); over
# the first square it goes black, and over a white area painted on the page, cyan. Then the same
# inside an isolated group.
crimson = b"0.86 0.08 0.24 rg "
page_doc("blend_page.pdf", (300, 300),
         b"1 1 1 rg 170 160 110 120 re f " + crimson + b"20 160 100 100 re f /D gs " + crimson + b"70 200 160 60 re f "
         b"/N gs /G Do\n",
         b"/ExtGState << /D << /BM /Difference >> /N << /BM /Normal >> >> /XObject << /G 5 0 R >>", [
             stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 150] /Group << /S /Transparency /I true >> "
                    b"/Resources << /ExtGState << /D << /BM /Difference >> >> >>",
                    crimson + b"20 20 100 100 re f /D gs " + crimson + b"70 60 160 60 re f\n"),
         ])

# An axial shading whose function is stitched from 1500 pieces.
n = 1500
pieces = b" ".join(b"<< /FunctionType 2 /Domain [0 1] /C0 [%.5f 0.5 %.5f] /C1 [%.5f 0.5 %.5f] /N 1 >>"
                   % (i / n, 1 - i / n, (i + 1) / n, 1 - (i + 1) / n) for i in range(n))
page_doc("axial_stitched.pdf", (300, 150),
         b"q 20 20 260 110 re W n /Sh sh Q\n",
         b"/Shading << /Sh 5 0 R >>", [
             b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 280 0] /Extend [true true] /Function "
             b"<< /FunctionType 3 /Domain [0 1] /Functions [" + pieces + b"] /Bounds ["
             + b" ".join(b"%.6f" % ((i + 1) / n) for i in range(n - 1)) + b"] /Encode ["
             + b" ".join(b"0 1" for i in range(n)) + b"] >> >>",
         ])

# A tiling pattern whose step is far larger than its cell: sharp marks far apart (one cell in
# view).
page_doc("tiling_sparse.pdf", (400, 300),
         b"/Pattern cs /P scn 0 0 400 300 re f\n",
         b"/Pattern << /P 5 0 R >>", [
             stream(b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 120 120] /XStep 20000 /YStep 16000 "
                    b"/Matrix [1 0 0 1 60 40] /Resources << >>",
                    b"0 0 0.6 RG 3 w 10 10 m 110 10 l 10 110 l h S 1 0 0 rg 40 40 30 30 re f "
                    b"0 g 0.5 w 60 100 m 115 100 l S\n"),
         ])

# ---------------------------------------------------------------------------------------------
# Fonts.
from fontTools import subset  # noqa: E402
from fontTools.ttLib import TTCollection, TTFont, newTable  # noqa: E402
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4  # noqa: E402


def subset_font(font, text):
    opts = subset.Options()
    opts.notdef_outline = True
    opts.name_IDs = ["*"]
    opts.layout_features = []
    opts.glyph_names = True
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=[ord(ch) for ch in text])
    sub.subset(font)
    return font


def font_objects(base, first_obj, font_dict, descriptor, program, program_dict):
    """A font dictionary, its descriptor and its program as objects first_obj.. first_obj + 2."""
    return [font_dict % (first_obj + 1),
            descriptor % (first_obj + 2),
            stream(program_dict, program)]


# Text in a non-embedded Japanese font on the predefined Shift-JIS CMap 90ms-RKSJ-H (the font
# program is whatever CJK face the system has, the glyphs must be the characters' own).
sjis = "日本語のテキスト、漢字とカナ。ABC 123".encode("cp932").hex().encode()
page_doc("cjk_rksj.pdf", (500, 90),
         b"BT /F1 24 Tf 20 35 Td <" + sjis + b"> Tj ET\n",
         b"/Font << /F1 5 0 R >>", [
             b"<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /90ms-RKSJ-H /DescendantFonts [6 0 R] >>",
             b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) "
             b"/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 /W [231 [500] 1 [500 500] 16 26 500 "
             b"34 59 500] >>",
             b"<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -137 1000 859] /ItalicAngle 0 "
             b"/Ascent 859 /Descent -137 /CapHeight 700 /StemV 80 >>",
         ])

# Type 3 text in the invisible rendering mode (the text layer of a scanned page) over a picture:
# nothing of it shows. Beside it the same font drawn normally.
page_doc("type3_invisible.pdf", (300, 100),
         b"0.9 0.2 0.2 rg 10 10 280 40 re f 0 g BT /T 20 Tf 3 Tr 20 20 Td (abab abab) Tj ET "
         b"BT /T 20 Tf 20 60 Td (abab) Tj ET\n",
         b"/Font << /T 5 0 R >>", [
             b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
             b"/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Encoding << /Differences [97 /a /b] >> "
             b"/CharProcs << /a 6 0 R /b 7 0 R >> >>",
             stream(b"", b"1000 0 0 0 900 900 d1 0 0 900 900 re f"),
             stream(b"", b"1000 0 0 0 900 900 d1 100 100 m 800 100 l 450 800 l f"),
         ])

# An embedded CID-keyed CFF font whose font dicts carry the font matrix (the top dict's is the
# identity): glyphs at their size only when every matrix is applied.
cjk = TTCollection("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc").fonts[0]
cid_text = "日本語のテキストABCabc123"
subset_font(cjk, cid_text)
cff = cjk["CFF "].cff
top = cff[cff.fontNames[0]]
top.rawDict["FontMatrix"] = top.FontMatrix = [1, 0, 0, 1, 0, 0]
for fd in top.FDArray:
    fd.rawDict["FontMatrix"] = fd.FontMatrix = [0.001, 0, 0, 0.001, 0, 0]
buf = io.BytesIO()
cff.compile(buf, cjk)
best = cjk.getBestCmap()
upem = cjk["head"].unitsPerEm
cids = [int(best[ord(ch)][3:]) for ch in cid_text]
widths = b" ".join(b"%d [%d]" % (cid, cjk["hmtx"][best[ord(ch)]][0] * 1000 // upem) for cid, ch in zip(cids, cid_text))
page_doc("cid_cff_matrix.pdf", (500, 90),
         b"BT /F1 24 Tf 20 35 Td <" + b"".join(b"%04x" % cid for cid in cids) + b"> Tj ET\n",
         b"/Font << /F1 5 0 R >>", [
             b"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+NotoSansCJKjp /Encoding /Identity-H "
             b"/DescendantFonts [6 0 R] >>",
             b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+NotoSansCJKjp /CIDSystemInfo << /Registry (Adobe) "
             b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W [" + widths + b"] >>",
             b"<< /Type /FontDescriptor /FontName /ABCDEF+NotoSansCJKjp /Flags 4 /FontBBox [-1000 -300 3000 1200] "
             b"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 /FontFile3 8 0 R >>",
             stream(b"/Subtype /CIDFontType0C", buf.getvalue()),
         ])

# A non-embedded TrueType CIDFont (Arial, Identity-H, "CIDToGIDMap" /Identity) whose codes are
# the glyph numbers of the writer's Arial: the face standing in has other glyph numbers, so the
# codes go through the ToUnicode map to the stand-in's character map.
subst_text = "Substituted Arial 0123 ABC abc"
subst_gids = {ch: 40 + i for i, ch in enumerate(sorted(set(subst_text)))}
to_unicode = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
              b"/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def "
              b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n%d beginbfchar\n" % len(subst_gids)
              + b"".join(b"<%04x> <%04x>\n" % (gid, ord(ch)) for ch, gid in subst_gids.items())
              + b"endbfchar endcmap CMapName currentdict /CMap defineresource pop end end")
page_doc("cid_truetype_subst.pdf", (500, 90),
         b"BT /F1 24 Tf 20 35 Td <" + b"".join(b"%04x" % subst_gids[ch] for ch in subst_text) + b"> Tj ET\n",
         b"/Font << /F1 5 0 R >>", [
             b"<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [6 0 R] "
             b"/ToUnicode 8 0 R >>",
             b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) "
             b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 /CIDToGIDMap /Identity >>",
             b"<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] /ItalicAngle 0 "
             b"/Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>",
             stream(b"", to_unicode),
         ])

# Non-embedded TrueType fonts whose names ask for bold ("Verdana-Bold", "Georgia,Bold") where no
# such face is installed: the stand-in is drawn bold.
bold_names = [b"Verdana-Bold", b"Georgia,Bold", b"Calibri-Bold"]
objs, content, fonts = [], b"", b""
for i, name in enumerate(bold_names):
    fonts += b"/F%d %d 0 R " % (i, 5 + 2 * i)
    content += b"BT /F%d 22 Tf 10 %d Td (Substituted bold ABCDEF abcdef 0123) Tj ET\n" % (i, 15 + 35 * i)
    objs.append(b"<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 "
                b"/Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>" % (name, 6 + 2 * i))
    objs.append(b"<< /Type /FontDescriptor /FontName /%s /Flags 32 /FontBBox [-600 -300 2000 1000] /ItalicAngle 0 "
                b"/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>" % name)
page_doc("subst_bold.pdf", (480, 120), content, b"/Font << " + fonts + b">>", objs)

# Embedded symbolic TrueType subsets with a Unicode (3,1) charmap: one whose codes the encoding's
# "Differences" name, one on MacRomanEncoding (é is 0x8E there).
dejavu = subset_font(TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "ABCDEFabcdef0123 é")
names = [dejavu.getBestCmap()[ord(ch)] for ch in "ABCDEFabcdef0123 é"]
cm = newTable("cmap")
cm.tableVersion = 0
table = cmap_format_4(4)
table.platformID, table.platEncID, table.language = 3, 1, 0
table.cmap = dict(dejavu.getBestCmap())
cm.tables = [table]
dejavu["cmap"] = cm
buf = io.BytesIO()
dejavu.save(buf)
ttf = buf.getvalue()
diff_codes = bytes(range(1, len(names) + 1)).hex().encode()
advance = {n: dejavu["hmtx"][n][0] * 1000 // dejavu["head"].unitsPerEm for n in names}
diff_widths = b" ".join(b"%d" % advance[n] for n in names)
mac_widths = b" ".join(b"%d" % (advance[dejavu.getBestCmap()[ord(bytes([c]).decode("mac_roman"))]]
                                 if ord(bytes([c]).decode("mac_roman")) in dejavu.getBestCmap() else 0)
                       for c in range(32, 256))
page_doc("truetype_symbolic.pdf", (400, 90),
         b"BT /F1 20 Tf 10 55 Td <" + diff_codes + b"> Tj ET BT /F2 20 Tf 10 20 Td <" +
         "ABCDEFabcdef0123 é".encode("mac_roman").hex().encode() + b"> Tj ET\n",
         b"/Font << /F1 5 0 R /F2 7 0 R >>", [
             b"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FontDescriptor 6 0 R "
             b"/FirstChar 1 /LastChar %d /Widths [" % len(names) + diff_widths + b"] "
             b"/Encoding << /Differences [1 " + b" ".join(b"/" + n.encode() for n in names) + b"] >> >>",
             b"<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 4 /FontBBox [-1000 -400 2000 1200] "
             b"/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
             b"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FontDescriptor 8 0 R "
             b"/FirstChar 32 /LastChar 255 /Widths [" + mac_widths + b"] /Encoding /MacRomanEncoding >>",
             b"<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 4 /FontBBox [-1000 -400 2000 1200] "
             b"/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
             stream(b"", ttf),
         ])

# Type 3 fonts whose glyphs draw with other Type 3 fonts, three deep (outer -> middle -> inner,
# twice): closing the document frees them all, in whatever order its cache holds them.
def type3_dict(first_proc, names, resources):
    return (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            b"/FirstChar 120 /LastChar 121 /Widths [1000 1000] /Encoding << /Differences [120 /x /y] >> "
            b"/CharProcs << /x %d 0 R /y %d 0 R >> /Resources %s >>" % (first_proc, first_proc + 1, resources))


nested = []
# Objects 5..: two chains of three fonts, each font followed by its two glyph procedures.
for chain, rgb in enumerate((b"0 0 1", b"1 0 0")):
    base = 5 + 9 * chain
    inner, middle, outer = base, base + 3, base + 6
    nested += [type3_dict(inner + 1, None, b"<< >>"),
               stream(b"", b"1000 0 0 0 1000 1000 d1 0 0 900 900 re f"),
               stream(b"", b"1000 0 0 0 1000 1000 d1 450 0 m 900 900 l 0 900 l f"),
               type3_dict(middle + 1, None, b"<< /Font << /In %d 0 R >> >>" % inner),
               stream(b"", b"1000 0 0 0 1000 1000 d1 BT /In 500 Tf 0 0 Td (xy) Tj ET"),
               stream(b"", b"1000 0 0 0 1000 1000 d1 BT /In 500 Tf 0 500 Td (yx) Tj ET"),
               type3_dict(outer + 1, None, b"<< /Font << /Mid %d 0 R >> >>" % middle),
               stream(b"", b"1000 0 d0 " + rgb + b" rg BT /Mid 500 Tf 0 0 Td (xy) Tj 0 500 Td (yx) Tj ET"),
               stream(b"", b"1000 0 d0 0 0.5 0 rg 100 100 800 800 re f")]
page_doc("type3_nested.pdf", (320, 180),
         b"BT /A 60 Tf 20 100 Td (xxyx) Tj ET BT /B 60 Tf 20 20 Td (yxxx) Tj ET\n",
         b"/Font << /A 11 0 R /B 20 0 R >>", nested)

# ---------------------------------------------------------------------------------------------
# Content read as other readers read it.
# A graphics state dictionary sets the font: [reference size]. A name in place of the reference
# changes nothing (poppler); after Q the state's font is back.
page_doc("gs_font.pdf", (400, 200),
         b"/FH 12 Tf /Cour gs BT 20 160 Td (Courier from a state) Tj ET "
         b"q /FH 12 Tf /Named gs BT 20 120 Td (Helvetica, 12 points) Tj ET Q "
         b"BT 20 80 Td (Courier again) Tj ET /Lines gs 20 30 m 370 30 l S\n",
         b"/Font << /FH 5 0 R /FC 6 0 R >> /ExtGState << /Cour 7 0 R /Named 8 0 R /Lines 9 0 R >>", [
             b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
             b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
             b"<< /Type /ExtGState /Font [6 0 R 24] >>",
             b"<< /Type /ExtGState /Font [/FC 24] >>",
             b"<< /Type /ExtGState /LW 6 /LC 1 /LJ 2 /D [[12 6] 0] >>",
         ])

# Graphics state entries whose values have the wrong type change nothing, as in other readers; a
# blend mode is a standard name or the first standard name of a list.
gs_cases = [
    (b"/BM [/Foo /Multiply]", b"fill"),  # Multiply
    (b"/BM /Mult", b"fill"),  # not a blend mode: Normal
    (b"/BM [/Foo 5 /Multiply]", b"fill"),  # Normal
    (b"/ca (0.5)", b"fill"),  # opaque
    (b"/LW (4)", b"line"),  # width 12 kept
    (b"/LC 1.0", b"line"),  # butt cap kept
    (b"/D [[10 10] /X]", b"line"),  # solid
    (b"/D [[10 10]]", b"line"),  # solid
    (b"/D [[10 10] 5]", b"line"),  # dashed, for comparison
]
content, states = b"1 1 0 rg 0 0 420 %d re f\n" % (30 * len(gs_cases) + 50), b""
for i, (entry, kind) in enumerate(gs_cases):
    y = 20 + 30 * i
    states += b"/G%d << %s >> " % (i, entry)
    if kind == b"fill":
        content += b"q /G%d gs 0 1 1 rg 40 %d 340 20 re f Q\n" % (i, y)
    else:
        content += b"q 0 0 1 RG 12 w /G%d gs 40 %d m 380 %d l S Q\n" % (i, y + 10, y + 10)
# A soft mask over the bar's left half; /SMask 5 after it keeps the mask (only /None removes it).
y = 20 + 30 * len(gs_cases)
content += b"q /Mask gs /Keep gs 0 1 1 rg 40 %d 340 20 re f Q\n" % y
states += b"/Mask << /SMask << /Type /Mask /S /Luminosity /G 5 0 R >> >> /Keep << /SMask 5 >> "
page_doc("gs_values.pdf", (420, 30 * len(gs_cases) + 50), content, b"/ExtGState << " + states + b">>", [
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 420 %d] /Group << /S /Transparency /CS /DeviceGray >>"
           % (30 * len(gs_cases) + 50), b"1 g 40 %d 170 20 re f" % y),
])

# Forms that lack resources their content names: the page's (inherited from the page tree)
# serve, and a form drawn by a form finds what its own lacks in the drawing form's resources.
def square_image(col, row):
    """15 x 15 grey with a brighter 5 x 5 square in cell (col, row) of a 3 x 3 grid."""
    data = bytearray(b"\x40" * 225)
    for y in range(5):
        for x in range(5):
            data[(row * 5 + y) * 15 + col * 5 + x] = 0x60
    return stream(b"/Type /XObject /Subtype /Image /Width 15 /Height 15 /BitsPerComponent 8 "
                  b"/ColorSpace /DeviceGray", bytes(data))


write_pdf("form_outer_resources.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 4 0 R >> "
    b"/XObject << /Fx1 5 0 R /Fx2 6 0 R /Im1 7 0 R /Im2 8 0 R /Im3 9 0 R /Im4 10 0 R >> >> >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] /Contents 11 0 R >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /XObject << /Im5 12 0 R >> >>",
           b"BT /F1 20 Tf 0 230 Td (FX1) Tj ET q 80 0 0 80 0 130 cm /Im3 Do Q q 80 0 0 80 100 130 cm /Im4 Do Q "
           b"/Fx2 Do"),
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 120] /Resources << /XObject << /Im1 13 0 R >> >>",
           b"BT /F1 20 Tf 0 100 Td (FX2) Tj ET q 80 0 0 80 0 0 cm /Im5 Do Q q 80 0 0 80 100 0 cm /Im1 Do Q"),
    square_image(0, 0), square_image(1, 0), square_image(2, 0), square_image(0, 1),
    stream(b"", b"BT /F1 20 Tf 20 470 Td (Page) Tj ET q 80 0 0 80 20 380 cm /Im1 Do Q "
                b"q 80 0 0 80 120 380 cm /Im2 Do Q q 1 0 0 1 20 20 cm /Fx1 Do Q"),
    square_image(1, 1), square_image(2, 1),
])


def doc_with_streams(path, size, streams, resources, extra=()):
    """A one-page document whose content is several streams (objects 4..): resources may name
    objects from 4 + len(streams) on, given in extra."""
    n = len(streams)
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents [%s] /Resources << %s >> >>"
        % (size[0], size[1], b" ".join(b"%d 0 R" % (4 + i) for i in range(n)), resources),
    ] + [stream(b"", part) for part in streams] + list(extra))


# A form whose content ends in "W" with no path after it (its box is empty, so it draws nothing):
# the clip waits for the next path painted after the form, the red bar, and the black bar
# outside it is clipped away.
doc_with_streams("form_pending_clip.pdf", (300, 200), [
    b"q q /Fm Do Q Q\n",
    b"1 0 0 rg 20 130 260 40 re f 1 g BT /F1 14 Tf 30 145 Td (Issue 6431) Tj ET "
    b"0 g 20 40 260 40 re f 1 g BT /F1 14 Tf 30 55 Td (Issue 6431) Tj ET\n",
], b"/Font << /F1 6 0 R >> /XObject << /Fm 7 0 R >>", [
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 0 0]", b"q BT 36 209 Td ET Q W"),
])

# Content streams joined as they are: a string goes on into the next stream ("Potato", and an
# escape split from its character), while a number ends with its stream ("3 2" | "0 200 8 re"
# draws at 2 0, not at 3 20) and a comment runs on to the next line end, hiding the red line.
doc_with_streams("split_streams.pdf", (300, 150), [
    b"BT /F1 24 Tf 20 110 Td (Pot",
    b"ato) Tj 0 -30 Td (Esc\\",
    b"aped) Tj ET 0 0 1 rg 3 2",
    b"0 200 8 re f 6 w % a comment that runs on",
    b" 1 0 0 RG 20 60 m 280 10 l S\n0 1 0 RG 20 40 m 280 40 l S",
], b"/Font << /F1 9 0 R >>", [
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
])

# ---------------------------------------------------------------------------------------------
# Opening. Encrypted files with the empty user password, written here with AES-128 (revision 4):
# strings in the clear while streams are encrypted ("StrF" /Identity), and an "O" entry padded
# beyond its 32 bytes.
import hashlib  # noqa: E402
import struct  # noqa: E402

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402

PAD = bytes.fromhex("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a")


def rc4(key, data):
    box = list(range(256))
    j = 0
    for i in range(256):
        j = (j + box[i] + key[i % len(key)]) & 255
        box[i], box[j] = box[j], box[i]
    out, i, j = bytearray(), 0, 0
    for byte in data:
        i = (i + 1) & 255
        j = (j + box[i]) & 255
        box[i], box[j] = box[j], box[i]
        out.append(byte ^ box[(box[i] + box[j]) & 255])
    return bytes(out)


def rc4_rounds(key, data):
    for i in range(20):
        data = rc4(bytes(k ^ i for k in key), data)
    return data


def aes(key, data):
    iv = bytes(range(16))
    pad = 16 - len(data) % 16
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return iv + encryptor.update(data + bytes([pad]) * pad) + encryptor.finalize()


def encrypted_doc(path, strf=b"StdCF", o_padding=0):
    file_id, perms, n = b"0123456789abcdef", -4, 16
    digest = hashlib.md5((b"owner" + PAD)[:32]).digest()
    for _ in range(50):
        digest = hashlib.md5(digest).digest()
    owner = rc4_rounds(digest[:n], PAD)
    digest = hashlib.md5(PAD + owner + struct.pack("<i", perms) + file_id).digest()
    for _ in range(50):
        digest = hashlib.md5(digest[:n]).digest()
    key = digest[:n]
    user = rc4_rounds(key, hashlib.md5(PAD + file_id).digest()) + bytes(16)

    def object_key(num):
        return hashlib.md5(key + struct.pack("<i", num)[:3] + b"\0\0sAlT").digest()

    hexs = lambda b: b"<" + b.hex().encode() + b">"  # noqa: E731
    content = aes(object_key(4), b"0 0 1 rg 20 20 100 50 re f BT /F1 12 Tf 20 80 Td (Encrypted) Tj ET")
    title = b"(Title in the clear)" if strf == b"Identity" else hexs(aes(object_key(6), b"Title"))
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
        b"/Resources << /Font << /F1 7 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Filter /Standard /V 4 /R 4 /Length 128 /P %d /O %s /U %s /CF << /StdCF << /CFM /AESV2 /Length 16 "
        b"/AuthEvent /DocOpen >> >> /StmF /StdCF /StrF /%s >>" % (perms, hexs(owner + bytes(o_padding)), hexs(user), strf),
        b"<< /Title " + title + b" >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ], b"/Encrypt 5 0 R /Info 6 0 R /ID [%s %s] " % (hexs(file_id), hexs(file_id)))


encrypted_doc("open_strf_identity.pdf", strf=b"Identity")
encrypted_doc("open_owner_padded.pdf", o_padding=16)

# Damaged files that other readers open: one without its "%PDF" header, one behind a preamble of
# several kilobytes.
two_pages = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
    stream(b"", b"0 0 1 rg 20 20 100 50 re f BT /F1 12 Tf 20 80 Td (Page one) Tj ET", compress=False),
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
    stream(b"", b"1 0 0 rg 20 20 100 50 re f BT /F1 12 Tf 20 80 Td (Page two) Tj ET", compress=False),
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
write_pdf("sound.pdf", two_pages)
sound = open("sound.pdf", "rb").read()
with open("open_no_header.pdf", "wb") as f:
    f.write(sound[sound.index(b"\n") + 1:])
with open("open_preamble.pdf", "wb") as f:
    f.write(b"Content-Type: application/pdf\r\n" + b"X-Preamble: padding\r\n" * 300 + sound)

# A page tree whose second page carries an empty "Kids" beside its "/Type /Page".
write_pdf("open_page_with_kids.pdf", two_pages[:4] + [two_pages[4].replace(b"/Type /Page", b"/Type /Page /Kids []")]
          + two_pages[5:])

# A 2 x 2 picture under a one-bit soft mask of 34,862 x 4,332 samples (big_mask.py).
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import big_mask  # noqa: E402

big_mask.write("big_mask.pdf")

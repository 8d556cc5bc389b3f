#!/usr/bin/env python3
"""Inputs for the writer's round trips, made by independent tools.

Ghostscript draws the base document; qpdf rewrites it in every layout and encryption it offers
(and encrypts a small file whose strings and stream fill whole AES blocks);
a few files qpdf cannot make (an encrypted file without an identifier, generation numbers above
0, a stream without a filter under encryption with clear-text metadata) are written here by hand;
damaged copies break the cross-reference so that a reader must rebuild it.

manifest.txt lists one file per line: name, user password, owner password ("-" for none).
"""
import hashlib
import os
import re
import struct
import subprocess
import sys
import zlib

PADDING = bytes([0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A])

POSTSCRIPT = r"""
%!PS
[ /Title (Writer round trip) /Author (make-fixtures) /DOCINFO pdfmark
[ /Title (Second page) /Page 2 /OUT pdfmark
/page {
  /n exch def
  0.9 0.9 1 setrgbcolor 40 40 515 700 rectfill
  0 0 0 setrgbcolor
  /Helvetica-Bold findfont 28 scalefont setfont 60 680 moveto (Page ) show n 3 string cvs show
  /Times-Roman findfont 14 scalefont setfont
  0 1 20 { /i exch def 60 640 i 22 mul sub moveto (Line of text number ) show i 3 string cvs show } for
  1 0 0 setrgbcolor 4 setlinewidth newpath 300 300 120 0 360 arc stroke
  0 0.5 0 setrgbcolor newpath 100 100 moveto 250 180 lineto 150 260 lineto closepath fill
  gsave 380 80 translate 128 128 scale
  16 16 8 [16 0 0 -16 0 16]
  { <00ff00ff00ff00ff00ff00ff00ff00ff80408040804080408040804080408040c020c020c020c020c020c020c020c0> }
  false 3 colorimage grestore
  showpage
} def
1 page 2 page 3 page
"""


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def pad(password):
    return (password + PADDING)[:32]


class R3Encryption:
    """RC4 128-bit, revision 3, for a file whose first identifier is id0 (empty: no "ID")."""

    def __init__(self, user, owner, id0=b"", permissions=-4):
        okey = hashlib.md5(pad(owner)).digest()
        for _ in range(50):
            okey = hashlib.md5(okey).digest()
        o = rc4(okey, pad(user))
        for i in range(1, 20):
            o = rc4(bytes(b ^ i for b in okey), o)
        self.o = o
        self.p = permissions
        key = hashlib.md5(pad(user) + o + struct.pack("<i", permissions) + id0).digest()
        for _ in range(50):
            key = hashlib.md5(key).digest()
        self.key = key
        u = rc4(key, hashlib.md5(PADDING + id0).digest())
        for i in range(1, 20):
            u = rc4(bytes(b ^ i for b in key), u)
        self.u = u + bytes(16)

    def object_key(self, objnum, gen):
        return hashlib.md5(self.key + struct.pack("<I", objnum)[:3] + struct.pack("<H", gen)).digest()

    def dictionary(self):
        return "<</Filter/Standard/V 2/R 3/Length 128/P %d/O <%s>/U <%s>>>" % (self.p, self.o.hex(), self.u.hex())


def hand_made(objects, trailer_extra="", encryption=None, gens=None, header="%PDF-1.6"):
    """objects: {number: text} where text may hold STRING(...) markers for strings and a
    STREAM(...) marker for stream data; both are encrypted when encryption is given."""
    gens = gens or {}
    out = bytearray((header + "\n%\xe2\xe3\xcf\xd3\n").encode("latin-1"))
    offsets = {}

    def crypt(num, data):
        if not encryption:
            return data
        return rc4(encryption.object_key(num, gens.get(num, 0)), data)

    for num in sorted(objects):
        gen = gens.get(num, 0)
        text = objects[num]
        body = re.sub(r"STRING\((.*?)\)", lambda m: "<%s>" % crypt(num, m.group(1).encode()).hex(), text)
        stream = None
        m = re.search(r"STREAM\((.*)\)$", body, re.S)
        if m:
            stream = crypt(num, m.group(1).encode("latin-1"))
            body = body[: m.start()].replace("LENGTH", str(len(stream)))
        offsets[num] = len(out)
        out += ("%d %d obj\n" % (num, gen)).encode() + body.encode("latin-1")
        if stream is not None:
            out += b"\nstream\n" + stream + b"\nendstream"
        out += b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % size).encode()
    for num in range(1, size):
        if num in offsets:
            out += ("%010d %05d n \n" % (offsets[num], gens.get(num, 0))).encode()
        else:
            out += b"0000000000 65535 f \n"
    out += ("trailer\n<</Size %d/Root 1 0 R%s>>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer_extra, xref)).encode()
    return bytes(out)


PAGE_CONTENT = "0.2 0.4 0.8 rg 50 50 200 120 re f BT /F1 24 Tf 60 220 Td (Hand made) Tj ET 1 0 0 RG 8 w 60 300 m 260 380 l S"


def simple_objects(extra_catalog=""):
    return {
        1: "<</Type/Catalog/Pages 2 0 R%s>>" % extra_catalog,
        2: "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        3: "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Resources<</Font<</F1 4 0 R>>>>/Contents 5 0 R"
           "/Annots[6 0 R]>>",
        4: "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
        5: "<</Length LENGTH>>STREAM(%s)" % PAGE_CONTENT,
        6: "<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/Contents STRING(A note)>>",
    }


def damage(src, dst, how):
    data = open(src, "rb").read()
    if how == "bad-startxref":
        data = re.sub(rb"startxref\s+\d+", b"startxref\n999999", data)
    elif how == "shifted":
        eol = data.index(b"\n", data.index(b"\n") + 1) + 1
        data = data[:eol] + b"% thirty-seven bytes of inserted text\n" + data[eol:]
    elif how == "no-xref":
        data = data[: data.rindex(b"xref")]
    open(dst, "wb").write(data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    manifest = []

    def path(name):
        return os.path.join(out, name)

    ps = path("base.ps")
    open(ps, "w").write(POSTSCRIPT)
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + path("gs.pdf"), ps)
    os.remove(ps)
    manifest.append(("gs.pdf", "-", "-"))

    layouts = {
        "plain.pdf": ["--object-streams=disable", "--compress-streams=n", "--decode-level=generalized"],
        "objstm.pdf": ["--object-streams=generate"],
        "qdf.pdf": ["--qdf"],
        "linear.pdf": ["--linearize"],
        "linear-objstm.pdf": ["--linearize", "--object-streams=generate"],
    }
    for name, args in layouts.items():
        run("qpdf", *args, path("gs.pdf"), path(name))
        manifest.append((name, "-", "-"))

    encryptions = {
        "rc4-40.pdf": ("user", "owner", ["40"], ["--allow-weak-crypto"]),
        "rc4-128.pdf": ("user", "owner", ["128", "--use-aes=n"], ["--allow-weak-crypto"]),
        "aes-128.pdf": ("user", "owner", ["128", "--use-aes=y"], []),
        "aes-128-objstm.pdf": ("user", "owner", ["128", "--use-aes=y"], ["--object-streams=generate"]),
        "aes-256.pdf": ("user", "owner", ["256"], []),
        "aes-256-objstm.pdf": ("user", "owner", ["256"], ["--object-streams=generate"]),
        "aes-256-empty-user.pdf": ("", "owner", ["256"], []),
    }
    for name, (user, owner, args, extra) in encryptions.items():
        run("qpdf", *extra, "--encrypt", user, owner, *args, "--", path("gs.pdf"), path(name))
        manifest.append((name, user or "-", owner))

    # Metadata left unencrypted, and a stream without a filter, under AES.
    meta = simple_objects("/Metadata 7 0 R")
    meta[7] = "<</Type/Metadata/Subtype/XML/Length LENGTH>>STREAM(<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>)"
    open(path("meta-src.pdf"), "wb").write(hand_made(meta))
    run("qpdf", "--object-streams=disable", "--compress-streams=n", "--decode-level=generalized", "--encrypt",
        "user", "owner", "128", "--use-aes=y", "--cleartext-metadata", "--", path("meta-src.pdf"),
        path("aes-128-clear-metadata.pdf"))
    run("qpdf", "--encrypt", "user", "owner", "256", "--", path("meta-src.pdf"), path("aes-256-metadata.pdf"))
    os.remove(path("meta-src.pdf"))
    manifest.append(("aes-128-clear-metadata.pdf", "user", "owner"))
    manifest.append(("aes-256-metadata.pdf", "user", "owner"))

    # Strings and a stream whose lengths fall on and beside the 16-byte AES block: a copy that
    # encrypts them again pads some with a whole block.
    blocks = simple_objects()
    blocks[5] = "<</Length LENGTH>>STREAM(%s)" % (PAGE_CONTENT + " " * (-len(PAGE_CONTENT) % 16))
    blocks[7] = "<</Title (%s)/Subject (%s)/Author (%s)/Keywords (%s)/Creator ()>>" % (
        "T" * 16, "S" * 32, "A" * 15, "K" * 17)
    open(path("blocks-src.pdf"), "wb").write(hand_made(blocks, "/Info 7 0 R"))
    for bits, extra in (("128", ["--use-aes=y"]), ("256", [])):
        name = "aes-%s-block-lengths.pdf" % bits
        run("qpdf", "--compress-streams=n", "--encrypt", "user", "owner", bits, *extra, "--", path("blocks-src.pdf"),
            path(name))
        manifest.append((name, "user", "owner"))
    os.remove(path("blocks-src.pdf"))

    # Encrypted without "ID": the file key was made with an empty first identifier.
    enc = R3Encryption(b"user", b"owner")
    objs = simple_objects()
    objs[7] = enc.dictionary()
    open(path("rc4-no-id.pdf"), "wb").write(hand_made(objs, "/Encrypt 7 0 R", encryption=enc))
    manifest.append(("rc4-no-id.pdf", "user", "owner"))

    # Generation numbers above 0.
    open(path("generations.pdf"), "wb").write(
        hand_made(simple_objects(), gens={4: 2, 5: 1, 6: 3}).replace(b"/F1 4 0 R", b"/F1 4 2 R")
        .replace(b"/Contents 5 0 R", b"/Contents 5 1 R").replace(b"[6 0 R]", b"[6 3 R]"))
    manifest.append(("generations.pdf", "-", "-"))

    # A Type 3 font whose glyph name is a control byte (written #0b): a copy that writes the byte raw
    # gives other readers a name split in two.
    type3 = simple_objects()
    type3[3] = type3[3].replace("/Font<</F1 4 0 R>>", "/Font<</F1 4 0 R/T3 7 0 R>>")
    type3[5] = "<</Length LENGTH>>STREAM(%s BT /T3 40 Tf 60 100 Td (AA) Tj ET)" % PAGE_CONTENT
    type3[7] = ("<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
                "/FirstChar 65/LastChar 65/Widths[1000]/Encoding<</Differences[65/#0b]>>/CharProcs<</#0b 8 0 R>>>>")
    type3[8] = "<</Length LENGTH>>STREAM(1000 0 0 0 800 800 d1 0 0 800 800 re f)"
    open(path("type3-control-name.pdf"), "wb").write(hand_made(type3))
    manifest.append(("type3-control-name.pdf", "-", "-"))

    damaged = {
        "damaged-bad-startxref.pdf": ("gs.pdf", "bad-startxref"),
        "damaged-shifted.pdf": ("plain.pdf", "shifted"),
        "damaged-no-xref.pdf": ("plain.pdf", "no-xref"),
        "damaged-objstm-bad-startxref.pdf": ("objstm.pdf", "bad-startxref"),
        "damaged-aes-256-shifted.pdf": ("aes-256.pdf", "shifted"),
    }
    for name, (src, how) in damaged.items():
        damage(path(src), path(name), how)
        user, owner = next((u, o) for n, u, o in manifest if n == src)
        manifest.append((name, user, owner))

    with open(path("manifest.txt"), "w") as f:
        for name, user, owner in manifest:
            f.write("%s %s %s\n" % (name, user, owner))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The graphics state in force at every painting operator of a page, read by an interpreter of its
own (pikepdf only reaches the objects and splits the content into operators), and a comparison of
two such traces: a page before and after it was written back.

A trace walks the page's content, and the content of every form it draws (recursively, as the
form's own stream), and records at each operator that paints: a path painted (S s f F f* B B* b b*;
"n" paints nothing), "sh", "Do" of an image or a form (the form's own operators follow it), an
inline image, and each text-showing operator (Tj TJ ' "). Each record holds the whole state then:
the CTM, the clip (every clip path, in page space, with its rule; a form's box counts as one; text
clipping as the codes that clip), line width, cap, join, miter limit, dash, stroke and fill colour
spaces and colours, rendering intent, flatness, every other extended-graphics-state entry applied
(soft mask with the CTM it was set under, blend mode, alphas, overprint and its mode, transfer,
black generation, undercolour removal, halftone, smoothness, stroke adjustment, alpha source, text
knockout), the text state (font, size, character and word spacing, horizontal scaling, leading,
rise, render mode) and the marked content open. Text records also hold the text matrix and the
string's bytes (the codes, with the TJ adjustments between them); path records their points; the
others what they draw. Objects (fonts, images, colour spaces, soft masks...) are named by a digest
of what they hold, so that a copy of an object compares equal to it and a resource renamed on
writing does not count.

The comparison lines the two traces' painting operators up (by what each draws: the codes of text,
the object of a Do, the segments of a path), in time near linear in their number however often
they repeat, and reports each one whose state, codes or geometry differ, each one only one side
has, and each one both have but paint in another order. Numbers agree within a relative tolerance
(1e-4 unless said, with a floor of the same size for numbers below 1). Text operators compare their
codes and the advance of each glyph (a font's widths are no part of its digest: a font given widths
for codes an operator does not show is the same font to it). A line drawn back to a subpath's start
right before h counts as h alone. Operators to leave out are given as indices into either trace, or
as page-space boxes, tested against where an operator draws (its box cut by its clip; a form's, what
it draws): an operator whose place has its centre and half its surface or more in a box, or that
shows spaces alone and touches it (the space a paragraph's line ends in), is left out on both sides
(the paragraph an edit typed into, as it was and as it is). Operators that an edit moved may differ
by one translation, given, in page space: their placement, geometry and own clip then match once
moved back; and one that stands in an --ignore-box on either side, moved or not, is left out of
both (what the paragraph grew over, whether it went down or stayed; found where it stands on the
other side too, it stayed). With --text-state-where-drawn the text state counts only at operators
that may draw text (text operators, forms), and the leading nowhere (where a line move uses it, the
text matrix shows it): a font set in a text object of a paragraph written anew inside q ... Q is no
longer in force at the paths after it, which draw no text.

    pdf_state_trace.py trace FILE PAGE [--json OUT]
    pdf_state_trace.py compare BEFORE PAGE AFTER PAGE [--ignore-box X0 Y0 X1 Y1]...
        [--ignore-before I,J,...] [--ignore-after I,J,...]
        [--moved-box X0 Y0 X1 Y1 --translate DX DY] [--skip FIELD,...] [--drawn] [--text-state-where-drawn]
        [--tolerance REL] [--limit N] [--summary] [--max-records N]

compare prints one line per difference and a closing count; it exits 1 when any differ. A trace
records at most --max-records painting operators (300000 unless said): a page that paints more is
compared as far as both traces reach, and a line says so. --drawn compares only what each operator
draws with (the text state at text operators only, and there not the leading): a view for finding
why a page draws otherwise, not a test of the whole state.
"""
import argparse
import bisect
import collections
import difflib
import hashlib
import json
import math
import os
import re
import sys

import pikepdf

REL = 1e-4
POPPLER_CMAPS = "/usr/share/poppler/cMap"
URW_AFM = "/usr/share/fonts/type1/urw-base35"

# --- numbers and matrices ---------------------------------------------------------------------


def num(o, default=0.0):
    try:
        v = float(o)
    except (TypeError, ValueError, pikepdf.PdfError):
        return default
    return v if math.isfinite(v) else default


def mul(m, n):
    """m then n: the matrix product m x n of PDF's row-vector convention."""
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return [a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


IDENTITY = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]


def short(v):
    """A float kept to 7 significant digits: enough for the tolerance, small in JSON."""
    if isinstance(v, float):
        if v == 0:
            return 0.0
        return float("%.7g" % v)
    if isinstance(v, list):
        return [short(x) for x in v]
    return v


# --- object digests -----------------------------------------------------------------------------


class Digests:
    """Digests of objects by what they hold (indirect objects resolved, streams by their decoded
    bytes), cached by object number."""

    SKIP = {"/Parent", "/Length", "/Filter", "/DecodeParms", "/P", "/StructParent", "/StructParents"}

    def __init__(self, skip=SKIP):
        self.cache = {}
        self.skip = skip

    def digest(self, obj):
        return hashlib.sha1(self._canon(obj, set()).encode("utf-8", "surrogateescape")).hexdigest()[:16]

    def _canon(self, obj, busy):
        if obj is None:
            return "null"
        if isinstance(obj, pikepdf.Object) and obj.is_indirect:
            key = obj.objgen
            if key in self.cache:
                return self.cache[key]
            if key in busy:
                return "cycle"
            busy.add(key)
            # An indirect object stands in its holders by its digest: objects shared many times
            # over (resources of nested forms) are read once and never written out again.
            text = "@" + hashlib.sha1(self._direct(obj, busy).encode("utf-8", "surrogateescape")).hexdigest()[:20]
            busy.discard(key)
            self.cache[key] = text
            return text
        return self._direct(obj, busy)

    def _direct(self, obj, busy):
        if isinstance(obj, pikepdf.Stream):
            try:
                data = obj.read_bytes()
            except Exception:  # an undecodable filter: its raw bytes stand for it
                try:
                    data = obj.read_raw_bytes()
                except Exception:
                    data = b""
            items = sorted((str(k), v) for k, v in obj.stream_dict.items() if str(k) not in self.skip)
            return "S{" + ",".join(k + ":" + self._canon(v, busy) for k, v in items) + "}" + hashlib.sha1(data).hexdigest()
        if isinstance(obj, pikepdf.Dictionary):
            items = sorted((str(k), v) for k, v in obj.items() if str(k) not in self.skip)
            return "{" + ",".join(k + ":" + self._canon(v, busy) for k, v in items) + "}"
        if isinstance(obj, pikepdf.Array):
            return "[" + ",".join(self._canon(v, busy) for v in obj) + "]"
        if isinstance(obj, pikepdf.Name):
            return str(obj)
        if isinstance(obj, pikepdf.String):
            return "<" + bytes(obj).hex() + ">"
        if isinstance(obj, bool):
            return "true" if obj else "false"
        if isinstance(obj, (int, float)) or type(obj).__name__ == "Decimal":
            return "%.6g" % float(obj)
        try:
            return repr(obj)
        except Exception:
            return "?"


# --- fonts: code lengths and advances -------------------------------------------------------------

_HEX = re.compile(rb"<([0-9A-Fa-f\s]*)>")


def _hexint(tok):
    s = re.sub(rb"\s", b"", tok)
    return int(s, 16) if s else 0, max(1, (len(s) + 1) // 2)


class CMap:
    """Code space ranges and the code-to-CID map of a CMap (embedded or predefined)."""

    def __init__(self):
        self.ranges = []  # (bytes, low, high), low and high as byte tuples
        self.cids = {}
        self.cid_ranges = []  # (bytes, low, high, first cid)
        self.vertical = False
        self.identity = False

    @staticmethod
    def identity_map(vertical):
        c = CMap()
        c.ranges = [(2, (0, 0), (255, 255))]
        c.identity = True
        c.vertical = vertical
        return c

    def parse(self, data, loader, depth=0):
        text = data
        m = re.search(rb"/WMode\s+(\d)", text)
        if m:
            self.vertical = m.group(1) == b"1"
        m = re.search(rb"/([^\s/\[\]<>(){}%]+)\s+usecmap", text)
        if m and depth < 4:
            parent = loader(m.group(1).decode("latin-1"), depth + 1)
            if parent:
                self.ranges = list(parent.ranges)
                self.cids = dict(parent.cids)
                self.cid_ranges = list(parent.cid_ranges)
                self.identity = parent.identity
                self.vertical = self.vertical or parent.vertical
        for block in re.findall(rb"begincodespacerange(.*?)endcodespacerange", text, re.S):
            toks = _HEX.findall(block)
            for lo, hi in zip(toks[0::2], toks[1::2]):
                lo_s, hi_s = re.sub(rb"\s", b"", lo), re.sub(rb"\s", b"", hi)
                n = max(1, len(lo_s) // 2)
                lo_b = tuple(bytes.fromhex(lo_s.decode().zfill(2 * n)))
                hi_b = tuple(bytes.fromhex(hi_s.decode().zfill(2 * n)))
                self.ranges.append((n, lo_b, hi_b))
        for block in re.findall(rb"begincidrange(.*?)endcidrange", text, re.S):
            for lo, hi, cid in re.findall(rb"<([0-9A-Fa-f\s]*)>\s*<([0-9A-Fa-f\s]*)>\s*(\d+)", block):
                lo_v, n = _hexint(lo)
                hi_v, _ = _hexint(hi)
                self.cid_ranges.append((n, lo_v, hi_v, int(cid)))
        for block in re.findall(rb"begincidchar(.*?)endcidchar", text, re.S):
            for code, cid in re.findall(rb"<([0-9A-Fa-f\s]*)>\s*(\d+)", block):
                v, n = _hexint(code)
                self.cids[(n, v)] = int(cid)
        if not self.ranges:
            self.ranges = [(2, (0, 0), (255, 255))]

    def split(self, data):
        """The codes of a string: (code, length in bytes)."""
        out = []
        i, n = 0, len(data)
        shortest = min(r[0] for r in self.ranges)
        while i < n:
            took = 0
            for length in (1, 2, 3, 4):
                if i + length > n:
                    break
                chunk = data[i:i + length]
                for rl, lo, hi in self.ranges:
                    if rl == length and all(lo[k] <= chunk[k] <= hi[k] for k in range(length)):
                        took = length
                        break
                if took:
                    break
            if not took:
                took = min(shortest, n - i)
            out.append((int.from_bytes(data[i:i + took], "big"), took))
            i += took
        return out

    def cid(self, code, length):
        if self.identity and not self.cids and not self.cid_ranges:
            return code
        hit = self.cids.get((length, code))
        if hit is not None:
            return hit
        for rl, lo, hi, first in self.cid_ranges:
            if rl == length and lo <= code <= hi:
                return first + code - lo
        return code if self.identity else 0


_predefined_index = None


def _predefined_path(name):
    global _predefined_index
    if _predefined_index is None:
        _predefined_index = {}
        if os.path.isdir(POPPLER_CMAPS):
            for coll in os.listdir(POPPLER_CMAPS):
                folder = os.path.join(POPPLER_CMAPS, coll)
                if os.path.isdir(folder):
                    for f in os.listdir(folder):
                        _predefined_index.setdefault(f, os.path.join(folder, f))
    return _predefined_index.get(name)


_predefined_cache = {}


def load_predefined(name, depth=0):
    if name in ("Identity-H", "Identity-V"):
        return CMap.identity_map(name.endswith("V"))
    if name in _predefined_cache:
        return _predefined_cache[name]
    path = _predefined_path(name)
    cm = None
    if path:
        cm = CMap()
        with open(path, "rb") as f:
            cm.parse(f.read(), load_predefined, depth)
    _predefined_cache[name] = cm
    return cm


_afm_cache = {}
STANDARD_14 = {
    "Helvetica": "NimbusSans-Regular", "Helvetica-Bold": "NimbusSans-Bold",
    "Helvetica-Oblique": "NimbusSans-Italic", "Helvetica-BoldOblique": "NimbusSans-BoldItalic",
    "Times-Roman": "NimbusRoman-Regular", "Times-Bold": "NimbusRoman-Bold", "Times-Italic": "NimbusRoman-Italic",
    "Times-BoldItalic": "NimbusRoman-BoldItalic", "Courier": "NimbusMonoPS-Regular",
    "Courier-Bold": "NimbusMonoPS-Bold", "Courier-Oblique": "NimbusMonoPS-Italic",
    "Courier-BoldOblique": "NimbusMonoPS-BoldItalic", "Symbol": "StandardSymbolsPS", "ZapfDingbats": "D050000L",
}
ALIASES = {"Arial": "Helvetica", "ArialMT": "Helvetica", "TimesNewRoman": "Times-Roman",
           "TimesNewRomanPSMT": "Times-Roman", "CourierNew": "Courier", "CourierNewPSMT": "Courier"}


def standard_afm(base):
    """Widths by glyph name and the built-in encoding of a standard font's metrics, or None."""
    base = base.split("+", 1)[-1]
    family, _, style = base.replace("-", ",", 1).partition(",") if base not in STANDARD_14 else (base, "", "")
    family = ALIASES.get(family, family)
    if base not in STANDARD_14:
        style = style.replace("PSMT", "").replace("MT", "")
        suffix = {"Bold": "-Bold", "Italic": "-Italic", "BoldItalic": "-BoldItalic", "Oblique": "-Oblique"}.get(style, "")
        if family == "Helvetica" and suffix in ("-Italic", "-BoldItalic"):
            suffix = suffix.replace("Italic", "Oblique")
        if family == "Courier" and suffix in ("-Italic", "-BoldItalic"):
            suffix = suffix.replace("Italic", "Oblique")
        if family == "Times-Roman":
            family = "Times"
            suffix = suffix or "-Roman"
        base = family + suffix
    urw = STANDARD_14.get(base)
    if not urw:
        return None
    if urw in _afm_cache:
        return _afm_cache[urw]
    widths, builtin = {}, {}
    try:
        with open(os.path.join(URW_AFM, urw + ".afm"), encoding="latin-1") as f:
            for line in f:
                m = re.match(r"C\s+(-?\d+)\s*;\s*WX\s+([\d.]+)\s*;\s*N\s+(\S+)", line)
                if m:
                    widths[m.group(3)] = float(m.group(2))
                    if int(m.group(1)) >= 0:
                        builtin[int(m.group(1))] = m.group(3)
    except OSError:
        return None
    _afm_cache[urw] = (widths, builtin)
    return _afm_cache[urw]


def _encoding_names(name):
    from fontTools.encodings.MacRoman import MacRoman
    from fontTools.encodings.StandardEncoding import StandardEncoding
    if name == "/MacRomanEncoding":
        return dict(enumerate(MacRoman))
    if name == "/WinAnsiEncoding":
        from fontTools import agl
        out = {}
        for code in range(256):
            try:
                ch = bytes([code]).decode("cp1252")
            except UnicodeDecodeError:
                continue
            out[code] = agl.UV2AGL.get(ord(ch), "")
        out[0xA0] = "space"
        out[0xAD] = "hyphen"
        return out
    return dict(enumerate(StandardEncoding))


def _cid_metrics(array, size):
    """A CID font's W (size 1: widths) or W2 (size 3: vertical advance, then the position vector)
    array: the first value of each CID, as a map and as ranges (first, last, value)."""
    single, ranges = {}, []
    items = list(array) if isinstance(array, pikepdf.Array) else []
    i = 0
    while i + 1 < len(items):
        first = int(num(items[i]))
        if isinstance(items[i + 1], pikepdf.Array):
            vals = [num(v) for v in items[i + 1]]
            for k in range(len(vals) // size):
                single[first + k] = vals[size * k]
            i += 2
        elif i + 1 + size < len(items):
            ranges.append((first, int(num(items[i + 1])), num(items[i + 2])))
            i += 2 + size
        else:
            break
    return single, ranges


# A font's widths: left out of its digest, since text records hold the advance of each glyph they
# show (a font given widths for codes some text does not show is the same font to that text).
WIDTH_KEYS = {"/Widths", "/FirstChar", "/LastChar", "/MissingWidth", "/W", "/DW", "/W2", "/DW2"}


class Font:
    """What the trace needs of a font: how a string splits into codes and how far each advances."""

    def __init__(self, tracer, obj):
        self.obj = obj
        self.digest = tracer.font_digests.digest(obj) if obj is not None else "none"
        d = obj if isinstance(obj, pikepdf.Dictionary) else pikepdf.Dictionary()
        self.subtype = str(d.get("/Subtype", ""))
        self.label = str(d.get("/BaseFont", d.get("/Name", self.subtype)))[1:]
        self.cmap = None
        self.vertical = False
        self.matrix0 = 0.001
        if self.subtype == "/Type0":
            self._load_cid(d)
        else:
            self._load_simple(d)

    def _load_simple(self, d):
        self.widths = {}
        first = int(num(d.get("/FirstChar"), 0))
        w = d.get("/Widths")
        desc = d.get("/FontDescriptor")
        self.missing = num(desc.get("/MissingWidth"), 0) if isinstance(desc, pikepdf.Dictionary) else 0
        if self.subtype == "/Type3":
            fm = d.get("/FontMatrix")
            self.matrix0 = num(fm[0], 0.001) if isinstance(fm, pikepdf.Array) and len(fm) == 6 else 0.001
        if isinstance(w, pikepdf.Array):
            for i, v in enumerate(w):
                self.widths[first + i] = num(v)
            return
        afm = standard_afm(self.label)
        if not afm:
            return
        names, builtin = afm
        enc = d.get("/Encoding")
        base = None
        diffs = None
        if isinstance(enc, pikepdf.Name):
            base = str(enc)
        elif isinstance(enc, pikepdf.Dictionary):
            base = str(enc.get("/BaseEncoding", "")) or None
            diffs = enc.get("/Differences")
        table = dict(builtin) if base is None else _encoding_names(base)
        if isinstance(diffs, pikepdf.Array):
            code = 0
            for v in diffs:
                if isinstance(v, pikepdf.Name):
                    table[code] = str(v)[1:]
                    code += 1
                else:
                    code = int(num(v))
        for code, glyph in table.items():
            if glyph in names:
                self.widths[code] = names[glyph]

    def _load_cid(self, d):
        enc = d.get("/Encoding")
        if isinstance(enc, pikepdf.Name):
            self.cmap = load_predefined(str(enc)[1:]) or CMap.identity_map(str(enc).endswith("-V"))
        elif isinstance(enc, pikepdf.Stream):
            self.cmap = CMap()
            try:
                self.cmap.parse(enc.read_bytes(), load_predefined)
            except Exception:
                self.cmap = CMap.identity_map(False)
        else:
            self.cmap = CMap.identity_map(False)
        self.vertical = self.cmap.vertical
        kids = d.get("/DescendantFonts")
        desc = kids[0] if isinstance(kids, pikepdf.Array) and len(kids) else pikepdf.Dictionary()
        if not isinstance(desc, pikepdf.Dictionary):
            desc = pikepdf.Dictionary()
        self.dw = num(desc.get("/DW"), 1000)
        self.cid_widths, self.cid_width_ranges = _cid_metrics(desc.get("/W"), 1)
        dw2 = desc.get("/DW2")
        self.dw2 = num(dw2[1], -1000) if isinstance(dw2, pikepdf.Array) and len(dw2) == 2 else -1000.0
        self.cid_vert, self.cid_vert_ranges = _cid_metrics(desc.get("/W2"), 3)

    def split(self, data):
        if self.cmap is None:
            return [(b, 1) for b in data]
        return self.cmap.split(data)

    def advance(self, code, length):
        """The glyph's advance in text space for a size of one: horizontal, or (vertical fonts)
        the vertical displacement."""
        if self.cmap is None:
            w = self.widths.get(code, self.missing)
            return w * self.matrix0
        cid = self.cmap.cid(code, length)
        if self.vertical:
            v = self.cid_vert.get(cid)
            if v is None:
                v = next((w for a, b, w in self.cid_vert_ranges if a <= cid <= b), self.dw2)
            return v / 1000.0
        w = self.cid_widths.get(cid)
        if w is None:
            w = next((w for a, b, w in self.cid_width_ranges if a <= cid <= b), self.dw)
        return w / 1000.0


# --- the interpreter ------------------------------------------------------------------------------

_NORMAL = re.compile(rb"[(%]|(?<![^\x00\t\n\f\r ])ID(?=[\x00\t\n\f\r ])")
_IN_STRING = re.compile(rb"[()\\]")
_LINE_END = re.compile(rb"[\r\n]")
_IMAGE_END = re.compile(rb"[\x00\t\n\f\r ]EI(?=[\x00\t\n\f\r ]|$)")


def join_streams(parts):
    """The streams of a page's content as one program. Streams part at a token boundary, so a
    line end joins them; but where a stream ends inside a string, the string reads on into the
    next stream, as poppler reads it."""
    out = bytearray()
    depth, escaped = 0, False
    for k, data in enumerate(parts):
        if k:
            out += b"" if depth else b"\n"
        out += data
        pos = 0
        if escaped:
            pos, escaped = 1, False
        while pos < len(data):
            if depth:
                m = _IN_STRING.search(data, pos)
                if not m:
                    break
                c = m.group()
                pos = m.end()
                if c == b"\\":
                    if pos >= len(data):
                        escaped = True
                    pos += 1
                elif c == b"(":
                    depth += 1
                else:
                    depth -= 1
                continue
            m = _NORMAL.search(data, pos)
            if not m:
                break
            if m.group() == b"(":
                depth, pos = 1, m.end()
            elif m.group() == b"%":
                e = _LINE_END.search(data, m.end())
                pos = e.end() if e else len(data)
            else:
                e = _IMAGE_END.search(data, m.end())
                pos = e.end() if e else len(data)
    return bytes(out)


INLINE_KEYS = {"/BPC": "/BitsPerComponent", "/CS": "/ColorSpace", "/D": "/Decode", "/DP": "/DecodeParms",
               "/F": "/Filter", "/H": "/Height", "/IM": "/ImageMask", "/I": "/Interpolate", "/W": "/Width"}

# Extended-graphics-state keys that set a field of their own; the others are kept as entries.
GS_FIELDS = {"/LW", "/LC", "/LJ", "/ML", "/D", "/RI", "/FL", "/Font"}
GS_ENTRIES = {"/BM", "/SMask", "/CA", "/ca", "/AIS", "/OP", "/op", "/OPM", "/TR", "/TR2", "/BG", "/BG2",
              "/UCR", "/UCR2", "/HT", "/SM", "/SA", "/TK"}


# Forms drawing forms can multiply without end: a trace stops after this many painting operators.
MAX_RECORDS = 300000


class TooLong(Exception):
    pass


class State:
    __slots__ = ("ctm", "clip", "lw", "lc", "lj", "ml", "dash", "ri", "flat", "scs", "sc", "fcs", "fc", "gs",
                 "font", "fs", "tc", "tw", "tz", "tl", "ts", "tr")

    def __init__(self):
        self.ctm = list(IDENTITY)
        self.clip = ()
        self.lw, self.lc, self.lj, self.ml = 1.0, 0, 0, 10.0
        self.dash = ([], 0.0)
        self.ri = "RelativeColorimetric"
        self.flat = 1.0
        self.scs = self.fcs = "/DeviceGray"
        self.sc = self.fc = [0.0]
        self.gs = {}
        self.font = None
        self.fs = 1.0  # no Tf yet: readers take size 1? The core takes 1 too.
        self.tc = self.tw = self.tl = self.ts = 0.0
        self.tz = 100.0
        self.tr = 0

    def copy(self):
        s = State.__new__(State)
        for k in State.__slots__:
            setattr(s, k, getattr(self, k))
        s.gs = dict(self.gs)
        return s


def closings_dropped(path):
    """A path with each line back to its subpath's start that h follows left out: h draws that
    line itself (a writer may spell a closed subpath either way)."""
    out, start = [], None
    for seg in path:
        if seg[0] == "m":
            start = seg[1:3]
        elif (seg[0] == "h" and out and out[-1][0] == "l" and len(out) >= 2 and out[-2][0] != "m" and start
              and all(abs(u - v) <= 1e-6 * max(1.0, abs(u)) for u, v in zip(out[-1][1:3], start))):
            out.pop()
        out.append(seg)
    return out


class Tracer:
    """Traces the pages of one open document."""

    def __init__(self, pdf, max_records=MAX_RECORDS):
        self.pdf = pdf
        self.max_records = max_records
        self.digests = Digests()
        self.font_digests = Digests(Digests.SKIP | WIDTH_KEYS)
        self.fonts = {}
        self.clips = []  # clip paths: [rule, points in page space]
        self.clip_ids = {}
        self.scratch = pikepdf.new()
        self.names = {}  # digests of fonts to their names, for people reading a comparison

    # resources --------------------------------------------------------------------------------
    def lookup(self, category, name):
        """A named resource: this stream's resources, then (as poppler does) those of the streams
        around it, the page's last."""
        # qpdf reads a "#" that no two hex digits follow as a NUL byte; poppler and MuPDF keep the
        # "#" (a key written "/Im#1" is the one a rewritten file writes "/Im#231").
        def reader(n):
            return str(n).replace("\x00", "#")
        wanted = reader(name)
        for res in reversed(self.res_stack):
            if isinstance(res, pikepdf.Dictionary):
                cat = res.get(category)
                if not isinstance(cat, pikepdf.Dictionary):
                    continue
                if name in cat:
                    return cat[name]
                for key in cat.keys():
                    if reader(key) == wanted:
                        return cat[key]
        return None

    def font(self, obj):
        key = obj.objgen if obj is not None and obj.is_indirect else id(obj)
        f = self.fonts.get(key)
        if f is None:
            f = Font(self, obj)
            self.fonts[key] = f
            self.names[f.digest] = f.label
        return f

    def colour_space(self, name_obj):
        """A colour space's canonical form and its number of components."""
        obj = name_obj
        if isinstance(obj, pikepdf.Name):
            n = str(obj)
            if n in ("/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Pattern", "/G", "/RGB", "/CMYK"):
                found = self.lookup("/ColorSpace", n)
                if found is None:
                    n = {"/G": "/DeviceGray", "/RGB": "/DeviceRGB", "/CMYK": "/DeviceCMYK"}.get(n, n)
                    return n, n
                obj = found
            else:
                found = self.lookup("/ColorSpace", n)
                if found is None:
                    return "missing" + n, "missing"
                obj = found
        if isinstance(obj, pikepdf.Name):
            n = str(obj)
            return n, n
        if isinstance(obj, pikepdf.Array) and len(obj) and isinstance(obj[0], pikepdf.Name):
            family = str(obj[0])
            if len(obj) == 1:
                return family, family
            return family + ":" + self.digests.digest(obj), family
        return "invalid", "invalid"

    @staticmethod
    def initial_colour(cs_obj, family):
        if family in ("/DeviceGray", "/CalGray", "/Indexed", "/G", "/I"):
            return [0.0]
        if family in ("/DeviceRGB", "/CalRGB", "/Lab"):
            return [0.0, 0.0, 0.0]
        if family == "/DeviceCMYK":
            return [0.0, 0.0, 0.0, 1.0]
        if family == "/ICCBased":
            try:
                n = int(cs_obj[1].stream_dict.get("/N", 3))
            except Exception:
                n = 3
            return [0.0] * n
        if family == "/Separation":
            return [1.0]
        if family == "/DeviceN":
            try:
                return [1.0] * len(cs_obj[1])
            except Exception:
                return [1.0]
        if family == "/Pattern":
            return []
        return [0.0]

    # the page ---------------------------------------------------------------------------------
    def trace_page(self, index):
        page = self.pdf.pages[index].obj
        res = None
        node = page
        for _ in range(64):
            if "/Resources" in node:
                res = node["/Resources"]
                break
            node = node.get("/Parent")
            if not isinstance(node, pikepdf.Dictionary):
                break
        self.records = []
        self.res_stack = [res]
        self.forms = []
        self.form_ids = []
        self.mc = []
        self.pending_clip = None
        self.state = State()
        self.stack = []
        cut = None
        try:
            self.run(self.page_program(page))
        except TooLong:
            cut = self.max_records
            self.records.append({"i": len(self.records), "kind": "cut", "op": "", "key": "cut", "in": [],
                                 "state": {}, "box": None, "label": "more than %d painting operators" % cut})
        return {"records": self.records, "clips": self.clips, "names": self.names, "page": self.page_attributes(page),
                "cut": cut}

    def page_attributes(self, page):
        """What places the page's content on the sheet and blends it: its boxes, turn, unit and
        group (inherited ones included)."""
        out = {}
        for key in ("/MediaBox", "/CropBox", "/Rotate", "/UserUnit", "/Group"):
            node = page
            for _ in range(64):
                if not isinstance(node, pikepdf.Dictionary):
                    break
                if key in node:
                    v = node[key]
                    if isinstance(v, pikepdf.Array):
                        out[key[1:]] = short([num(x) for x in v])
                    elif isinstance(v, pikepdf.Dictionary):
                        out[key[1:]] = self.digests.digest(v)
                    else:
                        out[key[1:]] = short(num(v))
                    break
                if key in ("/UserUnit", "/Group"):
                    break
                node = node.get("/Parent")
        return out

    def clip_id(self, entry):
        key = json.dumps(entry)
        i = self.clip_ids.get(key)
        if i is None:
            i = len(self.clips)
            self.clips.append(entry)
            self.clip_ids[key] = i
        return i

    def page_program(self, page):
        """The page's content as one stream to parse, or None."""
        contents = page.get("/Contents")
        if isinstance(contents, pikepdf.Stream):
            return contents
        if not isinstance(contents, pikepdf.Array):
            return None
        parts = []
        for c in contents:
            if isinstance(c, pikepdf.Stream):
                try:
                    parts.append(c.read_bytes())
                except Exception:
                    parts.append(b"")
        return pikepdf.Stream(self.scratch, join_streams(parts))

    def run(self, stream):
        if stream is None:
            return
        try:
            ops = pikepdf.parse_content_stream(stream)
        except Exception as e:  # content too broken for the parser: what was read counts
            self.records.append({"i": len(self.records), "kind": "error", "op": "", "key": "error", "in": [],
                                 "state": {}, "box": None, "label": str(e)[:200]})
            return
        path = []
        start = cur = (0.0, 0.0)
        in_text = False
        text_clip = []
        tm = list(IDENTITY)
        tlm = list(IDENTITY)
        s = self.state
        depth0 = len(self.stack)
        for ins in ops:
            if isinstance(ins, pikepdf.ContentStreamInlineImage):
                self.inline_image(ins.iimage)
                continue
            op = str(ins.operator)
            a = list(ins.operands)
            s = self.state
            try:
                if op in ("m", "l", "c", "v", "y", "h", "re"):
                    if op == "m" and len(a) >= 2:
                        x, y = num(a[-2]), num(a[-1])
                        if path and path[-1][0] == "m":
                            path.pop()
                        path.append(["m", x, y])
                        start = cur = (x, y)
                    elif op == "re" and len(a) >= 4:
                        x, y, w, h = (num(v) for v in a[-4:])
                        path += [["m", x, y], ["l", x + w, y], ["l", x + w, y + h], ["l", x, y + h], ["h"]]
                        start = cur = (x, y)
                    elif op == "h":
                        if path and path[-1][0] != "h" and path[-1][0] != "m":
                            path.append(["h"])
                        cur = start
                    else:
                        if path and path[-1][0] == "h":
                            path.append(["m", start[0], start[1]])
                        if not path:
                            path.append(["m", cur[0], cur[1]])
                        if op == "l" and len(a) >= 2:
                            cur = (num(a[-2]), num(a[-1]))
                            path.append(["l", cur[0], cur[1]])
                        elif op == "c" and len(a) >= 6:
                            v = [num(x) for x in a[-6:]]
                            path.append(["c"] + v)
                            cur = (v[4], v[5])
                        elif op == "v" and len(a) >= 4:
                            v = [num(x) for x in a[-4:]]
                            path.append(["c", cur[0], cur[1]] + v)
                            cur = (v[2], v[3])
                        elif op == "y" and len(a) >= 4:
                            v = [num(x) for x in a[-4:]]
                            path.append(["c", v[0], v[1], v[2], v[3], v[2], v[3]])
                            cur = (v[2], v[3])
                elif op in ("W", "W*"):
                    # Pending until the next path is painted, wherever that is: a form that ends
                    # on W clips its caller's next path, as poppler and MuPDF read it.
                    self.pending_clip = "nonzero" if op == "W" else "evenodd"
                elif op in ("S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"):
                    if op in ("s", "b", "b*") and path and path[-1][0] not in ("h", "m"):
                        path.append(["h"])
                    while path and path[-1][0] == "m":
                        path.pop()
                    path = closings_dropped(path)
                    if op != "n" and path:
                        paint = {"s": "S", "F": "f", "b": "B", "b*": "B*"}.get(op, op)
                        self.record("path", op, paint + ":" + "".join(p[0] for p in path)[:64], {"paint": paint, "path": short(path)},
                                    self.path_box(path, s.ctm))
                    if self.pending_clip and path:
                        pts = [[p[0]] + short(self.transform_points(p[1:], s.ctm)) for p in path]
                        s.clip = s.clip + (self.clip_id([self.pending_clip, pts]),)
                    path = []
                    self.pending_clip = None
                elif op == "q":
                    self.stack.append(s.copy())
                elif op == "Q":
                    if len(self.stack) > depth0:
                        self.state = self.stack.pop()
                elif op == "cm" and len(a) >= 6:
                    s.ctm = mul([num(v) for v in a[-6:]], s.ctm)
                elif op == "w" and a:
                    s.lw = num(a[-1])
                elif op == "J" and a:
                    s.lc = int(num(a[-1]))
                elif op == "j" and a:
                    s.lj = int(num(a[-1]))
                elif op == "M" and a:
                    s.ml = num(a[-1])
                elif op == "d" and len(a) >= 2:
                    arr = a[-2]
                    s.dash = ([num(v) for v in arr] if isinstance(arr, pikepdf.Array) else [], num(a[-1]))
                elif op == "ri" and a:
                    s.ri = str(a[-1])[1:]
                elif op == "i" and a:
                    s.flat = num(a[-1])
                elif op == "gs" and a:
                    self.ext_gstate(a[-1])
                elif op in ("CS", "cs") and a:
                    canon, family = self.colour_space(a[-1])
                    obj = a[-1]
                    if isinstance(obj, pikepdf.Name):
                        obj = self.lookup("/ColorSpace", str(obj)) or obj
                    init = self.initial_colour(obj, family)
                    if op == "CS":
                        s.scs, s.sc = canon, init
                    else:
                        s.fcs, s.fc = canon, init
                elif op in ("SC", "SCN", "sc", "scn"):
                    comps = [num(v) for v in a if not isinstance(v, pikepdf.Name)]
                    col = list(comps)
                    if a and isinstance(a[-1], pikepdf.Name):
                        pat = self.lookup("/Pattern", str(a[-1]))
                        col = {"pattern": self.digests.digest(pat) if pat is not None else "missing" + str(a[-1]),
                               "comps": comps}
                    if op in ("SC", "SCN"):
                        s.sc = col
                    else:
                        s.fc = col
                elif op in ("G", "g", "RG", "rg", "K", "k"):
                    space = {"g": "/DeviceGray", "rg": "/DeviceRGB", "k": "/DeviceCMYK"}[op.lower()]
                    comps = [num(v) for v in a]
                    if op.isupper():
                        s.scs, s.sc = space, comps
                    else:
                        s.fcs, s.fc = space, comps
                elif op == "sh" and a:
                    sh = self.lookup("/Shading", str(a[-1]))
                    fp = self.digests.digest(sh) if sh is not None else "missing" + str(a[-1])
                    self.record("shading", op, "sh:" + fp, {"obj": fp}, self.clip_box(s))
                elif op == "Do" and a:
                    self.do(str(a[-1]))
                elif op == "BT":
                    in_text = True
                    tm = list(IDENTITY)
                    tlm = list(IDENTITY)
                    text_clip = []
                elif op == "ET":
                    in_text = False
                    if text_clip:
                        s.clip = s.clip + (self.clip_id(["text", text_clip]),)
                    text_clip = []
                elif op == "Tc" and a:
                    s.tc = num(a[-1])
                elif op == "Tw" and a:
                    s.tw = num(a[-1])
                elif op == "Tz" and a:
                    s.tz = num(a[-1])
                elif op == "TL" and a:
                    s.tl = num(a[-1])
                elif op == "Ts" and a:
                    s.ts = num(a[-1])
                elif op == "Tr" and a:
                    s.tr = int(num(a[-1]))
                elif op == "Tf" and len(a) >= 2:
                    fobj = self.lookup("/Font", str(a[-2])) if isinstance(a[-2], pikepdf.Name) else None
                    s.font = self.font(fobj) if fobj is not None else None
                    s.fs = num(a[-1])
                elif op in ("Td", "TD") and len(a) >= 2:
                    tx, ty = num(a[-2]), num(a[-1])
                    if op == "TD":
                        s.tl = -ty
                    tlm = mul([1, 0, 0, 1, tx, ty], tlm)
                    tm = list(tlm)
                elif op == "Tm" and len(a) >= 6:
                    tlm = [num(v) for v in a[-6:]]
                    tm = list(tlm)
                elif op == "T*":
                    tlm = mul([1, 0, 0, 1, 0, -s.tl], tlm)
                    tm = list(tlm)
                elif op in ("Tj", "TJ", "'", '"'):
                    if op == '"' and len(a) >= 3:
                        s.tw, s.tc = num(a[0]), num(a[1])
                    if op in ("'", '"'):
                        tlm = mul([1, 0, 0, 1, 0, -s.tl], tlm)
                        tm = list(tlm)
                    if not a:
                        continue
                    arg = a[-1]
                    items = list(arg) if isinstance(arg, pikepdf.Array) else [arg]
                    tm = self.show_text(op, items, tm, text_clip if s.tr >= 4 else None)
                elif op in ("BMC", "BDC") and a:
                    props = ""
                    if op == "BDC" and len(a) >= 2:
                        p = a[-1]
                        if isinstance(p, pikepdf.Name):
                            found = self.lookup("/Properties", str(p))
                            props = self.digests.digest(found) if found is not None else "missing" + str(p)
                        else:
                            props = self.digests.digest(p)
                    tag = a[-2] if op == "BDC" and len(a) >= 2 else a[-1]
                    self.mc.append(str(tag) + (":" + props if props else ""))
                elif op == "EMC":
                    if self.mc:
                        self.mc.pop()
            except (pikepdf.PdfError, TypeError, ValueError, IndexError, KeyError, AttributeError):
                continue
        # A stream that leaves q's open gives the state back to its caller as it found it.
        del self.stack[depth0:]

    # painting records ---------------------------------------------------------------------------
    def snapshot(self):
        s = self.state
        return {"ctm": short(s.ctm), "clip": list(s.clip), "lw": short(s.lw), "lc": s.lc, "lj": s.lj, "ml": short(s.ml),
                "dash": [short(s.dash[0]), short(s.dash[1])], "ri": s.ri, "flat": short(s.flat),
                "scs": s.scs, "sc": short(s.sc) if isinstance(s.sc, list) else s.sc,
                "fcs": s.fcs, "fc": short(s.fc) if isinstance(s.fc, list) else s.fc,
                "gs": dict(s.gs), "font": s.font.digest if s.font else None, "fs": short(s.fs), "tc": short(s.tc),
                "tw": short(s.tw), "tz": short(s.tz), "tl": short(s.tl), "ts": short(s.ts), "tr": s.tr,
                "mc": list(self.mc)}

    def record(self, kind, op, key, extra, box):
        if len(self.records) >= self.max_records:
            raise TooLong()
        rec = {"i": len(self.records), "kind": kind, "op": op, "key": kind + ":" + key, "in": list(self.form_ids),
               "box": short(box) if box else None, "state": self.snapshot()}
        rec.update(extra)
        self.records.append(rec)
        return rec

    @staticmethod
    def transform_points(coords, m):
        out = []
        for k in range(0, len(coords) - 1, 2):
            out.extend(apply(m, coords[k], coords[k + 1]))
        return out

    def path_box(self, path, m):
        xs, ys = [], []
        for p in path:
            pts = self.transform_points(p[1:], m)
            xs += pts[0::2]
            ys += pts[1::2]
        return [min(xs), min(ys), max(xs), max(ys)] if xs else None

    def clip_box(self, s):
        box = None
        for cid in s.clip:
            entry = self.clips[cid]
            if entry[0] == "text":
                continue
            xs = [v for p in entry[1] for v in p[1::2]]
            ys = [v for p in entry[1] for v in p[2::2]]
            if not xs:
                continue
            b = [min(xs), min(ys), max(xs), max(ys)]
            box = b if box is None else [max(box[0], b[0]), max(box[1], b[1]), min(box[2], b[2]), min(box[3], b[3])]
        return box

    @staticmethod
    def unit_box(m, x0=0.0, y0=0.0, x1=1.0, y1=1.0):
        pts = [apply(m, x, y) for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1))]
        return [min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts)]

    def show_text(self, op, items, tm, clip_codes):
        s = self.state
        font = s.font
        th = s.tz / 100.0
        start = list(tm)
        codes = []
        widths = []
        flat = bytearray()
        vertical = font is not None and font.vertical
        for it in items:
            if isinstance(it, pikepdf.String):
                data = bytes(it)
                if not flat:
                    # Adjustments before the first glyph only place it: the text matrix records
                    # where it starts.
                    start = list(tm)
                    codes = []
                codes.append(data.hex())
                flat += data
                for code, length in (font.split(data) if font else [(b, 1) for b in data]):
                    w = font.advance(code, length) if font else 0.0
                    widths.append(w)
                    space = s.tw if length == 1 and code == 32 else 0.0
                    if vertical:
                        tm = mul([1, 0, 0, 1, 0, w * s.fs + s.tc + space], tm)
                    else:
                        tm = mul([1, 0, 0, 1, (w * s.fs + s.tc + space) * th, 0], tm)
            else:
                adj = num(it)
                if adj:
                    codes.append(short(adj))
                    if vertical:
                        tm = mul([1, 0, 0, 1, 0, -adj / 1000.0 * s.fs], tm)
                    else:
                        tm = mul([1, 0, 0, 1, -adj / 1000.0 * s.fs * th, 0], tm)
        if not flat:
            return tm
        # An adjustment after the last string draws nothing: it moves what follows, whose text
        # matrix holds it. So the codes run from the first glyph to the last.
        while codes and not isinstance(codes[-1], str):
            codes.pop()
        if clip_codes is not None:
            clip_codes.append(flat.hex())
        trm0, trm1 = mul(start, s.ctm), mul(tm, s.ctm)
        pts = []
        for m in (trm0, trm1):
            for dy in (-0.25 * s.fs + s.ts, 0.85 * s.fs + s.ts):
                pts.append(apply(m, 0, dy))
        box = [min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts)]
        preview = "".join(chr(b) if 32 <= b < 127 else "." for b in flat)[:40]
        self.record("text", op, flat.hex(), {"tm": short(start), "codes": codes, "widths": short(widths), "label": preview},
                    box)
        return tm

    def inline_image(self, ii):
        try:
            d = ii.obj
            entries = {}
            for k, v in d.items():
                key = INLINE_KEYS.get(str(k), str(k))
                if key in ("/Type", "/Subtype", "/Length"):
                    continue
                entries[key] = self.digests._canon(v, set())
            raw = ii._data._inline_image_raw_bytes()
        except Exception:
            entries, raw = {}, b""
        if raw[-1:] in (b" ", b"\n", b"\r", b"\t"):
            raw = raw[:-1]
        canon = json.dumps(entries, sort_keys=True)
        # Abbreviated names of values (/G, /RGB, /Fl...) read as the names they stand for.
        for abbr, full in (("/G", "/DeviceGray"), ("/RGB", "/DeviceRGB"), ("/CMYK", "/DeviceCMYK"),
                           ("/I", "/Indexed"), ("/AHx", "/ASCIIHexDecode"), ("/A85", "/ASCII85Decode"),
                           ("/LZW", "/LZWDecode"), ("/Fl", "/FlateDecode"), ("/RL", "/RunLengthDecode"),
                           ("/CCF", "/CCITTFaxDecode"), ("/DCT", "/DCTDecode")):
            canon = re.sub(r'(?<=[\[":,])' + re.escape(abbr) + r'(?=[\]",])', full, canon)
        fp = hashlib.sha1(canon.encode() + raw).hexdigest()[:16]
        if self.singular(self.state.ctm):
            return
        self.record("inline", "BI", fp, {"obj": fp}, self.unit_box(self.state.ctm))

    @staticmethod
    def singular(m):
        return abs(m[0] * m[3] - m[1] * m[2]) < 1e-12

    def do(self, name):
        xo = self.lookup("/XObject", name)
        s = self.state
        if not isinstance(xo, pikepdf.Stream):
            self.record("missing", "Do", name, {"obj": "missing" + name, "label": name}, None)
            return
        sub = str(xo.stream_dict.get("/Subtype", ""))
        if sub == "/Image":
            if self.singular(s.ctm):
                return
            fp = self.digests.digest(xo)
            self.record("image", "Do", fp, {"obj": fp, "label": name}, self.unit_box(s.ctm))
            return
        if sub != "/Form" and "/BBox" not in xo.stream_dict:
            return
        if xo.objgen in self.forms or len(self.forms) >= 30:
            return
        fm = xo.stream_dict.get("/Matrix")
        matrix = [num(v) for v in fm] if isinstance(fm, pikepdf.Array) and len(fm) == 6 else list(IDENTITY)
        ctm = mul(matrix, s.ctm)
        if self.singular(ctm):
            return
        bbox = xo.stream_dict.get("/BBox")
        bb = [num(v) for v in bbox] if isinstance(bbox, pikepdf.Array) and len(bbox) == 4 else None
        fp = self.digests.digest(xo)
        box = self.unit_box(ctm, min(bb[0], bb[2]), min(bb[1], bb[3]), max(bb[0], bb[2]), max(bb[1], bb[3])) if bb else None
        self.record("form", "Do", fp, {"obj": fp, "label": name}, box)
        # The form runs in a state of its own, inside the caller's.
        self.stack.append(s.copy())
        inner = s.copy()
        inner.ctm = ctm
        if bb:
            x0, y0, x1, y1 = bb
            rect = [["m", x0, y0], ["l", x1, y0], ["l", x1, y1], ["l", x0, y1], ["h"]]
            pts = [[p[0]] + short(self.transform_points(p[1:], ctm)) for p in rect]
            inner.clip = inner.clip + (self.clip_id(["nonzero", pts]),)
        group = xo.stream_dict.get("/Group")
        if isinstance(group, pikepdf.Dictionary) and str(group.get("/S", "")) == "/Transparency":
            for k in ("/BM", "/CA", "/ca", "/SMask"):
                inner.gs.pop(k, None)
        self.state = inner
        self.forms.append(xo.objgen)
        self.form_ids.append(fp)
        res = xo.stream_dict.get("/Resources")
        self.res_stack.append(res if isinstance(res, pikepdf.Dictionary) else None)
        mc_depth = len(self.mc)
        self.run(xo)
        del self.mc[mc_depth:]
        self.res_stack.pop()
        self.form_ids.pop()
        self.forms.pop()
        self.state = self.stack.pop()

    def ext_gstate(self, name):
        d = self.lookup("/ExtGState", str(name)) if isinstance(name, pikepdf.Name) else None
        if not isinstance(d, pikepdf.Dictionary):
            return
        s = self.state
        for k, v in d.items():
            k = str(k)
            if k == "/LW":
                s.lw = num(v)
            elif k == "/LC":
                s.lc = int(num(v))
            elif k == "/LJ":
                s.lj = int(num(v))
            elif k == "/ML":
                s.ml = num(v)
            elif k == "/D" and isinstance(v, pikepdf.Array) and len(v) == 2 and isinstance(v[0], pikepdf.Array):
                s.dash = ([num(x) for x in v[0]], num(v[1]))
            elif k == "/RI":
                s.ri = str(v)[1:]
            elif k == "/FL":
                s.flat = num(v)
            elif k == "/Font" and isinstance(v, pikepdf.Array) and len(v) == 2:
                s.font = self.font(v[0])
                s.fs = num(v[1])
            elif k == "/SMask":
                if isinstance(v, pikepdf.Dictionary):
                    s.gs[k] = {"mask": self.digests.digest(v), "ctm": short(s.ctm)}
                else:
                    s.gs[k] = "None"
            elif k in GS_ENTRIES:
                if isinstance(v, (pikepdf.Dictionary, pikepdf.Array, pikepdf.Stream)):
                    s.gs[k] = self.digests.digest(v)
                elif isinstance(v, pikepdf.Name):
                    s.gs[k] = str(v)
                elif isinstance(v, bool):
                    s.gs[k] = bool(v)
                else:
                    s.gs[k] = short(num(v))


def trace(path, page_number, password="", max_records=MAX_RECORDS):
    """The trace of a page (numbered from 1) of a file: {"records": [...], "clips": [...], "cut": None, or
    max_records where the page paints more}."""
    with pikepdf.open(path, password=password) as pdf:
        return Tracer(pdf, max_records).trace_page(page_number - 1)


# --- the comparison ------------------------------------------------------------------------------

# The text state: what a text operator draws with (the leading only moves the next line).
TEXT_STATE = ("font", "fs", "tc", "tw", "tz", "tl", "ts", "tr")


def close(a, b, rel, scale=1.0):
    return abs(a - b) <= rel * max(abs(a), abs(b), scale)


def same(a, b, rel):
    """Whether two recorded values agree: numbers within the tolerance, everything else exactly."""
    if isinstance(a, bool) or isinstance(b, bool):
        return a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return close(float(a), float(b), rel)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y, rel) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k], rel) for k in a)
    return a == b


def same_matrix(a, b, rel):
    norm = max(abs(v) for v in a[:4] + b[:4]) or 1.0
    return all(close(a[k], b[k], rel, norm) for k in range(4)) and all(close(a[k], b[k], rel) for k in (4, 5))


def _inside(box, area):
    if not box:
        return False
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    return area[0] <= cx <= area[2] and area[1] <= cy <= area[3]


def _mostly_inside(box, area):
    """Whether a box's centre lies in an area and half its surface or more (a background that
    fills the page is not in a paragraph at its middle)."""
    if not _inside(box, area):
        return False
    share = 1.0
    for lo, hi in ((0, 2), (1, 3)):
        if box[hi] - box[lo] > 0:
            share *= max(0.0, min(box[hi], area[hi]) - max(box[lo], area[lo])) / (box[hi] - box[lo])
    return share >= 0.5


def _in_area(rec, place, area):
    """Whether an operator is left out by a box: where it draws (place) lies mostly in it, or it
    shows only spaces and touches it (the space a paragraph's line ends in)."""
    if _mostly_inside(place, area):
        return True
    codes = rec["key"][5:] if rec["kind"] == "text" else ""
    return (bool(place) and bool(codes) and codes == "20" * (len(codes) // 2) and place[0] <= area[2]
            and area[0] <= place[2] and place[1] <= area[3] and area[1] <= place[3])


def places(trace):
    """Where each record of a trace draws, by its index: its box cut by the boxes of the clips in
    force (as it was where they leave nothing); a form's, the union of what it draws (its own box
    where it draws nothing). A form whose box is the whole page and draws a mark under a word is
    at the word."""
    clip_boxes = {}

    def clip_box(ids):
        key = tuple(ids)
        if key not in clip_boxes:
            box = None
            for e in (trace["clips"][i] for i in ids):
                pts = [v for p in e[1] for v in p[1:]] if e[0] != "text" else []
                if not pts:
                    continue
                b = [min(pts[0::2]), min(pts[1::2]), max(pts[0::2]), max(pts[1::2])]
                box = b if box is None else [max(box[0], b[0]), max(box[1], b[1]), min(box[2], b[2]), min(box[3], b[3])]
            clip_boxes[key] = box
        return clip_boxes[key]

    def cut(r):
        box, clip = r.get("box"), clip_box(r["state"].get("clip", ())) if r.get("state") else None
        if not box or not clip:
            return box
        b = [max(box[0], clip[0]), max(box[1], clip[1]), min(box[2], clip[2]), min(box[3], clip[3])]
        return b if b[0] <= b[2] and b[1] <= b[3] else box

    out = {}
    forms = []  # [index, depth, union of what it drew so far]
    for r in trace["records"]:
        depth = len(r["in"])
        while forms and forms[-1][1] >= depth:
            i, _, union = forms.pop()
            out[i] = union if union else out[i]
        place = cut(r)
        out[r["i"]] = place
        if place:
            for f in forms:
                u = f[2]
                f[2] = list(place) if u is None else [min(u[0], place[0]), min(u[1], place[1]),
                                                       max(u[2], place[2]), max(u[3], place[3])]
        if r["kind"] == "form":
            forms.append([r["i"], depth, None])
    for i, _, union in forms:
        out[i] = union if union else out[i]
    return out


def _moved(points, dx, dy):
    out = []
    for p in points:
        q = [p[0]]
        for k in range(1, len(p), 2):
            q += [p[k] - dx, p[k + 1] - dy]
        out.append(q)
    return out


# Gaps no larger than this (operators before times after) are aligned by difflib, which finds the
# longest runs in common; its time grows with that product, so larger ones are anchored first.
SMALL_GAP = 40000
# Rounds of anchoring within anchoring before what is left counts as one unequal run.
ANCHOR_ROUNDS = 24


def _chain(pairs):
    """The longest run of (i, j) pairs, given in increasing i, whose j increase too (patience
    sorting: n log n)."""
    tops, links, at = [], [], []
    for n, (_, j) in enumerate(pairs):
        k = bisect.bisect_left(tops, j)
        if k == len(tops):
            tops.append(j)
            at.append(n)
        else:
            tops[k] = j
            at[k] = n
        links.append(at[k - 1] if k else -1)
    out = []
    n = at[-1] if at else -1
    while n >= 0:
        out.append(pairs[n])
        n = links[n]
    return out[::-1]


def _grams(x, k):
    """A hash of each run of k numbers of x, by where it starts (rolling, so linear in x)."""
    if k == 1:
        return list(x)
    mod, base = (1 << 61) - 1, 1000003
    top = pow(base, k - 1, mod)
    h = 0
    for v in x[:k]:
        h = (h * base + v) % mod
    out = [h]
    for i in range(k, len(x)):
        h = ((h - x[i - k] * top) * base + x[i]) % mod
        out.append(h)
    return out


def _anchor_pairs(ka, kb, a0, a1, b0, b1):
    """Pairs (i, j) of equal keys that may anchor the alignment of ka[a0:a1] and kb[b0:b1], in
    increasing i: where keys are found once on each side, those; else where runs of 8 or 64 keys
    are, their starts; else keys found as often on both sides, occurrence by occurrence; else
    every key both hold, from its first occurrence on."""
    ids = {}
    xa = [ids.setdefault(k, len(ids)) for k in ka[a0:a1]]
    xb = [ids.setdefault(k, len(ids)) for k in kb[b0:b1]]
    for k in (1, 8, 64):
        if k > min(len(xa), len(xb)):
            break
        seen_a, seen_b = {}, {}
        for i, h in enumerate(_grams(xa, k)):
            seen_a[h] = -1 if h in seen_a else i
        for j, h in enumerate(_grams(xb, k)):
            seen_b[h] = -1 if h in seen_b else j
        pairs = [(a0 + i, b0 + seen_b[h]) for h, i in seen_a.items()
                 if i >= 0 and seen_b.get(h, -1) >= 0 and xa[i] == xb[seen_b[h]]]
        if pairs:
            return sorted(pairs)
    where_a, where_b = {}, {}
    for i, v in enumerate(xa):
        where_a.setdefault(v, []).append(a0 + i)
    for j, v in enumerate(xb):
        where_b.setdefault(v, []).append(b0 + j)
    pairs = [p for v, ia in where_a.items() if len(where_b.get(v, ())) == len(ia) for p in zip(ia, where_b[v])]
    if not pairs:
        pairs = [p for v, ia in where_a.items() if v in where_b for p in zip(ia, where_b[v])]
    return sorted(pairs)


def align_keys(ka, kb):
    """Opcodes (tag, i0, i1, j0, j1) as difflib gives them, tag "equal" for runs of equal keys and
    anything else for an unequal run (either side may be empty), lining two key sequences up in
    time near linear in their length, however often keys repeat (a page's thousand strokes of one
    shape; difflib alone takes time quadratic in the repeats). The runs both share at a range's
    ends pair off as they are; small ranges go to difflib; a larger one is anchored on what both
    sides hold once (_anchor_pairs), by the longest chain of such pairs in order on both sides,
    and the ranges between anchors are aligned the same way."""
    matched = []  # (i, j, n): n keys equal from i and from j on
    todo = [(0, len(ka), 0, len(kb), 0)]
    while todo:
        a0, a1, b0, b1, depth = todo.pop()
        while a0 < a1 and b0 < b1 and ka[a0] == kb[b0]:
            matched.append((a0, b0, 1))
            a0 += 1
            b0 += 1
        while a0 < a1 and b0 < b1 and ka[a1 - 1] == kb[b1 - 1]:
            a1 -= 1
            b1 -= 1
            matched.append((a1, b1, 1))
        if a0 == a1 or b0 == b1:
            continue
        if (a1 - a0) * (b1 - b0) <= SMALL_GAP:
            sm = difflib.SequenceMatcher(None, ka[a0:a1], kb[b0:b1], autojunk=False)
            matched += [(a0 + i, b0 + j, n) for i, j, n in sm.get_matching_blocks() if n]
            continue
        if depth >= ANCHOR_ROUNDS:
            continue
        anchors = _chain(_anchor_pairs(ka, kb, a0, a1, b0, b1))
        if not anchors:
            continue
        for i, j in anchors:
            matched.append((i, j, 1))
        edges = [(a0 - 1, b0 - 1)] + anchors + [(a1, b1)]
        for (i0, j0), (i1, j1) in zip(edges, edges[1:]):
            if i1 - i0 > 1 or j1 - j0 > 1:
                todo.append((i0 + 1, i1, j0 + 1, j1, depth + 1))
    matched.sort()
    opcodes = []
    i = j = 0
    for mi, mj, n in matched:
        if mi > i or mj > j:
            opcodes.append(("replace", i, mi, j, mj))
        if opcodes and opcodes[-1][0] == "equal" and opcodes[-1][2] == mi:
            t = opcodes.pop()
            opcodes.append(("equal", t[1], mi + n, t[3], mj + n))
        else:
            opcodes.append(("equal", mi, mi + n, mj, mj + n))
        i, j = mi + n, mj + n
    if i < len(ka) or j < len(kb):
        opcodes.append(("replace", i, len(ka), j, len(kb)))
    return opcodes


class Comparison:
    def __init__(self, before, after, rel=REL, skip=(), ignore_before=(), ignore_after=(), ignore_boxes=(),
                 moved_boxes=(), translate=None, drawn=False, text_where_drawn=False):
        self.a, self.b = before, after
        self.drawn = drawn
        self.text_where_drawn = text_where_drawn
        self.rel = rel
        self.skip = set(skip)
        self.translate = translate
        self.moved_boxes = list(moved_boxes)
        self.diffs = []
        ignore_before, ignore_after = set(ignore_before), set(ignore_after)
        # A trace cut short (more painting operators than it was let record) is compared as far as
        # both reach.
        self.cut = before.get("cut") or after.get("cut")
        # Boxes are tested against where operators draw (places): the centre of that.
        self.place_a, self.place_b = places(before), places(after)
        areas = list(ignore_boxes)

        def spots(trace, place):
            return {(r["key"], round((p[0] + p[2]) / 2, 1), round((p[1] + p[3]) / 2, 1))
                    for r in trace["records"] for p in [place[r["i"]]] if p}

        spots_a, spots_b = (spots(before, self.place_a), spots(after, self.place_b)) if translate else (set(), set())

        def left_out(r, place, back):
            """In a box where it stands, or, moved, where it stands on the other side: what an
            edited paragraph grew over is left out of both, whether it went down or stayed (found
            where it stands on the other side too, it stayed)."""
            if any(_in_area(r, place, area) for area in areas):
                return True
            if not self.translate or not place:
                return False
            if (r["key"], round((place[0] + place[2]) / 2, 1), round((place[1] + place[3]) / 2, 1)) in (
                    spots_a if back else spots_b):
                return False
            dx, dy = self.translate
            if back:
                there = [place[0] - dx, place[1] - dy, place[2] - dx, place[3] - dy]
                moved = self.in_moved_box(there)
            else:
                there = [place[0] + dx, place[1] + dy, place[2] + dx, place[3] + dy]
                moved = self.in_moved_box(place)
            return moved and any(_in_area(r, there, area) for area in areas)

        keep_a = [r for r in before["records"] if r["i"] not in ignore_before and r["kind"] != "cut"
                  and not left_out(r, self.place_a[r["i"]], False)]
        keep_b = [r for r in after["records"] if r["i"] not in ignore_after and r["kind"] != "cut"
                  and not left_out(r, self.place_b[r["i"]], True)]
        self.compared = 0
        self._clip_cache = {}
        pa, pb = before.get("page", {}), after.get("page", {})
        # Boxes exactly: a hundredth of a point off moves every glyph against the pixel grid.
        changed = [k for k in sorted(set(pa) | set(pb)) if k not in self.skip and not same(pa.get(k), pb.get(k), 1e-9)]
        if changed:
            page = {"kind": "page", "op": "", "i": "-", "state": {}, "box": None}
            self.diffs.append((dict(page, page=pa), dict(page, page=pb), changed))
        self.align(keep_a, keep_b)
        self.pair_moved_in_order()

    def in_moved_box(self, place):
        return not self.moved_boxes or any(_inside(place, m) for m in self.moved_boxes)

    def clips(self, trace, ids):
        return [trace["clips"][i] for i in ids]

    def same_clip(self, ra, rb, moved):
        ka, kb = tuple(ra["state"]["clip"]), tuple(rb["state"]["clip"])
        key = (ka, kb, moved)
        hit = self._clip_cache.get(key)
        if hit is not None:
            return hit
        ca, cb = self.clips(self.a, ka), self.clips(self.b, kb)
        ok = len(ca) == len(cb)
        for x, y in zip(ca, cb) if ok else ():
            if x[0] != y[0]:
                ok = False
            elif x[0] == "text":
                ok = x[1] == y[1]
            else:
                ok = same(x[1], y[1], self.rel) or (moved is not None and same(x[1], _moved(y[1], *moved), self.rel))
            if not ok:
                break
        self._clip_cache[key] = ok
        return ok

    def align(self, ra, rb):
        keys_a = [r["key"] + "|" + "/".join(r["in"]) for r in ra]
        keys_b = [r["key"] + "|" + "/".join(r["in"]) for r in rb]
        opcodes = align_keys(keys_a, keys_b)
        # Traces cut short end at different places of the page once the left-out operators
        # differ in number: what follows the last run both share is not compared.
        if self.cut and opcodes and opcodes[-1][0] != "equal":
            opcodes.pop()
        for tag, i0, i1, j0, j1 in opcodes:
            if tag == "equal":
                for i, j in zip(range(i0, i1), range(j0, j1)):
                    self.pair(ra[i], rb[j])
                continue
            # Unequal runs: ops of the same kind pair off in order (codes or geometry then differ),
            # the rest are found on one side only.
            kinds = {}
            for j in range(j0, j1):
                kinds.setdefault(rb[j]["kind"], []).append(j)
            taken = {kind: 0 for kind in kinds}
            partner = {}
            for i in range(i0, i1):
                kind = ra[i]["kind"]
                if taken.get(kind, 0) < len(kinds.get(kind, ())):
                    partner[i] = kinds[kind][taken[kind]]
                    taken[kind] += 1
            paired = set(partner.values())
            for i in range(i0, i1):
                if i in partner:
                    self.pair(ra[i], rb[partner[i]])
                else:
                    self.diffs.append((ra[i], None, ["only before"]))
            for j in range(j0, j1):
                if j not in paired:
                    self.diffs.append((None, rb[j], ["only after"]))

    def pair_moved_in_order(self):
        """What one side only holds, but the other holds elsewhere in the order of painting, by
        what it draws: compared as one operator, painted in another order (first with first)."""
        def key(r):
            return r["key"] + "|" + "/".join(r["in"])

        alone = {}
        for n, (ra, rb, _) in enumerate(self.diffs):
            if ra is None:
                alone.setdefault(key(rb), collections.deque()).append(n)
        partner = {}
        for n, (ra, rb, _) in enumerate(self.diffs):
            if rb is None and alone.get(key(ra)):
                partner[n] = alone[key(ra)].popleft()
        if not partner:
            return
        taken = set(partner.values())
        diffs, self.diffs = self.diffs, []
        for n, diff in enumerate(diffs):
            if n in partner:
                self.pair(diff[0], diffs[partner[n]][1], ["order"])
            elif n not in taken:
                self.diffs.append(diff)

    def pair(self, ra, rb, fields=None):
        self.compared += 1
        moved = None
        if self.translate and self.in_moved_box(self.place_a[ra["i"]]):
            moved = tuple(self.translate)
        fields = fields or []
        sa, sb = ra["state"], rb["state"]
        for k in sa:
            if k in self.skip or k == "clip":
                continue
            if self.drawn and k in TEXT_STATE and (ra["kind"] != "text" or k == "tl"):
                continue
            if self.text_where_drawn and k in TEXT_STATE and (ra["kind"] not in ("text", "form") or k == "tl"):
                continue
            if k == "ctm":
                ok = same_matrix(sa[k], sb[k], self.rel)
                if not ok and moved:
                    m = list(sb[k])
                    m[4] -= moved[0]
                    m[5] -= moved[1]
                    ok = same_matrix(sa[k], m, self.rel)
                if not ok:
                    fields.append("ctm")
            elif k == "gs":
                ga, gb = sa[k], sb[k]
                for g in sorted(set(ga) | set(gb)):
                    if "gs" + g not in self.skip and not same(ga.get(g), gb.get(g), self.rel):
                        fields.append("gs" + g)
            elif not same(sa[k], sb.get(k), self.rel):
                fields.append(k)
        if "clip" not in self.skip and not self.same_clip(ra, rb, moved):
            fields.append("clip")
        if ra["kind"] == "text" and "tm" not in self.skip:
            if not same_matrix(ra["tm"], rb["tm"], self.rel):
                ok = False
                if moved:
                    # Moved in page space: the text's page matrix moved by the translation.
                    pa, pb = mul(ra["tm"], sa["ctm"]), mul(rb["tm"], sb["ctm"])
                    pb[4] -= moved[0]
                    pb[5] -= moved[1]
                    ok = same_matrix(pa, pb, self.rel)
                if not ok:
                    fields.append("tm")
        if ra["kind"] == "text" and "codes" not in self.skip and not same(ra["codes"], rb["codes"], self.rel):
            fields.append("codes")
        # The same codes in the same font (its widths aside) advance alike, glyph by glyph.
        if (ra["kind"] == "text" and "widths" not in self.skip and "codes" not in fields and "font" not in fields
                and not same(ra.get("widths"), rb.get("widths"), self.rel)):
            fields.append("widths")
        if ra["kind"] == "path" and "path" not in self.skip:
            da = [[p[0]] + Tracer.transform_points(p[1:], sa["ctm"]) for p in ra["path"]]
            db = [[p[0]] + Tracer.transform_points(p[1:], sb["ctm"]) for p in rb["path"]]
            if not same(da, db, self.rel) and not (moved and same(da, _moved(db, *moved), self.rel)):
                fields.append("path")
        if ra.get("obj") != rb.get("obj") and "obj" not in self.skip:
            fields.append("obj")
        if fields:
            self.diffs.append((ra, rb, fields))

    def clip_text(self, trace, ids):
        out = []
        for e in self.clips(trace, ids):
            if e[0] == "text":
                out.append("text")
            else:
                pts = [v for p in e[1] for v in p[1:]]
                out.append("%s%d[%s]" % (e[0][0], len(e[1]), ",".join("%.4g" % v for v in pts[:8])))
        return "(" + " ".join(out) + ")"

    def describe(self, limit=None):
        lines = []
        for ra, rb, fields in self.diffs[:limit]:
            r = ra or rb
            what = (r["kind"] + " " + r["op"]).strip()
            if r.get("label"):
                what += " " + json.dumps(r["label"])
            where = "#%s/#%s" % (ra["i"] if ra else "-", rb["i"] if rb else "-")
            box = r.get("box")
            at = " at %.1f,%.1f" % (box[0], box[1]) if box else ""
            parts = []
            for f in fields:
                if f.startswith("only"):
                    parts.append(f)
                    continue
                if f == "order":
                    parts.append("painted in another order")
                    continue
                if f == "clip":
                    va, vb = self.clip_text(self.a, ra["state"]["clip"]), self.clip_text(self.b, rb["state"]["clip"])
                elif f.startswith("gs/"):
                    va, vb = ra["state"]["gs"].get(f[2:]), rb["state"]["gs"].get(f[2:])
                elif ra["kind"] == "page":
                    va, vb = ra["page"].get(f), rb["page"].get(f)
                elif f == "font":
                    va, vb = [t["names"].get(r["state"][f], r["state"][f]) if r["state"][f] else None
                              for t, r in ((self.a, ra), (self.b, rb))]
                elif f in ra["state"]:
                    va, vb = ra["state"][f], rb["state"][f]
                else:
                    va, vb = ra.get(f), rb.get(f)
                ta, tb = json.dumps(va), json.dumps(vb)
                if len(ta) > 80:
                    ta = ta[:77] + "..."
                if len(tb) > 80:
                    tb = tb[:77] + "..."
                parts.append("%s %s -> %s" % (f, ta, tb))
            lines.append("%s %s%s: %s" % (where, what, at, "; ".join(parts)))
        return lines

    def summary(self):
        fields = {}
        for _, _, fs in self.diffs:
            for f in fs:
                fields[f] = fields.get(f, 0) + 1
        return fields


def compare_files(before, page_before, after, page_after, max_records=MAX_RECORDS, **options):
    return Comparison(trace(before, page_before, max_records=max_records),
                      trace(after, page_after, max_records=max_records), **options)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    t = sub.add_parser("trace")
    t.add_argument("file")
    t.add_argument("page", type=int)
    t.add_argument("--json")
    c = sub.add_parser("compare")
    c.add_argument("before")
    c.add_argument("page_before", type=int)
    c.add_argument("after")
    c.add_argument("page_after", type=int)
    c.add_argument("--ignore-box", nargs=4, type=float, action="append", default=[])
    c.add_argument("--ignore-before", default="", help="indices of the first trace's operators to leave out")
    c.add_argument("--ignore-after", default="", help="indices of the second trace's operators to leave out")
    c.add_argument("--moved-box", nargs=4, type=float, action="append", default=[])
    c.add_argument("--translate", nargs=2, type=float)
    c.add_argument("--skip", default="")
    c.add_argument("--text-state-where-drawn", action="store_true",
                   help="the text state compared only at operators that may draw text (text operators, forms)")
    c.add_argument("--drawn", action="store_true",
                   help="only what each operator draws with: the text state at text operators only, not the leading")
    c.add_argument("--tolerance", type=float, default=REL)
    c.add_argument("--limit", type=int, default=40)
    c.add_argument("--summary", action="store_true", help="a closing line of the fields that differ and how often")
    c.add_argument("--max-records", type=int, default=MAX_RECORDS,
                   help="painting operators a trace records at most: a page that paints more is compared as far")
    args = ap.parse_args(argv)
    if args.command == "trace":
        tr = trace(args.file, args.page)
        if args.json:
            with open(args.json, "w") as f:
                json.dump(tr, f)
        else:
            for r in tr["records"]:
                print(json.dumps(r))
        return 0
    cmp = compare_files(args.before, args.page_before, args.after, args.page_after, rel=args.tolerance,
                        skip=[s for s in args.skip.split(",") if s], ignore_boxes=args.ignore_box,
                        ignore_before=[int(i) for i in args.ignore_before.split(",") if i],
                        ignore_after=[int(i) for i in args.ignore_after.split(",") if i],
                        moved_boxes=args.moved_box, translate=args.translate, drawn=args.drawn,
                        max_records=args.max_records, text_where_drawn=args.text_state_where_drawn)
    for line in cmp.describe(args.limit if args.limit > 0 else None):
        print(line)
    if args.summary and cmp.diffs:
        print("fields: " + " ".join("%s=%d" % kv for kv in sorted(cmp.summary().items())))
    if cmp.cut:
        print("cut at %d painting operators: compared as far as both traces reach" % cmp.cut)
    print("%d painting operators compared, %d differ" % (cmp.compared, len(cmp.diffs)))
    return 1 if cmp.diffs else 0


if __name__ == "__main__":
    sys.exit(main())

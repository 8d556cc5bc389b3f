#!/usr/bin/env python3
"""Writes the built-in CMap tables and CID-to-Unicode table of one Adobe character collection as
C++ source, from Adobe's CMap files in Debian's poppler-data (see README).

    make_cmap_tables.py <collection> <poppler data folder> <output .cpp>

<collection> is GB1, CNS1, Japan1 or Korea1. Each CMap's code-to-CID mapping is flattened (its own
entries over those of a parent that is not in the same list) and stored as sorted runs; a parent
in the same list is reached by the record's use offset instead.

The CID-to-Unicode table is the inverse of the collection's Unicode (UTF-32) CMaps, horizontal then
vertical; CIDs neither maps to a 16-bit value take it from Adobe's CID-to-UCS2 CMap of the collection.
The table is cut to the collection's size; CID 0 holds U+FFFD, and values outside 16 bits become 0.
"""
import os
import re
import sys

CMAPS = {
    "GB1": ["GB-EUC-H", "GB-EUC-V", "GBpc-EUC-H", "GBpc-EUC-V", "GBK-EUC-H", "GBK-EUC-V",
            "GBKp-EUC-H", "GBKp-EUC-V", "GBK2K-H", "GBK2K-V", "UniGB-UCS2-H", "UniGB-UCS2-V",
            "UniGB-UTF16-H", "UniGB-UTF16-V"],
    "CNS1": ["B5pc-H", "B5pc-V", "HKscs-B5-H", "HKscs-B5-V", "ETen-B5-H", "ETen-B5-V",
             "ETenms-B5-H", "ETenms-B5-V", "CNS-EUC-H", "CNS-EUC-V", "UniCNS-UCS2-H",
             "UniCNS-UCS2-V", "UniCNS-UTF16-H", "UniCNS-UTF16-V"],
    "Japan1": ["83pv-RKSJ-H", "90ms-RKSJ-H", "90ms-RKSJ-V", "90msp-RKSJ-H", "90msp-RKSJ-V",
               "90pv-RKSJ-H", "Add-RKSJ-H", "Add-RKSJ-V", "EUC-H", "EUC-V", "Ext-RKSJ-H",
               "Ext-RKSJ-V", "H", "V", "UniJIS-UCS2-H", "UniJIS-UCS2-V", "UniJIS-UCS2-HW-H",
               "UniJIS-UCS2-HW-V", "UniJIS-UTF16-H", "UniJIS-UTF16-V"],
    "Korea1": ["KSC-EUC-H", "KSC-EUC-V", "KSCms-UHC-H", "KSCms-UHC-V", "KSCms-UHC-HW-H",
               "KSCms-UHC-HW-V", "KSCpc-EUC-H", "UniKS-UCS2-H", "UniKS-UCS2-V", "UniKS-UTF16-H",
               "UniKS-UTF16-V"],
}
# Unicode CMaps inverted for the CID-to-Unicode table; a CID takes its value from the first that
# maps it. Only each file's own entries are read: a vertical CMap's parent is the horizontal one.
UNICODE_CMAPS = {
    "GB1": ["UniGB-UTF32-H", "UniGB-UTF32-V"],
    "CNS1": ["UniCNS-UTF32-H", "UniCNS-UTF32-V"],
    "Japan1": ["UniJIS-UTF32-H", "UniJIS-UTF32-V"],
    "Korea1": ["UniKS-UTF32-H", "UniKS-UTF32-V"],
}
CID2UNICODE_SIZE = {"GB1": 30284, "CNS1": 19088, "Japan1": 15444, "Korea1": 18352}

TOKEN = re.compile(rb"<[0-9A-Fa-f]*>|/[^\s/<>\[\]()]*|[^\s/<>\[\]()]+")


def parse_cmap(path):
    """(parent name or None, [(first code, last code, first CID)] in file order)."""
    with open(path, "rb") as f:
        tokens = TOKEN.findall(f.read())
    parent = None
    entries = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == b"usecmap" and i > 0 and tokens[i - 1].startswith(b"/"):
            parent = tokens[i - 1][1:].decode()
        elif t in (b"begincidrange", b"begincidchar"):
            width = 3 if t == b"begincidrange" else 2
            end = b"endcidrange" if width == 3 else b"endcidchar"
            i += 1
            while i < len(tokens) and tokens[i] != end:
                group = tokens[i:i + width]
                lo = int(group[0][1:-1], 16)
                hi = int(group[1][1:-1], 16) if width == 3 else lo
                entries.append((lo, hi, int(group[-1])))
                i += width
        i += 1
    return parent, entries


def parse_bf(path):
    """CID -> Unicode code points of a CID-to-Unicode CMap (bfchar and bfrange entries)."""
    with open(path, "rb") as f:
        tokens = TOKEN.findall(f.read())
    mapping = {}
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == b"beginbfchar":
            i += 1
            while i < len(tokens) and tokens[i] != b"endbfchar":
                mapping[int(tokens[i][1:-1], 16)] = code_points(tokens[i + 1])
                i += 2
        elif t == b"beginbfrange":
            i += 1
            while i < len(tokens) and tokens[i] != b"endbfrange":
                lo, hi = int(tokens[i][1:-1], 16), int(tokens[i + 1][1:-1], 16)
                if not tokens[i + 2].startswith(b"<"):
                    raise SystemExit("%s: unexpected bfrange destination %r" % (path, tokens[i + 2]))
                units = tokens[i + 2][1:-1]
                for cid in range(lo, hi + 1):
                    # The last UTF-16 unit counts up through the range.
                    last = int(units[-4:], 16) + cid - lo
                    mapping[cid] = code_points(b"<" + units[:-4] + b"%04X" % last + b">")
                i += 3
        i += 1
    return mapping


def code_points(token):
    """The code points of a UTF-16BE hex string token."""
    digits = token[1:-1]
    units = [int(digits[k:k + 4], 16) for k in range(0, len(digits), 4)]
    out = []
    k = 0
    while k < len(units):
        if 0xD800 <= units[k] < 0xDC00 and k + 1 < len(units):
            out.append(0x10000 + ((units[k] - 0xD800) << 10) + (units[k + 1] - 0xDC00))
            k += 2
        else:
            out.append(units[k])
            k += 1
    return out


def preference(u):
    """Sort key among code points that map to one CID: private use last, then a BMP code point
    before a supplementary one, then anything before the forms Unicode keeps only as variants of
    another character (compatibility ideographs, radicals, U+2329/U+232A, which normalise to
    U+3008/U+3009), then the lowest."""
    private = 0xE000 <= u <= 0xF8FF or u >= 0xF0000
    variant = (0xF900 <= u <= 0xFAFF or 0x2F800 <= u <= 0x2FA1F or 0x2E80 <= u <= 0x2FDF
               or u in (0x2329, 0x232A))
    return (private, u > 0xFFFF, variant, u)


def is_variation_selector(u):
    return 0xFE00 <= u <= 0xFE0F or 0xE0100 <= u <= 0xE01EF


def cid_to_unicode(cmaps, collection):
    """The collection's CID -> Unicode values, cut or padded to its size."""
    size = CID2UNICODE_SIZE[collection]
    values = [None] * size
    for name in UNICODE_CMAPS[collection]:
        _, entries = parse_cmap(os.path.join(cmaps, name))
        candidates = {}
        for lo, hi, cid in entries:
            for u in range(lo, hi + 1):
                if cid + u - lo < size:
                    candidates.setdefault(cid + u - lo, []).append(u)
        for cid, points in candidates.items():
            if values[cid] is None:
                values[cid] = min(points, key=preference)
    # CIDs left unmapped, or mapped only outside 16 bits, take a 16-bit value from Adobe's
    # CID-to-UCS2 CMap. A glyph variant is given there as its base character and a variation
    # selector; the table holds the base character. Other sequences and U+FFFD are skipped.
    for cid, points in parse_bf(os.path.join(cmaps, "Adobe-%s-UCS2" % collection)).items():
        if cid < size and (values[cid] is None or values[cid] > 0xFFFF) and points and \
                points[0] not in (0, 0xFFFD) and points[0] <= 0xFFFF and \
                all(is_variation_selector(u) for u in points[1:]):
            values[cid] = points[0]
    values = [v if v is not None and v <= 0xFFFF else 0 for v in values]
    values[0] = 0xFFFD
    return values


def flatten(folder, name, stop):
    """code -> CID of a CMap, parents included up to (not including) the list member stop."""
    parent, entries = parse_cmap(os.path.join(folder, name))
    mapping = {}
    if parent and parent != stop:
        mapping.update(flatten(folder, parent, None))
    for lo, hi, cid in entries:
        for code in range(lo, hi + 1):
            mapping[code] = cid + code - lo
    return mapping


def runs(mapping, split_high):
    """Sorted runs (first, last, first CID) of consecutive codes and CIDs."""
    out = []
    for code in sorted(mapping):
        cid = mapping[code]
        if out:
            first, last, first_cid = out[-1]
            same_half = not split_high or (first >> 16) == (code >> 16)
            if code == last + 1 and cid == first_cid + code - first and same_half:
                out[-1] = (first, code, first_cid)
                continue
        out.append((code, code, cid))
    return out


def words(rows, dword):
    """Map type and the flat list of 16-bit words of a two- or four-byte map."""
    singles = all(first == last for first, last, _ in rows)
    flat = []
    for first, last, cid in rows:
        if dword:
            flat += [first >> 16, first & 0xFFFF] + ([] if singles else [last & 0xFFFF]) + [cid]
        else:
            flat += [first] + ([] if singles else [last]) + [cid]
    return ("FXCMAP_SINGLE" if singles else "FXCMAP_RANGE"), flat


def emit_array(out, name, values):
    out.write("const FX_WORD %s[%d] = {\n" % (name, max(len(values), 1)))
    for i in range(0, len(values), 16):
        out.write("    " + ",".join(str(v) for v in values[i:i + 16]) + ",\n")
    if not values:
        out.write("    0,\n")
    out.write("};\n")


def main():
    collection, data, output = sys.argv[1:4]
    names = CMAPS[collection]
    folder = os.path.join(data, "cMap", "Adobe-" + collection)
    records = []
    with open(output + ".tmp", "w") as out:
        out.write("// Generated by make_cmap_tables.py from Adobe's CMaps (Adobe-%s). Do not edit.\n" % collection)
        out.write('#include "fpdfapi/fonts/cmaps/cmap_tables.h"\n\nnamespace {\n\n')
        for index, name in enumerate(names):
            parent, _ = parse_cmap(os.path.join(folder, name))
            in_list = parent in names
            mapping = flatten(folder, name, parent if in_list else None)
            word = {c: v for c, v in mapping.items() if c <= 0xFFFF}
            dword = {c: v for c, v in mapping.items() if c > 0xFFFF}
            if in_list and not word:
                # A record without a two-byte map ends the parent chain: keep the parent inline.
                mapping = flatten(folder, name, None)
                word = {c: v for c, v in mapping.items() if c <= 0xFFFF}
                dword = {c: v for c, v in mapping.items() if c > 0xFFFF}
                in_list = False
            ident = "k" + re.sub(r"[^0-9A-Za-z]", "_", name)
            record = ['"%s"' % name]
            for suffix, part, is_dword in (("Word", word, False), ("DWord", dword, True)):
                if not part:
                    record += ["FXCMAP_NONE", "nullptr", "0"]
                    continue
                rows = runs(part, is_dword)
                kind, flat = words(rows, is_dword)
                emit_array(out, ident + suffix, flat)
                record += [kind, ident + suffix, str(len(rows))]
            record.append(str(names.index(parent) - index if in_list else 0))
            records.append(record)
        out.write("\n}  // namespace\n\n")
        out.write("const FXCMAP_CMap g_FXCMAP_%sMaps[%d] = {\n" % (collection, len(records)))
        for record in records:
            out.write("    {%s},\n" % ", ".join(record))
        out.write("};\nconst int g_FXCMAP_%sCount = %d;\n\n" % (collection, len(records)))
        values = cid_to_unicode(folder, collection)
        emit_array(out, "g_FXCMAP_%sCID2Unicode" % collection, values)
        out.write("const FX_DWORD g_FXCMAP_%sCID2UnicodeCount = %d;\n" % (collection, len(values)))
    os.replace(output + ".tmp", output)


main()

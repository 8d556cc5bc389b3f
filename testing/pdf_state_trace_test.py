#!/usr/bin/python3
"""The state trace and its comparison (pdf_state_trace.py) on small pages written here: each case
writes a page as a file would hold it and as a write-back might change it, and checks what the
trace records and which differences the comparison reports."""
import contextlib
import io
import os
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_file  # noqa: E402
import pdf_state_trace as st  # noqa: E402

HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
COURIER = b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"

# A CID font whose CMap reads bytes 00-7F as one-byte codes and 80-FF as the first of two; CIDs are
# the codes, 500 units wide for one byte and 1000 for two.
MIXED_CMAP = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mixed def\n"
              b"2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
              b"2 begincidrange <00> <7F> 0 <8000> <FFFF> 128 endcidrange\n"
              b"endcmap CMapName currentdict /CMap defineresource pop end end\n")


def cid_font(cmap_ref, descendant_ref):
    return b"<< /Type /Font /Subtype /Type0 /BaseFont /Mixed /Encoding %s /DescendantFonts [%s] >>" % (
        cmap_ref, descendant_ref)


DESCENDANT = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mixed /CIDSystemInfo << /Registry (Adobe) "
              b"/Ordering (Identity) /Supplement 0 >> /DW 1000 /W [0 [500] 1 127 500] >>")


class Pages:
    """One-page files written into a temporary folder."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="state-trace-")
        self.count = 0

    def page(self, contents, resources=b"", extra=()):
        """contents: one content stream, or a list of them (the page's Contents array). The page's
        objects are 1 catalog, 2 pages, 3 page, 4 F1 Helvetica, 5 F2 Courier, then the extra
        objects (6, 7, ...), then the content streams."""
        streams = contents if isinstance(contents, list) else [contents]
        first = 6 + len(extra)
        refs = b" ".join(b"%d 0 R" % (first + k) for k in range(len(streams)))
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents [%s] "
                   b"/Resources << /Font << /F1 4 0 R /F2 5 0 R >> %s >> >>" % (refs, resources),
                   HELVETICA, COURIER]
        objects += list(extra)
        objects += [pdf_file.stream_object(b"", s) for s in streams]
        self.count += 1
        path = os.path.join(self.dir, "p%d.pdf" % self.count)
        pdf_file.write_pdf(path, objects)
        return path


def form(content, resources=b"", matrix=b"", bbox=b"0 0 100 100", extra=b""):
    return pdf_file.stream_object(b"/Type /XObject /Subtype /Form /BBox [%s] %s %s %s" % (
        bbox, b"/Matrix [%s]" % matrix if matrix else b"", b"/Resources << %s >>" % resources if resources else b"",
        extra), content)


def image(pixels=b"\x00\xff\x80\x40"):
    return pdf_file.stream_object(b"/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                  b"/BitsPerComponent 8", pixels)


def diff_fields(cmp):
    return [(ra["kind"] if ra else rb["kind"], fields) for ra, rb, fields in cmp.diffs]


class StateTraceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pages = Pages()

    def trace(self, path):
        return st.trace(path, 1)

    def compare(self, a, b, **options):
        return st.Comparison(self.trace(a), self.trace(b), **options)

    def test_state_set_inside_q_stays_there(self):
        # A rule's width and colour set inside q ... Q, then a form that strokes without setting
        # its own: the form draws with the default width. Written without the q ... Q, the rule's
        # state reaches the form: the comparison names the form's stroke, not the rule.
        fm = form(b"0 0 m 50 50 l S 10 10 40 40 re f")
        kept = self.pages.page(b"q 0.3288 w /DeviceGray cs 0.5 scn 1 J 10 10 m 90 10 l S Q /Fm Do",
                               b"/XObject << /Fm 6 0 R >>", [fm])
        leaked = self.pages.page(b"0.3288 w /DeviceGray cs 0.5 scn 1 J 10 10 m 90 10 l S /Fm Do",
                                 b"/XObject << /Fm 6 0 R >>", [fm])
        tr = self.trace(kept)
        rule, do, stroke, fill = tr["records"]
        self.assertEqual((rule["kind"], do["kind"], stroke["kind"], fill["kind"]), ("path", "form", "path", "path"))
        self.assertAlmostEqual(rule["state"]["lw"], 0.3288)
        self.assertEqual(rule["state"]["fc"], [0.5])
        self.assertEqual((stroke["state"]["lw"], stroke["state"]["lc"], fill["state"]["fc"]), (1.0, 0, [0.0]))
        self.assertEqual(stroke["in"], [do["obj"]])
        cmp = self.compare(kept, leaked)
        self.assertEqual(diff_fields(cmp), [("form", ["lw", "lc", "fc"]), ("path", ["lw", "lc", "fc"]),
                                            ("path", ["lw", "lc", "fc"])])
        self.assertEqual(cmp.compared, 4)
        self.assertFalse(self.compare(kept, kept).diffs)
        # A font left set after the text: no text operator draws with it on this page.
        font = self.pages.page(b"BT /F2 9 Tf 12 TL ET 0 0 m 5 5 l S")
        bare = self.pages.page(b"0 0 m 5 5 l S")
        self.assertEqual(diff_fields(self.compare(font, bare)), [("path", ["font", "fs", "tl"])])
        self.assertFalse(self.compare(font, bare, drawn=True).diffs)

    def test_extgstate_entries(self):
        mask = form(b"0.5 g 0 0 100 100 re f", extra=b"/Group << /S /Transparency /CS /DeviceGray >>")
        gs = (b"<< /Type /ExtGState /Font [5 0 R 12] /LW 3 /LC 2 /D [[2 1] 0] /CA 0.5 /ca 0.25 /BM /Multiply "
              b"/OP true /OPM 1 /SMask << /S /Luminosity /G 6 0 R >> /TR /Identity /SA true >>")
        page = self.pages.page(b"q 2 0 0 2 0 0 cm /GS gs BT 10 10 Td (Hi) Tj ET Q BT /F1 9 Tf 10 50 Td (Hi) Tj ET",
                               b"/ExtGState << /GS 7 0 R >>", [mask, gs])
        inside, outside = self.trace(page)["records"]
        s = inside["state"]
        self.assertEqual((s["lw"], s["lc"], s["dash"], s["fs"]), (3.0, 2, [[2.0, 1.0], 0.0], 12.0))
        self.assertEqual(s["gs"]["/CA"], 0.5)
        self.assertEqual(s["gs"]["/ca"], 0.25)
        self.assertEqual(s["gs"]["/BM"], "/Multiply")
        self.assertEqual((s["gs"]["/OP"], s["gs"]["/OPM"], s["gs"]["/TR"], s["gs"]["/SA"]), (True, 1.0, "/Identity", True))
        self.assertEqual(s["gs"]["/SMask"]["ctm"], [2.0, 0.0, 0.0, 2.0, 0.0, 0.0])
        # Courier from the ExtGState: "Hi" advances 2 x 600 units of 12 points, in a space twice as big.
        self.assertEqual(inside["box"][2], 2 * (10 + 2 * 0.6 * 12))
        self.assertEqual(outside["state"]["gs"], {})
        self.assertEqual(outside["state"]["lw"], 1.0)

        # The soft mask as a copy of the same form (another object) is the same state; the font
        # taken out of the ExtGState is not.
        copy = form(b"0.5 g 0 0 100 100 re f", extra=b"/Group << /S /Transparency /CS /DeviceGray >>")
        gs_copy = gs.replace(b"/G 6 0 R", b"/G 8 0 R")
        same = self.pages.page(b"q 2 0 0 2 0 0 cm /GS gs BT 10 10 Td (Hi) Tj ET Q BT /F1 9 Tf 10 50 Td (Hi) Tj ET",
                               b"/ExtGState << /GS 7 0 R >>", [mask, gs_copy, copy])
        self.assertFalse(self.compare(page, same).diffs)
        no_font = self.pages.page(b"q 2 0 0 2 0 0 cm /GS gs /F1 12 Tf BT 10 10 Td (Hi) Tj ET Q "
                                  b"BT /F1 9 Tf 10 50 Td (Hi) Tj ET", b"/ExtGState << /GS 7 0 R >>", [mask, gs])
        self.assertEqual(diff_fields(self.compare(page, no_font)), [("text", ["font"])])

    def test_forms_nest_with_their_matrix_box_and_resources(self):
        inner = form(b"/F1 10 Tf BT 0 0 Td (in) Tj ET /Im Do", matrix=b"1 0 0 1 5 5", bbox=b"0 0 20 20")
        # The outer form names the inner one but has no fonts or images: they come from the page.
        outer = form(b"/In Do", resources=b"/XObject << /In 6 0 R >>", matrix=b"2 0 0 2 10 20", bbox=b"0 0 50 50")
        page = self.pages.page(b"/Out Do", b"/XObject << /Out 7 0 R /Im 8 0 R >>", [inner, outer, image()])
        out_do, in_do, text, img = self.trace(page)["records"]
        self.assertEqual([r["kind"] for r in (out_do, in_do, text, img)], ["form", "form", "text", "image"])
        self.assertEqual(text["state"]["ctm"], [2.0, 0.0, 0.0, 2.0, 20.0, 30.0])
        self.assertEqual(text["in"], [out_do["obj"], in_do["obj"]])
        self.assertEqual(len(text["state"]["clip"]), 2)
        self.assertIsNotNone(text["state"]["font"])
        self.assertEqual(img["box"], [20.0, 30.0, 22.0, 32.0])
        # The page without the outer form's box as a clip draws the same but is not the same state.
        loose = form(b"/In Do", resources=b"/XObject << /In 6 0 R >>", matrix=b"2 0 0 2 10 20", bbox=b"-10 -10 60 60")
        other = self.pages.page(b"/Out Do", b"/XObject << /Out 7 0 R /Im 8 0 R >>", [inner, loose, image()])
        fields = diff_fields(self.compare(page, other))
        self.assertEqual([f for _, f in fields], [["obj"], ["clip"], ["clip"], ["clip"]])

    def test_clip_pending_at_a_forms_end_clips_the_callers_next_path(self):
        # A form ending on W with no path: the next path painted after it (in the page) becomes the
        # clip, up to the Q around it; the same page with that path inside a q ... Q of its own is
        # not clipped after it.
        fm = form(b"q 0 0 m Q W\n", bbox=b"0 0 0 0")
        page = self.pages.page(b"/Fm Do q 10 10 50 20 re f 0 100 300 20 re f Q 0 200 300 20 re f",
                               b"/XObject << /Fm 6 0 R >>", [fm])
        _, bar, clipped, free = self.trace(page)["records"]
        self.assertEqual((bar["state"]["clip"], len(clipped["state"]["clip"]), free["state"]["clip"]), ([], 1, []))
        own = self.pages.page(b"/Fm Do q q 10 10 50 20 re f Q 0 100 300 20 re f Q 0 200 300 20 re f",
                              b"/XObject << /Fm 6 0 R >>", [fm])
        self.assertEqual(diff_fields(self.compare(page, own)), [("path", ["clip"])])

    def test_inline_images_compare_by_what_they_hold(self):
        short = self.pages.page(b"q 20 0 0 10 5 5 cm BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 00ff> EI Q")
        full = self.pages.page(b"q 20 0 0 10 5 5 cm\nBI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace "
                               b"/DeviceGray /Filter /ASCIIHexDecode ID\n00ff>\nEI Q")
        other = self.pages.page(b"q 20 0 0 10 5 5 cm BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 00fe> EI Q")
        (rec,) = self.trace(short)["records"]
        self.assertEqual((rec["kind"], rec["box"]), ("inline", [5.0, 5.0, 25.0, 15.0]))
        self.assertFalse(self.compare(short, full).diffs)
        self.assertEqual(diff_fields(self.compare(short, other)), [("inline", ["obj"])])

    def test_text_codes_and_positions(self):
        # TJ's adjustments move what follows; the next Tj starts where the TJ ended.
        tj = self.pages.page(b"BT /F1 10 Tf 2 Tc 10 10 Td [(AB) -500 (C)] TJ (D) Tj ET")
        ab, d = self.trace(tj)["records"]
        self.assertEqual(ab["codes"], ["4142", -500.0, "43"])
        # A 667, B 667, C 722 (Helvetica), each plus 2 of character spacing, and 5 for the -500.
        self.assertAlmostEqual(d["tm"][4], 10 + 6.67 + 6.67 + 7.22 + 3 * 2 + 5, places=4)
        # An adjustment after the last string is no code: it shows in where the next text starts.
        trailing = self.pages.page(b"BT /F1 10 Tf 2 Tc 10 10 Td [(AB) -500 (C) -100] TJ (D) Tj ET")
        self.assertEqual(diff_fields(self.compare(tj, trailing)), [("text", ["tm"])])
        # One before the first string places the first glyph, as a move would.
        leading = self.pages.page(b"BT /F1 10 Tf 2 Tc 10 10 Td [-300 (AB) -500 (C)] TJ (D) Tj ET")
        placed = self.pages.page(b"BT /F1 10 Tf 2 Tc 13 10 Td [(AB) -500 (C)] TJ (D) Tj ET")
        self.assertFalse(self.compare(leading, placed).diffs)
        self.assertEqual(diff_fields(self.compare(tj, leading)), [("text", ["tm"]), ("text", ["tm"])])
        # The same glyphs placed otherwise are other codes: every character must keep its code.
        split = self.pages.page(b"BT /F1 10 Tf 2 Tc 10 10 Td (AB) Tj 5 0 Td 8.67 0 Td ( C) Tj ET")
        self.assertEqual(diff_fields(self.compare(tj, split)), [("text", ["codes"]), ("text", ["tm", "codes"])])
        moved = self.pages.page(b"BT /F1 10 Tf 2 Tc 10 10 Td [(AB) -400 (C)] TJ (D) Tj ET")
        self.assertEqual(diff_fields(self.compare(tj, moved)), [("text", ["codes"]), ("text", ["tm"])])
        # Word spacing applies to the one-byte code 32 only.
        spaced = self.pages.page(b"BT /F1 10 Tf 3 Tw 0 0 Td (a b) Tj (c) Tj ET")
        self.assertAlmostEqual(self.trace(spaced)["records"][1]["tm"][4], 5.56 + 2.78 + 3 + 5.56, places=4)

    def test_one_and_two_byte_codes(self):
        extra = [pdf_file.stream_object(b"/Type /CMap /CMapName /Mixed", MIXED_CMAP), DESCENDANT,
                 cid_font(b"6 0 R", b"7 0 R")]
        one = self.pages.page(b"BT /C 10 Tf 0 0 Td <20814141> Tj <41> Tj ET", b"/Font << /C 8 0 R >>", extra)
        first, second = self.trace(one)["records"]
        # <20> one byte (500), <8141> two bytes (CID 128 + 0x141, 1000 by DW), <41> one byte (500).
        self.assertAlmostEqual(second["tm"][4], 5 + 10 + 5)
        # Written back with the space as the two-byte <0020>: another code, and a glyph wider.
        two = self.pages.page(b"BT /C 10 Tf 0 0 Td <002081414100> Tj <41> Tj ET", b"/Font << /C 8 0 R >>", extra)
        self.assertEqual(diff_fields(self.compare(one, two)), [("text", ["codes"]), ("text", ["tm"])])
        ident = self.pages.page(b"BT /I 10 Tf 0 0 Td <00200041> Tj <0041> Tj ET", b"/Font << /I 8 0 R >>",
                                [b"null", DESCENDANT, cid_font(b"/Identity-H", b"7 0 R")])
        self.assertAlmostEqual(self.trace(ident)["records"][1]["tm"][4], 5 + 5)

    def test_streams_join_as_read(self):
        # A line end between streams, except where a stream ends inside a string.
        for parts, joined in (([b"BT 72", b"700 Td"], b"BT 72\n700 Td"),
                              ([b"(Pot", b"ato) Tj"], b"(Potato) Tj"),
                              ([b"(a\\) (b", b"c) Tj"], b"(a\\) (bc) Tj"),
                              ([b"(a\\", b")b) Tj"], b"(a\\)b) Tj"),
                              ([b"(a (b) c", b") Tj"], b"(a (b) c) Tj"),
                              ([b"% a (comment", b"1 w"], b"% a (comment\n1 w"),
                              ([b"BI /W 1 /H 1 /BPC 8 /CS /G ID ( EI", b"Q"], b"BI /W 1 /H 1 /BPC 8 /CS /G ID ( EI\nQ"),
                              ([b"(x)", b"(y", b"z)", b"Tj"], b"(x)\n(yz)\nTj")):
            self.assertEqual(st.join_streams(parts), joined)

    def test_clip_paths_and_text_clip(self):
        page = self.pages.page(b"q 0 0 50 50 re W n 2 0 0 2 0 0 cm 0 0 10 10 re W* n 0 0 100 100 re f Q "
                               b"BT /F1 10 Tf 7 Tr 0 0 Td (X) Tj ET 0 0 100 100 re f 20 20 m 30 30 l S")
        recs = self.trace(page)
        clipped, text, after_text, line = recs["records"]
        clips = [recs["clips"][i] for i in clipped["state"]["clip"]]
        self.assertEqual([c[0] for c in clips], ["nonzero", "evenodd"])
        self.assertEqual(clips[1][1][2], ["l", 20.0, 20.0])
        self.assertEqual(text["state"]["clip"], [])
        self.assertEqual(recs["clips"][after_text["state"]["clip"][0]], ["text", ["58"]])
        self.assertEqual(line["state"]["clip"], after_text["state"]["clip"])
        # The same rectangle as four lines, and a second content stream, change nothing.
        lines = self.pages.page([b"q 0 0 m 50 0 l 50 50 l 0 50 l h W n 2 0 0 2 0 0 cm 0 0 10 10 re W* n",
                                 b"0 0 100 100 re f Q BT /F1 10 Tf 7 Tr 0 0 Td (X) Tj ET 0 0 100 100 re f "
                                 b"20 20 m 30 30 l S"])
        self.assertFalse(self.compare(page, lines).diffs)
        wider = self.pages.page(b"q 0 0 51 50 re W n 2 0 0 2 0 0 cm 0 0 10 10 re W* n 0 0 100 100 re f Q "
                                b"BT /F1 10 Tf 7 Tr 0 0 Td (X) Tj ET 0 0 100 100 re f 20 20 m 30 30 l S")
        self.assertEqual(diff_fields(self.compare(page, wider)), [("path", ["clip"])])

    def test_tolerance_moves_and_ignored_boxes(self):
        page = self.pages.page(b"q 0.333333 0 0 0.5 10 10 cm 0 0 30 30 re f Q q 20 0 0 20 100 100 cm /Im Do Q "
                               b"BT /F1 10 Tf 10 200 Td (Typed here) Tj ET",
                               b"/XObject << /Im 6 0 R >>", [image()])
        rounded = self.pages.page(b"q 0.33334 0 0 0.5 10 10 cm 0 0 30 30 re f Q q 20 0 0 20 100 100 cm /Im Do Q "
                                  b"BT /F1 10 Tf 10 200 Td (Typed here) Tj ET",
                                  b"/XObject << /Im 6 0 R >>", [image()])
        self.assertFalse(self.compare(page, rounded).diffs)
        self.assertEqual(diff_fields(self.compare(page, rounded, rel=1e-6)), [("path", ["ctm", "path"])])
        # The picture moved by (15, -5) and the paragraph typed into.
        edited = self.pages.page(b"q 0.333333 0 0 0.5 10 10 cm 0 0 30 30 re f Q q 20 0 0 20 115 95 cm /Im Do Q "
                                 b"BT /F1 10 Tf 10 200 Td (Typed in here) Tj ET",
                                 b"/XObject << /Im 6 0 R >>", [image()])
        self.assertEqual(diff_fields(self.compare(page, edited)), [("image", ["ctm"]), ("text", ["codes"])])
        box = [5, 195, 120, 215]
        self.assertEqual(diff_fields(self.compare(page, edited, ignore_boxes=[box])), [("image", ["ctm"])])
        self.assertFalse(self.compare(page, edited, ignore_boxes=[box], translate=(15, -5),
                                      moved_boxes=[[90, 90, 130, 130]]).diffs)
        # Only what lies in the moved box may move: the rectangle moved too is still reported.
        both = self.pages.page(b"q 0.333333 0 0 0.5 25 5 cm 0 0 30 30 re f Q q 20 0 0 20 115 95 cm /Im Do Q "
                               b"BT /F1 10 Tf 10 200 Td (Typed here) Tj ET",
                               b"/XObject << /Im 6 0 R >>", [image()])
        self.assertEqual(diff_fields(self.compare(page, both, translate=(15, -5), moved_boxes=[[90, 90, 130, 130]])),
                         [("path", ["ctm", "path"])])
        # By index: the trace's operators numbered as recorded.
        self.assertEqual(diff_fields(self.compare(page, edited, ignore_before=[2], ignore_after=[2])),
                         [("image", ["ctm"])])

    def test_a_fonts_widths_count_where_shown(self):
        # A font written back with widths for more codes than the text shows is the same font to
        # that text; a width the text shows that changed moves its glyphs.
        def page(widths):
            font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /Widths [%s] >>" % widths
            return self.pages.page(b"BT /F3 10 Tf 10 10 Td (ABA) Tj ET", b"/Font << /F3 6 0 R >>", [font])

        self.assertFalse(self.compare(page(b"600 700"), page(b"600 700 800 900")).diffs)
        self.assertEqual(diff_fields(self.compare(page(b"600 700"), page(b"650 700"))), [("text", ["widths"])])

    def test_a_paragraph_as_it_was_and_as_it_is(self):
        # A paragraph on a ground centred on it grows by a line, its first line now ending in a
        # space of its own, and pushes what is below it down 12 pt, a stroke it grew over too; a
        # rule it grew over stays, beside another of one shape, and so does one just below it (the
        # paragraph now reaches it); the square pushed down is written with the line that closes
        # it. Written anew inside q ... Q, its font is no longer in force after it. Left out as it
        # was and as it is, with what went down compared as moved, nothing differs; a stroke that
        # changed width still does, and so does the ground's grey (larger than the paragraph, it
        # is not in it).
        def rest(y, square, *, font=b"", width=b""):
            return (b"40 236 m 60 236 l S 80 236 m 200 236 l S 20 %d m 30 %d l S 30 226 m 50 226 l S "
                    b"%s10 %d m 200 %d l S %s f %s"
                    b"/Fm Do BT 10 20 Td (Footer) Tj ET" % (y + 10, y + 10, width, y, y, square, font))

        fm = form(b"BT (In the form) Tj ET", bbox=b"0 0 300 300")
        res, extra = b"/XObject << /Fm 6 0 R >>", [fm]
        ground = b"q 0.9 g 0 200 82 92 re f Q "
        page = self.pages.page(ground + b"BT /F1 10 Tf 10 250 Td (one two three) Tj ET " +
                               rest(230, b"150 100 10 10 re"), res, extra)
        typed = ground + b"q BT /F1 10 Tf 10 250 Td (Zebra one two) Tj ( ) Tj 0 -12 Td (three) Tj ET Q "
        font, square = b"BT /F1 10 Tf ET ", b"150 88 m 160 88 l 160 98 l 150 98 l 150 88 l h"
        edited = self.pages.page(typed + rest(218, square, font=font), res, extra)
        wider = self.pages.page(typed + rest(218, square, font=font, width=b"2 w "), res, extra)
        # The boxes as a paragraph's words give them: the space a line ends in lies beyond.
        old, new = [8, 245, 74.5, 260], [8, 233, 74.5, 260]
        moved = dict(moved_boxes=[[-1e5, -1e5, 1e5, 246]], translate=[0, -12])
        self.assertFalse(self.compare(page, edited, ignore_boxes=[old, new], text_where_drawn=True, **moved).diffs)
        self.assertEqual(diff_fields(self.compare(page, wider, ignore_boxes=[old, new], text_where_drawn=True, **moved)),
                         [("path", ["lw"]), ("path", ["lw"]), ("form", ["lw"]), ("text", ["lw"]), ("text", ["lw"])])
        # The font the paragraph left set is set again before the form, whose text draws with it:
        # at the paths, which draw no text, it counts only with text_where_drawn off. Not set
        # again, it counts at the form and all that follows.
        self.assertEqual(diff_fields(self.compare(page, edited, ignore_boxes=[old, new], **moved)),
                         [("path", ["font", "fs"])] * 4)
        grey = self.pages.page(typed.replace(b"0.9 g", b"0.8 g") + rest(218, square, font=font), res, extra)
        self.assertEqual(diff_fields(self.compare(page, grey, ignore_boxes=[old, new], text_where_drawn=True, **moved)),
                         [("path", ["fc"])])
        lost = self.pages.page(typed + rest(218, square), res, extra)
        self.assertEqual(diff_fields(self.compare(page, lost, ignore_boxes=[old, new], text_where_drawn=True, **moved)),
                         [("form", ["font", "fs"]), ("text", ["font", "fs"]), ("text", ["font", "fs"])])
        # Left out as it was only, the paragraph's new line stands on its own.
        self.assertEqual([rb["label"] for _, rb, _ in self.compare(page, edited, ignore_boxes=[old], text_where_drawn=True,
                                                                   **moved).diffs], ["three"])
        # Untouched content written back before the paragraph instead of after it: the same
        # operators, painted in another order.
        first = self.pages.page(b"BT /F1 9 Tf 10 10 Td (A) Tj ET 0 0 m 5 5 l S BT /F1 9 Tf 10 40 Td (C) Tj ET")
        last = self.pages.page(b"BT /F1 9 Tf 10 40 Td (C) Tj ET BT /F1 9 Tf 10 10 Td (A) Tj ET 0 0 m 5 5 l S")
        self.assertEqual(diff_fields(self.compare(first, last)), [("text", ["order"])])

    def test_long_pages_align_in_time_and_compare_as_far_as_traced(self):
        # 40000 strokes of one shape between a title and a footer that both differ; after, a text
        # stands among them and one stroke more, and one stroke is wider. The title, footer, the
        # text, one stroke and the wider one are found, in a moment: aligning repeats as difflib
        # does took time quadratic in them (minutes), as did pairing the shared ends off first.
        def record(i, kind, key, **state):
            return {"i": i, "kind": kind, "op": "S" if kind == "path" else "Tj", "key": kind + ":" + key, "in": [],
                    "box": [0, 0, 1, 1], "path": [["m", 0, 0], ["l", 1, 1]], "codes": [key], "label": key,
                    "tm": [1.0, 0.0, 0.0, 1.0, 0.0, 0.0], "widths": [0.5],
                    "state": dict({"ctm": [1.0, 0.0, 0.0, 1.0, 0.0, 0.0], "clip": [], "lw": 1.0}, **state)}

        def page(*runs):
            keys = [k for run in runs for k in ([run] if isinstance(run, str) else run)]
            return {"clips": [], "page": {}, "records": [
                record(i, "path" if k.startswith("S") else "text", k.rstrip("+"), lw=2.0 if k.endswith("+") else 1.0)
                for i, k in enumerate(keys)]}

        before = page("Title", ["S"] * 40000, "Footer")
        after = page("Title 2", ["S"] * 12345, "S+", ["S"] * 10000, "Text", ["S"] * 17655, "Footer 2")
        started = time.monotonic()
        cmp = st.Comparison(before, after)
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual([(ra and ra["i"], rb and rb["i"], fields) for ra, rb, fields in cmp.diffs],
                         [(0, 0, ["codes"]), (12346, 12346, ["lw"]), (None, 22347, ["only after"]),
                          (40001, 40003, ["codes"]), (None, 40002, ["only after"])])
        # Traces cut short after the typed words, which paint more after typing: what the first
        # trace holds beyond the second's end is not compared; a change before it still counts.
        rest = b"".join(b"%d 0 m %d 50 l S " % (x, x) for x in range(10, 100, 10))
        page = self.pages.page(b"BT /F1 10 Tf 10 200 Td (Typed) Tj ET " + rest)
        typed = self.pages.page(b"BT /F1 10 Tf 10 200 Td (Zebra) Tj ( Typed) Tj ET " + rest)
        wide = self.pages.page(b"BT /F1 10 Tf 10 200 Td (Zebra) Tj ( Typed) Tj ET 3 w " + rest)
        box = [5, 195, 120, 215]
        traced = [st.trace(p, 1, max_records=6) for p in (page, typed, wide)]
        self.assertEqual(traced[0]["cut"], 6)
        self.assertFalse(st.Comparison(traced[0], traced[1], ignore_boxes=[box]).diffs)
        self.assertEqual(diff_fields(st.Comparison(traced[0], traced[2], ignore_boxes=[box])),
                         [("path", ["lw"])] * 4)

    def test_marked_content_and_colour_spaces(self):
        icc = pdf_file.stream_object(b"/N 1 /Alternate /DeviceGray", b"profile bytes")
        page = self.pages.page(b"/OC /L1 BDC /CS0 cs 0.5 sc 0 0 10 10 re f EMC 0 0 10 10 re f",
                               b"/ColorSpace << /CS0 [/ICCBased 6 0 R] >> /Properties << /L1 << /Type /OCG >> >>", [icc])
        marked, plain = self.trace(page)["records"]
        self.assertEqual(len(marked["state"]["mc"]), 1)
        self.assertTrue(marked["state"]["fcs"].startswith("/ICCBased:"))
        self.assertEqual((plain["state"]["mc"], plain["state"]["fcs"]), ([], "/ICCBased" + marked["state"]["fcs"][9:]))
        # The same space under another resource name is the same state; the marked content dropped
        # or the space written as DeviceGray is not.
        renamed = self.pages.page(b"/OC /X BDC /Q7 cs 0.5 sc 0 0 10 10 re f EMC 0 0 10 10 re f",
                                  b"/ColorSpace << /Q7 [/ICCBased 6 0 R] >> /Properties << /X << /Type /OCG >> >>", [icc])
        self.assertFalse(self.compare(page, renamed).diffs)
        device = self.pages.page(b"/DeviceGray cs 0.5 sc 0 0 10 10 re f 0 0 10 10 re f",
                                 b"/ColorSpace << /CS0 [/ICCBased 6 0 R] >>", [icc])
        self.assertEqual(diff_fields(self.compare(page, device)), [("path", ["fcs", "mc"]), ("path", ["fcs"])])

    def test_page_boxes(self):
        # The content is placed by the page's boxes: a media box rounded moves it all.
        a = self.pages.page(b"0 0 m 9 9 l S")
        b = self.pages.page(b"0 0 m 9 9 l S")
        with open(b, "rb") as f:
            data = f.read().replace(b"/MediaBox [0 0 300 300]", b"/MediaBox [0 0 300 300.01]")
        with open(b, "wb") as f:
            f.write(data)
        self.assertEqual(self.trace(a)["page"], {"MediaBox": [0.0, 0.0, 300.0, 300.0]})
        self.assertEqual(diff_fields(self.compare(a, b)), [("page", ["MediaBox"])])

    def test_command_line(self):
        a = self.pages.page(b"q 2 w 0 0 m 9 9 l S Q 0 0 m 9 9 l S")
        b = self.pages.page(b"2 w 0 0 m 9 9 l S 0 0 m 9 9 l S")
        for args, status, printed in (([a, "1", a, "1"], 0, "2 painting operators compared, 0 differ\n"),
                                      ([a, "1", b, "1", "--summary"], 1, "#1/#1 path S at 0.0,0.0: lw 1.0 -> 2.0\n"
                                       "fields: lw=1\n2 painting operators compared, 1 differ\n"),
                                      ([a, "1", b, "1", "--skip", "lw"], 0, "2 painting operators compared, 0 differ\n")):
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(st.main(["compare"] + args), status)
            self.assertEqual(out.getvalue(), printed)


if __name__ == "__main__":
    unittest.main()

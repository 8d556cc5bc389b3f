// Pages whose content or fonts write numbers far beyond the range of any integer a reader keeps
// them in: a kerning amount of 2.2e21 in a TJ array, a colour component of 1e30, a font's stem
// width of 600,000,000, widths and boxes of 1e30. Whoever reads such a page (opens, draws, reads
// its text, compresses it, writes it back) must take the numbers without an undefined conversion
// or overflow, which the sanitizer builds abort on, and keep what is around them. Each page is a
// one-page document, 300 x 200 points, with the fonts F1 (Helvetica unless the page gives its own)
// and F2 (Helvetica) and the colour space CS0 (CalGray, which passes its component on unclamped).
#pragma once

#include <string>
#include <vector>

#include "pdf_file.h"

namespace tolmark::test {

struct BeyondRangePage {
  const char* name;
  const char* content;
  const char* text;  // what every reader reads on the page (the kerned "b" lies far off it)
  // The outside reader that draws the page as the numbers' largest usable values draw it
  // ("pdftoppm" or "mutool"; poppler draws a colour component of 1e30 black).
  const char* drawnLike;
  // The font F1, a dictionary (direct objects inside it), where it is not Helvetica; it may refer
  // to object 7, a stream of the data below (a Type 3 glyph's procedure, a ToUnicode map).
  const char* font = nullptr;
  const char* stream = nullptr;
};

// A number beyond every range a reader keeps such numbers in (1e30).
#define TOLMARK_E30 "1000000000000000000000000000000"

// A CID font's dictionary for F1 (Identity ordering, not embedded, its codes' text in object 7),
// with the descendant's entries and the descriptor's entries given.
#define TOLMARK_CID_FONT(encoding, descendant, descriptor)                                                     \
  "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /" encoding " /ToUnicode 7 0 R /DescendantFonts [<< " \
  "/Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "  \
  "/Supplement 0 >> " descendant " /FontDescriptor << /Type /FontDescriptor /FontName /Foo " descriptor " >> >>] >>"

// A ToUnicode map giving one code its text, both as four hexadecimal digits.
#define TOLMARK_TO_UNICODE(code, text)                                                                      \
  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Made def 1 begincodespacerange " \
  "<0000> <FFFF> endcodespacerange 1 beginbfchar <" code "> <" text "> endbfchar endcmap CMapName "          \
  "currentdict /CMap defineresource pop end end"

inline const BeyondRangePage kBeyondRangePages[] = {
    {"huge-kern", "BT /F1 12 Tf 20 100 Td [(a) 2222222222222222222222 (b)] TJ ET", "a", "pdftoppm"},
    {"colour-beyond-range",
     "/CS0 cs 1000000000000000000000000000000 sc 10 10 50 50 re f BT /F1 12 Tf 20 100 Td (c) Tj ET", "c", "mutool"},
    // Stem widths whose substitute weight (5 times it, or 4 times it and 140) overflows.
    {"stem-width-cid", "BT /F1 12 Tf 10 50 Td <0041> Tj ET BT /F2 12 Tf 20 100 Td (ok) Tj ET", "ok", "pdftoppm",
     TOLMARK_CID_FONT("Identity-H", "",
                      "/Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
                      "/StemV 500000000"),
     TOLMARK_TO_UNICODE("0041", "0041")},
    {"stem-width-simple", "BT /F1 12 Tf 10 50 Td (A) Tj ET BT /F2 12 Tf 20 100 Td (ok) Tj ET", "ok", "pdftoppm",
     "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 32 /LastChar 126 /FontDescriptor << /Type "
     "/FontDescriptor /FontName /Foo /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 "
     "/CapHeight 700 /StemV 600000000 >> >>"},
    // Every number of a simple font's descriptor beyond range, either way (the text is invisible:
    // readers lean and weigh such a font each their own way).
    {"font-descriptor-beyond-range", "BT 3 Tr /F1 12 Tf 10 50 Td (AB) Tj ET BT 0 Tr /F2 12 Tf 20 100 Td (ok) Tj ET", "ok",
     "pdftoppm",
     "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Type /FontDescriptor /FontName /Foo /Flags "
     "100000000000000000000 /FontBBox [-" TOLMARK_E30 " -" TOLMARK_E30 " " TOLMARK_E30 " " TOLMARK_E30
     "] /ItalicAngle -" TOLMARK_E30 " /Ascent " TOLMARK_E30 " /Descent -" TOLMARK_E30 " /CapHeight " TOLMARK_E30
     " /StemV -" TOLMARK_E30 " /MissingWidth " TOLMARK_E30 " >> >>"},
    // Widths beyond range, either way: what follows such a letter lies far off the page.
    {"font-widths-beyond-range",
     "BT /F1 12 Tf 10 50 Td (AB) Tj ET BT /F1 12 Tf 100 50 Td (CD) Tj ET BT /F2 12 Tf 20 100 Td (ok) Tj ET", "ok",
     "pdftoppm",
     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 68 /Widths [" TOLMARK_E30
     " 70000 -" TOLMARK_E30 " -70000] >>"},
    // A CID font's widths beyond range where they place nothing on the page: the advance after the
    // last letter, and codes not shown.
    {"cid-widths-beyond-range", "BT /F1 12 Tf 10 50 Td <0001> Tj ET BT /F2 12 Tf 20 100 Td (ok) Tj ET", "ok",
     "pdftoppm",
     TOLMARK_CID_FONT("Identity-H", "/DW " TOLMARK_E30 " /W [1 [" TOLMARK_E30 "] 2 3 -" TOLMARK_E30 "]",
                      "/Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80"),
     TOLMARK_TO_UNICODE("0001", "0041")},
    // The same for vertical writing: the advance down after the letter, and vertical metrics of
    // codes not shown.
    {"cid-vertical-metrics-beyond-range", "BT /F1 12 Tf 150 150 Td <0001> Tj ET BT /F2 12 Tf 20 100 Td (ok) Tj ET",
     "ok", "pdftoppm",
     TOLMARK_CID_FONT("Identity-V",
                      "/DW " TOLMARK_E30 " /W [2 3 -" TOLMARK_E30 "] /DW2 [" TOLMARK_E30 " -" TOLMARK_E30
                      "] /W2 [1 [-" TOLMARK_E30 " 500 880]]",
                      "/Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /StemV 80"),
     TOLMARK_TO_UNICODE("0001", "0041")},
    // A Type 3 font whose box, widths and glyph metrics (d1) are beyond range.
    {"type3-metrics-beyond-range", "BT /F1 12 Tf 10 50 Td (aa) Tj ET BT /F2 12 Tf 20 100 Td (ok) Tj ET", "ok",
     "pdftoppm",
     "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [-" TOLMARK_E30 " 0 " TOLMARK_E30
     " " TOLMARK_E30 "] /FirstChar 97 /LastChar 97 /Widths [" TOLMARK_E30
     "] /Encoding << /Differences [97 /a] >> /CharProcs << /a 7 0 R >> >>",
     TOLMARK_E30 " 0 0 0 1000 1000 d1 0 0 1000 1000 re f"},
};

#undef TOLMARK_TO_UNICODE
#undef TOLMARK_CID_FONT
#undef TOLMARK_E30

inline std::string BeyondRangePdf(const BeyondRangePage& page) {
  const std::string content = page.content;
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R "
      ">> /ColorSpace << /CS0 [/CalGray << /WhitePoint [0.9505 1 1.089] >>] >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      page.font ? page.font : helvetica,
      helvetica,
  };
  if (page.stream) {
    const std::string data = page.stream;
    objects.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  return AssemblePdf(objects);
}

}  // namespace tolmark::test

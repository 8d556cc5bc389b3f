// Pages whose content writes numbers far beyond the range of any integer a reader keeps them in:
// a kerning amount of 2.2e21 in a TJ array, a colour component of 1e30. Whoever reads such a page
// (opens, draws, reads its text, compresses it) must take the numbers without an undefined
// conversion, which the sanitizer builds abort on, and keep what is around them. Each page is a
// one-page document, 300 x 200 points, with the font F1 (Helvetica) and the colour space CS0
// (CalGray, which passes its component on unclamped).
#pragma once

#include <string>

#include "pdf_file.h"

namespace tolmark::test {

struct BeyondRangePage {
  const char* name;
  const char* content;
  const char* text;  // what every reader reads on the page (the kerned "b" lies far off it)
  // The outside reader that draws the page as the numbers' largest usable values draw it
  // ("pdftoppm" or "mutool"; poppler draws a colour component of 1e30 black).
  const char* drawnLike;
};

inline const BeyondRangePage kBeyondRangePages[] = {
    {"huge-kern", "BT /F1 12 Tf 20 100 Td [(a) 2222222222222222222222 (b)] TJ ET", "a", "pdftoppm"},
    {"colour-beyond-range",
     "/CS0 cs 1000000000000000000000000000000 sc 10 10 50 50 re f BT /F1 12 Tf 20 100 Td (c) Tj ET", "c", "mutool"},
};

inline std::string BeyondRangePdf(const BeyondRangePage& page) {
  const std::string content = page.content;
  return AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
      "/ColorSpace << /CS0 [/CalGray << /WhitePoint [0.9505 1 1.089] >>] >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

}  // namespace tolmark::test

// Documents of a chosen size in the shapes whose compression must take time in proportion to
// their size: many plain pages, many links on one page, one large array. Scaling tests and the
// compression-scaling benchmark make them at run time.
#pragma once
#include <string>
#include <vector>

#include "pdf_file.h"

namespace tolmark::test {

enum class PdfShape {
  kPages,  // n pages of text, each with its own content and resources (one font used, one not)
  kLinks,  // one page with n link annotations: web links and links to the page, alternately
  kArray,  // one page, and the catalog holding an array of n nulls
  kFonts,  // n pages as kPages, each drawing with a font of its own, alike but for its name
  kResources,  // one page whose font resources list n fonts, of which its content uses every other one
  kWidgets,    // one page with n text fields of a form, each with its appearance
  kSameFonts,  // as kResources, but the n fonts are alike to the byte: one object of them is kept
};

inline const char* ShapeName(PdfShape shape) {
  switch (shape) {
    case PdfShape::kPages:
      return "pages";
    case PdfShape::kLinks:
      return "links";
    case PdfShape::kArray:
      return "array";
    case PdfShape::kFonts:
      return "fonts";
    case PdfShape::kResources:
      return "resources";
    case PdfShape::kWidgets:
      return "widgets";
    case PdfShape::kSameFonts:
      return "samefonts";
  }
  return "";
}

inline std::string ShapeStream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

inline std::string ShapePdf(PdfShape shape, int n) {
  // 1 catalog, 2 page tree, 3 and 4 fonts; what follows depends on the shape.
  std::vector<std::string> objects = {"", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"};
  const std::string resources = " /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >>";
  std::string kids;
  std::string catalogExtra;
  if (shape == PdfShape::kPages || shape == PdfShape::kFonts) {
    for (int i = 0; i < n; ++i) {
      const int page = static_cast<int>(objects.size()) + 1;
      const std::string font = shape == PdfShape::kFonts ? std::to_string(page + 2) + " 0 R" : "3 0 R";
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + font +
                        " /F2 4 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
      objects.push_back(ShapeStream("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET"));
      if (shape == PdfShape::kFonts)
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Font" + std::to_string(i) + " >>");
      kids += std::to_string(page) + " 0 R ";
    }
  } else {
    const int page = static_cast<int>(objects.size()) + 1;
    std::string annots;
    if (shape == PdfShape::kLinks || shape == PdfShape::kWidgets) {
      // Links, or fields each followed by its appearance.
      const int step = shape == PdfShape::kWidgets ? 2 : 1;
      for (int i = 0; i < n; ++i)
        annots += std::to_string(page + 2 + step * i) + " 0 R ";
      annots = " /Annots [" + annots + "]";
      if (shape == PdfShape::kWidgets)
        catalogExtra = " /AcroForm << /Fields" + annots.substr(8) + " >>";
    }
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + resources + " /Contents " +
                      std::to_string(page + 1) + " 0 R" + annots + " >>");
    objects.push_back(ShapeStream("BT /F1 24 Tf 72 700 Td (One page) Tj ET"));
    kids = std::to_string(page) + " 0 R";
    if (shape == PdfShape::kResources || shape == PdfShape::kSameFonts) {
      // Fonts /R0 to /Rn-1 (objects after the content), those of even number drawn with.
      std::string fonts, content = "BT 72 700 Td";
      for (int i = 0; i < n; ++i) {
        fonts += " /R" + std::to_string(i) + " " + std::to_string(page + 2 + i) + " 0 R";
        if (i % 2 == 0)
          content += " /R" + std::to_string(i) + " 12 Tf (" + std::to_string(i) + ") Tj\n";
        objects.push_back(shape == PdfShape::kSameFonts
                              ? std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
                              : "<< /Type /Font /Subtype /Type1 /BaseFont /Font" + std::to_string(i) + " >>");
      }
      objects[static_cast<size_t>(page - 1)] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font <<" +
                                               fonts + " >> >> /Contents " + std::to_string(page + 1) + " 0 R >>";
      objects[static_cast<size_t>(page)] = ShapeStream(content + " ET");
    }
    if (shape == PdfShape::kWidgets) {
      for (int i = 0; i < n; ++i) {
        const int x = i % 50 * 12, y = i / 50 % 60 * 13;
        objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) + ") /Rect [" +
                          std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 10) + " " +
                          std::to_string(y + 10) + "] /AP << /N " + std::to_string(objects.size() + 2) + " 0 R >> >>");
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 23 >>\nstream\n0 0 1 rg 0 0 10 10 re f\nendstream");
      }
    } else if (shape == PdfShape::kLinks) {
      for (int i = 0; i < n; ++i) {
        const std::string rect = " /Rect [" + std::to_string(i % 600) + " " + std::to_string(i % 780) + " " +
                                 std::to_string(i % 600 + 10) + " " + std::to_string(i % 780 + 10) + "]";
        const std::string target = i % 2 ? " /A << /S /URI /URI (https://example.com/" + std::to_string(i) + ") >>"
                                         : " /Dest [" + std::to_string(page) + " 0 R /XYZ 0 " +
                                               std::to_string(i % 792) + " 0]";
        objects.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 0]" + rect + target + " >>");
      }
    } else if (shape == PdfShape::kArray) {
      std::string nulls = "[";
      for (int i = 0; i < n; ++i)
        nulls += i % 16 == 15 ? "null\n" : "null ";
      objects.push_back(nulls + "]");
      catalogExtra = " /Nulls " + std::to_string(objects.size()) + " 0 R";
    }
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>";
  const int count = shape == PdfShape::kPages || shape == PdfShape::kFonts ? n : 1;
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return AssemblePdf(objects);
}

}  // namespace tolmark::test

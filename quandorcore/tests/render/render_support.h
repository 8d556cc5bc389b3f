// Shared by the render tests: opening generated documents, rendering their pages through the
// core's render context, pdftoppm's picture of the same page, and the measure that compares two
// pictures.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../core_objects.h"
#include "QndEnvironment.h"
#include "block_edges.h"
#include "document/QndPageImpl.h"
#include "render/QndRenderContext.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "qndcore/QndCore.h"
#include "test_paths.h"

namespace render_test {

using core_test::Owned;

// An RGB picture, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  uint8_t* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A parsed document whose pages the core renders.
class Document {
 public:
  explicit Document(const std::string& path) {
    qndcore::EnsurePdfCore();
    std::wstring wide(path.begin(), path.end());
    m_ok = m_parser.StartParse(wide.c_str()) == 0 && m_parser.GetDocument();
  }
  bool Ok() const { return m_ok; }
  int PageCount() { return m_ok ? m_parser.GetDocument()->GetPageCount() : 0; }
  CPDF_Document* Doc() { return m_parser.GetDocument(); }
  Owned<qndcore::Page> Page(int index) {
    return Owned<qndcore::Page>(new qndcore::Page(Doc(), Doc()->GetPage(index)));
  }

 private:
  CPDF_Parser m_parser;
  bool m_ok = false;
};

// The size pdftoppm gives the page at a resolution.
inline void PixelSize(qndcore::Page* page, double dpi, int* w, int* h) {
  *w = static_cast<int>(std::lround(page->GetWidth() * dpi / 72));
  *h = static_cast<int>(std::lround(page->GetHeight() * dpi / 72));
}

// The render context for the page (and its annotations that show on screen), for a w x h picture.
inline Owned<IQndCore_RenderContext> ContextFor(qndcore::Page* page, IQndCore_Matrix* matrix, bool annots = true) {
  Owned<IQndCore_RenderContext> context(DERIR_NewRenderContext());
  context->AppendPage(page, matrix);
  if (CPDF_Array* list = annots ? page->GetPageDict()->GetArray("Annots") : nullptr)
    for (int i = 0; i < list->GetCount(); ++i)
      if (CPDF_Dictionary* annot = list->GetDictAt(i))
        static_cast<qndcore::RenderContext*>(context.get())->AppendAnnot(page, annot, matrix);
  return context;
}

inline Picture ToPicture(IQndCore_Bitmap* bitmap) {
  Picture p;
  p.width = bitmap->GetWidth();
  p.height = bitmap->GetHeight();
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  int bpp = bitmap->GetBPP() / 8, pitch = (p.width * bitmap->GetBPP() + 31) / 32 * 4;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* s = bitmap->GetBuffer() + static_cast<size_t>(y) * pitch + x * bpp;
      uint8_t* d = p.At(x, y);
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  return p;
}

// The page rendered by the core at w x h on white, in one go.
inline Picture Render(qndcore::Page* page, int w, int h, bool annots = true) {
  Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
  page->GetDisplayMatrix(matrix.get(), 0, 0, w, h, 0);
  Owned<IQndCore_Bitmap> bitmap(DERIR_NewDIBitmap(3, w, h));
  bitmap->Clear(0xFFFFFFFF);
  Owned<IQndCore_RenderContext> context = ContextFor(page, matrix.get(), annots);
  QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
  EXPECT_NE(context->Render(bitmap.get(), matrix.get(), &options), 0);
  return ToPicture(bitmap.get());
}

inline bool ReadPpm(const std::string& path, Picture* out) {
  std::string data = tolmark::test::ReadFile(path);
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 || h <= 0)
    return false;
  size_t bytes = static_cast<size_t>(w) * h * 3;
  if (data.size() < used + 1 + bytes) return false;
  out->width = w;
  out->height = h;
  out->rgb.assign(data.begin() + used + 1, data.begin() + used + 1 + bytes);
  return true;
}

// pdftoppm's picture of page index (0-based) at w x h (the size after the page's rotation).
inline bool Pdftoppm(const std::string& pdf, int index, int w, int h, bool rotated, Picture* out) {
  // A name of this process's own: the test programs run side by side and share the temporary folder.
  std::string prefix = ::testing::TempDir() + "ref-" + std::to_string(getpid());
  // pdftoppm takes the size before the page's own rotation.
  char cmd[2048];
  std::snprintf(cmd, sizeof cmd, "pdftoppm -q -f %d -l %d -singlefile -scale-to-x %d -scale-to-y %d '%s' '%s'",
                index + 1, index + 1, rotated ? h : w, rotated ? w : h, pdf.c_str(), prefix.c_str());
  bool ok = std::system(cmd) == 0 && ReadPpm(prefix + ".ppm", out);
  std::remove((prefix + ".ppm").c_str());
  return ok;
}

// How far two pictures of the same size differ, measured on blocks of block x block pixels: the
// mean colour of each block is compared, channel by channel. Blocks of about a twelfth of an
// inch absorb what anti-aliasing and glyph hinting move by a pixel, and still see a text line,
// a colour or an object that is missing or out of place.
struct Difference {
  double worst = 0;  // largest block difference, 0-255
  int over = 0;      // blocks that differ by more than 32
  int blocks = 0;
  int worstX = 0, worstY = 0;
  double Share() const { return blocks ? 100.0 * over / blocks : 0; }
};

// The bounds every page keeps: no block differs by more than 48, and no more than 1% of the
// blocks (one block on pages of fewer than a hundred) by more than 32. An edge moved by 1/36 inch
// (two pixels at 72 dpi, four at 150) changes its blocks by a third of the edge's contrast.
inline bool WithinBounds(const Difference& d) {
  return d.worst <= 48 && (d.over <= 1 || d.Share() <= 1.0);
}

inline Difference Compare(const Picture& a, const Picture& b, int block) {
  Difference d;
  if (a.width != b.width || a.height != b.height) {
    d.worst = 255;
    d.over = d.blocks = 1;
    return d;
  }
  std::vector<int> xs = tolmark::test::BlockEdges(a.width, block), ys = tolmark::test::BlockEdges(a.height, block);
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
      int n = 0;
      for (int y = ys[j]; y < ys[j + 1]; ++y)
        for (int x = xs[i]; x < xs[i + 1]; ++x, ++n)
          for (int k = 0; k < 3; ++k) {
            sa[k] += a.At(x, y)[k];
            sb[k] += b.At(x, y)[k];
          }
      double diff = 0;
      for (int k = 0; k < 3 && n; ++k) diff = std::max(diff, std::fabs(sa[k] - sb[k]) / n);
      ++d.blocks;
      if (diff > 32) ++d.over;
      if (diff > d.worst) {
        d.worst = diff;
        d.worstX = xs[i];
        d.worstY = ys[j];
      }
    }
  return d;
}

// Blocks of about a twelfth of an inch at the resolution.
inline int BlockFor(double dpi) { return std::max(2, static_cast<int>(std::lround(dpi / 12))); }

}  // namespace render_test

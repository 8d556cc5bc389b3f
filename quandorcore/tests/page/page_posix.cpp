// Pages made from the dictionaries of a parsed document: boxes, rotation, size, user unit, the
// display matrix and the transparency test. Native only: these tests make core pages straight
// from the PDF core's objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/QndPageImpl.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "pdf_file.h"
#include "qndcore/QndCore.h"

namespace {

IFX_FileRead* MemoryFile(const std::string& bytes) {
  FX_LPBYTE copy = static_cast<FX_LPBYTE>(FX_Alloc(bytes.size()));
  memcpy(copy, bytes.data(), bytes.size());
  return FX_CreateMemoryStreamOverBuffer(copy, bytes.size(), TRUE);
}

// A document whose object 2 is the page tree (/Kids [3 0 R]) and object 3 the page; extra
// objects follow as 4, 5, ...
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PDF_LoadSDK(), 0);
    if (!CPDF_ModuleManager::Get()) CPDF_ModuleManager::Create();
    if (!CPDF_ModuleManager::Get()->GetCodecRegistry())
      CPDF_ModuleManager::Get()->SetCodecRegistry(CFX_CodecRegistry::Create());
  }
  void TearDown() override {
    if (m_page) m_page->Release();
    PDF_UnLoadSDK();
  }
  qndcore::Page* Open(const std::string& pageEntries, const std::string& treeEntries = "",
                      const std::vector<std::string>& extra = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 " + treeEntries + " >>",
                                        "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    EXPECT_EQ(m_parser.StartParse(MemoryFile(tolmark::test::AssemblePdf(objects)), FALSE, TRUE),
              static_cast<FX_DWORD>(PDFPARSE_ERROR_SUCCESS));
    CPDF_Document* doc = m_parser.GetDocument();
    m_page = new qndcore::Page(doc, doc ? doc->GetPage(0) : nullptr);
    return m_page;
  }

  CPDF_Parser m_parser;
  qndcore::Page* m_page = nullptr;
};

struct BoxCase {
  const char* entries;
  const char* tree;
  float width, height;
  int rotation;
  QndCore_FloatRect media;
  int hasCrop;
  QndCore_FloatRect crop;
};

TEST_F(PageTest, BoxesRotationAndSize) {
  const BoxCase cases[] = {
      {"/MediaBox [0 0 200 100] /Rotate 90", "", 100, 200, 1, {0, 0, 200, 100}, 0, {0, 0, 0, 0}},
      {"/MediaBox [0 0 200 100] /Rotate -90", "", 100, 200, 3, {0, 0, 200, 100}, 0, {0, 0, 0, 0}},
      {"/MediaBox [0 0 200 100] /Rotate 45", "", 200, 100, 0, {0, 0, 200, 100}, 0, {0, 0, 0, 0}},
      {"/MediaBox [0 0 200 100] /Rotate 540", "", 200, 100, 2, {0, 0, 200, 100}, 0, {0, 0, 0, 0}},
      // Inherited from the tree; edges given the wrong way round.
      {"", "/MediaBox [300 400 0 0] /Rotate 270", 400, 300, 3, {0, 0, 300, 400}, 0, {0, 0, 0, 0}},
      // No media box, or a degenerate one: letter size.
      {"", "", 612, 792, 0, {0, 0, 612, 792}, 0, {0, 0, 0, 0}},
      {"/MediaBox [0 0 0 500]", "", 612, 792, 0, {0, 0, 612, 792}, 0, {0, 0, 0, 0}},
      // A crop box is clipped to the media box; a flat one does not count.
      {"/MediaBox [0 0 200 100] /CropBox [-10 20 150 300]", "", 150, 80, 0, {0, 0, 200, 100}, 1, {0, 20, 150, 100}},
      {"/MediaBox [0 0 200 100] /CropBox [10 10 10 90]", "", 200, 100, 0, {0, 0, 200, 100}, 0, {0, 0, 0, 0}},
      {"/MediaBox [0 0 200 100] /CropBox [300 300 400 400]", "", 200, 100, 0, {0, 0, 200, 100}, 0, {0, 0, 0, 0}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(std::string(c.entries) + " | " + c.tree);
    if (m_page) m_page->Release();
    m_page = nullptr;
    m_parser.CloseParser();
    IQndCore_Page* page = Open(c.entries, c.tree);
    EXPECT_FLOAT_EQ(page->GetWidth(), c.width);
    EXPECT_FLOAT_EQ(page->GetHeight(), c.height);
    EXPECT_EQ(page->GetRotation(), c.rotation);
    QndCore_FloatRect r{-1, -1, -1, -1};
    EXPECT_NE(page->GetMediaBox(&r), 0);
    EXPECT_FLOAT_EQ(r.left, c.media.left);
    EXPECT_FLOAT_EQ(r.bottom, c.media.bottom);
    EXPECT_FLOAT_EQ(r.right, c.media.right);
    EXPECT_FLOAT_EQ(r.top, c.media.top);
    EXPECT_EQ(page->GetCropBox(&r), c.hasCrop);
    EXPECT_FLOAT_EQ(r.left, c.crop.left);
    EXPECT_FLOAT_EQ(r.bottom, c.crop.bottom);
    EXPECT_FLOAT_EQ(r.right, c.crop.right);
    EXPECT_FLOAT_EQ(r.top, c.crop.top);
  }
}

TEST_F(PageTest, UserUnitIsTheUnitFactor) {
  EXPECT_FLOAT_EQ(Open("/MediaBox [0 0 10 10] /UserUnit 2.5")->GetUnitFactor(), 2.5f);
  m_page->Release();
  m_page = nullptr;
  m_parser.CloseParser();
  EXPECT_FLOAT_EQ(Open("/MediaBox [0 0 10 10] /UserUnit -3")->GetUnitFactor(), 1.0f);
}

TEST_F(PageTest, ParentLoopEndsTheLookup) {
  // The page's parent is the tree, whose parent is the page: nothing is found, nothing hangs.
  IQndCore_Page* page = Open("", "/Parent 3 0 R");
  EXPECT_FLOAT_EQ(page->GetWidth(), 612);
  EXPECT_EQ(page->GetRotation(), 0);
}

// Where each corner of the visible area lands on the device, for every page rotation and every
// further turn: the corner that shows at the device's top-left must be the one rotation says.
TEST_F(PageTest, DisplayMatrixPutsTheRightCornerTopLeft) {
  // Crop box 10 20 110 220: 100 wide, 200 high.
  struct Corner { float x, y; };
  const Corner corners[4] = {{10, 220}, {110, 220}, {110, 20}, {10, 20}};  // tl, tr, br, bl upright
  for (int own = 0; own < 4; ++own) {
    for (int extra = 0; extra < 4; ++extra) {
      SCOPED_TRACE("rotation " + std::to_string(own) + " + " + std::to_string(extra));
      if (m_page) m_page->Release();
      m_page = nullptr;
      m_parser.CloseParser();
      Open("/MediaBox [0 0 300 300] /CropBox [10 20 110 220] /Rotate " + std::to_string(own * 90));
      int turns = (own + extra) % 4;
      // Device rectangle at (5, 7) sized as the turned page, scaled by 2.
      int w = (turns % 2 ? 200 : 100) * 2, h = (turns % 2 ? 100 : 200) * 2;
      IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
      m_page->GetDisplayMatrix(m, 5, 7, w, h, extra);
      // Turning clockwise by one brings the bottom-left corner to the top-left.
      Corner tl = corners[(4 - turns) % 4];
      float x = tl.x, y = tl.y;
      m->TransformPoint(x, y);
      EXPECT_NEAR(x, 5, 1e-3);
      EXPECT_NEAR(y, 7, 1e-3);
      Corner br = corners[(6 - turns) % 4];
      x = br.x, y = br.y;
      m->TransformPoint(x, y);
      EXPECT_NEAR(x, 5 + w, 1e-3);
      EXPECT_NEAR(y, 7 + h, 1e-3);
      m->Release();
    }
  }
}

struct TransparencyCase {
  const char* name;
  const char* pageEntries;
  std::vector<std::string> extra;
  int expected;
};

TEST_F(PageTest, TransparencyIsFoundWhereverItHides) {
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                            "/ColorSpace /DeviceGray /Length 1 >>\nstream\nA\nendstream";
  const TransparencyCase cases[] = {
      {"plain", "/Resources << /ExtGState << /G << /CA 1 /ca 1 /BM /Normal /SMask /None >> >> >>", {}, 0},
      {"fill alpha", "/Resources << /ExtGState << /G << /ca 0.5 >> >> >>", {}, 1},
      {"blend mode", "/Resources << /ExtGState << /G << /BM [/Multiply /Normal] >> >> >>", {}, 1},
      {"page group", "/Group << /S /Transparency >>", {}, 1},
      {"image soft mask", "/Resources << /XObject << /I 4 0 R >> >>",
       {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
        "/SMask 5 0 R /Length 1 >>\nstream\nA\nendstream",
        image},
       1},
      {"nested form state", "/Resources << /XObject << /F 4 0 R >> >>",
       {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /F 5 0 R >> >> /Length 0 >>\n"
        "stream\n\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /ExtGState << /G << /CA 0.2 >> >> >> "
        "/Length 0 >>\nstream\n\nendstream"},
       1},
      // Forms that draw each other: the scan ends.
      {"form loop", "/Resources << /XObject << /F 4 0 R >> >>",
       {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /F 5 0 R >> >> /Length 0 >>\n"
        "stream\n\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /F 4 0 R >> >> /Length 0 >>\n"
        "stream\n\nendstream"},
       0},
      {"annotation alpha", "/Annots [4 0 R]", {"<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /CA 0.4 >>"}, 1},
      {"annotation appearance", "/Annots [4 0 R]",
       {"<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /AP << /N << /On 5 0 R >> >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >> /Length 0 >>\n"
        "stream\n\nendstream"},
       1},
  };
  for (const TransparencyCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (m_page) m_page->Release();
    m_page = nullptr;
    m_parser.CloseParser();
    EXPECT_EQ(Open(std::string("/MediaBox [0 0 10 10] ") + c.pageEntries, "", c.extra)->HasTransparency(),
              c.expected);
  }
}

TEST_F(PageTest, RenderBracketParsesAndNests) {
  IQndCore_Page* page = Open("/MediaBox [0 0 10 10]");
  EXPECT_EQ(page->IsParsed(), 0);
  EXPECT_NE(page->PrepareRender(), 0);
  EXPECT_NE(page->IsParsed(), 0);
  EXPECT_NE(page->PrepareRender(), 0);
  EXPECT_EQ(m_page->RenderDepth(), 2);
  page->FinishRender();
  page->FinishRender();
  page->FinishRender();  // one too many is harmless
  EXPECT_EQ(m_page->RenderDepth(), 0);
}

}  // namespace

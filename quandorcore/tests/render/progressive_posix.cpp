// Rendering in steps gives the picture of one render; damaged and hostile content renders what it
// can in bounded time.
#include <cstring>

#include "fpdfapi/parser/cpdf_parser.h"
#include "fxcrt/fx_stream.h"
#include "cpu_time.h"
#include "pdf_file.h"
#include "render_support.h"

namespace render_test {
namespace {

class Progressive : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }
  void TearDown() override { PDF_UnLoadSDK(); }
};

// Asks to stop at every question and counts them.
class EveryTime : public IQndCore_Pause {
 public:
  int NeedToPause() override {
    ++asked;
    return 1;
  }
  int asked = 0;
};

// Each page is drawn once in one call, then again through the progressive renderer with a pause
// that always asks to stop, and the two pictures must have the same bytes.
TEST_F(Progressive, StepsGiveThePictureOfOneRender) {
  const char* pages[] = {"rl_transparency.pdf", "softmask.pdf", "gs_shadings.pdf", "rl_images.pdf", "rl_text.pdf"};
  for (const char* name : pages) {
    SCOPED_TRACE(name);
    Document doc(tolmark::test::DataPath("quandorcore_render", name));
    ASSERT_TRUE(doc.Ok());
    Owned<qndcore::Page> page = doc.Page(0);
    int w, h;
    PixelSize(page.get(), 100, &w, &h);
    Picture once = Render(page.get(), w, h);

    // The display matrix maps the page onto the same w by h pixels as the one-call render, so the
    // two bitmaps can be compared byte for byte.
    Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
    page->GetDisplayMatrix(matrix.get(), 0, 0, w, h, 0);
    Owned<IQndCore_Bitmap> bitmap(DERIR_NewDIBitmap(3, w, h));
    // The bitmap starts white, so any pixel the stepped render leaves unpainted is white.
    bitmap->Clear(0xFFFFFFFF);
    Owned<IQndCore_RasterDevice> device(DERIR_CreateVedaDevice());
    ASSERT_NE(device->Attach(bitmap.get()), 0);
    Owned<IQndCore_RenderContext> context = ContextFor(page.get(), matrix.get());
    Owned<IQndCore_ProgressiveRenderer> renderer(DERIR_NewProgressiveRenderer());
    // Before Start the status is 0; in this file 1 means work remains, 2 means finished and 3
    // means refused.
    EXPECT_EQ(renderer->GetStatus(), 0);
    // The last field holds the render flags: 1 here, as in the on-screen pass of the annotation
    // test.
    QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
    EveryTime pause;
    // Start counts as the first step; the cap of 100000 turns a render that never finishes into a
    // failed status check rather than a hung test.
    int steps = 1, status = renderer->Start(context.get(), device.get(), &options, &pause, 0);
    while (status == 1 && steps < 100000) {
      status = renderer->Continue(&pause);
      ++steps;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(renderer->GetStatus(), 2);
    // More than three steps shows that the renderer really yielded to the pause instead of
    // finishing inside Start.
    EXPECT_GT(steps, 3);
    EXPECT_EQ(renderer->Continue(&pause), 2);  // a finished render stays finished
    Picture stepped = ToPicture(bitmap.get());
    EXPECT_TRUE(stepped.rgb == once.rgb);
  }
}

// Inside a render bracket the page keeps decoded pictures for the next render; what shows is the
// same, at every size, and the bracket's end lets them go.
TEST_F(Progressive, APreparedPageDrawsTheSameAgain) {
  Document doc(tolmark::test::DataPath("quandorcore_render", "rl_images.pdf"));
  ASSERT_TRUE(doc.Ok());
  Owned<qndcore::Page> page = doc.Page(0);
  // Both reference pictures are made before PrepareRender, so they come from a page that keeps
  // nothing between renders.
  Picture small = Render(page.get(), 250, 250), large = Render(page.get(), 600, 600);
  // GetRenderCache gives a cache only between PrepareRender and FinishRender, and null after
  // FinishRender.
  ASSERT_NE(page->PrepareRender(), 0);
  ASSERT_NE(page->GetRenderCache(), nullptr);
  // Two rounds at two sizes: the later renders may draw from pictures kept by the earlier ones,
  // and must still match the unprepared pictures.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(Render(page.get(), 250, 250).rgb == small.rgb) << round;
    EXPECT_TRUE(Render(page.get(), 600, 600).rgb == large.rgb) << round;
  }
  page->FinishRender();
  EXPECT_EQ(page->GetRenderCache(), nullptr);
}

// A device with no bitmap attached, or a null context, makes Start return 3, and the status stays
// 3.
TEST_F(Progressive, RefusesWhatItCannotRender) {
  Owned<IQndCore_ProgressiveRenderer> renderer(DERIR_NewProgressiveRenderer());
  Owned<IQndCore_RasterDevice> unattached(DERIR_CreateVedaDevice());
  Owned<IQndCore_RenderContext> context(DERIR_NewRenderContext());
  EXPECT_EQ(renderer->Start(context.get(), unattached.get(), nullptr, nullptr, 0), 3);
  EXPECT_EQ(renderer->Start(nullptr, unattached.get(), nullptr, nullptr, 0), 3);
  EXPECT_EQ(renderer->GetStatus(), 3);
}

// A one-page document written by hand: the page's content and further objects from 4 on.
class Handmade {
 public:
  // Objects 1 to 4 are always the catalog, the page tree, a 200 by 100 point page and its content;
  // the references in the tests take extra[0] as object 5, extra[1] as 6 and so on.
  Handmade(const std::string& content, const std::string& resources, std::vector<std::string> extra = {}) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << " + resources + " >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string file = tolmark::test::AssemblePdf(objects);
    // The bytes are copied into an FX_Alloc buffer, because file is a local string that ends with
    // the constructor.
    FX_LPBYTE copy = static_cast<FX_LPBYTE>(FX_Alloc(file.size()));
    std::memcpy(copy, file.data(), file.size());
    qndcore::EnsurePdfCore();
    // m_ok is true only when StartParse returns 0, so a page is taken from the parser only after
    // Ok() is checked.
    m_ok = m_parser.StartParse(FX_CreateMemoryStreamOverBuffer(copy, file.size(), TRUE), FALSE, TRUE) == 0;
  }
  qndcore::Page* NewPage() {
    // The caller owns the returned page; the tests wrap it in Owned.
    return new qndcore::Page(m_parser.GetDocument(), m_parser.GetDocument()->GetPage(0));
  }
  // The page at 2 pixels per point, and the CPU time drawing it took.
  Picture Draw(double* seconds) {
    Owned<qndcore::Page> page(new qndcore::Page(m_parser.GetDocument(), m_parser.GetDocument()->GetPage(0)));
    // The timer covers only Render, not building the page.
    tolmark::test::CpuTimer timer;
    Picture p = Render(page.get(), 400, 200);
    *seconds = timer.Seconds();
    return p;
  }
  bool Ok() const { return m_ok; }

 private:
  CPDF_Parser m_parser;
  bool m_ok = false;
};

// Length comes from data.size(), so data may hold NUL bytes, as the mesh data does.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Each channel must be within 7 of the wanted value, which allows for antialiasing and colour
// rounding.
bool Is(const Picture& p, int x, int y, int r, int g, int b) {
  const uint8_t* c = p.At(x, y);
  return std::abs(c[0] - r) < 8 && std::abs(c[1] - g) < 8 && std::abs(c[2] - b) < 8;
}

TEST_F(Progressive, DamagedAndHostileContentDrawsWhatItCanInBoundedTime) {
  struct Case {
    const char* name;
    std::string content, resources;
    std::vector<std::string> extra;
  };
  std::string deepForms;
  // Forms 5 to 204, each drawing the next one; the last is no form at all.
  std::vector<std::string> chain;
  // Form i is object i + 5 and names object i + 6, so object 204 names 205, which is never
  // written.
  for (int i = 0; i < 200; ++i)
    chain.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /N " +
                               std::to_string(i + 6) + " 0 R >> >>",
                           "/N Do"));
  // Each content draws a red square at 10 to 50 points, then the damage or the bound, then a blue
  // square at 150 to 190 points; the checks below look only at the two squares.
  const Case cases[] = {
      {"content cut off in the middle of an operator", "1 0 0 rg 10 10 40 40 re f 0 0 1 rg 150 10 40 40 re f [ 1 2 (",
       "", {}},
      {"an image far beyond the work cap",
       "1 0 0 rg 10 10 40 40 re f q 40 0 0 40 80 30 cm /Big Do Q 0 0 1 rg 150 10 40 40 re f",
       "/XObject << /Big 5 0 R >>",
       {Stream("/Type /XObject /Subtype /Image /Width 120000 /Height 120000 /BitsPerComponent 8 "
               "/ColorSpace /DeviceRGB",
               "xx")}},
      {"forms two hundred deep", "1 0 0 rg 10 10 40 40 re f /F Do 0 0 1 rg 150 10 40 40 re f",
       "/XObject << /F 5 0 R >>", chain},
      {"a form that draws itself", "1 0 0 rg 10 10 40 40 re f /F Do 0 0 1 rg 150 10 40 40 re f",
       "/XObject << /F 5 0 R >>",
       {Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /F 5 0 R >> >>",
               "0 g 60 60 10 10 re f /F Do")}},
      {"a tiling pattern whose cell fills with itself",
       "1 0 0 rg 10 10 40 40 re f /Pattern cs /P scn 60 10 80 80 re f 0 0 1 rg 150 10 40 40 re f",
       "/Pattern << /P 5 0 R >>",
       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.01 0.01] /XStep 0.01 /YStep 0.01 "
               "/Resources << /Pattern << /P 5 0 R >> >>",
               "/Pattern cs /P scn 0 0 1 1 re f")}},
      {"a mesh shading with more data than patches may have",
       "1 0 0 rg 10 10 40 40 re f /S sh 0 0 1 rg 150 10 40 40 re f", "/Shading << /S 5 0 R >>",
       {Stream("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
               "/Decode [0 200 0 100 0 1]",
               // One triangle, then more vertices each making another with the last two.
               std::string("\0\x10\x10\x80\0\x20\x10\x80\0\x10\x20\x80", 12) + std::string(5000000, '\x01'))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handmade doc(c.content, c.resources, c.extra);
    ASSERT_TRUE(doc.Ok());
    double seconds = 0;
    Picture p = doc.Draw(&seconds);
    // The slowest case (the mesh) takes about a tenth of a second.
    EXPECT_LT(seconds, tolmark::test::CpuLimit(2));
    // What comes before and after the damage or the bound is drawn.
    EXPECT_TRUE(Is(p, 60, 150, 255, 0, 0));
    // At 2 pixels per point with y flipped, the red square covers pixels x 20 to 100 and y 100 to
    // 180, so (60, 150) lies inside it; the blue square covers x 300 to 380, which holds (340,
    // 150).
    EXPECT_TRUE(Is(p, 340, 150, 0, 0, 255));
  }
}

// Annotations show their normal appearance (the one "AS" picks among states) as their flags say:
// never when hidden, on screen unless NoView, on paper only with Print.
TEST_F(Progressive, AnnotationsShowAsTheirFlagsSay) {
  // Each annotation is a Square 30 points wide from x, between y 20 and 80, whose state /On picks
  // the normal appearance from ap.
  auto annot = [](int x, int flags, const char* ap) {
    return "<< /Type /Annot /Subtype /Square /Rect [" + std::to_string(x) + " 20 " + std::to_string(x + 30) +
           " 80] /F " + std::to_string(flags) + " /AS /On /AP << /N " + ap + " >> >>";
  };
  // The red form becomes object 5, and the five annotations become objects 6 to 10.
  std::string red = Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "1 0 0 rg 0 0 10 10 re f");
  // The flag values are the standard PDF annotation bits: 0 none, 2 Hidden, 32 NoView, 4 Print.
  // The last annotation has Print, but its appearance dictionary holds only /Off while AS asks for
  // /On.
  Handmade doc("", "",
               {red, annot(10, 0, "5 0 R"), annot(50, 2, "5 0 R"), annot(90, 32, "5 0 R"), annot(130, 4, "5 0 R"),
                annot(170, 4, "<< /Off 5 0 R >>")});
  ASSERT_TRUE(doc.Ok());
  Owned<qndcore::Page> page(doc.NewPage());
  // The first pass uses flag 1, as on screen; the second uses the printing flag, which shows only
  // the annotations with Print.
  for (uint32_t flags : {1u, QNDCORE_RENDER_PRINTING}) {
    SCOPED_TRACE(flags);
    Owned<IQndCore_Matrix> matrix(DERIR_NewMatrix(1, 0, 0, 1, 0, 0));
    page->GetDisplayMatrix(matrix.get(), 0, 0, 400, 200, 0);
    Owned<IQndCore_RenderContext> context(DERIR_NewRenderContext());
    // The page content is empty, so only these annotations, appended straight to the context, can
    // put ink on the bitmap.
    for (int i = 6; i <= 10; ++i)
      static_cast<qndcore::RenderContext*>(context.get())
          ->AppendAnnot(page.get(), page->GetDocument()->GetIndirectObject(i)->AsDictionary(), matrix.get());
    Owned<IQndCore_Bitmap> bitmap(DERIR_NewDIBitmap(3, 400, 200));
    bitmap->Clear(0xFFFFFFFF);
    QndCore_RenderOptions options{0, 0xFFFFFF, 0, flags};
    context->Render(bitmap.get(), matrix.get(), &options);
    Picture p = ToPicture(bitmap.get());
    bool print = flags == QNDCORE_RENDER_PRINTING;
    // The checked pixels are the annotations' middles: x points 25, 65, 105, 145 and 185 map to
    // pixels 50, 130, 210, 290 and 370, and y 50 points maps to pixel 100.
    EXPECT_EQ(Is(p, 50, 100, 255, 0, 0), !print) << "no flags";
    EXPECT_TRUE(Is(p, 130, 100, 255, 255, 255)) << "hidden";
    EXPECT_TRUE(Is(p, 210, 100, 255, 255, 255)) << "no view, and no print flag";
    EXPECT_TRUE(Is(p, 290, 100, 255, 0, 0)) << "print";
    EXPECT_TRUE(Is(p, 370, 100, 255, 255, 255)) << "a state other than the one shown";
  }
}

}  // namespace
}  // namespace render_test

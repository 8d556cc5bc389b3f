// Flattening on hand-built pages: what the page draws afterwards, which annotations stay, the
// boxes and rotation, appearance placement, and a page range.
#include <algorithm>

#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "pde_flatten.h"
#include "pipeline_support.h"

using namespace pipeline_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

// A widget over an appearance stream object.
std::string Widget(const std::string& rect, int ap, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [" + rect + "] /AP << /N " + std::to_string(ap) +
         " 0 R >>" + extra + " >>";
}

std::string Appearance(const std::string& extra = "") {
  return StreamObject("0 0 1 rg 0 0 100 20 re f", " /Type /XObject /Subtype /Form /BBox [0 0 100 20]" + extra);
}

// The form XObject the page's resources list under the name.
CPDF_Stream* PageForm(CPDF_Dictionary* pPage, const char* name) {
  CPDF_Dictionary* pRes = pPage->GetDict("Resources");
  CPDF_Dictionary* pX = pRes ? pRes->GetDict("XObject") : nullptr;
  return pX ? pX->GetStream(name) : nullptr;
}

}  // namespace

TEST(Flatten, WidgetsBecomeContentAndTheOtherAnnotationsStay) {
  // Page 3: widgets 4, 5 (its appearance turned a quarter), 6 (hidden), a link 7, a note 8.
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 12 0 R /Resources << >> "
      "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
      Widget("10 10 110 30", 9), Widget("10 40 30 140", 10), Widget("50 50 60 60", 11, " /F 2"),
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (u) >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] >>",
      Appearance(), Appearance(" /Matrix [0 1 -1 0 0 0]"), Appearance(),
      StreamObject("0 0 m 10 10 l S"),
  }));
  ASSERT_TRUE(pdf.doc());
  CompressPipeline_FlattenPageWidgets(pdf.doc(), 0);
  CPDF_Dictionary* pPage = pdf.doc()->GetPage(0);
  EXPECT_EQ(Data(pPage->GetStream("Contents")), "q\n/F Do \nQ\nq 1 0 0 1 0 0 cm /FFT0 Do Q");
  EXPECT_EQ(Data(PageForm(pPage, "F")), "0 0 m 10 10 l S");
  CPDF_Stream* pAnnotForm = PageForm(pPage, "FFT0");
  ASSERT_TRUE(pAnnotForm);
  EXPECT_EQ(Data(pAnnotForm),
            "q 1.000000 0 0 1.000000 10.000000 10.000000 cm /F0 Do Q\n"
            "q 1.000000 0 0 1.000000 30.000000 40.000000 cm /F1 Do Q\n");
  EXPECT_EQ(pAnnotForm->GetDict()->GetRect("BBox").top, 200.0f);
  // The note and the link stay, in reverse order, in a new indirect array.
  CPDF_Object* pAnnots = pPage->GetElement("Annots");
  ASSERT_TRUE(pAnnots && pAnnots->IsReference());
  EXPECT_EQ(Refs(pPage->GetArray("Annots")), (std::vector<FX_DWORD>{8, 7}));
}

TEST(Flatten, BoxesAndRotationStayWithThePage) {
  // Page 4 inherits its box and rotation from the node 3 between it and the root; page 5 has no
  // box anywhere.
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /MediaBox [0 0 300 400] /Rotate 90 >>",
      "<< /Type /Page /Parent 3 0 R /Annots [6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [6 0 R] >>",
      Widget("0 0 10 10", 7), Appearance(),
  }));
  ASSERT_TRUE(pdf.doc());
  for (int i = 0; i < 2; ++i)
    CompressPipeline_FlattenPageWidgets(pdf.doc(), i);
  CFX_FloatRect inherited = pdf.doc()->GetPage(0)->GetRect("MediaBox");
  EXPECT_EQ(inherited.right, 300.0f);
  EXPECT_EQ(inherited.top, 400.0f);
  EXPECT_EQ(pdf.doc()->GetPage(0)->GetInteger("Rotate"), 90);
  CFX_FloatRect letter = pdf.doc()->GetPage(1)->GetRect("MediaBox");
  EXPECT_EQ(letter.right, 612.0f);
  EXPECT_EQ(letter.top, 792.0f);
  EXPECT_EQ(pdf.doc()->GetPage(1)->GetInteger("Rotate"), 0);
}

TEST(Flatten, StatesNamesCaretsAndSplitContent) {
  // A check box whose states have no "AS" (its value picks "Yes") before a text field; a caret
  // recoloured; the page's XObject names taken up to FFT99; content split inside a path.
  std::string names;
  for (int i = 0; i < 100; ++i)
    names += "/FFT" + std::to_string(i) + " 13 0 R ";
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [11 0 R 12 0 R] /Resources << /XObject << " +
          names + ">> >> /Annots [4 0 R 5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /V /Yes /Rect [0 0 10 10] /AP << /N << /Off 8 0 R /Yes 9 0 R >> >> >>",
      Widget("20 0 120 20", 7),
      "<< /Type /Annot /Subtype /Caret /C [1 0 0] /Rect [0 50 20 70] /AP << /N 10 0 R >> >>",
      Appearance(),
      StreamObject("0 g", " /BBox [0 0 10 10]"),
      StreamObject("1 g", " /BBox [0 0 10 10]"),
      StreamObject("0 0 1 RG 0 0 1 rg 0 0 m 5 5 l S", " /BBox [0 0 20 20]"),
      StreamObject("0 0 m 50 50 l"), StreamObject("S"),
      StreamObject("", " /Subtype /Form /BBox [0 0 1 1]"),
  }));
  ASSERT_TRUE(pdf.doc());
  CPE_FlatBasic flat;
  EXPECT_EQ(flat.FlattenPage(0, pdf.doc(), nullptr), 1);
  CPDF_Dictionary* pPage = pdf.doc()->GetPage(0);
  EXPECT_EQ(Data(pPage->GetStream("Contents")), "q\n/F Do \nQ\nq 1 0 0 1 0 0 cm /FFT99 Do Q");
  EXPECT_EQ(Data(PageForm(pPage, "F")), "0 0 m 50 50 l\nS");
  CPDF_Stream* pAnnotForm = PageForm(pPage, "FFT99");
  ASSERT_TRUE(pAnnotForm);
  std::string drawn = Data(pAnnotForm);
  EXPECT_NE(drawn.find("/F0 Do"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("/F1 Do"), std::string::npos);
  EXPECT_NE(drawn.find("/F2 Do"), std::string::npos);
  CPDF_Dictionary* pCopies = pAnnotForm->GetDict()->GetDict("Resources")->GetDict("XObject");
  EXPECT_EQ(Data(pCopies->GetStream("F0")), "1 g");
  EXPECT_EQ(Data(pCopies->GetStream("F2")), "1.0000 0.0000 0.0000 RG 1.0000 0.0000 0.0000 rg 0 0 m 5 5 l S");
  // The copies are forms of their own; the caret's own appearance is untouched.
  EXPECT_EQ(pCopies->GetStream("F0")->GetDict()->GetString("Subtype"), "Form");
  EXPECT_EQ(Data(pdf.doc()->GetIndirectObject(10)->AsStream()), "0 0 1 RG 0 0 1 rg 0 0 m 5 5 l S");
  EXPECT_FALSE(pPage->KeyExist("Annots"));
}

namespace {
std::vector<int> g_percents;
void PDE_STDCALL OnFlattenProgress(void* pUser, int percent) {
  EXPECT_EQ(pUser, &g_percents);
  g_percents.push_back(percent);
}
}  // namespace

TEST(Flatten, PageRanges) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
  for (int i = 0; i < 3; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>");
  objects.push_back(StreamObject("0 0 5 5 re f"));
  struct Case {
    int first, last, result;
    std::vector<int> flattened;
  } cases[] = {{0, 0, 1, {0, 1, 2}}, {2, 3, 1, {1, 2}}, {3, 2, 1, {1, 2}}, {4, 1, 0, {}}, {-1, 2, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ", " + std::to_string(c.last));
    LoadedPdf pdf(AssemblePdf(objects));
    CPE_FlatBasic flat;
    EXPECT_EQ(flat.FlattenPageRange(pdf.doc(), nullptr, 0, c.first, c.last), c.result);
    for (int i = 0; i < 3; ++i) {
      bool flattened = Data(pdf.doc()->GetPage(i)->GetStream("Contents")) == "q\n/F Do \nQ";
      EXPECT_EQ(flattened, std::find(c.flattened.begin(), c.flattened.end(), i) != c.flattened.end()) << i;
    }
  }
  // Progress: the share of pages done, and 100 from the one before the last.
  LoadedPdf pdf(AssemblePdf(objects));
  CPE_FlatBasic flat;
  g_percents.clear();
  flat.SetProgressCallback(OnFlattenProgress, &g_percents);
  flat.FlattenPageRange(pdf.doc(), nullptr, 0, 1, 3);
  EXPECT_EQ(g_percents, (std::vector<int>{33, 100, 100}));
}

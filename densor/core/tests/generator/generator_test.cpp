// The content generator on hand-built pages: what it writes for text blocks, clips, extended
// graphics states, kerned runs, images and stroked text, and that the written content parses
// back into the same page objects.
#include <cmath>
#include <cstring>

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "generator_support.h"

using namespace generator_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new GeneratorEnvironment);

const char kFontRes[] = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// The operators "q" and "Q" of the content, which must pair up.
int Balance(const std::string& content) {
  int depth = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    char c = content[i];
    bool alone = (i == 0 || isspace(static_cast<unsigned char>(content[i - 1]))) &&
                 (i + 1 == content.size() || isspace(static_cast<unsigned char>(content[i + 1])));
    if (alone && c == 'q')
      ++depth;
    if (alone && c == 'Q' && --depth < 0)
      return -1;
  }
  return depth;
}

bool Near(float a, float b) {
  return std::fabs(a - b) < 0.01f;
}

// The page objects the regenerated content parses into equal the page's own.
void ExpectSameObjects(CPDF_Page* pOld, CPDF_Page* pNew) {
  std::vector<CPDF_PageObject*> a = Objects(pOld), b = Objects(pNew);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    ASSERT_EQ(a[i]->m_Type, b[i]->m_Type);
    EXPECT_TRUE(Near(a[i]->m_Left, b[i]->m_Left) && Near(a[i]->m_Right, b[i]->m_Right) &&
                Near(a[i]->m_Bottom, b[i]->m_Bottom) && Near(a[i]->m_Top, b[i]->m_Top))
        << a[i]->m_Left << " " << a[i]->m_Bottom << " " << a[i]->m_Right << " " << a[i]->m_Top << " against "
        << b[i]->m_Left << " " << b[i]->m_Bottom << " " << b[i]->m_Right << " " << b[i]->m_Top;
    ASSERT_EQ(a[i]->m_ClipPath.IsNull(), b[i]->m_ClipPath.IsNull());
    if (a[i]->m_ClipPath.NotNull()) {
      CFX_FloatRect ca = a[i]->m_ClipPath.GetClipBox(), cb = b[i]->m_ClipPath.GetClipBox();
      EXPECT_TRUE(Near(ca.left, cb.left) && Near(ca.right, cb.right) && Near(ca.bottom, cb.bottom) &&
                  Near(ca.top, cb.top))
          << "clip " << ca.left << " " << ca.bottom << " " << ca.right << " " << ca.top << " against " << cb.left
          << " " << cb.bottom << " " << cb.right << " " << cb.top;
    }
    if (a[i]->m_Type == PDFPAGE_TEXT) {
      auto* ta = static_cast<CPDF_TextObject*>(a[i]);
      auto* tb = static_cast<CPDF_TextObject*>(b[i]);
      ASSERT_EQ(ta->CountItems(), tb->CountItems());
      for (int c = 0; c < ta->CountItems(); ++c)
        EXPECT_EQ(ta->GetCharCode(c), tb->GetCharCode(c));
      CFX_Matrix ma = ta->GetTextMatrix(), mb = tb->GetTextMatrix();
      EXPECT_TRUE(Near(ma.a, mb.a) && Near(ma.b, mb.b) && Near(ma.c, mb.c) && Near(ma.d, mb.d) && Near(ma.e, mb.e) &&
                  Near(ma.f, mb.f));
      EXPECT_EQ(ta->m_TextState.GetTextMode(), tb->m_TextState.GetTextMode());
    }
  }
}

// Stores the page's content anew and parses the stored page into again: its objects.
std::vector<CPDF_PageObject*> Regenerate(const LoadedPdf& pdf, CPDF_Page* page, CPDF_Page& again) {
  CPDF_ContentGenerator(page).GenerateContent();
  again.Load(pdf.doc(), pdf.doc()->GetPage(0), FALSE);
  again.ParseContent();
  return Objects(&again);
}

// A one-page document whose page is generated anew and parsed again.
struct RoundTrip {
  explicit RoundTrip(const std::string& content, const std::string& resources = kFontRes,
                     const std::vector<std::string>& extra = {})
      : pdf(OnePagePdf(content, resources, extra)) {
    page = pdf.Page(0);
    if (!page)
      return;
    written = Generate(page.get());
    CPDF_ContentGenerator(page.get()).GenerateContent();
    again.reset(new CPDF_Page);
    again->Load(pdf.doc(), pdf.doc()->GetPage(0), FALSE);
    again->ParseContent();
  }
  LoadedPdf pdf;
  std::unique_ptr<CPDF_Page> page;
  std::unique_ptr<CPDF_Page> again;
  std::string written;
};

}  // namespace

TEST(ContentGenerator, TextObjectsShareATextBlock) {
  RoundTrip rt("BT /F1 12 Tf 10 10 Td (Abc) Tj 0 20 Td (Def) Tj ET");
  ASSERT_TRUE(rt.page);
  EXPECT_EQ(rt.written.find("q\nBT\n"), 0u) << rt.written;
  EXPECT_EQ(Count(rt.written, "BT\n"), 1u);
  EXPECT_EQ(Count(rt.written, " Tf "), 1u);
  // Placed by the page's own moves, from the text matrix they started at.
  EXPECT_EQ(Count(rt.written, " Tm\n"), 1u);
  EXPECT_NE(rt.written.find("1 0 0 1 0 0 Tm\n10 10 Td\n(Abc)Tj\n0 20 Td\n(Def)Tj\n"), std::string::npos) << rt.written;
  EXPECT_EQ(rt.written.substr(rt.written.size() - 5), "ET\nQ\n");
  ExpectSameObjects(rt.page.get(), rt.again.get());
}

TEST(ContentGenerator, APathBetweenTextsClosesTheBlock) {
  RoundTrip rt("BT /F1 12 Tf 10 10 Td (A) Tj ET 0 0 10 10 re f BT /F1 12 Tf 10 40 Td (B) Tj ET");
  ASSERT_TRUE(rt.page);
  EXPECT_EQ(Count(rt.written, "BT\n"), 2u) << rt.written;
  EXPECT_EQ(Count(rt.written, "ET\nQ\n"), 2u);
  EXPECT_EQ(Count(rt.written, " Tf "), 2u);
  EXPECT_NE(rt.written.find("0 0 10 10 re\nf\n"), std::string::npos);
  ExpectSameObjects(rt.page.get(), rt.again.get());
}

TEST(ContentGenerator, ClipPathsOpenAndCloseTheirState) {
  // A clipped rectangle, then one without the clip: "Q " and its colour again; a clip still in
  // force at the end of the page is closed too. (A clip that holds its object whole is dropped by
  // the parser, so these cut into theirs.)
  for (const char* content : {"q 0 0 3 3 re W n 1 0 0 rg 0 0 5 5 re f Q 1 0 0 rg 10 10 5 5 re f",
                              "0 0 3 3 re W n 1 1 5 5 re f"}) {
    SCOPED_TRACE(content);
    RoundTrip rt(content);
    ASSERT_TRUE(rt.page);
    EXPECT_NE(rt.written.find("q 0 0 "), std::string::npos) << rt.written;
    EXPECT_NE(rt.written.find(" re\nW n\n"), std::string::npos);
    EXPECT_EQ(Balance(rt.written), 0) << rt.written;
    ExpectSameObjects(rt.page.get(), rt.again.get());
  }
  RoundTrip two("q 0 0 3 3 re W n 1 0 0 rg 0 0 5 5 re f Q 1 0 0 rg 10 10 5 5 re f");
  EXPECT_EQ(Count(two.written, "/DeviceRGB cs 1 0 0 scn "), 2u) << two.written;
  // Text blocks inside clips: ending a block leaves its clip open, and the next clip replaces it
  // instead of cutting into it.
  RoundTrip texts(
      "q 0 0 15 20 re W n BT /F1 12 Tf 2 5 Td (One) Tj ET Q q 0 30 15 20 re W n BT /F1 12 Tf 2 35 Td (Two) Tj ET "
      "Q");
  ASSERT_TRUE(texts.page);
  EXPECT_EQ(Balance(texts.written), 0) << texts.written;
  EXPECT_EQ(Count(texts.written, "Q "), 2u) << texts.written;
  ExpectSameObjects(texts.page.get(), texts.again.get());
}

TEST(ContentGenerator, ExtendedStatesAreReusedOrMade) {
  // A state set in memory (no dictionary of the page behind it) is written as an entry with the
  // values that differ: an existing one with exactly those values, else a new one. Above 4,096
  // objects no entry is searched for, and the new one is named from the page's counter, though
  // no resource of the page was named before.
  struct Case {
    const char* list;
    const char* name;  // the name the last rectangle's state is written under
    size_t rectangles;
  } cases[] = {
      {"<< /GS1 << /ca 0.5 >> >>", "/GS1 gs", 1},                  // same values: reused
      {"<< /GS1 << /Type /ExtGState /ca 0.5 >> >>", "/GS1 gs", 1},  // "Type" does not count
      {"<< /GS1 << /ca 0.5 /LW 2 >> >>", "/ZPDE_E1 gs", 1},         // another key: a new entry with "ca" only
      {"<< /GS1 << /ca 0.5 >> >>", "/GS1 gs", 4096},
      {"<< /GS1 << /ca 0.5 >> >>", "/ZpdeE0 gs", 4097},
      {"<< /GS1 << /ca 0.5 >> >>", "/ZpdeE0 gs", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.rectangles));
    std::string content;
    for (size_t i = 0; i < c.rectangles; ++i)
      content += "0 0 5 5 re f\n";
    LoadedPdf pdf(OnePagePdf(content, std::string("<< /ExtGState ") + c.list + " >>"));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_TRUE(page);
    std::vector<CPDF_PageObject*> objects = Objects(page.get());
    ASSERT_EQ(objects.size(), c.rectangles);
    objects.back()->m_GeneralState.GetPrivateCopy()->m_FillAlpha = 0.5f;
    std::string written = Generate(page.get());
    std::string tail = written.substr(written.size() > 200 ? written.size() - 200 : 0);
    EXPECT_NE(written.find(std::string(c.name) + " "), std::string::npos) << tail;
    EXPECT_EQ(Count(written, " gs "), 1u);
    EXPECT_EQ(Balance(written), 0) << tail;
    CPDF_Dictionary* pList = pdf.doc()->GetPage(0)->GetDict("Resources")->GetDict("ExtGState");
    std::string name(c.name + 1, std::strlen(c.name) - 4);
    if (name != "GS1") {
      CPDF_Dictionary* pMade = pList->GetDict(name.c_str());
      ASSERT_NE(pMade, nullptr);
      EXPECT_EQ(pMade->GetCount(), 1);
      EXPECT_EQ(pMade->GetNumber("ca"), 0.5f);
      EXPECT_NE(pMade->GetObjNum(), 0u);
    }
  }
}

TEST(ContentGenerator, ThePagesOwnStatesAreAppliedAgain) {
  // Objects drawn under the page's graphics state dictionaries are written under the same ones,
  // also keys the state holds no value of (transfer function, overprint mode), in one group; what
  // follows outside them is drawn outside the group.
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /ExtGState << /R14 << /TR "
      "/Identity /ca 0.5 >> /R7 << /OPM 1 /LW 3 >> /Mask << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>";
  RoundTrip rt(
      "q /R14 gs /R7 gs 0 0 5 5 re f 10 10 5 5 re S BT /F1 12 Tf 10 10 Td (In) Tj ET Q 20 20 5 5 re f "
      "q 0 1 -1 0 50 50 cm /Mask gs 1 0 0 1 5 5 cm 0 0 5 5 re f Q",
      resources,
      {StreamObject("0.5 g 0 0 9 9 re f", " /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>")});
  ASSERT_TRUE(rt.page);
  EXPECT_EQ(Balance(rt.written), 0) << rt.written;
  EXPECT_EQ(Count(rt.written, "/R14 gs /R7 gs "), 1u) << rt.written;
  EXPECT_EQ(rt.written.find("ZPDE_E"), std::string::npos) << rt.written;
  // The line width the dictionary set is written again after it, for the stroked rectangle.
  EXPECT_NE(rt.written.find("3 w "), std::string::npos) << rt.written;
  size_t group = rt.written.find("/R7 gs "), text = rt.written.find("(In)Tj"), outside = rt.written.find("20 20 5 5 re");
  ASSERT_NE(outside, std::string::npos);
  EXPECT_LT(group, text);
  EXPECT_NE(rt.written.substr(text, outside - text).find("Q\n"), std::string::npos) << rt.written;
  // A soft mask is placed under the CTM of its "gs" again.
  EXPECT_NE(rt.written.find("0 1 -1 0 50 50 cm /Mask gs 0 -1 1 0 -50 50 cm "), std::string::npos) << rt.written;
  ExpectSameObjects(rt.page.get(), rt.again.get());
  std::vector<CPDF_PageObject*> objects = Objects(rt.again.get());
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(objects[0]->m_GeneralState.GetObject()->m_OPMode, 1);
  EXPECT_EQ(objects[0]->m_GeneralState.GetObject()->m_FillAlpha, 0.5f);
  EXPECT_EQ(objects[3]->m_GeneralState.GetObject()->m_OPMode, 0);
  EXPECT_EQ(objects[3]->m_GeneralState.GetObject()->m_FillAlpha, 1.0f);
}

TEST(ContentGenerator, NumbersReadBackAsTheSameValue) {
  RoundTrip rt("q 126.59084 0 0 54 10.3 20.000004 cm 0.123456 0.5 1 1 re f Q 0.0625 0.3 0.7 rg 1.25 w 0 0 m 3 3 l S");
  ASSERT_TRUE(rt.page);
  // Whole numbers stay whole, and no digit of the content is lost.
  for (const char* piece : {"126.59084 0 0 54 10.3 20.000004 cm ", "0.123456 0.5 1 1 re", "0.0625 0.3 0.7 scn", "1.25 w "})
    EXPECT_NE(rt.written.find(piece), std::string::npos) << piece << " in " << rt.written;
  // Read again, every number is the same float.
  std::vector<CPDF_PageObject*> a = Objects(rt.page.get()), b = Objects(rt.again.get());
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  const CFX_Matrix& ma = static_cast<CPDF_PathObject*>(a[0])->m_Matrix;
  const CFX_Matrix& mb = static_cast<CPDF_PathObject*>(b[0])->m_Matrix;
  EXPECT_TRUE(ma.a == mb.a && ma.d == mb.d && ma.e == mb.e && ma.f == mb.f)
      << mb.a << " " << mb.d << " " << mb.e << " " << mb.f;
  EXPECT_EQ(a[0]->m_Left, b[0]->m_Left);
  EXPECT_EQ(a[0]->m_Right, b[0]->m_Right);
  EXPECT_EQ(a[1]->m_ColorState.GetFillColor()->GetBuffer()[0], b[1]->m_ColorState.GetFillColor()->GetBuffer()[0]);
}

// A rectangle's size is written so that its far edges stand where the written numbers put them
// for a reader that adds in double precision too: 16.35, not the float difference 16.350006 that
// puts the top of 253.15 + 16.35 a few millionths above 269.5 (a pixel row apart in a renderer that
// snaps fills to pixels). Sizes that run back and the core's own reading stay as they were.
TEST(ContentGenerator, RectangleSizesKeepTheirFarEdges) {
  RoundTrip rt("30.4 253.15 242.85 16.35 re f 412.9 0.028 164.95 791.971 re f 10 20.3 -5.15 -0.7 re f 1 2 3 4 re f");
  ASSERT_TRUE(rt.page);
  for (const char* piece : {"30.4 253.15 242.85 16.35 re", "412.9 0.028 164.95 791.971 re", "10 20.3 -5.15 -0.7 re",
                            "1 2 3 4 re"})
    EXPECT_NE(rt.written.find(piece), std::string::npos) << piece << " in " << rt.written;
  std::vector<CPDF_PageObject*> a = Objects(rt.page.get()), b = Objects(rt.again.get());
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 4u);
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k]->m_Left, b[k]->m_Left) << k;
    EXPECT_EQ(a[k]->m_Right, b[k]->m_Right) << k;
    EXPECT_EQ(a[k]->m_Bottom, b[k]->m_Bottom) << k;
    EXPECT_EQ(a[k]->m_Top, b[k]->m_Top) << k;
  }
}

TEST(ContentGenerator, KernedRunsAreWrittenAsArrays) {
  RoundTrip rt("BT /F1 12 Tf 10 10 Td [(A) -200 (V) 120.5 (a\\(b)] TJ (plain) Tj ET");
  ASSERT_TRUE(rt.page);
  EXPECT_NE(rt.written.find("[(A)-200(V)120.5(a\\(b)]TJ\n"), std::string::npos) << rt.written;
  EXPECT_NE(rt.written.find("(plain)Tj\n"), std::string::npos);
  ExpectSameObjects(rt.page.get(), rt.again.get());
}

TEST(ContentGenerator, StrokedTextUnderACTMKeepsItsPlaceAndLineWidth) {
  // The CTM goes in once, through "cm" before the text block; the text matrix is what remains.
  RoundTrip rt("q 2 0 0 3 0 0 cm BT /F1 10 Tf 1 Tr 0.5 w 5 5 Td (S) Tj ET Q");
  ASSERT_TRUE(rt.page);
  EXPECT_NE(rt.written.find("q\n2 0 0 3 0 0 cm\nBT\n"), std::string::npos) << rt.written;
  EXPECT_NE(rt.written.find("1 0 0 1 0 0 Tm\n5 5 Td\n"), std::string::npos) << rt.written;
  EXPECT_NE(rt.written.find("0.5 w "), std::string::npos);
  ExpectSameObjects(rt.page.get(), rt.again.get());
  // Rotated and sheared: the same objects come back.
  RoundTrip rotated("q 0.8 0.6 -0.6 0.8 50 20 cm 1 0.3 0 1 0 0 cm BT /F1 10 Tf 2 Tr 5 5 Td (Rot) Tj ET Q");
  ASSERT_TRUE(rotated.page);
  ExpectSameObjects(rotated.page.get(), rotated.again.get());
}

TEST(ContentGenerator, InlineImagesComeBackWithEscapedStrings) {
  RoundTrip rt("q 20 0 0 10 5 5 cm BI /W 2 /H 1 /CS /G /BPC 8 /F /AHx /Name (a\\)b) ID 00FF> EI Q");
  ASSERT_TRUE(rt.page);
  EXPECT_NE(rt.written.find("\nBI"), std::string::npos) << rt.written;
  EXPECT_NE(rt.written.find("/CS/G"), std::string::npos);
  EXPECT_NE(rt.written.find("(a\\)b)"), std::string::npos);
  EXPECT_NE(rt.written.find(" ID\n00FF>\nEI  Q\n"), std::string::npos);
  ExpectSameObjects(rt.page.get(), rt.again.get());
  std::vector<CPDF_PageObject*> objects = Objects(rt.again.get());
  ASSERT_EQ(objects.size(), 1u);
  CPDF_Image* pImage = static_cast<CPDF_ImageObject*>(objects[0])->m_pImage;
  EXPECT_EQ(pImage->GetPixelWidth(), 2);
  EXPECT_EQ(pImage->GetDict()->GetString("Name"), "a)b");
}

TEST(ContentGenerator, ADirectImageStreamBecomesAnIndirectResource) {
  LoadedPdf pdf(OnePagePdf("", "<< >>"));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  ASSERT_TRUE(page);
  CPDF_Dictionary* pDict = CPDF_Dictionary::Create();
  pDict->SetAtName("Type", "XObject");
  pDict->SetAtName("Subtype", "Image");
  pDict->SetAtInteger("Width", 1);
  pDict->SetAtInteger("Height", 1);
  pDict->SetAtName("ColorSpace", "DeviceGray");
  pDict->SetAtInteger("BitsPerComponent", 8);
  CPDF_Stream* pStream = new CPDF_Stream(nullptr, 0, pDict);
  FX_BYTE pixel = 0x80;
  pStream->SetData(&pixel, 1, FALSE, FALSE);
  CPDF_ImageObject* pImageObj = new CPDF_ImageObject;
  pImageObj->m_pImage = new CPDF_Image(pdf.doc());
  pImageObj->m_pImage->LoadImageStream(pStream, FALSE);
  pImageObj->m_Matrix = CFX_Matrix(50, 0, 0, 50, 10, 10);
  page->AppendObject(pImageObj);
  std::string written = Generate(page.get());
  EXPECT_NE(written.find("q 50 0 0 50 10 10 cm /ZPDE_X1 Do Q\n"), std::string::npos) << written;
  ASSERT_NE(pStream->GetObjNum(), 0u);
  CPDF_Dictionary* pXObjects = pdf.doc()->GetPage(0)->GetDict("Resources")->GetDict("XObject");
  ASSERT_TRUE(pXObjects);
  EXPECT_EQ(pXObjects->GetStream("ZPDE_X1"), pStream);
  // The object holds the document's cached image of the stream now.
  CPDF_Image* pCached = pdf.doc()->GetPageData()->GetImage(pStream);
  EXPECT_EQ(pImageObj->m_pImage, pCached);
  pdf.doc()->GetPageData()->ReleaseImage(pStream);
}

TEST(ContentGenerator, ColoursDashesAndMarkedContent) {
  RoundTrip rt(
      "/Span << /MCID 3 >> BDC 0.2 0.4 0.6 0.1 k 1 0.5 0 RG [4 2] 1 d 2 J 1 j 3 w 0 0 m 50 50 l 60 0 100 20 80 80 c "
      "h B* EMC /Art BMC 0 0 5 5 re S EMC");
  ASSERT_TRUE(rt.page);
  for (const char* piece : {"/DeviceCMYK cs 0.2 0.4 0.6 0.1 scn ", "/DeviceRGB CS 1 0.5 0 SCN ", "2 J ",
                            "[4 2 ] 1 d ", "1 j ", "3 w ", "/Span <</MCID 3>> BDC ", "/Art BMC ", " c\n0 0 l h\nB*\n"}) {
    EXPECT_NE(rt.written.find(piece), std::string::npos) << piece << " in " << rt.written;
  }
  EXPECT_EQ(Count(rt.written, "EMC "), 2u);
  ExpectSameObjects(rt.page.get(), rt.again.get());
}

TEST(ContentGenerator, TextComesBackByThePagesOwnSteps) {
  // Other readers add the written numbers up in ways of their own (a sum of moves that should come
  // to 72 may come to a hair above or below it, a pixel apart): only the page's own steps, numbers
  // as written, land where they landed.
  struct Case {
    const char* content;
    const char* written;
  };
  const Case cases[] = {
      // Moves from the line's start, and a run drawn on from where the one before ended.
      {"BT /F1 12 Tf 72 691.108 Td (One) Tj 462.147 0 Td (5) Tj -444.588 -36.861 Td (Two) Tj (Three) Tj "
       "-17.559 -14.446 Td (Four) Tj ET",
       "1 0 0 1 0 0 Tm\n72 691.108 Td\n(One)Tj\n462.147 0 Td\n(5)Tj\n-444.588 -36.861 Td\n(Two)Tj\n(Three)Tj\n"
       "-17.559 -14.446 Td\n(Four)Tj\n"},
      // A browser's flipped page: more digits than single precision holds, under the page's CTM.
      {"q 1 0 0 -1 0 792 cm BT /F1 12 Tf 1 0 0 -1 72.2499986 33.7499986 Tm (Abc) Tj ET Q",
       "q\n1 0 0 -1 0 792 cm\nBT\n/DeviceGray cs 0 scn /DeviceGray CS 0 SCN /F1 12 Tf 1 0 0 -1 72.2499986 33.7499986 Tm\n"},
      // The next line by the leading, as a move down by it; a change of font between two runs.
      {"q 1 0 0 1 78 391.8898 cm BT 1 0 0 1 0 14 Tm 12 TL /F1 10 Tf (The ) Tj /F2 10 Tf (bold) Tj /F1 10 Tf T* "
       "(next) Tj ET Q",
       "1 0 0 1 78 391.8898 cm\nBT\n/DeviceGray cs 0 scn /DeviceGray CS 0 SCN /F1 10 Tf 1 0 0 1 0 14 Tm\n(The )Tj\n"
       "/F2 10 Tf (bold)Tj\n/F1 10 Tf 0 -12 Td\n(next)Tj\n"},
  };
  const std::string fonts =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /F2 << /Type /Font /Subtype /Type1 "
      "/BaseFont /Helvetica-Bold >> >> >>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    RoundTrip rt(c.content, fonts);
    ASSERT_TRUE(rt.page);
    EXPECT_NE(rt.written.find(c.written), std::string::npos) << rt.written;
    ExpectSameObjects(rt.page.get(), rt.again.get());
  }
}

TEST(ContentGenerator, TextMovedOrLeftOutIsPlacedAnew) {
  const char content[] = "BT /F1 12 Tf 10 700 Td (One) Tj 0 -20 Td (Two) Tj 0 -20 Td (Three) Tj (Four) Tj ET";
  // Where a run was left out, the next line is reached by the moves past it; where one was moved,
  // it stands at its new place and the next is reached from the start of the steps again. A run
  // drawn on from one that moved stands at its own place.
  struct Case {
    const char* name;
    FX_FLOAT moveTwoBy;  // 0: "Two" is left out
    const char* written;
  };
  const Case cases[] = {
      {"left out", 0, "(One)Tj\n0 -20 Td\n0 -20 Td\n(Three)Tj\n(Four)Tj\n"},
      {"moved", 5,
       "(One)Tj\n1 0 0 1 15 680 Tm\n(Two)Tj\n1 0 0 1 0 0 Tm\n10 700 Td\n0 -20 Td\n0 -20 Td\n(Three)Tj\n(Four)Tj\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedPdf pdf(OnePagePdf(content, kFontRes));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_TRUE(page);
    std::vector<CPDF_PageObject*> before = Objects(page.get());
    ASSERT_EQ(before.size(), 4u);
    auto* two = static_cast<CPDF_TextObject*>(before[1]);
    FX_POSITION pos = page->GetFirstObjectPosition();
    page->GetNextObject(pos);
    if (c.moveTwoBy == 0) {
      page->RemoveObject(pos);
      delete two;
      before.erase(before.begin() + 1);
    } else {
      two->SetPosition(two->GetPosX() + c.moveTwoBy, two->GetPosY());
      two->CalcPositionData(nullptr, nullptr, 1);
    }
    std::string written = Generate(page.get());
    EXPECT_NE(written.find(c.written), std::string::npos) << written;
    CPDF_Page again;
    std::vector<CPDF_PageObject*> after = Regenerate(pdf, page.get(), again);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      auto* a = static_cast<CPDF_TextObject*>(before[i]);
      auto* b = static_cast<CPDF_TextObject*>(after[i]);
      EXPECT_EQ(a->GetPosX(), b->GetPosX()) << i;
      EXPECT_EQ(a->GetPosY(), b->GetPosY()) << i;
    }
  }
}

TEST(ContentGenerator, RulesComeBackUnderThePagesOwnMatrix) {
  // A browser draws a link's underline under two CTMs whose product is a hair off 0.75: written
  // back rounded to single precision (0.75 0 0 -0.75 27.75 764.25) the rule moved by a millionth
  // of a point and pdftoppm drew it one pixel row thinner. Moved along, it keeps the page's scale;
  // a matrix set anew is written as it now is.
  const char content[] =
      "q .23999999 0 0 -.23999999 0 792 cm q 3.125 0 0 3.125 115.625 115.625 cm 425.1875 338 140.546875 1 re f Q Q";
  struct Case {
    const char* name;
    int change;  // 0 none, 1 moved through Transform, 2 matrix set anew
    const char* written;
  };
  const Case cases[] = {
      {"untouched", 0, "q 0.74999996875 0 0 -0.74999996875 27.74999884375 764.25000115625 cm 425.1875 338 "},
      {"moved", 1, "q 0.74999996875 0 0 -0.74999996875 37.74999884375 764.25000115625 cm 425.1875 338 "},
      {"set anew", 2, "q 0.5 0 0 -0.5 10 700 cm 425.1875 338 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedPdf pdf(OnePagePdf(content, kFontRes));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_TRUE(page);
    std::vector<CPDF_PageObject*> objects = Objects(page.get());
    ASSERT_EQ(objects.size(), 1u);
    auto* rule = static_cast<CPDF_PathObject*>(objects[0]);
    if (c.change == 1) {
      rule->Transform(CFX_Matrix(1, 0, 0, 1, 10, 0));
    } else if (c.change == 2) {
      rule->m_Matrix = CFX_Matrix(0.5f, 0, 0, -0.5f, 10, 700);
      rule->CalcBoundingBox();
    }
    std::string written = Generate(page.get());
    EXPECT_NE(written.find(c.written), std::string::npos) << written;
  }
}

namespace {

// Where marked content and text objects fail to nest in the content (empty when they nest): a
// sequence opened inside a text object must close in it, and one opened outside must not close
// inside one.
std::string NestingFault(const std::string& content) {
  int open = 0;          // marked-content sequences open
  int atTextStart = -1;  // how many were open at the text object's BT (-1: outside text)
  for (size_t i = 0; i < content.size();) {
    char c = content[i];
    if (c == '(') {  // a string: skipped whole, with its escapes and nested parentheses
      int depth = 0;
      for (; i < content.size(); ++i) {
        if (content[i] == '\\') {
          ++i;
          continue;
        }
        depth += content[i] == '(' ? 1 : content[i] == ')' ? -1 : 0;
        if (depth == 0)
          break;
      }
      ++i;
      continue;
    }
    if (!isalpha(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < content.size() && isalpha(static_cast<unsigned char>(content[end])))
      ++end;
    bool name = i > 0 && content[i - 1] == '/';
    std::string op = content.substr(i, end - i);
    i = end;
    if (name)
      continue;
    if (op == "BT") {
      atTextStart = open;
    } else if (op == "ET") {
      if (open != atTextStart)
        return "a sequence opened in a text object is still open at its ET";
      atTextStart = -1;
    } else if (op == "BDC" || op == "BMC") {
      ++open;
    } else if (op == "EMC") {
      if (atTextStart >= 0 && open <= atTextStart)
        return "a sequence opened outside a text object closes inside it";
      --open;
    }
  }
  return open == 0 ? std::string() : "sequences left open";
}

// The marks of each object, as tag names from the outermost.
std::vector<std::string> MarkTags(CPDF_PageObjectHolder* pHolder) {
  std::vector<std::string> out;
  for (CPDF_PageObject* pObj : Objects(pHolder)) {
    std::string tags;
    for (int i = 0; i < pObj->m_ContentMark.CountItems(); ++i)
      tags += pObj->m_ContentMark.GetObject()->GetItem(i).m_MarkName.c_str() + std::string(" ");
    out.push_back(tags);
  }
  return out;
}

}  // namespace

// Marked content and text objects nest (a tagged page's structure, optional content's visibility):
// text objects of one text block under different marks, and sequences around text blocks, come
// back with every sequence opened and closed on the same side of each BT and ET.
TEST(ContentGenerator, MarkedContentAndTextObjectsNest) {
  const char* const cases[] = {
      // A tagged page: a span of each run inside one text object.
      "BT /F1 12 Tf 72 700 Td /Span <</MCID 0>> BDC (One) Tj EMC /Span <</MCID 1>> BDC (Two) Tj EMC "
      "0 -14 Td /P <</MCID 2>> BDC (Three) Tj EMC ET",
      // Two optional-content sequences, each around a text object of its own.
      "/OC /L1 BDC BT /F1 12 Tf 72 700 Td (Shown) Tj ET EMC /OC /L2 BDC BT /F1 12 Tf 72 680 Td (Hidden) Tj ET EMC",
      // A sequence around two text objects with one inside, then text outside every sequence.
      "/Art BMC BT /F1 12 Tf 72 700 Td (A) Tj ET /Span <</MCID 4>> BDC BT /F1 12 Tf 72 680 Td (B) Tj ET EMC EMC "
      "BT /F1 12 Tf 72 660 Td (C) Tj ET",
      // Optional content holding a text and the rule under it, then a text outside it.
      "/OC /L1 BDC BT /F1 12 Tf 72 700 Td (Shown) Tj ET 72 698 40 1 re f EMC BT /F1 12 Tf 72 680 Td (After) Tj ET",
      // A sequence begun by a rule, holding a text; the text after it in no sequence.
      "/Art BMC 72 698 40 1 re f BT /F1 12 Tf 72 700 Td (A) Tj ET EMC BT /F1 12 Tf 72 680 Td (B) Tj ET",
      // A browser's: a ligature's actual text inside a tagged text object (each nested sequence
      // holds its own copy of the tag around it), in its middle and at its start after a rule.
      "/NonStruct <</MCID 18>> BDC BT /F1 16 Tf 20 100 Td (Single-) Tj /Span <</ActualText (fi)>> BDC (X) Tj EMC "
      "(le) Tj ET EMC",
      "/NonStruct <</MCID 66>> BDC 87 626 82 1 re f BT /Span <</ActualText (fi)>> BDC /F1 16 Tf 87 625 Td (X) Tj "
      "EMC (le for) Tj ET EMC",
  };
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /Properties << /L1 << /Type /OCG "
      "/Name (one) >> /L2 << /Type /OCG /Name (two) >> >> >>";
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    RoundTrip rt(content, resources);
    ASSERT_TRUE(rt.page);
    EXPECT_EQ(NestingFault(rt.written), "") << rt.written;
    // Each sequence written once, and actual text inside a text object: readers place it by the
    // font and matrix in force at its EMC.
    EXPECT_EQ(Count(rt.written, "MCID"), Count(content, "MCID")) << rt.written;
    size_t actual = rt.written.find("ActualText");
    if (actual != std::string::npos) {
      size_t bt = rt.written.rfind("BT\n", actual), et = rt.written.rfind("ET\n", actual);
      EXPECT_TRUE(bt != std::string::npos && (et == std::string::npos || et < bt)) << rt.written;
    }
    ExpectSameObjects(rt.page.get(), rt.again.get());
    EXPECT_EQ(MarkTags(rt.again.get()), MarkTags(rt.page.get()));
  }
}

// A page whose every other line was moved along: each line's move is written once, so what is
// written grows with the lines, not with their square; the lines left alone read back where they
// were and the moved ones where they went.
TEST(ContentGenerator, EachLinesMoveIsWrittenOnce) {
  size_t lastSize = 0;
  for (int lines : {256, 1024}) {
    SCOPED_TRACE(lines);
    std::string content = "BT /F1 2 Tf 1 0 0 1 10 195 Tm (L) Tj";
    for (int i = 1; i < lines; ++i)
      content += " 0 -0.185 Td (L) Tj";
    content += " ET";
    LoadedPdf pdf(OnePagePdf(content, kFontRes));
    std::unique_ptr<CPDF_Page> page = pdf.Page(0);
    ASSERT_TRUE(page);
    std::vector<CPDF_PageObject*> before = Objects(page.get());
    ASSERT_EQ(before.size(), static_cast<size_t>(lines));
    std::vector<std::pair<FX_FLOAT, FX_FLOAT>> places;
    for (size_t i = 0; i < before.size(); ++i) {
      auto* text = static_cast<CPDF_TextObject*>(before[i]);
      if (i % 2) {
        text->Transform(CFX_Matrix(1, 0, 0, 1, 3, 0));
      }
      places.push_back({text->GetPosX(), text->GetPosY()});
    }
    std::string written = Generate(page.get());
    EXPECT_LE(Count(written, " Td\n"), static_cast<size_t>(2 * lines)) << written.substr(0, 2000);
    if (lastSize) {
      EXPECT_LT(written.size(), lastSize * 6) << "four times the lines";
    }
    lastSize = written.size();
    CPDF_Page again;
    std::vector<CPDF_PageObject*> after = Regenerate(pdf, page.get(), again);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      auto* b = static_cast<CPDF_TextObject*>(after[i]);
      if (i % 2 == 0) {
        EXPECT_EQ(b->GetPosX(), places[i].first) << i;
        EXPECT_EQ(b->GetPosY(), places[i].second) << i;
      } else {
        EXPECT_NEAR(b->GetPosX(), places[i].first, 0.001) << i;
        EXPECT_NEAR(b->GetPosY(), places[i].second, 0.001) << i;
      }
    }
  }
}

// Numbers are written in plain notation, however small or large: "1e-05 1 -1 1e-05 72 700 Tm" is
// no number to a PDF reader, and the page read back had no objects. Text kept in the numbers it was
// drawn with, text placed anew, paths and colours alike.
TEST(ContentGenerator, NumbersAreNeverWrittenInExponentForm) {
  const char content[] =
      "0.00001 0.000002 0.5 rg 0.0000123 0.00001 m 123456789 0.00002 l 0.00003 200 l f "
      "BT /F1 12 Tf 0.00001 1 -1 0.00001 72 70 Tm (Up) Tj 0.000001 0 Td (Hi) Tj ET "
      "BT /F1 12 Tf 1 0 0 1 20 100.00001 Tm (Moved) Tj ET";
  LoadedPdf pdf(OnePagePdf(content, kFontRes));
  std::unique_ptr<CPDF_Page> page = pdf.Page(0);
  ASSERT_TRUE(page);
  std::vector<CPDF_PageObject*> objects = Objects(page.get());
  ASSERT_EQ(objects.size(), 4u);
  // The last run is placed by its own matrix: moved by a hair.
  auto* moved = static_cast<CPDF_TextObject*>(objects[3]);
  moved->SetPosition(moved->GetPosX() + 0.0000001f, moved->GetPosY() - 0.00001f);
  moved->CalcPositionData(nullptr, nullptr, 1);
  std::string written = Generate(page.get());
  for (size_t i = 1; i + 1 < written.size(); ++i) {
    bool exponent = (written[i] == 'e' || written[i] == 'E') && isdigit(static_cast<unsigned char>(written[i - 1])) &&
                    (isdigit(static_cast<unsigned char>(written[i + 1])) || written[i + 1] == '-' || written[i + 1] == '+');
    ASSERT_FALSE(exponent) << written.substr(i > 40 ? i - 40 : 0, 80);
  }
  CPDF_Page again;
  Regenerate(pdf, page.get(), again);
  ExpectSameObjects(page.get(), &again);
}

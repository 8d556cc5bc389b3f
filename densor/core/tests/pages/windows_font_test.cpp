// Fonts added to a document: standard fonts by name, and fonts built from a Windows font
// description over the generated test fonts (GDI under Windows, the font folder natively).
#include <cstring>

#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_edit/fpdf_logfont.h"
#include "pages_test_support.h"
#include "test_fonts.h"

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new pages_test::ModulesEnvironment);

LOGFONTA Description(const char* face, int charset, int weight = 400, bool italic = false) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof(lf));
  lf.lfHeight = 12;
  lf.lfWidth = 7;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfCharSet = static_cast<FX_BYTE>(charset);
  std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
  return lf;
}

}  // namespace

TEST(AddedFonts, StandardFonts) {
  CPDF_Document doc(nullptr);
  doc.CreateNewDoc();
  CPDF_Font* pFont = doc.AddStandardFont("Arial", nullptr);
  ASSERT_NE(pFont, nullptr);
  EXPECT_EQ(pFont->GetFontDict()->GetString("BaseFont"), "Helvetica");
  EXPECT_EQ(doc.AddStandardFont("Helvetica", nullptr), pFont);
  EXPECT_EQ(doc.AddStandardFont("NoSuchFont", nullptr), nullptr);
  doc.RemoveCachedResource(pFont->GetFontDict());
  doc.RemoveCachedResource(pFont->GetFontDict());
}

TEST(AddedFonts, WindowsFonts) {
  InstallTestFonts();
  {
    CPDF_Document doc(nullptr);
    doc.CreateNewDoc();
    // A bold italic Latin font: a TrueType font with WinAnsi widths and the style in its name.
    LOGFONTA lf = Description("Densor Test Sans", ANSI_CHARSET, 700, true);
    CPDF_Font* pFont = doc.AddWindowsFont(&lf, FALSE);
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(lf.lfHeight, -1000);
    EXPECT_EQ(lf.lfWidth, 0);
    CPDF_Dictionary* pDict = pFont->GetFontDict();
    EXPECT_EQ(pDict->GetString("Subtype"), "TrueType");
    EXPECT_EQ(pDict->GetString("BaseFont"), "DensorTestSans,BoldItalic");
    EXPECT_EQ(pDict->GetString("Encoding"), "WinAnsiEncoding");
    ASSERT_NE(pDict->GetArray("Widths"), nullptr);
    EXPECT_EQ(pDict->GetArray("Widths")->GetCount(), 224);
    CPDF_Dictionary* pDesc = pDict->GetDict("FontDescriptor");
    ASSERT_NE(pDesc, nullptr);
    EXPECT_EQ(pDesc->GetInteger("StemV"), 140);
    EXPECT_EQ(pDesc->GetInteger("Flags"), 32 | 64);
    EXPECT_EQ(pDesc->GetArray("FontBBox")->GetCount(), 4);

    // Greek: a "Differences" encoding of 128 names after the code 128.
    {
      LOGFONTA greek = Description("Densor Test Sans", GREEK_CHARSET);
      CPDF_Font* pGreek = doc.AddWindowsFont(&greek, FALSE);
      ASSERT_NE(pGreek, nullptr);
      CPDF_Dictionary* pEncoding = pGreek->GetFontDict()->GetDict("Encoding");
      ASSERT_NE(pEncoding, nullptr);
      EXPECT_EQ(pEncoding->GetString("BaseEncoding"), "WinAnsiEncoding");
      CPDF_Array* pDiffs = pEncoding->GetArray("Differences");
      ASSERT_NE(pDiffs, nullptr);
      ASSERT_EQ(pDiffs->GetCount(), 129);
      EXPECT_EQ(pDiffs->GetIntegerAt(0), 128);
      EXPECT_EQ(pDiffs->GetStringAt(1 + 0xC1 - 128), "Alpha");
    }

    // Japanese: a Type 0 font over a CID font, widths in the W array's two forms.
    LOGFONTA japanese = Description("Densor Mincho", SHIFTJIS_CHARSET);
    CPDF_Font* pJapanese = doc.AddWindowsFont(&japanese, TRUE);
    ASSERT_NE(pJapanese, nullptr);
    CPDF_Dictionary* pType0 = pJapanese->GetFontDict();
    EXPECT_EQ(pType0->GetString("Subtype"), "Type0");
    EXPECT_EQ(pType0->GetString("Encoding"), "90ms-RKSJ-V");
    CPDF_Dictionary* pCID = pType0->GetArray("DescendantFonts")->GetDictAt(0);
    ASSERT_NE(pCID, nullptr);
    EXPECT_EQ(pCID->GetString("Subtype"), "CIDFontType2");
    EXPECT_EQ(pCID->GetDict("CIDSystemInfo")->GetString("Ordering"), "Japan1");
    EXPECT_EQ(pCID->GetDict("CIDSystemInfo")->GetInteger("Supplement"), 5);
    CPDF_Array* pW = pCID->GetArray("W");
    ASSERT_NE(pW, nullptr);
    EXPECT_EQ(pW->GetIntegerAt(0), 231);
    // Code 160 alone: the range form 326 326 width.
    int i = 0;
    while (i < pW->GetCount() && !(pW->GetElementValue(i)->IsNumber() && pW->GetIntegerAt(i) == 326))
      i++;
    ASSERT_LT(i + 2, pW->GetCount());
    EXPECT_EQ(pW->GetIntegerAt(i + 1), 326);
    EXPECT_NE(pCID->GetDict("FontDescriptor"), nullptr);
  }
}

// Form fonts: resource names, charsets of code pages, the form dictionary's defaults, fonts added
// once, and the font of a CJK system charset brought in for characters Helvetica lacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "forms_test_support.h"
#include "test_paths.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/forms/cpdf_formfont.h"
#include "fpdfapi/forms/cpdf_generateap.h"
// Last: under Windows it brings in the Windows headers and their macros.
#include "fpdfapi/fpdf_edit/fpdf_logfont.h"

namespace {

using forms_test::LoadedPdf;
using forms_test::NormalAppearance;
using forms_test::Object;
using forms_test::ParseObject;
using forms_test::StreamText;

// A document made in memory, with its catalog.
class NewDocument : public forms_test::FormTest {
 protected:
  // Runs the base SetUp before making the document, and CreateNewDoc gives it a catalog, which the
  // tests here read through GetRoot when they look up AcroForm.
  void SetUp() override {
    forms_test::FormTest::SetUp();
    m_pDoc.reset(new CPDF_Document(nullptr));
    m_pDoc->CreateNewDoc();
  }
  // Undoes SetUp in reverse order: the document goes before the base fixture's TearDown runs.
  void TearDown() override {
    m_pDoc.reset();
    forms_test::FormTest::TearDown();
  }
  // Parses the text into m_pDoc and returns null if parsing fails or the result is not a
  // dictionary; the tests Release what it returns unless they hand it to the document.
  CPDF_Dictionary* Dict(const std::string& text) {
    CPDF_Object* pObj = ParseObject(m_pDoc.get(), text);
    return pObj ? pObj->AsDictionary() : nullptr;
  }
  std::unique_ptr<CPDF_Document> m_pDoc;
};

class FormFonts : public forms_test::FormTest {};

// The name must match exactly in each case. The cases cover a set of taken keys where the first
// free name is Helveia1, a prefix with no clash, null resources where short prefixes grow to
// minLength (Ab gives Ab23), empty prefixes that give one name per category, and a category
// missing from the dictionary (XObject) where Helvetica comes back as Helv.
TEST_F(FormFonts, ResourceNames) {
  std::unique_ptr<CPDF_Document> doc(new CPDF_Document(nullptr));
  CPDF_Object* pRes = ParseObject(doc.get(), "<< /Font << /Helv 1 /Helve 2 /Helvei 3 /Helveia 4 /Helveia0 5 >> >>");
  CPDF_Dictionary* pResources = pRes->AsDictionary();
  struct {
    const CPDF_Dictionary* resources;
    const char* category;
    int minLength;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {pResources, "Font", 4, "Helvetica", "Helveia1"},
      {pResources, "Font", 4, "Cour", "Cour"},
      {nullptr, "Font", 4, "Ab", "Ab23"},
      {nullptr, "Font", 0, "", "ZiTi"},
      {nullptr, "ExtGState", 0, "", "GS"},
      {nullptr, "ColorSpace", 0, "", "CS"},
      {nullptr, "Pattern", 0, "", "Res"},
      {nullptr, "Font", 12, "Helvetica", "Helvetica901"},
      {pResources, "XObject", 4, "Helvetica", "Helv"},
  };
  // Streams the prefix so a failure names its case.
  for (const auto& c : cases)
    EXPECT_EQ(CPDF_GenerateResourceName(c.resources, c.category, c.minLength, c.prefix), c.expected) << c.prefix;
  // With Helv taken the next key is Helve.
  CPDF_Object* pOne = ParseObject(doc.get(), "<< /Font << /Helv 1 >> >>");
  EXPECT_EQ(CPDF_GenerateResourceName(pOne->AsDictionary(), "Font", 4, "Helvetica"), "Helve");
  // Both objects are released while doc still exists, since doc is destroyed only at the end of
  // the test.
  pOne->Release();
  pRes->Release();
}

// Code pages 437 and 65001 give charset 0, the same as 1252.
TEST_F(FormFonts, CharsetsOfCodePages) {
  struct {
    int codePage;
    int charset;
  } cases[] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},  {1250, 238}, {1251, 204},
               {1252, 0},   {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1258, 163},
               {1361, 130}, {437, 0},    {65001, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CPDF_CharsetFromCodePage(c.codePage), c.charset) << c.codePage;
  // The system charset must agree with the table applied to the system code page.
  EXPECT_EQ(CPDF_GetSystemCharset(), CPDF_CharsetFromCodePage(CPDF_GetSystemCodePage()));
  // Charset 0 needs no search.
  LOGFONTA lf;
  // Filling the struct with 0x55 marks it as untouched. The check on lfCharSet then shows that
  // charset 0 returns Helvetica without writing to lf.
  FXSYS_memset(&lf, 0x55, sizeof(lf));
  EXPECT_EQ(CPDF_GetNativeFontName(0, &lf), "Helvetica");
  EXPECT_EQ(lf.lfCharSet, 0x55);
}

// Runs only where the system charset is 0. A null pForm makes CPDF_InitFormDict create the form,
// store it as the catalog's AcroForm, and give it an object number.
TEST_F(NewDocument, FormDefaultsOnCharsetZero) {
  if (CPDF_GetSystemCharset() != 0)
    GTEST_SKIP() << "the system charset is " << int(CPDF_GetSystemCharset());
  CPDF_Dictionary* pForm = nullptr;
  CPDF_InitFormDict(pForm, m_pDoc.get());
  ASSERT_TRUE(pForm);
  EXPECT_EQ(m_pDoc->GetRoot()->GetDict("AcroForm"), pForm);
  EXPECT_NE(pForm->GetObjNum(), 0u);
  CPDF_Dictionary* pHelv = pForm->GetDict("DR")->GetDict("Font")->GetDict("Helv");
  ASSERT_TRUE(pHelv);
  EXPECT_EQ(pHelv->GetString("BaseFont"), "Helvetica");
  EXPECT_EQ(pForm->GetString("DA"), "/Helv 0 Tf 0 g");
  // A second call changes nothing.
  CPDF_InitFormDict(pForm, m_pDoc.get());
  // The second call gets a non-null form that already has Helv, so the font dictionary keeps its
  // single entry.
  EXPECT_EQ(pForm->GetDict("DR")->GetDict("Font")->GetCount(), 1);
}

// A form that already has DR gets only the colour as DA, and a form that already has a DA keeps it
// unchanged.
TEST_F(NewDocument, FormWithResourcesGetsColourOnly) {
  CPDF_Dictionary* pForm = Dict("<< /DR << >> >>");
  CPDF_InitFormDict(pForm, m_pDoc.get());
  EXPECT_EQ(pForm->GetString("DA"), "0 g");
  CPDF_Dictionary* pKept = Dict("<< /DA (/Cour 9 Tf) >>");
  CPDF_InitFormDict(pKept, m_pDoc.get());
  EXPECT_EQ(pKept->GetString("DA"), "/Cour 9 Tf");
  pForm->Release();
  pKept->Release();
}

// Helv is already taken by a Courier dictionary, so Helvetica is stored under Helve. Adding the
// same font again returns Helve without a new entry, which leaves two fonts.
TEST_F(NewDocument, FontsAreAddedOnce) {
  CPDF_Dictionary* pForm = Dict("<< /DR << /Font << /Helv << /Type /Font /BaseFont /Courier >> >> >> >>");
  // The document takes the form as an indirect object, so this test never releases it.
  m_pDoc->AddIndirectObject(pForm);
  CPDF_Font* pHelvetica = CPDF_AddStandardFormFont(m_pDoc.get(), "Helvetica");
  ASSERT_TRUE(pHelvetica);
  CFX_ByteString name;
  CPDF_AddFormFont(pForm, m_pDoc.get(), pHelvetica, name);
  EXPECT_EQ(name, "Helve");
  CFX_ByteString again;
  CPDF_AddFormFont(pForm, m_pDoc.get(), pHelvetica, again);
  EXPECT_EQ(again, "Helve");
  EXPECT_EQ(pForm->GetDict("DR")->GetDict("Font")->GetCount(), 2);
  // Found by its dictionary, by its face name, and not by a name no font has.
  CFX_ByteString found;
  EXPECT_TRUE(CPDF_FindFormFontByDict(pForm, pHelvetica, found));
  EXPECT_EQ(found, "Helve");
  CPDF_Font* pByName = nullptr;
  // A name with a space in it still finds the Helvetica font.
  EXPECT_TRUE(CPDF_FindFormFontByName(pForm, m_pDoc.get(), "Hel vetica", pByName, found));
  EXPECT_EQ(pByName, pHelvetica);
  EXPECT_FALSE(CPDF_FindFormFontByName(pForm, m_pDoc.get(), "Times-Roman", pByName, found));
  // ZapfDingbats keeps its own encoding; a name that is no standard font gives nothing.
  CPDF_Font* pDingbats = CPDF_AddStandardFormFont(m_pDoc.get(), "ZapfDingbats");
  ASSERT_TRUE(pDingbats);
  // Unlike the other standard fonts, ZapfDingbats gets no Encoding key.
  EXPECT_FALSE(pDingbats->GetFontDict()->KeyExist("Encoding"));
  EXPECT_FALSE(CPDF_AddStandardFormFont(m_pDoc.get(), "NoSuchFont"));
  // A null document, or charset 0 with no LOGFONTA, gives no font.
  EXPECT_FALSE(CPDF_AddStandardFormFont(nullptr, "Helvetica"));
  EXPECT_FALSE(CPDF_AddNativeFormFont(0, nullptr));
}

// A Chinese (code page 936) system: natively the locale stands for the code page; under Windows
// the tests run only when the system's code page is 936 (Wine takes it from LANG, which CTest
// sets for one run of this program), with a small font of that charset installed.
class CjkLocale : public NewDocument {
 protected:
  // Under Windows the test is skipped unless the charset is 134. The static flag installs the
  // private font only once per process, however many tests use this fixture.
  void SetUp() override {
    NewDocument::SetUp();
#if defined(_WIN32)
    if (CPDF_GetSystemCharset() != 134)
      GTEST_SKIP() << "the system code page is " << CPDF_GetSystemCodePage();
    // A font of the charset, so that one is installed.
    static bool installed = AddFontResourceExA(
        tolmark::test::DataPath("densor_forms", "dsong.ttf").c_str(), FR_PRIVATE, nullptr) > 0;
    ASSERT_TRUE(installed);
#else
    // m_bHadOld tells an unset LC_ALL from an empty one, so TearDown can restore exactly what was
    // there or unset it again.
    const char* old = std::getenv("LC_ALL");
    m_Old = old ? old : "";
    m_bHadOld = old != nullptr;
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
#endif
  }
  void TearDown() override {
#if !defined(_WIN32)
    if (m_bHadOld)
      setenv("LC_ALL", m_Old.c_str(), 1);
    else
      unsetenv("LC_ALL");
#endif
    NewDocument::TearDown();
  }
  std::string m_Old;
  bool m_bHadOld = false;
};

#if !defined(_WIN32)
// Each setenv is seen by the next CPDF_GetSystemCodePage call, so the code page follows LC_ALL as
// it is read at call time. C and en_US both give 1252, and TearDown restores LC_ALL afterwards.
TEST_F(CjkLocale, LocalesGiveCodePages) {
  struct {
    const char* locale;
    int codePage;
  } cases[] = {{"zh_CN.UTF-8", 936}, {"zh_TW.UTF-8", 950}, {"ja_JP.eucJP", 932}, {"ko_KR", 949},
               {"ru_RU.UTF-8", 1251}, {"el_GR", 1253},      {"en_US.UTF-8", 1252}, {"C", 1252}};
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(CPDF_GetSystemCodePage(), c.codePage) << c.locale;
  }
}
#endif

// With charset 134 and a font of it installed, the new form's DR holds Helv plus one other font, a
// Type0, and DA selects that other font rather than Helv.
TEST_F(CjkLocale, FormDefaultsAddTheCharsetsFont) {
  ASSERT_EQ(CPDF_GetSystemCharset(), 134);
  LOGFONTA lf;
  CFX_ByteString face = CPDF_GetNativeFontName(134, &lf);
  if (face.IsEmpty())
    GTEST_SKIP() << "no font of charset 134 is installed";
  EXPECT_EQ(lf.lfCharSet, 134);
  CPDF_Dictionary* pForm = nullptr;
  CPDF_InitFormDict(pForm, m_pDoc.get());
  ASSERT_TRUE(pForm);
  CPDF_Dictionary* pFonts = pForm->GetDict("DR")->GetDict("Font");
  ASSERT_EQ(pFonts->GetCount(), 2);
  EXPECT_TRUE(pFonts->GetDict("Helv"));
  CFX_ByteString key;
  // With exactly two keys, the loop leaves key as the one that is not Helv.
  FX_POSITION pos = pFonts->GetStartPos();
  while (pos) {
    CFX_ByteString k;
    pFonts->GetNextElement(pos, k);
    if (k != "Helv")
      key = k;
  }
  EXPECT_EQ(pFonts->GetDict(key.AsView())->GetString("Subtype"), "Type0");
  EXPECT_EQ(std::string(pForm->GetString("DA").c_str()), "/" + std::string(key.c_str()) + " 0 Tf 0 g");
}

TEST_F(CjkLocale, CharacterOutsideTheFieldFontBringsInTheSystemFont) {
  if (CPDF_GetNativeFontName(134, nullptr).IsEmpty())
    GTEST_SKIP() << "no font of charset 134 is installed";
  // The UTF-16 value holds A, U+4E2D and B, and only the middle character needs a font other than
  // Helvetica.
  LoadedPdf pdf(tolmark::test::AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Fields [5 0 R] /DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 12 Tf 0 g) >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 200 30] /V <FEFF0041 4E2D 0042> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  }));
  // After generation the form's DR holds a second font. The appearance stream's resources point to
  // that same dictionary, not a copy.
  ASSERT_EQ(CPDF_GenerateWidgetAP(pdf.doc(), Object(pdf, 5)), 1);
  CPDF_Dictionary* pFormFonts = Object(pdf, 3)->GetDict("DR")->GetDict("Font");
  ASSERT_EQ(pFormFonts->GetCount(), 2);
  CFX_ByteString key;
  FX_POSITION pos = pFormFonts->GetStartPos();
  while (pos) {
    CFX_ByteString k;
    pFormFonts->GetNextElement(pos, k);
    if (k != "Helv")
      key = k;
  }
  CPDF_Stream* pStream = NormalAppearance(Object(pdf, 5));
  CPDF_Dictionary* pStreamFonts = pStream->GetDict()->GetDict("Resources")->GetDict("Font");
  EXPECT_EQ(pStreamFonts->GetDict(key.AsView()), pFormFonts->GetDict(key.AsView()));
  std::string text = StreamText(pStream);
  // The switch to the added font must come after A is shown and before B is shown.
  size_t select = text.find("/" + std::string(key.c_str()) + " 12 Tf\n");
  ASSERT_NE(select, std::string::npos) << text;
  EXPECT_LT(text.find("(A) Tj"), select);
  EXPECT_LT(select, text.find("(B) Tj"));
  // The character is shown in the font's own code: GBK for the Chinese charset where the platform
  // converts code pages.
  CPDF_Font* pSystem = pdf.doc()->LoadFont(pFormFonts->GetDict(key.AsView()));
  CFX_ByteString bytes;
  pSystem->AppendChar(bytes, pSystem->CharCodeFromUnicode(0x4E2D));
  EXPECT_NE(text.find(CPDF_BuildShowText(bytes).c_str()), std::string::npos) << text;
#if defined(_WIN32)
  // Under Windows the exact bytes are checked as well.
  EXPECT_EQ(std::string(bytes.c_str()), "\xD6\xD0");
#endif
}

}  // namespace

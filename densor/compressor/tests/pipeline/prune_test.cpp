// The object pass on hand-built documents: names read from content, unused resources, duplicate
// objects, unreachable objects, and what their deletion leaves empty or dangling.
#include "pde_prune.h"
#include "pipeline_support.h"

using namespace pipeline_test;

namespace {

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new PipelineEnvironment);

std::string Font(const char* base, const std::string& extra = "") {
  return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base + extra + " >>";
}

}  // namespace

TEST(Prune, NamesAreReadAsTheContentSyntaxReadsThem) {
  struct Case {
    const char* text;
    std::vector<const char*> used;
    std::vector<const char*> unused;
  } cases[] = {
      // Names one after the other: two names, not one made of both.
      {"/F1/F2 12 Tf", {"F1", "F2"}, {"F1/F2"}},
      {"/GS1 gs/Im1 Do", {"GS1", "Im1"}, {"gs/Im1"}},
      {"[/P1]/X1<</K/V>>(/S1)", {"P1", "X1", "K", "V", "S1"}, {}},
      {"/A#20B /C#2fD", {"A B", "C/D"}, {"A#20B"}},
      {"/Fm1\n/Fm2\tDo", {"Fm1", "Fm2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CPDE_NameSet names;
    names.Scan(reinterpret_cast<FX_LPCBYTE>(c.text), static_cast<FX_DWORD>(strlen(c.text)));
    for (const char* name : c.used)
      EXPECT_TRUE(names.Has(name)) << name;
    for (const char* name : c.unused)
      EXPECT_FALSE(names.Has(name)) << name;
  }
}

TEST(Prune, UnusedResourcesGoAndUsedOnesStay) {
  // Page 3 uses /F1 and the form /Fm1 (whose content uses its own /F3); it lists /F2 unused, and
  // the font 7 under /F9, which page 4 uses as /F1. /GS1 keeps a solid dash [[] 0]. The fonts of
  // 12 sit in an indirect dictionary that pruning empties.
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 8 0 R /Resources << /Font << /F1 5 0 R "
      "/F2 6 0 R /F9 7 0 R >> /XObject << /Fm1 10 0 R /Fm2 12 0 R >> /ExtGState << /GS1 << /D [[] 0] /LW 2 >> >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 9 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
      Font("Helvetica"), Font("Courier"), Font("Times-Roman"),
      StreamObject("BT /F1 12 Tf (a) Tj ET /GS1 gs q /Fm1 Do Q"),
      StreamObject("BT /F1 12 Tf (b) Tj ET"),
      StreamObject("BT /F3 9 Tf (c) Tj ET", " /Subtype /Form /BBox [0 0 50 50] /Resources << /Font << /F3 11 0 R >> >>"),
      Font("Symbol"),
      StreamObject("BT /F4 9 Tf (d) Tj ET", " /Subtype /Form /BBox [0 0 50 50] /Resources << /Font 13 0 R >>"),
      "<< /F4 14 0 R >>",
      Font("ZapfDingbats"),
  }));
  ASSERT_TRUE(pdf.doc());
  ASSERT_TRUE(RemoveUnusedObjects(pdf.doc()));
  CPDF_Dictionary* pFonts = pdf.doc()->GetPage(0)->GetDict("Resources")->GetDict("Font");
  EXPECT_TRUE(Exists(pdf.doc(), 5));
  EXPECT_FALSE(Exists(pdf.doc(), 6));
  EXPECT_FALSE(pFonts->KeyExist("F2"));
  EXPECT_TRUE(Exists(pdf.doc(), 7));
  EXPECT_TRUE(Exists(pdf.doc(), 11));
  // The form nobody draws goes, with what only it used; the key left without a value goes too.
  EXPECT_FALSE(Exists(pdf.doc(), 12));
  EXPECT_FALSE(Exists(pdf.doc(), 14));
  EXPECT_FALSE(pdf.doc()->GetPage(0)->GetDict("Resources")->GetDict("XObject")->KeyExist("Fm2"));
  CPDF_Array* pDash = pdf.doc()->GetPage(0)->GetDict("Resources")->GetDict("ExtGState")->GetDict("GS1")->GetArray("D");
  ASSERT_TRUE(pDash);
  EXPECT_EQ(pDash->GetCount(), 2);
}

TEST(Prune, ContentInSeveralStreamsKeepsWhatAnyOfThemUses) {
  // The page's content is the array of 4, 5 and 6, each naming one font; /F4 is named by none.
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [4 0 R 5 0 R 6 0 R] /Resources << /Font << "
      "/F1 7 0 R /F2 8 0 R /F3 9 0 R /F4 10 0 R >> >> >>",
      StreamObject("BT /F1 12 Tf (a) Tj"),
      StreamObject("/F2 12 Tf (b) Tj"),
      StreamObject("/F3 12 Tf (c) Tj ET"),
      Font("Helvetica"), Font("Courier"), Font("Times-Roman"), Font("Symbol"),
  }));
  ASSERT_TRUE(pdf.doc());
  ASSERT_TRUE(RemoveUnusedObjects(pdf.doc()));
  for (FX_DWORD objnum : {4, 5, 6, 7, 8, 9})
    EXPECT_TRUE(Exists(pdf.doc(), objnum)) << objnum;
  EXPECT_FALSE(Exists(pdf.doc(), 10));
  EXPECT_FALSE(pdf.doc()->GetPage(0)->GetDict("Resources")->GetDict("Font")->KeyExist("F4"));
}

TEST(Prune, AResourceDictionaryPruningEmptiesGoesWithItsKey) {
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font 5 0 R "
      "/ProcSet [/PDF] >> >>",
      StreamObject("0 0 5 5 re f"),
      "<< /F7 6 0 R >>",
      Font("Helvetica"),
  }));
  ASSERT_TRUE(pdf.doc());
  RemoveUnusedObjects(pdf.doc());
  EXPECT_FALSE(Exists(pdf.doc(), 6));
  EXPECT_FALSE(Exists(pdf.doc(), 5));
  EXPECT_FALSE(pdf.doc()->GetPage(0)->GetDict("Resources")->KeyExist("Font"));
}

TEST(Prune, IdenticalFontFilesAndImagesShareOneObject) {
  // Two fonts over identical embedded files 8 and 11, two identical images 12 and 13.
  const std::string file = StreamObject("not really a font program", " /Length1 25");
  const std::string image = StreamObject("\x10\x20\x30\x40", " /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                         "/ColorSpace /DeviceGray /BitsPerComponent 8");
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      "/F2 6 0 R >> /XObject << /Im1 12 0 R /Im2 13 0 R >> >> >>",
      StreamObject("BT /F1 12 Tf (a) Tj /F2 12 Tf (b) Tj ET q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 20 0 cm /Im2 Do Q"),
      Font("AAAAAA+Gentium", " /FontDescriptor 7 0 R"),
      Font("BBBBBB+Gentium", " /FontDescriptor 9 0 R"),
      "<< /Type /FontDescriptor /FontName /AAAAAA+Gentium /Flags 32 /FontFile 8 0 R >>",
      file,
      "<< /Type /FontDescriptor /FontName /BBBBBB+Gentium /Flags 32 /FontFile 11 0 R >>",
      "<< /Unused true >>",
      file,
      image,
      image,
  }));
  ASSERT_TRUE(pdf.doc());
  RemoveUnusedObjects(pdf.doc());
  EXPECT_EQ(RefAt(Dict(pdf.doc(), 9), "FontFile"), 8u);
  EXPECT_TRUE(Exists(pdf.doc(), 8));
  EXPECT_FALSE(Exists(pdf.doc(), 11));
  CPDF_Dictionary* pImages = pdf.doc()->GetPage(0)->GetDict("Resources")->GetDict("XObject");
  EXPECT_EQ(RefAt(pImages, "Im1"), 12u);
  EXPECT_EQ(RefAt(pImages, "Im2"), 12u);
  EXPECT_FALSE(Exists(pdf.doc(), 13));
  // Unreachable: deleted.
  EXPECT_FALSE(Exists(pdf.doc(), 10));
}

TEST(Prune, EmptyContainersDanglingEntriesAndOrphanPopups) {
  // The catalog holds an empty indirect array 5; the page's note 6 was deleted and its pop-up 7
  // stays behind; the content's length is the indirect number 8.
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R /Kept [1] >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Annots [6 0 R 7 0 R 9 0 R] >>",
      "<< /Length 8 0 R >>\nstream\n0 0 5 5 re f\nendstream",
      "[]",
      "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Popup 7 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [0 0 5 5] /Parent 6 0 R >>",
      "12",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (u) >> >>",
  }));
  ASSERT_TRUE(pdf.doc());
  pdf.doc()->DeleteIndirectObject(6);
  RemoveUnusedObjects(pdf.doc());
  CPDF_Dictionary* pRoot = pdf.doc()->GetRoot();
  EXPECT_FALSE(pRoot->KeyExist("Extra"));
  EXPECT_FALSE(Exists(pdf.doc(), 5));
  EXPECT_TRUE(pRoot->KeyExist("Kept"));
  EXPECT_EQ(Refs(pdf.doc()->GetPage(0)->GetArray("Annots")), (std::vector<FX_DWORD>{9}));
  EXPECT_FALSE(Exists(pdf.doc(), 7));
  EXPECT_FALSE(Exists(pdf.doc(), 8));
  EXPECT_EQ(Data(pdf.doc()->GetIndirectObject(4)->AsStream()), "0 0 5 5 re f");
}

TEST(Prune, DictionariesThatReferToThemselvesStay) {
  // The catalog names itself (followed by a stray "0 R", as a damaged file had it); the font 5
  // and the annotation 6 refer to themselves too. All are reached, so all stay.
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R /X 1 0 R 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
      "/Annots [6 0 R] >>",
      StreamObject("BT /F1 12 Tf (a) Tj ET"),
      Font("Helvetica", " /Self 5 0 R"),
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /Me 6 0 R /A << /S /URI /URI (u) >> >>",
  }));
  ASSERT_TRUE(pdf.doc());
  RemoveUnusedObjects(pdf.doc());
  for (FX_DWORD kept : {1u, 2u, 3u, 4u, 5u, 6u})
    EXPECT_TRUE(Exists(pdf.doc(), kept)) << kept;
  EXPECT_EQ(pdf.doc()->GetPageCount(), 1);
  EXPECT_EQ(RefAt(pdf.doc()->GetRoot(), "X"), 1u);
}

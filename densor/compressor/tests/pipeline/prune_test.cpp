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
  CPDF_Dictionary* pResources = DictAt(pdf.doc()->GetPage(0), {"Resources"});
  ASSERT_NE(pResources, nullptr);
  CPDF_Dictionary* pFonts = DictAt(pResources, {"Font"});
  ASSERT_NE(pFonts, nullptr);
  EXPECT_TRUE(Exists(pdf.doc(), 5));
  EXPECT_FALSE(Exists(pdf.doc(), 6));
  EXPECT_FALSE(pFonts->KeyExist("F2"));
  // Font 7 stays, and stays listed here too: page 4 uses it.
  EXPECT_TRUE(Exists(pdf.doc(), 7));
  EXPECT_EQ(RefAt(pFonts, "F9"), 7u);
  EXPECT_TRUE(Exists(pdf.doc(), 11));
  // The form nobody draws goes, with what only it used; the key left without a value goes too.
  EXPECT_FALSE(Exists(pdf.doc(), 12));
  EXPECT_FALSE(Exists(pdf.doc(), 14));
  CPDF_Dictionary* pForms = DictAt(pResources, {"XObject"});
  ASSERT_NE(pForms, nullptr);
  EXPECT_FALSE(pForms->KeyExist("Fm2"));
  CPDF_Dictionary* pState = DictAt(pResources, {"ExtGState", "GS1"});
  ASSERT_NE(pState, nullptr);
  CPDF_Array* pDash = pState->GetArray("D");
  ASSERT_NE(pDash, nullptr);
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
  CPDF_Dictionary* pFonts = DictAt(pdf.doc()->GetPage(0), {"Resources", "Font"});
  ASSERT_NE(pFonts, nullptr);
  EXPECT_FALSE(pFonts->KeyExist("F4"));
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
  CPDF_Dictionary* pResources = DictAt(pdf.doc()->GetPage(0), {"Resources"});
  ASSERT_NE(pResources, nullptr);
  EXPECT_FALSE(pResources->KeyExist("Font"));
}

TEST(Prune, IdenticalFontFilesAndImagesShareOneObject) {
  // Two fonts over identical embedded files 8 and 11, three identical images 12, 13 and 14, the
  // last with its dictionary's keys in another order.
  const std::string file = StreamObject("not really a font program", " /Length1 25");
  const std::string image = StreamObject("\x10\x20\x30\x40", " /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                         "/ColorSpace /DeviceGray /BitsPerComponent 8");
  const std::string reordered = "<< /BitsPerComponent 8 /ColorSpace /DeviceGray /Height 2 /Width 2 /Subtype /Image "
                                "/Type /XObject /Length 4 >>\nstream\n\x10\x20\x30\x40\nendstream";
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      "/F2 6 0 R >> /XObject << /Im1 12 0 R /Im2 13 0 R /Im3 14 0 R >> >> >>",
      StreamObject("BT /F1 12 Tf (a) Tj /F2 12 Tf (b) Tj ET q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 20 0 cm /Im2 Do Q "
                   "q 10 0 0 10 40 0 cm /Im3 Do Q"),
      Font("AAAAAA+Gentium", " /FontDescriptor 7 0 R"),
      Font("BBBBBB+Gentium", " /FontDescriptor 9 0 R"),
      "<< /Type /FontDescriptor /FontName /AAAAAA+Gentium /Flags 32 /FontFile 8 0 R >>",
      file,
      "<< /Type /FontDescriptor /FontName /BBBBBB+Gentium /Flags 32 /FontFile 11 0 R >>",
      "<< /Unused true >>",
      file,
      image,
      image,
      reordered,
  }));
  ASSERT_TRUE(pdf.doc());
  RemoveUnusedObjects(pdf.doc());
  EXPECT_EQ(RefAt(Dict(pdf.doc(), 9), "FontFile"), 8u);
  EXPECT_TRUE(Exists(pdf.doc(), 8));
  EXPECT_FALSE(Exists(pdf.doc(), 11));
  CPDF_Dictionary* pImages = DictAt(pdf.doc()->GetPage(0), {"Resources", "XObject"});
  ASSERT_NE(pImages, nullptr);
  EXPECT_EQ(RefAt(pImages, "Im1"), 12u);
  EXPECT_EQ(RefAt(pImages, "Im2"), 12u);
  EXPECT_EQ(RefAt(pImages, "Im3"), 12u);
  EXPECT_FALSE(Exists(pdf.doc(), 13));
  EXPECT_FALSE(Exists(pdf.doc(), 14));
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

// Content finds names through its own resources and then through those of what draws it (a form
// without /Resources, or with only some, takes the rest from the page, which may inherit them from
// the page tree); every such content is scanned, so nothing it names goes. Objects: 1 catalog, 2
// page tree, 3 the page, 4 its content, 5 what it draws, 6 an image it uses, 7 an image nothing
// names, 8 a font it uses, then the case's own.
TEST(Prune, NamesFoundThroughWhatDrawsThemStay) {
  auto image = [](const char* grey) {
    return StreamObject(grey, " /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8");
  };
  const std::string form = " /Type /XObject /Subtype /Form /BBox [0 0 10 10]";
  const std::string drawsBoth = "/Im1 Do BT /F1 9 Tf (a) Tj ET";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R";
  const std::string tree = "<< /Type /Pages /Kids [3 0 R] /Count 1";
  const std::string pageNames = "/XObject << /Fx1 5 0 R /Im1 6 0 R /ImX 7 0 R >> /Font << /F1 8 0 R >>";
  struct Case {
    const char* name;
    std::string tree, page, content, drawn;
    std::vector<std::string> more;  // from object 9
    std::vector<FX_DWORD> kept;
  } cases[] = {
      {"a form without resources, the page's inherited", tree + " /Resources << " + pageNames + " >> >>",
       page + " >>", "/Fx1 Do", StreamObject(drawsBoth, form), {}, {5, 6, 8}},
      {"a form with some resources of its own",
       tree + " /Resources << /XObject << /Fx1 5 0 R /ImX 7 0 R >> /Font << /F1 8 0 R >> >> >>", page + " >>",
       "/Fx1 Do", StreamObject(drawsBoth, form + " /Resources << /XObject << /Im1 6 0 R >> >>"), {}, {5, 6, 8}},
      {"a form drawing a form without resources", tree + " >>",
       page + " /Resources << " + pageNames + " >> >>",
       "/Fx1 Do", StreamObject("/Fx2 Do", form + " /Resources << /XObject << /Fx2 9 0 R >> >>"),
       {StreamObject(drawsBoth, form)}, {5, 6, 8, 9}},
      {"a page without /Type", tree + " >>",
       "<< /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 8 0 R /F2 5 0 R >> "
       "/XObject << /Im1 6 0 R /ImX 7 0 R >> >> >>",
       "BT /F1 12 Tf (a) Tj ET /Im1 Do", Font("Courier"), {}, {6, 8}},
      {"a tiling pattern and a Type 3 glyph without resources", tree + " >>",
       page + " /Resources << /Pattern << /P1 5 0 R >> /Font << /T3 9 0 R /F1 8 0 R >> /XObject << /Im1 6 0 R "
              "/ImX 7 0 R /Im2 11 0 R >> >> >>",
       "/Pattern cs /P1 scn 0 0 50 50 re f BT /T3 10 Tf (A) Tj ET",
       StreamObject(drawsBoth, " /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                               "/YStep 10"),
       {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /FirstChar 65 /LastChar 65 "
        "/Widths [1] /Encoding << /Differences [65 /a] >> /CharProcs << /a 10 0 R >> >>",
        StreamObject("1 0 d0 /Im2 Do"), image("c")},
       {5, 6, 8, 9, 10, 11}},
      {"a soft-mask group without resources", tree + " >>",
       page + " /Resources << /ExtGState << /GS1 << /SMask << /S /Luminosity /G 5 0 R >> >> >> " + pageNames + " >> >>",
       "/GS1 gs 0 0 50 50 re f", StreamObject(drawsBoth, form + " /Group << /S /Transparency /CS /DeviceGray >>"), {},
       {5, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", c.tree, c.page, StreamObject(c.content),
                                        c.drawn, image("a"), image("b"), Font("Helvetica")};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    LoadedPdf pdf(AssemblePdf(objects));
    ASSERT_TRUE(pdf.doc());
    ASSERT_EQ(pdf.doc()->GetPageCount(), 1);
    ASSERT_TRUE(RemoveUnusedObjects(pdf.doc()));
    for (FX_DWORD objnum : c.kept)
      EXPECT_TRUE(Exists(pdf.doc(), objnum)) << objnum;
    // Pruning still works: the image that nothing names goes.
    EXPECT_FALSE(Exists(pdf.doc(), 7));
  }
}

// What cannot be scanned keeps everything it may use: content whose data does not decode, and a
// form that no scanned content draws (an icon kept elsewhere) over the page's own resources.
TEST(Prune, WhatCannotBeScannedKeepsWhatItMayUse) {
  const std::string fonts = "<< /Font << /F1 5 0 R /F2 6 0 R >> >>";
  {
    LoadedPdf pdf(pages_test::OnePagePdf("", fonts, {Font("Helvetica"), Font("Courier")}));
    ASSERT_TRUE(pdf.doc());
    // The page's content: flate-coded data that does not inflate.
    CPDF_Stream* pContent = pdf.doc()->GetIndirectObject(4)->AsStream();
    ASSERT_NE(pContent, nullptr);
    pContent->SetData(reinterpret_cast<FX_LPCBYTE>("not deflated"), 12, FALSE, FALSE);
    pContent->GetDict()->SetAtName("Filter", "FlateDecode");
    ASSERT_TRUE(RemoveUnusedObjects(pdf.doc()));
    EXPECT_TRUE(Exists(pdf.doc(), 5));
    EXPECT_TRUE(Exists(pdf.doc(), 6));
  }
  {
    LoadedPdf pdf(tolmark::test::AssemblePdf({
        "<< /Type /Catalog /Pages 2 0 R /Icon 7 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources 8 0 R >>",
        StreamObject("BT /F1 12 Tf (a) Tj ET"),
        Font("Helvetica"), Font("Courier"),
        StreamObject("BT /F2 12 Tf (b) Tj ET", " /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 8 0 R"),
        fonts,
    }));
    ASSERT_TRUE(pdf.doc());
    ASSERT_TRUE(RemoveUnusedObjects(pdf.doc()));
    EXPECT_TRUE(Exists(pdf.doc(), 6));
    EXPECT_EQ(RefAt(DictAt(Dict(pdf.doc(), 8), {"Font"}), "F2"), 6u);
  }
}

// After pruning every page is scanned again: a page one of whose names no longer resolves (here an
// entry taken out by hand, as a faulty pass would) gets back what was taken out of its resources;
// the other page keeps its pruning.
TEST(Prune, APageThatLostANameGetsItsResourcesBack) {
  LoadedPdf pdf(AssemblePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R /Resources << /Font << /F1 7 0 R "
      "/F2 8 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R /Resources << /Font << /F1 7 0 R "
      "/F3 9 0 R >> >> >>",
      StreamObject("BT /F1 12 Tf (a) Tj ET"),
      StreamObject("BT /F1 12 Tf (b) Tj ET"),
      Font("Helvetica"), Font("Courier"), Font("Symbol"),
  }));
  ASSERT_TRUE(pdf.doc());
  CPDF_Dictionary* pFirst = DictAt(pdf.doc()->GetPage(0), {"Resources", "Font"});
  CPDF_Dictionary* pSecond = DictAt(pdf.doc()->GetPage(1), {"Resources", "Font"});
  ASSERT_NE(pFirst, nullptr);
  ASSERT_NE(pSecond, nullptr);
  CPDE_ResourcePruner pruner(pdf.doc());
  CPDE_NumberSet visited;
  pruner.Prune(visited);
  EXPECT_FALSE(pFirst->KeyExist("F2"));
  EXPECT_FALSE(pSecond->KeyExist("F3"));
  EXPECT_EQ(pruner.RestoreUnresolved(), 0);
  ASSERT_TRUE(pruner.Detach(pFirst, "F1"));
  EXPECT_EQ(pruner.RestoreUnresolved(), 1);
  EXPECT_EQ(RefAt(pFirst, "F1"), 7u);
  EXPECT_EQ(RefAt(pFirst, "F2"), 8u);
  EXPECT_FALSE(pSecond->KeyExist("F3"));
}

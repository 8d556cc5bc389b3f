// The page and render modules and a document's use-counted caches.
#include <gtest/gtest.h>

#include <cstring>

#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "densor_modules.h"
#include "fxcodec/fx_codec.h"
#include "graphics/fx_dib.h"

namespace {

class PageModules : public ::testing::Test {
 protected:
  void SetUp() override { m_pRegistry = tolmark::test::SetUpModules(); }
  void TearDown() override { tolmark::test::TearDownModules(m_pRegistry); }
  CFX_CodecRegistry* m_pRegistry = nullptr;
};

// A font file stream: "Length1" + "Length2" tell the decoded size.
CPDF_Stream* FontFile(CPDF_Document* pDoc, const char* text) {
  size_t size = std::strlen(text);
  FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(size));
  std::memcpy(data, text, size);
  CPDF_Dictionary* pDict = new CPDF_Dictionary;
  pDict->SetAtInteger("Length1", 3);
  pDict->SetAtInteger("Length2", static_cast<int>(size) - 3);
  CPDF_Stream* pStream = new CPDF_Stream(data, static_cast<FX_DWORD>(size), pDict);
  pDoc->AddIndirectObject(pStream);
  return pStream;
}

}  // namespace

TEST_F(PageModules, DocumentsGetTheirCachesFromTheModules) {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  EXPECT_EQ(pManager->GetRenderModule()->GetOptions()[0], 0);
  EXPECT_EQ(pManager->GetRenderModule()->GetOptions()[1], 100);
  for (int family : {0, 4, 10, 12})
    EXPECT_EQ(pManager->GetPageModule()->GetStockColorSpace(family), nullptr) << family;
  for (int family : {1, 2, 3, 11})
    EXPECT_EQ(pManager->GetPageModule()->GetStockColorSpace(family)->GetFamily(), family) << family;
  CPDF_Document doc(nullptr);
  ASSERT_NE(doc.GetPageData(), nullptr);
  EXPECT_EQ(doc.GetPageData()->GetDocument(), &doc);
  ASSERT_NE(doc.GetRenderData(), nullptr);
  EXPECT_EQ(doc.GetRenderData()->GetDocument(), &doc);
  EXPECT_NE(doc.GetRenderData()->GetFontCache(), nullptr);
  // Clearing without release keeps the glyph caches; null render data is ignored.
  pManager->GetRenderModule()->ClearDocData(doc.GetRenderData());
  EXPECT_NE(doc.GetRenderData()->GetFontCache(), nullptr);
  pManager->GetRenderModule()->ClearDocData(nullptr);
  pManager->GetRenderModule()->DestroyDocData(nullptr);
  CPDF_PageRenderCache* pCache = pManager->GetRenderModule()->CreatePageCache(nullptr);
  ASSERT_NE(pCache, nullptr);
  pManager->GetRenderModule()->DestroyPageCache(pCache);
}

// The use counts are seen through the data: the test rewrites the stream between requests, so an
// entry that stayed in the cache gives the old bytes and one that went gives the new ones. The
// stream is hex-coded, so that a cached file holds a decoded copy of its own.
TEST_F(PageModules, FontFilesAreSharedAndCounted) {
  CPDF_Document doc(nullptr);
  CPDF_Stream* pFile = FontFile(&doc, "version 1");
  CPDF_DocPageData* pData = doc.GetPageData();
  auto rewrite = [&](const std::string& text) {
    std::string hex;
    for (unsigned char c : text)
      hex += "0123456789ABCDEF"[c >> 4] + std::string(1, "0123456789ABCDEF"[c & 15]);
    pFile->SetData(hex.data(), static_cast<FX_DWORD>(hex.size()), TRUE, FALSE);
    pFile->GetDict()->SetAtName("Filter", "ASCIIHexDecode");
  };
  auto load = [&]() -> std::string {
    CPDF_StreamAccessor* pAcc = doc.LoadFontFile(pFile);
    return pAcc ? std::string(reinterpret_cast<const char*>(pAcc->GetData()), pAcc->GetSize()) : "(none)";
  };
  rewrite("version 1");

  CPDF_StreamAccessor* pAcc = doc.LoadFontFile(pFile);  // 2 uses: the cache and this caller
  ASSERT_NE(pAcc, nullptr);
  EXPECT_EQ(doc.LoadFontFile(pFile), pAcc);  // 3
  EXPECT_EQ(load(), "version 1");           // 4
  rewrite("version 2");
  pData->ReleaseFontFile(pFile);  // 3
  pData->ReleaseFontFile(pFile);  // 2: still in use ...
  pData->Clear(FALSE);            // ... so a clear keeps it
  EXPECT_EQ(load(), "version 1");  // 3
  pData->ReleaseFontFile(pFile);  // 2
  pData->ReleaseFontFile(pFile);  // 1: held by the cache alone ...
  pData->Clear(FALSE);            // ... which a clear removes
  EXPECT_EQ(load(), "version 2");  // a new entry: 2
  rewrite("version 3");
  pData->ReleaseFontFile(pFile);  // 1
  EXPECT_EQ(load(), "version 2");  // 2: still cached
  pData->ReleaseFontFile(pFile);  // 1
  pData->ReleaseFontFile(pFile);  // 0: freed at once, without a clear
  EXPECT_EQ(load(), "version 3");  // 2
  // The force flag removes it whatever its count; a stream never cached is ignored.
  rewrite("version 4");
  pData->ReleaseFontFile(pFile, TRUE);
  EXPECT_EQ(load(), "version 4");
  pData->ReleaseFontFile(FontFile(&doc, "other"), FALSE);
  pData->ReleaseFontFile(nullptr);
  EXPECT_EQ(doc.LoadFontFile(nullptr), nullptr);
  // A file still in use survives a clear without force, and the document's end releases it.
  pData->Clear(FALSE);
  EXPECT_NE(doc.LoadFontFile(pFile), nullptr);
  pData->ReleaseIccProfile(nullptr, nullptr);
  pData->ReleaseIccProfile(pFile, nullptr);
}

TEST_F(PageModules, AFontFileThatCannotBeDecodedLeavesNoEntry) {
  CPDF_Document doc(nullptr);
  CPDF_Stream* pFile = FontFile(&doc, "not flate data");
  pFile->GetDict()->SetAtName("Filter", "FlateDecode");
  EXPECT_EQ(doc.LoadFontFile(pFile), nullptr);
  pFile->GetDict()->RemoveAt("Filter");
  EXPECT_NE(doc.LoadFontFile(pFile), nullptr);
}

// The Type 3 glyph cache: shared and counted per font dictionary (a font made again from it finds
// the glyphs kept), glyphs found by code, matrix and quarter-pixel position, and dropped by a
// clear once no drawer holds the cache.
TEST_F(PageModules, Type3GlyphCachesAreKeptPerFontDictionary) {
  CPDF_Document doc(nullptr);
  CPDF_Dictionary* pDict = new CPDF_Dictionary;
  pDict->SetAtName("Type", "Font");
  pDict->SetAtName("Subtype", "Type3");
  doc.AddIndirectObject(pDict);
  CPDF_Font* pFont = doc.LoadFont(pDict);
  ASSERT_NE(pFont, nullptr);
  ASSERT_EQ(pFont->GetFontType(), PDFFONT_TYPE3);
  auto* pType3 = static_cast<CPDF_Type3Font*>(pFont);
  CPDF_DocRenderData* pData = doc.GetRenderData();
  CPDF_Type3Cache* pCache = pData->GetCachedType3(pType3);
  ASSERT_NE(pCache, nullptr);
  const FX_FLOAT m[4] = {12, 0, 0, -12};
  const FX_FLOAT other[4] = {12, 0, 0, -13};
  CFX_Bitmap* pMask = new CFX_Bitmap;
  ASSERT_TRUE(pMask->Create(5, 7, FXDIB_8bppMask));
  const CPDF_Type3Cache::Glyph* pKept = pCache->Keep('a', m, 1, 2, pMask, -1, -6);
  ASSERT_NE(pKept, nullptr);
  EXPECT_EQ(pKept->m_pBitmap, pMask);
  EXPECT_EQ(pCache->Keep('b', m, 1, 2, nullptr, 0, 0)->m_pBitmap, nullptr);  // a glyph that covers nothing
  EXPECT_EQ(pCache->Find('a', m, 1, 2), pKept);
  EXPECT_EQ(pCache->Find('a', m, 0, 2), nullptr);
  EXPECT_EQ(pCache->Find('a', other, 1, 2), nullptr);
  EXPECT_EQ(pCache->Find('c', m, 1, 2), nullptr);
  // A second drawer shares it; while either holds it a clear keeps it.
  EXPECT_EQ(pData->GetCachedType3(pType3), pCache);
  pData->ReleaseCachedType3(pType3);
  pData->Clear(FALSE);
  EXPECT_EQ(pData->GetCachedType3(pType3)->Find('a', m, 1, 2), pKept);
  pData->ReleaseCachedType3(pType3);
  pData->ReleaseCachedType3(pType3);
  // Held by the document alone: a clear drops it, and the next drawer starts empty.
  pData->Clear(FALSE);
  CPDF_Type3Cache* pFresh = pData->GetCachedType3(pType3);
  ASSERT_NE(pFresh, nullptr);
  EXPECT_EQ(pFresh->Find('a', m, 1, 2), nullptr);
  pData->ReleaseCachedType3(pType3);
  doc.GetPageData()->ReleaseFont(pDict);
}

// Type 3 fonts whose glyphs draw with other Type 3 fonts: a document closed while its fonts are
// still in use frees them in whatever order its cache holds them, and no glyph of a font freed
// late may reach a font freed before it (the sanitizer build sees any such access).
TEST_F(PageModules, NestedType3FontsFreeInAnyOrder) {
  for (int round = 0; round < 4; ++round) {
    CPDF_Document doc(nullptr);
    auto type3 = [&doc](const char* proc, CPDF_Dictionary* pResources) {
      CPDF_Dictionary* pDict = new CPDF_Dictionary;
      pDict->SetAtName("Type", "Font");
      pDict->SetAtName("Subtype", "Type3");
      CPDF_Array* pDiffs = new CPDF_Array;
      pDiffs->AddInteger('x');
      pDiffs->AddName("x");
      CPDF_Dictionary* pEncoding = new CPDF_Dictionary;
      pEncoding->SetAt("Differences", pDiffs);
      pDict->SetAt("Encoding", pEncoding);
      size_t size = std::strlen(proc);
      FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(size));
      std::memcpy(data, proc, size);
      CPDF_Stream* pProc = new CPDF_Stream(data, static_cast<FX_DWORD>(size), new CPDF_Dictionary);
      doc.AddIndirectObject(pProc);
      CPDF_Dictionary* pProcs = new CPDF_Dictionary;
      pProcs->SetAtReference("x", &doc, pProc->GetObjNum());
      pDict->SetAt("CharProcs", pProcs);
      if (pResources)
        pDict->SetAt("Resources", pResources);
      doc.AddIndirectObject(pDict);
      return pDict;
    };
    for (int pair = 0; pair < 8; ++pair) {
      CPDF_Dictionary* pInner = type3("1000 0 0 0 1000 1000 d1 0 0 900 900 re f", nullptr);
      CPDF_Dictionary* pFonts = new CPDF_Dictionary;
      pFonts->SetAtReference("In", &doc, pInner->GetObjNum());
      CPDF_Dictionary* pResources = new CPDF_Dictionary;
      pResources->SetAt("Font", pFonts);
      CPDF_Dictionary* pOuter = type3("1000 0 d0 BT /In 500 Tf (x) Tj ET", pResources);
      // Both fonts stay in use (as by pages still open) and the outer glyph holds the inner font.
      auto* pFont = static_cast<CPDF_Type3Font*>(doc.LoadFont(pOuter));
      ASSERT_NE(pFont, nullptr);
      ASSERT_NE(pFont->LoadChar('x'), nullptr);
      ASSERT_NE(doc.LoadFont(pInner), nullptr);
    }
  }
}

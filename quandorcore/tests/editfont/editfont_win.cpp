// Fonts for typed text under Windows: IQndCore_Document::LoadFont takes an installed face through
// GDI, text typed in it is written as a composite font embedded as a subset of its glyphs with a
// ToUnicode map, and a text page of the saved file reads the typed text back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "qndcore/QndCore.h"
#include "test_paths.h"

namespace {

class Env : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(PDF_LoadSDK()); }
  void TearDown() override { PDF_UnLoadSDK(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

std::wstring TempFile(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + name;
}

IQndCore_Font* Load(IQndCore_Document* doc, const wchar_t* face, int charset) {
  LOGFONTW lf = {};
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = static_cast<BYTE>(charset);
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return doc->LoadFont(&lf, 0, 1);
}

TEST(EditFont, InstalledFaceTypedSavedAndReadBack) {
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_TRUE(doc->CreateNew(300, 200, 1));
  IQndCore_Font* font = Load(doc, L"DejaVu Sans", ANSI_CHARSET);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->HasGlyph('W'));
  EXPECT_TRUE(font->HasGlyph(0x00C5));
  EXPECT_FALSE(font->HasGlyph(0x4E2D));
  EXPECT_FALSE(font->IsBold());
  // One font per face: asking again gives the same one.
  EXPECT_EQ(Load(doc, L"DejaVu Sans", ANSI_CHARSET), font);
  IQndCore_Page* page = doc->GetPage(0);
  ASSERT_TRUE(page->Parse());
  IQndCore_StructAnalyser* analyser = DERIR_CreateLogicalStructAnalyser();
  ASSERT_TRUE(analyser->Analyse(page));
  IQndCore_Paragraph* p = analyser->AddParagraph(20, 150, 20, 14);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->InsertText(0, font, 14, 0xFF000000, L"Wine \x00C5ngstr\x00F6m", 0, 0, 0, nullptr));
  ASSERT_TRUE(page->GenerateContent());
  std::wstring path = TempFile(L"qnd-editfont.pdf");
  IQndCore_Creator* creator = DERIR_NewCreator();
  ASSERT_TRUE(creator->Attach(doc, 0));
  ASSERT_TRUE(creator->SaveAs(path.c_str(), nullptr, nullptr));
  creator->Release();
  analyser->Release();
  page->Release();
  doc->Close(0);
  DERIR_ReleaseDocument(doc);

  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    fclose(f);
  }
  EXPECT_NE(bytes.find("/CIDFontType2"), std::string::npos);
  EXPECT_NE(bytes.find("+DejaVuSans"), std::string::npos);
  EXPECT_NE(bytes.find("/ToUnicode"), std::string::npos);
  // The subset, not the face: DejaVu Sans alone is over 700 KB.
  EXPECT_LT(bytes.size(), 40000u);

  IQndCore_Document* back = DERIR_NewDocument();
  ASSERT_EQ(back->Load(path.c_str(), 0), QNDCORE_LOAD_OK);
  IQndCore_Page* backPage = back->GetPage(0);
  IQndCore_TextPage* text = backPage->GetTextPage();
  ASSERT_TRUE(text->Load());
  EXPECT_EQ(std::wstring(text->GetText(0, text->CountChars())), L"Wine \x00C5ngstr\x00F6m");
  text->Release();
  backPage->Release();
  back->Close(0);
  DERIR_ReleaseDocument(back);
  DeleteFileW(path.c_str());
}

TEST(EditFont, FaceWithoutTheCharacterIsNoChoiceForIt) {
  IQndCore_Document* doc = DERIR_NewDocument();
  ASSERT_TRUE(doc->CreateNew(300, 200, 1));
  IQndCore_Font* font = Load(doc, L"DejaVu Sans", ANSI_CHARSET);
  ASSERT_NE(font, nullptr);
  IQndCore_Page* page = doc->GetPage(0);
  page->Parse();
  IQndCore_StructAnalyser* analyser = DERIR_CreateLogicalStructAnalyser();
  analyser->Analyse(page);
  IQndCore_Paragraph* p = analyser->AddParagraph(20, 150, 20, 14);
  // A character the face cannot show is refused with the rest of the text.
  EXPECT_FALSE(p->InsertText(0, font, 14, 0xFF000000, L"ab\x4E2D", 0, 0, 0, nullptr));
  EXPECT_EQ(p->GetCharCount(), 1);
  analyser->Release();
  page->Release();
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
}

}  // namespace

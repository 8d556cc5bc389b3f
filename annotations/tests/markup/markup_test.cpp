// Text selection and text markup in a started application, driven with real mouse and keyboard
// input (SendInput): dragging with the "SelectText" tool across lines and pages selects the words
// pdftotext places there, double clicks select a word, a line (Ctrl) and a paragraph (Shift), and
// Copy puts the text on the clipboard; each markup tool marks the words it is dragged over, saved
// and read back by qpdf (QuadPoints over pdftotext's word boxes, defaults, unique names, dates) and
// drawn by pdftoppm and mutool; copy, cut, paste, delete and nudging with undo and redo, each step
// saved and read back; the defaults in the registry and colour and width changes; the eraser;
// a document that forbids annotating; and the screenshots of the markup menu, a highlighted page
// and the eraser at work.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "annotations/AnnotEditHandler.h"
#include "annotations/AnnotSettings.h"
#include "annotations/IQndEdt_AnnotHandler.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "annotations/IQndEdt_Tool.h"
#include "annotations/tests/support/AnnotTestSupport.h"
#include "annotations/tests/support/AnnotWindowTest.h"
#include "app/LanguageService.h"
#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_PageHandler.h"
#include "document/AnnotUndoActions.h"
#include "document/UndoManager.h"
#include "document/tests/support/ProgramWindows.h"
#include "document/tests/support/ViewTestSupport.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

CQuandorApp g_app;

using namespace annottest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("annotations_markup", name); }

// Defaults the tests find in the registry when the program starts.
void WriteDefaults() {
  HKEY key = nullptr;
  auto put = [&](const wchar_t* section, const wchar_t* name, DWORD value) {
    std::wstring path = std::wstring(apptest::ProfileKey()) + L"\\AnnotSetting\\" + section;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
      RegCloseKey(key);
    }
  };
  put(L"Highlight", L"Opacity", 5);        // half opaque
  put(L"Underline", L"BoderColor", 0xFF0000);  // blue
}

class Markup : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    WriteDefaults();
    StartProgram(1100, 900);
  }
  void TearDown() override {
    WindowTest::TearDown();
    // Colours chosen for a type last for the run: each test starts from the defaults.
    for (int type = 1; type <= 28; ++type) g_app.SetAnnotTypeValue(type, -1);
  }

  // Opens a copy of the fixture, at 100 %, with the first page at the top.
  CQuandorDoc* Open(const std::string& fixture, const std::string& copy) {
    return OpenCopy(Data(fixture), Data("out-" + copy));
  }
  POINT WordStart(const Word& w) { return Screen(w.page, w.xMin + 1.5f, (w.yMin + w.yMax) / 2); }
  POINT WordEnd(const Word& w) { return Screen(w.page, w.xMax - 1.5f, (w.yMin + w.yMax) / 2); }
  POINT WordMiddle(const Word& w) { return Screen(w.page, (w.xMin + w.xMax) / 2, (w.yMin + w.yMax) / 2); }
  size_t Find(const std::vector<Word>& words, int page, const std::string& text, int nth = 0) {
    for (size_t i = 0; i < words.size(); ++i)
      if (words[i].page == page && words[i].text == text && nth-- == 0) return i;
    ADD_FAILURE() << "no word " << text;
    return 0;
  }
  std::string Selected(int page) {
    CString text;
    view_->GetViewPage(page)->GetSelectedText(text);
    return Collapsed(doctest::Narrow(std::wstring(text.GetString())));
  }
  // Saves the document over its file and reads its annotations back.
  std::map<std::string, std::string> SaveAndRead() {
    EXPECT_EQ(doc_->Save(), 1);
    std::map<std::string, std::string> facts = Facts(path_, true);
    EXPECT_EQ(facts.count("check"), 0u) << facts["check"];
    return facts;
  }
  IQndCore_AnnotList* List(int page) { return view_->GetViewPage(page)->GetAnnotList(); }
  // The markup annotations of a page (pop-ups left out).
  std::vector<IQndCore_Annot*> Markups(int page) {
    std::vector<IQndCore_Annot*> found;
    IQndCore_AnnotList* list = List(page);
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (list->GetAnnot(i)->GetType() != 16) found.push_back(list->GetAnnot(i));
    return found;
  }
  void Tool(UINT command) { Command(command); }

};

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// QuadPoints (y upwards) cover the box (pdftotext's, y downwards on a page of height h) within
// the tolerance (points).
bool Covers(const std::vector<float>& quads, size_t first, const Word& a, const Word& b, float h, float tolerance) {
  if (quads.size() < first + 8) return false;
  float left = quads[first], right = quads[first + 2], top = quads[first + 1], bottom = quads[first + 5];
  return std::fabs(left - a.xMin) <= tolerance && std::fabs(right - b.xMax) <= tolerance &&
         std::fabs(top - (h - a.yMin)) <= tolerance && std::fabs(bottom - (h - a.yMax)) <= tolerance;
}

TEST_F(Markup, SelectTextDragAcrossLinesAndPagesClicksAndCopy) {
  ASSERT_NE(Open("paras.pdf", "select.pdf"), nullptr);
  std::vector<Word> words = Words(Data("paras.pdf"));
  Tool(ID_BAR_SELECT_TEXT);
  // From "second" on the first page over the page break to "with" on the second.
  size_t from = Find(words, 0, "second"), to = Find(words, 1, "with");
  Drag(WordStart(words[from]), WordEnd(words[to]), 12);
  size_t lastOfFirst = Find(words, 0, "page.");
  EXPECT_EQ(Selected(0), Joined(words, from, lastOfFirst));
  EXPECT_EQ(Selected(1), Joined(words, Find(words, 1, "The"), to));
  // Copy puts the selection of the page in hand (where the mouse was let go) on the clipboard.
  Command(ID_EDIT_COPY);
  EXPECT_EQ(Collapsed(doctest::Narrow(ClipboardText())), Joined(words, Find(words, 1, "The"), to));
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-text-selected-across-pages");

  // A double click selects the word; with Ctrl its line, with Shift its paragraph.
  size_t word = Find(words, 0, "paragraph");
  DoubleClick(WordMiddle(words[word]));
  EXPECT_EQ(Selected(0), "paragraph");
  Key(VK_CONTROL);
  DoubleClick(WordMiddle(words[word]));
  Key(VK_CONTROL, true);
  EXPECT_EQ(Selected(0), Joined(words, Find(words, 0, "A"), Find(words, 0, "here,")));
  Key(VK_SHIFT);
  DoubleClick(WordMiddle(words[word]));
  Key(VK_SHIFT, true);
  EXPECT_EQ(Selected(0), Joined(words, Find(words, 0, "A"), lastOfFirst));
  // A double click on empty paper selects nothing.
  DoubleClick(Screen(0, 350, 290));
  EXPECT_EQ(Selected(0), "");
}

// Drags a markup tool over the words from first to last.
struct MarkupCase {
  UINT command;
  const char* subtype;
  int page;
  const char* first;
  const char* last;
  int lines;  // quadrilaterals expected
};

TEST_F(Markup, EachMarkupToolMarksTheWordsItIsDraggedOver) {
  ASSERT_NE(Open("paras.pdf", "markup.pdf"), nullptr);
  std::vector<float> heights;
  std::vector<Word> words = Words(Data("paras.pdf"), &heights);
  const MarkupCase cases[] = {
      {12793, "/Highlight", 0, "mark", "the", 1},      {12794, "/Underline", 0, "page", "colour", 1},
      {12795, "/StrikeOut", 0, "second", "paragraph", 1}, {12798, "/Squiggly", 0, "below", "blank", 1},
      {12797, "/Caret", 0, "ends", "ends", 1},          {12793, "/Highlight", 1, "with", "more", 2},
  };
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.subtype);
    Tool(c.command);
    const Word& a = words[Find(words, c.page, c.first)];
    const Word& b = words[Find(words, c.page, c.last)];
    Drag(WordStart(a), WordEnd(b));
    Settle();
    if (std::strcmp(c.subtype, "/Highlight") == 0 && c.page == 0)
      tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-highlighted-page");
  }
  // A click without a drag makes nothing.
  Tool(12793);
  Click(WordMiddle(words[Find(words, 0, "words")]));
  EXPECT_EQ(Markups(0).size(), 5u);
  std::map<std::string, std::string> facts = SaveAndRead();
  std::set<std::string> names;
  std::regex date(R"(D:\d{14}[+-]\d\d'\d\d')");
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.subtype);
    std::vector<int> found = OfSubtype(facts, c.page, c.subtype);
    ASSERT_FALSE(found.empty());
    // The last of the kind on the page is this one.
    std::string k = std::to_string(c.page) + "." + std::to_string(found.back()) + ".";
    const Word& a = words[Find(words, c.page, c.first)];
    const Word& b = words[Find(words, c.page, c.last)];
    if (std::strcmp(c.subtype, "/Caret") != 0) {
      std::vector<float> quads = Floats(facts[k + "/QuadPoints"]);
      ASSERT_EQ(quads.size(), static_cast<size_t>(8 * c.lines));
      if (c.lines == 1) {
        EXPECT_TRUE(Covers(quads, 0, a, b, heights[c.page], 1.0f)) << facts[k + "/QuadPoints"];
      } else {
        // The first line from the first word, the second up to the last word.
        EXPECT_NEAR(quads[0], a.xMin, 1.0f);
        EXPECT_NEAR(quads[8 + 2], b.xMax, 1.0f);
        EXPECT_NEAR(quads[8 + 5], heights[c.page] - b.yMax, 1.0f);
      }
    } else {
      // The caret stands at the end of the word.
      std::vector<float> rect = Floats(facts[k + "/Rect"]);
      ASSERT_EQ(rect.size(), 4u);
      EXPECT_NEAR((rect[0] + rect[2]) / 2, b.xMax, 1.0f);
    }
    EXPECT_TRUE(names.insert(facts[k + "/NM"]).second) << "names are unique";
    EXPECT_FALSE(facts[k + "/NM"].empty());
    EXPECT_TRUE(std::regex_match(facts[k + "/CreationDate"], date)) << facts[k + "/CreationDate"];
    EXPECT_TRUE(std::regex_match(facts[k + "/M"], date)) << facts[k + "/M"];
    EXPECT_EQ(facts[k + "/F"], "4");
    EXPECT_EQ(facts[k + "/AP"], "{/N stream}");
    // Each has its pop-up, which names it as its parent.
    std::string popup = facts[k + "/Popup"];
    ASSERT_EQ(popup.compare(0, 6, "annot "), 0) << popup;
    EXPECT_EQ(facts[std::to_string(c.page) + "." + popup.substr(6) + "./Parent"], "annot " + std::to_string(found.back()));
  }
  // Colours and opacity from the defaults: the highlight half opaque (the registry), the underline
  // blue (the registry), the others their types' defaults.
  std::string h = "0." + std::to_string(OfSubtype(facts, 0, "/Highlight")[0]) + ".";
  EXPECT_EQ(facts[h + "/CA"], "0.5");
  EXPECT_EQ(Floats(facts[h + "/C"]), (std::vector<float>{1, 0.9333f, 0.2118f}));
  std::string u = "0." + std::to_string(OfSubtype(facts, 0, "/Underline")[0]) + ".";
  EXPECT_EQ(Floats(facts[u + "/C"]), (std::vector<float>{0, 0, 1}));
  std::string s = "0." + std::to_string(OfSubtype(facts, 0, "/StrikeOut")[0]) + ".";
  EXPECT_EQ(Floats(facts[s + "/C"]), (std::vector<float>{1, 0, 0}));

  // pdftoppm draws the highlight over its words (yellow multiplied into the paper around the
  // glyphs), and mutool draws the page as pdftoppm does.
  viewtest::Shot poppler, mupdf;
  ASSERT_TRUE(viewtest::Pdftoppm(path_, 1, 400, 300, &poppler));
  const Word& mark = words[Find(words, 0, "mark")];
  int yellow = 0;
  for (int x = static_cast<int>(mark.xMin); x < static_cast<int>(mark.xMax); ++x) {
    const uint8_t* p = poppler.At(x, static_cast<int>(mark.yMin) + 1);
    yellow += p[0] > 200 && p[1] > 200 && p[2] < 180;
  }
  EXPECT_GT(yellow, static_cast<int>(mark.xMax - mark.xMin) / 2);
  std::string ppm = path_ + ".mupdf.ppm";
  ASSERT_EQ(doctest::RunHostShell("mutool draw -q -w 400 -h 300 -o " + doctest::Quote(doctest::PosixPath(ppm)) + " " +
                                  doctest::Quote(doctest::PosixPath(path_)) + " 1")
                .status,
            0);
  {
    std::string data = tolmark::test::ReadFile(ppm);
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    in >> magic >> mupdf.width >> mupdf.height >> max;
    size_t bytes = static_cast<size_t>(mupdf.width) * mupdf.height * 3;
    ASSERT_GE(data.size(), bytes);
    mupdf.rgb.assign(data.end() - bytes, data.end());
  }
  viewtest::Difference d = viewtest::Compare(poppler, mupdf, 6);
  EXPECT_TRUE(d.WithinBounds()) << "worst " << d.worst << " at " << d.worstX << ", " << d.worstY;

  // Undo takes the last highlight and its pop-up away; redo brings them back.
  int before = List(1)->GetCount();
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(List(1)->GetCount(), before - 2);
  EXPECT_EQ(OfSubtype(SaveAndRead(), 1, "/Highlight").size(), 0u);
  Command(ID_EDIT_REDO);
  EXPECT_EQ(OfSubtype(SaveAndRead(), 1, "/Highlight").size(), 1u);
}

// The quadrilaterals of a page's first markup of the subtype, from a saved file.
std::vector<float> QuadsOf(const std::map<std::string, std::string>& facts, int page, const std::string& subtype,
                           int nth = 0) {
  std::vector<int> found = OfSubtype(facts, page, subtype);
  if (static_cast<int>(found.size()) <= nth) return {};
  auto it = facts.find(std::to_string(page) + "." + std::to_string(found[static_cast<size_t>(nth)]) + "./QuadPoints");
  return it == facts.end() ? std::vector<float>() : Floats(it->second);
}

TEST_F(Markup, CopyCutPasteDeleteAndNudgeWithUndoEachSavedAndReadBack) {
  ASSERT_NE(Open("paras.pdf", "edit.pdf"), nullptr);
  std::vector<Word> words = Words(Data("paras.pdf"));
  Tool(12793);
  const Word& mark = words[Find(words, 0, "mark")];
  Drag(WordStart(mark), WordEnd(words[Find(words, 0, "the")]));
  Tool(ID_BAR_HAND);
  // A click selects the highlight.
  Click(WordMiddle(mark));
  ASSERT_EQ(doc_->GetSelectionCount(), 1);
  std::vector<float> original = QuadsOf(SaveAndRead(), 0, "/Highlight");
  ASSERT_EQ(original.size(), 8u);

  // Copy, then Paste twice: 4 points right and 4 up, then 8 right and level (y upwards).
  Command(ID_EDIT_COPY);
  EXPECT_TRUE(IsClipboardFormatAvailable(CAnnotEditHandler::GetClipboardFormat()));
  Command(ID_EDIT_PASTE);
  Command(ID_EDIT_PASTE);
  std::map<std::string, std::string> facts = SaveAndRead();
  ASSERT_EQ(OfSubtype(facts, 0, "/Highlight").size(), 3u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Popup").size(), 3u) << "each paste brings the pop-up along";
  std::vector<float> first = QuadsOf(facts, 0, "/Highlight", 1), second = QuadsOf(facts, 0, "/Highlight", 2);
  ASSERT_EQ(first.size(), 8u);
  ASSERT_EQ(second.size(), 8u);
  EXPECT_NEAR(first[0] - original[0], 4, 0.01);
  EXPECT_NEAR(first[1] - original[1], 4, 0.01);
  EXPECT_NEAR(second[0] - original[0], 8, 0.01);
  EXPECT_NEAR(second[1] - original[1], 0, 0.01);
  // Undo takes the second paste away (one step for the paste), redo brings it back.
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(OfSubtype(SaveAndRead(), 0, "/Highlight").size(), 2u);
  Command(ID_EDIT_REDO);
  EXPECT_EQ(OfSubtype(SaveAndRead(), 0, "/Highlight").size(), 3u);

  // The arrow keys move the selected highlight (the last pasted) one point each, as one step
  // each, and mark the document modified.
  doc_->SetModifiedFlag(FALSE);
  ::SetFocus(view_->m_hWnd);
  for (int i = 0; i < 3; ++i) Tap(VK_RIGHT);
  Tap(VK_UP);
  EXPECT_TRUE(doc_->IsModified());
  std::vector<float> moved = QuadsOf(SaveAndRead(), 0, "/Highlight", 2);
  EXPECT_NEAR(moved[0] - second[0], 3, 0.01);
  EXPECT_NEAR(moved[1] - second[1], 1, 0.01);
  Command(ID_EDIT_UNDO);
  Command(ID_EDIT_UNDO);
  moved = QuadsOf(SaveAndRead(), 0, "/Highlight", 2);
  EXPECT_NEAR(moved[0] - second[0], 2, 0.01);
  EXPECT_NEAR(moved[1] - second[1], 0, 0.01);

  // Cut while another program holds the clipboard: nothing can be written, so nothing goes.
  std::atomic<int> held{0};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    held = OpenClipboard(nullptr) ? 1 : -1;
    while (!release) Sleep(10);
    if (held == 1) CloseClipboard();
  });
  while (held == 0) Sleep(10);
  ASSERT_EQ(held, 1);
  Command(ID_EDIT_CUT);
  release = true;
  holder.join();
  EXPECT_EQ(OfSubtype(SaveAndRead(), 0, "/Highlight").size(), 3u) << "a cut that could not copy deletes nothing";
  // Now the cut copies and deletes; a paste brings it back.
  Command(ID_EDIT_CUT);
  EXPECT_EQ(OfSubtype(SaveAndRead(), 0, "/Highlight").size(), 2u);
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(OfSubtype(SaveAndRead(), 0, "/Highlight").size(), 3u);

  // Delete removes the selection with its pop-up; undo puts both back, redo takes them again.
  ::SetFocus(view_->m_hWnd);
  Tap(VK_DELETE);
  facts = SaveAndRead();
  EXPECT_EQ(OfSubtype(facts, 0, "/Highlight").size(), 2u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Popup").size(), 2u);
  Command(ID_EDIT_UNDO);
  facts = SaveAndRead();
  EXPECT_EQ(OfSubtype(facts, 0, "/Highlight").size(), 3u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Popup").size(), 3u);
  Command(ID_EDIT_REDO);
  EXPECT_EQ(OfSubtype(SaveAndRead(), 0, "/Highlight").size(), 2u);

  // Clipboard data that does not parse pastes nothing and leaves no undo step.
  const char broken[] = "<Annots><Annot Type=\"10\" Rect=\"0 0";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(broken));
  std::memcpy(GlobalLock(block), broken, sizeof(broken));
  GlobalUnlock(block);
  SetClipboardData(CAnnotEditHandler::GetClipboardFormat(), block);
  CloseClipboard();
  int steps = doc_->GetUndoManager()->GetActionCount();
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(doc_->GetUndoManager()->GetActionCount(), steps);
  EXPECT_EQ(Markups(0).size(), 2u);
}

TEST_F(Markup, DefaultsComeFromTheRegistryAndChangesAreKeptUnderFixedNames) {
  ASSERT_NE(Open("ink.pdf", "defaults.pdf"), nullptr);
  IQndEdt_AppServices* hub = &g_app;
  CQndEdt_ViewPage* page = view_->GetViewPage(0);
  IQndCore_AnnotList* list = List(0);
  ASSERT_EQ(list->GetCount(), 2);
  IQndCore_Annot* line = list->GetAnnot(1);
  ASSERT_EQ(line->GetType(), 4);
  // A width change of a line: one undo step, and the line's default width in the settings, in a
  // section with the type's English name whatever the interface language.
  LoadLanguage(6);
  IQndEdt_AnnotHandler* handler = hub->FindAnnotHandlerByType(10);
  handler->SetBorderWidth(page, line, 5.7f);
  LoadLanguage(0);
  std::map<std::string, std::string> facts = SaveAndRead();
  EXPECT_EQ(facts["0.1./BS"], "{/W 5}");
  std::string reg = RegQuery(std::wstring(apptest::ProfileKey()) + L"\\AnnotSetting\\Line");
  EXPECT_NE(reg.find("BorderWith"), std::string::npos) << reg;
  EXPECT_NE(reg.find("0x5"), std::string::npos) << reg;
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(SaveAndRead()["0.1./BS"], "{/W 2}");
  // The highlight defaults read from the registry, as reg.exe shows them.
  reg = RegQuery(std::wstring(apptest::ProfileKey()) + L"\\AnnotSetting\\Highlight");
  EXPECT_NE(reg.find("Opacity"), std::string::npos) << reg;
  // A colour chosen for a highlight (from the task panel) is one undo step, and the next
  // highlight takes it.
  std::vector<Word> words = Words(path_);
  Tool(12793);
  Drag(WordStart(words[Find(words, 0, "An")]), WordEnd(words[Find(words, 0, "stroke")]));
  std::vector<IQndCore_Annot*> markups = Markups(0);
  ASSERT_EQ(markups.size(), 3u);
  handler->SetFillColor(page, markups[2], 0x00C000);
  facts = SaveAndRead();
  std::string h = "0." + std::to_string(OfSubtype(facts, 0, "/Highlight")[0]) + ".";
  EXPECT_EQ(Floats(facts[h + "/C"]), (std::vector<float>{0, 0.7529f, 0}));
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Floats(SaveAndRead()[h + "/C"]), (std::vector<float>{1, 0.9333f, 0.2118f}));
  Command(ID_EDIT_REDO);
  EXPECT_EQ(hub->GetAnnotTypeValue(10), 0x00C000);
  Drag(WordStart(words[Find(words, 0, "to")]), WordEnd(words[Find(words, 0, "erase")]));
  facts = SaveAndRead();
  h = "0." + std::to_string(OfSubtype(facts, 0, "/Highlight")[1]) + ".";
  EXPECT_EQ(Floats(facts[h + "/C"]), (std::vector<float>{0, 0.7529f, 0}));
}

TEST_F(Markup, TheEraserSplitsInkWhereItIsDraggedAsOneUndoStep) {
  ASSERT_NE(Open("ink.pdf", "eraser.pdf"), nullptr);
  Tool(12801);
  ASSERT_STREQ(g_app.GetCurrentTool()->GetName(), "Eraser");
  // Across the stroke (at 160 points from the top) at x = 200, from above to below.
  POINT from = Screen(0, 200, 120), to = Screen(0, 200, 200);
  MoveTo(from);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  for (int i = 1; i <= 10; ++i) {
    MoveTo(POINT{from.x, from.y + (to.y - from.y) * i / 10});
    if (i == 6) {
      Settle();
      tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-eraser-at-work");
    }
  }
  SendMouse(MOUSEEVENTF_LEFTUP);
  Settle();
  IQndCore_Annot* ink = List(0)->GetAnnot(0);
  EXPECT_EQ(ink->CountStrokes(), 2);
  std::map<std::string, std::string> facts = SaveAndRead();
  std::string strokes = facts["0.0./InkList"];
  EXPECT_EQ(std::count(strokes.begin(), strokes.end(), '['), 2) << strokes;
  EXPECT_EQ(facts["0.1./Subtype"], "/Line") << "the eraser leaves other annotations alone";
  Command(ID_EDIT_UNDO);
  strokes = SaveAndRead()["0.0./InkList"];
  EXPECT_EQ(strokes, "[50 140 150 140 250 140 350 140]");
  Command(ID_EDIT_REDO);
  strokes = SaveAndRead()["0.0./InkList"];
  EXPECT_EQ(std::count(strokes.begin(), strokes.end(), '['), 2) << strokes;
}

// Answers the prompts of a locked document: the open password, no permission password, and OK to
// every message, whose texts it keeps.
class LockedDriver {
 public:
  LockedDriver()
      : driver_([this](HWND h, const std::wstring& caption) {
          if (caption == L"Password") {
            doctest::SetControlText(h, 1055, L"user");
            return doctest::PressButton(h, IDOK);
          }
          if (caption == L"Permission Password") return doctest::PressButton(h, IDCANCEL);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(doctest::DialogTexts(h));
          }
          doctest::PressButton(h, IDOK);
        }) {}
  std::vector<std::wstring> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::wstring> messages_;
  doctest::DialogDriver driver_;
};

TEST_F(Markup, ADocumentThatForbidsAnnotatingRefusesEveryAnnotationEdit) {
  LockedDriver driver;
  ASSERT_NE(Open("locked.pdf", "locked.pdf"), nullptr);
  std::vector<Word> words = Words(Data("paras.pdf"));
  // The highlight tool is refused with the message.
  Tool(12793);
  EXPECT_STRNE(g_app.GetCurrentTool()->GetName(), "Highlight");
  // Pasting annotations is refused too.
  Tool(ID_BAR_HAND);
  const char xml[] = "<Annots><Annot Type=\"5\" Rect=\"10 10 50 50\" Color=\"255\"/></Annots>";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(xml));
  std::memcpy(GlobalLock(block), xml, sizeof(xml));
  GlobalUnlock(block);
  SetClipboardData(CAnnotEditHandler::GetClipboardFormat(), block);
  CloseClipboard();
  Command(ID_EDIT_PASTE);
  // The text menu offers no markup.
  Tool(ID_BAR_SELECT_TEXT);
  Drag(WordStart(words[Find(words, 0, "mark")]), WordEnd(words[Find(words, 0, "the")]));
  std::atomic<bool> done{false};
  std::atomic<UINT> highlightState{0};
  std::thread menu([&] {
    for (int i = 0; i < 200 && !done; ++i) {
      Sleep(25);
      HWND popup = FindWindowW(L"#32768", nullptr);
      if (popup == nullptr || !IsWindowVisible(popup)) continue;
      HMENU m = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
      highlightState = m ? GetMenuState(m, ID_SELECT_HIGHLIGHT, MF_BYCOMMAND) : 0xFFFF;
      Key(VK_ESCAPE);
      Key(VK_ESCAPE, true);
      return;
    }
  });
  Click(WordMiddle(words[Find(words, 0, "up")]), true);
  done = true;
  menu.join();
  EXPECT_TRUE(highlightState & MF_GRAYED) << highlightState;
  EXPECT_EQ(List(0)->GetCount(), 0);
  std::vector<std::wstring> messages = driver.Messages();
  ASSERT_GE(messages.size(), 2u);
  for (const std::wstring& m : messages) EXPECT_NE(m.find(L"protected"), std::wstring::npos) << doctest::Narrow(m);
}

TEST_F(Markup, TheTextMenuMarksUpTheSelection) {
  ASSERT_NE(Open("paras.pdf", "menu.pdf"), nullptr);
  std::vector<Word> words = Words(Data("paras.pdf"));
  Tool(ID_BAR_SELECT_TEXT);
  Drag(WordStart(words[Find(words, 0, "colour")]), WordEnd(words[Find(words, 0, "lines.")]));
  // The menu is open in the program's own loop: another thread photographs it and picks
  // "Highlight" with the keys (the fourth item after Copy Text, Select All and Deselect All).
  std::thread menu([&] {
    for (int i = 0; i < 200; ++i) {
      Sleep(25);
      HWND popup = FindWindowW(L"#32768", nullptr);
      if (popup == nullptr || !IsWindowVisible(popup)) continue;
      Sleep(200);
      tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-markup-menu");
      for (int k = 0; k < 4; ++k) Tap(VK_DOWN);
      Tap(VK_RETURN);
      return;
    }
  });
  Click(WordMiddle(words[Find(words, 0, "and")]), true);
  menu.join();
  Settle();
  std::map<std::string, std::string> facts = SaveAndRead();
  std::vector<float> quads = QuadsOf(facts, 0, "/Highlight");
  ASSERT_EQ(quads.size(), 8u);
  EXPECT_NEAR(quads[0], words[Find(words, 0, "colour")].xMin, 1.0f);
  EXPECT_NEAR(quads[2], words[Find(words, 0, "lines.")].xMax, 1.0f);
  EXPECT_EQ(Selected(0), "") << "the selection goes once marked up";
}

TEST_F(Markup, TheModuleRegistersItsToolsAndHandlersAndFindsAnnotationsUnderThePointer) {
  for (const char* name : {"Eraser", "Highlight", "Underline", "Squiggly", "StrikeOut", "Caret", "SelectText"})
    EXPECT_NE(g_app.FindTool(name), nullptr) << name;
  for (int type = 10; type <= 14; ++type) EXPECT_NE(g_app.FindAnnotHandlerByType(type), nullptr) << type;
  EXPECT_EQ(g_app.FindAnnotHandlerByType(3), nullptr);
  EXPECT_EQ(g_app.FindAnnotHandlerByType(16), nullptr);
  EXPECT_NE(g_app.FindObjectEditHandler("Annot_Comment"), nullptr);
  IQndEdt_PageHandler* annots = g_app.FindPageHandler("Annot");
  ASSERT_NE(annots, nullptr);
  ASSERT_NE(Open("paras.pdf", "find.pdf"), nullptr);
  std::vector<Word> words = Words(Data("paras.pdf"));
  POINT at = WordMiddle(words[Find(words, 0, "mark")]);
  ScreenToClient(view_->m_hWnd, &at);
  CQndEdt_ViewPage* page = view_->GetViewPage(0);
  EXPECT_EQ(annots->FindObjectAt(page, at), nullptr);
  Tool(12793);
  Drag(WordStart(words[Find(words, 0, "mark")]), WordEnd(words[Find(words, 0, "the")]));
  // The task panel shows with the tool: the page has moved.
  at = WordMiddle(words[Find(words, 0, "mark")]);
  ScreenToClient(view_->m_hWnd, &at);
  IQndEdt_SelectionItem* first = annots->FindObjectAt(page, at);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetObject(), Markups(0)[0]);
  EXPECT_EQ(annots->FindObjectAt(page, at), first) << "the page handler keeps one item";
}

TEST_F(Markup, UndoOfACreationFindsItsPageAfterAnEarlierPageWasDeleted) {
  ASSERT_NE(Open("paras.pdf", "moved.pdf"), nullptr);
  CQndEdt_ViewPage* second = view_->GetViewPage(1);
  IQndCore_Page* core = second->GetCorePage();
  IQndCore_PageHandler* handler = core->GetHandler();
  IQndCore_Annot* annot = second->GetAnnotList()->AddAnnot(10);
  ASSERT_NE(annot, nullptr);
  auto* action = new CAnnotCreateUndoAction(doc_, 1, handler, annot->GetId(), nullptr);
  ASSERT_EQ(doc_->DeletePages(0, 1), 1);
  Settle();
  IQndCore_AnnotList* list = view_->GetViewPage(0)->GetAnnotList();
  ASSERT_EQ(list->GetCount(), 1);
  action->Undo();
  EXPECT_EQ(list->GetCount(), 0);
  action->Redo();
  EXPECT_EQ(list->Contains(annot), annot);
  EXPECT_EQ(doc_->GetSelectionCount(), 1) << "what comes back is selected";
  action->Undo();
  EXPECT_EQ(doc_->GetSelectionCount(), 0);
  action->Release();
}

}  // namespace

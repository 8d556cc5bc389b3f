// The content editor's text with real keys: typing, Enter, Backspace, Delete and the arrows in a
// paragraph, each attribute of the task panel as one undo step, attributes pending for the next
// typed text, fonts for typed characters of every character set and of the families of the page's
// fonts, the keys that place the caret, the clipboard, the text page following the selection, Add
// Text and nudging by arrows; text written top to bottom or right to left, or in glyphs that name
// no characters, refuses edits with one message, and text written right to left is not typed or
// pasted in. The saved files pass qpdf --check and extract and draw as typed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <regex>
#include <vector>

#include "EditFixture.h"
#include "app/LanguageService.h"

using namespace edittest;

// ---- typing, text attributes, fonts and the clipboard --------------------------------------------------

namespace {

// Types the text as a keyboard would deliver it: each character a real key press (KEYEVENTF_UNICODE
// gives the view its WM_CHAR).
void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2] = {};
    for (int k = 0; k < 2; ++k) {
      in[k].type = INPUT_KEYBOARD;
      in[k].ki.wScan = c;
      in[k].ki.dwFlags = KEYEVENTF_UNICODE | (k ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, in, sizeof(INPUT));
    apptest::Pump(25);
  }
}

void PressKey(WORD vk, bool shift = false) {
  if (shift) SendKey(VK_SHIFT, false);
  SendKey(vk, false);
  SendKey(vk, true);
  if (shift) SendKey(VK_SHIFT, true);
  apptest::Pump(40);
}

std::string PdfText(const std::string& path) {
  return doctest::RunHostShell("pdftotext -layout " + doctest::Quote(doctest::PosixPath(path)) + " -").output;
}

std::string Stext(const std::string& path) {
  return doctest::RunHostShell("mutool draw -F stext -o - " + doctest::Quote(doctest::PosixPath(path)) + " 2>/dev/null")
      .output;
}

// The font element of mutool's structured text that holds the character run, or "".
std::string StextFontOf(const std::string& stext, const std::string& word) {
  std::string chars;
  size_t fontAt = std::string::npos;
  std::istringstream lines(stext);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("<font ", 0) == 0) {
      chars.clear();
      fontAt = 0;
      chars = line + "|";
    } else if (line.rfind("<char ", 0) == 0 && fontAt != std::string::npos) {
      size_t c = line.find(" c=\"");
      if (c != std::string::npos) chars += line[c + 4];
    } else if (line.rfind("</font>", 0) == 0) {
      size_t bar = chars.find('|');
      if (bar != std::string::npos && chars.find(word, bar) != std::string::npos) return chars.substr(0, bar);
      fontAt = std::string::npos;
    }
  }
  return "";
}

}  // namespace

TEST_F(Edit, TypingKeysAndEachAttributeAsOneUndoStep) {
  std::string path = WorkCopy("page.pdf", "work-typing.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  // The second paragraph: "A second paragraph of plain text that runs / on to another line ...".
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  PressKey(VK_HOME);
  EXPECT_EQ(edit.anchor, 0) << "Home after a click goes to the line's start";
  int steps = Undo()->GetPosition();
  TypeText(L"New ");
  EXPECT_EQ(Undo()->GetPosition(), steps + 4) << "one undo step per typed character";
  EXPECT_EQ(edit.anchor, 4);
  Shot("edit-typing-in-progress");
  // Enter breaks the line; Backspace joins it again; Delete takes the character after the caret.
  PressKey(VK_RETURN);
  EXPECT_EQ(std::wstring(p->GetText(0, 5)), L"New \n");
  PressKey(VK_BACK);
  PressKey(VK_DELETE);
  EXPECT_EQ(std::wstring(p->GetText(0, 8)), L"New  sec");
  int before = Undo()->GetPosition();
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  PressKey(VK_BACK);
  EXPECT_EQ(edit.anchor, 0);
  EXPECT_EQ(Undo()->GetPosition(), before + 4) << "Backspace at the start deletes nothing and records nothing";
  EXPECT_EQ(std::wstring(p->GetText(0, 6)), L" secon");
  PressKey(VK_DELETE);
  // Arrows move the caret; End goes to the line's end; Shift+arrows select from the caret.
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  PressKey(VK_LEFT);
  EXPECT_EQ(edit.anchor, 1);
  PressKey(VK_HOME);
  for (int i = 0; i < 6; ++i) PressKey(VK_RIGHT, true);
  EXPECT_EQ(edit.anchor, 0);
  EXPECT_EQ(edit.end, 6);
  EXPECT_EQ(std::wstring(p->GetText(edit.anchor, edit.end)), L"second");
  Shot("edit-typing-shift-selection");

  // The thirteen sink operations, each through the application's broadcast (as the task panel
  // sends them) or the sink, on "second" (0..6); each one undo step; a screenshot after each.
  struct Case {
    const char* name;
    std::function<void()> apply;
    std::function<bool()> took;
  };
  // A monospaced Western face of the test prefix.
  IQndEdt_FontManager* fonts = g_app.GetFontManager();
  int courier = -1;
  for (int i = 0; i < fonts->GetFontCount() && courier < 0; ++i) {
    std::wstring face = fonts->GetFontAt(i)->lfFaceName;
    if (fonts->GetFontAt(i)->lfCharSet == 0 && face.find(L"Mono") != std::wstring::npos) courier = i;
  }
  ASSERT_GE(courier, 0) << "a monospaced face is installed in the test prefix";
  float box0[8];
  p->GetBBox(box0);
  CQndEdt_TextFormatView* view = TextView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->IsWindowVisible()) << "the editing tool shows the text page";
  // Size 20 is entry 13 of the size list; the second swatch of the colour row is 0x903CF0 (BGR).
  const Case cases[] = {
      {"size", [&] { ChooseListItem(view->GetSizeList(), 13); }, [p] { return p->GetFontSizeAt(3) == 20.0f; }},
      {"colour", [&] { ClickTextWidget(33925); }, [p] { return p->GetTextColorAt(3) == 0xFFF03C90u; }},
      {"bold", [&] { ClickTextWidget(ID_TEXTFMT_BOLD); }, [p] { return p->IsBoldAt(3) != 0; }},
      {"italic", [&] { ClickTextWidget(ID_TEXTFMT_ITALIC); }, [p] { return p->IsItalicAt(3) != 0; }},
      {"underline", [&] { ClickTextWidget(ID_TEXTFMT_UNDERLINE); }, [p] { return p->IsUnderlineAt(3) != 0; }},
      {"strikeout", [&] { ClickTextWidget(ID_TEXTFMT_STRIKEOUT); }, [p] { return p->IsStrikeoutAt(3) != 0; }},
      {"superscript", [&] { ClickTextWidget(ID_TEXTFMT_SUPERSCRIPT); }, [p] { return p->IsSuperscriptAt(3) != 0; }},
      {"normal script", [&] { ClickTextWidget(ID_TEXTFMT_SUPERSCRIPT); }, [p] { return p->IsSuperscriptAt(3) == 0; }},
      // Spacing and scale have no control on the page: the sink is called directly.
      {"char spacing", [tool] { tool->SetCharSpacing(2.0f); }, [p] { return p->GetCharSpacingAt(3) == 2.0f; }},
      {"char value", [tool] { tool->SetCharValue(120.0f); }, [p] { return p->GetCharValueAt(3) == 120.0f; }},
      {"line spacing", [tool] { tool->SetLineSpacing(30.0f); }, [p] { return p->GetLineSpacing() == 30.0f; }},
      {"alignment", [&] { ClickTextWidget(ID_TEXTFMT_ALIGN_RIGHT); }, [p] { return p->GetAlignmentAt(3) == 2; }},
      {"face", [&] { ChooseListItem(view->GetFaceList(), courier); },
       [p] { return std::wstring(p->GetFontAt(3)->GetFontName()).find(L"Mono") != std::wstring::npos ||
                    std::wstring(p->GetFontAt(3)->GetFontName()).find(L"Courier") != std::wstring::npos; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int at = Undo()->GetPosition();
    c.apply();
    Settle();
    EXPECT_EQ(Undo()->GetPosition(), at + 1);
    EXPECT_TRUE(c.took());
    EXPECT_EQ(std::wstring(p->GetText(edit.anchor, edit.end)), L"second") << "the selection stays on the word";
    Shot(std::string("edit-attribute-") + c.name);
  }
  tool->NoOp();
  ASSERT_TRUE(SaveAndCheck(path));
  CopyFileA(path.c_str(), Data("work-typing-styled.pdf").c_str(), FALSE);
  std::string text = PdfText(path);
  EXPECT_NE(text.find("paragraph of plain"), std::string::npos) << text;
  EXPECT_EQ(text.find("New"), std::string::npos) << text;
  std::string stext = Stext(path);
  std::string styled = StextFontOf(stext, "second");
  // The horizontal scale of 120 % makes the size mutool reports 20 x sqrt(1.2).
  EXPECT_NE(styled.find("size=\"21.9"), std::string::npos) << styled;
  EXPECT_TRUE(styled.find("Mono") != std::string::npos || styled.find("Courier") != std::string::npos) << styled;
  // The colour comes back within a rounding step (0x3c may be written as 0.235).
  EXPECT_TRUE(stext.find("color=\"#f03c90\" c=\"s\"") != std::string::npos ||
              stext.find("color=\"#f03b90\" c=\"s\"") != std::string::npos);
  std::string plain = StextFontOf(stext, "paragraph");
  EXPECT_NE(plain.find("Times"), std::string::npos) << plain;
  EXPECT_NE(plain.find("size=\"12\""), std::string::npos) << plain;
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  ExpectShownAsPdftoppm(path, "edit-attributes-saved");

  // Every step undone gives the original text back.
  EditTool();
  while (Undo()->CanUndo()) Undo()->Undo();
  Settle();
  ASSERT_TRUE(SaveAndCheck(path));
  text = PdfText(path);
  EXPECT_NE(text.find("A second paragraph of plain text that runs"), std::string::npos) << text;
  EXPECT_EQ(StextFontOf(Stext(path), "second").find("size=\"20\""), std::string::npos);
}

TEST_F(Edit, SinkWithoutRangeKeepsPendingAttributesForTyping) {
  std::string path = WorkCopy("page.pdf", "work-pending.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  PressKey(VK_HOME);
  int steps = Undo()->GetPosition();
  // No range: bold, size and colour only become pending; a size below 1 is ignored.
  g_app.NotifyBold(1);
  g_app.NotifyFontSize(16.0f);
  g_app.NotifyFontSize(0.5f);
  g_app.NotifyTextColor(0xFF0000CCu);
  EXPECT_EQ(Undo()->GetPosition(), steps) << "nothing recorded without a range";
  EXPECT_EQ(edit.fontSize, 16.0f);
  TypeText(L"Zq");
  EXPECT_TRUE(p->IsBoldAt(1));
  EXPECT_EQ(p->GetFontSizeAt(1), 16.0f);
  EXPECT_EQ(p->GetTextColorAt(2), 0xFF0000CCu);
  EXPECT_FALSE(p->IsBoldAt(3)) << "the text after is untouched";
  // Alignment needs only a caret: it aligns the caret's paragraph.
  g_app.NotifyTextAlign(1);
  EXPECT_EQ(p->GetAlignmentAt(1), 1);
  ASSERT_TRUE(SaveAndCheck(path));
  std::string text = PdfText(path);
  EXPECT_NE(text.find("Zq"), std::string::npos) << text;
  EXPECT_NE(text.find("A second"), std::string::npos) << text;
  std::string typed = StextFontOf(Stext(path), "Zq");
  EXPECT_NE(typed.find("size=\"16\""), std::string::npos) << typed;
}

TEST_F(Edit, CharsetsAndFontChoiceForTypedText) {
  // The character set of a character, under a Japanese and a Western code page.
  struct Charset {
    unsigned int code;
    int under932, under1252;
  };
  const Charset table[] = {
      {L'A', 0, 0},         {0x4E00, 128, 134}, {0x2014, 134, 134}, {0x00E9, 1, 1},     {0x011E, 162, 162},
      {0x0100, 238, 238},   {0x3042, 128, 128}, {0xAC00, 129, 129}, {0x0416, 204, 204}, {0x03B1, 161, 161},
      {0x05D0, 177, 177},   {0x0627, 178, 178}, {0x0E01, 222, 222}, {0x1EA0, 163, 163}, {0x20A9, 129, 129},
      {0x007F, 1, 1},       {0x2603, 1, 1},
  };
  for (const Charset& c : table) {
    EXPECT_EQ(CharsetForCharUnderCodePage(c.code, 932), c.under932) << std::hex << c.code;
    EXPECT_EQ(CharsetForCharUnderCodePage(c.code, 1252), c.under1252) << std::hex << c.code;
  }

  std::string path = WorkCopy("page.pdf", "work-fonts.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  ASSERT_NE(tool->GetEditState().paragraph, nullptr);
  // The face each character gets with the fonts of the test prefix: the paragraph's own font where
  // it has the character, else an installed face of the character's set. Which CJK face that is
  // depends on the host's fonts (Noto CJK, or Baekmuk for Hangul where it is installed); it must
  // not be the paragraph's. No installed face has Thai: the font given lacks it, and typing it
  // changes nothing.
  enum Face { Own, Any, Other };  // the paragraph's own font; any face; another face than its own
  struct Choice {
    unsigned int code;
    Face face;
    bool shows;
  };
  const Choice choices[] = {{L'x', Own, true},     {0x00E9, Any, true},   {0x0416, Any, true}, {0x03B1, Any, true},
                            {0x05D0, Any, true},   {0x0627, Any, true},   {0x4E2D, Other, true},
                            {0x3042, Other, true}, {0xAC00, Other, true}, {0x0E01, Any, false}};
  for (const Choice& c : choices) {
    IQndCore_Font* font = tool->ChooseFontForChar(c.code, 0);
    ASSERT_NE(font, nullptr) << std::hex << c.code;
    std::wstring name = font->GetFontName();
    EXPECT_EQ(font->HasGlyph(c.code) != 0, c.shows) << std::hex << c.code << " " << CStringA(name.c_str()).GetString();
    IQndCore_Font* own = tool->GetEditState().paragraph->GetFontAt(1);
    if (c.face == Own) EXPECT_EQ(font, own) << std::hex << c.code;
    if (c.face == Other) EXPECT_NE(font, own) << std::hex << c.code << " " << CStringA(name.c_str()).GetString();
  }
  // Typed for real: the ideograph goes in (one step), the Thai letter is dropped (no step).
  IQndCore_Paragraph* p = tool->GetEditState().paragraph;
  int count = p->GetCharCount(), steps = Undo()->GetPosition();
  TypeText(L"\x4E2D\x0E01");
  EXPECT_EQ(p->GetCharCount(), count + 1);
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  ASSERT_TRUE(SaveAndCheck(path));
  EXPECT_NE(PdfText(path).find("\xE4\xB8\xAD"), std::string::npos) << "the ideograph extracts";
  // Pasted Latin then Cyrillic: two runs of one character set each, each with a font that shows it.
  CArray<CTextRun*, CTextRun*> runs;
  EXPECT_EQ(tool->SplitTextIntoRuns(L"Ab\tc\x0416\x0417", runs), 2);
  EXPECT_EQ(runs[0]->text, L"Abc");
  EXPECT_EQ(runs[1]->charset, 204);
  for (int i = 0; i < runs.GetSize(); ++i) {
    EXPECT_NE(runs[i]->font, nullptr);
    delete runs[i];
  }
}

// Letters a page's subset lacks are typed in an installed face of its family: one with Times'
// metrics for Times New Roman, Arial's (Helvetica's) for Arial, Courier's for Courier New, and a
// serif, sans serif or fixed-pitch face for fonts of those kinds (Georgia, Verdana, Consolas), as
// their names and flags tell; bold for bold. With this machine's fonts the first face of the list
// had been taken, URW's Century Schoolbook (C059), wider than the Times line it joined. The faces
// come through GDI; typed and saved, the face is embedded as a subset of the letters typed, with a
// ToUnicode map, and the file grows by a few kilobytes (the whole face was embedded: 58 KB more).
TEST_F(Edit, TypedLettersComeInAFaceOfTheirFamily) {
  const std::vector<std::wstring> serif = {L"Times New Roman", L"Liberation Serif", L"Tinos", L"Nimbus Roman",
                                           L"TeX Gyre Termes"};
  const std::vector<std::wstring> sans = {L"Arial", L"Liberation Sans", L"Arimo", L"Nimbus Sans", L"TeX Gyre Heros"};
  const std::vector<std::wstring> fixed = {L"Courier New", L"Liberation Mono", L"Cousine", L"Nimbus Mono PS",
                                           L"TeX Gyre Cursor"};
  struct Line {
    const char* font;
    const std::vector<std::wstring>* faces;
    bool bold;
  } lines[] = {{"TimesNewRoman", &serif, false}, {"Arial,Bold", &sans, true},  {"CourierNewPSMT", &fixed, false},
               {"Georgia", &serif, false},       {"Verdana", &sans, false},    {"Consolas", &fixed, false}};
  std::string path = WorkCopy("families.pdf", "work-families.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  for (size_t k = 0; k < std::size(lines); ++k) {
    const Line& line = lines[k];
    SCOPED_TRACE(line.font);
    Click(Client(150, 704 - 40.0f * static_cast<float>(k)));
    IQndCore_Paragraph* p = tool->GetEditState().paragraph;
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->GetFontAt(1)->HasGlyph('Z')) << "the subset lacks the letter";
    IQndCore_Font* font = tool->ChooseFontForChar('Z', 0);
    ASSERT_NE(font, nullptr);
    std::wstring family = font->GetFontName();
    EXPECT_NE(std::find(line.faces->begin(), line.faces->end(), family), line.faces->end())
        << CStringA(family.c_str()).GetString();
    EXPECT_EQ(font->IsBold() != 0, line.bold);
    EXPECT_TRUE(font->HasGlyph('Z'));
  }
  // Typed for real into the Times line, after its last word.
  Click(Client(300, 300));
  Click(Client(230, 704));
  IQndCore_Paragraph* p = tool->GetEditState().paragraph;
  ASSERT_NE(p, nullptr);
  PressKey(VK_END);
  TypeText(L" Zebra");
  Shot("edit-families-typed");
  ASSERT_TRUE(SaveAndCheck(path));
  std::string text = PdfText(path);
  EXPECT_TRUE(std::regex_search(text, std::regex("plain words in this face +Zebra"))) << text;
  std::string fonts = doctest::RunHostShell("pdffonts " + doctest::Quote(doctest::PosixPath(path))).output;
  std::smatch typed;
  ASSERT_TRUE(std::regex_search(fonts, typed,
                                std::regex(R"re([A-Z]{6}\+(\S+) +CID (Type 0C|TrueType) +Identity-H +yes +yes +yes)re")))
      << fonts;
  const std::string typedName = typed[1].str();
  std::wstring typedFace(typedName.begin(), typedName.end());
  bool metric = false;
  for (const std::wstring& face : serif) {
    std::wstring compact = face;
    compact.erase(std::remove(compact.begin(), compact.end(), L' '), compact.end());
    metric = metric || typedFace.rfind(compact, 0) == 0;
  }
  EXPECT_TRUE(metric) << typed[1].str();
  auto size = [](const std::string& file) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    std::wstring wide(file.begin(), file.end());
    return GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ? static_cast<long>(data.nFileSizeLow) : -1L;
  };
  EXPECT_LT(size(path) - size(Data("families.pdf")), 15000);
}

// Home, End and the arrows place the caret as a click does: its attributes become those of the
// character before it. Clicking the small raised "A" of a logo, then End, typed in the logo's small
// size at the end of a line of 14-point words.
TEST_F(Edit, KeysThatPlaceTheCaretTakeTheAttributesBeforeIt) {
  std::string path = WorkCopy("logo.pdf", "work-logo.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(111.8f, 704));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  ASSERT_EQ(edit.fontSize, 9.0f) << "the click reads the small A";
  PressKey(VK_END);
  EXPECT_EQ(edit.fontSize, 14.0f) << "End: the line's last word";
  int end = edit.anchor;
  TypeText(L"s");
  EXPECT_EQ(p->GetFontSizeAt(end + 1), 14.0f) << "typed at the line's end in its words' size";
  EXPECT_EQ(p->IsSuperscriptAt(end + 1), 0);
  // Back onto the small A by arrows, and to the line's start by Home.
  Click(Client(111.8f, 704));
  ASSERT_EQ(edit.fontSize, 9.0f);
  PressKey(VK_RIGHT);
  EXPECT_EQ(edit.fontSize, 14.0f) << "Right: past the logo's T";
  PressKey(VK_LEFT);
  EXPECT_EQ(edit.fontSize, 9.0f) << "Left: after the A again";
  PressKey(VK_HOME);
  EXPECT_EQ(edit.fontSize, 14.0f) << "Home: the line's first word";
}

TEST_F(Edit, ClipboardTextObjectsSelectAllAndDelete) {
  std::string path = WorkCopy("page.pdf", "work-clipboard.pdf");
  std::string other = WorkCopy("page.pdf", "work-clipboard-other.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  PressKey(VK_HOME);
  for (int i = 0; i < 9; ++i) PressKey(VK_RIGHT, true);  // "A second "
  // The paragraph's menu copies the range (Copy, position 1).
  CopyTextToClipboard(L"");
  ASSERT_TRUE(RightClickMenu(Client(100, 563), 1, "edit-paragraph-menu-with-range"));
  EXPECT_EQ(ReadClipboardText(), L"A second ");
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
  EXPECT_EQ(ReadClipboardText(), L"A second ");
  int steps = Undo()->GetPosition();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
  Settle();
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  EXPECT_EQ(std::wstring(p->GetText(0, 9)), L"paragraph");
  // Paste at the end of the line; then outside text with line ends, a tab and Cyrillic.
  PressKey(VK_END);
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(Undo()->GetPosition(), steps + 2) << "one step per paste";
  CopyTextToClipboard(L"x\ty\r\n\x0416\x0438\x0437\x043D\x044C\rZ\n");
  steps = Undo()->GetPosition();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  CString name;
  EXPECT_EQ(Undo()->GetAction(steps)->GetName(name), L"Paste Text");
  Shot("edit-pasted-text");
  // A character no installed font has: the whole paste is refused, nothing half inserted.
  int count = p->GetCharCount();
  CopyTextToClipboard(L"ok \xE000\xE001 ok");
  EXPECT_EQ(tool->Paste(Page()), 0);
  EXPECT_EQ(p->GetCharCount(), count);
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  // Select All and Delete (the Edit commands): the paragraph's text goes, in one step.
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
  EXPECT_EQ(edit.anchor, 0);
  EXPECT_EQ(edit.end, p->GetCharCount() - 1);
  EXPECT_EQ(tool->DeselectAll(Page()), 1);
  EXPECT_EQ(edit.end, -1);
  std::wstring all = p->GetText(0, p->GetCharCount() - 1);
  EXPECT_NE(all.find(L"A second xy\n\x0416\x0438\x0437\x043D\x044C\nZ\n"), std::wstring::npos) << CStringA(CString(all.c_str())).GetString();
  ASSERT_TRUE(SaveAndCheck(path));
  std::string text = PdfText(path);
  EXPECT_NE(text.find("\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C"), std::string::npos) << text;

  // Into another document: the clipboard's text goes into its first paragraph.
  CopyTextToClipboard(L"Shared");
  ASSERT_NE(Open(other), nullptr);
  EditTool();
  MoveTo(Client(300, 300));
  Click(Client(120, 703));
  ASSERT_NE(Tool()->GetEditState().paragraph, nullptr);
  PressKey(VK_HOME);
  EXPECT_EQ(ReadClipboardText(), L"Shared");
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(std::wstring(Tool()->GetEditState().paragraph->GetText(0, 9)), L"SharedThe") << Tool()->GetEditState().anchor;
  ASSERT_TRUE(SaveAndCheck(other));
  text = PdfText(other);
  EXPECT_NE(text.find("SharedThe quick brown fox"), std::string::npos) << text;

  // Objects: the green picture copied goes on the clipboard as XML and comes back centred on the
  // page, selected, on top; cut removes it as one undo step. Damaged object data pastes nothing.
  Click(BlankArea());
  Click(Client(420, 420));
  ASSERT_NE(Selected(), nullptr);
  auto* green = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
  int objects = Core()->GetObjectCount();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
  IQndCore_XmlElement* xml = ReadClipboardObjectXml();
  ASSERT_NE(xml, nullptr);
  xml->Release();
  Click(BlankArea());
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  ASSERT_EQ(Core()->GetObjectCount(), objects + 1);
  IQndCore_PageObject* pasted = Core()->GetObject(objects);
  ASSERT_NE(pasted->AsImage(), nullptr);
  Box b = BoxOf(pasted);
  EXPECT_TRUE(Near((b.l + b.r) / 2, 306, 1.0f) && Near((b.b + b.t) / 2, 396, 1.0f)) << b.l << "," << b.b;
  ASSERT_NE(Selected(), nullptr);
  EXPECT_EQ(Selected()->GetObject(), pasted);
  steps = Undo()->GetPosition();
  Click(Client(420, 420));
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
  Settle();
  EXPECT_EQ(Core()->GetObjectIndex(green), -1);
  EXPECT_EQ(ObjectAt(420, 420), nullptr);
  Undo()->Undo();
  Settle();
  EXPECT_NE(ObjectAt(420, 420), nullptr) << "the cut picture is back";
  const char junk[] = "<object type=\"image\" width=\"99999999\"><data>%%%%</data></object>";
  ASSERT_TRUE(PutObjectXmlOnClipboard(junk, sizeof(junk) - 1));
  objects = Core()->GetObjectCount();
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), objects);
  ASSERT_TRUE(SaveAndCheck(other));
  doctest::ShellResult list = doctest::RunHostShell("pdfimages -list " + doctest::Quote(doctest::PosixPath(other)));
  EXPECT_TRUE(ListsImage(list.output, "image", 120, 80, "rgb")) << list.output;
}

TEST_F(Edit, TextFormatViewFollowsTheSelectionAndANewOneChangesNoOtherDocument) {
  // Size steps of the view's commands.
  const float steps[][3] = {{11, 12, 10.5f}, {13, 14, 12}, {72, 72, 48}, {80, 80, 72}, {5, 5.5f, 5}, {12, 14, 11}};
  for (const auto& s : steps) {
    EXPECT_EQ(CQndEdt_TextFormatView::NextSize(s[0]), s[1]) << s[0];
    EXPECT_EQ(CQndEdt_TextFormatView::PreviousSize(s[0]), s[2]) << s[0];
  }
  EXPECT_EQ(CQndEdt_TextFormatView::FormatSize(10.5f), L"10.5");
  EXPECT_EQ(CQndEdt_TextFormatView::FormatSize(13.0f), L"13");

  std::string path = WorkCopy("page.pdf", "work-view.pdf");
  std::string other = WorkCopy("page.pdf", "work-view-other.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  MoveTo(Client(300, 300));
  Click(Client(120, 563));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  IQndCore_Paragraph* p = edit.paragraph;
  CQndEdt_TextFormatView* view = TextView();
  ASSERT_TRUE(view->IsWindowVisible());
  // A click shows the paragraph's attributes: Times 12, black, left, nothing checked.
  EXPECT_EQ(view->GetCurrentSize(), 12.0f);
  EXPECT_EQ(view->GetSizeList()->GetCurSel() >= 0 ? static_cast<int>(view->GetSizeList()->GetItemData(view->GetSizeList()->GetCurSel())) : -1, 9);
  EXPECT_FALSE(view->FindWidget(ID_TEXTFMT_BOLD)->IsChecked());
  // Sizes that are no list entry show in the field.
  view->SetTextFormat(nullptr, 13.0f, 1, 0, 1, 0, 0, 2, 0xFF00FF00u, 0, 0, 0);
  EXPECT_EQ(view->GetSizeList()->GetCurSel(), -1);
  CString field;
  view->GetSizeList()->GetWindowText(field);
  EXPECT_EQ(field, L"13");
  EXPECT_TRUE(view->FindWidget(ID_TEXTFMT_BOLD)->IsChecked());
  EXPECT_TRUE(view->FindWidget(ID_TEXTFMT_SUBSCRIPT)->IsChecked());
  EXPECT_TRUE(view->FindWidget(ID_TEXTFMT_ALIGN_CENTER)->IsChecked());
  EXPECT_EQ(view->GetCurrentColor(), RGB(0, 255, 0));
  view->SetTextFormat(nullptr, 10.5f, 0, 0, 0, 0, 0, 0, 0xFF000000u, 0, 0, 0);
  ASSERT_GE(view->GetSizeList()->GetCurSel(), 0);
  EXPECT_EQ(static_cast<int>(view->GetSizeList()->GetItemData(view->GetSizeList()->GetCurSel())), 7);
  view->GetFaceList()->ShowDropDown(TRUE);
  Shot("edit-text-view-face-list-open");
  view->GetFaceList()->ShowDropDown(FALSE);
  view->GetSizeList()->ShowDropDown(TRUE);
  Shot("edit-text-view-size-list-open");
  view->GetSizeList()->ShowDropDown(FALSE);
  Settle();

  // Collapsed, the page is a column of four icons, each opening its pop-up.
  CQndEdt_RightPanelView* panel = static_cast<CQndEdt_ShowView*>(view_->GetParent())->GetRightPanel();
  panel->Collapse();
  Settle();
  for (int id : {ID_TEXTFMT_POPUP_FONT, ID_TEXTFMT_POPUP_SIZE, ID_TEXTFMT_POPUP_ALIGN, ID_TEXTFMT_POPUP_COLOR}) {
    SCOPED_TRACE(id);
    std::atomic<bool> seen{false};
    std::thread closer([&seen, id] {
      HWND popup = WaitForWindowClass(L"#32770", 8000);
      if (popup == nullptr) return;
      seen = true;
      Sleep(150);
      SaveScreenshot(popup, "edit-text-view-popup-" + std::to_string(id));
      PostMessageW(popup, WM_COMMAND, IDCANCEL, 0);
    });
    ClickTextWidget(id);
    closer.join();
    Settle();
    EXPECT_TRUE(seen) << "no pop-up";
  }
  panel->SetExpanded(1);
  Settle();

  // "second" selected and made 20 points; then a second document opens with a new text page. Its
  // lists start at their defaults, but nothing reaches the first document's selection.
  PressKey(VK_HOME);
  for (int i = 0; i < 6; ++i) PressKey(VK_RIGHT, true);
  ChooseListItem(view->GetSizeList(), 13);
  ASSERT_EQ(p->GetFontSizeAt(3), 20.0f);
  IQndCore_Font* font = p->GetFontAt(3);
  CQuandorDoc* first = doc_;
  int position = first->GetUndoManager()->GetPosition();
  ASSERT_NE(Open(other), nullptr);
  EXPECT_EQ(p->GetFontSizeAt(3), 20.0f);
  EXPECT_EQ(p->GetFontAt(3), font);
  EXPECT_EQ(first->GetUndoManager()->GetPosition(), position);
  EXPECT_FALSE(doc_->IsModified());
}

namespace {

// Records what the command route's update handlers say of a command.
struct UpdateProbe : CCmdUI {
  int enabled = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

}  // namespace

TEST_F(Edit, AddTextMakesAParagraphToTypeIntoAndArrowsNudge) {
  std::string path = WorkCopy("page.pdf", "work-addtext.pdf");
  ASSERT_NE(Open(path), nullptr);
  UpdateProbe probe;
  probe.m_nID = ID_ADD_TEXT;
  probe.DoUpdate(mdi_, TRUE);
  EXPECT_EQ(probe.enabled, 1) << "Add Text is enabled";
  mdi_->SendMessage(WM_COMMAND, ID_ADD_TEXT, 0);
  Settle();
  CEditParaTool* tool = Tool();
  ASSERT_EQ(QndGetAppServices()->GetCurrentTool(), static_cast<IQndEdt_Tool*>(tool));
  MoveTo(Client(300, 300));
  int steps = Undo()->GetPosition();
  Click(Client(380, 320));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr);
  EXPECT_EQ(edit.newParagraph, 1);
  IQndCore_Paragraph* fresh = edit.paragraph;
  // Delete on the still empty paragraph removes it.
  PressKey(VK_DELETE);
  EXPECT_EQ(tool->GetEditState().paragraph, nullptr);
  mdi_->SendMessage(WM_COMMAND, ID_ADD_TEXT, 0);
  Click(Client(380, 320));
  ASSERT_NE(edit.paragraph, nullptr);
  fresh = edit.paragraph;
  steps = Undo()->GetPosition();
  TypeText(L"Hello there");
  EXPECT_EQ(Undo()->GetPosition(), steps + 11);
  EXPECT_EQ(std::wstring(fresh->GetText(0, 11)), L"Hello there");
  Shot("edit-add-text-typed");

  // A paragraph picked by its frame moves one point per arrow, one step each.
  Box before = BoxOf(fresh);
  RECT r = CEditParaTool::GetParagraphDeviceRect(Page(), fresh);
  Click(BlankArea());
  Click(POINT{r.left - 7, (r.top + r.bottom) / 2});
  ASSERT_EQ(edit.paragraph, fresh);
  ASSERT_EQ(edit.anchor, -1) << "picked by the frame";
  steps = Undo()->GetPosition();
  PressKey(VK_RIGHT);
  PressKey(VK_UP);
  EXPECT_EQ(Undo()->GetPosition(), steps + 2);
  EXPECT_TRUE(Near(BoxOf(fresh).l - before.l, 1, 0.01f) && Near(BoxOf(fresh).t - before.t, 1, 0.01f));

  // A multiple selection: only its paragraphs move, as one step "MoveMulti".
  Click(BlankArea());
  Click(Client(110, 694), true);
  Click(Client(90, 556), true);
  Click(Client(420, 420), true);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 3);
  IQndCore_PageObject* green = ObjectAt(420, 420);
  Box greenBefore = BoxOf(green);
  IQndCore_Paragraph* top = static_cast<IQndCore_Paragraph*>(CEditParaTool::MultiSelAt(Page(), 0)->GetObject());
  Box topBefore = BoxOf(top);
  steps = Undo()->GetPosition();
  PressKey(VK_DOWN);
  EXPECT_EQ(Undo()->GetPosition(), steps + 1);
  CString name;
  EXPECT_EQ(Undo()->GetAction(steps)->GetName(name), L"MoveMulti");
  EXPECT_TRUE(Near(BoxOf(top).t - topBefore.t, -1, 0.01f));
  EXPECT_TRUE(Near(BoxOf(green).t, greenBefore.t, 0.01f)) << "images stay";
  ASSERT_TRUE(SaveAndCheck(path));
  EXPECT_NE(PdfText(path).find("Hello there"), std::string::npos);
}

// ---- text written top to bottom or right to left ----------------------------------------------------

namespace {

// Answers every message box that opens with Enter, counting them and keeping their text; the first
// one's picture is saved under the name given. Stops when it goes, also when an assertion ends the
// test early.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::string shot) : m_shot(std::move(shot)), m_thread([this] { Answer(); }) {}
  ~BoxAnswerer() { Stop(); }
  void Stop() {
    m_finished = true;
    if (m_thread.joinable()) m_thread.join();
  }
  // Pumps messages until n boxes came (or 15 seconds passed); how many came.
  int Reach(int n) {
    for (DWORD start = GetTickCount(); m_boxes < n && GetTickCount() - start < 15000;) apptest::Pump(20);
    return m_boxes.load();
  }
  int Count() const { return m_boxes.load(); }
  std::vector<std::wstring> Said() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_said;
  }

 private:
  void Answer() {
    while (!m_finished) {
      HWND box = WaitForWindowClass(L"#32770", 100);
      if (box == nullptr) continue;
      wchar_t words[512] = {};
      GetDlgItemTextW(box, 0xFFFF, words, 512);
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_said.push_back(words);
      }
      if (m_boxes == 0) SaveScreenshot(box, m_shot);
      ++m_boxes;
      SetForegroundWindow(box);
      SendKey(VK_RETURN, false);
      SendKey(VK_RETURN, true);
      for (DWORD start = GetTickCount(); IsWindow(box) && IsWindowVisible(box) && GetTickCount() - start < 8000;)
        Sleep(20);
    }
  }

  std::string m_shot;
  std::atomic<int> m_boxes{0};
  std::atomic<bool> m_finished{false};
  std::mutex m_lock;
  std::vector<std::wstring> m_said;
  std::thread m_thread;  // last: it starts once the members it uses are made
};

// An edit of a paragraph's text; a range edit acts on a range of one character (Shift+Left first).
struct TextEdit {
  const char* name;
  bool range;
  std::function<void()> apply;
};

void Perform(const TextEdit& e) {
  if (e.range) PressKey(VK_LEFT, true);
  e.apply();
}

}  // namespace

namespace {

// Where the words of the saved page's line at a baseline (pdftotext -bbox) begin and end, in their
// order.
std::vector<std::pair<double, double>> WordSpansAt(const std::string& path, double baseline) {
  std::string xml = doctest::RunHostShell("pdftotext -bbox " + doctest::Quote(doctest::PosixPath(path)) + " -").output;
  std::vector<std::pair<double, double>> spans;
  for (size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    auto value = [&](const char* name) {
      size_t k = xml.find(std::string(name) + "=\"", at);
      return k == std::string::npos ? -1.0 : std::atof(xml.c_str() + k + std::strlen(name) + 2);
    };
    double yMax = value("yMax");
    // pdftotext measures from the top of the 792-point page.
    if (std::fabs((792 - yMax) - baseline) < 6) spans.push_back({value("xMin"), value("xMax")});
  }
  return spans;
}

}  // namespace

// A label with its value beside it on its line grows, as it is typed into, only into the room
// before the value: the letter that finds no room stays out, the user is told once, and the saved
// label ends before its value.
TEST_F(Edit, TypingIntoALabelStopsBeforeItsValue) {
  std::string path = WorkCopy("label.pdf", "work-label.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  const CParaEditState& edit = Tool()->GetEditState();
  MoveTo(Client(300, 300));
  IQndCore_Paragraph* label = Page()->GetLogicalStructure()->GetParagraphAt(140, 694);
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(std::wstring(label->GetText(0, label->GetCharCount() - 1)), L"value 1");
  BoxAnswerer boxes("edit-label-no-room");
  Click(Client(140, 694));
  ASSERT_EQ(edit.paragraph, label);
  PressKey(VK_END);
  TypeText(L"ZZZZZZZZZZ");
  ASSERT_EQ(boxes.Reach(1), 1) << "the letter that finds no room says why";
  apptest::Pump(200);
  std::wstring typed = label->GetText(0, label->GetCharCount() - 1);
  EXPECT_EQ(typed.rfind(L"value 1ZZ", 0), 0u) << "the letters that fit went in";
  EXPECT_LT(typed.size(), std::wstring(L"value 1ZZZZZZZZZZ").size());
  // More letters while the label is edited: none goes in, and no second box comes.
  TypeText(L"ZZ");
  apptest::Pump(300);
  EXPECT_EQ(std::wstring(label->GetText(0, label->GetCharCount() - 1)), typed);
  boxes.Stop();
  EXPECT_EQ(boxes.Count(), 1);
  std::vector<std::wstring> said = boxes.Said();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(CString(said[0].c_str()), GetLangString("Quandor", IDS_TEXT_NO_ROOM));
  Shot("edit-label-typed");

  ASSERT_TRUE(SaveAndCheck(path));
  std::vector<std::pair<double, double>> words = WordSpansAt(path, 690);
  ASSERT_EQ(words.size(), 3u) << "value, 1ZZ..., the amount";
  EXPECT_LT(words[1].second, words[2].first) << "the label ends before its value";
  EXPECT_NEAR(words[2].first, 200, 0.5) << "the value stays";
}

// A column of Japanese written top to bottom, lines of Arabic written right to left, and a row of
// pictures whose font names no characters keep their text. The first edit of one, whichever it is,
// says so in one message box with the language service's text for why; the edits after it show none
// and the caret moves on as keys ask. Nothing is recorded or marked changed, and the saved page
// extracts and draws as it did.
TEST_F(Edit, FixedTextSaysOnceThatItCannotBeEdited) {
  struct FixedPage {
    const char* name;
    float x, y;  // a point of the paragraph on the page
    int why;     // what the paragraph says of its text
    UINT said;   // the text the box shows
  } pages[] = {{"vertical", 300, 644, 1, IDS_TEXT_FIXED},
               {"rtl", 335, 646, 2, IDS_TEXT_RIGHT_TO_LEFT},
               {"unread", 105, 707, 3, IDS_TEXT_NOT_READ}};
  for (const FixedPage& fixed : pages) {
    SCOPED_TRACE(fixed.name);
    std::string fixture = std::string(fixed.name) + ".pdf";
    std::string path = WorkCopy(fixture, "work-" + fixture);
    ASSERT_NE(Open(path), nullptr);
    EditTool();
    CEditParaTool* tool = Tool();
    const CParaEditState& edit = tool->GetEditState();
    MoveTo(Client(300, 300));
    IQndCore_Paragraph* column = Page()->GetLogicalStructure()->GetParagraphAt(fixed.x, fixed.y);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->IsTextFixed(), fixed.why);
    std::wstring text = column->GetText(0, column->GetCharCount() - 1);
    int steps = Undo()->GetPosition(), flags = Page()->GetFlags();
    CopyTextToClipboard(L"x");
    BoxAnswerer boxes(std::string("edit-") + fixed.name + "-refused");

    // Each edit of the text; the last two act on a range.
    const TextEdit cases[] = {
        {"typed character", false, [] { TypeText(L"a"); }},
        {"Enter", false, [] { PressKey(VK_RETURN); }},
        {"Backspace", false, [] { PressKey(VK_BACK); }},
        {"Delete", false, [] { PressKey(VK_DELETE); }},
        {"paste", false, [this] { mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0); }},
        {"cut", true, [this] { mdi_->SendMessage(WM_COMMAND, ID_EDIT_CUT, 0); }},
        {"bold", true, [] { g_app.NotifyBold(1); }},
    };
    int told = 0;
    for (const TextEdit& first : cases) {
      SCOPED_TRACE(first.name);
      // A click beside the paragraph ends its edit; a click in it starts a new one.
      Click(Client(450, 300));
      Click(Client(fixed.x, fixed.y));
      ASSERT_EQ(edit.paragraph, column);
      ASSERT_GT(edit.anchor, 0) << "a caret that Home moves";
      int caret = edit.anchor;
      Perform(first);
      ASSERT_EQ(boxes.Reach(++told), told) << "the first edit says why nothing happens";
      if (!first.range) {
        EXPECT_EQ(edit.anchor, caret) << "the caret stays";
      }
      // Every other edit after it, then Left and Home: the caret reaches the line's start, and no
      // second box came.
      for (const TextEdit& c : cases) Perform(c);
      PressKey(VK_LEFT);
      PressKey(VK_HOME);
      for (DWORD start = GetTickCount(); edit.anchor != 0 && GetTickCount() - start < 15000;) apptest::Pump(20);
      EXPECT_EQ(edit.anchor, 0);
      EXPECT_EQ(boxes.Count(), told) << "one box while the paragraph is edited";
      EXPECT_EQ(std::wstring(column->GetText(0, column->GetCharCount() - 1)), text);
      EXPECT_EQ(Undo()->GetPosition(), steps) << "nothing recorded";
      EXPECT_FALSE(doc_->IsModified());
      EXPECT_EQ(Page()->GetFlags(), flags);
    }
    Shot(std::string("edit-") + fixed.name + "-after-edits");
    boxes.Stop();
    CString expected = GetLangString("Quandor", fixed.said);
    ASSERT_FALSE(expected.IsEmpty());
    std::vector<std::wstring> said = boxes.Said();
    ASSERT_EQ(said.size(), std::size(cases));
    for (const std::wstring& words : said) EXPECT_EQ(CString(words.c_str()), expected);

    ASSERT_TRUE(SaveAndCheck(path));
    EXPECT_EQ(PdfText(path), PdfText(Data(fixture)));
    viewtest::Shot saved, source;
    ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &saved));
    ASSERT_TRUE(Pdftoppm(Data(fixture), 1, 612, 792, &source));
    EXPECT_TRUE(saved.rgb == source.rgb) << "the saved page draws as the source did";
  }
}

// Text written right to left, typed or pasted into a paragraph of Latin text or into one that Add
// Text made, goes nowhere: the core lays lines out left to right, so the first letters went in with
// a word's letters in the wrong order, and then the paragraph held them and refused every edit. The
// first such edit, a letter typed with a real key press or a paste of Latin words with an Arabic one
// among them (over a selection too), says why in one message box; the edits after it show none.
// Nothing is added or deleted, recorded or marked changed; Latin typed afterwards goes in, and the
// saved page holds it and no letter written right to left.
TEST_F(Edit, RightToLeftTextTypedOrPastedSaysOnceThatNothingIsAdded) {
  std::string path = WorkCopy("page.pdf", "work-typed-rtl.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  const CParaEditState& edit = tool->GetEditState();
  MoveTo(Client(300, 300));
  CopyTextToClipboard(L"see \x0628\x064A\x062A now");
  BoxAnswerer boxes("edit-typed-rtl-refused");
  const TextEdit cases[] = {
      {"typed Arabic letter", false, [] { TypeText(L"\x0628"); }},
      {"typed Hebrew letter", false, [] { TypeText(L"\x05D0"); }},
      {"pasted mixed text", false, [this] { mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0); }},
      {"pasted over a range", true, [this] { mdi_->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0); }},
  };
  // What was so before the edits is still so.
  struct State {
    std::wstring text;
    int steps, flags;
    bool modified;
  };
  auto state = [&](IQndCore_Paragraph* p) {
    return State{p->GetText(0, p->GetCharCount() - 1), Undo()->GetPosition(), Page()->GetFlags(),
                 doc_->IsModified() != 0};
  };
  auto unchanged = [&](IQndCore_Paragraph* p, const State& before) {
    State now = state(p);
    EXPECT_EQ(now.text, before.text);
    EXPECT_EQ(p->IsTextFixed(), 0);
    EXPECT_EQ(now.steps, before.steps) << "nothing recorded";
    EXPECT_EQ(now.flags, before.flags);
    EXPECT_EQ(now.modified, before.modified);
  };
  int told = 0;
  IQndCore_Paragraph* latin = nullptr;
  for (const TextEdit& first : cases) {
    SCOPED_TRACE(first.name);
    // A click beside the paragraph ends its edit; a click in it starts a new one.
    Click(Client(450, 300));
    Click(Client(120, 563));
    ASSERT_NE(edit.paragraph, nullptr);
    latin = edit.paragraph;
    ASSERT_GT(edit.anchor, 0);
    State before = state(latin);
    EXPECT_FALSE(before.modified);
    Perform(first);
    unchanged(latin, before);
    ASSERT_EQ(boxes.Reach(++told), told) << "the first edit says why nothing is added";
    int anchor = edit.anchor, end = edit.end;
    // Every other edit after it: no second box, the caret or the selection stays.
    for (const TextEdit& c : cases)
      if (!c.range) c.apply();
    EXPECT_EQ(edit.anchor, anchor);
    EXPECT_EQ(edit.end, end);
    EXPECT_EQ(boxes.Count(), told) << "one box while the paragraph is edited";
    unchanged(latin, before);
  }

  // A paragraph that Add Text made stays empty, and then takes Latin.
  mdi_->SendMessage(WM_COMMAND, ID_ADD_TEXT, 0);
  Settle();
  Click(Client(380, 320));
  IQndCore_Paragraph* fresh = edit.paragraph;
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(fresh, latin);
  State before = state(fresh);
  for (const TextEdit& c : cases)
    if (!c.range) c.apply();
  EXPECT_EQ(boxes.Reach(++told), told);
  unchanged(fresh, before);
  EXPECT_EQ(fresh->GetCharCount(), 1);
  Shot("edit-typed-rtl-after-edits");
  TypeText(L"Typed here");
  EXPECT_EQ(std::wstring(fresh->GetText(0, fresh->GetCharCount() - 1)), L"Typed here");
  // And the Latin paragraph takes Latin at its start.
  Click(Client(450, 300));
  Click(Client(120, 563));
  ASSERT_EQ(edit.paragraph, latin);
  PressKey(VK_HOME);
  TypeText(L"Then ");
  EXPECT_EQ(std::wstring(latin->GetText(0, 7)), L"Then A ");

  boxes.Stop();
  CString expected = GetLangString("Quandor", IDS_TYPED_RIGHT_TO_LEFT);
  ASSERT_FALSE(expected.IsEmpty());
  std::vector<std::wstring> said = boxes.Said();
  ASSERT_EQ(said.size(), std::size(cases) + 1);
  for (const std::wstring& words : said) EXPECT_EQ(CString(words.c_str()), expected);
  ASSERT_TRUE(SaveAndCheck(path));
  std::string saved = PdfText(path);
  EXPECT_NE(saved.find("Typed here"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Then A second paragraph"), std::string::npos) << saved;
  EXPECT_EQ(saved.find_first_of("\xD7\xD8\xD9"), std::string::npos) << "no Hebrew or Arabic letter: " << saved;
}

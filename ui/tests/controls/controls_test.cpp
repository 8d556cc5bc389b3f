// The owner-drawn buttons, the numeric edit box, the shared dialog handlers and the owner-drawn
// combo box, as real controls in a real window: typed and pasted text, focus changes, mouse moves
// and clicks, and the pixels they paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/tests/support/UiTestSupport.h"  // first: Windows, GDI+
#include "app/QuandorApp.h"
#include "classlib/classlib.h"
#include "ui/ColorButton.h"
#include "ui/LinkButton.h"
#include "ui/MyComboBox.h"
#include "ui/NumberEdit.h"
#include "ui/SharedHandlers.h"
#include "ui/SkinImageCache.h"

namespace {

CQuandorApp g_app;

// The parent of the controls: records the notifications it receives.
class CHostWnd : public CWnd {
 public:
  // Only commands with a control handle in lParam are recorded, so menu and accelerator commands
  // (lParam 0) are left out.
  std::vector<std::pair<UINT, UINT>> commands;  // (control id, notification code)
  // One record per WM_MYCOMBO_HOTITEM. The combo test expects wParam to be the control id and
  // lParam the hot item index.
  std::vector<std::pair<WPARAM, LPARAM>> hotItems;
  int selChanges = 0;

  // Records the command and then passes it on to the usual MFC routing.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam != 0) commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return CWnd::OnCommand(wParam, lParam);
  }
  int Count(UINT id, UINT code) const {
    int n = 0;
    // Counts the records that match both the id and the notification code.
    for (auto& c : commands) n += (c.first == id && c.second == code) ? 1 : 0;
    return n;
  }
  afx_msg LRESULT OnHotItem(WPARAM wParam, LPARAM lParam) {
    hotItems.push_back({wParam, lParam});
    return 0;
  }
  afx_msg LRESULT OnSelChange(WPARAM, LPARAM) {
    ++selChanges;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
// The shared white control-colour handler: the host's static children are expected to paint white.
BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
  ON_MESSAGE(WM_MYCOMBO_HOTITEM, &CHostWnd::OnHotItem)
  ON_MESSAGE(WM_MYCOMBO_SELCHANGE, &CHostWnd::OnSelChange)
  ON_WM_CTLCOLOR_WHITE()
END_MESSAGE_MAP()

const UINT kEditId = 101, kOtherId = 102, kColorId = 103, kLinkId = 104, kComboId = 105;

// Registers the same program-wide environment as the other UI test programs, with this file's
// application object.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new uitest::ProgramEnvironment(&g_app));

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host lives on the heap and is destroyed and then deleted in TearDown: a 520 by 320
    // pop-up with a caption, an arrow cursor and a white background.
    host_ = new CHostWnd;
    ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW),
                                                       static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))),
                                L"Controls", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 520, 320, nullptr, nullptr));
    // A plain edit used only as somewhere to move the focus, so that the control under test loses
    // it.
    other_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 250, 110, 274), host_, kOtherId);
  }
  void TearDown() override {
    // The window is destroyed before the C++ object that wraps it is deleted.
    host_->DestroyWindow();
    delete host_;
  }

  // A numeric edit box on the host.
  void MakeEdit(CNumberEdit& edit, int type, wchar_t suffix = 0) {
    // Type and suffix are set before the window exists; the suffix only when one is given.
    edit.SetValueType(type);
    if (suffix) edit.SetSuffixChar(suffix);
    // Every numeric box gets the same id and rectangle, so each test destroys one before making
    // the next.
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 160, 34), host_, kEditId));
  }
  static CString Text(CWnd& w) {
    CString s;
    w.GetWindowText(s);
    return s;
  }

  CHostWnd* host_ = nullptr;
  CEdit other_;
};

// ---- numeric edit box ------------------------------------------------------------------------------

TEST_F(Controls, NumberEditCorrectsEveryChange) {
  struct Case {
    int type;
    wchar_t suffix;
    const wchar_t* typed;  // put into the box as a paste or program would
    const wchar_t* shown;
  };
  // Examples: "007" loses its leading zeros; an empty text with a '%' suffix becomes "0%". "-5-3"
  // keeps only the first minus, "4.5" drops the fraction in an integer box, and "x" falls back to
  // "0".
  const Case cases[] = {
      {CNumberEdit::kInteger, 0, L"12a", L"12"},
      {CNumberEdit::kDecimal, 0, L"1.2.3", L"1.2"},
      {CNumberEdit::kInteger, 0, L"007", L"7"},
      {CNumberEdit::kDecimal, 0, L"0.5", L"0.5"},
      {CNumberEdit::kInteger, 0, L"0", L"0"},
      {CNumberEdit::kInteger, L'%', L"", L"0%"},
      {CNumberEdit::kInteger, L'%', L"50", L"50%"},
      {CNumberEdit::kInteger, L'%', L"50%", L"50%"},
      {CNumberEdit::kDecimal, 0, L"-2.5", L"-2.5"},
      {CNumberEdit::kInteger, 0, L"-5-3", L"-5"},
      {CNumberEdit::kInteger, 0, L"4.5", L"4"},
      {CNumberEdit::kInteger, 0, L"x", L"0"},
  };
  for (const Case& c : cases) {
    CNumberEdit edit;
    MakeEdit(edit, c.type, c.suffix);
    // Cleared per case, so the count below covers only this box.
    host_->commands.clear();
    edit.SetWindowText(c.typed);
    EXPECT_STREQ(Text(edit), c.shown) << "typed " << testing::PrintToString(std::wstring(c.typed));
    // The parent sees the change and, when the box corrected it, the correction as well.
    int expected = CString(c.typed) == c.shown ? 1 : 2;
    EXPECT_EQ(host_->Count(kEditId, EN_CHANGE), expected) << testing::PrintToString(std::wstring(c.typed));
    // Destroyed each round, because the next box reuses the same id and rectangle.
    edit.DestroyWindow();
  }
}

TEST_F(Controls, NumberEditKeyFilter) {
  CNumberEdit edit;
  MakeEdit(edit, CNumberEdit::kDecimal);
  edit.SetWindowText(L"");  // shows "0"
  edit.SetFocus();
  // Selecting everything makes the first typed character replace the "0".
  edit.SetSel(0, -1);
  // Each character goes straight to the box as WM_CHAR (repeat count 1), through its key filter.
  for (wchar_t ch : std::wstring(L"1a2.b5-")) edit.SendMessage(WM_CHAR, ch, 1);
  // Letters never arrive; the minus is a character the box lets through (and then keeps once).
  EXPECT_STREQ(Text(edit), L"12.5-");
  // Backspace passes the filter and removes the trailing minus.
  edit.SendMessage(WM_CHAR, VK_BACK, 1);
  EXPECT_STREQ(Text(edit), L"12.5");
}

TEST_F(Controls, NumberEditSettersRoundAndCheckTheRange) {
  struct Case {
    float min, max;  // max < min: no range
    wchar_t suffix;
    float value;
    int result;
    const wchar_t* shown;  // null: unchanged ("-")
  };
  // Decimals are rounded to two places ("2.345" becomes "2.35") and trailing zeros are dropped
  // ("3.0" becomes "3"). 1.0000005 still counts as inside [0, 1], while 1.00001 and -0.00001 are
  // refused with 0 and leave the text alone.
  const Case cases[] = {
      {0, 10, 0, 2.345f, 1, L"2.35"},
      {0, 10, 0, 3.0f, 1, L"3"},
      {0, 10, L'%', 3.0f, 1, L"3%"},
      {0, 10, 0, 2.5f, 1, L"2.5"},
      {-10, 10, 0, -2.345f, 1, L"-2.35"},
      {0, 1, 0, 1.0000005f, 1, L"1"},
      {0, 1, 0, 1.00001f, 0, nullptr},
      {0, 1, 0, -0.00001f, 0, nullptr},
      {1, 0, 0, 12345.678f, 1, L"12345.68"},
  };
  for (const Case& c : cases) {
    CNumberEdit edit;
    MakeEdit(edit, CNumberEdit::kDecimal, c.suffix);
    // A case with max below min sets no range, so any value, like 12345.678, is accepted.
    if (c.min <= c.max) edit.SetRange(c.min, c.max);
    // The marker text shows when a refused SetValue leaves the box unchanged.
    edit.SetWindowText(L"-");
    EXPECT_EQ(edit.SetValue(c.value), c.result) << c.value;
    EXPECT_STREQ(Text(edit), c.shown ? c.shown : L"-") << c.value;
    edit.DestroyWindow();
  }
  CNumberEdit ints;
  MakeEdit(ints, CNumberEdit::kInteger, L'%');
  EXPECT_EQ(ints.SetIntValue(500), 1);  // no range yet: anything goes
  EXPECT_STREQ(Text(ints), L"500%");
  ints.SetIntRange(0, 100);
  // Once the range is 0 to 100, 101 is refused and the text stays "500%".
  EXPECT_EQ(ints.SetIntValue(101), 0);
  EXPECT_STREQ(Text(ints), L"500%");
  EXPECT_EQ(ints.SetIntValue(100), 1);
  EXPECT_STREQ(Text(ints), L"100%");
}

TEST_F(Controls, NumberEditGettersKeepTheValueForTextOutOfRange) {
  CNumberEdit ints;
  MakeEdit(ints, CNumberEdit::kInteger);
  ints.SetIntRange(1, 10);
  ints.SetIntValue(5);
  // Text inside the range is what the getter returns.
  ints.SetWindowText(L"7");
  EXPECT_EQ(ints.GetIntValue(), 7);
  ints.SetWindowText(L"70");
  // Text outside the range gives back the last good value, 7, and the getter puts its text back
  // into the box.
  EXPECT_EQ(ints.GetIntValue(), 7);
  EXPECT_STREQ(Text(ints), L"7");  // shown again
  ints.DestroyWindow();

  CNumberEdit dec;
  MakeEdit(dec, CNumberEdit::kDecimal);
  dec.SetRange(-1, 100);
  dec.SetValue(1.5f);
  struct Case {
    const wchar_t* text;
    float value;
  };
  // Within [-1, 100]: "2.345" reads as 2.35 after rounding, and "200" keeps that 2.35. "-0.5" is
  // read as it is, "-7" keeps -0.5, and "12." reads as 12.
  const Case cases[] = {{L"2.345", 2.35f}, {L"200", 2.35f}, {L"-0.5", -0.5f}, {L"-7", -0.5f}, {L"12.", 12.0f}};
  for (const Case& c : cases) {
    dec.SetWindowText(c.text);
    EXPECT_FLOAT_EQ(dec.GetValue(), c.value) << testing::PrintToString(std::wstring(c.text));
  }
}

TEST_F(Controls, NumberEditCommitsOnFocusLoss) {
  // Decimals are clamped into the range silently.
  struct Case {
    const wchar_t* text;
    const wchar_t* shown;
    float value;
  };
  // Examples: "150" is clamped to 100, "-5" to 0, "12.345" is rounded to 12.35, and empty text
  // becomes 0.
  const Case cases[] = {{L"150", L"100", 100.0f}, {L"-5", L"0", 0.0f}, {L"12.345", L"12.35", 12.35f}, {L"", L"0", 0.0f}};
  for (const Case& c : cases) {
    CNumberEdit dec;
    MakeEdit(dec, CNumberEdit::kDecimal);
    dec.SetRange(0, 100);
    dec.SetValue(50);
    // The box takes the focus first, so that moving the focus to other_ is a real focus loss that
    // commits the text.
    dec.SetFocus();
    dec.SetWindowText(c.text);
    other_.SetFocus();
    EXPECT_STREQ(Text(dec), c.shown) << testing::PrintToString(std::wstring(c.text));
    EXPECT_FLOAT_EQ(dec.GetValue(), c.value);
    dec.DestroyWindow();
  }

  // An integer out of range is refused with a message, and the previous value comes back.
  CNumberEdit ints;
  MakeEdit(ints, CNumberEdit::kInteger);
  ints.SetIntRange(1, 10);
  ints.SetIntValue(5);
  ints.SetFocus();
  ints.SetWindowText(L"8");
  other_.SetFocus();
  // 8 is inside 1 to 10, so it commits with no message.
  EXPECT_EQ(ints.GetIntValue(), 8);
  ints.SetFocus();
  ints.SetWindowText(L"20");
  std::wstring message;
  // The driver's step runs while the range message box is modal. It reports false until a window
  // of the standard dialog class "#32770" exists in the process.
  uitest::ModalDriver driver({[&] {
    HWND box = uitest::FindProcessWindow(L"#32770");
    if (box == nullptr) return false;
    wchar_t text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    message = text;
    uitest::SaveScreenshot(box, L"number_edit_range_message");
    // Posting OK lets the message box close from its own loop.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  }});
  // This focus loss commits the out-of-range 20, which brings up the message box handled by the
  // driver.
  other_.SetFocus();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(message, L"The value must be between 1 and 10.");
  // The refused 20 is replaced by the previous value, 8, and the focus is put back on the box.
  EXPECT_STREQ(Text(ints), L"8");
  EXPECT_EQ(GetFocus(), ints.m_hWnd);
}

// ---- colour and link buttons ---------------------------------------------------------------------

TEST_F(Controls, ColorButtonSwatchAndFrames) {
  CColorButton button;
  ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(200, 10, 260, 40), host_, kColorId));
  button.SetColor(RGB(10, 200, 30));
  // Pumping lets the owner-drawn paint happen before any pixel is read.
  uitest::Pump(100);
  // The system edge sizes give the thickness of the frame, which sets where the pixels below are
  // read.
  const int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
  // (30, 15) is the middle of the 60 by 30 button, where the swatch shows the set colour.
  EXPECT_EQ(uitest::Pixel(button, 30, 15), RGB(10, 200, 30));
  EXPECT_EQ(uitest::Pixel(button, 0, 15), RGB(0, 0, 0));  // the rounded black frame
  // One edge width in from the left, the pixel is still swatch, because no frame is drawn while
  // the button is neither focused nor under the mouse.
  EXPECT_EQ(uitest::Pixel(button, ex, 15), RGB(10, 200, 30));  // no frame yet
  uitest::SaveScreenshot(*host_, L"color_button");

  // Focused from the keyboard: the blue frame (its top edge outside the dotted focus rectangle).
  button.SetFocus();
  uitest::Pump(100);
  EXPECT_EQ(button.GetStateFlags() & CColorButton::kFocused, static_cast<DWORD>(CColorButton::kFocused));
  // The rows at ey - 1 and 30 - ey hold the top and bottom of the frame.
  EXPECT_EQ(uitest::Pixel(button, 30, ey - 1), static_cast<COLORREF>(0xFFA600));
  EXPECT_EQ(uitest::Pixel(button, 30, 30 - ey), static_cast<COLORREF>(0xFFA600));
  uitest::SaveScreenshot(*host_, L"color_button_focused");

  // Under the mouse: the warm frame, also while focused.
  uitest::MoveTo(button, 30, 15);
  // Two moves give the button real motion. PumpUntil then waits until it has set kMouseOver.
  uitest::MoveTo(button, 31, 16);
  ASSERT_TRUE(uitest::PumpUntil([&] { return (button.GetStateFlags() & CColorButton::kMouseOver) != 0; }));
  uitest::Pump(100);
  // The hover frame uses a different fixed value on each side: left, right, top and bottom.
  EXPECT_EQ(uitest::Pixel(button, ex, 15), static_cast<COLORREF>(0x58C4FA));
  EXPECT_EQ(uitest::Pixel(button, 60 - ex - 1, 15), static_cast<COLORREF>(0x6ACAFB));
  EXPECT_EQ(uitest::Pixel(button, 30, ey - 1), static_cast<COLORREF>(0x79D2FC));
  EXPECT_EQ(uitest::Pixel(button, 30, 30 - ey), static_cast<COLORREF>(0x0097E5));
  uitest::SaveScreenshot(*host_, L"color_button_hover");

  // Once the mouse is back over the host, kMouseOver clears. The focus is still on the button, so
  // the blue frame returns.
  uitest::MoveTo(*host_, 400, 200);
  ASSERT_TRUE(uitest::PumpUntil([&] { return (button.GetStateFlags() & CColorButton::kMouseOver) == 0; }));
  uitest::Pump(100);
  EXPECT_EQ(uitest::Pixel(button, 30, ey - 1), static_cast<COLORREF>(0xFFA600));
}

TEST_F(Controls, LinkButtonDrawsUnderlinedTextAndTracksTheMouse) {
  CLinkButton link;
  ASSERT_TRUE(link.Create(L"Appearance Options...", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(200, 60, 380, 90),
                          host_, kLinkId));
  // The default GUI font gives the text a known look. The TRUE asks the button to redraw.
  link.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  uitest::Pump(100);
  // Blue text on the parent's white, with an underline: a row with a long blue run.
  int longestRun = 0;
  // Finds the longest run of pure blue pixels in any row. The underline is what gives a run longer
  // than 60 pixels.
  for (int y = 0; y < 30; ++y) {
    int run = 0;
    for (int x = 0; x < 180; ++x) {
      run = uitest::Pixel(link, x, y) == RGB(0, 0, 255) ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
  }
  EXPECT_GT(longestRun, 60);

  uitest::MoveTo(link, 90, 15);
  // Entering sets kMouseInside, and the link takes the mouse capture so that it can notice when
  // the mouse leaves.
  EXPECT_TRUE(link.GetStateFlags() & CLinkButton::kMouseInside);
  EXPECT_EQ(GetCapture(), link.m_hWnd);
  uitest::MoveTo(*host_, 10, 200);
  // Leaving clears the flag and gives up the capture.
  EXPECT_FALSE(link.GetStateFlags() & CLinkButton::kMouseInside);
  EXPECT_NE(GetCapture(), link.m_hWnd);
  link.SetFocus();
  EXPECT_TRUE(link.GetStateFlags() & CLinkButton::kFocused);
  other_.SetFocus();
  EXPECT_FALSE(link.GetStateFlags() & CLinkButton::kFocused);
}

// ---- shared handlers -------------------------------------------------------------------------------

// A pop-up panel with the light brush and the Esc filter, over a window procedure that records
// the keys reaching the default handling.
std::vector<UINT> g_defaultKeys;
LRESULT CALLBACK RecordingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Records every key that reaches the default handling, that is, every key the CPanelWnd message
  // map lets through.
  if (msg == WM_KEYDOWN) g_defaultKeys.push_back(static_cast<UINT>(wp));
  return DefWindowProcW(h, msg, wp, lp);
}

class CPanelWnd : public CWnd {
 public:
  // The brush used by the panel's control-colour handler. The test checks that its handle stays
  // the same across repaints.
  CBrush m_panelBrush;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPanelWnd, CWnd)
  ON_WM_CTLCOLOR_PANEL(m_panelBrush)
  ON_WM_KEYDOWN_NOESC()
END_MESSAGE_MAP()

TEST_F(Controls, SharedHandlersPaintControlsAndIgnoreEsc) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &RecordingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"RecordingPanel";
  // A black class background, so that the label's light colour can only come from the panel brush.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, L"RecordingPanel", L"Panel", WS_POPUP | WS_VISIBLE, 150, 450, 200, 80, nullptr, nullptr,
                           wc.hInstance, nullptr);
  CPanelWnd panel;
  // After subclassing, messages the MFC map does not handle go on to RecordingProc.
  ASSERT_TRUE(panel.SubclassWindow(h));
  CStatic label;
  // The label is a child of the panel and is painted with the panel brush. whiteLabel is a child
  // of the host and goes through the white handler instead.
  label.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 190, 40), &panel, 1);
  CStatic whiteLabel;
  whiteLabel.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 120, 190, 150), host_, 2);
  uitest::Pump(100);
  EXPECT_EQ(uitest::Pixel(label, 50, 10), RGB(0xF7, 0xF7, 0xF7));
  EXPECT_EQ(uitest::Pixel(whiteLabel, 50, 10), RGB(0xFF, 0xFF, 0xFF));
  uitest::SaveScreenshot(h, L"shared_panel_brush");
  // The panel keeps one brush for its life.
  HBRUSH first = panel.m_panelBrush;
  label.Invalidate();
  uitest::Pump(50);
  // Repainting the label did not replace the panel's brush.
  EXPECT_EQ(static_cast<HBRUSH>(panel.m_panelBrush), first);

  g_defaultKeys.clear();
  panel.SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  panel.SendMessage(WM_KEYDOWN, 'A', 1);
  panel.SendMessage(WM_KEYDOWN, VK_F11, 1);
  // SendMessage returns only after the key is handled. Escape is swallowed, while 'A' and F11
  // reach the default procedure in that order.
  EXPECT_EQ(g_defaultKeys, (std::vector<UINT>{'A', VK_F11}));
  label.DestroyWindow();
  panel.DestroyWindow();
}

// ---- owner-drawn combo box -------------------------------------------------------------------------

class Combo : public Controls {
 protected:
  void Make(DWORD type, std::initializer_list<const wchar_t*> items, int width = 160) {
    // The rectangle's 200-pixel height sets how tall the dropped list can be. InitSubclass is
    // called after Create and before any item is added.
    ASSERT_TRUE(combo_.Create(type | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP,
                              CRect(200, 120, 200 + width, 320), host_, kComboId));
    combo_.InitSubclass();
    for (const wchar_t* item : items) combo_.AddString(item);
    uitest::Pump(50);
  }
  HWND List() {
    // cbSize must be set before asking for COMBOBOXINFO. hwndList is the combo's drop-down list
    // window.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    combo_.GetComboBoxInfo(&info);
    return info.hwndList;
  }
  CMyComboBox combo_;
};

TEST_F(Combo, ItemsAreThirtyPixelsAndTheFieldTwentyFour) {
  Make(CBS_DROPDOWNLIST, {L"One", L"Two"});
  // Index 0 asks for the height of the items; -1 asks for the height of the selection field.
  EXPECT_EQ(combo_.GetItemHeight(0), 30);
  // 24, which Wine reports with the field's two padding pixels.
  EXPECT_GE(combo_.GetItemHeight(-1), 24);
  EXPECT_LE(combo_.GetItemHeight(-1), 26);
  EXPECT_STREQ(combo_.GetRuntimeClass()->m_lpszClassName, "CMyComboBox");
}

TEST_F(Combo, OpeningWidensTheListToTheLongestItem) {
  // A 30-pixel box holding items narrower than the box.
  Make(CBS_DROPDOWNLIST, {L"a", L"b"}, 30);
  combo_.ShowDropDown(TRUE);
  EXPECT_EQ(combo_.GetDroppedWidth(), 35);  // narrow items: 10 + 25
  combo_.ShowDropDown(FALSE);
  const wchar_t* longText = L"A much longer entry of the list, wider than the box";
  combo_.AddString(longText);
  CClientDC dc(&combo_);
  // Measures the long item with the combo's own font when it has one, else with the default GUI
  // font.
  HGDIOBJ old = SelectObject(dc, combo_.SendMessage(WM_GETFONT) ? reinterpret_cast<HGDIOBJ>(combo_.SendMessage(WM_GETFONT))
                                                                 : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size = {};
  GetTextExtentPoint32W(dc, longText, static_cast<int>(wcslen(longText)), &size);
  SelectObject(dc, old);
  combo_.ShowDropDown(TRUE);
  // Opening widens the list to the long item's width plus 25, the same 25 as in the narrow case.
  EXPECT_EQ(combo_.GetDroppedWidth(), size.cx + 25);
  uitest::Pump(100);
  uitest::SaveScreenshot(*host_, L"combo_box_open");
  combo_.ShowDropDown(FALSE);
}

TEST_F(Combo, TypedTextJoinsTheListOnce) {
  Make(CBS_DROPDOWN, {L"Arial", L"Courier"});
  // The edit of a CBS_DROPDOWN combo is its first child window.
  CWnd* edit = CWnd::FromHandle(GetWindow(combo_, GW_CHILD));
  // The second round types the same text again and must not add it a second time.
  for (int round = 0; round < 2; ++round) {
    edit->SetFocus();
    edit->SetWindowText(L"Tahoma");
    // Losing the focus is what adds the typed text to the list.
    other_.SetFocus();
    uitest::Pump(50);
    EXPECT_EQ(combo_.GetCount(), 3) << "round " << round;
    EXPECT_STREQ(combo_.GetCurrentText(), L"Tahoma");
  }
  // The new text is added at the end, after the two first items.
  EXPECT_EQ(combo_.FindStringExact(-1, L"Tahoma"), 2);
}

TEST_F(Combo, SelectionChangesAndHotItemsReachTheParent) {
  Make(CBS_DROPDOWNLIST, {L"Zero", L"One", L"Two", L"Three"});
  // Selects the first item.
  combo_.SetCurSelRedraw(0);
  host_->hotItems.clear();
  combo_.ShowDropDown(TRUE);
  uitest::Pump(100);
  HWND list = List();
  ASSERT_NE(list, nullptr);
  // The open list draws the selection highlighted; moving down highlights each item in turn.
  for (int i = 0; i < 4; ++i) uitest::MoveTo(list, 20, 15 + 30 * i);
  uitest::Pump(100);
  std::vector<LPARAM> seen;
  for (auto& h : host_->hotItems) {
    EXPECT_EQ(h.first, kComboId);
    // The same hot item may be reported several times, so runs of repeats are collapsed before
    // comparing.
    if (seen.empty() || seen.back() != h.second) seen.push_back(h.second);
  }
  EXPECT_EQ(seen, (std::vector<LPARAM>{0, 1, 2, 3}));
  uitest::SaveScreenshot(*host_, L"combo_box_hot_item");
  // Clicks the middle of item 2, which selects it and closes the list.
  uitest::Click(list, 20, 15 + 30 * 2);
  uitest::PumpUntil([&] { return host_->selChanges > 0; });
  EXPECT_FALSE(combo_.GetDroppedState());
  EXPECT_EQ(combo_.GetCurSel(), 2);
  EXPECT_STREQ(combo_.GetCurrentText(), L"Two");
  EXPECT_GE(host_->selChanges, 1);
}

TEST_F(Combo, PressesInTheListAreIgnoredWhileTheSelectionIsNegative) {
  Make(CBS_DROPDOWNLIST, {L"Choose...", L"One", L"Two"});
  // Item data of -1 marks the first entry as negative.
  combo_.SetItemData(0, static_cast<DWORD_PTR>(-1));
  combo_.SetCurSelRedraw(0);
  combo_.ShowDropDown(TRUE);
  uitest::Pump(100);
  HWND list = List();
  // Presses and releases on the middle of entry 0, the negative entry that is selected.
  uitest::Press(list, 20, 15);  // on the negative entry itself
  uitest::Release(list, 20, 15);
  uitest::Pump(100);
  // The list stays open and the selection stays on 0.
  EXPECT_TRUE(combo_.GetDroppedState());
  EXPECT_EQ(combo_.GetCurSel(), 0);
  combo_.ShowDropDown(FALSE);
}

TEST_F(Combo, FramePaintsOpaqueOrBlendsOverTheBackground) {
  Make(CBS_DROPDOWNLIST, {L"One"});
  // The parent's background: plain red.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // A bitmap the size of the host window, filled with plain red.
  HBITMAP red = CreateCompatibleBitmap(screen, 520, 320);
  HGDIOBJ old = SelectObject(mem, red);
  RECT all = {0, 0, 520, 320};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, brush);
  DeleteObject(brush);
  // The bitmap is taken out of the memory DC before the DC is deleted, so it can be handed to the
  // combo.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  COMBOBOXINFO info = {};
  info.cbSize = sizeof(info);
  combo_.GetComboBoxInfo(&info);
  const int x = info.rcItem.left + 3, y = info.rcItem.top + 3;  // the field's fill, away from the text

  // With 10 as the second argument, the field shows its own fill with nothing of the red in it.
  combo_.SetBackground(red, 10);
  combo_.UpdateWindow();
  EXPECT_EQ(uitest::Pixel(combo_, x, y), RGB(0xEE, 0xEE, 0xEE));
  // The chevron's first pixel.
  int bw = info.rcButton.right - info.rcButton.left, bh = info.rcButton.bottom - info.rcButton.top;
  EXPECT_EQ(uitest::Pixel(combo_, info.rcButton.left + (bw - 8) / 2, info.rcButton.top + (bh - 4) / 2),
            RGB(0x56, 0x56, 0x56));

  // With 200, each channel is checked as fill * 200 plus background * 55, over 255. Only red gets
  // a background part: (238 * 200 + 255 * 55) / 255 = 241, while green and blue give 238 * 200 /
  // 255 = 186, each within 2.
  combo_.SetBackground(red, 200);
  combo_.UpdateWindow();
  COLORREF c = uitest::Pixel(combo_, x, y);
  EXPECT_NEAR(GetRValue(c), (0xEE * 200 + 0xFF * 55) / 255, 2);
  EXPECT_NEAR(GetGValue(c), 0xEE * 200 / 255, 2);
  EXPECT_NEAR(GetBValue(c), 0xEE * 200 / 255, 2);
  uitest::SaveScreenshot(*host_, L"combo_box_translucent");
  // Detaches the bitmap from the combo before it is deleted.
  combo_.SetBackground(nullptr, 0);
  DeleteObject(red);

  // A disabled combo is checked for a different fill at the same point.
  combo_.EnableWindow(FALSE);
  combo_.Invalidate();
  combo_.UpdateWindow();
  EXPECT_EQ(uitest::Pixel(combo_, x, y), RGB(0xCC, 0xCC, 0xCC));
}

}  // namespace

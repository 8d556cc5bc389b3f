// The colour picker pop-up: its grid of colours and key walk as tables, and the pop-up itself run
// modally and driven by the real mouse and keyboard: highlight, picks, clicks outside, placement
// at the screen's edges, the system colour dialog; cells and highlight read back as pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/tests/support/UiTestSupport.h"  // first: Windows, GDI+
#include "app/QuandorApp.h"
#include "classlib/classlib.h"
#include "ui/ColorPickerDlg.h"
#include "ui/SkinImageCache.h"

namespace {

CQuandorApp g_app;

// AddGlobalTestEnvironment hands the new environment to gtest, which owns it and runs its SetUp
// before the first test. Keeping the result in a const global makes the call happen during static
// initialisation, before main runs the tests.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new uitest::ProgramEnvironment(&g_app));

// Turns six hex digits "RRGGBB" into a COLORREF. For example, "FFBF80" gives v = 0xFFBF80, so red
// is 0xFF, green 0xBF and blue 0x80. RGB then packs them into the blue-green-red byte order of
// COLORREF. std::stoul throws when the text starts with no hex digit.
COLORREF Hex(const char* rrggbb) {
  unsigned v = std::stoul(rrggbb, nullptr, 16);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// ---- tables ------------------------------------------------------------------------------------------

TEST(ColorPickerTables, TheGridColours) {
  // Rows top to bottom, columns left to right, as red-green-blue.
  const char* grid[7][13] = {
      {"FFBFBF", "FFDFBF", "FFFFBF", "DFFFBF", "BFFFBF", "BFFFDF", "BFFFFF", "BFDFFF", "BFBFFF", "DFBFFF", "FFBFFF", "FFBFDF", "FFFFFF"},
      {"FF8080", "FFBF80", "FFFF80", "BFFF80", "80FF80", "80FFBF", "80FFFF", "80BFFF", "8080FF", "BF80FF", "FF80FF", "FF80BF", "D5D5D5"},
      {"FF4040", "FF9F40", "FFFF40", "9FFF40", "40FF40", "40FF9F", "40FFFF", "409FFF", "4040FF", "9F40FF", "FF40FF", "FF409F", "AAAAAA"},
      {"FF0000", "FF8000", "FFFF00", "7FFF00", "00FF00", "00FF7F", "00FFFF", "0080FF", "0000FF", "8000FF", "FF00FF", "FF007F", "808080"},
      {"BF0000", "BF6000", "BFBF00", "60BF00", "00BF00", "00BF60", "00BFBF", "0060BF", "0000BF", "6000BF", "BF00BF", "BF0060", "555555"},
      {"800000", "804000", "808000", "408000", "008000", "008040", "00807F", "004080", "000080", "400080", "7F0080", "800040", "2B2B2B"},
      {"400000", "402000", "404000", "204000", "004000", "004020", "004040", "002040", "000040", "200040", "400040", "400020", "000000"},
  };
  // The dialog is never run in this test; it is only asked which colour belongs to each index, so
  // a null parent and a null anchor are enough.
  CColorPickerDlg dlg(nullptr, nullptr, TRUE);
  // Grid entries are numbered down each column first: entry = 1 + 7 * column + row. So column 1
  // row 1 is entry 9, and column 12 row 6 is entry 91; index 0 and index 92 sit outside the
  // 91-cell grid.
  for (int c = 0; c < 13; ++c) {
    for (int r = 0; r < 7; ++r) {
      EXPECT_EQ(dlg.GetColorAt(1 + 7 * c + r), Hex(grid[r][c])) << "column " << c << " row " << r;
    }
  }
  // Entry 0, the Transparency entry, reports white.
  EXPECT_EQ(dlg.GetColorAt(0), RGB(255, 255, 255));
  dlg.m_color = RGB(1, 2, 3);
  // Entry 92 has no fixed colour: it reports whatever m_color holds, here a colour that is not in
  // the grid.
  EXPECT_EQ(dlg.GetColorAt(92), RGB(1, 2, 3));
}

TEST(ColorPickerTables, TheKeyWalk) {
  // One case: from entry hover, pressing key, with or without the Transparency entry, the
  // highlight must land on next.
  struct Case {
    int hover;
    UINT key;
    BOOL transparency;
    int next;
  };
  // Left and Right follow reading order, row by row: 2 (row 1, column 0) goes Left to 85 (row 0,
  // column 12), and 91 goes Right to 92. From 92, Right wraps to 0, or to 1 without the entry. Up
  // from row 0 goes to 0 only when the entry exists. Down from row 6 goes to 92. Keys other than
  // the arrows, such as Prior and Home, leave the highlight where it is.
  const Case cases[] = {
      {0, VK_LEFT, TRUE, 92},   {0, VK_RIGHT, TRUE, 1},   {0, VK_UP, TRUE, 0},     {0, VK_DOWN, TRUE, 1},
      {92, VK_LEFT, TRUE, 91},  {92, VK_RIGHT, TRUE, 0},  {92, VK_RIGHT, FALSE, 1}, {92, VK_UP, TRUE, 91},
      {92, VK_DOWN, TRUE, 92},  {1, VK_LEFT, TRUE, 0},    {1, VK_LEFT, FALSE, 92},  {1, VK_RIGHT, TRUE, 8},
      {1, VK_UP, TRUE, 0},      {1, VK_UP, FALSE, 1},     {1, VK_DOWN, TRUE, 2},    {2, VK_LEFT, TRUE, 85},
      {7, VK_LEFT, TRUE, 90},   {4, VK_RIGHT, TRUE, 11},  {4, VK_UP, TRUE, 3},      {4, VK_DOWN, TRUE, 5},
      {7, VK_DOWN, FALSE, 92},  {8, VK_LEFT, TRUE, 1},    {8, VK_RIGHT, TRUE, 15},  {8, VK_UP, TRUE, 0},
      {8, VK_UP, FALSE, 8},     {9, VK_UP, TRUE, 8},      {14, VK_DOWN, TRUE, 92},  {13, VK_DOWN, TRUE, 14},
      {84, VK_RIGHT, TRUE, 91}, {85, VK_LEFT, TRUE, 78},  {85, VK_RIGHT, TRUE, 2},  {90, VK_RIGHT, TRUE, 7},
      {85, VK_UP, TRUE, 0},     {85, VK_UP, FALSE, 85},   {86, VK_UP, TRUE, 85},    {90, VK_DOWN, TRUE, 91},
      {91, VK_LEFT, TRUE, 84},  {91, VK_RIGHT, TRUE, 92}, {91, VK_UP, TRUE, 90},    {91, VK_DOWN, TRUE, 92},
      {40, VK_PRIOR, TRUE, 40}, {40, VK_HOME, TRUE, 40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CColorPickerDlg::NextHoverIndex(c.hover, c.key, c.transparency), c.next)
        << "hover " << c.hover << " key " << c.key << " transparency " << c.transparency;
  }
  // Left and Right walk every entry in reading order and come back.
  for (BOOL s : {TRUE, FALSE}) {
    std::vector<int> seen;
    // The walk starts on entry 0 when it exists; otherwise it starts on 92, because 0 is then not
    // part of the walk.
    int h = s ? 0 : 92;
    // That is 93 Right presses with the entry (0 to 92) and 92 without (1 to 92). After exactly
    // that many presses the walk must be back on its first entry.
    for (int i = 0; i < (s ? 93 : 92); ++i) {
      seen.push_back(h);
      h = CColorPickerDlg::NextHoverIndex(h, VK_RIGHT, s);
    }
    EXPECT_EQ(h, seen.front());
    std::sort(seen.begin(), seen.end());
    // After sorting, unique returning end() means no entry was visited twice, so every step
    // reached a different entry.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    int back = h;
    // Five Right-then-Left pairs from the start must each undo one another, leaving the highlight
    // where it began.
    for (int i = 0; i < 5; ++i) back = CColorPickerDlg::NextHoverIndex(CColorPickerDlg::NextHoverIndex(back, VK_RIGHT, s), VK_LEFT, s);
    EXPECT_EQ(back, h);
  }
}

// ---- the pop-up ----------------------------------------------------------------------------------------

// The window under the pop-up that is told about clicks outside it.
class CNotifyWnd : public CWnd {
 public:
  // One record per WM_COLORPICKER_OUTSIDECLICK, with wParam taken as x and lParam as y. The tests
  // compare these with the screen point of the click.
  std::vector<POINT> outside;
  afx_msg LRESULT OnOutside(WPARAM wParam, LPARAM lParam) {
    outside.push_back({static_cast<LONG>(wParam), static_cast<LONG>(lParam)});
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotifyWnd, CWnd)
  ON_MESSAGE(WM_COLORPICKER_OUTSIDECLICK, &CNotifyWnd::OnOutside)
END_MESSAGE_MAP()

class ColorPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    // A visible white pop-up of 500 by 400 at (100, 100). It is the parent of every picker in
    // these tests and, in the outside-click test, also the window that is notified.
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))),
                                L"Owner", WS_POPUP | WS_VISIBLE, 100, 100, 500, 400, nullptr, nullptr));
  }
  void TearDown() override { owner_.DestroyWindow(); }

  // Runs the pop-up with the steps acting on it; the cursor first waits far from where the pop-up
  // opens, so that only the steps move the highlight.
  INT_PTR Run(CColorPickerDlg& dlg, std::vector<std::function<bool(HWND)>> steps) {
    // Parks the cursor 300 pixels left of and 200 pixels above the bottom-right corner of the
    // screen, away from every anchor used below.
    uitest::SendMouse(MOUSEEVENTF_MOVE, GetSystemMetrics(SM_CXSCREEN) - 300, GetSystemMetrics(SM_CYSCREEN) - 200);
    // Lets the parked move be handled before the pop-up opens.
    uitest::Pump(20);
    bool done = false;
    // The steps run in order while the pop-up is modal; done reports whether all of them ran
    // before the pop-up closed.
    INT_PTR r = uitest::RunDialog(dlg, steps, &done);
    EXPECT_TRUE(done) << "steps left when the pop-up ended";
    return r;
  }
  // A step: moves the real mouse to the middle of an entry.
  static std::function<bool(HWND)> Over(CColorPickerDlg& dlg, int entry) {
    // The step holds dlg by reference, so the dialog must outlive the run; each test's local
    // dialog does.
    return [&dlg, entry](HWND h) {
      // Cell rectangles are in the pop-up's client coordinates, which is what MoveTo takes
      // together with the window handle.
      CRect rc(dlg.GetCellRect(entry));
      uitest::MoveTo(h, rc.CenterPoint().x, rc.CenterPoint().y);
      // The second, one-pixel move makes sure the pop-up sees motion within the cell even when the
      // first move lands where the cursor already was.
      uitest::MoveTo(h, rc.CenterPoint().x + 1, rc.CenterPoint().y);
      return true;
    };
  }
  static std::function<bool(HWND)> ClickAt(int x, int y) {  // client coordinates of the pop-up
    return [x, y](HWND h) {
      uitest::Click(h, x, y);
      return true;
    };
  }
  static std::function<bool(HWND)> Keys(std::vector<WORD> keys) {
    return [keys](HWND) {
      for (WORD k : keys) {
        // Each key is sent as real input, pressed and then released, with 20 ms before the next
        // key.
        uitest::Key(k);
        uitest::Key(k, true);
        Sleep(20);
      }
      return true;
    };
  }
  // A 40 by 20 rectangle in screen coordinates. The pop-up opens just below its bottom-left corner
  // when there is room.
  CRect Anchor(int x, int y) { return CRect(x, y, x + 40, y + 20); }

  CNotifyWnd owner_;
};

TEST_F(ColorPicker, OpensOnTheCurrentColourAndPaintsTheHighlight) {
  CRect anchor = Anchor(150, 120);
  CColorPickerDlg dlg(&owner_, &anchor, TRUE);
  // Pure green is column 4 row 3, so it is entry 1 + 7 * 4 + 3 = 32, and the pop-up must open with
  // 32 highlighted.
  dlg.m_color = RGB(0, 255, 0);  // column 4, row 3
  int hoverAtOpening = -1;
  INT_PTR r = Run(dlg, {[&](HWND h) {
                          hoverAtOpening = dlg.GetHoverIndex();
                          CRect window;
                          GetWindowRect(h, &window);
                          // The anchor's bottom-left corner is (150, 140).
                          EXPECT_EQ(window.TopLeft(), CPoint(anchor.left, anchor.bottom));  // drops below
                          // The pop-up holds the mouse capture, which is how it sees clicks
                          // outside itself.
                          EXPECT_EQ(GetCapture(), h);
                          // UpdateWindow runs the pending paint, so the pixels read below are the
                          // pop-up's own drawing.
                          UpdateWindow(h);
                          CRect cell(dlg.GetCellRect(32)), swatch(dlg.GetSwatchRect(32));
                          // The highlighted cell shows a fixed highlight fill inside its corner.
                          // Its swatch keeps the entry's colour in the middle and a fixed frame
                          // value at its corner.
                          EXPECT_EQ(uitest::Pixel(h, cell.left + 1, cell.top + 1), static_cast<COLORREF>(0xF2AA9F));
                          EXPECT_EQ(uitest::Pixel(h, swatch.CenterPoint().x, swatch.CenterPoint().y), RGB(0, 255, 0));
                          EXPECT_EQ(uitest::Pixel(h, swatch.left, swatch.top), static_cast<COLORREF>(0x79ABC4));
                          // Cell 33, next to the highlighted one, keeps a white background.
                          CRect plain(dlg.GetCellRect(33));
                          EXPECT_EQ(uitest::Pixel(h, plain.left + 1, plain.top + 1), RGB(255, 255, 255));
                          // Entry 22 is 1 + 7 * 3 + 0.
                          CRect red(dlg.GetSwatchRect(22));  // column 3 row 0: DFFFBF
                          EXPECT_EQ(uitest::Pixel(h, red.CenterPoint().x, red.CenterPoint().y), Hex("DFFFBF"));
                          uitest::SaveScreenshot(h, L"color_picker");
                          return true;
                        },
                        Keys({VK_ESCAPE})});
  // The highlight is read inside the step, while the pop-up is open, and checked here after it
  // closes.
  EXPECT_EQ(hoverAtOpening, 32);
  EXPECT_EQ(r, IDCANCEL);
  // Escape cancels and leaves m_color as it was given.
  EXPECT_EQ(dlg.m_color, RGB(0, 255, 0));
}

TEST_F(ColorPicker, PicksWithTheMouseAndTheKeys) {
  CRect anchor = Anchor(150, 120);
  {
    CColorPickerDlg dlg(&owner_, &anchor, TRUE);
    CRect cell(0, 0, 0, 0);
    // Entry 9 is column 1 row 1. The step moves the mouse over it first and then clicks its
    // centre.
    INT_PTR r = Run(dlg, {Over(dlg, 9), [&](HWND h) {
                            EXPECT_EQ(dlg.GetHoverIndex(), 9);
                            cell = dlg.GetCellRect(9);
                            uitest::Click(h, cell.CenterPoint().x, cell.CenterPoint().y);
                            return true;
                          }});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_color, Hex("FFBF80"));  // column 1 row 1
    // Picking a grid cell leaves m_transparent at 0.
    EXPECT_EQ(dlg.m_transparent, 0);
  }
  {
    // The Transparency entry: white and transparent; the white cell: white, not transparent.
    CColorPickerDlg dlg(&owner_, &anchor, TRUE);
    // Space picks the highlighted entry just as a click does.
    EXPECT_EQ(Run(dlg, {Over(dlg, 0), Keys({VK_SPACE})}), IDOK);
    EXPECT_EQ(dlg.m_color, RGB(255, 255, 255));
    EXPECT_EQ(dlg.m_transparent, 1);
    CColorPickerDlg white(&owner_, &anchor, TRUE);
    // With m_transparent set, the pop-up opens on entry 0.
    white.m_transparent = 1;
    EXPECT_EQ(Run(white, {Keys({VK_LEFT, VK_LEFT, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN})}), IDOK);
    EXPECT_EQ(white.m_color, RGB(255, 255, 255));  // 0 -> 92 -> 91 (black) -> up to 85 (white)
    EXPECT_EQ(white.m_transparent, 0);
  }
}

TEST_F(ColorPicker, OpeningWithAnUnknownColourOrTransparent) {
  CRect anchor = Anchor(150, 120);
  CColorPickerDlg unknown(&owner_, &anchor, TRUE);
  // The colour is in no grid cell, so the pop-up opens on entry 92, whose swatch shows that
  // colour.
  unknown.m_color = RGB(1, 2, 3);
  Run(unknown, {[&](HWND h) {
                  EXPECT_EQ(unknown.GetHoverIndex(), 92);
                  UpdateWindow(h);
                  CRect swatch(unknown.GetSwatchRect(92));
                  EXPECT_EQ(uitest::Pixel(h, swatch.CenterPoint().x, swatch.CenterPoint().y), RGB(1, 2, 3));
                  return true;
                },
                Keys({VK_ESCAPE})});
  CColorPickerDlg transparent(&owner_, &anchor, TRUE);
  transparent.m_color = RGB(0, 255, 0);
  // m_transparent decides the opening entry: the pop-up opens on 0 even though green is at 32.
  transparent.m_transparent = 1;
  Run(transparent, {[&](HWND h) {
                      EXPECT_EQ(transparent.GetHoverIndex(), 0);
                      UpdateWindow(h);
                      CRect entry(transparent.GetCellRect(0));
                      // Entry 0 is drawn with the same highlight fill that cell 32 showed in the
                      // first pop-up test.
                      EXPECT_EQ(uitest::Pixel(h, entry.left + 3, entry.top + 3), static_cast<COLORREF>(0xF2AA9F));
                      uitest::SaveScreenshot(h, L"color_picker_transparency");
                      return true;
                    },
                    Keys({VK_ESCAPE})});
  // Without the entry the pop-up opens on black, and the grid starts two pixels down.
  CColorPickerDlg plain(&owner_, &anchor, FALSE);
  Run(plain, {[&](HWND) {
                EXPECT_EQ(plain.GetHoverIndex(), 91);
                // The first cell is 18 pixels square, with a two-pixel margin at the top and the
                // left.
                EXPECT_EQ(CRect(plain.GetCellRect(1)), CRect(2, 2, 20, 20));
                return true;
              },
              Keys({VK_ESCAPE})});
}

TEST_F(ColorPicker, AfterKeysAClickNeedsAMouseMoveFirst) {
  CRect anchor = Anchor(150, 120);
  CColorPickerDlg dlg(&owner_, &anchor, FALSE);
  CRect cell(0, 0, 0, 0);
  // Entry 16 is column 2 row 1. The two Down presses move the highlight down that column to 18.
  INT_PTR r = Run(dlg, {Over(dlg, 16), Keys({VK_DOWN, VK_DOWN}), [&](HWND h) {
                          EXPECT_EQ(dlg.GetHoverIndex(), 18);
                          // A press on cell 16 (not the highlight) without a move: nothing.
                          cell = dlg.GetCellRect(16);
                          // Messages sent straight to the window have no real mouse motion before
                          // them, so the press neither picks entry 16 nor moves the highlight.
                          SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y));
                          SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y));
                          // The pop-up is still open: the press did not end it.
                          EXPECT_TRUE(IsWindowVisible(h));
                          EXPECT_EQ(dlg.GetHoverIndex(), 18);
                          return true;
                        },
                        Over(dlg, 16), [&](HWND h) {
                          EXPECT_EQ(dlg.GetHoverIndex(), 16);
                          // After a real move over 16, the same click picks it.
                          uitest::Click(h, cell.CenterPoint().x, cell.CenterPoint().y);
                          return true;
                        }});
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(dlg.m_color, dlg.GetColorAt(16));
}

TEST_F(ColorPicker, ClicksOutsideCancelAndTellTheNotifyWindow) {
  CRect anchor = Anchor(150, 120);
  CColorPickerDlg left(&owner_, &anchor, TRUE);
  // With m_pNotifyWnd set, the owner receives WM_COLORPICKER_OUTSIDECLICK for a left click outside
  // the pop-up.
  left.m_pNotifyWnd = &owner_;
  POINT at = {0, 0};
  EXPECT_EQ(Run(left, {[&](HWND h) {
                  // 300 pixels right of the pop-up, over the owner.
                  CRect window;
                  GetWindowRect(h, &window);
                  at = {window.right + 100, window.top + 10};
                  // The point is kept in screen coordinates, to compare with what the owner
                  // records. Click takes client coordinates, hence the conversion.
                  POINT client = at;
                  ScreenToClient(h, &client);
                  uitest::Click(h, client.x, client.y);
                  return true;
                }}),
            IDCANCEL);
  // Exactly one notification, carrying the screen point of the click.
  ASSERT_EQ(owner_.outside.size(), 1u);
  EXPECT_EQ(owner_.outside[0].x, at.x);
  EXPECT_EQ(owner_.outside[0].y, at.y);

  CColorPickerDlg right(&owner_, &anchor, TRUE);
  right.m_pNotifyWnd = &owner_;
  EXPECT_EQ(Run(right, {[&](HWND h) {
                  CRect window;
                  GetWindowRect(h, &window);
                  POINT client = {window.right + 100, window.top + 10};
                  ScreenToClient(h, &client);
                  uitest::MoveTo(h, client.x, client.y);
                  uitest::SendMouse(MOUSEEVENTF_RIGHTDOWN);
                  uitest::SendMouse(MOUSEEVENTF_RIGHTUP);
                  // Lets the right click be handled before the step ends.
                  uitest::Pump(30);
                  return true;
                }}),
            IDCANCEL);
  // owner_ is the same window in both halves. A right click outside also cancels but adds no
  // notification, so the count stays at the 1 from the left click.
  EXPECT_EQ(owner_.outside.size(), 1u);
}

TEST_F(ColorPicker, NearTheScreensCornerItOpensAboveAndLeft) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // A 25 by 20 anchor 5 pixels from the bottom-right corner, with no room below it or to its
  // right.
  CRect anchor(sw - 30, sh - 25, sw - 5, sh - 5);
  CColorPickerDlg dlg(&owner_, &anchor, TRUE);
  Run(dlg, {[&](HWND h) {
              CRect window;
              GetWindowRect(h, &window);
              // The pop-up opens to the left, its right edge on the anchor's left edge.
              EXPECT_EQ(window.right, anchor.left);
              // The bottom is checked against anchor.top - anchor.Height().
              EXPECT_EQ(window.bottom, anchor.top - anchor.Height());
              return true;
            },
            Keys({VK_ESCAPE})});
}

TEST_F(ColorPicker, OtherColorRunsTheSystemColourDialog) {
  CRect anchor = Anchor(150, 120);
  auto finishSystemDialog = [](int button) {
    // A step that reports false while no system dialog tied to the picker can be found. Once
    // found, it saves a screenshot and presses the given button.
    return [button](HWND picker) {
      HWND box = uitest::FindDialog(nullptr, picker);
      if (box == nullptr) return false;
      uitest::SaveScreenshot(box, L"color_picker_system_dialog");
      // Posting, rather than sending, lets the step return while the system dialog's own modal
      // loop handles the button.
      PostMessageW(box, WM_COMMAND, button, 0);
      return true;
    };
  };
  CColorPickerDlg ok(&owner_, &anchor, FALSE);
  // Without the Transparency entry and with a colour not in the grid, the pop-up opens on 92,
  // where Return runs the system dialog.
  ok.m_color = RGB(1, 2, 3);
  // Accepting the system dialog makes the pop-up end with IDOK.
  EXPECT_EQ(Run(ok, {Keys({VK_RETURN}), finishSystemDialog(IDOK)}), IDOK);
  EXPECT_EQ(ok.m_color, RGB(1, 2, 3));  // the dialog's colour: the one it was opened with
  EXPECT_EQ(ok.m_transparent, 0);

  CColorPickerDlg cancel(&owner_, &anchor, FALSE);
  cancel.m_color = RGB(1, 2, 3);
  cancel.m_transparent = 7;  // opens on entry 0 (not shown); Left from there is "Other Color..."
  // Cancelling the system dialog cancels the pop-up too and leaves both fields as given, even the
  // 7 in m_transparent.
  EXPECT_EQ(Run(cancel, {Keys({VK_LEFT, VK_RETURN}), finishSystemDialog(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(cancel.m_color, RGB(1, 2, 3));
  EXPECT_EQ(cancel.m_transparent, 7);
}

}  // namespace

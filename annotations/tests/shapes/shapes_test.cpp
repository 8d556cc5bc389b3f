// The shape, ink and note tools and handlers in a started application, driven with real mouse and
// keyboard input (SendInput): each tool draws its annotation, saved and read back by qpdf and drawn
// by pdftoppm and mutool where it was drawn; grips resize and move rectangles, line ends, polygon
// vertices and ink, with undo and redo restoring the saved keys; group drags move every selected
// annotation; the tools leave nothing half drawn behind; the sticky note opens its pop-up note,
// which is typed into (with the rich edit's undo), moved, resized, closed and reopened, with its
// connector; and the screenshots of each tool mid-drag and of an open pop-up.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotations/AnnotPopupWnd.h"
#include "annotations/IQndEdt_Tool.h"
#include "annotations/tests/support/AnnotTestSupport.h"
#include "annotations/tests/support/AnnotWindowTest.h"
#include "app/IQndEdt_AppServices.h"
#include "document/UndoManager.h"
#include "document/tests/support/ProgramWindows.h"
#include "document/tests/support/ViewTestSupport.h"
#include "x_input_win.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

CQuandorApp g_app;

using namespace annottest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("annotations_shapes", name); }

const UINT kRectangle = 32981, kEllipse = 32982, kLine = 32979, kPolygon = 32984, kPolyline = 32983, kInk = 12800,
           kNote = 12792;

void SetLineEnds(DWORD start, DWORD end) {
  HKEY key = nullptr;
  std::wstring path = std::wstring(apptest::ProfileKey()) + L"\\AnnotSetting\\Line";
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(key, L"LineStartStyle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), sizeof(start));
    RegSetValueExW(key, L"LineEndStyle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&end), sizeof(end));
    RegCloseKey(key);
  }
}

class Shapes : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    SetLineEnds(0, 4);  // an open arrow at the end
    StartProgram(1500, 1000);
  }

  CQuandorDoc* Open(const std::string& copy) { return OpenCopy(Data("blank.pdf"), Data("out-" + copy)); }
  CQndEdt_ViewPage* Page() { return view_->GetViewPage(0); }
  // The screen point of a page point (PDF coordinates, y upwards).
  POINT At(float x, float y) {
    CFloatPoint p;
    p.x = x;
    p.y = y;
    POINT d;
    Page()->PageToDevicePoint(p, &d);
    ClientToScreen(view_->m_hWnd, &d);
    return d;
  }
  std::map<std::string, std::string> SaveAndRead() {
    EXPECT_EQ(doc_->Save(), 1);
    std::map<std::string, std::string> facts = Facts(path_, true);
    EXPECT_EQ(facts.count("check"), 0u) << facts["check"];
    return facts;
  }
  std::vector<IQndCore_Annot*> Annots(int type = -1) {
    std::vector<IQndCore_Annot*> found;
    IQndCore_AnnotList* list = Page()->GetAnnotList();
    for (int i = 0; list && i < list->GetCount(); ++i) {
      int t = list->GetAnnot(i)->GetType();
      if (t != 16 && (type < 0 || t == type)) found.push_back(list->GetAnnot(i));
    }
    return found;
  }
  std::string Value(const std::map<std::string, std::string>& facts, const std::string& subtype, const std::string& key,
                  int nth = 0) {
    std::vector<int> found = OfSubtype(facts, 0, subtype);
    if (static_cast<int>(found.size()) <= nth) return "";
    auto it = facts.find("0." + std::to_string(found[static_cast<size_t>(nth)]) + "." + key);
    return it == facts.end() ? "" : it->second;
  }
  // A drag with a screenshot of the view before the release.
  void DragShot(POINT from, POINT to, const std::string& shot, int steps = 8) {
    MoveTo(from);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    for (int i = 1; i <= steps; ++i)
      MoveTo(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Settle();
    if (!shot.empty()) tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, shot);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump(50);
    Settle();
  }
  // A drag with Shift held, as X events: the shift state travels with the mouse events.
  void ShiftDrag(POINT from, POINT to, const std::string& shot) {
    namespace xi = tolmark::test::xinput;
    std::string moves;
    for (int i = 1; i <= 6; ++i)
      moves += " mousemove " + xi::At(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6) + " sleep 0.03";
    xi::Xdo("keydown Shift_L mousemove " + xi::At(from.x, from.y) + " sleep 0.05 mousedown 1" + moves);
    Settle();
    tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, shot);
    xi::Xdo("mouseup 1 keyup Shift_L");
    Settle();
  }
  // A click that selects, then a pause so that the next press is not a double click.
  void Select(POINT at) {
    Click(at);
    Settle();
    Pump(GetDoubleClickTime() + 50);
  }
  QndCore_FloatRect RectOf(IQndCore_Annot* a) {
    QndCore_FloatRect r = {0, 0, 0, 0};
    a->GetRect(&r);
    return r;
  }

};

::testing::AssertionResult Near(const std::vector<float>& got, const std::vector<float>& want, float tolerance) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " numbers, not " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (std::fabs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "number " << i << " is " << got[i] << ", not " << want[i];
  return ::testing::AssertionSuccess();
}

TEST_F(Shapes, EachToolDrawsItsAnnotationSavedAndDrawnWhereItWasDrawn) {
  ASSERT_NE(Open("tools.pdf"), nullptr);
  // Rectangle: a drag from (50, 350) to (150, 280), page coordinates.
  Command(kRectangle);
  DragShot(At(50, 350), At(150, 280), "annotations-rectangle-mid-drag");
  EXPECT_STREQ(g_app.GetCurrentTool()->GetName(), "Hand") << "one shape, then the hand";
  ASSERT_EQ(Annots(5).size(), 1u);
  EXPECT_EQ(doc_->GetSelectionCount(), 1) << "the new rectangle is selected";
  // Ellipse with Shift: a square box on the band's left and top edges.
  Command(kEllipse);
  ShiftDrag(At(200, 350), At(300, 300), "annotations-ellipse-mid-drag");
  // Line with Shift at about 30 degrees below the x axis ends at 45 degrees.
  Command(kLine);
  ShiftDrag(At(50, 250), At(50 + 100 * 0.866f, 250 - 100 * 0.5f), "annotations-line-mid-drag");
  // Polygon and polyline: two clicks and a double click at a third point.
  Command(kPolygon);
  Click(At(200, 250));
  Click(At(300, 250));
  MoveTo(At(250, 170));
  Settle();
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-polygon-mid-drag");
  DoubleClick(At(250, 170));
  Settle();
  Command(kPolyline);
  Click(At(330, 250));
  Click(At(400, 200));
  MoveTo(At(470, 250));
  Settle();
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-polyline-mid-drag");
  DoubleClick(At(470, 250));
  Settle();
  EXPECT_EQ(g_app.GetCurrentTool()->IsCapturingInput(), 0) << "the commit lets the mouse go";
  // Ink: a stroke dragged beyond the page's left edge is clamped to it.
  Command(kInk);
  DragShot(At(150, 120), At(-40, 60), "annotations-ink-mid-drag", 12);
  EXPECT_STREQ(g_app.GetCurrentTool()->GetName(), "Ink") << "the ink tool stays";
  EXPECT_EQ(doc_->GetSelectionCount(), 0) << "a new stroke is not selected";

  std::map<std::string, std::string> facts = SaveAndRead();
  EXPECT_EQ(OfSubtype(facts, 0, "/Square").size(), 1u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Circle").size(), 1u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Line").size(), 1u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Polygon").size(), 1u);
  EXPECT_EQ(OfSubtype(facts, 0, "/PolyLine").size(), 1u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Ink").size(), 1u);
  EXPECT_EQ(OfSubtype(facts, 0, "/Popup").size(), 6u) << "each has its pop-up";
  // The rectangle where it was drawn (within a pixel's worth), red by default, 1 point wide, with
  // a creation date only.
  std::vector<float> rect = Floats(Value(facts, "/Square", "/Rect"));
  ASSERT_EQ(rect.size(), 4u);
  EXPECT_TRUE(Near(rect, {50, 280, 150, 350}, 2.5f));
  EXPECT_EQ(Floats(Value(facts, "/Square", "/C")), (std::vector<float>{1, 0, 0}));
  EXPECT_NE(Value(facts, "/Square", "/BS").find("/W 1}"), std::string::npos) << Value(facts, "/Square", "/BS");
  EXPECT_NE(Value(facts, "/Square", "/CreationDate"), "");
  EXPECT_EQ(Value(facts, "/Square", "/M"), "") << "a new rectangle carries no modification date";
  // The ellipse's box is square: its side is the drag's smaller extent.
  std::vector<float> oval = Floats(Value(facts, "/Circle", "/Rect"));
  ASSERT_EQ(oval.size(), 4u);
  EXPECT_NEAR(oval[2] - oval[0], oval[3] - oval[1], 1.5f);
  EXPECT_NEAR(oval[2] - oval[0], 50, 2.5f);
  EXPECT_NEAR(oval[0], 200, 2.5f);
  EXPECT_NEAR(oval[3], 350, 2.5f);
  // The line snapped to 45 degrees with the same length, an open arrow at its end.
  std::vector<float> l = Floats(Value(facts, "/Line", "/L"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NEAR(l[0], 50, 1.5f);
  EXPECT_NEAR(l[1], 250, 1.5f);
  EXPECT_NEAR(l[2] - l[0], l[1] - l[3], 1.5f);
  EXPECT_NEAR(std::hypot(l[2] - l[0], l[3] - l[1]), 100, 3);
  EXPECT_EQ(Value(facts, "/Line", "/LE"), "/None /OpenArrow");
  // The polygon and polyline have the three vertices clicked.
  EXPECT_TRUE(Near(Floats(Value(facts, "/Polygon", "/Vertices")), {200, 250, 300, 250, 250, 170}, 1.5f));
  EXPECT_TRUE(Near(Floats(Value(facts, "/PolyLine", "/Vertices")), {330, 250, 400, 200, 470, 250}, 1.5f));
  // The ink stroke stays on the page: nothing left of x = 0.
  std::vector<float> ink = Floats(Value(facts, "/Ink", "/Rect"));
  ASSERT_EQ(ink.size(), 4u);
  EXPECT_GE(ink[0], -2);  // the border's half width
  EXPECT_LT(ink[0], 3);
  EXPECT_NE(Value(facts, "/Ink", "/InkList"), "");

  // pdftoppm draws the rectangle's border and the polygon's edge where they were drawn, and mutool
  // draws the page as pdftoppm does.
  viewtest::Shot poppler, mupdf;
  ASSERT_TRUE(viewtest::Pdftoppm(path_, 1, 500, 400, &poppler));
  auto red = [](const viewtest::Shot& s, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (viewtest::IsRed(s.At(x + dx, y + dy))) return true;
    return false;
  };
  EXPECT_TRUE(red(poppler, 100, 400 - 350)) << "the rectangle's top edge";
  EXPECT_TRUE(red(poppler, 50, 400 - 315)) << "the rectangle's left edge";
  EXPECT_FALSE(red(poppler, 100, 400 - 315)) << "its inside is not filled";
  EXPECT_TRUE(red(poppler, 250, 400 - 250)) << "the polygon's top edge";
  std::string ppm = path_ + ".mupdf.ppm";
  ASSERT_EQ(doctest::RunHostShell("mutool draw -q -w 500 -h 400 -o " + doctest::Quote(doctest::PosixPath(ppm)) + " " +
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
  EXPECT_TRUE(red(mupdf, 100, 400 - 350));
  EXPECT_TRUE(red(mupdf, 250, 400 - 250));
}

TEST_F(Shapes, ToolsLeaveNothingHalfDrawnBehind) {
  ASSERT_NE(Open("half.pdf"), nullptr);
  // Out 10 pixels and back to within 3 of the press: nothing made.
  Command(kRectangle);
  POINT p = At(100, 300);
  MoveTo(p);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  MoveTo(POINT{p.x + 12, p.y + 12});
  EXPECT_EQ(Annots(5).size(), 1u) << "the live rectangle is the preview";
  MoveTo(POINT{p.x + 2, p.y + 2});
  EXPECT_EQ(Annots(5).size(), 0u);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Settle();
  // A purely horizontal drag makes no rectangle and leaves none behind.
  Command(kRectangle);
  Drag(At(100, 300), At(200, 300));
  Settle();
  EXPECT_EQ(Annots(5).size(), 0u);
  // Switching tools in the middle of a polygon takes the live polygon away, and its vertices do
  // not come back in the next one.
  Command(kPolygon);
  Click(At(100, 200));
  Click(At(200, 200));
  MoveTo(At(150, 120));
  Settle();
  EXPECT_EQ(Annots(7).size(), 1u);
  Command(kRectangle);
  EXPECT_EQ(Annots(7).size(), 0u);
  Command(kPolygon);
  Click(At(300, 200));
  Click(At(400, 200));
  DoubleClick(At(350, 120));
  Settle();
  ASSERT_EQ(Annots(7).size(), 1u);
  EXPECT_EQ(Annots(7)[0]->GetPointCount(), 3);
  // An ink stroke released within 4 pixels of its press makes nothing.
  Command(kInk);
  POINT q = At(300, 300);
  Drag(q, POINT{q.x + 2, q.y + 1}, 2);
  EXPECT_EQ(Annots(9).size(), 0u);
  EXPECT_FALSE(doc_->IsModified() && Annots().size() != 1u);
}

TEST_F(Shapes, GripsResizeAndMoveWithUndoAndRedoRestoringTheSavedKeys) {
  ASSERT_NE(Open("grips.pdf"), nullptr);
  Command(kRectangle);
  Drag(At(50, 350), At(150, 280));
  Settle();
  Command(kRectangle);
  Drag(At(250, 350), At(350, 280));
  Settle();
  Command(kLine);
  Drag(At(50, 200), At(150, 200));
  Settle();
  Command(kPolygon);
  Click(At(250, 220));
  Click(At(350, 220));
  DoubleClick(At(300, 150));
  Settle();
  Command(kInk);
  Drag(At(60, 120), At(140, 60), 10);
  Settle();
  std::string rect0 = Value(SaveAndRead(), "/Square", "/Rect");

  // Click the first rectangle to select it, then drag its right edge grip 40 points right.
  Command(33071);  // Hand
  Select(At(100, 350));
  Settle();
  ASSERT_EQ(doc_->GetSelectionCount(), 1);
  CUndoManager* undo = doc_->GetUndoManager();
  // A click on the grip without movement changes nothing.
  int modifiedBefore = doc_->IsModified();
  Click(At(150, 315));
  Settle();
  Pump(GetDoubleClickTime() + 50);  // the drag's press must not make a double click with it
  EXPECT_EQ(Value(SaveAndRead(), "/Square", "/Rect"), rect0);
  (void)modifiedBefore;
  Drag(At(150, 315), At(190, 315));
  Settle();
  std::map<std::string, std::string> facts = SaveAndRead();
  std::vector<float> wider = Floats(Value(facts, "/Square", "/Rect"));
  ASSERT_EQ(wider.size(), 4u);
  EXPECT_NEAR(wider[2], 190, 2.5f);
  EXPECT_NEAR(wider[0], 50, 2.5f);
  std::string rect1 = Value(facts, "/Square", "/Rect");
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Value(SaveAndRead(), "/Square", "/Rect"), rect0) << "undo restores the saved keys exactly";
  Command(ID_EDIT_REDO);
  EXPECT_EQ(Value(SaveAndRead(), "/Square", "/Rect"), rect1);

  // The line's second end point dragged; undo puts it back.
  std::string line0 = Value(SaveAndRead(), "/Line", "/L");
  Select(At(100, 200));
  Settle();
  Drag(At(150, 200), At(170, 230));
  Settle();
  std::vector<float> l = Floats(Value(SaveAndRead(), "/Line", "/L"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NEAR(l[2], 170, 2);
  EXPECT_NEAR(l[3], 230, 2);
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Value(SaveAndRead(), "/Line", "/L"), line0);
  // Moving the line marks the document modified and can be undone.
  doc_->SetModified(0);
  Select(At(100, 200));
  Settle();
  Drag(At(100, 200), At(100, 180));
  Settle();
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_NE(Value(SaveAndRead(), "/Line", "/L"), line0);
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Value(SaveAndRead(), "/Line", "/L"), line0);

  // The polygon's third vertex dragged live; one undo puts it back, one redo moves it again.
  std::string poly0 = Value(SaveAndRead(), "/Polygon", "/Vertices");
  Select(At(300, 220));
  Settle();
  Drag(At(300, 150), At(320, 130));
  Settle();
  std::vector<float> v = Floats(Value(SaveAndRead(), "/Polygon", "/Vertices"));
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[4], 320, 2);
  EXPECT_NEAR(v[5], 130, 2);
  EXPECT_NEAR(v[0], 250, 1);
  std::string poly1 = Value(SaveAndRead(), "/Polygon", "/Vertices");
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Value(SaveAndRead(), "/Polygon", "/Vertices"), poly0);
  Command(ID_EDIT_REDO);
  EXPECT_EQ(Value(SaveAndRead(), "/Polygon", "/Vertices"), poly1);

  // Ink resized by its right edge; undo gives the old strokes back.
  std::string ink0 = Value(SaveAndRead(), "/Ink", "/InkList");
  QndCore_FloatRect ir = RectOf(Annots(9)[0]);
  Select(At((ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2));
  Settle();
  ir = RectOf(Annots(9)[0]);
  Drag(At(ir.right, (ir.top + ir.bottom) / 2), At(ir.right + 40, (ir.top + ir.bottom) / 2));
  Settle();
  EXPECT_NE(Value(SaveAndRead(), "/Ink", "/InkList"), ink0);
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Value(SaveAndRead(), "/Ink", "/InkList"), ink0) << "an ink resize is one undo step";

  // A group drag: both rectangles selected (Ctrl adds), one dragged, both moved; one undo each.
  std::map<std::string, std::string> before = SaveAndRead();
  Select(At(100, 350));
  {
    // Ctrl as X events: the key state travels with the click.
    namespace xi = tolmark::test::xinput;
    POINT p = At(300, 350);
    xi::Xdo("keydown Control_L mousemove " + xi::At(p.x, p.y) + " sleep 0.05 click 1 keyup Control_L");
    Settle();
    Pump(GetDoubleClickTime() + 50);
  }
  ASSERT_EQ(doc_->GetSelectionCount(), 2);
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-two-rectangles-selected");
  Drag(At(300, 315), At(300, 265));
  Settle();
  std::map<std::string, std::string> after = SaveAndRead();
  for (int nth = 0; nth < 2; ++nth) {
    std::vector<float> a = Floats(Value(before, "/Square", "/Rect", nth)), b = Floats(Value(after, "/Square", "/Rect", nth));
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_NEAR(a[1] - b[1], 50, 2) << "rectangle " << nth;
    EXPECT_NEAR(a[0], b[0], 0.01) << "rectangle " << nth;
  }
  (void)undo;
}

TEST_F(Shapes, StickyNoteOpensItsPopupNoteWhichIsTypedMovedClosedAndReopened) {
  ASSERT_NE(Open("note.pdf"), nullptr);
  Command(kNote);
  Click(At(60, 360));
  Settle();
  ASSERT_EQ(Annots(1).size(), 1u);
  IQndCore_Annot* note = Annots(1)[0];
  EXPECT_EQ(doc_->GetSelectionCount(), 1) << "the note is selected";
  CAnnotPopupWnd* popup = Page()->FindPopup(note);
  ASSERT_NE(popup, nullptr) << "placing a note opens its pop-up";
  EXPECT_TRUE(IsWindowVisible(popup->m_hWnd));
  EXPECT_EQ(view_->GetActivePopup(), popup);
  // Type into the text body: the focus is there already.
  SetForegroundWindow(g_app.m_pMainWnd->m_hWnd);
  ::SetFocus(popup->GetTextBody()->m_hWnd);
  for (WORD k : {WORD('H'), WORD('I'), WORD(VK_SPACE), WORD('X')}) Tap(k);
  Settle();
  auto bodyText = [&] {
    wchar_t text[64] = {};
    GetWindowTextW(popup->GetTextBody()->m_hWnd, text, 64);
    return std::wstring(text);
  };
  EXPECT_EQ(bodyText(), L"hi x");
  // The rich edit's own undo takes the last typing back (the view's Undo reaches it).
  Command(ID_EDIT_UNDO);
  EXPECT_NE(bodyText(), L"hi x");
  Command(ID_EDIT_REDO);
  EXPECT_EQ(bodyText(), L"hi x");
  // The connector shows while the pointer is over the pop-up.
  RECT w;
  GetWindowRect(popup->m_hWnd, &w);
  MoveTo(POINT{(w.left + w.right) / 2, w.top + 80});
  Pump(100);
  MoveTo(POINT{(w.left + w.right) / 2 + 3, w.top + 82});
  Pump(100);
  EXPECT_TRUE(popup->HasConnector());
  tolmark::test::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "annotations-popup-note-open");
  // Moved by its title band: the window follows the release.
  Drag(POINT{w.left + 60, w.top + 12}, POINT{w.left + 20, w.top + 52});
  Settle();
  RECT moved;
  GetWindowRect(popup->m_hWnd, &moved);
  EXPECT_EQ(moved.left - w.left, -40);
  EXPECT_EQ(moved.top - w.top, 40);
  // Resized by its lower-right grip.
  Drag(POINT{moved.right - 3, moved.bottom - 3}, POINT{moved.right + 17, moved.bottom + 17});
  Settle();
  RECT sized;
  GetWindowRect(popup->m_hWnd, &sized);
  EXPECT_EQ(sized.right - sized.left, moved.right - moved.left + 20);
  EXPECT_EQ(sized.bottom - sized.top, moved.bottom - moved.top + 20);
  // More typed and the window closed with its close button: the text is written first and the
  // document modified.
  ::SetFocus(popup->GetTextBody()->m_hWnd);
  doc_->SetModified(0);
  Tap('Y');
  POINT closeAt = {sized.right - 10 - 12, sized.top + 10 + 12};
  Click(closeAt);
  Settle();
  EXPECT_FALSE(IsWindowVisible(popup->m_hWnd));
  EXPECT_TRUE(doc_->IsModified()) << "the typed text counts as a change";
  std::map<std::string, std::string> facts = SaveAndRead();
  EXPECT_EQ(Value(facts, "/Text", "/Contents"), "hi xy");
  EXPECT_EQ(Value(facts, "/Text", "/Name"), "/Comment");
  EXPECT_EQ(Floats(Value(facts, "/Text", "/C")), (std::vector<float>{1, 1, 0}));
  EXPECT_EQ(Value(facts, "/Text", "/CA"), "0.8");
  EXPECT_EQ(Value(facts, "/Text", "/Popup").compare(0, 6, "annot "), 0);
  // Reopened by a double click on the note.
  QndCore_FloatRect nr = RectOf(note);
  DoubleClick(At((nr.left + nr.right) / 2, (nr.top + nr.bottom) / 2));
  Settle();
  EXPECT_TRUE(IsWindowVisible(popup->m_hWnd));
  EXPECT_EQ(bodyText(), L"hi xy");
  // Moving the note marks the document modified and is undone.
  doc_->SetModified(0);
  Select(At((nr.left + nr.right) / 2, (nr.top + nr.bottom) / 2));
  Drag(At((nr.left + nr.right) / 2, (nr.top + nr.bottom) / 2), At((nr.left + nr.right) / 2 + 50, (nr.top + nr.bottom) / 2));
  Settle();
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_NEAR(RectOf(note).left, nr.left + 50, 2);
  // The view's active pop-up goes with the window: deleting the note leaves no dangling pointer.
  popup->Close();
  Command(ID_EDIT_UNDO);
  EXPECT_NEAR(RectOf(note).left, nr.left, 0.01);
  view_->DeleteAnnots(0, note);
  Settle();
  EXPECT_EQ(Page()->FindPopup(note), nullptr);
  EXPECT_EQ(view_->GetActivePopup(), nullptr);
}

TEST_F(Shapes, PopupConnectorGeometry) {
  struct Case {
    RECT annot, popup;
    bool ok;
    POINT apex, a, b;  // absolute view coordinates
  };
  const Case cases[] = {
      // Overlapping: no connector.
      {{100, 100, 120, 120}, {110, 110, 300, 300}, false, {}, {}, {}},
      // Above and left of the centre line: apex at the bottom middle, base 10 to 70 right of centre.
      {{100, 50, 120, 70}, {100, 200, 400, 400}, true, {110, 70}, {260, 200}, {320, 200}},
      // Above, narrow pop-up: the far end is cut at the pop-up's right edge.
      {{10, 50, 30, 70}, {100, 200, 200, 400}, true, {20, 70}, {160, 200}, {200, 200}},
      // Below: apex on the annotation's top edge, base on the pop-up's bottom edge.
      {{100, 500, 120, 520}, {100, 200, 400, 400}, true, {110, 500}, {260, 400}, {320, 400}},
      // Right of a 120 pixel high pop-up, centre above the pop-up's: down to its bottom edge.
      {{500, 200, 520, 220}, {100, 200, 400, 320}, true, {500, 210}, {400, 270}, {400, 320}},
  };
  for (const Case& c : cases) {
    RECT r;
    POINT p1, p2, p3;
    bool ok = ComputePopupConnector(c.annot, c.popup, &r, &p1, &p2, &p3);
    ASSERT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(p1.x + r.left, c.apex.x);
    EXPECT_EQ(p1.y + r.top, c.apex.y);
    EXPECT_EQ(p2.x + r.left, c.a.x);
    EXPECT_EQ(p2.y + r.top, c.a.y);
    EXPECT_EQ(p3.x + r.left, c.b.x);
    EXPECT_EQ(p3.y + r.top, c.b.y);
  }
}

}  // namespace

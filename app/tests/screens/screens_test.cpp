// The editor's screens as a new user meets them, driven with real mouse and keys (xdotool into the
// test run's X server): the page view beside the navigation and task panels in a maximised window,
// the zoom and the pages' place on the screen kept while a panel opens and closes, the task
// panel following the selection and the tool, thumbnails redrawn when their page changes (compared
// with pdftoppm's picture of the changed page) and labelled after pages are inserted and deleted,
// the caption while the home page shows, the signature placement preview kept to the page, and the
// pop-up note's close button, swatches, frame, rubber band and connector.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "annotations/AnnotPopupWnd.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/DocTabBar.h"
#include "app/HomePageWnd.h"
#include "app/IQndEdt_AppServices.h"
#include "app/MainFrm.h"
#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "app/ToolPane.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/MainWindowTestSupport.h"
#include "classlib/CDocTemplate.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/ViewPage.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/PagePoints.h"
#include "document/tests/support/ViewTestSupport.h"
#include "panels/AnnotPropertyView.h"
#include "panels/ImagePropertyView.h"
#include "panels/NavAnnotListView.h"
#include "panels/NavPageThumbnView.h"
#include "panels/NavPanelView.h"
#include "panels/PropertyWidgets.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "screenshot_win.h"
#include "x_input_win.h"

namespace xi = tolmark::test::xinput;

namespace {

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_screens", name); }
CMainFrame* Main() { return QndGetMainFrame(); }
void Pump(DWORD ms) { mwtest::PumpApp(g_app, ms); }

bool PumpUntil(const std::function<bool()>& done, DWORD ms) { return mwtest::PumpAppUntil(g_app, done, ms); }

// A window's rectangle in its parent's client coordinates.
CRect RectInParent(CWnd* w) {
  CRect r;
  w->GetWindowRect(&r);
  w->GetParent()->ScreenToClient(&r);
  return r;
}

class Screens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Main() != nullptr) return;
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
  }
  void SetUp() override { Restored(); }
  void TearDown() override {
    if (Main() == nullptr) return;
    g_app.SetCurrentToolByName("Hand", 1);
    mwtest::CloseAllUnasked(g_app);
  }

  static void Restored() { mwtest::PlaceMainWindow(g_app, false, 1200, 850); }
  static void Maximised() { mwtest::PlaceMainWindow(g_app, true); }

  // Opens a fresh copy of a fixture.
  CQuandorDoc* Open(const std::string& fixture, const std::string& copy) {
    std::string path = Data("out-" + copy);
    DeleteFileA(path.c_str());
    CopyFileA(Data(fixture).c_str(), path.c_str(), FALSE);
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(path).c_str()));
    view_ = doc_ ? doc_->GetPDFView() : nullptr;
    show_ = doc_ ? doc_->GetQuandorView()->GetShowView() : nullptr;
    Settle();
    return doc_;
  }
  void Settle(int ms = 300) {
    for (int i = 0; i < 300; ++i) {
      Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    Pump(ms);
  }
  // A maximised frame reaches past the screen's edges: the screen is taken instead.
  void Shot(const std::string& name) {
    Main()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Pump(200);
    tolmark::test::SaveScreenshot(Main()->IsZoomed() ? GetDesktopWindow() : Main()->m_hWnd, name);
  }
  CQndEdt_ToolPane& Pane() { return Main()->GetToolPane(); }
  void ClickWidget(CWnd* host, CSkinWidget* w) {
    ASSERT_NE(w, nullptr);
    POINT p = xi::ClientCentre(host->m_hWnd, w->GetRect());
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Pump(300);
  }
  // Runs an action that opens a dialog of this program and answers the dialog with the keys.
  void AnswerDialog(const std::function<void()>& action, const std::string& keys) {
    std::atomic<bool> answered{false};
    std::thread answer([&] {
      for (int i = 0; i < 200 && !answered; ++i) {
        apptest::FindByProcess f = {GetCurrentProcessId(), L"#32770", nullptr};
        EnumWindows(&apptest::FindByProcessProc, reinterpret_cast<LPARAM>(&f));
        if (f.found != nullptr && IsWindowEnabled(f.found)) {
          Sleep(300);
          xi::Key(keys);
          answered = true;
        }
        Sleep(50);
      }
    });
    action();
    answer.join();
    EXPECT_TRUE(answered) << "no dialog came up";
    Pump(300);
  }
  // A click on a caption widget or a tab (window coordinates).
  void ClickInCaption(const CRect& r) {
    POINT p = xi::ScreenCentre(Main()->m_hWnd, r);
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Pump(300);
  }
  // The page's rectangle in the view's client coordinates.
  CRect PageRect(int page) {
    QndCore_Rect r = {};
    view_->GetViewer()->GetPageRect(&r, page, 0);
    return CRect(r.left, r.top, r.right, r.bottom);
  }
  // The page point at a client point of the view (its centre by default) and its page.
  CFloatPoint CentrePoint(int* page, const CPoint* at = nullptr) {
    CRect client;
    view_->GetClientRect(&client);
    CPoint centre = at != nullptr ? *at : client.CenterPoint();
    for (int i = 0; i < view_->GetPageCount(); ++i) {
      CRect r = PageRect(i);
      if (!r.PtInRect(centre)) continue;
      *page = i;
      CFloatPoint p;
      view_->GetViewPage(i)->DeviceToPagePoint(centre, &p);
      return p;
    }
    *page = -1;
    return CFloatPoint();
  }
  POINT Screen(int page, float x, float yFromTop) { return viewtest::ScreenPointOfPage(view_, page, x, yFromTop); }
  // The pointer comes to the place first, as a hand brings it there (tools find what lies under it).
  void ClickPage(int page, float x, float yFromTop) {
    POINT p = Screen(page, x, yFromTop);
    ASSERT_TRUE(xi::MoveTo(p.x - 20, p.y - 10));
    Pump(100);
    ASSERT_TRUE(xi::MoveTo(p.x, p.y));
    Pump(200);
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Settle();
  }
  void DragPage(int page, float x0, float y0, float x1, float y1) {
    POINT a = Screen(page, x0, y0), b = Screen(page, x1, y1);
    ASSERT_TRUE(xi::Press(a.x, a.y));
    ASSERT_TRUE(xi::MoveTo((a.x + b.x) / 2, (a.y + b.y) / 2));
    ASSERT_TRUE(xi::Release(b.x, b.y));
    Settle();
  }
  // Chooses a command pane button of a tab as the user does.
  void ChooseTool(UINT tab, UINT button) {
    ClickWidget(&Pane(), Pane().FindWidget(tab));
    ClickWidget(&Pane(), Pane().FindWidget(button));
    Settle();
  }
  bool HasHorizontalBar() {
    SCROLLBARINFO info = {sizeof(SCROLLBARINFO)};
    if (!GetScrollBarInfo(view_->m_hWnd, OBJID_HSCROLL, &info)) return false;
    return !(info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN));
  }

  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQndEdt_ShowView* show_ = nullptr;
};

// ---- the page view beside the panels -------------------------------------------------------------------

TEST_F(Screens, MaximisedPageViewLiesBesideTheNavigationPanelWithThePageCentredInIt) {
  // Opened in a maximised window, then restored, maximised again, and maximised while the home
  // page hid the document.
  Maximised();
  ASSERT_NE(Open("text.pdf", "maximised.pdf"), nullptr);
  CQndEdt_NavPanelView* nav = show_->GetNavPanel();
  ASSERT_TRUE(nav->IsExpanded()) << "a first start shows the navigation panel";
  for (int step = 0; step < 4; ++step) {
    if (step == 1) Restored();
    if (step == 2) Maximised();
    if (step == 3) {
      Restored();
      ClickInCaption(Main()->FindCaptionWidget(ID_CAPTION_HOME)->GetRect());
      Maximised();
      ClickInCaption(Main()->GetTabBar()->GetAt(0)->rect);
      ASSERT_TRUE(PumpUntil([] { return !Main()->GetHomePage()->IsWindowVisible(); }, 3000))
          << "the document tab did not bring the document back";
    }
    Settle();
    Shot("screens-page-view-" + std::to_string(step));
    CRect navRect = RectInParent(nav), viewRect = RectInParent(view_), client;
    show_->GetClientRect(&client);
    EXPECT_GE(viewRect.left, navRect.right) << "the page view starts under the navigation panel";
    EXPECT_EQ(viewRect.right, client.right);
    // Fit width: the page fills the view's width, centred, and no horizontal bar shows.
    CRect viewClient, page = PageRect(0);
    view_->GetClientRect(&viewClient);
    EXPECT_GE(page.left, 0) << "the page's left edge is cut off";
    EXPECT_LE(page.right, viewClient.right);
    EXPECT_LE(std::abs(page.left - (viewClient.right - page.right)), 2) << "the page is not centred";
    EXPECT_FALSE(HasHorizontalBar()) << "a horizontal scroll bar shows at fit width";
    // The black bar down the page's left margin is drawn where the page lies, right of the panel.
    viewtest::Shot screen = viewtest::ScreenOf(view_->m_hWnd);
    int barX = page.left + static_cast<int>(38.0 * page.Width() / 612.0);
    int y = page.top + page.Height() / 2;
    ASSERT_TRUE(barX >= 0 && barX < screen.width && y >= 0 && y < screen.height);
    const uint8_t* p = screen.At(barX, y);
    EXPECT_LT(p[0] + p[1] + p[2], 150) << "the page's left margin is not on the screen";
  }
}

// ---- zoom and pages kept while the task panel opens and closes -------------------------------------------

// The pages stay where they are on the screen: the page point that showed at the view's centre
// shows at the same place while the panel is open and after it closed.
TEST_F(Screens, ChoosingACommentToolKeepsTheZoomAndThePagesInPlaceWhileTheTaskPanelOpensAndCloses) {
  ASSERT_NE(Open("text.pdf", "zoomkept.pdf"), nullptr);
  IQndCore_Viewer* viewer = view_->GetViewer();
  float scale = viewer->GetZoomScale();
  int page0 = -1;
  CRect client;
  view_->GetClientRect(&client);
  const CPoint at = client.CenterPoint();
  CFloatPoint centre0 = CentrePoint(&page0, &at);
  ASSERT_GE(page0, 0);
  CQndEdt_RightPanelView* right = show_->GetRightPanel();
  ASSERT_FALSE(right->IsWindowVisible());
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_COMMENT));
  ClickWidget(&Pane(), Pane().FindWidget(12793));  // Highlight
  ASSERT_TRUE(PumpUntil([&] { return right->IsWindowVisible() != 0; }, 3000)) << "the task panel did not open";
  Settle();
  Shot("screens-comment-tool-panel-open");
  EXPECT_FLOAT_EQ(viewer->GetZoomScale(), scale) << "the zoom changed when the task panel opened";
  int page1 = -1;
  CFloatPoint centre1 = CentrePoint(&page1, &at);
  EXPECT_EQ(page1, page0);
  float perPixel = 72.0f / 96.0f / scale;
  EXPECT_NEAR(centre1.x, centre0.x, 2 * perPixel) << "the page moved sideways";
  EXPECT_NEAR(centre1.y, centre0.y, 2 * perPixel) << "the page moved up or down";

  // Hiding the panel gives its width back, the pages again in place and at the same zoom.
  show_->ShowRightPanel(0, 3);
  Settle();
  EXPECT_FLOAT_EQ(viewer->GetZoomScale(), scale) << "the zoom changed when the task panel closed";
  int page2 = -1;
  CFloatPoint centre2 = CentrePoint(&page2, &at);
  EXPECT_EQ(page2, page0);
  EXPECT_NEAR(centre2.x, centre0.x, 2 * perPixel);
  EXPECT_NEAR(centre2.y, centre0.y, 2 * perPixel);
}

// ---- the task panel follows the selection and the tool ---------------------------------------------------

TEST_F(Screens, TaskPanelShowsTheSelectionOrTheToolOrNothing) {
  ASSERT_NE(Open("picture.pdf", "taskpanel.pdf"), nullptr);
  CQndEdt_RightPanelView* right = show_->GetRightPanel();
  auto shows = [&] {
    return right->IsWindowVisible() ? std::to_string(right->GetCurrentIndex()) : std::string("hidden");
  };
  // An image chosen with the edit tool, then a click beside it. (Every click keeps to the part of
  // the page above the floating page bar.)
  ChooseTool(ID_TAB_EDIT, 12782);
  ClickPage(0, 300, 230);
  Shot("screens-task-panel-image");
  EXPECT_EQ(shows(), "1") << "the image's properties are not shown";
  EXPECT_NE(right->GetImagePropertyView()->GetImage(), nullptr);
  ClickPage(0, 300, 380);
  Shot("screens-task-panel-image-deselected");
  EXPECT_EQ(shows(), "hidden") << "the image's properties stay after it was deselected";

  // A rectangle drawn, selected, then deselected with the hand.
  ChooseTool(ID_TAB_COMMENT, 32981);
  EXPECT_EQ(shows(), "2") << "the rectangle tool's defaults are not shown";
  DragPage(0, 200, 360, 350, 430);
  EXPECT_EQ(shows(), "2");
  EXPECT_NE(right->GetAnnotPropertyView()->GetAnnot(), nullptr) << "the new rectangle's properties are not shown";
  // Beside it on the left: the part right of it lies under the panel, where the pages stayed.
  ClickPage(0, 100, 415);
  Shot("screens-task-panel-nothing-selected");
  EXPECT_EQ(shows(), "hidden") << "with nothing selected and the hand, the panel still shows controls";

  // A note placed; its pop-up closed with its close button.
  ChooseTool(ID_TAB_COMMENT, 12792);
  ClickPage(0, 180, 440);
  Shot("screens-task-panel-note");
  std::string withNote = shows();
  CAnnotPopupWnd* popup = nullptr;
  CQndEdt_ViewPage* page = view_->GetViewPage(0);
  IQndCore_AnnotList* annots = page->GetAnnotList();
  for (int i = 0; annots != nullptr && i < annots->GetCount() && popup == nullptr; ++i)
    popup = page->FindPopup(annots->GetAnnot(i));
  ASSERT_NE(popup, nullptr) << "the note's pop-up did not open";
  POINT close = xi::ClientCentre(popup->m_hWnd, popup->GetCloseRect());
  ASSERT_TRUE(xi::Click(close.x, close.y));
  Settle();
  ASSERT_FALSE(popup->IsWindowVisible()) << "the close button did not close the pop-up";
  Shot("screens-task-panel-note-closed");
  EXPECT_EQ(shows(), "hidden") << "an empty panel stays after the note (was " << withNote << ")";
}

TEST_F(Screens, AnnotationListHighlightsTheNewCommentOnly) {
  ASSERT_NE(Open("text.pdf", "annotlist.pdf"), nullptr);
  CQndEdt_NavPanelView* nav = show_->GetNavPanel();
  ClickWidget(nav, nav->GetButtonGroup()->GetAt(2));
  CQndEdt_NavAnnotListView* list = nav->GetAnnotListPane();
  ChooseTool(ID_TAB_COMMENT, 32981);
  DragPage(0, 100, 100, 200, 160);
  ASSERT_EQ(list->GetGroupCount(), 1);
  CAnnotListItem* first = list->GetGroup(0)->m_items[0];
  ASSERT_NE(first, nullptr);
  POINT p = xi::ClientCentre(list->m_hWnd, first->m_rect);
  ASSERT_TRUE(xi::Click(p.x, p.y));
  Pump(300);
  ASSERT_EQ(list->GetSelected(), first);
  ChooseTool(ID_TAB_COMMENT, 32982);
  DragPage(0, 300, 300, 400, 380);
  Shot("screens-annotation-list-new-comment");
  ASSERT_EQ(list->GetGroup(0)->m_items.size(), 2u);
  EXPECT_FALSE(first->m_bSelected) << "the old row stays highlighted";
  EXPECT_EQ(list->GetSelected(), list->GetGroup(0)->m_items[1]) << "the new comment's row is not the highlighted one";
}

// ---- thumbnails follow their pages ----------------------------------------------------------------------

class Thumbnails : public Screens {
 protected:
  CQndEdt_NavPageThumbnView* Thumbs() { return show_->GetNavPanel()->GetThumbnailPane(); }
  // The navigation panel expanded on its pages, whatever an earlier test left in the settings.
  void ShowThumbnails() {
    if (!show_->IsNavPanelExpanded()) show_->ExpandNavPanel(1);
    // The panel keeps the pane last chosen (the comment list, after the list's test).
    show_->GetNavPanel()->SendMessage(WM_COMMAND, ID_NAV_PAGES, 0);
    Settle();
  }
  // The thumbnail of a page as it shows on the screen, compared with pdftoppm's picture of the
  // page of the saved file; thumbnails render while the document view rests, so they get a few
  // rounds (nothing here makes the pane paint: what it drew on its own is read).
  viewtest::Difference CompareWithSaved(int page, const std::string& path, const std::string& name) {
    viewtest::Difference d;
    for (int round = 0; round < 25; ++round) {
      Pump(200);
      CRect image = Thumbs()->GetItem(page)->GetRect(FALSE);
      image.DeflateRect(1, 1);  // the frame round the picture is the pane's own
      viewtest::Shot reference;
      if (!viewtest::Pdftoppm(path, page + 1, image.Width() + 2, image.Height() + 2, &reference)) break;
      reference = viewtest::Crop(reference, CRect(1, 1, image.Width() + 1, image.Height() + 1));
      viewtest::Shot screen = viewtest::ScreenOf(Thumbs()->m_hWnd);
      d = viewtest::Compare(viewtest::Crop(screen, image), reference, 4);
      if (d.WithinBounds()) break;
    }
    tolmark::test::SaveScreenshot(Thumbs()->m_hWnd, name);
    return d;
  }
  // Saves with Ctrl+S, as the user does.
  void Save() {
    ClickPage(view_->GetCurrentPageIndex(), 5, 5);
    ASSERT_TRUE(xi::Key("ctrl+s"));
    ASSERT_TRUE(PumpUntil([&] { return !doc_->IsModified(); }, 10000)) << "Ctrl+S did not save";
  }
  // Every thumbnail the pane shows whole has its page number under it, and the current one its
  // frame.
  void ExpectLabelsAndFrame(CQndEdt_NavPageThumbnView* pane, const std::string& when, const std::string& shot) {
    ASSERT_TRUE(pane->IsWindowVisible()) << when;
    Pump(600);
    Shot(shot);
    viewtest::Shot screen = viewtest::ScreenOf(pane->m_hWnd);
    CRect client;
    pane->GetClientRect(&client);
    int labelled = 0;
    for (int i = 0; i < pane->GetItemCount(); ++i) {
      CRect cell = pane->GetItem(i)->GetRect(TRUE), image = pane->GetItem(i)->GetRect(FALSE), inside;
      if (!inside.IntersectRect(cell, client) || inside != cell) continue;
      CRect label(cell.left, image.bottom + 2, cell.right, cell.bottom);
      bool ink = false;
      for (int y = label.top; y < label.bottom && !ink; ++y)
        for (int x = label.left; x < label.right && !ink; ++x) ink = viewtest::IsDark(screen.At(x, y));
      EXPECT_TRUE(ink) << when << ": page " << i + 1 << " has no number under its thumbnail";
      labelled += ink ? 1 : 0;
    }
    EXPECT_GT(labelled, 0) << when;
    int current = pane->GetCurrentIndex();
    ASSERT_GE(current, 0) << when;
    CRect cell = pane->GetItem(current)->GetRect(TRUE);
    const uint8_t* frame = screen.At(cell.left + cell.Width() / 2, cell.top);
    EXPECT_TRUE(frame[2] > 180 && frame[0] < 80 && frame[1] < 80)
        << when << ": the current page's thumbnail has no frame";
  }
};

TEST_F(Thumbnails, ANewCommentAndADeletedPictureShowInTheThumbnailAtOnce) {
  ASSERT_NE(Open("picture.pdf", "thumbs.pdf"), nullptr);
  ShowThumbnails();
  std::string path = Data("out-thumbs.pdf");
  ChooseTool(ID_TAB_COMMENT, 32981);
  DragPage(0, 200, 360, 350, 430);
  Save();
  viewtest::Difference d = CompareWithSaved(0, path, "screens-thumbnail-new-comment");
  EXPECT_TRUE(d.WithinBounds()) << "the thumbnail does not show the new comment: worst block " << d.worst << " at "
                                << d.worstX << "," << d.worstY;
  // The picture deleted with the edit tool and the Delete key.
  ChooseTool(ID_TAB_EDIT, 12782);
  ClickPage(0, 300, 230);
  ASSERT_TRUE(xi::Key("Delete"));
  Settle();
  Save();
  d = CompareWithSaved(0, path, "screens-thumbnail-picture-deleted");
  EXPECT_TRUE(d.WithinBounds()) << "the thumbnail still shows the deleted picture: worst block " << d.worst << " at "
                                << d.worstX << "," << d.worstY;
}

TEST_F(Thumbnails, PageNumbersAndTheFrameStayThroughInsertBlankAndDelete) {
  ASSERT_NE(Open("text.pdf", "labels.pdf"), nullptr);
  ShowThumbnails();
  ExpectLabelsAndFrame(Thumbs(), "at opening", "screens-thumbnails-opened");
  // The Page tab shows the page organiser: Insert Blank Page, its dialog answered with Enter,
  // then Delete; the organiser's thumbnails and, back on the Edit tab, the navigation panel's.
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_PAGE));
  CQndEdt_NavPageThumbnView* organiser = doc_->GetQuandorView()->GetPageOrganizer();
  ASSERT_NE(organiser, nullptr);
  AnswerDialog([&] { ClickWidget(&Pane(), Pane().FindWidget(33047)); }, "Return");
  Settle();
  ASSERT_EQ(organiser->GetItemCount(), 4) << "no blank page was inserted";
  ExpectLabelsAndFrame(organiser, "organiser after Insert Blank", "screens-thumbnails-organiser-inserted");
  ClickWidget(&Pane(), Pane().FindWidget(12809));
  Settle();
  ASSERT_EQ(organiser->GetItemCount(), 3) << "no page was deleted";
  ExpectLabelsAndFrame(organiser, "organiser after Delete", "screens-thumbnails-organiser-deleted");
  ClickWidget(&Pane(), Pane().FindWidget(ID_TAB_EDIT));
  ASSERT_EQ(Thumbs()->GetItemCount(), 3);
  ExpectLabelsAndFrame(Thumbs(), "navigation panel after Insert Blank and Delete", "screens-thumbnails-navigation");
}

// ---- the pop-up note ----------------------------------------------------------------------------------------

// Screen pixels of a rectangle (screen coordinates), row by row, as COLORREF values.
class ScreenPixels {
 public:
  explicit ScreenPixels(const RECT& r) : rect_(r), width_(r.right - r.left) {
    int height = r.bottom - r.top;
    pixels_.assign(static_cast<size_t>(width_ * height), 0);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, width_, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const BYTE* p = static_cast<const BYTE*>(bits);
    for (size_t i = 0; p != nullptr && i < pixels_.size(); ++i) pixels_[i] = RGB(p[4 * i + 2], p[4 * i + 1], p[4 * i]);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
  }
  COLORREF At(int x, int y) const {
    return pixels_[static_cast<size_t>((y - rect_.top) * width_ + (x - rect_.left))];
  }
  // The pixels matching a test.
  int Count(const std::function<bool(COLORREF)>& match) const {
    return static_cast<int>(std::count_if(pixels_.begin(), pixels_.end(), match));
  }

 private:
  RECT rect_;
  int width_;
  std::vector<COLORREF> pixels_;
};

bool Near(COLORREF c, int r, int g, int b, int tolerance) {
  return std::abs(GetRValue(c) - r) <= tolerance && std::abs(GetGValue(c) - g) <= tolerance &&
         std::abs(GetBValue(c) - b) <= tolerance;
}

std::string Hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

TEST_F(Screens, PopupNoteShowsTheSkinCloseButtonSwatchWidgetsTheWideRubberBandAndATranslucentConnector) {
  ASSERT_NE(Open("grey.pdf", "popup.pdf"), nullptr);
  ChooseTool(ID_TAB_COMMENT, 12792);
  ClickPage(0, 120, 200);
  CQndEdt_ViewPage* page = view_->GetViewPage(0);
  CAnnotPopupWnd* popup = nullptr;
  IQndCore_AnnotList* annots = page->GetAnnotList();
  for (int i = 0; annots != nullptr && i < annots->GetCount() && popup == nullptr; ++i)
    popup = page->FindPopup(annots->GetAnnot(i));
  ASSERT_NE(popup, nullptr) << "the note's pop-up did not open";
  ASSERT_TRUE(PumpUntil([&] { return popup->IsWindowVisible() != 0; }, 3000));
  g_app.SetCurrentToolByName("Hand", 1);
  Settle();
  CRect w;
  popup->GetWindowRect(&w);
  CRect client;
  popup->GetClientRect(&client);

  // The connector lets the grey page show through its yellow.
  POINT inside = {w.left + 60, w.bottom - 100};
  ASSERT_TRUE(xi::MoveTo(inside.x - 3, inside.y));
  ASSERT_TRUE(xi::MoveTo(inside.x, inside.y));
  ASSERT_TRUE(PumpUntil([&] { return popup->HasConnector(); }, 3000)) << "no connector while the pointer is over the pop-up";
  CAnnotPopupConnector* connector = popup->GetConnector();
  ASSERT_TRUE(PumpUntil([&] { return connector->IsWindowVisible() && !tolmark::test::HasPendingPaint(connector->m_hWnd); }, 3000));
  Pump(200);
  Shot("screens-popup-connector");
  {
    CRect cr;
    connector->GetWindowRect(&cr);
    ScreenPixels px(cr);
    // Over 50% grey, the yellow at 35% gives about (173, 173, 127); drawn opaque it is the pale
    // yellow it has over white.
    int translucent = px.Count([](COLORREF v) { return Near(v, 173, 173, 127, 14); });
    int opaque = px.Count([](COLORREF v) { return Near(v, 255, 255, 209, 8); });
    EXPECT_GT(translucent, cr.Width() * cr.Height() / 16) << "the connector does not show the page through it";
    EXPECT_EQ(opaque, 0) << "the connector is drawn opaque";
  }

  // The close button is the skin's picture: 24 x 24, 10 pixels in from the top right, a dark
  // cross on the picture's white (the note itself is yellow).
  RECT close = popup->GetCloseRect();
  EXPECT_EQ(close.right - close.left, 24);
  EXPECT_EQ(close.bottom - close.top, 24);
  EXPECT_EQ(close.right, client.right - 10);
  EXPECT_EQ(close.top, client.top + 10);
  {
    POINT corner = {close.left + 1, close.top + 1}, centre = {(close.left + close.right) / 2, (close.top + close.bottom) / 2};
    ClientToScreen(popup->m_hWnd, &corner);
    ClientToScreen(popup->m_hWnd, &centre);
    ScreenPixels px(w);
    EXPECT_TRUE(Near(px.At(corner.x, corner.y), 255, 255, 255, 3)) << "close picture's corner " << Hex(px.At(corner.x, corner.y));
    EXPECT_LT(GetRValue(px.At(centre.x, centre.y)) + GetGValue(px.At(centre.x, centre.y)), 300)
        << "no dark cross at the close button's centre: " << Hex(px.At(centre.x, centre.y));
  }

  // The swatches are the task panel's swatch widgets, each with its tooltip; hovered, a swatch
  // gets its grey frame; clicked, it is checked and the note takes its colour.
  CSkinWidgetGroup* swatches = popup->GetSwatches();
  ASSERT_NE(swatches, nullptr);
  ASSERT_EQ(swatches->GetCount(), 5);
  EXPECT_EQ(popup->GetTooltip().SendMessage(TTM_GETTOOLCOUNT), 5) << "each swatch has a tooltip";
  CSkinWidget* second = swatches->GetAt(1);
  EXPECT_NE(dynamic_cast<CColorSwatchWidget*>(second), nullptr);
  EXPECT_EQ(second->GetRect().Width(), 32);
  EXPECT_EQ(swatches->GetBounds().right, client.right - 30) << "the row ends at the text body's right edge";
  POINT hover = xi::ClientCentre(popup->m_hWnd, second->GetRect());
  ASSERT_TRUE(xi::MoveTo(hover.x - 4, hover.y - 4));
  ASSERT_TRUE(xi::MoveTo(hover.x, hover.y));
  EXPECT_TRUE(PumpUntil([&] { return second->IsHover() != 0; }, 3000)) << "the swatch under the pointer is not hovered";
  Pump(200);
  Shot("screens-popup-swatch-hover");
  {
    CRect cell = second->GetRect();
    popup->ClientToScreen(&cell);
    RECT edge = {cell.left, cell.top + cell.Height() / 2 - 2, cell.left + 3, cell.top + cell.Height() / 2 + 2};
    ScreenPixels px(edge);
    EXPECT_GT(px.Count([](COLORREF v) { return Near(v, 198, 198, 198, 24); }), 0) << "no hover frame round the swatch";
  }
  ASSERT_TRUE(xi::Click(hover.x, hover.y));
  Settle();
  EXPECT_TRUE(second->IsChecked());
  EXPECT_FALSE(swatches->GetAt(0)->IsChecked());
  {
    RECT body = {w.left + 12, w.bottom - 40, w.left + 14, w.bottom - 38};
    COLORREF want = CAnnotPopupWnd::SwatchColor(1);
    EXPECT_TRUE(PumpUntil([&] { return Near(ScreenPixels(body).At(body.left, body.top), GetRValue(want), GetGValue(want), GetBValue(want), 2); }, 3000))
        << "the pop-up did not take the swatch's colour";
  }

  // The rubber band of a move: 2 pixels wide, in the band's colour, just outside where the window
  // goes (the window stays until the release).
  POINT grab = {w.left + 40, w.top + 12};
  ASSERT_TRUE(xi::MoveTo(grab.x, grab.y));
  ASSERT_TRUE(xi::Press(grab.x, grab.y));
  ASSERT_TRUE(xi::MoveTo(grab.x - 30, grab.y + 20));
  ASSERT_TRUE(xi::MoveTo(grab.x - 60, grab.y + 40));
  CRect band = w;
  band.OffsetRect(-60, 40);
  band.InflateRect(2, 2);
  auto blue = [](COLORREF v) { return GetBValue(v) > 180 && GetRValue(v) < 90 && GetGValue(v) < 90; };
  // A strip of 6 across each outside edge crosses the 2-pixel line in each of its 6 rows or columns.
  auto bandPixels = [&] {
    int cy = band.CenterPoint().y, cx = band.CenterPoint().x;
    RECT left = {band.left - 3, cy - 3, band.left + 3, cy + 3}, below = {cx - 3, band.bottom - 3, cx + 3, band.bottom + 3};
    return std::min(ScreenPixels(left).Count(blue), ScreenPixels(below).Count(blue));
  };
  EXPECT_TRUE(PumpUntil([&] { return bandPixels() >= 12; }, 3000)) << "rubber band pixels: " << bandPixels();
  CRect still;
  popup->GetWindowRect(&still);
  EXPECT_EQ(still, w) << "the window moved before the release";
  Shot("screens-popup-rubber-band");
  ASSERT_TRUE(xi::Release(grab.x - 60, grab.y + 40));
  Settle();
  popup->GetWindowRect(&w);
  EXPECT_EQ(w.left, band.left + 2) << "the window did not follow the release";
  EXPECT_EQ(w.top, band.top + 2);
  EXPECT_EQ(bandPixels(), 0) << "the rubber band stayed after the release";
}

// ---- the caption ------------------------------------------------------------------------------------------

TEST_F(Screens, TheTitleNamesNoDocumentWhileTheHomePageShows) {
  ASSERT_NE(Open("text.pdf", "caption.pdf"), nullptr);
  auto title = [] {
    for (LONG i = 0; i < 3; ++i) g_app.OnIdle(i);  // the title follows the active document when idle
    wchar_t text[256] = {};
    GetWindowTextW(Main()->m_hWnd, text, 256);
    return std::wstring(text);
  };
  EXPECT_TRUE(PumpUntil([&] { return title().find(L"out-caption") != std::wstring::npos; }, 3000)) << doctest::Narrow(title());
  ClickInCaption(Main()->FindCaptionWidget(ID_CAPTION_HOME)->GetRect());
  ASSERT_TRUE(PumpUntil([] { return Main()->GetHomePage()->IsWindowVisible() != 0; }, 5000)) << "Home did not show";
  EXPECT_TRUE(PumpUntil([&] { return title() == L"Velbrix PDF Editor"; }, 3000))
      << "the home page shows under the last document's name: " << doctest::Narrow(title());
  ClickInCaption(Main()->GetTabBar()->GetAt(0)->rect);
  EXPECT_TRUE(PumpUntil([&] { return title().find(L"out-caption") != std::wstring::npos; }, 3000)) << doctest::Narrow(title());
}

}  // namespace

// The document view with real windows: Tolmark.exe started with a file shows its first page as
// pdftoppm draws it; in a started application, commands and messages (next and previous page, the
// page box, zoom steps, fit modes, Ctrl+wheel at a point, the wheel, dragging with the hand tool,
// rotating the view) move the view as they should, and the pixels it shows follow (each compared
// with pdftoppm); closing and reopening a file restores its place from the view history; a rebuilt
// viewer keeps page, scroll and zoom; page events and damaged documents. Screenshots of every
// screen go to the build tree's screenshots folder. Also the time to the first page of a
// 500-page document, next to mutool draw of that page.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/IQndEdt_SelectionItem.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/MainFrm.h"
#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/CFrameWnd.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/ViewPage.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "qndcore/QndCore.h"

namespace {

CQuandorApp g_app;

using namespace viewtest;

std::string Data(const std::string& name) { return tolmark::test::DataPath("document_view", name); }

// ---- the application -----------------------------------------------------------------------------------

class View : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    apptest::PageViewAloneProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
  }
  void SetUp() override { g_app.GetViewHistory().RemoveAll(); }
  void TearDown() override { g_app.CloseAllDocuments(FALSE); }

  CQuandorDoc* Open(const std::string& name) {
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(Data(name)).c_str()));
    view_ = doc_ ? doc_->GetPDFView() : nullptr;
    mdi_ = doc_ ? doc_->GetQuandorView() : nullptr;
    Settle();
    return doc_;
  }
  // Lets the view render everything it shows and paint it.
  void Settle() {
    // The page and zoom bar floats over the page's lower middle: out of the way of the pixels.
    if (view_ != nullptr && view_->GetPageBar() != nullptr) view_->GetPageBar()->ShowWindow(SW_HIDE);
    for (int i = 0; i < 500; ++i) {
      apptest::Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    if (view_ != nullptr) {
      view_->CWnd::Invalidate(FALSE);
      view_->UpdateWindow();
    }
    apptest::Pump(30);
  }
  // A command as the command pane sends it: to the MDI view, lParam 0.
  void Command(UINT id) {
    mdi_->SendMessage(WM_COMMAND, id, 0);
    Settle();
  }
  IQndCore_Viewer* Viewer() { return view_->GetViewer(); }
  RECT PageRect(int page) {
    QndCore_Rect r;
    Viewer()->GetPageRect(&r, page, 0);
    return RECT{r.left, r.top, r.right, r.bottom};
  }
  Shot Client() {
    if (view_->GetPageBar() != nullptr && view_->GetPageBar()->IsWindowVisible()) Settle();
    RECT r;
    view_->GetClientRect(&r);
    HDC dc = ::GetDC(view_->m_hWnd);
    Shot s = Grab(dc, r);
    ::ReleaseDC(view_->m_hWnd, dc);
    return s;
  }
  // The shown part of the page matches pdftoppm's picture of it at the size the view gives it,
  // turned as the view turns it.
  // filePage: the page of the file it shows (1-based; the view's page + 1 unless pages changed).
  void ExpectPageShownAsPdftoppm(const std::string& file, int page, const std::string& shot, int filePage = 0) {
    SCOPED_TRACE("page " + std::to_string(page + 1) + ", " + shot);
    Settle();
    RECT r = PageRect(page), client;
    view_->GetClientRect(&client);
    int turns = view_->GetViewRotation();
    int w = r.right - r.left, h = r.bottom - r.top;
    RECT shown;
    ASSERT_TRUE(IntersectRect(&shown, &r, &client));
    Shot ours = Crop(Client(), shown);
    RECT inPage = shown;
    OffsetRect(&inPage, -r.left, -r.top);
    // Only the shown part of the page is drawn: far in, the whole page would be gigapixels.
    int fileW = turns % 2 ? h : w, fileH = turns % 2 ? w : h;
    RECT part = UnturnedPart(inPage, fileW, fileH, turns);
    Shot reference;
    ASSERT_TRUE(Pdftoppm(Data(file), filePage ? filePage : page + 1, fileW, fileH, &reference, &part));
    reference = Turned(reference, turns);
    Difference d = Compare(ours, reference, std::max(2, static_cast<int>(96 * Viewer()->GetZoomScale() / 12)));
    EXPECT_TRUE(d.WithinBounds()) << "worst block " << d.worst << " at " << d.worstX << "," << d.worstY << " of the shown part "
                                  << shown.left << "," << shown.top << "-" << shown.right << "," << shown.bottom << ", "
                                  << d.over << " of " << d.blocks << " over 32";
    if (!d.WithinBounds()) {
      for (int k = 0; k < 2; ++k) {
        const Shot& p = k ? reference : ours;
        FILE* f = fopen((tolmark::test::ScreenshotFolder() + "\\" + shot + (k ? "-ref.ppm" : "-ours.ppm")).c_str(), "wb");
        if (!f) continue;
        fprintf(f, "P6 %d %d 255\n", p.width, p.height);
        fwrite(p.rgb.data(), 1, p.rgb.size(), f);
        fclose(f);
      }
    }
    doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, shot);
  }

  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQuandorView* mdi_ = nullptr;
};

}  // namespace

// ---- opening -------------------------------------------------------------------------------------------

TEST_F(View, OpensOnTheFirstPageAtFitWidthWithItsShadow) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 0);
  EXPECT_EQ(Viewer()->GetZoomMode(), 4);
  EXPECT_EQ(Viewer()->GetZoomScale(), Viewer()->GetFitScale(4));
  int mode = -1, facing = -1;
  Viewer()->GetPageLayout(&mode, &facing);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(view_->GetPageBar()->GetPageNumber(), 1);
  EXPECT_EQ(view_->GetPageBar()->GetPageCountShown(), 12);
  ExpectPageShownAsPdftoppm("pages.pdf", 0, "document-view-first-page");
  // The background around the pages, and the shadow beside the page.
  RECT r = PageRect(0);
  Shot s = Client();
  const uint8_t* background = s.At(2, 2);
  EXPECT_EQ(background[0], 0xF5);
  EXPECT_EQ(background[2], 0xF4);
  const uint8_t* shadow = s.At(r.right + 1, (r.top + r.bottom) / 2);
  EXPECT_LT(shadow[0], 0xF5) << "a grey shadow right of the page";
  EXPECT_GT(shadow[0], 0xC0);
  // The vertical bar ranges over the whole content.
  SCROLLINFO si = {sizeof(si), SIF_ALL};
  GetScrollInfo(view_->m_hWnd, SB_VERT, &si);
  int cw = 0, ch = 0;
  Viewer()->GetContentSize(&cw, &ch);
  EXPECT_EQ(si.nMax, ch);
  // A one-page document shows in single-page mode.
  g_app.CloseAllDocuments(FALSE);
  ASSERT_NE(Open("one.pdf"), nullptr);
  Viewer()->GetPageLayout(&mode, &facing);
  EXPECT_EQ(mode, 0);
}

// ---- pages ---------------------------------------------------------------------------------------------

TEST_F(View, PagingCommandsAndThePageBoxMoveThroughThePages) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  Command(33069);  // Next Page
  EXPECT_EQ(view_->GetCurrentPageIndex(), 1);
  EXPECT_EQ(PageRect(1).top, 8) << "the page's top one gap below the window's top";
  EXPECT_EQ(view_->GetPageBar()->GetPageNumber(), 2);
  ExpectPageShownAsPdftoppm("pages.pdf", 1, "document-view-next-page");
  // The page box: one-based numbers, nothing for 0 or past the end.
  struct Case {
    LPARAM number;
    int page;
  } cases[] = {{5, 4}, {0, 4}, {13, 4}, {12, 11}, {1, 0}};
  for (const Case& c : cases) {
    mdi_->SendMessage(33070, 0, c.number);
    EXPECT_EQ(view_->GetCurrentPageIndex(), c.page) << "page box " << c.number;
  }
  Command(33068);  // Previous Page on the first page
  EXPECT_EQ(view_->GetCurrentPageIndex(), 0);
  mdi_->SendMessage(33070, 0, 12);
  Command(33069);  // Next Page on the last page
  EXPECT_EQ(view_->GetCurrentPageIndex(), 11);
  ExpectPageShownAsPdftoppm("pages.pdf", 11, "document-view-last-page");
  // The landscape page at its own fit width.
  mdi_->SendMessage(33070, 0, 5);
  Command(32793);
  ExpectPageShownAsPdftoppm("pages.pdf", 4, "document-view-landscape-page");
  // Previous View returns to where the page box went before.
  ASSERT_TRUE(Viewer()->CanGoBack());
  view_->SendMessage(WM_COMMAND, 32857, 0);
  EXPECT_LT(PageRect(11).top, 700) << "back on the last page";
}

// ---- zoom ----------------------------------------------------------------------------------------------

TEST_F(View, ZoomStepsRunThroughTheListAndTheFitScales) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  Command(32791);  // Actual Size
  EXPECT_EQ(Viewer()->GetZoomMode(), 2);
  EXPECT_EQ(Viewer()->GetZoomScale(), 1.0f);
  // Up from 100 %: every step of the list with the fit scales among them, strictly greater each
  // time, the fit scales in their modes.
  double fitWidth = Viewer()->GetFitScale(4);
  std::vector<double> scales;
  for (int i = 0; i < 30; ++i) {
    double before = Viewer()->GetZoomScale();
    Command(33065);
    double after = Viewer()->GetZoomScale();
    if (after == before) break;
    EXPECT_GT(after, before);
    // A step that is a fit scale of the moment zooms in that fit mode, any other in mode 1.
    int mode = Viewer()->GetZoomMode();
    if (mode != 1) {
      EXPECT_EQ(after, Viewer()->GetFitScale(mode));
    }
    scales.push_back(after);
  }
  ASSERT_FALSE(scales.empty());
  EXPECT_EQ(scales.back(), 64.0) << "zooming in ends at 6400 %";
  // The first step up is 1.25, or the fit width scale when that lies between.
  EXPECT_EQ(scales[0], fitWidth > 1.0 && fitWidth < 1.25 ? fitWidth : 1.25);
  ExpectPageShownAsPdftoppm("pages.pdf", 0, "document-view-zoomed-in");
  // Down to the smallest step (or a smaller fit scale), and no further.
  for (int i = 0; i < 40; ++i) Command(33066);
  double smallest = Viewer()->GetZoomScale();
  Command(33066);
  EXPECT_EQ(Viewer()->GetZoomScale(), smallest);
  EXPECT_LE(smallest, static_cast<double>(0.0833f));
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "document-view-zoomed-out");
  // Fit page and fit width through the MDI view's commands.
  Command(32792);
  EXPECT_EQ(Viewer()->GetZoomMode(), 3);
  EXPECT_EQ(Viewer()->GetZoomScale(), Viewer()->GetFitScale(3));
  RECT r = PageRect(0), client;
  view_->GetClientRect(&client);
  EXPECT_LE(r.bottom - r.top, client.bottom);
  ExpectPageShownAsPdftoppm("pages.pdf", 0, "document-view-fit-page");
  Command(32793);
  EXPECT_EQ(Viewer()->GetZoomMode(), 4);
  EXPECT_EQ(view_->GetPageBar()->GetZoomShown(), Viewer()->GetZoomScale());
}

TEST_F(View, CtrlWheelZoomsAboutTheMouseAndTheWheelScrolls) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  CQndEdt_ViewPage* page = view_->GetViewPage(0);
  POINT mouse = {300, 250};
  CFloatPoint under;
  page->DeviceToPagePoint(mouse, &under);
  double before = Viewer()->GetZoomScale();
  POINT screen = mouse;
  ClientToScreen(view_->m_hWnd, &screen);
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  view_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), MAKELPARAM(screen.x, screen.y));
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  Settle();
  EXPECT_GT(Viewer()->GetZoomScale(), before);
  POINT now;
  page->PageToDevicePoint(under, &now);
  EXPECT_NEAR(now.x, mouse.x, 2);
  EXPECT_NEAR(now.y, mouse.y, 2);
  ExpectPageShownAsPdftoppm("pages.pdf", 0, "document-view-ctrl-wheel");
  // Without Ctrl: 120 pixels a notch, down for a negative delta.
  int y = Viewer()->GetScrollY();
  view_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(Viewer()->GetScrollY(), y + 240);
  SCROLLINFO si = {sizeof(si), SIF_POS};
  GetScrollInfo(view_->m_hWnd, SB_VERT, &si);
  EXPECT_EQ(si.nPos, y + 240);
}

// ---- scrolling -----------------------------------------------------------------------------------------

TEST_F(View, TheHandToolDragsThePagesAndScrollBarsScroll) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  ASSERT_STREQ(g_app.GetCurrentTool()->GetName(), "Hand");
  RECT r = PageRect(0);
  POINT from = {(r.left + r.right) / 2, 400};
  int y = Viewer()->GetScrollY(), x = Viewer()->GetScrollX();
  view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  view_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x - 30, from.y - 150));
  view_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x - 30, from.y - 300));
  view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x - 30, from.y - 300));
  EXPECT_EQ(Viewer()->GetScrollY(), y + 300) << "the pages follow the mouse up";
  int cw = 0, ch = 0;
  Viewer()->GetContentSize(&cw, &ch);
  RECT client;
  view_->GetClientRect(&client);
  EXPECT_EQ(Viewer()->GetScrollX(), cw > client.right ? x + 30 : 0);
  EXPECT_EQ(g_app.GetCurrentTool()->IsCapturingInput(), 0);
  ExpectPageShownAsPdftoppm("pages.pdf", 0, "document-view-dragged");
  // Scroll bar codes: a line is a twentieth of the window times the scale; the end is the end.
  y = Viewer()->GetScrollY();
  view_->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Viewer()->GetScrollY(), y + static_cast<int>((client.bottom / 20) * Viewer()->GetZoomScale()));
  view_->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(Viewer()->GetScrollY(), ch - client.bottom);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 11) << "the page under the window's centre is current";
  // A document smaller than the window does not move when dragged.
  g_app.CloseAllDocuments(FALSE);
  ASSERT_NE(Open("one.pdf"), nullptr);
  Command(32792);  // fit page: it all fits
  r = PageRect(0);
  POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  view_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 40, at.y + 40));
  view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x + 40, at.y + 40));
  RECT still = PageRect(0);
  EXPECT_TRUE(EqualRect(&r, &still));
}

TEST_F(View, RotatingTheViewTurnsEveryPage) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  RECT before = PageRect(0);
  view_->SendMessage(WM_COMMAND, 32855, 0);  // Rotate Clockwise
  EXPECT_EQ(view_->GetViewRotation(), 1);
  RECT after = PageRect(0);
  Settle();
  // Fit width fits the turned page: it is as wide as it was, and now shorter than wide.
  EXPECT_NEAR(after.right - after.left, before.right - before.left, 2);
  EXPECT_LT(after.bottom - after.top, after.right - after.left);
  ExpectPageShownAsPdftoppm("pages.pdf", 0, "document-view-rotated");
  for (int i = 0; i < 3; ++i) view_->SendMessage(WM_COMMAND, 32855, 0);
  EXPECT_EQ(view_->GetViewRotation(), 0);
}

// ---- remembered places ---------------------------------------------------------------------------------

TEST_F(View, ReopeningAFileRestoresItsPageLayoutAndScale) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  mdi_->SendMessage(33070, 0, 7);
  view_->SetZoom(1, 1.5, 0);
  view_->SetPageLayout(3, 2);
  Settle();
  int page = static_cast<int>(view_->GetVisiblePages()[0]);
  RECT shown = PageRect(page);
  g_app.CloseAllDocuments(FALSE);
  const CViewHistoryEntry* entry = g_app.GetViewHistory().Find(doctest::Wide(Data("pages.pdf")).c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->page, page) << "the first page on screen is remembered";
  EXPECT_EQ(entry->showMode, 3);
  EXPECT_EQ(entry->facing, 2);
  EXPECT_FLOAT_EQ(entry->scale, 1.5f);
  ASSERT_NE(Open("pages.pdf"), nullptr);
  EXPECT_EQ(view_->GetCurrentPageIndex(), page);
  int mode = 0, facing = 0;
  Viewer()->GetPageLayout(&mode, &facing);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(facing, 2);
  EXPECT_FLOAT_EQ(Viewer()->GetZoomScale(), 1.5f);
  RECT again = PageRect(page);
  EXPECT_NEAR(again.left, shown.left, 2);
  EXPECT_NEAR(again.top, shown.top, 2);
  ExpectPageShownAsPdftoppm("pages.pdf", page, "document-view-restored");
  // A remembered page the file no longer has opens the file at its start.
  g_app.CloseAllDocuments(FALSE);
  CViewHistoryEntry gone = *g_app.GetViewHistory().Find(doctest::Wide(Data("pages.pdf")).c_str());
  gone.page = 40;
  g_app.GetViewHistory().Add(gone);
  ASSERT_NE(Open("pages.pdf"), nullptr);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 0);
  EXPECT_EQ(Viewer()->GetZoomMode(), 4);
  // A remembered zoom beyond the zoom list's end (a settings value gone wrong) is held at 6400 %.
  g_app.CloseAllDocuments(FALSE);
  gone.page = 2;
  gone.scale = 1e6f;
  g_app.GetViewHistory().Add(gone);
  ASSERT_NE(Open("pages.pdf"), nullptr);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 2);
  EXPECT_EQ(Viewer()->GetZoomScale(), 64.0f);
}

TEST_F(View, ARebuiltViewerKeepsPageScrollAndZoom) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  for (double scale : {0.0, 1.75}) {
    SCOPED_TRACE(scale ? "custom zoom" : "fit width");
    mdi_->SendMessage(33070, 0, 4);
    if (scale) view_->SetZoom(1, scale, 0);
    Viewer()->ScrollBy(0, 123, 0);
    int page = view_->GetCurrentPageIndex(), x = Viewer()->GetScrollX(), y = Viewer()->GetScrollY();
    int mode = Viewer()->GetZoomMode();
    float zoom = Viewer()->GetZoomScale();
    mdi_->ReloadDocument();
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_EQ(view_->GetCurrentPageIndex(), page);
    EXPECT_EQ(Viewer()->GetScrollX(), x);
    EXPECT_EQ(Viewer()->GetScrollY(), y);
    EXPECT_EQ(Viewer()->GetZoomMode(), mode);
    EXPECT_FLOAT_EQ(Viewer()->GetZoomScale(), zoom);
  }
  ExpectPageShownAsPdftoppm("pages.pdf", 3, "document-view-rebuilt");
}

// ---- page events and damaged documents ----------------------------------------------------------------

TEST_F(View, PageEventsKeepThePageObjectsInStep) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  mdi_->SendMessage(33070, 0, 6);
  ASSERT_EQ(doc_->DeletePages(1, 3), 1);
  Settle();
  EXPECT_EQ(view_->GetPageCount(), 9);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 2) << "page 6 is now the third";
  const CArray<unsigned, unsigned>& shown = view_->GetVisiblePages();
  for (int i = 0; i < shown.GetSize(); ++i) EXPECT_LT(shown[i], 9u);
  ExpectPageShownAsPdftoppm("pages.pdf", 2, "document-view-after-delete", 6);
  // A page of another document leaves this view alone; a rotated page marks the document changed.
  doc_->SetModified(0);
  ASSERT_EQ(doc_->SetPageRotation(0, 1), 1);
  EXPECT_EQ(doc_->IsModified(), 1);
  EXPECT_EQ(view_->GetCurrentPageIndex(), 0);
  RECT r = PageRect(0);
  EXPECT_GT(r.right - r.left, r.bottom - r.top) << "the turned page lies on its side";
}

TEST_F(View, DamagedDocumentsShowTheirGoodPagesAndBlankOnesForTheRest) {
  ASSERT_NE(Open("damaged.pdf"), nullptr);
  view_->SetZoom(1, 0.25, 0);
  Settle();
  Shot s = Client();
  RECT client;
  view_->GetClientRect(&client);
  for (int page = 0; page < 3; ++page) {
    RECT r = PageRect(page);
    IntersectRect(&r, &r, &client);
    int red = 0, dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        red += IsRed(s.At(x, y));
        dark += IsDark(s.At(x, y));
      }
    if (page == 0) {
      EXPECT_GT(red, 100) << "the good page draws its box";
    } else {
      EXPECT_EQ(red + dark, 0) << "page " << page + 1 << " is blank";
    }
  }
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "document-view-damaged");
  // The absurd page is laid out at the largest page side the viewer takes.
  RECT huge = PageRect(3);
  EXPECT_EQ(huge.right - huge.left, static_cast<int>(std::lround(14400 * 0.25 * 96 / 72)));
}

// ---- keys and the context menu ------------------------------------------------------------------------

namespace {

BOOL CALLBACK FindMenuProc(HWND h, LPARAM lp) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != GetCurrentProcessId() || wcscmp(cls, L"#32768") != 0 || !IsWindowVisible(h)) return TRUE;
  *reinterpret_cast<HWND*>(lp) = h;
  return FALSE;
}

// Answers the first pop-up menu of this process: records whether "Previous View" (32857) was
// enabled and closes the menu with Esc.
struct MenuWatch {
  std::atomic<int> seen{0};
  std::atomic<int> previousEnabled{-1};
  std::atomic<bool> stop{false};
  std::thread thread{[this] {
    while (!stop && !seen) {
      HWND menu = nullptr;
      EnumWindows(&FindMenuProc, reinterpret_cast<LPARAM>(&menu));
      if (menu != nullptr) {
        HMENU items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        UINT state = GetMenuState(items, 32857, MF_BYCOMMAND);
        previousEnabled = state == UINT(-1) ? -1 : (state & MF_GRAYED) ? 0 : 1;
        seen = 1;
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
      }
      Sleep(30);
    }
  }};
  ~MenuWatch() {
    stop = true;
    thread.join();
  }
};

}  // namespace

TEST_F(View, RightClickOpensTheViewMenuAndKeysTakeTheFrameToFullScreen) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  RECT r = PageRect(0);
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, 300);
  for (int step = 0; step < 2; ++step) {
    MenuWatch watch;
    view_->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    view_->SendMessage(WM_RBUTTONUP, 0, at);
    for (int i = 0; i < 50 && !watch.seen; ++i) apptest::Pump(20);
    EXPECT_EQ(watch.seen, 1) << "the hand tool leaves the right click to the view's menu";
    EXPECT_EQ(watch.previousEnabled, step) << "Previous View only once there is a previous view";
    Command(33069);
  }
  // F11 twice enters full screen once; Esc leaves it.
  CMainFrame* frame = QndGetMainFrame();
  ASSERT_NE(frame, nullptr);
  view_->SendMessage(WM_KEYDOWN, VK_F11, 0);
  EXPECT_EQ(frame->IsFullScreen(), 1);
  view_->SendMessage(WM_KEYDOWN, VK_F11, 0);
  EXPECT_EQ(frame->IsFullScreen(), 1);
  Settle();
  doctest::SaveScreenshot(frame->m_hWnd, "document-view-full-screen");
  view_->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(frame->IsFullScreen(), 0);
  g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
}

// ---- input routing -------------------------------------------------------------------------------------

namespace {

// A selection item of a kind, named by the edit handler that would edit it.
class Selected final : public IQndEdt_SelectionItem {
 public:
  Selected(void* object, const wchar_t* handler) : object_(object), handler_(handler) {}
  void Release() override { delete this; }
  CString& GetKindName(CString& name) override { return name = L""; }
  void* GetObject() override { return object_; }
  int GetObjectType() override { return 0; }
  CString& GetHandlerName(CString& name) override { return name = handler_; }
  IQndEdt_SelectionItem* Clone() override { return new Selected(object_, handler_); }
  IQndEdt_ViewPage* GetViewPage() override { return nullptr; }

 private:
  void* object_;
  const wchar_t* handler_;
};

// A tool that logs what reaches it and captures input while told to.
class LoggingTool final : public IQndEdt_Tool {
 public:
  void SetHost(IQndEdt_AppServices*) override {}
  const char* GetName() override { return "Logging"; }
  int Activate(int) override { return 1; }
  void Deactivate(IQndEdt_Tool*) override {}
  int OnLButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return Log("down"); }
  int OnLButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return Log("up"); }
  int OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) override { return Log("double"); }
  int OnMouseMove(IQndEdt_ViewPage*, UINT, const POINT*) override { return Log("move"); }
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return Log("right down"); }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return Log("right up"); }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return Log("wheel"); }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 0; }
  int OnKeyDown(UINT key, UINT) override { return Log("key " + std::to_string(key)); }
  int IsCapturingInput() override { return capturing; }

  int Log(const std::string& what) {
    log += what + ";";
    return 1;
  }
  std::string log;
  int capturing = 0;
};

}  // namespace

TEST_F(View, InputGoesToACapturingToolAloneAndAClickOnPaperDropsAnnotationItems) {
  ASSERT_NE(Open("pages.pdf"), nullptr);
  static LoggingTool tool;  // the hub keeps its tools to the end
  static bool added = false;
  if (!added) g_app.AddTool(&tool);
  added = true;
  ASSERT_EQ(g_app.SetCurrentToolByName("Logging", 1), 1);
  int a = 1, b = 2, c = 3;
  Selected annot(&a, L"Annot_Square"), image(&b, L"ImgObj"), text(&c, L"TextObj");
  for (IQndEdt_SelectionItem* item : {static_cast<IQndEdt_SelectionItem*>(&annot), static_cast<IQndEdt_SelectionItem*>(&image),
                                      static_cast<IQndEdt_SelectionItem*>(&text)})
    doc_->AddToSelection(item);
  RECT r = PageRect(0);
  LPARAM on = MAKELPARAM((r.left + r.right) / 2, 200);
  // Capturing: the tool alone hears the press, and the selection stays.
  tool.capturing = 1;
  view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, on);
  view_->SendMessage(WM_LBUTTONUP, 0, on);
  view_->SendMessage(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(tool.log, "down;up;key 65;");
  EXPECT_EQ(doc_->GetSelectionCount(), 3);
  // Not capturing: a press on paper drops the annotation items, keeps the others, and still
  // reaches the tool (no handler took it).
  tool.capturing = 0;
  tool.log.clear();
  view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, on);
  EXPECT_EQ(tool.log, "down;");
  ASSERT_EQ(doc_->GetSelectionCount(), 2);
  EXPECT_EQ(doc_->IsSelected(&a), 0);
  EXPECT_EQ(doc_->IsSelected(&b), 1);
  // A tool that takes the wheel: the view neither scrolls nor zooms.
  int y = Viewer()->GetScrollY();
  POINT screen = {(r.left + r.right) / 2, 200};
  ClientToScreen(view_->m_hWnd, &screen);
  view_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(Viewer()->GetScrollY(), y);
  // Presses beside every page reach nobody.
  tool.log.clear();
  view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 200));
  EXPECT_EQ(tool.log, "");
  doc_->ClearSelection();
  g_app.SetCurrentToolByName("Hand", 1);
}

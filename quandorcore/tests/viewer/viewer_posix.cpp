// The viewer on documents drawn by Ghostscript (make-fixtures.sh): layout of the page layout modes,
// zoom modes and their clamps, scrolling and the pages it shows, navigation with its previous
// views, the view bitmap against pdftoppm, rendering in steps, pictures standing in while a page is
// rendered again, and damaged documents. Native only: pdftoppm runs beside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../render/render_support.h"
#include "qndcore/QndCore.h"
#include "test_paths.h"

namespace {

using core_test::Owned;
using render_test::Picture;

std::string Data(const std::string& name) { return tolmark::test::DataPath("quandorcore_viewer", name); }

// The record the document view hands its viewer.
const QndCore_ViewerLayout kViewRecord = {1, 1, 0, 1.0f, 0, 0, 0, 0, 8, 18, 0, 0, 0};

// Plays the window: a document, its pages, a clock, and a log of what the viewer asked for.
class Host final : public IQndCore_ViewerEventHandler {
 public:
  explicit Host(const std::string& path) {
    doc = DERIR_NewDocument();
    std::wstring wide(path.begin(), path.end());
    loaded = doc && doc->Load(wide.c_str(), 0) == QNDCORE_LOAD_OK;
  }
  ~Host() {
    for (auto& p : pages)
      if (p.second) p.second->Release();
    if (doc) {
      doc->Close(0);
      DERIR_ReleaseDocument(doc);
    }
  }
  IQndCore_Document* GetDocument() override { return doc; }
  IQndCore_Page* GetPage(int index) override {
    if (missing.count(index)) return nullptr;
    IQndCore_Page*& p = pages[index];
    if (!p) p = doc->GetPage(index);
    return p;
  }
  int ParsePage(int index) override {
    IQndCore_Page* p = GetPage(index);
    return p ? p->Parse() : 0;
  }
  int IsRenderingHeld() override { return 0; }
  uint32_t GetTime() override {
    if (tick) return now += tick;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  void OnPageRenderStart(int index) override { started.push_back(index); }
  void OnPageRenderEnd(int) override {}
  void ClearBackground(IQndCore_Bitmap* bitmap) override { bitmap->Clear(0xF5F5F4); }
  int DecoratePage(IQndCore_Bitmap*, int index) override {
    decorated.insert(index);
    return 1;
  }
  void OnPageShown(int index, int shown) override {
    if (shown) {
      EXPECT_TRUE(this->shown.insert(index).second) << "page " << index << " shown twice";
    } else {
      EXPECT_EQ(this->shown.erase(index), 1u) << "page " << index << " hidden while not shown";
    }
  }
  void OnCurrentPageChanged(int index) override { current = index; }
  void StartRenderTimer() override {
    EXPECT_FALSE(timer) << "asked for the timer twice";
    timer = true;
  }
  void StopRenderTimer() override { timer = false; }
  void OnRenderFinished() override { ++finished; }
  void OnLayoutChanged() override { ++layoutChanges; }
  void OnLayoutChangedPaintNow() override { ++layoutChanges; }

  IQndCore_Document* doc = nullptr;
  bool loaded = false;
  std::map<int, IQndCore_Page*> pages;
  std::set<int> missing;
  uint32_t tick = 0, now = 0;
  std::vector<int> started;
  std::set<int> decorated, shown;
  int current = -1;
  bool timer = false;
  int finished = 0, layoutChanges = 0;
};

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(PDF_LoadSDK(), 0); }

  // A viewer of the file in a window of the size, laid out as the document view lays it out.
  Owned<IQndCore_Viewer> Open(Host& host, int width = 900, int height = 700,
                              const QndCore_ViewerLayout& record = kViewRecord) {
    EXPECT_TRUE(host.loaded);
    Owned<IQndCore_Viewer> v(DERIR_NewViewer());
    v->SetEventHandler(&host, 0);
    v->SetClientSize(width, height);
    v->SetDeviceInfo(96, 96, &record);
    v->GotoPage(0, 0);
    return v;
  }
  static QndCore_Rect Rect(IQndCore_Viewer* v, int page, int flags = 0) {
    QndCore_Rect r;
    v->GetPageRect(&r, page, flags);
    return r;
  }
  // Steps until the viewer says it is done; the number of steps.
  static int RenderAll(IQndCore_Viewer* v) {
    int steps = 1;
    while (v->RenderStep() && steps < 10000) ++steps;
    return steps;
  }
  // The part of the view bitmap inside the rectangle (clipped to it), as RGB.
  static Picture Cut(IQndCore_Bitmap* b, QndCore_Rect r) {
    r.left = std::max(0, r.left);
    r.top = std::max(0, r.top);
    r.right = std::min(b->GetWidth(), r.right);
    r.bottom = std::min(b->GetHeight(), r.bottom);
    Picture p;
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    int pitch = (b->GetWidth() * b->GetBPP() + 31) / 32 * 4;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* s = b->GetBuffer() + static_cast<size_t>(y + r.top) * pitch + (x + r.left) * 4;
        uint8_t* d = p.At(x, y);
        d[0] = s[2], d[1] = s[1], d[2] = s[0];
      }
    return p;
  }
  // The colour at a client point of the view bitmap, as 0xRRGGBB.
  static uint32_t ColourAt(IQndCore_Bitmap* b, int x, int y) {
    int pitch = (b->GetWidth() * b->GetBPP() + 31) / 32 * 4;
    const uint8_t* s = b->GetBuffer() + static_cast<size_t>(y) * pitch + x * 4;
    return static_cast<uint32_t>(s[2]) << 16 | s[1] << 8 | s[0];
  }
  static bool Reddish(uint32_t c) { return (c >> 16) > 180 && ((c >> 8) & 0xFF) < 130 && (c & 0xFF) < 130; }
};

// ---- layout --------------------------------------------------------------------------------------------

TEST_F(Viewer, LaysThePagesOutOneUnderAnotherWithGapsCentredAcross) {
  Host host(Data("pages.pdf"));
  auto v = Open(host);
  // Letter pages are 816 x 1056 at 96 dpi, the landscape page 5 is 1123 x 793; the widest row and
  // the side margins give the content's width.
  int w = 0, h = 0;
  v->GetContentSize(&w, &h);
  EXPECT_EQ(w, 18 + 1123 + 18);
  EXPECT_EQ(h, 8 + 11 * 1056 + 793 + 12 * 8);
  QndCore_Rect r0 = Rect(v.get(), 0, 1), r4 = Rect(v.get(), 4, 1), r5 = Rect(v.get(), 5, 1);
  EXPECT_EQ(r0.left, 18 + (1123 - 816) / 2);
  EXPECT_EQ(r0.top, 8);
  EXPECT_EQ(r0.right - r0.left, 816);
  EXPECT_EQ(r0.bottom - r0.top, 1056);
  EXPECT_EQ(r4.left, 18);
  EXPECT_EQ(r4.top, 8 + 4 * (1056 + 8));
  EXPECT_EQ(r5.top, r4.bottom + 8);
  EXPECT_EQ(v->GetColumnCount(), 1);
  // Client coordinates: scrolled and, across, nothing to centre since the content is wider.
  v->SetScrollX(100);
  v->SetScrollY(50);
  QndCore_Rect c0 = Rect(v.get(), 0);
  EXPECT_EQ(c0.left, r0.left - 100);
  EXPECT_EQ(c0.top, r0.top - 50);
  // The cell is the picture grown by half the gap; cells of neighbours touch.
  QndCore_Rect b0, b1;
  ASSERT_TRUE(v->GetPageBounds(&b0, 0));
  ASSERT_TRUE(v->GetPageBounds(&b1, 1));
  EXPECT_EQ(b0.top, c0.top - 4);
  EXPECT_EQ(b0.bottom, b1.top);
  EXPECT_FALSE(v->GetPageRect(&b1, 12, 0)) << "no such page";
}

TEST_F(Viewer, PageLayoutModesPlaceRowsAndSinglePagesAsAsked) {
  Host host(Data("pages.pdf"));
  auto v = Open(host);
  struct Case {
    int mode, facing, gotoPage;
    int columns;
    std::vector<int> placed;  // pages laid out (all when empty)
  } cases[] = {
      {0, 1, 6, 1, {6}},
      {2, 2, 7, 2, {6, 7}},
      {3, 2, 0, 2, {}},
      {1, 1, 0, 1, {}},
      {3, 9, 0, 9, {}},
  };
  for (const Case& c : cases) {
    v->SetPageLayout(c.mode, c.facing);
    v->GotoPage(c.gotoPage, 0);
    int mode = -1, facing = -1;
    v->GetPageLayout(&mode, &facing);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(facing, c.facing);
    EXPECT_EQ(v->GetColumnCount(), c.columns) << "mode " << c.mode;
    for (int i = 0; i < 12; ++i) {
      QndCore_Rect r;
      bool placed = v->GetPageRect(&r, i, 1) != 0;
      bool wanted = c.placed.empty() || std::find(c.placed.begin(), c.placed.end(), i) != c.placed.end();
      EXPECT_EQ(placed, wanted) << "mode " << c.mode << " page " << i;
    }
  }
  // Facing rows: pages 0 and 1 side by side, a gap apart, page 2 below them.
  v->SetPageLayout(3, 2);
  QndCore_Rect a = Rect(v.get(), 0, 1), b = Rect(v.get(), 1, 1), c = Rect(v.get(), 2, 1);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(b.left, a.right + 8);
  EXPECT_EQ(c.top, a.bottom + 8);
  // A grid fills the window's width.
  QndCore_ViewerLayout grid = kViewRecord;
  grid.scale = 0.25f;
  grid.fillColumns = 1;
  grid.labelHeight = 20;
  Host host2(Data("pages.pdf"));
  auto g = Open(host2, 900, 700, grid);
  // The widest page is 281 pixels at a quarter; (900 - 36 + 8) / (281 + 8) = 3.
  EXPECT_EQ(g->GetColumnCount(), 3);
  QndCore_Rect cell;
  ASSERT_TRUE(g->GetPageBounds(&cell, 0));
  EXPECT_EQ(cell.bottom, Rect(g.get(), 0).bottom + 4 + 20);
}

TEST_F(Viewer, RotationTurnsEveryPageAndSwapsItsSides) {
  Host host(Data("pages.pdf"));
  auto v = Open(host);
  v->SetRotation(1);
  QndCore_Rect r = Rect(v.get(), 0, 1);
  EXPECT_EQ(r.right - r.left, 1056);
  EXPECT_EQ(r.bottom - r.top, 816);
  v->SetRotation(6);  // two quarter turns
  r = Rect(v.get(), 4, 1);
  EXPECT_EQ(r.right - r.left, 1123);
}

// ---- zoom ----------------------------------------------------------------------------------------------

TEST_F(Viewer, FitModesFitTheCurrentRowAndCustomScalesStayWithinTheEnds) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 900, 700);
  int cw = 0, ch = 0;
  v->SetZoom(4, 1.0f, -1, -1, 1);
  EXPECT_EQ(v->GetZoomMode(), 4);
  EXPECT_EQ(v->GetZoomScale(), v->GetFitScale(4));
  QndCore_Rect r = Rect(v.get(), 0);
  EXPECT_LE(r.right - r.left, 900 - 36);
  EXPECT_GE(r.right - r.left, 900 - 36 - 2);
  EXPECT_GE(r.left, 0) << "the page shows whole across";
  EXPECT_LE(r.right, 900);
  // Pages of one width never need a horizontal scroll bar at fit width.
  Host single(Data("one.pdf"));
  auto one = Open(single, 900, 700);
  one->SetZoom(4, 1.0f, -1, -1, 1);
  one->GetContentSize(&cw, &ch);
  EXPECT_LE(cw, 900);
  // Fit page and fit height: the page's height fits the window with a gap above and below.
  v->SetZoom(3, 0, -1, -1, 1);
  r = Rect(v.get(), 0);
  EXPECT_LE(r.bottom - r.top, 700 - 16);
  EXPECT_GE(r.bottom - r.top, 700 - 16 - 2);
  EXPECT_EQ(v->GetFitScale(5), v->GetZoomScale()) << "a portrait page fits page by its height";
  EXPECT_LT(v->GetFitScale(3), v->GetFitScale(4));
  // The landscape page has its own fits once it is current.
  v->GotoPage(4, 1);
  EXPECT_NE(v->GetFitScale(4), v->GetFitScale(5));
  v->SetZoom(2, 7.0f, -1, -1, 1);
  EXPECT_EQ(v->GetZoomScale(), 1.0f);
  // Fit visible: page 3 draws only in its middle, so it zooms past fit width and scrolls the
  // drawing's left edge into the window.
  v->GotoPage(2, 1);
  float width = v->GetFitScale(4);
  v->SetZoom(7, 0, -1, -1, 1);
  EXPECT_GT(v->GetZoomScale(), width * 2);
  QndCore_Rect p3 = Rect(v.get(), 2);
  int drawingLeft = p3.left + static_cast<int>(220 * v->GetZoomScale() * 96 / 72);
  EXPECT_NEAR(drawingLeft, 18, 2);
  // Custom scales beyond the ends are clamped; mode 0, unknown modes and bad scales change nothing.
  struct Case {
    int mode;
    float scale;
    int wantMode;
    float wantScale;
  } cases[] = {
      {1, 1000.0f, 1, 64.0f}, {1, 0.0001f, 1, 0.01f}, {1, 1.5f, 1, 1.5f},
      {0, 3.0f, 1, 1.5f},     {6, 3.0f, 1, 1.5f},     {1, NAN, 1, 1.5f}, {1, -2.0f, 1, 1.5f},
  };
  for (const Case& c : cases) {
    v->SetZoom(c.mode, c.scale, -1, -1, 1);
    EXPECT_EQ(v->GetZoomMode(), c.wantMode) << c.mode << " " << c.scale;
    EXPECT_FLOAT_EQ(v->GetZoomScale(), c.wantScale) << c.mode << " " << c.scale;
  }
  // Zoom recorded without layout waits for UpdateLayout.
  v->SetZoom(1, 2.0f, -1, -1, 0);
  EXPECT_FLOAT_EQ(v->GetZoomScale(), 1.5f);
  v->UpdateLayout();
  EXPECT_FLOAT_EQ(v->GetZoomScale(), 2.0f);
}

TEST_F(Viewer, ZoomKeepsThePagePointUnderTheAnchor) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 900, 700);
  v->GotoPage(1, 0);
  v->SetScrollY(v->GetScrollY() + 300);
  QndCore_Rect before = Rect(v.get(), 1);
  int x = 400, y = 350;
  double fx = double(x - before.left) / (before.right - before.left);
  double fy = double(y - before.top) / (before.bottom - before.top);
  v->SetZoom(1, 2.5f, x, y, 1);
  QndCore_Rect after = Rect(v.get(), 1);
  EXPECT_NEAR(after.left + fx * (after.right - after.left), x, 1.5);
  EXPECT_NEAR(after.top + fy * (after.bottom - after.top), y, 1.5);
  // Without a point: the middle of the top edge stays.
  before = after;
  double ty = double(0 - before.top) / (before.bottom - before.top);
  v->SetZoom(1, 1.25f, -1, -1, 1);
  after = Rect(v.get(), 1);
  EXPECT_NEAR(after.top + ty * (after.bottom - after.top), 0, 1.5);
  // The same zoom again moves nothing.
  int sx = v->GetScrollX(), sy = v->GetScrollY();
  v->SetZoom(1, 1.25f, 10, 10, 1);
  EXPECT_EQ(v->GetScrollX(), sx);
  EXPECT_EQ(v->GetScrollY(), sy);
}

// A window made larger and smaller again (maximised and restored) at fit width: the landscape page
// makes the content wider than the window at every size, yet the current page stays whole and in the
// middle across, and what was at the top edge stays there.
TEST_F(Viewer, ResizingKeepsTheMiddleOfTheViewInTheMiddle) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 880, 700);
  v->GotoPage(1, 0);
  v->SetZoom(4, 1.0f, -1, -1, 1);
  v->SetScrollY(v->GetScrollY() + 200);
  for (int width : {1300, 880, 1000, 640, 880}) {
    SCOPED_TRACE("width " + std::to_string(width));
    QndCore_Rect before = Rect(v.get(), 1);
    double top = double(0 - before.top) / (before.bottom - before.top);
    v->SetClientSize(width, 700 + (width - 880) / 4);
    int cw = 0, ch = 0;
    v->GetContentSize(&cw, &ch);
    ASSERT_GT(cw, width) << "the landscape page is wider than the window";
    QndCore_Rect r = Rect(v.get(), 1);
    EXPECT_GE(r.left, 0) << "page 2 is cut on the left";
    EXPECT_LE(r.right, width) << "page 2 is cut on the right";
    EXPECT_NEAR((r.left + r.right) / 2.0, width / 2.0, 1.0) << "page 2 is off centre";
    EXPECT_NEAR(r.top + top * (r.bottom - r.top), 0, 1.5) << "the top edge moved";
  }
  // A view that went to its page before its window had a size (the document view's first update):
  // the first size puts that page in the middle across.
  Host late(Data("pages.pdf"));
  Owned<IQndCore_Viewer> w(DERIR_NewViewer());
  w->SetEventHandler(&late, 0);
  w->SetClientSize(0, 0);
  w->SetDeviceInfo(96, 96, &kViewRecord);
  w->GotoPage(0, 0);
  w->SetZoom(4, 1.0f, -1, -1, 1);
  w->SetClientSize(805, 700);
  w->SetClientSize(789, 700);
  QndCore_Rect r = Rect(w.get(), 0);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, 789);
  EXPECT_NEAR((r.left + r.right) / 2.0, 789 / 2.0, 1.0) << "page 1 is off centre";
  // The document view's first update in a window narrower than the page at 100 %: the page shows
  // from its left edge, then fit width puts it whole in the middle.
  Host first(Data("pages.pdf"));
  auto narrow = Open(first, 806, 698);
  ASSERT_LT(806, Rect(narrow.get(), 0).right) << "page 1 is wider than the window at 100 %";
  narrow->SetClientSize(789, 681);
  narrow->SetZoom(4, 1.0f, -1, -1, 1);
  r = Rect(narrow.get(), 0);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, 789);
  EXPECT_NEAR((r.left + r.right) / 2.0, 789 / 2.0, 1.0) << "fit width leaves page 1 off centre";
}

// Under a scale of the user's, a window that narrows or widens at its right edge (a task panel
// opening or closing beside it) leaves the pages where they were in it, as far as they reach:
// scrolled where the page is wider than the window, and off the middle where it is narrower.
TEST_F(Viewer, ResizingUnderTheUsersScaleLeavesThePagesInPlace) {
  struct Case {
    const char* file;
    float scale;
    int width, narrower;
  };
  for (const Case& c : {Case{"pages.pdf", 1.5f, 1000, 690}, Case{"one.pdf", 1.0f, 1200, 1080}}) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.scale) + ", width " + std::to_string(c.width));
    Host host(Data(c.file));
    auto v = Open(host, c.width, 700);
    v->SetZoom(1, c.scale, -1, -1, 1);
    v->SetScrollY(v->GetScrollY() + 150);
    if (c.scale > 1) v->SetScrollX(200);
    QndCore_Rect before = Rect(v.get(), 0);
    ASSERT_LT(before.left, c.narrower - 200) << "the page shows in the part the narrower window keeps";
    for (int width : {c.narrower, c.width}) {
      v->SetClientSize(width, 700);
      QndCore_Rect r = Rect(v.get(), 0);
      EXPECT_EQ(r.left, before.left) << "width " << width;
      EXPECT_EQ(r.top, before.top) << "width " << width;
      EXPECT_EQ(r.right - r.left, before.right - before.left);
    }
  }
}

// Where a window narrows beside pages that it can no longer show where they were (narrower than
// the window before, wider than what is left of it), moving the content back keeps them in place:
// blank stands beside them, the scroll range reaches both it and the pages' far edge, and it stays
// through the scroll bars taking their room and through the window widening again, until the
// layout changes otherwise. Moving past the end of the range the other way keeps blank after the
// pages.
TEST_F(Viewer, MovingTheContentKeepsPagesThatTheNarrowerWindowCannotHold) {
  struct Case {
    const char* file;
    float scale;
    int width, narrower, scroll;
  };
  // A letter page at 100 % is 816 pixels wide, at 150 % 1224.
  for (const Case& c : {Case{"one.pdf", 1.0f, 1290, 980, 0}, Case{"one.pdf", 1.5f, 1290, 980, 0},
                        Case{"pages.pdf", 1.0f, 1290, 700, 300}}) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.scale) + ", width " + std::to_string(c.narrower));
    Host host(Data(c.file));
    auto v = Open(host, c.width, 700);
    v->SetZoom(1, c.scale, -1, -1, 1);
    v->SetScrollY(c.scroll);
    const QndCore_Rect before = Rect(v.get(), 0);
    int layoutW = 0, layoutH = 0;
    v->GetContentSize(&layoutW, &layoutH);
    ASSERT_LT(layoutW, c.width);
    v->SetClientSize(c.narrower, 700);
    QndCore_Rect r = Rect(v.get(), 0);
    ASSERT_NE(r.left, before.left) << "the narrower window held the pages where they were: nothing to move back";
    v->MoveContent(before.left - r.left, before.top - r.top);
    r = Rect(v.get(), 0);
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(r.top, before.top);
    EXPECT_EQ(v->GetScrollX(), 0);
    int cw = 0, ch = 0;
    v->GetContentSize(&cw, &ch);
    const QndCore_Rect inLayout = Rect(v.get(), 0, 1);
    EXPECT_EQ(cw, layoutW + before.left - inLayout.left) << "the scroll range covers the blank and the pages";
    EXPECT_EQ(ch, layoutH);
    v->SetScrollX(cw);
    EXPECT_EQ(Rect(v.get(), 0).right, c.narrower - (layoutW - inLayout.right))
        << "scrolled to the end, the layout's far edge shows";
    v->SetScrollX(0);
    // The horizontal scroll bar takes its room; the pages stay.
    v->SetClientSize(c.narrower, 683);
    EXPECT_EQ(Rect(v.get(), 0).left, before.left);
    // The window as wide as before: the pages stay, the blank goes.
    v->SetClientSize(c.width, 700);
    EXPECT_EQ(Rect(v.get(), 0).left, before.left);
    v->GetContentSize(&cw, &ch);
    EXPECT_EQ(cw, layoutW);
    // Narrower again and moved back, then zoomed: the zoom lays the pages out anew, without blank.
    v->SetClientSize(c.narrower, 700);
    v->MoveContent(before.left - Rect(v.get(), 0).left, 0);
    EXPECT_EQ(Rect(v.get(), 0).left, before.left);
    v->SetZoom(1, c.scale * 2, -1, -1, 1);
    v->SetZoom(1, c.scale, -1, -1, 1);
    v->GetContentSize(&cw, &ch);
    EXPECT_EQ(cw, layoutW);
  }
  // Pages wider than the window, scrolled to their right end, moved further left: blank after them.
  Host host(Data("one.pdf"));
  auto v = Open(host, 900, 700);
  v->SetZoom(1, 1.5f, -1, -1, 1);
  int cw = 0, ch = 0;
  v->GetContentSize(&cw, &ch);
  v->SetScrollX(cw);
  QndCore_Rect end = Rect(v.get(), 0);
  v->MoveContent(-100, 0);
  EXPECT_EQ(Rect(v.get(), 0).left, end.left - 100);
  int wider = 0;
  v->GetContentSize(&wider, &ch);
  EXPECT_EQ(wider, cw + 100);
  EXPECT_EQ(v->GetScrollX(), wider - 900);
  v->SetScrollX(0);
  EXPECT_EQ(Rect(v.get(), 0).left, 18) << "scrolled back, the page's left edge shows where it always did";
}

// ---- scrolling and navigation ------------------------------------------------------------------------

TEST_F(Viewer, ScrollingStaysInRangeAndReportsThePagesItShows) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 900, 700);
  EXPECT_EQ(host.shown, (std::set<int>{0}));
  int cw = 0, ch = 0;
  v->GetContentSize(&cw, &ch);
  v->ScrollBy(0, 1000, 0);
  EXPECT_EQ(v->GetScrollY(), 1000);
  EXPECT_EQ(host.shown, (std::set<int>{0, 1}));
  EXPECT_EQ(host.current, 1) << "page 1 is under the window's centre";
  v->ScrollBy(-5000, 1 << 30, 1);
  EXPECT_EQ(v->GetScrollX(), 0);
  EXPECT_EQ(v->GetScrollY(), ch - 700);
  EXPECT_EQ(host.shown, (std::set<int>{11}));
  v->SetScrollY(-20);
  EXPECT_EQ(v->GetScrollY(), 0);
  v->SetScrollX(cw);
  EXPECT_EQ(v->GetScrollX(), cw - 900);
  // Content narrower than the window: centred, and nothing scrolls across.
  v->SetZoom(1, 0.5f, -1, -1, 1);
  v->GetContentSize(&cw, &ch);
  ASSERT_LT(cw, 900);
  v->ScrollBy(50, 0, 1);
  EXPECT_EQ(v->GetScrollX(), 0);
  QndCore_Rect r = Rect(v.get(), 4);
  EXPECT_EQ(r.left, (900 - cw) / 2 + 18);
}

TEST_F(Viewer, GotoPagesAndDestinationsAndTheirPreviousViews) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 900, 700);
  EXPECT_FALSE(v->CanGoBack()) << "the first positioning is no step";
  v->GotoPage(6, 1);
  EXPECT_EQ(Rect(v.get(), 6).top, 8);
  EXPECT_EQ(host.current, 6);
  v->GotoPage(12, 1);
  v->GotoPage(-1, 1);
  EXPECT_EQ(host.current, 6) << "pages outside the document are ignored";
  // A destination: the page point (72, 720) at the window's top-left at 200 %.
  v->GotoDestination(1, 1, 72.0f, 720.0f, 2.0f, 0);
  EXPECT_FLOAT_EQ(v->GetZoomScale(), 2.0f);
  QndCore_Rect r = Rect(v.get(), 1);
  double s = 2.0 * 96 / 72;
  EXPECT_NEAR(r.left + 72 * s, 0, 1.5);
  EXPECT_NEAR(r.top + (792 - 720) * s, 0, 1.5);
  // Back to page 6 at 100 %, back to page 0, then forward again.
  ASSERT_TRUE(v->CanGoBack());
  v->GoBack();
  EXPECT_EQ(host.current, 6);
  EXPECT_FLOAT_EQ(v->GetZoomScale(), 1.0f);
  EXPECT_EQ(Rect(v.get(), 6).top, 8);
  v->GoBack();
  EXPECT_EQ(host.current, 0);
  EXPECT_FALSE(v->CanGoBack());
  ASSERT_TRUE(v->CanGoForward());
  v->GoForward();
  v->GoForward();
  EXPECT_EQ(host.current, 1);
  EXPECT_FLOAT_EQ(v->GetZoomScale(), 2.0f);
  EXPECT_FALSE(v->CanGoForward());
  // GotoPagePos: a point of the picture at the window's top-left.
  v->GotoPagePos(3, 100, 200);
  r = Rect(v.get(), 3);
  EXPECT_EQ(r.left, -100);
  EXPECT_EQ(r.top, -200);
  // Fit destinations set their zoom modes.
  v->GotoDestination(2, 3, NAN, 500.0f, 0, 0);
  EXPECT_EQ(v->GetZoomMode(), 4);
  v->GotoDestination(2, 2, NAN, NAN, 0, 0);
  EXPECT_EQ(v->GetZoomMode(), 3);
}

// ---- pictures ------------------------------------------------------------------------------------------

TEST_F(Viewer, TheViewBitmapShowsThePagesAsPdftoppmDrawsThem) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 900, 700);
  v->SetZoom(4, 0, -1, -1, 1);
  EXPECT_TRUE(host.timer) << "rendering asks for the timer";
  RenderAll(v.get());
  EXPECT_FALSE(host.timer);
  EXPECT_GE(host.finished, 1);
  IQndCore_Bitmap* b = v->GetViewBitmap(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetWidth(), 900);
  EXPECT_EQ(b->GetHeight(), 700);
  EXPECT_EQ(ColourAt(b, 2, 2), 0xF5F5F4u) << "the handler paints the background";
  EXPECT_EQ(host.decorated, host.shown);
  for (int page : {0, 4}) {
    v->GotoPage(page, 1);
    RenderAll(v.get());
    b = v->GetViewBitmap(1);
    QndCore_Rect r = Rect(v.get(), page);
    int w = r.right - r.left, h = r.bottom - r.top;
    Picture ref, ours = Cut(b, r);
    ASSERT_TRUE(render_test::Pdftoppm(Data("pages.pdf"), page, w, h, false, &ref));
    // pdftoppm's whole page, cut where the window cuts it.
    Picture cut;
    cut.width = ours.width;
    cut.height = ours.height;
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width; ++x) {
        const uint8_t* s = ref.At(x + std::max(0, -r.left), y + std::max(0, -r.top));
        cut.rgb.insert(cut.rgb.end(), s, s + 3);
      }
    double dpi = 72.0 * w / (page == 4 ? 842 : 612);
    render_test::Difference d = render_test::Compare(ours, cut, render_test::BlockFor(dpi));
    EXPECT_TRUE(render_test::WithinBounds(d)) << "page " << page << ": worst " << d.worst << " at " << d.worstX
                                              << "," << d.worstY << ", " << d.Share() << "% of blocks";
  }
}

TEST_F(Viewer, RenderingInStepsGivesThePictureOfOneStep) {
  Host once(Data("pages.pdf"));
  auto a = Open(once, 700, 900);
  RenderAll(a.get());
  Host steps(Data("pages.pdf"));
  steps.tick = 4;  // every question of the clock takes 4 ms: steps end after a few objects
  auto b = Open(steps, 700, 900);
  EXPECT_GT(RenderAll(b.get()), 2);
  Picture pa = Cut(a->GetViewBitmap(1), {0, 0, 700, 900}), pb = Cut(b->GetViewBitmap(1), {0, 0, 700, 900});
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < pa.rgb.size(); ++i)
    if (pa.rgb[i] != pb.rgb[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at pixel " << first / 3 % 700 << "," << first / 3 / 700;
}

TEST_F(Viewer, APictureStandsInUntilItsReplacementIsDone) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 900, 700);
  RenderAll(v.get());
  QndCore_Rect r = Rect(v.get(), 0);
  // The red box of page 1 (72..232 x 72..192 points from the top-left).
  auto redAt = [&](double s) {
    return ColourAt(v->GetViewBitmap(1), r.left + static_cast<int>(150 * s), r.top + static_cast<int>(130 * s));
  };
  double s = 96.0 / 72;
  EXPECT_TRUE(Reddish(redAt(s)));
  // Zoomed: before any step the old picture shows, stretched.
  v->SetZoom(1, 1.5f, 0, 0, 1);
  r = Rect(v.get(), 0);
  EXPECT_TRUE(Reddish(redAt(1.5 * s)));
  RenderAll(v.get());
  EXPECT_TRUE(Reddish(redAt(1.5 * s)));
  // Refreshed: the old picture stays until the new one is done, which asks for the timer again.
  EXPECT_EQ(v->Refresh(), 1);
  EXPECT_TRUE(host.timer);
  EXPECT_TRUE(Reddish(redAt(1.5 * s)));
  host.started.clear();
  RenderAll(v.get());
  EXPECT_EQ(host.started, (std::vector<int>{0}));
  // When the window rests, the next page is rendered ahead, once.
  v->IdleUpdate();
  EXPECT_TRUE(host.timer);
  host.started.clear();
  RenderAll(v.get());
  EXPECT_EQ(host.started, (std::vector<int>{1}));
  v->IdleUpdate();
  EXPECT_FALSE(host.timer) << "nothing is left to render ahead";
}

// ---- damaged documents and changed pages --------------------------------------------------------------

TEST_F(Viewer, DamagedPagesShowBlankAndTheOthersShowWhatTheyDraw) {
  Host host(Data("damaged.pdf"));
  host.missing.insert(0);  // a page the window has no object for
  auto v = Open(host, 900, 700);
  v->SetZoom(1, 0.25f, -1, -1, 1);
  EXPECT_EQ(host.shown, (std::set<int>{0, 1, 2}));
  QndCore_Rect huge = Rect(v.get(), 3, 1);
  EXPECT_EQ(huge.right - huge.left, static_cast<int>(std::lround(14400 * 0.25 * 96 / 72)));
  RenderAll(v.get());
  IQndCore_Bitmap* b = v->GetViewBitmap(1);
  for (int page : {0, 1, 2}) {
    QndCore_Rect r = Rect(v.get(), page);
    uint32_t c = ColourAt(b, r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 4);
    EXPECT_EQ(c, 0xFFFFFFu) << "page " << page << " shows blank paper";
  }
  v->GotoPage(3, 1);
  RenderAll(v.get());
  QndCore_Rect r = Rect(v.get(), 3);
  b = v->GetViewBitmap(1);
  // The fourth page draws the red box at its bottom-left: (72..232 x 600..720) points from the
  // bottom of a 14400-point page is far below the window; the paper shows white.
  EXPECT_EQ(ColourAt(b, r.left + 20, 300), 0xFFFFFFu);
}

TEST_F(Viewer, ResetLayoutReadsThePagesAgain) {
  Host host(Data("pages.pdf"));
  auto v = Open(host, 900, 700);
  v->GotoPage(11, 1);
  IQndCore_PageEditor* editor = host.doc->GetPageEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->DeletePages(2, 9));
  editor->Release();
  for (auto& p : host.pages)
    if (p.second) p.second->Release();
  host.pages.clear();
  v->ResetLayout();
  EXPECT_EQ(host.layoutChanges, 1);
  QndCore_Rect r;
  EXPECT_TRUE(v->GetPageRect(&r, 2, 1));
  EXPECT_FALSE(v->GetPageRect(&r, 3, 1));
  int cw = 0, ch = 0;
  v->GetContentSize(&cw, &ch);
  EXPECT_EQ(ch, 8 + 3 * (1056 + 8));
  EXPECT_EQ(cw, 18 + 816 + 18);
  v->GoBack();  // the previous view was of page 0, which is still there
  EXPECT_EQ(host.current, 0);
}

}  // namespace

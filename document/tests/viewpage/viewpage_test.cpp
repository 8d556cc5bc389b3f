// Per-page objects of a document window: page and device coordinates both ways for every view
// rotation and for pages turned by themselves, the lazy core page, text selections and highlight
// items; the text caret's line on the screen; the progress window and the save's progress object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/QuandorApp.h"
#include "classlib/CFrameWnd.h"
#include "app/tests/support/AppTestSupport.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/SaveProgress.h"
#include "document/TextCaret.h"
#include "document/ViewPage.h"
#include "document/tests/support/DocTestSupport.h"
#include "editcontent/IQndEdt_HighlightItem.h"
#include "pdf_file.h"
#include "qndcore/QndCore.h"
#include "ui/ProgressWnd.h"

namespace {

CQuandorApp g_app;

// A document of two pages: 200 x 100 points with a line of text, then 300 x 150 points with its
// own /Rotate 90.
std::string TwoPages() {
  const std::string content = "BT /F1 12 Tf 20 50 Td (Hello World) Tj ET";
  return tolmark::test::AssemblePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 5 0 R"
       " /Resources << /Font << /F1 6 0 R >> >> >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] /Rotate 90 >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

class ViewPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    apptest::PageViewAloneProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
  }
  void SetUp() override {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"qvp", 0, path);
    path_ = path;
    std::string bytes = TwoPages();
    FILE* f = _wfopen(path, L"wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(path));
    ASSERT_NE(doc_, nullptr);
    view_ = doc_->GetPDFView();
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    g_app.CloseAllDocuments(FALSE);
    DeleteFileW(path_.c_str());
  }
  std::wstring path_;
  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
};

// One pixel per point (100 % is 96 pixels an inch, 72 points) and the view turned by the context
// menu's "Rotate Clockwise" until it shows the rotation asked for.
void Place(CQndEdt_PDFView* view, int rotation) {
  view->SetZoom(1, 0.75, 0);
  for (int i = 0; i < 4 && view->GetViewRotation() != rotation; ++i) view->SendMessage(WM_COMMAND, 32855, 0);
}

// A page point in the view, counted as if the page's picture lay at (10, 10).
POINT ToDevice(IQndEdt_ViewPage* page, float x, float y) {
  CFloatPoint p;
  p.x = x;
  p.y = y;
  POINT d;
  page->PageToDevicePoint(p, &d);
  RECT rect;
  page->GetPageRect(&rect);
  d.x -= rect.left - 10;
  d.y -= rect.top - 10;
  return d;
}

std::string Str(POINT p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

}  // namespace

TEST_F(ViewPages, PageAndDeviceCoordinatesForEveryRotation) {
  // The first page, at one pixel per point and counted from (10, 10). Its corners, bottom-left, bottom-right,
  // top-right, top-left, as the view shows them turned clockwise by 0 to 3 quarters.
  struct Case {
    int rotation;
    const char* corners;
    RECT rect;
  };
  const Case cases[] = {
      {0, "(10,110)(210,110)(210,10)(10,10)", {10, 10, 210, 110}},
      {1, "(10,10)(10,210)(110,210)(110,10)", {10, 10, 110, 210}},
      {2, "(210,10)(10,10)(10,110)(210,110)", {10, 10, 210, 110}},
      {3, "(110,210)(110,10)(10,10)(10,210)", {10, 10, 110, 210}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rotation " + std::to_string(c.rotation));
    Place(view_, c.rotation);
    IQndEdt_ViewPage* page = doc_->GetViewPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageIndex(), 0);
    std::string corners = Str(ToDevice(page, 0, 0)) + Str(ToDevice(page, 200, 0)) + Str(ToDevice(page, 200, 100)) +
                          Str(ToDevice(page, 0, 100));
    EXPECT_EQ(corners, c.corners);
    RECT rect;
    page->GetPageRect(&rect);
    OffsetRect(&rect, 10 - rect.left, 10 - rect.top);
    EXPECT_TRUE(EqualRect(&rect, &c.rect));
    // A page rectangle comes out normalised; a device point goes back to the page point.
    RECT device;
    page->PageToDeviceRect(CFloatRect(20, 30, 60, 80), &device);
    EXPECT_LE(device.left, device.right);
    EXPECT_LE(device.top, device.bottom);
    EXPECT_EQ(device.right - device.left + device.bottom - device.top, 90);
    CFloatRect back;
    page->DeviceToPageRect(device, &back);
    EXPECT_NEAR(back.left, 20, 0.01);
    EXPECT_NEAR(back.bottom, 30, 0.01);
    EXPECT_NEAR(back.right, 60, 0.01);
    EXPECT_NEAR(back.top, 80, 0.01);
    CFloatPoint p;
    p.x = 37;
    p.y = 81;
    POINT d;
    page->PageToDevicePoint(p, &d);
    page->DeviceToPagePoint(d, &p);
    EXPECT_NEAR(p.x, 37, 0.01);
    EXPECT_NEAR(p.y, 81, 0.01);
  }
  // The second page turns by itself (90) and with the view: its bottom-left corner under the
  // page's own quarter turn starts at the top-left and goes round with the view.
  for (int r = 0; r < 4; ++r) {
    Place(view_, r);
    IQndEdt_ViewPage* page = doc_->GetViewPage(1);
    RECT rect;
    page->GetPageRect(&rect);
    OffsetRect(&rect, 10 - rect.left, 10 - rect.top);
    SCOPED_TRACE("rotation " + std::to_string(r));
    // Shown 150 x 300 unturned by the view, 300 x 150 after an odd number of view quarters.
    EXPECT_EQ(rect.right - rect.left, r % 2 ? 300 : 150);
    POINT corner = ToDevice(page, 0, 0);
    POINT expected = {rect.left, rect.top};
    if (r == 1) expected = {rect.right, rect.top};
    if (r == 2) expected = {rect.right, rect.bottom};
    if (r == 3) expected = {rect.left, rect.bottom};
    EXPECT_EQ(Str(corner), Str(expected));
  }
}

TEST_F(ViewPages, RoundingAndTheLazyCorePage) {
  Place(view_, 0);
  IQndEdt_ViewPage* page = doc_->GetViewPage(0);
  // The view has loaded the page's core page to show it.
  float w = -1, h = -1;
  ASSERT_NE(page->GetCorePage(), nullptr);
  EXPECT_EQ(page->GetCorePage(), page->GetCorePage());
  page->GetPageSize(&w, &h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  // Device units round half up and then toward zero: 10.4 and 10.6 from the page's left edge
  // (x = 10 as counted here) give 20 and 21; a point 0.7 pixels left of the window's edge gives 0.
  EXPECT_EQ(Str(ToDevice(page, 10.4f, 50)), "(20,60)");
  EXPECT_EQ(Str(ToDevice(page, 10.6f, 50.6f)), "(21,59)");
  RECT rect;
  page->GetPageRect(&rect);
  CFloatPoint outside;
  outside.x = -rect.left - 0.7f;
  outside.y = 100;
  POINT edge;
  page->PageToDevicePoint(outside, &edge);
  EXPECT_EQ(edge.x, 0);
  EXPECT_EQ(doc_->GetViewPage(2), nullptr);
  // A page operation drops the per-page objects: the view makes new ones for the new order.
  doc_->SetPageRotation(0, 1);
  IQndEdt_ViewPage* again = doc_->GetViewPage(0);
  ASSERT_NE(again->GetCorePage(), nullptr);
  EXPECT_EQ(again->GetCorePage()->GetRotation(), 1);
  // The range is kept as it is given.
  again->SetTextSelection(0, 9);
  int first = -2, last = -2;
  again->GetTextSelection(&first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 9);
  again->SetTextSelection(-1, -1);
  again->GetTextSelection(&first, &last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
}

TEST_F(ViewPages, TextSelectionsRepaintOnlyWhatChanged) {
  Place(view_, 0);
  IQndEdt_ViewPage* page = doc_->GetViewPage(0);
  ASSERT_NE(page->GetCorePage(), nullptr);
  IQndCore_TextPage* text = page->GetTextPage();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->CountChars(), 11);
  page->SetTextSelection(0, 4);
  CString selected;
  static_cast<CQndEdt_ViewPage*>(page)->GetSelectedText(selected);
  EXPECT_STREQ(selected, L"Hello");
  // From characters 0-4 to 0-10: only the area of characters 5-10 changes.
  page->SetTextSelection(0, 10);
  HRGN previous = CreateRectRgn(0, 0, 0, 0), present = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(page->InvalidateTextRange(previous, present), 1);
  HRGN changed = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(changed, previous, present, RGN_XOR);
  RECT changedBox, grown;
  GetRgnBox(changed, &changedBox);
  QndCore_FloatRect first, last;
  text->GetCharBox(5, &first);
  text->GetCharBox(10, &last);
  page->PageToDeviceRect(CFloatRect(first.left, first.bottom, last.right, last.top), &grown);
  EXPECT_NEAR(changedBox.left, grown.left, 1);
  EXPECT_NEAR(changedBox.right, grown.right, 1);
  GetRgnBox(present, &changedBox);
  RECT pageRect;
  page->GetPageRect(&pageRect);
  EXPECT_EQ(changedBox.left, pageRect.left + 20) << "the text starts 20 points into the page";
  DeleteObject(previous);
  DeleteObject(present);
  DeleteObject(changed);
  // Clearing a selection twice changes nothing the second time.
  page->SetTextSelection(-1, -1);
  page->SetTextSelection(-1, -1);
  int a = 0, b = 0;
  page->GetTextSelection(&a, &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
}

namespace {

class Highlight final : public IQndEdt_HighlightItem {
 public:
  Highlight(int start, int count, int* released) : start_(start), count_(count), released_(released) {}
  int GetStart() override { return start_; }
  int GetCount() override { return count_; }
  void Release() override { ++*released_; }

 private:
  int start_, count_;
  int* released_;
};

}  // namespace

TEST_F(ViewPages, HighlightsAreHeldByRange) {
  IQndEdt_ViewPage* page = doc_->GetViewPage(1);
  int released = 0;
  Highlight a(0, 5, &released), b(10, 2, &released);
  page->AddHighlight(&a);
  page->AddHighlight(&b);
  EXPECT_EQ(page->HasHighlight(10, 2), 1);
  EXPECT_EQ(page->RemoveHighlight(3, 3), 0);
  EXPECT_EQ(page->GetHighlightCount(), 2);
  EXPECT_EQ(page->RemoveHighlight(0, 5), 1);
  EXPECT_EQ(released, 0) << "a removed item goes back to the caller";
  EXPECT_EQ(page->GetHighlight(0), &b);
  page->ClearHighlights();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(page->GetHighlightCount(), 0);
}

namespace {

// The dark pixels of a column of the view's client area between two rows, as shown on screen. It
// paints what is pending but takes no other message: the caret's blink timer stays out of it.
int DarkPixelsInColumn(HWND view, int x, int top, int bottom) {
  UpdateWindow(view);
  HDC dc = GetDC(view);
  int dark = 0;
  for (int y = top; y <= bottom; ++y) {
    COLORREF c = GetPixel(dc, x, y);
    if (c != CLR_INVALID && GetRValue(c) < 60 && GetGValue(c) < 60 && GetBValue(c) < 60) ++dark;
  }
  ReleaseDC(view, dc);
  return dark;
}

// Pumps until the condition holds, for at most a busy machine's answer time; its last answer.
bool PumpUntil(const std::function<bool()>& done) {
  for (DWORD start = GetTickCount(); !done();) {
    if (GetTickCount() - start > 20000) return done();
    apptest::Pump(50);
  }
  return true;
}

BOOL CALLBACK ClearIfUnpainted(HWND child, LPARAM all) {
  if (!GetUpdateRect(child, nullptr, FALSE)) return TRUE;
  *reinterpret_cast<bool*>(all) = false;
  return FALSE;
}

// Whether the window and every window inside it have nothing left to paint.
bool Painted(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  bool painted = true;
  EnumChildWindows(window, &ClearIfUnpainted, reinterpret_cast<LPARAM>(&painted));
  return painted;
}

}  // namespace

TEST_F(ViewPages, CaretDrawsAtOnceBlinksAndIsErasedWhenHidden) {
  Place(view_, 0);
  CFrameWnd* frame = view_->GetParentFrame();
  if (frame) frame->ShowWindow(SW_SHOWMAXIMIZED);
  // Every repaint of the larger window (the page bar follows the new fit scale) is over before the
  // caret, which paints by inverting, is drawn: the pages rendered and nothing left to paint.
  HWND window = frame ? frame->GetTopLevelParent()->m_hWnd : view_->m_hWnd;
  ASSERT_TRUE(PumpUntil([&] { return !view_->IsRendering() && Painted(window); }));
  IQndEdt_ViewPage* page = doc_->GetViewPage(0);
  CFloatPoint start, end;
  start.x = 50;
  start.y = 20;
  end.x = 50;
  end.y = 80;
  // The line runs 50 pixels right of the page's left edge, from 20 to 80 pixels below its top.
  RECT at;
  page->GetPageRect(&at);
  int x = at.left + 50, top = at.top + 20, bottom = at.top + 80;
  page->CreateCaret(start, end);
  CTextCaret* caret = view_->GetCaret();
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->IsVisible(), 1);
  EXPECT_GE(DarkPixelsInColumn(view_->m_hWnd, x, top, bottom), 55) << "drawn before the first blink";
  doctest::SaveScreenshot(view_->GetParentFrame()->m_hWnd, "document-view-caret");
  caret->Toggle();
  EXPECT_EQ(caret->IsVisible(), 0);
  EXPECT_EQ(DarkPixelsInColumn(view_->m_hWnd, x, top, bottom), 0);
  caret->Toggle();
  EXPECT_GE(DarkPixelsInColumn(view_->m_hWnd, x, top, bottom), 55);
  // The view's timer blinks it: off, then on again.
  EXPECT_TRUE(PumpUntil([&] { return caret->IsVisible() == 0; })) << "the caret does not blink";
  EXPECT_TRUE(PumpUntil([&] { return caret->IsVisible() == 1; })) << "the caret does not blink back";
  caret->Hide();
  EXPECT_EQ(caret->IsVisible(), 0);
  EXPECT_EQ(DarkPixelsInColumn(view_->m_hWnd, x, top, bottom), 0);
  caret->Hide();  // hiding a hidden caret only stops the timer
  EXPECT_EQ(caret->IsVisible(), 0);
  page->DestroyCaret();
  EXPECT_EQ(view_->GetCaret(), nullptr);
}

TEST(ProgressWindow, PositionsTitleAndCancelByButtonOrEsc) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                             nullptr));
  int notices = 0;
  {
    CProgressWnd progress(&owner, L"Saving...", 0, 1, 1);
    progress.SetText(L"%s", L"Saving...");
    progress.SetRange(0, 200, 1);
    ASSERT_EQ(progress.BeginModal(L"Progress", 0), 1);
    EXPECT_FALSE(owner.IsWindowEnabled());
    CPageSaveProgress callback;
    callback.SetWindow(&progress);
    callback.SetRange(0.0f, 200.0f);
    EXPECT_EQ(callback.SetPos(99.9f), 0);
    EXPECT_EQ(progress.GetPos(), 99);
    EXPECT_EQ(doctest::WindowText(progress.m_hWnd), L"Saving... [50%]");
    apptest::Pump(100);
    doctest::SaveScreenshot(progress.m_hWnd, "progress-window-half");
    // The cancel button: the next position report says so, and from then on IsCancelled.
    CRect cancel = progress.GetCancelRect();
    LPARAM at = MAKELPARAM((cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2);
    PostMessageW(progress.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(progress.m_hWnd, WM_LBUTTONUP, 0, at);
    EXPECT_NE(callback.SetPos(120.0f), 0);
    EXPECT_EQ(callback.IsCancelled(), 1);
    EXPECT_FALSE(progress.IsWindowVisible());
  }
  EXPECT_TRUE(owner.IsWindowEnabled()) << "the owner is enabled again when the window goes";
  {
    CProgressWnd progress(&owner, L"Saving...", 0, 1, 1);
    progress.BeginModal(L"Progress", 0);
    PostMessageW(progress.m_hWnd, WM_CHAR, VK_ESCAPE, 0);
    progress.PumpMessages(1);
    EXPECT_EQ(progress.IsCancelled(), 1);
    // Equal bounds show 0 percent.
    CProgressWnd flat(&owner, L"Flat", 0, 1, 1);
    flat.SetRange(5, 5, 1);
    flat.SetPos(5);
    EXPECT_EQ(doctest::WindowText(flat.m_hWnd), L"Flat");
    (void)notices;
  }
  owner.DestroyWindow();
}

// The progress window driven as operations drive it: its nested message loop with the owner
// disabled, Esc and the cancel button, the bar's fill and percentage read back as pixels, the title,
// the text line, and what it gives back when it goes.
#include <gtest/gtest.h>

#include <string>

#include "ui/tests/support/UiTestSupport.h"  // first: Windows, GDI+
#include "app/QuandorApp.h"
#include "classlib/classlib.h"
#include "qndcore/QndCore.h"
#include "ui/ProgressWnd.h"
#include "ui/SkinImageCache.h"

namespace {

CQuandorApp g_app;

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new uitest::ProgramEnvironment(&g_app));

// The window that starts the operation; it counts the cancel notices it receives.
class COwnerWnd : public CWnd {
 public:
  int cancelNotices = 0;
  afx_msg LRESULT OnCancelled(WPARAM, LPARAM) {
    ++cancelNotices;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &COwnerWnd::OnCancelled)
END_MESSAGE_MAP()

// Another window of the thread with a running timer.
class CTickingWnd : public CWnd {
 public:
  int ticks = 0;
  afx_msg void OnTimer(UINT_PTR) { ++ticks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTickingWnd, CWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

std::wstring Title(HWND h) {
  wchar_t text[256] = {};
  GetWindowTextW(h, text, 256);
  return text;
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    LPCWSTR cls = AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(owner_.CreateEx(0, cls, L"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 700, 450, nullptr, nullptr));
    edit_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), &owner_, 1);
    edit_.SetFocus();
  }
  void TearDown() override {
    owner_.DestroyWindow();
    // Leave no quit message behind for the next test.
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  // Runs the steps of an operation as every caller does, doing `during` after the given step.
  int RunSteps(CProgressWnd& p, int steps, int at, const std::function<void()>& during) {
    p.SetText(L"Page %d of %d", 1, steps);
    p.SetRange(0, steps, 1);
    p.BeginModal(L"Progress", 0);
    int done = 0;
    for (int i = 1; i <= steps; ++i) {
      p.SetText(L"Page %d of %d", i, steps);
      p.SetPos(i);
      if (i == at) during();
      p.PumpMessages(1);
      done = i;
      if (p.IsCancelled()) break;
    }
    return done;
  }
  COwnerWnd owner_;
  CEdit edit_;
};

TEST_F(Progress, TheLoopKeepsTheOwnerDisabledAndEndsOnEsc) {
  CTickingWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"Other", WS_POPUP, 900, 100, 100, 100, nullptr, nullptr));
  other.SetTimer(1, 10);
  int done;
  {
    CProgressWnd p(&owner_, L"Saving", 0, 1, 1);
    ASSERT_NE(p.m_hWnd, nullptr);
    // At the owner's lower right.
    CRect ownerRect, client, window;
    owner_.GetWindowRect(&ownerRect);
    p.GetClientRect(&client);
    p.GetWindowRect(&window);
    EXPECT_EQ(window.left, ownerRect.right - client.Width() - 40);
    EXPECT_EQ(window.top, ownerRect.bottom - client.Height() - 45);
    EXPECT_EQ(client.Width(), 324);

    done = RunSteps(p, 10, 3, [&] {
      EXPECT_FALSE(owner_.IsWindowEnabled());
      EXPECT_TRUE(p.IsWindowEnabled());
      uitest::SaveScreenshot(p, L"progress_window");
      int ticks = other.ticks;
      uitest::Pump(0);
      p.PumpMessages(1);
      Sleep(30);
      p.PumpMessages(1);
      EXPECT_GT(other.ticks, ticks);  // the rest of the thread keeps running
      // Input cannot reach the disabled owner.
      uitest::Click(owner_, 100, 100);
      EXPECT_NE(GetFocus(), edit_.m_hWnd);
      EXPECT_FALSE(p.IsCancelled());
      EXPECT_EQ(GetFocus(), p.m_hWnd);
      // Esc on the keyboard; the loop itself must see it.
      uitest::Key(VK_ESCAPE);
      uitest::Key(VK_ESCAPE, true);
      Sleep(50);
    });
    EXPECT_TRUE(p.IsCancelled());
    EXPECT_FALSE(p.IsWindowVisible());
    EXPECT_EQ(Title(p), L"Saving [30%]");
    EXPECT_EQ(owner_.cancelNotices, 1);
    EXPECT_FALSE(owner_.IsWindowEnabled());
  }
  EXPECT_EQ(done, 3);
  EXPECT_TRUE(owner_.IsWindowEnabled());
  EXPECT_EQ(GetFocus(), edit_.m_hWnd);
  other.DestroyWindow();
}

TEST_F(Progress, TheCancelButtonCancelsOnlyWhenReleasedOnIt) {
  CProgressWnd p(&owner_, L"Combining", 0, 1, 1);
  CRect cancel = p.GetCancelRect();
  ASSERT_GT(cancel.Height(), 0);
  CPoint c = cancel.CenterPoint();
  RunSteps(p, 10, 2, [&] {
    uitest::Press(p, c.x, c.y);
    uitest::Release(p, 5, 5);
  });
  EXPECT_FALSE(p.IsCancelled());
  EXPECT_EQ(owner_.cancelNotices, 0);

  CProgressWnd q(&owner_, L"Combining", 0, 1, 1);
  int done = RunSteps(q, 10, 4, [&] { uitest::Click(q, c.x, c.y); });
  EXPECT_EQ(done, 4);
  EXPECT_TRUE(q.IsCancelled());
  EXPECT_EQ(owner_.cancelNotices, 1);
}

TEST_F(Progress, TheBarFillsToThePositionAndWritesThePercentage) {
  CProgressWnd p(&owner_, L"Stamping", 0, 1, 1);
  p.SetRange(0, 4, 1);
  p.BeginModal(L"Progress", 0);
  p.SetPos(1);
  p.PumpMessages(1);
  CProgressBar& bar = p.GetBar();
  bar.UpdateWindow();
  CRect rc;
  bar.GetClientRect(&rc);
  const COLORREF green = 0x007D00;
  EXPECT_EQ(uitest::Pixel(bar, 1, 1), green);
  EXPECT_EQ(uitest::Pixel(bar, rc.Width() / 4 - 2, 1), green);
  EXPECT_EQ(uitest::Pixel(bar, rc.Width() / 4 + 2, 1), RGB(255, 255, 255));
  // "25%" in blue over the middle of the bar.
  int blue = 0;
  for (int x = rc.Width() / 2 - 20; x < rc.Width() / 2 + 20; ++x) {
    for (int y = 0; y < rc.Height(); ++y) {
      COLORREF c = uitest::Pixel(bar, x, y);
      blue += (GetBValue(c) > 200 && GetRValue(c) < 80 && GetGValue(c) < 200) ? 1 : 0;
    }
  }
  EXPECT_GT(blue, 5);
  uitest::SaveScreenshot(p, L"progress_bar_quarter");
  EXPECT_EQ(Title(p), L"Stamping [25%]");

  // An unchanged percentage changes neither the title nor the bar.
  p.SetRange(0, 1000, 1);
  p.SetPos(500);
  p.PumpMessages(1);
  bar.UpdateWindow();
  EXPECT_EQ(Title(p), L"Stamping [50%]");
  p.SetPos(504);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(bar, &update, FALSE));
  EXPECT_EQ(bar.GetPos(), 500);
  EXPECT_EQ(p.GetPos(), 504);

  // An empty range shows 0 %.
  p.SetRange(0, 0, 1);
  p.SetPos(0);
  EXPECT_EQ(Title(p), L"Stamping [0%]");
  p.PumpMessages(1);
}

TEST_F(Progress, AShorterTextLeavesNoRemnants) {
  CProgressWnd p(&owner_, L"Splitting", 0, 1, 1);
  p.SetText(L"Writing part %d of a long series of parts", 12);
  CStatic& label = p.GetLabel();
  CRect rc;
  label.GetClientRect(&rc);
  auto whiteFrom = [&](int x0) {
    int white = 0;
    for (int x = x0; x < rc.right; ++x) {
      for (int y = 0; y < rc.bottom; ++y) white += uitest::Pixel(label, x, y) == RGB(255, 255, 255) ? 1 : 0;
    }
    return white;
  };
  EXPECT_GT(whiteFrom(80), 20);
  p.SetText(L"Done");
  EXPECT_EQ(whiteFrom(80), 0);
  EXPECT_GT(whiteFrom(0), 5);
  CString text;
  label.GetWindowText(text);
  EXPECT_EQ(text.Left(4), CString(L"Done"));
}

TEST_F(Progress, AQuitDuringTheOperationIsKeptForTheMainLoop) {
  CProgressWnd p(&owner_, L"Converting", 0, 1, 1);
  p.BeginModal(L"Progress", 0);
  PostQuitMessage(7);
  p.PumpMessages(1);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u);
}

}  // namespace

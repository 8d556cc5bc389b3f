// Skinned widgets in a host window that follows the hosts' protocol, driven by real mouse input
// and update-command-UI; their state icons read back as pixels. Also the skin image cache and the
// one-page PDF icon renderer against pdftoppm.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ui/tests/support/UiTestSupport.h"  // first: Windows, GDI+
#include "app/QuandorApp.h"
#include "classlib/classlib.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "test_paths.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"
#include "ui/SkinWidget.h"

namespace {

CQuandorApp g_app;

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::wstring Fixture(const char* name) { return Wide(tolmark::test::DataPath("ui_widgets", name)); }

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kGrey = RGB(128, 128, 128);
const UINT kFirstId = 5001;

// Lines the program writes to the debugger output, caught on their way.
std::vector<std::string> g_debugLines;
LONG CALLBACK CatchDebugOutput(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  if (r->ExceptionCode == 0x40010006 && r->NumberParameters >= 2) {  // DBG_PRINTEXCEPTION_C
    g_debugLines.emplace_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// A host that follows the widget protocol with one row of widgets.
class CWidgetHost : public CWnd {
 public:
  CSkinWidgetGroup group{this, FALSE};
  CToolTipCtrl tooltips;
  CSkinWidget* hover = nullptr;
  BOOL tracking = FALSE;
  std::vector<UINT> commands;
  BOOL enableSecond = TRUE;
  int checkThird = 0;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
    if (nCode == CN_COMMAND && nID >= kFirstId && nID < kFirstId + 100) {
      if (pInfo != nullptr) {  // the route asks whether the command has a handler
        pInfo->pTarget = this;
        return TRUE;
      }
      commands.push_back(nID);
      return TRUE;
    }
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pInfo);
  }
  afx_msg void OnUpdateSecond(CCmdUI* pCmdUI) { pCmdUI->Enable(enableSecond); }
  afx_msg void OnUpdateThird(CCmdUI* pCmdUI) { pCmdUI->SetCheck(checkThird); }
  // After a layout: one tool per widget, with its tooltip, rectangle and command id.
  void RegisterTooltips() {
    if (tooltips.m_hWnd == nullptr) tooltips.Create(this);
    for (int i = 0; i < group.GetCount(); ++i) {
      CSkinWidget* w = group.GetAt(i);
      CRect rc = w->GetRect();
      tooltips.DelTool(this, static_cast<UINT_PTR>(w->GetId()));
      tooltips.AddTool(this, w->GetTooltip(), &rc, static_cast<UINT_PTR>(w->GetId()));
    }
  }
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    for (int i = 0; i < group.GetCount(); ++i) group.GetAt(i)->UpdateCmdUI();
    return 0;
  }
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    Gdiplus::Graphics graphics(dc.m_hDC);
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    if (device != nullptr) device->Attach(dc, 0, 0, 2);
    ::SetBkMode(dc, TRANSPARENT);
    group.DrawAll(&graphics, &dc, device);
    if (device != nullptr) device->Release();
  }
  afx_msg void OnMouseMove(UINT, CPoint point) {
    if (!tracking) {
      TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
      tracking = TrackMouseEvent(&tme);
    }
    CSkinWidget* now = group.HitTest(point);
    if (now != hover) {
      if (hover != nullptr) hover->OnMouseLeave();
      if (now != nullptr) now->OnMouseEnter();
      hover = now;
    }
  }
  afx_msg void OnMouseLeave() {
    tracking = FALSE;
    if (hover != nullptr) hover->OnMouseLeave();
    hover = nullptr;
  }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    if (CSkinWidget* w = group.HitTest(point)) w->OnLButtonDown(point);
  }
  afx_msg void OnLButtonUp(UINT, CPoint point) {
    if (CSkinWidget* w = group.HitTest(point)) w->OnLButtonUp(point);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWidgetHost, CWnd)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, &CWidgetHost::OnIdleUpdateCmdUI)
  ON_UPDATE_COMMAND_UI(kFirstId + 1, &CWidgetHost::OnUpdateSecond)
  ON_UPDATE_COMMAND_UI(kFirstId + 2, &CWidgetHost::OnUpdateThird)
END_MESSAGE_MAP()

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new uitest::ProgramEnvironment(&g_app));

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = new CWidgetHost;
    ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW),
                                                       static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))),
                                L"Widgets", WS_POPUP | WS_VISIBLE, 50, 50, 400, 120, nullptr, nullptr));
  }
  void TearDown() override {
    host_->tooltips.DestroyWindow();
    host_->DestroyWindow();
    delete host_;
  }
  // Adds count widgets with the icon and lays the row out from (10, 20).
  void AddWidgets(int count, const std::wstring& icon, const wchar_t* text = L"") {
    for (int i = 0; i < count; ++i) {
      CSkinWidget* w = new CSkinWidget;
      w->Init(text, L"tip", CRect(), host_, host_, icon.c_str(), static_cast<int>(kFirstId + i));
      host_->group.AddWidget(w);
    }
    host_->group.SetOrigin(CPoint(10, 20), TRUE);
    host_->RegisterTooltips();
    Repaint();
  }
  void Repaint() {
    host_->Invalidate();
    host_->UpdateWindow();
  }
  // The colour in the middle of a widget's icon (left + padding + 16, vertical centre).
  COLORREF IconPixel(int index) {
    CRect rc = host_->group.GetAt(index)->GetRect();
    return uitest::Pixel(*host_, rc.left + 4 + 16, rc.top + rc.Height() / 2);
  }
  CPoint Centre(int index) { return host_->group.GetAt(index)->GetRect().CenterPoint(); }

  CWidgetHost* host_ = nullptr;
};

// ---- state icons -------------------------------------------------------------------------------------

TEST_F(Widgets, EachStateShowsItsPage) {
  AddWidgets(4, Fixture("states4.pdf"));
  CSkinWidgetGroup& g = host_->group;
  g.GetAt(2)->SetChecked(TRUE);
  g.GetAt(3)->Enable(FALSE);
  Repaint();
  EXPECT_EQ(IconPixel(0), kRed);
  EXPECT_EQ(IconPixel(2), kBlue);
  EXPECT_EQ(IconPixel(3), kGrey);
  // The real mouse over the first widget: its hover page.
  uitest::MoveTo(*host_, Centre(0).x, Centre(0).y);
  uitest::MoveTo(*host_, Centre(0).x + 1, Centre(0).y);
  EXPECT_TRUE(g.GetAt(0)->IsHover());
  host_->UpdateWindow();
  EXPECT_EQ(IconPixel(0), kGreen);
  uitest::SaveScreenshot(*host_, L"widget_group_states");
  // Checked wins over disabled, disabled over hover.
  g.GetAt(3)->SetChecked(TRUE);
  Repaint();
  EXPECT_EQ(IconPixel(3), kBlue);
  // A disabled widget ignores the mouse.
  uitest::MoveTo(*host_, Centre(1).x, Centre(1).y);
  g.GetAt(1)->Enable(FALSE);
  uitest::MoveTo(*host_, Centre(1).x + 1, Centre(1).y);
  Repaint();
  EXPECT_EQ(IconPixel(1), kGrey);
  uitest::MoveTo(*host_, 390, 110);
}

TEST_F(Widgets, MissingPagesFallBackToTheNormalIcon) {
  AddWidgets(1, Fixture("states1.pdf"));
  AddWidgets(1, Fixture("states3.pdf"));
  CSkinWidgetGroup& g = host_->group;
  for (int i = 0; i < 2; ++i) g.GetAt(i)->Enable(FALSE);
  Repaint();
  EXPECT_EQ(IconPixel(0), kRed);  // one page: every state shows it
  EXPECT_EQ(IconPixel(1), kRed);  // three pages: no disabled page
  g.GetAt(0)->Enable(TRUE);
  g.GetAt(0)->SetChecked(TRUE);
  g.GetAt(1)->Enable(TRUE);
  g.GetAt(1)->SetChecked(TRUE);
  Repaint();
  EXPECT_EQ(IconPixel(0), kRed);
  EXPECT_EQ(IconPixel(1), kBlue);
}

TEST_F(Widgets, PressedIconMovesAndAClickNeedsPressAndReleaseOnTheWidget) {
  AddWidgets(2, Fixture("states4.pdf"));
  CSkinWidgetGroup& g = host_->group;
  CRect rc = g.GetAt(0)->GetRect();
  CPoint c = Centre(0);
  uitest::Press(*host_, c.x, c.y);
  EXPECT_TRUE(g.GetAt(0)->IsPressed());
  host_->UpdateWindow();
  // Drawn 2 pixels right and down: the icon's first column is now the host's white.
  EXPECT_EQ(uitest::Pixel(*host_, rc.left + 4, rc.top + 3), RGB(255, 255, 255));
  EXPECT_EQ(uitest::Pixel(*host_, rc.left + 4 + 2, rc.top + 3), kGreen);
  uitest::Release(*host_, c.x, c.y);
  EXPECT_EQ(host_->commands, (std::vector<UINT>{kFirstId}));

  // Pressed, moved off to the other widget and released there: no command.
  host_->commands.clear();
  uitest::Press(*host_, c.x, c.y);
  uitest::MoveTo(*host_, Centre(1).x, Centre(1).y);
  EXPECT_FALSE(g.GetAt(0)->IsPressed());
  uitest::Release(*host_, Centre(1).x, Centre(1).y);
  EXPECT_TRUE(host_->commands.empty());
}

TEST_F(Widgets, AMenuWidgetOpensItsMenuAndSendsNoCommand) {
  AddWidgets(1, Fixture("states1.pdf"));
  CSkinWidget* w = host_->group.GetAt(0);
  w->SetMenuId(IDR_POPUP_EDIT);
  w->m_bMenuAnchorMain = FALSE;  // no main window here: the menu drops from the command target
  bool menuShown = false;
  uitest::ModalDriver driver({[&] {
    HWND menu = uitest::FindProcessWindow(L"#32768");
    if (menu == nullptr) return false;
    menuShown = true;
    uitest::SaveScreenshot(menu, L"widget_menu");
    EndMenu();
    return true;
  }});
  CPoint c = Centre(0);
  uitest::Press(*host_, c.x, c.y);
  uitest::PumpUntil([&] { return driver.Done(); }, 3000);
  uitest::Release(*host_, c.x, c.y);
  EXPECT_TRUE(menuShown);
  EXPECT_TRUE(host_->commands.empty());
}

TEST_F(Widgets, UpdateCommandUIEnablesAndChecks) {
  AddWidgets(3, Fixture("states4.pdf"));
  CSkinWidgetGroup& g = host_->group;
  host_->enableSecond = FALSE;
  host_->checkThird = 1;
  host_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_FALSE(g.GetAt(0)->IsDisabled());  // a command handler and no update handler: usable
  EXPECT_TRUE(g.GetAt(1)->IsDisabled());
  EXPECT_TRUE(g.GetAt(2)->IsChecked());
  host_->UpdateWindow();
  EXPECT_EQ(IconPixel(1), kGrey);
  EXPECT_EQ(IconPixel(2), kBlue);

  // A frozen check state does not follow, and an unchanged one invalidates nothing.
  g.GetAt(2)->SetCheckedFrozen(TRUE);
  host_->checkThird = 0;
  host_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(g.GetAt(2)->IsChecked());
  host_->UpdateWindow();
  g.GetAt(2)->SetChecked(FALSE);
  g.GetAt(0)->SetChecked(FALSE);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(*host_, &update, FALSE));

  // A command that nothing on the route handles shows disabled, unless the widget is no command
  // (a decoration) or opens a menu.
  CSkinWidget* orphan = new CSkinWidget;
  orphan->Init(L"", L"tip", CRect(), host_, host_, Fixture("states4.pdf").c_str(), static_cast<int>(kFirstId + 500));
  g.AddWidget(orphan);
  CSkinWidget* decoration = new CSkinWidget;
  decoration->Init(L"", L"tip", CRect(), host_, host_, Fixture("states4.pdf").c_str(), static_cast<int>(kFirstId + 501));
  decoration->SetAutoDisable(FALSE);
  g.AddWidget(decoration);
  host_->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(orphan->IsDisabled());
  EXPECT_FALSE(decoration->IsDisabled());
}

// ---- layout ------------------------------------------------------------------------------------------

TEST_F(Widgets, RowLayoutSeparatorsAndPlacement) {
  CSkinWidgetGroup& g = host_->group;
  CSkinWidget* sep = new CSkinWidget;
  sep->SetSeparator(TRUE);
  g.AddWidget(sep);
  AddWidgets(2, Fixture("states4.pdf"));
  EXPECT_EQ(g.GetAt(0)->GetRect(), CRect(10, 20, 14, 44));  // a first separator: 4 x 24
  // Measured with text (none here): icon + 2 x padding wide, after 16 of spacing.
  EXPECT_EQ(g.GetAt(1)->GetRect(), CRect(30, 20, 70, 52));
  EXPECT_EQ(g.GetAt(2)->GetRect(), CRect(86, 20, 126, 52));
  EXPECT_EQ(g.GetBounds(), CRect(10, 20, 126, 52));
  // The host's tooltips: one per widget, under its command id.
  EXPECT_EQ(host_->tooltips.GetToolCount(), 3);
  wchar_t tip[32] = {};
  TTTOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  ti.hwnd = *host_;
  ti.uId = kFirstId + 1;
  ti.lpszText = tip;
  host_->tooltips.SendMessage(TTM_GETTEXTW, 32, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(tip, L"tip");
  EXPECT_EQ(g.GetAt(-1), nullptr);
  EXPECT_EQ(g.GetAt(g.GetCount()), nullptr);
  EXPECT_EQ(g.FindById(kFirstId + 1), g.GetAt(2));

  g.SetBounds(CRect(0, 0, 400, 100), TRUE);
  EXPECT_EQ(g.GetAt(1)->GetRect(), CRect(30, 34, 70, 66));
  EXPECT_EQ(g.GetAt(0)->GetRect(), CRect(10, 38, 14, 62));
  g.Offset(5, 1);
  EXPECT_EQ(g.GetAt(1)->GetRect(), CRect(35, 35, 75, 67));
  EXPECT_EQ(g.GetBounds(), CRect(5, 1, 405, 101));
  // Without text: icon + 2 for the pressed offset.
  g.SetShowText(FALSE, TRUE);
  EXPECT_EQ(g.GetAt(1)->GetRect(), CRect(35, 21, 69, 55));

  // With text: icon + 2 x padding + text + gap.
  CSkinWidget* labelled = new CSkinWidget;
  labelled->Init(L"Label", L"", CRect(), host_, host_, Fixture("states4.pdf").c_str(), kFirstId + 9);
  int tw, th, w, h;
  labelled->GetTextExtent(&tw, &th);
  labelled->Measure(&w, &h, TRUE);
  EXPECT_GT(tw, 0);
  EXPECT_EQ(w, 32 + 8 + tw + 8);
  EXPECT_EQ(h, 32);
  labelled->SetDropArrow(TRUE);
  labelled->Measure(&w, &h, TRUE);
  EXPECT_EQ(w, 32 + 8 + tw + 8 + 12);
  delete labelled;
}

TEST_F(Widgets, AHiddenGroupDrawsNothingButStillHitTests) {
  AddWidgets(2, Fixture("states4.pdf"));
  CSkinWidgetGroup& g = host_->group;
  g.Show(FALSE);
  Repaint();
  EXPECT_EQ(IconPixel(0), RGB(255, 255, 255));
  EXPECT_EQ(g.HitTest(Centre(1)), g.GetAt(1));
  EXPECT_FALSE(g.GetAt(1)->IsVisible());
}

TEST_F(Widgets, AnIconThatDoesNotLoadLeavesTextOnlyAndLogsOnce) {
  g_debugLines.clear();
  PVOID handler = AddVectoredExceptionHandler(1, &CatchDebugOutput);
  AddWidgets(2, Fixture("damaged.pdf"), L"Text");
  AddWidgets(1, Fixture("no-such-icon.pdf"), L"Text");
  int w, h;
  host_->group.GetAt(0)->GetIconSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  Repaint();
  int logged = 0;
  for (const std::string& line : g_debugLines) logged += line.find("damaged.pdf") != std::string::npos ? 1 : 0;
  RemoveVectoredExceptionHandler(handler);
  EXPECT_EQ(logged, 1);
  // The label is drawn where the icon would have started.
  CRect rc = host_->group.GetAt(0)->GetRect();
  bool ink = false;
  for (int x = rc.left; x < rc.right && !ink; ++x) {
    for (int y = rc.top; y < rc.bottom && !ink; ++y) ink = uitest::Pixel(*host_, x, y) != RGB(255, 255, 255);
  }
  EXPECT_TRUE(ink);
}

TEST_F(Widgets, TheDropArrowIsAScaledSkinIcon) {
  IQndCore_Bitmap* arrow = LoadSkinIcon(L"MainToolPane\\DropArrow.pdf");
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->GetWidth(), 4);  // at 96 dpi
  EXPECT_EQ(arrow->GetHeight(), 4);
  arrow->Release();
  EXPECT_EQ(LoadSkinIcon(L"MainToolPane\\NoSuchArrow.pdf"), nullptr);
}

// ---- the skin image cache ------------------------------------------------------------------------------

TEST(SkinImageCache, LoadsEachImageOnceAndKeepsFailures) {
  CSkinImageCache::ReleaseInstance();
  CSkinImageCache::ReleaseInstance();  // nothing to release: nothing happens
  CSkinImageCache* cache = CSkinImageCache::Instance();
  EXPECT_STREQ(cache->GetSkinFolder(), L"");
  std::wstring folder = uitest::ProgramFolder() + L"Skins\\";
  cache->SetSkinFolder(folder.c_str());
  EXPECT_EQ(std::wstring(cache->GetSkinFolder()), folder);

  Gdiplus::Bitmap* image = cache->GetImage(L"TitleBar\\FrameBackground.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 64u);
  EXPECT_EQ(cache->GetImage(L"TitleBar\\FrameBackground.png"), image);
  // Another letter case is another entry (the file system still finds the file).
  Gdiplus::Bitmap* other = cache->GetImage(L"TITLEBAR\\FrameBackground.png");
  EXPECT_NE(other, image);
  EXPECT_EQ(other->GetWidth(), 64u);

  // A missing file gives a failed bitmap, kept: making the file afterwards changes nothing.
  std::wstring late = folder + L"Late.png";
  DeleteFileW(late.c_str());
  Gdiplus::Bitmap* missing = cache->GetImage(L"Late.png");
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(missing->GetLastStatus(), Gdiplus::Ok);
  CopyFileW((folder + L"TitleBar\\FrameBackground.png").c_str(), late.c_str(), FALSE);
  EXPECT_EQ(cache->GetImage(L"Late.png"), missing);
  EXPECT_EQ(missing->GetWidth(), 0u);
  DeleteFileW(late.c_str());

  CSkinImageCache::ReleaseInstance();
  cache = CSkinImageCache::Instance();
  EXPECT_STREQ(cache->GetSkinFolder(), L"");
  cache->SetSkinFolder(folder.c_str());
}

// ---- one-page PDF icons ----------------------------------------------------------------------------------

// A binary PPM (P6) as rows of COLORREF.
std::vector<COLORREF> ReadPpm(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> *width >> *height >> maxval;
  in.get();
  std::vector<COLORREF> pixels;
  for (int i = 0; i < *width * *height; ++i) {
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    pixels.push_back(RGB(rgb[0], rgb[1], rgb[2]));
  }
  return pixels;
}

TEST(PdfIcon, RendersTheFirstPageStretchedLikePdftoppm) {
  int w = 0, h = 0;
  std::vector<COLORREF> reference = ReadPpm(tolmark::test::DataPath("ui_widgets", "halves.ppm"), &w, &h);
  ASSERT_EQ(w, 24);
  ASSERT_EQ(h, 24);
  IQndCore_Bitmap* icon = RenderPdfIconToDib(Fixture("halves.pdf").c_str(), 24, 24);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 24);
  EXPECT_EQ(icon->GetHeight(), 24);
  int stride = (icon->GetWidth() * icon->GetBPP() + 31) / 32 * 4;
  int worst = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const uint8_t* p = icon->GetBuffer() + y * stride + x * 4;  // blue, green, red, alpha
      COLORREF want = reference[static_cast<size_t>(y * 24 + x)];
      worst = std::max({worst, std::abs(p[2] - GetRValue(want)), std::abs(p[1] - GetGValue(want)),
                        std::abs(p[0] - GetBValue(want))});
    }
  }
  // Edges may be anti-aliased a little differently; whole areas must match.
  EXPECT_LE(worst, 64);
  const uint8_t* left = icon->GetBuffer() + 12 * stride + 3 * 4;
  const uint8_t* right = icon->GetBuffer() + 12 * stride + 20 * 4;
  EXPECT_EQ(RGB(left[2], left[1], left[0]), kRed);
  EXPECT_EQ(RGB(right[2], right[1], right[0]), kBlue);
  icon->Release();

  // Several pages: the first one only.
  IQndCore_Bitmap* first = RenderPdfIconToDib(Fixture("states4.pdf").c_str(), 8, 8);
  ASSERT_NE(first, nullptr);
  const uint8_t* p = first->GetBuffer() + 4 * ((8 * 32 + 31) / 32 * 4 / 4) * 4;
  EXPECT_EQ(RGB(p[2], p[1], p[0]), kRed);
  first->Release();
}

TEST(PdfIcon, FilesThatDoNotLoadGiveNothing) {
  EXPECT_EQ(RenderPdfIconToDib(Fixture("no-such-file.pdf").c_str(), 24, 24), nullptr);
  EXPECT_EQ(RenderPdfIconToDib(Fixture("damaged.pdf").c_str(), 24, 24), nullptr);
  EXPECT_EQ(RenderPdfIconToDib(Fixture("encrypted.pdf").c_str(), 24, 24), nullptr);
}

}  // namespace

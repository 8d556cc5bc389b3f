// The Print dialog with real windows and input under Wine, on the test printer (a CUPS queue that
// writes each job to a file, ../support/print-queue.sh) and a second queue with other paper.
//
// What is checked: the page-range text (a table of well-formed and malformed texts), the number
// boxes' ranges while typing, each print mode driven through its own controls with the sheet
// preview compared pixel for pixel with the same sheet laid out by the layout and drawn by the
// core directly, the slider showing each sheet, the printer choice carrying its paper into the
// settings and the preview, and a print from the dialog against a direct print with the same
// settings; the current view of an editor's view, and the preview's turned band for a view that
// prints turned on an upright sheet. Screenshots of the dialog in each mode are left for inspection.
//
// Tolerance of the preview comparison: blocks of 8 x 8 screen pixels, as viewtest::Compare.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/AfxState.h"
#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintDlg.h"
#include "print/PrintModePages.h"
#include "print/PrintSession.h"
#include "print/PrinterManager.h"
#include "print/tests/support/PrintTestSupport.h"
#include "resources/resource.h"
#include "screenshot_win.h"
#include "x_input_win.h"

namespace {

CQuandorApp g_app;
namespace xi = tolmark::test::xinput;
using printtest::Shot;

constexpr int kDpi = 100;

std::string Data(const std::string& name) { return tolmark::test::DataPath("print_dialog", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

struct SessionReleaser {
  void operator()(IQndEdt_PrintSession* s) const {
    if (s) s->Release();
  }
};
using Session = std::unique_ptr<IQndEdt_PrintSession, SessionReleaser>;

// Messages of the dialog's thread, with the windows' own key handling, for the time given. The
// queue is not drained to empty: a window tracking hover with a 1 ms timer (the home page under the
// dialog) keeps it from ever being empty under Wine.
void PumpDialog(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (GetTickCount() - start < ms && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (AfxWalkPreTranslateTree(nullptr, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

// Real input through the system's input queue (SendInput), as a user's mouse and keyboard give it.
void SendMouse(int x, int y, DWORD flags) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>(x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1));
  in.mi.dy = static_cast<LONG>(y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1));
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &in, sizeof(in));
}
void MoveMouse(int x, int y) { SendMouse(x, y, 0); }
void ClickAt(int x, int y) {
  SendMouse(x, y, 0);
  SendMouse(x, y, MOUSEEVENTF_LEFTDOWN);
  SendMouse(x, y, MOUSEEVENTF_LEFTUP);
}
void PressKey(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}
// Characters as typed: digits by their keys, others as characters.
void TypeText(const std::string& text) {
  for (char c : text) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
}

// ---- the page-range text ------------------------------------------------------------------------------

struct RangeRow {
  const wchar_t* text;
  bool valid;
  std::vector<int> pages;  // 1-based, in order; empty: the whole document
};

TEST(PrintRangeText, IsReadRefusedOrReplacedByTheWholeDocument) {
  CPrintSettings settings;
  settings.PageCount = 10;
  settings.PageRange = 3;
  CPrintDlg dialog(nullptr);
  dialog.Bind(&settings, nullptr, nullptr, nullptr);
  const RangeRow rows[] = {
      {L"1-5", true, {1, 2, 3, 4, 5}},
      {L"1,4,7,8,10", true, {1, 4, 7, 8, 10}},
      {L"10-8", true, {10, 9, 8}},
      {L"3, 5", true, {3, 5}},
      {L"3 ,5", true, {3, 5}},
      {L"1-3,2", true, {1, 2, 3, 2}},
      {L"1,2,", true, {1, 2}},
      {L"1-2-5", true, {1, 2}},
      {L"10", true, {10}},
      {L"0", false, {}},
      {L"11", false, {}},
      {L"1-11", false, {}},
      {L"5-0", false, {}},
      {L"-3", false, {}},
      {L",3", false, {}},
      {L"3-", false, {}},
      {L"1,,2", false, {}},
      {L"1--2", false, {}},
      {L"a", false, {}},
      {L"1a", false, {}},
      {L"2;3", false, {}},
      {L"", false, {}},
      {L" ", false, {}},
      {L"99999999999999999999", false, {}},
      {L"4294967297", false, {}},
      {L"1-4294967297", false, {}},
  };
  for (const RangeRow& row : rows) {
    SCOPED_TRACE(doctest::Narrow(row.text));
    EXPECT_EQ(dialog.ValidateRangeText(row.text), row.valid ? 1 : 0);
    std::vector<CString> tokens;
    dialog.SplitRangeText(row.text, tokens);
    dialog.NormaliseRangeTokens(tokens);
    dialog.FillPlacementsFromTokens(tokens);
    std::vector<int> pages;
    for (const PagePlacement* p : settings.Placements) pages.push_back(p->PageIndex + 1);
    std::vector<int> expected = row.pages;
    if (expected.empty())
      for (int i = 1; i <= 10; ++i) expected.push_back(i);
    EXPECT_EQ(pages, expected);
  }
}

// ---- the dialog ----------------------------------------------------------------------------------------

// An editor's view of a document as the print session sees it: the page shown and the part of it
// the window shows (page space).
class ViewedDocument : public IQndEdt_PrintDocument {
 public:
  ViewedDocument(const std::string& file, int page, CFloatRect view) : page_(page), view_(view) {
    holder_.OpenFile(CString(WData(file).c_str()), CString());
  }
  ~ViewedDocument() override { holder_.Close(); }
  IQndCore_Document* GetCoreDocument() override { return holder_.GetDocument(); }
  int GetCurrentPage() override { return page_; }
  CFloatRect GetPageRect(int) override { return view_; }
  int CanPrint() override { return 1; }

 private:
  CPrintDocHolder holder_;
  int page_;
  CFloatRect view_;
};

class PrintDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (!started) {
      started = true;
      apptest::DeleteProfile();
      g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
      ASSERT_TRUE(g_app.InitInstance());
      g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
    }
    printer_ = printtest::LoadTestPrinter("print_dialog");
    second_ = printtest::LoadTestPrinter("print_dialog/second");
    ASSERT_FALSE(printer_.name.empty()) << "no test printer (print-queue.sh)";
    ASSERT_TRUE(printtest::SetUpTestPrinter(second_, kDpi));
    ASSERT_TRUE(SetPaper(second_, DMPAPER_LETTER, DMORIENT_LANDSCAPE));
    // The test printer is the default one (SetUpTestPrinter makes it so).
    ASSERT_TRUE(printtest::SetUpTestPrinter(printer_, kDpi));
  }

  void SetUp() override {
    printtest::ClearSpool(printer_);
    SelectAppPrinter(nullptr, nullptr);
    // The pointer leaves the main frame first: the home page under the dialog tracks hover with a
    // 1 ms timer, and under Wine that timer, never told the pointer left for the dialog, would
    // starve the preview's own timer.
    MoveMouse(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
    PumpDialog(100);
  }

  void TearDown() override {
    if (dialog_ != nullptr) {
      dialog_->DestroyWindow();
      dialog_.reset();
    }
    session_.reset();
    // The editor's view outlives the print session it started, as in the program.
    viewed_.reset();
    SelectAppPrinter(nullptr, nullptr);
  }

  // An editor's view of the file, kept until the test's session has gone.
  IQndEdt_PrintDocument* View(const std::string& file, int page, CFloatRect view) {
    viewed_.reset(new ViewedDocument(file, page, view));
    return viewed_.get();
  }

  static bool SetPaper(const printtest::TestPrinter& p, short paper, short orientation) {
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(p.name.c_str()), &h, &access)) return false;
    DWORD need = 0;
    ::GetPrinterW(h, 2, nullptr, 0, &need);
    std::vector<BYTE> data(need);
    bool ok = need > 0 && ::GetPrinterW(h, 2, data.data(), need, &need);
    DEVMODEW* mode = ok ? reinterpret_cast<PRINTER_INFO_2W*>(data.data())->pDevMode : nullptr;
    if (mode != nullptr) {
      mode->dmPaperSize = paper;
      mode->dmOrientation = orientation;
      mode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
      ok = ::SetPrinterW(h, 2, data.data(), 0) != FALSE;
    }
    ::ClosePrinter(h);
    return ok && mode != nullptr;
  }

  // A modeless Print dialog on a session for the file, shown and with its preview rendered.
  // With a viewed document, the session prints that view's document instead of the file.
  CPrintDlg* OpenDialog(const std::string& file, IQndEdt_PrintDocument* viewed = nullptr) {
    session_.reset(CreatePrintSession(viewed, 0, viewed != nullptr ? L"" : WData(file).c_str()));
    if (!session_) return nullptr;
    CPrintSession* s = static_cast<CPrintSession*>(session_.get());
    s->GetHolder().ClearPageCache();
    s->GetHolder().InitPageCache();
    dialog_.reset(new CPrintDlg(g_app.m_pMainWnd));
    dialog_->Bind(&s->GetSettings(), &s->GetHolder(), &s->GetPrinters(), viewed);
    if (!dialog_->Create(IDD_PRINT, g_app.m_pMainWnd)) return nullptr;
    dialog_->ShowWindow(SW_SHOW);
    ::SetForegroundWindow(dialog_->m_hWnd);
    WaitForPreview();
    return dialog_.get();
  }

  CPrintSettings& Settings() { return *dialog_->Settings; }
  HWND Item(int id) { return ::GetDlgItem(dialog_->m_hWnd, id); }
  HWND PageItem(CWnd* page, int id) { return ::GetDlgItem(page->m_hWnd, id); }

  void WaitForPreview() {
    PumpDialog(100);
    DWORD start = GetTickCount();
    while (dialog_->GetPreview().IsRendering() && GetTickCount() - start < 10000) PumpDialog(30);
    PumpDialog(100);
  }

  // A real click in the middle of a control.
  void ClickOn(HWND control) {
    RECT r;
    ::GetClientRect(control, &r);
    POINT c = xi::ClientCentre(control, r);
    ClickAt(c.x, c.y);
    PumpDialog(150);
    WaitForPreview();
  }

  // Replaces a number box's text by typing.
  void TypeInto(HWND edit, const std::string& text) {
    ClickOn(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    TypeText(text);
    PumpDialog(200);
    WaitForPreview();
  }

  static std::wstring FirstLine(HWND edit) {
    std::wstring t = doctest::WindowText(edit);
    return t.substr(0, t.find(L'\r'));
  }

  // The second printer, chosen from the printer list with the keyboard.
  void ChooseSecondPrinter() {
    HWND combo = Item(IDC_PRINT_PRINTER);
    int index = static_cast<int>(::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(second_.name.c_str())));
    ASSERT_GE(index, 0);
    int current = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    ::SetFocus(combo);
    for (int k = current; k != index; k += index > current ? 1 : -1) PressKey(index > current ? VK_DOWN : VK_UP);
    // Each key passes through a printer (other test queues may lie between the two): until the
    // last one is reached.
    DWORD start = GetTickCount();
    while (doctest::WindowText(combo) != second_.name && GetTickCount() - start < 15000) PumpDialog(50);
    PumpDialog(300);
    WaitForPreview();
    EXPECT_EQ(doctest::WindowText(combo), second_.name);
  }

  // A white picture of the preview control's client area.
  Shot BlankPreview() {
    RECT client;
    ::GetClientRect(dialog_->GetPreview().m_hWnd, &client);
    Shot shot;
    shot.width = client.right;
    shot.height = client.bottom;
    shot.rgb.assign(static_cast<size_t>(shot.width) * shot.height * 3, 255);
    return shot;
  }

  // The previewed sheet as the layout places its pages, drawn by the core directly, in the
  // preview's pixels.
  Shot LaidOutSheet() {
    const CPrintSettings& s = Settings();
    CRect inner = dialog_->GetPreview().GetPreviewRect();
    Shot sheet = BlankPreview();
    bool poster = s.PageScaleType == 5;
    double paperW = s.PaperWidth, paperH = s.PaperHeight;
    if (poster) {
      int overlapX = CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.DpiX);
      int overlapY = CPrintJob::PointsToPixels(CPrintJob::ConvertUnit(static_cast<float>(s.Overlap), 1, 0), s.DpiY);
      paperW = static_cast<double>(s.PaperWidth) * s.TilesAcross - (s.TilesAcross - 1) * overlapX;
      paperH = static_cast<double>(s.PaperHeight) * s.TilesDown - (s.TilesDown - 1) * overlapY;
    }
    double kx = inner.Width() / paperW, ky = inner.Height() / paperH;
    auto x = [&](double v) { return static_cast<int>(std::floor(inner.left + (v + s.OffsetX) * kx + 0.5)); };
    auto y = [&](double v) { return static_cast<int>(std::floor(inner.top + (v + s.OffsetY) * ky + 0.5)); };
    IQndCore_Document* doc = dialog_->Holder->GetDocument();
    for (int i = 0; i < s.GetPlacementCount(); ++i) {
      const PagePlacement* p = s.GetPlacement(i);
      if (!p->Selected || p->PageIndex < 0) continue;
      CRect r = poster ? dialog_->GetTileContentRect(i, p->FirstTile) : dialog_->GetPlacementRect(i, -1);
      RECT at = {x(r.left), y(r.top), x(r.right), y(r.bottom)};
      RECT clip = inner;
      if (!poster) {
        RECT printable = {x(0), y(0), x(s.PaperWidth - 2 * s.OffsetX), y(s.PaperHeight - 2 * s.OffsetY)};
        IntersectRect(&clip, &clip, &printable);
        IntersectRect(&clip, &clip, &at);
        // The current view prints only the view.
        if (s.PageRange == 1) {
          CRect v = dialog_->GetViewClipRect();
          RECT view = {x(v.left), y(v.top), x(v.right), y(v.bottom)};
          IntersectRect(&clip, &clip, &view);
        }
      }
      IQndCore_Page* page = doc->GetPage(p->PageIndex);
      Shot picture = printtest::RenderPage(page, at.right - at.left, at.bottom - at.top, p->Rotation);
      page->Release();
      for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
          int dx = at.left + px, dy = at.top + py;
          if (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom) continue;
          const uint8_t* from = picture.At(px, py);
          uint8_t* to = &sheet.rgb[(static_cast<size_t>(dy) * sheet.width + dx) * 3];
          to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
      if (s.MultiPage == 0) break;
    }
    return sheet;
  }

  // The sheet the job prints for the current view (only the view's part), at printer resolution,
  // turned by quarters and averaged down into the band: what the turned band should show.
  Shot TurnedBandSheet(const CRect& band, int quarters) {
    const CPrintSettings& s = Settings();
    const PagePlacement* p = s.GetPlacement(0);
    Shot sheet = printtest::BlankSheet(s);
    CRect at = dialog_->GetPlacementRect(0, -1);
    IQndCore_Page* page = dialog_->Holder->GetDocument()->GetPage(p->PageIndex);
    Shot picture = printtest::RenderPage(page, at.Width(), at.Height(), p->Rotation);
    page->Release();
    CRect view = dialog_->GetViewClipRect();
    printtest::Paste(sheet, s, picture, at.left, at.top, RECT{view.left, view.top, view.right, view.bottom});
    Shot turned = printtest::Turned(sheet, quarters);
    Shot out = BlankPreview();
    for (int by = 0; by < band.Height(); ++by)
      for (int bx = 0; bx < band.Width(); ++bx) {
        int x0 = bx * turned.width / band.Width(), x1 = std::max(x0 + 1, (bx + 1) * turned.width / band.Width());
        int y0 = by * turned.height / band.Height(), y1 = std::max(y0 + 1, (by + 1) * turned.height / band.Height());
        int sum[3] = {}, n = 0;
        for (int yy = y0; yy < y1 && yy < turned.height; ++yy)
          for (int xx = x0; xx < x1 && xx < turned.width; ++xx, ++n)
            for (int k = 0; k < 3; ++k) sum[k] += turned.At(xx, yy)[k];
        uint8_t* to = &out.rgb[(static_cast<size_t>(band.top + by) * out.width + band.left + bx) * 3];
        for (int k = 0; k < 3; ++k) to[k] = static_cast<uint8_t>(n > 0 ? sum[k] / n : 255);
      }
    return out;
  }

  // The preview against the laid-out sheet; a screenshot of the whole dialog under the name.
  void ExpectPreviewAsLaidOut(const std::string& name) { ExpectPreviewAs(name, [&] { return LaidOutSheet(); }); }

  void ExpectPreviewAs(const std::string& name, const std::function<Shot()>& sheet) {
    WaitForPreview();
    tolmark::test::SaveScreenshot(dialog_->m_hWnd, name);
    Shot shown = viewtest::ScreenOf(dialog_->GetPreview().m_hWnd);
    Shot expected = sheet();
    viewtest::Difference d = viewtest::Compare(shown, expected, 8);
    EXPECT_TRUE(d.WithinBounds()) << name << ": " << printtest::Describe(d) << " (preview " << shown.width << " x "
                                  << shown.height << ")";
    // The preview is not blank: some page was drawn (its black text or its red corner block; a
    // small view may hold no black large enough to stay dark).
    int dark = 0;
    for (int yy = 0; yy < shown.height; ++yy)
      for (int xx = 0; xx < shown.width; ++xx) {
        const uint8_t* c = shown.At(xx, yy);
        dark += viewtest::IsDark(c) || viewtest::IsRed(c) ? 1 : 0;
      }
    EXPECT_GT(dark, 0) << name << ": the preview shows nothing";
  }

  // Every sheet through the slider (arrow keys on it), each compared with its layout.
  void WalkSheetsWithTheSlider(const std::string& name, int sheets) {
    HWND slider = Item(IDC_PRINT_SLIDER);
    ClickOn(slider);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, 0);
    PressKey(VK_LEFT);
    PumpDialog(100);
    WaitForPreview();
    for (int sheet = 0; sheet < sheets; ++sheet) {
      EXPECT_EQ(Settings().PreviewSheet, sheet) << name;
      ExpectPreviewAsLaidOut(name + "-sheet-" + std::to_string(sheet + 1));
      if (sheet + 1 < sheets) {
        ::SetFocus(slider);
        PressKey(VK_RIGHT);
        PumpDialog(100);
        WaitForPreview();
      }
    }
  }

  Session session_;
  std::unique_ptr<CPrintDlg> dialog_;
  std::unique_ptr<ViewedDocument> viewed_;
  static printtest::TestPrinter printer_, second_;
};
printtest::TestPrinter PrintDialog::printer_, PrintDialog::second_;

TEST_F(PrintDialog, NumberBoxesKeepToTheirRangesWhileTyping) {
  ASSERT_NE(OpenDialog("pages.pdf"), nullptr);
  ClickOn(Item(IDC_PRINT_MODE_MULTIPLE));
  ClickOn(Item(IDC_PRINT_MODE_POSTER));
  ClickOn(Item(IDC_PRINT_MODE_SIZE));
  ClickOn(PageItem(dialog_->SizePage, IDC_SIZE_CUSTOM));
  struct Row {
    std::function<HWND()> box;
    const char* typed;
    const wchar_t* shown;
  };
  const Row rows[] = {
      {[&] { return Item(IDC_PRINT_COPIES); }, "10001", L"10000"},
      {[&] { return Item(IDC_PRINT_COPIES); }, "3", L"3"},
      {[&] { return Item(IDC_PRINT_COPIES); }, "a-", L"3"},  // letters and signs are swallowed
      {[&] { return PageItem(dialog_->SizePage, IDC_SIZE_CUSTOM_SCALE); }, "900", L"800"},
      {[&] { return PageItem(dialog_->SizePage, IDC_SIZE_CUSTOM_SCALE); }, "12.5.5", L"12.55"},
      {[&] { return PageItem(dialog_->SizePage, IDC_SIZE_CUSTOM_SCALE); }, "50", L"50"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    TypeInto(row.box(), row.typed);
    EXPECT_EQ(FirstLine(row.box()), std::wstring(row.shown));
  }
  EXPECT_EQ(Settings().Copies, 3) << "the copies box's value reaches the settings";
  EXPECT_DOUBLE_EQ(Settings().CustomScale, 0.5) << "the custom scale follows the typing";

  // On Print: copies outside 1..10000 are refused and the box shows 1; " 3 " is 3.
  const std::pair<const wchar_t*, int> copies[] = {{L"10000", 1}, {L" 3 ", 1}, {L"10001", 0}, {L"0", 0}, {L"", 0}};
  for (const auto& c : copies) {
    SCOPED_TRACE(doctest::Narrow(c.first));
    // Written directly: the keyboard filter would not let these through.
    CWnd* box = CWnd::FromHandle(Item(IDC_PRINT_COPIES));
    ::SetWindowTextW(box->m_hWnd, c.first);
    EXPECT_EQ(dialog_->ValidateInput(), c.second);
    if (!c.second) {
      EXPECT_EQ(FirstLine(box->m_hWnd), L"1");
    }
  }
  // A custom scale of 0 or above 800 is refused and the scale box takes the focus.
  CWnd* scale = CWnd::FromHandle(PageItem(dialog_->SizePage, IDC_SIZE_CUSTOM_SCALE));
  ::SetWindowTextW(Item(IDC_PRINT_COPIES), L"1");
  for (const std::pair<const wchar_t*, int>& c : std::vector<std::pair<const wchar_t*, int>>{{L"800", 1}, {L"800.5", 0}, {L"0", 0}}) {
    SCOPED_TRACE(doctest::Narrow(c.first));
    ::SetFocus(Item(IDC_PRINT_COPIES));
    dialog_->GetPreview().Refresh();
    ::SendMessageW(scale->m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.first));
    EXPECT_EQ(dialog_->ValidateInput(), c.second);
    if (!c.second) {
      EXPECT_EQ(::GetFocus(), scale->m_hWnd);
    }
  }

  // The Multiple page's grid boxes hold 1..99; the poster overlap 0..2 in.
  ClickOn(Item(IDC_PRINT_MODE_MULTIPLE));
  HWND perSheet = PageItem(dialog_->MultiplePage, IDC_MULTI_PER_SHEET);
  ::SendMessageW(perSheet, CB_SETCURSEL, 5, 0);
  ::SendMessageW(dialog_->MultiplePage->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MULTI_PER_SHEET, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(perSheet));
  WaitForPreview();
  TypeInto(PageItem(dialog_->MultiplePage, IDC_MULTI_COLUMNS), "150");
  EXPECT_EQ(FirstLine(PageItem(dialog_->MultiplePage, IDC_MULTI_COLUMNS)), L"99");
  ClickOn(Item(IDC_PRINT_MODE_POSTER));
  TypeInto(PageItem(dialog_->PosterPage, IDC_POSTER_OVERLAP), "3");
  EXPECT_EQ(FirstLine(PageItem(dialog_->PosterPage, IDC_POSTER_OVERLAP)), L"2.000");
  EXPECT_DOUBLE_EQ(Settings().Overlap, 2.0);
}

TEST_F(PrintDialog, SizeModeAndItsPreviewFollowTheControlsAndTheSlider) {
  ASSERT_NE(OpenDialog("pages.pdf"), nullptr);
  EXPECT_EQ(Settings().PrintMode, 1);
  EXPECT_EQ(Settings().LayoutType, 1) << "Fit";
  ExpectPreviewAsLaidOut("print-dialog-size-fit");
  // The clicked size option alone shows checked.
  auto checkedSize = [this] {
    std::vector<int> checked;
    for (int id : {IDC_SIZE_FIT, IDC_SIZE_ACTUAL, IDC_SIZE_SHRINK, IDC_SIZE_CUSTOM}) {
      if (::IsDlgButtonChecked(dialog_->SizePage->m_hWnd, id) == BST_CHECKED) checked.push_back(id);
    }
    return checked;
  };
  EXPECT_EQ(checkedSize(), std::vector<int>{IDC_SIZE_FIT});
  ClickOn(PageItem(dialog_->SizePage, IDC_SIZE_ACTUAL));
  EXPECT_EQ(Settings().LayoutType, 0);
  EXPECT_EQ(checkedSize(), std::vector<int>{IDC_SIZE_ACTUAL});
  ExpectPreviewAsLaidOut("print-dialog-size-actual");
  ClickOn(PageItem(dialog_->SizePage, IDC_SIZE_SHRINK));
  EXPECT_EQ(checkedSize(), std::vector<int>{IDC_SIZE_SHRINK});
  ClickOn(PageItem(dialog_->SizePage, IDC_SIZE_CUSTOM));
  EXPECT_EQ(checkedSize(), std::vector<int>{IDC_SIZE_CUSTOM});
  TypeInto(PageItem(dialog_->SizePage, IDC_SIZE_CUSTOM_SCALE), "60");
  EXPECT_EQ(Settings().LayoutType, 4);
  EXPECT_NEAR(Settings().CustomScale, 0.6, 1e-9);
  ExpectPreviewAsLaidOut("print-dialog-size-custom-60");
  EXPECT_EQ(doctest::WindowText(Item(IDC_PRINT_SCALE)).substr(0, 3), L"60%");
  ClickOn(PageItem(dialog_->SizePage, IDC_SIZE_FIT));
  WalkSheetsWithTheSlider("print-dialog-size-fit", 8);
  // The buttons: ">" is disabled on the last sheet, "<" takes the preview back.
  EXPECT_FALSE(::IsWindowEnabled(Item(IDC_PRINT_NEXT_SHEET)));
  ClickOn(Item(IDC_PRINT_PREV_SHEET));
  EXPECT_EQ(Settings().PreviewSheet, 6);
  ExpectPreviewAsLaidOut("print-dialog-size-previous");
}

TEST_F(PrintDialog, PosterMultipleAndBookletPagesChangeThePreview) {
  ASSERT_NE(OpenDialog("pages.pdf"), nullptr);
  // Poster: a tile scale of 200 % tiles the first page; the preview shows the whole poster.
  ClickOn(Item(IDC_PRINT_MODE_POSTER));
  EXPECT_EQ(Settings().PrintMode, 2);
  TypeInto(PageItem(dialog_->PosterPage, IDC_POSTER_SCALE), "200");
  EXPECT_EQ(Settings().LayoutType, 5);
  EXPECT_NEAR(Settings().CustomScale, 2.0, 1e-9);
  EXPECT_GT(Settings().TilesAcross * Settings().TilesDown, 1);
  ExpectPreviewAsLaidOut("print-dialog-poster");
  // A hovered tile gets its frame.
  CPrintPreviewStatic& preview = dialog_->GetPreview();
  CRect tile = preview.GetTileRect(1, 0);
  POINT at = {tile.CenterPoint().x, tile.CenterPoint().y};
  ::ClientToScreen(preview.m_hWnd, &at);
  MoveMouse(at.x, at.y);
  PumpDialog(300);
  EXPECT_EQ(Settings().HoverTileX, 1);
  EXPECT_EQ(Settings().HoverTileY, 0);
  tolmark::test::SaveScreenshot(dialog_->m_hWnd, "print-dialog-poster-hovered-tile");

  // Multiple: 4 pages per sheet, 2 sheets for 8 pages.
  ClickOn(Item(IDC_PRINT_MODE_MULTIPLE));
  EXPECT_EQ(Settings().PrintMode, 3);
  HWND perSheet = PageItem(dialog_->MultiplePage, IDC_MULTI_PER_SHEET);
  ClickOn(perSheet);
  EXPECT_TRUE(::SendMessageW(perSheet, CB_GETDROPPEDSTATE, 0, 0)) << "the click opened the list";
  PressKey(VK_ESCAPE);
  PumpDialog(100);
  EXPECT_FALSE(::SendMessageW(perSheet, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(::IsWindowVisible(dialog_->m_hWnd)) << "Esc on the open list closes the list, not the dialog";
  ::SetFocus(perSheet);
  ::SendMessageW(perSheet, CB_SETCURSEL, 0, 0);
  PressKey(VK_DOWN);  // from "2" to "4"
  PumpDialog(200);
  WaitForPreview();
  EXPECT_EQ(Settings().PagesPerSheetMode, 1);
  EXPECT_EQ(Settings().HorzFacingCount, 2);
  EXPECT_EQ(Settings().VertFacingCount, 2);
  EXPECT_EQ(FirstLine(PageItem(dialog_->MultiplePage, IDC_MULTI_COLUMNS)), L"2");
  WalkSheetsWithTheSlider("print-dialog-multiple-4", 2);

  // Booklet: two pages on a landscape sheet, in booklet order.
  ClickOn(Item(IDC_PRINT_MODE_BOOKLET));
  EXPECT_EQ(Settings().PrintMode, 4);
  EXPECT_EQ(Settings().LayoutType, 6);
  EXPECT_GT(Settings().PaperWidth, Settings().PaperHeight) << "a landscape sheet";
  WalkSheetsWithTheSlider("print-dialog-booklet", 2);

  // Back to Size: the printer's orientation is restored.
  ClickOn(Item(IDC_PRINT_MODE_SIZE));
  EXPECT_LT(Settings().PaperWidth, Settings().PaperHeight);
  ExpectPreviewAsLaidOut("print-dialog-size-again");
}

TEST_F(PrintDialog, ChoosingAnotherPrinterBringsItsPaperAndOrientation) {
  ASSERT_NE(OpenDialog("pages.pdf"), nullptr);
  CPrintSettings& s = Settings();
  EXPECT_EQ(s.PaperSize, DMPAPER_A4);
  std::wstring paperText = doctest::WindowText(Item(IDC_PRINT_PAPER_SIZE));
  EXPECT_EQ(paperText, L"8.3 x 11.7 in");
  RECT before;
  ::GetWindowRect(dialog_->GetPreview().m_hWnd, &before);
  ChooseSecondPrinter();
  EXPECT_EQ(s.PaperSize, DMPAPER_LETTER);
  EXPECT_GT(s.PaperWidth, s.PaperHeight) << "landscape letter";
  EXPECT_EQ(doctest::WindowText(Item(IDC_PRINT_PAPER_SIZE)), L"11.0 x 8.5 in");
  RECT after;
  ::GetWindowRect(dialog_->GetPreview().m_hWnd, &after);
  EXPECT_GT(after.right - after.left, after.bottom - after.top) << "the preview turned with the paper";
  ExpectPreviewAsLaidOut("print-dialog-second-printer");
}

// The current view of an editor's view. The top half of a portrait page is wider than high: Auto
// Rotate prints it turned a quarter back on the upright A4 sheet, and the preview shows that sheet
// turned a quarter forward instead, in a band across the control, with the view upright. Without
// Auto Rotate, or on a landscape sheet, the view prints upright and the sheet shows upright.
TEST_F(PrintDialog, AWideCurrentViewShowsUprightOnTheSheetTurnedIntoABand) {
  const CFloatRect view(0, 421, 595, 842);
  ASSERT_NE(OpenDialog("pages.pdf", View("pages.pdf", 0, view)), nullptr);
  ClickOn(Item(IDC_PRINT_CURRENT_VIEW));
  CPrintSettings& s = Settings();
  ASSERT_EQ(s.PageRange, 1);
  ASSERT_EQ(s.GetPlacementCount(), 1);
  EXPECT_EQ(::IsDlgButtonChecked(dialog_->m_hWnd, IDC_PRINT_AUTO_ROTATE), BST_CHECKED);
  CPrintPreviewStatic& preview = dialog_->GetPreview();
  const CRect inner = preview.GetPreviewRect();

  // fills: the view (nearly the turned sheet's shape) fills the band's height.
  auto expectBand = [&](const std::string& name, bool fills) {
    const PagePlacement* p = s.GetPlacement(0);
    EXPECT_EQ(p->Rotation, 3) << name << ": the view prints turned on the upright sheet";
    // As wide as the preview, the sheet's proportions turned, in the middle of the preview.
    int height = static_cast<int>(inner.Width() / dialog_->SheetHeightInches * dialog_->SheetWidthInches);
    int top = inner.top + (inner.Height() - height) / 2;
    CRect band(inner.left, top, inner.right, top + height), shownBand;
    EXPECT_EQ(preview.GetTurnedBand(&shownBand), 1) << name;
    EXPECT_EQ(shownBand, band) << name;
    EXPECT_LT(height, inner.Height() * 3 / 4) << name;
    ExpectPreviewAs(name, [&] { return TurnedBandSheet(band, 1); });

    Shot shown = viewtest::ScreenOf(preview.m_hWnd);
    auto inked = [](const uint8_t* c) { return c[0] < 200 || c[1] < 200 || c[2] < 200; };
    int outside = 0, first = -1, last = -1;
    bool redTopLeft = false;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const uint8_t* c = shown.At(x, y);
        if (!inked(c)) continue;
        if (y < band.top || y >= band.bottom) {
          ++outside;
          continue;
        }
        if (first < 0) first = y;
        last = y;
        if (viewtest::IsRed(c) && x < band.CenterPoint().x && y < band.CenterPoint().y) redTopLeft = true;
      }
    EXPECT_EQ(outside, 0) << name << ": the preview is white outside the band";
    EXPECT_TRUE(redTopLeft) << name << ": the view shows upright (its red corner block top left)";
    if (fills) {
      EXPECT_LE(first, band.top + band.Height() / 20) << name;
      EXPECT_GE(last, band.bottom - 1 - band.Height() / 20) << name;
    }
    // The view's scale on the band, against the view's width there as the job prints it.
    double printedWidth = dialog_->GetViewRect().Height() * p->Scale * band.Width() / s.PaperHeight;
    double viewWidth = (view.right - view.left) * s.PreviewDpiX / 72.0;
    EXPECT_NEAR(p->PreviewViewScale * viewWidth, printedWidth, printedWidth * 0.02) << name;
    EXPECT_LT(p->PreviewViewScale, p->PreviewScale) << name << ": the paper is turned";
  };
  expectBand("print-dialog-current-view-band", true);
  ClickOn(PageItem(dialog_->SizePage, IDC_SIZE_ACTUAL));
  EXPECT_EQ(s.LayoutType, 0);
  expectBand("print-dialog-current-view-band-actual", false);

  // Auto Rotate off: the view prints upright, the sheet shows upright.
  ClickOn(PageItem(dialog_->SizePage, IDC_SIZE_FIT));
  EXPECT_EQ(s.LayoutType, 1);
  ClickOn(Item(IDC_PRINT_AUTO_ROTATE));
  EXPECT_EQ(s.AutoRotate, 0);
  EXPECT_EQ(s.GetPlacement(0)->Rotation, 0);
  CRect band;
  EXPECT_EQ(preview.GetTurnedBand(&band), 0);
  EXPECT_DOUBLE_EQ(s.GetPlacement(0)->PreviewViewScale, s.GetPlacement(0)->PreviewScale);
  ExpectPreviewAsLaidOut("print-dialog-current-view-upright");
  ClickOn(Item(IDC_PRINT_AUTO_ROTATE));
  EXPECT_EQ(preview.GetTurnedBand(&band), 1);

  // A landscape sheet (the second printer's): no band.
  ChooseSecondPrinter();
  EXPECT_GT(s.PaperWidth, s.PaperHeight);
  EXPECT_EQ(preview.GetTurnedBand(&band), 0);
  ExpectPreviewAsLaidOut("print-dialog-current-view-landscape-sheet");
}

// A landscape page's view that is higher than wide prints upright on the upright sheet (Auto
// Rotate leaves it): the preview shows that sheet as it prints, with no band.
TEST_F(PrintDialog, ATallViewOfALandscapePageShowsOnTheUprightSheet) {
  ASSERT_NE(OpenDialog("pages.pdf", View("pages.pdf", 2, CFloatRect(0, 0, 300, 595))), nullptr);
  ClickOn(Item(IDC_PRINT_CURRENT_VIEW));
  const PagePlacement* p = Settings().GetPlacement(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Rotation, 0);
  EXPECT_GT(p->Width, p->Height) << "a landscape page";
  CRect band;
  EXPECT_EQ(dialog_->GetPreview().GetTurnedBand(&band), 0);
  EXPECT_DOUBLE_EQ(p->PreviewViewScale, p->PreviewScale);
  ExpectPreviewAsLaidOut("print-dialog-current-view-tall");
}

// On a work area lower than the dialog, the dialog scrolls its content: a click on the bar's down
// arrow moves it one pixel, Bottom to the end of the range, Page Up back by a page.
TEST_F(PrintDialog, ADialogTallerThanTheWorkAreaScrollsItsContent) {
  RECT workArea;
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
  RECT low = {workArea.left, workArea.top, workArea.right, workArea.top + 300};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_SETWORKAREA, 0, &low, 0));
  CPrintDlg* dialog = OpenDialog("pages.pdf");
  ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &workArea, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->GetStyle() & WS_VSCROLL);
  RECT window;
  ::GetWindowRect(dialog->m_hWnd, &window);
  SCROLLINFO info = {sizeof(info), SIF_ALL};
  ASSERT_TRUE(::GetScrollInfo(dialog->m_hWnd, SB_VERT, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, window.bottom - window.top);
  EXPECT_EQ(info.nPage, 301u);
  EXPECT_EQ(info.nPos, 0);
  const int limit = info.nMax - static_cast<int>(info.nPage) + 1;
  auto printTop = [&] {
    RECT r;
    ::GetWindowRect(Item(IDOK), &r);
    return static_cast<int>(r.top);
  };
  auto position = [&] { return ::GetScrollPos(dialog->m_hWnd, SB_VERT); };
  const int top = printTop();

  SCROLLBARINFO bar = {sizeof(bar)};
  ASSERT_TRUE(::GetScrollBarInfo(dialog->m_hWnd, OBJID_VSCROLL, &bar));
  ClickAt((bar.rcScrollBar.left + bar.rcScrollBar.right) / 2, bar.rcScrollBar.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2);
  PumpDialog(200);
  EXPECT_EQ(position(), 1);
  EXPECT_EQ(printTop(), top - 1);

  ::SendMessageW(dialog->m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(position(), limit);
  EXPECT_EQ(printTop(), top - limit);
  ::SendMessageW(dialog->m_hWnd, WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(position(), std::max(0, limit - 301));
  EXPECT_EQ(printTop(), top - std::max(0, limit - 301));
  ::SendMessageW(dialog->m_hWnd, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(printTop(), top);
  PumpDialog(200);
  tolmark::test::SaveScreenshot(dialog->m_hWnd, "print-dialog-scrolled");
}

// The dialog's Print against a direct print of the same session settings: the same sheets.
TEST_F(PrintDialog, PrintingFromTheDialogEqualsADirectPrint) {
  Session session(CreatePrintSession(nullptr, 0, WData("pages.pdf").c_str()));
  std::atomic<bool> clicked{false};
  std::thread presser([&] {
    DWORD start = GetTickCount();
    HWND d = nullptr;
    while (d == nullptr && GetTickCount() - start < 15000) {
      HWND w = ::FindWindowW(L"#32770", L"Print");
      if (w != nullptr && ::IsWindowVisible(w)) d = w;
      Sleep(100);
    }
    if (d == nullptr) return;
    Sleep(1500);  // the preview renders
    tolmark::test::SaveScreenshot(d, "print-dialog-before-print");
    RECT r;
    HWND print = ::GetDlgItem(d, IDOK);
    ::GetClientRect(print, &r);
    POINT c = xi::ClientCentre(print, r);
    ClickAt(c.x, c.y);
    clicked = true;
  });
  int result = session->Print();
  presser.join();
  ASSERT_TRUE(clicked);
  EXPECT_EQ(result, IDOK);
  std::vector<Shot> fromDialog = printtest::RasterizeSpool(printer_, kDpi);
  ASSERT_EQ(fromDialog.size(), 8u);

  printtest::ClearSpool(printer_);
  SelectAppPrinter(nullptr, nullptr);
  Session direct(CreatePrintSession(nullptr, 1, WData("pages.pdf").c_str()));
  static_cast<CPrintSession*>(direct.get())->GetSettings().PrintWhat = 0;  // what the dialog starts with
  ASSERT_EQ(direct->Print(), 1);
  std::vector<Shot> directly = printtest::RasterizeSpool(printer_, kDpi);
  ASSERT_EQ(directly.size(), 8u);
  for (size_t j = 0; j < directly.size(); ++j) {
    viewtest::Difference d = viewtest::Compare(fromDialog[j], directly[j], 8);
    EXPECT_LT(d.worst, 8) << "sheet " << j + 1 << ": " << printtest::Describe(d);
  }
}

}  // namespace

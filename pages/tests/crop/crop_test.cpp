// Cropping pages with real windows in a started application: the Edit page's Crop button is
// clicked, the crop dialog is driven with real mouse and keyboard input (margins typed, units
// switched, the spin, the preview's frame dragged by its handles and as a whole, the range), and
// the saved copy's boxes are read back with qpdf (testing/pdf_pages.py) and the page drawn by
// pdftoppm. Undo and redo take the crop back and forth as one step. The range reading is a table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "pages/tests/support/DesignTestInput.h"
#include "document/UndoManager.h"
#include "document/tests/support/DocTestSupport.h"
#include "pages/CropPageDlg.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/tests/support/UiTestSupport.h"

namespace {

using namespace designtest;

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("pages_crop", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

const wchar_t kCrop[] = L"Crop Settings";

HWND CropDialog() { return uitest::FindDialog(kCrop); }

std::function<bool()> On(std::function<void(HWND)> act) {
  return [act] {
    HWND d = CropDialog();
    if (d == nullptr || !IsWindowEnabled(d)) return false;
    act(d);
    return true;
  };
}

std::wstring BoxText(HWND d, int id) { return doctest::WindowText(GetDlgItem(d, id)); }
double BoxValue(HWND d, int id) { return _wtof(BoxText(d, id).c_str()); }

CCropPreviewWnd* Preview(HWND d) {
  return static_cast<CCropPreviewWnd*>(CWnd::FromHandlePermanent(GetDlgItem(d, IDC_CROP_PREVIEW)));
}

// A press at one client point of the window, moves to the other and a release there.
void Drag(HWND window, POINT from, POINT to) {
  ClientToScreen(window, &from);
  ClientToScreen(window, &to);
  uitest::SendMouse(MOUSEEVENTF_MOVE, from.x, from.y);
  uitest::SendMouse(MOUSEEVENTF_LEFTDOWN);
  uitest::SendMouse(MOUSEEVENTF_MOVE, (from.x + to.x) / 2, (from.y + to.y) / 2);
  uitest::SendMouse(MOUSEEVENTF_MOVE, to.x, to.y);
  uitest::SendMouse(MOUSEEVENTF_LEFTUP);
}

POINT Centre(const CRect& r) { return {r.left + r.Width() / 2, r.top + r.Height() / 2}; }

// Width, height and the colour of the top-left pixel ("r g b") of a page drawn by pdftoppm at
// 72 dpi: the size in pixels is the crop box in points.
std::string PageImage(const std::string& path, int page) {
  std::string cmd = "pdftoppm -q -cropbox -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                    doctest::Quote(doctest::PosixPath(path)) +
                    " | " + doctest::kHostPython + " -c \"import sys; d=sys.stdin.buffer.read(); parts=d.split(b'\\n', 3); "
                    "w,h=map(int, parts[1].split()); p=parts[3]; print(w, h, p[0], p[1], p[2])\"";
  std::string out = doctest::RunHostShell(cmd).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class Crop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 900, SWP_NOZORDER);
  }
  void TearDown() override {
    if (doc_ != nullptr) doc_->SetModified(0);
    g_app.CloseAllDocuments(FALSE);
  }

  void Open(const std::string& name, int page) {
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(WData(name).c_str()));
    ASSERT_NE(doc_, nullptr);
    mdi_ = doc_->GetQuandorView();
    ASSERT_NE(mdi_, nullptr);
    apptest::Pump(200);
    mdi_->GetPDFView()->GoToPage(page - 1, 1);
    SetForegroundWindow(g_app.m_pMainWnd->m_hWnd);
    apptest::Pump(300);
  }
  // The steps after a real click on the Edit page's Crop button, with the dialog's screenshot.
  bool RunCrop(std::vector<std::function<bool()>> steps, const std::string& shot) {
    CQndEdt_ToolPane& pane = QndGetMainFrame()->GetToolPane();
    CSkinWidget* button = pane.FindWidget(12808);
    if (button == nullptr) return false;
    for (LONG i = 0; i < 3; ++i) g_app.OnIdle(i);
    EXPECT_FALSE(button->IsDisabled());
    std::vector<std::function<bool()>> all = {[&pane, button] {
      POINT c = Centre(button->GetRect());
      ClickAt(pane.m_hWnd, c.x, c.y);
      return true;
    }};
    all.push_back(On([shot](HWND d) {
      apptest::Pump(200);
      doctest::SaveScreenshot(d, shot);
    }));
    for (auto& s : steps) all.push_back(s);
    all.push_back(On([](HWND d) { ClickItem(d, IDOK); }));
    all.push_back([] { return CropDialog() == nullptr; });
    // The steps numbered, so that a run that stops tells where.
    int reached = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      auto step = all[i];
      all[i] = [step, i, &reached] {
        if (!step()) return false;
        reached = static_cast<int>(i) + 1;
        return true;
      };
    }
    uitest::ModalDriver driver(all);
    // Each step has its own time limit; this bound only keeps a stuck run from hanging.
    for (DWORD start = GetTickCount(); !driver.Done() && GetTickCount() - start < 120000;) apptest::Pump(50);
    apptest::Pump(200);
    EXPECT_TRUE(driver.Done()) << "steps done: " << reached << " of " << all.size();
    return driver.Done();
  }
  std::vector<std::string> SavedPages(const std::string& name) {
    std::string path = Data("out-" + name + ".pdf");
    DeleteFileA(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc_->GetCoreDocument(), 0);
    EXPECT_EQ(creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(path, "", &report)) << report;
    lastSaved_ = path;
    return doctest::PageLines(path);
  }

  CQuandorDoc* doc_ = nullptr;
  CQuandorView* mdi_ = nullptr;
  std::string lastSaved_;
};

const std::vector<std::string> kOriginal = {
    "Sheet 1 | 0 | 0 0 612 792 | -",           "Sheet 2 | 0 | 0 0 612 792 | -",
    "Sheet 3 | 0 | 0 0 612 792 | -",           "Sheet 4 | 0 | 0 0 612 792 | 36 36 576 756",
    "Sheet 5 | 90 | 0 0 792 612 | -",          "Sheet 6 | 0 | 0 0 612 792 | -"};

}  // namespace

TEST_F(Crop, TypedMarginsCropTheRangeFromEachMediaBoxAsOneUndoStep) {
  Open("pages6.pdf", 3);
  ASSERT_EQ(SavedPages("before"), kOriginal);
  std::wstring range, count, top, unit;
  bool refused = false;
  std::vector<std::function<bool()>> steps = {
      On([&](HWND d) {
        range = BoxText(d, IDC_CROP_RANGE);
        count = BoxText(d, IDC_CROP_PAGE_COUNT);
        top = BoxText(d, IDC_CROP_TOP);
        unit = BoxText(d, IDC_CROP_UNITS);
        TypeInto(d, IDC_CROP_TOP, L"1");
      }),
      On([](HWND d) { TypeInto(d, IDC_CROP_LEFT, L"0.5"); }),
      // A range without a page of the document is refused with a message; the dialog stays.
      On([](HWND d) { TypeInto(d, IDC_CROP_RANGE, L"9,0,"); }),
      On([](HWND d) { ClickItem(d, IDOK); }),
      [&] {
        HWND message = uitest::FindDialog(nullptr, CropDialog());
        if (message == nullptr || CropDialog() == nullptr) return false;
        refused = doctest::DialogTexts(message).find(L"valid page range") != std::wstring::npos;
        PostMessageW(message, WM_COMMAND, IDOK, 0);
        return true;
      },
      [] { return uitest::FindDialog(nullptr, CropDialog()) == nullptr && CropDialog() != nullptr; },
      On([](HWND d) { TypeInto(d, IDC_CROP_RANGE, L"3-5"); }),
      [] { return BoxText(CropDialog(), IDC_CROP_RANGE) == L"3-5"; },
  };
  ASSERT_TRUE(RunCrop(steps, "crop-dialog"));
  EXPECT_EQ(range, L"3,");
  EXPECT_EQ(count, L"6");
  EXPECT_EQ(top, L"0");
  EXPECT_TRUE(refused) << "no message for a range without pages";
  EXPECT_TRUE(doc_->IsModified());

  // Each listed page is its own media box less the margins: page 4's old crop box is replaced,
  // page 5's margins are in its unturned space.
  std::vector<std::string> cropped = kOriginal;
  cropped[2] = "Sheet 3 | 0 | 0 0 612 792 | 36 0 612 720";
  cropped[3] = "Sheet 4 | 0 | 0 0 612 792 | 36 0 612 720";
  cropped[4] = "Sheet 5 | 90 | 0 0 792 612 | 36 0 792 540";
  EXPECT_EQ(SavedPages("cropped"), cropped);
  // Drawn, page 3 is 576 x 720 points and starts below the red band, right of the blue one.
  EXPECT_EQ(PageImage(lastSaved_, 3), "576 720 255 255 255");
  EXPECT_EQ(PageImage(lastSaved_, 1), "612 792 255 0 0");

  CUndoManager* undo = doc_->GetUndoManager();
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  apptest::Pump(100);
  EXPECT_EQ(SavedPages("undone"), kOriginal);
  EXPECT_FALSE(undo->CanUndo()) << "the crop was more than one undo step";
  undo->Redo();
  apptest::Pump(100);
  EXPECT_EQ(SavedPages("redone"), cropped);
}

TEST_F(Crop, ThePreviewFrameDraggedByItsHandlesAndUnitsSetTheMargins) {
  Open("pages6.pdf", 4);
  std::vector<double> shown;  // top in inches, centimetres, millimetres, inches
  CRect page, frame;
  double topAfterDrag = -1, leftAfterDrag = -1;
  auto preview = [](HWND d) { return GetDlgItem(d, IDC_CROP_PREVIEW); };
  COLORREF leftBand = 0, topBand = 0;
  std::vector<std::function<bool()>> steps = {
      On([&](HWND d) {
        // The preview shows the whole page, the parts the crop box cuts away included: the blue
        // band along the left edge and the red band's top half lie outside the crop box.
        ::UpdateWindow(preview(d));
        CRect whole = Preview(d)->GetPageRect();
        HDC dc = GetDC(preview(d));
        leftBand = GetPixel(dc, whole.left + 3, whole.CenterPoint().y);
        topBand = GetPixel(dc, whole.CenterPoint().x + 20, whole.top + 3);
        ReleaseDC(preview(d), dc);
        shown.push_back(BoxValue(d, IDC_CROP_TOP));
        Choose(d, IDC_CROP_UNITS, 1);
        shown.push_back(BoxValue(d, IDC_CROP_TOP));
        Choose(d, IDC_CROP_UNITS, 2);
        shown.push_back(BoxValue(d, IDC_CROP_TOP));
        Choose(d, IDC_CROP_UNITS, 0);
        shown.push_back(BoxValue(d, IDC_CROP_TOP));
        page = Preview(d)->GetPageRect();
        frame = Preview(d)->GetFrame();
        // The bottom-right corner dragged past the page into the grey around it: the sides stay on
        // the page's edges.
        RECT client;
        GetClientRect(preview(d), &client);
        Drag(preview(d), Centre(Preview(d)->GetHandle(4)), {client.right - 2, client.bottom - 2});
      }),
      [&] {
        HWND d = CropDialog();
        frame = Preview(d)->GetFrame();
        return BoxValue(d, IDC_CROP_RIGHT) == 0 && BoxValue(d, IDC_CROP_BOTTOM) == 0;
      },
      // The top-left corner 30 pixels right and 40 down.
      On([&](HWND d) {
        frame = Preview(d)->GetFrame();
        EXPECT_EQ(frame.right, page.right);
        EXPECT_EQ(frame.bottom, page.bottom);
        POINT from = Centre(Preview(d)->GetHandle(0));
        Drag(preview(d), from, {from.x + 30, from.y + 40});
      }),
      [&] { return Preview(CropDialog())->GetFrame().left != frame.left; },
      On([&](HWND d) {
        frame = Preview(d)->GetFrame();
        topAfterDrag = BoxValue(d, IDC_CROP_TOP);
        leftAfterDrag = BoxValue(d, IDC_CROP_LEFT);
        // The whole frame moved to the window's left edge would leave the page: it stays.
        Drag(preview(d), Centre(frame), {2, Centre(frame).y});
      }),
      [&] { return Preview(CropDialog())->GetFrame() == frame && BoxValue(CropDialog(), IDC_CROP_TOP) == topAfterDrag; },
      On([](HWND d) { doctest::SaveScreenshot(d, "crop-dialog-dragged"); }),
  };
  ASSERT_TRUE(RunCrop(steps, "crop-dialog-cropped-page"))
      << "page " << page.left << "," << page.top << "," << page.right << "," << page.bottom << " frame " << frame.left << ","
      << frame.top << "," << frame.right << "," << frame.bottom;
  EXPECT_EQ(leftBand, RGB(0, 0, 255)) << "the preview leaves out the part left of the crop box";
  EXPECT_EQ(topBand, RGB(255, 0, 0)) << "the preview leaves out the part above the crop box";
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_DOUBLE_EQ(shown[0], 0.5);
  EXPECT_DOUBLE_EQ(shown[1], 1.27);
  EXPECT_DOUBLE_EQ(shown[2], 12.7);
  EXPECT_DOUBLE_EQ(shown[3], 0.5);
  // The corner moved 30 and 40 pixels in from the old 36-point margins.
  double s = page.Width() / 612.0;
  EXPECT_NEAR(leftAfterDrag * 72, (frame.left - page.left) / s, 1.0);
  EXPECT_NEAR(topAfterDrag * 72, (frame.top - page.top) / s, 1.0);
  EXPECT_NEAR(leftAfterDrag * 72, 36 + 30 / s, 2.0);
  EXPECT_NEAR(topAfterDrag * 72, 36 + 40 / s, 2.0);

  // The crop box is what the boxes said, on page 4 only.
  std::vector<std::string> pages = SavedPages("dragged");
  ASSERT_EQ(pages.size(), 6u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "Sheet 4 | 0 | 0 0 612 792 | %.0f 0 612 %.0f", leftAfterDrag * 72,
                792 - topAfterDrag * 72);
  EXPECT_EQ(pages[3], expected);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(pages[static_cast<size_t>(i)], kOriginal[static_cast<size_t>(i)]);
}

TEST_F(Crop, OnATurnedPageTheFrameFollowsTheSpinInThePagesOwnSpace) {
  Open("pages6.pdf", 5);
  CRect page, frame;
  std::vector<std::function<bool()>> steps = {
      On([](HWND d) { TypeInto(d, IDC_CROP_TOP, L"1"); }),
      [] { return BoxText(CropDialog(), IDC_CROP_TOP) == L"1"; },
      // One click on the spin's upper arrow: 0.1 inch more, and the frame follows.
      On([](HWND d) {
        HWND spin = GetDlgItem(d, IDC_CROP_TOP_SPIN);
        RECT r;
        GetClientRect(spin, &r);
        ClickAt(spin, r.right / 2, r.bottom / 4);
      }),
      [] { return BoxText(CropDialog(), IDC_CROP_TOP) == L"1.1"; },
      On([&](HWND d) {
        page = Preview(d)->GetPageRect();
        frame = Preview(d)->GetFrame();
        TypeInto(d, IDC_CROP_RANGE, L"5");
      }),
  };
  ASSERT_TRUE(RunCrop(steps, "crop-dialog-turned-page"));
  // A quarter turn clockwise shows the page's top on the right: 1.1 inches in from there.
  double s = page.Width() / 612.0;
  EXPECT_GT(page.Height(), page.Width());
  EXPECT_NEAR(page.right - frame.right, 79.2 * s, 1.5);
  EXPECT_LE(std::abs(frame.left - page.left), 1);
  EXPECT_LE(std::abs(frame.top - page.top), 1);
  EXPECT_LE(std::abs(frame.bottom - page.bottom), 1);
  std::vector<std::string> pages = SavedPages("turned");
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_EQ(pages[4], "Sheet 5 | 90 | 0 0 792 612 | 0 0 792 533");
}

// Margins typed into the boxes move the preview's frame as they are typed (no spin, no OK), and
// the size line under the boxes gives the page's size less them, as the page is seen, in the unit
// chosen.
TEST_F(Crop, TypedMarginsMoveTheFrameAndTheCroppedSizeFollows) {
  struct Case {
    int page;
    const wchar_t* typed;  // into Top, then into Left
    std::wstring opened, afterTop, afterLeft, inCentimetres;
  };
  const Case cases[] = {
      {3, L"1", L"8.50 x 11.00", L"8.50 x 10.00", L"8.00 x 10.00", L"20.32 x 25.40"},
      // Turned a quarter: the page is seen 612 wide and 792 high; the margins are the page's own.
      {5, L"1", L"8.50 x 11.00", L"7.50 x 11.00", L"7.50 x 10.50", L"19.05 x 26.67"},
  };
  for (const Case& c : cases) {
    Open("pages6.pdf", c.page);
    std::wstring opened, afterTop, afterLeft, inCentimetres;
    CRect page, frame0, frame1, frame2;
    auto size = [](HWND d) { return BoxText(d, IDC_CROP_SIZE_LABEL); };
    std::vector<std::function<bool()>> steps = {
        On([&](HWND d) {
          opened = size(d);
          page = Preview(d)->GetPageRect();
          frame0 = Preview(d)->GetFrame();
          TypeInto(d, IDC_CROP_TOP, c.typed);
        }),
        [] { return BoxText(CropDialog(), IDC_CROP_TOP) == L"1"; },
        On([&](HWND d) {
          frame1 = Preview(d)->GetFrame();
          afterTop = size(d);
          TypeInto(d, IDC_CROP_LEFT, L"0.5");
        }),
        [] { return BoxText(CropDialog(), IDC_CROP_LEFT) == L"0.5"; },
        On([&](HWND d) {
          frame2 = Preview(d)->GetFrame();
          afterLeft = size(d);
          doctest::SaveScreenshot(d, "crop-dialog-typed-" + std::to_string(c.page));
          Choose(d, IDC_CROP_UNITS, 1);
          inCentimetres = size(d);
          ClickItem(d, IDCANCEL);
        }),
    };
    uitest::ModalDriver driver(steps);
    CQndEdt_ToolPane& pane = QndGetMainFrame()->GetToolPane();
    CSkinWidget* button = pane.FindWidget(12808);
    ASSERT_NE(button, nullptr);
    for (LONG i = 0; i < 3; ++i) g_app.OnIdle(i);
    POINT at = Centre(button->GetRect());
    ClickAt(pane.m_hWnd, at.x, at.y);
    for (DWORD start = GetTickCount(); !driver.Done() && GetTickCount() - start < 120000;) apptest::Pump(50);
    ASSERT_TRUE(driver.Done()) << "page " << c.page;
    for (DWORD start = GetTickCount(); CropDialog() != nullptr && GetTickCount() - start < 10000;) apptest::Pump(50);
    EXPECT_FALSE(doc_->IsModified()) << "Cancel changed the document";
    auto endsWith = [](const std::wstring& text, const std::wstring& tail) {
      return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_EQ(opened.rfind(L"Cropped page size:", 0), 0u) << doctest::Narrow(opened);
    EXPECT_TRUE(endsWith(opened, std::wstring(c.opened) + L" Inches")) << doctest::Narrow(opened);
    EXPECT_TRUE(endsWith(afterTop, c.afterTop + L" Inches")) << doctest::Narrow(afterTop);
    EXPECT_TRUE(endsWith(afterLeft, c.afterLeft + L" Inches")) << doctest::Narrow(afterLeft);
    EXPECT_TRUE(endsWith(inCentimetres, c.inCentimetres + L" Centimeters")) << doctest::Narrow(inCentimetres);
    // The frame moved 1 inch in from the page's top (seen on the right of a turned page), then half
    // an inch in from its left (seen at the top).
    double s = page.Width() / 612.0;
    EXPECT_LE(std::abs(frame0.top - page.top) + std::abs(frame0.right - page.right), 2) << "page " << c.page;
    if (c.page == 3) {
      EXPECT_NEAR(frame1.top - page.top, 72 * s, 1.5);
      EXPECT_NEAR(frame2.left - page.left, 36 * s, 1.5);
      EXPECT_EQ(frame2.top, frame1.top);
    } else {
      EXPECT_NEAR(page.right - frame1.right, 72 * s, 1.5);
      EXPECT_NEAR(frame2.top - page.top, 36 * s, 1.5);
      EXPECT_EQ(frame2.right, frame1.right);
    }
    doc_->SetModified(0);
    g_app.CloseAllDocuments(FALSE);
    doc_ = nullptr;
  }
}

TEST(CropRange, PagesOfARangeText) {
  struct Case {
    const wchar_t* text;
    int count;
    int subset;
    std::vector<int> pages;
  };
  const int all = IDS_PAGES_ALL_IN_RANGE, even = IDS_PAGES_EVEN, odd = IDS_PAGES_ODD;
  const Case cases[] = {
      {L"3,", 5, all, {2}},
      {L"2,4,5", 5, odd, {4}},
      {L"2,4,5", 5, even, {1, 3}},
      {L"7-10", 12, all, {6, 7, 8, 9}},
      {L"7-10", 8, all, {6, 7}},
      {L"5-3,1", 6, all, {2, 3, 4, 0}},
      {L"2,2,1-3", 6, all, {1, 0, 2}},
      {L"0,99,,", 6, all, {}},
      {L"x,3", 6, all, {2}},
      {L"", 6, all, {}},
      {L"4-", 6, all, {3}},
      {L"99999999999999", 6, all, {}},
  };
  for (const Case& c : cases) {
    CArray<int, int> pages;
    CropPagesOfRange(c.text, c.count, c.subset, pages);
    std::vector<int> got(pages.GetData(), pages.GetData() + pages.GetSize());
    EXPECT_EQ(got, c.pages) << doctest::Narrow(c.text) << " of " << c.count;
  }
}

// The watermark dialog with real windows in a started application, driven through its controls
// with real mouse and keyboard input where the controls take it: typed text, rotation, opacity and
// position reach the core at once and the live preview shows the stamped page as our renderer
// draws it; the text, PDF and image sources (one PDF with an open password, asked for once and
// kept in a preset only in protected form); presets saved through the name dialog, well-formed XML
// (xmllint) without the password, and read back; the page range options; the existing-content
// question; the view's watermark commands stamping a page range with undo and redo, and removing.
// Screenshots of every screen go to the build tree's screenshots folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "pages/PageDesignPresets.h"
#include "pages/PageDesignUnits.h"
#include "pages/PageRangeDlg.h"
#include "pages/WatermarkDlg.h"
#include "pages/WatermarkPositionDlg.h"
#include "pages/tests/support/DesignTestInput.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "document/UndoManager.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/tests/support/UiTestSupport.h"

namespace {

using namespace designtest;

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("pages_watermark", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

void Shot(HWND window, const std::string& name) { doctest::SaveScreenshot(window, name); }

// The open dialog of this process other than the given one, with the caption when given.
HWND OtherDialog(HWND except, const wchar_t* caption = nullptr) { return uitest::FindDialog(caption, except); }

// Steps that choose a file through "Browse...".
std::vector<std::function<bool(HWND)>> Browse(const std::string& file) {
  auto open = std::make_shared<HWND>(nullptr);
  return {[](HWND dlg) {
            PostMessageW(dlg, WM_COMMAND, IDC_WM_BROWSE, 0);
            return true;
          },
          [open, file](HWND dlg) {
            *open = OtherDialog(dlg);
            if (*open == nullptr) return false;
            SetDlgItemTextW(*open, 0x47C, WData(file).c_str());
            PostMessageW(*open, WM_COMMAND, IDOK, 0);
            return true;
          }};
}

// The preview's pixels next to our renderer's picture of the page it shows; the largest difference
// of a channel outside the guide lines.
int PreviewAgainstRenderer(CDynamicPreviewWnd& preview) {
  RECT client;
  GetClientRect(preview.m_hWnd, &client);
  UpdateWindow(preview.m_hWnd);
  HDC dc = GetDC(preview.m_hWnd);
  viewtest::Shot shown = viewtest::Grab(dc, client);
  ReleaseDC(preview.m_hWnd, dc);
  int w = client.right, h = client.bottom;
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  preview.m_pPage->GetDisplayMatrix(matrix, 0, 0, w, h, 0);
  IQndCore_Bitmap* bitmap = DERIR_NewDIBitmap(2, w, h);
  bitmap->Clear(0xFFFFFFFF);
  IQndCore_RenderContext* context = DERIR_NewRenderContext();
  context->AppendPage(preview.m_pPage, matrix);
  QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
  context->Render(bitmap, matrix, &options);
  int worst = 0;
  const uint8_t* bits = bitmap->GetBuffer();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* ours = bits + static_cast<size_t>(y) * ((w * 4 + 3) / 4 * 4) + x * 4;
      const uint8_t* screen = shown.At(x, y);
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(ours[2 - k] - screen[k]));
    }
  }
  context->Release();
  bitmap->Release();
  matrix->Release();
  return worst;
}

CString PresetPath(const wchar_t* name) { return PresetFolder(L"Watermark") + L"\\" + name + L".xml"; }

class Watermark : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 900, SWP_NOZORDER);
  }
  void SetUp() override {
    // No presets from an earlier run.
    CString folder = PresetFolder(L"Watermark");
    for (const wchar_t* name : {L"Logo", L"Locked"}) DeleteFileW(folder + L"\\" + name + L".xml");
  }
  void TearDown() override { g_app.CloseAllDocuments(FALSE); }

  void Open(const std::string& name) {
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(WData(name).c_str()));
    ASSERT_NE(doc_, nullptr);
    mdi_ = doc_->GetQuandorView();
    ASSERT_NE(mdi_, nullptr);
    apptest::Pump(200);
  }
  std::vector<int> Stamped() {
    std::vector<int> pages;
    IQndCore_PageDesign* design = mdi_->GetPageDesign();
    for (int i = 0; i < doc_->GetPageCount(); ++i)
      if (design->PageHasWatermark(i, 1)) pages.push_back(i);
    return pages;
  }
  std::string SaveCopy(const std::string& name) {
    std::string path = Data("out-" + name + ".pdf");
    DeleteFileA(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc_->GetCoreDocument(), 0);
    EXPECT_EQ(creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    return path;
  }
  std::string PageText(const std::string& path, int page) {
    return doctest::RunHostShell("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                 doctest::Quote(doctest::PosixPath(path)) + " -")
        .output;
  }

  CQuandorDoc* doc_ = nullptr;
  CQuandorView* mdi_ = nullptr;
};

}  // namespace

TEST_F(Watermark, TheDialogDrivesThePreviewThroughEverySourceAndKeepsPresets) {
  Open("pages.pdf");
  IQndCore_PageDesign* design = mdi_->GetPageDesign();
  ASSERT_NE(design, nullptr);
  CwatermarksettinDlg dlg(design, 0);
  int previewWorst = -1;
  std::vector<std::function<bool(HWND)>> steps = {
      [](HWND d) {
        TypeInto(d, IDC_WM_TEXT, L"draft");
        return true;
      },
      Until([&] { return design->GetWatermarkText() && std::wstring(design->GetWatermarkText()) == L"draft"; }),
      [&](HWND d) {
        EXPECT_EQ(design->PageHasWatermark(0, 1), 1) << "the preview's page is stamped";
        previewWorst = PreviewAgainstRenderer(dlg.m_preview);
        Shot(d, "watermark-dialog-text");
        Shot(dlg.m_preview.m_hWnd, "watermark-preview");
        ClickItem(d, IDC_WM_ROTATE_45);
        return true;
      },
      Until([&] {
        float s = 0, r = 0, o = 0;
        design->GetAppearance(1, &s, &r, &o);
        return std::fabs(r - 45) < 0.001f;
      }),
      [](HWND d) {
        TypeInto(d, IDC_WM_OPACITY, L"50");
        return true;
      },
      Until([&] {
        float s = 0, r = 0, o = 0;
        design->GetAppearance(1, &s, &r, &o);
        return std::fabs(o - 0.5f) < 0.001f;
      }),
      [&](HWND) {
        // The position panel: 1 from the left, in inches.
        HWND panel = dlg.m_pPositionDlg->m_hWnd;
        Choose(panel, IDC_WMPOS_HORIZONTAL_ALIGN, 0);
        Choose(panel, IDC_WMPOS_HORIZONTAL_UNIT, 0);
        TypeInto(panel, IDC_WMPOS_HORIZONTAL, L"1");
        return true;
      },
      Until([&] {
        int onTop = 0, unit = -1, h = -1, v = -1;
        float hv = 0, vv = 0;
        design->GetPosition(1, &onTop, &unit, &h, &hv, &v, &vv);
        return unit == 0 && h == 0 && std::fabs(hv - 72) < 0.01f;
      }),
      [&](HWND d) {
        EXPECT_LE(PreviewAgainstRenderer(dlg.m_preview), 2) << "after the changes too";
        ClickItem(d, IDC_WM_FILE_SOURCE);
        return true;
      },
  };
  auto add = [&steps](std::vector<std::function<bool(HWND)>> more) { steps.insert(steps.end(), more.begin(), more.end()); };
  add(Browse("source.pdf"));
  add({Until([&] { return design->GetSourceType(1) == QNDCORE_DESIGN_PDF; }),
       [&](HWND d) {
         apptest::Pump(100);
         Shot(d, "watermark-dialog-pdf");
         return true;
       }});
  add(Browse("logo.png"));
  add({Until([&] { return design->GetSourceType(1) == QNDCORE_DESIGN_IMAGE; }),
       [&](HWND d) {
         apptest::Pump(100);
         Shot(d, "watermark-dialog-image");
         EXPECT_LE(PreviewAgainstRenderer(dlg.m_preview), 2);
         return true;
       }});
  // A PDF with an open password: asked for once.
  add(Browse("source-locked.pdf"));
  add({[](HWND d) {
         HWND prompt = OtherDialog(d, L"Password");
         if (prompt == nullptr) return false;
         TypeInto(prompt, IDC_PASSWORD_EDIT, L"open");
         ClickItem(prompt, IDOK);
         return true;
       },
       Until([&] { return design->GetFilePassword(1) && std::string(design->GetFilePassword(1)) == "open"; }),
       // Saved as a preset through the name dialog.
       [](HWND d) {
         PostMessageW(d, WM_COMMAND, IDC_WM_SAVE_PRESET, 0);
         return true;
       },
       [](HWND d) {
         HWND name = OtherDialog(d);
         if (name == nullptr || GetDlgItem(name, IDC_SAVEART_NAME) == nullptr) return false;
         TypeInto(name, IDC_SAVEART_NAME, L"Lock/ed");
         return true;
       },
       [](HWND d) {
         HWND name = OtherDialog(d);
         wchar_t typed[64] = {};
         GetDlgItemTextW(name, IDC_SAVEART_NAME, typed, 64);
         if (std::wstring(typed) != L"Locked") return false;  // the slash is refused
         Shot(name, "preset-name-dialog");
         ClickItem(name, IDOK);
         return true;
       },
       Until([] { return GetFileAttributesW(PresetPath(L"Locked")) != INVALID_FILE_ATTRIBUTES; }),
       // Back to nothing, then the preset again: the password comes back without a question.
       [&](HWND d) {
         design->SetSource(1, QNDCORE_DESIGN_IMAGE, nullptr, WData("logo.png").c_str(), nullptr, 0);
         int entry = static_cast<int>(SendDlgItemMessageW(d, IDC_WM_PRESETS, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                          reinterpret_cast<LPARAM>(L"Locked")));
         EXPECT_GT(entry, 0);
         Choose(d, IDC_WM_PRESETS, entry);
         return true;
       },
       Until([&] { return design->GetFilePassword(1) && std::string(design->GetFilePassword(1)) == "open"; }),
       [&](HWND d) {
         EXPECT_EQ(OtherDialog(d, L"Password"), nullptr);
         EXPECT_EQ(std::wstring(design->GetFileName(1)), WData("source-locked.pdf"));
         // The page range options.
         PostMessageW(d, WM_COMMAND, IDC_WM_PAGE_RANGE_OPTIONS, 0);
         return true;
       },
       [](HWND d) {
         HWND range = OtherDialog(d, L"Page Range");
         if (range == nullptr) return false;
         ClickItem(range, IDC_PR_PAGES_FROM);
         return true;
       },
       [](HWND d) {
         HWND range = OtherDialog(d, L"Page Range");
         TypeInto(range, IDC_PR_FROM, L"2");
         return true;
       },
       [](HWND d) {
         HWND range = OtherDialog(d, L"Page Range");
         TypeInto(range, IDC_PR_TO, L"3");
         Choose(range, IDC_PR_SUBSET, 2);  // odd pages only
         return true;
       },
       [](HWND d) {
         HWND range = OtherDialog(d, L"Page Range");
         apptest::Pump(50);
         Shot(range, "page-range-options");
         ClickItem(range, IDOK);
         return true;
       },
       Until([&] {
         int first = 0, last = 0, odd = 0, even = 0;
         design->GetPageRange(1, &first, &last, &odd, &even);
         return first == 1 && last == 2 && odd == 1 && even == 0;
       }),
       [](HWND d) {
         ClickItem(d, IDCANCEL);
         return true;
       }});
  bool done = false;
  EXPECT_EQ(uitest::RunDialog(dlg, steps, &done), IDCANCEL);
  EXPECT_TRUE(done) << "steps left when the dialog ended";
  EXPECT_LE(previewWorst, 2) << "the preview shows the page as our renderer draws it";
  // The preview never changed the document.
  EXPECT_TRUE(Stamped().empty());
  // The preset file (copied where the host's tools reach it): well-formed, its password not in
  // the clear.
  std::string preset = Data("out-Locked.xml");
  ASSERT_TRUE(CopyFileW(PresetPath(L"Locked"), doctest::Wide(preset).c_str(), FALSE));
  doctest::ShellResult lint = doctest::RunHostShell("xmllint --noout " + doctest::Quote(doctest::PosixPath(preset)));
  EXPECT_EQ(lint.status, 0) << lint.output;
  std::string xml = tolmark::test::ReadFile(preset);
  EXPECT_NE(xml.find("<Watermark"), std::string::npos) << xml;
  EXPECT_NE(xml.find("Password=\"dpapi:"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("\"open\""), std::string::npos) << xml;
}

TEST_F(Watermark, TheViewsCommandsStampARangeWithUndoAndTakeItOff) {
  Open("pages.pdf");
  // Add: a text watermark on the even pages from 2 to 4.
  uitest::ModalDriver add({
      [] { return uitest::FindDialog(L"Add Watermark") != nullptr; },
      [] {
        HWND d = uitest::FindDialog(L"Add Watermark");
        TypeInto(d, IDC_WM_TEXT, L"Range");
        return true;
      },
      [] {
        PostMessageW(uitest::FindDialog(L"Add Watermark"), WM_COMMAND, IDC_WM_PAGE_RANGE_OPTIONS, 0);
        return true;
      },
      [] {
        HWND range = uitest::FindDialog(L"Page Range");
        if (range == nullptr) return false;
        ClickItem(range, IDC_PR_PAGES_FROM);
        return true;
      },
      [] {
        HWND range = uitest::FindDialog(L"Page Range");
        TypeInto(range, IDC_PR_FROM, L"2");
        return true;
      },
      [] {
        HWND range = uitest::FindDialog(L"Page Range");
        TypeInto(range, IDC_PR_TO, L"4");
        Choose(range, IDC_PR_SUBSET, 1);  // even pages only
        ClickItem(range, IDOK);
        return true;
      },
      [] {
        if (uitest::FindDialog(L"Page Range") != nullptr) return false;
        ClickItem(uitest::FindDialog(L"Add Watermark"), IDOK);
        return true;
      },
  });
  mdi_->SendMessage(WM_COMMAND, ID_WATERMARK_ADD, 0);
  EXPECT_TRUE(add.Done());
  apptest::Pump(200);
  EXPECT_EQ(Stamped(), std::vector<int>({1, 3}));
  EXPECT_TRUE(doc_->IsModified());
  std::string path = SaveCopy("range");
  EXPECT_TRUE(doctest::QpdfCheck(path));
  for (int p = 1; p <= 4; ++p)
    EXPECT_EQ(PageText(path, p).find("Range") != std::string::npos, p % 2 == 0) << "page " << p;
  mdi_->SendMessage(33070, 0, 2);  // the page box: page 2
  apptest::Pump(500);
  doctest::SaveScreenshot(g_app.m_pMainWnd->m_hWnd, "watermark-view-after-add");

  // One undo step takes the run back, redo brings it again.
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_TRUE(Stamped().empty());
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_REDO, 0);
  EXPECT_EQ(Stamped(), std::vector<int>({1, 3}));

  // Adding again asks whether the existing watermark is to be updated.
  bool asked = false;
  uitest::ModalDriver again({
      [&] {
        HWND question = uitest::FindDialog(L"Watermark");
        if (question == nullptr) return false;
        asked = true;
        Shot(question, "watermark-exist-question");
        ClickItem(question, IDOK);  // "Update Existing"
        return true;
      },
      [] {
        HWND d = uitest::FindDialog(L"Add Watermark");
        if (d == nullptr) return false;
        ClickItem(d, IDOK);
        return true;
      },
  });
  mdi_->SendMessage(WM_COMMAND, ID_WATERMARK_ADD, 0);
  EXPECT_TRUE(again.Done());
  EXPECT_TRUE(asked);
  std::string updated = SaveCopy("updated");
  std::string text = PageText(updated, 2);
  EXPECT_EQ(text.find("Range"), text.rfind("Range")) << "updated, not added twice:\n" << text;

  // Remove takes every watermark off.
  mdi_->SendMessage(WM_COMMAND, ID_WATERMARK_REMOVE, 0);
  apptest::Pump(100);
  EXPECT_TRUE(Stamped().empty());
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_EQ(Stamped(), std::vector<int>({1, 3}));
}

// ---- what needs no window ------------------------------------------------------------------------------

TEST(PageDesignUnits, ConvertBetweenTheListsUnitsAndThePanelsUnits) {
  EXPECT_FLOAT_EQ(ConvertPageDesignUnit(1, kUnitCentimeters, kUnitInches), 2.54f);
  EXPECT_FLOAT_EQ(ConvertPageDesignUnit(2.54f, kUnitInches, kUnitCentimeters), 1);
  EXPECT_FLOAT_EQ(ConvertPageDesignUnit(10, kUnitCentimeters, kUnitMillimeters), 1);
  EXPECT_FLOAT_EQ(ConvertPageDesignUnit(1, kUnitMillimeters, kUnitCentimeters), 10);
  EXPECT_FLOAT_EQ(ConvertPageDesignUnit(-3, kUnitInches, 0), -3) << "an unknown unit converts nothing";
  // A stored 72 points on a page whose unit is 2 points, in each position unit.
  const float shown[6] = {2, 7200, 5.08f, 50.8f, 6, 72};
  for (int unit = 0; unit < 6; ++unit) {
    float value = 72;
    EXPECT_NEAR(PointsToPositionUnit(value, 2, unit), shown[unit], 0.001f) << unit;
    EXPECT_NEAR(PositionUnitToPoints(PointsToPositionUnit(value, 2, unit), 2, unit), value, 0.001f) << unit;
  }
  EXPECT_FLOAT_EQ(PositionUnitToPoints(25, 1, 1), 0.25f) << "percent is a fraction in the core";
}

TEST(PageRangeOptions, SetRangeOpensAsThePartsSay) {
  struct Case {
    int first, last, odd, even;
    int all, from, to, subset;
  } cases[] = {
      {0, 0, 1, 1, 1, 1, 10, 0},  // the first page alone opens as all pages
      {2, 5, 1, 1, 0, 3, 6, 0},
      {-1, -1, 1, 1, 1, 1, 10, 0},
      {2, 5, 0, 1, 0, 3, 6, 1},
      {2, 5, 1, 0, 0, 3, 6, 2},
      {30, 40, 1, 1, 0, 1, 10, 0},  // beyond the document: the whole document as a range
  };
  for (const Case& c : cases) {
    CPagerangeDlg range;
    range.SetPageCount(10);
    range.m_nSubset = 2;
    range.SetRange(c.first, c.last, c.odd, c.even);
    EXPECT_EQ(range.m_bAllPages, c.all) << c.first << ".." << c.last;
    EXPECT_EQ(range.m_nFrom, c.from);
    EXPECT_EQ(range.m_nTo, c.to);
    EXPECT_EQ(range.m_nSubset, c.subset);
  }
  // Neither parity keeps the subset that was there.
  CPagerangeDlg range;
  range.SetPageCount(10);
  range.m_nSubset = 1;
  range.SetRange(2, 5, 0, 0);
  EXPECT_EQ(range.m_nSubset, 1);
}

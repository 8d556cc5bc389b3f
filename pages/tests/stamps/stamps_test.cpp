// The header and footer and background dialogs with real windows in a started application, driven
// through their controls with real mouse and keyboard input: texts typed, macros inserted through
// the format dialog, margins in centimetres, the page range; a background from a preset colour, an
// image and a PDF page, each on its own range. The view's commands stamp the pages; the saved copy
// shows the texts in sequence and the backgrounds where the settings put them (pdftotext,
// pdftoppm), qpdf finds it clean, and undo takes a run back. Presets are saved, read back, replaced
// and deleted. Screenshots of every dialog go to the build tree's screenshots folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "pages/PageDesignPresets.h"
#include "pages/tests/support/DesignTestInput.h"
#include "document/tests/support/DocTestSupport.h"
#include "pages/BackgroundDlg.h"
#include "pages/BatesDlg.h"
#include "pages/BlankPageSettingDlg.h"
#include "ui/AddFilesDlg.h"
#include "classlib/CDocTemplate.h"
#include "pages/HeaderFooterDlg.h"
#include "pages/PageNumberDateSettingDlg.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/ColorPickerDlg.h"
#include "ui/tests/support/UiTestSupport.h"

namespace {

using namespace designtest;

CQuandorApp g_app;

std::string Data(const std::string& name) { return tolmark::test::DataPath("pages_stamps", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

void Shot(HWND window, const std::string& name) { doctest::SaveScreenshot(window, name); }

HWND Dialog(const wchar_t* caption) { return uitest::FindDialog(caption); }

// A step that waits for the dialog of that caption and acts on it.
std::function<bool()> On(const wchar_t* caption, std::function<void(HWND)> act) {
  return [caption, act] {
    HWND d = Dialog(caption);
    if (d == nullptr || !IsWindowEnabled(d)) return false;
    act(d);
    return true;
  };
}

std::function<bool()> When(std::function<bool()> condition) { return condition; }

// The steps numbered, so that a run that stops tells where.
std::vector<std::function<bool()>> Numbered(std::vector<std::function<bool()>> steps, int* reached) {
  std::vector<std::function<bool()>> out;
  for (size_t i = 0; i < steps.size(); ++i) {
    auto step = steps[i];
    out.push_back([step, i, reached] {
      if (!step()) return false;
      *reached = static_cast<int>(i) + 1;
      return true;
    });
  }
  return out;
}

// The name dialog of the presets: the name typed, OK.
std::vector<std::function<bool()>> SavePreset(const wchar_t* owner, int button, const std::wstring& name) {
  return {On(owner, [button](HWND d) { PostMessageW(d, WM_COMMAND, static_cast<WPARAM>(button), 0); }),
          [name] {
            HWND n = uitest::FindDialog(nullptr);
            if (n == nullptr || GetDlgItem(n, IDC_SAVEART_NAME) == nullptr) return false;
            TypeInto(n, IDC_SAVEART_NAME, name);
            return true;
          },
          [name] {
            HWND n = uitest::FindDialog(nullptr);
            if (n == nullptr || GetDlgItem(n, IDC_SAVEART_NAME) == nullptr) return false;
            wchar_t typed[64] = {};
            GetDlgItemTextW(n, IDC_SAVEART_NAME, typed, 64);
            if (name != typed) return false;
            ClickItem(n, IDOK);
            return true;
          }};
}

struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

// Words of a page with their boxes (points from the top left), as pdftotext -bbox finds them.
// A host tool's output; asked again when a run gives nothing (the host shell now and then answers
// empty under load).
std::string HostOutput(const std::string& command) {
  std::string out;
  for (int attempt = 0; attempt < 3 && out.empty(); ++attempt) out = doctest::RunHostShell(command).output;
  return out;
}

std::vector<Word> Words(const std::string& path, int page) {
  std::string html = HostOutput("pdftotext -q -bbox -f " + std::to_string(page) + " -l " +
                                           std::to_string(page) + " " + doctest::Quote(doctest::PosixPath(path)) +
                                           " -");
  std::vector<Word> words;
  size_t at = 0;
  while ((at = html.find("<word ", at)) != std::string::npos) {
    Word w{};
    sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &w.xMin, &w.yMin, &w.xMax,
           &w.yMax);
    size_t open = html.find('>', at) + 1, close = html.find("</word>", open);
    w.text = html.substr(open, close - open);
    words.push_back(w);
    at = close;
  }
  return words;
}

std::string PlainText(const std::string& path, int page) {
  return HostOutput("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                    doctest::Quote(doctest::PosixPath(path)) + " -");
}

const Word* Find(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

std::string Joined(const std::vector<Word>& words) {
  std::string all;
  for (const Word& w : words) all += w.text + " ";
  return all;
}

// The colour of a pixel of a page drawn by pdftoppm at 18 dpi (a quarter of the points), as
// "r g b".
std::string PixelAt(const std::string& path, int page, int x, int y) {
  std::string cmd = "pdftoppm -q -r 18 -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                    doctest::Quote(doctest::PosixPath(path)) +
                    " | " + doctest::kHostPython + " -c \"import sys; d=sys.stdin.buffer.read(); "
                    "parts=d.split(b'\\n', 3); w,h=map(int, parts[1].split()); p=parts[3]; "
                    "i=(" + std::to_string(y) + "*w+" + std::to_string(x) + ")*3; print(p[i], p[i+1], p[i+2])\"";
  std::string out = HostOutput(cmd);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

CString PresetPath(const wchar_t* word, const wchar_t* name) { return PresetFolder(word) + L"\\" + name + L".xml"; }

// The preset copied where the host's tools reach it: well-formed, its text returned.
std::string CheckedPreset(const wchar_t* word, const wchar_t* name, const std::string& copy) {
  std::string path = Data(copy);
  EXPECT_TRUE(CopyFileW(PresetPath(word, name), doctest::Wide(path).c_str(), FALSE));
  doctest::ShellResult lint = doctest::RunHostShell("xmllint --noout " + doctest::Quote(doctest::PosixPath(path)));
  EXPECT_EQ(lint.status, 0) << lint.output;
  return tolmark::test::ReadFile(path);
}

class PageDesignStamps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1100, 900, SWP_NOZORDER);
  }
  void SetUp() override {
    for (const wchar_t* word : {L"HeaderFooter", L"Background", L"BatesNumbering"}) {
      CString folder = PresetFolder(word);
      for (const wchar_t* name : {L"Letter", L"Other", L"Green", L"Numbers"}) DeleteFileW(folder + L"\\" + name + L".xml");
    }
  }
  void TearDown() override { g_app.CloseAllDocuments(FALSE); }

  void Open(const std::string& name) {
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(WData(name).c_str()));
    ASSERT_NE(doc_, nullptr);
    mdi_ = doc_->GetQuandorView();
    ASSERT_NE(mdi_, nullptr);
    apptest::Pump(200);
  }
  std::vector<int> Pages(int kind) {
    std::vector<int> pages;
    IQndCore_PageDesign* design = mdi_->GetPageDesign();
    for (int i = 0; i < doc_->GetPageCount(); ++i) {
      int has = kind == 0   ? design->PageHasBackground(i, 1)
                : kind == 2 ? design->PageHasHeaderFooter(i, 1)
                            : design->PageHasBates(i, 1);
      if (has) pages.push_back(i + 1);
    }
    return pages;
  }
  std::string SaveCopy(const std::string& name) {
    std::string path = Data("out-" + name + ".pdf");
    DeleteFileA(path.c_str());
    IQndCore_Creator* creator = DERIR_NewCreator();
    creator->Attach(doc_->GetCoreDocument(), 0);
    EXPECT_EQ(creator->SaveAs(doctest::Wide(path).c_str(), nullptr, nullptr), 1);
    creator->Release();
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(path, "", &report)) << report;
    return path;
  }

  CQuandorDoc* doc_ = nullptr;
  CQuandorView* mdi_ = nullptr;
};

const wchar_t kHF[] = L"Add Header & Footer";
const wchar_t kBG[] = L"Add Background";
const wchar_t kFormats[] = L"Page number and date setting";

}  // namespace

TEST_F(PageDesignStamps, HeaderAndFooterWithMacrosOnARangeSurviveSaving) {
  Open("pages12.pdf");
  IQndCore_PageDesign* design = mdi_->GetPageDesign();
  ASSERT_NE(design, nullptr);
  auto text = [](const wchar_t* t) { return std::wstring(t ? t : L""); };
  std::vector<std::function<bool()>> steps = {
      On(kHF,
         [&](HWND d) {
           // The test's fixed date instead of today's.
           design->SetDate(2024, 3, 5);
           TypeInto(d, IDC_HF_HEADER_LEFT, L"Confidential");
         }),
      When([&] { return text(design->GetHeaderLeftText(2)) == L"Confidential"; }),
      // The formats: "Page 1 of n" and "yyyy-mm-dd".
      On(kHF, [](HWND d) { ClickItem(d, IDC_HF_FOOTER_CENTER); }),
      When([] { return GetFocus() == GetDlgItem(Dialog(kHF), IDC_HF_FOOTER_CENTER); }),
      On(kHF, [](HWND d) { PostMessageW(d, WM_COMMAND, IDC_HF_MACRO_SETTINGS, 0); }),
      On(kFormats,
         [](HWND f) {
           Choose(f, IDC_PND_PAGE_NUMBER, 4);
           Choose(f, IDC_PND_DATE, 20);
           Shot(f, "page-number-date-dialog");
           ClickItem(f, IDOK);
         }),
      [] { return Dialog(kFormats) == nullptr; },
      // Into the footer's centre (the box that last had the focus): the page number.
      On(kHF, [](HWND d) { ClickItem(d, IDC_HF_INSERT_MACRO); }),
      When([&] { return text(design->GetFooterCenterText(2)) == L"<<Page 1 of n>> "; }),
      // Into the header's right: the date.
      On(kHF,
         [](HWND d) {
           ClickItem(d, IDC_HF_HEADER_RIGHT);
           Choose(d, IDC_HF_MACROS, 1);
         }),
      When([] { return GetFocus() == GetDlgItem(Dialog(kHF), IDC_HF_HEADER_RIGHT); }),
      On(kHF, [](HWND d) { ClickItem(d, IDC_HF_INSERT_MACRO); }),
      When([&] { return text(design->GetHeaderRightText(2)) == L"<<yyyy-mm-dd>> "; }),
      // The left margin in centimetres: 2.54 cm is 72 points.
      On(kHF,
         [](HWND d) {
           Choose(d, IDC_HF_UNITS, 1);
           TypeInto(d, IDC_HF_MARGIN_LEFT, L"2.54");
         }),
      When([&] {
        float l = 0, r = 0, t = 0, b = 0;
        design->GetMargins(2, &l, &r, &t, &b);
        return std::fabs(l - 72) < 0.05f;
      }),
      // Pages 2 to 11.
      On(kHF, [](HWND d) { PostMessageW(d, WM_COMMAND, IDC_HF_PAGE_RANGE, 0); }),
      On(L"Page Range", [](HWND r) { ClickItem(r, IDC_PR_PAGES_FROM); }),
      On(L"Page Range", [](HWND r) { TypeInto(r, IDC_PR_FROM, L"2"); }),
      On(L"Page Range",
         [](HWND r) {
           TypeInto(r, IDC_PR_TO, L"11");
           ClickItem(r, IDOK);
         }),
      When([&] {
        int first = 0, last = 0, odd = 0, even = 0;
        design->GetPageRange(2, &first, &last, &odd, &even);
        return Dialog(L"Page Range") == nullptr && first == 1 && last == 10 && odd == 1 && even == 1;
      }),
  };
  for (auto& s : SavePreset(kHF, IDC_HF_SAVE_PRESET, L"Letter")) steps.push_back(s);
  steps.push_back(When([] { return GetFileAttributesW(PresetPath(L"HeaderFooter", L"Letter")) != INVALID_FILE_ATTRIBUTES; }));
  steps.push_back(On(kHF, [](HWND d) {
    apptest::Pump(100);
    Shot(d, "header-footer-dialog");
    Shot(GetDlgItem(d, IDC_HF_HEADER_PREVIEW), "header-preview");
    Shot(GetDlgItem(d, IDC_HF_FOOTER_PREVIEW), "footer-preview");
    ClickItem(d, IDOK);
  }));
  int reached = 0;
  uitest::ModalDriver driver(Numbered(steps, &reached));
  mdi_->SendMessage(WM_COMMAND, ID_HEADER_FOOTER_ADD, 0);
  EXPECT_TRUE(driver.Done()) << "steps done: " << reached << "; texts: " << doctest::Narrow(text(design->GetHeaderLeftText(2)))
                             << " | " << doctest::Narrow(text(design->GetHeaderRightText(2))) << " | "
                             << doctest::Narrow(text(design->GetFooterCenterText(2)));
  apptest::Pump(200);
  EXPECT_EQ(Pages(2), std::vector<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(doc_->IsModified());

  std::string path = SaveCopy("header-footer");
  for (int p = 1; p <= 12; ++p) {
    std::vector<Word> words = Words(path, p);
    std::string all = Joined(words);
    bool stamped = p >= 2 && p <= 11;
    EXPECT_EQ(Find(words, "Confidential") != nullptr, stamped) << "page " << p << ": " << all;
    if (!stamped) continue;
    std::string number = "Page " + std::to_string(p - 1) + " of 10";
    EXPECT_NE(all.find(number), std::string::npos) << "page " << p << ": " << all;
    EXPECT_NE(all.find("2024-03-05"), std::string::npos) << "page " << p << ": " << all;
    // Where the settings put them: the header's left text from 72 points and in the top strip,
    // the date ending at the right margin (one inch), the page number in the bottom strip.
    if (const Word* w = Find(words, "Confidential")) {
      EXPECT_NEAR(w->xMin, 72, 2) << p;
      EXPECT_LT(w->yMax, 72) << p;
    }
    if (const Word* w = Find(words, "2024-03-05")) {
      EXPECT_LT(w->xMax, 612 - 72 + 2) << p;
      EXPECT_GT(w->xMax, 612 - 72 - 12) << p;
    }
    if (const Word* w = Find(words, "of")) {
      EXPECT_GT(w->yMin, 792 - 72) << p;
    }
  }

  // The preset: well-formed, with the macros as typed.
  std::string xml = CheckedPreset(L"HeaderFooter", L"Letter", "out-Letter.xml");
  EXPECT_NE(xml.find("<HeaderFooter"), std::string::npos) << xml;
  EXPECT_NE(xml.find("unit=\"34062\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Footer_Center=\"&lt;&lt;Page 1 of n>> \""), std::string::npos) << xml;

  // One undo step takes the run back.
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_TRUE(Pages(2).empty());
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_REDO, 0);
  EXPECT_EQ(Pages(2).size(), 10u);
}

TEST_F(PageDesignStamps, HeaderAndFooterPresetsLoadReplaceAndDelete) {
  Open("pages12.pdf");
  IQndCore_PageDesign* design = mdi_->GetPageDesign();
  // A preset in centimetres with a footer-right text, saved by another run of the program.
  CString folder = PresetFolder(L"HeaderFooter");
  SHCreateDirectoryExW(nullptr, folder, nullptr);
  {
    IQndCore_XmlElement* e = DERIR_NewXmlElement("HeaderFooter", "HeaderFooter");
    e->SetAttrInt("FontSize", 14);
    e->SetAttrFloat("margin_top", 1);
    e->SetAttrFloat("margin_bottom", 2);
    e->SetAttrFloat("margin_left", 2.54f);
    e->SetAttrFloat("margin_right", 5.08f);
    e->SetAttrInt("unit", 34062);
    e->SetAttrString("Footer_Right", L"<<1/n>> <<broken");
    e->SetAttrInt("Start", -1);
    e->SetAttrInt("End", -1);
    e->SetAttrInt("Odd", 1);
    e->SetAttrInt("Even", 1);
    ASSERT_TRUE(WritePresetFile(folder + L"\\Other.xml", e));
    e->Release();
  }
  CHeaderFooterDlg dlg(design, 0, 0);
  auto entry = [](HWND d, const wchar_t* name) {
    return static_cast<int>(SendDlgItemMessageW(d, IDC_HF_PRESETS, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(name)));
  };
  std::vector<std::function<bool(HWND)>> steps = {
      [&](HWND d) {
        int other = entry(d, L"Other");
        EXPECT_GT(other, 0);
        Choose(d, IDC_HF_PRESETS, other);
        return true;
      },
      Until([&] {
        const wchar_t* t = design->GetFooterRightText(2);
        return t != nullptr && std::wstring(t) == L"<<1/n>> <<broken";
      }),
      [&](HWND d) {
        float l = 0, r = 0, t = 0, b = 0;
        design->GetMargins(2, &l, &r, &t, &b);
        EXPECT_NEAR(l, 72, 0.05);
        EXPECT_NEAR(r, 144, 0.05);
        EXPECT_EQ(static_cast<int>(SendDlgItemMessageW(d, IDC_HF_UNITS, CB_GETCURSEL, 0, 0)), 1) << "centimetres";
        wchar_t right[64] = {};
        GetDlgItemTextW(d, IDC_HF_FOOTER_RIGHT, right, 64);
        EXPECT_STREQ(right, L"<<1/n>> <<broken");
        GetDlgItemTextW(d, IDC_HF_HEADER_RIGHT, right, 64);
        EXPECT_STREQ(right, L"");
        // "[None specified]": inches, one inch left and right.
        Choose(d, IDC_HF_PRESETS, 0);
        return true;
      },
      [&](HWND d) {
        float l = 0, r = 0, t = 0, b = 0;
        design->GetMargins(2, &l, &r, &t, &b);
        EXPECT_NEAR(l, 72, 0.05);
        EXPECT_NEAR(t, 36, 0.05);
        EXPECT_EQ(static_cast<int>(SendDlgItemMessageW(d, IDC_HF_UNITS, CB_GETCURSEL, 0, 0)), 0);
        TypeInto(d, IDC_HF_MARGIN_LEFT, L"2");
        return true;
      },
      Until([&] {
        float l = 0, r = 0, t = 0, b = 0;
        design->GetMargins(2, &l, &r, &t, &b);
        return std::fabs(l - 144) < 0.05f;
      }),
      [&](HWND d) {
        TypeInto(d, IDC_HF_HEADER_CENTER, L"Replaced");
        return true;
      },
  };
  // Saving under the name of the existing preset asks, and Yes rewrites it.
  steps.push_back([](HWND d) {
    PostMessageW(d, WM_COMMAND, IDC_HF_SAVE_PRESET, 0);
    return true;
  });
  steps.push_back([](HWND d) {
    HWND n = uitest::FindDialog(nullptr, d);
    if (n == nullptr || GetDlgItem(n, IDC_SAVEART_NAME) == nullptr) return false;
    TypeInto(n, IDC_SAVEART_NAME, L"Other");
    return true;
  });
  steps.push_back([](HWND d) {
    HWND n = uitest::FindDialog(nullptr, d);
    if (n == nullptr || GetDlgItem(n, IDC_SAVEART_NAME) == nullptr) return false;
    wchar_t typed[64] = {};
    GetDlgItemTextW(n, IDC_SAVEART_NAME, typed, 64);
    if (std::wstring(typed) != L"Other") return false;
    ClickItem(n, IDOK);
    return true;
  });
  steps.push_back([](HWND d) {
    HWND ask = uitest::FindDialog(nullptr, d);
    if (ask == nullptr || GetDlgItem(ask, IDYES) == nullptr) return false;
    Shot(ask, "preset-replace-question");
    PostMessageW(ask, WM_COMMAND, IDYES, 0);
    return true;
  });
  steps.push_back([](HWND) {
    std::string xml = tolmark::test::ReadFile(doctest::Narrow(std::wstring(PresetPath(L"HeaderFooter", L"Other"))));
    return xml.find("Replaced") != std::string::npos;
  });
  // Delete: asked, the file goes, the settings stay.
  steps.push_back([](HWND d) {
    PostMessageW(d, WM_COMMAND, IDC_HF_DELETE_PRESET, 0);
    return true;
  });
  steps.push_back([](HWND d) {
    HWND ask = uitest::FindDialog(nullptr, d);
    if (ask == nullptr || GetDlgItem(ask, IDYES) == nullptr) return false;
    PostMessageW(ask, WM_COMMAND, IDYES, 0);
    return true;
  });
  steps.push_back(Until([] { return GetFileAttributesW(PresetPath(L"HeaderFooter", L"Other")) == INVALID_FILE_ATTRIBUTES; }));
  steps.push_back([&](HWND d) {
    EXPECT_EQ(entry(d, L"Other"), CB_ERR);
    const wchar_t* t = design->GetHeaderCenterText(2);
    EXPECT_EQ(std::wstring(t ? t : L""), L"Replaced");
    ClickItem(d, IDCANCEL);
    return true;
  });
  bool done = false;
  EXPECT_EQ(uitest::RunDialog(dlg, steps, &done), IDCANCEL);
  EXPECT_TRUE(done);
  EXPECT_TRUE(Pages(2).empty()) << "the previews leave the document as it was";
}

// A first run that stops after Numbered has finished 3 steps leaves reached at 3, which points at
// the fourth step as the one that never succeeded.
TEST_F(PageDesignStamps, BackgroundsFromAColourAnImageAndAPdfPageOnTheirRanges) {
  Open("pages12.pdf");
  IQndCore_PageDesign* design = mdi_->GetPageDesign();
  ASSERT_NE(design, nullptr);

  // A colour: picked in the colour picker (a real click on a cell), on page 1 only.
  COLORREF picked = 0;
  // Until the dialog exists and is enabled the step returns false, so the driver tries it again. A
  // disabled dialog means another modal window is up over it, such as the range dialog, the picker
  // or a question.
  std::vector<std::function<bool()>> colour = {
      On(kBG, [](HWND d) {
        ClickItem(d, IDC_BG_PAGES_FROM);
        TypeInto(d, IDC_BG_FROM, L"1");
      }),
      On(kBG, [](HWND d) { TypeInto(d, IDC_BG_TO, L"1"); }),
      When([&] {
        int first = -2, last = -2, odd = 0, even = 0;
        design->GetPageRange(0, &first, &last, &odd, &even);
        return first == 0 && last == 0;
      }),
      On(kBG, [](HWND d) { PostMessageW(d, WM_COMMAND, IDC_BG_COLOR, 0); }),
      [&] {
        // The step only waits on a condition and acts on nothing. It is named so that lists of
        // steps read as actions and waits.
        HWND picker = uitest::FindDialog(nullptr, Dialog(kBG));
        // Numbered wraps each step. The wrapped step writes its 1-based position to reached only
        // after the step returns true, so after a run that stops, reached counts the steps that
        // finished. reached must outlive the driver that runs the steps.
        CColorPickerDlg* dlg = picker ? dynamic_cast<CColorPickerDlg*>(CWnd::FromHandlePermanent(picker)) : nullptr;
        // The three steps are: the save command is posted, the name is typed into the dialog that
        // has IDC_SAVEART_NAME, and OK is clicked once the box holds the name. Posting lets the
        // step return before the modal name dialog runs. The read-back waits for the real keyboard
        // input to arrive before OK.
        if (dlg == nullptr || !IsWindowVisible(picker)) return false;
        RECT cell = dlg->GetCellRect(40);
        picked = dlg->GetColorAt(40);
        ClickAt(picker, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        return true;
      },
      When([&] { return design->GetColor(0) == static_cast<int>(picked); }),
  };
  for (auto& s : SavePreset(kBG, IDC_BG_SAVE_PRESET, L"Green")) colour.push_back(s);
  colour.push_back(When([] { return GetFileAttributesW(PresetPath(L"Background", L"Green")) != INVALID_FILE_ATTRIBUTES; }));
  colour.push_back(On(kBG, [](HWND d) {
    // Each "<word " tag is read in turn. sscanf takes its four attributes in the order xMin, yMin,
    // xMax, yMax, and the text is what lies between the tag's '>' and "</word>". at moves to the
    // closing tag, so the next search starts after this word.
    apptest::Pump(100);
    Shot(d, "background-dialog-color");
    // Each word is followed by one space. This lets a phrase that pdftotext splits into words,
    // such as "Page 3 of 10", still be found with find.
    Shot(GetDlgItem(d, IDC_BG_PREVIEW), "background-preview");
    ClickItem(d, IDOK);
  }));
  {
    // pdftoppm writes a binary PPM. The script splits off its three header lines (magic, "w h",
    // maxval) and reads three bytes at (y*w+x)*3. For (5, 5) on the 153-pixel-wide letter page
    // that index is (5*153+5)*3 = 2310.
    int reached = 0;
    // The result is stripped of its trailing line ends so it compares equal to a plain "r g b".
    uitest::ModalDriver driver(Numbered(colour, &reached));
    mdi_->SendMessage(WM_COMMAND, ID_BACKGROUND_ADD, 0);
    // A preset path is the kind's preset folder, then the name, then ".xml". SetUp deletes files
    // of this same layout.
    EXPECT_TRUE(driver.Done()) << "steps done: " << reached;
  }
  // The preset is copied into the suite's data folder and checked with xmllint --noout, whose
  // status 0 means well-formed. Its text is read from the copy for the string checks.
  EXPECT_EQ(Pages(0), std::vector<int>({1}));
  EXPECT_EQ(design->GetSourceType(0), QNDCORE_DESIGN_COLOR);

  // An image at half the page's size on pages 3 and 4; an existing background: "Add New".
  auto browse = [](const std::string& file) {
    return std::vector<std::function<bool()>>{
        On(kBG, [](HWND d) { ClickItem(d, IDC_BG_FILE_SOURCE); }),
        // "Browse..." is there once "File:" is chosen.
        [] {
          HWND d = Dialog(kBG);
          if (d == nullptr || !IsWindowEnabled(GetDlgItem(d, IDC_BG_BROWSE))) return false;
          PostMessageW(d, WM_COMMAND, IDC_BG_BROWSE, 0);
          return true;
        },
        [file] {
          HWND open = uitest::FindDialog(nullptr, Dialog(kBG));
          if (open == nullptr || GetDlgItem(open, 0x47C) == nullptr) return false;
          SetDlgItemTextW(open, 0x47C, WData(file).c_str());
          PostMessageW(open, WM_COMMAND, IDOK, 0);
          return true;
        }};
  };
  auto range = [](const wchar_t* from, const wchar_t* to) {
    return std::vector<std::function<bool()>>{
        On(kBG, [from](HWND d) {
          ClickItem(d, IDC_BG_PAGES_FROM);
          TypeInto(d, IDC_BG_FROM, from);
        }),
        On(kBG, [to](HWND d) { TypeInto(d, IDC_BG_TO, to); })};
  };
  std::vector<std::function<bool()>> image = {
      On(L"Background", [](HWND q) {
        Shot(q, "background-exist-question");
        PostMessageW(q, WM_COMMAND, IDCANCEL, 0);  // "Add New"
      })};
  for (auto& s : browse("bg.png")) image.push_back(s);
  // The profile goes before InitInstance, so settings left from earlier runs don't reach this one.
  // The main window is then set to a fixed 1100 x 900.
  image.push_back(When([&] { return design->GetSourceType(0) == QNDCORE_DESIGN_IMAGE; }));
  for (auto& s : range(L"3", L"4")) image.push_back(s);
  image.push_back(On(kBG, [](HWND d) {
    // Each of the three preset folders loses the four names these tests save under. A save then
    // never meets an existing file, and the replace question only comes where a test writes the
    // file itself first (Other.xml).
    if (IsDlgButtonChecked(d, IDC_BG_SCALE_CHECK) != BST_CHECKED) ClickItem(d, IDC_BG_SCALE_CHECK);
    TypeInto(d, IDC_BG_SCALE, L"50");
  }));
  image.push_back(When([&] {
    // kind 0 asks for backgrounds, 2 for headers and footers, and anything else for Bates numbers.
    // Pages come back 1-based while the core's indices are 0-based. So a header on pages 2 to 11
    // reads {2, ..., 11} here, but GetPageRange reports first 1 and last 10.
    float s = 0, r = 0, o = 0;
    design->GetAppearance(0, &s, &r, &o);
    int first = 0, last = 0, odd = 0, even = 0;
    design->GetPageRange(0, &first, &last, &odd, &even);
    // The copy is written through a new creator attached to the core document, so the open
    // document itself stays unsaved. The old copy is deleted first, so a failed save can't leave
    // an earlier run's file to be checked. qpdf must find the copy sound.
    return std::fabs(s + 0.5f) < 0.001f && first == 2 && last == 3;
  }));
  image.push_back(On(kBG, [](HWND d) {
    apptest::Pump(100);
    Shot(d, "background-dialog-image");
    ClickItem(d, IDOK);
  }));
  {
    int reached = 0;
    uitest::ModalDriver driver(Numbered(image, &reached));
    mdi_->SendMessage(WM_COMMAND, ID_BACKGROUND_ADD, 0);
    EXPECT_TRUE(driver.Done()) << "steps done: " << reached;
  }
  // A null text reads as empty, so a position with no text compares equal to L"".
  EXPECT_EQ(Pages(0), std::vector<int>({1, 3, 4}));

  // A PDF page, whole-page size, on pages 6 to 12, even pages only.
  std::vector<std::function<bool()>> pdf = {On(L"Background", [](HWND q) { PostMessageW(q, WM_COMMAND, IDCANCEL, 0); })};
  for (auto& s : browse("bg-source.pdf")) pdf.push_back(s);
  pdf.push_back(When([&] { return design->GetSourceType(0) == QNDCORE_DESIGN_PDF; }));
  for (auto& s : range(L"6", L"12")) pdf.push_back(s);
  pdf.push_back(On(kBG, [](HWND d) {
    // Not ticked: 100 % of the target page.
    if (IsDlgButtonChecked(d, IDC_BG_SCALE_CHECK) == BST_CHECKED) ClickItem(d, IDC_BG_SCALE_CHECK);
    // The date is fixed before any macro is inserted, so the saved pages show "2024-03-05"
    // whatever day the test runs.
    Choose(d, IDC_BG_SUBSET, 1);
  }));
  pdf.push_back(When([&] {
    int first = 0, last = 0, odd = 0, even = 0;
    design->GetPageRange(0, &first, &last, &odd, &even);
    // Indices 4 and 20 are the ones the InsertMacroText table below turns into <<Page 1 of n>> and
    // <<yyyy-mm-dd>>.
    return first == 5 && last == 11 && odd == 0 && even == 1;
  }));
  pdf.push_back(On(kBG, [](HWND d) {
    apptest::Pump(100);
    Shot(d, "background-dialog-pdf");
    ClickItem(d, IDOK);
  }));
  {
    int reached = 0;
    uitest::ModalDriver driver(Numbered(pdf, &reached));
    mdi_->SendMessage(WM_COMMAND, ID_BACKGROUND_ADD, 0);
    EXPECT_TRUE(driver.Done()) << "steps done: " << reached;
  }
  // The click makes the header's right box the one that last had the focus, which is where the
  // insert button puts its text. Item 1 of the macro list is then chosen, and the wait below
  // checks that the date macro is what arrived.
  EXPECT_EQ(Pages(0), std::vector<int>({1, 3, 4, 6, 8, 10, 12}));

  std::string path = SaveCopy("backgrounds");
  // 18 dpi: the letter page is 153 x 198 pixels; (5, 5) is a corner, (76, 99) the middle.
  auto rgb = [](COLORREF c) {
    return std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " + std::to_string(GetBValue(c));
  };
  // The unit is switched before typing, so 2.54 is read as centimetres. 2.54 cm is one inch, and
  // the design holds margins in points: 72.
  EXPECT_EQ(PixelAt(path, 1, 5, 5), rgb(picked)) << "the colour fills page 1";
  // The margin goes through float conversions, hence a tolerance of 0.05 and not an exact 72.
  EXPECT_EQ(PixelAt(path, 2, 5, 5), "255 255 255");
  // The range dialog's boxes take 1-based pages, 2 and 11. The wait below sees them 0-based as 1
  // and 10, with both odd and even pages on.
  EXPECT_EQ(PixelAt(path, 3, 76, 120), "0 0 255") << "the picture in the middle";
  // The preset is saved after every setting is made, so it holds the margins, macros and range.
  // The file's existence is waited for before the final OK.
  EXPECT_EQ(PixelAt(path, 3, 5, 5), "255 255 255") << "at half the page's size";
  // The pump gives the previews time to repaint, so the screenshots show the final texts.
  EXPECT_EQ(PixelAt(path, 6, 5, 99), "255 0 0") << "the PDF page over the page's width";
  // SendMessage returns only after the dialog closes, so every step of the driver runs while this
  // call is still inside it. Done afterwards tells whether they all ran.
  EXPECT_EQ(PixelAt(path, 7, 5, 99), "255 255 255") << "odd pages are left out";
  // The page number counts the pages of the range, not of the document. Page 2 shows "Page 1 of
  // 10" and page 11 shows "Page 10 of 10".
  for (int p = 1; p <= 12; ++p) {
    std::string all = PlainText(path, p);
    // pdftotext measures y down from the top. So xMin near 72 is the one-inch left margin typed in
    // centimetres, and yMax below 72 keeps the word inside the top inch.
    bool pdfPage = p >= 6 && p % 2 == 0;
    // On the 612-point-wide page the date must end inside 2 points past the right margin at 540
    // and within 12 points before it, so it is right-aligned on the margin.
    EXPECT_EQ(all.find("BGSOURCE") != std::string::npos, pdfPage) << "page " << p << ": " << all;
    EXPECT_NE(all.find("Sheet " + std::to_string(p)), std::string::npos) << "page " << p << ": " << all;
  }

  // The colour preset: type 1 with its colour, no file.
  std::string xml = CheckedPreset(L"Background", L"Green", "out-Green.xml");
  // DeleteProfile may have removed the preset folder, so it is made before the file is written.
  EXPECT_NE(xml.find("Type=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("BG_Color=\"" + std::to_string(static_cast<int>(picked)) + "\""), std::string::npos) << xml;
  // The preset is written through the core's XML element, with margins in centimetres (1, 2, 2.54,
  // 5.08) and the same unit value the first test's centimetre preset saved.
  EXPECT_EQ(xml.find("FileName"), std::string::npos) << xml;
}

TEST_F(PageDesignStamps, BatesNumbersInSequenceOnARangeWithPrefixSuffixAndDigits) {
  Open("pages12.pdf");
  IQndCore_PageDesign* design = mdi_->GetPageDesign();
  ASSERT_NE(design, nullptr);
  const wchar_t kBates[] = L"Bates Numbering";
  std::vector<std::function<bool()>> steps = {
      On(kBates, [](HWND d) { TypeInto(d, IDC_BATES_PREFIX, L"ABC-"); }),
      On(kBates, [](HWND d) { TypeInto(d, IDC_BATES_START, L"000099"); }),
      On(kBates, [](HWND d) { TypeInto(d, IDC_BATES_SUFFIX, L"-X"); }),
      When([&] { return design->GetBatesDigits() == 6 && design->GetBatesStart() == 99; }),
      // Only the footer's right position.
      On(kBates,
         [](HWND d) {
           for (int id : {IDC_BATES_HEADER_LEFT, IDC_BATES_HEADER_CENTER, IDC_BATES_HEADER_RIGHT, IDC_BATES_FOOTER_LEFT,
                          IDC_BATES_FOOTER_CENTER})
             ClickItem(d, id);
         }),
      When([&] {
        const wchar_t* right = design->GetFooterRightText(3);
        const wchar_t* left = design->GetHeaderLeftText(3);
        return right != nullptr && std::wstring(right) == L"<<Bates Number#6#99#ABC-#-X>>" &&
               (left == nullptr || *left == 0);
      }),
      // Pages 3 to 10.
      On(kBates,
         [](HWND d) {
           ClickItem(d, IDC_BATES_PAGES_FROM);
           TypeInto(d, IDC_BATES_FROM, L"3");
         }),
      On(kBates, [](HWND d) { TypeInto(d, IDC_BATES_TO, L"10"); }),
      When([&] {
        int first = 0, last = 0, odd = 0, even = 0;
        design->GetPageRange(3, &first, &last, &odd, &even);
        return first == 2 && last == 9 && odd == 1 && even == 1;
      }),
  };
  for (auto& s : SavePreset(kBates, IDC_BATES_SAVE_PRESET, L"Numbers")) steps.push_back(s);
  steps.push_back(
      When([] { return GetFileAttributesW(PresetPath(L"BatesNumbering", L"Numbers")) != INVALID_FILE_ATTRIBUTES; }));
  // The dialog is built straight over the design and run by RunDialog, whose steps get the
  // dialog's handle. Cancel at the end means nothing reaches the pages.
  steps.push_back(On(kBates, [](HWND d) {
    apptest::Pump(100);
    // wParam -1 makes CB_FINDSTRINGEXACT search the whole list. It gives the entry's index, or
    // CB_ERR when the name is absent.
    Shot(d, "bates-dialog");
    Shot(GetDlgItem(d, IDC_BATES_PREVIEW), "bates-preview");
    ClickItem(d, IDOK);
  }));
  {
    uitest::ModalDriver driver(steps);
    mdi_->SendMessage(WM_COMMAND, ID_BATES_ADD, 0);
    EXPECT_TRUE(driver.Done()) << "steps done: " << driver.StepsDone();
  }
  apptest::Pump(200);
  // The step returns false until the loaded preset reaches the design, so it also serves as the
  // wait.
  EXPECT_EQ(Pages(3), std::vector<int>({3, 4, 5, 6, 7, 8, 9, 10}));
  // From centimetres, 2.54 gives 72 points and 5.08 gives 144. Units item 1 is centimetres.
  std::string path = SaveCopy("bates");
  for (int p = 1; p <= 12; ++p) {
    std::vector<Word> words = Words(path, p);
    // With no preset the defaults are inches, 72 points left and 36 points top.
    char number[32];
    snprintf(number, sizeof number, "ABC-%06d-X", 99 + p - 3);  // numbers count the pages of the range
    const Word* w = Find(words, number);
    if (p < 3 || p > 10) {
      // Typed with inches chosen, 2 becomes 144 points, which the next step waits for.
      EXPECT_EQ(Joined(words).find("ABC-"), std::string::npos) << "page " << p << ": " << Joined(words);
      continue;
    }
    // The save command is posted so that the name dialog can run while the driver goes on to its
    // next step.
    ASSERT_NE(w, nullptr) << "page " << p << " wants " << number << ": " << Joined(words);
    // The footer's right corner (no margins).
    EXPECT_GT(w->xMax, 612 - 8) << p;
    // The question is recognised by its Yes button. Yes rewrites the existing Other.xml.
    EXPECT_GT(w->yMin, 792 - 30) << p;
  }
  // The preset folder's own file is read, not a copy. The step returns false until the replaced
  // text has been written.
  std::string xml = CheckedPreset(L"BatesNumbering", L"Numbers", "out-Numbers.xml");
  EXPECT_NE(xml.find("<BatesNumber"), std::string::npos) << xml;
  EXPECT_NE(xml.find("StartAt=\"000099\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("FooterRight=\"1\""), std::string::npos) << xml;
  // Deleting the preset removes the list entry and the file, but the settings already in the
  // dialog, such as the centre header, stay.
  EXPECT_NE(xml.find("HeaderLeft=\"0\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Header_Left"), std::string::npos) << "texts only of positions that are on: " << xml;

  // Opening again reads the format back from the pages' token; undo takes the numbers off.
  std::vector<std::function<bool()>> again = {On(kBates, [](HWND d) {
    wchar_t text[32] = {};
    GetDlgItemTextW(d, IDC_BATES_START, text, 32);
    EXPECT_STREQ(text, L"000099");
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_BATES_FOOTER_RIGHT), BST_CHECKED);
    // The "from" choice is clicked before the boxes are typed into. Pages 1 to 1 read back 0-based
    // as 0 and 0.
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_BATES_HEADER_LEFT), BST_UNCHECKED);
    ClickItem(d, IDCANCEL);
  })};
  {
    uitest::ModalDriver driver(again);
    mdi_->SendMessage(WM_COMMAND, ID_BATES_UPDATE, 0);
    EXPECT_TRUE(driver.Done());
  }
  mdi_->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  EXPECT_TRUE(Pages(3).empty());
}

// The picker is taken as a dialog owned by the background dialog. dynamic_cast makes sure it is
// the picker and not some other window, and the visibility check waits until it is on the screen.
TEST_F(PageDesignStamps, TheAddFilesDialogMakesABlankDocumentOfTheChosenSizeAndCount) {
  CAddFilesDlg files;
  files.m_bShowBlank = TRUE;
  const wchar_t kBlank[] = L"Blank Page Settings";
  // On a busy machine a click can reach a window before it is on the screen, and is lost: each
  // input is sent again when what it leads to has not come after a while.
  DWORD sent = 0;
  auto again = [&sent] { return GetTickCount() - sent > 3000; };
  // The colour of cell 40 is read before the click, so the expected value doesn't rest on the
  // palette's layout.
  std::vector<std::function<bool(HWND)>> steps = {
      [&](HWND d) {
        if (GetForegroundWindow() != d) return false;
        ClickItem(d, IDC_ADD_FILES_BLANK);
        // As with the header and footer, SendMessage returns only once the dialog has closed.
        sent = GetTickCount();
        // Only page 1 has a background so far, and it comes from a colour.
        return true;
      },
      [&](HWND d) {
        // The steps are: "File:" chosen, Browse posted once it is enabled, then the open dialog
        // filled. The open dialog is the window owned by the background dialog with a control of
        // id 0x47C. The test file's full path goes into that control before IDOK is posted.
        HWND b = Dialog(kBlank);
        if (b == nullptr) {
          // The add-files dialog is disabled while the blank-page one is up.
          if (again() && IsWindowEnabled(d)) {
            // A background already exists now, so a question captioned "Background" comes first.
            // Its Cancel answer is "Add New".
            ClickItem(d, IDC_ADD_FILES_BLANK);
            sent = GetTickCount();
          }
          // A click toggles the box, so it is clicked only when the box is not yet ticked.
          return false;
        }
        // The wait expects the first appearance value to read back as -0.5 for the 50 typed. It
        // also expects the range 2..3 (0-based), which is pages 3 and 4.
        Choose(b, IDC_BLANK_SIZE, 5);         // A4
        Choose(b, IDC_BLANK_ORIENTATION, 1);  // landscape
        // Adding new keeps page 1's colour beside the image on pages 3 and 4.
        TypeInto(b, IDC_BLANK_COUNT, L"3");
        // The box is cleared here when ticked, again because a click toggles it.
        sent = GetTickCount();
        return true;
      },
      [&](HWND) {
        // The even pages of 6 to 12 (6, 8, 10, 12) join the earlier 1, 3 and 4.
        HWND b = Dialog(kBlank);
        if (b == nullptr) return false;
        // At 18 dpi the 612 x 792 point page is 153 x 198 pixels. (5, 5) is near the corner: it
        // takes the picked colour on page 1 and stays white on page 2.
        if (GetDlgItemInt(b, IDC_BLANK_COUNT, nullptr, TRUE) != 3) {
          // The half-size picture covers (76, 120) near the middle but not the corner (5, 5).
          if (again()) {
            // (5, 99) lies at the left edge, half-way down. The whole-page PDF covers it on page
            // 6, while odd page 7 stays white.
            TypeInto(b, IDC_BLANK_COUNT, L"3");
            // "BGSOURCE" is on exactly the even pages from 6, and every page still shows its own
            // "Sheet p" text.
            sent = GetTickCount();
          }
          // A colour preset stores Type 1 and the COLORREF as a decimal integer, and holds no file
          // name.
          return false;
        }
        // Each click toggles a position. After these five, only the footer's right stays on, as
        // the wait below checks with an empty header-left text.
        TypeInto(b, IDC_BLANK_TITLE_BOX, L"report.PDF");
        // The footer text is the token <<Bates Number#digits#start#prefix#suffix>> built from what
        // was typed.
        sent = GetTickCount();
        // Pages 3 to 10 read back 0-based as 2..9.
        return true;
      },
      [&](HWND) {
        // The numbers count the pages of the range. Page 3 gets 99 and page 10 gets 106, printed
        // in six digits as ABC-000106-X.
        HWND b = Dialog(kBlank);
        wchar_t title[32] = {};
        GetDlgItemTextW(b, IDC_BLANK_TITLE_BOX, title, 32);
        if (std::wstring(title) != L"report.PDF") {
          // xMax above 604 and yMin above 762 put the number in the page's bottom-right corner,
          // with no margin.
          if (b != nullptr && again()) {
            TypeInto(b, IDC_BLANK_TITLE_BOX, L"report.PDF");
            // The preset keeps the start text as typed, leading zeros included. It holds a flag
            // for each position, and a text only for the positions that are on.
            sent = GetTickCount();
          }
          return false;
        }
        // The only document in the application here is the one this dialog just made, so the walk
        // over the templates below finds exactly it.
        Shot(b, "blank-document-dialog");
        ClickItem(b, IDOK);
        return true;
      },
  };
  // again becomes true 3 seconds after the last input was sent. Each step then sends its input
  // once more.
  bool done = false;
  EXPECT_EQ(uitest::RunDialog(files, steps, &done), IDOK);
  EXPECT_TRUE(done);
  // The click waits until the add-files dialog is in the foreground, so the input reaches it.
  EXPECT_EQ(files.GetFileCount(), 0) << "a blank document instead of files";
  apptest::Pump(300);
  CQuandorDoc* made = nullptr;
  for (POSITION pos = g_app.GetFirstDocTemplatePosition(); pos != nullptr;) {
    CDocTemplate* t = g_app.GetNextDocTemplate(pos);
    // The resend happens only while the add-files dialog is still enabled. Once the blank-page
    // dialog is up, that dialog is disabled, so a second click can't follow one that already
    // worked.
    for (POSITION d = t->GetFirstDocPosition(); d != nullptr;) made = static_cast<CQuandorDoc*>(t->GetNextDoc(d));
  }
  ASSERT_NE(made, nullptr);
  IQndCore_Document* core = made->GetCoreDocument();
  ASSERT_EQ(core->GetPageCount(), 3);
  // GetDlgItemInt reads the count as signed. Until it reads 3, the count is typed again every 3
  // seconds.
  IQndCore_Page* page = core->GetPage(2);
  // The upper-case ".PDF" is expected to be dropped from the title, giving "report", as the
  // BlankDocumentTitle table also shows.
  EXPECT_NEAR(page->GetWidth(), 841.68, 0.01) << "A4 across";
  EXPECT_NEAR(page->GetHeight(), 595.44, 0.01);
  page->Release();
  // A file count of 0 shows the dialog chose a blank document over files.
  EXPECT_STREQ(made->GetTitle().GetString(), L"report");
  EXPECT_TRUE(made->IsModified());
}

// A landscape A4 has its width and height swapped. The size table holds A4 as 59544 by 84168
// hundredths of a point, which makes 841.68 x 595.44 points.
TEST_F(PageDesignStamps, ACustomBlankPageIsGivenInInches) {
  CBlankPageSettingDlg settings;
  std::vector<std::function<bool(HWND)>> steps = {
      [](HWND b) {
        Choose(b, IDC_BLANK_SIZE, 0);
        TypeInto(b, IDC_BLANK_WIDTH, L"20");
        return true;
      },
      [](HWND b) {
        // Item 0 is the table's "Custom" entry, whose sizes are typed in inches.
        TypeInto(b, IDC_BLANK_HEIGHT, L"500");  // beyond the largest page: 200 inches
        return true;
      },
      [](HWND b) {
        wchar_t w[16] = {};
        // The step waits until the width box reads 20 before pressing OK.
        GetDlgItemTextW(b, IDC_BLANK_WIDTH, w, 16);
        if (std::wstring(w) != L"20") return false;
        Shot(b, "blank-document-custom");
        // 20 inches is 1440 points. The 500 typed for the height is held at 200 inches, which is
        // 14400 points.
        ClickItem(b, IDOK);
        return true;
      },
  };
  bool done = false;
  EXPECT_EQ(uitest::RunDialog(settings, steps, &done), IDOK);
  EXPECT_TRUE(done);
  EXPECT_NEAR(settings.m_fWidth, 1440, 0.01);
  EXPECT_NEAR(settings.m_fHeight, 14400, 0.01);
  // With no count or title typed, the defaults are 1 page and "Untitled".
  EXPECT_EQ(settings.m_nPageCount, 1);
  EXPECT_STREQ(settings.m_strTitle.GetString(), L"Untitled");
}

// ---- what needs no window ------------------------------------------------------------------------------

TEST(PageDesignMacros, InsertingAMacroReplacesTheSelectionAndPlacesTheCaret) {
  // The edit is never shown. A hidden window is enough for text and EM_SETSEL / EM_GETSEL.
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE, 0, 0, 200, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  struct Case {
    const wchar_t* text;
    int from, to, index;
    bool date;
    const wchar_t* result;
    int caret;
  } cases[] = {
      {L"", 0, 0, 20, true, L"<<yyyy-mm-dd>> ", 15},
      {L"abc", 1, 2, 4, false, L"a<<Page 1 of n>> c", 17},
      {L"x", 1, 1, 99, true, L"x<<yyyy-mm-dd>> ", 16},   // beyond the table: its last entry
      {L"x", 0, 0, -3, false, L"<<1>> x", 6},             // before it: its first
  };
  for (const Case& c : cases) {
    // The macro replaces the selection and leaves the caret after it. "abc" with 1..2 selected
    // becomes "a" + "<<Page 1 of n>> " (16 characters) + "c", with the caret at 1 + 16 = 17.
    SetWindowTextW(edit, c.text);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.from), static_cast<LPARAM>(c.to));
    InsertMacroText(edit, c.index, c.date);
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_STREQ(text, c.result);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // start equal to end means no selection is left, only a caret.
    EXPECT_EQ(static_cast<int>(start), c.caret);
    EXPECT_EQ(start, end);
  }
  DestroyWindow(edit);
}

TEST(BatesToken, BuildsAndTakesApartAsWritten) {
  struct Case {
    const wchar_t *prefix, *start, *suffix, *token;
    const wchar_t *digits, *first, *parsedPrefix, *parsedSuffix;
  } cases[] = {
      {L"A-", L"0001", L"-Z", L"<<Bates Number#4#1#A-#-Z>>", L"4", L"1", L"A-", L"-Z"},
      {L"A", L"1", L"", L"<<Bates Number#4#1#A>>", L"4", L"1", L"A", L"?"},
      {L"", L"0001", L"", L"<<Bates Number#4#1>>", L"4", L"1", L"?", L"?"},
      {L"", L"000123", L"", L"<<Bates Number#6#123>>", L"6", L"123", L"?", L"?"},
      {L"", L"abc", L"", L"<<Bates Number#4#0>>", L"4", L"0", L"?", L"?"},
      {L"P", L"7", L"x>#", L"<<Bates Number#4#7#P#x>>", L"4", L"7", L"P", L"x"},
  };
  for (const Case& c : cases) {
    // A prefix or suffix is written only when it isn't empty. The digit count is the start text's
    // length but at least 4: "1" gives 4 and "000123" gives 6. A start that doesn't read as a
    // number, such as "abc", gives 0. A suffix holding '>' or '#' is cut at the first of them, so
    // "x>#" becomes "x" and the token still splits.
    CString token = MakeBatesToken(c.prefix, c.start, c.suffix);
    EXPECT_STREQ(token.GetString(), c.token);
    // "?" marks an output that parsing never wrote. A token without a prefix or suffix leaves that
    // value at "?".
    CString digits = L"?", first = L"?", prefix = L"?", suffix = L"?";
    ParseBatesToken(token, &digits, &first, &prefix, &suffix);
    EXPECT_STREQ(digits.GetString(), c.digits) << c.token;
    EXPECT_STREQ(first.GetString(), c.first) << c.token;
    EXPECT_STREQ(prefix.GetString(), c.parsedPrefix) << c.token;
    EXPECT_STREQ(suffix.GetString(), c.parsedSuffix) << c.token;
  }
  CString digits = L"?", first = L"?", prefix = L"?", suffix = L"?";
  // Without the "<<Bates Number" marker, none of the four outputs is written.
  ParseBatesToken(L"12345", &digits, &first, &prefix, &suffix);
  EXPECT_STREQ(digits.GetString(), L"?") << "no marker, nothing parsed";
  // A token with no closing ">>" takes everything after the last '#' as its suffix.
  ParseBatesToken(L"<<Bates Number#4#1#A#tail", &digits, &first, &prefix, &suffix);
  EXPECT_STREQ(suffix.GetString(), L"tail") << "no closing: the rest is the suffix";
}

TEST(BatesToken, StartNumbersAtTheirLimitsNeverWrap) {
  struct Case {
    const wchar_t* text;
    int64_t value;
    int digits;
  } cases[] = {
      {L"0001", 1, 4},
      {L"7", 7, 4},
      {L"0000012", 12, 7},
      {L"-5", -5, 4},
      {L"  +42x", 42, 6},
      {L"", 0, 4},
      {L"9223372036854775807", INT64_MAX, 19},
      {L"9223372036854775808", INT64_MAX, 19},
      {L"99999999999999999999999", INT64_MAX, 23},
      {L"-9223372036854775808", INT64_MIN, 20},
      {L"-99999999999999999999999", INT64_MIN, 24},
  };
  for (const Case& c : cases) {
    // The start number is clamped at the int64 limits instead of wrapping, so any longer run of 9s
    // reads as INT64_MAX.
    EXPECT_EQ(ParseBatesStart(c.text), c.value) << doctest::Narrow(c.text);
    // The digit count is the whole text's length, signs and spaces included ("  +42x" gives 6, the
    // 20-character minimum gives 20), never below 4 and, as the 70-zero case shows, never above
    // 64.
    EXPECT_EQ(BatesDigitsOf(c.text), c.digits) << doctest::Narrow(c.text);
  }
  // A start text of 70 zeros keeps the digit count within what the core takes.
  EXPECT_EQ(BatesDigitsOf(CString(std::wstring(70, L'0').c_str())), 64);
}

TEST(BlankDocument, SizesTitlesAndCustomInches) {
  CArray<BlankPageSize, const BlankPageSize&> sizes;
  // The sizes come in lines of three: a name, then width and height in hundredths of a point
  // (Letter is 61200 by 79200, that is 612 x 792).
  ParseBlankPageSizes(L"Custom\n0\n0\nLetter\n61200\n79200\nBroken\nx\n1\nA4\n59544\n84168\nTail", sizes);
  // "Broken" is left out because its width "x" doesn't read, and "Tail" is left out because it has
  // no numbers. That leaves Custom, Letter and A4.
  ASSERT_EQ(sizes.GetSize(), 3) << "a triple that does not read is left out, a lone name too";
  EXPECT_STREQ(sizes[2].name.GetString(), L"A4");
  EXPECT_EQ(sizes[2].width, 59544);
  struct Case {
    const wchar_t *typed, *title;
  } titles[] = {{L"report.PDF", L"report"}, {L".pdf", L".pdf"}, {L"a.pdf", L"a"}, {L"notes.txt", L"notes.txt"}};
  // ".pdf" is dropped in any case, but only when a name stands before it. A bare ".pdf" stays, and
  // other extensions are kept.
  for (const Case& c : titles) EXPECT_STREQ(BlankDocumentTitle(c.typed).GetString(), c.title);
}

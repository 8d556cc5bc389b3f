// A user's session with the editor, driven the way a user drives it (mouse and keys through the test
// run's X server), each in a maximised and in a restored window: typing into a paragraph goes on
// across Ctrl+S, and after two saves the other document's tab takes its click; a size typed into
// the text panel's size box applies as a chosen one does; Ctrl+A selects the text of the box it is
// typed in (size box, page box, folder box, header and footer boxes); the export's folder box
// refuses a folder that is not there and stays open; Print without a printer says so, and finds a
// printer that came while the program ran; Create From Images asks for its output options, and
// one PDF per picture lands beside each picture.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/IQndEdt_AppServices.h"
#include "app/PageZoomBar.h"
#include "app/tests/support/DialogSteps.h"
#include "app/tests/support/RealWindowTest.h"
#include "document/TextCaret.h"
#include "document/tests/support/PagePoints.h"
#include "editcontent/EditContentModule.h"
#include "editcontent/EditParaTool.h"
#include "panels/RightPanelView.h"
#include "panels/TextFormatView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MyComboBox.h"

namespace {

CQuandorApp g_app;

using namespace realwin;

std::string Data(const std::string& name) { return tolmark::test::DataPath("app_session", name); }

// The first child window of the class under the window, or null.
HWND ChildOfClass(HWND parent, const wchar_t* cls) {
  struct Find {
    const wchar_t* cls;
    HWND found;
  } f = {cls, nullptr};
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        wchar_t c[32] = {};
        GetClassNameW(h, c, 32);
        if (_wcsicmp(c, f->cls) != 0 || !IsWindowVisible(h)) return TRUE;
        f->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// A click into a window of any thread (the centre of its rectangle on the screen).
void ClickWindow(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  xi::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Waits (on a thread of the user's side) until the condition holds.
bool WaitFor(const std::function<bool()>& done) {
  for (DWORD waited = 0; waited < kAnswerMs; waited += 50, Sleep(50))
    if (done()) return true;
  return done();
}

class Session : public RealWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) Maximised();
    ASSERT_EQ(Main()->IsZoomed() != 0, GetParam());
  }
  // A fresh copy of a fixture for this window state, opened.
  CQuandorDoc* OpenCopy(const std::string& fixture, const std::string& name) {
    path_ = Data(std::string(GetParam() ? "max-" : "restored-") + name);
    DeleteFileA(path_.c_str());
    CopyFileA(Data(fixture).c_str(), path_.c_str(), FALSE);
    return OpenPath(path_);
  }
  CEditParaTool* EditTool() {
    auto* module = static_cast<CEditContentModule*>(g_app.FindModule("EditContent"));
    return module ? module->GetEditTool() : nullptr;
  }
  // The content editor made current by the Edit tab's Edit All button.
  void StartEditing() {
    ClickTab(ID_TAB_EDIT);
    ClickWidget(&Pane(), Pane().FindWidget(ID_EDIT_ALL),
                [] { return App().GetCurrentTool() != nullptr && std::string(App().GetCurrentTool()->GetName()) == "EditPara"; });
    ASSERT_STREQ(App().GetCurrentTool()->GetName(), "EditPara");
  }
  // A click into the paragraph's line, then the caret to the line's end.
  void CaretAtLineEnd() {
    const CParaEditState& edit = EditTool()->GetEditState();
    POINT at = viewtest::ScreenPointOfPage(PageView(), 0, 120, 86);
    ASSERT_TRUE(xi::Click(at.x, at.y));
    Answer([&] { return edit.paragraph != nullptr && edit.anchor >= 0; });
    ASSERT_NE(edit.paragraph, nullptr) << "the click placed no caret";
    Keys("End", [&] { return edit.anchor > 0 && edit.anchor == edit.paragraph->GetCharCount() - 1; });
  }
  std::wstring ParagraphText() {
    IQndCore_Paragraph* p = EditTool()->GetEditState().paragraph;
    const wchar_t* text = p != nullptr ? p->GetText(0, p->GetCharCount() - 1) : nullptr;
    return text != nullptr ? text : L"";
  }
  void Type(const std::string& text, const std::function<bool()>& until) {
    ASSERT_TRUE(xi::Type(text));
    Answer(until);
  }
  std::string path_;
};

// ---- typing across saves, and the other tab after two saves --------------------------------------------

TEST_P(Session, TypingGoesOnAcrossCtrlSAndTheOtherTabTakesItsClickAfterTwoSaves) {
  CQuandorDoc* doc = OpenCopy("para.pdf", "typing.pdf");
  ASSERT_NE(doc, nullptr);
  CQuandorDoc* other = OpenPath(Data("other.pdf"));
  ASSERT_NE(other, nullptr);
  ClickInWindow(Tabs()->GetAt(0)->rect, [&] { return Current() == doc; });
  ASSERT_EQ(Current(), doc);
  StartEditing();
  CaretAtLineEnd();
  const CParaEditState& edit = EditTool()->GetEditState();

  auto holds = [&](const wchar_t* text) { return ParagraphText().find(text) != std::wstring::npos; };
  Type(" abc", [&] { return holds(L"here abc"); });
  ASSERT_TRUE(holds(L"here abc")) << doctest::Narrow(ParagraphText());
  Keys("ctrl+s", [&] { return !doc->IsModified(); });
  ASSERT_FALSE(doc->IsModified()) << "Ctrl+S did not save";
  EXPECT_GE(edit.anchor, 0) << "the save took the caret away";
  EXPECT_NE(PageView()->GetCaret(), nullptr);
  Shot(GetParam() ? "session-typing-after-save-maximised" : "session-typing-after-save-restored");
  Type("def", [&] { return holds(L"abcdef"); });
  EXPECT_TRUE(holds(L"abcdef")) << "the words typed after the save were lost: " << doctest::Narrow(ParagraphText());
  Keys("ctrl+s", [&] { return !doc->IsModified(); });
  ASSERT_FALSE(doc->IsModified());
  std::vector<std::string> pages = doctest::PageLines(path_);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Typing goes on here abcdef"), std::string::npos) << pages[0];

  // After the two saves the other tab takes its click, and the first one comes back.
  ClickInWindow(Tabs()->GetAt(1)->rect, [&] { return Current() == other; });
  EXPECT_EQ(Current(), other) << "the other tab did not take the click";
  ClickInWindow(Tabs()->GetAt(0)->rect, [&] { return Current() == doc; });
  EXPECT_EQ(Current(), doc);
  Shot(GetParam() ? "session-typing-back-maximised" : "session-typing-back-restored");
}

// ---- boxes that take typed values ----------------------------------------------------------------------

TEST_P(Session, TheSizeBoxTakesATypedSizeAndCtrlASelectsTheBoxText) {
  CQuandorDoc* doc = OpenCopy("para.pdf", "size.pdf");
  ASSERT_NE(doc, nullptr);
  StartEditing();
  CaretAtLineEnd();
  const CParaEditState& edit = EditTool()->GetEditState();
  Keys("shift+Home", [&] { return edit.end >= 0 && edit.end != edit.anchor; });
  ASSERT_NE(edit.end, edit.anchor) << "no text selected";
  IQndCore_Paragraph* p = edit.paragraph;
  CQndEdt_TextFormatView* panel = Main()->GetCurrentView()->GetShowView()->GetRightPanel()->GetTextFormatView();
  ASSERT_TRUE(panel->IsWindowVisible());
  HWND field = GetWindow(panel->GetSizeList()->m_hWnd, GW_CHILD);
  ASSERT_NE(field, nullptr);
  ClickWindow(field);
  Answer([&] { return GetFocus() == field; });
  ASSERT_EQ(GetFocus(), field);
  Keys("ctrl+a", [&] {
    DWORD from = 0, to = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return from == 0 && to == static_cast<DWORD>(GetWindowTextLengthW(field));
  });
  DWORD from = 1, to = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, static_cast<DWORD>(GetWindowTextLengthW(field))) << "Ctrl+A did not select the size box's text";
  EXPECT_EQ(EditTool()->GetEditState().paragraph, p) << "Ctrl+A in the size box reached the page";
  Type("16", [&] { return doctest::WindowText(field) == L"16"; });
  EXPECT_EQ(doctest::WindowText(field), L"16");
  Keys("Return", [&] { return p->GetFontSizeAt(2) == 16.0f; });
  EXPECT_EQ(p->GetFontSizeAt(2), 16.0f) << "the typed size was not applied";
  EXPECT_EQ(panel->GetCurrentSize(), 16.0f);
  EXPECT_TRUE(doc->IsModified());
}

TEST_P(Session, CtrlAInThePageBoxSelectsItsNumberSoATypedOneReplacesIt) {
  ASSERT_NE(OpenCopy("pages.pdf", "pagebox.pdf"), nullptr);
  CQndEdt_PDFView* view = PageView();
  CPageZoomBar* bar = view->GetPageBar();
  ASSERT_NE(bar, nullptr);
  bar->ShowWindow(SW_SHOW);
  Pump(100);
  HWND box = ChildOfClass(bar->m_hWnd, L"Edit");
  ASSERT_NE(box, nullptr);
  ClickWindow(box);
  Answer([&] { return GetFocus() == box; });
  ASSERT_EQ(GetFocus(), box);
  Keys("ctrl+a");
  Type("3", [&] { return doctest::WindowText(box) == L"3"; });
  EXPECT_EQ(doctest::WindowText(box), L"3") << "Ctrl+A did not select the page box's number";
  Keys("Return", [&] { return view->GetCurrentPageIndex() == 2; });
  EXPECT_EQ(view->GetCurrentPageIndex(), 2);
}

TEST_P(Session, TheHeaderAndFooterTextBoxesTakeCtrlA) {
  ASSERT_NE(OpenCopy("pages.pdf", "header.pdf"), nullptr);
  ClickTab(ID_TAB_EDIT);
  std::wstring typed;
  MenuRun run = ChooseFromMenu([&] { ClickWidget(&Pane(), Pane().FindWidget(12789)); }, 0, [&](HWND d) {
    HWND box = GetDlgItem(d, IDC_HF_HEADER_LEFT);
    ClickWindow(box);
    WaitFor([&] { return dialogsteps::FocusOf(d) == box; });
    xi::Type("abc");
    WaitFor([&] { return doctest::WindowText(box) == L"abc"; });
    xi::Key("ctrl+a");
    xi::Type("xyz");
    WaitFor([&] { return doctest::WindowText(box).find(L"xyz") != std::wstring::npos; });
    typed = doctest::WindowText(box);
    ClickWindow(GetDlgItem(d, IDCANCEL));
  });
  EXPECT_NE(run.caption.find(L"Header"), std::wstring::npos) << doctest::Narrow(run.caption);
  EXPECT_EQ(typed, L"xyz") << "Ctrl+A did not select the header box's text";
}

// ---- the export's folder box ---------------------------------------------------------------------------

TEST_P(Session, TheExportFolderBoxRefusesAFolderThatIsNotThereAndStaysOpen) {
  ASSERT_NE(OpenCopy("pages.pdf", "export.pdf"), nullptr);
  std::string name = GetParam() ? "max-export" : "restored-export";
  std::string folder = Data(name + "-folder");
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string written = folder + "\\" + name + "\\" + name + "_Page4.png";
  DeleteFileA(written.c_str());
  std::string missing = Data(name + "-no-such-folder");
  ClickTab(ID_TAB_CONVERT);
  std::wstring refusal;
  bool stayedOpen = false;
  MenuRun run = ChooseFromMenu([&] { ClickWidget(&Pane(), Pane().FindWidget(12825)); }, 1, [&](HWND d) {
    HWND box = GetDlgItem(d, IDC_SELECT_FOLDER_EDIT);
    auto typeFolder = [&](const std::string& text) {
      ClickWindow(box);
      WaitFor([&] { return dialogsteps::FocusOf(d) == box; });
      xi::Key("ctrl+a");
      xi::Type(text);
      WaitFor([&] { return doctest::Narrow(doctest::WindowText(box)) == text; });
    };
    typeFolder(missing);
    xi::Key("Return");
    HWND message = WaitForDialog([d](HWND h) { return h != d; });
    if (message == nullptr) return;
    refusal = doctest::DialogTexts(message);
    Sleep(200);
    xi::Key("Return");
    WaitFor([&] { return !IsWindowVisible(message) || !IsWindow(message); });
    stayedOpen = IsWindow(d) && IsWindowVisible(d);
    if (!stayedOpen) return;
    typeFolder(folder);
    xi::Key("Return");
    // The export runs and asks whether to open the folder: no.
    HWND done = WaitForDialog([](HWND h) { return doctest::DialogTexts(h).find(L"Finished") != std::wstring::npos; });
    if (done != nullptr) {
      Sleep(200);
      xi::Key("Escape");
    }
  });
  EXPECT_EQ(run.caption, L"Select Folder");
  EXPECT_NE(refusal.find(L"does not exist"), std::wstring::npos) << "no message about the missing folder";
  EXPECT_TRUE(stayedOpen) << "the folder dialog closed on a folder that is not there";
  PumpUntil([&] { return GetFileAttributesA(written.c_str()) != INVALID_FILE_ATTRIBUTES; });
  EXPECT_NE(GetFileAttributesA(written.c_str()), INVALID_FILE_ATTRIBUTES) << "the existing folder was not used";
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- print without a printer, and a printer that comes later -----------------------------------------

// The spooler's printers put aside (the registry key Wine's spooler reads them from), and put back.
class PrintersAside {
 public:
  PrintersAside() {
    HKEY printers = nullptr, backup = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrinters, 0, KEY_ALL_ACCESS, &printers) != ERROR_SUCCESS) return;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kBackup);
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kBackup, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup, nullptr) ==
        ERROR_SUCCESS) {
      saved_ = RegCopyTreeW(printers, nullptr, backup) == ERROR_SUCCESS;
      RegCloseKey(backup);
    }
    if (saved_) {
      wchar_t name[256];
      while (RegEnumKeyW(printers, 0, name, 256) == ERROR_SUCCESS && RegDeleteTreeW(printers, name) == ERROR_SUCCESS) {
      }
    }
    RegCloseKey(printers);
  }
  // The printers are back: for the program, printers added while it runs.
  void PutBack() {
    if (!saved_) return;
    HKEY printers = nullptr, backup = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrinters, 0, KEY_ALL_ACCESS, &printers) == ERROR_SUCCESS &&
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBackup, 0, KEY_ALL_ACCESS, &backup) == ERROR_SUCCESS) {
      RegCopyTreeW(backup, nullptr, printers);
    }
    if (backup != nullptr) RegCloseKey(backup);
    if (printers != nullptr) RegCloseKey(printers);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kBackup);
    saved_ = false;
  }
  ~PrintersAside() { PutBack(); }

 private:
  static constexpr const wchar_t* kPrinters = L"System\\CurrentControlSet\\Control\\Print\\Printers";
  static constexpr const wchar_t* kBackup = L"Software\\Tolmark tests\\Printers put aside";
  bool saved_ = false;
};

TEST_P(Session, PrintWithoutAPrinterSaysSoAndFindsAPrinterAddedWhileTheProgramRuns) {
  ASSERT_NE(OpenCopy("pages.pdf", "print.pdf"), nullptr);
  bool hadPrinters = CPrinterManager::HasPrinters();
  PrintersAside aside;
  ASSERT_FALSE(CPrinterManager::HasPrinters()) << "the printers could not be put aside";
  ClickIntoPages();
  PrintAnswer answer = RunPrint([&] { ClickWidget(&Pane(), Pane().FindWidget(ID_FILE_PRINT)); });
  EXPECT_FALSE(answer.dialog);
  EXPECT_NE(answer.message.find(L"No printer is installed"), std::wstring::npos) << "Print said nothing";
  answer = RunPrint([&] { Keys("ctrl+p"); });
  EXPECT_NE(answer.message.find(L"No printer is installed"), std::wstring::npos) << "Ctrl+P said nothing";
  aside.PutBack();
  if (!hadPrinters) GTEST_SKIP() << "the test prefix lists no printer to bring back";
  answer = RunPrint([&] { ClickWidget(&Pane(), Pane().FindWidget(ID_FILE_PRINT)); });
  EXPECT_TRUE(answer.dialog) << "the printer that came back was not found";
}

// ---- Create From Images --------------------------------------------------------------------------------

TEST_P(Session, CreateFromImagesAsksForTheOutputOptionsAndMakesOnePdfPerPicture) {
  std::string prefix = GetParam() ? "max-" : "restored-";
  std::vector<std::string> pictures = {Data(prefix + "red.png"), Data(prefix + "blue.png")};
  for (size_t i = 0; i < pictures.size(); ++i) {
    CopyFileA(Data(i == 0 ? "red.png" : "blue.png").c_str(), pictures[i].c_str(), FALSE);
    DeleteFileA((pictures[i].substr(0, pictures[i].size() - 4) + ".pdf").c_str());
  }
  std::wstring finished;
  std::atomic<bool> sawOptions{false};
  CSkinWidget* add = Tabs()->GetAddButton();
  ASSERT_NE(add, nullptr);
  MenuRun run = ChooseFromMenu([&] { ClickInWindow(add->GetRect()); }, 3, [&](HWND files) {
    // The pictures go into the list through the file dialog, the way the other file tests fill it.
    doctest::PressButton(files, IDC_ADD_FILES_BROWSE);
    HWND open = dialogsteps::WaitForDialog(files, kAnswerMs);
    if (open == nullptr) return;
    HWND name = doctest::FileNameBox(open);
    std::wstring folder = doctest::Wide(pictures[0].substr(0, pictures[0].rfind('\\')));
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    doctest::PressButton(open, IDOK);
    Sleep(400);
    std::wstring names;
    for (const std::string& picture : pictures) names += L"\"" + doctest::Wide(picture.substr(picture.rfind('\\') + 1)) + L"\" ";
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(names.c_str()));
    doctest::PressButton(open, IDOK);
    WaitFor([&] { return SendMessageW(GetDlgItem(files, IDC_ADD_FILES_LIST), LVM_GETITEMCOUNT, 0, 0) == 2; });
    ClickWindow(GetDlgItem(files, IDOK));
    // The output options, answered by clicks: one PDF per file, beside its picture.
    HWND options = dialogsteps::WaitForDialog(files, kAnswerMs);
    if (options == nullptr || GetDlgItem(options, IDC_CREATE_SINGLE) == nullptr) return;
    sawOptions = true;
    ClickWindow(GetDlgItem(options, IDC_CREATE_SINGLE));
    WaitFor([&] { return dialogsteps::Checked(options, IDC_CREATE_SINGLE); });
    ClickWindow(GetDlgItem(options, IDC_CREATE_SAME_FOLDER));
    WaitFor([&] { return dialogsteps::Checked(options, IDC_CREATE_SAME_FOLDER); });
    tolmark::test::SaveScreenshot(options, GetParam() ? "session-output-options-maximised" : "session-output-options-restored");
    ClickWindow(GetDlgItem(options, IDOK));
    HWND message = dialogsteps::WaitForDialog(options, kAnswerMs);
    if (message == nullptr) return;
    finished = doctest::DialogTexts(message);
    Sleep(200);
    xi::Key("Return");
  });
  EXPECT_EQ(run.ids.size() > 3 ? run.ids[3] : 0u, static_cast<UINT>(ID_CREATE_FROM_IMAGES));
  EXPECT_TRUE(sawOptions) << "Create From Images did not ask for the output options";
  EXPECT_NE(finished.find(L"Creating Finished"), std::wstring::npos);
  for (const std::string& picture : pictures) {
    std::string pdf = picture.substr(0, picture.size() - 4) + ".pdf";
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(pdf, "", &report)) << pdf << ": " << report;
  }
  EXPECT_EQ(Tabs()->GetCount(), 0) << "one PDF per picture opens no merged document";
}

INSTANTIATE_TEST_SUITE_P(Window, Session, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Maximised" : "Restored"; });

}  // namespace

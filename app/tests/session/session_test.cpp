// A user's session with the editor, driven the way a user drives it (mouse and keys through the test
// run's X server), each in a maximised and in a restored window: typing into a paragraph goes on
// across Ctrl+S, and after two saves the other document's tab takes its click; a size typed into
// the text panel's size box applies as a chosen one does; Ctrl+A selects the text of the box it is
// typed in (size box, page box, folder box, header and footer boxes); the export's folder box
// refuses a folder that is not there and stays open; Print without a printer says so, and finds a
// printer that came while the program ran; the keys go on reaching the program after each of its
// message boxes closes, also when Wine's desktop window took the activation meanwhile; printing to
// a printer removed while the program runs names it and says what to do; Create From Images asks
// for its output options, whose texts all fit, and one PDF per picture lands beside each picture,
// a JPEG photo keeping its own data; the class library's customisation dialog (the frame's menus
// by category, menu options) and window dialog (activate, save, close).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/IQndEdt_AppServices.h"
#include "app/PageZoomBar.h"
#include "app/tests/support/DialogSteps.h"
#include "app/tests/support/RealWindowTest.h"
#include "classlib/CMFCPopupMenu.h"
#include "classlib/CMFCToolBarsCustomizeDialog.h"
#include "classlib/CMFCWindowsManagerDialog.h"
#include "document/TextCaret.h"
#include "document/tests/support/PagePoints.h"
#include "document/tests/support/ViewTestSupport.h"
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

struct ChildSearch {
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK FindVisibleChildOfClass(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<ChildSearch*>(lp);
  wchar_t c[32] = {};
  GetClassNameW(h, c, 32);
  if (_wcsicmp(c, f->cls) != 0 || !IsWindowVisible(h)) return TRUE;
  f->found = h;
  return FALSE;
}

// The first child window of the class under the window, or null.
HWND ChildOfClass(HWND parent, const wchar_t* cls) {
  ChildSearch f = {cls, nullptr};
  EnumChildWindows(parent, &FindVisibleChildOfClass, reinterpret_cast<LPARAM>(&f));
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

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a window of this program (the frame, a dialog) has the keyboard: keys typed now reach it.
bool ProgramTakesKeys() {
  HWND front = GetForegroundWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(front, &process);
  return front != nullptr && process == GetCurrentProcessId() && TakesKeys(front);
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
    WaitUntilTakesKeys(message);
    xi::Key("Return");
    WaitFor([&] { return !IsWindowVisible(message) || !IsWindow(message); });
    stayedOpen = IsWindow(d) && IsWindowVisible(d);
    if (!stayedOpen) return;
    typeFolder(folder);
    xi::Key("Return");
    // The export runs and asks whether to open the folder: no.
    HWND done = WaitForDialog([](HWND h) { return doctest::DialogTexts(h).find(L"Finished") != std::wstring::npos; });
    if (done != nullptr) {
      WaitUntilTakesKeys(done);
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

// When a message box of the program closes, the activation goes back to its owner: without a
// window manager Wine may hand it to its desktop window as the box goes, and the keys typed next
// (Ctrl+P) then reach no window. First the box closed by Enter, time after time; then with the
// desktop window made active while the box is up, as Wine leaves it.
TEST_P(Session, TheKeysReachTheProgramAfterEachOfItsMessageBoxesCloses) {
  ASSERT_NE(OpenCopy("pages.pdf", "boxes.pdf"), nullptr);
  PrintersAside aside;
  ASSERT_FALSE(CPrinterManager::HasPrinters()) << "the printers could not be put aside";
  ClickIntoPages();
  const int kCloses = 12;
  for (int i = 0; i < kCloses; ++i) {
    SCOPED_TRACE("close " + std::to_string(i + 1));
    PrintAnswer answer = RunPrint([&] { Keys("ctrl+p"); });
    ASSERT_NE(answer.message.find(L"No printer is installed"), std::wstring::npos) << "Ctrl+P said nothing";
    PumpUntil(&ProgramTakesKeys, 5000);
    ASSERT_TRUE(ProgramTakesKeys()) << "after the message box closed no window of the program has the keyboard";
    EXPECT_EQ(GetForegroundWindow(), Main()->m_hWnd);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("desktop active, close " + std::to_string(i + 1));
    std::wstring said;
    std::atomic<bool> done{false};
    std::thread user([&] {
      HWND box = WaitForDialog([](HWND h) { return GetDlgItem(h, IDOK) != nullptr; });
      if (box != nullptr) {
        said = doctest::DialogTexts(box);
        WaitUntilTakesKeys(box);
        // Wine's desktop window takes the activation; the box then closes under it.
        SetForegroundWindow(GetDesktopWindow());
        WaitFor([] { return GetForegroundWindow() == GetDesktopWindow(); });
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); });
      }
      done = true;
    });
    ClickWidget(&Pane(), Pane().FindWidget(ID_FILE_PRINT));
    PumpUntil([&] { return done.load(); });
    user.join();
    ASSERT_NE(said.find(L"No printer is installed"), std::wstring::npos) << "Print said nothing";
    PumpUntil(&ProgramTakesKeys, 5000);
    EXPECT_TRUE(ProgramTakesKeys()) << "the desktop window kept the activation";
    PrintAnswer answer = RunPrint([&] { Keys("ctrl+p"); });
    EXPECT_NE(answer.message.find(L"No printer is installed"), std::wstring::npos) << "Ctrl+P reached nothing";
  }
  Shot(GetParam() ? "session-keys-after-boxes-maximised" : "session-keys-after-boxes-restored");
}

// A printer removed (its CUPS queue deleted) while the Print dialog shows it: Print ends in a
// message that names the printer and says what to do, instead of the spooler's "Invalid handle.".
TEST_P(Session, PrintingToAPrinterRemovedWhileTheProgramRunsNamesItAndSaysWhatToDo) {
  std::istringstream queue(tolmark::test::ReadFile(Data("gone\\printer.txt")));
  std::string name, spool;
  std::getline(queue, name);
  std::getline(queue, spool);
  ASSERT_FALSE(name.empty()) << "no printer to take away (print-queue.sh)";
  // The second window state's run finds the queue gone already; Wine still lists the printer.
  std::wstring printer = doctest::Wide(name);
  CStringArray listed;
  CPrinterManager printers;
  printers.RefreshPrinters();
  printers.GetPrinterNames(listed);
  bool found = false;
  for (INT_PTR i = 0; i < listed.GetSize(); ++i) found = found || printer == static_cast<LPCWSTR>(listed[i]);
  ASSERT_TRUE(found) << "Wine does not list the printer " << name;
  wchar_t before[512] = {};
  DWORD size = 512;
  GetDefaultPrinterW(before, &size);
  ASSERT_TRUE(SetDefaultPrinterW(printer.c_str()));
  ASSERT_NE(OpenCopy("pages.pdf", "gone.pdf"), nullptr);
  ClickIntoPages();

  std::wstring chosen, said;
  std::atomic<bool> done{false};
  std::thread user([&] {
    HWND dialog = WaitForDialog([](HWND h) { return doctest::WindowText(h) == L"Print"; });
    if (dialog != nullptr) {
      chosen = doctest::WindowText(GetDlgItem(dialog, IDC_PRINT_PRINTER));
      doctest::RunHostShell("lpadmin -x " + doctest::Quote(name));
      ClickWindow(GetDlgItem(dialog, IDOK));
      HWND box = WaitForDialog([dialog](HWND h) {
        return h != dialog && GetDlgItem(h, IDOK) != nullptr && doctest::WindowText(h) != L"Print";
      }, 60000);
      if (box != nullptr) {
        said = doctest::DialogTexts(box);
        tolmark::test::SaveScreenshot(box, GetParam() ? "session-printer-gone-maximised" : "session-printer-gone-restored");
        WaitUntilTakesKeys(box);
        xi::Key("Return");
        WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); });
      }
    }
    done = true;
  });
  Keys("ctrl+p");
  PumpUntil([&] { return done.load(); }, 120000);
  user.join();
  SetDefaultPrinterW(before[0] != 0 ? before : nullptr);
  // The queue comes back under the same name for the programs that start later: Wine lists the
  // printers CUPS has when a program starts, and a later shard of this program would find none
  // (print-queue.sh names it after the folder it was made for, the folder of its file).
  const char* source = std::getenv("TOLMARK_SOURCE_DIR");
  if (source != nullptr && spool.rfind('/') != std::string::npos)
    doctest::RunHostShell(doctest::Quote(std::string(source) + "/print/tests/support/print-queue.sh") + " " +
                          doctest::Quote(spool.substr(0, spool.rfind('/'))));
  EXPECT_EQ(chosen, printer) << "the Print dialog did not offer the printer";
  EXPECT_NE(said.find(L"\"" + printer + L"\""), std::wstring::npos) << "the message does not name the printer: "
                                                                    << doctest::Narrow(said);
  EXPECT_NE(said.find(L"Choose another printer, or add this one again"), std::wstring::npos)
      << "the message does not say what to do: " << doctest::Narrow(said);
  PumpUntil(&ProgramTakesKeys, 5000);
  EXPECT_TRUE(ProgramTakesKeys()) << "the program lost the keyboard after the message";
}

// ---- Create From Images --------------------------------------------------------------------------------

// The texts of a dialog's buttons (check boxes and radio buttons after their box) and static
// texts that are wider, in the control's own font, than the room the control gives them.
std::vector<std::wstring> CutTexts(HWND dialog) {
  std::vector<std::wstring> cut;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    LONG style = GetWindowLongW(c, GWL_STYLE);
    bool button = _wcsicmp(cls, L"Button") == 0, label = _wcsicmp(cls, L"Static") == 0;
    LONG type = style & BS_TYPEMASK;
    if ((!button && !label) || (button && type == BS_GROUPBOX) || (label && (style & SS_TYPEMASK) > SS_RIGHT)) continue;
    std::wstring text = doctest::WindowText(c);
    text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
    if (text.empty()) continue;
    RECT room;
    GetClientRect(c, &room);
    HDC dc = GetDC(c);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    // A check box or radio button draws its box (about a line high) and a gap before the text.
    bool boxed = button && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                            type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE);
    int width = room.right - (boxed ? extent.cy + 6 : 0);
    if (extent.cx > width) cut.push_back(text + L" (" + std::to_wstring(extent.cx) + L" > " + std::to_wstring(width) + L")");
  }
  return cut;
}

// Check boxes and radio buttons drawn greyed whose text shows cut on the screen. A greyed text is
// drawn without smoothing: the columns its ink takes on the screen after the box are held against
// those of the same text drawn whole, unsmoothed, in the control's font.
std::vector<std::wstring> GreyedTextsCut(HWND dialog) {
  std::vector<std::wstring> cut;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(c, cls, 32);
    LONG type = GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK;
    bool boxed = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (_wcsicmp(cls, L"Button") != 0 || !boxed || IsWindowEnabled(c)) continue;
    std::wstring text = doctest::WindowText(c);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\u00a0')) text.pop_back();
    // The screen: ink columns are those with a pixel unlike the background at the right end.
    viewtest::Shot screen = viewtest::ScreenOf(c);
    if (screen.width < 2 || screen.height < 2) continue;
    const uint8_t* paper = screen.At(screen.width - 1, screen.height / 2);
    std::vector<bool> inked(static_cast<size_t>(screen.width), false);
    for (int x = 0; x < screen.width; ++x)
      for (int y = 0; y < screen.height; ++y)
        for (int k = 0; k < 3; ++k) inked[x] = inked[x] || std::abs(screen.At(x, y)[k] - paper[k]) > 8;
    int x = 0;
    while (x < screen.width && !inked[x]) ++x;  // before the box
    while (x < screen.width && inked[x]) ++x;   // the box
    while (x < screen.width && !inked[x]) ++x;  // the gap
    int first = x, last = -1;
    for (; x < screen.width; ++x)
      if (inked[x]) last = x;
    int shown = last >= first ? last - first + 1 : 0;
    // The same text drawn whole into a monochrome picture.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(1000, 60, 1, 1, nullptr);
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0)));
    RECT all = {0, 0, 1000, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTextW(dc, text.c_str(), -1, &all, DT_SINGLELINE | DT_LEFT | DT_TOP);
    int left = -1, right = -1;
    for (int px = 0; px < 1000; ++px)
      for (int py = 0; py < 60 && (left < 0 || right < px); ++py)
        if (GetPixel(dc, px, py) == RGB(0, 0, 0)) {
          if (left < 0) left = px;
          right = px;
        }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
    int whole = right >= left && left >= 0 ? right - left + 1 : 0;
    if (shown < whole - 1) cut.push_back(text + L" (" + std::to_wstring(shown) + L" of " + std::to_wstring(whole) + L" columns)");
  }
  return cut;
}

TEST_P(Session, CreateFromImagesAsksForTheOutputOptionsAndMakesOnePdfPerPicture) {
  std::string prefix = GetParam() ? "max-" : "restored-";
  const char* sources[] = {"red.png", "blue.png", "photo.jpg"};
  std::vector<std::string> pictures;
  for (const char* source : sources) {
    pictures.push_back(Data(prefix + source));
    CopyFileA(Data(source).c_str(), pictures.back().c_str(), FALSE);
    DeleteFileA((pictures.back().substr(0, pictures.back().size() - 4) + ".pdf").c_str());
  }
  std::vector<std::wstring> cutAtStart, cutForSingle, greyedCutAtStart, greyedCutForSingle;
  // The add button shows beside a document's tab.
  ASSERT_NE(OpenPath(Data("other.pdf")), nullptr);
  std::wstring finished;
  std::atomic<bool> sawOptions{false};
  CSkinWidget* add = Tabs()->GetAddButton();
  ASSERT_NE(add, nullptr);
  MenuRun run = ChooseFromMenu([&] { ClickInWindow(LaidOut(add)); }, 3, [&](HWND files) {
    // The pictures go into the list through the file dialog, the way the other file tests fill it.
    doctest::PressButton(files, IDC_ADD_FILES_BROWSE);
    HWND open = dialogsteps::WaitForDialog(files, kAnswerMs);
    if (open == nullptr) return;
    HWND name = doctest::FileNameBox(open);
    dialogsteps::EnterFolder(open, name, doctest::Wide(pictures[0].substr(0, pictures[0].rfind('\\'))));
    std::wstring names;
    for (const std::string& picture : pictures) names += L"\"" + doctest::Wide(picture.substr(picture.rfind('\\') + 1)) + L"\" ";
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(names.c_str()));
    doctest::PressButton(open, IDOK);
    WaitFor([&] { return SendMessageW(GetDlgItem(files, IDC_ADD_FILES_LIST), LVM_GETITEMCOUNT, 0, 0) == 3; });
    ClickWindow(GetDlgItem(files, IDOK));
    // The output options, answered by clicks: one PDF per file, beside its picture. Every text
    // fits its control, the greyed ones at the start as well.
    HWND options = dialogsteps::WaitForDialog(files, kAnswerMs);
    if (options == nullptr || GetDlgItem(options, IDC_CREATE_SINGLE) == nullptr) return;
    sawOptions = true;
    cutAtStart = CutTexts(options);
    WaitUntilTakesKeys(options);
    // A dialog not painted yet shows no text: read again until the texts show, or the time is up.
    WaitFor([&] { return GreyedTextsCut(options).empty(); });
    greyedCutAtStart = GreyedTextsCut(options);
    tolmark::test::SaveScreenshot(options, GetParam() ? "session-output-options-start-maximised" : "session-output-options-start-restored");
    ClickWindow(GetDlgItem(options, IDC_CREATE_SINGLE));
    WaitFor([&] { return dialogsteps::Checked(options, IDC_CREATE_SINGLE); });
    ClickWindow(GetDlgItem(options, IDC_CREATE_SAME_FOLDER));
    WaitFor([&] { return dialogsteps::Checked(options, IDC_CREATE_SAME_FOLDER); });
    cutForSingle = CutTexts(options);
    greyedCutForSingle = GreyedTextsCut(options);
    tolmark::test::SaveScreenshot(options, GetParam() ? "session-output-options-maximised" : "session-output-options-restored");
    ClickWindow(GetDlgItem(options, IDOK));
    HWND message = dialogsteps::WaitForDialog(options, kAnswerMs);
    if (message == nullptr) return;
    finished = doctest::DialogTexts(message);
    WaitUntilTakesKeys(message);
    xi::Key("Return");
  });
  EXPECT_EQ(run.ids.size() > 3 ? run.ids[3] : 0u, static_cast<UINT>(ID_CREATE_FROM_IMAGES));
  EXPECT_TRUE(sawOptions) << "Create From Images did not ask for the output options";
  EXPECT_NE(finished.find(L"Creating Finished"), std::wstring::npos);
  for (const std::wstring& text : cutAtStart) ADD_FAILURE() << "cut at the start: " << doctest::Narrow(text);
  for (const std::wstring& text : cutForSingle) ADD_FAILURE() << "cut for single PDFs: " << doctest::Narrow(text);
  for (const std::wstring& text : greyedCutAtStart) ADD_FAILURE() << "greyed and cut at the start: " << doctest::Narrow(text);
  for (const std::wstring& text : greyedCutForSingle)
    ADD_FAILURE() << "greyed and cut for single PDFs: " << doctest::Narrow(text);
  for (const std::string& picture : pictures) {
    std::string pdf = picture.substr(0, picture.size() - 4) + ".pdf";
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(pdf, "", &report)) << pdf << ": " << report;
  }
  // The photo's PDF holds the JPEG file as it is (DCTDecode), at about the file's size.
  std::string jpeg = FileBytes(pictures[2]), pdf = FileBytes(pictures[2].substr(0, pictures[2].size() - 4) + ".pdf");
  ASSERT_GT(jpeg.size(), 50000u);
  EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);
  EXPECT_NE(pdf.find(jpeg), std::string::npos) << "the JPEG's data is not in the PDF as it is";
  EXPECT_LE(pdf.size(), jpeg.size() + 4096) << "a " << jpeg.size() << " byte JPEG became a " << pdf.size() << " byte PDF";
  EXPECT_EQ(Tabs()->GetCount(), 1) << "one PDF per picture opens no merged document";
}

// ---- the class library's customisation and window dialogs ----------------------------------------------

// A click on the first row holding the text (from the user's side), until it alone is selected.
bool ChooseRow(HWND list, const wchar_t* fragment) {
  std::vector<std::wstring> texts = ListTexts(list);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].find(fragment) == std::wstring::npos) continue;
    POINT at = ListRow(list, static_cast<int>(i));
    xi::Click(at.x, at.y);
    return WaitFor([&] {
      return SendMessageW(list, LB_GETSEL, i, 0) > 0 && SendMessageW(list, LB_GETSELCOUNT, 0, 0) == 1;
    });
  }
  return false;
}

TEST_P(Session, TheCustomisationDialogShowsTheFramesMenusAndItsOptionsShapeTheMenus) {
  CMFCPopupMenu::EnableMenuShadows(TRUE);
  Main()->PostMessage(WM_COMMAND, ID_TOOLBAR_CUSTOMIZE);
  HWND dialog = nullptr;
  PumpUntil([&] { return (dialog = VisibleWindowOfClass(L"#32770")) != nullptr && doctest::WindowText(dialog) == L"Customize"; });
  ASSERT_NE(dialog, nullptr) << "command 126 opened no customisation dialog";
  EXPECT_TRUE(IsWindowEnabled(Main()->m_hWnd)) << "the dialog is not modeless";
  EXPECT_EQ(GetDlgItem(dialog, IDHELP), nullptr) << "a Help button despite the flags";
  Shot(GetParam() ? "session-customize-maximised" : "session-customize-restored");

  // Commands: the categories are the frame's menus; a click on one lists its commands.
  HWND categories = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kCategories);
  HWND commands = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kCommands);
  for (const wchar_t* name : {L"MainMenu", L"NewFileBtn", L"TabMenu", L"ToImages", L"All Commands"})
    EXPECT_GE(RowOf(categories, name), 0) << doctest::Narrow(name);
  POINT tabMenu = ListRow(categories, RowOf(categories, L"TabMenu"));
  ASSERT_TRUE(xi::Click(tabMenu.x, tabMenu.y));
  Answer([&] { return RowOf(commands, L"Close this tab") >= 0; });
  EXPECT_EQ(ListTexts(commands), (std::vector<std::wstring>{L"Close this tab", L"Print...", L"Print all", L"Properties..."}));

  // Options: menu shadows off and no menu animation, by clicks.
  HWND tabs = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kTabs);
  RECT options = {};
  int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&options));
  MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&options), 2);
  HWND shadows = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kMenuShadows);
  ASSERT_TRUE(xi::Click((options.left + options.right) / 2, (options.top + options.bottom) / 2));
  Answer([&] { return IsWindowVisible(shadows) != 0; });
  ASSERT_TRUE(IsWindowVisible(shadows)) << "no Options page";
  ClickClient(shadows, {8, 6}, [] { return !CMFCPopupMenu::AreMenuShadowsEnabled(); });
  EXPECT_FALSE(CMFCPopupMenu::AreMenuShadowsEnabled());
  HWND animations = GetDlgItem(dialog, CMFCToolBarsCustomizeDialog::kAnimations);
  RECT box;
  GetWindowRect(animations, &box);
  ASSERT_TRUE(xi::Click((box.left + box.right) / 2, (box.top + box.bottom) / 2));
  Pump(300);
  Keys("Home Return", [] { return CMFCPopupMenu::GetAnimationType() == CMFCPopupMenu::NO_ANIMATION; });
  EXPECT_EQ(CMFCPopupMenu::GetAnimationType(), CMFCPopupMenu::NO_ANIMATION);
  ClickClient(GetDlgItem(dialog, IDCANCEL), {10, 6}, [&] { return !IsWindow(dialog); });
  EXPECT_FALSE(IsWindow(dialog)) << "Close did not close the dialog";

  // The settings button's menu opens without a shadow now.
  std::atomic<ULONG_PTR> style{0};
  std::thread user([&] {
    HWND menu = nullptr;
    WaitFor([&] { return (menu = VisibleWindowOfClass(L"#32768")) != nullptr; });
    if (menu != nullptr) style = GetClassLongPtrW(menu, GCL_STYLE) | 1;  // 1: seen
    Sleep(200);
    xi::Key("Escape");
  });
  ClickInWindow(Main()->FindCaptionWidget(ID_CAPTION_SETTINGS)->GetRect(), [&] { return style != 0; });
  user.join();
  PumpUntil([] { return VisibleWindowOfClass(L"#32768") == nullptr; });
  ASSERT_NE(style.load(), 0u) << "the settings menu did not open";
  EXPECT_EQ(style & CS_DROPSHADOW, 0u) << "the menu has its shadow though shadows are off";
  CMFCPopupMenu::EnableMenuShadows(TRUE);
  CMFCPopupMenu::SetAnimationType(CMFCPopupMenu::SYSTEM_DEFAULT_ANIMATION);
}

TEST_P(Session, TheWindowDialogActivatesSavesAndClosesDocumentWindows) {
  CQuandorDoc* first = OpenCopy("pages.pdf", "windows-first.pdf");
  std::string firstPath = path_;
  CQuandorDoc* second = OpenCopy("para.pdf", "windows-second.pdf");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->SetModified(1);
  ASSERT_EQ(Current(), second);
  std::vector<std::wstring> listed;
  std::atomic<bool> savedFirst{false};
  std::atomic<bool> done{false};
  std::thread user([&] {
    HWND d = WaitForDialog([](HWND h) { return doctest::WindowText(h) == L"Windows"; });
    if (d != nullptr) {
      HWND list = GetDlgItem(d, CMFCWindowsManagerDialog::kWindows);
      listed = ListTexts(list);
      if (ChooseRow(list, L"windows-first")) {
        ClickWindow(GetDlgItem(d, CMFCWindowsManagerDialog::kSave));
        savedFirst = WaitFor([&] { return !first->IsModified(); });
        ClickWindow(GetDlgItem(d, CMFCWindowsManagerDialog::kActivate));
        WaitFor([&] { return !IsWindow(d) || !IsWindowVisible(d); });
      }
    }
    done = true;
  });
  Main()->PostMessage(WM_COMMAND, ID_WINDOW_MANAGER);
  PumpUntil([&] { return done.load(); }, 120000);
  user.join();
  ASSERT_EQ(listed.size(), 2u) << "the dialog did not list the two document windows";
  EXPECT_TRUE(savedFirst) << "Save did not save the chosen window's document";
  EXPECT_EQ(doctest::PageLines(firstPath).size(), 4u);
  PumpUntil([&] { return Current() == first; });
  EXPECT_EQ(Current(), first) << "Activate did not bring the chosen window forward";

  // Close Window(s) closes the chosen document; the list follows.
  std::vector<std::wstring> after;
  done = false;
  std::thread closer([&] {
    HWND d = WaitForDialog([](HWND h) { return doctest::WindowText(h) == L"Windows"; });
    if (d != nullptr) {
      HWND list = GetDlgItem(d, CMFCWindowsManagerDialog::kWindows);
      if (ChooseRow(list, L"windows-second")) {
        ClickWindow(GetDlgItem(d, CMFCWindowsManagerDialog::kCloseWindows));
        WaitFor([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; });
        after = ListTexts(list);
      }
      ClickWindow(GetDlgItem(d, IDCANCEL));
      WaitFor([&] { return !IsWindow(d) || !IsWindowVisible(d); });
    }
    done = true;
  });
  Main()->PostMessage(WM_COMMAND, ID_WINDOW_MANAGER);
  PumpUntil([&] { return done.load(); }, 120000);
  closer.join();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0].find(L"windows-first"), std::wstring::npos);
  PumpUntil([&] { return Tabs()->GetCount() == 1; });
  EXPECT_EQ(Tabs()->GetCount(), 1) << "Close Window(s) did not close the document";
}

INSTANTIATE_TEST_SUITE_P(Window, Session, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Maximised" : "Restored"; });

}  // namespace

// The sortable file list and the Add Files dialog with real windows: files added and refused,
// header clicks that sort, rows dragged within the list, files and folders dropped from outside
// through OLE drag and drop, the file dialog, the password prompt of an encrypted PDF, and the
// arranging buttons and keys.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ui/tests/support/UiTestSupport.h"  // first: Windows, GDI+
#include "app/QuandorApp.h"
#include "classlib/classlib.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "test_paths.h"
#include "ui/AddFilesDlg.h"
#include "ui/SkinImageCache.h"
#include "ui/xlistctrl.h"

namespace {

CQuandorApp g_app;

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new uitest::ProgramEnvironment(&g_app));

// Builds the full path of a fixture file in the ui_filelist data folder and turns forward slashes
// into backslashes, so that it compares equal to the paths the list and the dialog report. For
// example, "tree/pic.png" ends in "\tree\pic.png".
CString F(const char* name) {
  std::string p = tolmark::test::DataPath("ui_filelist", name);
  for (char& c : p) c = c == '/' ? '\\' : c;
  return CString(std::wstring(p.begin(), p.end()).c_str());
}
// Everything before the last backslash of one.pdf's path, with no trailing backslash.
// AddsAcceptedFilesOnce expects the Location column to read exactly this.
CString Folder() {
  CString f = F("one.pdf");
  return f.Left(f.ReverseFind(L'\\'));
}

// A CF_HDROP block of the paths, as the shell puts it on a drag.
HGLOBAL MakeHDrop(const std::vector<CString>& paths) {
  // Starts at 1 for the extra null that ends the list. Each path adds its length plus its own
  // null, so paths of 5 and 7 characters need 1 + 6 + 8 = 15 wide characters.
  size_t chars = 1;
  for (const CString& p : paths) chars += static_cast<size_t>(p.GetLength()) + 1;
  // GMEM_ZEROINIT leaves every terminator, including the closing double null, already zero, so the
  // loop below only copies characters.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  DROPFILES* df = static_cast<DROPFILES*>(GlobalLock(h));
  // pFiles is the offset of the first name from the start of the block, so the names follow the
  // header directly; fWide marks them as UTF-16.
  df->pFiles = sizeof(DROPFILES);
  df->fWide = TRUE;
  wchar_t* out = reinterpret_cast<wchar_t*>(df + 1);
  for (const CString& p : paths) {
    wcscpy(out, p);
    // Steps past the copied path and its null; the next path starts right after.
    out += p.GetLength() + 1;
  }
  GlobalUnlock(h);
  return h;
}

// Steps that drive the mouse without pumping: they run inside the drag loops.
std::function<bool()> MoveStep(HWND h, int x, int y) {
  // Converts the client point to screen coordinates each time the step runs, so the position
  // follows the window where it is at that moment.
  return [h, x, y] {
    POINT p = {x, y};
    ClientToScreen(h, &p);
    uitest::SendMouse(MOUSEEVENTF_MOVE, p.x, p.y);
    return true;
  };
}
std::function<bool()> ButtonStep(DWORD flags) {
  return [flags] {
    uitest::SendMouse(flags);
    return true;
  };
}
std::function<bool()> WaitStep(int ticks) {
  // The count lives in a shared_ptr because every copy of the std::function must count down the
  // same number. WaitStep(2) returns false on its first run and true on its second.
  auto left = std::make_shared<int>(ticks);
  return [left] { return --*left <= 0; };
}

// Drags the files from outside onto the client point of the window, as the shell would: the
// button goes down outside the target, the drag loop runs, the mouse moves there and lets go.
DROPEFFECT DropFiles(HWND start, HWND target, CPoint at, const std::vector<CString>& paths,
                     std::vector<std::function<bool()>> whileDropping = {}) {
  // The button goes down on the start window at (5, 5), outside the target. The pump lets the
  // press arrive before DoDragDrop starts its loop.
  uitest::MoveTo(start, 5, 5);
  uitest::SendMouse(MOUSEEVENTF_LEFTDOWN);
  uitest::Pump(30);
  COleDataSource source;
  source.CacheGlobalData(CF_HDROP, MakeHDrop(paths));
  // The pointer first goes 10 pixels left of the drop point and then onto it, with waits in
  // between, so the target sees the pointer come in and then stand at the drop point before the
  // button comes up.
  std::vector<std::function<bool()>> steps = {MoveStep(target, at.x - 10, at.y), WaitStep(2), MoveStep(target, at.x, at.y),
                                              WaitStep(2), ButtonStep(MOUSEEVENTF_LEFTUP)};
  // Extra steps run after the release, for example one that answers a prompt the drop opens.
  for (auto& s : whileDropping) steps.push_back(s);
  // The driver is created before DoDragDrop, because its steps have to run inside the drag loop
  // that call blocks in.
  uitest::ModalDriver driver(steps);
  // Only a copy is offered; the returned effect is what the target chose, DROPEFFECT_NONE when it
  // refused.
  DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY);
  // Keeps pumping after the drop until every step has run, up to the limit of 10000.
  uitest::PumpUntil([&] { return driver.Done(); }, 10000);
  return effect;
}

// ---- the list on its own -----------------------------------------------------------------------------

class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW),
                                                      static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))),
                               L"Files", WS_POPUP | WS_VISIBLE, 60, 60, 720, 360, nullptr, nullptr));
    // The list view is created in icon view and with LVS_SHOWSELALWAYS. The first test checks that
    // after subclassing it is instead a report without that style, so those values come from
    // xlistctrl, not from here.
    HWND h = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_ICON | LVS_SHOWSELALWAYS, 10,
                             10, 700, 300, host_, reinterpret_cast<HMENU>(1076), GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(list_.SubclassWindow(h));
    for (const wchar_t* c : {L"Name", L"Location", L"Size", L"Modified"}) {
      // The first column goes to index 0. Each later one is inserted at 99, past the last column,
      // so it lands at the end and the order stays Name, Location, Size, Modified.
      list_.InsertColumn(list_.GetHeaderCtrl()->SendMessage(HDM_GETITEMCOUNT) ? 99 : 0, c, LVCFMT_LEFT, 160);
    }
  }
  void TearDown() override {
    // The subclassed list is destroyed before its parent host window.
    list_.DestroyWindow();
    host_.DestroyWindow();
  }
  // Collects one column's texts from top to bottom; the tests compare whole row orders.
  std::vector<std::wstring> Column(int column) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list_.GetItemCount(); ++i) out.push_back(std::wstring(list_.GetItemText(i, column)));
    return out;
  }
  CWnd host_;
  xlistctrl list_;
};

TEST_F(FileList, SetsUpAsAReportWithTheSystemIconsAndADropTarget) {
  EXPECT_EQ(list_.GetStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
  EXPECT_FALSE(list_.GetStyle() & LVS_SHOWSELALWAYS);
  EXPECT_TRUE(list_.GetStyle() & LVS_SHAREIMAGELISTS);
  EXPECT_TRUE(list_.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
  EXPECT_TRUE(list_.GetExtendedStyle() & LVS_EX_GRIDLINES);
  EXPECT_TRUE(list_.GetExStyle() & WS_EX_CONTROLPARENT);
  EXPECT_TRUE(list_.HasDropTarget());
  EXPECT_NE(list_.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL), 0);
  EXPECT_STREQ(list_.GetRuntimeClass()->m_lpszClassName, "xlistctrl");
}

TEST_F(FileList, AddsAcceptedFilesOnce) {
  // Patterns are separated by ";", may end with one, and match regardless of case: "Report.PDF"
  // passes "*.pdf".
  list_.SetAcceptPatterns(L"*.pdf;*.png;");
  struct Case {
    const char* file;
    bool added;
  };
  // ONE.PDF is refused because one.pdf, the same file in different case, is already listed. b.jpg
  // and notes.txt fail the patterns, and noext has no extension. That leaves 3 of the 7 added.
  const Case cases[] = {{"Report.PDF", true}, {"notes.txt", false}, {"noext", false},     {"one.pdf", true},
                        {"ONE.PDF", false},   {"tree/pic.png", true}, {"tree/sub/b.jpg", false}};
  for (const Case& c : cases) {
    CString path = F(c.file);
    // Replaces the last 7 characters, "one.pdf", with "ONE.PDF", so the folder part is identical
    // and only the case of the name differs.
    if (std::string(c.file) == "ONE.PDF") path = F("one.pdf").Left(F("one.pdf").GetLength() - 7) + L"ONE.PDF";
    // AddFile returns a row index of 0 or more when it adds the file, and -1 when it refuses it.
    EXPECT_EQ(list_.AddFile(path) >= 0, c.added) << c.file;
  }
  ASSERT_EQ(list_.GetItemCount(), 3);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"Report.PDF", L"one.pdf", L"pic.png"}));
  EXPECT_EQ(Column(1)[0], std::wstring(Folder()));
  // The Size column carries a unit, here KB; the Modified column must read as yyyy-mm-dd hh:mm:ss.
  EXPECT_NE(Column(2)[0].find(L"KB"), std::wstring::npos) << Column(2)[0];
  EXPECT_TRUE(std::regex_match(Column(3)[0], std::wregex(L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"))) << Column(3)[0];
  list_.DeleteAllItems();
  // Without patterns every file with an extension is taken.
  list_.SetAcceptPatterns(L"");
  // With no patterns, notes.txt is accepted, but a name without an extension is still refused.
  EXPECT_GE(list_.AddFile(F("notes.txt")), 0);
  EXPECT_EQ(list_.AddFile(F("noext")), -1);
}

TEST_F(FileList, HeaderClicksSortByColumnWithArrows) {
  for (const char* f : {"sizes/medium.png", "sizes/small.png", "sizes/large.png", "one.pdf"}) list_.AddFile(F(f));
  // Removes row 3 so that only three rows are left to sort.
  list_.DeleteItem(3);
  CWnd* header = list_.GetHeaderCtrl();
  auto clickHeader = [&](int column) {
    RECT rc;
    header->SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&rc));
    // Clicks the centre of the header item's rectangle.
    uitest::Click(*header, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // Waits longer than the double-click time, so two clicks on the same column count as two
    // single clicks.
    uitest::Pump(GetDoubleClickTime() + 50);  // two clicks, not a double click
  };
  auto arrow = [&](int column) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    header->SendMessage(HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    // Keeps only the sort-arrow bits of the header item's format.
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
  };
  // Sizes sort by their value in bytes, not by their text: as text, "1.50 MB" would come before
  // "900 KB".
  clickHeader(2);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"small.png", L"medium.png", L"large.png"}));  // 1.5 MB after 900 KB
  EXPECT_EQ(arrow(2), HDF_SORTUP);
  // A second click on the same column reverses the order and flips the arrow.
  clickHeader(2);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"large.png", L"medium.png", L"small.png"}));
  EXPECT_EQ(arrow(2), HDF_SORTDOWN);
  // Clicking Name sorts by name ascending, which gives large, medium, small. The arrow moves to
  // Name and Size's arrow is cleared.
  clickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"large.png", L"medium.png", L"small.png"}));
  EXPECT_EQ(arrow(0), HDF_SORTUP);
  EXPECT_EQ(arrow(2), 0);
  // After a header click, the keyboard focus is in the list.
  EXPECT_EQ(GetFocus(), list_.m_hWnd);

  struct Case {
    const wchar_t* text;
    double bytes;
  };
  // Units are powers of 1024. 1.50 MB = 1.5 × 1048576 = 1572864, and 2 GB = 2147483648, which is
  // beyond a 32-bit int. A leading space and a lowercase unit are accepted: 3.5 × 1024 = 3584.
  // Text that is not a size gives 0.
  const Case sizes[] = {{L"1.50 MB", 1572864}, {L"900 KB", 921600}, {L"10 bytes", 10}, {L"2 GB", 2147483648.0},
                        {L" 3.5kb", 3584},      {L"n/a", 0}};
  for (const Case& c : sizes) EXPECT_DOUBLE_EQ(xlistctrl::ParseSizeText(c.text), c.bytes) << c.text;
}

TEST_F(FileList, SelectedRowsMoveTogetherKeepingTheirOrder) {
  for (const char* f : {"one.pdf", "two.pdf", "Report.PDF", "tree/a.pdf"}) list_.AddFile(F(f));
  auto select = [&](std::vector<int> rows) {
    // Index -1 applies the state to every item, so this clears the selection first.
    list_.SetItemState(-1, 0, LVIS_SELECTED);
    for (int r : rows) list_.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  };
  // Rows 1 and 2 (two.pdf, Report.PDF) move down as one block past a.pdf.
  select({1, 2});
  EXPECT_TRUE(list_.MoveSelectionDown());
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"one.pdf", L"a.pdf", L"two.pdf", L"Report.PDF"}));
  EXPECT_FALSE(list_.MoveSelectionDown());  // already the last rows
  // Two moves up carry the block from rows 2–3 to rows 0–1. A third move fails because the block
  // is already at the top.
  EXPECT_TRUE(list_.MoveSelectionUp());
  EXPECT_TRUE(list_.MoveSelectionUp());
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"two.pdf", L"Report.PDF", L"one.pdf", L"a.pdf"}));
  EXPECT_FALSE(list_.MoveSelectionUp());
  // -1 moves the selected block to the end of the list.
  EXPECT_TRUE(list_.MoveSelectionTo(-1));
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"one.pdf", L"a.pdf", L"two.pdf", L"Report.PDF"}));
  select({3});
  // Moving row 3 to row 3 changes nothing, so the call returns false.
  EXPECT_FALSE(list_.MoveSelectionTo(3));

  // Dragging rows 0 and 1 onto row 2 puts them below it.
  list_.SetItemState(-1, 0, LVIS_SELECTED);
  // Selects rows 0 and 1 (one.pdf, a.pdf) for the mouse drag onto row 2 (two.pdf).
  select({0, 1});
  CRect r0, r2;
  list_.GetItemRect(0, &r0, LVIR_BOUNDS);
  list_.GetItemRect(2, &r2, LVIR_BOUNDS);
  HWND h = list_;
  uitest::MoveTo(h, 40, r0.CenterPoint().y);
  // The first move, 12 pixels down, is well beyond the usual drag distance, so the list begins its
  // drag. The pointer then goes over row 2 at x 45 and back to x 40, so a further move happens
  // over the target row. The screenshot is taken while the drag is still in progress.
  uitest::ModalDriver driver({ButtonStep(MOUSEEVENTF_LEFTDOWN), WaitStep(2), MoveStep(h, 40, r0.CenterPoint().y + 12),
                              WaitStep(2), MoveStep(h, 45, r2.CenterPoint().y), WaitStep(2),
                              MoveStep(h, 40, r2.CenterPoint().y), WaitStep(3), [&] {
                                uitest::SaveScreenshot(host_, L"file_list_row_drag");
                                return true;
                              },
                              ButtonStep(MOUSEEVENTF_LEFTUP)});
  uitest::PumpUntil([&] { return driver.Done(); }, 10000);
  // Pumps a little longer after the release so the reordering done by the drop has been processed
  // before the check.
  uitest::Pump(100);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"two.pdf", L"one.pdf", L"a.pdf", L"Report.PDF"}));
}

TEST_F(FileList, DroppedFilesAndFoldersAreFilteredAndAdded) {
  // Tabs and spaces before the first pattern must not stop *.pdf from matching.
  list_.SetAcceptPatterns(L"\t\t  *.pdf;*.bmp;*.jpg;*.png;*.tif;");
  CRect client;
  list_.GetClientRect(&client);
  // Dropping the tree folder adds the accepted files inside it, including those in its subfolder
  // sub. notes.txt is refused and two.pdf is added.
  DROPEFFECT effect = DropFiles(host_, list_, client.CenterPoint(), {F("tree"), F("notes.txt"), F("two.pdf")});
  EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  std::vector<std::wstring> names = Column(0);
  // Sorted before comparing, because the test does not fix the order in which the folder's files
  // arrive.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.pdf", L"b.jpg", L"c.tif", L"pic.png", L"two.pdf"}));
  uitest::SaveScreenshot(host_, L"file_list");

  // A file without extension in the drop: nothing of it is added.
  list_.DeleteAllItems();
  // One file without an extension makes the list reject the whole drop, including the acceptable
  // one.pdf.
  DropFiles(host_, list_, client.CenterPoint(), {F("one.pdf"), F("noext")});
  EXPECT_EQ(list_.GetItemCount(), 0);
  // Only files of other kinds: refused.
  EXPECT_EQ(DropFiles(host_, list_, client.CenterPoint(), {F("notes.txt")}), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  EXPECT_EQ(list_.GetItemCount(), 0);
}

// ---- the Add Files dialog ---------------------------------------------------------------------------

// A step that waits for the password prompt, types into it and confirms (or cancels).
std::function<bool(HWND)> AnswerPrompt(const wchar_t* password, std::vector<std::wstring>* messages = nullptr) {
  // Returns false, and is run again, until uitest::FindDialog finds the Password prompt. A null
  // password cancels the prompt. The answers are posted, so the prompt handles them in its own
  // message loop after the step returns.
  return [password, messages](HWND) {
    HWND prompt = uitest::FindDialog(L"Password");
    if (prompt == nullptr) return false;
    if (messages != nullptr) {
      wchar_t text[256] = {};
      GetDlgItemTextW(prompt, IDC_PASSWORD_MESSAGE, text, 256);
      messages->push_back(text);
    }
    if (password == nullptr) {
      PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
    } else {
      SetDlgItemTextW(prompt, IDC_PASSWORD_EDIT, password);
      PostMessageW(prompt, WM_COMMAND, IDOK, 0);
    }
    return true;
  };
}

// A step that waits for a message box, keeps its text and closes it.
std::function<bool(HWND)> CloseMessageBox(std::vector<std::wstring>* texts) {
  return [texts](HWND dlg) {
    // Walks the top-level windows in z-order. It skips the dialog under test, windows of other
    // processes, hidden windows and anything whose class is not the standard dialog class
    // "#32770".
    for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetNextWindow(h, GW_HWNDNEXT)) {
      wchar_t cls[16] = {};
      GetClassNameW(h, cls, 16);
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (h == dlg || pid != GetCurrentProcessId() || !IsWindowVisible(h) || wcscmp(cls, L"#32770") != 0) continue;
      wchar_t text[256] = {};
      // A dialog whose control 0xFFFF has no text is taken for something other than a message box.
      if (GetDlgItemTextW(h, 0xFFFF, text, 256) == 0) continue;  // not a message box
      texts->push_back(text);
      PostMessageW(h, WM_COMMAND, IDOK, 0);
      return true;
    }
    return false;
  };
}

std::function<bool(HWND)> WaitStepH(int ticks) {
  // Adapts WaitStep to the step signature that takes the dialog window.
  auto w = WaitStep(ticks);
  return [w](HWND) { return w(); };
}

// A step that runs the dialog's file dialog and chooses the files (names in the fixture folder).
std::vector<std::function<bool(HWND)>> BrowseFiles(const std::wstring& names) {
  // The file dialog's handle is shared by the steps below: the second step finds it and the later
  // ones reuse it.
  auto open = std::make_shared<HWND>(nullptr);
  return {[](HWND dlg) {
            // The browse command is posted, so the dialog opens its file dialog from its own
            // message loop rather than inside this step.
            PostMessageW(dlg, WM_COMMAND, IDC_ADD_FILES_BROWSE, 0);
            return true;
          },
          [open](HWND dlg) {
            *open = uitest::FindDialog(nullptr, dlg);
            if (*open == nullptr) return false;
            // Typing a folder and confirming switches the file dialog to that folder instead of
            // closing it. The names typed later are then relative to that folder.
            SetDlgItemTextW(*open, 0x47C, Folder());  // into the fixture folder first
            PostMessageW(*open, WM_COMMAND, IDOK, 0);
            return true;
          },
          WaitStepH(4),
          [open, names](HWND) {
            uitest::SaveScreenshot(*open, L"add_files_file_dialog");
            // Several names are typed quoted and separated by spaces.
            SetDlgItemTextW(*open, 0x47C, names.c_str());
            PostMessageW(*open, WM_COMMAND, IDOK, 0);
            return true;
          },
          [open](HWND) { return !IsWindow(*open) || !IsWindowVisible(*open); }};
}

// The first-column texts of the dialog's list, from top to bottom.
std::vector<std::wstring> Rows(CAddFilesDlg& dlg) {
  std::vector<std::wstring> rows;
  for (int i = 0; i < dlg.GetList().GetItemCount(); ++i) rows.push_back(std::wstring(dlg.GetList().GetItemText(i, 0)));
  return rows;
}

INT_PTR RunAddFiles(CAddFilesDlg& dlg, std::vector<std::function<bool(HWND)>> steps) {
  bool done = false;
  // done tells whether every step ran. A dialog that ends while steps remain fails the check.
  INT_PTR r = uitest::RunDialog(dlg, steps, &done);
  EXPECT_TRUE(done) << "steps left when the dialog ended";
  return r;
}

// Joins the step lists in argument order through a fold expression over insert.
template <class... Parts>
std::vector<std::function<bool(HWND)>> Steps(Parts... parts) {
  std::vector<std::function<bool(HWND)>> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}
std::vector<std::function<bool(HWND)>> One(std::function<bool(HWND)> s) { return {s}; }
TEST(AddFiles, CombiningNeedsTwoFilesAndEachFileIsListedOnce) {
  CAddFilesDlg dlg(nullptr);
  dlg.m_bCombine = TRUE;
  std::vector<BOOL> ok;
  auto okState = [&](HWND h) {
    ok.push_back(IsWindowEnabled(GetDlgItem(h, IDOK)));
    return true;
  };
  // okState samples the OK button three times: before any file, after one file, and after two
  // distinct files. The second browse names one.pdf, which is already listed, and two.pdf twice,
  // yet only one row is added for two.pdf.
  INT_PTR r = RunAddFiles(dlg, Steps(One(okState), BrowseFiles(L"\"one.pdf\""), One(okState),
                             BrowseFiles(L"\"two.pdf\" \"one.pdf\" \"two.pdf\""), One(okState), One([&](HWND h) {
                               // In combine mode, the output and blank controls stay hidden.
                               EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDC_ADD_FILES_OUTPUT)));
                               EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDC_ADD_FILES_BLANK)));
                               uitest::SaveScreenshot(h, L"add_files");
                               return true;
                             }),
                             One(uitest::ClickButton(IDOK))));
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(ok, (std::vector<BOOL>{FALSE, FALSE, TRUE}));
  ASSERT_EQ(dlg.GetFileCount(), 2);
  EXPECT_EQ(std::wstring(dlg.GetFilePath(0)), std::wstring(F("one.pdf")));
  EXPECT_EQ(std::wstring(dlg.GetFilePath(1)), std::wstring(F("two.pdf")));
  CArray<CAddFileItem*, CAddFileItem*> files;
  // The items returned are deleted by the caller, as the loop below does.
  dlg.GetFiles(files);
  ASSERT_EQ(files.GetSize(), 2);
  EXPECT_FALSE(files[0]->m_bImage);
  for (int i = 0; i < files.GetSize(); ++i) delete files[i];
}

TEST(AddFiles, AnEncryptedPdfTravelsWithItsPassword) {
  CAddFilesDlg dlg(nullptr);
  std::vector<std::wstring> prompts, boxes;
  // The wrong password shows the incorrect-password box and then the prompt again; the second
  // answer is correct. The step before OK waits until the dialog is enabled again.
  INT_PTR r = RunAddFiles(dlg, Steps(BrowseFiles(L"\"locked.pdf\""), One(AnswerPrompt(L"wrong", &prompts)),
                             One(CloseMessageBox(&boxes)), One(AnswerPrompt(L"secret", &prompts)),
                             One([](HWND h) { return IsWindowEnabled(h); }), One(uitest::ClickButton(IDOK))));
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(prompts.size(), 2u);
  // The first prompt's message names the file being opened.
  EXPECT_NE(prompts[0].find(L"locked.pdf"), std::wstring::npos) << prompts[0];
  EXPECT_EQ(boxes, (std::vector<std::wstring>{L"The password is incorrect."}));
  ASSERT_EQ(dlg.GetFileCount(), 1);
  EXPECT_STREQ(dlg.GetFilePassword(0), L"secret");
}

TEST(AddFiles, AWrongPasswordThreeTimesOrACancelLeavesTheFileOut) {
  CAddFilesDlg dlg(nullptr);
  std::vector<std::wstring> boxes;
  // Three wrong answers each bring a message box and then the file is left out, while one.pdf is
  // still added. Browsing locked.pdf again and cancelling its prompt adds nothing either.
  INT_PTR r = RunAddFiles(dlg, Steps(BrowseFiles(L"\"locked.pdf\" \"one.pdf\""), One(AnswerPrompt(L"a")), One(CloseMessageBox(&boxes)),
                             One(AnswerPrompt(L"b")), One(CloseMessageBox(&boxes)), One(AnswerPrompt(L"c")),
                             One(CloseMessageBox(&boxes)), BrowseFiles(L"\"locked.pdf\""), One(AnswerPrompt(nullptr)),
                             One([&](HWND h) {
                               // Waits until no Password prompt is left before reading the rows.
                               if (uitest::FindDialog(L"Password") != nullptr) return false;
                               EXPECT_EQ(Rows(dlg), (std::vector<std::wstring>{L"one.pdf"}));
                               return true;
                             }),
                             One(uitest::ClickButton(IDCANCEL))));
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(boxes.size(), 3u);
  // After Cancel, the dialog reports no files.
  EXPECT_EQ(dlg.GetFileCount(), 0);
}

TEST(AddFiles, DroppingAListedEncryptedPdfAsksAgainAndAddsNothing) {
  CAddFilesDlg dlg(nullptr);
  int rowsAfter = -1;
  INT_PTR r = RunAddFiles(dlg, Steps(BrowseFiles(L"\"locked.pdf\""), One(AnswerPrompt(L"secret")), One([&](HWND h) {
                               CRect client;
                               dlg.GetList().GetClientRect(&client);
                               // This answer runs as a drag step after the release, because the
                               // prompt appears while the drop is being handled.
                               std::vector<std::function<bool()>> answer = {[] {
                                 HWND prompt = uitest::FindDialog(L"Password");
                                 if (prompt == nullptr) return false;
                                 SetDlgItemTextW(prompt, IDC_PASSWORD_EDIT, L"secret");
                                 PostMessageW(prompt, WM_COMMAND, IDOK, 0);
                                 return true;
                               }};
                               DropFiles(h, dlg.GetList(), client.CenterPoint(), {F("locked.pdf")}, answer);
                               rowsAfter = dlg.GetList().GetItemCount();
                               return true;
                             }),
                             One(uitest::ClickButton(IDCANCEL))));
  EXPECT_EQ(r, IDCANCEL);
  // The drop asked for the password again, but the list still holds the single row for locked.pdf.
  EXPECT_EQ(rowsAfter, 1);
}

TEST(AddFiles, ArrangingWithTheButtonsAndKeys) {
  CAddFilesDlg dlg(nullptr);
  auto select = [&dlg](std::vector<int> rows) {
    return [&dlg, rows](HWND) {
      dlg.GetList().SetItemState(-1, 0, LVIS_SELECTED);
      // Selected rows are also focused, so keys act on them.
      for (int r : rows) dlg.GetList().SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      return true;
    };
  };
  auto key = [](WORD vk, bool ctrl = false) {
    return [vk, ctrl](HWND) {
      // With ctrl set, Control is held down around the key's press and release.
      if (ctrl) uitest::Key(VK_CONTROL);
      uitest::Key(vk);
      uitest::Key(vk, true);
      if (ctrl) uitest::Key(VK_CONTROL, true);
      return true;
    };
  };
  // The step returns false until the control is enabled, so the script waits for the dialog to
  // update its buttons.
  auto enabled = [](int id) { return [id](HWND h) { return IsWindowEnabled(GetDlgItem(h, id)) != FALSE; }; };
  std::vector<std::wstring> afterUp, afterRemove, afterDelete;
  int selectedAfterRemove = -1, selectedAfterDelete = -1;
  bool gapsDisabled = false;
  UINT allSelected = 0;
  auto selected = [&dlg] { return dlg.GetList().GetNextItem(-1, LVNI_SELECTED); };
  INT_PTR r = RunAddFiles(dlg, Steps(One([&](HWND h) {
                               CRect client;
                               dlg.GetList().GetClientRect(&client);
                               DropFiles(h, dlg.GetList(), client.CenterPoint(),
                                         {F("one.pdf"), F("two.pdf"), F("Report.PDF"), F("tree/pic.png")});
                               return true;
                             }),
                             One(select({1, 3})), One([&](HWND h) {
                               // Rows 1 and 3 are not adjacent. Up and Down are expected disabled
                               // for such a selection, while Remove stays enabled.
                               gapsDisabled = !IsWindowEnabled(GetDlgItem(h, IDC_ADD_FILES_UP)) &&
                                              !IsWindowEnabled(GetDlgItem(h, IDC_ADD_FILES_DOWN)) &&
                                              IsWindowEnabled(GetDlgItem(h, IDC_ADD_FILES_REMOVE));
                               return true;
                             }),
                             One(select({2})), One(enabled(IDC_ADD_FILES_UP)), One(key(VK_UP)), One([&](HWND) {
                               afterUp = Rows(dlg);
                               return true;
                             }),
                             One(select({2, 3})), One(uitest::ClickButton(IDC_ADD_FILES_REMOVE)), One([&](HWND) {
                               afterRemove = Rows(dlg);
                               selectedAfterRemove = selected();
                               return true;
                             }),
                             One(select({0})), One([&](HWND) {
                               dlg.GetList().SetFocus();
                               return true;
                             }),
                             One(key(VK_DELETE)), One([&](HWND) {
                               afterDelete = Rows(dlg);
                               selectedAfterDelete = selected();
                               return true;
                             }),
                             One([&](HWND h) {
                               CRect client;
                               dlg.GetList().GetClientRect(&client);
                               DropFiles(h, dlg.GetList(), client.CenterPoint(), {F("one.pdf"), F("two.pdf")});
                               dlg.GetList().SetFocus();
                               return true;
                             }),
                             One(select({})), One(key('A', true)), One([&](HWND) {
                               allSelected = dlg.GetList().GetSelectedCount();
                               return true;
                             }),
                             One(uitest::ClickButton(IDOK))));
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(gapsDisabled);
  EXPECT_EQ(afterUp, (std::vector<std::wstring>{L"one.pdf", L"Report.PDF", L"two.pdf", L"pic.png"}));
  EXPECT_EQ(afterRemove, (std::vector<std::wstring>{L"one.pdf", L"Report.PDF"}));
  EXPECT_EQ(selectedAfterRemove, 1);
  EXPECT_EQ(afterDelete, (std::vector<std::wstring>{L"Report.PDF"}));
  EXPECT_EQ(selectedAfterDelete, 0);
  EXPECT_EQ(allSelected, 3u);
  ASSERT_EQ(dlg.GetFileCount(), 3);
  CArray<CAddFileItem*, CAddFileItem*> files;
  dlg.GetFiles(files);
  EXPECT_FALSE(files[0]->m_bImage);
  // The first file returned is Report.PDF, the one row that survived the removals and stayed ahead
  // of the later drop.
  EXPECT_STREQ(files[0]->m_strPath, F("Report.PDF"));
  for (int i = 0; i < files.GetSize(); ++i) delete files[i];
}

}  // namespace

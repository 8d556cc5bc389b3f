// The window fixture of the content editor's tests: the program started once with an empty profile
// and a large main window, copies of the fixtures opened fitting the page, and real input
// (SendInput: the mouse and the keyboard as a user moves them) at page points; screenshots, saving
// with qpdf --check and comparing the page the editor shows with pdftoppm's picture of the saved
// file.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "annotations/IQndEdt_SelectionItem.h"
#include "document/tests/support/ProgramWindows.h"
#include "app/tests/support/AppTestSupport.h"
#include "x_input_win.h"
#include "document/UndoManager.h"
#include "document/tests/support/DocTestSupport.h"
#include "document/tests/support/ViewTestSupport.h"
#include "app/IQndEdt_FontManager.h"
#include "editcontent/AddImageTool.h"
#include "editcontent/EditClipboard.h"
#include "editcontent/EditFonts.h"
#include "editcontent/EditContentModule.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "editcontent/ImageFileDialogs.h"
#include "editcontent/PageObjectHandlers.h"
#include "panels/ImagePropertyView.h"
#include "panels/RightPanelView.h"
#include "panels/TextFormatView.h"
#include "ui/MyComboBox.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/ShellLaunch.h"
#include "ui/SkinWidget.h"

namespace edittest {

// The program, once for every test of the folder.
inline CQuandorApp g_app;
using namespace viewtest;
using tolmark::test::SaveScreenshot;

inline std::string Data(const std::string& name) { return tolmark::test::DataPath("editcontent_edit", name); }

// ---- real input ----------------------------------------------------------------------------------------

// A press near the last one within the double-click time would arrive as a double click: such a
// press waits until that time is over, as a user's second click would.
inline void WaitOutDoubleClick(POINT screen) {
  static DWORD lastTime = 0;
  static POINT lastPoint = {-100, -100};
  DWORD limit = GetDoubleClickTime() + 60;
  if (std::abs(screen.x - lastPoint.x) <= 8 && std::abs(screen.y - lastPoint.y) <= 8) {
    while (GetTickCount() - lastTime < limit) apptest::Pump(20);
  }
  lastTime = GetTickCount();
  lastPoint = screen;
}

inline void SendMouse(DWORD flags, POINT screen) {
  if (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN)) WaitOutDoubleClick(screen);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = (screen.x * 65536 + w - 1) / w;
  in.mi.dy = (screen.y * 65536 + h - 1) / h;
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &in, sizeof(in));
}

inline void SendKey(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

// The menu window the thread waits for ("#32768") or a message box ("#32770") of this process.
inline HWND WaitForWindowClass(const wchar_t* cls, DWORD ms) {
  return apptest::WaitForProcessWindow(GetCurrentProcessId(), cls, ms);
}

// ---- the fixture --------------------------------------------------------------------------------------

inline CString g_chosenFile;
inline CString g_revealed;
inline int g_chooserCalls = 0;
inline CString ChooseFile(int, const CString&) {
  ++g_chooserCalls;
  return g_chosenFile;
}
// What Explorer is started with.
inline void RevealFile(const wchar_t* parameters) { g_revealed = parameters; }

struct Box {
  float l, b, r, t;
};
inline Box BoxOf(IQndCore_PageObject* o) {
  QndCore_FloatRect r;
  o->GetBBox(&r);
  return {r.left, r.bottom, r.right, r.top};
}
inline Box BoxOf(IQndCore_Paragraph* p) {
  float q[8];
  p->GetBBox(q);
  return {q[0], q[1], q[4], q[5]};
}

// The first page's content streams joined, as pikepdf reads them, as hex.
inline std::string ContentHex(const std::string& path) {
  return doctest::RunHostShell(std::string(doctest::kHostPython) + " -c " +
                               doctest::Quote("import pikepdf, sys\n"
                                              "pdf = pikepdf.open(sys.argv[1])\n"
                                              "c = pdf.pages[0].obj.Contents\n"
                                              "s = list(c) if isinstance(c, pikepdf.Array) else [c]\n"
                                              "print(b\"\".join(x.read_bytes() for x in s).hex())\n") +
                               " " + doctest::Quote(doctest::PosixPath(path)) + " 2>/dev/null")
      .output;
}

class Edit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apptest::DeleteProfile();
    g_app.SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ASSERT_TRUE(g_app.InitInstance());
    g_app.m_pMainWnd->SetWindowPos(nullptr, 0, 0, 1400, 1150, SWP_NOZORDER);
    editcontent::SetFileChooserForTests(&ChooseFile);
    SetExplorerStartHook(&RevealFile);
  }
  static void TearDownTestSuite() {
    editcontent::SetFileChooserForTests(nullptr);
    SetExplorerStartHook(nullptr);
  }
  void TearDown() override {
    if (QndGetAppServices() != nullptr) QndGetAppServices()->SetCurrentToolByName("Hand", 1);
    g_app.CloseAllDocuments(TRUE);
    Settle();
  }

  // A copy of a fixture to edit and save.
  std::string WorkCopy(const std::string& name, const std::string& as) {
    std::string copy = Data(as);
    CopyFileA(Data(name).c_str(), copy.c_str(), FALSE);
    return copy;
  }
  CQuandorDoc* Open(const std::string& path) {
    doc_ = static_cast<CQuandorDoc*>(g_app.OpenDocumentFile(doctest::Wide(path).c_str()));
    view_ = doc_ ? doc_->GetPDFView() : nullptr;
    mdi_ = doc_ ? doc_->GetQuandorView() : nullptr;
    if (view_ != nullptr) {
      view_->SendMessage(WM_COMMAND, ID_VIEW_FIT_PAGE, 0);
      if (view_->GetPageBar() != nullptr) view_->GetPageBar()->ShowWindow(SW_HIDE);
    }
    Settle();
    return doc_;
  }
  void Settle() {
    for (int i = 0; i < 300; ++i) {
      apptest::Pump(20);
      if (view_ == nullptr || !view_->IsRendering()) break;
    }
    apptest::Pump(40);
  }
  CEditParaTool* Tool() {
    auto* module = static_cast<CEditContentModule*>(g_app.FindModule("EditContent"));
    return module ? module->GetEditTool() : nullptr;
  }
  CQndEdt_ViewPage* Page() { return view_->GetViewPage(0); }
  IQndCore_Page* Core() { return Page()->GetCorePage(); }
  POINT Client(float x, float y) {
    POINT p;
    Page()->PageToDevicePoint(CFloatPoint{x, y}, &p);
    return p;
  }
  // A point of the page's blank left margin: it stays in sight beside the task panel, which may
  // cover the page's right part (the page keeps its place on the screen when the panel opens).
  POINT BlankArea() { return Client(40, 300); }
  POINT Screen(POINT client) {
    ::ClientToScreen(view_->m_hWnd, &client);
    return client;
  }
  void MoveTo(POINT client) {
    SendMouse(0, Screen(client));
    apptest::Pump(30);
  }
  void Press(POINT client, bool right = false) {
    MoveTo(client);
    SendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, Screen(client));
    apptest::Pump(40);
  }
  void Release(POINT client, bool right = false) {
    SendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, Screen(client));
    apptest::Pump(60);
  }
  // Ctrl is held on the X server itself (xdotool): Wine takes the modifiers of a click from the
  // X server's keyboard, which keys injected into Wine alone never reach.
  static void HoldCtrl(bool down) {
    doctest::RunHostShell(std::string("xdotool ") + (down ? "keydown" : "keyup") + " ctrl");
  }
  void Click(POINT client, bool ctrl = false) {
    if (ctrl) HoldCtrl(true);
    Press(client);
    Release(client);
    if (ctrl) HoldCtrl(false);
    apptest::Pump(40);
  }
  // A drag in steps, as a hand moves the mouse.
  void Drag(POINT from, POINT to, int steps = 6) {
    Press(from);
    for (int i = 1; i <= steps; ++i) {
      POINT p = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
      SendMouse(0, Screen(p));
      apptest::Pump(25);
    }
    Release(to);
    Settle();
  }
  // Right-clicks at the point and, on the menu that opens, takes a screenshot (named, when given)
  // and clicks the item at that position; -1 closes the menu with Esc.
  bool RightClickMenu(POINT client, int item, const std::string& shot = "") {
    std::atomic<bool> seen{false};
    std::thread chooser([&] {
      HWND menuWnd = WaitForWindowClass(L"#32768", 5000);
      if (menuWnd == nullptr) return;
      seen = true;
      Sleep(200);
      if (!shot.empty()) SaveScreenshot(g_app.m_pMainWnd->m_hWnd, shot);
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWnd, MN_GETHMENU, 0, 0));
      RECT r;
      if (item >= 0 && menu != nullptr && GetMenuItemRect(nullptr, menu, item, &r)) {
        POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        SendMouse(0, at);
        Sleep(80);
        SendMouse(MOUSEEVENTF_LEFTDOWN, at);
        SendMouse(MOUSEEVENTF_LEFTUP, at);
      } else {
        SendKey(VK_ESCAPE, false);
        SendKey(VK_ESCAPE, true);
      }
    });
    Press(client, true);
    Release(client, true);
    chooser.join();
    Settle();
    return seen;
  }
  // Waits for a message box and answers it with Enter (after a screenshot, when named); whether
  // one came.
  static bool AnswerBox(const std::string& shot = "") {
    HWND box = WaitForWindowClass(L"#32770", 8000);
    if (box == nullptr) return false;
    Sleep(150);
    if (!shot.empty()) SaveScreenshot(box, shot);
    SetForegroundWindow(box);
    SendKey(VK_RETURN, false);
    SendKey(VK_RETURN, true);
    return true;
  }
  std::thread AnswerMessageBox(std::atomic<bool>* seen) {
    return std::thread([seen] { *seen = AnswerBox(); });
  }
  void Shot(const std::string& name) {
    Settle();
    view_->CWnd::Invalidate(FALSE);
    view_->UpdateWindow();
    apptest::Pump(50);
    SaveScreenshot(g_app.m_pMainWnd->m_hWnd, name);
  }
  // The page as the editor's own renderer shows it (in the hand tool: no frames, grips or hover)
  // matches pdftoppm's picture of the saved file at the same size.
  void ExpectShownAsPdftoppm(const std::string& path, const std::string& shot) {
    SCOPED_TRACE(shot);
    doc_->ClearSelection();
    mdi_->SendMessage(WM_COMMAND, 33071, 0);
    Settle();
    view_->CWnd::Invalidate(FALSE);
    view_->UpdateWindow();
    apptest::Pump(50);
    RECT r, client, shown;
    Page()->GetPageRectEx(&r, 1);  // the page itself, without its frame
    view_->GetClientRect(&client);
    ASSERT_TRUE(IntersectRect(&shown, &r, &client));
    HDC dc = ::GetDC(view_->m_hWnd);
    viewtest::Shot ours = Grab(dc, shown);
    ::ReleaseDC(view_->m_hWnd, dc);
    RECT part = shown;
    OffsetRect(&part, -r.left, -r.top);
    viewtest::Shot reference;
    ASSERT_TRUE(Pdftoppm(path, 1, r.right - r.left, r.bottom - r.top, &reference, &part));
    Difference d = Compare(ours, reference, std::max(2, static_cast<int>(Scale() * 6)));
    EXPECT_TRUE(d.WithinBounds()) << "worst block " << d.worst << " at " << d.worstX << "," << d.worstY << ", "
                                  << d.over << " of " << d.blocks << " over 32";
    if (!d.WithinBounds()) {
      for (int k = 0; k < 2; ++k) {
        const viewtest::Shot& p = k ? reference : ours;
        std::string name = tolmark::test::ScreenshotFolder() + "\\" + shot + (k ? "-ref.ppm" : "-ours.ppm");
        if (FILE* f = fopen(name.c_str(), "wb")) {
          fprintf(f, "P6 %d %d 255\n", p.width, p.height);
          fwrite(p.rgb.data(), 1, p.rgb.size(), f);
          fclose(f);
        }
      }
    }
    SaveScreenshot(g_app.m_pMainWnd->m_hWnd, shot);
  }
  // Saves the document; whether it saved (a qpdf --check complaint fails the test).
  bool SaveAndCheck(const std::string& path) {
    if (!doc_->Save()) return false;
    Settle();
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(path, "", &report)) << report;
    return true;
  }
  // Places the badge on the page of a file of the unread/ fixtures (a work copy of it) and saves; the page's content
  // before and after. refused: a message box is expected during the save.
  void PlaceBadgeAndSave(const char* file, bool refused, std::string* before, std::string* after, std::string* path) {
    *path = WorkCopy(std::string("unread/") + file, std::string("work-") + file);
    *before = ContentHex(*path);
    ASSERT_GT(before->size(), 10u);
    ASSERT_NE(Open(*path), nullptr);
    MoveTo(Client(300, 300));
    int count = Core()->GetObjectCount();
    g_chosenFile = CString(doctest::Wide(Data("badge.png")).c_str());
    mdi_->SendMessage(WM_COMMAND, 12784, 0);
    Settle();
    POINT click = Client(80, 200);
    MoveTo(POINT{click.x - 30, click.y - 20});
    MoveTo(click);
    Click(click);
    ASSERT_EQ(Core()->GetObjectCount(), count + 1);
    std::atomic<bool> boxSeen{false};
    std::thread answer;
    if (refused) answer = std::thread([&boxSeen] { boxSeen = AnswerBox("edit-unread-content-refused"); });
    // Saved as a user saves: a click on the page's blank part (which also gives the window the
    // display's keyboard), then Ctrl+S, both on the test's display.
    POINT blank = Screen(Client(500, 100));
    ASSERT_TRUE(tolmark::test::xinput::Click(blank.x, blank.y));
    apptest::Pump(100);
    ASSERT_TRUE(tolmark::test::xinput::Key("ctrl+s"));
    // The program's own loop takes the keys: its accelerators come first.
    for (DWORD start = GetTickCount(); doc_->IsModified() && GetTickCount() - start < 30000;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!g_app.PreTranslateMessage(&msg)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (refused) answer.join();
    ASSERT_FALSE(doc_->IsModified()) << "Ctrl+S did not save";
    Settle();
    std::string report;
    EXPECT_TRUE(doctest::QpdfCheck(*path, "", &report)) << report;
    EXPECT_EQ(boxSeen.load(), refused) << "the user is told when the page keeps its content";
    *after = ContentHex(*path);
  }
  void EditTool() {
    mdi_->SendMessage(WM_COMMAND, 12782, 0);
    Settle();
  }
  IQndCore_PageObject* ObjectAt(float x, float y) { return Core()->GetObjectAt(x, y); }
  IQndEdt_SelectionItem* Selected() { return doc_->GetSelectionCount() ? doc_->GetSelectionItem(0) : nullptr; }
  CUndoManager* Undo() { return doc_->GetUndoManager(); }
  float Scale() {
    POINT a = Client(0, 0), b = Client(100, 0);
    return (b.x - a.x) / 100.0f;
  }
  CQndEdt_ImagePropertyView* ImageView() {
    CQndEdt_ShowView* window = static_cast<CQndEdt_ShowView*>(view_->GetParent());
    return window->GetRightPanel()->GetImagePropertyView();
  }
  CQndEdt_TextFormatView* TextView() {
    CQndEdt_ShowView* window = static_cast<CQndEdt_ShowView*>(view_->GetParent());
    return window->GetRightPanel()->GetTextFormatView();
  }
  // A real click on a widget of the text page.
  void ClickTextWidget(int id) {
    CQndEdt_TextFormatView* v = TextView();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->FindWidget(id), nullptr) << id;
    ClickWidget(v, v->FindWidget(id));
  }
  // Chooses the list's item by its data, as a click in the open list does.
  void ChooseListItem(CMyComboBox* list, int data) {
    for (int i = 0; i < list->GetCount(); ++i) {
      if (static_cast<int>(list->GetItemData(i)) != data) continue;
      list->SetCurSel(i);
      list->GetParent()->SendMessage(WM_MYCOMBO_SELCHANGE, list->GetDlgCtrlID(), 0);
      Settle();
      return;
    }
    ADD_FAILURE() << "no item " << data;
  }
  void ClickAction(int id) {
    CQndEdt_ImagePropertyView* v = ImageView();
    ASSERT_NE(v, nullptr);
    ClickWidget(v, v->FindAction(id));
  }
  void ClickWidget(CWnd* v, CSkinWidget* w) {
    ASSERT_NE(w, nullptr);
    CRect r = w->GetRect();
    POINT p = {r.left + r.Width() / 2, r.top + r.Height() / 2};
    ::ClientToScreen(v->m_hWnd, &p);
    SendMouse(0, p);
    apptest::Pump(30);
    SendMouse(MOUSEEVENTF_LEFTDOWN, p);
    apptest::Pump(30);
    SendMouse(MOUSEEVENTF_LEFTUP, p);
    Settle();
  }

  CQuandorDoc* doc_ = nullptr;
  CQndEdt_PDFView* view_ = nullptr;
  CQuandorView* mdi_ = nullptr;
};

inline bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// Whether pdfimages -list names an image of that type ("image", "smask"), size and colour.
inline bool ListsImage(const std::string& list, const char* type, int width, int height, const char* color) {
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string page, num, t, w, h, c;
    fields >> page >> num >> t >> w >> h >> c;
    if (t == type && w == std::to_string(width) && h == std::to_string(height) && c == color) return true;
  }
  return false;
}

}  // namespace edittest

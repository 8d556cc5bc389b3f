// The fixture of the editor's tests with real input: one application per test program, its main
// window restored at a fixed place (or maximised) in front, and mouse and keys sent through the
// test run's X server (xdotool). On a busy machine a click may take seconds to arrive and be
// handled, so every step waits for the state it leads to, never for a fixed time.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/DocTabBar.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "app/ToolPane.h"
#include "app/tests/support/AppTestSupport.h"
#include "app/tests/support/MainWindowTestSupport.h"
#include "classlib/CDocTemplate.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/tests/support/DocTestSupport.h"
#include "print/PrinterManager.h"
#include "screenshot_win.h"
#include "ui/SkinWidget.h"
#include "x_input_win.h"

namespace realwin {

namespace xi = tolmark::test::xinput;

// How long a click or a key may take to be answered on a busy machine.
const DWORD kAnswerMs = 15000;

inline CQuandorApp& App() { return *QndGetApp(); }
inline CMainFrame* Main() { return QndGetMainFrame(); }

inline void Pump(DWORD ms) { mwtest::PumpApp(App(), ms); }

// Pumps until the condition holds or the time is up; the condition's last answer.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms = kAnswerMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return done();
    Pump(50);
  }
  return true;
}

// What the program does when idle: the command-update route for every button.
inline void Idle() {
  for (LONG i = 0; i < 3; ++i) App().OnIdle(i);
  Pump(50);
}

// The visible top-level window of this process with the class.
inline HWND VisibleWindowOfClass(const wchar_t* cls) {
  apptest::FindByProcess search = {GetCurrentProcessId(), cls, nullptr};
  EnumWindows(&apptest::FindByProcessProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A dialog of this process that the test recognises, waiting up to ms (from any thread).
inline HWND WaitForDialog(const std::function<bool(HWND)>& is, DWORD ms = kAnswerMs) {
  DWORD start = GetTickCount();
  do {
    HWND d = VisibleWindowOfClass(L"#32770");
    if (d != nullptr && IsWindowEnabled(d) && is(d)) return d;
    Sleep(50);
  } while (GetTickCount() - start < ms);
  return nullptr;
}

// Whether the window (of any thread) has the keyboard: it is in front and its thread's focus is in
// it. Keys sent before that, while a busy machine is still showing it, go to another window.
inline bool TakesKeys(HWND w) {
  if (!IsWindow(w) || GetForegroundWindow() != w) return false;
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info)) return false;
  return info.hwndFocus == w || IsChild(w, info.hwndFocus);
}

// Waits (on the user's side) until the window has the keyboard.
inline bool WaitUntilTakesKeys(HWND w, DWORD ms = kAnswerMs) {
  DWORD start = GetTickCount();
  while (!TakesKeys(w)) {
    if (GetTickCount() - start > ms || !IsWindow(w)) return false;
    Sleep(50);
  }
  return true;
}

// The visible pop-up menu of this process: its handle, or null.
inline HMENU ShownMenu() {
  HWND w = VisibleWindowOfClass(L"#32768");
  return w != nullptr ? reinterpret_cast<HMENU>(SendMessageW(w, MN_GETHMENU, 0, 0)) : nullptr;
}

// The texts of a list box's rows.
inline std::vector<std::wstring> ListTexts(HWND list) {
  std::vector<std::wstring> texts;
  int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

// The first row of a list box with the text, or -1.
inline int RowOf(HWND list, const std::wstring& text) {
  std::vector<std::wstring> texts = ListTexts(list);
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return static_cast<int>(i);
  return -1;
}

// The screen centre of a list box row.
inline POINT ListRow(HWND list, int row) {
  RECT r = {};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  return p;
}

// What a menu offered, and the caption of the dialog its chosen item opened.
struct MenuRun {
  std::vector<UINT> ids;
  std::vector<bool> enabled;
  std::wstring caption;
};

// The menu opens while the press is handled and the chosen command's dialog after the menu closes,
// both inside the program's message loop: the user's side runs apart. It clicks the item, lets
// onDialog act on the dialog (Escape when there is none) and waits until the dialog has gone.
inline MenuRun ChooseFromMenu(const std::function<void()>& press, int item,
                              const std::function<void(HWND)>& onDialog = nullptr) {
  MenuRun run;
  std::atomic<bool> done{false};
  std::thread user([&] {
    HMENU menu = nullptr;
    for (DWORD waited = 0; waited < kAnswerMs && menu == nullptr; waited += 50, Sleep(50)) menu = ShownMenu();
    if (menu != nullptr) {
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        run.ids.push_back(GetMenuItemID(menu, i));
        run.enabled.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0);
      }
      RECT r = {};
      Sleep(200);
      if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(item), &r)) {
        xi::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      } else {
        xi::Key("Escape");
      }
      HWND d = WaitForDialog([](HWND) { return true; });
      if (d != nullptr) {
        run.caption = doctest::WindowText(d);
        WaitUntilTakesKeys(d);
        if (onDialog) {
          onDialog(d);
        } else {
          xi::Key("Escape");
        }
        for (DWORD waited = 0; waited < kAnswerMs && IsWindow(d) && IsWindowVisible(d); waited += 50) Sleep(50);
      }
    }
    done = true;
  });
  press();
  // Pumping until the user's side is done: it may be waiting for an answer of this thread's windows.
  PumpUntil([&] { return done.load(); }, 120000);
  user.join();
  Pump(300);
  return run;
}

class RealWindowTest : public ::testing::Test {
 protected:
  // Starts the application once per program; every suite begins with the window restored.
  static void SetUpTestSuite() {
    if (Main() == nullptr) {
      apptest::DeleteProfile();
      App().SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
      ASSERT_TRUE(App().InitInstance());
    }
    Restored();
  }
  void TearDown() override {
    if (Main() == nullptr) return;
    if (Main()->IsFullScreen()) Main()->ExitFullScreen();
    for (POSITION p = App().GetFirstDocTemplatePosition(); p != nullptr;) {
      CDocTemplate* t = App().GetNextDocTemplate(p);
      for (POSITION d = t->GetFirstDocPosition(); d != nullptr;) {
        if (auto* doc = dynamic_cast<CQuandorDoc*>(t->GetNextDoc(d))) doc->SetModified(0);
      }
    }
    App().CloseAllDocuments(FALSE);
    Pump(150);
    Restored();
  }

  // The frame at a fixed place and size, in front, with the keyboard.
  static void Restored() {
    Main()->ShowWindow(SW_RESTORE);
    Main()->SetWindowPos(nullptr, 0, 0, 1100, 850, SWP_NOZORDER | SWP_SHOWWINDOW);
    Front();
  }
  static void Maximised() {
    Main()->ShowWindow(SW_SHOWMAXIMIZED);
    Front();
  }
  static void Front() {
    SetForegroundWindow(Main()->m_hWnd);
    Pump(300);
  }

  CQuandorDoc* OpenPath(const std::string& path) {
    auto* doc = static_cast<CQuandorDoc*>(App().OpenDocumentFile(doctest::Wide(path).c_str()));
    Pump(400);
    return doc;
  }
  CDocTabBar* Tabs() { return Main()->GetTabBar(); }
  CQndEdt_ToolPane& Pane() { return Main()->GetToolPane(); }
  CQndEdt_PDFView* PageView() { return Main()->GetCurrentView() ? Main()->GetCurrentView()->GetPDFView() : nullptr; }
  CQuandorDoc* Current() { return Main()->GetCurrentView() ? Main()->GetCurrentView()->GetDocument() : nullptr; }

  // After a click, the program's answer: until the state the click leads to, or a short while
  // when none is named.
  static void Answer(const std::function<bool()>& until) {
    if (until) {
      PumpUntil(until);
    } else {
      Pump(300);
    }
  }
  // A widget's rectangle once it has one: the tab bar places its add button when it lays out its
  // tabs, which on a busy machine may come after the window shows.
  static CRect LaidOut(CSkinWidget* w) {
    PumpUntil([w] { return !w->GetRect().IsRectEmpty(); });
    return w->GetRect();
  }
  // A click on a caption widget or a tab: its rectangle is in window coordinates.
  void ClickInWindow(const CRect& r, const std::function<bool()>& until = nullptr) {
    ASSERT_FALSE(r.IsRectEmpty()) << "nothing laid out to click";
    POINT p = xi::ScreenCentre(Main()->m_hWnd, r);
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Answer(until);
  }
  // A click on a widget of a window that hosts skinned widgets (client coordinates).
  void ClickWidget(CWnd* host, CSkinWidget* w, const std::function<bool()>& until = nullptr) {
    ASSERT_NE(w, nullptr);
    POINT p = xi::ClientCentre(host->m_hWnd, w->GetRect());
    ASSERT_TRUE(xi::Click(p.x, p.y));
    Answer(until);
  }
  void ClickClient(HWND h, POINT at, const std::function<bool()>& until = nullptr) {
    ClientToScreen(h, &at);
    ASSERT_TRUE(xi::Click(at.x, at.y));
    Answer(until);
  }
  // A command pane tab, clicked until it is the shown one.
  void ClickTab(int id) {
    CSkinWidget* tab = Pane().FindWidget(id);
    ClickWidget(&Pane(), tab, [tab] { return tab->IsChecked() != 0; });
    Idle();
  }
  void Keys(const std::string& keys, const std::function<bool()>& until = nullptr) {
    // Keys go out once a window of the program has the keyboard: just after a message box closes,
    // a busy machine gives it back to the frame a while later, and keys typed then reach nothing.
    PumpUntil([] {
      HWND front = GetForegroundWindow();
      DWORD pid = 0;
      GetWindowThreadProcessId(front, &pid);
      return front != nullptr && pid == GetCurrentProcessId() && TakesKeys(front);
    });
    ASSERT_TRUE(xi::Key(keys));
    Answer(until);
  }
  // A click on the page view's pages (the hand tool takes it without moving anything).
  void ClickIntoPages() {
    CQndEdt_PDFView* v = PageView();
    ASSERT_NE(v, nullptr);
    RECT c;
    v->GetClientRect(&c);
    ClickClient(v->m_hWnd, {c.right / 2, c.bottom / 3}, [v] { return GetFocus() == v->m_hWnd; });
  }
  void Shot(const std::string& name) {
    Main()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Pump(300);
    tolmark::test::SaveScreenshot(Main()->m_hWnd, name);
  }

  // What the Print command showed: the Print dialog, or the message that there is no printer
  // (its text). Either is closed again (the dialog with Escape, the message with Enter).
  struct PrintAnswer {
    bool dialog = false;
    std::wstring message;
  };
  PrintAnswer RunPrint(const std::function<void()>& action) {
    PrintAnswer answer;
    std::atomic<bool> done{false};
    std::thread user([&] {
      HWND d = WaitForDialog([](HWND h) { return doctest::WindowText(h) == L"Print" || GetDlgItem(h, IDOK) != nullptr; });
      if (d != nullptr) {
        WaitUntilTakesKeys(d);
        if (doctest::WindowText(d) == L"Print") {
          answer.dialog = true;
          xi::Key("Escape");
        } else {
          answer.message = doctest::DialogTexts(d);
          xi::Key("Return");
        }
        for (int i = 0; i < 200 && IsWindow(d) && IsWindowVisible(d); ++i) Sleep(50);
      }
      done = true;
    });
    action();
    PumpUntil([&] { return done.load(); });
    user.join();
    Pump(300);
    return answer;
  }
};

}  // namespace realwin

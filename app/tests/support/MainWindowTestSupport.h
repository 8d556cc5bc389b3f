// Helpers of the main window's tests: the program's own message loop, and a driver that answers
// pop-up menus.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/QuandorApp.h"
#include "classlib/CDocTemplate.h"
#include "document/QuandorDoc.h"

namespace mwtest {

// Dispatches messages as the program's own loop does (accelerators and edit keys first), for the
// time given; the queue is not drained to empty (see apptest::WaitPumping).
inline void PumpApp(CQuandorApp& app, DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (GetTickCount() - start < ms && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!app.PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

// Closes every document without asking: each is marked unmodified first.
inline void CloseAllUnasked(CQuandorApp& app) {
  for (POSITION p = app.GetFirstDocTemplatePosition(); p != nullptr;) {
    CDocTemplate* t = app.GetNextDocTemplate(p);
    for (POSITION d = t->GetFirstDocPosition(); d != nullptr;) {
      if (auto* doc = dynamic_cast<CQuandorDoc*>(t->GetNextDoc(d))) doc->SetModified(0);
    }
  }
  app.CloseAllDocuments(FALSE);
  PumpApp(app, 150);
}

// The main window maximised, or restored at (0, 0) in the size given; in front, with the keyboard.
inline void PlaceMainWindow(CQuandorApp& app, bool maximised, int width = 0, int height = 0) {
  CWnd* main = app.m_pMainWnd;
  if (maximised) {
    main->ShowWindow(SW_SHOWMAXIMIZED);
  } else {
    main->ShowWindow(SW_RESTORE);
    main->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  SetForegroundWindow(main->m_hWnd);
  PumpApp(app, 300);
}

// Pumps as the program's loop does until the condition holds or the time is up; the condition's
// last answer.
inline bool PumpAppUntil(CQuandorApp& app, const std::function<bool()>& done, DWORD ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return done();
    PumpApp(app, 50);
  }
  return true;
}

// Answers the next pop-up menu of this process: records its items, then picks the item with the
// command id (by arrow keys and Enter) or, for id 0, closes it with Escape.
class MenuDriver {
 public:
  explicit MenuDriver(UINT pick) : pick_(pick), thread_([this] { Run(); }) {}
  ~MenuDriver() {
    stop_ = true;
    thread_.join();
  }
  bool Seen() const { return seen_; }
  std::vector<UINT> Items() const { return items_; }

 private:
  static BOOL CALLBACK Visit(HWND h, LPARAM lp) {
    auto* self = reinterpret_cast<MenuDriver*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (pid == GetCurrentProcessId() && wcscmp(cls, L"#32768") == 0 && IsWindowVisible(h)) {
      self->menu_ = h;
      return FALSE;
    }
    return TRUE;
  }
  void Run() {
    while (!stop_ && !seen_) {
      menu_ = nullptr;
      EnumWindows(&Visit, reinterpret_cast<LPARAM>(this));
      if (menu_ != nullptr) {
        HMENU m = reinterpret_cast<HMENU>(SendMessageW(menu_, MN_GETHMENU, 0, 0));
        int downs = 0;
        bool found = false;
        for (int i = 0; m != nullptr && i < GetMenuItemCount(m); ++i) {
          UINT id = GetMenuItemID(m, i);
          items_.push_back(id == static_cast<UINT>(-1) ? 0 : id);
          if (!found && id != 0 && id != static_cast<UINT>(-1)) ++downs;
          if (pick_ != 0 && id == pick_) found = true;
        }
        Sleep(100);
        if (found) {
          for (int i = 0; i < downs; ++i) PostMessageW(menu_, WM_KEYDOWN, VK_DOWN, 0);
          PostMessageW(menu_, WM_KEYDOWN, VK_RETURN, 0);
        } else {
          PostMessageW(menu_, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        seen_ = true;
      }
      Sleep(30);
    }
  }
  UINT pick_;
  HWND menu_ = nullptr;
  std::vector<UINT> items_;
  std::atomic<bool> seen_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace mwtest

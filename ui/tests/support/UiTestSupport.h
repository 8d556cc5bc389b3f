// Helpers of the toolkit's window tests: pumping messages, real mouse input, pixels read back from
// windows, PNG screenshots under the build tree's "screenshots" folder, and a driver that acts on
// modal windows from inside their own message loops.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "app/QuandorApp.h"
#include "app/tests/support/AppTestSupport.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CRect.h"
#include "qndcore/QndCore.h"
#include "ui/SkinImageCache.h"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace uitest {

using apptest::ProgramFolder;
using apptest::Pump;

// The program's set-up for a test program of the toolkit: the application object's handles, the
// common controls, OLE, the core, and GDI+ with the skin folder beside the test.
class ProgramEnvironment : public ::testing::Environment {
 public:
  explicit ProgramEnvironment(CQuandorApp* app) : app_(app) {}
  void SetUp() override {
    app_->SetCurrentHandles(GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    ASSERT_TRUE(AfxOleInit());
    ASSERT_NE(PDF_LoadSDK(), 0);
    CSkinImageCache::Instance()->SetSkinFolder((ProgramFolder() + L"Skins\\").c_str());
  }
  void TearDown() override {
    CSkinImageCache::ReleaseInstance();
    PDF_UnLoadSDK();
    OleUninitialize();
  }

 private:
  CQuandorApp* app_;
};

// Pumps until the condition holds or the time runs out; the condition's last answer.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Pump(10);
  }
  return true;
}

// ---- real input ------------------------------------------------------------------------------------

inline void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  if (flags & MOUSEEVENTF_MOVE) {
    // Absolute coordinates span 0 to 65535 over the primary screen.
    in.mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    in.mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    flags |= MOUSEEVENTF_ABSOLUTE;
  }
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof(in));
}

// Moves the real cursor to a client point of the window.
inline void MoveTo(HWND hwnd, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(hwnd, &p);
  SendMouse(MOUSEEVENTF_MOVE, p.x, p.y);
  Pump(30);
}

inline void Press(HWND hwnd, int x, int y) {
  MoveTo(hwnd, x, y);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Pump(30);
}

inline void Release(HWND hwnd, int x, int y) {
  MoveTo(hwnd, x, y);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Pump(30);
}

inline void Click(HWND hwnd, int x, int y) {
  Press(hwnd, x, y);
  Release(hwnd, x, y);
}

// A key as the keyboard would send it to the window with the focus.
inline void Key(WORD vk, bool up = false) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

inline void Tap(WORD vk) {
  Key(vk);
  Key(vk, true);
  Pump(30);
}

// ---- pixels and screenshots --------------------------------------------------------------------------

// The colour at a client point of the window, read from the window's own surface (the screen may
// show it a moment later).
inline COLORREF Pixel(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

inline bool PngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  if (size == 0) return false;
  std::vector<BYTE> buf(size);
  Gdiplus::ImageCodecInfo* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
  Gdiplus::GetImageEncoders(count, size, codecs);
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

// Saves the window (its whole window rectangle, children included) as
// <build>\screenshots\<name>.png; GDI+ must be running. False when nothing could be written.
inline bool SaveScreenshot(HWND hwnd, const std::wstring& name) {
  std::wstring folder = ProgramFolder() + L"..\\screenshots\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return false;
  HDC source = GetWindowDC(hwnd);
  HDC mem = CreateCompatibleDC(source);
  HBITMAP bmp = CreateCompatibleBitmap(source, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, source, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(hwnd, source);
  bool ok = false;
  {
    Gdiplus::Bitmap image(bmp, nullptr);
    CLSID png;
    if (PngEncoder(&png)) ok = image.Save((folder + name + L".png").c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  DeleteObject(bmp);
  return ok;
}

// ---- modal windows ---------------------------------------------------------------------------------

// Runs steps one after another from a thread timer, so they act inside whatever modal loop the
// thread is in (a dialog's, a message box's, a common dialog's). A step returns true when done;
// one that returns false is asked again on the next tick.
class ModalDriver {
 public:
  explicit ModalDriver(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
    timer_ = SetTimer(nullptr, 0, 50, &ModalDriver::Tick);
    Drivers()[timer_] = this;
  }
  ~ModalDriver() {
    KillTimer(nullptr, timer_);
    Drivers().erase(timer_);
  }
  // Every step came true (a step that waited too long ends the run without counting as done).
  bool Done() const { return next_ >= steps_.size() && !timedOut_; }
  size_t StepsDone() const { return timedOut_ ? 0 : next_; }

 private:
  // Drivers by timer: a step may run a modal loop with a driver of its own.
  static std::map<UINT_PTR, ModalDriver*>& Drivers() {
    static std::map<UINT_PTR, ModalDriver*> drivers;
    return drivers;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Drivers().find(id);
    if (it == Drivers().end()) return;
    ModalDriver* d = it->second;
    if (d->busy_ || d->next_ >= d->steps_.size()) return;
    if (GetTickCount() - d->stepStart_ > kStepTimeoutMs) {
      // A step that never comes true would hang the test: give up and close what is open.
      d->next_ = d->steps_.size();
      d->timedOut_ = true;
      CloseOpenWindows();
      return;
    }
    d->busy_ = true;  // a step may pump messages itself
    if (d->steps_[d->next_]()) {
      ++d->next_;
      d->stepStart_ = GetTickCount();
    }
    d->busy_ = false;
  }
  static BOOL CALLBACK CloseOne(HWND h, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (pid == GetCurrentProcessId() && IsWindowVisible(h) && wcscmp(cls, L"#32770") == 0) {
      PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
  }
  static void CloseOpenWindows() {
    EndMenu();
    EnumWindows(&CloseOne, 0);
  }
  static const DWORD kStepTimeoutMs = 15000;
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  bool timedOut_ = false;
  DWORD stepStart_ = GetTickCount();
  UINT_PTR timer_ = 0;
};

// Runs a dialog modally, with the steps acting on its window once it shows; *stepsDone tells
// whether every step ran before the dialog ended.
template <class Dialog>
INT_PTR RunDialog(Dialog& dlg, std::vector<std::function<bool(HWND)>> steps, bool* stepsDone) {
  std::vector<std::function<bool()>> wrapped;
  wrapped.push_back([&dlg] { return dlg.m_hWnd != nullptr && IsWindowVisible(dlg.m_hWnd); });
  for (auto& s : steps) wrapped.push_back([&dlg, s] { return s(dlg.m_hWnd); });
  // A dialog still open long after its last step (a click that got lost) is closed instead of
  // hanging the test: a last step that never comes true times out.
  wrapped.push_back([] { return false; });
  ModalDriver driver(wrapped);
  INT_PTR r = dlg.DoModal();
  *stepsDone = driver.StepsDone() == wrapped.size() - 1;
  return r;
}

// A step of RunDialog: a real click in the middle of the dialog's button.
inline std::function<bool(HWND)> ClickButton(int id) {
  return [id](HWND dlg) {
    HWND button = GetDlgItem(dlg, id);
    RECT rc;
    GetClientRect(button, &rc);
    Click(button, rc.right / 2, rc.bottom / 2);
    return true;
  };
}

// A visible dialog (class #32770) of this process with the title (any, when null), other than the
// one given; the topmost one.
inline HWND FindDialog(const wchar_t* title, HWND except = nullptr) {
  for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetNextWindow(h, GW_HWNDNEXT)) {
    wchar_t cls[16] = {}, text[128] = {};
    GetClassNameW(h, cls, 16);
    GetWindowTextW(h, text, 128);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (h != except && pid == GetCurrentProcessId() && IsWindowVisible(h) && wcscmp(cls, L"#32770") == 0 &&
        (title == nullptr || wcscmp(text, title) == 0)) {
      return h;
    }
  }
  return nullptr;
}

struct FindWindowQuery {
  const wchar_t* cls;
  const wchar_t* title;
  HWND found;
};

inline BOOL CALLBACK FindWindowProc(HWND h, LPARAM lp) {
  FindWindowQuery* f = reinterpret_cast<FindWindowQuery*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  wchar_t c[64] = {}, t[256] = {};
  GetClassNameW(h, c, 64);
  GetWindowTextW(h, t, 256);
  if (pid == GetCurrentProcessId() && IsWindowVisible(h) && wcscmp(c, f->cls) == 0 &&
      (f->title == nullptr || wcscmp(t, f->title) == 0)) {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

// The visible top-level window of this process with that class (and title, when given).
inline HWND FindProcessWindow(const wchar_t* cls, const wchar_t* title = nullptr) {
  FindWindowQuery f = {cls, title, nullptr};
  EnumWindows(&FindWindowProc, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

}  // namespace uitest

// Rectangles in test messages.
inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Real input for the page-design dialogs' window tests, sent without waiting: the steps run inside
// the dialogs' own message loops.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/tests/support/UiTestSupport.h"

namespace designtest {

inline void ClickAt(HWND window, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(window, &p);
  uitest::SendMouse(MOUSEEVENTF_MOVE, p.x, p.y);
  uitest::SendMouse(MOUSEEVENTF_LEFTDOWN);
  uitest::SendMouse(MOUSEEVENTF_LEFTUP);
}

inline void ClickItem(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  RECT r;
  GetClientRect(item, &r);
  // Buttons with a box (radio, check) are clicked on their box, at the left.
  wchar_t cls[16] = {};
  GetClassNameW(item, cls, 16);
  LONG style = GetWindowLongW(item, GWL_STYLE) & BS_TYPEMASK;
  bool box = _wcsicmp(cls, L"Button") == 0 && (style == BS_AUTORADIOBUTTON || style == BS_AUTOCHECKBOX);
  ClickAt(item, box ? 6 : r.right / 2, r.bottom / 2);
}

inline void KeyStroke(WORD vk, bool shift = false) {
  if (shift) uitest::Key(VK_SHIFT);
  uitest::Key(vk);
  uitest::Key(vk, true);
  if (shift) uitest::Key(VK_SHIFT, true);
}

inline void TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = c;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
  }
}

// Clicks into an edit box and replaces its text by typing.
inline void TypeInto(HWND dialog, int id, const std::wstring& text) {
  ClickItem(dialog, id);
  KeyStroke(VK_END);
  KeyStroke(VK_HOME, true);
  TypeText(text);
}

inline void Choose(HWND dialog, int listId, int index) {
  SendDlgItemMessageW(dialog, listId, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, listId)));
}

inline std::function<bool(HWND)> Until(std::function<bool()> condition) {
  return [condition](HWND) { return condition(); };
}

}  // namespace designtest

// Steps a test takes in a dialog that another thread runs modally: clicking, typing character by
// character, reading texts, check states and the focus, waiting for the next dialog of this
// process. Every step is a real message to the dialog's controls.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <string>

namespace dialogsteps {

inline std::wstring Text(HWND h) {
  wchar_t text[2048] = {};
  GetWindowTextW(h, text, 2048);
  return text;
}

inline std::wstring ControlText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

inline bool Checked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

inline bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// A button pressed and released, as the mouse would.
inline void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// The control emptied, then the text typed into it one character after the other.
inline void Type(HWND dialog, int id, const std::wstring& text) {
  HWND edit = GetDlgItem(dialog, id);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

inline int ListSelection(HWND dialog, int id) {
  return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
}

// Selects a list entry as the user does: the selection, then the list's notice to its dialog.
inline void SelectListItem(HWND dialog, int id, int index) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// The window that has the keyboard focus on the dialog's thread.
inline HWND FocusOf(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  return info.hwndFocus;
}

struct FindDialog {
  HWND except;
  HWND found;
};

inline BOOL CALLBACK FindDialogProc(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<FindDialog*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (pid == GetCurrentProcessId() && h != f->except && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h) &&
      IsWindowEnabled(h) && GetWindow(h, GW_CHILD) != nullptr) {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

// The next visible and enabled dialog of this process other than the one given, or null.
inline HWND WaitForDialog(HWND except, DWORD timeoutMs = 5000) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
    FindDialog f = {except, nullptr};
    EnumWindows(&FindDialogProc, reinterpret_cast<LPARAM>(&f));
    if (f.found) return f.found;
    Sleep(20);
  }
  return nullptr;
}

// Waits until the window is gone or hidden.
inline bool WaitClosed(HWND h, DWORD timeoutMs = 5000) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
    if (!IsWindow(h) || !IsWindowVisible(h)) return true;
    Sleep(20);
  }
  return false;
}

inline std::wstring WithoutClosingBackslash(std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

// The folder a file dialog shows, without a closing backslash; empty when it cannot say.
inline std::wstring FileDialogFolder(HWND fileDialog) {
  wchar_t at[MAX_PATH] = {};
  if (SendMessageW(fileDialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(at)) <= 0) return L"";
  return WithoutClosingBackslash(at);
}

// Sends the file dialog into the folder as a user would (the folder typed into its name box, then
// OK) and waits until the dialog has gone there, so that names typed next are taken in it.
inline bool EnterFolder(HWND fileDialog, HWND nameBox, const std::wstring& folder, DWORD timeoutMs = 5000) {
  std::wstring target = WithoutClosingBackslash(folder);
  std::wstring before = FileDialogFolder(fileDialog);
  if (_wcsicmp(before.c_str(), target.c_str()) == 0) return true;  // it opened there
  SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  PostMessageW(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(fileDialog, IDOK)));
  for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
    Sleep(20);
    std::wstring now = FileDialogFolder(fileDialog);
    if (!now.empty() && now != before) return true;
  }
  return false;
}

}  // namespace dialogsteps

// A mail client for the mail tests: a Simple MAPI library that records each message it is given
// (which send function, flags, subject, body, recipients, attachments with their names, and
// whether each attached file could be read and what it held) to the file named by the
// environment variable TOLMARK_MAIL_RECORD, and answers TOLMARK_MAIL_RESULT (0 when unset).
// With TOLMARK_MAIL_UI=1 and MAPI_DIALOG it shows a compose window over its parent until its
// Send button (answers as above) or Cancel button (MAPI_USER_ABORT) is pressed.
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct FileW {
  ULONG ulReserved, flFlags, nPosition;
  PWSTR lpszPathName, lpszFileName;
  PVOID lpFileType;
};
struct RecipW {
  ULONG ulReserved, ulRecipClass;
  PWSTR lpszName, lpszAddress;
  ULONG ulEIDSize;
  PVOID lpEntryID;
};
struct MessageW {
  ULONG ulReserved;
  PWSTR lpszSubject, lpszNoteText, lpszMessageType, lpszDateReceived, lpszConversationID;
  FLAGS flFlags;
  RecipW* lpOriginator;
  ULONG nRecipCount;
  RecipW* lpRecips;
  ULONG nFileCount;
  FileW* lpFiles;
};

// Null text is written as "(null)" so an absent field can be told apart from an empty one. An
// empty string gives n = 1 and an empty result.
std::string Utf8(const wchar_t* w) {
  if (w == nullptr) return "(null)";
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  // n counts the terminator, so L"ab" gives n = 3 and a two-byte string. The second call writes n
  // bytes, and the final '\0' lands in the string's own terminating slot.
  std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

// 8-bit texts are in the ANSI code page; the record holds UTF-8.
std::string Utf8(const char* a) {
  if (a == nullptr) return "(null)";
  // The text goes through UTF-16 because the ANSI code page cannot be turned into UTF-8 directly.
  int n = MultiByteToWideChar(CP_ACP, 0, a, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, a, -1, &w[0], n);
  return Utf8(w.c_str());
}

std::wstring Wide(const char* a) {
  int n = MultiByteToWideChar(CP_ACP, 0, a, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, a, -1, &w[0], n);
  return w;
}

// What the file held when the client read it: its size and an FNV-1a hash, or "unreadable".
std::string Content(const std::wstring& path) {
  // FILE_SHARE_READ lets the file be read while the sender still has it open for reading.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "unreadable";
  unsigned long long hash = 1469598103934665603ull, size = 0;
  unsigned char buffer[65536];
  DWORD got = 0;
  // The loop stops on a read failure or at end of file (got == 0).
  while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) hash = (hash ^ buffer[i]) * 1099511628211ull;
    size += got;
  }
  CloseHandle(f);
  char text[64];
  // The result is the decimal size, a colon, then 16 zero-padded hex digits. An empty file records
  // size 0 and the starting hash value unchanged.
  std::snprintf(text, sizeof(text), "%llu:%016llx", size, hash);
  return text;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Each call opens the file in append mode, so blocks from successive sends pile up in order. An
// unset variable or a failed open drops the block silently.
void Append(const std::string& text) {
  std::string path = Env("TOLMARK_MAIL_RECORD");
  if (path.empty()) return;
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

ULONG Answer() {
  std::string r = Env("TOLMARK_MAIL_RESULT");
  // Base 0 lets strtoul accept decimal, "0x" hex or leading-0 octal, so "0x10" answers 16. Text
  // that is not a number answers 0.
  return r.empty() ? 0 : static_cast<ULONG>(std::strtoul(r.c_str(), nullptr, 0));
}

// ---- the compose window ----------------------------------------------------------------------------

ULONG g_choice = 0;

// Send answers TOLMARK_MAIL_RESULT, while Cancel and the close box answer MAPI_USER_ABORT.
// WM_DESTROY posts the quit message that ends Compose's loop.
LRESULT CALLBACK ComposeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    g_choice = LOWORD(wp) == IDOK ? Answer() : MAPI_USER_ABORT;
    DestroyWindow(h);
    return 0;
  }
  if (msg == WM_CLOSE) {
    g_choice = MAPI_USER_ABORT;
    DestroyWindow(h);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// Shows the lines and waits for a button, with the parent disabled like a modal window's owner.
ULONG Compose(HWND parent, const std::vector<std::wstring>& lines) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ComposeProc;
  // The class is registered for the module named TestMailClient.dll. On later calls RegisterClassW
  // fails because the class exists, but CreateWindowExW still finds the existing class.
  wc.hInstance = GetModuleHandleW(L"TestMailClient.dll");
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"TolmarkTestMailWnd";
  RegisterClassW(&wc);
  // Each line takes 22 pixels below a fixed 90 for the margins, buttons and caption, so three
  // lines give 156.
  int height = 90 + 22 * static_cast<int>(lines.size());
  HWND w = CreateWindowExW(WS_EX_DLGMODALFRAME, wc.lpszClassName, L"New Message - Tolmark Test Mail",
                           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 200, 560, height, parent, nullptr,
                           wc.hInstance, nullptr);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  int y = 12;
  for (const std::wstring& line : lines) {
    HWND s = CreateWindowW(L"STATIC", line.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 12, y, 520, 20, w,
                           nullptr, wc.hInstance, nullptr);
    SendMessageW(s, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    y += 22;
  }
  HWND send = CreateWindowW(L"BUTTON", L"Send", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 360, y + 8, 80, 26, w,
                            reinterpret_cast<HMENU>(IDOK), wc.hInstance, nullptr);
  HWND cancel = CreateWindowW(L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE, 450, y + 8, 80, 26, w,
                              reinterpret_cast<HMENU>(IDCANCEL), wc.hInstance, nullptr);
  SendMessageW(send, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SendMessageW(cancel, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (parent != nullptr) EnableWindow(parent, FALSE);
  // This is preset so that any ending other than a button press answers MAPI_USER_ABORT.
  g_choice = MAPI_USER_ABORT;
  MSG msg;
  // GetMessageW returns 0 on WM_QUIT and -1 on error, and both end the loop. The loop serves every
  // window of the thread, so the parent still repaints.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // IsDialogMessageW makes Enter press the default Send button and Esc send IDCANCEL.
    if (!IsDialogMessageW(w, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The parent is re-enabled before it takes the foreground, since a disabled window cannot be
  // activated.
  if (parent != nullptr) {
    EnableWindow(parent, TRUE);
    SetForegroundWindow(parent);
  }
  return g_choice;
}

template <typename Message>
ULONG Record(const char* form, ULONG_PTR parent, Message* m, FLAGS flags) {
  std::string r = std::string("form=") + form + "\n";
  r += "flags=" + std::to_string(flags) + "\n";
  r += std::string("parent=") + (parent != 0 && IsWindow(reinterpret_cast<HWND>(parent)) ? "window" : "none") + "\n";
  std::vector<std::wstring> lines;
  // A null message records only form, flags and parent, and opens the window with just the "To:"
  // line.
  if (m != nullptr) {
    r += "subject=" + Utf8(m->lpszSubject) + "\n";
    r += "body=" + Utf8(m->lpszNoteText) + "\n";
    for (ULONG i = 0; i < m->nRecipCount; ++i) {
      r += "recipient=" + std::to_string(m->lpRecips[i].ulRecipClass) + "|" + Utf8(m->lpRecips[i].lpszName) + "|" +
           Utf8(m->lpRecips[i].lpszAddress) + "\n";
    }
    for (ULONG i = 0; i < m->nFileCount; ++i) {
      const auto& f = m->lpFiles[i];
      std::wstring path;
      // For the 8-bit form the path is converted through the ANSI code page, so CreateFileW opens
      // the same file the caller named.
      if constexpr (sizeof(*f.lpszPathName) == 1) {
        path = f.lpszPathName ? Wide(f.lpszPathName) : L"";
      } else {
        path = f.lpszPathName ? f.lpszPathName : L"";
      }
      // The cast prints a position of (ULONG)-1 as -1.
      r += "file=" + std::to_string(static_cast<long>(f.nPosition)) + "|" + Utf8(f.lpszPathName) + "|" +
           Utf8(f.lpszFileName) + "|" + Content(path) + "\n";
      // The displayed name is the recorded UTF-8 text turned back into UTF-16, so both forms show
      // the same characters.
      int n = MultiByteToWideChar(CP_UTF8, 0, Utf8(f.lpszFileName).c_str(), -1, nullptr, 0);
      std::wstring name(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
      if (n > 1) MultiByteToWideChar(CP_UTF8, 0, Utf8(f.lpszFileName).c_str(), -1, &name[0], n);
      lines.push_back(L"Attachment: " + name);
    }
  }
  // A window shown below overrides this answer with the button's choice.
  ULONG result = Answer();
  if ((flags & MAPI_DIALOG) && Env("TOLMARK_MAIL_UI") == "1") {
    lines.insert(lines.begin(), L"To: (the user types the recipients here)");
    result = Compose(reinterpret_cast<HWND>(parent), lines);
    r += "ui=" + std::string(result == MAPI_USER_ABORT ? "cancelled" : "sent") + "\n";
  }
  r += "end\n";
  // The block is written only after the window closes, so the record holds the user's choice.
  Append(r);
  return result;
}

}  // namespace

extern "C" ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR parent, lpMapiMessage message,
                                                           FLAGS flags, ULONG) {
  return Record("A", parent, message, flags);
}

// The message arrives as void* and is read through the MessageW layout.
extern "C" ULONG WINAPI MAPISendMailW(LHANDLE, ULONG_PTR parent, void* message, FLAGS flags,
                                                            ULONG) {
  return Record("W", parent, static_cast<MessageW*>(message), flags);
}

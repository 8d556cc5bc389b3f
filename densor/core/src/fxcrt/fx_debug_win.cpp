// Diagnostic output of the Windows build: the debugger output (UTF-8 text shown as UTF-16).
#include <windows.h>

#include "fxcrt/fx_system.h"

void FXSYS_DebugOutput(const char* text) {
  if (!text) return;
  int len = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (len <= 0) {
    OutputDebugStringA(text);
    return;
  }
  wchar_t stackBuf[512];
  wchar_t* wide = len <= 512 ? stackBuf : static_cast<wchar_t*>(std::malloc(len * sizeof(wchar_t)));
  if (!wide) {
    OutputDebugStringA(text);
    return;
  }
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, len);
  OutputDebugStringW(wide);
  if (wide != stackBuf) std::free(wide);
}

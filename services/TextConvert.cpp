/*
 * Converts between UTF-16 CString and UTF-8 CStringA in two passes of the Win32 calls: the first
 * asks for the length, the second fills a buffer of exactly that size.
 */
#include "services/TextConvert.h"

CStringA WideToUtf8(const CString& text) {
  // An empty input, or a length query that fails, gives an empty result rather than an error.
  if (text.IsEmpty()) return CStringA();
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return CStringA();
  std::string bytes(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), &bytes[0], n, nullptr, nullptr);
  return CStringA(bytes);
}

CString Utf8ToWide(const CStringA& text) {
  if (text.IsEmpty()) return CString();
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text, text.GetLength(), nullptr, 0);
  if (n <= 0) return CString();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, text.GetLength(), &wide[0], n);
  return CString(wide);
}

/*
 * Converts FILETIME ticks to seconds since 1970 and formats the stored seconds as local time
 * through the run time's 64-bit time functions.
 */
#include "classlib/CTime.h"

#include <cwchar>

// Sub-second ticks are dropped before the shift; e.g. 116444736000000000 ticks gives 11644473600 -
// 11644473600 = 0.
CTime::CTime(const FILETIME& ft) {
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // 100-ns ticks since 1601 to seconds since 1970.
  m_time = static_cast<__time64_t>(u.QuadPart / 10000000ULL) - 11644473600LL;
}

CTime CTime::GetCurrentTime() { return CTime(_time64(nullptr)); }

CString CTime::Format(LPCWSTR pszFormat) const {
  struct tm local = {};
  if (_localtime64_s(&local, &m_time) != 0) return CString();
  wchar_t buf[256] = {};
  // wcsftime returns 0 when the result with its terminator does not fit in 256 characters, which
  // yields the empty string.
  size_t n = wcsftime(buf, 256, pszFormat, &local);
  return CString(buf, static_cast<int>(n));
}

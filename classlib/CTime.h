// CTime: a moment in seconds since 1970 (UTC), shown in local time.
#pragma once
#include "classlib/CString.h"

#include <ctime>

class CTime {
 public:
  CTime() = default;
  explicit CTime(__time64_t t) : m_time(t) {}
  explicit CTime(const FILETIME& ft);
  static CTime GetCurrentTime();

  __time64_t GetTime() const { return m_time; }
  // strftime-style format of the local time ("%Y-%m-%d %H:%M:%S"); empty when it cannot be shown.
  CString Format(LPCWSTR pszFormat) const;

 private:
  __time64_t m_time = 0;
};

/*
 * Reads the CPU time the calling thread has used, through each platform's own call, and widens
 * time limits in AddressSanitizer builds, which either the compiler's feature check or its
 * predefined macro detects.
 */
#include "cpu_time.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLMARK_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TOLMARK_TEST_SANITIZED 1
#endif

namespace tolmark::test {

double ThreadCpuSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  // A failed call reads as 0 seconds.
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    // The two 32-bit halves join into one 64-bit tick count.
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(kernel) + ticks(user)) / 1e7;  // 100 ns units
#else
  timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return ts.tv_sec + ts.tv_nsec / 1e9;
#endif
}

// In a sanitized build a limit of 2 seconds becomes 20.
double CpuLimit(double seconds) {
#ifdef TOLMARK_TEST_SANITIZED
  // AddressSanitizer and UndefinedBehaviorSanitizer at -O1 against an optimised build.
  return seconds * 10;
#else
  return seconds;
#endif
}

}  // namespace tolmark::test

// Start-up timing for finding where the editor's start goes: with TOLMARK_STARTUP_TRACE naming a
// file, each mark appends a line with the milliseconds since the process was created (Wine's own
// process start included) and the stage's name. Without it a mark costs one environment look-up.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>

inline void StartupMark(const char* stage) {
  static const char* path = std::getenv("TOLMARK_STARTUP_TRACE");
  if (path == nullptr || *path == 0) return;
  FILETIME created, ended, kernel, user, now;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return;
  ::GetSystemTimePreciseAsFileTime(&now);
  auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%8.1f ms  %s\n", static_cast<double>(ticks(now) - ticks(created)) / 1e4, stage);
    std::fclose(f);
  }
}

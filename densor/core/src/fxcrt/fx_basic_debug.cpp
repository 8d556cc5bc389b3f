// Internal consistency checks and formatted diagnostic output (the output seam itself is in
// fx_debug_win.cpp and fx_debug_posix.cpp).
#include <cstdio>

#include "fxcrt/fx_system.h"

void FX_InternalCheckFailed(const char* expression, const char* file, int line) {
  char text[1024];
  std::snprintf(text, sizeof(text), "Internal check failed: %s, file %s, line %d\n", expression,
                file, line);
  FXSYS_DebugOutput(text);
  std::fputs(text, stderr);
  std::fflush(stderr);
  std::abort();
}

void FXSYS_DebugPrintf(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  FXSYS_DebugOutput(text);
}

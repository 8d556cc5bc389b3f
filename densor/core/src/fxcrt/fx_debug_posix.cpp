// Diagnostic output of the native build: stderr.
#include <cstdio>

#include "fxcrt/fx_system.h"

void FXSYS_DebugOutput(const char* text) {
  if (!text) return;
  std::fputs(text, stderr);
}

// Diagnostic output of the native build. Windows keeps such text for a debugger to show; stderr
// is the caller's own output, which a batch of compressions must not fill page after page. So the
// text goes to stderr only while a debugger traces the process, or when DENSOR_DEBUG_OUTPUT is set
// to anything but "0".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fxcrt/fx_system.h"

namespace {

bool DebuggerAttached() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status)
    return false;
  char line[256];
  bool bTraced = false;
  while (std::fgets(line, sizeof(line), status)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      bTraced = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return bTraced;
}

bool OutputWanted() {
  const char* setting = std::getenv("DENSOR_DEBUG_OUTPUT");
  if (setting && *setting)
    return std::strcmp(setting, "0") != 0;
  return DebuggerAttached();
}

}  // namespace

void FXSYS_DebugOutput(const char* text) {
  if (!text || !OutputWanted())
    return;
  std::fputs(text, stderr);
}

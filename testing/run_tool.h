// Runs an outside tool natively (POSIX shells only) and collects what it prints.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tolmark::test {

// Runs a shell command line; its standard output (and its error output with withErrors), and
// the exit status in *status (-1 when it did not exit normally).
inline std::string RunTool(const std::string& command, int* status, bool withErrors = false) {
  std::string out;
  FILE* pipe = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
  int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

}  // namespace tolmark::test

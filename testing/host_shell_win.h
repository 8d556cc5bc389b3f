// Runs a shell script on the host from a Windows test under Wine (Wine starts Unix programs but
// can neither wait for one nor read its exit code, so the script reports both through files).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_paths.h"

namespace tolmark::test {

// The host's Python for scripts run through the shell: the system interpreter, which the machine
// set-up gives the packages the scripts use. A "python3" found first on PATH may be a version
// manager's shim that costs most of a second at each start, and tests start it hundreds of times.
inline const char kHostPython[] = "/usr/bin/python3";

struct ShellResult {
  int status = -1;
  std::string output;
};

// Runs the script with /bin/sh (output and error output collected) and waits for it, up to
// timeoutMs. Safe to call from any thread.
inline ShellResult RunHostShell(const std::string& script, DWORD timeoutMs = 120000) {
  static std::atomic<int> counter{0};
  // Process ids are only unique within one Wine server; runs in other prefixes share /tmp, so the
  // clock joins the name.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::string base = "/tmp/tolmark-hostshell-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(now.QuadPart) + "-" + std::to_string(counter++);
  // The exit status goes to a file that appears whole when the script is done.
  std::string body = "exec >" + base + ".out 2>&1\n" + script + "\necho $? >" + base + ".rc.part\nmv " + base +
                     ".rc.part " + base + ".rc\n";
  FILE* f = std::fopen(HostPath(base + ".sh").c_str(), "wb");
  ShellResult result;
  if (!f) return result;
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
  std::string command = "/bin/sh " + base + ".sh";
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return result;
  // For a Unix program Wine fills the process information with values that are no handles of
  // ours: closing them closed whatever low handle they pointed at (the test's own standard input
  // or output, which then lost its report). They are left alone.
  std::string rcPath = HostPath(base + ".rc");
  for (DWORD waited = 0; waited < timeoutMs && !FileExists(rcPath); waited += 5) Sleep(5);
  std::string rc = ReadFile(rcPath);
  result.status = rc.empty() ? -1 : std::atoi(rc.c_str());
  result.output = ReadFile(HostPath(base + ".out"));
  for (const char* ext : {".sh", ".out", ".rc"}) DeleteFileA(HostPath(base + ext).c_str());
  return result;
}

}  // namespace tolmark::test

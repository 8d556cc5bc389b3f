/*
 * Implements the Wine benchmark helpers with the Win32 clock, the C runtime and RunHostShell,
 * which runs a command on the host and gives back its status and output. HostTimed and
 * HostFolderSummary rely on host tools (date, bc, find, awk). Median, Report and Runs only use
 * what they are handed or the environment.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host_shell_win.h"

namespace winbench {

double Now() {
  FILETIME ft;
  ::GetSystemTimePreciseAsFileTime(&ft);
  // FILETIME keeps its 64-bit count split into two 32-bit halves; the high half is shifted up and
  // the low half OR'd in.
  ULONGLONG t = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // 100 ns units since 1601.
  return static_cast<double>(t - 116444736000000000ULL) / 1e7;
}

// The start and end stamps are both taken by date inside one host script, so Wine's own start-up
// is not counted.
double HostTimed(const std::string& command) {
  tolmark::test::ShellResult r = tolmark::test::RunHostShell(
      // No exit: the script's own end reports its status.
      "s=$(date +%s.%N); if ( " + command + " ) >/dev/null 2>&1; then e=$(date +%s.%N); echo \"$e - $s\" | bc; "
      "else false; fi",
      600000);
  if (r.status != 0) {
    std::printf("host command failed: %s\n%s\n", command.c_str(), r.output.c_str());
    return -1;
  }
  // On success the script prints only bc's difference, because the command's output goes to
  // /dev/null.
  return std::atof(r.output.c_str());
}

int Runs() {
  const char* v = std::getenv("TOLMARK_BENCH_RUNS");
  // A value that is unset, not a number, zero or negative all fall back to 5 runs.
  int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : 5;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // With an even count this is the mean of the two middle values: {1, 2, 4, 9} gives (2 + 4) / 2 =
  // 3.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(const std::string& what, const std::vector<double>& ours, const std::string& peer,
            const std::vector<double>& theirs, const std::string& differs) {
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
    std::printf("  run %zu: ours %.3f s, %s %.3f s\n", i + 1, ours[i], peer.c_str(), theirs[i]);
  double a = Median(ours), b = Median(theirs);
  std::printf("%s: ours %.3f s, %s %.3f s (medians of %zu runs side by side), ratio %.2f\n", what.c_str(), a,
              peer.c_str(), b, ours.size(), b > 0 ? a / b : 0.0);
  if (!differs.empty()) std::printf("  differs: %s\n", differs.c_str());
  std::fflush(stdout);
}

std::string HostFolderSummary(const std::string& folder) {
  tolmark::test::ShellResult r = tolmark::test::RunHostShell(
      "find '" + folder + "' -type f -printf '%s\\n' | awk '{ n++; b += $1 } END { printf \"%d %s, %.1f MB\", n, n == 1 ? \"file\" : \"files\", b / 1e6 }'");
  return r.status == 0 ? r.output : "unknown";
}

void Fail(const std::string& why) {
  std::printf("benchmark failed: %s\n", why.c_str());
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace winbench

/*
 * Times shell commands and summarises Google Benchmark results for the benchmark programs.
 * TimeCommand runs a command with its output discarded and returns its wall time from a steady
 * clock; it gets the children's processor time as the difference of two getrusage totals.
 * RunPeerCommand feeds those times into a benchmark state each iteration, then counts the
 * command's threads once with strace and caches the count. RatioReporter stores each run's median
 * (or its single run) by name, and Finalize prints an ours/peer ratio and their geometric mean for
 * every pair registered through Compare beforehand.
 */
#include "support.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolmark::bench {

namespace {

// CPU seconds (user and system) of the finished child processes so far.
double ChildCpuSeconds() {
  struct rusage usage;
  // RUSAGE_CHILDREN counts only children already waited for; std::system waits for its child, so
  // the total has grown by the time it returns. A failing call reads as 0.
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
    return 0;
  // Seconds and microseconds are summed apart: user 1 s 600000 µs plus system 0 s 500000 µs gives
  // 1 + 1100000 / 1e6 = 2.1 s.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

double TimeCommand(const std::string& command, double* cpu_seconds) {
  // In the environment every command inherits: the command line stays the tool's own.
  static const bool slack = setenv("MALLOC_TOP_PAD_", std::to_string(kHeapSlack).c_str(), 1) == 0;
  (void)slack;
  const std::string quiet = command + " >/dev/null 2>&1";
  const double cpu0 = ChildCpuSeconds();
  auto t0 = std::chrono::steady_clock::now();
  // The shell that std::system starts counts in both the wall and the processor time.
  int rc = std::system(quiet.c_str());
  auto t1 = std::chrono::steady_clock::now();
  if (cpu_seconds) *cpu_seconds = ChildCpuSeconds() - cpu0;
  // -1 marks any nonzero status, so a command that fails yields no time.
  return rc == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

bool CanCountThreads() {
  // Asked once per process and kept in a static, so strace's availability is never checked again.
  static const bool can =
      std::system("strace -f -qq --seccomp-bpf -e trace=execve -o /dev/null true >/dev/null 2>&1") == 0;
  return can;
}

namespace {

bool IsShell(const std::string& program) {
  // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole name.
  const std::string name = program.substr(program.find_last_of('/') + 1);
  return name == "sh" || name == "dash" || name == "bash";
}

}  // namespace

int ThreadsOfCommand(const std::string& command) {
  // -1 when strace cannot run, the folder cannot be made or the traced command fails; once made,
  // the folder and its records are removed in every case.
  if (!CanCountThreads()) return -1;
  char dir[] = "/tmp/tolmark-threads-XXXXXX";
  if (!mkdtemp(dir)) return -1;
  // One record per process and thread (-ff), each whole. The command reaches the shell through the
  // environment, so that its quotes stay as they are; strace stops the command only at the calls
  // traced (--seccomp-bpf), so it runs at its usual speed.
  setenv("TOLMARK_TRACED_COMMAND", command.c_str(), 1);
  const std::string run = std::string("strace -f -ff -qq --seccomp-bpf -e trace=execve,clone,clone3 -o ") + dir +
                          "/task sh -c \"$TOLMARK_TRACED_COMMAND\" >/dev/null 2>&1";
  const bool ok = std::system(run.c_str()) == 0;
  // A program counts its first thread, the one that took the program on (its record's last
  // execve that succeeded); each thread it makes is a clone with CLONE_THREAD returning its id.
  int threads = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string path = std::string(dir) + "/" + e->d_name;
      if (FILE* f = std::fopen(path.c_str(), "r")) {
        std::string program;
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
          const std::string text(line);
          const size_t result = text.rfind(") = ");
          // Only calls whose result starts with a digit count; a failed call returns -1, so its
          // line is skipped.
          if (result == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[result + 4]))) continue;
          if (text.compare(0, 8, "execve(\"") == 0) {
            program = text.substr(8, text.find('"', 8) - 8);
          } else if (text.find("CLONE_THREAD") != std::string::npos && text[result + 4] != '0') {
            threads++;
          }
        }
        std::fclose(f);
        // The sh -c record adds no thread, so a command that runs one single-threaded program
        // counts 1.
        if (!program.empty() && !IsShell(program)) threads++;
      }
      unlink(path.c_str());
    }
    closedir(d);
  }
  rmdir(dir);
  return ok ? threads : -1;
}

std::string ThreadsDiffer(int ours, const std::string& peer, int theirs) {
  // Empty when either count is unknown (0 or -1) or both agree; 1 and 4 give "ours ran 1 thread,
  // <peer> ran 4".
  if (ours <= 0 || theirs <= 0 || ours == theirs) return "";
  return "ours ran " + std::to_string(ours) + (ours == 1 ? " thread, " : " threads, ") + peer + " ran " +
         std::to_string(theirs);
}

void RunPeerCommand(benchmark::State& state, const std::string& command, const std::string& prepare) {
  double cpu = 0;
  for (auto _ : state) {
    // Preparation runs outside the timed command, before each iteration.
    if (!prepare.empty() && std::system((prepare + " >/dev/null 2>&1").c_str()) != 0) {
      state.SkipWithError(("cannot prepare: " + prepare).c_str());
      break;
    }
    double used = 0;
    const double seconds = TimeCommand(command, &used);
    cpu += used;
    if (seconds < 0) {
      state.SkipWithError(("peer command failed: " + command).c_str());
      break;
    }
    // The command's wall time is reported as the iteration's time, which counts only where the
    // benchmark uses manual time.
    state.SetIterationTime(seconds);
  }
  // Averaged over iterations: three runs using 40, 50 and 60 ms sum to 0.15 s, giving 150 / 3 =
  // 50.
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
  if (state.error_occurred()) return;
  // Keyed by command text for the whole process; preparation runs once more so the traced run
  // starts from the same state. A cached -1 is never shown, since only positive counts are.
  static std::map<std::string, int> counted;
  auto it = counted.find(command);
  if (it == counted.end()) {
    if (!prepare.empty() && std::system((prepare + " >/dev/null 2>&1").c_str()) != 0) return;
    it = counted.emplace(command, ThreadsOfCommand(command)).first;
  }
  if (it->second > 0) state.counters["threads"] = it->second;
}

bool SplitRunName(const std::string& benchmarkName, std::string& tool, std::string& input) {
  std::string name = benchmarkName;
  // "peer/big.pdf/min_time:2.000" is cut to "peer/big.pdf", giving tool "peer" and input
  // "big.pdf"; the input keeps any later slashes.
  for (const char* setting : {"/min_time:", "/manual_time", "/iterations:"}) {
    const size_t at = name.find(setting);
    if (at != std::string::npos) name.resize(at);
  }
  const size_t slash = name.find('/');
  if (slash == std::string::npos) return false;
  tool = name.substr(0, slash);
  input = name.substr(slash + 1);
  return true;
}

std::string ScratchDir() {
  const char* d = std::getenv("TOLMARK_BENCH_DIR");
  std::string dir = d ? d : "/tmp/tolmark-bench";
  // mkdir's failure, including when the folder exists, is ignored.
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string BesideThisProgram(const std::string& name) {
  char self[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from n; on failure the name is
  // returned as given.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  const std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

namespace {

void AddFolder(const std::string& folder, long& files, double& bytes) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    // stat follows symbolic links, so a linked folder is entered too; entries stat cannot read are
    // skipped.
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      AddFolder(path, files, bytes);
    } else {
      files++;
      bytes += static_cast<double>(st.st_size);
    }
  }
  closedir(d);
}

}  // namespace

std::string FolderSummary(const std::string& folder) {
  long files = 0;
  double bytes = 0;
  AddFolder(folder, files, bytes);
  char text[64];
  // Decimal megabytes: three files totalling 1500000 bytes print "3 files, 1.5 MB".
  std::snprintf(text, sizeof text, "%ld %s, %.1f MB", files, files == 1 ? "file" : "files", bytes / 1e6);
  return text;
}

int ObjectsInObjectStreams(const std::string& pdf) {
  // Counts the cross-reference entries qpdf shows as compressed; -1 when the pipe cannot start or
  // qpdf exits with an error.
  FILE* pipe = popen(("qpdf --show-xref '" + pdf + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  int count = 0;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    if (std::strstr(line, ": compressed;")) count++;
  }
  return pclose(pipe) == 0 ? count : -1;
}

void RatioReporter::Compare(const std::string& ours, const std::string& peer, const std::string& note) {
  Compare(ours, peer, [note] { return note; });
}

void RatioReporter::Compare(const std::string& ours, const std::string& peer, Differs differs) {
  // Only stored: Finalize evaluates each pair, and calls differs, after all runs.
  m_Comparisons.push_back({ours, peer, std::move(differs)});
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // Mean, deviation and the repeated runs' own results are passed over; only the median
    // aggregate or an unrepeated run is kept.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (!median && !single) continue;
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    // Times are kept in seconds: 250 in milliseconds, whose multiplier is 1e3, becomes 0.25.
    const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
    // A command's processes report their processor time as the counter cpu_ms; this process's
    // own (all its threads, where the benchmark measures the process) is the CPU time.
    auto cpu = run.counters.find("cpu_ms");
    auto threads = run.counters.find("threads");
    m_Times[name] = {run.GetAdjustedRealTime() / unit,
                     cpu != run.counters.end() ? cpu->second.value / 1000 : run.GetAdjustedCPUTime() / unit,
                     threads != run.counters.end() ? static_cast<int>(threads->second.value) : 0};
  }
}

bool RatioReporter::Times(const std::string& name, double& wall, double& cpu) const {
  auto it = m_Times.find(name);
  // A wall time that is not positive counts as unmeasured, so Finalize never divides by it.
  if (it == m_Times.end() || it->second.wall <= 0) return false;
  wall = it->second.wall;
  cpu = it->second.cpu;
  return true;
}

int RatioReporter::Threads(const std::string& name) const {
  auto it = m_Times.find(name);
  // 0 for an unknown name, which ThreadsDiffer treats as unknown.
  return it == m_Times.end() ? 0 : it->second.threads;
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  if (!m_Comparisons.empty()) std::printf("\nours / peer, wall and processor time:\n");
  GeometricMean wallMean, cpuMean;
  for (const Comparison& c : m_Comparisons) {
    double ow, oc, pw, pc;
    // Below 1 means ours was faster: 0.8 s against 1.0 s prints 0.80.
    if (Times(c.ours, ow, oc) && Times(c.peer, pw, pc) && pc > 0) {
      std::printf("  %5.2f (cpu %4.2f)  %s / %s\n", ow / pw, oc / pc, c.ours.c_str(), c.peer.c_str());
      wallMean.Add(ow / pw);
      cpuMean.Add(oc / pc);
    } else {
      std::printf("      - (cpu    -)  %s / %s: not measured\n", c.ours.c_str(), c.peer.c_str());
    }
    std::string note = ThreadsDiffer(Threads(c.ours), "the peer", Threads(c.peer));
    const std::string given = c.differs ? c.differs() : "";
    if (!given.empty()) note += (note.empty() ? "" : "; ") + given;
    if (!note.empty()) std::printf("                    differs: %s\n", note.c_str());
  }
  // The wall and processor means may count different ratios, since Add drops non-positive ones.
  if (wallMean.Count() > 1)
    std::printf("  %5.2f (cpu %4.2f)  geometric mean of the %d ratios above\n", wallMean.Value(), cpuMean.Value(),
                wallMean.Count());
  for (const std::string& n : m_Notes) std::printf("%s\n", n.c_str());
  std::fflush(stdout);
}

void GeometricMean::Add(double ratio) {
  // A non-positive ratio has no logarithm and is dropped; ratios 0.5 and 2 give exp((ln 0.5 + ln
  // 2) / 2) = 1.
  if (ratio <= 0) return;
  m_LogSum += std::log(ratio);
  m_Count++;
}

double GeometricMean::Value() const {
  // 0 when nothing was added.
  return m_Count ? std::exp(m_LogSum / m_Count) : 0;
}

int RunWithRatios(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  // Leftover arguments stop the program with status 1 before any benchmark runs; otherwise 0,
  // whatever the runs' errors.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tolmark::bench

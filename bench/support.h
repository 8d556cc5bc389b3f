// Shared helpers of the benchmark programs: timing an outside peer tool on the same input.
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolmark::bench {

// Runs a shell command once per benchmark iteration and reports its wall time, and the CPU time
// of the processes it started as the counter cpu_ms (per iteration); the benchmark is skipped
// with a message when the tool is missing or fails. A prepare command, when given, runs before
// each iteration and is not timed (removing the previous iteration's output, say). After the
// timed runs, the command runs once more, untimed, to count its threads (ThreadsOfCommand), the
// counter "threads" (left out when they cannot be counted); a command is counted once however
// often it is run.
void RunPeerCommand(benchmark::State& state, const std::string& command, const std::string& prepare = "");

// How many threads a shell command runs: every thread of every program it starts, the shells left
// out, as strace records the programs started and the threads made. The command runs once, its
// output discarded. -1 when the command fails or strace cannot trace it.
int ThreadsOfCommand(const std::string& command);

// Whether ThreadsOfCommand can count (strace is there and may trace).
bool CanCountThreads();

// Runs a shell command once (its output discarded) and returns its wall time in seconds, or a
// negative number when it fails or the tool is missing. cpu_seconds, when given, receives the
// processor time (user and system) that the command's processes used. Every command runs with the
// heap setting kHeapSlack, ours and the peers' alike.
double TimeCommand(const std::string& command, double* cpu_seconds = nullptr);

// The tool and the input of a benchmark registered as "Tool/input", with the run's settings
// ("/min_time:2.000", "/manual_time", "/iterations:1") left out; false when the name has no '/'.
bool SplitRunName(const std::string& benchmarkName, std::string& tool, std::string& input);

// A scratch folder for generated inputs (TOLMARK_BENCH_DIR, else /tmp/tolmark-bench).
std::string ScratchDir();

// The heap slack every timed process gets (MALLOC_TOP_PAD_, in bytes), and what a benchmark that
// times both sides in its own process gives them (mallopt M_TOP_PAD): glibc then grows a heap in
// steps of 256 MB, as our memory pool grows ours, instead of going to the kernel for every few
// pages, which is slow on some virtual machines (most of qpdf's time on small inputs without it).
constexpr long kHeapSlack = 256L << 20;

// A program built beside this one (densor_run, qnd_render), as a path.
std::string BesideThisProgram(const std::string& name);

// The files below a folder and their bytes, as "N files, M MB" (what a peer and ours wrote).
std::string FolderSummary(const std::string& folder);

// How many objects a PDF file keeps in object streams (qpdf --show-xref), -1 when it cannot be read.
int ObjectsInObjectStreams(const std::string& pdf);

// The console report, and after the runs one line per comparison of ours with a peer: ours over
// the peer in wall time and in processor time (that of every thread and of every process the
// command started, which waiting for a busy machine's processors does not swell), from the
// medians where the runs were repeated, and what still differs between the two sides: the note
// given, and the threads each side ran where both were counted (the counter "threads") and their
// numbers differ. Where
// several comparisons were measured, their geometric mean follows, the measure every benchmark
// program gives over its works.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // What the two sides of a comparison do differently, asked after the runs (it may read what
  // they wrote); empty when nothing does.
  using Differs = std::function<std::string()>;
  // ours and peer: the benchmarks' names as registered. note: what the two sides do differently,
  // empty when nothing does.
  void Compare(const std::string& ours, const std::string& peer, const std::string& note = "");
  void Compare(const std::string& ours, const std::string& peer, Differs differs);
  // A line printed after the ratios (say why a row has none).
  void Note(const std::string& text) { m_Notes.push_back(text); }
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
  // Seconds per iteration of a finished benchmark; false when it did not run or failed.
  bool Times(const std::string& name, double& wall, double& cpu) const;
  // The threads a finished benchmark's command ran (its counter "threads"); 0 when not counted.
  int Threads(const std::string& name) const;

 private:
  struct Comparison {
    std::string ours, peer;
    Differs differs;
  };
  struct Figures {
    double wall, cpu;
    int threads;
  };
  std::vector<Comparison> m_Comparisons;
  std::vector<std::string> m_Notes;
  std::map<std::string, Figures> m_Times;
};

// What a report says when the two sides ran different numbers of threads ("ours ran 8 threads,
// pdfimages ran 1"); empty when they ran as many or either was not counted (0 or less).
std::string ThreadsDiffer(int ours, const std::string& peer, int theirs);

// Runs the registered benchmarks with the reporter; what BENCHMARK_MAIN does otherwise.
int RunWithRatios(int argc, char** argv, RatioReporter& reporter);

// The geometric mean of ratios, the measure over several works: each work weighs the same
// however long it takes (a sum of times would be the longest work's ratio).
class GeometricMean {
 public:
  void Add(double ratio);
  int Count() const { return m_Count; }
  // 0 when nothing was added.
  double Value() const;

 private:
  double m_LogSum = 0;
  int m_Count = 0;
};

}  // namespace tolmark::bench

// How the compression run (libdensor.so's exports: set-up, open, ZQSHRINK_DoOptimze without the
// image module, close) grows with the document, next to `qpdf --object-streams=generate` on the
// same input: plain documents of 2,000, 8,000, 32,000 and 128,000 pages, one page with 8,000 and
// 32,000 links, one page whose resources list 8,000 and 32,000 fonts (half of them unused), the
// same with fonts alike to the byte, and an array of 400,000 and 1,600,000 nulls. Both sides run
// as a process of their own per run, this program started again with --compress for ours, so that
// each pays its start-up and the CPU time of both is counted the same way; both get the same heap
// slack. After the runs a table gives each input's times, ours over qpdf's, and each side's growth
// from the size before of the same shape (four times smaller): a run that grows linearly keeps
// the ratio as the size goes up, and grows about fourfold. The geometric mean of the ratios over
// the inputs, and what our run does beyond qpdf's, close the table.
//
// TOLMARK_BENCH_PDFS, when set, names more files (separated by ':'), real documents say, that are
// timed the same way and added to the table.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "densor.h"
#include "pdf_shapes.h"
#include "support.h"

namespace {

using tolmark::test::PdfShape;

struct Size {
  PdfShape shape;
  int n;
};

const Size kSizes[] = {
    {PdfShape::kPages, 2000},      {PdfShape::kPages, 8000},      {PdfShape::kPages, 32000},
    {PdfShape::kPages, 128000},    {PdfShape::kLinks, 8000},      {PdfShape::kLinks, 32000},
    {PdfShape::kResources, 8000},  {PdfShape::kResources, 32000}, {PdfShape::kSameFonts, 8000},
    {PdfShape::kSameFonts, 32000}, {PdfShape::kArray, 400000},    {PdfShape::kArray, 1600000},
};

std::string Dir() {
  std::string dir = tolmark::bench::ScratchDir() + "/scaling";
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string InputName(const Size& size) {
  return std::string(tolmark::test::ShapeName(size.shape)) + "-" + std::to_string(size.n) + ".pdf";
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}

// This program as the command that compresses one file: 0 when the copy was written.
int CompressCommand(const std::string& in, const std::string& out) {
  ZQSHRINK_InitEnv();
  void* doc = ZQSHRINK_OpenDocument(Wide(in).c_str(), nullptr);
  const int ok = doc ? ZQSHRINK_DoOptimze(doc, L"", Wide(out).c_str(), nullptr) : 0;
  QSHRINK_CloseDocument(doc);
  ZQSHRINK_FreeEnv();
  return ok ? 0 : 1;
}

std::string g_Self;  // this program's path

void Densor(benchmark::State& state, const std::string& in) {
  const std::string out = Dir() + "/densor-" + BaseName(in);
  tolmark::bench::RunPeerCommand(state, "'" + g_Self + "' --compress '" + in + "' '" + out + "'");
}

void Qpdf(benchmark::State& state, const std::string& in) {
  const std::string out = Dir() + "/qpdf-" + BaseName(in);
  tolmark::bench::RunPeerCommand(state, "qpdf --object-streams=generate '" + in + "' '" + out + "'");
}

// Wall and CPU milliseconds per run of each tool on each input, and the threads it ran (0: not
// counted).
struct Times {
  double wall = -1, cpu = -1;
  int threads = 0;
};

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      std::string tool, file;
      if (run.error_occurred || !tolmark::bench::SplitRunName(run.benchmark_name(), tool, file))
        continue;
      Times& t = tool == "Densor" ? m_Rows[file].first : m_Rows[file].second;
      t.wall = run.GetAdjustedRealTime();
      auto it = run.counters.find("cpu_ms");
      t.cpu = it == run.counters.end() ? -1 : double(it->second);
      auto threads = run.counters.find("threads");
      t.threads = threads == run.counters.end() ? 0 : static_cast<int>(threads->second.value);
    }
    ConsoleReporter::ReportRuns(reports);
  }

  // previous[i]: the file of the same shape at a quarter of the size, or "".
  void PrintTable(const std::vector<std::string>& files, const std::vector<std::string>& previous) const {
    std::printf("\nDensor's compression run next to qpdf --object-streams=generate: wall / CPU ms per run;\n"
                "growth: CPU time over that at a quarter of the size\n");
    std::printf("%-28s %16s %16s %10s %10s %8s %8s\n", "input", "Densor", "qpdf", "wall/qpdf", "CPU/qpdf",
                "growth", "qpdf's");
    tolmark::bench::GeometricMean wallMean, cpuMean;
    std::string threads;  // where the two sides ran different numbers of threads
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string& file = files[i];
      auto it = m_Rows.find(file);
      if (it == m_Rows.end())
        continue;
      const Times& ours = it->second.first;
      const Times& qpdf = it->second.second;
      auto before = previous[i].empty() ? m_Rows.end() : m_Rows.find(previous[i]);
      auto pair = [](const Times& t) {
        char buf[40];
        std::snprintf(buf, sizeof(buf), "%.0f / %.0f", t.wall, t.cpu);
        return std::string(buf);
      };
      auto ratio = [](double a, double b) {
        char buf[16];
        if (a < 0 || b <= 0)
          std::snprintf(buf, sizeof(buf), "-");
        else
          std::snprintf(buf, sizeof(buf), "%.2f", a / b);
        return std::string(buf);
      };
      const std::string growth = before == m_Rows.end() ? "-" : ratio(ours.cpu, before->second.first.cpu);
      const std::string qpdfGrowth = before == m_Rows.end() ? "-" : ratio(qpdf.cpu, before->second.second.cpu);
      std::printf("%-28s %16s %16s %10s %10s %8s %8s\n", file.c_str(), pair(ours).c_str(), pair(qpdf).c_str(),
                  ratio(ours.wall, qpdf.wall).c_str(), ratio(ours.cpu, qpdf.cpu).c_str(), growth.c_str(),
                  qpdfGrowth.c_str());
      if (ours.wall >= 0 && qpdf.wall > 0 && ours.cpu >= 0 && qpdf.cpu > 0) {
        wallMean.Add(ours.wall / qpdf.wall);
        cpuMean.Add(ours.cpu / qpdf.cpu);
      }
      const std::string t = tolmark::bench::ThreadsDiffer(ours.threads, "qpdf", qpdf.threads);
      if (!t.empty()) threads += (threads.empty() ? "" : "; ") + file + ": " + t;
    }
    if (wallMean.Count() > 0)
      std::printf("%-28s %16s %16s %10.2f %10.2f\n", "geometric mean of the ratios", "", "", wallMean.Value(),
                  cpuMean.Value());
    std::printf("differs: our run also cleans the document (actions, embedded files, scripts, thumbnails, the form,\n"
                "the outline), flattens annotations, drops unreferenced and duplicate objects and opens the copy\n"
                "again to check its pages; qpdf only writes the objects again, with object streams\n");
    if (!threads.empty()) std::printf("differs: %s\n", threads.c_str());
  }

 private:
  std::map<std::string, std::pair<Times, Times>> m_Rows;  // file -> ours, qpdf's
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--compress")
    return CompressCommand(argv[2], argv[3]);
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  g_Self = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv[0]);
  std::vector<std::string> paths;
  std::vector<std::string> previous;
  for (const Size& size : kSizes) {
    const std::string path = Dir() + "/" + InputName(size);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      std::ofstream(path, std::ios::binary) << tolmark::test::ShapePdf(size.shape, size.n);
    }
    paths.push_back(path);
    std::string before;
    for (const Size& other : kSizes) {
      if (other.shape == size.shape && 4 * other.n == size.n)
        before = InputName(other);
    }
    previous.push_back(before);
  }
  if (const char* more = std::getenv("TOLMARK_BENCH_PDFS")) {
    std::string list = more;
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos)
        end = list.size();
      if (end > start) {
        paths.push_back(list.substr(start, end - start));
        previous.push_back("");
      }
      start = end + 1;
    }
  }
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    const std::string file = BaseName(path);
    files.push_back(file);
    // Runs of a second or more each; the larger inputs take one run.
    benchmark::RegisterBenchmark(("Densor/" + file).c_str(), Densor, path)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1);
    benchmark::RegisterBenchmark(("Qpdf/" + file).c_str(), Qpdf, path)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1);
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(files, previous);
  benchmark::Shutdown();
  return 0;
}

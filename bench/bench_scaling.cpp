// How the compression run (libdensor.so's exports: open, ZQSHRINK_DoOptimze without the image
// module, close) grows with the document, next to `qpdf --object-streams=generate` on the same
// input: plain documents of 2,000, 8,000 and 32,000 pages, one page with 8,000 and 32,000 links,
// and an array of 400,000 and 1,600,000 nulls. After the runs a table gives each input's times and
// ours over qpdf's; a run that grows linearly keeps that ratio as the size goes up.
//
// TOLMARK_BENCH_PDFS, when set, names more files (separated by ':'), real documents say, that are
// timed the same way and added to the table.
#include <sys/stat.h>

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
    {PdfShape::kPages, 2000},   {PdfShape::kPages, 8000},    {PdfShape::kPages, 32000},
    {PdfShape::kLinks, 8000},   {PdfShape::kLinks, 32000},   {PdfShape::kArray, 400000},
    {PdfShape::kArray, 1600000},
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

void Densor(benchmark::State& state, const std::string& in) {
  const std::string out = Dir() + "/densor-" + BaseName(in);
  ZQSHRINK_InitEnv();
  for (auto _ : state) {
    void* doc = ZQSHRINK_OpenDocument(Wide(in).c_str(), nullptr);
    if (!doc) {
      state.SkipWithError("the input did not open");
      break;
    }
    const int ok = ZQSHRINK_DoOptimze(doc, L"", Wide(out).c_str(), nullptr);
    QSHRINK_CloseDocument(doc);
    if (!ok) {
      state.SkipWithError("the copy was not written");
      break;
    }
  }
  ZQSHRINK_FreeEnv();
}

// qpdf with the C library's heap asked to keep 256 MiB of slack: otherwise it gives memory back
// and asks for it again thousands of times a run, and where that system call is slow (some
// virtual machines) it takes most of qpdf's time on the smaller inputs.
void Qpdf(benchmark::State& state, const std::string& in) {
  const std::string out = Dir() + "/qpdf-" + BaseName(in);
  tolmark::bench::RunPeerCommand(state, "MALLOC_TOP_PAD_=268435456 qpdf --object-streams=generate '" + in + "' '" +
                                            out + "'");
}

// Wall and CPU milliseconds per run of each tool on each input.
struct Times {
  double wall = -1, cpu = -1;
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
      // Ours runs in this process; qpdf's CPU time is that of the processes it started.
      t.cpu = tool == "Densor" ? run.GetAdjustedCPUTime() : it == run.counters.end() ? -1 : double(it->second);
    }
    ConsoleReporter::ReportRuns(reports);
  }

  void PrintTable(const std::vector<std::string>& files) const {
    std::printf("\nDensor's compression run next to qpdf --object-streams=generate: wall / CPU ms per run\n");
    std::printf("%-28s %16s %16s %10s %10s\n", "input", "Densor", "qpdf", "wall/qpdf", "CPU/qpdf");
    for (const std::string& file : files) {
      auto it = m_Rows.find(file);
      if (it == m_Rows.end())
        continue;
      const Times& ours = it->second.first;
      const Times& qpdf = it->second.second;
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
      std::printf("%-28s %16s %16s %10s %10s\n", file.c_str(), pair(ours).c_str(), pair(qpdf).c_str(),
                  ratio(ours.wall, qpdf.wall).c_str(), ratio(ours.cpu, qpdf.cpu).c_str());
    }
  }

 private:
  std::map<std::string, std::pair<Times, Times>> m_Rows;  // file -> ours, qpdf's
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  for (const Size& size : kSizes) {
    const std::string path = Dir() + "/" + InputName(size);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      std::ofstream(path, std::ios::binary) << tolmark::test::ShapePdf(size.shape, size.n);
    }
    paths.push_back(path);
  }
  if (const char* more = std::getenv("TOLMARK_BENCH_PDFS")) {
    std::string list = more;
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos)
        end = list.size();
      if (end > start)
        paths.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    const std::string file = BaseName(path);
    files.push_back(file);
    // Runs of a second or more each; the larger inputs take one run.
    benchmark::RegisterBenchmark(("Densor/" + file).c_str(), Densor, path)->Unit(benchmark::kMillisecond)->MinTime(1);
    benchmark::RegisterBenchmark(("Qpdf/" + file).c_str(), Qpdf, path)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1);
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(files);
  benchmark::Shutdown();
  return 0;
}

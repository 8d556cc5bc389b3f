// The compression run (libdensor.so's ZQSHRINK_DoOptimze, opening and closing included) on
// documents made by reportlab, Ghostscript and qpdf and on image-heavy ones (photos through img2pdf
// at 300 and 600 dpi, a 1-bit Group 4 scan through img2pdf, a ReportLab document with pictures, a
// 300-dpi greyscale and a 600-dpi colour page scan), with the image module improc.api beside the
// library and without one (clean-up, flattening and the object pass only), next to
// `gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook` and
// `qpdf --object-streams=generate --recompress-flate --compression-level=9` on the same inputs.
// The table's runs of ours with images are whole processes (densor_run), as the peers' are: each
// starts, reads the input and writes its copy; those without images run in this process.
// Each run reports the input and output sizes as the counters in_bytes and out_bytes; after the
// runs a table sets our sizes and times (with images) beside the two peers', with how far the
// first page of each output, drawn by pdftoppm, is from the input's (ImageMagick's normalised RMSE),
// then the geometric means of the size and time ratios over the inputs, and what each side does
// that the others do not.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "densor.h"
#include "support.h"

namespace {

struct Input {
  const char* name;
  const char* password;  // null: none
  const char* kind;      // what the document holds, for the table
};

const Input kInputs[] = {
    {"report.pdf", nullptr, "report"},
    {"report-text.pdf", nullptr, "text report"},
    {"report-qdf.pdf", nullptr, "report"},
    {"merged.pdf", nullptr, "report"},
    {"forms.pdf", nullptr, "form"},
    {"gs-text.pdf", nullptr, "text"},
    {"report-aes256.pdf", "secret", "report"},
    {"images/photo300.pdf", nullptr, "photo"},
    {"images/photo600.pdf", nullptr, "photo"},
    {"images/scan.pdf", nullptr, "bilevel"},
    {"images/mixed.pdf", nullptr, "pictures"},
    {"grey-scan.pdf", nullptr, "grey scan"},
    {"colour-scan600.pdf", nullptr, "colour scan"},
};

// The outputs of one input file side by side: bytes written, wall and CPU milliseconds per run,
// and the threads the command ran (0: not counted).
struct Figures {
  double bytes = -1, wall = 0, cpu = 0;
  int threads = 0;
  std::string path;
};
struct Row {
  double inBytes = 0;
  Figures densor, ebook, qpdf;
};

std::string Dir() {
  return tolmark::bench::ScratchDir() + "/pipeline";
}

double FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

// Output files are named after the input with its folder flattened.
std::string OutName(const char* prefix, const Input& input) {
  std::string name = input.name;
  for (char& c : name) {
    if (c == '/')
      c = '-';
  }
  return Dir() + "/" + prefix + name;
}

std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}

void SetSizes(benchmark::State& state, const std::string& in, const std::string& out) {
  state.counters["in_bytes"] = FileSize(in);
  state.counters["out_bytes"] = FileSize(out);
}

// Ours as a process of its own, with the image module.
void DensorProcess(benchmark::State& state, const Input& input) {
  std::string in = Dir() + "/" + input.name;
  std::string out = OutName("densor-", input);
  std::string pw = input.password ? std::string(" -p ") + input.password : "";
  // improc.api is in this program's folder, which is the library's.
  tolmark::bench::RunPeerCommand(state, tolmark::bench::BesideThisProgram("densor_run") + " shrink" + pw + " -m '" +
                                            tolmark::bench::BesideThisProgram("improc.api") + "' '" + in + "' '" + out +
                                            "'");
  SetSizes(state, in, out);
}

// Ours in this process, without the image module (no peer does only that).
void DensorNoImages(benchmark::State& state, const Input& input) {
  std::string in = Dir() + "/" + input.name;
  std::string out = OutName("densor-noimages-", input);
  ZQSHRINK_InitEnv();
  for (auto _ : state) {
    void* doc = ZQSHRINK_OpenDocument(Wide(in).c_str(), input.password);
    if (!doc) {
      state.SkipWithError("the input did not open");
      break;
    }
    int ok = ZQSHRINK_DoOptimze(doc, L"", Wide(out).c_str(), nullptr);
    QSHRINK_CloseDocument(doc);
    if (!ok) {
      state.SkipWithError("the copy was not written");
      break;
    }
  }
  ZQSHRINK_FreeEnv();
  SetSizes(state, in, out);
}

// setting: Ghostscript's PDFSETTINGS name.
void Ghostscript(benchmark::State& state, const Input& input, const char* setting) {
  std::string in = Dir() + "/" + input.name;
  std::string out = OutName((std::string("gs-") + setting + "-").c_str(), input);
  std::string pw = input.password ? std::string(" -sPDFPassword=") + input.password : "";
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/";
  tolmark::bench::RunPeerCommand(state, gs + setting + pw + " -sOutputFile='" + out + "' '" + in + "'");
  SetSizes(state, in, out);
}

void Qpdf(benchmark::State& state, const Input& input) {
  std::string in = Dir() + "/" + input.name;
  std::string out = OutName("qpdf-", input);
  std::string pw = input.password ? std::string(" --password=") + input.password : "";
  tolmark::bench::RunPeerCommand(state, std::string("qpdf") + pw +
                                            " --object-streams=generate --recompress-flate --compression-level=9 '" +
                                            in + "' '" + out + "'");
  SetSizes(state, in, out);
}

std::string Ratio(double ours, double theirs) {
  char buf[16];
  if (ours < 0 || theirs <= 0)
    std::snprintf(buf, sizeof(buf), "-");
  else
    std::snprintf(buf, sizeof(buf), "%.2f", ours / theirs);
  return buf;
}

// First page of a PDF drawn at 72 dpi into png; false when it cannot be drawn.
bool Render(const std::string& pdf, const char* password, const std::string& png) {
  std::string pw = password ? std::string(" -upw ") + password : "";
  std::string base = png.substr(0, png.size() - 4);
  return std::system(("pdftoppm -q -r 72 -f 1 -l 1 -singlefile -png" + pw + " '" + pdf + "' '" + base + "'").c_str()) ==
         0;
}

// ImageMagick's normalised root-mean-square difference of two pictures (0 the same, 1 opposite), as
// text with three decimals; "-" when it cannot be had.
std::string Difference(const std::string& a, const std::string& b) {
  std::string command = "compare -metric RMSE '" + a + "' '" + b + "' null: 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return "-";
  char buf[256] = {};
  size_t n = fread(buf, 1, sizeof(buf) - 1, pipe);
  pclose(pipe);
  buf[n] = 0;
  const char* open = std::strchr(buf, '(');
  if (!open)
    return "-";
  char out[16];
  std::snprintf(out, sizeof(out), "%.3f", std::atof(open + 1));
  return out;
}

// The console output as usual, and each run's figures kept for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      std::string tool, file;
      if (run.error_occurred || !tolmark::bench::SplitRunName(run.benchmark_name(), tool, file))
        continue;
      Figures* figures = tool == "Densor"            ? &m_Rows[file].densor
                         : tool == "Gs_ebook"        ? &m_Rows[file].ebook
                         : tool == "Qpdf_recompress" ? &m_Rows[file].qpdf
                                                     : nullptr;
      if (!figures)
        continue;
      auto counter = [&run](const char* key) {
        auto it = run.counters.find(key);
        return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
      };
      m_Rows[file].inBytes = counter("in_bytes");
      figures->bytes = counter("out_bytes");
      figures->wall = run.GetAdjustedRealTime();
      // The CPU time of the processes each started.
      figures->cpu = counter("cpu_ms");
      figures->threads = static_cast<int>(counter("threads"));
    }
    ConsoleReporter::ReportRuns(reports);
  }

  // One line per input: sizes in bytes, wall / CPU milliseconds per run (each a whole process,
  // start-up included), our size and wall time over each peer's, and how far the first page of
  // ours and of Ghostscript's drifts from the input's.
  void PrintTable() const {
    std::printf("\nDensor (with images) next to Ghostscript pdfwrite /ebook and qpdf level 9: bytes, wall/CPU ms\n");
    std::printf("%-20s %-11s %10s | %9s %11s | %9s %11s | %9s %11s | %-11s %-11s | %-13s\n", "file", "kind", "input",
                "Densor", "ms", "gs ebook", "ms", "qpdf", "ms", "size gs/qpdf", "wall gs/qpdf", "RMSE ours/gs");
    // Ours over each peer, per input: size, wall and processor time.
    tolmark::bench::GeometricMean means[2][3];
    auto add = [](tolmark::bench::GeometricMean* m, const Figures& ours, const Figures& peer) {
      if (ours.bytes > 0 && peer.bytes > 0) m[0].Add(ours.bytes / peer.bytes);
      if (ours.wall > 0 && peer.wall > 0) m[1].Add(ours.wall / peer.wall);
      if (ours.cpu > 0 && peer.cpu > 0) m[2].Add(ours.cpu / peer.cpu);
    };
    std::string threads;  // where ours ran more or fewer threads than a peer
    for (const Input& input : kInputs) {
      auto it = m_Rows.find(input.name);
      if (it == m_Rows.end())
        continue;
      const Row& r = it->second;
      for (const auto& peer : {std::make_pair("gs", &r.ebook), std::make_pair("qpdf", &r.qpdf)}) {
        const std::string t = tolmark::bench::ThreadsDiffer(r.densor.threads, peer.first, peer.second->threads);
        if (!t.empty()) threads += std::string(threads.empty() ? "" : "; ") + input.name + ": " + t;
      }
      auto times = [](const Figures& f) {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.0f/%.0f", f.wall, f.cpu);
        return std::string(buf);
      };
      const std::string size = Ratio(r.densor.bytes, r.ebook.bytes) + "/" + Ratio(r.densor.bytes, r.qpdf.bytes);
      const std::string wall = Ratio(r.densor.wall, r.ebook.wall) + "/" + Ratio(r.densor.wall, r.qpdf.wall);
      std::printf("%-20s %-11s %10.0f | %9.0f %11s | %9.0f %11s | %9.0f %11s | %-12s %-12s | %-13s\n", input.name,
                  input.kind, r.inBytes, r.densor.bytes, times(r.densor).c_str(), r.ebook.bytes, times(r.ebook).c_str(),
                  r.qpdf.bytes, times(r.qpdf).c_str(), size.c_str(), wall.c_str(), Differences(input, r).c_str());
      if (r.densor.bytes >= 0) {
        add(means[0], r.densor, r.ebook);
        add(means[1], r.densor, r.qpdf);
      }
    }
    std::printf("geometric mean over the inputs, ours / peer:\n");
    const char* const peers[] = {"gs ebook", "qpdf"};
    for (int p = 0; p < 2; ++p)
      std::printf("  %-9s size %.2f, wall %.2f, cpu %.2f (%d inputs)\n", peers[p], means[p][0].Value(),
                  means[p][1].Value(), means[p][2].Value(), means[p][1].Count());
    std::printf("differs: ours re-encodes pictures through improc.api (baseline JPEG or CCITT G4, by the profiles),\n"
                "cleans the document, flattens annotations and drops unreferenced and duplicate objects; Ghostscript\n"
                "interprets every page and writes a new file, pictures downsampled to 150 dpi; qpdf re-compresses\n"
                "Flate streams at level 9 and writes object streams, losslessly\n");
    if (!threads.empty()) std::printf("differs: %s\n", threads.c_str());
  }

 private:
  // Drawn first pages of the input and of both lossy outputs, compared with the input's.
  static std::string Differences(const Input& input, const Row& r) {
    if (r.densor.bytes < 0 || r.ebook.bytes < 0)
      return "-";
    const std::string in = Dir() + "/" + input.name, page = OutName("page-", input);
    const std::string ours = OutName("densor-", input), gs = OutName("gs-ebook-", input);
    if (!Render(in, input.password, page + "-in.png") || !Render(ours, input.password, page + "-densor.png") ||
        !Render(gs, nullptr, page + "-gs.png"))
      return "-";
    return Difference(page + "-in.png", page + "-densor.png") + "/" + Difference(page + "-in.png", page + "-gs.png");
  }

  std::map<std::string, Row> m_Rows;
};

}  // namespace

int main(int argc, char** argv) {
  std::string script = std::string(TOLMARK_SOURCE_ROOT) + "/bench/make-pipeline-inputs.py";
  std::string python = std::system("test -x /usr/bin/python3") == 0 ? "/usr/bin/python3" : "python3";
  // The image-heavy documents are the image-pass tests' own fixtures.
  std::string images = std::string(TOLMARK_SOURCE_ROOT) + "/densor/compressor/tests/imageopt/make-fixtures.sh";
  if (std::system((python + " '" + script + "' '" + Dir() + "'").c_str()) != 0 ||
      std::system(("'" + images + "' '" + Dir() + "/images' >/dev/null").c_str()) != 0) {
    std::fprintf(stderr, "bench_pipeline: the inputs could not be made\n");
    return 1;
  }
  // The table's runs go on for a while each, so that a busy machine evens out between the tools.
  const double kTableSeconds = 2;
  for (const Input& input : kInputs) {
    benchmark::RegisterBenchmark((std::string("Densor/") + input.name).c_str(), DensorProcess, input)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(kTableSeconds);
    benchmark::RegisterBenchmark((std::string("Densor_no_images/") + input.name).c_str(), DensorNoImages, input)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark((std::string("Gs_ebook/") + input.name).c_str(), Ghostscript, input, "ebook")
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(kTableSeconds);
    benchmark::RegisterBenchmark((std::string("Qpdf_recompress/") + input.name).c_str(), Qpdf, input)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(kTableSeconds);
  }
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}

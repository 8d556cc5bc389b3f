// The compression run (libdensor.so's ZQSHRINK_DoOptimze, opening and closing included) on
// documents made by reportlab, Ghostscript and qpdf, with the image module improc.api beside the
// library and without one (clean-up, flattening and the object pass only), next to `gs -sDEVICE=pdfwrite
// -dPDFSETTINGS=/ebook` and `qpdf --object-streams=generate --recompress-flate
// --compression-level=9` on the same inputs. Each run reports the input and output sizes as the
// counters in_bytes and out_bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "densor.h"
#include "support.h"

namespace {

struct Input {
  const char* name;
  const char* password;  // null: none
};

const Input kInputs[] = {
    {"report.pdf", nullptr},   {"report-qdf.pdf", nullptr}, {"merged.pdf", nullptr},
    {"forms.pdf", nullptr},    {"gs-text.pdf", nullptr},    {"report-aes256.pdf", "secret"},
};

std::string Dir() {
  return tolmark::bench::ScratchDir() + "/pipeline";
}

double FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}

void SetSizes(benchmark::State& state, const std::string& in, const std::string& out) {
  state.counters["in_bytes"] = FileSize(in);
  state.counters["out_bytes"] = FileSize(out);
}

// improc.api in this program's folder, which is the library's.
std::wstring ImageModule() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  return Wide(path.substr(0, path.rfind('/') + 1) + "improc.api");
}

void Densor(benchmark::State& state, const Input& input, bool bImages) {
  std::string in = Dir() + "/" + input.name;
  std::string out = Dir() + (bImages ? "/densor-" : "/densor-noimages-") + input.name;
  std::wstring module = bImages ? ImageModule() : std::wstring();
  ZQSHRINK_InitEnv();
  for (auto _ : state) {
    void* doc = ZQSHRINK_OpenDocument(Wide(in).c_str(), input.password);
    if (!doc) {
      state.SkipWithError("the input did not open");
      break;
    }
    int ok = ZQSHRINK_DoOptimze(doc, module.c_str(), Wide(out).c_str(), nullptr);
    QSHRINK_CloseDocument(doc);
    if (!ok) {
      state.SkipWithError("the copy was not written");
      break;
    }
  }
  ZQSHRINK_FreeEnv();
  SetSizes(state, in, out);
}

void Ghostscript(benchmark::State& state, const Input& input) {
  std::string in = Dir() + "/" + input.name;
  std::string out = Dir() + "/gs-" + input.name;
  std::string pw = input.password ? std::string(" -sPDFPassword=") + input.password : "";
  tolmark::bench::RunPeerCommand(state, "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook" +
                                            pw + " -sOutputFile='" + out + "' '" + in + "'");
  SetSizes(state, in, out);
}

void Qpdf(benchmark::State& state, const Input& input) {
  std::string in = Dir() + "/" + input.name;
  std::string out = Dir() + "/qpdf-" + input.name;
  std::string pw = input.password ? std::string(" --password=") + input.password : "";
  tolmark::bench::RunPeerCommand(state, "qpdf" + pw +
                                            " --object-streams=generate --recompress-flate --compression-level=9 '" +
                                            in + "' '" + out + "'");
  SetSizes(state, in, out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string script = std::string(TOLMARK_SOURCE_ROOT) + "/bench/make-pipeline-inputs.py";
  std::string python = std::system("test -x /usr/bin/python3") == 0 ? "/usr/bin/python3" : "python3";
  if (std::system((python + " '" + script + "' '" + Dir() + "'").c_str()) != 0) {
    std::fprintf(stderr, "bench_pipeline: the inputs could not be made\n");
    return 1;
  }
  for (const Input& input : kInputs) {
    benchmark::RegisterBenchmark((std::string("Densor/") + input.name).c_str(), Densor, input, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Densor_no_images/") + input.name).c_str(), Densor, input, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Gs_ebook/") + input.name).c_str(), Ghostscript, input)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark((std::string("Qpdf_recompress/") + input.name).c_str(), Qpdf, input)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

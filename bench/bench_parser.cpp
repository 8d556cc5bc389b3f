// The document parser on a large generated file (5,000 pages, about 16,000 objects): open it,
// load every object and decode every stream, next to the qpdf library doing the same (open, load
// every object, decode every stream, count the pages). Two layouts: a cross-reference table with
// every object in the file's text, and qpdf's rewrite of it with object streams and a
// cross-reference stream. Both sides are timed the same two ways: warm, in this process, each
// after one untimed walk of its own (its code paged in, its heap grown) and over the same number
// of timed walks; and cold, as whole processes (this program started again with --walk), each
// starting, walking the file once and ending. Both sides allocate under the heap setting every
// process the benchmarks time has (kHeapSlack).
#include <malloc.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fxcodec/fx_codec.h"
#include "support.h"

#if TOLMARK_BENCH_QPDF
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#endif

namespace {

constexpr int kPages = 5000;
constexpr int kKidsPerNode = 50;

std::string Compress(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

// Catalog 1, page tree root 2, font 3, info 4; then per group of 50 pages an intermediate node,
// and per page its dictionary, contents and one link annotation.
std::string MakeLargeFile() {
  std::string data = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets(1, 0);
  auto obj = [&](const std::string& body) {
    offsets.push_back(data.size());
    data += std::to_string(offsets.size() - 1) + " 0 obj\n" + body + "\nendobj\n";
  };
  const int nodes = (kPages + kKidsPerNode - 1) / kKidsPerNode;
  const int firstNode = 5;
  const int firstPage = firstNode + nodes;  // each page takes three numbers
  obj("<</Type/Catalog/Pages 2 0 R>>");
  std::string kids;
  for (int n = 0; n < nodes; n++)
    kids += std::to_string(firstNode + n) + " 0 R ";
  obj("<</Type/Pages/Count " + std::to_string(kPages) + "/Kids[" + kids + "]>>");
  obj("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
  obj("<</Title(Generated for the parser benchmark)/Producer(bench_parser)>>");
  for (int n = 0; n < nodes; n++) {
    std::string nodeKids;
    int count = 0;
    for (int p = n * kKidsPerNode; p < kPages && p < (n + 1) * kKidsPerNode; p++, count++)
      nodeKids += std::to_string(firstPage + 3 * p) + " 0 R ";
    obj("<</Type/Pages/Parent 2 0 R/Count " + std::to_string(count) + "/Kids[" + nodeKids + "]>>");
  }
  for (int p = 0; p < kPages; p++) {
    const int num = firstPage + 3 * p;
    obj("<</Type/Page/Parent " + std::to_string(firstNode + p / kKidsPerNode) +
        " 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents " + std::to_string(num + 1) +
        " 0 R/Annots[" + std::to_string(num + 2) + " 0 R]>>");
    std::string text = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(p + 1) + ") Tj ET\n";
    for (int line = 0; line < 20; line++)
      text += "BT /F1 10 Tf 72 " + std::to_string(700 - line * 12) + " Td (Line " + std::to_string(line) +
              " of a generated page with some text on it) Tj ET\n";
    std::string packed = Compress(text);
    obj("<</Length " + std::to_string(packed.size()) + "/Filter/FlateDecode>>\nstream\n" + packed +
        "\nendstream");
    obj("<</Type/Annot/Subtype/Link/Rect[72 700 200 720]/Border[0 0 0]/A<</S/URI/URI(https://example.org/" +
        std::to_string(p) + ")>>>>");
  }
  size_t xref = data.size();
  data += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t n = 1; n < offsets.size(); n++) {
    snprintf(entry, sizeof(entry), "%010zu 00000 n \n", offsets[n]);
    data += entry;
  }
  data += "trailer\n<</Size " + std::to_string(offsets.size()) + "/Root 1 0 R/Info 4 0 R>>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return data;
}

struct Inputs {
  std::string table;
  std::string objstm;  // empty when qpdf is not there
};

const Inputs& GetInputs() {
  static Inputs inputs = [] {
    Inputs in;
    const std::string dir = tolmark::bench::ScratchDir();
    in.table = dir + "/parser_large_table.pdf";
    std::string data = MakeLargeFile();
    FILE* f = fopen(in.table.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    std::string objstm = dir + "/parser_large_objstm.pdf";
    std::string cmd = "qpdf --object-streams=generate " + in.table + " " + objstm + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0)
      in.objstm = objstm;
    CPDF_ModuleManager::Create()->SetCodecRegistry(CFX_CodecRegistry::Create());
    return in;
  }();
  return inputs;
}

// One walk of ours: the objects loaded, or a message in error.
int OursWalk(const std::string& path, bool bDecode, std::string& error) {
  CPDF_Parser parser;
  if (parser.StartParse(FX_CreateFileRead(path.c_str()), FALSE, TRUE) != PDFPARSE_ERROR_SUCCESS) {
    error = "the file did not open";
    return 0;
  }
  CPDF_Document* pDoc = parser.GetDocument();
  int objects = 0;
  for (FX_DWORD n = 1; n < parser.GetXRefSize(); n++) {
    CPDF_Object* pObj = pDoc->GetIndirectObject(n);
    if (!pObj)
      continue;
    objects++;
    if (bDecode && pObj->IsStream()) {
      CPDF_StreamAccessor acc;
      acc.LoadAllData(pObj->AsStream());
      benchmark::DoNotOptimize(acc.GetSize());
    }
  }
  if (pDoc->GetPageCount() != kPages)
    error = "wrong page count";
  return objects;
}

// The same walk through the qpdf library.
int QpdfWalk(const std::string& path, std::string& error) {
#if TOLMARK_BENCH_QPDF
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(path.c_str());
  int objects = 0;
  for (QPDFObjectHandle& obj : pdf.getAllObjects()) {
    objects++;
    if (obj.isStream()) benchmark::DoNotOptimize(obj.getStreamData(qpdf_dl_generalized)->getSize());
  }
  if (static_cast<int>(pdf.getAllPages().size()) != kPages)
    error = "wrong page count";
  return objects;
#else
  (void)path;
  error = "the qpdf library was not there when this was built (libqpdf-dev; ./build.sh bench installs it)";
  return 0;
#endif
}

// One walk by either side.
int Walk(bool bQpdf, const std::string& path, bool bDecode, std::string& error) {
  return bQpdf ? QpdfWalk(path, error) : OursWalk(path, bDecode, error);
}

// Timed walks, each side the same number.
constexpr int kWalks = 5;

// Warm walks in this process: one untimed first.
void WarmWalks(benchmark::State& state, bool bQpdf, const std::string& path, bool bDecode) {
  if (path.empty()) {
    state.SkipWithError("qpdf is needed to make this input");
    return;
  }
  std::string error;
  int objects = Walk(bQpdf, path, bDecode, error);
  for (auto _ : state) {
    if (!error.empty()) break;
    objects = Walk(bQpdf, path, bDecode, error);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["objects"] = objects;
}

// A cold walk as a whole process: this program started again.
void ProcessWalk(benchmark::State& state, bool bQpdf, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("qpdf is needed to make this input");
    return;
  }
  tolmark::bench::RunPeerCommand(state, "'" + tolmark::bench::BesideThisProgram("bench_parser") + "' --walk " +
                                            (bQpdf ? "qpdf" : "ours") + " '" + path + "'");
}

void BM_Parser_Table(benchmark::State& state) { WarmWalks(state, false, GetInputs().table, true); }
void BM_QpdfLibrary_Table(benchmark::State& state) { WarmWalks(state, true, GetInputs().table, true); }
void BM_Parser_ObjectStreams(benchmark::State& state) { WarmWalks(state, false, GetInputs().objstm, true); }
void BM_QpdfLibrary_ObjectStreams(benchmark::State& state) { WarmWalks(state, true, GetInputs().objstm, true); }
// Loading the objects without decoding their streams.
void BM_Parser_Table_NoDecode(benchmark::State& state) { WarmWalks(state, false, GetInputs().table, false); }
void BM_Parser_Table_Process(benchmark::State& state) { ProcessWalk(state, false, GetInputs().table); }
void BM_QpdfLibrary_Table_Process(benchmark::State& state) { ProcessWalk(state, true, GetInputs().table); }
void BM_Parser_ObjectStreams_Process(benchmark::State& state) { ProcessWalk(state, false, GetInputs().objstm); }
void BM_QpdfLibrary_ObjectStreams_Process(benchmark::State& state) { ProcessWalk(state, true, GetInputs().objstm); }

// Repeated, and the ratios are those of the medians: on a busy machine single runs stray.
void Warm(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(kWalks)->Repetitions(5)->ReportAggregatesOnly(true);
}
void Cold(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Parser_Table)->Apply(Warm);
BENCHMARK(BM_QpdfLibrary_Table)->Apply(Warm);
BENCHMARK(BM_Parser_ObjectStreams)->Apply(Warm);
BENCHMARK(BM_QpdfLibrary_ObjectStreams)->Apply(Warm);
BENCHMARK(BM_Parser_Table_NoDecode)->Apply(Warm);
BENCHMARK(BM_Parser_Table_Process)->Apply(Cold);
BENCHMARK(BM_QpdfLibrary_Table_Process)->Apply(Cold);
BENCHMARK(BM_Parser_ObjectStreams_Process)->Apply(Cold);
BENCHMARK(BM_QpdfLibrary_ObjectStreams_Process)->Apply(Cold);

int main(int argc, char** argv) {
  // What MALLOC_TOP_PAD_ is to the processes the other benchmarks time, for both sides here.
  mallopt(M_TOP_PAD, static_cast<int>(tolmark::bench::kHeapSlack));
  if (argc == 4 && std::string(argv[1]) == "--walk") {
    CPDF_ModuleManager::Create()->SetCodecRegistry(CFX_CodecRegistry::Create());
    std::string error;
    const int objects = Walk(std::string(argv[2]) == "qpdf", argv[3], true, error);
    if (!error.empty()) std::fprintf(stderr, "bench_parser: %s\n", error.c_str());
    return objects > 0 && error.empty() ? 0 : 1;
  }
  tolmark::bench::RatioReporter reporter;
  reporter.Compare("BM_Parser_Table", "BM_QpdfLibrary_Table");
  reporter.Compare("BM_Parser_ObjectStreams", "BM_QpdfLibrary_ObjectStreams");
  reporter.Compare("BM_Parser_Table_Process", "BM_QpdfLibrary_Table_Process");
  reporter.Compare("BM_Parser_ObjectStreams_Process", "BM_QpdfLibrary_ObjectStreams_Process");
  reporter.Note("BM_Parser_Table_NoDecode loads the objects without decoding their streams: no peer row.");
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}

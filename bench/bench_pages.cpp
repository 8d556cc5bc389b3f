// The content parser on every page of a large generated document (3,000 pages of text lines, a
// table of stroked and filled paths, curves and a clip each), next to `mutool draw -F bbox` on the
// same file, which interprets every page's content into its drawing operations on a device that
// only measures them, and writes nothing but a line a page (to /dev/null). Both are whole
// processes: ours is densor_run, which parses every page's content into its objects.
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support.h"

namespace {

constexpr int kPages = 3000;

std::string Compress(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

std::string PageContent(int p) {
  std::string c = "q 0.9 0.9 1 rg 36 36 540 720 re f Q\n";
  c += "BT /F1 14 Tf 72 740 Td (Page " + std::to_string(p + 1) + ") Tj ET\n";
  for (int line = 0; line < 30; line++)
    c += "BT /F1 9 Tf 72 " + std::to_string(720 - line * 11) + " Td [(Line " + std::to_string(line) +
         " of a generated page) -250 (with kerning and some text)] TJ ET\n";
  c += "q 72 100 468 250 re W n 0.5 w 0 0 0 RG\n";
  for (int row = 0; row <= 10; row++)
    c += "72 " + std::to_string(100 + row * 25) + " m 540 " + std::to_string(100 + row * 25) + " l S\n";
  for (int col = 0; col <= 6; col++)
    c += std::to_string(72 + col * 78) + " 100 m " + std::to_string(72 + col * 78) + " 350 l S\n";
  for (int cell = 0; cell < 20; cell++)
    c += "0." + std::to_string(cell % 10) + " 0.5 0.2 rg " + std::to_string(74 + (cell % 6) * 78) + " " +
         std::to_string(102 + (cell / 6) * 25) + " 74 21 re f\n";
  c += "Q 1 0 0 RG 2 w [4 2] 0 d 100 60 m 200 120 300 0 400 60 c S\n";
  return c;
}

std::string MakeFile(int pages) {
  std::string data = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets(1, 0);
  auto obj = [&](const std::string& body) {
    offsets.push_back(data.size());
    data += std::to_string(offsets.size() - 1) + " 0 obj\n" + body + "\nendobj\n";
  };
  const int firstPage = 4;
  obj("<</Type/Catalog/Pages 2 0 R>>");
  std::string kids;
  for (int p = 0; p < pages; p++)
    kids += std::to_string(firstPage + 2 * p) + " 0 R ";
  obj("<</Type/Pages/Count " + std::to_string(pages) + "/Kids[" + kids + "]>>");
  obj("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
  for (int p = 0; p < pages; p++) {
    obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents " +
        std::to_string(firstPage + 2 * p + 1) + " 0 R>>");
    std::string packed = Compress(PageContent(p));
    obj("<</Length " + std::to_string(packed.size()) + "/Filter/FlateDecode>>\nstream\n" + packed + "\nendstream");
  }
  size_t xref = data.size();
  data += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t n = 1; n < offsets.size(); n++) {
    snprintf(entry, sizeof(entry), "%010zu 00000 n \n", offsets[n]);
    data += entry;
  }
  data += "trailer\n<</Size " + std::to_string(offsets.size()) + "/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) +
          "\n%%EOF\n";
  return data;
}

std::string Write(const std::string& name, const std::string& data) {
  std::string p = tolmark::bench::ScratchDir() + "/" + name;
  FILE* f = fopen(p.c_str(), "wb");
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
  return p;
}

const std::string& Input() {
  static std::string path = Write("pages_large.pdf", MakeFile(kPages));
  return path;
}

// Ours as a whole process (densor_run), which parses every page's content into its objects.
void BM_Ours(benchmark::State& state) {
  tolmark::bench::RunPeerCommand(state, tolmark::bench::BesideThisProgram("densor_run") + " content " + Input());
}

void BM_MutoolBbox(benchmark::State& state) {
  tolmark::bench::RunPeerCommand(state, "mutool draw -F bbox -o /dev/null " + Input());
}

}  // namespace

// Repeated, and the ratios are those of the medians: on a busy machine single runs stray.
BENCHMARK(BM_Ours)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MutoolBbox)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  tolmark::bench::RatioReporter reporter;
  reporter.Compare("BM_Ours", "BM_MutoolBbox",
                   "mutool also measures each operation's box and writes each page's as a line of XML (to /dev/null); "
                   "ours writes nothing");
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}

// Image decoding over an image-heavy PDF: every image of every page (and its mask) decoded to its
// last line through CPDF_Image and written as PPM, PGM or PBM by densor_run, next to poppler's
// pdfimages extracting the same file into the same kinds of files (the cheapest of its outputs:
// with -png it spends most of its time compressing). Both are whole processes, timed from their
// start until their files are written, and both decode on one thread: pdfimages has no other way,
// and ours is told so (its JPEG 2000 decoder would take one per processor). The file is made once:
// large photographs as JPEG, PNG (8- and 16-bit, palette, grey), CMYK JPEG, a CCITT G4 page scan
// and a JPEG 2000 picture through img2pdf, and the JBIG2 test pages, merged by qpdf.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support.h"

namespace {

std::string SourceDir() {
  return TOLMARK_SOURCE_ROOT;
}

bool Exists(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f)
    fclose(f);
  return f != nullptr;
}

// The image-heavy file, made once in the scratch folder; empty when a tool is missing.
std::string HeavyPdf() {
  const std::string dir = tolmark::bench::ScratchDir();
  const std::string pdf = dir + "/images_heavy.pdf";
  if (Exists(pdf))
    return pdf;
  const std::string py = "python3 " + SourceDir() + "/densor/core/tests/images/make_image_pdfs.py";
  const std::string jbig2 = SourceDir() + "/densor/core/tests/jbig2/data/";
  const std::string script =
      "set -e; cd '" + dir + "'; " +
      "convert -size 3000x2000 -seed 21 plasma:fractal -blur 0x1 -depth 8 heavy.ppm; "
      "convert heavy.ppm -quality 88 heavy.jpg; "
      "convert heavy.ppm heavy.png; "
      "convert heavy.ppm -crop 1500x1000+0+0 -depth 16 png48:heavy16.png; "
      "convert heavy.ppm -colors 256 png8:heavy_palette.png; "
      "convert heavy.ppm -colorspace gray png:heavy_grey.png; "
      "convert heavy.ppm -colorspace CMYK -quality 88 heavy_cmyk.jpg; "
      "convert heavy.ppm -resize 2480x3508! -monochrome -compress group4 heavy_g4.tif; "
      "convert heavy.ppm -crop 1500x1000+0+0 heavy_crop.ppm; "
      "opj_compress -i heavy_crop.ppm -o heavy.jp2 >/dev/null; "
      "img2pdf heavy.jpg heavy.png heavy16.png heavy_palette.png heavy_grey.png heavy_cmyk.jpg heavy_g4.tif "
      "heavy.jp2 -o heavy_img2pdf.pdf; " +
      py + " jbig2pdf " + jbig2 + "042_10.jb2 heavy_jbig2a.pdf; " + py + " jbig2pdf " + jbig2 +
      "amb_1.jb2 heavy_jbig2b.pdf; "
      "qpdf --empty --pages heavy_img2pdf.pdf heavy_jbig2a.pdf heavy_jbig2b.pdf -- images_heavy.pdf";
  if (std::system(("bash -c \"" + script + "\" >/dev/null 2>&1").c_str()) != 0)
    return "";
  return pdf;
}

// A whole process that writes every picture of the file into a fresh folder (emptied before each
// run, untimed): ours, or pdfimages. Its CPU time counts every thread and process it started.
void Extract(benchmark::State& state, const std::string& tool) {
  std::string pdf = HeavyPdf();
  if (pdf.empty()) {
    state.SkipWithError("cannot make the input (convert, img2pdf, opj_compress, qpdf)");
    return;
  }
  const std::string out = tolmark::bench::ScratchDir() + "/images_" + tool;
  const std::string command = tool == "ours" ? tolmark::bench::BesideThisProgram("densor_run") + " images -threads 1 '" +
                                                   pdf + "' '" + out + "/img'"
                                             : "pdfimages '" + pdf + "' '" + out + "/img'";
  tolmark::bench::RunPeerCommand(state, command, "rm -rf '" + out + "' && mkdir '" + out + "'");
  state.SetLabel(tolmark::bench::FolderSummary(out));
}

BENCHMARK_CAPTURE(Extract, ours, std::string("ours"))
    ->Name("images/ours/extract-all")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(Extract, pdfimages, std::string("pdfimages"))
    ->Name("images/pdfimages/extract-all")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  tolmark::bench::RatioReporter reporter;
  reporter.Compare("images/ours/extract-all", "images/pdfimages/extract-all", [] {
    const std::string dir = tolmark::bench::ScratchDir() + "/images_";
    const std::string ours = tolmark::bench::FolderSummary(dir + "ours"),
                      theirs = tolmark::bench::FolderSummary(dir + "pdfimages");
    return ours == theirs ? std::string() : "ours wrote " + ours + ", pdfimages " + theirs;
  });
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}

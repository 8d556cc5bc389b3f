// The outside reference agrees: jbig2dec decodes the streams of the round-trip tests to the same
// bitmaps, so the context layouts and typical-prediction contexts are those of the standard.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "jbig2_regions.h"

using namespace jbig2test;

namespace {

// jbig2dec's page for a sequential file around the stream; empty when it fails.
Page Jbig2dec(const std::string& stream, const std::string& name) {
  std::string dir = "/tmp/densor-jbig2dec-" + std::to_string(getpid());
  system(("mkdir -p " + dir).c_str());
  std::string in = dir + "/" + name + ".jb2", out = dir + "/" + name + ".pbm";
  FILE* f = fopen(in.c_str(), "wb");
  if (!f) return Page();
  std::string file = SequentialFile(stream + Segment(200, 49, {}, ""));
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  if (system(("jbig2dec -q -t pbm -o " + out + " " + in + " 2>/dev/null").c_str()) != 0) return Page();
  FILE* g = fopen(out.c_str(), "rb");
  std::string bytes;
  char buf[65536];
  size_t n;
  while (g && (n = fread(buf, 1, sizeof buf, g)) > 0) bytes.append(buf, n);
  if (g) fclose(g);
  system(("rm -rf " + dir).c_str());
  return PageFromPbm(bytes);
}

TEST(Jbig2Reference, Jbig2decAgreesOnGenericAndRefinementRegions) {
  if (system("jbig2dec --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "jbig2dec missing";
  Page image = CropOf042(120, 260, 333, 177);
  int n = 0;
  for (const GenericCase& c : GenericCases()) {
    EXPECT_EQ(CountDifferences(Jbig2dec(GenericPageStream(image, c.params), "g" + std::to_string(n++)), image), 0)
        << c.name;
  }
  Page reference = CropOf042(400, 700, 301, 119);
  Page target = CropOf042(402, 699, 301, 119);
  for (const RefinementCase& c : RefinementCases()) {
    EXPECT_EQ(CountDifferences(Jbig2dec(RefinementPageStream(reference, target, c.params), "r" + std::to_string(n++)), target), 0)
        << c.name;
  }
}

}  // namespace

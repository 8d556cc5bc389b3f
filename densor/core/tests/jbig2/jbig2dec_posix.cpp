// The outside reference agrees: jbig2dec decodes the streams of the round-trip tests to the same
// bitmaps, so the context layouts and typical-prediction contexts are those of the standard.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "jbig2_regions.h"
#include "jbig2_text_encoder.h"

using namespace jbig2test;

namespace {

// jbig2dec's page for a sequential file around the stream; empty when it fails.
Page Jbig2dec(const std::string& stream, const std::string& name) {
  // The directory is named after the process id so concurrent test processes keep their files
  // apart.
  std::string dir = "/tmp/densor-jbig2dec-" + std::to_string(getpid());
  system(("mkdir -p " + dir).c_str());
  std::string in = dir + "/" + name + ".jb2", out = dir + "/" + name + ".pbm";
  FILE* f = fopen(in.c_str(), "wb");
  if (!f) return Page();
  // Adds an end-of-page segment (type 49) numbered 200, above every number the streams use, and
  // wraps everything in a one-page sequential file so jbig2dec completes the page.
  std::string file = SequentialFile(stream + Segment(200, 49, {}, ""));
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  // A nonzero exit gives an empty Page, which CountDifferences reports as INT32_MAX rather than as
  // a match.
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
  // n numbers the temporary file names across both loops so no two runs share a name.
  int n = 0;
  for (const GenericCase& c : GenericCases()) {
    EXPECT_EQ(CountDifferences(Jbig2dec(GenericPageStream(image, c.params), "g" + std::to_string(n++)), image), 0)
        << c.name;
  }
  Page reference = CropOf042(400, 700, 301, 119);
  // The target is the reference window moved 2 pixels right and 1 up at the same size, so
  // refinement codes a near-copy with real differences.
  Page target = CropOf042(402, 699, 301, 119);
  for (const RefinementCase& c : RefinementCases()) {
    EXPECT_EQ(CountDifferences(Jbig2dec(RefinementPageStream(reference, target, c.params), "r" + std::to_string(n++)), target), 0)
        << c.name;
  }
}

// Each box is x, y, width, height on the conformance page; i must be 0 to 5.
Page Glyph(int i) {
  // Pieces of text from the conformance page, of several sizes.
  static const int kBoxes[][4] = {{300, 400, 11, 9},  {520, 611, 14, 12}, {700, 900, 9, 13},
                                  {410, 1200, 16, 13}, {900, 1500, 12, 17}, {1200, 300, 19, 20}};
  const int* b = kBoxes[i];
  return CropOf042(b[0], b[1], b[2], b[3]);
}

// Both lists get the glyphs in the same order, so text-region ids match dictionary ids; the box
// heights 9, 12, 13, 13, 17, 20 already ascend, as SymbolDictData's height classes need.
void GlyphSymbols(std::vector<Page>* symbols, std::vector<DictSymbol>* fresh) {
  for (int i = 0; i < 6; ++i) {
    symbols->push_back(Glyph(i));
    fresh->push_back({Glyph(i)});
  }
}

// A linear congruential generator gives a fixed scatter per seed: ids in [0, numSymbols), s in
// [-10, width + 9], t in [-10, height + 9], so some instances cross the region edges. For width
// 160, s = (seed >> 12) % 180 - 10.
std::vector<TextInstance> Scatter(int count, uint32_t numSymbols, int width, int height, uint32_t seed) {
  std::vector<TextInstance> inst;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    TextInstance t;
    t.id = (seed >> 8) % numSymbols;
    t.s = (int)((seed >> 12) % (uint32_t)(width + 20)) - 10;
    t.t = (int)((seed >> 20) % (uint32_t)(height + 20)) - 10;
    inst.push_back(t);
  }
  return inst;
}

// Symbol dictionary and text region with every reference corner, transposition, strip count,
// offset and operator: jbig2dec and our decoder draw the same page.
TEST(Jbig2Reference, Jbig2decAgreesOnTextRegions) {
  if (system("jbig2dec --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "jbig2dec missing";
  std::vector<Page> symbols;
  std::vector<DictSymbol> fresh;
  GlyphSymbols(&symbols, &fresh);
  const int width = 160, height = 120;
  // Page information and a plain dictionary shared by all eight runs.
  std::string head = Segment(0, 48, {}, PageInfo(width, height)) +
                     Segment(1, 0, {}, SymbolDictData({}, fresh, false));
  int n = 0;
  for (int corner = 0; corner < 4; ++corner) {
    for (int transposed = 0; transposed < 2; ++transposed) {
      TextParams p;
      p.refcorner = corner;
      p.transposed = transposed;
      // Across corners this gives strip counts 1, 2, 4 and 8 by transposition, dsoffset -6, -3, 0
      // and 3, and combination operators OR, AND, XOR and XNOR.
      p.logStrips = (corner + transposed) % 4;
      p.dsoffset = (corner - 2) * 3;
      p.combop = corner % 4;
      // With AND, symbols combined into an all-white region would leave it white, so the region
      // starts black.
      p.defpixel = p.combop == 1;
      std::vector<TextInstance> inst = Scatter(40, 6, width, height, 17 + n);
      // An immediate text region (type 6) referring to dictionary segment 1; globals are empty, so
      // the page stream carries everything.
      std::string stream = head + Segment(2, 6, {1}, TextRegionData(width, height, p, symbols, inst));
      Page ours = DecodeEmbedded("", stream, width, height);
      Page theirs = Jbig2dec(stream, "t" + std::to_string(n++));
      // Stops the test when jbig2dec gave nothing, since the comparisons below need its page.
      ASSERT_FALSE(theirs.Empty());
      EXPECT_EQ(CountDifferences(ours, theirs), 0) << "corner " << corner << " transposed " << transposed;
      // Not a blank page: the instances drew something.
      EXPECT_NE(std::count(theirs.bits.begin(), theirs.bits.end(), (uint8_t)(p.defpixel ? 0xFF : 0)),
                (long)theirs.bits.size()) << "blank: corner " << corner << " transposed " << transposed;
    }
  }
}

// Refined instances in text regions, and a dictionary of refined and aggregate symbols.
TEST(Jbig2Reference, Jbig2decAgreesOnRefinedTextAndAggregateSymbols) {
  if (system("jbig2dec --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "jbig2dec missing";
  std::vector<Page> symbols;
  std::vector<DictSymbol> fresh;
  GlyphSymbols(&symbols, &fresh);
  const int width = 150, height = 110;
  int n = 0;
  for (int rtemplate = 0; rtemplate < 2; ++rtemplate) {
    TextParams p;
    p.refine = true;
    p.rtemplate = rtemplate;
    // Template 0 takes AT pixels off their nominal spot to test their placement; template 1 codes
    // no AT bytes.
    if (rtemplate == 0) {
      int8_t rat[4] = {-2, -1, 1, 1};
      for (int i = 0; i < 4; ++i) p.rat[i] = rat[i];
    }
    std::vector<TextInstance> inst = Scatter(30, 6, width, height, 99 + rtemplate);
    // Every other instance is refined; i = 4 gives rdw 2, rdh 0, rdx 0, rdy 0, a target two pixels
    // wider than the symbol.
    for (size_t i = 0; i < inst.size(); i += 2) {
      TextInstance& t = inst[i];
      const Page& sym = symbols[t.id];
      t.refine = true;
      t.rdw = (int)(i % 5) - 2;
      t.rdh = (int)(i % 3) - 1;
      t.rdx = (int)(i % 3) - 1;
      t.rdy = (int)(i % 4) - 2;
      // Targets are cut from another page area, 7 pixels apart per instance, so refinement has
      // real differences to code.
      t.target = CropOf042(300 + 7 * (int)i, 1300, sym.width + t.rdw, sym.height + t.rdh);
    }
    std::string stream = Segment(0, 48, {}, PageInfo(width, height)) +
                         Segment(1, 0, {}, SymbolDictData({}, fresh, false)) +
                         Segment(2, 6, {1}, TextRegionData(width, height, p, symbols, inst));
    Page ours = DecodeEmbedded("", stream, width, height);
    Page theirs = Jbig2dec(stream, "rt" + std::to_string(n++));
    ASSERT_FALSE(theirs.Empty());
    EXPECT_EQ(CountDifferences(ours, theirs), 0) << "refinement template " << rtemplate;

    // A second dictionary refining the first one's symbols and aggregating them.
    std::vector<DictSymbol> derived;
    // Three same-size refinements of symbols 0 to 2, with offsets (-1, 1), (0, 0) and (1, -1).
    for (uint32_t id = 0; id < 3; ++id) {
      DictSymbol s;
      s.kind = 1;
      s.refId = id;
      s.rdx = (int)id - 1;
      s.rdy = 1 - (int)id;
      s.bitmap = CropOf042(800 + 20 * (int)id, 1700, symbols[id].width, symbols[id].height);
      derived.push_back(s);
    }
    DictSymbol agg;
    agg.kind = 2;
    // The aggregate's bitmap carries only a size; the later uses are unrefined and read only width
    // and height.
    agg.bitmap.width = 30;
    agg.bitmap.height = 25;
    TextInstance a, b;
    a.id = 1; a.s = 0; a.t = 0;
    b.id = 4; b.s = 4; b.t = 9; b.refine = true; b.rdw = 1; b.rdh = 0; b.rdx = 0; b.rdy = 1;
    b.target = CropOf042(1000, 1000, symbols[4].width + 1, symbols[4].height);
    // jbig2dec 0.19 refines aggregate parts with refinement template 0 differently from the
    // standard's SBRAT = SDRAT (Jbig2Text.AggregateSymbolWithRefinedPart checks that case against
    // the coded bitmap); here the parts are plain.
    b.refine = false;
    agg.parts = {a, b};
    derived.push_back(agg);
    // Heights 9, 12, 13 and 25 put the aggregate last; the stable sort keeps equal heights in
    // order.
    std::stable_sort(derived.begin(), derived.end(),
                     [](const DictSymbol& x, const DictSymbol& y) { return x.bitmap.height < y.bitmap.height; });
    // Mirrors dictionary 2's export: the six input symbols, then the four new ones in coded order,
    // so ids 0 to 9 index it.
    std::vector<Page> all = symbols;
    for (const DictSymbol& s : derived) all.push_back(s.bitmap);
    TextParams plain;
    std::vector<TextInstance> uses = Scatter(25, (uint32_t)all.size(), width, height, 5 + rtemplate);
    // Dictionary 2 refers to 1 and takes its symbols as input; the text region refers only to 2,
    // which exports all ten.
    stream = Segment(0, 48, {}, PageInfo(width, height)) +
             Segment(1, 0, {}, SymbolDictData({}, fresh, false)) +
             Segment(2, 0, {1}, SymbolDictData(symbols, derived, true, rtemplate)) +
             Segment(3, 6, {2}, TextRegionData(width, height, plain, all, uses));
    ours = DecodeEmbedded("", stream, width, height);
    theirs = Jbig2dec(stream, "agg" + std::to_string(n++));
    ASSERT_FALSE(theirs.Empty());
    EXPECT_EQ(CountDifferences(ours, theirs), 0) << "aggregate, refinement template " << rtemplate;
  }
}

}  // namespace

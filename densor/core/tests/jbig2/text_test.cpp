// Symbols and text regions decode to the bitmaps the test encoder coded (platform-neutral; the
// jbig2dec cross-checks of the same kind of streams are in jbig2dec_posix.cpp).
#include <gtest/gtest.h>

#include "jbig2_text_encoder.h"

using namespace jbig2test;

namespace {

// An aggregate symbol (T.88 6.5.8.2) of a plain part and a refined part, drawn alone on a page:
// the page is the two parts combined, for both refinement templates.
TEST(Jbig2Text, AggregateSymbolWithRefinedPart) {
  std::vector<Page> symbols;
  std::vector<DictSymbol> fresh;
  static const int kBoxes[][4] = {{300, 400, 11, 9}, {520, 611, 14, 12}, {700, 900, 9, 13}};
  for (const auto& b : kBoxes) {
    symbols.push_back(CropOf042(b[0], b[1], b[2], b[3]));
    fresh.push_back({symbols.back()});
  }
  for (int rtemplate = 0; rtemplate < 2; ++rtemplate) {
    DictSymbol agg;
    agg.kind = 2;
    agg.bitmap.width = 30;
    agg.bitmap.height = 25;
    TextInstance a, b;
    a.id = 1;
    a.s = 0;
    a.t = 0;
    b.id = 2;
    b.s = 4;
    b.t = 9;
    b.refine = true;
    b.rdw = 1;
    b.rdy = 1;
    b.target = CropOf042(1000, 1000, symbols[2].width + 1, symbols[2].height);
    agg.parts = {a, b};
    std::vector<Page> all = symbols;
    all.push_back(agg.bitmap);
    TextInstance use;
    use.id = 3;
    use.s = 0;
    use.t = 0;
    std::string stream = Segment(0, 48, {}, PageInfo(30, 25)) +
                         Segment(1, 0, {}, SymbolDictData({}, fresh, false)) +
                         Segment(2, 0, {1}, SymbolDictData(symbols, {agg}, true, rtemplate)) +
                         Segment(3, 6, {2}, TextRegionData(30, 25, TextParams(), all, {use}));
    Page expected;
    expected.width = 30;
    expected.height = 25;
    expected.bits.assign(4 * 25, 0);
    auto draw = [&](const Page& g, int x0, int y0) {
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
          if (g.Pixel(x, y) && x0 + x < 30 && y0 + y < 25)
            expected.bits[(y0 + y) * 4 + (x0 + x) / 8] |= (uint8_t)(0x80 >> ((x0 + x) % 8));
    };
    draw(symbols[1], 0, 0);
    draw(b.target, 4, 9);
    EXPECT_EQ(CountDifferences(DecodeEmbedded("", stream, 30, 25), expected), 0)
        << "refinement template " << rtemplate;
  }
}

}  // namespace

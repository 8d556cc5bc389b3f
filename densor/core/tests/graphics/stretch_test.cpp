// Stretching against a reference resampler written here in double precision: area averaging when
// shrinking, bilinear and bicubic (cubic convolution, a = -1) when enlarging, nearest pixel, and
// row sampling; with mirroring and clipping. Random noise as input, so that any misplaced weight
// or shifted pixel shows as a large error.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fxcodec/fx_codec.h"
#include "graphics_test_util.h"

using namespace graphics_test;

namespace {

// Reference kernel for one axis: kArea weighs source pixels by their overlap with the destination
// pixel, kBilinear uses two taps, kBicubic four, kNearest one.
enum class Method { kArea, kBilinear, kBicubic, kNearest };

// Cubic convolution kernel with a = -1, as a function of the distance x. It is 1 at 0, 0 at 1 and
// 2, 0.625 at 0.5 and -0.125 at 1.5, so at f = 0.5 the four taps sum to 1.
double Cubic(double x) {
  x = std::fabs(x);
  if (x <= 1) return x * x * x - 2 * x * x + 1;
  if (x < 2) return -x * x * x + 5 * x * x - 8 * x + 4;
  return 0;
}

// Weights of one destination pixel over the source (mirrored destinations are mirrored after).
std::vector<std::pair<int, double>> RefWeights(Method m, int srcLen, int destLen, int j) {
  // s is source pixels per destination pixel; above 1 the image shrinks.
  double s = double(srcLen) / destLen;
  std::vector<std::pair<int, double>> w;
  // Taps left or right of the source fold onto the edge pixel, so a pair can carry two weights for
  // the same position; the sum of the weights stays unchanged.
  auto clampPos = [&](int p) { return p < 0 ? 0 : (p >= srcLen ? srcLen - 1 : p); };
  if (m == Method::kArea) {
    // Destination pixel j covers the source span [j*s, (j+1)*s), and each source pixel gets its
    // overlap divided by s. Example, 97 to 40 (s = 2.425) at j = 1: the span is 2.425 to 4.85,
    // pixels 2, 3 and 4 overlap by 0.575, 1 and 0.85, and these sum to s, so the weights sum to 1.
    double lo = j * s, hi = lo + s;
    for (int i = int(std::floor(lo)); i < int(std::ceil(hi)); i++) {
      double ov = std::min(hi, i + 1.0) - std::max(lo, double(i));
      if (ov > 0) w.push_back({clampPos(i), ov / s});
    }
  } else if (m == Method::kBilinear) {
    // Pixel centres are aligned: destination centre j + 0.5 becomes source coordinate t, measured
    // from source pixel centres. Example, 23 to 61 at j = 0: t = -0.311, a = -1, f = 0.689, so
    // both taps clamp to pixel 0 with weights 0.311 and 0.689.
    double t = (j + 0.5) * s - 0.5;
    int a = int(std::floor(t));
    double f = t - a;
    w.push_back({clampPos(a), 1 - f});
    w.push_back({clampPos(a + 1), f});
  } else if (m == Method::kBicubic) {
    double t = (j + 0.5) * s - 0.5;
    int a = int(std::floor(t));
    double f = t - a;
    // Taps a-1 to a+2 sit at distances k - f from t.
    for (int k = -1; k <= 2; k++) w.push_back({clampPos(a + k), Cubic(k - f)});
  } else {
    // The source pixel under the destination centre. At s = 0.25 (10 to 40), columns 0 to 3 read
    // pixel 0 and column 4 reads pixel 1, so each source pixel repeats four times.
    w.push_back({clampPos(int(std::floor((j + 0.5) * s))), 1.0});
  }
  return w;
}

// Channel values of an 8-bit mask, a 24-bit or a 32-bit (with alpha) bitmap, stretched in double
// precision; alpha-weighted colours for 0x220.
struct RefImage {
  // Size of the image and bytes per pixel, read from GetBPP() / 8: 1, 3 or 4.
  int width, height, channels;
  std::vector<double> v;  // channels per pixel, alpha last for 0x220
  // Row-major interleaved channels; x and y are pixel coordinates, c is the channel.
  double at(int x, int y, int c) const { return v[(size_t(y) * width + x) * channels + c]; }
};

RefImage ToRef(const CFX_Bitmap& b) {
  // Channel count comes straight from the bitmap's bits per pixel, so the spare byte of a 32-bit
  // format without alpha is copied as a fourth channel.
  RefImage r{b.GetWidth(), b.GetHeight(), b.GetBPP() / 8, {}};
  r.v.resize(size_t(r.width) * r.height * r.channels);
  for (int y = 0; y < r.height; y++)
    for (int x = 0; x < r.width; x++)
      for (int c = 0; c < r.channels; c++)
        r.v[(size_t(y) * r.width + x) * r.channels + c] = b.GetScanline(y)[x * r.channels + c];
  return r;
}

// Separable resampling: a horizontal pass into mid (destination width by source height), then a
// vertical pass. A negative destW or destH mirrors that axis, and the output size is the absolute
// value.
RefImage RefStretch(const RefImage& src, int destW, int destH, Method mx, Method my, bool bAlpha) {
  int w = std::abs(destW), h = std::abs(destH), n = src.channels;
  RefImage mid{w, src.height, n, std::vector<double>(size_t(w) * src.height * n)};
  for (int y = 0; y < src.height; y++)
    for (int x = 0; x < w; x++) {
      // A mirrored output column takes the weights of the opposite destination column: with w =
      // 40, x = 0 uses column 39.
      int jx = destW < 0 ? w - 1 - x : x;
      double acc[4] = {}, wa = 0;
      for (auto [i, wt] : RefWeights(mx, src.width, w, jx)) {
        // With alpha, each colour is weighted by its source alpha as a fraction, so fully
        // transparent pixels add no colour.
        double a = bAlpha ? src.at(i, y, 3) / 255 : 1;
        for (int c = 0; c < (bAlpha ? 3 : n); c++) acc[c] += wt * a * src.at(i, y, c);
        wa += wt * a;
      }
      // The horizontal pass keeps bytes: overshoot is cut there already.
      for (int c = 0; c < (bAlpha ? 3 : n); c++)
        mid.v[(size_t(y) * w + x) * n + c] = bAlpha ? acc[c] : std::min(255.0, std::max(0.0, acc[c]));
      // The alpha channel of mid holds the weighted alpha fraction (0..1), and its colours stay
      // premultiplied and unclamped.
      if (bAlpha) mid.v[(size_t(y) * w + x) * n + 3] = wa;
    }
  RefImage out{w, h, n, std::vector<double>(size_t(w) * h * n)};
  for (int y = 0; y < h; y++) {
    int jy = destH < 0 ? h - 1 - y : y;
    // The row weights depend only on y, so they are computed once per output row.
    auto weights = RefWeights(my, src.height, h, jy);
    for (int x = 0; x < w; x++) {
      double acc[4] = {};
      for (auto [i, wt] : weights)
        for (int c = 0; c < n; c++) acc[c] += wt * mid.at(x, i, c);
      for (int c = 0; c < n; c++) {
        double v = acc[c];
        // Divides the premultiplied colour by the accumulated alpha; where no alpha remains the
        // colour is 0.
        if (bAlpha && c < 3) v = acc[3] > 0 ? v / acc[3] : 0;
        // Turns the alpha fraction back into levels 0..255.
        if (bAlpha && c == 3) v *= 255;
        // Clamping absorbs the overshoot that bicubic taps can produce.
        out.v[(size_t(y) * w + x) * n + c] = std::min(255.0, std::max(0.0, v));
      }
    }
  }
  return out;
}

// Largest difference between our result (a clip of the destination) and the reference; colours
// of nearly transparent pixels are not compared.
double MaxError(const CFX_Bitmap& ours, const RefImage& ref, const CFX_IntRect& clip, bool bAlpha) {
  double worst = 0;
  int n = ref.channels;
  int compared = ours.GetFormat() == FXDIB_Rgb32 ? 3 : n;  // the spare byte carries nothing
  for (int y = 0; y < clip.Height(); y++)
    for (int x = 0; x < clip.Width(); x++) {
      // ours holds only the clipped area, so it is read from (0, 0), while the reference is read
      // at the same point offset by the clip's corner.
      const uint8_t* p = ours.GetScanline(y) + x * n;
      for (int c = 0; c < compared; c++) {
        // Colours are skipped where the reference alpha is below 64 of 255; the alpha channel
        // itself is always compared.
        if (bAlpha && c < 3 && ref.at(x + clip.left, y + clip.top, 3) < 64) continue;
        worst = std::max(worst, std::fabs(p[c] - ref.at(x + clip.left, y + clip.top, c)));
      }
    }
  return worst;
}

struct StretchCase {
  const char* name;
  // Bitmap format of both the source and the result.
  int format;
  int srcW, srcH, destW, destH;
  // Flags passed to StretchTo; mx and my name the reference method that these flags are expected
  // to select on each axis.
  int flags;
  Method mx, my;
  CFX_IntRect clip;  // empty: the whole destination
  // Largest allowed difference, in channel levels.
  double tolerance;
};

class Stretch : public testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, MatchesTheReference) {
  const StretchCase& c = GetParam();
  BitmapPtr src = MakeBitmap(c.srcW, c.srcH, c.format);
  ASSERT_TRUE(src);
  FillRandom(src.get(), c.srcW * 7 + c.destW);
  // An empty clip in the case stands for the whole |destW| x |destH| destination.
  CFX_IntRect clip = c.clip.IsEmpty() ? CFX_IntRect(0, 0, std::abs(c.destW), std::abs(c.destH)) : c.clip;
  // StretchTo returns only the clipped part of the destination, as the two size checks below
  // require.
  BitmapPtr ours(src->StretchTo(c.destW, c.destH, c.flags, &clip));
  ASSERT_TRUE(ours);
  ASSERT_EQ(clip.Width(), ours->GetWidth());
  ASSERT_EQ(clip.Height(), ours->GetHeight());
  EXPECT_EQ(c.format, ours->GetFormat());
  // Only Argb is compared with alpha weighting; the 32-bit format without alpha is handled by
  // comparing three channels in MaxError.
  bool bAlpha = c.format == FXDIB_Argb;
  // The reference is made for the whole destination; MaxError picks out the clip.
  RefImage ref = RefStretch(ToRef(*src), c.destW, c.destH, c.mx, c.my, bAlpha);
  EXPECT_LE(MaxError(*ours, ref, clip, bAlpha), c.tolerance);
  // The test has teeth: the same reference one pixel off is far from our result.
  if (clip.Width() > 2) {
    // The rectangle is moved one column right and keeps its right edge, so the reference is read
    // one column over and stays inside the image. With random noise, neighbouring pixels differ by
    // far more than 20.
    CFX_IntRect shifted(clip.left + 1, clip.top, clip.right, clip.bottom);
    EXPECT_GT(MaxError(*ours, ref, shifted, bAlpha), 20);
  }
}

// The default rectangle; the test treats it as empty, meaning the whole destination.
const CFX_IntRect kWhole;

// The cases pin which kernel each flag selects. Without flags, shrinking averages areas and
// enlarging is bilinear, except that 10 to 40 picks nearest pixels. FXDIB_BICUBIC_INTERPOL still
// averages areas when shrinking. FXDIB_NOSMOOTH picks nearest pixels, with exact results apart
// from the alpha case.
INSTANTIATE_TEST_SUITE_P(
    Methods, Stretch,
    testing::Values(
        StretchCase{"area_down", FXDIB_Rgb, 97, 61, 40, 23, 0, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"area_down_grey", FXDIB_8bppMask, 200, 150, 67, 33, 0, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"area_down_mirrored", FXDIB_Rgb32, 97, 61, -40, -23, 0, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"area_down_rgb32", FXDIB_Rgb32, 97, 61, 40, 23, 0, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"area_down_large_factor", FXDIB_Rgb, 403, 287, 95, 67, FXDIB_BICUBIC_INTERPOL, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"area_down_slight", FXDIB_8bppMask, 101, 77, 97, 70, 0, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"area_down_clipped", FXDIB_Rgb, 97, 61, 40, 23, 0, Method::kArea, Method::kArea, CFX_IntRect(7, 5, 31, 20), 2},
        StretchCase{"area_down_cmyk_keeps_black", FXDIB_Cmyk, 97, 61, 40, 23, 0, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"area_down_alpha", FXDIB_Argb, 64, 48, 25, 19, 0, Method::kArea, Method::kArea, kWhole, 4},
        StretchCase{"bilinear_up", FXDIB_Rgb, 23, 17, 61, 44, FXDIB_INTERPOL, Method::kBilinear, Method::kBilinear, kWhole, 2},
        StretchCase{"bilinear_up_mirrored", FXDIB_Rgb, 23, 17, -61, 44, FXDIB_INTERPOL, Method::kBilinear, Method::kBilinear, kWhole, 2},
        StretchCase{"bilinear_up_clipped", FXDIB_8bppMask, 23, 17, 61, -44, FXDIB_INTERPOL, Method::kBilinear, Method::kBilinear, CFX_IntRect(13, 9, 50, 30), 2},
        StretchCase{"bilinear_by_default", FXDIB_Rgb, 10, 10, 25, 25, 0, Method::kBilinear, Method::kBilinear, kWhole, 2},
        StretchCase{"bilinear_up_alpha", FXDIB_Argb, 20, 15, 47, 33, FXDIB_INTERPOL, Method::kBilinear, Method::kBilinear, kWhole, 4},
        StretchCase{"bicubic_up", FXDIB_Rgb, 23, 17, 61, 44, FXDIB_BICUBIC_INTERPOL, Method::kBicubic, Method::kBicubic, kWhole, 4},
        StretchCase{"bicubic_up_mirrored_clipped", FXDIB_Rgb, 23, 17, -61, -44, FXDIB_BICUBIC_INTERPOL, Method::kBicubic, Method::kBicubic, CFX_IntRect(3, 2, 58, 40), 4},
        StretchCase{"bicubic_down_averages", FXDIB_Rgb, 90, 60, 41, 27, FXDIB_BICUBIC_INTERPOL, Method::kArea, Method::kArea, kWhole, 2},
        StretchCase{"nearest_up_large_factor", FXDIB_Rgb, 10, 10, 40, 40, 0, Method::kNearest, Method::kNearest, kWhole, 0},
        StretchCase{"nearest_nosmooth_down", FXDIB_Rgb, 97, 61, 40, 23, FXDIB_NOSMOOTH, Method::kNearest, Method::kNearest, kWhole, 0},
        StretchCase{"nearest_nosmooth_up_mirrored", FXDIB_Argb, 13, 9, -40, 23, FXDIB_NOSMOOTH, Method::kNearest, Method::kNearest, kWhole, 4}),
    [](const testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

TEST(Stretch, RowSamplingPicksSourcePixelsAndWritesMirroredRowsBottomUp) {
  BitmapPtr src = MakeBitmap(31, 17, FXDIB_Rgb);
  FillRandom(src.get(), 3);
  CFX_IntRect clip(2, 3, 50, 40);
  // Both axes are mirrored; the clip (2, 3, 50, 40) gives a 48 x 37 result.
  BitmapPtr ours(src->StretchTo(-55, -41, FXDIB_DOWNSAMPLE, &clip));
  ASSERT_TRUE(ours);
  ASSERT_EQ(48, ours->GetWidth());
  for (int y = 0; y < clip.Height(); y++) {
    // Output row y is destination row clip.top + y, which mirrors to 40 - (clip.top + y).
    int srcRow = 17 * (41 - 1 - (clip.top + y)) / 41;
    for (int x = 0; x < clip.Width(); x++) {
      // Columns are scaled first and then mirrored in the source. For x = 0: 31 * 2 / 55 = 1, so
      // the column is 30 - 1 = 29.
      int srcCol = 31 - 1 - 31 * (clip.left + x) / 55;
      ASSERT_EQ(PixelArgb(*src, srcCol, srcRow), PixelArgb(*ours, x, y)) << x << "," << y;
    }
  }
}

TEST(Stretch, WeightTables) {
  // Halving averages pairs with two weights of one half.
  CFX_WeightTable half;
  // Weights are fixed point with 65536 as one; 100 source pixels go to 50 destination pixels.
  ASSERT_TRUE(half.Calc(50, 0, 50, 100, 0, 100, 0));
  for (int j = 0; j < 50; j++) {
    PixelWeight* w = half.GetPixelWeight(j);
    ASSERT_EQ(2 * j, w->m_SrcStart);
    ASSERT_EQ(2 * j + 1, w->m_SrcEnd);
    // 32768 is one half of 65536.
    EXPECT_EQ(32768, w->m_Weights[0]);
    EXPECT_EQ(32768, w->m_Weights[1]);
  }
  // Bicubic taps outside the source fold onto the edge pixels; each entry still sums to one.
  CFX_WeightTable cubic;
  // Enlarging 10 pixels to 40 with the bicubic flag.
  ASSERT_TRUE(cubic.Calc(40, 0, 40, 10, 0, 10, FXDIB_BICUBIC_INTERPOL));
  for (int j = 0; j < 40; j++) {
    PixelWeight* w = cubic.GetPixelWeight(j);
    ASSERT_GE(w->m_SrcStart, 0);
    // Folded taps keep every index within the 10 source pixels, 0 to 9.
    ASSERT_LE(w->m_SrcEnd, 9);
    int sum = 0;
    for (int i = w->m_SrcStart; i <= w->m_SrcEnd; i++) sum += w->m_Weights[i - w->m_SrcStart];
    // Rounding each of the four taps may leave the sum up to 1024 away from 65536.
    EXPECT_NEAR(65536, sum, 1024) << j;
  }
  // A zero destination length gives no table.
  EXPECT_FALSE(CFX_WeightTable().Calc(0, 0, 10, 10, 0, 10, 0));
}

TEST(Stretch, OneBitPaletteBecomesAGradientPalette) {
  BitmapPtr src = MakeBitmap(16, 16, FXDIB_1bppRgb);
  src->SetPaletteEntry(0, 0xffff0000);
  src->SetPaletteEntry(1, 0xff0000ff);
  // A 1-bit image stretched with default flags becomes 8 bits with a 256-entry palette running
  // from entry 0's colour to entry 1's.
  BitmapPtr out(src->StretchTo(8, 8));
  ASSERT_TRUE(out);
  EXPECT_EQ(FXDIB_8bppRgb, out->GetFormat());
  EXPECT_EQ(0xffff0000u, out->GetPaletteArgb(0));
  EXPECT_EQ(0xff0000ffu, out->GetPaletteArgb(255));
  // Entry 128 is a mix of the two colours: red 255 * 127 / 255 = 0x7F and blue 255 * 128 / 255 =
  // 0x80.
  EXPECT_EQ(0xff7f0080u, out->GetPaletteArgb(128));
}

TEST(Stretch, PaletteImagesAreResampledByColour) {
  BitmapPtr src = MakeBitmap(20, 20, FXDIB_8bppRgb);
  // Entry i has red i and green 255 - i, so the averaged colour can be checked channel by channel.
  for (int i = 0; i < 256; i++) src->SetPaletteEntry(i, 0xff000000 | (i << 16) | ((255 - i) << 8));
  FillRandom(src.get(), 4);
  BitmapPtr out(src->StretchTo(10, 10));
  ASSERT_TRUE(out);
  // The result is a direct-colour image, not a palette index.
  EXPECT_EQ(FXDIB_Rgb, out->GetFormat());
  // Each output is the average colour of a 2 × 2 block.
  int r = 0, g = 0;
  for (int dy = 0; dy < 2; dy++)
    for (int dx = 0; dx < 2; dx++) {
      // Output pixel (3, 4) of an exact halving covers source columns 6 and 7, rows 8 and 9.
      uint32_t c = PixelArgb(*src, 6 + dx, 8 + dy);
      r += (c >> 16) & 0xff;
      g += (c >> 8) & 0xff;
    }
  uint32_t c = PixelArgb(*out, 3, 4);
  // The integer average r / 4 may differ from the result's rounding by 1.
  EXPECT_NEAR(r / 4, int((c >> 16) & 0xff), 1);
  EXPECT_NEAR(g / 4, int((c >> 8) & 0xff), 1);
}

TEST(Stretch, GreyWithAlphaIsDividedBackByItsAlpha) {
  BitmapPtr src = MakeBitmap(2, 1, FXDIB_8bppRgba);
  src->GetBuffer()[0] = 200;
  src->GetBuffer()[1] = 0;
  src->GetAlphaMask()->GetBuffer()[0] = 255;
  src->GetAlphaMask()->GetBuffer()[1] = 0;
  // One opaque grey pixel of 200 and one fully transparent pixel are merged into one.
  BitmapPtr out(src->StretchTo(1, 1));
  ASSERT_TRUE(out);
  EXPECT_EQ(FXDIB_8bppRgba, out->GetFormat());
  // The colour is divided by the averaged alpha, so the result is 200, not 100.
  EXPECT_NEAR(200, out->GetBuffer()[0], 1);  // the transparent pixel does not darken it
  // The alpha average is (255 + 0) / 2 = 127.5, seen as 127.
  EXPECT_NEAR(127, out->GetAlphaMask()->GetBuffer()[0], 1);
}

class PauseEveryTime : public IFX_PauseQuery {
 public:
  // A nonzero return asks for a pause at each query, and every query is counted.
  int ShouldPause() override {
    calls++;
    return 1;
  }
  int calls = 0;
};

TEST(Stretch, LargeSourcesPauseAndContinueToTheSameResult) {
  BitmapPtr src = MakeBitmap(1000, 1000, FXDIB_Rgb);
  FillRandom(src.get(), 5);
  CFX_IntRect clip(0, 0, 300, 200);
  CFX_BitmapStorer storer;
  CFX_ImageStretcher stretcher;
  // The same flags (0) as the direct StretchTo below, so both use the same kernel.
  ASSERT_TRUE(stretcher.Start(&storer, src.get(), 300, 200, clip, 0));
  PauseEveryTime pause;
  int rounds = 0;
  while (stretcher.Continue(&pause)) rounds++;
  // More than 50 rounds means the work was split many times, not done in one go.
  EXPECT_GT(rounds, 50);
  BitmapPtr paused(storer.TakeBitmap());
  BitmapPtr direct(src->StretchTo(300, 200));
  ASSERT_TRUE(paused && direct);
  // Compares 200 rows of pitch bytes each, padding included.
  EXPECT_EQ(0, memcmp(paused->GetBuffer(), direct->GetBuffer(), direct->GetPitch() * 200));
}

TEST(Stretch, RefusesEmptyClipsAndSizes) {
  BitmapPtr src = MakeBitmap(10, 10, FXDIB_Rgb);
  CFX_IntRect outside(50, 50, 60, 60);
  // A clip wholly outside the 20 x 20 destination gives no bitmap.
  EXPECT_EQ(nullptr, src->StretchTo(20, 20, 0, &outside));
  // A zero width gives no bitmap.
  EXPECT_EQ(nullptr, src->StretchTo(0, 20));
}

}  // namespace

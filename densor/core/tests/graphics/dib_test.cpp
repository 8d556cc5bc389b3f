// Bitmaps: creation limits, palettes, clearing, format conversion round trips, quantisation,
// channels and alpha.
#include <gtest/gtest.h>

#include <set>

#include "graphics_test_util.h"

using namespace graphics_test;

namespace {

// Compares two bitmaps pixel by pixel after masking each ARGB value with mask, so 0xffffff leaves
// the alpha byte out; sizes must match first, and the ASSERTs here end only this helper, leaving
// the calling test to go on.
void ExpectSamePixels(const CFX_BitmapSource& a, const CFX_BitmapSource& b, uint32_t mask,
                      const char* what) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth()) << what;
  ASSERT_EQ(a.GetHeight(), b.GetHeight()) << what;
  // bad counts differing pixels; the post-increment reports only the first three (bad 0, 1, 2), so
  // a wholly wrong bitmap gives three failures, not hundreds.
  int bad = 0;
  for (int y = 0; y < a.GetHeight(); y++)
    for (int x = 0; x < a.GetWidth(); x++)
      if ((PixelArgb(a, x, y) & mask) != (PixelArgb(b, x, y) & mask) && bad++ < 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex << PixelArgb(a, x, y)
                      << " vs " << PixelArgb(b, x, y);
}

// A bitmap of the format whose content every conversion target of the table can hold:
// palettes of distinct colours on the 16-level grid (so that quantisation finds them again).
BitmapPtr MakeSource(int format, uint32_t seed) {
  // Fixed at 37 × 11 so every source matches the masks and bitmaps the tests below build; a format
  // MakeBitmap cannot create comes back null for the caller's ASSERT.
  BitmapPtr b = MakeBitmap(37, 11, format);
  if (!b) return b;
  FillRandom(b.get(), seed);
  // Each entry keeps its low nibbles zero: entry i has red high nibble i*37%16, green high nibble
  // i/16 and blue high nibble i%16, so i = 17 gives 0xff501010; green and blue alone set every
  // entry apart.
  if (b->GetBPP() <= 8 && !b->IsAlphaMask()) {
    int n = b->GetPaletteSize();
    for (int i = 0; i < n; i++)
      b->SetPaletteEntry(i, 0xff000000 | ((i * 37 % 16) << 20) | (((i / 16) * 16) << 8) | ((i % 16) << 4));
  }
  return b;
}

}  // namespace

TEST(Bitmap, CreateComputesPitchAndRefusesOversizedBitmaps) {
  CFX_Bitmap a;
  ASSERT_TRUE(a.Create(1, 1, FXDIB_Rgb));
  // One Rgb pixel needs 3 bytes, rounded up to a 4-byte boundary.
  EXPECT_EQ(4u, a.GetPitch());
  CFX_Bitmap b;
  // 33 one-bit pixels need 5 bytes, rounded up to 8.
  ASSERT_TRUE(b.Create(33, 1, FXDIB_1bppRgb));
  EXPECT_EQ(8u, b.GetPitch());
  // Pitch × height above 0x40000000, and width × bpp above 0x7fffffe0.
  CFX_Bitmap c;
  // An Argb row of 0x4000 pixels is 0x10000 bytes; times 0x4001 rows that is 0x40010000, just over
  // the limit, and the refused bitmap holds no buffer.
  EXPECT_FALSE(c.Create(0x4000, 0x4001, FXDIB_Argb));
  EXPECT_EQ(nullptr, c.GetBuffer());
  CFX_Bitmap d;
  // 0x7fffffe0 / 32 + 1 = 0x4000000 pixels at 32 bits each is 0x80000000 bits.
  EXPECT_FALSE(d.Create(0x7fffffe0 / 32 + 1, 1, FXDIB_Argb));
  CFX_Bitmap e;
  // A zero width, a negative height and a negative pitch with no buffer are each refused.
  EXPECT_FALSE(e.Create(0, 5, FXDIB_Rgb));
  EXPECT_FALSE(e.Create(5, -1, FXDIB_Rgb));
  EXPECT_FALSE(e.Create(5, 5, FXDIB_Rgb, nullptr, -4));
}

TEST(Bitmap, AlphaFormatsGetAnOpaqueMaskExceptArgb) {
  BitmapPtr rgba = MakeBitmap(3, 2, FXDIB_Rgba);
  // Rgba keeps alpha in a separate 8-bit mask that starts opaque; Argb keeps it in the pixels and
  // has no mask.
  ASSERT_TRUE(rgba && rgba->GetAlphaMask());
  EXPECT_EQ(FXDIB_8bppMask, rgba->GetAlphaMask()->GetFormat());
  EXPECT_EQ(0xffu, PixelArgb(*rgba, 2, 1) >> 24);
  BitmapPtr argb = MakeBitmap(3, 2, FXDIB_Argb);
  EXPECT_EQ(nullptr, argb->GetAlphaMask());
  // An external buffer stays the caller's.
  uint8_t buffer[64] = {};
  CFX_Bitmap ext;
  // The 64-byte array holds 4 rows at pitch 16, each of 4 pixels and 12 padding bytes; Clear
  // reaching buffer[63], the last padding byte, shows it fills the whole pitch of the caller's
  // memory.
  ASSERT_TRUE(ext.Create(4, 4, FXDIB_8bppMask, buffer, 16));
  ext.Clear(0x7f000000);
  EXPECT_EQ(0x7f, buffer[63]);
}

TEST(Bitmap, ClearFillsEveryByteOrFirstRowPattern) {
  BitmapPtr grey = MakeBitmap(5, 3, FXDIB_Rgb);  // pitch 16: one padding byte per row
  // A grey colour has equal components, so every byte, padding included, becomes 0x40.
  grey->Clear(0xff404040);
  for (uint32_t i = 0; i < grey->GetPitch() * 3; i++) ASSERT_EQ(0x40, grey->GetBuffer()[i]);
  BitmapPtr colour = MakeBitmap(5, 3, FXDIB_Rgb);
  colour->Clear(0xff102030);
  // The last pixel of the last row holding the colour shows the first row's pattern was carried to
  // every row.
  EXPECT_EQ(0xff102030u, PixelArgb(*colour, 4, 2));
  BitmapPtr argb = MakeBitmap(2, 2, FXDIB_Argb);
  argb->Clear(0x80102030);
  EXPECT_EQ(0x80102030u, PixelArgb(*argb, 1, 1));
  BitmapPtr mask = MakeBitmap(9, 2, FXDIB_1bppMask);
  // An alpha of 1, not only 0xff, sets every bit of the 1-bit mask's first byte.
  mask->Clear(0x01000000);
  EXPECT_EQ(0xff, mask->GetBuffer()[0]);
  BitmapPtr mask8 = MakeBitmap(3, 2, FXDIB_8bppMask);
  mask8->Clear(0x33000000);
  // An 8-bit mask stores the alpha byte alone, checked at the last pixel of the second row.
  EXPECT_EQ(0x33, mask8->GetScanline(1)[2]);
}

TEST(Bitmap, PaletteLookupAndDefaults) {
  BitmapPtr b = MakeBitmap(16, 2, FXDIB_1bppRgb);
  // The default 1-bit palette reads black at 0 and white at 1.
  EXPECT_EQ(0xff000000u, b->GetPaletteArgb(0));
  EXPECT_EQ(0xffffffffu, b->GetPaletteArgb(1));
  EXPECT_EQ(1, b->FindPaletteIndex(0xffffffff));
  b->SetPaletteEntry(0, 0xffff0000);
  EXPECT_EQ(0xffffffffu, b->GetPaletteArgb(1));  // the default palette was built first
  EXPECT_EQ(-1, b->FindPaletteIndex(0xff00ff00));
  // A colour missing from the palette gives -1, which is nonzero: every bit is set.
  b->Clear(0xff00ff00);
  EXPECT_EQ(0xff, b->GetBuffer()[0]);
  BitmapPtr cmyk = MakeBitmap(4, 1, FXDIB_8bppCmyk);
  // The CMYK palette holds 255 - i at entry i with no alpha byte, so entry 7 reads 248 and the
  // value 5 is found at index 250.
  EXPECT_EQ(255u - 7, cmyk->GetPaletteArgb(7));
  EXPECT_EQ(250, cmyk->FindPaletteIndex(5));
}

// One conversion: from and to are formats, roundTrip says whether converting back is checked, and
// pixels are compared only under compareMask.
struct ConversionCase {
  int from;
  int to;
  bool roundTrip;
  uint32_t compareMask;  // the ARGB bits both formats hold
};

class BitmapConversion : public testing::TestWithParam<ConversionCase> {};

// The seed depends on both formats. CloneConvert's result is compared with the source under the
// case's mask, and ConvertFormat on a copy must then agree with that clone in every bit.
TEST_P(BitmapConversion, KeepsPixelsAndRoundTrips) {
  const ConversionCase& c = GetParam();
  BitmapPtr src = MakeSource(c.from, c.from * 31 + c.to);
  ASSERT_TRUE(src);
  BitmapPtr converted(src->CloneConvert(c.to));
  ASSERT_TRUE(converted) << std::hex << c.from << " -> " << c.to;
  EXPECT_EQ(c.to, converted->GetFormat());
  ExpectSamePixels(*src, *converted, c.compareMask, "CloneConvert");
  BitmapPtr inPlace(new CFX_Bitmap);
  ASSERT_TRUE(inPlace->Copy(src.get()));
  ASSERT_TRUE(inPlace->ConvertFormat(c.to));
  ExpectSamePixels(*converted, *inPlace, 0xffffffff, "ConvertFormat");
  // Rows with roundTrip false skip the way back; converting to a 1-bit format is refused, as a
  // later test shows.
  if (c.roundTrip) {
    ASSERT_TRUE(inPlace->ConvertFormat(c.from));
    EXPECT_EQ(c.from, inPlace->GetFormat());
    ExpectSamePixels(*src, *inPlace, c.compareMask, "back");
  }
}

// Rows with mask 0xffffff compare colour only, leaving the alpha byte out of the comparison.
INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapConversion,
    testing::Values(ConversionCase{FXDIB_Rgb, FXDIB_Rgb32, true, 0xffffff},
                    ConversionCase{FXDIB_Rgb, FXDIB_Argb, true, 0xffffffff},
                    ConversionCase{FXDIB_Rgb, FXDIB_Rgba, true, 0xffffffff},
                    ConversionCase{FXDIB_Argb, FXDIB_Rgba, true, 0xffffffff},
                    ConversionCase{FXDIB_Rgba, FXDIB_Argb, true, 0xffffffff},
                    ConversionCase{FXDIB_Rgb32, FXDIB_Rgb, true, 0xffffff},
                    ConversionCase{FXDIB_Rgb32, FXDIB_Argb, false, 0xffffffff},
                    ConversionCase{FXDIB_8bppRgb, FXDIB_Rgb, true, 0xffffffff},
                    ConversionCase{FXDIB_8bppRgb, FXDIB_Rgb32, true, 0xffffff},
                    ConversionCase{FXDIB_8bppRgb, FXDIB_Argb, true, 0xffffffff},
                    ConversionCase{FXDIB_8bppRgba, FXDIB_Rgba, true, 0xffffffff},
                    ConversionCase{FXDIB_8bppRgba, FXDIB_Argb, true, 0xffffffff},
                    ConversionCase{FXDIB_1bppRgb, FXDIB_8bppRgb, false, 0xffffffff},
                    ConversionCase{FXDIB_1bppRgb, FXDIB_Rgb, false, 0xffffffff},
                    ConversionCase{FXDIB_1bppRgb, FXDIB_Argb, false, 0xffffffff},
                    ConversionCase{FXDIB_1bppMask, FXDIB_8bppMask, false, 0xffffff},
                    ConversionCase{FXDIB_8bppMask, FXDIB_Rgb, true, 0xffffff},
                    ConversionCase{FXDIB_8bppMask, FXDIB_8bppRgb, true, 0xffffff},
                    ConversionCase{FXDIB_8bppMask, FXDIB_Argb, true, 0xffffff}));

TEST(Bitmap, UnsupportedConversionsFailAndChangeNothing) {
  BitmapPtr rgb = MakeSource(FXDIB_Rgb, 3);
  BitmapPtr copy(rgb->Clone());
  // Each refusal returns false and leaves the format Rgb; the pixels are checked against the clone
  // after the loop.
  for (int format : {int(FXDIB_1bppRgb), int(FXDIB_1bppMask), int(FXDIB_Cmyk), int(FXDIB_Cmyka), 0x123}) {
    EXPECT_FALSE(rgb->ConvertFormat(format)) << format;
    EXPECT_EQ(FXDIB_Rgb, rgb->GetFormat());
  }
  ExpectSamePixels(*copy, *rgb, 0xffffffff, "after refusals");
  // 1-bit images without a palette do not become palette images.
  BitmapPtr bw = MakeBitmap(8, 1, FXDIB_1bppRgb);
  EXPECT_FALSE(bw->ConvertFormat(FXDIB_8bppRgb));
}

TEST(Bitmap, GreyWithoutPaletteBecomesMaskInPlace) {
  BitmapPtr grey = MakeBitmap(4, 4, FXDIB_8bppRgb);
  uint8_t* buffer = grey->GetBuffer();
  ASSERT_TRUE(grey->ConvertFormat(FXDIB_8bppMask));
  // The buffer pointer is unchanged, so the conversion reused the 8-bit data without reallocating.
  EXPECT_EQ(buffer, grey->GetBuffer());
}

TEST(Bitmap, QuantisationKeepsFrequentCodesAndMapsTheRareOnesToNearest) {
  // 300 distinct 4-bit codes: codes 0..255 twice as frequent as the 44 codes above.
  BitmapPtr b = MakeBitmap(300 + 256, 1, FXDIB_Rgb);
  // Each code puts a value in the high nibble of red (i/256), green ((i/16)%16) and blue (i%16);
  // code 37 is 0x002050.
  auto code = [](int i) { return uint32_t(((i / 256) << 20) | (((i / 16) % 16) << 12) | ((i % 16) << 4)); };
  uint8_t* row = b->GetBuffer();
  // Pixels 0..299 take codes 0..299 and pixels 300..555 repeat codes 0..255, stored blue, green,
  // red in memory.
  for (int x = 0; x < 556; x++) {
    uint32_t c = code(x < 300 ? x : x - 300);
    row[x * 3] = c & 0xff;
    row[x * 3 + 1] = (c >> 8) & 0xff;
    row[x * 3 + 2] = (c >> 16) & 0xff;
  }
  ASSERT_TRUE(b->ConvertFormat(FXDIB_8bppRgb));
  std::set<uint32_t> palette;
  for (int i = 0; i < 256; i++) palette.insert(b->GetPaletteArgb(i));
  EXPECT_EQ(256u, palette.size());
  // Alpha is forced on both sides so only colour is compared; each frequent code must have an
  // exact palette entry.
  for (int x = 0; x < 256; x++) EXPECT_EQ(0xff000000 | code(x), PixelArgb(*b, x, 0) | 0xff000000);
  // The rare code 256 + 5 (red 0x10, blue 0x50) has no entry; its nearest is code 5 or one
  // sharing two components.
  uint32_t rare = PixelArgb(*b, 261, 0) & 0xffffff;
  // The rare pixel is drawn with one of the palette's colours.
  EXPECT_EQ(1u, palette.count(0xff000000 | rare));
  int dr = int((rare >> 16) & 0xff) - 0x10, dg = int((rare >> 8) & 0xff), db = int(rare & 0xff) - 0x50;
  // Code 5 lies 16 away in red alone, 16 × 16 = 256, the farthest match allowed.
  EXPECT_LE(dr * dr + dg * dg + db * db, 256);
}

TEST(Bitmap, CmykToGreyUsesEveryInk) {
  // Cyan ink alone darkens the grey: the black byte alone is not the whole story.
  BitmapPtr cmyk = MakeBitmap(4, 1, FXDIB_Cmyk);
  // Four pixels of C, M, Y, K bytes: no ink, full cyan, half black and full black.
  const uint8_t inks[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 128}, {0, 0, 0, 255}};
  memcpy(cmyk->GetBuffer(), inks, sizeof(inks));
  ASSERT_TRUE(cmyk->ConvertFormat(FXDIB_8bppMask));
  const uint8_t* grey = cmyk->GetScanline(0);
  EXPECT_GT(grey[0], 240);
  EXPECT_LT(grey[1], 220);
  // Half black must fall at least 40 levels away from both white and full black.
  EXPECT_GT(grey[2], grey[3] + 40);
  EXPECT_LT(grey[2], grey[0] - 40);
  EXPECT_LT(grey[3], 60);
}

TEST(Bitmap, CmykToRgbConvertsInksInsteadOfCopyingThem) {
  BitmapPtr cmyk = MakeBitmap(1, 1, FXDIB_Cmyk);
  uint8_t* p = cmyk->GetBuffer();
  p[0] = 0, p[1] = 255, p[2] = 255, p[3] = 0;  // magenta + yellow: red
  for (int format : {int(FXDIB_Rgb), int(FXDIB_Argb)}) {
    BitmapPtr rgb(cmyk->CloneConvert(format));
    ASSERT_TRUE(rgb);
    uint32_t c = PixelArgb(*rgb, 0, 0);
    EXPECT_GT((c >> 16) & 0xff, 200u) << format;
    EXPECT_LT((c >> 8) & 0xff, 50u) << format;
    EXPECT_LT(c & 0xff, 50u) << format;
  }
  // Quantising converts the inks too.
  BitmapPtr indexed(cmyk->CloneConvert(FXDIB_8bppRgb));
  ASSERT_TRUE(indexed);
  uint32_t c = PixelArgb(*indexed, 0, 0);
  // The quantised pixel must also be strongly red with little green, under looser bounds than the
  // direct conversions.
  EXPECT_GT((c >> 16) & 0xff, 192u);
  EXPECT_LT((c >> 8) & 0xff, 64u);
}

TEST(Bitmap, CloneOfOneBitBitmapShiftsRowsToTheClip) {
  BitmapPtr b = MakeBitmap(40, 2, FXDIB_1bppRgb);
  FillRandom(b.get(), 9);
  // The clip starts at x = 3, inside a byte, so the clone's rows must be shifted by 3 bits; its
  // width is 30 - 3 = 27.
  CFX_IntRect clip(3, 0, 30, 2);
  BitmapPtr c(b->Clone(&clip));
  ASSERT_TRUE(c);
  EXPECT_EQ(27, c->GetWidth());
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 27; x++) EXPECT_EQ(PixelArgb(*b, x + 3, y), PixelArgb(*c, x, y));
  CFX_IntRect outside(50, 0, 60, 2);
  // A clip wholly outside the 40-pixel width gives no clone.
  EXPECT_EQ(nullptr, b->Clone(&outside));
}

TEST(Bitmap, MultiplyAlpha) {
  // 0x220 by a 1-bit mask is refused and changes nothing.
  BitmapPtr argb = MakeSource(FXDIB_Argb, 5);
  BitmapPtr before(argb->Clone());
  BitmapPtr oneBit = MakeBitmap(37, 11, FXDIB_1bppMask);
  EXPECT_FALSE(argb->MultiplyAlpha(oneBit.get()));
  ExpectSamePixels(*before, *argb, 0xffffffff, "refused");
  // An 8-bit mask of another size is stretched first; half alpha halves it.
  BitmapPtr half = MakeBitmap(3, 3, FXDIB_8bppMask);
  half->Clear(0x80000000);
  ASSERT_TRUE(argb->MultiplyAlpha(half.get()));
  // Each alpha a of the row is expected as a * 128 / 255 in integer arithmetic, so 255 gives 128
  // and 100 gives 50.
  for (int x = 0; x < 37; x++) EXPECT_EQ((PixelArgb(*before, x, 4) >> 24) * 128 / 255, PixelArgb(*argb, x, 4) >> 24);
  // An opaque image takes the mask as its alpha.
  BitmapPtr rgb = MakeSource(FXDIB_Rgb, 6);
  ASSERT_TRUE(rgb->MultiplyAlpha(half.get()));
  EXPECT_TRUE(rgb->HasAlpha());
  EXPECT_EQ(0x80u, PixelArgb(*rgb, 10, 10) >> 24);
  // A 0x218 bitmap multiplies its mask; a 1-bit mask clears where its bits are 0.
  BitmapPtr rgba = MakeSource(FXDIB_Rgba, 7);
  BitmapPtr rgbaBefore(rgba->Clone());
  BitmapPtr bits = MakeBitmap(37, 11, FXDIB_1bppMask);
  bits->Clear(0xff000000);
  // 0x7f leaves only the top bit clear, and the top bit is pixel 0; the other pixels keep their
  // alpha times full coverage, so pixel 1 is unchanged.
  bits->GetBuffer()[0] = 0x7f;  // pixel 0 of row 0 cleared
  ASSERT_TRUE(rgba->MultiplyAlpha(bits.get()));
  EXPECT_EQ(0u, PixelArgb(*rgba, 0, 0) >> 24);
  EXPECT_EQ(PixelArgb(*rgbaBefore, 1, 0), PixelArgb(*rgba, 1, 0));
  // Not a mask: refused.
  EXPECT_FALSE(rgba->MultiplyAlpha(rgb.get()));
}

TEST(Bitmap, FillAndCopyChannels) {
  BitmapPtr rgb = MakeSource(FXDIB_Rgb, 8);
  ASSERT_TRUE(rgb->FillChannel(FXDIB_Green, 0x12));
  EXPECT_EQ(0x12u, (PixelArgb(*rgb, 5, 5) >> 8) & 0xff);
  // Filling alpha turns Rgb into Argb while keeping the colour channels, as the green check after
  // shows.
  ASSERT_TRUE(rgb->FillChannel(FXDIB_Alpha, 0x34));
  EXPECT_EQ(FXDIB_Argb, rgb->GetFormat());
  EXPECT_EQ(0x34u, PixelArgb(*rgb, 5, 5) >> 24);
  EXPECT_EQ(0x12u, (PixelArgb(*rgb, 5, 5) >> 8) & 0xff);
  BitmapPtr mask = MakeBitmap(37, 11, FXDIB_8bppMask);
  // An 8-bit mask has no red channel to fill.
  EXPECT_FALSE(mask->FillChannel(FXDIB_Red, 1));

  BitmapPtr src = MakeSource(FXDIB_Rgb, 9);
  BitmapPtr dst = MakeBitmap(37, 11, FXDIB_Rgb);
  // The source's red byte goes into the destination's blue byte for every pixel.
  ASSERT_TRUE(dst->CopyChannel(FXDIB_Blue, src.get(), FXDIB_Red));
  for (int x = 0; x < 37; x++)
    EXPECT_EQ((PixelArgb(*src, x, 3) >> 16) & 0xff, PixelArgb(*dst, x, 3) & 0xff);
  // Alpha from an alpha source into an opaque image makes it 0x220.
  BitmapPtr alphaSrc = MakeSource(FXDIB_Rgba, 10);
  ASSERT_TRUE(dst->CopyChannel(FXDIB_Alpha, alphaSrc.get(), FXDIB_Alpha));
  EXPECT_EQ(FXDIB_Argb, dst->GetFormat());
  EXPECT_EQ(PixelArgb(*alphaSrc, 7, 7) >> 24, PixelArgb(*dst, 7, 7) >> 24);
  // Alpha from an image without alpha is refused.
  EXPECT_FALSE(dst->CopyChannel(FXDIB_Alpha, src.get(), FXDIB_Alpha));
}

TEST(Bitmap, SetAlphaMaskTakesTheClipOfTheGivenMask) {
  BitmapPtr rgba = MakeBitmap(2, 2, FXDIB_Rgba);
  BitmapPtr mask = MakeBitmap(4, 4, FXDIB_8bppMask);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) mask->GetWritableScanline(y)[x] = uint8_t(y * 4 + x);
  // The clip spans x 1..3 and y 2..4, a 2 × 2 block matching the bitmap; mask values are y*4 + x,
  // so the corners read 2*4+1 = 9 and 3*4+2 = 14.
  CFX_IntRect clip(1, 2, 3, 4);
  ASSERT_TRUE(rgba->SetAlphaMask(mask.get(), &clip));
  EXPECT_EQ(9u, PixelArgb(*rgba, 0, 0) >> 24);
  EXPECT_EQ(14u, PixelArgb(*rgba, 1, 1) >> 24);
  CFX_IntRect wrongSize(0, 0, 3, 3);
  // A clip whose size differs from the bitmap's is refused.
  EXPECT_FALSE(rgba->SetAlphaMask(mask.get(), &wrongSize));
  // Removing the mask of an Rgba bitmap leaves it opaque.
  ASSERT_TRUE(rgba->SetAlphaMask(nullptr));
  EXPECT_EQ(255u, PixelArgb(*rgba, 1, 1) >> 24);
  BitmapPtr argb = MakeBitmap(2, 2, FXDIB_Argb);
  // Argb holds alpha in its pixels, so a null mask is refused.
  EXPECT_FALSE(argb->SetAlphaMask(nullptr));
}

TEST(Bitmap, StretchToTheSameMirroredSizeMirrors) {
  BitmapPtr src = MakeSource(FXDIB_Rgb, 11);
  BitmapPtr same(src->StretchTo(37, 11));
  ExpectSamePixels(*src, *same, 0xffffffff, "same size");
  // A negative width mirrors horizontally: column x takes source column 36 - x.
  BitmapPtr mirrored(src->StretchTo(-37, 11));
  ASSERT_TRUE(mirrored);
  for (int x = 0; x < 37; x++) EXPECT_EQ(PixelArgb(*src, 36 - x, 4), PixelArgb(*mirrored, x, 4));
}

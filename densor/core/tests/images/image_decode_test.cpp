// Images of PDF files made at test time (make-fixtures.sh), decoded through CPDF_Image and compared
// with what poppler's pdfimages extracts from the same files: exact for lossless data, within the
// case's tolerance (channel levels) for DCT, JPEG 2000, 16-bit samples (pdfimages rounds, we keep
// the high byte), ICC-based and Lab conversions, and CMYK (our conversion table against transicc).
//
// Every case loads progressively with a pause object that always asks to pause, and, where the
// one-call load produces pixels (all but JBIG2), in one call too: both must give the same lines.
#include <fstream>

#include "image_test_support.h"

using namespace imagetest;

namespace {

struct Case {
  std::string name;
  std::string kind;  // colour, ownref, cmyk, stencil, smask, maskstream, colourkey
  int tolerance = 0;       // largest difference of a channel
  double meanTolerance = 0;  // of all channels' differences; 0: not checked
  bool oneCall = true;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  std::ifstream in(Fixture("cases.txt"));
  Case c;
  int oneCall;
  while (in >> c.name >> c.kind >> c.tolerance >> c.meanTolerance >> oneCall) {
    c.oneCall = oneCall != 0;
    cases.push_back(c);
  }
  return cases;
}

// Stencil bits as the reference shows them: pdfimages writes the stored bits inverted (a stored 1
// is a black pixel) whatever the decode array says. Our lines have a set bit where paint goes:
// stored 0 with the default decode, stored 1 with [1 0].
int64_t CountStencilDifferences(const CPDF_BitmapSource* pSource, const Picture& ref) {
  if (pSource->GetWidth() != ref.width || pSource->GetHeight() != ref.height || pSource->GetBPP() != 1)
    return (int64_t)ref.width * ref.height + 1;
  bool bDefault = pSource->IsDefaultDecode();
  int64_t count = 0;
  for (int y = 0; y < ref.height; y++) {
    const uint8_t* line = pSource->GetScanline(y);
    for (int x = 0; x < ref.width; x++) {
      bool stored = ref.At(x, y)[0] == 0;
      bool paint = (line[x / 8] >> (7 - x % 8)) & 1;
      if (paint != (bDefault ? !stored : stored))
        count++;
    }
  }
  return count;
}

// The mask's grey levels (through its palette where it has one).
Picture MaskLevels(const CFX_BitmapSource* pMask) {
  return GreyLevels(pMask, [pMask](const uint8_t* line, int x) { return (uint8_t)(pMask->GetPaletteArgb(line[x]) & 0xFF); });
}

class DecodeAgainstPdfimages : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeAgainstPdfimages, MatchesTheReference) {
  const Case& c = GetParam();
  PdfImage pdf(Fixture(c.name + ".pdf"));
  ASSERT_NE(pdf.Image(), nullptr);
  Picture ref = ReadPnm(Fixture(c.name + ".ref.ppm"));
  ASSERT_FALSE(ref.Empty());

  LoadResult loaded;
  LoadProgressively(pdf.Image(), pdf.Resources(), &loaded);
  ASSERT_NE(loaded.pBitmap, nullptr);
  const CPDF_BitmapSource* pBitmap = loaded.pBitmap;

  int maxDiff = 0;
  if (c.kind == "stencil") {
    EXPECT_EQ(pBitmap->GetFormat(), FXDIB_1bppMask);
    EXPECT_EQ(CountStencilDifferences(pBitmap, ref), 0);
  } else {
    Picture ours = ToRgb(pBitmap);
    EXPECT_EQ(CountDifferences(ours, ref, c.tolerance, &maxDiff), 0) << "largest difference " << maxDiff;
    if (c.meanTolerance > 0) {
      EXPECT_LE(MeanDifference(ours, ref), c.meanTolerance);
    }
  }

  if (c.kind == "smask" || c.kind == "maskstream") {
    ASSERT_NE(loaded.pMask, nullptr);
    // Whatever the mask's own size, it comes at the image's.
    EXPECT_EQ(loaded.pMask->GetWidth(), pBitmap->GetWidth());
    EXPECT_EQ(loaded.pMask->GetHeight(), pBitmap->GetHeight());
    Picture refMask = ReadPnm(Fixture(c.name + ".mask.pgm"));
    ASSERT_FALSE(refMask.Empty());
    if (c.kind == "maskstream") {
      EXPECT_EQ(CountStencilDifferences(loaded.pMask, refMask), 0);
    } else if (refMask.width == pBitmap->GetWidth()) {
      EXPECT_EQ(CountDifferences(MaskLevels(loaded.pMask), refMask, 0, &maxDiff), 0);
    } else {
      // Resampled: compare with the nearest reference sample, on average.
      Picture ours = MaskLevels(loaded.pMask);
      int64_t total = 0;
      for (int y = 0; y < ours.height; y++)
        for (int x = 0; x < ours.width; x++)
          total += std::abs((int)ours.At(x, y)[0] -
                            (int)refMask.At(x * refMask.width / ours.width, y * refMask.height / ours.height)[0]);
      EXPECT_LE(total / ((int64_t)ours.width * ours.height), 12);
    }
    EXPECT_EQ(loaded.matte, c.name == "smask_matte" ? 0x00FF0000u : 0xFFFFFFFFu);
  } else {
    EXPECT_EQ(loaded.pMask, nullptr);
  }

  if (c.kind == "colourkey") {
    EXPECT_EQ(pBitmap->GetFormat(), FXDIB_Argb);
    Picture alpha = ReadPnm(Fixture(c.name + ".alpha.pgm"));
    ASSERT_FALSE(alpha.Empty());
    Picture ours = GreyLevels(pBitmap, [](const uint8_t* line, int x) { return line[x * 4 + 3]; });
    EXPECT_EQ(CountDifferences(ours, alpha, 0, &maxDiff), 0);
  }

  if (c.oneCall) {
    CPDF_BitmapSource* pMask = nullptr;
    FX_DWORD matte = 0;
    std::unique_ptr<CPDF_BitmapSource> pOne(pdf.Image()->LoadBitmapSource(&pMask, &matte));
    std::unique_ptr<CPDF_BitmapSource> pOneMask(pMask);
    ASSERT_NE(pOne, nullptr);
    ASSERT_EQ(pOne->GetFormat(), pBitmap->GetFormat());
    ASSERT_EQ(pOne->GetHeight(), pBitmap->GetHeight());
    for (int y = 0; y < pBitmap->GetHeight(); y++) {
      // Copy one line before asking for the other: a line stays valid until the next call.
      std::vector<uint8_t> line(pBitmap->GetScanline(y), pBitmap->GetScanline(y) + pBitmap->GetPitch());
      ASSERT_EQ(0, memcmp(line.data(), pOne->GetScanline(y), line.size())) << "line " << y;
    }
    EXPECT_EQ(pOneMask != nullptr, loaded.pMask != nullptr);
    EXPECT_EQ(matte, loaded.matte);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeAgainstPdfimages, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(DecodeQuirks, DctWhoseDictionaryClaimsMoreComponentsReadsTheHeader) {
  // A grey JPEG in an image that says DeviceRGB: the decoder is made again with the JPEG's count.
  PdfImage pdf(Fixture("dct_grey_called_rgb.pdf"));
  ASSERT_NE(pdf.Image(), nullptr);
  std::unique_ptr<CPDF_BitmapSource> pSource(pdf.Image()->LoadBitmapSource());
  ASSERT_NE(pSource, nullptr);
  EXPECT_EQ(pSource->GetComponentCount(), 1u);
  EXPECT_EQ(pSource->GetBPP(), 8);
  Picture ref = ReadPnm(Fixture("dct_grey.ref.ppm"));
  Picture ours = GreyLevels(pSource.get(), [](const uint8_t* line, int x) { return line[x]; });
  int maxDiff = 0;
  EXPECT_EQ(CountDifferences(ours, ref, 2, &maxDiff), 0) << maxDiff;
}

}  // namespace

// One environment for the whole test program (every file of this folder).
::testing::Environment* const g_modules = ::testing::AddGlobalTestEnvironment(new ModulesEnvironment);

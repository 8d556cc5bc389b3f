// Loading images built in memory: size limits and the work cap, palettes and decode arrays,
// short data, resampled lines, and failures of the whole-image decoders.
#include <zlib.h>

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "image_test_support.h"
#include "pdf_file.h"

using namespace imagetest;

namespace {

struct SizeCase {
  int width;
  int height;
  const char* filter;  // null: raw data
  // Length of the unencoded data in bytes.
  size_t dataSize;
  // Whether a bitmap source is expected.
  bool loads;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " " << (c.filter ? c.filter : "raw") << " " << c.dataSize;
}

class ImageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSize, IsCheckedBeforeAnythingIsAllocated) {
  const SizeCase& c = GetParam();
  MemoryDocument doc;
  // One byte per pixel, so raw data of width * height bytes fills the image exactly.
  CPDF_Dictionary* pDict = ImageDict(c.width, c.height, "DeviceGray", 8);
  // Raw data of dataSize bytes; Flate data of dataSize bytes stored without compression;
  // RunLength data of dataSize bytes, each pair repeating a byte 128 times.
  std::string data(c.dataSize, '\x80');
  if (c.filter && std::string(c.filter) == "FlateDecode") {
    uLongf size = compressBound(data.size());
    std::string coded(size, 0);
    // Level 0 stores the data without compression, so the stream is a little longer than the data
    // and decodes back to dataSize bytes.
    compress2((Bytef*)&coded[0], &size, (const Bytef*)data.data(), data.size(), 0);
    data = coded.substr(0, size);
  } else if (c.filter) {
    // In RunLength data a length byte of 0x81 (129) repeats the next byte 257 - 129 = 128 times.
    for (size_t i = 0; i < data.size(); i += 2) data[i] = '\x81';
  }
  if (c.filter)
    pDict->SetAtName("Filter", c.filter);
  CPDF_Stream* pStream = doc.AddStream(data, pDict);
  CPDF_Image* pImage = doc.LoadImage(pStream);
  // LoadBitmapSource hands over ownership; a null result means the load was refused.
  std::unique_ptr<CPDF_BitmapSource> pSource(pImage->LoadBitmapSource());
  EXPECT_EQ(pSource != nullptr, c.loads);
  if (pSource) {
    // Fetching the last row checks that the whole height can be read.
    EXPECT_NE(pSource->GetScanline(c.height - 1), nullptr);
  }
  // Each case releases its image from the document's page data.
  doc.GetPageData()->ReleaseImage(pStream);
}

// One axis of 131071 loads and 131072 is refused; a zero or negative width is refused. RunLength:
// 1000 bytes make 500 runs of 128 bytes, 64000 bytes in all, so 200 x 200 (40000) loads and 2000 x
// 2000 (4000000) does not. Flate: 4000 x 4000 loads only from 16000000 bytes of data.
INSTANTIATE_TEST_SUITE_P(
    Limits, ImageSize,
    ::testing::Values(SizeCase{131071, 1, nullptr, 131071, true}, SizeCase{131072, 1, nullptr, 131072, false},
                      SizeCase{1, 131071, nullptr, 131071, true}, SizeCase{1, 131072, nullptr, 131072, false},
                      SizeCase{0, 10, nullptr, 10, false}, SizeCase{-5, 10, nullptr, 10, false},
                      // Beyond the work cap, whatever the data.
                      SizeCase{131071, 131071, nullptr, 100, false},
                      SizeCase{30000, 30000, "FlateDecode", 100, false},
                      // More than the stream could ever decode to; the same size from enough data loads.
                      SizeCase{4000, 4000, "FlateDecode", 100, false},
                      SizeCase{4000, 4000, "FlateDecode", 4000 * 4000, true},
                      SizeCase{2000, 2000, "RunLengthDecode", 1000, false},
                      SizeCase{200, 200, "RunLengthDecode", 1000, true}));

// The palette a load builds for grey images, by depth and decode array.
struct PaletteCase {
  int bpc;
  bool inverted;
  bool hasPalette;
  // ARGB values of the palette entries.
  FX_DWORD first;  // entry 0
  FX_DWORD last;   // last entry
};

class GreyPalette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(GreyPalette, FollowsTheDecodeArray) {
  const PaletteCase& c = GetParam();
  MemoryDocument doc;
  CPDF_Dictionary* pDict = ImageDict(8, 2, "DeviceGray", c.bpc);
  // The decode array [1 0] inverts the grey levels.
  if (c.inverted)
    pDict->SetAt("Decode", Numbers({1, 0}));
  // 16 bytes fill 8 x 2 pixels at 8 bits per component; smaller depths use fewer.
  CPDF_Stream* pStream = doc.AddStream(std::string(16, '\x5A'), pDict);
  std::unique_ptr<CPDF_BitmapSource> pSource(doc.LoadImage(pStream)->LoadBitmapSource());
  ASSERT_NE(pSource, nullptr);
  // One bit per component stays 1 bit per pixel; 4 and 8 bits are expanded to 8.
  EXPECT_EQ(pSource->GetBPP(), c.bpc == 1 ? 1 : 8);
  ASSERT_EQ(pSource->GetPalette() != nullptr, c.hasPalette);
  if (c.hasPalette) {
    EXPECT_EQ(pSource->GetPaletteArgb(0), c.first);
    // The last index is 255 for 8 bits, 15 for 4 bits and 1 for 1 bit.
    EXPECT_EQ(pSource->GetPaletteArgb((1 << c.bpc) - 1), c.last);
  }
  doc.GetPageData()->ReleaseImage(pStream);
}

// 8-bit and 1-bit grey with the default decode use no palette. Inverted decodes run from white to
// black. 4-bit grey always gets a black-to-white palette.
INSTANTIATE_TEST_SUITE_P(Decode, GreyPalette,
                         ::testing::Values(PaletteCase{8, false, false, 0, 0},
                                           PaletteCase{8, true, true, 0xFFFFFFFF, 0xFF000000},
                                           PaletteCase{1, false, false, 0, 0},
                                           PaletteCase{1, true, true, 0xFFFFFFFF, 0xFF000000},
                                           PaletteCase{4, false, true, 0xFF000000, 0xFFFFFFFF}));

TEST(ImageLines, ShortRawDataReadsAsWhite) {
  MemoryDocument doc;
  // 9 bytes of the 16 needed: rows 0 and 1 are complete, and row 2 has a single byte.
  CPDF_Stream* pStream = doc.AddStream(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9), ImageDict(4, 4, "DeviceGray", 8));
  std::unique_ptr<CPDF_BitmapSource> pSource(doc.LoadImage(pStream)->LoadBitmapSource());
  ASSERT_NE(pSource, nullptr);
  EXPECT_EQ(0, memcmp(pSource->GetScanline(1), "\x05\x06\x07\x08", 4));
  // A row that the data covers only in part reads entirely as white, not just its missing bytes.
  EXPECT_EQ(0, memcmp(pSource->GetScanline(2), "\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(0, memcmp(pSource->GetScanline(3), "\xFF\xFF\xFF\xFF", 4));
  doc.GetPageData()->ReleaseImage(pStream);
}

TEST(ImageLines, StencilMaskBitsAreInvertedForTheDefaultDecode) {
  for (bool inverted : {false, true}) {
    MemoryDocument doc;
    // A stencil mask takes no colour space.
    CPDF_Dictionary* pDict = ImageDict(8, 1, nullptr, 1);
    pDict->SetAtBoolean("ImageMask", TRUE);
    if (inverted)
      pDict->SetAt("Decode", Numbers({1, 0}));
    CPDF_Stream* pStream = doc.AddStream("\x0F", pDict);
    CPDF_Image* pImage = doc.LoadImage(pStream);
    EXPECT_TRUE(pImage->IsMask());
    std::unique_ptr<CPDF_BitmapSource> pSource(pImage->LoadBitmapSource());
    ASSERT_NE(pSource, nullptr);
    EXPECT_EQ(pSource->GetFormat(), FXDIB_1bppMask);
    // Stored 0x0F is inverted to 0xF0 with the default decode and kept with [1 0].
    EXPECT_EQ(pSource->GetScanline(0)[0], inverted ? 0x0F : 0xF0);
    doc.GetPageData()->ReleaseImage(pStream);
  }
}

// Whole-image decoders that fail part-way leave no image: a JBIG2 page whose region data is
// broken off, and a JPEG 2000 code-stream whose header opens but whose tile cannot be decoded.
TEST(ImageFailures, BrokenJbig2DataIsNoImage) {
  // Page information (64 x 16), then an immediate generic region that claims more data than
  // there is.
  const unsigned char kSegments[] = {
      0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19,                  // segment 0: page information
      0, 0, 0, 64, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 1, 38, 0, 1, 0, 0, 1, 0,                   // segment 1: immediate generic region
      0, 0, 0, 64, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, // region info
      0, 3, 0xFF, 0xFF, 0xFE, 0xFE,                        // template 0, adaptive pixels, then
  };
  MemoryDocument doc;
  CPDF_Dictionary* pDict = ImageDict(64, 16, "DeviceGray", 1);
  pDict->SetAtName("Filter", "JBIG2Decode");
  CPDF_Stream* pStream = doc.AddStream(std::string((const char*)kSegments, sizeof(kSegments)), pDict);
  CPDF_Image* pImage = doc.LoadImage(pStream);
  LoadResult result;
  // A null resource dictionary; the failure shows as no bitmap after the progressive load.
  LoadProgressively(pImage, nullptr, &result);
  EXPECT_EQ(result.pBitmap, nullptr);
  doc.GetPageData()->ReleaseImage(pStream);
}

TEST(ImageFailures, DamagedJpeg2000DataIsNoImage) {
  std::string j2k = tolmark::test::ReadFile(Fixture("rgb.j2k"));
  ASSERT_GT(j2k.size(), 200u);
  // The header opens; the first tile-part names a tile the image does not have.
  size_t sot = j2k.find("\xFF\x90");
  ASSERT_NE(sot, std::string::npos);
  // Bytes 4 and 5 after the marker, which follow its two-byte length, hold the tile index; it
  // becomes 7.
  j2k[sot + 4] = 0;
  j2k[sot + 5] = 7;
  MemoryDocument doc;
  CPDF_Dictionary* pDict = ImageDict(61, 43, "DeviceRGB", 8);
  pDict->SetAtName("Filter", "JPXDecode");
  CPDF_Stream* pStream = doc.AddStream(j2k, pDict);
  std::unique_ptr<CPDF_BitmapSource> pSource(doc.LoadImage(pStream)->LoadBitmapSource());
  EXPECT_EQ(pSource, nullptr);
  doc.GetPageData()->ReleaseImage(pStream);
}

// Resampled lines against the whole lines of the same image, for images of every kind.
class ScaledLines : public ::testing::TestWithParam<const char*> {};

TEST_P(ScaledLines, PickTheSourceColumns) {
  PdfImage pdf(Fixture(std::string(GetParam()) + ".pdf"));
  ASSERT_NE(pdf.Image(), nullptr);
  LoadResult loaded;
  LoadProgressively(pdf.Image(), pdf.Resources(), &loaded);
  ASSERT_NE(loaded.pBitmap, nullptr);
  const CPDF_BitmapSource* pSource = loaded.pBitmap;
  Picture whole = ToRgb(pSource);
  const int width = pSource->GetWidth();
  // About half the width, so columns are both skipped and repeated. A width of 61 gives 33
  // columns.
  const int destWidth = width / 2 + 3;
  // Odd widths also test the flipped order.
  const bool bFlip = width % 2 == 1;
  // 4 bytes per pixel with alpha, 3 without.
  const int destBpp = pSource->HasAlpha() ? 32 : 24;
  std::vector<uint8_t> dest((size_t)destWidth * destBpp / 8);
  int worst = 0;
  for (int y = 0; y < pSource->GetHeight(); y += 3) {
    pSource->ReadScaledLine(y, dest.data(), destBpp, destWidth, bFlip, 0, destWidth);
    for (int i = 0; i < destWidth; i++) {
      // Destination column i samples source column i * width / destWidth. With 61 and 33, i = 10
      // gives 18, or 61 - 18 - 1 = 42 when flipped.
      int x = (int)((int64_t)i * width / destWidth);
      if (bFlip)
        x = width - x - 1;
      const uint8_t* px = &dest[(size_t)i * destBpp / 8];
      const uint8_t* rgb = whole.At(x, y);
      // The scaled line is in blue, green, red order, so byte 2 is compared with red.
      worst = std::max({worst, std::abs(px[2] - rgb[0]), std::abs(px[1] - rgb[1]), std::abs(px[0] - rgb[2])});
    }
  }
  // Per-pixel conversion may round where the line conversion truncates.
  EXPECT_LE(worst, 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScaledLines,
                         ::testing::Values("grey1_flate", "grey4_flate", "grey8_flate", "grey16_flate",
                                           "grey1_decode_inverted", "rgb4_flate", "rgb8_flate", "rgb16_flate",
                                           "rgb8_decode_partial", "indexed2_flate", "indexed8_flate",
                                           "colourkey_rgb8", "colourkey_grey1", "colourkey_indexed4", "dct_rgb",
                                           "jpx_rgb_jp2_own_colour", "cmyk8_flate", "icc_rgb8", "jbig2_halftone"));

TEST(ScaledLines, DctDecodesAtAReducedSize) {
  PdfImage pdf(Fixture("dct_rgb.pdf"));
  ASSERT_NE(pdf.Image(), nullptr);
  std::unique_ptr<CPDF_BitmapSource> pSource(pdf.Image()->LoadBitmapSource());
  ASSERT_NE(pSource, nullptr);
  // A quarter of the size is asked for, and the source then reports its reduced width and height.
  pSource->SetScaledLineSize(pSource->GetWidth() / 4, pSource->GetHeight() / 4);
  EXPECT_LT(pSource->GetWidth(), 61);
  EXPECT_LT(pSource->GetHeight(), 43);
  EXPECT_GT(pSource->GetWidth(), 0);
  for (int y = 0; y < pSource->GetHeight(); y++)
    ASSERT_NE(pSource->GetScanline(y), nullptr);
}

}  // namespace

namespace {

// Rows are concatenated with their full pitch, so two loads compare byte for byte.
std::string AllLines(const CPDF_BitmapSource* pSource) {
  std::string lines;
  for (int y = 0; y < pSource->GetHeight(); y++)
    lines.append(reinterpret_cast<const char*>(pSource->GetScanline(y)), pSource->GetPitch());
  return lines;
}

// Allocations of a whole-image decode (JBIG2, JPEG 2000) failed in turn: the first ones each,
// then a spread over the rest. A load may fail, but what it delivers is the whole image.
class AllocationFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(AllocationFailure, EndsInNoImageOrTheWholeImage) {
  PdfImage pdf(Fixture(std::string(GetParam()) + ".pdf"));
  ASSERT_NE(pdf.Image(), nullptr);
  std::string expected;
  FX_DWORD count = 0;
  {
    LoadResult undisturbed;
    // Counting the allocations of one undisturbed load gives the range of allocations to fail.
    FX_DWORD before = FX_GetAllocationCount();
    LoadProgressively(pdf.Image(), pdf.Resources(), &undisturbed);
    count = FX_GetAllocationCount() - before;
    ASSERT_NE(undisturbed.pBitmap, nullptr);
    expected = AllLines(undisturbed.pBitmap);
  }
  int failed = 0;
  // Allocations 1 to 24 fail one at a time, then one in count / 40 (at least one). With 2000
  // allocations the failures are at 1 to 24, then 74, 124 and so on.
  for (FX_DWORD nth = 1; nth <= count; nth += nth < 24 ? 1 : std::max<FX_DWORD>(1, count / 40)) {
    LoadResult result;
    FX_SetAllocFailure(nth);
    LoadProgressively(pdf.Image(), pdf.Resources(), &result);
    // Reset before the checks so that the comparison and the next load allocate normally.
    FX_SetAllocFailure(0);
    if (!result.pBitmap) {
      failed++;
      continue;
    }
    EXPECT_EQ(AllLines(result.pBitmap), expected) << "failing allocation " << nth << " of " << count;
  }
  // At least one failed allocation must have cost the image.
  EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(WholeImageDecoders, AllocationFailure,
                         ::testing::Values("jbig2_halftone", "jbig2_smask", "jpx_rgb_lossless", "jpx_rgb_jp2_own_colour"));

}  // namespace

namespace {

TEST(ImageColour, DefaultRgbResolvedToAnIccSpaceKeepsThreeComponents) {
  MemoryDocument doc;
  // A one-component ICC space whose profile is no profile: its alternate converts.
  CPDF_Dictionary* pIccDict = new CPDF_Dictionary;
  pIccDict->SetAtInteger("N", 1);
  pIccDict->SetAtName("Alternate", "DeviceGray");
  CPDF_Stream* pProfile = doc.AddStream("not a profile", pIccDict);
  CPDF_Array* pIcc = new CPDF_Array;
  pIcc->AddName("ICCBased");
  pIcc->AddReference(&doc, pProfile->GetObjNum());
  CPDF_Dictionary* pSpaces = new CPDF_Dictionary;
  pSpaces->SetAt("DefaultRGB", pIcc);
  CPDF_Dictionary* pResources = new CPDF_Dictionary;
  pResources->SetAt("ColorSpace", pSpaces);
  // A 4 x 2 DeviceRGB image at 8 bits, 24 bytes.
  CPDF_Stream* pStream = doc.AddStream(std::string(4 * 3 * 2, '\x40'), ImageDict(4, 2, "DeviceRGB", 8));
  CPDF_Image* pImage = doc.LoadImage(pStream);
  LoadResult loaded;
  // Loaded with resources whose DefaultRGB names the ICC space.
  LoadProgressively(pImage, pResources, &loaded);
  ASSERT_NE(loaded.pBitmap, nullptr);
  EXPECT_EQ(loaded.pBitmap->GetFamily(), 7);
  // Three components, although the ICC dictionary says N 1.
  EXPECT_EQ(loaded.pBitmap->GetComponentCount(), 3u);
  EXPECT_EQ(loaded.pBitmap->GetBPP(), 24);
  EXPECT_NE(loaded.pBitmap->GetScanline(1), nullptr);
  doc.GetPageData()->ReleaseImage(pStream);
  pResources->Release();
}

TEST(ImageObjects, CopiesOfDirectAndInlineImagesOwnTheirStreams) {
  MemoryDocument doc;
  for (bool bInline : {false, true}) {
    CPDF_Dictionary* pDict = ImageDict(2, 2, "DeviceGray", 8);
    pDict->SetAtInteger("Interpolate", 1);
    // The stream is built over a buffer from FX_Alloc.
    FX_LPBYTE pData = static_cast<FX_LPBYTE>(FX_Alloc(4));
    memcpy(pData, "\x01\x02\x03\x04", 4);
    CPDF_Stream* pStream = new CPDF_Stream(pData, 4, pDict);
    CPDF_Image* pImage = new CPDF_Image(&doc);
    pImage->LoadImageStream(pStream, bInline);
    EXPECT_TRUE(pImage->IsInterpol());
    EXPECT_EQ(pImage->GetPixelWidth(), 2);
    CPDF_Image* pCopy = pImage->Clone();
    ASSERT_NE(pCopy, nullptr);
    // Each copy has a stream of its own, whether the original is direct or inline.
    EXPECT_NE(pCopy->GetStream(), pStream);
    EXPECT_EQ(pCopy->IsInline(), bInline);
    std::unique_ptr<CPDF_BitmapSource> pSource(pCopy->LoadBitmapSource());
    ASSERT_NE(pSource, nullptr);
    // Row 1, column 1 is the fourth data byte.
    EXPECT_EQ(pSource->GetScanline(1)[1], 4);
    pSource.reset();
    pCopy->Release();
    pImage->Release();
    if (!bInline)
      pStream->Release();  // a direct stream stays its owner's
  }
}

}  // namespace

namespace {

// Inline images come from the content parser with abbreviated keys and names; they decode like
// image XObjects.
TEST(InlineImages, DecodeThroughThePagesObjects) {
  // A 2 x 2 RGB image in hexadecimal, and a 4 x 1 two-colour indexed image.
  std::string content =
      "q 20 0 0 20 0 0 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID FF000000FF000000FFFFFFFF> EI Q\n"
      "q 20 0 0 20 30 0 cm BI /W 4 /H 1 /CS [/I /RGB 1 <102030405060>] /BPC 1 ID \x50 EI Q\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  std::string file = tolmark::test::AssemblePdf(objects);
  IFX_MemoryStream* pFile =
      FX_CreateMemoryStreamOverBuffer(reinterpret_cast<FX_LPBYTE>(&file[0]), file.size(), FALSE);
  CPDF_Parser parser;
  // StartParse is expected to return 0 for this file.
  ASSERT_EQ(parser.StartParse(pFile, FALSE, TRUE), 0u);
  CPDF_Page page;
  page.Load(parser.GetDocument(), parser.GetDocument()->GetPage(0), FALSE);
  page.ParseContent(nullptr);
  std::vector<CPDF_ImageObject*> images;
  FX_POSITION pos = page.GetFirstObjectPosition();
  // Only image objects are kept, in content order: the RGB image first, then the indexed image.
  while (pos) {
    CPDF_PageObject* pObj = page.GetNextObject(pos);
    if (pObj->m_Type == PDFPAGE_IMAGE)
      images.push_back(static_cast<CPDF_ImageObject*>(pObj));
  }
  ASSERT_EQ(images.size(), 2u);

  CPDF_Image* pRgb = images[0]->m_pImage;
  ASSERT_TRUE(pRgb && pRgb->IsInline());
  LoadResult rgb;
  LoadProgressively(pRgb, page.GetPageResources(), &rgb);
  ASSERT_NE(rgb.pBitmap, nullptr);
  Picture pixels = ToRgb(rgb.pBitmap);
  // The hexadecimal data, ended by >, decodes to red, green, blue and white.
  EXPECT_EQ(std::vector<uint8_t>(pixels.pixels.begin(), pixels.pixels.end()),
            std::vector<uint8_t>({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));

  LoadResult indexed;
  LoadProgressively(images[1]->m_pImage, page.GetPageResources(), &indexed);
  ASSERT_NE(indexed.pBitmap, nullptr);
  // A 1-bit indexed image stays at 1 bit per pixel.
  EXPECT_EQ(indexed.pBitmap->GetBPP(), 1);
  pixels = ToRgb(indexed.pBitmap);
  // Bits 0101: the second colour at columns 1 and 3.
  EXPECT_EQ(pixels.At(0, 0)[0], 0x10);
  EXPECT_EQ(pixels.At(1, 0)[0], 0x40);
  EXPECT_EQ(pixels.At(3, 0)[2], 0x60);
}

}  // namespace

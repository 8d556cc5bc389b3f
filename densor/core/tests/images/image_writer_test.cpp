// Writing bitmaps into image XObjects: the dictionary each bitmap format gets, the samples, the
// soft mask of an alpha channel, and what stays of the image's earlier stream. Every written
// image is read back through our own decoder to the same pixels.
#include "image_writer_support.h"

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

using namespace imagetest;

namespace {

// Returns the stream's data as the accessor loads it, as a string so that sizes and single bytes
// can be compared.
std::string Samples(const CPDF_Stream* pStream) {
  CPDF_StreamAccessor acc;
  acc.LoadAllData(pStream);
  return std::string(reinterpret_cast<const char*>(acc.GetData()), acc.GetSize());
}

// Parameterised over every BitmapKind; the instantiation below names each case by KindName.
class ImageWriter : public ::testing::TestWithParam<BitmapKind> {};

TEST_P(ImageWriter, WritesTheBitmapsPixels) {
  const BitmapKind kind = GetParam();
  MemoryDocument doc;
  // Width 13 makes 1-bit rows 2 bytes long (13 bits rounded up to 16), hence the 2 * 7 sample
  // counts below.
  std::unique_ptr<CFX_Bitmap> pBitmap(MakeBitmap(kind, 13, 7));
  ASSERT_NE(pBitmap, nullptr);
  // The stream starts with other sizes, a DCTDecode filter and Interpolate, so the checks can show
  // that no old key survives SetImage.
  CPDF_Stream* pStream = doc.AddStream("old data", ImageDict(2, 2, "DeviceGray", 8));
  pStream->GetDict()->SetAtName("Filter", "DCTDecode");
  pStream->GetDict()->SetAtBoolean("Interpolate", TRUE);
  // The object number is kept to confirm that the same indirect object is reused.
  const FX_DWORD objnum = pStream->GetObjNum();
  CPDF_Image* pImage = doc.LoadImage(pStream);
  pImage->SetImage(pBitmap.get());

  // The same stream object, a wholly new dictionary.
  EXPECT_EQ(pImage->GetStream(), pStream);
  EXPECT_EQ(pStream->GetObjNum(), objnum);
  CPDF_Dictionary* pDict = pStream->GetDict();
  EXPECT_EQ(pDict->GetString("Type"), "XObject");
  EXPECT_EQ(pDict->GetString("Subtype"), "Image");
  EXPECT_EQ(pDict->GetInteger("Width"), 13);
  EXPECT_EQ(pDict->GetInteger("Height"), 7);
  EXPECT_FALSE(pDict->KeyExist("Filter"));
  EXPECT_FALSE(pDict->KeyExist("Interpolate"));
  EXPECT_EQ(pImage->GetPixelWidth(), 13);
  EXPECT_EQ(pImage->GetPixelHeight(), 7);
  const int format = pBitmap->GetFormat();
  // Only the two mask formats make the image a mask.
  EXPECT_EQ(pImage->IsMask(), format == FXDIB_1bppMask || format == FXDIB_8bppMask);

  const std::string samples = Samples(pStream);
  // Length must equal the number of bytes actually stored.
  EXPECT_EQ((int)samples.size(), pDict->GetInteger("Length"));
  switch (kind) {
    case BitmapKind::kBlackWhite: {
      CPDF_Array* pSpace = pDict->GetArray("ColorSpace");
      ASSERT_NE(pSpace, nullptr);
      EXPECT_EQ(pSpace->GetStringAt(0), "Indexed");
      EXPECT_EQ(pSpace->GetStringAt(1), "DeviceRGB");
      EXPECT_EQ(pSpace->GetIntegerAt(2), 1);
      CPDF_Object* pTable = pSpace->GetElement(3);
      ASSERT_TRUE(pTable && pTable->IsString());
      EXPECT_TRUE(reinterpret_cast<CPDF_String*>(pTable)->IsHex());
      // The lookup table holds black then white, three bytes each, written as a hex string.
      EXPECT_TRUE(pTable->GetString() == CFX_ByteStringView("\x00\x00\x00\xFF\xFF\xFF", 6));
      EXPECT_EQ(pDict->GetInteger("BitsPerComponent"), 1);
      EXPECT_EQ(samples.size(), 2u * 7);
      break;
    }
    case BitmapKind::kMask1:
    case BitmapKind::kClearFirst1:
    case BitmapKind::kClearSecond1: {
      EXPECT_TRUE(pDict->GetBoolean("ImageMask"));
      EXPECT_FALSE(pDict->KeyExist("ColorSpace"));
      CPDF_Array* pDecode = pDict->GetArray("Decode");
      // kClearSecond1 gets no Decode array; kMask1 and kClearFirst1 get [1 0], which swaps which
      // sample value paints.
      if (kind == BitmapKind::kClearSecond1) {
        EXPECT_EQ(pDecode, nullptr);
      } else {
        ASSERT_NE(pDecode, nullptr);
        EXPECT_EQ(pDecode->GetIntegerAt(0), 1);
        EXPECT_EQ(pDecode->GetIntegerAt(1), 0);
      }
      EXPECT_EQ(samples.size(), 2u * 7);
      break;
    }
    case BitmapKind::kMask8:
      EXPECT_EQ(pDict->GetString("ColorSpace"), "DeviceGray");
      // One grey byte per pixel: 13 * 7 = 91.
      EXPECT_EQ(samples.size(), 13u * 7);
      break;
    case BitmapKind::kGrey8:
    case BitmapKind::kPalette8: {
      // An indirect Indexed space over a 768-byte lookup stream, even for a plain grey bitmap.
      CPDF_Object* pRef = pDict->GetElement("ColorSpace");
      ASSERT_TRUE(pRef && pRef->IsReference());
      CPDF_Array* pSpace = pDict->GetArray("ColorSpace");
      ASSERT_NE(pSpace, nullptr);
      EXPECT_EQ(pSpace->GetStringAt(0), "Indexed");
      // The highest index is 255, so 256 entries of 3 bytes make the 768-byte table; only each
      // entry's red and blue bytes are checked.
      EXPECT_EQ(pSpace->GetIntegerAt(2), 255);
      CPDF_Stream* pLookup = pSpace->GetStreamAt(3);
      ASSERT_NE(pLookup, nullptr);
      std::string table = Samples(pLookup);
      ASSERT_EQ(table.size(), 768u);
      for (int i = 0; i < 256; i++) {
        FX_DWORD argb = pBitmap->GetPaletteArgb(i);
        EXPECT_EQ((uint8_t)table[i * 3], (uint8_t)(argb >> 16)) << i;
        EXPECT_EQ((uint8_t)table[i * 3 + 2], (uint8_t)argb) << i;
      }
      EXPECT_EQ(samples.size(), 13u * 7);
      break;
    }
    case BitmapKind::kRgb24:
    case BitmapKind::kRgb32:
    case BitmapKind::kArgb:
      EXPECT_EQ(pDict->GetString("ColorSpace"), "DeviceRGB");
      EXPECT_EQ(pDict->GetInteger("BitsPerComponent"), 8);
      // All three formats store 3 bytes per pixel, 13 * 7 * 3 = 273, dropping the alpha or padding
      // byte.
      ASSERT_EQ(samples.size(), 13u * 7 * 3);
      // Red, green, blue from the bitmap's blue, green, red.
      EXPECT_EQ((uint8_t)samples[0], pBitmap->GetScanline(0)[2]);
      EXPECT_EQ((uint8_t)samples[2], pBitmap->GetScanline(0)[0]);
      break;
  }
  CPDF_Stream* pSoftMask = pDict->GetStream("SMask");
  // Only the ARGB bitmap gets a soft mask.
  EXPECT_EQ(pSoftMask != nullptr, kind == BitmapKind::kArgb);
  if (pSoftMask) {
    CPDF_Dictionary* pMaskDict = pSoftMask->GetDict();
    // A non-zero object number shows the soft mask was added as an indirect object.
    EXPECT_NE(pSoftMask->GetObjNum(), 0u);
    EXPECT_EQ(pMaskDict->GetString("ColorSpace"), "DeviceGray");
    EXPECT_EQ(pMaskDict->GetInteger("BitsPerComponent"), 8);
    EXPECT_EQ(pMaskDict->GetInteger("Width"), 13);
    std::string alpha = Samples(pSoftMask);
    ASSERT_EQ(alpha.size(), 13u * 7);
    // Offset 13 * 6 + 12 = 90 is the last pixel of the last row; its alpha is byte 12 * 4 + 3 = 51
    // of bitmap row 6.
    EXPECT_EQ((uint8_t)alpha[13 * 6 + 12], pBitmap->GetScanline(6)[12 * 4 + 3]);
  }

  // Our decoder reads back what was written.
  CPDF_BitmapSource* pMask = nullptr;
  // LoadBitmapSource returns the image and sets pMask; both are owned here through unique_ptr.
  std::unique_ptr<CPDF_BitmapSource> pSource(pImage->LoadBitmapSource(&pMask));
  std::unique_ptr<CPDF_BitmapSource> pMaskOwner(pMask);
  ASSERT_NE(pSource, nullptr);
  EXPECT_TRUE(SamePixels(pBitmap.get(), pSource.get(), pMask));
  // Pairs with the LoadImage call above.
  doc.GetPageData()->ReleaseImage(pStream);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageWriter, ::testing::ValuesIn(AllBitmapKinds()),
                         [](const ::testing::TestParamInfo<BitmapKind>& info) { return KindName(info.param); });

// A CFX_Bitmap that was never created has no pixels, and SetImage leaves the old data and
// dictionary as they were.
TEST(ImageWriterEdges, EmptyBitmapChangesNothing) {
  MemoryDocument doc;
  CPDF_Stream* pStream = doc.AddStream("keep", ImageDict(2, 2, "DeviceGray", 8));
  CPDF_Image* pImage = doc.LoadImage(pStream);
  CFX_Bitmap empty;
  pImage->SetImage(&empty);
  EXPECT_EQ(Samples(pStream), "keep");
  EXPECT_EQ(pStream->GetDict()->GetInteger("Width"), 2);
  doc.GetPageData()->ReleaseImage(pStream);
}

TEST(ImageWriterEdges, AnImageWithoutStreamGetsItsOwn) {
  MemoryDocument doc;
  std::unique_ptr<CFX_Bitmap> pBitmap(MakeBitmap(BitmapKind::kArgb, 5, 3));
  CPDF_Image* pImage = new CPDF_Image(&doc);
  // With no stream to reuse, SetImage makes a direct stream, with object number 0, holding 5 * 3 *
  // 3 = 45 RGB bytes.
  pImage->SetImage(pBitmap.get());
  ASSERT_NE(pImage->GetStream(), nullptr);
  EXPECT_EQ(pImage->GetStream()->GetObjNum(), 0u);
  EXPECT_EQ(Samples(pImage->GetStream()).size(), 5u * 3 * 3);
  // Writing twice makes a second soft mask; the direct stream goes with the image.
  FX_DWORD first = pImage->GetDict()->GetElement("SMask")->AsReference()->GetRefObjNum();
  pImage->SetImage(pBitmap.get());
  EXPECT_NE(pImage->GetDict()->GetElement("SMask")->AsReference()->GetRefObjNum(), first);
  // Release, not ReleaseImage, because this image was built with new rather than obtained from
  // LoadImage.
  pImage->Release();
}

}  // namespace

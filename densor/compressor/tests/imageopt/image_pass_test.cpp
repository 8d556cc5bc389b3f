// The image pass end to end through the exported functions, read back with our parser: photos
// from img2pdf at 300 and 600 dpi and a Group 4 scan, a ReportLab document with masks, a form and
// a shared image, and the module refused or missing; the LZW recompression of the stream pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "densor.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "imageopt_support.h"
#include "pde_image_optimizer.h"
#include "test_paths.h"

using namespace imageopt_test;
namespace T = tolmark::test;

namespace {

std::string Fixture(const std::string& name) {
  return T::HostPath(T::DataPath("compressor_imageopt", name));
}
std::string Module() {
  return InFolder(OwnFolder(), "improc.api");
}

struct Expected {
  unsigned objnum;
  int width, height;
  const char* filter;
  const char* colorSpace;
  bool smask;
};

struct FileCase {
  const char* file;
  std::vector<Expected> images;
};

}  // namespace

TEST(ImagePass, ImagesComeOutAtTheTargetResolutionWithTheirMasks) {
  const FileCase cases[] = {
      // 1800 x 1200 over 6 x 4 and 3 x 2 inches: 150 dpi.
      {"photo300.pdf", {{7, 900, 600, "DCTDecode", "DeviceRGB", false}}},
      {"photo600.pdf", {{7, 450, 300, "DCTDecode", "DeviceRGB", false}}},
      // 2550 x 3300 at 300 dpi, 1 bit: 60 dpi, Group 4.
      {"scan.pdf", {{7, 510, 660, "CCITTFaxDecode", "DeviceGray", false}}},
      // A stencil stays a stencil (no colour space), painted in the fill colour.
      {"stencil.pdf", {{5, 240, 240, "CCITTFaxDecode", "", false}}},
      {"mixed.pdf",
       {// Drawn at 600 dpi on page 1 and 300 dpi on page 2: coded once, from the first.
        {3, 300, 225, "DCTDecode", "DeviceRGB", false},
        // Its soft mask stays where it was.
        {4, 450, 300, "DCTDecode", "DeviceRGB", true},
        // The colour key becomes a soft mask.
        {6, 450, 300, "DCTDecode", "DeviceRGB", true},
        // Below the size floor: untouched.
        {7, 200, 150, "DCTDecode", "DeviceGray", false},
        // 1200 px over 100 pt through the form's matrix (864 dpi), not over the form's large box.
        {8, 208, 156, "DCTDecode", "DeviceRGB", false}}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = Fixture(std::string("out_") + c.file);
    ASSERT_TRUE(Compress(Fixture(c.file), out, Module()));
    EXPECT_LT(FileSize(out), FileSize(Fixture(c.file)));
    std::vector<ImageInfo> images = ListImages(out);
    for (const Expected& e : c.images) {
      SCOPED_TRACE(e.objnum);
      const ImageInfo* info = FindImage(images, e.objnum);
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->width, e.width);
      EXPECT_EQ(info->height, e.height);
      EXPECT_EQ(info->filter, e.filter);
      EXPECT_EQ(info->colorSpace, e.colorSpace);
      EXPECT_EQ(info->hasSMask, e.smask);
      EXPECT_FALSE(info->hasMaskArray);
    }
  }
}

TEST(ImagePass, WithoutAUsableModuleTheRunWritesTheImagesAsTheyWere) {
  namespace fs = std::filesystem;
  const std::string elsewhere = Fixture("elsewhere");
  fs::create_directories(elsewhere);
  const std::string copied = InFolder(elsewhere, "improc.api");
  fs::remove(copied);
  fs::copy_file(Module(), copied);
#ifdef _WIN32
  const char* noFunctions = "Densor.dll";
#else
  const char* noFunctions = "libdensor.so";
#endif
  const std::string refused[] = {
      InFolder(OwnFolder(), "missing.api"),  // no such file
      "improc.api",                          // relative: would be searched for
      copied,                                // a working module outside our folder
      InFolder(OwnFolder(), noFunctions),    // loads, but binds none of the functions
      "",
  };
  const std::vector<ImageInfo> before = ListImages(Fixture("photo300.pdf"));
  ASSERT_EQ(before.size(), 1u);
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    const std::string out = Fixture("out_refused.pdf");
    std::filesystem::remove(out);
    ASSERT_TRUE(Compress(Fixture("photo300.pdf"), out, path));
    std::vector<ImageInfo> after = ListImages(out);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].width, before[0].width);
    EXPECT_EQ(after[0].length, before[0].length);
  }
}

namespace {

// The stream of the first image of a file, opened for changing in place.
struct OpenedImage {
  CPDF_Parser parser;
  CPDF_Stream* stream = nullptr;
  explicit OpenedImage(const std::string& path, unsigned objnum) {
    if (parser.StartParse(Wide(path).c_str()) != 0)
      return;
    CPDF_Object* pObj = parser.GetDocument()->GetIndirectObject(objnum);
    stream = pObj && pObj->IsStream() ? pObj->AsStream() : nullptr;
  }
  ~OpenedImage() { parser.CloseParser(false); }
};

std::string Decoded(const CPDF_Stream* pStream) {
  CPDF_StreamAccessor acc;
  acc.LoadAllData(pStream);
  return std::string(reinterpret_cast<const char*>(acc.GetData()), acc.GetSize());
}

}  // namespace

TEST(ImagePass, LzwImagesKeepTheirSamplesAndMeaningInFlate) {
  // Grey, indexed 4-bit, 1-bit with a decode array, 16-bit RGB, colour key, TIFF predictor:
  // each image is object 5 + 3 * page.
  for (unsigned objnum = 5; objnum <= 20; objnum += 3) {
    SCOPED_TRACE(objnum);
    ZQSHRINK_InitEnv();
    OpenedImage image(Fixture("lzw_images.pdf"), objnum);
    ASSERT_NE(image.stream, nullptr);
    CPDF_Dictionary* pDict = image.stream->GetDict();
    const std::string samples = Decoded(image.stream);
    const int bpc = pDict->GetInteger("BitsPerComponent");
    CPDF_Object* pCS = pDict->GetElementValue("ColorSpace");
    const CFX_ByteString cs = pCS && pCS->IsName() ? pCS->GetString() : CFX_ByteString("array");
    const bool hadKey = pDict->GetArray("Mask") != nullptr;
    const bool hadDecode = pDict->GetArray("Decode") != nullptr;
    CPDE_ImageOptimizer::RecompressFlateImage(image.parser.GetDocument(), image.stream);
    EXPECT_EQ(pDict->GetString("Filter"), "FlateDecode");
    EXPECT_FALSE(pDict->KeyExist("DecodeParms"));
    EXPECT_EQ(pDict->GetInteger("BitsPerComponent"), bpc);
    CPDF_Object* pNewCS = pDict->GetElementValue("ColorSpace");
    EXPECT_EQ(pNewCS && pNewCS->IsName() ? pNewCS->GetString() : CFX_ByteString("array"), cs);
    EXPECT_EQ(pDict->GetArray("Mask") != nullptr, hadKey);
    EXPECT_EQ(pDict->GetArray("Decode") != nullptr, hadDecode);
    EXPECT_EQ(Decoded(image.stream), samples);
  }
}

TEST(ImagePass, LzwImageIsReplacedWhenFlateIsNotLonger) {
  const struct {
    const char* file;
    bool replaced;
  } cases[] = {{"lzw_length_equal.pdf", true}, {"lzw_length_short.pdf", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ZQSHRINK_InitEnv();
    OpenedImage image(Fixture(c.file), 5);
    ASSERT_NE(image.stream, nullptr);
    // The fixture pads to the length of zlib's output for these samples; ours must agree.
    const std::string samples = Decoded(image.stream);
    FX_LPBYTE coded = nullptr;
    FX_DWORD codedSize = 0;
    ASSERT_TRUE(FPDFAPI_FlateEncode(reinterpret_cast<FX_LPCBYTE>(samples.data()),
                                    static_cast<FX_DWORD>(samples.size()), coded, codedSize));
    FX_Free(coded);
    const int length = image.stream->GetDict()->GetInteger("Length");
    ASSERT_EQ(static_cast<int>(codedSize), c.replaced ? length : length + 1);
    CPDE_ImageOptimizer::RecompressFlateImage(image.parser.GetDocument(), image.stream);
    EXPECT_EQ(image.stream->GetDict()->GetString("Filter"), c.replaced ? "FlateDecode" : "LZWDecode");
    EXPECT_EQ(Decoded(image.stream), samples);
  }
}

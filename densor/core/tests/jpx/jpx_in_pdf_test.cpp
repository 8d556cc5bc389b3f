// A JPEG 2000 image inside a PDF file: the parser hands over the image stream with /JPXDecode left
// for the image decoder, and the registry's JPX module decodes it to the same pixels as the file
// it was made from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_jpx.h"
#include "test_paths.h"

namespace {

// Decodes a JPX stream with the given module into three bytes a pixel, channel c at byte c, rows w
// * 3 bytes apart, after zero-filling the buffer. w and h come from GetImageInfo. The result is
// empty when no decoder is made or Decode returns anything but 1.
std::vector<uint8_t> DecodeWith(CFX_JpxCodec* module, const uint8_t* data, size_t size, uint32_t& w,
                                uint32_t& h) {
  std::vector<uint8_t> pixels;
  CFX_JpxDecoder* dec = module->CreateDecoder(data, (int32_t)size, 0);
  if (!dec) return pixels;
  uint32_t comps = 0, colours = 0;
  module->GetImageInfo(dec, w, h, comps, colours, nullptr);
  pixels.assign((size_t)w * h * 3, 0);
  const uint8_t offsets[3] = {0, 1, 2};
  if (module->Decode(dec, pixels.data(), (int32_t)(w * 3), false, offsets) != 1) pixels.clear();
  module->DestroyDecoder(dec);
  return pixels;
}

}  // namespace

TEST(JpxInPdf, ImageStreamDecodesThroughTheRegistry) {
  const std::string pdf = tolmark::test::DataPath("densor_jpx", "jpx_in_pdf.pdf");
  const std::string jp2 = tolmark::test::ReadFile(tolmark::test::DataPath("densor_jpx", "ll_rgb_jp2.jp2"));
  ASSERT_FALSE(jp2.empty());

  CPDF_Parser parser;
  // The narrow path is widened char by char, which holds for ASCII paths; 0 means the parse
  // succeeded.
  ASSERT_EQ(parser.StartParse(std::wstring(pdf.begin(), pdf.end()).c_str()), 0u);
  CPDF_Dictionary* page = parser.GetDocument()->GetPage(0);
  ASSERT_NE(page, nullptr);
  CPDF_Dictionary* resources = page->GetDict("Resources");
  ASSERT_NE(resources, nullptr);
  CPDF_Dictionary* xobjects = resources->GetDict("XObject");
  ASSERT_NE(xobjects, nullptr);
  CPDF_Stream* image = nullptr;
  FX_POSITION pos = xobjects->GetStartPos();
  // Takes the first XObject whose resolved object is a stream with Subtype Image; later entries
  // are not looked at.
  while (pos && !image) {
    CFX_ByteString key;
    CPDF_Object* obj = xobjects->GetNextElement(pos, key);
    CPDF_Stream* s = obj ? obj->GetDirect()->AsStream() : nullptr;
    if (s && s->GetDict()->GetString("Subtype") == "Image") image = s;
  }
  ASSERT_NE(image, nullptr);

  CPDF_StreamAccessor acc;
  ASSERT_TRUE(acc.LoadAllData(image));
  // The accessor leaves the JPXDecode filter undone, so GetData still holds the JPEG 2000 bytes
  // for the codec.
  EXPECT_EQ(acc.GetImageDecoder(), "JPXDecode");

  CFX_CodecRegistry* registry = CFX_CodecRegistry::Create();
  ASSERT_NE(registry, nullptr);
  CFX_JpxCodec* module = registry->GetJpxModule();
  ASSERT_NE(module, nullptr);
  uint32_t w = 0, h = 0, fw = 0, fh = 0;
  // Both decodes finish before the registry that handed out the module is destroyed.
  std::vector<uint8_t> fromPdf = DecodeWith(module, acc.GetData(), acc.GetSize(), w, h);
  std::vector<uint8_t> fromFile =
      DecodeWith(module, reinterpret_cast<const uint8_t*>(jp2.data()), jp2.size(), fw, fh);
  CFX_CodecRegistry::Destroy(registry);

  // An empty fromFile is not checked on its own, but it would still fail the comparison below.
  ASSERT_FALSE(fromPdf.empty());
  EXPECT_EQ(w, fw);
  EXPECT_EQ(h, fh);
  EXPECT_EQ(w, (FX_DWORD)image->GetDict()->GetInteger("Width"));
  EXPECT_EQ(fromPdf, fromFile);
}

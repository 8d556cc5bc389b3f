// Our JPEG, PNG and TIFF output read back by outside decoders: djpeg, ImageMagick and libtiff's
// tiffinfo. Native only: the tools run beside the test.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "encoder_sources.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcodec/fx_codec_png.h"
#include "fxcodec/fx_codec_tiff.h"
#include "imgcodecs_support.h"

using namespace imgtest;

namespace {

std::string Work(const std::string& name) {
  // Outputs go under the fixture directory's tmp/ with an ours_ prefix, where the outside tools
  // read them.
  return Fixture("tmp/ours_" + name);
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  // A failed ASSERT here returns only from WriteFile. The calling test goes on, and the tool then
  // fails on the missing file.
  ASSERT_NE(nullptr, f) << path;
  fwrite(data, 1, size, f);
  fclose(f);
}

// The standard output of a command.
Bytes Output(const std::string& command) {
  Bytes out;
  FILE* p = popen(command.c_str(), "r");
  // If the command cannot start, the output is empty, so the later comparisons fail. The command's
  // exit status is never checked.
  if (!p)
    return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

Bytes ToRgba(const CFX_Bitmap& bitmap) {
  // Grey bitmaps are expanded to opaque RGBA. For other non-ARGB formats the alpha byte is forced
  // to 255 so they compare with ImageMagick's rgba output.
  if (bitmap.GetBPP() == 8) {
    Bytes gray = BitmapSamples(bitmap, 1), rgba;
    for (uint8_t g : gray)
      rgba.insert(rgba.end(), {g, g, g, 255});
    return rgba;
  }
  Bytes rgba = BitmapSamples(bitmap, 4);
  if (bitmap.GetFormat() != FXDIB_Argb) {
    for (size_t i = 3; i < rgba.size(); i += 4)
      rgba[i] = 255;
  }
  return rgba;
}

}  // namespace

TEST(OutsideDecoders, DjpegAndImageMagickReadOurJpeg) {
  CFX_JpegCodec* jpeg = Registry()->GetJpegModule();
  auto rgb = SourceBitmap(FXDIB_Rgb);
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(1, jpeg->Encode(rgb.get(), &buf, &size, 90, nullptr, 0, nullptr));
  WriteFile(Work("rgb.jpg"), buf, size);
  // The output is 97 by 61 with three components. This library's decoded rows must stay within 1
  // per sample of djpeg's decoding of the same file.
  CFX_LineDecoder* d = jpeg->CreateDecoder(buf, size, 97, 61, 3, 1);
  ASSERT_NE(nullptr, d);
  Bytes ours;
  for (int y = 0; y < 61; ++y)
    ours.insert(ours.end(), d->GetScanline(y), d->GetScanline(y) + 97 * 3);
  delete d;
  FX_Free(buf);
  // djpeg writes a PPM, and tail keeps only the last width * height * 3 bytes, the raw samples
  // after the header.
  Bytes djpeg = Output("djpeg -pnm " + Work("rgb.jpg") + " | tail -c " + std::to_string(97 * 61 * 3));
  EXPECT_LE(MaxDiff(ours, djpeg), 1);
  // Against the source itself, lossy coding at quality 90 may differ by up to 40 per sample.
  EXPECT_LE(MaxDiff(BitmapSamples(*rgb, 3), djpeg), 40);

  auto cmyk = SourceBitmap(FXDIB_Cmyk);
  ASSERT_EQ(1, jpeg->Encode(cmyk.get(), &buf, &size, 95, nullptr, 0, nullptr));
  WriteFile(Work("cmyk.jpg"), buf, size);
  FX_Free(buf);
  // ImageMagick's raw CMYK is compared with the source inks as they are. Unlike this library's own
  // decoder in encoders_test, it gets no inversion.
  EXPECT_LE(MaxDiff(BitmapSamples(*cmyk, 4), Output("convert " + Work("cmyk.jpg") + " -depth 8 cmyk:-")), 40);
}

TEST(OutsideDecoders, ImageMagickReadsOurPng) {
  CFX_PngCodec* png = Registry()->GetPngModule();
  for (int format : {FXDIB_8bppRgb, FXDIB_Rgb, FXDIB_Rgb32, FXDIB_Argb}) {
    for (int interlace : {0, 1}) {
      // One trace value encodes both loop variables.
      SCOPED_TRACE(format * 10 + interlace);
      auto bitmap = SourceBitmap(format);
      std::string path = Work("png_" + std::to_string(format) + "_" + std::to_string(interlace) + ".png");
      ASSERT_EQ(1, png->EncodeToPath(bitmap.get(), path.c_str(), interlace, nullptr));
      // For each format and interlace setting, ImageMagick must decode exactly the bitmap's RGBA.
      EXPECT_EQ(ToRgba(*bitmap), Output("convert " + path + " -depth 8 rgba:-"));
    }
  }
}

TEST(OutsideDecoders, LibtiffAndImageMagickReadOurTiff) {
  CFX_TiffCodec* tiff = Registry()->GetTiffModule();
  auto rgb = SourceBitmap(FXDIB_Rgb);
  auto gray = SourceBitmap(FXDIB_8bppRgb);
  auto argb = SourceBitmap(FXDIB_Argb);
  const CFX_Bitmap* pages[3] = {rgb.get(), gray.get(), argb.get()};
  std::string path = Work("pages.tif");
  IFX_FileWrite* file = FX_CreateFileWrite(path.c_str());
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(1, tiff->EncodeFrames(file, pages, 3, nullptr));
  file->Release();
  Bytes info_bytes = Output("tiffinfo " + path + " 2>&1");
  std::string info(info_bytes.begin(), info_bytes.end());
  // tiffinfo prints the page number tag as page-total, so each of the three pages must carry its
  // own n-3.
  for (const char* page : {"Page Number: 1-3", "Page Number: 2-3", "Page Number: 3-3"})
    EXPECT_NE(std::string::npos, info.find(page)) << info;
  // The ARGB page must declare its alpha as an associated extra sample.
  EXPECT_NE(std::string::npos, info.find("Extra Samples: 1<assoc-alpha>")) << info;
  // Only the first two pages, RGB and grey, are compared as RGBA.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ToRgba(*pages[i]), Output("convert '" + path + "[" + std::to_string(i) + "]' -depth 8 rgba:-"));
  }

  std::string single = Work("single.tif");
  file = FX_CreateFileWrite(single.c_str());
  ASSERT_EQ(1, tiff->EncodeFrames(file, pages, 1, nullptr));
  file->Release();
  Bytes single_info = Output("tiffinfo " + single + " 2>&1");
  // A one-page file must have subfile type 0, and tiffcp must copy it with exit status 0.
  EXPECT_NE(std::string::npos, std::string(single_info.begin(), single_info.end()).find("Subfile Type: (0 = 0x0)"));
  EXPECT_EQ(0, std::system(("tiffcp " + single + " " + Work("copy.tif")).c_str()));
}

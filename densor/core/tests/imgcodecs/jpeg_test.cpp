// The JPEG module's decoders against djpeg and ImageMagick decoding the same files.
#include <cstring>
#include <string>

#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "imgcodecs_support.h"

using namespace imgtest;

namespace {

// Returns the JPEG module of the shared registry, so an outside provider set on it affects every
// caller until it is cleared.
CFX_JpegCodec* Jpeg() {
  return Registry()->GetJpegModule();
}

// All output lines of a scanline decoder, packed to width x components bytes each.
Bytes DecodeAll(CFX_LineDecoder* decoder) {
  Bytes out;
  // Each row is width times component count bytes; a null scanline ends the loop early, which
  // leaves the result shorter than a full image so that MaxDiff reports a mismatch.
  const size_t row = static_cast<size_t>(decoder->GetWidth() * decoder->GetComponentCount());
  for (int y = 0; y < decoder->GetHeight(); ++y) {
    const uint8_t* line = decoder->GetScanline(y);
    if (!line)
      break;
    out.insert(out.end(), line, line + row);
  }
  return out;
}

// Offset of the first marker of the given code after SOI, or 0.
size_t FindMarker(const Bytes& jpg, uint8_t code) {
  // Walks the marker segments that follow SOI: each one is FF, a code, and a two-byte length that
  // counts itself, so a segment of length 16 at offset 2 leads to the next segment at 20. Returns
  // 0 as soon as a byte is not FF, for example on reaching entropy data, and also returns 0 if the
  // walk runs off the end of the data.
  for (size_t i = 2; i + 3 < jpg.size();) {
    if (jpg[i] != 0xFF)
      return 0;
    if (jpg[i + 1] == code)
      return i;
    i += 2 + (jpg[i + 2] << 8 | jpg[i + 3]);
  }
  return 0;
}

// A marker segment (code, then length and payload) inserted right after SOI.
Bytes WithMarker(const Bytes& jpg, uint8_t code, const Bytes& payload) {
  Bytes out(jpg.begin(), jpg.begin() + 2);
  // The length field counts its own two bytes as well as the payload.
  const size_t len = payload.size() + 2;
  out.insert(out.end(), {0xFF, code, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)});
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpg.begin() + 2, jpg.end());
  return out;
}

struct JpegCase {
  const char* file;
  const char* ref;
  int comps;
};

const JpegCase kJpegCases[] = {
    {"base.jpg", "base.ref.ppm", 3},
    {"prog.jpg", "prog.ref.ppm", 3},
    {"gray.jpg", "gray.ref.pgm", 1},
    {"restart.jpg", "restart.ref.ppm", 3},
    {"rgb.jpg", "rgb.ref.ppm", 3},
};

}  // namespace

TEST(JpegDecoder, MatchesDjpeg) {
  for (const JpegCase& c : kJpegCases) {
    SCOPED_TRACE(c.file);
    Bytes jpg = ReadFixture(c.file);
    Pnm ref = ReadPnm(c.ref);
    ASSERT_FALSE(jpg.empty());
    // ColorTransform 1 for YCbCr data; the RGB file carries an Adobe marker, which forces it on.
    int transform = strcmp(c.file, "rgb.jpg") ? 1 : 0;
    CFX_LineDecoder* d = Jpeg()->CreateDecoder(jpg.data(), static_cast<uint32_t>(jpg.size()), ref.width, ref.height,
                                               c.comps, transform);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(ref.width, d->GetWidth());
    EXPECT_EQ(ref.height, d->GetHeight());
    EXPECT_EQ(c.comps, d->GetComponentCount());
    EXPECT_EQ(8, d->GetBitsPerComponent());
    EXPECT_LE(MaxDiff(ref.samples, DecodeAll(d)), 1);
    // After a full decode, the reported source offset must lie within the last three bytes of the
    // file or at its end.
    EXPECT_GT(d->GetSourceOffset(), static_cast<int>(jpg.size()) - 3);
    EXPECT_LE(d->GetSourceOffset(), static_cast<int>(jpg.size()));
    delete d;
  }
}

TEST(JpegDecoder, ColorTransformOffKeepsYCbCr) {
  Bytes jpg = ReadFixture("base.jpg");
  Pnm ref = ReadPnm("base.ref.ppm");
  CFX_LineDecoder* d = Jpeg()->CreateDecoder(jpg.data(), static_cast<uint32_t>(jpg.size()), ref.width, ref.height, 3, 0);
  ASSERT_NE(nullptr, d);
  Bytes ycc = DecodeAll(d);
  delete d;
  ASSERT_EQ(ref.samples.size(), ycc.size());
  EXPECT_GT(MaxDiff(ref.samples, ycc), 20);  // not converted
  Bytes rgb(ycc.size());
  for (size_t i = 0; i < ycc.size(); i += 3) {
    // Converts the raw YCbCr samples with the JFIF equations, clamps each result to 0..255 and
    // rounds, so that the data kept by the decoder can be checked against djpeg's RGB.
    double y = ycc[i], cb = ycc[i + 1] - 128.0, cr = ycc[i + 2] - 128.0;
    double v[3] = {y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb};
    for (int k = 0; k < 3; ++k)
      rgb[i + k] = static_cast<uint8_t>(v[k] < 0 ? 0 : v[k] > 255 ? 255 : v[k] + 0.5);
  }
  EXPECT_LE(MaxDiff(ref.samples, rgb), 3);
}

TEST(JpegDecoder, AdobeCmykSamplesAsStored) {
  Bytes jpg = ReadFixture("cmyk.jpg");
  Bytes ref = ReadFixture("cmyk.ref.raw");
  CFX_LineDecoder* d = Jpeg()->CreateDecoder(jpg.data(), static_cast<uint32_t>(jpg.size()), 97, 61, 4, 0);
  ASSERT_NE(nullptr, d);
  Bytes cmyk = DecodeAll(d);
  delete d;
  // Adobe stores CMYK inverted; ImageMagick hands out the true inks.
  for (uint8_t& v : cmyk)
    v = static_cast<uint8_t>(255 - v);
  EXPECT_LE(MaxDiff(ref, cmyk), 1);
}

TEST(JpegDecoder, DownscaleMatchesDjpegScaling) {
  struct Case {
    const char* file;
    const char* ref;
    int divisor;
  };
  for (const Case& c : {Case{"base.jpg", "base_quarter.ref.ppm", 4}, Case{"prog.jpg", "prog_half.ref.ppm", 2}}) {
    SCOPED_TRACE(c.file);
    Bytes jpg = ReadFixture(c.file);
    Pnm ref = ReadPnm(c.ref);
    CFX_LineDecoder* d = Jpeg()->CreateDecoder(jpg.data(), static_cast<uint32_t>(jpg.size()), 97, 61, 3, 1);
    ASSERT_NE(nullptr, d);
    // Full-size rows have already been read when the scale changes, so the test requires the
    // decoder to produce the scaled image from its first row afterwards.
    ASSERT_NE(nullptr, d->GetScanline(3));  // decoding has started at full size
    // The sizes passed are negative and rounded down (for example -24 and -15 for divisor 4), yet
    // the expected size is rounded up: 97 gives 25 and 61 gives 16, while divisor 2 gives 49 by
    // 31.
    d->SetDownScale(-(97 / c.divisor), -(61 / c.divisor));
    EXPECT_EQ((97 + c.divisor - 1) / c.divisor, d->GetWidth());
    EXPECT_EQ((61 + c.divisor - 1) / c.divisor, d->GetHeight());
    EXPECT_EQ(ref.width, d->GetWidth());
    EXPECT_LE(MaxDiff(ref.samples, DecodeAll(d)), 1);
    delete d;
  }
}

TEST(JpegDecoder, NeverWritesIntoTheCallersData) {
  // A stream that lacks its final EOI decodes completely, and the caller's bytes stay as given.
  Bytes jpg = ReadFixture("base.jpg");
  Pnm ref = ReadPnm("base.ref.ppm");
  ASSERT_EQ(0xD9, jpg.back());
  // Removes the trailing FF D9 (EOI) pair; the ASSERT above checks the last byte.
  Bytes no_eoi(jpg.begin(), jpg.end() - 2);
  const Bytes original = no_eoi;
  CFX_LineDecoder* d = Jpeg()->CreateDecoder(no_eoi.data(), static_cast<uint32_t>(no_eoi.size()), 97, 61, 3, 1);
  ASSERT_NE(nullptr, d);
  EXPECT_LE(MaxDiff(ref.samples, DecodeAll(d)), 1);
  delete d;
  EXPECT_EQ(original, no_eoi);

  // Cut in the middle: the top of the image decodes, the rest comes out without a crash.
  Bytes half(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() * 6 / 10));
  const Bytes half_copy = half;
  d = Jpeg()->CreateDecoder(half.data(), static_cast<uint32_t>(half.size()), 97, 61, 3, 1);
  ASSERT_NE(nullptr, d);
  Bytes partial = DecodeAll(d);
  delete d;
  EXPECT_EQ(half_copy, half);
  ASSERT_EQ(ref.samples.size(), partial.size());
  // Rows of the first complete block row; its last rows wait for the next one's chroma.
  const size_t top = 97 * 3 * 8;
  EXPECT_LE(MaxDiff(Bytes(ref.samples.begin(), ref.samples.begin() + top), Bytes(partial.begin(), partial.begin() + top)),
            1);
}

TEST(JpegDecoder, BytesBeforeSOIAreSkipped) {
  Bytes jpg = ReadFixture("gray.jpg");
  Pnm ref = ReadPnm("gray.ref.pgm");
  // The junk includes FF 12, which looks like a marker, before the real SOI.
  Bytes junk = {0x00, 0x0A, 0xFF, 0x12, 'x', 'y', 'z'};
  junk.insert(junk.end(), jpg.begin(), jpg.end());
  CFX_LineDecoder* d = Jpeg()->CreateDecoder(junk.data(), static_cast<uint32_t>(junk.size()), 97, 61, 1, 0);
  ASSERT_NE(nullptr, d);
  EXPECT_LE(MaxDiff(ref.samples, DecodeAll(d)), 1);
  delete d;
}

TEST(JpegDecoder, RefusesWhatItCannotServe) {
  Bytes jpg = ReadFixture("gray.jpg");
  const uint32_t n = static_cast<uint32_t>(jpg.size());
  EXPECT_EQ(nullptr, Jpeg()->CreateDecoder(jpg.data(), n, 97, 61, 3, 0));   // fewer components than asked
  EXPECT_EQ(nullptr, Jpeg()->CreateDecoder(jpg.data(), n, 120, 61, 1, 0));  // narrower than asked
  EXPECT_EQ(nullptr, Jpeg()->CreateDecoder(nullptr, 0, 97, 61, 1, 0));
  // Geometry beyond the decoding limit: 65,000 x 65,000 x 3 samples.
  Bytes huge = ReadFixture("base.jpg");
  size_t sof = FindMarker(huge, 0xC0);
  ASSERT_NE(0u, sof);
  // The JPEG standard places the SOF height at bytes 5 and 6 after the marker's FF and the width
  // at bytes 7 and 8; both are overwritten with the same value.
  huge[sof + 5] = huge[sof + 7] = 0xFD;
  huge[sof + 6] = huge[sof + 8] = 0xE8;
  EXPECT_EQ(nullptr, Jpeg()->CreateDecoder(huge.data(), static_cast<uint32_t>(huge.size()), 97, 61, 3, 1));
  // Damaged data: every tenth byte flipped in turn; decoders come and go without a crash.
  Bytes base = ReadFixture("prog.jpg");
  // The damaged positions are spaced by a fortieth of the file size, which gives about 40 copies
  // with one byte inverted in each.
  for (size_t i = 0; i < base.size(); i += base.size() / 40) {
    Bytes bad = base;
    bad[i] ^= 0xFF;
    CFX_LineDecoder* d = Jpeg()->CreateDecoder(bad.data(), static_cast<uint32_t>(bad.size()), 97, 61, 3, 1);
    if (d) {
      DecodeAll(d);
      delete d;
    }
  }
}

TEST(JpegInfo, HeaderFactsAndMetadata) {
  Bytes jpg = ReadFixture("base.jpg");
  // Exif in two APP1 markers and an author-and-time record in APP3.
  Bytes exif1 = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
  Bytes exif2 = {'E', 'x', 'i', 'f', 0, 0, 1, 2, 3};
  // The record is laid out as length-prefixed fields: 6 for "Author", then 20 for the time string,
  // whose 20 bytes include the terminating zero.
  Bytes record = {6, 'A', 'u', 't', 'h', 'o', 'r', 20};
  const char* time = "2023:04:05 06:07:08";
  record.insert(record.end(), time, time + 20);
  // Each WithMarker call inserts its segment directly after SOI, so the last call comes first in
  // the file: exif1, then exif2, then the APP3 record.
  Bytes marked = WithMarker(WithMarker(WithMarker(jpg, 0xE3, record), 0xE1, exif2), 0xE1, exif1);
  int w = 0, h = 0, comps = 0, bpc = 0, transform = -1;
  CFX_ImageAttribute attr;
  ASSERT_EQ(1, Jpeg()->LoadInfo(marked.data(), static_cast<uint32_t>(marked.size()), &w, &h, &comps, &bpc,
                                &transform, nullptr, nullptr, &attr));
  EXPECT_EQ(97, w);
  EXPECT_EQ(61, h);
  EXPECT_EQ(3, comps);
  EXPECT_EQ(8, bpc);
  EXPECT_EQ(1, transform);
  EXPECT_EQ(0, attr.m_wDPIUnit);  // cjpeg's JFIF marker gives an aspect ratio of 1:1
  EXPECT_EQ(1, attr.m_nXDPI);
  // The six-byte "Exif\0\0" header is removed from each APP1 and the payloads are joined in file
  // order.
  EXPECT_EQ((Bytes{'M', 'M', 0, 42, 1, 2, 3}),
            Bytes(attr.m_Exif.GetRawData(), attr.m_Exif.GetRawData() + attr.m_Exif.GetRawSize()));
  EXPECT_STREQ("Author", attr.m_strAuthor.c_str());
  EXPECT_EQ(0, memcmp(attr.m_strTime, time, 20));

  Bytes gray = ReadFixture("gray.jpg");
  ASSERT_EQ(1, Jpeg()->LoadInfo(gray.data(), static_cast<uint32_t>(gray.size()), &w, &h, &comps, &bpc, &transform,
                                nullptr, nullptr, nullptr));
  EXPECT_EQ(1, comps);
  EXPECT_EQ(0, transform);
  Bytes not_jpeg = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(0, Jpeg()->LoadInfo(not_jpeg.data(), 8, &w, &h, &comps, &bpc, &transform, nullptr, nullptr, nullptr));
}

namespace {

// Decodes through the progressive interface in pieces of `chunk` bytes.
Bytes DecodeProgressive(const Bytes& jpg, size_t chunk, int scale, int* width, int* height, int* comps) {
  CFX_JpegCodec* jpeg = Jpeg();
  FXJPEG_Progressive* ctx = jpeg->StartProgressive();
  Bytes piece, out;
  size_t pos = 0;
  auto feed = [&]() {
    if (pos >= jpg.size())
      return false;
    const uint8_t* left = nullptr;
    // The decoder's unread bytes are copied into next before piece is swapped, so they are read
    // while the buffer they may point into still exists; the new piece then stays alive until the
    // next feed.
    uint32_t n = jpeg->GetAvailableInput(ctx, &left);
    Bytes next(left, left + n);
    size_t take = std::min(chunk, jpg.size() - pos);
    next.insert(next.end(), jpg.begin() + static_cast<long>(pos), jpg.begin() + static_cast<long>(pos + take));
    pos += take;
    piece.swap(next);
    jpeg->InputData(ctx, piece.data(), static_cast<uint32_t>(piece.size()));
    return true;
  };
  int ret;
  // The header is retried while it needs more input; the loop ends on OK, on an error, or when the
  // data runs out.
  while ((ret = jpeg->ReadHeader(ctx, width, height, comps, nullptr)) == FXJPEG_HEADER_NEED_MORE && feed()) {
  }
  if (ret == FXJPEG_HEADER_OK) {
    while ((ret = jpeg->StartScanline(ctx, scale)) == FXJPEG_START_NEED_MORE && feed()) {
    }
    if (ret == FXJPEG_START_OK) {
      // Width and height stay at full size while the output is divided by scale, rounding up, so
      // with scale 4 the 97 × 61 image gives 25 × 16.
      const int out_w = (*width + scale - 1) / scale, out_h = (*height + scale - 1) / scale;
      Bytes row(static_cast<size_t>(out_w * *comps));
      for (int y = 0; y < out_h;) {
        // A false return from ReadScanline means the decoder needs more input; once the data is
        // exhausted the loop stops, and the short result then fails MaxDiff.
        if (jpeg->ReadScanline(ctx, row.data())) {
          out.insert(out.end(), row.begin(), row.end());
          y++;
        } else if (!feed()) {
          break;
        }
      }
    }
  }
  jpeg->FinishProgressive(ctx);
  return out;
}

}  // namespace

TEST(JpegProgressive, PiecesDecodeLikeDjpeg) {
  // A large marker that must be skipped across pieces.
  Bytes big_app(3000, 0x55);
  struct Case {
    Bytes jpg;
    const char* ref;
    size_t chunk;
    int scale;
  };
  const Case cases[] = {
      {ReadFixture("base.jpg"), "base.ref.ppm", 100, 1},
      {ReadFixture("prog.jpg"), "prog.ref.ppm", 257, 1},
      {WithMarker(ReadFixture("base.jpg"), 0xE5, big_app), "base.ref.ppm", 100, 1},
      {ReadFixture("base.jpg"), "base_quarter.ref.ppm", 1000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    int w = 0, h = 0, comps = 0;
    Bytes out = DecodeProgressive(c.jpg, c.chunk, c.scale, &w, &h, &comps);
    EXPECT_EQ(97, w);
    EXPECT_EQ(61, h);
    EXPECT_EQ(3, comps);
    EXPECT_LE(MaxDiff(ReadPnm(c.ref).samples, out), 1);
  }
}

TEST(JpegProgressive, HeaderErrorsAndLimits) {
  CFX_JpegCodec* jpeg = Jpeg();
  FXJPEG_Progressive* ctx = jpeg->StartProgressive();
  ASSERT_NE(nullptr, ctx);
  const uint8_t garbage[] = {0xFF, 0xD8, 0xFF, 0xD8, 0x00, 0x00};  // a second SOI
  jpeg->InputData(ctx, garbage, sizeof(garbage));
  int w, h, comps;
  // A second SOI where a marker segment is expected must give a hard error, not a request for more
  // data.
  EXPECT_EQ(FXJPEG_HEADER_ERROR, jpeg->ReadHeader(ctx, &w, &h, &comps, nullptr));
  jpeg->FinishProgressive(ctx);

  Bytes huge = ReadFixture("base.jpg");
  size_t sof = FindMarker(huge, 0xC0);
  huge[sof + 5] = huge[sof + 7] = 0xFD;
  huge[sof + 6] = huge[sof + 8] = 0xE8;
  ctx = jpeg->StartProgressive();
  // The whole file is supplied in a single piece, so the error can come only from the oversized
  // geometry and not from a lack of input.
  jpeg->InputData(ctx, huge.data(), static_cast<uint32_t>(huge.size()));
  EXPECT_EQ(FXJPEG_HEADER_ERROR, jpeg->ReadHeader(ctx, &w, &h, &comps, nullptr));
  jpeg->FinishProgressive(ctx);
}

namespace {

// Records the calls forwarded to an outside provider.
class RecordingProvider : public IFX_JpegProvider {
 public:
  // Every recording method appends its own word to this string, so the tests can check both which
  // methods were called and in what order.
  std::string calls;
  uint8_t line[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  void* CreateDecoder(const uint8_t*, uint32_t, int, int, int, int) override {
    calls += "create ";
    // The provider returns itself as the decoder handle.
    return this;
  }
  void DestroyDecoder(void*) override { calls += "destroy "; }
  // Forces a 1 × 1 output with a pitch of 4, which the test then reads back through GetWidth.
  void ChooseOutputSize(void*, int, int, int* w, int* h, int* pitch) override {
    calls += "size ";
    *w = 1;
    *h = 1;
    *pitch = 4;
  }
  int Rewind(void*) override {
    calls += "rewind ";
    return 1;
  }
  uint8_t* NextLine(void*) override {
    calls += "line ";
    return line;
  }
  // Not recorded, so the call is visible only through the returned value 42.
  int GetSourceOffset(void*) override { return 42; }
  int LoadInfo(const uint8_t*, uint32_t, int*, int*, int*, int*, int*, uint8_t**, uint32_t*,
               CFX_ImageAttribute*) override {
    calls += "info ";
    return 1;
  }
  int Encode(const CFX_Bitmap*, uint8_t**, uint32_t*, int, const uint8_t*, uint32_t,
             const CFX_ImageAttribute*) override {
    calls += "encode ";
    return 1;
  }
  // The progressive calls are stubs that record nothing, so the expected call string contains only
  // the line-decoder calls and LoadInfo.
  FXJPEG_Progressive* StartProgressive() override { return nullptr; }
  void FinishProgressive(FXJPEG_Progressive*) override {}
  int InputData(FXJPEG_Progressive*, const uint8_t*, uint32_t) override { return 0; }
  int ReadHeader(FXJPEG_Progressive*, int*, int*, int*, CFX_ImageAttribute*) override { return 1; }
  int StartScanline(FXJPEG_Progressive*, int) override { return 0; }
  int ReadScanline(FXJPEG_Progressive*, uint8_t*) override { return 0; }
  uint32_t GetAvailableInput(FXJPEG_Progressive*, const uint8_t**) override { return 0; }
};

}  // namespace

TEST(JpegModule, OutsideProviderGetsEveryCall) {
  RecordingProvider provider;
  const uint8_t data[4] = {1, 2, 3, 4};
  Jpeg()->SetExternalProvider(&provider);
  CFX_LineDecoder* d = Jpeg()->CreateDecoder(data, 4, 2, 2, 1, 0);
  ASSERT_NE(nullptr, d);
  // The scanline pointer must be the provider's own buffer; the expected call log shows a rewind
  // recorded before the first line.
  EXPECT_EQ(provider.line, d->GetScanline(0));
  d->SetDownScale(1, 1);
  EXPECT_EQ(1, d->GetWidth());
  EXPECT_EQ(42, d->GetSourceOffset());
  int w, h, c, b, t;
  EXPECT_EQ(1, Jpeg()->LoadInfo(data, 4, &w, &h, &c, &b, &t, nullptr, nullptr, nullptr));
  delete d;
  Jpeg()->SetExternalProvider(nullptr);
  // The setter on the shared module is cleared before this check so that later tests use the
  // built-in decoder again.
  EXPECT_EQ("create rewind line size info destroy ", provider.calls);
}

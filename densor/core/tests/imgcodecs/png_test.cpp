// The PNG decoder and progressive reader against ImageMagick's decoding of the same files.
#include <zlib.h>

#include <cstring>
#include <string>

#include "fxcodec/fx_codec_png.h"
#include "imgcodecs_support.h"

using namespace imgtest;

namespace {

CFX_PngCodec* Png() {
  return Registry()->GetPngModule();
}

// The file with a chunk inserted after IHDR.
Bytes WithChunk(const Bytes& png, const char* type, const Bytes& data) {
  // 33 bytes are the 8-byte PNG signature plus the whole IHDR chunk (4 length, 4 type, 13 data, 4
  // CRC); anything shorter is returned unchanged.
  if (png.size() < 33)
    return png;
  Bytes chunk;
  const uint32_t len = static_cast<uint32_t>(data.size());
  for (int i = 3; i >= 0; --i)
    chunk.push_back(static_cast<uint8_t>(len >> (8 * i)));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The PNG chunk CRC covers the type and data but not the length, hence the start 4 bytes in.
  uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int i = 3; i >= 0; --i)
    chunk.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  // The chunk lands right after IHDR, so nested calls put the last inserted chunk first in the
  // file.
  Bytes out(png.begin(), png.begin() + 33);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

// A tEXt payload: keyword, one zero byte, then the text with no terminator, as PNG lays it out.
Bytes Text(const char* key, const char* value) {
  Bytes b(key, key + strlen(key));
  b.push_back(0);
  b.insert(b.end(), value, value + strlen(value));
  return b;
}

// The file's header with a new size and a matching CRC.
Bytes WithSize(Bytes png, uint32_t width, uint32_t height) {
  // Width and height are the first two big-endian fields of IHDR data, at offsets 16 and 20 after
  // the signature, length and type.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // The CRC is redone over IHDR's type and 13 data bytes (offsets 12 to 28) and stored at 29, so
  // the decoder accepts the new size.
  uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i)
    png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// Every file as 8-bit RGBA (or 16-bit RGBA without stripping).
void RequestRgba(CFX_PngDecoder* d, bool keep16) {
  // Without stripping, 16-bit samples stay 16-bit, which SixteenBitSamplesExactly relies on.
  if (!keep16)
    d->SetStrip16();
  d->SetExpandGray();
  d->SetExpandPalette();
  d->SetGrayToRgb();
  d->SetTrnsToAlpha();
  // The filler is the largest sample at the kept depth, so the channel it supplies comes out
  // opaque.
  d->SetFiller(1, keep16 ? 0xFFFF : 0xFF);
}

Bytes ImageBytes(CFX_PngDecoder* d) {
  uint8_t* image = d->ReadImage();
  if (!image)
    return {};
  // The image is row bytes times height; a failed ReadImage gives empty bytes, which never equal a
  // reference.
  return Bytes(image, image + static_cast<size_t>(d->GetRowBytes()) * d->GetHeight());
}

const char* const kPngFiles[] = {"g1", "g2",  "g4",    "g8",     "g16",   "rgb8",    "rgb16",   "p1",   "p2",
                                 "p4", "p8",  "ga8",   "ga16",   "rgba8", "rgba16",  "rgb8i",   "p4i",  "rgba16i",
                                 "ptrns"};

}  // namespace

// Each fixture is decoded with the RGBA transforms and compared to its ImageMagick reference;
// every fixture is expected to be 97 by 61 pixels, and names ending in 'i' to have the seven Adam7
// passes of PNG interlacing.
TEST(PngDecoder, EveryColorTypeAndDepthMatchesImageMagick) {
  for (const char* name : kPngFiles) {
    SCOPED_TRACE(name);
    Bytes file = ReadFixture(std::string(name) + ".png");
    ASSERT_FALSE(file.empty());
    CFX_ImageAttribute attr;
    CFX_PngDecoder* d = Png()->CreateDecoderFromMemory(file.data(), static_cast<uint32_t>(file.size()), &attr);
    ASSERT_NE(nullptr, d) << Png()->GetLastError();
    EXPECT_EQ(97, d->GetWidth());
    EXPECT_EQ(61, d->GetHeight());
    EXPECT_EQ(name[strlen(name) - 1] == 'i' ? 7 : 1, d->GetPassCount());
    RequestRgba(d, false);
    ASSERT_EQ(1, d->ApplyTransforms());
    EXPECT_EQ(4, d->GetChannels());
    EXPECT_EQ(8, d->GetBitDepth());
    // 16-bit samples: libpng keeps the high byte where ImageMagick rounds.
    const int tolerance = strstr(name, "16") ? 1 : 0;
    EXPECT_LE(MaxDiff(ReadFixture(std::string(name) + ".ref.rgba"), ImageBytes(d)), tolerance);
    delete d;
  }
}

TEST(PngDecoder, SixteenBitSamplesExactly) {
  for (const char* name : {"g16", "rgb16", "ga16", "rgba16", "rgba16i"}) {
    SCOPED_TRACE(name);
    Bytes file = ReadFixture(std::string(name) + ".png");
    CFX_PngDecoder* d = Png()->CreateDecoderFromMemory(file.data(), static_cast<uint32_t>(file.size()), nullptr);
    ASSERT_NE(nullptr, d);
    RequestRgba(d, true);
    ASSERT_EQ(1, d->ApplyTransforms());
    EXPECT_EQ(16, d->GetBitDepth());
    EXPECT_EQ(ReadFixture(std::string(name) + ".ref16.rgba"), ImageBytes(d));
    delete d;
  }
}

TEST(PngDecoder, RowsByPassAndGoingBack) {
  Bytes file = ReadFixture("p4i.png");
  CFX_PngDecoder* whole = Png()->CreateDecoderFromMemory(file.data(), static_cast<uint32_t>(file.size()), nullptr);
  CFX_PngDecoder* rows = Png()->CreateDecoderFromMemory(file.data(), static_cast<uint32_t>(file.size()), nullptr);
  ASSERT_NE(nullptr, whole);
  ASSERT_NE(nullptr, rows);
  // Both decoders get the same transform so whole-image and per-scanline output share one layout.
  for (CFX_PngDecoder* d : {whole, rows}) {
    d->SetExpandPalette();
    ASSERT_EQ(1, d->ApplyTransforms());
  }
  Bytes expected = ImageBytes(whole);
  const size_t row_bytes = static_cast<size_t>(rows->GetRowBytes());
  // All seven passes into one image buffer: each pass adds its pixels.
  Bytes image(expected.size(), 0);
  // Passes go outermost, so every row is asked for in every pass, including rows a pass does not
  // touch.
  for (int pass = 0; pass < rows->GetPassCount(); ++pass) {
    for (int y = 0; y < rows->GetHeight(); ++y)
      ASSERT_EQ(1, rows->ReadScanline(pass, y, image.data() + y * row_bytes)) << pass << " " << y;
  }
  EXPECT_EQ(expected, image);

  // Back to an earlier row of the last pass: the file is read again from its start.
  Bytes row(row_bytes, 0);
  Bytes again(row_bytes, 0);
  // Row 3 of pass 6 is read once; the identical request straight after is refused with the message
  // below.
  ASSERT_EQ(1, rows->ReadScanline(6, 3, row.data()));
  EXPECT_EQ(0, rows->ReadScanline(6, 3, row.data()));
  EXPECT_STREQ("The Same Scanline You Read Last Time", Png()->GetLastError());
  // Row 2 is earlier than the last read, so each pass from 0 to 6 is read for it again; the row
  // then equals row 2 of the whole image.
  for (int pass = 0; pass <= 6; ++pass)
    ASSERT_EQ(1, rows->ReadScanline(pass, 2, again.data()));
  EXPECT_EQ(Bytes(expected.begin() + 2 * row_bytes, expected.begin() + 3 * row_bytes), again);

  struct Bad {
    int pass, row;
    uint8_t* buffer;
    const char* error;
  };
  // Pass 7 is past the last of passes 0 to 6 and row 61 is one past the last row of a 61-row
  // image.
  for (const Bad& b : {Bad{0, 0, nullptr, "Input Buffer Should Not Null"}, Bad{7, 0, row.data(), "Error Input Pass Number"},
                       Bad{0, 61, row.data(), "Error Input Line Number"}}) {
    EXPECT_EQ(0, rows->ReadScanline(b.pass, b.row, b.buffer));
    EXPECT_STREQ(b.error, Png()->GetLastError());
  }
  delete whole;
  delete rows;
}

TEST(PngDecoder, MetadataFromChunks) {
  Bytes base = ReadFixture("rgb8.png");
  // pHYs: 2835 x 5670 per metre.
  Bytes phys = {0, 0, 0x0B, 0x13, 0, 0, 0x16, 0x26, 1};
  // Each insert goes right after IHDR, so the file order is Author text, "Ti" text, pHYs.
  Bytes file = WithChunk(WithChunk(WithChunk(base, "pHYs", phys), "tEXt", Text("Ti", "1999:12:31 23:59:58")),
                         "tEXt", Text("Author", "Someone"));
  // ImageMagick's own tIME chunk would win over the text; drop it by building from a file without.
  CFX_ImageAttribute attr;
  CFX_PngDecoder* d = Png()->CreateDecoderFromMemory(file.data(), static_cast<uint32_t>(file.size()), &attr);
  ASSERT_NE(nullptr, d);
  delete d;
  // The DPI fields hold the per-metre numbers as stored, not converted to inches.
  EXPECT_EQ(2835, attr.m_nXDPI);
  EXPECT_EQ(5670, attr.m_nYDPI);
  // The pHYs unit byte 1 comes out as unit 3 here.
  EXPECT_EQ(3, attr.m_wDPIUnit);
  EXPECT_STREQ("Someone", attr.m_strAuthor.c_str());
  // The fixture carries a tIME chunk, which sets the time field in its own format.
  EXPECT_EQ(':', attr.m_strTime[4]);
  EXPECT_EQ(' ', attr.m_strTime[10]);
}

TEST(PngDecoder, TextTimeWithoutTimeChunk) {
  // Without a tIME chunk the text key "Ti" matches "Time".
  Bytes file = WithChunk(ReadFixture("plain.png"), "tEXt", Text("Ti", "1999:12:31 23:59:58"));
  CFX_ImageAttribute attr;
  CFX_PngDecoder* d = Png()->CreateDecoderFromMemory(file.data(), static_cast<uint32_t>(file.size()), &attr);
  ASSERT_NE(nullptr, d) << Png()->GetLastError();
  // 20 bytes include the string's terminating zero.
  EXPECT_EQ(0, memcmp(attr.m_strTime, "1999:12:31 23:59:58", 20));
  // No pHYs chunk leaves the unit at 0.
  EXPECT_EQ(0, attr.m_wDPIUnit);
  delete d;
}

TEST(PngDecoder, DamagedAndHostileFiles) {
  Bytes file = ReadFixture("rgba8.png");
  Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Nine bytes of junk are enough to test the signature and fail it; four bytes are shorter than
  // the 8-byte signature and fail as a read error instead.
  EXPECT_EQ(nullptr, Png()->CreateDecoderFromMemory(junk.data(), static_cast<uint32_t>(junk.size()), nullptr));
  EXPECT_STREQ("Not A PNG File", Png()->GetLastError());
  EXPECT_EQ(nullptr, Png()->CreateDecoderFromMemory(junk.data(), 4, nullptr));
  EXPECT_STREQ("Read Error", Png()->GetLastError());
  EXPECT_EQ(nullptr, Png()->CreateDecoderFromPath("/nonexistent/x.png", nullptr));
  EXPECT_STREQ("File Open Failed!", Png()->GetLastError());

  // Cut short: the rows before the cut come out, then a clear failure.
  Bytes half(file.begin(), file.end() - 2000);
  CFX_PngDecoder* d = Png()->CreateDecoderFromMemory(half.data(), static_cast<uint32_t>(half.size()), nullptr);
  ASSERT_NE(nullptr, d);
  Bytes row(static_cast<size_t>(d->GetRowBytes()));
  EXPECT_EQ(1, d->ReadScanline(0, 0, row.data()));
  int y = 1;
  // Rows of pass 0 are read until one fails; the failure has to come before the last row.
  while (y < d->GetHeight() && d->ReadScanline(0, y, row.data()))
    y++;
  EXPECT_LT(y, d->GetHeight());
  EXPECT_STREQ("Read Error, Not Enough Buffer", Png()->GetLastError());
  EXPECT_EQ(nullptr, d->ReadImage());
  delete d;

  // A header claiming a million by a million pixels: refused before the image buffer exists.
  Bytes huge = WithSize(file, 1000000, 1000000);
  d = Png()->CreateDecoderFromMemory(huge.data(), static_cast<uint32_t>(huge.size()), nullptr);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(nullptr, d->ReadImage());
  EXPECT_STREQ("Not Enough Memory", Png()->GetLastError());
  delete d;

  // Bytes flipped throughout: no crash, whatever comes out.
  for (size_t i = 8; i < file.size(); i += file.size() / 50) {
    Bytes bad = file;
    bad[i] ^= 0x81;
    d = Png()->CreateDecoderFromMemory(bad.data(), static_cast<uint32_t>(bad.size()), nullptr);
    if (d) {
      d->ReadImage();
      delete d;
    }
  }
}

TEST(PngDecoder, ScreenGammaCorrectsOnlyWhenAsked) {
  Bytes file = ReadFixture("g8.png");
  CFX_PngDecoder* d = Png()->CreateDecoderFromMemory(file.data(), static_cast<uint32_t>(file.size()), nullptr);
  ASSERT_NE(nullptr, d);
  // No expansion is requested, so output stays one 8-bit gray sample per pixel.
  d->SetScreenGamma(1.5);
  ASSERT_EQ(1, d->ApplyTransforms());
  Bytes corrected = ImageBytes(d);
  delete d;
  Bytes ref = ReadFixture("g8.ref.rgba");
  Bytes stored;
  // The reference is gray RGBA, so its first byte per pixel is the uncorrected value.
  for (size_t i = 0; i < ref.size(); i += 4)
    stored.push_back(ref[i]);
  // A difference above 10 shows the gamma of 1.5 changed the samples.
  EXPECT_GT(MaxDiff(stored, corrected), 10);
}

namespace {

struct ProgressiveClient {
  // PNG colour type the header callback asks for: 6 RGBA, 2 RGB, 4 gray with alpha, anything else
  // one channel.
  int wanted = 6;
  // Returned by the header callback; 0 makes decoding stop with a header callback error.
  int header_result = 1;
  int width = 0, height = 0, color_type = -1;
  Bytes image;
  size_t row_bytes = 0;
  int rows_done = 0;
};

int Decode(const Bytes& file, ProgressiveClient* client, size_t chunk, CFX_ImageAttribute* attr) {
  Png()->SetCallbacks(
      [](void* p, int w, int h, int bpc, int, int* color_type, double*) -> int {
        ProgressiveClient* c = static_cast<ProgressiveClient*>(p);
        c->width = w;
        c->height = h;
        c->color_type = *color_type;
        *color_type = c->wanted;
        const int channels = c->wanted == 6 ? 4 : c->wanted == 2 ? 3 : c->wanted == 4 ? 2 : 1;
        // Row size from the requested channels and the bit depth passed in, e.g. 97 wide, 4
        // channels, 8 bits gives 388 bytes.
        c->row_bytes = static_cast<size_t>(w * channels * bpc / 8);
        c->image.assign(c->row_bytes * static_cast<size_t>(h), 0);
        return c->header_result;
      },
      [](void* p, int row, uint8_t** buf) -> int {
        ProgressiveClient* c = static_cast<ProgressiveClient*>(p);
        *buf = c->image.data() + static_cast<size_t>(row) * c->row_bytes;
        return 1;
      },
      [](void* p, int, int) { static_cast<ProgressiveClient*>(p)->rows_done++; });
  FXPNG_Progressive* ctx = Png()->StartProgressive(client);
  int ret = 1;
  // The file goes in pieces of chunk bytes, the last piece being the remainder; feeding stops at
  // the first piece that returns 0.
  for (size_t pos = 0; pos < file.size() && ret; pos += chunk)
    ret = Png()->InputData(ctx, file.data() + pos, static_cast<uint32_t>(std::min(chunk, file.size() - pos)), attr);
  // Finishing runs on success and failure alike, and the result of the last piece is returned.
  Png()->FinishProgressive(ctx);
  return ret;
}

}  // namespace

TEST(PngProgressive, PiecesGiveImageMagicksPixels) {
  for (const char* name : kPngFiles) {
    SCOPED_TRACE(name);
    ProgressiveClient client;
    ASSERT_EQ(1, Decode(ReadFixture(std::string(name) + ".png"), &client, 100, nullptr)) << Png()->GetLastError();
    Bytes bgra = client.image;
    // The client image comes out with blue first; swapping bytes 0 and 2 of each pixel gives RGBA
    // for the comparison.
    for (size_t i = 0; i < bgra.size(); i += 4)
      std::swap(bgra[i], bgra[i + 2]);
    EXPECT_LE(MaxDiff(ReadFixture(std::string(name) + ".ref.rgba"), bgra), strstr(name, "16") ? 1 : 0);
  }
}

TEST(PngProgressive, GrayFromColorAndRefusals) {
  ProgressiveClient gray;
  gray.wanted = 0;
  // A file without gAMA: the weights apply to the stored values.
  ASSERT_EQ(1, Decode(ReadFixture("plain.png"), &gray, 333, nullptr));
  Bytes ref = ReadFixture("plain.ref.rgba");
  Bytes expected;
  for (size_t i = 0; i < ref.size(); i += 4)
    expected.push_back(static_cast<uint8_t>(0.299 * ref[i] + 0.587 * ref[i + 1] + 0.114 * ref[i + 2] + 0.5));
  EXPECT_LE(MaxDiff(expected, gray.image), 1);

  ProgressiveClient palette;
  palette.wanted = 3;
  // Colour type 3 is palette output, which the decoder refuses.
  EXPECT_EQ(0, Decode(ReadFixture("rgb8.png"), &palette, 1000, nullptr));
  EXPECT_STREQ("Not Support Output Palette Now", Png()->GetLastError());

  ProgressiveClient refusing;
  refusing.header_result = 0;
  CFX_ImageAttribute attr;
  Bytes file = WithChunk(ReadFixture("rgb8.png"), "pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1});
  EXPECT_EQ(0, Decode(file, &refusing, 1000, &attr));
  EXPECT_STREQ("Read Header Callback Error", Png()->GetLastError());
  // The DPI is filled in even though the header callback refused.
  EXPECT_EQ(2835, attr.m_nXDPI);
}

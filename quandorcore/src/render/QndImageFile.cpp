// DERIR_LoadDIBitmap: BMP, JPEG, PNG, GIF and TIFF files decoded through the PDF core's codec
// modules into format 2 bitmaps.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/QndBitmap.h"
#include "QndEnvironment.h"
#include "QndSdk.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_bmp.h"
#include "fxcodec/fx_codec_gif.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcodec/fx_codec_png.h"
#include "fxcodec/fx_codec_tiff.h"
#include "fxcrt/fx_stream.h"
#include "graphics/fx_dib.h"

namespace qndcore {

namespace {

// Image files larger than this are not read.
constexpr FX_FILESIZE kMaxImageFileSize = 256 * 1024 * 1024;

// A format 2 bitmap filled row by row from straight (not premultiplied) colours.
class PictureBuilder {
 public:
  // Must come before Put, Get and Take; false when Bitmap::Create gives no bitmap, and each
  // decoder then returns null.
  bool Begin(int width, int height) {
    m_bitmap.reset(Bitmap::Create(Bitmap::kArgbPremul, width, height));
    return m_bitmap != nullptr;
  }
  // One pixel of a row: straight alpha.
  void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF) {
    // Pixels are 4 bytes each in B, G, R, A order and are premultiplied here, each channel times a
    // / 255 rounded, so r = 200 at a = 128 stores (25600 + 127) / 255 = 100. Nothing checks x and
    // y, so callers must keep them inside the bitmap.
    uint8_t* p = m_bitmap->Data() + static_cast<size_t>(y) * m_bitmap->Pitch() + x * 4;
    p[0] = static_cast<uint8_t>((b * a + 127) / 255);
    p[1] = static_cast<uint8_t>((g * a + 127) / 255);
    p[2] = static_cast<uint8_t>((r * a + 127) / 255);
    p[3] = a;
  }
  Bitmap* Get() const { return m_bitmap.get(); }
  // Hands the bitmap to the caller; a builder whose bitmap was never taken releases it when it
  // goes, so early returns after Begin leak nothing.
  Bitmap* Take() { return m_bitmap.release(); }

 private:
  // The bitmap is given back with its own Release rather than delete.
  struct Releaser {
    void operator()(Bitmap* b) const { b->Release(); }
  };
  std::unique_ptr<Bitmap, Releaser> m_bitmap;
};

// The state each BMP callback gets back through its client pointer; components, palette and
// paletteSize are only filled once the header is read, before LoadImage calls BmpRow.
struct BmpClient {
  CFX_BmpCodec* codec;
  FXBMP_Context* ctx;
  const std::string* data;
  PictureBuilder* picture;
  int components;
  const uint32_t* palette;
  int paletteSize;
};

// The codec asks for the file from an offset on; it is fed the rest of the file from there, and 0
// tells it the offset lies past the end.
int BmpImagePosition(void* client, uint32_t offset) {
  BmpClient* c = static_cast<BmpClient*>(client);
  if (offset >= c->data->size()) return 0;
  c->codec->InputData(c->ctx, reinterpret_cast<const uint8_t*>(c->data->data()) + offset,
                      static_cast<uint32_t>(c->data->size() - offset));
  return 1;
}

void BmpRow(void* client, int row, const uint8_t* bytes) {
  BmpClient* c = static_cast<BmpClient*>(client);
  Bitmap* b = c->picture->Get();
  // Rows outside the bitmap are dropped.
  if (row < 0 || row >= b->Height()) return;
  for (int x = 0; x < b->Width(); ++x) {
    if (c->components == 1) {
      // A palette index past the palette's end gives black; entries hold red in bits 16 to 23 and
      // blue in the low byte.
      uint32_t entry = bytes[x] < c->paletteSize ? c->palette[bytes[x]] : 0;
      c->picture->Put(x, row, (entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
    } else {
      // Three or four bytes per pixel in B, G, R order; a fourth byte is ignored and every pixel
      // is opaque.
      const uint8_t* p = bytes + x * c->components;
      c->picture->Put(x, row, p[2], p[1], p[0]);
    }
  }
}

// The codec is started with the client, given the callbacks and the whole file, then reads the
// header; LoadImage then calls BmpRow row by row. Finish runs whenever a context was made, failed
// or not.
Bitmap* DecodeBmp(const std::string& data) {
  CFX_BmpCodec* codec = GetCodecs()->GetBmpModule();
  if (!codec) return nullptr;
  PictureBuilder picture;
  BmpClient client{codec, nullptr, &data, &picture, 0, nullptr, 0};
  FXBMP_Context* ctx = codec->Start(&client);
  if (!ctx) return nullptr;
  // The callbacks feed input through client.ctx, so it must be set before any data goes in.
  client.ctx = ctx;
  codec->SetCallbacks(BmpImagePosition, BmpRow);
  codec->InputData(ctx, reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
  int width = 0, height = 0, topDown = 0, components = 0, paletteSize = 0;
  const uint32_t* palette = nullptr;
  bool ok = codec->ReadHeader(ctx, &width, &height, &topDown, &components, &paletteSize, &palette, nullptr) == 1 &&
            (components == 1 || components == 3 || components == 4) && picture.Begin(width, height);
  // BmpRow reads these fields, so they are set before LoadImage, never before the header gives
  // them.
  if (ok) {
    client.components = components;
    client.palette = palette;
    client.paletteSize = paletteSize;
    ok = codec->LoadImage(ctx) == 1;
  }
  codec->Finish(ctx);
  return ok ? picture.Take() : nullptr;
}

Bitmap* DecodeJpeg(const std::string& data) {
  CFX_JpegCodec* codec = GetCodecs()->GetJpegModule();
  if (!codec) return nullptr;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(data.data());
  uint32_t size = static_cast<uint32_t>(data.size());
  int width = 0, height = 0, comps = 0, bpc = 0, transform = 0;
  if (!codec->LoadInfo(src, size, &width, &height, &comps, &bpc, &transform, nullptr, nullptr, nullptr)) return nullptr;
  if (comps != 1 && comps != 3 && comps != 4) return nullptr;
  // The decoder is freed on every return by its unique_ptr.
  std::unique_ptr<CFX_LineDecoder> decoder(codec->CreateDecoder(src, size, width, height, comps, transform));
  PictureBuilder picture;
  if (!decoder || !picture.Begin(width, height)) return nullptr;
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = decoder->GetScanline(y);
    if (!line) break;  // a truncated file keeps the rows that decoded
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = line + x * comps;
      if (comps == 1) {
        picture.Put(x, y, p[0], p[0], p[0]);
      } else if (comps == 3) {
        picture.Put(x, y, p[0], p[1], p[2]);
      } else {
        // Four components are CMYK as the Adobe applications store it, inverted.
        picture.Put(x, y, p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255);
      }
    }
  }
  return picture.Take();
}

// The PNG file without its bKGD chunk. The codec composites a picture that names a background
// onto it, which would make every such picture (ImageMagick and most editors write one) opaque;
// a bitmap keeps its transparency instead. Dropping a whole chunk leaves the others' CRCs valid.
std::string WithoutBackgroundChunk(const std::string& data) {
  // The 8-byte signature is kept; each chunk is a 4-byte big-endian length, a 4-byte type, its
  // data and a 4-byte CRC, 12 + length bytes, so a bKGD chunk of length 6 drops 18 bytes.
  std::string out = data.substr(0, 8);
  size_t at = 8;
  // The loop's bound keeps data.size() - at - 12 from going below zero in the next check.
  while (at + 12 <= data.size()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
    uint32_t length = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (length > data.size() - at - 12) break;  // damaged: the codec judges the rest as it stands
    size_t whole = 12 + static_cast<size_t>(length);
    if (std::memcmp(p + 4, "bKGD", 4) != 0) out.append(data, at, whole);
    at += whole;
  }
  // Bytes past the last whole chunk, or from a damaged one on, are kept as they are.
  if (at < data.size()) out.append(data, at, std::string::npos);
  return out;
}

Bitmap* DecodePng(const std::string& file) {
  CFX_PngCodec* codec = GetCodecs()->GetPngModule();
  if (!codec) return nullptr;
  // data is declared before decoder, so the bytes it was made from stay alive as long as the
  // decoder does.
  std::string data = WithoutBackgroundChunk(file);
  std::unique_ptr<CFX_PngDecoder> decoder(codec->CreateDecoderFromMemory(
      reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), nullptr));
  if (!decoder) return nullptr;
  // Everything becomes 8-bit RGB, with alpha when the file has transparency.
  decoder->SetStrip16();
  decoder->SetExpandPalette();
  decoder->SetExpandGray();
  decoder->SetGrayToRgb();
  decoder->SetTrnsToAlpha();
  if (!decoder->ApplyTransforms()) return nullptr;
  int channels = decoder->GetChannels();
  // After the transforms a pixel is RGB or RGBA; rows shorter than width * channels would make the
  // loop below read past them.
  if ((channels != 3 && channels != 4) || decoder->GetRowBytes() < decoder->GetWidth() * channels) return nullptr;
  uint8_t* image = decoder->ReadImage();
  PictureBuilder picture;
  if (!image || !picture.Begin(decoder->GetWidth(), decoder->GetHeight())) return nullptr;
  for (int y = 0; y < decoder->GetHeight(); ++y) {
    const uint8_t* p = image + static_cast<size_t>(y) * decoder->GetRowBytes();
    for (int x = 0; x < decoder->GetWidth(); ++x, p += channels)
      picture.Put(x, y, p[0], p[1], p[2], channels == 4 ? p[3] : 0xFF);
  }
  return picture.Take();
}

// GifRow takes rect[0] and rect[1] as the frame's left and top in the picture and stops before
// column rect[2].
struct GifClient {
  CFX_GifCodec* codec;
  FXGIF_Context* ctx;
  const std::string* data;
  PictureBuilder* picture;
  int rect[4];
  std::vector<uint32_t> colors;  // ARGB of the frame's palette, transparent index cleared
  std::vector<uint8_t> localPalette;
  const uint8_t* globalPalette;
  int globalPaletteSize;
  uint32_t pieceOffset;  // where the input piece the decoder reads starts in the file
};

// Tells the codec at which file offset the input it is reading begins: 0 for the whole file, then
// each frame's position.
void GifRecordPosition(void* client, uint32_t* position) { *position = static_cast<GifClient*>(client)->pieceOffset; }

// Storage for a frame's own palette, zeroed and replaced for each frame, which the codec fills.
uint8_t* GifLocalPalette(void* client, int, uint32_t size) {
  GifClient* c = static_cast<GifClient*>(client);
  c->localPalette.assign(size, 0);
  return c->localPalette.data();
}

// A frame with no palette of its own uses the global one; colours are opaque ARGB, indices past
// the palette stay 0 (transparent), and so does the transparent index. The file is then fed from
// the frame's position on.
int GifFramePosition(void* client, uint32_t position, const int* rect, int paletteSize, const uint8_t* palette,
                     int, int, int transparent, int, int) {
  GifClient* c = static_cast<GifClient*>(client);
  if (position >= c->data->size()) return 0;
  std::memcpy(c->rect, rect, sizeof(c->rect));
  if (paletteSize == 0) {
    palette = c->globalPalette;
    paletteSize = c->globalPaletteSize;
  }
  // 256 entries, so any byte GifRow looks up is in range.
  c->colors.assign(256, 0);
  for (int i = 0; palette && i < paletteSize && i < 256; ++i)
    c->colors[i] = 0xFF000000u | palette[3 * i] << 16 | palette[3 * i + 1] << 8 | palette[3 * i + 2];
  if (transparent >= 0 && transparent < 256) c->colors[transparent] = 0;
  c->pieceOffset = position;
  c->codec->InputData(c->ctx, reinterpret_cast<const uint8_t*>(c->data->data()) + position,
                      static_cast<uint32_t>(c->data->size() - position));
  return 1;
}

void GifRow(void* client, int row, const uint8_t* bytes) {
  GifClient* c = static_cast<GifClient*>(client);
  Bitmap* b = c->picture->Get();
  int y = c->rect[1] + row;
  if (y < 0 || y >= b->Height()) return;
  // Columns left of 0 or past the bitmap are skipped; bytes are indexed from the frame's left
  // edge.
  for (int x = c->rect[0]; x < c->rect[2] && x < b->Width(); ++x) {
    if (x < 0) continue;
    uint32_t argb = c->colors[bytes[x - c->rect[0]]];
    c->picture->Put(x, y, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
  }
}

Bitmap* DecodeGif(const std::string& data) {
  CFX_GifCodec* codec = GetCodecs()->GetGifModule();
  if (!codec) return nullptr;
  PictureBuilder picture;
  GifClient client{codec, nullptr, &data, &picture, {0, 0, 0, 0}, {}, {}, nullptr, 0, 0};
  FXGIF_Context* ctx = codec->Start(&client);
  if (!ctx) return nullptr;
  client.ctx = ctx;
  codec->SetCallbacks(GifRecordPosition, GifLocalPalette, GifFramePosition, GifRow);
  codec->InputData(ctx, reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
  int width = 0, height = 0, paletteSize = 0, background = 0, frames = 0;
  const uint8_t* palette = nullptr;
  bool ok = codec->ReadHeader(ctx, &width, &height, &paletteSize, &palette, &background, nullptr) == 1 &&
            picture.Begin(width, height);
  // GifFramePosition falls back on these during LoadFrame.
  client.globalPalette = palette;
  client.globalPaletteSize = paletteSize;
  // Only the first frame is decoded; an animation shows as its first picture.
  ok = ok && codec->LoadFrameInfo(ctx, &frames) == 1 && frames > 0 && codec->LoadFrame(ctx, 0, nullptr) == 1;
  codec->Finish(ctx);
  return ok ? picture.Take() : nullptr;
}

Bitmap* DecodeTiff(const std::string& data) {
  CFX_TiffCodec* codec = GetCodecs()->GetTiffModule();
  if (!codec) return nullptr;
  // The codec reads a memory stream over this copy of the bytes.
  FX_LPBYTE copy = static_cast<FX_LPBYTE>(FX_Alloc(data.size()));
  if (!copy) return nullptr;
  std::memcpy(copy, data.data(), data.size());
  IFX_FileRead* file = FX_CreateMemoryStreamOverBuffer(copy, data.size(), TRUE);
  if (!file) return nullptr;
  Bitmap* result = nullptr;
  if (FXTIFF_Context* ctx = codec->CreateDecoder(file)) {
    int width = 0, height = 0, comps = 0, bpc = 0;
    // Frames with no area or a side beyond kMaxBitmapSide are not decoded.
    if (codec->LoadFrameInfo(ctx, 0, &width, &height, &comps, &bpc, nullptr) && width > 0 && height > 0 &&
        width <= kMaxBitmapSide && height <= kMaxBitmapSide) {
      // The codec delivers premultiplied BGRA, which is format 2 as it stands.
      CFX_Bitmap frame;
      if (frame.Create(width, height, FXDIB_Argb) && codec->Decode(ctx, &frame)) {
        result = Bitmap::Create(Bitmap::kArgbPremul, width, height);
        // Each row copies width * 4 bytes, since the two bitmaps' pitches may differ; a failed
        // Create leaves result null and ends the loop.
        for (int y = 0; result && y < height; ++y)
          std::memcpy(result->Data() + static_cast<size_t>(y) * result->Pitch(), frame.GetScanline(y),
                      static_cast<size_t>(width) * 4);
      }
    }
    // The decoder goes whether or not the frame decoded, and the stream after it.
    codec->DestroyDecoder(ctx);
  }
  file->Release();
  return result;
}

}  // namespace

// An empty string stands for every failure: no path, a file that cannot be opened, a size of 0 or
// past kMaxImageFileSize, or a failed read.
std::string ReadImageFileBytes(const wchar_t* path) {
  std::string data;
  IFX_FileRead* file = path ? FX_CreateFileReadW(path) : nullptr;
  if (!file) return data;
  FX_FILESIZE size = file->GetSize();
  if (size > 0 && size <= kMaxImageFileSize) {
    data.resize(static_cast<size_t>(size));
    if (!file->ReadBlock(&data[0], 0, data.size())) data.clear();
  }
  file->Release();
  return data;
}

// The format is told by the first bytes, not the path: BM, 0xFF 0xD8, the PNG signature, GIF8, or
// II*\0 and MM\0* for little- and big-endian TIFF. Files under 8 bytes, or with any other start,
// give null.
Bitmap* LoadImageFile(const wchar_t* path) {
  if (!path || !EnsurePdfCore()) return nullptr;
  std::string data = ReadImageFileBytes(path);
  if (data.size() < 8) return nullptr;
  const unsigned char* m = reinterpret_cast<const unsigned char*>(data.data());
  if (m[0] == 'B' && m[1] == 'M') return DecodeBmp(data);
  if (m[0] == 0xFF && m[1] == 0xD8) return DecodeJpeg(data);
  if (std::memcmp(m, "\x89PNG\r\n\x1A\n", 8) == 0) return DecodePng(data);
  if (std::memcmp(m, "GIF8", 4) == 0) return DecodeGif(data);
  if (std::memcmp(m, "II*\0", 4) == 0 || std::memcmp(m, "MM\0*", 4) == 0) return DecodeTiff(data);
  return nullptr;
}

}  // namespace qndcore

// Null until the core is loaded; otherwise the caller gets the bitmap the decoder took from its
// builder, or null.
extern "C" QNDCORE_API IQndCore_Bitmap* DERIR_LoadDIBitmap(const wchar_t* path) {
  if (!qndcore::IsLoaded()) return nullptr;
  return qndcore::LoadImageFile(path);
}

/*
 * Moves pictures between image files, PDF images, the core's premultiplied bitmaps and a compact
 * packed byte form. LoadBitmapFile and BitmapFromArgb convert between the core's premultiplied
 * four-byte pixels and the PDF core's straight RGB or ARGB bitmaps. ImageToBitmap flattens a PDF
 * image and its soft mask into one ARGB bitmap. SaveBitmapFile picks PNG, BMP or JPEG by the
 * path's extension and writes through a temporary file renamed over the target. PackPixels and
 * UnpackPixels store width, height and zlib-compressed pixels, and the Base64 helpers carry such
 * bytes as text.
 */
#include "qndcore/QndCore.h"  // first: see qndcore/QndCore.h
#include "edit/QndImageIO.h"

#include <zlib.h>

#include <atomic>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "QndEnvironment.h"
#include "render/QndBitmap.h"
#include "text/QndText.h"
#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_png.h"
#include "fxcrt/fx_memory.h"
#include "graphics/fx_dib.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qndcore {

namespace {

// Appends the low `bytes` bytes of v, least significant first: 54 with 4 bytes gives 36 00 00 00.
void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads four bytes at `at` as a little-endian number; the caller must ensure at + 4 fits in the
// string.
uint32_t GetLe(const std::string& in, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
  return v;
}

// Bottom-up 24-bit BMP of an RGB or ARGB bitmap (alpha dropped onto white).
std::string EncodeBmp(const CFX_Bitmap* bitmap) {
  int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  // Each BMP row is padded to a multiple of four bytes: w = 5 gives 15 bytes, rounded to 16.
  uint32_t row = static_cast<uint32_t>((w * 3 + 3) / 4 * 4);
  std::string out = "BM";
  // The file size is the 54-byte header (14 for the file, 40 for the info block) plus the padded
  // rows.
  PutLe(out, 54 + row * static_cast<uint32_t>(h), 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(w), 4);
  // A positive height marks a bottom-up picture, which is why the rows below are written from h -
  // 1 down to 0.
  PutLe(out, static_cast<uint32_t>(h), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  // The six remaining info fields: no compression, the pixel data's size, 2835 pixels per metre
  // (72 dpi) each way, and no palette counts.
  for (int i = 0; i < 6; ++i) PutLe(out, i == 1 ? row * static_cast<uint32_t>(h) : (i == 2 || i == 3 ? 2835 : 0), 4);
  int bpp = bitmap->GetBPP() / 8;
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* src = bitmap->GetScanline(y);
    // The line starts zeroed, so the padding bytes past w * 3 are zero.
    std::string line(row, '\0');
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = src + x * bpp;
      int a = bpp == 4 ? p[3] : 255;
      // Blends each channel over white: a channel of 0 at alpha 128 gives (0 + 32385 + 127) / 255
      // = 127.
      for (int c = 0; c < 3; ++c) line[static_cast<size_t>(x * 3 + c)] = static_cast<char>((p[c] * a + 255 * (255 - a) + 127) / 255);
    }
    out += line;
  }
  return out;
}

// A name beside the target that no other write uses at the same time (this process's id and a
// count), so that two exports to one path never write into each other's temporary file.
std::string TempSuffix() {
  // Atomic, so threads writing at once still draw distinct numbers.
  static std::atomic<unsigned> serial{0};
#if defined(_WIN32)
  unsigned long pid = ::GetCurrentProcessId();
#else
  unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
  return "." + std::to_string(pid) + "-" + std::to_string(serial++) + ".part";
}

bool WriteFileAtomically(const wchar_t* path, const std::string& data) {
  std::string suffix = TempSuffix();
#if defined(_WIN32)
  // The suffix holds only ASCII, so widening it char by char is exact.
  std::wstring temp = std::wstring(path) + std::wstring(suffix.begin(), suffix.end());
  FILE* f = _wfopen(temp.c_str(), L"wb");
#else
  std::string target = WideToUtf8(path);
  std::string temp = target + suffix;
  FILE* f = std::fopen(temp.c_str(), "wb");
#endif
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose can fail while flushing buffered data, so its result counts as much as the write's.
  ok = std::fclose(f) == 0 && ok;
#if defined(_WIN32)
  // On any failure the temporary file is deleted, so no ".part" file is left beside the target.
  if (ok) ok = ::MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) ::DeleteFileW(temp.c_str());
#else
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
#endif
  return ok;
}

bool EndsWith(const std::wstring& text, const wchar_t* suffix) {
  // The suffix must be given in small letters; only the text's ASCII capitals are folded, so
  // "X.PNG" matches ".png".
  size_t n = std::wcslen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = text[text.size() - n + i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

// Reads a picture whose pixels are four premultiplied bytes with alpha last, and returns a new
// bitmap the caller owns: RGB when every pixel is fully opaque, else ARGB; null when loading or
// allocation fails.
CFX_Bitmap* LoadBitmapFile(const wchar_t* path) {
  Bitmap* picture = LoadImageFile(path);
  if (!picture) return nullptr;
  int w = picture->GetWidth(), h = picture->GetHeight();
  bool opaque = true;
  // The scan stops at the first pixel that is not fully opaque.
  for (int y = 0; y < h && opaque; ++y) {
    const uint8_t* p = picture->Data() + static_cast<size_t>(y) * picture->Pitch();
    for (int x = 0; x < w; ++x)
      if (p[x * 4 + 3] != 255) {
        opaque = false;
        break;
      }
  }
  std::unique_ptr<CFX_Bitmap> out(new CFX_Bitmap);
  if (!out->Create(w, h, opaque ? FXDIB_Rgb : FXDIB_Argb)) {
    picture->Release();
    return nullptr;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = picture->Data() + static_cast<size_t>(y) * picture->Pitch();
    uint8_t* d = out->GetWritableScanline(y);
    for (int x = 0; x < w; ++x, p += 4) {
      int a = p[3];
      for (int c = 0; c < 3; ++c) {
        // Undoes premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128;
        // a fully transparent pixel becomes black, and the clamp catches channels above their
        // alpha.
        int v = a ? (p[c] * 255 + a / 2) / a : 0;  // straight colour from premultiplied
        d[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
      if (!opaque) d[3] = static_cast<uint8_t>(a);
      d += opaque ? 3 : 4;
    }
  }
  // The loaded picture is released on both the failure and the success path.
  picture->Release();
  return out.release();
}

CFX_Bitmap* ImageToBitmap(CPDF_Image* image) {
  if (!image || !image->GetStream()) return nullptr;
  CPDF_BitmapSource* mask = nullptr;
  std::unique_ptr<CPDF_BitmapSource> source(image->LoadBitmapSource(&mask));
  // The mask is owned here, so it is freed on every return.
  std::unique_ptr<CPDF_BitmapSource> maskHolder(mask);
  if (!source) return nullptr;
  std::unique_ptr<CFX_Bitmap> out(source->CloneConvert(FXDIB_Argb));
  if (!out) return nullptr;
  int w = out->GetWidth(), h = out->GetHeight();
  if (mask) {
    // A mask of the image's size is only converted to 8-bit; any other size is stretched to the
    // image's.
    std::unique_ptr<CFX_Bitmap> scaled(mask->GetWidth() == w && mask->GetHeight() == h
                                           ? mask->CloneConvert(FXDIB_8bppMask)
                                           : mask->StretchTo(w, h));
    // A stretch may not yield 8 bits per pixel, so its result is converted once more.
    std::unique_ptr<CFX_Bitmap> gray(scaled && scaled->GetBPP() != 8 ? scaled->CloneConvert(FXDIB_8bppMask) : nullptr);
    CFX_Bitmap* m = gray ? gray.get() : scaled.get();
    // Without an 8-bit mask the alpha stays as the ARGB conversion produced it.
    if (m && m->GetBPP() == 8) {
      for (int y = 0; y < h; ++y) {
        const uint8_t* s = m->GetScanline(y);
        uint8_t* d = out->GetWritableScanline(y);
        for (int x = 0; x < w; ++x) d[x * 4 + 3] = s[x];
      }
    }
  }
  return out.release();
}

// Returns a premultiplied bitmap of width by height from a 3- or 4-byte-per-pixel bitmap,
// stretching when the sizes differ; null on bad input or failure.
IQndCore_Bitmap* BitmapFromArgb(const CFX_Bitmap* bitmap, int width, int height) {
  if (!bitmap || width < 1 || height < 1) return nullptr;
  int w = bitmap->GetWidth(), h = bitmap->GetHeight(), bpp = bitmap->GetBPP() / 8;
  if (bpp != 3 && bpp != 4) return nullptr;
  Bitmap* out = Bitmap::Create(Bitmap::kArgbPremul, w, h);
  if (!out) return nullptr;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bitmap->GetScanline(y);
    uint8_t* d = out->Data() + static_cast<size_t>(y) * out->Pitch();
    for (int x = 0; x < w; ++x, s += bpp, d += 4) {
      int a = bpp == 4 ? s[3] : 255;
      // Premultiplies with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + 127) / 255);
      d[3] = static_cast<uint8_t>(a);
    }
  }
  if ((w != width || h != height) && !out->Stretch(width, height)) {
    out->Release();
    return nullptr;
  }
  return out;
}

bool SaveBitmapFile(const CFX_Bitmap* bitmap, const wchar_t* path) {
  if (!bitmap || !path || !EnsurePdfCore()) return false;
  std::wstring name(path);
  std::string data;
  CFX_CodecRegistry* codecs = GetCodecs();
  // Anything not ending in ".png" or ".bmp" is written as JPEG, at quality 90.
  if (EndsWith(name, L".png")) {
    CFX_PngCodec* png = codecs ? codecs->GetPngModule() : nullptr;
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    if (!png || !png->EncodeToMemory(bitmap, &buffer, &size, 0, nullptr) || !buffer) return false;
    data.assign(reinterpret_cast<const char*>(buffer), size);
    FX_Free(buffer);
  } else if (EndsWith(name, L".bmp")) {
    data = EncodeBmp(bitmap);
  } else {
    CFX_JpegCodec* jpeg = codecs ? codecs->GetJpegModule() : nullptr;
    // JPEG has no alpha, so the bitmap is converted to RGB first.
    std::unique_ptr<CFX_Bitmap> rgb(bitmap->CloneConvert(FXDIB_Rgb));
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    if (!jpeg || !rgb || !jpeg->Encode(rgb.get(), &buffer, &size, 90, nullptr, 0, nullptr) || !buffer) return false;
    data.assign(reinterpret_cast<const char*>(buffer), size);
    FX_Free(buffer);
  }
  // No bytes to write counts as failure, and the target is only replaced once all data is on disk.
  return !data.empty() && WriteFileAtomically(path, data);
}

// Layout: 4-byte little-endian width, 4-byte height, then a zlib stream of w * h * 4 bytes
// compressed at level 6.
bool PackPixels(const CFX_Bitmap* bitmap, std::string& out) {
  std::unique_ptr<CFX_Bitmap> argb(bitmap->CloneConvert(FXDIB_Argb));
  if (!argb) return false;
  int w = argb->GetWidth(), h = argb->GetHeight();
  std::string raw;
  raw.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = argb->GetScanline(y);
    for (int x = 0; x < w; ++x, p += 4) {
      // Each pixel's first and third bytes change places; UnpackPixels swaps them back.
      raw += static_cast<char>(p[2]);
      raw += static_cast<char>(p[1]);
      raw += static_cast<char>(p[0]);
      raw += static_cast<char>(p[3]);
    }
  }
  // compressBound gives the worst-case size; the buffer is cut to the real size after compressing.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(size);
  out.clear();
  PutLe(out, static_cast<uint32_t>(w), 4);
  PutLe(out, static_cast<uint32_t>(h), 4);
  out += packed;
  return true;
}

CFX_Bitmap* UnpackPixels(const std::string& packed, size_t maxPixels) {
  if (packed.size() < 8) return nullptr;
  uint32_t w = GetLe(packed, 0), h = GetLe(packed, 4);
  // Size limits are checked before allocating, so a forged header cannot make this ask for more
  // than maxPixels pixels.
  if (w == 0 || h == 0 || w > 32767 || h > 32767 || static_cast<uint64_t>(w) * h > maxPixels) return nullptr;
  std::string raw(static_cast<size_t>(w) * h * 4, '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  // The stream must fill the buffer exactly; a short one is rejected.
  if (uncompress(reinterpret_cast<Bytef*>(&raw[0]), &size, reinterpret_cast<const Bytef*>(packed.data() + 8),
                 static_cast<uLong>(packed.size() - 8)) != Z_OK ||
      size != raw.size())
    return nullptr;
  // A picture without transparency needs no mask.
  bool opaque = true;
  for (size_t i = 3; i < raw.size() && opaque; i += 4) opaque = static_cast<unsigned char>(raw[i]) == 255;
  std::unique_ptr<CFX_Bitmap> out(new CFX_Bitmap);
  if (!out->Create(static_cast<int>(w), static_cast<int>(h), opaque ? FXDIB_Rgb : FXDIB_Argb)) return nullptr;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(raw.data());
  int step = opaque ? 3 : 4;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* d = out->GetWritableScanline(static_cast<int>(y));
    for (uint32_t x = 0; x < w; ++x, s += 4, d += step) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (!opaque) d[3] = s[3];
    }
  }
  return out.release();
}

// Three bytes become four digits; a short last group is padded with '=': "M" gives "TQ==".
std::string Base64Encode(const std::string& data) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= static_cast<unsigned char>(data[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// Stops at the first '=' and fails on any other character outside the alphabet, line breaks
// included; leftover bits fewer than 8 at the end are dropped.
bool Base64Decode(const std::string& text, std::string& out) {
  out.clear();
  uint32_t v = 0;
  int bits = 0;
  for (char c : text) {
    int d;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    else if (c >= '0' && c <= '9') d = c - '0' + 52;
    else if (c == '+') d = 62;
    else if (c == '/') d = 63;
    else if (c == '=') break;
    else return false;
    // Only the low bits of v are read, so higher bits shifting out of it do not matter.
    v = (v << 6) | static_cast<uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace qndcore

#include "render/QndJpegFile.h"

#include <cstring>

#include "render/QndBitmap.h"

namespace qndcore {

namespace {

uint32_t Big16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// The EXIF orientation in an APP1 segment's payload; 1 (upright) when the segment holds none.
int ExifOrientation(const unsigned char* p, size_t size) {
  if (size < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return 1;
  const unsigned char* tiff = p + 6;
  size_t length = size - 6;
  bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? static_cast<uint32_t>(tiff[at + 1]) << 8 | tiff[at] : Big16(tiff + at);
  };
  auto u32 = [&](size_t at) -> uint32_t {
    return little ? u16(at + 2) << 16 | u16(at) : u16(at) << 16 | u16(at + 2);
  };
  size_t ifd = u32(4);
  if (ifd > length || length - ifd < 2) return 1;
  size_t entries = u16(ifd);
  for (size_t i = 0; i < entries; ++i) {
    size_t at = ifd + 2 + i * 12;
    if (at > length || length - at < 12) break;
    // Orientation: one SHORT, held in the entry itself.
    if (u16(at) == 0x0112 && u16(at + 2) == 3 && u32(at + 4) == 1) return static_cast<int>(u16(at + 8));
  }
  return 1;
}

}  // namespace

bool ReadJpegFacts(const std::string& data, JpegFile* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  bool frame = false, adobe = false;
  out->orientation = 1;
  size_t at = 2;
  for (;;) {
    // A marker: 0xFF, any fill bytes 0xFF, its code.
    if (at >= size || p[at] != 0xFF) return false;
    while (at < size && p[at] == 0xFF) ++at;
    if (at >= size) return false;
    unsigned char code = p[at++];
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // markers without a segment
    if (code == 0xD9) return false;  // the image ended before its first scan
    if (at + 2 > size) return false;
    size_t length = Big16(p + at);
    if (length < 2 || length > size - at) return false;
    const unsigned char* body = p + at + 2;
    const size_t bodySize = length - 2;
    if (code == 0xDA) break;  // the first scan: the header is complete
    switch (code) {
      case 0xC0:  // baseline
      case 0xC1:  // extended sequential, Huffman
      case 0xC2:  // progressive, Huffman
        if (frame || bodySize < 6) return false;
        out->width = static_cast<int>(Big16(body + 3));
        out->height = static_cast<int>(Big16(body + 1));
        out->components = body[5];
        if (body[0] != 8 || out->width == 0 || out->height == 0) return false;
        if (out->components != 1 && out->components != 3 && out->components != 4) return false;
        if (bodySize < 6 + 3 * static_cast<size_t>(out->components)) return false;
        frame = true;
        break;
      case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9: case 0xCA: case 0xCB:
      case 0xCD: case 0xCE: case 0xCF:
        return false;  // lossless, hierarchical or arithmetic coding
      case 0xE1:
        // The first EXIF segment that turns the picture; values beyond 1 to 8 name no orientation.
        if (out->orientation == 1) {
          int orientation = ExifOrientation(body, bodySize);
          if (orientation >= 2 && orientation <= 8) out->orientation = orientation;
        }
        break;
      case 0xEE:
        adobe = adobe || (bodySize >= 5 && std::memcmp(body, "Adobe", 5) == 0);
        break;
      default:
        break;
    }
    at += length;
  }
  if (!frame) return false;
  out->invertedCmyk = adobe && out->components == 4;
  return true;
}

bool LoadPassThroughJpeg(const wchar_t* path, JpegFile* out) {
  out->orientation = 1;
  std::string data = ReadImageFileBytes(path);
  if (!ReadJpegFacts(data, out)) return false;
  out->data.swap(data);
  return true;
}

}  // namespace qndcore

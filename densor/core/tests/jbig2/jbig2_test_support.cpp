/*
 * Loads reference bitmaps from BMP, PBM and raw decoder buffers into the packed Page form, splits
 * JBIG2 files into segments, and runs the shared codec through its one-shot and progressive
 * entries. Every Page built here passes through ClearPadding, so byte-wise equality and
 * CountDifferences see only real pixels. Segment parsing rests on ReadHeader, which
 * ParseFileSegments drives in sequential or random-access order and FileToEmbedded then sorts into
 * global and page streams. The decode helpers share one codec object and turn its output back into
 * a Page through PageFromBuffer, giving an empty Page on failure.
 */
#include "jbig2_test_support.h"

#include <stdint.h>
#include <string.h>

#include "fxcrt/fx_memory.h"
#include "test_paths.h"

namespace jbig2test {

namespace {

// Little-endian read for BMP header fields; the top byte is cast to uint32_t before the shift by
// 24 so the shift stays in unsigned range.
uint32_t Le32(const std::string& s, size_t at) {
  return (uint8_t)s[at] | (uint8_t)s[at + 1] << 8 | (uint8_t)s[at + 2] << 16 |
         (uint32_t)(uint8_t)s[at + 3] << 24;
}
// Big-endian read, used for segment header fields and for page-information width and height.
uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t)(uint8_t)s[at] << 24 | (uint8_t)s[at + 1] << 16 | (uint8_t)s[at + 2] << 8 |
         (uint8_t)s[at + 3];
}

// Zeros the bits after the last pixel in each row's final byte, which keeps Page's rule that
// padding is clear. Example: width 13 leaves 5 pixels in the last byte, so mask = 0xFF << 3 =
// 0xF8.
void ClearPadding(Page* page) {
  if (page->width % 8 == 0) return;
  uint8_t mask = (uint8_t)(0xFF << (8 - page->width % 8));
  for (int y = 0; y < page->height; ++y) page->bits[(size_t)y * page->Stride() + page->Stride() - 1] &= mask;
}

// Reads one segment header at `at`; false when the bytes end first.
bool ReadHeader(const std::string& s, size_t* at, SegmentSpan* seg, uint32_t* dataLength) {
  // Works on a local position so *at only advances once a whole header has been read.
  size_t p = *at;
  if (p + 6 > s.size()) return false;
  seg->number = Be32(s, p);
  uint8_t flags = (uint8_t)s[p + 4];
  seg->type = flags & 0x3F;
  p += 5;
  // The top three bits hold the referred-to count; 7 marks the long form, a 29-bit count in four
  // bytes followed by (count + 8) / 8 bytes of retention bits, so count 9 adds 2 bytes. In the
  // short form the retention bits share this byte.
  uint32_t count = (uint8_t)s[p] >> 5;
  if (count == 7) {
    if (p + 4 > s.size()) return false;
    count = Be32(s, p) & 0x1FFFFFFF;
    p += 4 + (count + 8) / 8;
  } else {
    p += 1;
  }
  // Referred-to numbers are 1, 2 or 4 bytes wide depending on this segment's own number: segment
  // 300 gives 2 bytes each.
  size_t numberSize = seg->number > 65536 ? 4 : seg->number > 256 ? 2 : 1;
  p += count * numberSize;
  // Flag bit 0x40 selects a 4-byte page association instead of 1 byte.
  if (flags & 0x40) {
    if (p + 4 > s.size()) return false;
    seg->page = Be32(s, p);
    p += 4;
  } else {
    if (p + 1 > s.size()) return false;
    seg->page = (uint8_t)s[p];
    p += 1;
  }
  if (p + 4 > s.size()) return false;
  *dataLength = Be32(s, p);
  p += 4;
  // The raw header bytes are kept so FileToEmbedded can reassemble segments byte for byte.
  seg->header = s.substr(*at, p - *at);
  *at = p;
  return true;
}

// One codec, created on the first call and kept for the whole run, serves every decode helper.
CFX_Jbig2Codec* Codec() {
  static CFX_Jbig2Codec* codec = new CFX_Jbig2Codec;
  return codec;
}

}  // namespace

std::string FixtureBytes(const std::string& name) {
  return tolmark::test::ReadFile(tolmark::test::SourcePath("densor/core/tests/jbig2/data/" + name));
}

std::string GeneratedBytes(const std::string& name) {
  return tolmark::test::ReadFile(tolmark::test::DataPath("densor_jbig2", name));
}

Page PageFromBmp(const std::string& b) {
  Page page;
  // Needs the 54 header bytes plus two 4-byte palette entries; shorter input or a missing BM
  // signature gives an empty Page.
  if (b.size() < 62 || b[0] != 'B' || b[1] != 'M') return page;
  uint32_t offset = Le32(b, 10);
  int32_t width = (int32_t)Le32(b, 18);
  int32_t height = (int32_t)Le32(b, 22);
  // A positive height means rows are stored bottom-up, so page row y is read from file row height
  // - 1 - y.
  bool bottomUp = height > 0;
  if (height < 0) height = -height;
  // Palette entry 0 black means the file stores 1 for white.
  bool invert = (uint8_t)b[54] == 0 && (uint8_t)b[55] == 0 && (uint8_t)b[56] == 0;
  // BMP rows are padded to 4 bytes: width 13 gives (13 + 31) / 32 * 4 = 4 bytes, of which only
  // Stride() = 2 are copied.
  size_t rowBytes = ((size_t)width + 31) / 32 * 4;
  if (offset + rowBytes * height > b.size()) return page;
  page.width = width;
  page.height = height;
  page.bits.assign((size_t)page.Stride() * height, 0);
  for (int y = 0; y < height; ++y) {
    size_t src = offset + rowBytes * (bottomUp ? height - 1 - y : y);
    for (int i = 0; i < page.Stride(); ++i) {
      uint8_t v = (uint8_t)b[src + i];
      page.bits[(size_t)y * page.Stride() + i] = invert ? (uint8_t)~v : v;
    }
  }
  // Needed because inversion turns padding bits to 1, and the file's own padding bits need not be
  // zero.
  ClearPadding(&page);
  return page;
}

Page PageFromPbm(const std::string& b) {
  Page page;
  if (b.size() < 3 || b[0] != 'P' || b[1] != '4') return page;
  size_t p = 2;
  int values[2];
  for (int& v : values) {
    // Skips whitespace and '#' comments to the end of their line before each of the two numbers; a
    // missing number reads as 0.
    while (p < b.size() && (isspace((unsigned char)b[p]) || b[p] == '#')) {
      if (b[p] == '#')
        while (p < b.size() && b[p] != '\n') ++p;
      else
        ++p;
    }
    v = 0;
    while (p < b.size() && isdigit((unsigned char)b[p])) v = v * 10 + (b[p++] - '0');
  }
  ++p;  // the single whitespace before the raster
  page.width = values[0];
  page.height = values[1];
  // P4 rows are packed to whole bytes with 1 for black, as in Page, so the raster is copied
  // directly; too few bytes give an empty Page.
  size_t bytes = (size_t)page.Stride() * page.height;
  if (p + bytes > b.size()) return Page();
  page.bits.assign(b.begin() + p, b.begin() + p + bytes);
  ClearPadding(&page);
  return page;
}

// Copies Stride() bytes from each source row, rows spaced pitch apart, so pitch must be at least
// (width + 7) / 8.
Page PageFromBuffer(int width, int height, int pitch, const uint8_t* buffer, bool invert) {
  Page page;
  if (!buffer || width <= 0 || height <= 0) return page;
  page.width = width;
  page.height = height;
  page.bits.assign((size_t)page.Stride() * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < page.Stride(); ++i) {
      uint8_t v = buffer[(size_t)y * pitch + i];
      page.bits[(size_t)y * page.Stride() + i] = invert ? (uint8_t)~v : v;
    }
  }
  ClearPadding(&page);
  return page;
}

int64_t CountDifferences(const Page& a, const Page& b) {
  // A failed decode returns an empty Page, which therefore never counts as equal to a real page.
  if (a.width != b.width || a.height != b.height) return INT32_MAX;
  int64_t n = 0;
  // XOR marks the differing pixels of each byte and popcount counts them; cleared padding keeps
  // bits past the width from counting.
  for (size_t i = 0; i < a.bits.size(); ++i) n += __builtin_popcount(a.bits[i] ^ b.bits[i]);
  return n;
}

std::vector<SegmentSpan> ParseFileSegments(const std::string& file) {
  std::vector<SegmentSpan> segments;
  // Byte 8 holds the file flags after the 8-byte signature: bit 0 set means sequential, and bit 1
  // clear means a 4-byte page count follows.
  if (file.size() < 9) return segments;
  uint8_t flags = (uint8_t)file[8];
  size_t at = 9 + ((flags & 2) ? 0 : 4);
  bool sequential = flags & 1;
  std::vector<uint32_t> lengths;
  while (at < file.size()) {
    SegmentSpan seg;
    uint32_t length;
    if (!ReadHeader(file, &at, &seg, &length)) break;
    // In sequential files each header is followed by its data; in random-access files all headers
    // come first and the data follow in the same order.
    if (sequential) {
      seg.data = file.substr(at, length);
      at += length;
    }
    lengths.push_back(length);
    bool eof = seg.type == 51;
    segments.push_back(seg);
    // Stops at the end-of-file segment (type 51), since in random-access files the data area
    // starts right after its header.
    if (eof) break;
  }
  if (!sequential) {
    for (size_t i = 0; i < segments.size(); ++i) {
      segments[i].data = file.substr(at, lengths[i]);
      at += lengths[i];
    }
  }
  return segments;
}

// For streams with no file header, such as those built with Segment; reads until the bytes run
// out, with no end-of-file segment needed.
std::vector<SegmentSpan> ParseSequentialSegments(const std::string& stream) {
  std::vector<SegmentSpan> segments;
  size_t at = 0;
  while (at < stream.size()) {
    SegmentSpan seg;
    uint32_t length;
    if (!ReadHeader(stream, &at, &seg, &length)) break;
    seg.data = stream.substr(at, length);
    at += length;
    segments.push_back(seg);
  }
  return segments;
}

Embedded FileToEmbedded(const std::string& file) {
  Embedded e;
  for (const SegmentSpan& seg : ParseFileSegments(file)) {
    if (seg.type == 51) continue;
    // Page-information data start with big-endian width and height; a later page-information
    // segment overrides an earlier one.
    if (seg.type == 48 && seg.data.size() >= 8) {
      e.width = (int)Be32(seg.data, 0);
      e.height = (int)Be32(seg.data, 4);
    }
    // Dictionaries and tables go to the global stream, as PDF producers share them between pages.
    bool global = seg.page == 0 || seg.type == 0 || seg.type == 16 || seg.type == 53;
    (global ? e.globals : e.page) += seg.header + seg.data;
  }
  return e;
}

Page DecodeEmbedded(const std::string& globals, const std::string& page, int width, int height) {
  // Rows are rounded up to 4 bytes: width 333 gives (333 + 31) / 32 * 4 = 44.
  int pitch = (width + 31) / 32 * 4;
  std::vector<uint8_t> dest((size_t)pitch * height);
  int ok = Codec()->Decode(width, height, (const uint8_t*)page.data(), (uint32_t)page.size(),
                           (const uint8_t*)globals.data(), (uint32_t)globals.size(), dest.data(),
                           pitch);
  return ok ? PageFromBuffer(width, height, pitch, dest.data(), true) : Page();
}

Page DecodeEmbeddedProgressive(const std::string& globals, const std::string& page, int width,
                               int height, IFX_PauseQuery* pause, int* status, int* rounds) {
  int pitch = (width + 31) / 32 * 4;
  std::vector<uint8_t> dest((size_t)pitch * height);
  CFX_Jbig2ProgressiveState* state = Codec()->CreateContext();
  int rc = Codec()->StartDecode(state, width, height, (const uint8_t*)page.data(),
                                (uint32_t)page.size(), (const uint8_t*)globals.data(),
                                (uint32_t)globals.size(), dest.data(), pitch, pause);
  int n = 0;
  // Capped at 1000000 rounds so a decoder that keeps asking to continue still ends the test;
  // rounds counts ContinueDecode calls only, not StartDecode.
  while (rc == FXCODEC_JBIG2_TOBECONTINUE && n < 1000000) {
    ++n;
    rc = Codec()->ContinueDecode(state, pause);
  }
  Codec()->DestroyContext(state);
  if (status) *status = rc;
  if (rounds) *rounds = n;
  // Hitting the cap leaves *status at TOBECONTINUE and returns an empty Page.
  return rc == FXCODEC_JBIG2_FINISHED ? PageFromBuffer(width, height, pitch, dest.data(), true)
                                      : Page();
}

Page DecodeFile(const std::string& file) {
  int width = 0, height = 0, pitch = 0;
  uint8_t* buffer = nullptr;
  // LoadFileData hands back an allocated buffer, copied without inversion and then released with
  // FX_Free.
  if (!Codec()->LoadFileData((const uint8_t*)file.data(), (uint32_t)file.size(), &width, &height,
                             &pitch, &buffer))
    return Page();
  Page page = PageFromBuffer(width, height, pitch, buffer, false);
  FX_Free(buffer);
  return page;
}

Page DecodeFileProgressive(const std::string& file, IFX_PauseQuery* pause, int* status,
                           int* rounds) {
  int width = 0, height = 0, pitch = 0;
  uint8_t* buffer = nullptr;
  CFX_Jbig2ProgressiveState* state = Codec()->CreateContext();
  int rc = Codec()->StartLoadFileData(state, (const uint8_t*)file.data(), (uint32_t)file.size(),
                                      &width, &height, &pitch, &buffer, pause);
  int n = 0;
  while (rc == FXCODEC_JBIG2_TOBECONTINUE && n < 1000000) {
    ++n;
    rc = Codec()->ContinueDecode(state, pause);
  }
  Codec()->DestroyContext(state);
  if (status) *status = rc;
  if (rounds) *rounds = n;
  Page page;
  if (rc == FXCODEC_JBIG2_FINISHED) page = PageFromBuffer(width, height, pitch, buffer, false);
  // Released whether or not decoding finished.
  FX_Free(buffer);
  return page;
}

}  // namespace jbig2test

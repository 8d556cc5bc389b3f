/*
 * Implements the 1-bit image type: allocation with size limits, pixel and row access, growth,
 * cropping and bit-level composition. Composition clips the source rectangle against both images,
 * and then a template per operator walks the clipped rows. Each destination byte is built from up
 * to two source bytes shifted into place. The edge bytes of a row are merged through masks, so
 * pixels outside the range stay untouched. Owning images free their block through the allocator;
 * images over a caller's buffer, or whose data was detached, leave it alone.
 */
#include "fxcodec/jbig2/jbig2_bitmap.h"

#include <string.h>

namespace {

// Composition offsets beyond ±0x100000 are refused, so the pixel and byte positions derived from
// them stay small.
constexpr int kMaxComposeOffset = 0x100000;

// The 8 source bits that land on destination byte `byte` when source pixel 0 sits at
// destination pixel `x`; bytes outside the source row read as 0.
inline uint8_t SourceByte(const uint8_t* row, int rowBytes, int byte, int x) {
  // bit is the source pixel that lands on the first pixel of this destination byte. Example: byte
  // 0 with x = 3 gives bit −3, so i = −1 and r = 5. hi is then 0 and the result is row[0] >> 3,
  // which puts three white pixels first.
  int bit = byte * 8 - x;
  int i = bit >> 3;  // floor, also for negative positions
  int r = bit & 7;
  // The unsigned compare rejects negative indexes as well as indexes past the row.
  unsigned hi = (unsigned)i < (unsigned)rowBytes ? row[i] : 0;
  if (r == 0) return (uint8_t)hi;
  unsigned lo = (unsigned)(i + 1) < (unsigned)rowBytes ? row[i + 1] : 0;
  return (uint8_t)(((hi << 8 | lo) << r) >> 8);
}

template <int OP>
inline uint8_t Combine(uint8_t d, uint8_t s) {
  switch (OP) {
    case JBIG2_COMPOSE_OR: return d | s;
    case JBIG2_COMPOSE_AND: return d & s;
    case JBIG2_COMPOSE_XOR: return d ^ s;
    case JBIG2_COMPOSE_XNOR: return ~(d ^ s);
    // REPLACE, and any other value, takes the source byte.
    default: return s;
  }
}

// Combines destination pixels [x0, x1) of one row with the source row placed at x.
template <int OP>
void ComposeRow(uint8_t* dst, const uint8_t* src, int srcBytes, int x, int x0, int x1) {
  // firstMask keeps the pixels from x0 on, and lastMask keeps the pixels up to x1−1. Example: x0 =
  // 3 and x1 = 13 give bytes 0 and 1 with masks 0x1F and 0xF8.
  int first = x0 >> 3;
  int last = (x1 - 1) >> 3;
  uint8_t firstMask = (uint8_t)(0xFF >> (x0 & 7));
  uint8_t lastMask = (uint8_t)(0xFF << (7 - ((x1 - 1) & 7)));
  if (first == last) {
    uint8_t m = firstMask & lastMask;
    uint8_t v = Combine<OP>(dst[first], SourceByte(src, srcBytes, first, x));
    dst[first] = (uint8_t)((dst[first] & ~m) | (v & m));
    return;
  }
  uint8_t v = Combine<OP>(dst[first], SourceByte(src, srcBytes, first, x));
  dst[first] = (uint8_t)((dst[first] & ~firstMask) | (v & firstMask));
  // shift is how far the source is offset within a byte. When it is 0, destination byte b maps to
  // source byte b − x/8.
  int shift = (-x) & 7;
  if (shift == 0) {
    // Byte-aligned source: the interior bytes map one to one.
    int offset = (-x) >> 3;
    for (int b = first + 1; b < last; ++b) dst[b] = Combine<OP>(dst[b], src[b + offset]);
  } else {
    for (int b = first + 1; b < last; ++b) {
      int i = (b * 8 - x) >> 3;
      // Interior bytes always have both source bytes inside the row: they lie within [x0, x1).
      unsigned w = (unsigned)src[i] << 8 | ((unsigned)(i + 1) < (unsigned)srcBytes ? src[i + 1] : 0);
      dst[b] = Combine<OP>(dst[b], (uint8_t)((w << shift) >> 8));
    }
  }
  v = Combine<OP>(dst[last], SourceByte(src, srcBytes, last, x));
  dst[last] = (uint8_t)((dst[last] & ~lastMask) | (v & lastMask));
}

template <int OP>
void ComposeRows(const CFX_Jbig2Bitmap* src, const CFX_Jbig2Bitmap* dst, int x, int y, int sx0,
                 int sx1, int sy0, int sy1) {
  int srcBytes = src->LineBytes();
  for (int sy = sy0; sy < sy1; ++sy)
    ComposeRow<OP>(dst->GetLine(sy + y), src->GetLine(sy), srcBytes, x, sx0 + x, sx1 + x);
}

}  // namespace

bool CFX_Jbig2Bitmap::SizeAllowed(int width, int height) {
  // Capping the width keeps width+31 in StrideFor from overflowing. Since height·stride must stay
  // below kMaxBytes, the allocation size fits in 32 bits.
  if (width <= 0 || height <= 0 || width > 0x7fffffe0) return false;
  int stride = StrideFor(width);
  return height < kMaxBytes / stride;
}

CFX_Jbig2Bitmap::CFX_Jbig2Bitmap(CFX_Jbig2Allocator* allocator, int width, int height)
    : CFX_Jbig2Object(allocator),
      m_nWidth(width),
      m_nHeight(height),
      m_nStride(0),
      m_pData(nullptr),
      m_bOwnsData(false) {
  // The width is checked before StrideFor runs, for the same overflow reason. The stride is still
  // recorded when the height is refused, but the image gets no data.
  if (width <= 0 || height <= 0 || width > 0x7fffffe0) return;
  m_nStride = StrideFor(width);
  if (!SizeAllowed(width, height)) return;
  // The block is left uncleared. Callers that need white pixels call Fill.
  m_pData = static_cast<uint8_t*>(allocator->AllocArray((uint32_t)height, (uint32_t)m_nStride));
  m_bOwnsData = m_pData != nullptr;
}

CFX_Jbig2Bitmap::CFX_Jbig2Bitmap(CFX_Jbig2Allocator* allocator, int width, int height, int stride,
                                 uint8_t* buffer)
    : CFX_Jbig2Object(allocator),
      m_nWidth(width),
      m_nHeight(height),
      m_nStride(stride),
      m_pData(buffer),
      m_bOwnsData(false) {}

CFX_Jbig2Bitmap::CFX_Jbig2Bitmap(CFX_Jbig2Allocator* allocator, const CFX_Jbig2Bitmap& other)
    : CFX_Jbig2Object(allocator),
      m_nWidth(other.m_nWidth),
      m_nHeight(other.m_nHeight),
      m_nStride(other.m_nStride),
      m_pData(nullptr),
      m_bOwnsData(false) {
  if (!other.m_pData) return;
  // Keeps the other image's stride as is, including the caller's pitch when the other image wraps
  // a caller's buffer.
  m_pData = static_cast<uint8_t*>(allocator->AllocArray((uint32_t)m_nHeight, (uint32_t)m_nStride));
  if (!m_pData) return;
  m_bOwnsData = true;
  memcpy(m_pData, other.m_pData, (size_t)m_nHeight * m_nStride);
}

CFX_Jbig2Bitmap::~CFX_Jbig2Bitmap() {
  if (m_bOwnsData) m_pAllocator->Free(m_pData);
}

// Returns 0 and writes nothing when there is no data or the pixel is outside the image.
int CFX_Jbig2Bitmap::SetPixel(int x, int y, int value) {
  if (!m_pData || x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight) return 0;
  uint8_t& byte = m_pData[(ptrdiff_t)y * m_nStride + (x >> 3)];
  uint8_t mask = (uint8_t)(0x80 >> (x & 7));
  byte = value ? (byte | mask) : (byte & ~mask);
  return 1;
}

void CFX_Jbig2Bitmap::Fill(int value) {
  if (m_pData) memset(m_pData, value ? 0xFF : 0, (size_t)m_nHeight * m_nStride);
}

void CFX_Jbig2Bitmap::CopyLine(int to, int from) {
  if (!m_pData || to < 0 || to >= m_nHeight) return;
  // A source row outside the image reads as white, so the destination row is cleared.
  if (from < 0 || from >= m_nHeight)
    memset(GetLine(to), 0, m_nStride);
  else
    memcpy(GetLine(to), GetLine(from), m_nStride);
}

bool CFX_Jbig2Bitmap::Expand(int newHeight, int value) {
  if (newHeight == m_nHeight) return true;
  // A caller's buffer is never reallocated. Images without data may grow, which is how a page of
  // unknown height starts out.
  if ((m_pData && !m_bOwnsData) || !SizeAllowed(m_nWidth, newHeight)) return false;
  uint32_t stride = (uint32_t)StrideFor(m_nWidth);
  // With m_nHeight at 0, every new row below is filled with the value.
  if (!m_pData) m_nHeight = 0;  // an empty page image of unknown height starts here
  uint8_t* data =
      static_cast<uint8_t*>(m_pAllocator->Realloc(m_pData, (uint32_t)newHeight * stride));
  if (!data) return false;
  // Only rows added when growing are filled. A shrink just truncates.
  if (newHeight > m_nHeight)
    memset(data + (size_t)m_nHeight * stride, value ? 0xFF : 0,
           (size_t)(newHeight - m_nHeight) * stride);
  m_pData = data;
  m_bOwnsData = true;
  m_nStride = (int)stride;
  m_nHeight = newHeight;
  return true;
}

CFX_Jbig2Bitmap* CFX_Jbig2Bitmap::SubImage(int x, int y, int width, int height) const {
  if (width <= 0 || height <= 0) return nullptr;
  CFX_Jbig2Bitmap* image = New<CFX_Jbig2Bitmap>(m_pAllocator, width, height);
  if (!image) return nullptr;
  // An image whose allocation was refused is returned as is, so callers check HasData.
  if (!image->m_pData) return image;
  // A rectangle outside this image, or a source without data, yields an all-white image.
  if (!m_pData || x < 0 || y < 0 || x > m_nWidth - width || y > m_nHeight - height) {
    image->Fill(0);
    return image;
  }
  int srcBytes = LineBytes();
  int dstBytes = image->LineBytes();
  int shift = x & 7;
  for (int row = 0; row < height; ++row) {
    const uint8_t* s = GetLine(y + row) + (x >> 3);
    // avail counts the source bytes from the first one read up to the end of the pixel bytes.
    // Bytes past it read as 0. Example: x = 10 reads from byte 1 with shift 2.
    int avail = srcBytes - (x >> 3);
    uint8_t* d = image->GetLine(row);
    for (int b = 0; b < dstBytes; ++b) {
      unsigned hi = b < avail ? s[b] : 0;
      unsigned lo = b + 1 < avail ? s[b + 1] : 0;
      d[b] = (uint8_t)(((hi << 8 | lo) << shift) >> 8);
    }
    // Clear the bits past the width and the padding, which the decoders read as white.
    if (width & 7) d[dstBytes - 1] &= (uint8_t)(0xFF << (8 - (width & 7)));
    memset(d + dstBytes, 0, image->m_nStride - dstBytes);
  }
  return image;
}

int CFX_Jbig2Bitmap::ComposeFrom(int x, int y, const CFX_Jbig2Bitmap* source,
                                 JBig2ComposeOp op) const {
  if (!m_pData || !source) return 0;
  // Composes with this image as the destination, in the opposite direction to ComposeTo.
  return source->ComposeTo(this, x, y, op);
}

int CFX_Jbig2Bitmap::ComposeFromRect(int x, int y, const CFX_Jbig2Bitmap* source,
                                     JBig2ComposeOp op, const FX_Jbig2Rect& rect) const {
  if (!m_pData || !source) return 0;
  return source->ComposeToRect(this, x, y, op, rect);
}

int CFX_Jbig2Bitmap::ComposeTo(const CFX_Jbig2Bitmap* dest, int x, int y,
                               JBig2ComposeOp op) const {
  FX_Jbig2Rect all = {0, 0, m_nWidth, m_nHeight};
  return ComposeToRect(dest, x, y, op, all);
}

int CFX_Jbig2Bitmap::ComposeToRect(const CFX_Jbig2Bitmap* dest, int x, int y, JBig2ComposeOp op,
                                   const FX_Jbig2Rect& rect) const {
  if (!m_pData || !dest || !dest->m_pData) return 0;
  if (x < -kMaxComposeOffset || x > kMaxComposeOffset || y < -kMaxComposeOffset ||
      y > kMaxComposeOffset)
    return 0;
  // The clipped source range is [max(rect.left, 0, −x), min(rect.right, width, destWidth − x)).
  // Example: x = −5 with width 20 starts at source pixel 5, which lands on destination pixel 0.
  int sx0 = rect.left > 0 ? rect.left : 0;
  if (-x > sx0) sx0 = -x;
  int sx1 = rect.right < m_nWidth ? rect.right : m_nWidth;
  if (dest->m_nWidth - x < sx1) sx1 = dest->m_nWidth - x;
  int sy0 = rect.top > 0 ? rect.top : 0;
  if (-y > sy0) sy0 = -y;
  int sy1 = rect.bottom < m_nHeight ? rect.bottom : m_nHeight;
  if (dest->m_nHeight - y < sy1) sy1 = dest->m_nHeight - y;
  // Returns 0 when nothing overlaps, and also for an unknown operator below.
  if (sx0 >= sx1 || sy0 >= sy1) return 0;
  switch (op) {
    case JBIG2_COMPOSE_OR: ComposeRows<JBIG2_COMPOSE_OR>(this, dest, x, y, sx0, sx1, sy0, sy1); break;
    case JBIG2_COMPOSE_AND: ComposeRows<JBIG2_COMPOSE_AND>(this, dest, x, y, sx0, sx1, sy0, sy1); break;
    case JBIG2_COMPOSE_XOR: ComposeRows<JBIG2_COMPOSE_XOR>(this, dest, x, y, sx0, sx1, sy0, sy1); break;
    case JBIG2_COMPOSE_XNOR: ComposeRows<JBIG2_COMPOSE_XNOR>(this, dest, x, y, sx0, sx1, sy0, sy1); break;
    case JBIG2_COMPOSE_REPLACE: ComposeRows<JBIG2_COMPOSE_REPLACE>(this, dest, x, y, sx0, sx1, sy0, sy1); break;
    default: return 0;
  }
  return 1;
}

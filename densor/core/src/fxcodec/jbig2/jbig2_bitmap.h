// 1-bit images of the JBIG2 decoder: most significant bit first, 1 is black, rows a multiple of
// four bytes apart (or the caller's pitch for an image over a caller's buffer).
#pragma once

#include "fxcodec/jbig2/jbig2_object.h"

enum JBig2ComposeOp {
  JBIG2_COMPOSE_OR = 0,
  JBIG2_COMPOSE_AND = 1,
  JBIG2_COMPOSE_XOR = 2,
  JBIG2_COMPOSE_XNOR = 3,
  JBIG2_COMPOSE_REPLACE = 4,
};

struct FX_Jbig2Rect {
  int left;
  int top;
  int right;
  int bottom;
};

class CFX_Jbig2Bitmap : public CFX_Jbig2Object {
 public:
  // Images larger than this many bytes get no data.
  static constexpr int64_t kMaxBytes = 0x6400000;

  // Owning image; its data is not cleared. No data when the size is refused.
  CFX_Jbig2Bitmap(CFX_Jbig2Allocator* allocator, int width, int height);
  // Image over a caller's buffer, not owned.
  CFX_Jbig2Bitmap(CFX_Jbig2Allocator* allocator, int width, int height, int stride,
                  uint8_t* buffer);
  // Owning deep copy.
  CFX_Jbig2Bitmap(CFX_Jbig2Allocator* allocator, const CFX_Jbig2Bitmap& other);
  ~CFX_Jbig2Bitmap();
  CFX_Jbig2Bitmap(const CFX_Jbig2Bitmap&) = delete;
  CFX_Jbig2Bitmap& operator=(const CFX_Jbig2Bitmap&) = delete;

  static int StrideFor(int width) { return ((width + 31) >> 3) & ~3; }
  // True when an owning image of this size would get data.
  static bool SizeAllowed(int width, int height);

  bool HasData() const { return m_pData != nullptr; }
  uint8_t* GetLine(int y) const { return m_pData + (ptrdiff_t)y * m_nStride; }
  // Bytes of a row that carry pixels.
  int LineBytes() const { return (m_nWidth + 7) >> 3; }

  int GetPixel(int x, int y) const {
    if (!m_pData || x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight) return 0;
    return (m_pData[(ptrdiff_t)y * m_nStride + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
  int SetPixel(int x, int y, int value);
  void Fill(int value);
  void CopyLine(int to, int from);
  // Grows (or shrinks) an owning image to newHeight rows; rows added take the value. False when
  // the image may not grow (not owned, too large, no memory); it is then unchanged.
  bool Expand(int newHeight, int value);
  // New owning image of the rectangle (which must lie in this image); null for an empty one.
  CFX_Jbig2Bitmap* SubImage(int x, int y, int width, int height) const;
  // Hands the data to the caller, who frees it with the allocator's Free.
  uint8_t* DetachData() {
    m_bOwnsData = false;
    return m_pData;
  }

  // Combines the whole source (or the source rectangle) into this image with the source's
  // top-left at (x, y). 1 when something was combined.
  int ComposeFrom(int x, int y, const CFX_Jbig2Bitmap* source, JBig2ComposeOp op) const;
  int ComposeFromRect(int x, int y, const CFX_Jbig2Bitmap* source, JBig2ComposeOp op,
                      const FX_Jbig2Rect& rect) const;
  int ComposeTo(const CFX_Jbig2Bitmap* dest, int x, int y, JBig2ComposeOp op) const;
  int ComposeToRect(const CFX_Jbig2Bitmap* dest, int x, int y, JBig2ComposeOp op,
                    const FX_Jbig2Rect& rect) const;

  int m_nWidth;
  int m_nHeight;
  int m_nStride;
  uint8_t* m_pData;
  bool m_bOwnsData;
};

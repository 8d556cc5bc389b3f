// Big-endian byte and bit reader over the whole JBIG2 input. Reads that do not fit return -1 and
// consume nothing.
#pragma once

#include "fxcodec/jbig2/jbig2_object.h"

class CFX_Jbig2Stream : public CFX_Jbig2Object {
 public:
  static constexpr uint32_t kMaxSize = 0x10000000;

  CFX_Jbig2Stream(CFX_Jbig2Allocator* allocator, const uint8_t* data, uint32_t size)
      : CFX_Jbig2Object(allocator),
        m_pData(size > kMaxSize ? nullptr : data),
        m_dwSize(size > kMaxSize || !data ? 0 : size),
        m_dwByteIdx(0),
        m_dwBitIdx(0) {}

  int ReadByte(uint8_t* value) {
    if (m_dwByteIdx >= m_dwSize) return -1;
    *value = m_pData[m_dwByteIdx++];
    return 0;
  }
  int ReadShortInteger(uint16_t* value) {
    if (m_dwSize < 2 || m_dwByteIdx > m_dwSize - 2) return -1;
    *value = (uint16_t)(m_pData[m_dwByteIdx] << 8 | m_pData[m_dwByteIdx + 1]);
    m_dwByteIdx += 2;
    return 0;
  }
  int ReadInteger(uint32_t* value) {
    if (m_dwSize < 4 || m_dwByteIdx > m_dwSize - 4) return -1;
    const uint8_t* p = m_pData + m_dwByteIdx;
    *value = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    m_dwByteIdx += 4;
    return 0;
  }
  int ReadInteger(int32_t* value) {
    uint32_t v;
    if (ReadInteger(&v) != 0) return -1;
    *value = (int32_t)v;
    return 0;
  }
  int ReadBit(uint32_t* bit) {
    if (m_dwByteIdx >= m_dwSize) return -1;
    *bit = (m_pData[m_dwByteIdx] >> (7 - m_dwBitIdx)) & 1;
    if (++m_dwBitIdx == 8) {
      m_dwBitIdx = 0;
      ++m_dwByteIdx;
    }
    return 0;
  }
  // n bits (up to 32), most significant first; reads only the bits that remain (none at the very
  // end, giving 0). -1 only when the position lies beyond the end.
  int ReadNBits(uint32_t n, uint32_t* value);
  int ReadNBits(uint32_t n, int32_t* value) {
    uint32_t v;
    if (ReadNBits(n, &v) != 0) return -1;
    *value = (int32_t)v;
    return 0;
  }

  void AlignByte() {
    if (m_dwBitIdx) {
      ++m_dwByteIdx;
      m_dwBitIdx = 0;
    }
  }
  // Moves forward by n bytes, stopping at the end.
  void Offset(uint32_t n) {
    m_dwByteIdx = n > m_dwSize - ClampedByteIdx() ? m_dwSize : m_dwByteIdx + n;
  }
  void SetByteIdx(uint32_t index) {
    m_dwByteIdx = index > m_dwSize ? m_dwSize : index;
    m_dwBitIdx = 0;
  }
  uint32_t GetByteIdx() const { return m_dwByteIdx; }
  uint32_t GetBitIdx() const { return m_dwBitIdx; }
  uint32_t GetBitPos() const { return m_dwByteIdx * 8 + m_dwBitIdx; }
  void SetBitPos(uint32_t bitPos) {
    m_dwByteIdx = bitPos >> 3;
    m_dwBitIdx = bitPos & 7;
  }
  uint32_t GetLength() const { return m_dwSize; }
  uint32_t GetByteLeft() const { return m_dwSize - ClampedByteIdx(); }
  bool IsEnd() const { return m_dwByteIdx >= m_dwSize; }
  const uint8_t* GetData() const { return m_pData; }
  // The byte at an index, or 0xFF past the end (what the arithmetic decoder reads there).
  uint8_t ByteAtOrFF(uint32_t index) const { return index < m_dwSize ? m_pData[index] : 0xFF; }

  const uint8_t* m_pData;
  uint32_t m_dwSize;
  uint32_t m_dwByteIdx;
  uint32_t m_dwBitIdx;

 private:
  uint32_t ClampedByteIdx() const { return m_dwByteIdx > m_dwSize ? m_dwSize : m_dwByteIdx; }
};

/*
 * Reads up to 32 bits most significant first, taking from each byte only the bits it still holds.
 */
#include "fxcodec/jbig2/jbig2_stream.h"

int CFX_Jbig2Stream::ReadNBits(uint32_t n, uint32_t* value) {
  if (m_dwByteIdx > m_dwSize) return -1;
  uint32_t bitPos = GetBitPos();
  uint32_t total = m_dwSize * 8;
  if (bitPos > total) return -1;
  // Clamped to the bits left, so a read near the end succeeds with fewer bits or none.
  if (n > total - bitPos) n = total - bitPos;
  uint32_t v = 0;
  while (n) {
    uint32_t inByte = 8 - m_dwBitIdx;
    uint32_t take = n < inByte ? n : inByte;
    uint32_t bits = ((uint32_t)m_pData[m_dwByteIdx] >> (inByte - take)) & ((1u << take) - 1);
    v = (take == 32 ? 0 : v << take) | bits;
    n -= take;
    m_dwBitIdx += take;
    if (m_dwBitIdx == 8) {
      m_dwBitIdx = 0;
      ++m_dwByteIdx;
    }
  }
  *value = v;
  return 0;
}

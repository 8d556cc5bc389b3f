// LZWDecode: 9- to 12-bit codes, most significant bit first, 256 clear, 257 end of data.
#include <string.h>

#include <new>

#include "fx_codec_flate_int.h"
#include "fxcrt/fx_basic.h"

namespace {

// The table and stack take about 24 KB, so LZWDecodePass allocates the decoder with FX_Alloc
// instead of placing it on the stack.
class LZWDecoder {
 public:
  // An early_change of 1 makes each code-length switch one entry sooner. With a null dest, the
  // decoder only counts output bytes against dest_limit.
  LZWDecoder(const uint8_t* src, uint32_t src_size, bool early_change, uint8_t* dest, uint32_t dest_limit)
      : m_pSrc(src), m_SrcBits(static_cast<uint64_t>(src_size) * 8), m_EarlyChange(early_change ? 1 : 0),
        m_pDest(dest), m_DestLimit(dest_limit) {}

  bool Run() {
    m_CodeLen = 9;
    m_nEntries = 0;
    bool has_old = false;
    uint32_t old_code = 0;
    // The loop stops once fewer than m_CodeLen bits remain, and any trailing bits are ignored.
    while (m_BitPos + m_CodeLen <= m_SrcBits) {
      uint32_t code = ReadCode();
      if (code < 256) {
        if (!Output(static_cast<uint8_t>(code)))
          return false;
        if (has_old)
          AddEntry(old_code, static_cast<uint8_t>(code));
        m_LastChar = static_cast<uint8_t>(code);
        old_code = code;
        has_old = true;
        continue;
      }
      if (code == 256) {
        m_CodeLen = 9;
        m_nEntries = 0;
        has_old = false;
        continue;
      }
      if (code == 257)
        break;
      if (!has_old)
        return false;
      m_StackLen = 0;
      // This is the case where a code refers to the entry that its own string is about to create.
      if (code >= 258 + m_nEntries) {
        // Not defined yet: the previous string plus its own first byte.
        Push(m_LastChar);
        DecodeString(old_code);
      } else {
        DecodeString(code);
      }
      // A string is written whole or not at all; one that would pass dest_limit fails the pass.
      if (m_DestLimit - m_DestSize < m_StackLen)
        return false;
      // The stack holds the string last byte first, so it is emitted from the top down.
      for (uint32_t i = m_StackLen; i > 0; --i) {
        if (m_pDest)
          m_pDest[m_DestSize] = m_Stack[i - 1];
        m_DestSize++;
      }
      if (m_StackLen)
        m_LastChar = m_Stack[m_StackLen - 1];
      if (old_code >= 258 + m_nEntries)
        return true;
      AddEntry(old_code, m_LastChar);
      old_code = code;
    }
    return true;
  }

  uint32_t DestSize() const { return m_DestSize; }
  uint32_t BitsRead() const { return static_cast<uint32_t>(m_BitPos > 0xFFFFFFFFu ? 0xFFFFFFFFu : m_BitPos); }

 private:
  // Each table entry packs the prefix code into the high 16 bits and the last byte into the low 8
  // bits.
  static constexpr uint32_t kTableSize = 5021;
  static constexpr uint32_t kStackSize = 4000;

  uint32_t ReadCode() {
    uint32_t code = 0;
    for (uint32_t i = 0; i < m_CodeLen; ++i) {
      uint64_t bit = m_BitPos++;
      // Codes are read most significant bit first: stream bit 0 is the top bit of the first byte.
      code = (code << 1) | ((m_pSrc[bit >> 3] >> (7 - (bit & 7))) & 1);
    }
    return code;
  }

  bool Output(uint8_t b) {
    if (m_DestSize >= m_DestLimit)
      return false;
    if (m_pDest)
      m_pDest[m_DestSize] = b;
    m_DestSize++;
    return true;
  }

  void Push(uint8_t b) {
    // Bytes beyond 4000 are dropped, which bounds a string's length.
    if (m_StackLen < kStackSize)
      m_Stack[m_StackLen++] = b;
  }

  // Pushes the string of a code, last byte first. Prefixes always name earlier entries, so the
  // walk ends; an entry that points forward (impossible from valid data) ends it too.
  void DecodeString(uint32_t code) {
    uint32_t steps = 0;
    while (code >= 258 && code - 258 < m_nEntries && steps++ < kTableSize) {
      uint32_t entry = m_Table[code - 258];
      Push(static_cast<uint8_t>(entry));
      code = entry >> 16;
    }
    Push(static_cast<uint8_t>(code));
  }

  void AddEntry(uint32_t prefix, uint8_t last) {
    // The table stops growing at 4094 entries less the early change, and codes stay 12 bits until
    // a clear code arrives.
    if (m_nEntries + m_EarlyChange == 4094)
      return;
    m_Table[m_nEntries++] = (prefix << 16) | last;
    // Example: without early change, the 254th entry makes the next code 258 + 254 = 512, which
    // needs 10 bits; with early change the switch comes one entry earlier.
    if (m_nEntries + m_EarlyChange == 254)
      m_CodeLen = 10;
    else if (m_nEntries + m_EarlyChange == 766)
      m_CodeLen = 11;
    else if (m_nEntries + m_EarlyChange == 1790)
      m_CodeLen = 12;
  }

  const uint8_t* m_pSrc;
  uint64_t m_SrcBits;
  uint64_t m_BitPos = 0;
  uint32_t m_EarlyChange;
  uint8_t* m_pDest;
  uint32_t m_DestLimit;
  uint32_t m_DestSize = 0;
  uint32_t m_CodeLen = 9;
  uint32_t m_nEntries = 0;
  uint8_t m_LastChar = 0;
  uint32_t m_Table[kTableSize];
  uint8_t m_Stack[kStackSize];
  uint32_t m_StackLen = 0;
};

}  // namespace

// dest_size and bits_read are filled even when the pass fails.
bool LZWDecodePass(const uint8_t* src, uint32_t src_size, bool early_change, uint8_t* dest,
                   uint32_t dest_limit, uint32_t* dest_size, uint32_t* bits_read) {
  LZWDecoder* decoder = static_cast<LZWDecoder*>(FX_Alloc(sizeof(LZWDecoder)));
  if (!decoder)
    return false;
  // Placement new constructs the decoder in the raw block, and it is destroyed explicitly before
  // the block is freed.
  new (decoder) LZWDecoder(src, src_size, early_change, dest, dest_limit);
  bool ok = decoder->Run();
  *dest_size = decoder->DestSize();
  *bits_read = decoder->BitsRead();
  decoder->~LZWDecoder();
  FX_Free(decoder);
  return ok;
}

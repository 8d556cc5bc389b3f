/*
 * Implements the MQ arithmetic decoder and the integer and symbol-ID decoders built on it. A
 * compile-time table expands the 47 probability rows into 94 packed states, one per row and MPS
 * value, so DecodeBit moves a one-byte context forward with a single lookup. The decoder keeps the
 * complemented code register in m_C and pulls bytes from the shared stream through ByteIn,
 * advancing the stream's byte index as it goes. The integer and symbol-ID decoders each own a
 * zero-filled context array and call DecodeBit once per decoded bit.
 */
#include "fxcodec/jbig2/jbig2_arith.h"

namespace {

// T.88 Table E.1: Qe, NMPS, NLPS, SWITCH.
struct QeRow {
  uint16_t qe;
  uint8_t nmps;
  uint8_t nlps;
  uint8_t sw;
};
constexpr QeRow kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// Packed state i*2+mps holds row i with that MPS. The next states are computed here so that an LPS
// can also flip the MPS when the row's SWITCH flag is set.
struct PackedTable {
  FX_Jbig2QeEntry rows[94];
  constexpr PackedTable() : rows() {
    for (int i = 0; i < 47; ++i) {
      for (int mps = 0; mps < 2; ++mps) {
        FX_Jbig2QeEntry& e = rows[i * 2 + mps];
        e.qe = kQe[i].qe;
        e.nmps = (uint8_t)(kQe[i].nmps * 2 + mps);
        // Example: row 0 with MPS 1 is packed state 1. Its LPS goes to row 1 with MPS 1^1 = 0,
        // which is packed state 2.
        e.nlps = (uint8_t)(kQe[i].nlps * 2 + (mps ^ kQe[i].sw));
      }
    }
  }
};
constexpr PackedTable kPacked;

}  // namespace

// Each of the 94 entries is copied from the compile-time table, so DecodeBit indexes a plain
// array.
const FX_Jbig2QeEntry kJbig2QeTable[94] = {
#define R(i) kPacked.rows[i]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11),
    R(12), R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23),
    R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31), R(32), R(33), R(34), R(35),
    R(36), R(37), R(38), R(39), R(40), R(41), R(42), R(43), R(44), R(45), R(46), R(47),
    R(48), R(49), R(50), R(51), R(52), R(53), R(54), R(55), R(56), R(57), R(58), R(59),
    R(60), R(61), R(62), R(63), R(64), R(65), R(66), R(67), R(68), R(69), R(70), R(71),
    R(72), R(73), R(74), R(75), R(76), R(77), R(78), R(79), R(80), R(81), R(82), R(83),
    R(84), R(85), R(86), R(87), R(88), R(89), R(90), R(91), R(92), R(93),
#undef R
};

CFX_Jbig2ArithDecoder::CFX_Jbig2ArithDecoder(CFX_Jbig2Allocator* allocator,
                                             CFX_Jbig2Stream* stream)
    : CFX_Jbig2Object(allocator), m_CT(0), m_nOverrun(0), m_pStream(stream) {
  // The first byte is inverted into the register because the decoder works on the complemented
  // code.
  m_B = stream->ByteAtOrFF(stream->GetByteIdx());
  m_C = (uint32_t)(m_B ^ 0xFF) << 16;
  ByteIn();
  // The shift by 7 and the 7 subtracted from m_CT complete the start-up. The interval width m_A
  // then begins at 0x8000.
  m_C <<= 7;
  m_CT -= 7;
  m_A = 0x8000;
}

// Fetches the next byte into bits 8 to 15 of m_C as its complement, so shifts made during
// renormalisation bring it toward the top half.
void CFX_Jbig2ArithDecoder::ByteIn() {
  uint32_t pos = m_pStream->GetByteIdx();
  if (m_B == 0xFF) {
    // 0xFF followed by a byte above 0x8F (or by the end) is a marker: feed 1 bits from now on.
    if (pos + 1 >= m_pStream->GetLength() || m_pStream->m_pData[pos + 1] > 0x8F) {
      // The stream is not advanced here, so every later call lands in this branch again and counts
      // one more overrun. Nothing is added to m_C, so the complemented register shifts in zeros.
      m_CT = 8;
      ++m_nOverrun;
      return;
    }
    m_pStream->SetByteIdx(pos + 1);
    m_B = m_pStream->m_pData[pos + 1];
    // After 0xFF the next byte carries only 7 bits, so it is added one place higher and m_CT is 7.
    // For example, B = 0x12 adds 0xFE00 − 0x2400 = 0xDA00.
    m_C += 0xFE00 - ((uint32_t)m_B << 9);
    m_CT = 7;
    return;
  }
  m_pStream->m_dwByteIdx = pos + 1;
  m_B = m_pStream->ByteAtOrFF(pos + 1);
  // Adds the complement of B. For example, B = 0x12 adds 0xFF00 − 0x1200 = 0xED00, which is (~0x12
  // & 0xFF) << 8.
  m_C += 0xFF00 - ((uint32_t)m_B << 8);
  m_CT = 8;
}

CFX_Jbig2ArithIntDecoder::CFX_Jbig2ArithIntDecoder(CFX_Jbig2Allocator* allocator)
    : CFX_Jbig2Object(allocator),
      m_pContexts(Jbig2AllocZeroed<CFX_Jbig2ArithContext>(allocator, 512)) {}

CFX_Jbig2ArithIntDecoder::~CFX_Jbig2ArithIntDecoder() { m_pAllocator->Free(m_pContexts); }

int CFX_Jbig2ArithIntDecoder::Decode(CFX_Jbig2ArithDecoder* decoder, int* value) {
  CFX_Jbig2ArithContext* cx = m_pContexts;
  // The context index starts at 1 and shifts in each decoded bit. Once it reaches 256, it keeps
  // its low 8 bits with bit 8 set, so it stays in 256..511 and fits the 512 contexts.
  uint32_t prev = 1;
  auto bit = [&]() {
    int b = decoder->DecodeBit(&cx[prev]);
    prev = prev < 256 ? (prev << 1) | b : ((((prev << 1) | b) & 511) | 256);
    return b;
  };
  // A sign bit, then up to five prefix bits choose the value's width and base. For example, 0
  // reads 2 bits (0..3), 10 reads 4 bits plus 4 (4..19), and 11111 reads 32 bits plus 4436.
  int sign = bit();
  int nbits;
  uint32_t offset;
  if (!bit()) {
    nbits = 2;
    offset = 0;
  } else if (!bit()) {
    nbits = 4;
    offset = 4;
  } else if (!bit()) {
    nbits = 6;
    offset = 20;
  } else if (!bit()) {
    nbits = 8;
    offset = 84;
  } else if (!bit()) {
    nbits = 12;
    offset = 340;
  } else {
    nbits = 32;
    offset = 4436;
  }
  uint32_t v = 0;
  for (int i = 0; i < nbits; ++i) v = (v << 1) | (uint32_t)bit();
  v += offset;
  if (sign) {
    // A negative zero means OOB, and *value is left unwritten.
    if (v == 0) return 1;
    // Negates in unsigned arithmetic. For example, sign 1, prefix 0 and bits 10 give v = 2, which
    // becomes −2.
    v = 0u - v;
  }
  *value = (int)v;
  return 0;
}

CFX_Jbig2ArithIaidDecoder::CFX_Jbig2ArithIaidDecoder(CFX_Jbig2Allocator* allocator,
                                                     uint8_t codeLen)
    : CFX_Jbig2Object(allocator),
      m_nCodeLen(codeLen),
      m_pContexts(codeLen > 30 ? nullptr
                               : Jbig2AllocZeroed<CFX_Jbig2ArithContext>(allocator, 1u << codeLen)) {}

CFX_Jbig2ArithIaidDecoder::~CFX_Jbig2ArithIaidDecoder() { m_pAllocator->Free(m_pContexts); }

int CFX_Jbig2ArithIaidDecoder::Decode(CFX_Jbig2ArithDecoder* decoder, uint32_t* value) {
  // Starts at 1 and shifts in m_nCodeLen bits, so every context index used is below 2^m_nCodeLen.
  // Subtracting that power removes the leading 1. Example with length 3 and bits 101: 1→3→6→13,
  // and 13 − 8 = 5.
  uint32_t prev = 1;
  for (uint8_t i = 0; i < m_nCodeLen; ++i)
    prev = (prev << 1) | (uint32_t)decoder->DecodeBit(&m_pContexts[prev]);
  *value = prev - (1u << m_nCodeLen);
  return 0;
}

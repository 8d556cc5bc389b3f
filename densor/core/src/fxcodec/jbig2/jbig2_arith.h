// The MQ arithmetic decoder of T.88 Annex E and the integer and symbol-ID decoders of Annex A.
#pragma once

#include "fxcodec/jbig2/jbig2_stream.h"

// One adaptive context: the probability-table index and the MPS bit packed as (index << 1) | MPS,
// so that a zero-filled array starts every context at index 0 with MPS 0. One byte keeps the 64K
// contexts of template 0 within cache.
struct CFX_Jbig2ArithContext {
  uint8_t m_State;
};

struct FX_Jbig2QeEntry {
  uint16_t qe;
  uint8_t nmps;  // next packed state after an MPS renormalisation
  uint8_t nlps;  // next packed state after an LPS (MPS already switched where the table says)
};
extern const FX_Jbig2QeEntry kJbig2QeTable[94];

class CFX_Jbig2ArithDecoder : public CFX_Jbig2Object {
 public:
  // INITDEC on the stream's current byte; the stream advances as bytes are consumed.
  CFX_Jbig2ArithDecoder(CFX_Jbig2Allocator* allocator, CFX_Jbig2Stream* stream);

  inline int DecodeBit(CFX_Jbig2ArithContext* cx) {
    const FX_Jbig2QeEntry& e = kJbig2QeTable[cx->m_State];
    uint32_t qe = e.qe;
    int mps = cx->m_State & 1;
    int d;
    m_A -= qe;
    // The register holds the complemented code (INITDEC inverts B): the MPS part lies below A.
    if ((m_C >> 16) < m_A) {
      if (m_A & 0x8000) return mps;
      // MPS exchange
      if (m_A < qe) {
        d = 1 - mps;
        cx->m_State = e.nlps;
      } else {
        d = mps;
        cx->m_State = e.nmps;
      }
    } else {
      m_C -= m_A << 16;
      // LPS exchange
      if (m_A < qe) {
        d = mps;
        cx->m_State = e.nmps;
      } else {
        d = 1 - mps;
        cx->m_State = e.nlps;
      }
      m_A = qe;
    }
    Renormalize();
    return d;
  }

  // Past the end of the data for a while: loops driven by decoded counts give up.
  bool IsOverrun() const { return m_nOverrun > jbig2_limits::kMaxArithOverrun; }

 private:
  inline void Renormalize() {
    do {
      if (m_CT == 0) ByteIn();
      m_A <<= 1;
      m_C <<= 1;
      --m_CT;
    } while ((m_A & 0x8000) == 0);
  }
  void ByteIn();

  uint32_t m_C;
  uint32_t m_A;
  uint32_t m_CT;
  uint8_t m_B;
  uint32_t m_nOverrun;
  CFX_Jbig2Stream* m_pStream;
};

// Integer decoding (T.88 A.2) with its 512 contexts.
class CFX_Jbig2ArithIntDecoder : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2ArithIntDecoder(CFX_Jbig2Allocator* allocator);
  ~CFX_Jbig2ArithIntDecoder();
  bool IsValid() const { return m_pContexts != nullptr; }
  // 0 with a value, 1 for OOB. Values beyond 32 bits wrap.
  int Decode(CFX_Jbig2ArithDecoder* decoder, int* value);

  CFX_Jbig2ArithContext* m_pContexts;
};

// Symbol-ID decoding (T.88 A.3) with 2^SBSYMCODELEN contexts.
class CFX_Jbig2ArithIaidDecoder : public CFX_Jbig2Object {
 public:
  CFX_Jbig2ArithIaidDecoder(CFX_Jbig2Allocator* allocator, uint8_t codeLen);
  ~CFX_Jbig2ArithIaidDecoder();
  bool IsValid() const { return m_pContexts != nullptr; }
  int Decode(CFX_Jbig2ArithDecoder* decoder, uint32_t* value);

  uint8_t m_nCodeLen;
  CFX_Jbig2ArithContext* m_pContexts;
};

// The current piece of input of a progressive decoder (BMP, GIF): the client supplies pieces,
// the decoder reads whole units from them and reports when a unit does not fit.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "fxcrt/fx_memory.h"

struct FXCODEC_InputPiece {
  const uint8_t* m_pData = nullptr;
  uint32_t m_Size = 0;
  uint32_t m_Offset = 0;

  void Set(const uint8_t* data, uint32_t size) {
    m_pData = data;
    m_Size = data ? size : 0;
    m_Offset = 0;
  }
  uint32_t Left() const { return m_Size - m_Offset; }
  // The next n bytes, advancing past them; null (nothing consumed) when fewer are left.
  const uint8_t* Take(uint32_t n) {
    if (n > Left())
      return nullptr;
    const uint8_t* p = m_pData + m_Offset;
    m_Offset += n;
    return p;
  }
  // Bytes not yet read and where they start (null when none).
  uint32_t Available(const uint8_t** start) const {
    if (start)
      *start = Left() ? m_pData + m_Offset : nullptr;
    return Left();
  }
};

// Little-endian fields.
inline uint16_t FXCODEC_GetU16LE(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t FXCODEC_GetU32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Copies msg (at most 255 characters) into a module's 256-byte last-error text.
inline void FXCODEC_SetLastError(char* text, const char* msg) {
  size_t n = strlen(msg);
  if (n > 255)
    n = 255;
  memcpy(text, msg, n);
  text[n] = 0;
}

// Allocation routines that decoding contexts keep for freeing themselves.
inline void* FXCODEC_ContextAlloc(size_t size) {
  return FX_Alloc(size);
}
inline void FXCODEC_ContextFree(void* p) {
  FX_Free(p);
}

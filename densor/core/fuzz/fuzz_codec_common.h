// Set-up shared by the codec fuzz targets: the codec registry and module manager, made once as
// the library's environment set-up makes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fxcodec/fx_codec.h"

inline CFX_CodecRegistry* FuzzRegistry() {
  static CFX_CodecRegistry* registry = [] {
    CFX_CodecRegistry* r = CFX_CodecRegistry::Create();
    CPDF_ModuleManager::Create()->SetCodecRegistry(r);
    return r;
  }();
  return registry;
}

// Reads the next byte of a fuzz input as a parameter, or 0 at the end.
inline uint8_t TakeByte(const uint8_t*& data, size_t& size) {
  if (!size)
    return 0;
  size--;
  return *data++;
}

// Colour management of the bitmap converters over the codec registry's ICC module.
//
// The ICC module is not part of the build yet (its registry slot gives null), so transforms are
// never applied and CMYK values go through the plain ink-complement formula below. When the module
// arrives, this file alone changes: FXDIB_CanTransform keeps its test, FXDIB_TranslateScanline
// calls the module's TranslateScanline, and FXDIB_CmykToRgb calls CmykToSrgbBytes.
#include "fx_dib_icc.h"

#include "fxcodec/fx_codec.h"
#include "graphics/fx_ge.h"

static CFX_IccCodec* GetIccModule() {
  CFX_GraphicsModule* pModule = CFX_GraphicsModule::Get();
  CFX_CodecRegistry* pRegistry = pModule ? pModule->GetCodecRegistry() : nullptr;
  return pRegistry ? pRegistry->GetIccModule() : nullptr;
}

bool FXDIB_CanTransform(void* pIccTransform) {
  return pIccTransform && GetIccModule();
}

void FXDIB_TranslateScanline(void*, FX_LPBYTE, FX_LPCBYTE, int) {
  // Unreachable while FXDIB_CanTransform is false for every handle.
}

void FXDIB_CmykToRgb(FX_BYTE c, FX_BYTE m, FX_BYTE y, FX_BYTE k, FX_BYTE& r, FX_BYTE& g,
                     FX_BYTE& b) {
  int w = 255 - k;
  r = static_cast<FX_BYTE>((255 - c) * w / 255);
  g = static_cast<FX_BYTE>((255 - m) * w / 255);
  b = static_cast<FX_BYTE>((255 - y) * w / 255);
}

// Colour management of the bitmap converters over the codec registry's ICC module.
#include "fx_dib_icc.h"

#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_icc.h"
#include "graphics/fx_ge.h"

// Walks graphics module, then codec registry, then ICC module; a null at any step yields null, so
// callers treat colour management as absent.
static CFX_IccCodec* GetIccModule() {
  CFX_GraphicsModule* pModule = CFX_GraphicsModule::Get();
  CFX_CodecRegistry* pRegistry = pModule ? pModule->GetCodecRegistry() : nullptr;
  return pRegistry ? pRegistry->GetIccModule() : nullptr;
}

bool FXDIB_CanTransform(void* pIccTransform) {
  return pIccTransform && GetIccModule();
}

// With no ICC module the call does nothing and pDest is left as it was, so callers should check
// FXDIB_CanTransform first.
void FXDIB_TranslateScanline(void* pIccTransform, FX_LPBYTE pDest, FX_LPCBYTE pSrc, int pixels) {
  CFX_IccCodec* pIcc = GetIccModule();
  if (pIcc)
    pIcc->TranslateScanline(static_cast<CFX_IccTransform*>(pIccTransform), pDest, pSrc, pixels);
}

// Only forwards to CmykToSrgbBytes, so every converter shares one CMYK formula.
void FXDIB_CmykToRgb(FX_BYTE c, FX_BYTE m, FX_BYTE y, FX_BYTE k, FX_BYTE& r, FX_BYTE& g,
                     FX_BYTE& b) {
  CmykToSrgbBytes(c, m, y, k, r, g, b);
}

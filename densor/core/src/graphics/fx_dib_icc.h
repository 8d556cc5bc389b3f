// The bitmap converters' one doorway to colour management. Every CMYK-to-RGB step and every use of
// an ICC transform handle goes through these three calls, so the ICC module is reached from this
// place only.
#pragma once

#include "fxcrt/fx_system.h"

// True when a transform can be applied: one is given and the graphics module's codec registry
// carries the ICC module. Otherwise callers ignore the transform.
bool FXDIB_CanTransform(void* pIccTransform);

// Runs pixels through the transform, in the formats it was made for (source and destination
// may be the same buffer).
void FXDIB_TranslateScanline(void* pIccTransform, FX_LPBYTE pDest, FX_LPCBYTE pSrc, int pixels);

// The built-in CMYK-to-sRGB conversion.
void FXDIB_CmykToRgb(FX_BYTE c, FX_BYTE m, FX_BYTE y, FX_BYTE k, FX_BYTE& r, FX_BYTE& g,
                     FX_BYTE& b);

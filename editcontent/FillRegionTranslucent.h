// The translucent fill of text selections and search hits: the region, blended in one colour.
#pragma once
#include <windows.h>

// Fills the region on the device context with blue 0x96, green 0x64, red 0 at constant alpha 79;
// nothing when the region's bounding box is empty. The context's clip region is removed after.
void FillRegionTranslucent(HDC dc, HRGN region);

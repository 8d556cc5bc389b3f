// The built-in CMYK-to-sRGB grid: 9 levels per ink (0, 32, ... 256 on the 8-bit scale), 6,561
// entries of red, green, blue at index c * 729 + m * 81 + y * 9 + k.
#pragma once

#include <stdint.h>

extern const uint8_t g_CmykToSrgbTable[6561 * 3];

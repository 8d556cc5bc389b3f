// Unpredictable bytes from the system generator behind the C run time's rand_s.
#define _CRT_RAND_S
#include <stdlib.h>

#include "fdrm/crypto/fx_crypt.h"

bool FX_GenerateCryptoRandom(uint8_t* buffer, uint32_t length) {
  while (length > 0) {
    unsigned int value;
    if (rand_s(&value) != 0)
      return false;
    for (int i = 0; i < 4 && length > 0; ++i, --length)
      *buffer++ = uint8_t(value >> (8 * i));
  }
  return true;
}

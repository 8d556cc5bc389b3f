// Unpredictable bytes from the kernel.
#include "fdrm/crypto/fx_crypt.h"

#include <unistd.h>

bool FX_GenerateCryptoRandom(uint8_t* buffer, uint32_t length) {
  while (length > 0) {
    uint32_t chunk = length < 256 ? length : 256;  // getentropy's limit per call
    if (getentropy(buffer, chunk) != 0)
      return false;
    buffer += chunk;
    length -= chunk;
  }
  return true;
}

// The crypto helpers of the core, on the compression library's primitives.
#include "fdrm/crypto/fx_crypt.h"
#include "qndcore/QndCore.h"

// Returns with data untouched when any pointer is null or either length is zero; otherwise the
// cipher works in place on length bytes.
extern "C" QNDCORE_API void DERIR_ArcFourCryptBlock(unsigned char* data, uint32_t length, const unsigned char* key,
                                                    uint32_t keyLength) {
  if (data == nullptr || length == 0 || key == nullptr || keyLength == 0) return;
  FX_ArcFourCrypt(data, length, key, keyLength);
}

extern "C" QNDCORE_API void DERIR_MD5(const unsigned char* data, uint32_t length, unsigned char digest[16]) {
  if (digest == nullptr) return;
  // A null data pointer is hashed as zero bytes, so digest is still written whenever it is given;
  // DERIR_SHA256 does the same.
  FX_MD5Digest(data, data ? length : 0, digest);
}

extern "C" QNDCORE_API void DERIR_SHA256(const unsigned char* data, uint32_t length, unsigned char digest[32]) {
  if (digest == nullptr) return;
  FX_SHA256Digest(data, data ? length : 0, digest);
}

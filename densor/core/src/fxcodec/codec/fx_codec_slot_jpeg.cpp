// The JPEG slot while its module is not part of the build: the registry holds null there.
// The module's own source defines these two members instead; delete this file then.
#include "fxcodec/fx_codec.h"

CFX_CodecModule* CFX_CodecRegistry::NewJpegModule() {
  return nullptr;
}

CFX_JpegCodec* CFX_CodecRegistry::GetJpegModule() const {
  return nullptr;
}

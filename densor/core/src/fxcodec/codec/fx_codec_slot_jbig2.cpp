// The JBIG2 slot while its module is not part of the build: the registry holds null there.
// The module's own source defines these two members instead; delete this file then.
#include "fxcodec/fx_codec.h"

CFX_CodecModule* CFX_CodecRegistry::NewJbig2Module() {
  return nullptr;
}

CFX_Jbig2Codec* CFX_CodecRegistry::GetJbig2Module() const {
  return nullptr;
}

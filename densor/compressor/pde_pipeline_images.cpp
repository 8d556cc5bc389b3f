// The image optimiser's place in a run. No optimiser is built into this library yet: the image
// pass reports its pages and leaves their images as they are, and the stream pass re-encodes none.
#include "pde_pipeline.h"

const CPDE_ImageHooks& PDE_ImageHooks() {
  static const CPDE_ImageHooks kHooks = {nullptr, nullptr};
  return kHooks;
}

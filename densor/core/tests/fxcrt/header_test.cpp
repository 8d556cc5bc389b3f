// The umbrella header compiles on its own and the allocator serves blocks.
#include "fxcrt/fx_basic.h"

#include <gtest/gtest.h>

TEST(FxcrtHeaders, AllocAndFree) {
  void* p = FX_Alloc(100);
  ASSERT_NE(p, nullptr);
  FX_Free(p);
}

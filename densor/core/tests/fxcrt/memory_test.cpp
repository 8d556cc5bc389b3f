// The FX_Alloc family: overflow-checked sizes, the allocation-failure hook, managers.
#include <gtest/gtest.h>

#include <cstdint>

#include "fxcrt/fx_basic.h"

namespace {

// Turns the failure hook off again whatever a test does.
struct HookGuard {
  ~HookGuard() { FX_SetAllocFailure(0); }
};

TEST(FxAlloc, ZeroBytesGiveABlock) {
  void* p = FX_Alloc(0);
  ASSERT_NE(p, nullptr);
  FX_Free(p);
  FX_Free(nullptr);
  FX_FreeFlags(nullptr, 0);
}

TEST(FxAlloc, SizesFromCountsAreOverflowChecked) {
  const size_t huge = SIZE_MAX / 2 + 1;
  EXPECT_EQ(FX_AllocArray(huge, 2, 0), nullptr);  // wraps to 0 without the check
  EXPECT_EQ(FX_AllocArray(0x10000, 0x10000, 0), nullptr);  // 4 GiB, beyond the 2 GiB limit
  EXPECT_EQ(FX_AllocArray(0x80000000u, 1, 0), nullptr);
  EXPECT_EQ(FX_Alloc(size_t(FX_MAX_BLOCK_SIZE) + 1), nullptr);
  EXPECT_EQ(FX_AllocN<double>(SIZE_MAX / 4), nullptr);

  FX_LPBYTE p = static_cast<FX_LPBYTE>(FX_AllocArray(10, 4, 0));
  ASSERT_NE(p, nullptr);
  FXSYS_memset(p, 7, 40);
  EXPECT_EQ(FX_ReallocArray(p, huge, 4, 0), nullptr);
  EXPECT_EQ(p[39], 7);  // a failed reallocation leaves the block valid
  p = static_cast<FX_LPBYTE>(FX_ReallocArray(p, 1000, 4, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[39], 7);
  FX_Free(p);

  size_t product = 0;
  EXPECT_TRUE(FX_SafeMultiply(1000, 1000, &product));
  EXPECT_EQ(product, 1000000u);
  EXPECT_FALSE(FX_SafeMultiply(0x10000, 0x8000, &product));
  EXPECT_TRUE(FX_SafeMultiply(0, SIZE_MAX, &product));
}

TEST(FxAlloc, FailureHookFailsTheNthAllocation) {
  HookGuard guard;
  FX_SetAllocFailure(2);
  void* first = FX_Alloc(10);
  void* second = FX_Alloc(10);
  void* third = FX_Alloc(10);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  FX_Free(first);
  FX_Free(third);

  FX_SetAllocFailure(1, true);
  EXPECT_EQ(FX_Alloc(1), nullptr);
  EXPECT_EQ(FX_AllocArray(2, 2, 0), nullptr);
  EXPECT_EQ(FX_Realloc(nullptr, 5, 0), nullptr);
  FX_SetAllocFailure(0);
  void* ok = FX_Alloc(1);
  EXPECT_NE(ok, nullptr);
  FX_Free(ok);

  // Every attempt is counted, so an operation can be replayed failing each allocation in turn.
  FX_DWORD before = FX_GetAllocationCount();
  void* a = FX_Alloc(3);
  a = FX_Realloc(a, 300, 0);
  FX_Free(a);
  EXPECT_EQ(FX_GetAllocationCount() - before, 2u);
}

struct Counted : CFX_Object {
  explicit Counted(int v) : value(v) {}
  int value;
};

TEST(FxAlloc, ObjectsAllocateThroughTheFamily) {
  HookGuard guard;
  Counted* c = new Counted(5);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->value, 5);
  delete c;
  FX_SetAllocFailure(1);
  EXPECT_EQ(new Counted(6), nullptr);  // no exception, no constructor run
  FX_SetAllocFailure(1);
  EXPECT_EQ(FX_New<Counted>(7), nullptr);
  Counted* d = FX_New<Counted>(8);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value, 8);
  FX_Delete(d);
}

TEST(FxAlloc, DefaultAllocatorOfTheManagerServesContainers) {
  // The first FX_Alloc makes the library's default manager, whichever test runs first.
  FX_Free(FX_Alloc(1));
  CFX_MemoryManager* mgr = FX_GetMemoryManager();
#if defined(DENSOR_SYSTEM_ALLOCATOR)
  if (!mgr) mgr = FX_CreateFixedMemoryManager(0, TRUE);
#endif
  ASSERT_NE(mgr, nullptr);
  IFX_MemoryAllocator* alloc = &mgr->m_DefaultAllocator;
  void* p = alloc->m_Alloc(alloc, 100);
  ASSERT_NE(p, nullptr);
  p = alloc->m_Realloc(alloc, p, 5000);
  ASSERT_NE(p, nullptr);
  alloc->m_Free(alloc, p);
  alloc->m_Free(alloc, nullptr);
  CFX_ArrayTemplate<int> array(alloc);
  for (int i = 0; i < 1000; i++) ASSERT_TRUE(array.Add(i));
  EXPECT_EQ(array[999], 999);
}

#if !defined(DENSOR_SYSTEM_ALLOCATOR)
TEST(FxAlloc, BlocksOfAnEarlierManagerStayUsable) {
  FX_LPBYTE old = static_cast<FX_LPBYTE>(FX_Alloc(3000));
  ASSERT_NE(old, nullptr);
  FXSYS_memset(old, 'x', 3000);
  CFX_MemoryManager* before = FX_GetMemoryManager();
  CFX_MemoryManager* mgr = FX_CreateFixedMemoryManager(FX_DEFAULT_POOL_SIZE, TRUE);
  ASSERT_NE(mgr, nullptr);
  EXPECT_NE(mgr, before);
  EXPECT_EQ(FX_GetMemoryManager(), mgr);
  // Reallocation moves the block into the new manager with its bytes.
  FX_LPBYTE moved = static_cast<FX_LPBYTE>(FX_Realloc(old, 6000, 0));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved[0], 'x');
  EXPECT_EQ(moved[2999], 'x');
  FX_Free(moved);
  void* other = FX_Alloc(10);
  FX_Free(other);
}
#endif

}  // namespace

// The core's memory: one process-wide memory manager over a fixed pool, reached through the
// FX_Alloc family.
//
// Every block the core hands out comes from here and goes back with FX_Free (or FX_FreeFlags).
// Blocks are uninitialised; callers clear what they need. Exhaustion returns null from every
// call; there is no out-of-memory handler.
//
// Build switch: with DENSOR_SYSTEM_ALLOCATOR defined (sanitizer and fuzz builds) every call goes
// straight to the C run time's heap, so that the sanitizers see each block.
#pragma once

#include "fxcrt/fx_system.h"

#include <new>
#include <utility>

// Optional allocator that containers, buffers and streams take at construction; null means the
// FX_Alloc family. The five operations receive the table itself as their first argument.
struct IFX_MemoryAllocator {
  void* (*m_AllocDebug)(IFX_MemoryAllocator* pAllocator, size_t size, const char* file, int line);
  void* (*m_Alloc)(IFX_MemoryAllocator* pAllocator, size_t size);
  void* (*m_ReallocDebug)(IFX_MemoryAllocator* pAllocator, void* p, size_t size, const char* file,
                          int line);
  void* (*m_Realloc)(IFX_MemoryAllocator* pAllocator, void* p, size_t size);
  void (*m_Free)(IFX_MemoryAllocator* pAllocator, void* p);
};

// Operation table at the start of a pool (ten entries). Lock and Unlock hold no routine.
struct FXMEM_PoolOps {
  void* (*Alloc)(void* pPool, size_t size, FX_DWORD flags);
  void* (*AllocDebug)(void* pPool, size_t size, FX_DWORD flags, const char* file, int line);
  void* (*Realloc)(void* pPool, void* p, size_t size, FX_DWORD flags);
  void* (*ReallocDebug)(void* pPool, void* p, size_t size, FX_DWORD flags, const char* file,
                        int line);
  void (*Lock)(void* pPool);
  void (*Unlock)(void* pPool);
  void (*Free)(void* pPool, void* p, FX_DWORD flags);
  void (*Purge)(void* pPool);
  void (*CollectAll)(void* pPool);
  void* m_pUserData;  // the pool itself
};

// The process-wide memory manager. Created by FX_CreateFixedMemoryManager and never destroyed.
struct CFX_MemoryManager {
  FXMEM_PoolOps* m_pPool;                 // start of the pool's record
  IFX_MemoryAllocator m_DefaultAllocator; // forwards to the pool with flags 0
  CFX_MemoryManager* m_pSelf;             // back pointer used by the default allocator
  void* m_pBlock;                         // the block obtained from the run time's heap
  FX_BOOL m_bRelease;                     // 1
};

// Creates the manager in one heap block of at least 8 MiB (size is raised to that), makes it the
// current manager and returns it; null (with nothing kept) when the heap cannot supply the block.
// With bMayUseHeap, arenas come from the run time's heap once the block's spare region is used
// up. A second call makes a new manager current; blocks of the earlier one stay valid and can
// still be freed or reallocated.
CFX_MemoryManager* FX_CreateFixedMemoryManager(size_t size, FX_BOOL bMayUseHeap);

// The current manager, or null when none was created yet. The FX_Alloc family creates the
// library's default manager (128 MiB, heap fall-back allowed) on first use when none exists.
CFX_MemoryManager* FX_GetMemoryManager();

// Size of the library's pool as the environment set-up creates it.
#define FX_DEFAULT_POOL_SIZE 0x8000000

void* FX_Alloc(size_t size);
void* FX_AllocFlags(size_t size, FX_DWORD flags);
// count × unit bytes; null when the product overflows or exceeds FX_MAX_BLOCK_SIZE.
void* FX_AllocArray(size_t count, size_t unit, FX_DWORD flags = 0);
// Null p allocates. On failure null is returned and p stays valid. Blocks never shrink.
void* FX_Realloc(void* p, size_t size, FX_DWORD flags = 0);
void* FX_ReallocArray(void* p, size_t count, size_t unit, FX_DWORD flags = 0);
void FX_Free(void* p);
void FX_FreeFlags(void* p, FX_DWORD flags);

// Typed helpers: n elements of T (overflow-checked like FX_AllocArray).
template <typename T>
inline T* FX_AllocN(size_t count) {
  return static_cast<T*>(FX_AllocArray(count, sizeof(T), 0));
}
template <typename T>
inline T* FX_ReallocN(T* p, size_t count) {
  return static_cast<T*>(FX_ReallocArray(p, count, sizeof(T), 0));
}

// count × unit into *pResult; false when it overflows or exceeds FX_MAX_BLOCK_SIZE.
inline bool FX_SafeMultiply(size_t count, size_t unit, size_t* pResult) {
  if (unit != 0 && count > static_cast<size_t>(FX_MAX_BLOCK_SIZE) / unit) return false;
  *pResult = count * unit;
  return true;
}

// Allocation through an optional allocator (null: the FX_Alloc family).
inline void* FX_AllocatorAlloc(IFX_MemoryAllocator* pAllocator, size_t size) {
  return pAllocator ? pAllocator->m_Alloc(pAllocator, size) : FX_Alloc(size);
}
inline void* FX_AllocatorRealloc(IFX_MemoryAllocator* pAllocator, void* p, size_t size) {
  return pAllocator ? pAllocator->m_Realloc(pAllocator, p, size) : FX_Realloc(p, size, 0);
}
inline void FX_AllocatorFree(IFX_MemoryAllocator* pAllocator, void* p) {
  if (pAllocator)
    pAllocator->m_Free(pAllocator, p);
  else
    FX_Free(p);
}

// Test hook for allocation-failure runs: the nth FX_Alloc-family allocation from now (1 = the
// next one) returns null; with bFailAfter, every later one does too. 0 turns the hook off.
// FX_GetAllocationCount counts every allocation attempt (including reallocations), so a test
// can run an operation once to count them and then fail each one in turn.
void FX_SetAllocFailure(FX_DWORD nth, bool bFailAfter = false);
FX_DWORD FX_GetAllocationCount();

// Base of the core's heap objects: `new` and `delete` go through the FX_Alloc family, and a
// failed allocation makes `new` yield null (no exception).
class CFX_Object {
 public:
  static void* operator new(size_t size) noexcept { return FX_Alloc(size); }
  static void operator delete(void* p) noexcept { FX_Free(p); }
  static void* operator new[](size_t size) noexcept { return FX_Alloc(size); }
  static void operator delete[](void* p) noexcept { FX_Free(p); }
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
};

// Construction of any type in an FX_Alloc block; null when the block cannot be had.
template <typename T, typename... Args>
inline T* FX_New(Args&&... args) {
  void* p = FX_Alloc(sizeof(T));
  return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T>
inline void FX_Delete(T* p) {
  if (!p) return;
  p->~T();
  FX_Free(const_cast<void*>(static_cast<const void*>(p)));
}

// The process-wide memory manager and the FX_Alloc family.
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "fxcrt/fx_memory.h"
#include "fxcrt/mem_int.h"

namespace {

// The manager record as allocated from its pool: the public fields, then the manager that was
// current before it, so that blocks of earlier managers can still be released and reallocated.
struct ManagerRecord {
  CFX_MemoryManager m_Manager;
  ManagerRecord* m_pPrevious;
};

ManagerRecord* g_pCurrent = nullptr;

FX_DWORD g_nAllocCount = 0;
FX_DWORD g_nFailAt = 0;
bool g_bFailAfter = false;

// Counts one allocation attempt and says whether the test hook fails it.
bool HookFails() {
  ++g_nAllocCount;
  if (!g_nFailAt) return false;
  return g_nAllocCount == g_nFailAt || (g_bFailAfter && g_nAllocCount > g_nFailAt);
}

// The current manager; in the pool build the library's default one is made on first use.
ManagerRecord* Current() {
#if !defined(DENSOR_SYSTEM_ALLOCATOR)
  if (!g_pCurrent) FX_CreateFixedMemoryManager(FX_DEFAULT_POOL_SIZE, TRUE);
#endif
  return g_pCurrent;
}

#if !defined(DENSOR_SYSTEM_ALLOCATOR)
CFX_FixedMemoryPool* PoolOf(const ManagerRecord* rec) {
  return static_cast<CFX_FixedMemoryPool*>(rec->m_Manager.m_pPool->m_pUserData);
}

// The manager (current or earlier) whose pool owns p, or null.
ManagerRecord* OwnerOf(const void* p) {
  for (ManagerRecord* rec = g_pCurrent; rec; rec = rec->m_pPrevious)
    if (PoolOf(rec)->Owns(p)) return rec;
  return nullptr;
}

void* PoolRealloc(ManagerRecord* rec, void* p, size_t size, FX_DWORD flags) {
  FXMEM_PoolOps* ops = rec->m_Manager.m_pPool;
  ManagerRecord* owner = OwnerOf(p);
  if (!owner || owner == rec) return ops->Realloc(ops->m_pUserData, p, size, flags);
  // A block of an earlier manager moves into the current one.
  size_t oldSize = PoolOf(owner)->GetBlockSize(p);
  if (oldSize >= size) return p;
  void* q = ops->Alloc(ops->m_pUserData, size, flags);
  if (!q) return nullptr;
  FXSYS_memcpy(q, p, oldSize);
  PoolOf(owner)->Free(p);
  return q;
}
#endif

void* ManagerAlloc(ManagerRecord* rec, size_t size, FX_DWORD flags) {
  if (HookFails() || size > FX_MAX_BLOCK_SIZE) return nullptr;
#if defined(DENSOR_SYSTEM_ALLOCATOR)
  (void)rec;
  (void)flags;
  return std::malloc(size ? size : 1);
#else
  if (!rec) return nullptr;
  FXMEM_PoolOps* ops = rec->m_Manager.m_pPool;
  return ops->Alloc(ops->m_pUserData, size, flags);
#endif
}

void* ManagerRealloc(ManagerRecord* rec, void* p, size_t size, FX_DWORD flags) {
  if (!p) return ManagerAlloc(rec, size, flags);
  if (HookFails() || size > FX_MAX_BLOCK_SIZE) return nullptr;
#if defined(DENSOR_SYSTEM_ALLOCATOR)
  (void)rec;
  (void)flags;
  return std::realloc(p, size ? size : 1);
#else
  return rec ? PoolRealloc(rec, p, size, flags) : nullptr;
#endif
}

void ManagerFree(void* p) {
  if (!p) return;
#if defined(DENSOR_SYSTEM_ALLOCATOR)
  std::free(p);
#else
  // The current manager first, then earlier ones; a pointer no pool owns is left alone.
  for (ManagerRecord* rec = g_pCurrent; rec; rec = rec->m_pPrevious)
    if (PoolOf(rec)->Free(p)) return;
#endif
}

ManagerRecord* RecordOf(IFX_MemoryAllocator* pAllocator) {
  CFX_MemoryManager* mgr = reinterpret_cast<CFX_MemoryManager*>(
      reinterpret_cast<FX_LPBYTE>(pAllocator) - offsetof(CFX_MemoryManager, m_DefaultAllocator));
  return reinterpret_cast<ManagerRecord*>(mgr->m_pSelf);
}

void* DefAllocDebug(IFX_MemoryAllocator* a, size_t size, const char*, int) {
  return ManagerAlloc(RecordOf(a), size, 0);
}
void* DefAlloc(IFX_MemoryAllocator* a, size_t size) { return ManagerAlloc(RecordOf(a), size, 0); }
void* DefReallocDebug(IFX_MemoryAllocator* a, void* p, size_t size, const char*, int) {
  return ManagerRealloc(RecordOf(a), p, size, 0);
}
void* DefRealloc(IFX_MemoryAllocator* a, void* p, size_t size) {
  return ManagerRealloc(RecordOf(a), p, size, 0);
}
void DefFree(IFX_MemoryAllocator*, void* p) { ManagerFree(p); }

}  // namespace

CFX_MemoryManager* FX_CreateFixedMemoryManager(size_t size, FX_BOOL bMayUseHeap) {
  size = FX_FixedMemoryBlockSize(size);
  void* block = std::malloc(size);
  if (!block) return nullptr;
#if defined(__linux__)
  // The arenas added for larger documents (megabytes each, filled from their start) are mapped
  // in huge pages where the system allows them, since memory touched for the first time costs a
  // page fault per page (far more on a virtual machine). The first arena is not: its pages are
  // far apart and a small document uses a few hundred kilobytes of them, while a huge page is
  // cleared whole when first touched.
  const uintptr_t kHugePage = uintptr_t(2) << 20;
  const uintptr_t spare = reinterpret_cast<uintptr_t>(block) + sizeof(CFixedMgr_Proxy) + FIXEDMEM_PROXYSIZE_0;
  uintptr_t first = (spare + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t last = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  CFX_FixedMemoryPool* pool = FX_InitFixedMemoryPool(block, size, bMayUseHeap);
  ManagerRecord* rec = static_cast<ManagerRecord*>(pool->Alloc(sizeof(ManagerRecord)));
  if (!rec) {
    std::free(block);
    return nullptr;
  }
  CFX_MemoryManager& mgr = rec->m_Manager;
  mgr.m_pPool = &pool->m_Ops;
  mgr.m_DefaultAllocator.m_AllocDebug = DefAllocDebug;
  mgr.m_DefaultAllocator.m_Alloc = DefAlloc;
  mgr.m_DefaultAllocator.m_ReallocDebug = DefReallocDebug;
  mgr.m_DefaultAllocator.m_Realloc = DefRealloc;
  mgr.m_DefaultAllocator.m_Free = DefFree;
  mgr.m_pSelf = &mgr;
  mgr.m_pBlock = block;
  mgr.m_bRelease = 1;
  rec->m_pPrevious = g_pCurrent;
  g_pCurrent = rec;
  return &mgr;
}

CFX_MemoryManager* FX_GetMemoryManager() { return g_pCurrent ? &g_pCurrent->m_Manager : nullptr; }

void* FX_Alloc(size_t size) { return ManagerAlloc(Current(), size, 0); }

void* FX_AllocFlags(size_t size, FX_DWORD flags) { return ManagerAlloc(Current(), size, flags); }

void* FX_AllocArray(size_t count, size_t unit, FX_DWORD flags) {
  size_t bytes;
  if (!FX_SafeMultiply(count, unit, &bytes)) return nullptr;
  return ManagerAlloc(Current(), bytes, flags);
}

void* FX_Realloc(void* p, size_t size, FX_DWORD flags) {
  return ManagerRealloc(Current(), p, size, flags);
}

void* FX_ReallocArray(void* p, size_t count, size_t unit, FX_DWORD flags) {
  size_t bytes;
  if (!FX_SafeMultiply(count, unit, &bytes)) return nullptr;
  return ManagerRealloc(Current(), p, bytes, flags);
}

void FX_Free(void* p) { ManagerFree(p); }

void FX_FreeFlags(void* p, FX_DWORD) { ManagerFree(p); }

void FX_SetAllocFailure(FX_DWORD nth, bool bFailAfter) {
  g_nFailAt = nth ? g_nAllocCount + nth : 0;
  g_bFailAfter = bFailAfter;
}

FX_DWORD FX_GetAllocationCount() { return g_nAllocCount; }

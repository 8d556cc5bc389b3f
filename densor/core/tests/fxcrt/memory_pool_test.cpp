// The fixed pool, driven directly on blocks the tests own (so these run in every build, also
// where the FX_Alloc family goes to the system allocator).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "cpu_time.h"
#include "fxcrt/fx_basic.h"
#include "fxcrt/mem_int.h"

namespace {

const size_t MiB = 1024 * 1024;

class Pool {
 public:
  Pool(size_t blockSize, FX_BOOL bMayUseHeap) : m_pBlock(std::malloc(blockSize)), m_Size(blockSize) {
    m_pPool = m_pBlock ? FX_InitFixedMemoryPool(m_pBlock, blockSize, bMayUseHeap) : nullptr;
  }
  ~Pool() {
    if (m_pPool) m_pPool->CollectAll();
    std::free(m_pBlock);
  }
  CFX_FixedMemoryPool* operator->() const { return m_pPool; }
  CFX_FixedMemoryPool* get() const { return m_pPool; }
  bool InBlock(const void* p) const {
    return p > m_pBlock && p < static_cast<FX_LPBYTE>(m_pBlock) + m_Size;
  }
  CFX_FreeListPage* Spare() const { return m_pPool->m_pExtender->m_pFixedPage; }

 private:
  void* m_pBlock;
  size_t m_Size;
  CFX_FixedMemoryPool* m_pPool;
};

bool InRange(const void* p, const void* start, const void* limit) { return p >= start && p < limit; }

// Every free block of the page is separated from the next by at least one block in use.
bool FullyMerged(const CFX_FreeListPage* page) {
  for (CFX_FreeListPage::Block* b = page->FirstFree(); b; b = page->NextFree(b)) {
    CFX_FreeListPage::Block* next = page->NextFree(b);
    if (next && b->Data() + b->m_Size == reinterpret_cast<FX_LPBYTE>(next)) return false;
  }
  return true;
}

TEST(FixedPool, ConfigurationRowFollowsPoolSize) {
  struct {
    size_t size;
    FX_DWORD c3, c9, c10;
  } rows[] = {{8 * MiB, 4, 0, 0},       {16 * MiB, 8, 0, 0},      {32 * MiB, 16, 16, 16},
              {64 * MiB, 24, 32, 16},   {128 * MiB, 24, 64, 32},  {129 * MiB, 24, 128, 64}};
  for (const auto& row : rows) {
    const FX_PoolSizeConfig& c = FX_ChoosePoolSizeConfig(row.size);
    EXPECT_EQ(c.nPageNum_Init32, row.c3) << row.size;
    EXPECT_EQ(c.nPageSize_Large, row.c9) << row.size;
    EXPECT_EQ(c.nPageSize_Alone, row.c10) << row.size;
  }
}

// Every class of request is served from inside the block, 8-byte aligned; where the row allows
// arenas of their own, one comes from the spare region and goes back to it.
void ExpectServesEveryClass(CFX_FixedMemoryPool* pool, const void* block, size_t blockSize) {
  auto inBlock = [&](const void* p) {
    return p > block && p < static_cast<const FX_BYTE*>(block) + blockSize &&
           reinterpret_cast<uintptr_t>(p) % 8 == 0;
  };
  std::vector<void*> blocks;
  for (size_t n : {size_t(1), size_t(16), size_t(32), size_t(100), size_t(4096), size_t(64 * 1024 + 1)}) {
    void* p = pool->Alloc(n);
    EXPECT_TRUE(p && inBlock(p)) << n;
    blocks.push_back(p);
  }
  CFX_FreeListPage* spare = pool->m_pExtender->m_pFixedPage;
  if (pool->m_Config.nPageSize_Large) {
    // Too large for the first arena's large page as well.
    size_t n = size_t(pool->m_Config.nPageSize_Alone) * FX_FIXEDMEM_PAGESIZE;
    n = std::max<size_t>(n, pool->m_FirstArena.m_pLargePage->m_nAvailSize + 8);
    void* alone = pool->Alloc(n);
    ASSERT_TRUE(alone && inBlock(alone));
    EXPECT_TRUE(pool->FindArena(alone)->m_bAlone);
    pool->Free(alone);
  }
  EXPECT_TRUE(spare->IsEmpty());
  for (void* p : blocks) pool->Free(p);
}

TEST(FixedPool, EverySizeFromTheMinimumUpSetsUp) {
  const size_t proxy = sizeof(CFixedMgr_Proxy);
  struct {
    size_t blockSize;
    FX_DWORD c3, c9;  // configuration row expected for the pool part
  } sizes[] = {
      {16 * MiB, 8, 0},              // the smallest block
      {16 * MiB + 1, 8, 0},          // odd sizes
      {16 * MiB + 7, 8, 0},
      {16 * MiB + proxy, 8, 0},      // pool part of exactly 16 MiB
      {16 * MiB + proxy + 1, 16, 16},
      {32 * MiB + proxy, 16, 16},
      {32 * MiB + proxy + 1, 24, 32},
      {64 * MiB + proxy + 1, 24, 64},
      {128 * MiB + proxy + 1, 24, 128},
  };
  for (const auto& row : sizes) {
    SCOPED_TRACE(row.blockSize);
    Pool pool(row.blockSize, FALSE);
    ASSERT_NE(pool.get(), nullptr);
    EXPECT_EQ(pool->m_pExtender->m_nPoolSize, row.blockSize - proxy);
    EXPECT_EQ(pool->m_Config.nPageNum_Init32, row.c3);
    EXPECT_EQ(pool->m_Config.nPageSize_Large, row.c9);
    EXPECT_EQ(pool.Spare()->m_pLimitPos, pool->m_pExtender->m_pPoolStart + row.blockSize - proxy);
    ExpectServesEveryClass(pool.get(), pool->m_pExtender, row.blockSize);
  }
}

// A block beyond what the spare region's 32-bit sizes describe: the region stops at that limit
// instead of wrapping round to a small size.
#if SIZE_MAX > 0xFFFFFFFFu
TEST(FixedPool, BlockBeyondFourGigabytesUsesWhatTheSpareRegionHolds) {
  const size_t blockSize = (size_t(1) << 32) + 64 * MiB;
  EXPECT_LT(FX_FixedMemoryBlockSize(blockSize), blockSize);
  EXPECT_GT(FX_FixedMemoryBlockSize(blockSize), size_t(0xFF000000u));
#if defined(DENSOR_SYSTEM_ALLOCATOR)
  GTEST_SKIP() << "sanitizer builds stop on a failed 4 GiB request instead of returning null";
#else
  Pool pool(blockSize, FALSE);
  if (!pool.get()) GTEST_SKIP() << "no 4 GiB block on this machine";
  std::vector<void*> blocks;
  for (int i = 0; i < 3; i++) {
    void* p = pool->Alloc(1300 * MiB);
    EXPECT_TRUE(pool.InBlock(p)) << i;
    blocks.push_back(p);
  }
  for (void* p : blocks) pool->Free(p);
  EXPECT_TRUE(pool.Spare()->IsEmpty());
#endif
}
#endif

// The manager raises a request to the smallest block and sets up a pool that serves requests.
TEST(FixedPool, ManagerOfTheSmallestSize) {
  for (size_t size : {size_t(0), 8 * MiB, 16 * MiB - 1, 16 * MiB}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(FX_FixedMemoryBlockSize(size), 16 * MiB);
    CFX_MemoryManager* mgr = FX_CreateFixedMemoryManager(size, FALSE);
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(FX_GetMemoryManager(), mgr);
    ExpectServesEveryClass(static_cast<CFX_FixedMemoryPool*>(mgr->m_pPool->m_pUserData),
                           mgr->m_pBlock, 16 * MiB);
  }
  // Later cases expect the library's own manager.
  ASSERT_NE(FX_CreateFixedMemoryManager(FX_DEFAULT_POOL_SIZE, TRUE), nullptr);
}

TEST(FixedPool, FirstArenaLayoutOfTheLibraryPool) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  const CFX_MemoryArena& a = pool->m_FirstArena;
  const FX_DWORD pages[3] = {1, 8, 24};
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(static_cast<size_t>(a.m_Small[c].m_pLimit - a.m_Small[c].m_pStart),
              pages[c] * FX_FIXEDMEM_PAGESIZE);
    EXPECT_EQ(a.m_Small[c].m_nAvail, pages[c] * g_FXSmallClasses[c].nBlocks);
  }
  EXPECT_EQ(a.MidPageCount(), 4u);
  EXPECT_EQ(a.m_nMidPageSize, MiB);
  ASSERT_NE(a.m_pLargePage, nullptr);
  size_t large = a.m_pLimitPos - reinterpret_cast<FX_LPBYTE>(a.m_pLargePage);
  EXPECT_GT(large, 1900 * 1024u);
  EXPECT_LT(large, 2 * MiB);
  EXPECT_EQ(pool->ArenaCount(), 1);
  // Small blocks sit at 8-byte boundaries in every class.
  for (int c = 0; c < 3; c++) EXPECT_EQ(g_FXSmallClasses[c].nFirstOffset % 8, 0u);
}

// Pages are set up when allocations first reach them: memory that no allocation needed is never
// written (a fresh block then costs no page faults for it), and later pages serve as before.
TEST(FixedPool, PagesAreSetUpWhenFirstReached) {
  const size_t size = FX_DEFAULT_POOL_SIZE;
  void* raw = std::malloc(size);
  ASSERT_NE(raw, nullptr);
  FXSYS_memset(raw, 0xA5, size);
  auto untouched = [](const void* p, size_t n) {
    const FX_BYTE* b = static_cast<const FX_BYTE*>(p);
    return std::all_of(b, b + n, [](FX_BYTE v) { return v == 0xA5; });
  };
  CFX_FixedMemoryPool* pool = FX_InitFixedMemoryPool(raw, size, TRUE);
  CFX_MemoryArena& first = pool->m_FirstArena;
  const FX_DWORD sixteens = first.m_Small[1].m_nAvail;
  void* small = pool->Alloc(16);
  void* mid = pool->Alloc(1000);
  EXPECT_TRUE(untouched(first.m_Small[1].m_pStart + FX_FIXEDMEM_PAGESIZE, 4096));
  EXPECT_TRUE(untouched(first.MidPage(1), first.m_pMidLimit - reinterpret_cast<FX_LPBYTE>(first.MidPage(1))));
  EXPECT_TRUE(untouched(first.m_pLargePage, 4096));
  EXPECT_EQ(first.ReadyMidPageCount(), 1u);
  // The 16-byte run moves to its second page, the mid requests to the second page.
  std::vector<void*> blocks;
  while (first.m_Small[1].m_nAvail + g_FXSmallClasses[1].nBlocks >= sixteens) blocks.push_back(pool->Alloc(16));
  EXPECT_EQ(first.SmallClassOf(blocks.back()), 1);
  EXPECT_TRUE(InRange(blocks.back(), first.m_Small[1].m_pStart + FX_FIXEDMEM_PAGESIZE,
                      first.m_Small[1].m_pStart + 2 * FX_FIXEDMEM_PAGESIZE));
  while (first.ReadyMidPageCount() < 2) blocks.push_back(pool->Alloc(4000));
  EXPECT_TRUE(InRange(blocks.back(), first.MidPage(1), first.MidPage(2)));
  EXPECT_TRUE(untouched(first.MidPage(2), 4096));
  void* large = pool->Alloc(5000);
  EXPECT_TRUE(InRange(large, first.m_pLargePage, first.m_pLimitPos));
  for (void* b : blocks) pool->Free(b);
  pool->Free(small);
  pool->Free(mid);
  EXPECT_FALSE(first.IsEmpty());
  pool->Free(large);
  EXPECT_TRUE(first.IsEmpty());
  pool->CollectAll();
  std::free(raw);
}

TEST(FixedPool, SmallRequestsAndReallocationWithinTheBlock) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  void* zero = pool->Alloc(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(pool->GetBlockSize(zero), 8u);
  EXPECT_EQ(pool->m_FirstArena.SmallClassOf(zero), 0);

  void* p = pool->Alloc(5);
  EXPECT_EQ(pool->Realloc(p, 8), p);  // the block already holds 8
  EXPECT_EQ(pool->Realloc(p, 3), p);  // never shrinks
  void* q = pool->Alloc(1000);
  EXPECT_EQ(pool->Realloc(q, 1000), q);
  EXPECT_EQ(pool->Realloc(q, 10), q);

  // Growing a small block moves it to a larger class and keeps its bytes.
  FXSYS_memcpy(p, "abcdefgh", 8);
  void* moved = pool->Realloc(p, 30);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(pool->GetBlockSize(moved), 32u);
  EXPECT_EQ(FXSYS_memcmp(moved, "abcdefgh", 8), 0);
  pool->Free(moved);
  pool->Free(zero);
  pool->Free(q);
  EXPECT_TRUE(pool->m_FirstArena.IsEmpty());
}

TEST(FixedPool, SmallClassesFallThroughWhenARunIsFull) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  CFX_MemoryArena& first = pool->m_FirstArena;
  std::vector<void*> blocks;
  while (first.m_Small[0].m_nAvail) blocks.push_back(pool->Alloc(8));
  EXPECT_EQ(blocks.size(), 8065u);
  void* eight = pool->Alloc(6);
  EXPECT_EQ(first.SmallClassOf(eight), 1);  // from the 16-byte pages
  blocks.push_back(eight);
  while (first.m_Small[1].m_nAvail) blocks.push_back(pool->Alloc(16));
  void* sixteen = pool->Alloc(12);
  EXPECT_EQ(first.SmallClassOf(sixteen), 2);  // from the 32-byte pages
  blocks.push_back(sixteen);
  while (first.m_Small[2].m_nAvail) blocks.push_back(pool->Alloc(32));
  // Every small run of the first arena is full: an added small arena serves the next one.
  void* more = pool->Alloc(20);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(pool->ArenaCount(), 2);
  EXPECT_EQ(pool->FindArena(more), first.m_pNext);
  blocks.push_back(more);
  // A small block freed in the first arena is found again by the bitmap scan.
  void* again = blocks[100];
  pool->Free(again);
  EXPECT_EQ(pool->Alloc(4), again);
  for (void* b : blocks) pool->Free(b);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_TRUE(first.m_pNext->IsEmpty());
  pool->Purge();
  EXPECT_EQ(pool->ArenaCount(), 1);
}

// Many arenas of every kind, added in turn (a document of thousands of pages has hundreds): the
// arena of every block is the one that holds it, and each request is served by the first arena in
// list order (the first arena, then the newest added) that can serve it.
TEST(FixedPool, ManyArenasOfEveryKind) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  CFX_MemoryArena& first = pool->m_FirstArena;
  auto walkFind = [&](const void* p) -> CFX_MemoryArena* {
    for (CFX_MemoryArena* a = &first; a; a = a->m_pNext)
      if (a->Owns(p)) return a;
    return nullptr;
  };
  std::vector<void*> small, other;
  std::mt19937 rng(3);
  // Small blocks fill the first arena and three added ones; mid, large and lone blocks in between
  // add arenas of their kinds to the list.
  auto smallArenas = [&]() {
    int n = 0;
    for (CFX_MemoryArena* a = first.m_pNext; a; a = a->m_pNext) n += a->m_nKind == CFX_MemoryArena::kSmall;
    return n;
  };
  while (smallArenas() < 3 || first.m_pNext->m_nKind != CFX_MemoryArena::kSmall) {
    small.push_back(pool->Alloc(16));
    if (small.size() % 20000 == 0) {
      for (int i = 0; i < 300; i++) other.push_back(pool->Alloc(1000 + rng() % 3000));
      for (int i = 0; i < 3; i++) other.push_back(pool->Alloc(300 * 1024));
      other.push_back(pool->Alloc(2 * MiB + rng() % 4096));
    }
    ASSERT_LT(small.size(), 1000000u);
  }
  int kinds[5] = {};
  for (CFX_MemoryArena* a = &first; a; a = a->m_pNext) kinds[a->m_nKind]++;
  EXPECT_GE(kinds[CFX_MemoryArena::kSmall], 3);
  EXPECT_GE(kinds[CFX_MemoryArena::kMid], 1);
  EXPECT_GE(kinds[CFX_MemoryArena::kLarge], 1);
  EXPECT_GE(kinds[CFX_MemoryArena::kAlone], 1);
  for (const std::vector<void*>* blocks : {&small, &other}) {
    for (void* p : *blocks) {
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(pool->FindArena(p), walkFind(p));
      ASSERT_NE(pool->FindArena(p), nullptr);
    }
  }
  // The bounds of each arena: its own start and limit belong to no arena.
  for (CFX_MemoryArena* a = &first; a; a = a->m_pNext) {
    EXPECT_EQ(pool->FindArena(a), walkFind(a));
    EXPECT_EQ(pool->FindArena(a->m_pLimitPos), walkFind(a->m_pLimitPos));
    EXPECT_EQ(pool->FindArena(a->m_pLimitPos - 1), a);
  }
  // A 16-byte block freed in the oldest small arena and one freed in the newest: the newest
  // serves first, as it comes first in the list.
  CFX_MemoryArena* newest = first.m_pNext;
  CFX_MemoryArena* oldest = nullptr;
  for (CFX_MemoryArena* a = &first; a; a = a->m_pNext)
    if (a->m_nKind == CFX_MemoryArena::kSmall) oldest = a;
  ASSERT_NE(newest, oldest);
  void* inOldest = nullptr;
  void* inNewest = nullptr;
  for (void* p : small) {
    if (!inOldest && pool->FindArena(p) == oldest && oldest->SmallClassOf(p) == 1) inOldest = p;
    if (!inNewest && pool->FindArena(p) == newest && newest->SmallClassOf(p) == 1) inNewest = p;
  }
  ASSERT_TRUE(inOldest && inNewest);
  // Whatever is left of the newest arena first, so that both runs are full.
  std::vector<void*> rest;
  while (newest->m_Small[1].m_nAvail || newest->m_Small[2].m_nAvail) rest.push_back(pool->Alloc(16));
  pool->Free(inOldest);
  pool->Free(inNewest);
  EXPECT_EQ(pool->Alloc(16), inNewest);
  EXPECT_EQ(pool->Alloc(16), inOldest);
  for (void* p : rest) pool->Free(p);
  // Freed, the lone arenas go back at once; the others stay, empty.
  for (void* p : other) pool->Free(p);
  for (void* p : small) pool->Free(p);
  for (CFX_MemoryArena* a = &first; a; a = a->m_pNext) {
    EXPECT_NE(a->m_nKind, CFX_MemoryArena::kAlone);
    EXPECT_TRUE(a->IsEmpty());
  }
  pool->Purge();
  EXPECT_EQ(pool->ArenaCount(), 1);
  void* again = pool->Alloc(100);
  EXPECT_EQ(pool->FindArena(again), &first);
  pool->Free(again);
}

TEST(FixedPool, MidAndLargeRequestsGoToTheirPages) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  const CFX_MemoryArena& first = pool->m_FirstArena;
  void* mid = pool->Alloc(4096);
  EXPECT_TRUE(InRange(mid, first.m_pMidStart, first.m_pMidLimit));
  void* large = pool->Alloc(4097);
  EXPECT_FALSE(InRange(large, first.m_pMidStart, first.m_pMidLimit));
  EXPECT_TRUE(InRange(large, first.m_pLargePage, first.m_pLimitPos));
  pool->Free(mid);
  pool->Free(large);
}

TEST(FixedPool, HugeRequestGetsAnArenaThatReturnsToTheSpareRegion) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  const FX_DWORD spareBefore = pool.Spare()->m_nAvailSize;
  void* p = pool->Alloc(2 * MiB);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(pool.InBlock(p));
  EXPECT_EQ(pool->ArenaCount(), 2);
  EXPECT_TRUE(pool->FindArena(p)->m_bAlone);
  FXSYS_memset(p, 0xAB, 2 * MiB);
  pool->Free(p);
  EXPECT_EQ(pool->ArenaCount(), 1);
  EXPECT_EQ(pool.Spare()->m_nAvailSize, spareBefore);
  EXPECT_TRUE(pool.Spare()->IsEmpty());
  void* again = pool->Alloc(2 * MiB);
  EXPECT_EQ(again, p);
  pool->Free(again);
}

TEST(FixedPool, LargeBlocksBeyondTheSpareRegionComeFromTheHeap) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  void* big = pool->Alloc(200 * MiB);
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(pool.InBlock(big));
  static_cast<FX_LPBYTE>(big)[200 * MiB - 1] = 1;
  EXPECT_TRUE(pool->Free(big));
  EXPECT_EQ(pool->ArenaCount(), 1);
  EXPECT_EQ(pool->Alloc(size_t(FX_MAX_BLOCK_SIZE) + 1), nullptr);
}

TEST(FixedPool, ExhaustionWithoutHeapIsFinalUntilBlocksAreFreed) {
  Pool pool(24 * MiB, FALSE);
  std::vector<void*> blocks;
  for (void* p; (p = pool->Alloc(MiB)) != nullptr;) {
    EXPECT_TRUE(pool.InBlock(p));
    blocks.push_back(p);
  }
  ASSERT_GT(blocks.size(), 10u);
  EXPECT_EQ(pool->Alloc(MiB), nullptr);
  const size_t count = blocks.size();
  for (void* b : blocks) pool->Free(b);
  blocks.clear();
  for (void* p; (p = pool->Alloc(MiB)) != nullptr;) blocks.push_back(p);
  EXPECT_EQ(blocks.size(), count);
  for (void* b : blocks) pool->Free(b);
}

TEST(FixedPool, ReleaseOfNullOrForeignPointerChangesNothing) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  int local = 0;
  EXPECT_FALSE(pool->Free(nullptr));
  EXPECT_FALSE(pool->Free(&local));
  EXPECT_TRUE(pool->m_FirstArena.IsEmpty());
}

TEST(FixedPool, FreeListPagesMergeInAnyReleaseOrder) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  std::mt19937 rng(7);
  std::vector<void*> blocks;
  for (int i = 0; i < 600; i++) blocks.push_back(pool->Alloc(40 + (rng() % 4000)));
  std::shuffle(blocks.begin(), blocks.end(), rng);
  const CFX_MemoryArena& first = pool->m_FirstArena;
  for (size_t i = 0; i < blocks.size(); i++) {
    pool->Free(blocks[i]);
    if (i % 97 == 0) {
      for (FX_DWORD m = 0; m < first.ReadyMidPageCount(); m++) EXPECT_TRUE(FullyMerged(first.MidPage(m)));
    }
  }
  for (FX_DWORD m = 0; m < first.ReadyMidPageCount(); m++) EXPECT_TRUE(first.MidPage(m)->IsEmpty());
}

TEST(FixedPool, MidBlocksGrowInPlaceUpwardsAndDownwards) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  void* a = pool->Alloc(200);
  void* b = pool->Alloc(200);
  void* c = pool->Alloc(200);
  void* d = pool->Alloc(200);
  FXSYS_memset(b, 'b', 200);
  // The following neighbour (c) is free: b grows without moving.
  pool->Free(c);
  EXPECT_EQ(pool->Realloc(b, 350), b);
  EXPECT_EQ(static_cast<FX_LPBYTE>(b)[199], 'b');
  // The preceding neighbour (a) is free: b moves down over it and keeps its bytes.
  pool->Free(a);
  void* grown = pool->Realloc(b, 600);
  EXPECT_EQ(grown, a);
  for (int i = 0; i < 200; i++) ASSERT_EQ(static_cast<FX_LPBYTE>(grown)[i], 'b');
  // No free neighbour big enough: the block moves elsewhere.
  void* moved = pool->Realloc(grown, 4000);
  EXPECT_NE(moved, grown);
  EXPECT_EQ(static_cast<FX_LPBYTE>(moved)[0], 'b');
  pool->Free(moved);
  pool->Free(d);
  const CFX_MemoryArena& first = pool->m_FirstArena;
  for (FX_DWORD m = 0; m < first.ReadyMidPageCount(); m++) EXPECT_TRUE(first.MidPage(m)->IsEmpty());
}

// A first-fit page driven with random requests, releases and growth next to a plain model of its
// rules (free blocks in address order, the first that fits, split beyond 72 bytes, merged with free
// neighbours on release): every block handed out, every free list and every count agree. The page
// skips walks it knows cannot change the outcome; this holds it to the walk's outcome.
TEST(FixedPool, FreeListPageFollowsFirstFitWhateverItSkips) {
  struct Free {
    size_t offset, size;  // the block header's offset and the data size
  };
  const size_t kPage = 256 * 1024;
  std::vector<std::uint64_t> memory(kPage / 8);
  CFX_FreeListPage* page = reinterpret_cast<CFX_FreeListPage*>(memory.data());
  page->Init(kPage);
  FX_LPBYTE base = reinterpret_cast<FX_LPBYTE>(page);
  std::vector<Free> model = {{static_cast<size_t>(reinterpret_cast<FX_LPBYTE>(page->FirstFree()) - base),
                              page->FirstFree()->m_Size}};
  size_t avail = model[0].size;
  std::vector<std::pair<size_t, size_t>> used;  // header offset, data size
  auto modelAlloc = [&](size_t n) -> size_t {
    n = (n + 7) / 8 * 8;
    if (avail < n) return 0;
    for (size_t i = 0; i < model.size(); i++) {
      if (model[i].size < n) continue;
      size_t at = model[i].offset;
      if (model[i].size - n > 72) {
        model[i] = {at + 8 + n, model[i].size - n - 8};
        avail -= n + 8;
        used.push_back({at, n});
      } else {
        avail -= model[i].size;
        used.push_back({at, model[i].size});
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return at + 8;
    }
    return 0;
  };
  auto modelFree = [&](size_t k) {
    Free b = {used[k].first, used[k].second};
    used.erase(used.begin() + static_cast<std::ptrdiff_t>(k));
    avail += b.size;
    size_t i = 0;
    while (i < model.size() && model[i].offset < b.offset) i++;
    if (i < model.size() && b.offset + 8 + b.size == model[i].offset) {
      b.size += model[i].size + 8;
      avail += 8;
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (i > 0 && model[i - 1].offset + 8 + model[i - 1].size == b.offset) {
      model[i - 1].size += b.size + 8;
      avail += 8;
    } else {
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(i), b);
    }
  };
  auto modelGrow = [&](size_t k, size_t n) -> size_t {
    n = (n + 7) / 8 * 8;
    size_t at = used[k].first, s = used[k].second;
    size_t i = 0;
    while (i < model.size() && model[i].offset < at) i++;
    bool below = i > 0 && model[i - 1].offset + 8 + model[i - 1].size == at;
    bool above = i < model.size() && at + 8 + s == model[i].offset;
    size_t room = s + (below ? model[i - 1].size + 8 : 0) + (above ? model[i].size + 8 : 0);
    if (room < n) return 0;
    avail += s + (below ? 8 : 0) + (above ? 8 : 0);
    if (above) model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    if (below) {
      at = model[i - 1].offset;
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i - 1));
      i--;
    }
    if (room - n > 72) {
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(i), Free{at + 8 + n, room - n - 8});
      avail -= n + 8;
      used[k] = {at, n};
    } else {
      avail -= room;
      used[k] = {at, room};
    }
    return at + 8;
  };
  std::mt19937 rng(11);
  for (int op = 0; op < 20000; op++) {
    const unsigned kind = rng() % 10;
    if (kind < 5 || used.empty()) {
      // Mostly mid-sized requests, now and then one too large to fit anywhere.
      size_t n = rng() % 16 ? 1 + rng() % 3000 : 20000 + rng() % 60000;
      void* p = page->Alloc(n);
      size_t expected = modelAlloc(n);
      ASSERT_EQ(p ? static_cast<size_t>(static_cast<FX_LPBYTE>(p) - base) : 0, expected) << "request " << op;
    } else if (kind < 9) {
      size_t k = rng() % used.size();
      const size_t freed = used[k].first;
      page->Free(base + freed + 8);
      modelFree(k);
      // Now and then the block before grows into the space just freed (where the page starts
      // its next walk), taking it whole or leaving a tail.
      for (size_t j = 0; kind == 8 && j < used.size(); j++) {
        if (used[j].first + 8 + used[j].second != freed) continue;
        size_t room = used[j].second;
        for (const Free& f : model) {
          if (f.offset == freed) room += f.size + 8;
        }
        size_t n = room - rng() % std::min<size_t>(160, room);
        void* p = page->GrowInPlace(base + used[j].first + 8, n);
        size_t expected = modelGrow(j, n);
        ASSERT_EQ(p ? static_cast<size_t>(static_cast<FX_LPBYTE>(p) - base) : 0, expected) << "growth " << op;
        break;
      }
    } else {
      size_t k = rng() % used.size();
      size_t n = used[k].second + 1 + (rng() % 2 ? rng() % 100 : rng() % 2000);
      void* p = page->GrowInPlace(base + used[k].first + 8, n);
      size_t expected = modelGrow(k, n);
      ASSERT_EQ(p ? static_cast<size_t>(static_cast<FX_LPBYTE>(p) - base) : 0, expected) << "growth " << op;
    }
    ASSERT_EQ(page->m_nAvailSize, avail) << op;
    size_t i = 0;
    for (CFX_FreeListPage::Block* b = page->FirstFree(); b; b = page->NextFree(b), i++) {
      ASSERT_LT(i, model.size()) << op;
      ASSERT_EQ(static_cast<size_t>(reinterpret_cast<FX_LPBYTE>(b) - base), model[i].offset) << op;
      ASSERT_EQ(b->m_Size, model[i].size) << op;
    }
    ASSERT_EQ(i, model.size()) << op;
  }
}

// What a release or a request costs must not grow with what the pool holds. The CPU time of the
// same churn (a block released and requested again) is taken with little and with much held,
// the lesser of three runs each, alternately; work that walks what is held grows with it (16
// times here), work that does not stays about the same.
template <typename Churn>
double Growth(Churn churn) {
  // Each run repeats the churn until it has taken 50 ms, so that a clock that ticks coarsely
  // (every 10 or 16 ms, as under Wine) still measures it; its cost is the time per churn.
  auto run = [&](int i) {
    double spent = 0;
    int times = 0;
    while (spent < 0.05 && times < 1000) {
      spent += churn(i);
      ++times;
    }
    return spent / times;
  };
  double best[2] = {1e9, 1e9};
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 2; i++) best[i] = std::min(best[i], run(i));
  }
  return best[1] / std::max(best[0], 1e-9);
}

// A first-fit page with many free blocks below the ones that are used: 1,000 or 16,000 holes
// too small for the requests, which are served at the page's end.
TEST(FixedPool, FreeListPageCostDoesNotGrowWithItsFreeBlocks) {
  std::vector<std::uint64_t> memory[2];
  CFX_FreeListPage* pages[2];
  std::vector<void*> churn[2];
  for (int i = 0; i < 2; i++) {
    const size_t holes = i ? 16000 : 1000;
    memory[i].resize((holes * 2 * 48 + MiB) / 8);
    pages[i] = reinterpret_cast<CFX_FreeListPage*>(memory[i].data());
    pages[i]->Init(memory[i].size() * 8);
    std::vector<void*> blocks;
    for (size_t k = 0; k < 2 * holes; k++) blocks.push_back(pages[i]->Alloc(40));
    for (size_t k = 0; k < blocks.size(); k += 2) pages[i]->Free(blocks[k]);
    for (int k = 0; k < 64; k++) churn[i].push_back(pages[i]->Alloc(200));
    ASSERT_NE(churn[i].back(), nullptr);
  }
  const double growth = Growth([&](int i) {
    tolmark::test::CpuTimer timer;
    for (int op = 0; op < 50000; op++) {
      void*& p = churn[i][static_cast<size_t>(op * 37 % 64)];
      pages[i]->Free(p);
      p = pages[i]->Alloc(200);
    }
    return timer.Seconds();
  });
  EXPECT_LT(growth, 4.0);
}

// Arenas of one kind, 2 or 32 of them, all full but for a block freed in the oldest: a request
// finds it, at the same cost either way. Small blocks and mid blocks.
TEST(FixedPool, RequestCostDoesNotGrowWithTheArenas) {
  for (size_t size : {size_t(16), size_t(3000)}) {
    SCOPED_TRACE(size);
    const int kind = size <= 32 ? CFX_MemoryArena::kSmall : CFX_MemoryArena::kMid;
    Pool pools[2] = {Pool(FX_DEFAULT_POOL_SIZE, TRUE), Pool(FX_DEFAULT_POOL_SIZE, TRUE)};
    void* inOldest[2] = {};
    for (int i = 0; i < 2; i++) {
      const int arenas = i ? 32 : 2;
      CFX_FixedMemoryPool* pool = pools[i].get();
      auto count = [&]() {
        int n = 0;
        for (CFX_MemoryArena* a = pool->m_FirstArena.m_pNext; a; a = a->m_pNext) n += a->m_nKind == kind;
        return n;
      };
      // Until a request adds an arena more: that one goes again, and the others are full.
      for (int n = 0;; n++) {
        ASSERT_LT(n, 3000000);
        void* p = pool->Alloc(size);
        ASSERT_NE(p, nullptr);
        CFX_MemoryArena* a = pool->FindArena(p);
        if (!inOldest[i] && a->m_nKind == kind) inOldest[i] = p;
        if (count() > arenas) {
          pool->Free(p);
          pool->Purge();
          break;
        }
      }
      ASSERT_EQ(count(), arenas);
    }
    const double growth = Growth([&](int i) {
      tolmark::test::CpuTimer timer;
      for (int op = 0; op < 50000; op++) {
        pools[i]->Free(inOldest[i]);
        void* p = pools[i]->Alloc(size);
        if (p != inOldest[i]) {
          ADD_FAILURE() << "the block freed was not found";
          break;
        }
      }
      return timer.Seconds();
    });
    EXPECT_LT(growth, 4.0);
  }
}

#if !defined(_WIN32) && GTEST_HAS_DEATH_TEST
TEST(FixedPoolDeathTest, DoubleReleaseIsAnInternalCheck) {
  Pool pool(FX_DEFAULT_POOL_SIZE, TRUE);
  void* small = pool->Alloc(8);
  pool->Free(small);
  EXPECT_DEATH(pool->Free(small), "Internal check failed");
  void* mid = pool->Alloc(100);
  pool->Free(mid);
  EXPECT_DEATH(pool->Free(mid), "Internal check failed");
}
#endif

}  // namespace

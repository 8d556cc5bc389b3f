// The fixed memory pool: small-block bitmaps, first-fit free-list pages, arenas and the proxy
// that supplies added arenas from the spare region or the heap.
#include "fxcrt/mem_int.h"

namespace {

// The configuration rows, by the size of the pool part: up to 8, 16, 32, 64, 128 MiB, larger.
const FX_PoolSizeConfig kPoolConfigs[6] = {
    {1, 2, 4, 0, 2, 2, 2, 0, 0, 0},       {1, 4, 8, 0, 2, 2, 2, 0, 0, 0},
    {1, 4, 16, 4, 8, 8, 2, 1, 16, 16},    {1, 8, 24, 4, 12, 12, 4, 2, 32, 16},
    {1, 8, 24, 8, 16, 16, 4, 2, 64, 32},  {1, 8, 24, 8, 24, 32, 4, 2, 128, 64},
};

inline size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

const size_t kPageHeaderSize = RoundUp(sizeof(CFX_FreeListPage), 8);

// The one free block of a page of totalSize bytes that was just set up.
FX_DWORD FreshPageBlock(size_t totalSize) {
  return static_cast<FX_DWORD>((totalSize - kPageHeaderSize - sizeof(CFX_FreeListPage::Block)) & ~size_t(7));
}
const size_t kArenaHeaderSize = RoundUp(sizeof(CFX_MemoryArena), 16);
// The proxy record takes exactly its own size, the room the minimum-size check allows for; the
// pool part after it only needs the 8-byte alignment of every block it hands out.
static_assert(sizeof(CFixedMgr_Proxy) % 8 == 0, "the pool part must start 8-byte aligned");
// The spare region is one free-list page, whose block sizes and offsets are 32-bit.
const size_t kMaxSpareSize = 0xFFFFFFF8u;
typedef CFX_FreeListPage::Block Block;

}  // namespace

// Bitmap bytes follow the 4-byte count; blocks start at the next 8-byte boundary, so every class
// is 8-byte aligned (the 32-byte class still fits 2,039 blocks).
const FX_SmallClass g_FXSmallClasses[3] = {
    {8, 8065, 1009, 1016},
    {16, 4064, 508, 512},
    {32, 2039, 255, 264},
};

const FX_PoolSizeConfig& FX_ChoosePoolSizeConfig(size_t poolPartSize) {
  const size_t MiB = 1024 * 1024;
  if (poolPartSize <= 8 * MiB) return kPoolConfigs[0];
  if (poolPartSize <= 16 * MiB) return kPoolConfigs[1];
  if (poolPartSize <= 32 * MiB) return kPoolConfigs[2];
  if (poolPartSize <= 64 * MiB) return kPoolConfigs[3];
  if (poolPartSize <= 128 * MiB) return kPoolConfigs[4];
  return kPoolConfigs[5];
}

// ---------------------------------------------------------------------------------------------
// CFX_FreeListPage

void CFX_FreeListPage::Init(size_t totalSize) {
  m_pLimitPos = reinterpret_cast<FX_LPBYTE>(this) + totalSize;
  Block* first = reinterpret_cast<Block*>(reinterpret_cast<FX_LPBYTE>(this) + kPageHeaderSize);
  first->m_Size = FreshPageBlock(totalSize);
  first->m_Next = 0;
  m_Head.m_Size = first->m_Size;
  m_Head.m_Next = static_cast<FX_DWORD>(kPageHeaderSize);
  m_nAvailSize = first->m_Size;
  m_nMaxFree = first->m_Size;
  m_nFinger = 0;
}

void* CFX_FreeListPage::Alloc(size_t size) {
  if (size > FX_MAX_BLOCK_SIZE) return nullptr;
  FX_DWORD n = static_cast<FX_DWORD>(RoundUp(size, 8));
  if (m_nAvailSize < n || m_nMaxFree < n) return nullptr;
  Block* prev = &m_Head;
  Block* b = FirstFree();
  FX_DWORD largest = 0;
  while (b && b->m_Size < n) {
    if (b->m_Size > largest) largest = b->m_Size;
    prev = b;
    b = NextFree(b);
  }
  if (!b) {
    m_nMaxFree = largest;
    return nullptr;
  }
  if (b->m_Size - n > FX_FIXEDMEM_SPLIT_SLACK) {
    Block* rest = reinterpret_cast<Block*>(b->Data() + n);
    rest->m_Size = b->m_Size - n - static_cast<FX_DWORD>(sizeof(Block));
    rest->m_Next = b->m_Next;
    b->m_Size = n;
    prev->m_Next = OffsetOf(rest);
    m_nAvailSize -= n + static_cast<FX_DWORD>(sizeof(Block));
    if (m_nFinger == OffsetOf(b)) m_nFinger = OffsetOf(rest);
  } else {
    prev->m_Next = b->m_Next;
    m_nAvailSize -= b->m_Size;
    if (m_nFinger == OffsetOf(b)) m_nFinger = prev == &m_Head ? 0 : OffsetOf(prev);
  }
  b->m_Next = 0;
  return b->Data();
}

void CFX_FreeListPage::MergeFollowing(Block* b) {
  while (b->m_Next) {
    Block* next = BlockAt(b->m_Next);
    if (!Adjacent(b, next)) break;
    b->m_Size += next->m_Size + static_cast<FX_DWORD>(sizeof(Block));
    b->m_Next = next->m_Next;
    m_nAvailSize += static_cast<FX_DWORD>(sizeof(Block));
    if (m_nFinger == OffsetOf(next)) m_nFinger = OffsetOf(b);
  }
  NoteFree(b);
}

CFX_FreeListPage::Block* CFX_FreeListPage::FindPrevMerging(const void* below) {
  Block* prev = &m_Head;
  Block* b = FirstFree();
  Block* finger = BlockAt(m_nFinger);
  if (finger && static_cast<const void*>(finger) < below) {
    prev = finger;
    b = NextFree(finger);
  }
  while (b && static_cast<const void*>(b) < below) {
    MergeFollowing(b);
    prev = b;
    b = NextFree(b);
  }
  return prev;
}

void CFX_FreeListPage::Free(void* p) {
  FXSYS_assert(p > (FX_LPVOID)this && p < (FX_LPVOID)m_pLimitPos);
  Block* pBlock = HeaderOf(p);
  m_nAvailSize += pBlock->m_Size;
  Block* pPrevBlock = FindPrevMerging(pBlock);
  // A block already in the free list would follow the previous one directly: released twice.
  FXSYS_assert(BlockAt(pPrevBlock->m_Next) != pBlock);
  pBlock->m_Next = pPrevBlock->m_Next;
  MergeFollowing(pBlock);
  if (pPrevBlock != &m_Head && Adjacent(pPrevBlock, pBlock)) {
    pPrevBlock->m_Size += pBlock->m_Size + static_cast<FX_DWORD>(sizeof(Block));
    pPrevBlock->m_Next = pBlock->m_Next;
    m_nAvailSize += static_cast<FX_DWORD>(sizeof(Block));
    NoteFree(pPrevBlock);
    m_nFinger = OffsetOf(pPrevBlock);
  } else {
    FXSYS_assert(pPrevBlock != pBlock);
    pPrevBlock->m_Next = OffsetOf(pBlock);
    m_nFinger = OffsetOf(pBlock);
  }
}

void* CFX_FreeListPage::GrowInPlace(void* p, size_t size) {
  if (size > FX_MAX_BLOCK_SIZE) return nullptr;
  FX_DWORD n = static_cast<FX_DWORD>(RoundUp(size, 8));
  Block* block = HeaderOf(p);
  const FX_DWORD s = block->m_Size;
  const FX_DWORD hdr = static_cast<FX_DWORD>(sizeof(Block));

  // Free block just below (prev) with its own predecessor in the list, and just above.
  Block* before = &m_Head;
  Block* prev = &m_Head;
  for (Block* b = FirstFree(); b && static_cast<void*>(b) < static_cast<void*>(block);
       b = NextFree(b)) {
    MergeFollowing(b);
    before = prev;
    prev = b;
  }
  Block* above = BlockAt(prev->m_Next);
  if (above) MergeFollowing(above);
  const bool usePrev = prev != &m_Head && Adjacent(prev, block);
  const bool useAbove = above && Adjacent(block, above);
  size_t room = s;
  if (usePrev) room += prev->m_Size + hdr;
  if (useAbove) room += above->m_Size + hdr;
  if (room < n) return nullptr;

  Block* listPrev = usePrev ? before : prev;                      // list node before the join
  FX_DWORD nextFree = useAbove ? above->m_Next : prev->m_Next;     // first free block after it
  m_nAvailSize += s;
  if (usePrev) m_nAvailSize += hdr;
  if (useAbove) m_nAvailSize += hdr;

  Block* joined = block;
  if (usePrev) {
    joined = prev;
    FXSYS_memmove(joined->Data(), p, s);
  }
  const FX_DWORD total = static_cast<FX_DWORD>(room);
  if (total - n > FX_FIXEDMEM_SPLIT_SLACK) {
    Block* tail = reinterpret_cast<Block*>(joined->Data() + n);
    tail->m_Size = total - n - hdr;
    tail->m_Next = nextFree;
    listPrev->m_Next = OffsetOf(tail);
    joined->m_Size = n;
    m_nAvailSize -= n + hdr;
    NoteFree(tail);
    m_nFinger = OffsetOf(tail);
  } else {
    listPrev->m_Next = nextFree;
    joined->m_Size = total;
    m_nAvailSize -= total;
    // The finger may have been one of the blocks joined.
    m_nFinger = 0;
  }
  joined->m_Next = 0;
  return joined->Data();
}

bool CFX_FreeListPage::IsEmpty() const {
  Block* first = FirstFree();
  return first && OffsetOf(first) == kPageHeaderSize && first->m_Size == m_Head.m_Size;
}

// ---------------------------------------------------------------------------------------------
// Small-block pages

void CFX_SmallBlockPage::Init(const FX_SmallClass& cls) {
  m_nAvailCount = cls.nBlocks;
  FXSYS_memset(m_Bitmap, 0, cls.nBitmapBytes);
}

void* CFX_SmallBlockPage::Alloc(const FX_SmallClass& cls) {
  FXSYS_assert(m_nAvailCount);
  FX_DWORD i = 0;
  for (; i + 4 <= cls.nBitmapBytes; i += 4) {
    FX_DWORD word;
    FXSYS_memcpy(&word, m_Bitmap + i, 4);
    if (word != 0xFFFFFFFF) break;
  }
  while (i < cls.nBitmapBytes && m_Bitmap[i] == 0xFF) i++;
  FXSYS_assert(i < cls.nBitmapBytes);
  int bit = 0;
  while (m_Bitmap[i] & (0x80 >> bit)) bit++;
  FX_DWORD k = i * 8 + bit;
  FXSYS_assert(k < cls.nBlocks);
  m_Bitmap[i] |= static_cast<FX_BYTE>(0x80 >> bit);
  m_nAvailCount--;
  return reinterpret_cast<FX_LPBYTE>(this) + cls.nFirstOffset + k * cls.nBlockSize;
}

void CFX_SmallBlockPage::Free(const FX_SmallClass& cls, void* p) {
  FXSYS_assert(p > (FX_LPVOID)this &&
               p < (FX_LPVOID)((FX_LPBYTE)this + FX_FIXEDMEM_PAGESIZE));
  size_t offset = static_cast<FX_LPBYTE>(p) - reinterpret_cast<FX_LPBYTE>(this);
  FXSYS_assert(offset >= cls.nFirstOffset && (offset - cls.nFirstOffset) % cls.nBlockSize == 0);
  FX_DWORD k = static_cast<FX_DWORD>((offset - cls.nFirstOffset) / cls.nBlockSize);
  FXSYS_assert(k < cls.nBlocks);
  FX_BYTE mask = static_cast<FX_BYTE>(0x80 >> (k % 8));
  // Releasing a block twice would corrupt the free counts.
  FXSYS_assert(m_Bitmap[k / 8] & mask);
  m_Bitmap[k / 8] &= static_cast<FX_BYTE>(~mask);
  m_nAvailCount++;
}

// ---------------------------------------------------------------------------------------------
// CFX_MemoryArena

void CFX_MemoryArena::Init(size_t totalSize, FX_DWORD n8, FX_DWORD n16, FX_DWORD n32,
                           size_t midPageSize, FX_DWORD maxMid) {
  m_pPrev = m_pNext = nullptr;
  m_pPrevOfKind = m_pNextOfKind = nullptr;
  m_nKind = kFirst;
  m_bAlone = FALSE;
  m_pLimitPos = reinterpret_cast<FX_LPBYTE>(this) + totalSize;
  FX_LPBYTE pos = reinterpret_cast<FX_LPBYTE>(this) + kArenaHeaderSize;
  const FX_DWORD counts[3] = {n8, n16, n32};
  for (int c = 0; c < 3; c++) {
    CFX_SmallRun& run = m_Small[c];
    run.m_pStart = run.m_pCur = run.m_pReady = pos;
    pos += counts[c] * static_cast<size_t>(FX_FIXEDMEM_PAGESIZE);
    run.m_pLimit = pos;
    run.m_nAvail = counts[c] * g_FXSmallClasses[c].nBlocks;
  }
  FXSYS_assert(pos <= m_pLimitPos);
  m_nMidPageSize = midPageSize;
  m_pMidStart = m_pMidCur = m_pMidReady = pos;
  FX_DWORD nMid = 0;
  if (midPageSize) {
    size_t fit = static_cast<size_t>(m_pLimitPos - pos) / midPageSize;
    nMid = static_cast<FX_DWORD>(fit < maxMid ? fit : maxMid);
  }
  pos += nMid * midPageSize;
  m_pMidLimit = pos;
  m_nMidMaxFree = nMid ? FreshPageBlock(midPageSize) : 0;
  m_pLargePage = nullptr;
  m_bLargeReady = FALSE;
  if (static_cast<size_t>(m_pLimitPos - pos) >= FX_FIXEDMEM_MIDBLOCKSIZE)
    m_pLargePage = reinterpret_cast<CFX_FreeListPage*>(pos);
}

void* CFX_MemoryArena::AllocSmall(int cls) {
  CFX_SmallRun& run = m_Small[cls];
  if (!run.m_nAvail) return nullptr;
  FX_LPBYTE page = run.m_pCur;
  for (;;) {
    // The walk goes up from a page set up, so the first page not set up that it meets is the
    // next one in order.
    if (page == run.m_pReady) {
      reinterpret_cast<CFX_SmallBlockPage*>(page)->Init(g_FXSmallClasses[cls]);
      run.m_pReady += FX_FIXEDMEM_PAGESIZE;
    }
    if (reinterpret_cast<CFX_SmallBlockPage*>(page)->m_nAvailCount) break;
    page += FX_FIXEDMEM_PAGESIZE;
    if (page >= run.m_pLimit) page = run.m_pStart;
    FXSYS_assert(page != run.m_pCur);
  }
  run.m_pCur = page;
  void* p = reinterpret_cast<CFX_SmallBlockPage*>(page)->Alloc(g_FXSmallClasses[cls]);
  run.m_nAvail--;
  return p;
}

void* CFX_MemoryArena::AllocMid(size_t size) {
  if (!HasMidPages() || RoundUp(size, 8) > m_nMidMaxFree) return nullptr;
  FX_LPBYTE start = m_pMidCur;
  FX_LPBYTE page = start;
  do {
    if (page == m_pMidReady) {
      reinterpret_cast<CFX_FreeListPage*>(page)->Init(m_nMidPageSize);
      m_pMidReady += m_nMidPageSize;
    }
    void* p = reinterpret_cast<CFX_FreeListPage*>(page)->Alloc(size);
    if (p) {
      m_pMidCur = page;
      return p;
    }
    page += m_nMidPageSize;
    if (page >= m_pMidLimit) page = m_pMidStart;
  } while (page != start);
  // Every page was set up and refused: the arena holds nothing larger than its pages' bounds.
  m_nMidMaxFree = 0;
  for (FX_DWORD i = 0; i < MidPageCount(); i++) {
    if (MidPage(i)->MaxFreeBound() > m_nMidMaxFree) m_nMidMaxFree = MidPage(i)->MaxFreeBound();
  }
  return nullptr;
}

void* CFX_MemoryArena::AllocLarge(size_t size) {
  if (!m_pLargePage) return nullptr;
  if (!m_bLargeReady) {
    m_pLargePage->Init(static_cast<size_t>(m_pLimitPos - reinterpret_cast<FX_LPBYTE>(m_pLargePage)));
    m_bLargeReady = TRUE;
  }
  return m_pLargePage->Alloc(size);
}

FX_DWORD CFX_MemoryArena::LargeFreeBound() const {
  if (!m_pLargePage) return 0;
  if (!m_bLargeReady)
    return FreshPageBlock(static_cast<size_t>(m_pLimitPos - reinterpret_cast<FX_LPBYTE>(m_pLargePage)));
  return m_pLargePage->MaxFreeBound();
}

void CFX_MemoryArena::NoteFreed(CFX_FreeListPage* pPage) {
  if (pPage != m_pLargePage && pPage->MaxFreeBound() > m_nMidMaxFree) m_nMidMaxFree = pPage->MaxFreeBound();
}

int CFX_MemoryArena::SmallClassOf(const void* p) const {
  for (int c = 0; c < 3; c++) {
    if (p >= static_cast<const void*>(m_Small[c].m_pStart) &&
        p < static_cast<const void*>(m_Small[c].m_pLimit))
      return c;
  }
  return -1;
}

CFX_FreeListPage* CFX_MemoryArena::FreeListPageOf(const void* p) const {
  FX_LPCBYTE q = static_cast<FX_LPCBYTE>(p);
  if (q > m_pMidStart && q < m_pMidLimit)
    return reinterpret_cast<CFX_FreeListPage*>(
        m_pMidStart + static_cast<size_t>(q - m_pMidStart) / m_nMidPageSize * m_nMidPageSize);
  FXSYS_assert(m_pLargePage != NULL && p > (FX_LPVOID)m_pLargePage);
  return m_pLargePage;
}

size_t CFX_MemoryArena::GetBlockSize(const void* p) const {
  int cls = SmallClassOf(p);
  if (cls >= 0) return g_FXSmallClasses[cls].nBlockSize;
  FreeListPageOf(p);  // checks that p lies in a page
  return CFX_FreeListPage::GetBlockSize(p);
}

void CFX_MemoryArena::Free(void* p) {
  int cls = SmallClassOf(p);
  if (cls < 0) {
    CFX_FreeListPage* pPage = FreeListPageOf(p);
    pPage->Free(p);
    NoteFreed(pPage);
    return;
  }
  CFX_SmallRun& run = m_Small[cls];
  // Named as in the check's text.
  const FX_LPBYTE m_pStartPage = run.m_pStart;
  const FX_LPBYTE m_pLimitPos = run.m_pLimit;
  FXSYS_assert(p > (FX_LPVOID)m_pStartPage && p < (FX_LPVOID)m_pLimitPos);
  FX_LPBYTE page = m_pStartPage + static_cast<size_t>(static_cast<FX_LPBYTE>(p) - m_pStartPage) /
                                      FX_FIXEDMEM_PAGESIZE * FX_FIXEDMEM_PAGESIZE;
  reinterpret_cast<CFX_SmallBlockPage*>(page)->Free(g_FXSmallClasses[cls], p);
  run.m_nAvail++;
}

bool CFX_MemoryArena::IsEmpty() const {
  for (int c = 0; c < 3; c++) {
    FX_DWORD pages = static_cast<FX_DWORD>((m_Small[c].m_pLimit - m_Small[c].m_pStart) /
                                           FX_FIXEDMEM_PAGESIZE);
    if (m_Small[c].m_nAvail != pages * g_FXSmallClasses[c].nBlocks) return false;
  }
  for (FX_DWORD i = 0; i < ReadyMidPageCount(); i++)
    if (!MidPage(i)->IsEmpty()) return false;
  return !m_bLargeReady || m_pLargePage->IsEmpty();
}

// ---------------------------------------------------------------------------------------------
// The proxy

namespace {

void* ProxyMore(CFixedMgr_Proxy* pProxyMgr, size_t size, size_t* pSizeObtained) {
  FXSYS_assert(pProxyMgr != NULL && pProxyMgr->m_pFixedPage != NULL);
  void* p = pProxyMgr->m_pFixedPage->Alloc(size);
  if (!p && pProxyMgr->m_bMayUseHeap) p = std::malloc(size);
  if (p) *pSizeObtained = size;
  return p;
}

void ProxyFree(CFixedMgr_Proxy* pProxyMgr, void* pArena) {
  if (pArena > static_cast<void*>(pProxyMgr->m_pPoolStart) &&
      pArena < static_cast<void*>(pProxyMgr->m_pPoolStart + pProxyMgr->m_nPoolSize)) {
    pProxyMgr->m_pFixedPage->Free(pArena);
  } else if (pProxyMgr->m_bMayUseHeap) {
    std::free(pArena);
  }
}

// Operation-table entries; flags and debug information are ignored.
void* OpAlloc(void* pPool, size_t size, FX_DWORD) {
  return static_cast<CFX_FixedMemoryPool*>(pPool)->Alloc(size);
}
void* OpAllocDebug(void* pPool, size_t size, FX_DWORD, const char*, int) {
  return static_cast<CFX_FixedMemoryPool*>(pPool)->Alloc(size);
}
void* OpRealloc(void* pPool, void* p, size_t size, FX_DWORD) {
  return static_cast<CFX_FixedMemoryPool*>(pPool)->Realloc(p, size);
}
void* OpReallocDebug(void* pPool, void* p, size_t size, FX_DWORD, const char*, int) {
  return static_cast<CFX_FixedMemoryPool*>(pPool)->Realloc(p, size);
}
void OpFree(void* pPool, void* p, FX_DWORD) { static_cast<CFX_FixedMemoryPool*>(pPool)->Free(p); }
void OpPurge(void* pPool) { static_cast<CFX_FixedMemoryPool*>(pPool)->Purge(); }
void OpCollectAll(void* pPool) { static_cast<CFX_FixedMemoryPool*>(pPool)->CollectAll(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFX_FixedMemoryPool

void CFX_FixedMemoryPool::Init(size_t poolSize, CFixedMgr_Proxy* pProxy) {
  m_Ops.Alloc = OpAlloc;
  m_Ops.AllocDebug = OpAllocDebug;
  m_Ops.Realloc = OpRealloc;
  m_Ops.ReallocDebug = OpReallocDebug;
  m_Ops.Lock = nullptr;
  m_Ops.Unlock = nullptr;
  m_Ops.Free = OpFree;
  m_Ops.Purge = OpPurge;
  m_Ops.CollectAll = OpCollectAll;
  m_Ops.m_pUserData = this;
  m_pExtender = pProxy;
  m_Config = FX_ChoosePoolSizeConfig(poolSize);
  for (CFX_MemoryArena*& pFirst : m_pFirstOfKind) pFirst = nullptr;
  size_t firstSize = reinterpret_cast<FX_LPBYTE>(this) + FIXEDMEM_PROXYSIZE_0 -
                     reinterpret_cast<FX_LPBYTE>(&m_FirstArena);
  m_FirstArena.Init(firstSize, m_Config.nPageNum_Init8, m_Config.nPageNum_Init16,
                    m_Config.nPageNum_Init32, m_Config.nPageSize_Mid * FX_FIXEDMEM_PAGESIZE,
                    m_Config.nPageNum_InitMid);
  m_ArenaTable[0] = &m_FirstArena;
  m_nArenaTable = 1;
}

int CFX_FixedMemoryPool::ArenaTableIndex(const void* p) const {
  int lo = 0, hi = m_nArenaTable;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (static_cast<const void*>(m_ArenaTable[mid]) < p)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

CFX_MemoryArena* CFX_FixedMemoryPool::FindArena(const void* p) const {
  if (m_nArenaTable >= 0) {
    // The arena that starts last below p is the only one that can own it.
    int i = ArenaTableIndex(p) - 1;
    return i >= 0 && m_ArenaTable[i]->Owns(p) ? m_ArenaTable[i] : nullptr;
  }
  for (const CFX_MemoryArena* a = &m_FirstArena; a; a = a->m_pNext)
    if (a->Owns(p)) return const_cast<CFX_MemoryArena*>(a);
  return nullptr;
}

int CFX_FixedMemoryPool::ArenaCount() const {
  int n = 0;
  for (const CFX_MemoryArena* a = &m_FirstArena; a; a = a->m_pNext) n++;
  return n;
}

void CFX_FixedMemoryPool::LinkArena(CFX_MemoryArena* pArena) {
  pArena->m_pPrev = &m_FirstArena;
  pArena->m_pNext = m_FirstArena.m_pNext;
  if (m_FirstArena.m_pNext) m_FirstArena.m_pNext->m_pPrev = pArena;
  m_FirstArena.m_pNext = pArena;
  // Every added arena goes right after the first one, so each kind's list also starts with it.
  CFX_MemoryArena*& pFirstOfKind = m_pFirstOfKind[pArena->m_nKind];
  pArena->m_pPrevOfKind = nullptr;
  pArena->m_pNextOfKind = pFirstOfKind;
  if (pFirstOfKind) pFirstOfKind->m_pPrevOfKind = pArena;
  pFirstOfKind = pArena;
  if (m_nArenaTable == kArenaTableSize) {
    m_nArenaTable = -1;
  } else if (m_nArenaTable >= 0) {
    int i = ArenaTableIndex(pArena);
    FXSYS_memmove(m_ArenaTable + i + 1, m_ArenaTable + i, (m_nArenaTable - i) * sizeof(m_ArenaTable[0]));
    m_ArenaTable[i] = pArena;
    m_nArenaTable++;
  }
}

void CFX_FixedMemoryPool::UnlinkArena(CFX_MemoryArena* pArena) {
  pArena->m_pPrev->m_pNext = pArena->m_pNext;
  if (pArena->m_pNext) pArena->m_pNext->m_pPrev = pArena->m_pPrev;
  if (pArena->m_pPrevOfKind)
    pArena->m_pPrevOfKind->m_pNextOfKind = pArena->m_pNextOfKind;
  else
    m_pFirstOfKind[pArena->m_nKind] = pArena->m_pNextOfKind;
  if (pArena->m_pNextOfKind) pArena->m_pNextOfKind->m_pPrevOfKind = pArena->m_pPrevOfKind;
  if (m_nArenaTable >= 0) {
    int i = ArenaTableIndex(pArena);
    FXSYS_assert(i < m_nArenaTable && m_ArenaTable[i] == pArena);
    m_nArenaTable--;
    FXSYS_memmove(m_ArenaTable + i, m_ArenaTable + i + 1, (m_nArenaTable - i) * sizeof(m_ArenaTable[0]));
  }
}

CFX_MemoryArena* CFX_FixedMemoryPool::AddArena(int kind, size_t totalSize, FX_DWORD n16, FX_DWORD n32,
                                               size_t midPageSize, FX_DWORD maxMid) {
  size_t got = 0;
  void* mem = m_pExtender->More(m_pExtender, totalSize, &got);
  if (!mem) return nullptr;
  CFX_MemoryArena* arena = static_cast<CFX_MemoryArena*>(mem);
  arena->Init(got, 0, n16, n32, midPageSize, maxMid);
  arena->m_nKind = kind;
  arena->m_bAlone = kind == CFX_MemoryArena::kAlone;
  LinkArena(arena);
  return arena;
}

void CFX_FixedMemoryPool::ReleaseArena(CFX_MemoryArena* pArena) {
  FXSYS_assert(m_pExtender != NULL);
  UnlinkArena(pArena);
  m_pExtender->Free(m_pExtender, pArena);
}

void CFX_FixedMemoryPool::ReleaseIfAloneAndEmpty(CFX_MemoryArena* pPool) {
  if (pPool->m_bAlone && pPool->IsEmpty()) {
    FXSYS_assert(pPool->m_bAlone && pPool->IsEmpty());
    ReleaseArena(pPool);
  }
}

// The walks below visit, in list order, the first arena and then only the added arenas of the
// kind that serves the request: added arenas of other kinds have no pages of that sort.

void* CFX_FixedMemoryPool::AllocSmall(size_t size) {
  for (int attempt = 0; attempt < 2; attempt++) {
    if (size <= 8 && m_FirstArena.m_Small[0].m_nAvail) return m_FirstArena.AllocSmall(0);
    for (int cls = size <= 16 ? 1 : 2; cls < 3; cls++) {
      if (m_FirstArena.m_Small[cls].m_nAvail) return m_FirstArena.AllocSmall(cls);
      for (CFX_MemoryArena* a = m_pFirstOfKind[CFX_MemoryArena::kSmall]; a; a = a->m_pNextOfKind)
        if (a->m_Small[cls].m_nAvail) return a->AllocSmall(cls);
    }
    if (attempt || !m_pExtender || !(m_Config.nPageNum_More16 + m_Config.nPageNum_More32)) break;
    size_t pages = m_Config.nPageNum_More16 + m_Config.nPageNum_More32;
    // Exactly the small pages: no mid page fits beside them.
    if (!AddArena(CFX_MemoryArena::kSmall, pages * FX_FIXEDMEM_PAGESIZE + kArenaHeaderSize,
                  m_Config.nPageNum_More16, m_Config.nPageNum_More32,
                  m_Config.nPageSize_Mid * FX_FIXEDMEM_PAGESIZE, m_Config.nPageNum_MoreMid))
      break;
  }
  return nullptr;
}

void* CFX_FixedMemoryPool::AllocMid(size_t size) {
  if (void* p = m_FirstArena.AllocMid(size)) return p;
  for (CFX_MemoryArena* a = m_pFirstOfKind[CFX_MemoryArena::kMid]; a; a = a->m_pNextOfKind) {
    if (void* p = a->AllocMid(size)) return p;
  }
  size_t midPage = m_Config.nPageSize_Mid * FX_FIXEDMEM_PAGESIZE;
  if (!m_pExtender || !midPage || !m_Config.nPageNum_MoreMid) return nullptr;
  CFX_MemoryArena* a = AddArena(CFX_MemoryArena::kMid, midPage * m_Config.nPageNum_MoreMid + kArenaHeaderSize,
                                0, 0, midPage, m_Config.nPageNum_MoreMid);
  return a ? a->AllocMid(size) : nullptr;
}

void* CFX_FixedMemoryPool::AllocLarge(size_t size) {
  const FX_DWORD n = static_cast<FX_DWORD>(RoundUp(size, 8));
  if (n <= m_FirstArena.LargeFreeBound()) {
    if (void* p = m_FirstArena.AllocLarge(size)) return p;
  }
  for (CFX_MemoryArena* a = m_pFirstOfKind[CFX_MemoryArena::kLarge]; a; a = a->m_pNextOfKind) {
    if (n > a->LargeFreeBound()) continue;
    if (void* p = a->AllocLarge(size)) return p;
  }
  if (!m_pExtender || !m_Config.nPageSize_Large) return nullptr;
  size_t need = RoundUp(size, 8) + kArenaHeaderSize + kPageHeaderSize + sizeof(Block);
  size_t minimum = static_cast<size_t>(m_Config.nPageSize_Large) * FX_FIXEDMEM_PAGESIZE;
  const bool bAlone = size >= static_cast<size_t>(m_Config.nPageSize_Alone) * FX_FIXEDMEM_PAGESIZE;
  CFX_MemoryArena* a = AddArena(bAlone ? CFX_MemoryArena::kAlone : CFX_MemoryArena::kLarge,
                                need > minimum ? need : minimum, 0, 0, 0, 0);
  if (!a) return nullptr;
  void* p = a->AllocLarge(size);
  if (!p && a->m_bAlone) ReleaseArena(a);
  return p;
}

void* CFX_FixedMemoryPool::Alloc(size_t size) {
  if (size > FX_MAX_BLOCK_SIZE) return nullptr;
  if (size <= FX_FIXEDMEM_SMALLBLOCKSIZE) {
    if (void* p = AllocSmall(size)) return p;
  }
  if (size <= FX_FIXEDMEM_MIDBLOCKSIZE) {
    if (void* p = AllocMid(size)) return p;
  }
  return AllocLarge(size);
}

bool CFX_FixedMemoryPool::Free(void* p) {
  if (!p) return false;
  CFX_MemoryArena* arena = FindArena(p);
  if (!arena) return false;
  arena->Free(p);
  ReleaseIfAloneAndEmpty(arena);
  return true;
}

size_t CFX_FixedMemoryPool::GetBlockSize(const void* p) const {
  CFX_MemoryArena* arena = FindArena(p);
  return arena ? arena->GetBlockSize(p) : 0;
}

void* CFX_FixedMemoryPool::Realloc(void* p, size_t size) {
  if (!p) return Alloc(size);
  if (size > FX_MAX_BLOCK_SIZE) return nullptr;
  CFX_MemoryArena* arena = FindArena(p);
  if (!arena) return Alloc(size);
  size_t oldSize = arena->GetBlockSize(p);
  if (oldSize >= size) return p;
  if (size <= FX_FIXEDMEM_SMALLBLOCKSIZE) {
    if (void* q = AllocSmall(size)) {
      FXSYS_memcpy(q, p, oldSize);
      Free(p);
      return q;
    }
  }
  if (size <= FX_FIXEDMEM_MIDBLOCKSIZE && arena->SmallClassOf(p) < 0) {
    CFX_FreeListPage* pPage = arena->FreeListPageOf(p);
    if (void* q = pPage->GrowInPlace(p, size)) {
      arena->NoteFreed(pPage);
      return q;
    }
  }
  void* q = Alloc(size);
  if (!q) return nullptr;
  FXSYS_memcpy(q, p, oldSize);
  Free(p);
  return q;
}

void CFX_FixedMemoryPool::Purge() {
  CFX_MemoryArena* a = m_FirstArena.m_pNext;
  while (a) {
    CFX_MemoryArena* next = a->m_pNext;
    if (a->IsEmpty()) ReleaseArena(a);
    a = next;
  }
}

void CFX_FixedMemoryPool::CollectAll() {
  while (m_FirstArena.m_pNext) ReleaseArena(m_FirstArena.m_pNext);
}

CFX_FixedMemoryPool* FX_InitFixedMemoryPool(void* pBlock, size_t blockSize, FX_BOOL bMayUseHeap) {
  FX_LPBYTE pBuffer = static_cast<FX_LPBYTE>(pBlock);
  size_t nSize = blockSize > sizeof(CFixedMgr_Proxy) ? blockSize - sizeof(CFixedMgr_Proxy) : 0;
  FXSYS_assert(pBuffer != NULL && nSize >= FIXEDMEM_PROXYSIZE_1 - sizeof(CFixedMgr_Proxy));
  // A block too large for the spare region's page leaves its tail unused.
  if (nSize - FIXEDMEM_PROXYSIZE_0 > kMaxSpareSize)
    nSize -= nSize - FIXEDMEM_PROXYSIZE_0 - kMaxSpareSize;
  CFixedMgr_Proxy* proxy = reinterpret_cast<CFixedMgr_Proxy*>(pBuffer);
  FX_LPBYTE poolStart = pBuffer + sizeof(CFixedMgr_Proxy);
  CFX_FreeListPage* spare = reinterpret_cast<CFX_FreeListPage*>(poolStart + FIXEDMEM_PROXYSIZE_0);
  spare->Init(static_cast<size_t>(poolStart + nSize - reinterpret_cast<FX_LPBYTE>(spare)));
  proxy->More = ProxyMore;
  proxy->Free = ProxyFree;
  proxy->m_pFixedPage = spare;
  proxy->m_pPoolStart = poolStart;
  proxy->m_nPoolSize = nSize;
  proxy->m_bMayUseHeap = bMayUseHeap;
  CFX_FixedMemoryPool* pool = reinterpret_cast<CFX_FixedMemoryPool*>(poolStart);
  pool->Init(nSize, proxy);
  return pool;
}

size_t FX_FixedMemoryBlockSize(size_t size) {
  if (size < FIXEDMEM_PROXYSIZE_1) return FIXEDMEM_PROXYSIZE_1;
  const size_t spare = size - sizeof(CFixedMgr_Proxy) - FIXEDMEM_PROXYSIZE_0;
  return spare > kMaxSpareSize ? size - (spare - kMaxSpareSize) : size;
}

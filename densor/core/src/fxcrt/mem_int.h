// The fixed memory pool behind CFX_MemoryManager.
//
// One heap block holds: the proxy record, then the pool part, which starts with the pool record
// and its first arena (together the first 8 MiB), then the spare region, one free-list page out
// of which added arenas are carved. Arenas hold runs of small-block pages (8, 16 and 32 bytes,
// found through allocation bitmaps), first-fit mid pages (requests up to 4,096 bytes) and a
// first-fit large page. Only whole arenas ever reach the run time's heap.
//
// Everything here is single-threaded: the library is used from one thread at a time.
#pragma once

#include "fxcrt/fx_memory.h"

#define FX_FIXEDMEM_PAGESIZE (64 * 1024)
#define FX_FIXEDMEM_MIDBLOCKSIZE 4096
#define FX_FIXEDMEM_SMALLBLOCKSIZE 32
// First region of the pool part (pool record and first arena); the spare region follows it.
#define FIXEDMEM_PROXYSIZE_0 (8 * 1024 * 1024)
// Smallest heap block: the pool part must leave room for a spare region.
#define FIXEDMEM_PROXYSIZE_1 (16 * 1024 * 1024)
// A free block is split when it exceeds the request by more than this.
#define FX_FIXEDMEM_SPLIT_SLACK 72

// Size-class configuration, one row per pool size (in units of FX_FIXEDMEM_PAGESIZE where noted).
struct FX_PoolSizeConfig {
  FX_DWORD nPageNum_Init8;    // 8-byte pages in the first arena
  FX_DWORD nPageNum_Init16;   // 16-byte pages in the first arena
  FX_DWORD nPageNum_Init32;   // 32-byte pages in the first arena
  FX_DWORD nPageNum_More16;   // 16-byte pages in an added small arena
  FX_DWORD nPageNum_More32;   // 32-byte pages in an added small arena
  FX_DWORD nPageSize_Mid;     // one mid page, 64 KiB units
  FX_DWORD nPageNum_InitMid;  // at most this many mid pages in the first arena
  FX_DWORD nPageNum_MoreMid;  // at most this many mid pages in an added arena
  FX_DWORD nPageSize_Large;   // minimum added large arena, 64 KiB units
  FX_DWORD nPageSize_Alone;   // a large request of at least this gets an arena of its own
};

// Row for a pool part of the given size.
const FX_PoolSizeConfig& FX_ChoosePoolSizeConfig(size_t poolPartSize);

// First-fit page (mid pages, large pages, the spare region). Every block, free or in use, starts
// with an 8-byte header {data size (multiple of 8), next free block as an offset from the page};
// the free list is kept in address order. Two things spare walks of the list that cannot change
// its outcome: a bound on the largest free block (a request above it fails at once), and a free
// block to start from when looking for the one below an address (no two free blocks are ever
// adjacent, so the walk from the head would merge nothing on its way there).
class CFX_FreeListPage {
 public:
  struct Block {
    FX_DWORD m_Size;
    FX_DWORD m_Next;  // offset of the next free block from the page start; 0 = none
    FX_LPBYTE Data() { return reinterpret_cast<FX_LPBYTE>(this) + sizeof(Block); }
  };

  // The page occupies totalSize bytes from this; one free block spans it.
  void Init(size_t totalSize);
  void* Alloc(size_t size);
  void Free(void* p);
  // Grows the block at p to at least size bytes using free neighbours; the new data address
  // (below p when the block before took part), or null with nothing moved.
  void* GrowInPlace(void* p, size_t size);
  bool IsEmpty() const;
  // No free block is larger (exact after a request walked the list and failed).
  FX_DWORD MaxFreeBound() const { return m_nMaxFree; }
  static size_t GetBlockSize(const void* p) { return HeaderOf(p)->m_Size; }
  static Block* HeaderOf(const void* p) {
    return reinterpret_cast<Block*>(const_cast<FX_LPBYTE>(static_cast<FX_LPCBYTE>(p)) -
                                    sizeof(Block));
  }
  // Test access: the free blocks in list order.
  Block* FirstFree() const { return BlockAt(m_Head.m_Next); }
  Block* NextFree(const Block* b) const { return BlockAt(b->m_Next); }

  FX_DWORD m_nAvailSize;
  FX_DWORD m_nMaxFree;  // see MaxFreeBound
  FX_LPBYTE m_pLimitPos;
  Block m_Head;  // m_Size: the free size at creation; m_Next: the first free block
  FX_DWORD m_nFinger;  // offset of a free block (the last one freed or merged), 0 = none

 private:
  Block* BlockAt(FX_DWORD offset) const {
    return offset ? reinterpret_cast<Block*>(reinterpret_cast<FX_LPBYTE>(
                        const_cast<CFX_FreeListPage*>(this)) + offset)
                  : nullptr;
  }
  FX_DWORD OffsetOf(const Block* b) const {
    return b ? static_cast<FX_DWORD>(reinterpret_cast<FX_LPCBYTE>(b) -
                                     reinterpret_cast<FX_LPCBYTE>(this))
             : 0;
  }
  static bool Adjacent(const Block* a, const Block* b) {
    return reinterpret_cast<FX_LPCBYTE>(a) + sizeof(Block) + a->m_Size ==
           reinterpret_cast<FX_LPCBYTE>(b);
  }
  // Walks the list to the last free block below `below` (the head when none), merging
  // adjacent free blocks met on the way; from the finger when it lies below.
  Block* FindPrevMerging(const void* below);
  void MergeFollowing(Block* b);
  void NoteFree(Block* b) {
    if (b->m_Size > m_nMaxFree) m_nMaxFree = b->m_Size;
  }
};

// Geometry of one small-block class.
struct FX_SmallClass {
  FX_DWORD nBlockSize;
  FX_DWORD nBlocks;
  FX_DWORD nBitmapBytes;
  FX_DWORD nFirstOffset;
};
extern const FX_SmallClass g_FXSmallClasses[3];  // 8, 16, 32 bytes

// A 64 KiB page of one small class: free count, allocation bitmap (block k is bit 7 - k mod 8 of
// byte k / 8; set = in use), blocks.
struct CFX_SmallBlockPage {
  FX_DWORD m_nAvailCount;
  FX_BYTE m_Bitmap[1];

  void Init(const FX_SmallClass& cls);
  void* Alloc(const FX_SmallClass& cls);
  void Free(const FX_SmallClass& cls, void* p);
};

// A run of small-block pages of one class. Pages are set up when an allocation first reaches
// them (in order), so that memory never used is never touched.
struct CFX_SmallRun {
  FX_LPBYTE m_pStart;
  FX_LPBYTE m_pLimit;
  FX_LPBYTE m_pCur;
  FX_LPBYTE m_pReady;  // pages below it are set up
  FX_DWORD m_nAvail;
};

class CFX_MemoryArena {
 public:
  // Lays out an arena of totalSize bytes at this: the header, small pages, mid pages (at most
  // maxMid of midPageSize bytes), and a large page with the rest when at least 4,096 bytes remain.
  // Only the header is written: each page is set up when an allocation first reaches it (a fresh
  // arena is megabytes, and memory touched for the first time costs a page fault per page).
  void Init(size_t totalSize, FX_DWORD n8, FX_DWORD n16, FX_DWORD n32, size_t midPageSize,
            FX_DWORD maxMid);
  bool Owns(const void* p) const {
    return p > static_cast<const void*>(this) && p < static_cast<const void*>(m_pLimitPos);
  }
  void* AllocSmall(int cls);
  void* AllocMid(size_t size);
  void* AllocLarge(size_t size);
  bool HasMidPages() const { return m_pMidStart != m_pMidLimit; }
  // No mid page of this arena has a free block larger than this.
  FX_DWORD MidFreeBound() const { return m_nMidMaxFree; }
  // No block larger than this can come from the large page.
  FX_DWORD LargeFreeBound() const;
  int SmallClassOf(const void* p) const;  // 0..2, or -1 when p is not in the small runs
  CFX_FreeListPage* FreeListPageOf(const void* p) const;
  // A block of the page was released or grown in place: its free blocks may be larger.
  void NoteFreed(CFX_FreeListPage* pPage);
  size_t GetBlockSize(const void* p) const;
  void Free(void* p);
  bool IsEmpty() const;
  FX_DWORD MidPageCount() const {
    return m_nMidPageSize ? static_cast<FX_DWORD>((m_pMidLimit - m_pMidStart) / m_nMidPageSize)
                          : 0;
  }
  // Mid pages set up so far (the first ones): the others hold nothing.
  FX_DWORD ReadyMidPageCount() const {
    return m_nMidPageSize ? static_cast<FX_DWORD>((m_pMidReady - m_pMidStart) / m_nMidPageSize)
                          : 0;
  }
  CFX_FreeListPage* MidPage(FX_DWORD i) const {
    return reinterpret_cast<CFX_FreeListPage*>(m_pMidStart + i * m_nMidPageSize);
  }

  // What an added arena serves: small blocks, mid blocks, large blocks, or the one block of an
  // arena of its own.
  enum Kind { kFirst, kSmall, kMid, kLarge, kAlone };

  CFX_MemoryArena* m_pPrev;
  CFX_MemoryArena* m_pNext;
  // The added arenas of one kind, in list order (the pool's walks for a request visit only those
  // that can serve it); the first arena is in none of these lists.
  CFX_MemoryArena* m_pPrevOfKind;
  CFX_MemoryArena* m_pNextOfKind;
  int m_nKind;
  CFX_SmallRun m_Small[3];
  FX_LPBYTE m_pMidStart;
  FX_LPBYTE m_pMidLimit;
  FX_LPBYTE m_pMidCur;
  FX_LPBYTE m_pMidReady;  // mid pages below it are set up
  size_t m_nMidPageSize;
  FX_DWORD m_nMidMaxFree;  // see MidFreeBound
  FX_BOOL m_bAlone;
  FX_BOOL m_bLargeReady;  // the large page is set up
  FX_LPBYTE m_pLimitPos;
  CFX_FreeListPage* m_pLargePage;
};

// The proxy record at the start of the heap block: adds and takes back arenas.
struct CFixedMgr_Proxy {
  void* (*More)(CFixedMgr_Proxy* pProxy, size_t size, size_t* pSizeObtained);
  void (*Free)(CFixedMgr_Proxy* pProxy, void* pArena);
  CFX_FreeListPage* m_pFixedPage;  // the spare region
  FX_LPBYTE m_pPoolStart;
  size_t m_nPoolSize;
  FX_BOOL m_bMayUseHeap;
};

class CFX_FixedMemoryPool {
 public:
  // Sets up the pool at the start of the pool part (poolSize bytes); the first arena takes the
  // rest of the first FIXEDMEM_PROXYSIZE_0 bytes.
  void Init(size_t poolSize, CFixedMgr_Proxy* pProxy);

  void* Alloc(size_t size);
  void* Realloc(void* p, size_t size);
  // False when no arena of this pool owns p.
  bool Free(void* p);
  bool Owns(const void* p) const { return FindArena(p) != nullptr; }
  // Size of the block at p (8, 16 or 32 for small blocks), 0 when not owned.
  size_t GetBlockSize(const void* p) const;
  void Purge();
  void CollectAll();

  CFX_MemoryArena* FindArena(const void* p) const;
  int ArenaCount() const;

  // Arenas in the address table at most; a pool with more (gigabytes of them) finds a block's
  // arena by walking the list, as it did before the table.
  static const int kArenaTableSize = 4096;

  FXMEM_PoolOps m_Ops;
  CFixedMgr_Proxy* m_pExtender;
  FX_PoolSizeConfig m_Config;
  // The first added arena of each kind (CFX_MemoryArena::Kind), in list order.
  CFX_MemoryArena* m_pFirstOfKind[5];
  // Every arena by start address, for finding the arena of a block by halving instead of walking
  // the list (a document of thousands of pages has hundreds of arenas); -1 once it overflowed.
  int m_nArenaTable;
  CFX_MemoryArena* m_ArenaTable[kArenaTableSize];
  // Its pages follow. Every block offset inside an arena is a multiple of 8, so the arena itself
  // starts 8-byte aligned (the fields above end at a multiple of 4 only in 32-bit builds).
  alignas(8) CFX_MemoryArena m_FirstArena;

 private:
  void* AllocSmall(size_t size);
  void* AllocMid(size_t size);
  void* AllocLarge(size_t size);
  CFX_MemoryArena* AddArena(int kind, size_t totalSize, FX_DWORD n16, FX_DWORD n32,
                            size_t midPageSize, FX_DWORD maxMid);
  void LinkArena(CFX_MemoryArena* pArena);
  void UnlinkArena(CFX_MemoryArena* pArena);
  int ArenaTableIndex(const void* p) const;  // the first entry starting at or above p
  void ReleaseArena(CFX_MemoryArena* pArena);
  void ReleaseIfAloneAndEmpty(CFX_MemoryArena* pArena);
};

// Sets up proxy and pool in a heap block of blockSize bytes (at least FIXEDMEM_PROXYSIZE_1).
CFX_FixedMemoryPool* FX_InitFixedMemoryPool(void* pBlock, size_t blockSize, FX_BOOL bMayUseHeap);
// The heap block to obtain for a pool of the requested size: raised to FIXEDMEM_PROXYSIZE_1, and
// cut to what the spare region can use.
size_t FX_FixedMemoryBlockSize(size_t size);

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
// with an 8-byte header {data size (a multiple of 8, at least 8), link}; a block in use has link 0.
// The free blocks form a search tree by address, each free block a node: its header's link is
// its left child, its first 8 data bytes hold its right child and the largest free size under it
// (offsets from the page start, 0 = none). So the first free block in address order that fits a
// request, and the free neighbours of a block, are found in a few steps however many blocks the
// page holds. The tree is kept balanced as a treap whose priorities are hashes of the offsets.
// No two free blocks are ever adjacent: a released block merges with its free neighbours at once.
class CFX_FreeListPage {
 public:
  struct Block {
    FX_DWORD m_Size;
    FX_DWORD m_Left;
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
  // The largest free block.
  FX_DWORD MaxFreeBound() const { return m_Head.m_Left ? Largest(m_Head.m_Left) : 0; }
  static size_t GetBlockSize(const void* p) { return HeaderOf(p)->m_Size; }
  static Block* HeaderOf(const void* p) {
    return reinterpret_cast<Block*>(const_cast<FX_LPBYTE>(static_cast<FX_LPCBYTE>(p)) -
                                    sizeof(Block));
  }
  // Test access: the free blocks in address order.
  Block* FirstFree() const;
  Block* NextFree(const Block* b) const;

  FX_DWORD m_nAvailSize;
  FX_LPBYTE m_pLimitPos;
  Block m_Head;  // m_Size: the free size at creation; m_Left: the root of the tree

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
  // Tree nodes by offset.
  FX_DWORD* NodeWords(FX_DWORD t) const { return reinterpret_cast<FX_DWORD*>(BlockAt(t)->Data()); }
  FX_DWORD LeftOf(FX_DWORD t) const { return BlockAt(t)->m_Left; }
  FX_DWORD RightOf(FX_DWORD t) const { return NodeWords(t)[0]; }
  FX_DWORD Largest(FX_DWORD t) const { return NodeWords(t)[1]; }
  void SetLeft(FX_DWORD t, FX_DWORD v) { BlockAt(t)->m_Left = v; }
  void SetRight(FX_DWORD t, FX_DWORD v) { NodeWords(t)[0] = v; }
  void Fix(FX_DWORD t);
  void Split(FX_DWORD t, FX_DWORD key, FX_DWORD& below, FX_DWORD& above);
  FX_DWORD Join(FX_DWORD below, FX_DWORD above);
  FX_DWORD InsertAt(FX_DWORD t, FX_DWORD x);
  FX_DWORD RemoveAt(FX_DWORD t, FX_DWORD x);
  void Insert(Block* b);
  void Remove(Block* b);
  // The block grew in place: the largest sizes on the way to it.
  void Grown(Block* b);
  // The free blocks nearest below and above the block at offset x (which is not free).
  void Neighbours(FX_DWORD x, Block*& below, Block*& above) const;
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
  // The first free block; the bitmap's 32-bit words below firstWord are all ones, and firstWord
  // becomes the word that held it.
  void* Alloc(const FX_SmallClass& cls, FX_DWORD& firstWord);
  // The bitmap word of the block released.
  FX_DWORD Free(const FX_SmallClass& cls, void* p);
};

// A run of small-block pages of one class. Pages are set up when an allocation first reaches
// them (in order), so that memory never used is never touched.
struct CFX_SmallRun {
  FX_LPBYTE m_pStart;
  FX_LPBYTE m_pLimit;
  FX_LPBYTE m_pCur;
  FX_LPBYTE m_pReady;  // pages below it are set up
  FX_DWORD m_nAvail;
  // In the current page, the bitmap words below this one are all ones: a page filled from its
  // start is not scanned from its start for every block.
  FX_DWORD m_nCurWord;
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
  // The largest free block of the mid pages, and of the large page.
  FX_DWORD MidFreeBound() const;
  FX_DWORD LargeFreeBound() const;
  int SmallClassOf(const void* p) const;  // 0..2, or -1 when p is not in the small runs
  CFX_FreeListPage* FreeListPageOf(const void* p) const;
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
  // The added arenas of one kind, in list order (walked for a request where the kind's index could
  // not grow); the first arena is in none of these lists.
  CFX_MemoryArena* m_pPrevOfKind;
  CFX_MemoryArena* m_pNextOfKind;
  int m_nKind;
  // Its places in the pool's indexes of added arenas (CFX_ArenaIndex): a small arena is in the
  // indexes of both its classes.
  FX_DWORD m_nSlot[2];
  CFX_SmallRun m_Small[3];
  FX_LPBYTE m_pMidStart;
  FX_LPBYTE m_pMidLimit;
  FX_LPBYTE m_pMidCur;
  FX_LPBYTE m_pMidReady;  // mid pages below it are set up
  size_t m_nMidPageSize;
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

// The added arenas of one kind in the order they were added, each with a value: what it can serve
// (1 when its run of a small class has a free block; for mid and large arenas, their largest free
// block). A tree of maxima over that order finds the newest arena whose value reaches a bound, the
// first in list order that can serve a request, in a few steps however many arenas there are. Its
// storage comes from the proxy and doubles as arenas are added; where it cannot grow, the pool
// walks the arenas of the kind in list order instead.
class CFX_ArenaIndex {
 public:
  void Init();
  // False when the index cannot hold the arena (it is then walked from now on).
  bool Add(CFixedMgr_Proxy* pProxy, CFX_MemoryArena* pArena, FX_DWORD& slot);
  void Set(FX_DWORD slot, FX_DWORD value);
  void Remove(CFixedMgr_Proxy* pProxy, FX_DWORD slot);
  // The newest arena whose value is at least bound, or null.
  CFX_MemoryArena* Newest(FX_DWORD bound) const;
  bool IsWalked() const { return m_bWalk != FALSE; }

 private:
  bool Grow(CFixedMgr_Proxy* pProxy);
  void Release(CFixedMgr_Proxy* pProxy);

  FX_DWORD* m_pMax;  // 2 * m_nCapacity: node 1 is the root, node i has children 2i and 2i + 1,
                     // and slot s is node m_nCapacity + s
  CFX_MemoryArena** m_pArenas;  // by slot
  FX_DWORD m_nCapacity;         // a power of two, 0 before the first arena
  FX_DWORD m_nUsed;             // slots handed out
  FX_DWORD m_nLive;             // arenas held
  FX_BOOL m_bWalk;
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
  // Added small arenas by their 16- and 32-byte runs, mid arenas and large arenas.
  enum { kIndexSmall16, kIndexSmall32, kIndexMid, kIndexLarge, kIndexCount };
  CFX_ArenaIndex m_Index[kIndexCount];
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
  // What an added arena can serve changed: its values in the indexes.
  void Refresh(CFX_MemoryArena* pArena);
  // The first added arena in list order of the index's kind that serves the bound.
  CFX_MemoryArena* FirstServing(int index, FX_DWORD bound) const;
};

// Sets up proxy and pool in a heap block of blockSize bytes (at least FIXEDMEM_PROXYSIZE_1).
CFX_FixedMemoryPool* FX_InitFixedMemoryPool(void* pBlock, size_t blockSize, FX_BOOL bMayUseHeap);
// The heap block to obtain for a pool of the requested size: raised to FIXEDMEM_PROXYSIZE_1, and
// cut to what the spare region can use.
size_t FX_FixedMemoryBlockSize(size_t size);

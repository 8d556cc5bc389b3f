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

// Rounds n up to a multiple of unit. RoundUp(13, 8) is 16 and RoundUp(16, 8) stays 16. RoundUp(0,
// 8) is 0, which is why callers turn a zero size into 1 first.
inline size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// Rounded to 8 so that the first block header, placed right after the page header, and every block
// carved from it stay 8-byte aligned relative to the page start.
const size_t kPageHeaderSize = RoundUp(sizeof(CFX_FreeListPage), 8);

// The one free block of a page of totalSize bytes that was just set up.
FX_DWORD FreshPageBlock(size_t totalSize) {
  // Takes off the page header and the first block's header, then clears the low three bits so the
  // size is a multiple of 8. With 1,005 bytes left after both headers the block gets 1,000, and
  // with 1,000 left it also gets 1,000. Init and the free-bound queries share this formula, so a
  // page not yet set up reports exactly what Init will produce.
  return static_cast<FX_DWORD>((totalSize - kPageHeaderSize - sizeof(CFX_FreeListPage::Block)) & ~size_t(7));
}
// The arena header, rounded to 16. Small pages start right after it, and the pool adds it when
// sizing a new arena.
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

// Picks a row by inclusive upper bounds. Exactly 16 MiB takes row 1, 20 MiB takes row 2, and
// anything over 128 MiB takes the last row.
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

namespace {

// The treap's priority of a node: a hash of its offset, so that the tree's shape does not follow
// the order in which addresses come and go.
inline FX_DWORD Priority(FX_DWORD offset) {
  // Priorities are never stored. Split, Join and InsertAt recompute them from the offset, and the
  // same offset always mixes to the same value, so a node keeps its rank for as long as it is in
  // the tree.
  FX_DWORD h = offset;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

void CFX_FreeListPage::Init(size_t totalSize) {
  m_pLimitPos = reinterpret_cast<FX_LPBYTE>(this) + totalSize;
  Block* first = reinterpret_cast<Block*>(reinterpret_cast<FX_LPBYTE>(this) + kPageHeaderSize);
  first->m_Size = FreshPageBlock(totalSize);
  m_Head.m_Size = first->m_Size;
  m_Head.m_Left = 0;
  m_nAvailSize = first->m_Size;
  Insert(first);
}

// Sets t's subtree maximum from its own block size and its children's maxima. Callers run this
// bottom-up after changing t's children, so each ancestor reads values that are already current.
void CFX_FreeListPage::Fix(FX_DWORD t) {
  FX_DWORD largest = BlockAt(t)->m_Size;
  if (FX_DWORD l = LeftOf(t)) {
    if (Largest(l) > largest) largest = Largest(l);
  }
  if (FX_DWORD r = RightOf(t)) {
    if (Largest(r) > largest) largest = Largest(r);
  }
  NodeWords(t)[1] = largest;
}

// Splits the subtree at t by offset: nodes below key go to below, and nodes at or above key go to
// above. Only the path downward from t is rebuilt, and each node is refreshed by Fix after its
// child changes. An empty subtree yields two empty halves.
void CFX_FreeListPage::Split(FX_DWORD t, FX_DWORD key, FX_DWORD& below, FX_DWORD& above) {
  if (!t) {
    below = above = 0;
    return;
  }
  if (t < key) {
    FX_DWORD lower, upper;
    Split(RightOf(t), key, lower, upper);
    SetRight(t, lower);
    Fix(t);
    below = t;
    above = upper;
  } else {
    FX_DWORD lower, upper;
    Split(LeftOf(t), key, lower, upper);
    SetLeft(t, upper);
    Fix(t);
    below = lower;
    above = t;
  }
}

// Needs every offset in below to be less than every offset in above. The node with the higher
// priority becomes the root and the other tree is merged into its inner side, which keeps both the
// address order and the priority heap.
FX_DWORD CFX_FreeListPage::Join(FX_DWORD below, FX_DWORD above) {
  if (!below) return above;
  if (!above) return below;
  if (Priority(below) > Priority(above)) {
    SetRight(below, Join(RightOf(below), above));
    Fix(below);
    return below;
  }
  SetLeft(above, Join(below, LeftOf(above)));
  Fix(above);
  return above;
}

// x must not already be in the tree and must have no children. If x outranks t, it takes t's place
// and t's subtree is split around x's offset into x's two children. Otherwise x goes down the side
// its offset picks, and t's maximum is updated on the way back.
FX_DWORD CFX_FreeListPage::InsertAt(FX_DWORD t, FX_DWORD x) {
  if (!t) return x;
  if (Priority(x) > Priority(t)) {
    FX_DWORD below, above;
    Split(t, x, below, above);
    SetLeft(x, below);
    SetRight(x, above);
    Fix(x);
    return x;
  }
  if (x < t)
    SetLeft(t, InsertAt(LeftOf(t), x));
  else
    SetRight(t, InsertAt(RightOf(t), x));
  Fix(t);
  return t;
}

// x must be in the subtree; reaching an empty subtree trips the assertion. The found node is
// replaced by the join of its children, whose left subtree lies wholly below its right one by
// address, as Join needs.
FX_DWORD CFX_FreeListPage::RemoveAt(FX_DWORD t, FX_DWORD x) {
  FXSYS_assert(t != 0);
  if (t == x) return Join(LeftOf(t), RightOf(t));
  if (x < t)
    SetLeft(t, RemoveAt(LeftOf(t), x));
  else
    SetRight(t, RemoveAt(RightOf(t), x));
  Fix(t);
  return t;
}

// Clears the node's links and seeds its subtree maximum (word 1 of the node) with its own size,
// because InsertAt relies on x being a leaf.
void CFX_FreeListPage::Insert(Block* b) {
  const FX_DWORD x = OffsetOf(b);
  b->m_Left = 0;
  SetRight(x, 0);
  NodeWords(x)[1] = b->m_Size;
  m_Head.m_Left = InsertAt(m_Head.m_Left, x);
}

// Clearing the left link leaves the now-allocated block's header with no stale child offset.
void CFX_FreeListPage::Remove(Block* b) {
  m_Head.m_Left = RemoveAt(m_Head.m_Left, OffsetOf(b));
  b->m_Left = 0;
}

// For a block already in the tree that has grown. Its key is unchanged, so only the maxima on the
// path from the root to it can rise, and each is raised to the new size where lower. Nodes off
// that path do not contain the block.
void CFX_FreeListPage::Grown(Block* b) {
  const FX_DWORD x = OffsetOf(b);
  for (FX_DWORD t = m_Head.m_Left; t;) {
    if (Largest(t) < b->m_Size) NodeWords(t)[1] = b->m_Size;
    if (t == x) break;
    t = x < t ? LeftOf(t) : RightOf(t);
  }
}

// Walks the search path for x, remembering the last node passed on each side. below ends as the
// free block with the greatest offset under x, and above as the one with the smallest offset over
// x. Either stays null when there is none.
void CFX_FreeListPage::Neighbours(FX_DWORD x, Block*& below, Block*& above) const {
  below = above = nullptr;
  for (FX_DWORD t = m_Head.m_Left; t;) {
    // A block already free would be a node of the tree: released twice.
    FXSYS_assert(t != x);
    if (t < x) {
      below = BlockAt(t);
      t = RightOf(t);
    } else {
      above = BlockAt(t);
      t = LeftOf(t);
    }
  }
}

// The leftmost node has the lowest offset, so this returns the free block nearest the page start.
CFX_FreeListPage::Block* CFX_FreeListPage::FirstFree() const {
  FX_DWORD t = m_Head.m_Left;
  while (t && LeftOf(t)) t = LeftOf(t);
  return BlockAt(t);
}

// Asks for the neighbours of the offset one past b, so that b itself, free or not, never trips the
// walk's assertion. above is then the first free block after b.
CFX_FreeListPage::Block* CFX_FreeListPage::NextFree(const Block* b) const {
  Block* below;
  Block* above;
  Neighbours(OffsetOf(b) + 1, below, above);
  return above;
}

// Requests over FX_MAX_BLOCK_SIZE fail, a zero size counts as 1, and sizes round up to 8. The two
// early checks turn away a request that no block can hold without walking the tree.
void* CFX_FreeListPage::Alloc(size_t size) {
  if (size > FX_MAX_BLOCK_SIZE) return nullptr;
  FX_DWORD n = static_cast<FX_DWORD>(RoundUp(size ? size : 1, 8));
  if (m_nAvailSize < n || MaxFreeBound() < n) return nullptr;
  // The first free block in address order that fits: the leftmost whose subtree can serve.
  FX_DWORD t = m_Head.m_Left;
  // Each step stays in a subtree that holds a fitting block: it goes left when the left maximum
  // allows, stops at t when t fits, and otherwise goes right.
  for (;;) {
    FX_DWORD l = LeftOf(t);
    if (l && Largest(l) >= n) {
      t = l;
    } else if (BlockAt(t)->m_Size >= n) {
      break;
    } else {
      t = RightOf(t);
    }
  }
  Block* b = BlockAt(t);
  Remove(b);
  // A block is split only when the leftover exceeds FX_FIXEDMEM_SPLIT_SLACK, and the rest gets its
  // own header right after the n data bytes. For a 200-byte block and n = 24, the rest holds 176
  // bytes minus one header, and the free count drops by 24 plus that header. Otherwise the whole
  // block is handed out and its full size leaves the count.
  if (b->m_Size - n > FX_FIXEDMEM_SPLIT_SLACK) {
    Block* rest = reinterpret_cast<Block*>(b->Data() + n);
    rest->m_Size = b->m_Size - n - static_cast<FX_DWORD>(sizeof(Block));
    b->m_Size = n;
    Insert(rest);
    m_nAvailSize -= n + static_cast<FX_DWORD>(sizeof(Block));
  } else {
    m_nAvailSize -= b->m_Size;
  }
  return b->Data();
}

// Finds the free neighbours by address and coalesces. A free block starting right after this one
// is absorbed first, then a free block ending right before it absorbs the result. Each merge frees
// one header, so the free count rises by the block size plus one header per merge.
void CFX_FreeListPage::Free(void* p) {
  FXSYS_assert(p > (FX_LPVOID)this && p < (FX_LPVOID)m_pLimitPos);
  Block* pBlock = HeaderOf(p);
  Block* pPrevBlock;
  Block* pNextBlock;
  Neighbours(OffsetOf(pBlock), pPrevBlock, pNextBlock);
  // Inside a free block: released twice.
  FXSYS_assert(!pPrevBlock || reinterpret_cast<FX_LPBYTE>(pPrevBlock->Data()) + pPrevBlock->m_Size <=
                                   reinterpret_cast<FX_LPBYTE>(pBlock));
  m_nAvailSize += pBlock->m_Size;
  if (pNextBlock && Adjacent(pBlock, pNextBlock)) {
    Remove(pNextBlock);
    pBlock->m_Size += pNextBlock->m_Size + static_cast<FX_DWORD>(sizeof(Block));
    m_nAvailSize += static_cast<FX_DWORD>(sizeof(Block));
  }
  if (pPrevBlock && Adjacent(pPrevBlock, pBlock)) {
    pPrevBlock->m_Size += pBlock->m_Size + static_cast<FX_DWORD>(sizeof(Block));
    m_nAvailSize += static_cast<FX_DWORD>(sizeof(Block));
    // The previous block stays in the tree under its own offset, so Grown only raises the maxima
    // on its path instead of removing and reinserting it.
    Grown(pPrevBlock);
  } else {
    FXSYS_assert(pPrevBlock != pBlock);
    Insert(pBlock);
  }
}

// Grows p into free blocks that adjoin it on either side within the page. It returns null,
// changing nothing, when the merged room is still too small. When the block before is used, the
// data moves down to that block's start, so the result may differ from p.
void* CFX_FreeListPage::GrowInPlace(void* p, size_t size) {
  if (size > FX_MAX_BLOCK_SIZE) return nullptr;
  FX_DWORD n = static_cast<FX_DWORD>(RoundUp(size ? size : 1, 8));
  Block* block = HeaderOf(p);
  const FX_DWORD s = block->m_Size;
  const FX_DWORD hdr = static_cast<FX_DWORD>(sizeof(Block));

  Block* prev;
  Block* above;
  Neighbours(OffsetOf(block), prev, above);
  const bool usePrev = prev && Adjacent(prev, block);
  const bool useAbove = above && Adjacent(block, above);
  size_t room = s;
  if (usePrev) room += prev->m_Size + hdr;
  if (useAbove) room += above->m_Size + hdr;
  if (room < n) return nullptr;

  // Both neighbours leave the tree and, together with the block itself, count as free for the
  // moment. The split or whole-block take below then subtracts what stays in use, as Alloc does.
  if (useAbove) Remove(above);
  if (usePrev) Remove(prev);
  m_nAvailSize += s;
  if (usePrev) m_nAvailSize += hdr;
  if (useAbove) m_nAvailSize += hdr;

  Block* joined = block;
  if (usePrev) {
    joined = prev;
    // memmove, because the old data and its new place can overlap.
    FXSYS_memmove(joined->Data(), p, s);
  }
  const FX_DWORD total = static_cast<FX_DWORD>(room);
  // Example with a 48-byte block, a free 96-byte block after it and a header of h bytes. The room
  // is 144 + h, and growing to 64 leaves a tail of 80 bytes, which is split off when 80 + h
  // exceeds the slack.
  if (total - n > FX_FIXEDMEM_SPLIT_SLACK) {
    Block* tail = reinterpret_cast<Block*>(joined->Data() + n);
    tail->m_Size = total - n - hdr;
    joined->m_Size = n;
    Insert(tail);
    m_nAvailSize -= n + hdr;
  } else {
    joined->m_Size = total;
    m_nAvailSize -= total;
  }
  joined->m_Left = 0;
  return joined->Data();
}

// The page is wholly free only when the root is the block at the first offset and its size equals
// the fresh size Init kept. Coalescing on each free restores exactly that block once everything is
// released.
bool CFX_FreeListPage::IsEmpty() const {
  const FX_DWORD root = m_Head.m_Left;
  return root == kPageHeaderSize && BlockAt(root)->m_Size == m_Head.m_Size;
}

// ---------------------------------------------------------------------------------------------
// Small-block pages

void CFX_SmallBlockPage::Init(const FX_SmallClass& cls) {
  // A set bit marks a block in use. Bits run from the high bit of each byte downward, so block k
  // is bit 0x80 >> (k % 8) of byte k / 8.
  m_nAvailCount = cls.nBlocks;
  FXSYS_memset(m_Bitmap, 0, cls.nBitmapBytes);
}

// firstWord is a hint that no 32-bit bitmap word before it has a free bit. The scan skips full
// words from there, stores the first non-full word back, then narrows to the byte and the bit.
// memcpy reads the word without alignment demands, and the comparison with all ones does not
// depend on byte order. Trailing bytes past the last whole word are reached only by the byte loop,
// such as byte 1,008 of the 8-byte class's 1,009.
void* CFX_SmallBlockPage::Alloc(const FX_SmallClass& cls, FX_DWORD& firstWord) {
  FXSYS_assert(m_nAvailCount);
  FX_DWORD i = firstWord * 4;
  for (; i + 4 <= cls.nBitmapBytes; i += 4) {
    FX_DWORD word;
    FXSYS_memcpy(&word, m_Bitmap + i, 4);
    if (word != 0xFFFFFFFF) break;
  }
  firstWord = i / 4;
  while (i < cls.nBitmapBytes && m_Bitmap[i] == 0xFF) i++;
  FXSYS_assert(i < cls.nBitmapBytes);
  int bit = 0;
  while (m_Bitmap[i] & (0x80 >> bit)) bit++;
  FX_DWORD k = i * 8 + bit;
  FXSYS_assert(k < cls.nBlocks);
  m_Bitmap[i] |= static_cast<FX_BYTE>(0x80 >> bit);
  m_nAvailCount--;
  // Blocks start at nFirstOffset, which is the 4-byte count plus the bitmap, rounded up to 8. For
  // the 32-byte class, 4 + 255 = 259 becomes 264, so block 3 lies at 264 + 96 = 360.
  return reinterpret_cast<FX_LPBYTE>(this) + cls.nFirstOffset + k * cls.nBlockSize;
}

// Recovers the block index from the offset, clears its bit and returns its word, k / 32, so the
// arena can move its hint back. For example, block 70 is bit 0x02 of byte 8, in word 2.
FX_DWORD CFX_SmallBlockPage::Free(const FX_SmallClass& cls, void* p) {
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
  return k / 32;
}

// ---------------------------------------------------------------------------------------------
// CFX_MemoryArena

void CFX_MemoryArena::Init(size_t totalSize, FX_DWORD n8, FX_DWORD n16, FX_DWORD n32,
                           size_t midPageSize, FX_DWORD maxMid) {
  // Lays the arena out upward from its header. First come the small runs of each class in order,
  // then as many mid pages as fit up to maxMid, then whatever remains as one large free-list page
  // if it reaches FX_FIXEDMEM_MIDBLOCKSIZE. Nothing past the header is written here; each page is
  // set up on first use, behind the ready pointers.
  m_pPrev = m_pNext = nullptr;
  m_pPrevOfKind = m_pNextOfKind = nullptr;
  m_nKind = kFirst;
  m_nSlot[0] = m_nSlot[1] = 0;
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
    run.m_nCurWord = 0;
  }
  FXSYS_assert(pos <= m_pLimitPos);
  m_nMidPageSize = midPageSize;
  m_pMidStart = m_pMidCur = m_pMidReady = pos;
  FX_DWORD nMid = 0;
  if (midPageSize) {
    // With room for 10 mid pages and maxMid 4, four pages are made; with room for 2, two are made.
    // A zero midPageSize means no mid pages.
    size_t fit = static_cast<size_t>(m_pLimitPos - pos) / midPageSize;
    nMid = static_cast<FX_DWORD>(fit < maxMid ? fit : maxMid);
  }
  pos += nMid * midPageSize;
  m_pMidLimit = pos;
  m_pLargePage = nullptr;
  m_bLargeReady = FALSE;
  if (static_cast<size_t>(m_pLimitPos - pos) >= FX_FIXEDMEM_MIDBLOCKSIZE)
    m_pLargePage = reinterpret_cast<CFX_FreeListPage*>(pos);
}

// m_nAvail counts free blocks over the whole run. A zero fails at once, and any other value
// guarantees that the wrap-around walk finds a page with room before it returns to m_pCur.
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
  // Switching pages resets the word hint, because the hint belongs to the current page only.
  if (page != run.m_pCur) {
    run.m_pCur = page;
    run.m_nCurWord = 0;
  }
  void* p = reinterpret_cast<CFX_SmallBlockPage*>(page)->Alloc(g_FXSmallClasses[cls], run.m_nCurWord);
  run.m_nAvail--;
  return p;
}

// Tries the pages round-robin from the one that served last. Pages are set up in order as the walk
// reaches the ready frontier, and the serving page is remembered for the next call. A full circle
// without success returns null.
void* CFX_MemoryArena::AllocMid(size_t size) {
  if (!HasMidPages()) return nullptr;
  // A page refuses a request larger than its largest free block at once.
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
  return nullptr;
}

// The arena's bound on a mid request. A fresh page's block is the most any page can hold, so a
// single page not yet set up gives that bound at once; otherwise the bound is the greatest over
// all pages.
FX_DWORD CFX_MemoryArena::MidFreeBound() const {
  // A page not set up yet is one free block.
  if (ReadyMidPageCount() < MidPageCount()) return FreshPageBlock(m_nMidPageSize);
  FX_DWORD largest = 0;
  for (FX_DWORD i = 0; i < MidPageCount(); i++) {
    if (MidPage(i)->MaxFreeBound() > largest) largest = MidPage(i)->MaxFreeBound();
  }
  return largest;
}

// The large page is set up on first use and spans from its start to the arena's end.
void* CFX_MemoryArena::AllocLarge(size_t size) {
  if (!m_pLargePage) return nullptr;
  if (!m_bLargeReady) {
    m_pLargePage->Init(static_cast<size_t>(m_pLimitPos - reinterpret_cast<FX_LPBYTE>(m_pLargePage)));
    m_bLargeReady = TRUE;
  }
  return m_pLargePage->Alloc(size);
}

// Like MidFreeBound, answers without setting the page up: zero when there is no large page, and
// the fresh block size before first use.
FX_DWORD CFX_MemoryArena::LargeFreeBound() const {
  if (!m_pLargePage) return 0;
  if (!m_bLargeReady)
    return FreshPageBlock(static_cast<size_t>(m_pLimitPos - reinterpret_cast<FX_LPBYTE>(m_pLargePage)));
  return m_pLargePage->MaxFreeBound();
}

// Returns 0, 1 or 2 for the 8-, 16- and 32-byte runs, and -1 for a pointer in the mid or large
// area.
int CFX_MemoryArena::SmallClassOf(const void* p) const {
  for (int c = 0; c < 3; c++) {
    if (p >= static_cast<const void*>(m_Small[c].m_pStart) &&
        p < static_cast<const void*>(m_Small[c].m_pLimit))
      return c;
  }
  return -1;
}

// Inside the mid area, the page is found by division. With a page size of 0x20000 and p at 0x30010
// past m_pMidStart, it is the page at 0x20000. Any other pointer must lie in the large page.
CFX_FreeListPage* CFX_MemoryArena::FreeListPageOf(const void* p) const {
  FX_LPCBYTE q = static_cast<FX_LPCBYTE>(p);
  if (q > m_pMidStart && q < m_pMidLimit)
    return reinterpret_cast<CFX_FreeListPage*>(
        m_pMidStart + static_cast<size_t>(q - m_pMidStart) / m_nMidPageSize * m_nMidPageSize);
  FXSYS_assert(m_pLargePage != NULL && p > (FX_LPVOID)m_pLargePage);
  return m_pLargePage;
}

// A small block reports its class size, not the size asked for: a 10-byte request served from the
// 16-byte class reports 16.
size_t CFX_MemoryArena::GetBlockSize(const void* p) const {
  int cls = SmallClassOf(p);
  if (cls >= 0) return g_FXSmallClasses[cls].nBlockSize;
  FreeListPageOf(p);  // checks that p lies in a page
  return CFX_FreeListPage::GetBlockSize(p);
}

void CFX_MemoryArena::Free(void* p) {
  int cls = SmallClassOf(p);
  if (cls < 0) {
    FreeListPageOf(p)->Free(p);
    return;
  }
  CFX_SmallRun& run = m_Small[cls];
  // Named as in the check's text.
  const FX_LPBYTE m_pStartPage = run.m_pStart;
  const FX_LPBYTE m_pLimitPos = run.m_pLimit;
  FXSYS_assert(p > (FX_LPVOID)m_pStartPage && p < (FX_LPVOID)m_pLimitPos);
  FX_LPBYTE page = m_pStartPage + static_cast<size_t>(static_cast<FX_LPBYTE>(p) - m_pStartPage) /
                                      FX_FIXEDMEM_PAGESIZE * FX_FIXEDMEM_PAGESIZE;
  FX_DWORD word = reinterpret_cast<CFX_SmallBlockPage*>(page)->Free(g_FXSmallClasses[cls], p);
  // Moving the hint back keeps the freed block visible to the next scan of the current page. Other
  // pages start at word 0 when they become current.
  if (page == run.m_pCur && word < run.m_nCurWord) run.m_nCurWord = word;
  run.m_nAvail++;
}

// Empty when each small run has all its blocks free, each mid page that was set up is empty, and
// the large page is untouched or empty. Pages never set up hold nothing.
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

// Serves a new arena or index block from the spare page first, and from the heap only when the
// proxy allows it. On success, the size obtained is exactly the request.
void* ProxyMore(CFixedMgr_Proxy* pProxyMgr, size_t size, size_t* pSizeObtained) {
  FXSYS_assert(pProxyMgr != NULL && pProxyMgr->m_pFixedPage != NULL);
  void* p = pProxyMgr->m_pFixedPage->Alloc(size);
  if (!p && pProxyMgr->m_bMayUseHeap) p = std::malloc(size);
  if (p) *pSizeObtained = size;
  return p;
}

// Pointers inside the pool part go back to the spare page. Others go to the heap only when heap
// use is allowed, and are otherwise left alone.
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
// CFX_ArenaIndex

void CFX_ArenaIndex::Init() {
  m_pMax = nullptr;
  m_pArenas = nullptr;
  m_nCapacity = m_nUsed = m_nLive = 0;
  m_bWalk = FALSE;
}

// The index is a max tree held in one array. Leaves sit at capacity + slot, node i holds the
// larger of nodes 2i and 2i + 1, node 1 holds the overall maximum, and entry 0 is unused. Capacity
// starts at 64 and doubles, so the tree stays complete; capacities over 0x10000000 are refused.
bool CFX_ArenaIndex::Grow(CFixedMgr_Proxy* pProxy) {
  const FX_DWORD capacity = m_nCapacity ? m_nCapacity * 2 : 64;
  if (!pProxy || capacity > 0x10000000u) return false;
  // The maxima first: the arena pointers after them stay aligned in 32-bit builds as well.
  const size_t bytes = size_t(capacity) * 2 * sizeof(FX_DWORD) + size_t(capacity) * sizeof(CFX_MemoryArena*);
  size_t got = 0;
  void* mem = pProxy->More(pProxy, bytes, &got);
  if (!mem) return false;
  FX_DWORD* pMax = static_cast<FX_DWORD*>(mem);
  CFX_MemoryArena** pArenas = reinterpret_cast<CFX_MemoryArena**>(pMax + 2 * size_t(capacity));
  // Zeroed so that unused leaves serve nothing and unused pointers are null. The used leaves are
  // copied, the inner nodes are rebuilt bottom-up, and only then is the old storage released.
  FXSYS_memset(pMax, 0, bytes);
  for (FX_DWORD i = 0; i < m_nUsed; i++) {
    pMax[capacity + i] = m_pMax[m_nCapacity + i];
    pArenas[i] = m_pArenas[i];
  }
  for (FX_DWORD i = capacity - 1; i >= 1; i--) {
    pMax[i] = pMax[2 * i] > pMax[2 * i + 1] ? pMax[2 * i] : pMax[2 * i + 1];
  }
  Release(pProxy);
  m_pMax = pMax;
  m_pArenas = pArenas;
  m_nCapacity = capacity;
  return true;
}

// Gives the storage back through the proxy. Slot counts are left untouched, so callers reset
// m_nUsed themselves.
void CFX_ArenaIndex::Release(CFixedMgr_Proxy* pProxy) {
  if (m_pMax) pProxy->Free(pProxy, m_pMax);
  m_pMax = nullptr;
  m_pArenas = nullptr;
  m_nCapacity = 0;
}

// Slots are handed out in increasing order and not reused until the index empties, so a higher
// slot means a later arena, which Newest relies on. When the index is full and cannot grow, it
// walks the kind's list until it empties. m_nLive still counts each arena, so Remove can tell when
// that happens.
bool CFX_ArenaIndex::Add(CFixedMgr_Proxy* pProxy, CFX_MemoryArena* pArena, FX_DWORD& slot) {
  if (!m_bWalk && m_nUsed == m_nCapacity && !Grow(pProxy)) m_bWalk = TRUE;
  if (m_bWalk) {
    m_nLive++;
    return false;
  }
  slot = m_nUsed++;
  m_pArenas[slot] = pArena;
  m_nLive++;
  return true;
}

// Writes the leaf and updates its ancestors upward, stopping at the first one whose maximum does
// not change, since each node depends only on its children. While the index is walked, nothing is
// kept.
void CFX_ArenaIndex::Set(FX_DWORD slot, FX_DWORD value) {
  FX_DWORD i = m_nCapacity + slot;
  if (m_bWalk || m_pMax[i] == value) return;
  m_pMax[i] = value;
  for (i /= 2; i >= 1; i /= 2) {
    const FX_DWORD v = m_pMax[2 * i] > m_pMax[2 * i + 1] ? m_pMax[2 * i] : m_pMax[2 * i + 1];
    if (m_pMax[i] == v) break;
    m_pMax[i] = v;
  }
}

// A zeroed leaf meets no bound of 1 or more, so Newest never lands on a removed slot. The last
// removal frees the storage and restarts slots at 0.
void CFX_ArenaIndex::Remove(CFixedMgr_Proxy* pProxy, FX_DWORD slot) {
  if (m_bWalk) {
    // The index gave up, and the kind's list is walked; without arenas it may start again.
    if (--m_nLive == 0) {
      Release(pProxy);
      m_nUsed = 0;
      m_bWalk = FALSE;
    }
    return;
  }
  Set(slot, 0);
  m_pArenas[slot] = nullptr;
  if (--m_nLive == 0) {
    Release(pProxy);
    m_nUsed = 0;
  }
}

// Descends to the rightmost leaf whose value reaches bound, preferring the right child, which
// gives the newest serving arena. Example with capacity 4, leaves 3, 0, 5, 0 and bound 4: node 3
// holds 5, its right leaf 0 fails, so slot 2 is returned.
CFX_MemoryArena* CFX_ArenaIndex::Newest(FX_DWORD bound) const {
  if (!m_nCapacity || m_pMax[1] < bound) return nullptr;
  FX_DWORD i = 1;
  while (i < m_nCapacity) i = m_pMax[2 * i + 1] >= bound ? 2 * i + 1 : 2 * i;
  return m_pArenas[i - m_nCapacity];
}

// ---------------------------------------------------------------------------------------------
// CFX_FixedMemoryPool

void CFX_FixedMemoryPool::Init(size_t poolSize, CFixedMgr_Proxy* pProxy) {
  // Binds the operation table to this pool. The first arena fills the fixed part from m_FirstArena
  // up to FIXEDMEM_PROXYSIZE_0 bytes past the pool object.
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
  for (CFX_ArenaIndex& index : m_Index) index.Init();
  size_t firstSize = reinterpret_cast<FX_LPBYTE>(this) + FIXEDMEM_PROXYSIZE_0 -
                     reinterpret_cast<FX_LPBYTE>(&m_FirstArena);
  m_FirstArena.Init(firstSize, m_Config.nPageNum_Init8, m_Config.nPageNum_Init16,
                    m_Config.nPageNum_Init32, m_Config.nPageSize_Mid * FX_FIXEDMEM_PAGESIZE,
                    m_Config.nPageNum_InitMid);
  // m_ArenaTable keeps arenas sorted by address while it has room. A value of -1 in m_nArenaTable
  // marks that it overflowed.
  m_ArenaTable[0] = &m_FirstArena;
  m_nArenaTable = 1;
}

// Binary search for the first entry whose arena address is not below p. With arenas at 100, 300
// and 500 and p at 350, it returns 2.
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
  // Once the table has overflowed, the list of all arenas is walked instead.
  for (const CFX_MemoryArena* a = &m_FirstArena; a; a = a->m_pNext)
    if (a->Owns(p)) return const_cast<CFX_MemoryArena*>(a);
  return nullptr;
}

int CFX_FixedMemoryPool::ArenaCount() const {
  int n = 0;
  for (const CFX_MemoryArena* a = &m_FirstArena; a; a = a->m_pNext) n++;
  return n;
}

// The new arena goes right after the first arena, at the head of its kind's list, into the address
// table if there is room, and into the index of each class it serves. Refresh then publishes its
// starting value; an alone arena enters no index. A full table is dropped for good, because
// UnlinkArena only edits it while the count is not negative.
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
  switch (pArena->m_nKind) {
    case CFX_MemoryArena::kSmall:
      m_Index[kIndexSmall16].Add(m_pExtender, pArena, pArena->m_nSlot[0]);
      m_Index[kIndexSmall32].Add(m_pExtender, pArena, pArena->m_nSlot[1]);
      break;
    case CFX_MemoryArena::kMid:
      m_Index[kIndexMid].Add(m_pExtender, pArena, pArena->m_nSlot[0]);
      break;
    case CFX_MemoryArena::kLarge:
      m_Index[kIndexLarge].Add(m_pExtender, pArena, pArena->m_nSlot[0]);
      break;
  }
  Refresh(pArena);
}

// Undoes LinkArena part by part. The arena must still be readable, since its own links say where
// it sits.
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
  switch (pArena->m_nKind) {
    case CFX_MemoryArena::kSmall:
      m_Index[kIndexSmall16].Remove(m_pExtender, pArena->m_nSlot[0]);
      m_Index[kIndexSmall32].Remove(m_pExtender, pArena->m_nSlot[1]);
      break;
    case CFX_MemoryArena::kMid:
      m_Index[kIndexMid].Remove(m_pExtender, pArena->m_nSlot[0]);
      break;
    case CFX_MemoryArena::kLarge:
      m_Index[kIndexLarge].Remove(m_pExtender, pArena->m_nSlot[0]);
      break;
  }
}

namespace {

// What the arena can serve, as the index keeps it.
FX_DWORD IndexValue(const CFX_MemoryArena* pArena, int index) {
  // Small arenas are indexed by whether any block of the class is free, so a bound of 1 finds one
  // with room. Mid and large arenas are indexed by their free bounds in bytes.
  switch (index) {
    case CFX_FixedMemoryPool::kIndexSmall16:
      return pArena->m_Small[1].m_nAvail ? 1 : 0;
    case CFX_FixedMemoryPool::kIndexSmall32:
      return pArena->m_Small[2].m_nAvail ? 1 : 0;
    case CFX_FixedMemoryPool::kIndexMid:
      return pArena->MidFreeBound();
    default:
      return pArena->LargeFreeBound();
  }
}

}  // namespace

// Must follow each allocation or free in an added arena so that its index value stays current. The
// first arena and alone arenas match no case and are left out.
void CFX_FixedMemoryPool::Refresh(CFX_MemoryArena* pArena) {
  switch (pArena->m_nKind) {
    case CFX_MemoryArena::kSmall:
      m_Index[kIndexSmall16].Set(pArena->m_nSlot[0], IndexValue(pArena, kIndexSmall16));
      m_Index[kIndexSmall32].Set(pArena->m_nSlot[1], IndexValue(pArena, kIndexSmall32));
      break;
    case CFX_MemoryArena::kMid:
      m_Index[kIndexMid].Set(pArena->m_nSlot[0], IndexValue(pArena, kIndexMid));
      break;
    case CFX_MemoryArena::kLarge:
      m_Index[kIndexLarge].Set(pArena->m_nSlot[0], IndexValue(pArena, kIndexLarge));
      break;
  }
}

// Both paths find the newest arena that serves. Newest picks the highest qualifying slot, and each
// kind's list starts with its newest arena, since LinkArena adds at the head.
CFX_MemoryArena* CFX_FixedMemoryPool::FirstServing(int index, FX_DWORD bound) const {
  if (!m_Index[index].IsWalked()) return m_Index[index].Newest(bound);
  const int kind = index == kIndexMid     ? CFX_MemoryArena::kMid
                   : index == kIndexLarge ? CFX_MemoryArena::kLarge
                                          : CFX_MemoryArena::kSmall;
  for (CFX_MemoryArena* a = m_pFirstOfKind[kind]; a; a = a->m_pNextOfKind) {
    if (IndexValue(a, index) >= bound) return a;
  }
  return nullptr;
}

CFX_MemoryArena* CFX_FixedMemoryPool::AddArena(int kind, size_t totalSize, FX_DWORD n16, FX_DWORD n32,
                                               size_t midPageSize, FX_DWORD maxMid) {
  size_t got = 0;
  void* mem = m_pExtender->More(m_pExtender, totalSize, &got);
  if (!mem) return nullptr;
  CFX_MemoryArena* arena = static_cast<CFX_MemoryArena*>(mem);
  // Init receives the size the proxy actually gave. Added arenas never get an 8-byte run, so
  // 8-byte requests beyond the first arena use the 16-byte class.
  arena->Init(got, 0, n16, n32, midPageSize, maxMid);
  arena->m_nKind = kind;
  arena->m_bAlone = kind == CFX_MemoryArena::kAlone;
  LinkArena(arena);
  return arena;
}

// Unlinks before handing the memory back, since unlinking reads the arena's own links.
void CFX_FixedMemoryPool::ReleaseArena(CFX_MemoryArena* pArena) {
  FXSYS_assert(m_pExtender != NULL);
  UnlinkArena(pArena);
  m_pExtender->Free(m_pExtender, pArena);
}

// Only arenas made for one large request are given back as soon as they empty; other arenas wait
// for Purge or CollectAll.
void CFX_FixedMemoryPool::ReleaseIfAloneAndEmpty(CFX_MemoryArena* pPool) {
  if (pPool->m_bAlone && pPool->IsEmpty()) {
    FXSYS_assert(pPool->m_bAlone && pPool->IsEmpty());
    ReleaseArena(pPool);
  }
}

// Each request goes to the first arena in list order that can serve it: the first arena, else the
// newest added arena of the kind that serves the request (added arenas of other kinds have no
// pages of that sort), found through the kind's index.

void* CFX_FixedMemoryPool::AllocSmall(size_t size) {
  // The second pass runs only after a new small arena was added. Requests of up to 8 bytes use
  // only the first arena's 8-byte run. Otherwise the 16-byte class is tried before the 32-byte
  // one, each in the first arena before the newest added arena with a free block, so a 12-byte
  // request may end up in a 32-byte block.
  for (int attempt = 0; attempt < 2; attempt++) {
    if (size <= 8 && m_FirstArena.m_Small[0].m_nAvail) return m_FirstArena.AllocSmall(0);
    for (int cls = size <= 16 ? 1 : 2; cls < 3; cls++) {
      if (m_FirstArena.m_Small[cls].m_nAvail) return m_FirstArena.AllocSmall(cls);
      if (CFX_MemoryArena* a = FirstServing(cls == 1 ? kIndexSmall16 : kIndexSmall32, 1)) {
        void* p = a->AllocSmall(cls);
        Refresh(a);
        return p;
      }
    }
    // Stops after the second pass, when there is no extender, or when the configuration adds no
    // small pages.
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

// Tries the first arena, then the newest mid arena whose bound reaches the rounded size. Refresh
// runs whether or not that arena served, so its value follows its pages. Last, a new arena of
// nPageNum_MoreMid mid pages plus a header is added.
void* CFX_FixedMemoryPool::AllocMid(size_t size) {
  if (void* p = m_FirstArena.AllocMid(size)) return p;
  const FX_DWORD n = static_cast<FX_DWORD>(RoundUp(size ? size : 1, 8));
  if (CFX_MemoryArena* a = FirstServing(kIndexMid, n)) {
    void* p = a->AllocMid(size);
    Refresh(a);
    if (p) return p;
  }
  size_t midPage = m_Config.nPageSize_Mid * FX_FIXEDMEM_PAGESIZE;
  if (!m_pExtender || !midPage || !m_Config.nPageNum_MoreMid) return nullptr;
  CFX_MemoryArena* a = AddArena(CFX_MemoryArena::kMid, midPage * m_Config.nPageNum_MoreMid + kArenaHeaderSize,
                                0, 0, midPage, m_Config.nPageNum_MoreMid);
  if (!a) return nullptr;
  void* p = a->AllocMid(size);
  Refresh(a);
  return p;
}

// Checking the first arena's bound first skips a request that cannot fit, so its large page is not
// set up for nothing.
void* CFX_FixedMemoryPool::AllocLarge(size_t size) {
  const FX_DWORD n = static_cast<FX_DWORD>(RoundUp(size ? size : 1, 8));
  if (n <= m_FirstArena.LargeFreeBound()) {
    if (void* p = m_FirstArena.AllocLarge(size)) return p;
  }
  if (CFX_MemoryArena* a = FirstServing(kIndexLarge, n)) {
    void* p = a->AllocLarge(size);
    Refresh(a);
    if (p) return p;
  }
  if (!m_pExtender || !m_Config.nPageSize_Large) return nullptr;
  // Sized so that the fresh block of the new large page is exactly the rounded request. A 100-byte
  // request gives 104 plus the arena, page and block headers, and FreshPageBlock then leaves 104.
  // The configured minimum enlarges smaller arenas, and requests of at least nPageSize_Alone pages
  // get an arena of their own.
  size_t need = RoundUp(size, 8) + kArenaHeaderSize + kPageHeaderSize + sizeof(Block);
  size_t minimum = static_cast<size_t>(m_Config.nPageSize_Large) * FX_FIXEDMEM_PAGESIZE;
  const bool bAlone = size >= static_cast<size_t>(m_Config.nPageSize_Alone) * FX_FIXEDMEM_PAGESIZE;
  CFX_MemoryArena* a = AddArena(bAlone ? CFX_MemoryArena::kAlone : CFX_MemoryArena::kLarge,
                                need > minimum ? need : minimum, 0, 0, 0, 0);
  if (!a) return nullptr;
  void* p = a->AllocLarge(size);
  // A new alone arena that could not serve is given back at once. Alone arenas are in no index, so
  // Refresh does nothing for them.
  if (!p && a->m_bAlone)
    ReleaseArena(a);
  else
    Refresh(a);
  return p;
}

// Tries the tiers in order; a request moves to the next tier when its own tier cannot serve it.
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

// Returns false for null and for pointers that no arena owns, leaving them untouched.
bool CFX_FixedMemoryPool::Free(void* p) {
  if (!p) return false;
  CFX_MemoryArena* arena = FindArena(p);
  if (!arena) return false;
  arena->Free(p);
  if (arena->m_bAlone)
    ReleaseIfAloneAndEmpty(arena);
  else
    Refresh(arena);
  return true;
}

size_t CFX_FixedMemoryPool::GetBlockSize(const void* p) const {
  CFX_MemoryArena* arena = FindArena(p);
  return arena ? arena->GetBlockSize(p) : 0;
}

// A pointer that no arena owns is not copied or freed; a new block is simply allocated. A request
// no larger than the current block keeps it, since block sizes are rounded: a 16-byte block asked
// for 14 bytes stays put. Otherwise the old block's full size is copied when the data moves.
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
  // Only free-list blocks can grow in place; a small block's size is fixed by its class.
  if (size <= FX_FIXEDMEM_MIDBLOCKSIZE && arena->SmallClassOf(p) < 0) {
    CFX_FreeListPage* pPage = arena->FreeListPageOf(p);
    if (void* q = pPage->GrowInPlace(p, size)) {
      Refresh(arena);
      return q;
    }
  }
  void* q = Alloc(size);
  if (!q) return nullptr;
  FXSYS_memcpy(q, p, oldSize);
  Free(p);
  return q;
}

// Saves the next link first, because ReleaseArena frees the arena. The first arena is never
// released.
void CFX_FixedMemoryPool::Purge() {
  CFX_MemoryArena* a = m_FirstArena.m_pNext;
  while (a) {
    CFX_MemoryArena* next = a->m_pNext;
    if (a->IsEmpty()) ReleaseArena(a);
    a = next;
  }
}

// Releases every added arena, whether or not it still holds blocks.
void CFX_FixedMemoryPool::CollectAll() {
  while (m_FirstArena.m_pNext) ReleaseArena(m_FirstArena.m_pNext);
}

// Lays the caller's block out as the proxy record, then FIXEDMEM_PROXYSIZE_0 bytes for the pool
// object and first arena, then the spare free-list page to the end. The configuration row is
// chosen by the size after the proxy record, spare region included.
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
  // After the trim, the spare page is at most kMaxSpareSize bytes. A spare region that would be
  // 100 bytes over that limit loses those 100 bytes from nSize.
  spare->Init(static_cast<size_t>(poolStart + nSize - reinterpret_cast<FX_LPBYTE>(spare)));
  proxy->More = ProxyMore;
  proxy->Free = ProxyFree;
  proxy->m_pFixedPage = spare;
  proxy->m_pPoolStart = poolStart;
  // ProxyFree uses this range to tell spare-page blocks from heap blocks.
  proxy->m_nPoolSize = nSize;
  proxy->m_bMayUseHeap = bMayUseHeap;
  CFX_FixedMemoryPool* pool = reinterpret_cast<CFX_FixedMemoryPool*>(poolStart);
  pool->Init(nSize, proxy);
  return pool;
}

// Reports the size that FX_InitFixedMemoryPool will actually use. Below FIXEDMEM_PROXYSIZE_1 it
// returns that minimum; otherwise it returns the size less any excess that would push the spare
// region past kMaxSpareSize.
size_t FX_FixedMemoryBlockSize(size_t size) {
  if (size < FIXEDMEM_PROXYSIZE_1) return FIXEDMEM_PROXYSIZE_1;
  const size_t spare = size - sizeof(CFixedMgr_Proxy) - FIXEDMEM_PROXYSIZE_0;
  return spare > kMaxSpareSize ? size - (spare - kMaxSpareSize) : size;
}

// CFX_BasicArray and CFX_SegmentedArray.
#include "fxcrt/fx_basic.h"

namespace {
// Upper bound on an array's buffer in bytes; SetSize turns it into a unit count by dividing by the
// unit size.
const int kMaxArrayBytes = 0x10000000;
}

// ---------------------------------------------------------------------------------------------
// CFX_BasicArray

CFX_BasicArray::CFX_BasicArray(int unitSize, IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator),
      m_pData(nullptr),
      m_nSize(0),
      m_nMaxSize(0),
      m_nGrowBy(0),
      m_nUnitSize(unitSize > 0 && unitSize <= kMaxArrayBytes ? unitSize : 4) {}

// The buffer is released through the same allocator that made it.
CFX_BasicArray::~CFX_BasicArray() { FX_AllocatorFree(m_pAllocator, m_pData); }

// An out-of-range size empties the array and returns FALSE. A negative nGrowBy keeps the current
// growth step. Shrinking keeps the buffer, and a failed realloc returns FALSE with m_pData,
// m_nSize and m_nMaxSize as they were.
FX_BOOL CFX_BasicArray::SetSize(int nNewSize, int nGrowBy) {
  const int limit = kMaxArrayBytes / m_nUnitSize;
  if (nNewSize < 0 || nNewSize > limit) {
    FX_AllocatorFree(m_pAllocator, m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
    return FALSE;
  }
  if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
  if (nNewSize == 0) {
    FX_AllocatorFree(m_pAllocator, m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
    return TRUE;
  }
  const size_t unit = static_cast<size_t>(m_nUnitSize);
  if (!m_pData) {
    // nNewSize is at most limit here, so nNewSize * unit stays within kMaxArrayBytes.
    m_pData = static_cast<FX_LPBYTE>(FX_AllocatorAlloc(m_pAllocator, nNewSize * unit));
    if (!m_pData) {
      m_nSize = m_nMaxSize = 0;
      return FALSE;
    }
    FXSYS_memset(m_pData, 0, nNewSize * unit);
    m_nSize = m_nMaxSize = nNewSize;
    return TRUE;
  }
  if (nNewSize <= m_nMaxSize) {
    // Shrinking leaves the dropped units' bytes in place, so units exposed again by growing within
    // capacity are zeroed here.
    if (nNewSize > m_nSize)
      FXSYS_memset(m_pData + m_nSize * unit, 0, (nNewSize - m_nSize) * unit);
    m_nSize = nNewSize;
    return TRUE;
  }
  // An eighth of the size at least, whatever step the caller asked for: a fixed step makes an
  // array filled one unit at a time copy itself size / step times (quadratic in its size).
  int step = FX_MAX(FX_MAX(m_nGrowBy, 4), m_nSize / 8);
  // For example, with m_nMaxSize 64, m_nSize 64 and m_nGrowBy 0, step is max(4, 64 / 8) = 8, so
  // SetSize(65) gives a capacity of max(65, 72) = 72.
  int newMax = FX_MAX(nNewSize, m_nMaxSize + FX_MIN(step, limit));
  if (newMax > limit) newMax = limit;
  FX_LPBYTE pNew =
      static_cast<FX_LPBYTE>(FX_AllocatorRealloc(m_pAllocator, m_pData, newMax * unit));
  if (!pNew) return FALSE;
  m_pData = pNew;
  // The zeroing runs to the new capacity, so both the added units and the spare ones start at
  // zero.
  FXSYS_memset(m_pData + m_nSize * unit, 0, (newMax - m_nSize) * unit);
  m_nSize = nNewSize;
  m_nMaxSize = newMax;
  return TRUE;
}

FX_LPBYTE CFX_BasicArray::GetDataPtr(int index) const {
  // Indexes past the current size give null even when capacity covers them.
  if (index < 0 || index >= m_nSize || !m_pData) return nullptr;
  return m_pData + static_cast<size_t>(index) * m_nUnitSize;
}

// Returns the first of count zeroed units at index, or null. An index past the end grows the array
// to index + count, with the gap zeroed by SetSize. The pointer is taken after SetSize because a
// realloc may move the buffer.
FX_LPBYTE CFX_BasicArray::InsertSpaceAt(int index, int count) {
  if (index < 0 || count <= 0) return nullptr;
  const size_t unit = static_cast<size_t>(m_nUnitSize);
  if (index < m_nSize) {
    int oldSize = m_nSize;
    // Checking count against kMaxArrayBytes - oldSize keeps oldSize + count from overflowing int
    // before SetSize applies the real limit.
    if (count > kMaxArrayBytes - oldSize || !SetSize(oldSize + count)) return nullptr;
    FXSYS_memmove(m_pData + (index + count) * unit, m_pData + index * unit,
                  (oldSize - index) * unit);
    FXSYS_memset(m_pData + index * unit, 0, count * unit);
  } else {
    if (count > kMaxArrayBytes - index || !SetSize(index + count)) return nullptr;
  }
  return m_pData + index * unit;
}

FX_BOOL CFX_BasicArray::RemoveAt(int index, int count) {
  // The check count > m_nSize - index also rejects an index at or past the end. For example, with
  // size 5, RemoveAt(1, 2) moves units 3 and 4 to slots 1 and 2, zeroes slots 3 and 4, and leaves
  // size 3. Capacity is kept.
  if (index < 0 || count <= 0 || count > m_nSize - index) return FALSE;
  const size_t unit = static_cast<size_t>(m_nUnitSize);
  int moveCount = m_nSize - (index + count);
  if (moveCount)
    FXSYS_memmove(m_pData + index * unit, m_pData + (index + count) * unit, moveCount * unit);
  // Units beyond the size stay zero.
  FXSYS_memset(m_pData + (m_nSize - count) * unit, 0, count * unit);
  m_nSize -= count;
  return TRUE;
}

FX_BOOL CFX_BasicArray::Append(const CFX_BasicArray& src) {
  // Raw bytes are copied, so the unit sizes must match.
  if (src.m_nUnitSize != m_nUnitSize) return FALSE;
  int count = src.m_nSize;
  if (count == 0) return TRUE;
  int oldSize = m_nSize;
  if (!InsertSpaceAt(oldSize, count)) return FALSE;
  // src may be this array: its data moved with the growth.
  FXSYS_memmove(m_pData + static_cast<size_t>(oldSize) * m_nUnitSize, src.m_pData,
                static_cast<size_t>(count) * m_nUnitSize);
  return TRUE;
}

FX_BOOL CFX_BasicArray::Copy(const CFX_BasicArray& src) {
  if (&src == this) return TRUE;
  if (src.m_nUnitSize != m_nUnitSize) return FALSE;
  // A failed resize returns FALSE. SetSize(0) always succeeds and frees this buffer.
  if (!SetSize(src.m_nSize)) return src.m_nSize == 0;
  // An empty array may hold no buffer at all: nothing to copy then.
  if (src.m_nSize)
    FXSYS_memcpy(m_pData, src.m_pData, static_cast<size_t>(src.m_nSize) * m_nUnitSize);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CFX_SegmentedArray

CFX_SegmentedArray::CFX_SegmentedArray(int unitSize, int segmentUnits, int indexSize,
                                       IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator),
      m_UnitSize(unitSize > 0 ? unitSize : 1),
      m_SegmentSize(static_cast<short>(segmentUnits > 0 && segmentUnits <= 0x7FFF ? segmentUnits
                                                                                  : 1)),
      m_IndexSize(static_cast<FX_BYTE>(indexSize >= 2 && indexSize <= 255 ? indexSize : 2)),
      m_IndexDepth(0),
      m_DataSize(0),
      m_pIndex(nullptr) {}

CFX_SegmentedArray::~CFX_SegmentedArray() { RemoveAll(); }

// Level 0 is a segment of units. Higher levels are nodes of m_IndexSize child pointers, and null
// slots are skipped.
void CFX_SegmentedArray::FreeIndex(void* pNode, int level) {
  if (!pNode) return;
  if (level > 0) {
    void** slots = static_cast<void**>(pNode);
    for (int i = 0; i < m_IndexSize; i++) FreeIndex(slots[i], level - 1);
  }
  FX_AllocatorFree(m_pAllocator, pNode);
}

void CFX_SegmentedArray::RemoveAll() {
  FreeIndex(m_pIndex, m_IndexDepth);
  m_pIndex = nullptr;
  m_IndexDepth = 0;
  m_DataSize = 0;
}

void* CFX_SegmentedArray::GetAt(int index) const {
  if (index < 0 || index >= m_DataSize) return nullptr;
  // The segment number is read as base-m_IndexSize digits, one per level. For example, with
  // segment size 4, index size 2 and depth 2, index 13 is in segment 3: slot (3 / 2) % 2 = 1, then
  // slot 3 % 2 = 1, then unit 13 % 4 = 1 in that segment. At depth 0, m_pIndex is the only
  // segment.
  int segment = index / m_SegmentSize;
  void* node = m_pIndex;
  for (int level = m_IndexDepth; level >= 1; level--) {
    int span = 1;
    for (int i = 1; i < level; i++) span *= m_IndexSize;
    node = static_cast<void**>(node)[(segment / span) % m_IndexSize];
  }
  return static_cast<FX_LPBYTE>(node) + static_cast<size_t>(index % m_SegmentSize) * m_UnitSize;
}

void* CFX_SegmentedArray::Add() {
  // The new unit is not zeroed. Segments come straight from the allocator.
  if (m_DataSize % m_SegmentSize) return GetAt(m_DataSize++);
  // This keeps the last unit index of the new segment within int.
  if (m_DataSize > 0x7FFFFFFF - m_SegmentSize) return nullptr;
  void* segment = FX_AllocatorAlloc(m_pAllocator, static_cast<size_t>(m_UnitSize) * m_SegmentSize);
  if (!segment) return nullptr;
  // The first segment becomes the root itself, at depth 0.
  if (!m_pIndex) {
    m_pIndex = segment;
    m_DataSize++;
    return segment;
  }
  const size_t nodeBytes = sizeof(void*) * m_IndexSize;
  // Nodes made by this call, and the slot of an existing node the first of them hangs from:
  // both are undone when a later step fails.
  void* made[64];
  int nMade = 0;
  void** attachSlot = nullptr;
  void* oldRoot = m_pIndex;
  const FX_BYTE oldDepth = m_IndexDepth;
  // s is the new segment's number. The tree holds m_IndexSize to the power of the depth segments.
  // With index size 2 at depth 1, the third segment (s = 2) fills it, so a new root is added and
  // the depth becomes 2.
  const int s = m_DataSize / m_SegmentSize;
  FX_INT64 capacity = 1;
  for (int i = 0; i < m_IndexDepth; i++) capacity *= m_IndexSize;
  bool ok = true;
  if (s == capacity) {
    // The tree is full: a new root takes the old one in slot 0.
    void** root = static_cast<void**>(FX_AllocatorAlloc(m_pAllocator, nodeBytes));
    if (root) {
      FXSYS_memset(root, 0, nodeBytes);
      root[0] = m_pIndex;
      made[nMade++] = root;
      m_pIndex = root;
      m_IndexDepth++;
    } else {
      ok = false;
    }
  }
  void** node = static_cast<void**>(m_pIndex);
  // Only the first new node hanging from an existing node needs unlinking on failure. Nodes below
  // it are freed through made.
  bool nodeIsNew = nMade > 0;
  for (int level = m_IndexDepth; ok && level >= 1; level--) {
    FX_INT64 span = 1;
    for (int i = 1; i < level; i++) span *= m_IndexSize;
    const int slot = static_cast<int>((s / span) % m_IndexSize);
    if (level == 1) {
      node[slot] = segment;
      break;
    }
    if (!node[slot]) {
      void** child = static_cast<void**>(FX_AllocatorAlloc(m_pAllocator, nodeBytes));
      // Running out of entries in made fails the call in the same way as a failed allocation.
      if (!child || nMade == static_cast<int>(FX_ArraySize(made))) {
        FX_AllocatorFree(m_pAllocator, child);
        ok = false;
        break;
      }
      FXSYS_memset(child, 0, nodeBytes);
      made[nMade++] = child;
      if (!nodeIsNew && !attachSlot) attachSlot = &node[slot];
      node[slot] = child;
      node = child;
      nodeIsNew = true;
    } else {
      node = static_cast<void**>(node[slot]);
      nodeIsNew = false;
    }
  }
  // The rollback restores the root and depth, frees everything this call made, and leaves
  // m_DataSize unchanged.
  if (!ok) {
    if (attachSlot) *attachSlot = nullptr;
    for (int i = 0; i < nMade; i++) FX_AllocatorFree(m_pAllocator, made[i]);
    m_pIndex = oldRoot;
    m_IndexDepth = oldDepth;
    FX_AllocatorFree(m_pAllocator, segment);
    return nullptr;
  }
  m_DataSize++;
  return segment;
}

// Units are visited in index order, and each one is looked up again from the root. Returns the
// first unit whose callback returns FALSE, or null if every unit is accepted.
void* CFX_SegmentedArray::Iterate(FX_BOOL (*callback)(void* param, void* pUnit),
                                  void* param) const {
  for (int i = 0; i < m_DataSize; i++) {
    void* unit = GetAt(i);
    if (!callback(param, unit)) return unit;
  }
  return nullptr;
}

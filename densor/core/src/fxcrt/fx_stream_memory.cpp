// CFX_MemoryStream: a readable and writable stream in memory, either one consecutive block or
// blocks of the growth size that never move.
#include "fxcrt/fx_basic.h"

namespace {

// Default growth step; EstimateSize never lets it drop below kMinGrowSize.
const size_t kDefaultGrowSize = 64 * 1024;
const size_t kMinGrowSize = 4096;
// kConsecutive keeps all data in one block; kTakeOver makes the stream free its blocks.
const FX_DWORD kConsecutive = 1;
const FX_DWORD kTakeOver = 2;

class CFX_MemoryStream final : public IFX_MemoryStream {
 public:
  // A new stream owns whatever it allocates, so kTakeOver is always set.
  CFX_MemoryStream(FX_BOOL bConsecutive, IFX_MemoryAllocator* pAllocator)
      : m_pAllocator(pAllocator),
        m_Blocks(pAllocator),
        m_dwCount(1),
        m_nTotalSize(0),
        m_nCurSize(0),
        m_nCurPos(0),
        m_nGrowSize(kDefaultGrowSize),
        m_dwFlags(kTakeOver | (bConsecutive ? kConsecutive : 0)),
        m_bUseRange(FALSE),
        m_nOffset(0),
        m_nSize(0) {}
  // A consecutive stream over the caller's buffer.
  CFX_MemoryStream(FX_LPBYTE buffer, size_t size, FX_BOOL bTakeOver,
                   IFX_MemoryAllocator* pAllocator)
      : CFX_MemoryStream(TRUE, pAllocator) {
    // The caller's buffer is freed by the stream only when bTakeOver is set.
    m_dwFlags = kConsecutive | (bTakeOver ? kTakeOver : 0);
    // A null buffer or a failed Add leaves an empty stream with no capacity.
    if (buffer && m_Blocks.Add(buffer)) m_nTotalSize = m_nCurSize = size;
  }
  ~CFX_MemoryStream() override { FreeBlocks(); }

  void Release() override {
    if (--m_dwCount > 0) return;
    IFX_MemoryAllocator* pAllocator = m_pAllocator;
    this->~CFX_MemoryStream();
    FX_AllocatorFree(pAllocator, this);
  }
  IFX_FileRead* Retain() override {
    m_dwCount++;
    return this;
  }
  FX_BOOL IsEOF() override {
    return static_cast<size_t>(GetPosition()) >= static_cast<size_t>(GetSize());
  }
  FX_FILESIZE GetPosition() override {
    return static_cast<FX_FILESIZE>(m_bUseRange ? m_nCurPos - m_nOffset : m_nCurPos);
  }
  FX_FILESIZE GetSize() override {
    return static_cast<FX_FILESIZE>(m_bUseRange ? m_nSize : m_nCurSize);
  }
  // The window must lie inside the data written so far; the position moves to its start.
  FX_BOOL SetRange(FX_FILESIZE offset, FX_FILESIZE size) override {
    if (offset < 0 || size < 0 || static_cast<size_t>(offset) > m_nCurSize ||
        static_cast<size_t>(size) > m_nCurSize - offset)
      return FALSE;
    m_nOffset = offset;
    m_nSize = size;
    m_bUseRange = TRUE;
    m_nCurPos = offset;
    return TRUE;
  }
  void ClearRange() override { m_bUseRange = FALSE; }

  // Succeeds only when every byte asked for lies in the stream (or its window).
  FX_BOOL ReadBlock(void* buffer, FX_FILESIZE offset, size_t size) override {
    if (!buffer || size == 0 || offset < 0) return FALSE;
    size_t limit = static_cast<size_t>(GetSize());
    if (static_cast<size_t>(offset) > limit || size > limit - offset) return FALSE;
    size_t absolute = static_cast<size_t>(offset) + (m_bUseRange ? m_nOffset : 0);
    // The absolute range is checked again against the data size, which the window may not span.
    if (absolute > m_nCurSize || size > m_nCurSize - absolute) return FALSE;
    CopyOut(static_cast<FX_LPBYTE>(buffer), absolute, size);
    // The stream position moves to just after the bytes read, as an absolute offset.
    m_nCurPos = absolute + size;
    return TRUE;
  }
  // Window at 10 of size 20, position 25 and 100 bytes of data: n is first 75, then cut to the 5
  // bytes before the window end.
  size_t ReadBlock(void* buffer, size_t size) override {
    if (!buffer || m_nCurPos >= m_nCurSize) return 0;
    size_t n = FX_MIN(size, m_nCurSize - m_nCurPos);
    if (m_bUseRange) {
      size_t end = m_nOffset + m_nSize;
      if (m_nCurPos >= end) return 0;
      n = FX_MIN(n, end - m_nCurPos);
    }
    if (n == 0) return 0;
    CopyOut(static_cast<FX_LPBYTE>(buffer), m_nCurPos, n);
    m_nCurPos += n;
    return n;
  }

  using IFX_MemoryStream::WriteBlock;
  FX_BOOL WriteBlock(const void* data, FX_FILESIZE offset, size_t size) override;
  FX_BOOL Flush() override { return TRUE; }

  FX_BOOL IsConsecutive() const override { return (m_dwFlags & kConsecutive) != 0; }
  void EstimateSize(size_t initialSize, size_t growSize) override;
  // For a consecutive stream this is the whole data.
  FX_LPBYTE GetBuffer() const override { return m_Blocks.GetSize() ? m_Blocks[0] : nullptr; }
  void AttachBuffer(FX_LPBYTE buffer, size_t size, FX_BOOL bTakeOver) override;
  void DetachBuffer() override;

 private:
  void FreeBlocks() {
    // A buffer the stream does not own is left to its owner; the list is emptied either way.
    if (m_dwFlags & kTakeOver) {
      for (int i = 0; i < m_Blocks.GetSize(); i++) FX_AllocatorFree(m_pAllocator, m_Blocks[i]);
    }
    m_Blocks.RemoveAll();
  }
  // Visits the data at an absolute offset (inside the capacity) piece by piece: the one
  // block, or the blocks of the growth size it spans.
  template <typename Visit>
  void ForEachPiece(size_t offset, size_t size, Visit visit) const {
    // A consecutive stream has one contiguous block, so the whole range is a single piece.
    if (IsConsecutive()) {
      visit(m_Blocks[0] + offset, size);
      return;
    }
    while (size) {
      // Every block must be m_nGrowSize long: with 4096, offset 5000 and size 4000 the pieces are
      // 3192 bytes at 904 in block 1, then 808 at 0 in block 2.
      size_t inBlock = offset % m_nGrowSize;
      size_t piece = FX_MIN(size, m_nGrowSize - inBlock);
      visit(m_Blocks[static_cast<int>(offset / m_nGrowSize)] + inBlock, piece);
      offset += piece;
      size -= piece;
    }
  }
  void CopyOut(FX_LPBYTE dst, size_t offset, size_t size) const {
    ForEachPiece(offset, size, [&dst](FX_LPBYTE p, size_t n) {
      FXSYS_memcpy(dst, p, n);
      dst += n;
    });
  }
  void CopyIn(FX_LPCBYTE src, size_t offset, size_t size) {
    ForEachPiece(offset, size, [&src](FX_LPBYTE p, size_t n) {
      FXSYS_memcpy(p, src, n);
      src += n;
    });
  }
  bool GrowConsecutive(size_t end);
  bool GrowBlocks(size_t end);

  IFX_MemoryAllocator* m_pAllocator;
  CFX_ArrayTemplate<FX_LPBYTE> m_Blocks;
  FX_INT32 m_dwCount;
  size_t m_nTotalSize;
  size_t m_nCurSize;
  size_t m_nCurPos;
  size_t m_nGrowSize;
  FX_DWORD m_dwFlags;
  FX_BOOL m_bUseRange;
  size_t m_nOffset;
  size_t m_nSize;
};

// The single block grows to end rounded up to the growth size. A failed growth keeps the old
// block and capacity; a block the stream does not own is copied, never reallocated.
bool CFX_MemoryStream::GrowConsecutive(size_t end) {
  if (end <= m_nTotalSize) return true;
  // Rounding up: end 5000 with growth 4096 gives 8192; past the limit the block grows to end
  // exactly.
  size_t newTotal = (end + m_nGrowSize - 1) / m_nGrowSize * m_nGrowSize;
  if (newTotal > FX_MAX_BLOCK_SIZE) newTotal = end;
  FX_LPBYTE old = m_Blocks.GetSize() ? m_Blocks[0] : nullptr;
  FX_LPBYTE block;
  // A caller's buffer is copied into a fresh block and left untouched for its owner.
  if (old && !(m_dwFlags & kTakeOver)) {
    block = static_cast<FX_LPBYTE>(FX_AllocatorAlloc(m_pAllocator, newTotal));
    if (block) FXSYS_memcpy(block, old, m_nCurSize);
  } else {
    block = static_cast<FX_LPBYTE>(FX_AllocatorRealloc(m_pAllocator, old, newTotal));
  }
  if (!block) return false;
  if (old)
    m_Blocks[0] = block;
  else if (!m_Blocks.Add(block)) {
    FX_AllocatorFree(m_pAllocator, block);
    return false;
  }
  // The block now held was allocated here, so the stream owns it from now on.
  m_dwFlags |= kTakeOver;
  m_nTotalSize = newTotal;
  return true;
}

// Blocks of the growth size are added until the capacity reaches end; the ones obtained are
// kept when an allocation fails.
bool CFX_MemoryStream::GrowBlocks(size_t end) {
  // Capacity grows in whole growth-size steps; blocks never move, so earlier pieces stay where
  // they are.
  while (m_nTotalSize < end) {
    FX_LPBYTE block = static_cast<FX_LPBYTE>(FX_AllocatorAlloc(m_pAllocator, m_nGrowSize));
    if (!block) return false;
    if (!m_Blocks.Add(block)) {
      FX_AllocatorFree(m_pAllocator, block);
      return false;
    }
    m_nTotalSize += m_nGrowSize;
  }
  return true;
}

FX_BOOL CFX_MemoryStream::WriteBlock(const void* data, FX_FILESIZE offset, size_t size) {
  if (!data || size == 0 || offset < 0) return FALSE;
  // Offsets are relative to the window when one is set; the write may reach beyond it.
  size_t start = static_cast<size_t>(offset) + (m_bUseRange ? m_nOffset : 0);
  // Both limits together keep start plus size from overflowing and within FX_MAX_BLOCK_SIZE.
  if (start > FX_MAX_BLOCK_SIZE || size > FX_MAX_BLOCK_SIZE - start) return FALSE;
  size_t end = start + size;
  if (!(IsConsecutive() ? GrowConsecutive(end) : GrowBlocks(end))) return FALSE;
  CopyIn(static_cast<FX_LPCBYTE>(data), start, size);
  m_nCurPos = end;
  // The data size grows only when the write ends past it; bytes between the old size and start are
  // not written.
  if (end > m_nCurSize) m_nCurSize = end;
  return TRUE;
}

void CFX_MemoryStream::EstimateSize(size_t initialSize, size_t growSize) {
  if (IsConsecutive()) {
    // A first block of at least kMinGrowSize bytes is allocated only while the stream has none.
    if (m_Blocks.GetSize() == 0) {
      FX_LPBYTE block = static_cast<FX_LPBYTE>(
          FX_AllocatorAlloc(m_pAllocator, FX_MIN(FX_MAX(initialSize, kMinGrowSize),
                                                 static_cast<size_t>(FX_MAX_BLOCK_SIZE))));
      if (block && !m_Blocks.Add(block)) FX_AllocatorFree(m_pAllocator, block);
    }
    m_nGrowSize = FX_MAX(growSize, kMinGrowSize);
  } else if (m_Blocks.GetSize() == 0) {
    m_nGrowSize = FX_MAX(growSize, kMinGrowSize);
  }
  if (m_nGrowSize > FX_MAX_BLOCK_SIZE) m_nGrowSize = FX_MAX_BLOCK_SIZE;
}

// Only a consecutive stream can take a buffer; its old blocks are freed if owned, and the window
// and position are reset.
void CFX_MemoryStream::AttachBuffer(FX_LPBYTE buffer, size_t size, FX_BOOL bTakeOver) {
  if (!IsConsecutive()) return;
  FreeBlocks();
  m_nTotalSize = m_nCurSize = m_nCurPos = 0;
  if (buffer && m_Blocks.Add(buffer)) m_nTotalSize = m_nCurSize = size;
  m_dwFlags = kConsecutive | (bTakeOver ? kTakeOver : 0);
  m_bUseRange = FALSE;
}

// The blocks are forgotten without being freed, so the buffer is handed back to the caller, who
// should fetch it with GetBuffer first.
void CFX_MemoryStream::DetachBuffer() {
  if (!IsConsecutive()) return;
  m_Blocks.RemoveAll();
  m_nTotalSize = m_nCurSize = m_nCurPos = 0;
  m_dwFlags = kTakeOver;
  m_bUseRange = FALSE;
}

// The arguments are placed before the allocator, which selects the constructor; null means the
// allocation failed.
template <typename... Args>
IFX_MemoryStream* NewStream(IFX_MemoryAllocator* pAllocator, Args... args) {
  void* mem = FX_AllocatorAlloc(pAllocator, sizeof(CFX_MemoryStream));
  return mem ? new (mem) CFX_MemoryStream(args..., pAllocator) : nullptr;
}

}  // namespace

// The stream holds one reference and owns the blocks it allocates.
IFX_MemoryStream* FX_CreateMemoryStream(FX_BOOL bConsecutive, IFX_MemoryAllocator* pAllocator) {
  return NewStream(pAllocator, bConsecutive);
}

// Only with bTakeOver does the stream free the buffer on release.
IFX_MemoryStream* FX_CreateMemoryStreamOverBuffer(FX_LPBYTE buffer, size_t size, FX_BOOL bTakeOver,
                                                  IFX_MemoryAllocator* pAllocator) {
  return NewStream(pAllocator, buffer, size, bTakeOver);
}

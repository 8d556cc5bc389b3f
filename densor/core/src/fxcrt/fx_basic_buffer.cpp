// Byte and text buffers, the buffered file writer and the bit reader.
#include "fxcrt/fx_basic.h"

// ---------------------------------------------------------------------------------------------
// CFX_BinaryBuffer

CFX_BinaryBuffer::CFX_BinaryBuffer(IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator), m_AllocStep(0), m_pBuffer(nullptr), m_DataSize(0), m_AllocSize(0) {}

CFX_BinaryBuffer::~CFX_BinaryBuffer() { FX_AllocatorFree(m_pAllocator, m_pBuffer); }

// Ensures room for addSize more bytes past m_DataSize. The check compares addSize with
// FX_MAX_BLOCK_SIZE - m_DataSize rather than summing, so the sum cannot overflow.
FX_BOOL CFX_BinaryBuffer::ExpandBuf(FX_STRSIZE addSize) {
  if (addSize < 0 || addSize > FX_MAX_BLOCK_SIZE - m_DataSize) return FALSE;
  FX_STRSIZE needed = m_DataSize + addSize;
  if (m_AllocSize >= needed) return TRUE;
  // A quarter of the size at least, whatever step was set: a fixed step makes a buffer filled a
  // little at a time copy itself size / step times.
  FX_STRSIZE step = FX_MAX(FX_MAX(m_AllocStep, 128), m_AllocSize / 4);
  // Rounds the need up to a multiple of step. With m_AllocSize 1000, step 0 and needed 1100, step
  // becomes max(128, 250) = 250, and newSize becomes 1250.
  FX_INT64 newSize = (static_cast<FX_INT64>(needed) + step - 1) / step * step;
  // If rounding would pass the block limit, exactly the needed size is allocated.
  if (newSize > FX_MAX_BLOCK_SIZE) newSize = needed;
  FX_LPBYTE p = static_cast<FX_LPBYTE>(
      FX_AllocatorRealloc(m_pAllocator, m_pBuffer, static_cast<size_t>(newSize)));
  if (!p) return FALSE;
  m_pBuffer = p;
  m_AllocSize = static_cast<FX_STRSIZE>(newSize);
  return TRUE;
}

// A negative step keeps the current one. The buffer is reallocated to exactly size only when that
// is larger; a failed realloc silently leaves the buffer as it was.
void CFX_BinaryBuffer::EstimateSize(FX_STRSIZE size, FX_STRSIZE step) {
  if (step >= 0) m_AllocStep = step;
  if (size <= m_AllocSize) return;
  FX_LPBYTE p = static_cast<FX_LPBYTE>(FX_AllocatorRealloc(m_pAllocator, m_pBuffer, size));
  if (!p) return;
  m_pBuffer = p;
  m_AllocSize = size;
}

FX_BOOL CFX_BinaryBuffer::AppendBlock(const void* data, FX_STRSIZE size) {
  if (size == 0) return TRUE;
  if (!ExpandBuf(size)) return FALSE;
  // With null data, room is still reserved and counted in m_DataSize without writing those bytes.
  if (data) FXSYS_memcpy(m_pBuffer + m_DataSize, data, size);
  m_DataSize += size;
  return TRUE;
}

FX_BOOL CFX_BinaryBuffer::InsertBlock(FX_STRSIZE pos, const void* data, FX_STRSIZE size) {
  if (pos < 0 || pos > m_DataSize) return FALSE;
  if (size == 0) return TRUE;
  if (!ExpandBuf(size)) return FALSE;
  // memmove is needed because source and destination overlap when the tail shifts right by size.
  FXSYS_memmove(m_pBuffer + pos + size, m_pBuffer + pos, m_DataSize - pos);
  if (data) FXSYS_memcpy(m_pBuffer + pos, data, size);
  m_DataSize += size;
  return TRUE;
}

// Forgets the buffer without freeing it. Whoever took the pointer before this call is left to free
// it with the same allocator.
void CFX_BinaryBuffer::DetachBuffer() {
  m_pBuffer = nullptr;
  m_DataSize = 0;
  m_AllocSize = 0;
}

// ---------------------------------------------------------------------------------------------
// Text buffers

CFX_ByteTextBuffer& CFX_ByteTextBuffer::operator<<(const CFX_ByteStringView& text) {
  AppendBlock(text.raw_str(), text.GetLength());
  return *this;
}

CFX_ByteTextBuffer& CFX_ByteTextBuffer::operator<<(int value) {
  FX_CHAR buf[32];
  AppendBlock(buf, FX_IntToString(buf, value, FXFORMAT_SIGNED));
  return *this;
}

CFX_ByteTextBuffer& CFX_ByteTextBuffer::operator<<(FX_DWORD value) {
  FX_CHAR buf[32];
  // Passes flags 0, where the int overload passes FXFORMAT_SIGNED.
  AppendBlock(buf, FX_IntToString(buf, static_cast<FX_INT32>(value), 0));
  return *this;
}

CFX_ByteTextBuffer& CFX_ByteTextBuffer::operator<<(FX_FLOAT value) {
  FX_CHAR buf[32];
  AppendBlock(buf, FX_FloatToString(value, buf));
  return *this;
}

CFX_ByteTextBuffer& CFX_ByteTextBuffer::operator<<(const CFX_ByteTextBuffer& other) {
  AppendBlock(other.m_pBuffer, other.m_DataSize);
  return *this;
}

CFX_WideTextBuffer& CFX_WideTextBuffer::operator<<(const CFX_WideStringView& text) {
  // Keeps the length times sizeof(FX_WCHAR) from overflowing; longer text appends nothing.
  if (text.GetLength() <= FX_MAX_BLOCK_SIZE / static_cast<FX_STRSIZE>(sizeof(FX_WCHAR)))
    AppendBlock(text.raw_str(), text.GetLength() * static_cast<FX_STRSIZE>(sizeof(FX_WCHAR)));
  return *this;
}

CFX_WideTextBuffer& CFX_WideTextBuffer::operator<<(const CFX_WideTextBuffer& other) {
  AppendBlock(other.m_pBuffer, other.m_DataSize);
  return *this;
}

// ---------------------------------------------------------------------------------------------
// CFX_BufferedFileWriter

CFX_BufferedFileWriter::CFX_BufferedFileWriter(FX_STRSIZE bufferSize,
                                               IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator),
      m_BufSize(bufferSize > 0 ? bufferSize : 32768),
      m_pBuffer(nullptr),
      m_Length(0),
      m_pFile(nullptr),
      m_bTakeover(FALSE) {}

CFX_BufferedFileWriter::~CFX_BufferedFileWriter() {
  // The file is released only if this writer took it over.
  if (m_bTakeover && m_pFile) m_pFile->Release();
  FX_AllocatorFree(m_pAllocator, m_pBuffer);
}

void CFX_BufferedFileWriter::AttachFile(IFX_FileWrite* pFile, FX_BOOL bTakeOver) {
  // Releases the file owned before, unless it is the same pointer being attached again.
  if (m_bTakeover && m_pFile && m_pFile != pFile) m_pFile->Release();
  m_pFile = pFile;
  m_bTakeover = bTakeOver;
}

FX_BOOL CFX_BufferedFileWriter::AttachFile(const FX_WCHAR* path) {
  // Detaches first, which releases an owned file. The writer then owns the new file exactly when
  // it was created.
  AttachFile(nullptr, FALSE);
  m_pFile = FX_CreateFileWriteW(path, m_pAllocator);
  m_bTakeover = m_pFile != nullptr;
  return m_pFile != nullptr;
}

FX_BOOL CFX_BufferedFileWriter::AttachFile(const wchar_t* path) {
  CFX_WideString wide = CFX_WideString::FromWChar(path);
  return AttachFile(wide.c_str());
}

// Allocates the buffer on first use, then copies in pieces, writing the whole buffer each time it
// fills. With m_BufSize 4, m_Length 3 and 6 new bytes: one byte fills it and it is written, the
// next four fill and write again, and one byte stays pending until Flush.
FX_INT32 CFX_BufferedFileWriter::AppendBlock(const void* data, size_t size) {
  if (size == 0 || !data) return 0;
  if (size > FX_MAX_BLOCK_SIZE) return -1;
  if (!m_pBuffer) {
    m_pBuffer = static_cast<FX_LPBYTE>(FX_AllocatorAlloc(m_pAllocator, m_BufSize));
    if (!m_pBuffer) return -1;
  }
  FX_LPCBYTE src = static_cast<FX_LPCBYTE>(data);
  size_t left = size;
  while (left) {
    size_t piece = FX_MIN(left, static_cast<size_t>(m_BufSize - m_Length));
    FXSYS_memcpy(m_pBuffer + m_Length, src, piece);
    m_Length += static_cast<FX_STRSIZE>(piece);
    src += piece;
    left -= piece;
    if (m_Length == m_BufSize) {
      // A failed write returns -1, although part of data may already have been taken.
      if (!WriteBlock(m_pBuffer, m_BufSize)) return -1;
      m_Length = 0;
    }
  }
  return static_cast<FX_INT32>(size);
}

FX_INT32 CFX_BufferedFileWriter::AppendDWord(FX_DWORD value) {
  FX_CHAR buf[32];
  return AppendBlock(buf, FX_IntToString(buf, static_cast<FX_INT32>(value), 0));
}

// Pending bytes are kept on failure, so a later Flush can write them again.
FX_BOOL CFX_BufferedFileWriter::Flush() {
  FX_BOOL result = WriteBlock(m_pBuffer, m_Length);
  if (result) m_Length = 0;
  return result;
}

FX_BOOL CFX_BufferedFileWriter::WriteBlock(const void* data, size_t size) {
  if (!m_pFile) return FALSE;
  // Zero bytes succeed without calling the file; only a missing file fails.
  if (size == 0) return TRUE;
  return m_pFile->WriteBlock(data, size);
}

// ---------------------------------------------------------------------------------------------
// CFX_BitReader

void CFX_BitReader::Init(FX_LPCBYTE data, FX_DWORD byteSize) {
  // The bit count must fit 32 bits: longer data is read up to 512 MiB.
  if (byteSize > 0x1FFFFFFF) byteSize = 0x1FFFFFFF;
  m_pData = data;
  // Null data gives a zero bit size, so every GetBits call then returns 0.
  m_BitSize = data ? byteSize * 8 : 0;
  m_BitPos = 0;
}

FX_DWORD CFX_BitReader::GetBits(FX_DWORD nBits) {
  // Out-of-range requests return 0 without advancing. The test m_BitPos > m_BitSize - nBits
  // follows the check nBits <= m_BitSize, so the subtraction cannot wrap.
  if (nBits == 0 || nBits > 32 || nBits > m_BitSize || m_BitPos > m_BitSize - nBits) return 0;
  FX_DWORD result = 0;
  FX_DWORD pos = m_BitPos;
  // Reads most significant bit first, taking at most the rest of the current byte per step. At
  // position 6 over bytes 0xB4 0xC0, reading 4 bits takes the two low bits of 0xB4 (0), then the
  // two high bits of 0xC0 (3), giving 3.
  while (nBits) {
    FX_DWORD bitOffset = pos % 8;
    FX_DWORD avail = 8 - bitOffset;
    FX_DWORD take = FX_MIN(avail, nBits);
    // take is at most 8, so the mask shift never reaches 32.
    FX_DWORD bits = (m_pData[pos / 8] >> (avail - take)) & ((1u << take) - 1);
    result = (result << take) | bits;
    pos += take;
    nBits -= take;
  }
  m_BitPos = pos;
  return result;
}

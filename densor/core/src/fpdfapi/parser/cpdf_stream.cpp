// Stream objects and the stream accessor.
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/cpdf_streamreader.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"

// Adopts pData as a memory-based buffer that FreeData will later release. The dictionary is given
// its parent pointer back to this stream.
CPDF_Stream::CPDF_Stream(FX_LPBYTE pData, FX_DWORD size, CPDF_Dictionary* pDict)
    : CPDF_Object(PDFOBJ_STREAM), m_pDict(pDict), m_dwSize(size), m_GenNum(kMemoryBased), m_FileOffset(0),
      m_pCryptoHandler(nullptr) {
  m_pDataBuf = pData;
  if (m_pDict)
    m_pDict->m_pParent = this;
}

CPDF_Stream::~CPDF_Stream() {
  FreeData();
  // The dictionary is destroyed only when its object number is 0.
  if (m_pDict && m_pDict->m_ObjNum == 0)
    m_pDict->Destroy();
}

// Only memory-based data is owned and freed. For a file-based stream the pointer is simply
// dropped.
void CPDF_Stream::FreeData() {
  if (m_GenNum == kMemoryBased)
    FX_Free(m_pDataBuf);
  m_pDataBuf = nullptr;
}

void CPDF_Stream::SetLength() {
  if (m_pDict)
    m_pDict->SetAtInteger("Length", static_cast<int>(m_dwSize));
}

// The dictionary is replaced only by a different, non-null one, and the old one is released.
// Either way the stream becomes memory-based at offset 0, and the caller then fills the buffer.
void CPDF_Stream::ResetData(CPDF_Dictionary* pDict) {
  if (pDict && pDict != m_pDict) {
    if (m_pDict)
      m_pDict->Release();
    m_pDict = pDict;
    m_pDict->m_pParent = this;
  }
  FreeData();
  m_GenNum = kMemoryBased;
  m_FileOffset = 0;
  MarkChanged();
}

void CPDF_Stream::InitStream(const void* pData, FX_DWORD size, CPDF_Dictionary* pDict) {
  ResetData(pDict);
  m_dwSize = 0;
  // A size of 0 still allocates one byte, so the buffer is non-null. If the allocation fails,
  // m_dwSize stays 0.
  m_pDataBuf = static_cast<FX_LPBYTE>(FX_Alloc(size ? size : 1));
  if (m_pDataBuf) {
    if (pData && size)
      FXSYS_memcpy(m_pDataBuf, pData, size);
    m_dwSize = size;
  }
  SetLength();
}

void CPDF_Stream::InitStream(IFX_FileRead* pFile, CPDF_Dictionary* pDict) {
  ResetData(pDict);
  // Any m_GenNum other than kMemoryBased marks the stream as file-based, so 0 here switches to
  // reading through pFile.
  m_GenNum = 0;
  m_pFile = pFile;
  m_FileOffset = 0;
  FX_FILESIZE size = pFile ? pFile->GetSize() : 0;
  // A negative size from GetSize becomes 0.
  m_dwSize = size > 0 ? static_cast<FX_DWORD>(size) : 0;
  SetLength();
}

void CPDF_Stream::SetData(const void* pData, FX_DWORD size, FX_BOOL bStillEncoded, FX_BOOL bTakeBuffer) {
  MarkChanged();
  FreeData();
  m_GenNum = kMemoryBased;
  m_FileOffset = 0;
  // A taken buffer is owned from now on, because m_GenNum is kMemoryBased and so FreeData will
  // free it.
  if (bTakeBuffer) {
    m_pDataBuf = static_cast<FX_LPBYTE>(const_cast<void*>(pData));
    m_dwSize = size;
  } else {
    m_pDataBuf = static_cast<FX_LPBYTE>(FX_Alloc(size ? size : 1));
    m_dwSize = 0;
    if (m_pDataBuf) {
      if (pData && size)
        FXSYS_memcpy(m_pDataBuf, pData, size);
      m_dwSize = size;
    }
  }
  if (!m_pDict) {
    m_pDict = new CPDF_Dictionary;
    if (m_pDict)
      m_pDict->m_pParent = this;
  }
  SetLength();
  // Data stored as decoded loses Filter and DecodeParms, so later readers do not decode it a
  // second time.
  if (!bStillEncoded && m_pDict) {
    m_pDict->RemoveAt("Filter");
    m_pDict->RemoveAt("DecodeParms");
  }
}

// offset is counted from the stream's start. For a file-based stream, the file offset plus offset
// must stay at or below 0x7FFFFFFF. For memory data with m_dwSize 100, offset 90 and count 20 give
// 110, so the read is refused.
FX_BOOL CPDF_Stream::ReadRawData(FX_FILESIZE offset, FX_LPBYTE pBuf, FX_DWORD count) const {
  if (offset < 0 || !pBuf)
    return FALSE;
  if (m_GenNum != kMemoryBased) {
    if (!m_pFile)
      return FALSE;
    if (static_cast<uint64_t>(m_FileOffset) + static_cast<uint64_t>(offset) > 0x7FFFFFFF)
      return FALSE;
    return m_pFile->ReadBlock(pBuf, static_cast<FX_FILESIZE>(m_FileOffset + offset), count);
  }
  // The block holds m_dwSize bytes; a read past them is refused rather than copied from beyond.
  if (!m_pDataBuf || static_cast<uint64_t>(offset) + count > m_dwSize)
    return FALSE;
  if (count)
    FXSYS_memcpy(pBuf, m_pDataBuf + offset, count);
  return TRUE;
}

namespace {

// Reads both sides in 1,024-byte chunks and compares them.
bool SameFileBytes(const CPDF_Stream* a, const CPDF_Stream* b, FX_DWORD size) {
  FX_BYTE bufa[1024], bufb[1024];
  for (FX_DWORD offset = 0; offset < size;) {
    // The chunk is the smaller of what is left and 1,024. For example, 2,500 bytes are read as
    // 1,024, 1,024 and 452. Any failed read counts as a difference.
    FX_DWORD chunk = size - offset < 1024 ? size - offset : 1024;
    if (!a->ReadRawData(offset, bufa, chunk) || !b->ReadRawData(offset, bufb, chunk))
      return false;
    if (FXSYS_memcmp(bufa, bufb, chunk) != 0)
      return false;
    offset += chunk;
  }
  return true;
}

}  // namespace

FX_BOOL CPDF_Stream::Identical(const CPDF_Stream* pOther) const {
  if (!pOther)
    return FALSE;
  // The dictionaries and sizes must match before any data is looked at. After that the comparison
  // depends on where each side's bytes are stored.
  if (!CPDF_Object::IsIdentical(m_pDict, pOther->m_pDict) || m_dwSize != pOther->m_dwSize)
    return FALSE;
  if (IsMemoryBased() && pOther->IsMemoryBased()) {
    if (m_dwSize == 0)
      return TRUE;
    if (!m_pDataBuf || !pOther->m_pDataBuf)
      return m_pDataBuf == pOther->m_pDataBuf;
    return FXSYS_memcmp(m_pDataBuf, pOther->m_pDataBuf, m_dwSize) == 0;
  }
  if (!IsMemoryBased() && !pOther->IsMemoryBased()) {
    // Two file-based streams that both have no file count as equal.
    if (!m_pFile && !pOther->m_pFile)
      return TRUE;
    if (!m_pFile || !pOther->m_pFile)
      return FALSE;
    // The same file at the same offset is equal without reading anything.
    if (m_pFile == pOther->m_pFile && m_FileOffset == pOther->m_FileOffset)
      return TRUE;
    if (m_dwSize == 0)
      return TRUE;
    return SameFileBytes(this, pOther, m_dwSize);
  }
  // In the mixed case, the memory side needs a buffer. Both sides are then read through
  // ReadRawData in chunks.
  const CPDF_Stream* pMemory = IsMemoryBased() ? this : pOther;
  if (!pMemory->m_pDataBuf)
    return FALSE;
  if (m_dwSize == 0)
    return TRUE;
  return SameFileBytes(this, pOther, m_dwSize);
}

CPDF_Stream* CPDF_Stream::Clone(FX_BOOL bDirect, FPDF_StreamCloneCallback lpfCallback, void* pUserData) const {
  CFX_MapPtrToPtr visited;
  CPDF_Dictionary* pDict = nullptr;
  if (m_pDict) {
    pDict = static_cast<CPDF_Dictionary*>(CPDF_Object::CloneInternal(m_pDict, bDirect != 0, &visited));
    if (!pDict)
      return nullptr;
  }
  // When the callback supplies a file stream, the copy is backed by that stream. Otherwise the raw
  // bytes are loaded into memory. The cloned dictionary is destroyed on every failure path.
  IFX_FileStream* pFile = lpfCallback ? lpfCallback(const_cast<CPDF_Stream*>(this), pUserData) : nullptr;
  if (pFile) {
    // The raw bytes (decrypted when the stream holds a crypto handler, since the copy holds none)
    // go through the caller's stream in 4,096-byte chunks.
    FX_BYTE chunk[4096];
    // Raw access skips the Filter decoders but still decrypts, because GetStreamReader adds a
    // decrypt filter whenever a crypto handler is present.
    CPDF_StreamReader* reader = GetStreamReader(TRUE);
    bool ok = reader != nullptr;
    FX_DWORD copied = 0;
    while (ok) {
      FX_DWORD count = reader->ReadBlock(chunk, sizeof(chunk));
      if (!count)
        break;
      copied += count;
      ok = pFile->WriteBlock(chunk, count) != 0;
    }
    delete reader;
    // A read that failed before the end shows as a short copy of an unencrypted stream.
    if (ok && !m_pCryptoHandler && copied != m_dwSize)
      ok = false;
    // Flushed even when the copy failed.
    pFile->Flush();
    if (ok) {
      CPDF_Stream* pCopy = new CPDF_Stream(nullptr, 0, nullptr);
      if (!pCopy) {
        if (pDict)
          pDict->Destroy();
        return nullptr;
      }
      pCopy->InitStream(static_cast<IFX_FileRead*>(pFile), pDict);
      pCopy->SetModified(0, false);
      return pCopy;
    }
    if (pDict)
      pDict->Destroy();
    return nullptr;
  }
  CPDF_StreamAccessor acc;
  // Raw access loads the undecoded bytes. DetachData hands over an owned buffer, copying it if the
  // accessor only borrowed it.
  acc.LoadAllData(this, TRUE);
  FX_DWORD size = acc.GetSize();
  FX_LPBYTE pData = acc.DetachData();
  // A null buffer is accepted only when the size is 0.
  if (!pData && size) {
    if (pDict)
      pDict->Destroy();
    return nullptr;
  }
  CPDF_Stream* pCopy = new CPDF_Stream(pData, size, pDict);
  if (!pCopy) {
    FX_Free(pData);
    if (pDict)
      pDict->Destroy();
  }
  return pCopy;
}

// ---------------------------------------------------------------------------------------------
// Accessor

CPDF_StreamAccessor::CPDF_StreamAccessor() = default;

CPDF_StreamAccessor::~CPDF_StreamAccessor() {
  // m_pData is freed only when the accessor owns it. Otherwise it points into the stream.
  if (m_bNewBuf)
    FX_Free(m_pData);
  FX_Free(m_pSrcData);
}

// Any earlier load is dropped first. Memory-based data that needs no decoding is borrowed.
// File-based data is read into m_pSrcData and then decoded if needed. On failure m_pStream is
// cleared, so GetData returns nullptr.
FX_BOOL CPDF_StreamAccessor::LoadAllData(const CPDF_Stream* pStream, FX_BOOL bRawAccess, FX_DWORD estimated_size,
                                         FX_BOOL bImageAccess) {
  if (!pStream || !pStream->IsStream())
    return FALSE;
  if (m_bNewBuf)
    FX_Free(m_pData);
  m_pData = nullptr;
  m_dwSize = 0;
  m_bNewBuf = FALSE;
  m_ImageDecoder.Empty();
  m_pImageParam = nullptr;
  m_pStream = pStream;
  CPDF_Dictionary* pDict = pStream->GetDict();
  bool bHasFilter = pDict && pDict->KeyExist("Filter");
  if (pStream->IsMemoryBased() && (!pDict || !bHasFilter || bRawAccess)) {
    // Lent, not copied.
    m_pData = pStream->GetRawData();
    m_dwSize = pStream->GetRawSize();
    return TRUE;
  }
  FX_DWORD size = pStream->GetRawSize();
  // An empty stream succeeds with nothing loaded. m_bNewBuf stays FALSE, so GetData and GetSize
  // report the stream's own data.
  if (size == 0)
    return TRUE;
  FX_LPBYTE pSrc;
  // Memory-based data is decoded straight from the stream's buffer, without a copy.
  if (pStream->IsMemoryBased()) {
    pSrc = pStream->GetRawData();
  } else {
    m_pSrcData = static_cast<FX_LPBYTE>(FX_Alloc(size));
    if (!m_pSrcData || !pStream->ReadRawData(0, m_pSrcData, size)) {
      FX_Free(m_pSrcData);
      m_pSrcData = nullptr;
      m_pStream = nullptr;
      return FALSE;
    }
    pSrc = m_pSrcData;
  }
  FX_LPBYTE pDecoded = pSrc;
  FX_DWORD decoded_size = size;
  if (!bRawAccess && bHasFilter) {
    FX_LPBYTE pOut = nullptr;
    FX_DWORD out_size = 0;
    CPDF_Dictionary* pParams = nullptr;
    if (!PDF_DataDecode(pSrc, size, pDict, pOut, out_size, m_ImageDecoder, pParams, estimated_size,
                        bImageAccess)) {
      // Undecodable data is not passed off as decoded data: nothing is loaded.
      FX_Free(m_pSrcData);
      m_pSrcData = nullptr;
      m_ImageDecoder.Empty();
      m_pStream = nullptr;
      return FALSE;
    }
    m_pImageParam = pParams;
    pDecoded = pOut;
    decoded_size = out_size;
  }
  // The file copy is freed once decoding has produced a separate buffer. Without decoding, that
  // copy itself becomes m_pData.
  if (pDecoded != m_pSrcData && m_pSrcData) {
    FX_Free(m_pSrcData);
  }
  m_pSrcData = nullptr;
  m_pData = pDecoded;
  m_dwSize = decoded_size;
  // The accessor owns the result unless it is the stream's own raw buffer.
  m_bNewBuf = pDecoded != pStream->GetRawData();
  return TRUE;
}

FX_LPCBYTE CPDF_StreamAccessor::GetData() const {
  if (m_bNewBuf)
    return m_pData;
  // Borrowed data is fetched from the stream on every call.
  return m_pStream ? m_pStream->GetRawData() : nullptr;
}

FX_DWORD CPDF_StreamAccessor::GetSize() const {
  if (m_bNewBuf)
    return m_dwSize;
  return m_pStream ? m_pStream->GetRawSize() : 0;
}

// An owned buffer is handed over and the accessor is reset. Otherwise the caller gets a fresh copy
// of at least one byte, and the accessor keeps its state. In both cases the caller owns the
// result.
FX_LPBYTE CPDF_StreamAccessor::DetachData() {
  if (m_bNewBuf) {
    FX_LPBYTE p = m_pData;
    m_pData = nullptr;
    m_dwSize = 0;
    m_bNewBuf = FALSE;
    m_pStream = nullptr;
    return p;
  }
  FX_DWORD size = GetSize();
  FX_LPCBYTE pData = GetData();
  FX_LPBYTE p = static_cast<FX_LPBYTE>(FX_Alloc(size ? size : 1));
  if (!p)
    return nullptr;
  if (pData && size)
    FXSYS_memcpy(p, pData, size);
  return p;
}

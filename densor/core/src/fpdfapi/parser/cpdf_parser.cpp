// The document parser: opening a file, loading objects on demand, security, raw object bytes.
// Cross-reference tables and streams are read in cpdf_parser_xref.cpp, the rebuilding scan is in
// cpdf_parser_rebuild.cpp.
#include "fpdfapi/parser/cpdf_parser.h"

#include <algorithm>

#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser_int.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

using namespace fpdf_limits;

namespace {

// A file without a "%PDF" header, read as if it had one: the header's bytes come first, the
// file's own after them. Objects are then never at offset 0 (which the cross-reference reserves
// for "none"); the offsets the file gives are off by the header's length, and the rebuilding scan
// places its objects.
class HeaderedFile final : public IFX_FileRead {
 public:
  // bOwn decides whether the last Release also releases the wrapped file.
  HeaderedFile(IFX_FileRead* pFile, FX_BOOL bOwn) : m_pFile(pFile), m_bOwn(bOwn) {}

  // Reference counted: Retain adds one, and the Release that brings the count to zero deletes the
  // wrapper.
  void Release() override {
    if (--m_Refs > 0)
      return;
    if (m_bOwn)
      m_pFile->Release();
    delete this;
  }
  IFX_FileRead* Retain() override {
    ++m_Refs;
    return this;
  }
  // With a range set, sizes and positions are relative to the range; otherwise the size is the
  // wrapped file's plus the nine header bytes, so a 100-byte file reads as 109.
  FX_FILESIZE GetSize() override { return m_bRange ? m_RangeSize : Whole(); }
  FX_BOOL IsEOF() override { return m_Pos >= GetSize(); }
  FX_FILESIZE GetPosition() override { return m_Pos; }
  size_t ReadBlock(void* buffer, size_t size) override {
    FX_FILESIZE left = GetSize() - m_Pos;
    // Reads are clamped to what remains: with GetSize 109 and m_Pos 100, a request for 32 bytes
    // reads 9, and at or past the end it reads 0.
    size_t n = left <= 0 ? 0 : (static_cast<FX_FILESIZE>(size) < left ? size : static_cast<size_t>(left));
    if (n && !ReadBlock(buffer, m_Pos, n))
      return 0;
    m_Pos += static_cast<FX_FILESIZE>(n);
    return n;
  }
  FX_BOOL SetRange(FX_FILESIZE offset, FX_FILESIZE size) override {
    // The range must lie inside the headered file; writing the check as a subtraction keeps offset
    // + size from overflowing.
    if (offset < 0 || size < 0 || offset > Whole() || size > Whole() - offset)
      return FALSE;
    m_bRange = true;
    m_RangeStart = offset;
    m_RangeSize = size;
    m_Pos = 0;
    return TRUE;
  }
  void ClearRange() override {
    m_bRange = false;
    m_RangeStart = 0;
  }
  // Offsets count from the range start; bytes below kLength come from kHeader and the rest from
  // the wrapped file, shifted back by kLength. Offset 5 with size 10 copies header bytes 5 to 8,
  // then reads 6 bytes at the wrapped file's offset 0.
  FX_BOOL ReadBlock(void* buffer, FX_FILESIZE offset, size_t size) override {
    if (offset < 0 || static_cast<FX_FILESIZE>(size) > GetSize() - offset)
      return FALSE;
    offset += m_RangeStart;
    FX_LPBYTE out = static_cast<FX_LPBYTE>(buffer);
    while (size && offset < kLength) {
      *out++ = static_cast<FX_BYTE>(kHeader[offset++]);
      --size;
    }
    return !size || m_pFile->ReadBlock(out, offset - kLength, size);
  }

 private:
  static constexpr const char* kHeader = "%PDF-1.7\n";
  static constexpr FX_FILESIZE kLength = 9;
  FX_FILESIZE Whole() { return m_pFile->GetSize() + kLength; }

  IFX_FileRead* m_pFile;
  FX_BOOL m_bOwn;
  int m_Refs = 1;
  FX_FILESIZE m_Pos = 0;
  bool m_bRange = false;
  FX_FILESIZE m_RangeStart = 0, m_RangeSize = 0;
};

}  // namespace

// Only a number counts: a null dictionary, a missing key or a value of any other kind gives 0.
int CPDF_Dictionary::GetIntegerNoRef(const CPDF_Dictionary* pDict, const CFX_ByteStringView& key) {
  if (!pDict)
    return 0;
  const CPDF_Object* pObj = pDict->GetElement(key);
  if (!pObj || !pObj->IsNumber())
    return 0;
  return pObj->GetInteger();
}

// ---------------------------------------------------------------------------------------------
// Object streams

CPDF_Parser::ObjectStream::ObjectStream() : m_Index(10) {}

CPDF_Parser::ObjectStream::~ObjectStream() {
  // The syntax parser is detached before the memory file it reads is released, and the buffer that
  // file reads over is freed last.
  m_Syntax.Detach();
  if (m_pFile)
    m_pFile->Release();
  FX_Free(m_pData);
}

// m_Index stores the pair index plus one so that pair 0 is not a null value; Find subtracts it
// again, so a stored 1 means pair 0 and a miss gives -1.
int CPDF_Parser::ObjectStream::Find(FX_DWORD objnum) const {
  void* value = nullptr;
  if (!m_Index.Lookup(pdf_parser::NumKey(objnum), value))
    return -1;
  return static_cast<int>(reinterpret_cast<FX_UINTPTR>(value)) - 1;
}

FX_FILESIZE CPDF_Parser::ObjectStream::EndOf(int index) const {
  // The next larger offset of any pair bounds the object; the last one ends with the data.
  FX_DWORD offset = m_Pairs[index * 2 + 1];
  const FX_DWORD* begin = m_SortedOffsets.GetData();
  const FX_DWORD* end = begin + m_SortedOffsets.GetSize();
  // Pair offsets 0, 40 and 15 sort to 0, 15, 40: the object at 15 ends at m_First + 40, and the
  // one at 40 ends at m_Size.
  const FX_DWORD* next = std::upper_bound(begin, end, offset);
  if (next == end)
    return static_cast<FX_FILESIZE>(m_Size);
  return static_cast<FX_FILESIZE>(m_First + *next);
}

// ---------------------------------------------------------------------------------------------
// Life

CPDF_Parser::CPDF_Parser()
    : m_pDocument(nullptr),
      m_bOwnFileRead(TRUE),
      m_ObjectStreamMap(10),
      m_FileVersion(0),
      m_pTrailer(nullptr),
      m_pEncryptDict(nullptr),
      m_LastXRefOffset(0),
      m_bXRefStream(FALSE),
      m_pSecurityHandler(nullptr),
      m_pCryptoHandler(nullptr),
      m_bVersionUpdated(FALSE),
      m_bRebuildTried(FALSE),
      m_bOffsetsSorted(false),
      m_LoadDepth(0),
      m_bScanning(false),
      m_bTrackLoads(false),
      m_RebuildBlocked(0),
      m_bRebuildWanted(false),
      m_VisitedSections(10) {
  // This parser and each object stream's parser report into the same warnings list and draw on the
  // same overrun budget.
  m_Syntax.SetWarnings(&m_Warnings);
  m_Syntax.SetOverrunBudget(&m_OverrunBudget);
}

CPDF_Parser::~CPDF_Parser() {
  // With FALSE, closing also deletes the document.
  CloseParser(FALSE);
}

void CPDF_Parser::ReleaseTrailers() {
  for (int i = 0; i < m_Trailers.GetSize(); i++)
    static_cast<CPDF_Dictionary*>(m_Trailers[i])->Release();
  m_Trailers.RemoveAll();
}

void CPDF_Parser::ReleaseObjectStreams() {
  FX_POSITION pos = m_ObjectStreamMap.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_ObjectStreamMap.GetNextAssoc(pos, key, value);
    FX_Delete(static_cast<ObjectStream*>(value));
  }
  m_ObjectStreamMap.RemoveAll();
}

// Only the remembered failures (null entries) are dropped, so GetObjectStream tries those streams
// again; keys are collected during the walk and removed after it.
void CPDF_Parser::ForgetFailedObjectStreams() {
  CFX_DWordArray failed;
  FX_POSITION pos = m_ObjectStreamMap.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_ObjectStreamMap.GetNextAssoc(pos, key, value);
    if (!value)
      failed.Add(static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(key)));
  }
  for (int i = 0; i < failed.GetSize(); i++)
    m_ObjectStreamMap.RemoveKey(pdf_parser::NumKey(failed[i]));
}

// With bReParse the document object survives for StartParse to reuse. Everything read from the
// file goes either way: trailer, security, cross-reference arrays, object streams and load
// bookkeeping.
void CPDF_Parser::CloseParser(FX_BOOL bReParse) {
  m_bVersionUpdated = FALSE;
  if (!bReParse) {
    FX_Delete(m_pDocument);
    m_pDocument = nullptr;
  }
  if (m_pTrailer) {
    m_pTrailer->Release();
    m_pTrailer = nullptr;
  }
  ReleaseSecurity();
  m_pEncryptDict = nullptr;
  // The file is taken before Detach, and it is released only when the parser owns it.
  IFX_FileRead* pFile = m_Syntax.GetFile();
  m_Syntax.Detach();
  m_Syntax.SetMetadataObjNum(0);
  if (pFile && m_bOwnFileRead)
    pFile->Release();
  ReleaseObjectStreams();
  m_ObjectInfo.RemoveAll();
  m_V5Type.RemoveAll();
  m_SortedOffset.RemoveAll();
  m_ObjVersion.RemoveAll();
  ReleaseTrailers();
  m_VisitedSections.RemoveAll();
  m_bOffsetsSorted = false;
  m_TrackedLoads.RemoveAll();
  m_HeldXRefStreams.RemoveAll();
  m_bTrackLoads = false;
  m_bRebuildWanted = false;
  m_HighestReference = 0;
}

void CPDF_Parser::ReleaseSecurity() {
  m_Syntax.SetCryptoHandler(nullptr);
  delete m_pCryptoHandler;
  m_pCryptoHandler = nullptr;
  delete m_pSecurityHandler;
  m_pSecurityHandler = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Parsing

FX_DWORD CPDF_Parser::StartParse(const wchar_t* path, FX_BOOL bReParse) {
  IFX_FileRead* pFile = FX_CreateFileReadW(path);
  if (!pFile)
    return PDFPARSE_ERROR_FILE;
  return StartParse(pFile, bReParse, TRUE);
}

FX_DWORD CPDF_Parser::StartParse(const FX_WCHAR* path, FX_BOOL bReParse) {
  IFX_FileRead* pFile = FX_CreateFileReadW(path);
  if (!pFile)
    return PDFPARSE_ERROR_FILE;
  return StartParse(pFile, bReParse, TRUE);
}

FX_FILESIZE CPDF_Parser::FindHeaderOffset(IFX_FileRead* pFile) {
  FX_BYTE buf[kMaxHeaderOffset + 4];
  const FX_FILESIZE fileSize = pFile->GetSize();
  // A file under four bytes cannot hold the keyword and fails as unreadable (-1) rather than as
  // headerless.
  if (fileSize < 4)
    return -1;
  // Blocks overlap by three bytes, so that a header across a block boundary is seen.
  FX_FILESIZE limit = FX_MIN(fileSize, kMaxHeaderSearch);
  for (FX_FILESIZE start = 0; start + 4 <= limit; start += kMaxHeaderOffset + 1) {
    FX_FILESIZE size = FX_MIN(limit - start, static_cast<FX_FILESIZE>(sizeof(buf)));
    if (!pFile->ReadBlock(buf, start, static_cast<size_t>(size)))
      return -1;
    for (FX_FILESIZE offset = 0; offset + 4 <= size; offset++) {
      if (FXSYS_memcmp(buf + offset, "%PDF", 4) == 0) {
        // A header beyond kMaxHeaderOffset is still used, with a warning.
        if (start + offset > kMaxHeaderOffset)
          m_Warnings.Add(0, start + offset, "header beyond kMaxHeaderOffset (%d)", static_cast<int>(kMaxHeaderOffset));
        return start + offset;
      }
    }
  }
  // No header at all: the objects are read as if the file had one (a file that holds none fails
  // there as no PDF).
  m_Warnings.Add(0, 0, "no header within kMaxHeaderSearch (%d)", static_cast<int>(kMaxHeaderSearch));
  return kNoHeader;
}

FX_DWORD CPDF_Parser::StartParse(IFX_FileRead* pFile, FX_BOOL bReParse, FX_BOOL bOwnFileRead) {
  CloseParser(bReParse);
  m_bXRefStream = FALSE;
  m_LastXRefOffset = 0;
  m_bOwnFileRead = bOwnFileRead;
  m_bRebuildTried = FALSE;
  m_Warnings.Clear();
  if (!pFile)
    return PDFPARSE_ERROR_FILE;
  FX_FILESIZE header = FindHeaderOffset(pFile);
  if (header == kNoHeader) {
    // The wrapper now holds the caller's file, releasing it only if the caller gave ownership, and
    // the parser always owns the wrapper.
    pFile = new HeaderedFile(pFile, bOwnFileRead);
    m_bOwnFileRead = bOwnFileRead = TRUE;
    header = 0;
  }
  if (header < 0) {
    if (bOwnFileRead)
      pFile->Release();
    return PDFPARSE_ERROR_FORMAT;
  }
  if (!m_Syntax.Attach(pFile, header)) {
    if (bOwnFileRead)
      pFile->Release();
    return PDFPARSE_ERROR_FILE;
  }
  // Reset on every parse, the budget scales with the file: kOverrunFileFactor per byte plus
  // kOverrunBase, computed in 64 bits.
  m_OverrunBudget.m_Remaining =
      static_cast<FX_INT64>(m_Syntax.GetFileLength()) * kOverrunFileFactor + kOverrunBase;
  m_OverrunBudget.m_bExhausted = false;
  FX_BYTE version[8];
  m_FileVersion = 0;
  m_Syntax.SetPos(0);
  // The version is taken from the digits at positions 5 and 7 of the first eight bytes, so
  // "%PDF-1.4" gives 14; anything else leaves 0.
  if (m_Syntax.ReadBlock(version, 8) && FXSYS_IsDigit(version[5]) && FXSYS_IsDigit(version[7]))
    m_FileVersion = (version[5] - '0') * 10 + (version[7] - '0');
  if (!bReParse || !m_pDocument) {
    m_pDocument = FX_New<CPDF_Document>(this);
    if (!m_pDocument)
      return PDFPARSE_ERROR_FORMAT;
  }
  // While DoParse runs, every load through the cross-reference is recorded so that a rebuild can
  // release it. m_RebuildBlocked stops a load from rebuilding on its own, which leaves that
  // decision to DoParse.
  m_bTrackLoads = true;
  m_RebuildBlocked++;
  FX_DWORD result = DoParse();
  m_RebuildBlocked--;
  // What the last LoadDocument read came through the final cross-reference.
  m_bTrackLoads = false;
  m_TrackedLoads.RemoveAll();
  m_HeldXRefStreams.RemoveAll();
  m_bRebuildWanted = false;
  return result;
}

FX_BOOL CPDF_Parser::LoadCrossRefFromStartxref() {
  // The search starts nine bytes, the length of "startxref", before the end of the data.
  m_Syntax.SetPos(m_Syntax.GetDataLength() - 9);
  if (!m_Syntax.SearchKeyword("startxref", TRUE, FALSE, kStartxrefSearchSpan)) {
    m_Warnings.Add(0, m_Syntax.GetDataLength(), "no startxref in the last kStartxrefSearchSpan (%d) bytes",
                   kStartxrefSearchSpan);
    return FALSE;
  }
  const FX_FILESIZE keywordPos = m_Syntax.GetPos();
  // The keyword's position joins the sorted offsets, so the last object before it is bounded
  // there.
  AddSortedOffset(keywordPos);
  FX_BOOL bNumber = FALSE;
  // The first word read is the keyword itself and the second is the offset after it.
  m_Syntax.ReadWord(bNumber);
  m_Syntax.ReadWord(bNumber);
  if (!bNumber || m_Syntax.GetWordView().IsEmpty()) {
    // A file cut right after the keyword is read by scanning, like one without it.
    m_Warnings.Add(0, keywordPos, "startxref without an offset");
    return FALSE;
  }
  m_LastXRefOffset = FX_StringToInt(m_Syntax.GetWordView().c_ptr());
  if (LoadXrefChain(m_LastXRefOffset))
    return TRUE;
  // Whatever the chain loaded is dropped, and only the keyword's offset is kept, so the scan
  // starts from an empty table.
  ResetCrossRef(keywordPos);
  m_bXRefStream = FALSE;
  m_Warnings.Add(0, m_LastXRefOffset, "no cross-reference table or stream loads from the startxref offset");
  m_LastXRefOffset = 0;
  return FALSE;
}

void CPDF_Parser::ResetCrossRef(FX_FILESIZE startxrefPos) {
  if (m_pTrailer) {
    m_pTrailer->Release();
    m_pTrailer = nullptr;
  }
  ReleaseTrailers();
  m_ObjectInfo.RemoveAll();
  m_V5Type.RemoveAll();
  m_ObjVersion.RemoveAll();
  m_SortedOffset.RemoveAll();
  m_bOffsetsSorted = false;
  m_bVersionUpdated = FALSE;
  // A negative position resets without adding any offset.
  if (startxrefPos >= 0)
    AddSortedOffset(startxrefPos);
}

FX_DWORD CPDF_Parser::DoParse() {
  // The cross-reference named by "startxref" first; when it cannot be loaded, or the objects it
  // names give no catalog or no pages, the cross-reference is rebuilt by scanning the file. That
  // happens here only, and once.
  FX_BOOL bLoaded = LoadCrossRefFromStartxref();
  // LoadDocument returns -1 to ask for a rebuild, 0 on success, or a positive error code that is
  // returned as is. A second rebuild request fails in RecoverCrossReference, which ends the loop
  // with a format error.
  for (;;) {
    if (!bLoaded && !RecoverCrossReference(false))
      return PDFPARSE_ERROR_FORMAT;
    m_pDocument->ForgetCatalog();
    ForgetTrackedLoads();
    int code = LoadDocument();
    if (code >= 0) {
      if (code != 0)
        return static_cast<FX_DWORD>(code);
      break;
    }
    bLoaded = FALSE;
  }
  // When the handler leaves metadata unencrypted, the syntax parser is given the catalog's
  // Metadata number, but only when Metadata is a reference.
  if (m_pSecurityHandler && !m_pSecurityHandler->EncryptsMetadata()) {
    CPDF_Dictionary* pRoot = m_pDocument->GetRoot();
    CPDF_Object* pMetadata = pRoot ? pRoot->GetElement("Metadata") : nullptr;
    if (pMetadata && pMetadata->IsReference())
      m_Syntax.SetMetadataObjNum(pMetadata->AsReference()->GetRefObjNum());
  }
  return PDFPARSE_ERROR_SUCCESS;
}

FX_BOOL CPDF_Parser::RecoverCrossReference(bool bWhileOpen) {
  // One rebuild per parse; only StartParse clears the flag.
  if (m_bRebuildTried)
    return FALSE;
  m_bRebuildTried = TRUE;
  m_Warnings.Add(0, 0, "cross-reference rebuilt by scanning the file");
  if (!bWhileOpen) {
    // Everything read so far is read again through the new cross-reference (what was read through
    // the old one may have been read at the wrong places).
    m_HighestReference = 0;
    ReleaseSecurity();
    return RebuildXref();
  }
  // The open document keeps its trailer, security and objects; the scan only places the objects
  // not loaded yet. What the scan itself loads is read through a half-built cross-reference.
  CPDF_Dictionary* pTrailer = m_pTrailer;
  m_pTrailer = nullptr;
  m_LastXRefOffset = 0;
  m_bTrackLoads = true;
  FX_BOOL bResult = RebuildXref(true);
  m_bTrackLoads = false;
  if (m_pTrailer)
    m_pTrailer->Release();
  m_pTrailer = pTrailer;
  // Objects loaded during the scan were read through a partial table, so they are released to be
  // read again; the offsets are sorted again for the bounds lookups.
  ForgetTrackedLoads();
  SortOffsets();
  m_pDocument->RaiseLastObjNum();
  return bResult;
}

void CPDF_Parser::ForgetTrackedLoads() {
  if (!m_pDocument)
    return;
  for (int i = 0; i < m_TrackedLoads.GetSize(); i++)
    m_pDocument->ReleaseIndirectObject(m_TrackedLoads[i]);
  m_TrackedLoads.RemoveAll();
  // m_HeldXRefStreams holds pairs of number and offset. A held cross-reference stream is released
  // only when the current table no longer places that number at that offset in the file.
  for (int i = 0; i + 1 < m_HeldXRefStreams.GetSize(); i += 2) {
    const FX_DWORD objnum = m_HeldXRefStreams[i];
    const FX_BYTE type = GetObjectType(objnum);
    if ((type != PDFXREF_FILE && type != PDFXREF_STREAMHOLDER) || GetObjectOffset(objnum) != m_HeldXRefStreams[i + 1])
      m_pDocument->ReleaseIndirectObject(objnum);
  }
  m_HeldXRefStreams.RemoveAll();
}

// Before any rebuild, a damaged entry met while loading, a missing catalog and an empty page tree
// each return -1 to ask DoParse for one. After the rebuild, a missing catalog is a format error.
int CPDF_Parser::LoadDocument() {
  SortOffsets();
  m_bRebuildWanted = false;
  // Security is set up from the current trailer before any object of the document is loaded.
  FX_DWORD code = SetEncryptHandler();
  if (code != PDFPARSE_ERROR_SUCCESS)
    return static_cast<int>(code);
  const FX_BOOL bLoaded = m_pDocument->LoadDoc();
  if (m_bRebuildWanted && !m_bRebuildTried) {
    m_Warnings.Add(0, 0, "an entry of the cross-reference places another object");
    return -1;
  }
  if (!bLoaded || GetRootObjNum() == 0) {
    m_Warnings.Add(0, 0, "no catalog");
    return m_bRebuildTried ? PDFPARSE_ERROR_FORMAT : -1;
  }
  if (m_pDocument->GetPageCount() == 0) {
    if (!m_bRebuildTried) {
      m_Warnings.Add(GetRootObjNum(), 0, "catalog without pages");
      return -1;
    }
    // The rebuilt cross-reference gives no page either: page objects outside the tree are the
    // pages, as other readers find them.
    m_pDocument->FindPagesOutsideTree();
  }
  return PDFPARSE_ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Sorted offsets

void CPDF_Parser::AddSortedOffset(FX_FILESIZE pos) {
  // Grow by half of the size: one table of a million objects would otherwise be copied a
  // thousand times.
  int size = m_SortedOffset.GetSize();
  // Once the array is full it grows by half its size, with a minimum of 1024: at 3000 entries it
  // grows by 1500.
  if (size == m_SortedOffset.GetCapacity())
    m_SortedOffset.SetSize(size, FX_MAX(1024, size / 2));
  m_SortedOffset.Add(static_cast<FX_DWORD>(pos));
  // Any addition leaves the offsets unsorted, and the bound lookups refuse to answer until
  // SortOffsets runs.
  m_bOffsetsSorted = false;
}

void CPDF_Parser::SortOffsets() {
  FX_DWORD* begin = m_SortedOffset.GetData();
  FX_DWORD* end = begin + m_SortedOffset.GetSize();
  if (begin) {
    std::sort(begin, end);
    // Duplicates are removed, so each offset appears once for the binary searches.
    m_SortedOffset.SetSize(static_cast<int>(std::unique(begin, end) - begin));
  }
  m_bOffsetsSorted = true;
}

FX_FILESIZE CPDF_Parser::NextSortedOffset(FX_FILESIZE pos) const {
  if (!m_bOffsetsSorted || pos < 0)
    return -1;
  const FX_DWORD* begin = m_SortedOffset.GetData();
  const FX_DWORD* end = begin + m_SortedOffset.GetSize();
  const FX_DWORD* next = std::upper_bound(begin, end, static_cast<FX_DWORD>(pos));
  // A position past the last offset, an offset beyond FX_MAX_BLOCK_SIZE, or unsorted offsets all
  // give -1, read as no bound.
  if (next == end || *next > static_cast<FX_DWORD>(FX_MAX_BLOCK_SIZE))
    return -1;
  return static_cast<FX_FILESIZE>(*next);
}

bool CPDF_Parser::HasSortedOffset(FX_FILESIZE pos) const {
  if (!m_bOffsetsSorted || pos < 0)
    return false;
  const FX_DWORD* begin = m_SortedOffset.GetData();
  const FX_DWORD* end = begin + m_SortedOffset.GetSize();
  return std::binary_search(begin, end, static_cast<FX_DWORD>(pos));
}

// The three parallel arrays (offset or containing stream number, type, generation) grow together
// and never shrink; a size beyond kMaxXRefStreamSize + 1 is refused.
bool CPDF_Parser::EnsureXRefSize(FX_DWORD size) {
  int current = m_ObjectInfo.GetSize();
  if (static_cast<FX_DWORD>(current) >= size)
    return true;
  if (size > static_cast<FX_DWORD>(kMaxXRefStreamSize) + 1)
    return false;
  int newSize = static_cast<int>(size);
  int growBy = FX_MAX(1024, current / 2);
  return m_ObjectInfo.SetSize(newSize, growBy) && m_V5Type.SetSize(newSize, growBy) &&
         m_ObjVersion.SetSize(newSize, growBy);
}

FX_BYTE CPDF_Parser::GetObjectType(FX_DWORD objnum) const {
  // Numbers outside the arrays read as type 0, and the two getters below give generation 0 and
  // offset 0 the same way.
  return objnum < static_cast<FX_DWORD>(m_V5Type.GetSize()) ? m_V5Type[static_cast<int>(objnum)] : 0;
}

FX_WORD CPDF_Parser::GetObjectGenNum(FX_DWORD objnum) const {
  return objnum < static_cast<FX_DWORD>(m_ObjVersion.GetSize()) ? m_ObjVersion[static_cast<int>(objnum)] : 0;
}

FX_DWORD CPDF_Parser::GetObjectOffset(FX_DWORD objnum) const {
  return objnum < static_cast<FX_DWORD>(m_ObjectInfo.GetSize()) ? m_ObjectInfo[static_cast<int>(objnum)] : 0;
}

CPDF_Dictionary* CPDF_Parser::GetEarlierTrailer(int index) const {
  if (index < 0 || index >= m_Trailers.GetSize())
    return nullptr;
  return static_cast<CPDF_Dictionary*>(m_Trailers[index]);
}

// ---------------------------------------------------------------------------------------------
// Objects

CPDF_Object* CPDF_Parser::ParseObjectAt(CPDF_IndirectObjectTable* pObjList, FX_FILESIZE offset, FX_DWORD objnum,
                                        CPDF_ParseContext* pContext, bool* pWrongHeader) {
  // Position and overrun start are saved and restored, so a nested load through a reference does
  // not disturb an outer parse.
  const FX_FILESIZE saved = m_Syntax.GetPos();
  const FX_FILESIZE savedOverrun = m_Syntax.GetOverrunStart();
  const bool bTypeOnly = pContext && (pContext->m_Flags & PDFPARSE_TYPEONLY);
  m_Syntax.SetPos(offset);
  FX_FILESIZE next = NextSortedOffset(offset);
  // While the file is being scanned no object's end is known yet: everything such a load reads
  // (a "Length" or a catalog named from an object being scanned) is charged.
  if (m_bScanning)
    next = offset;
  // The next known offset bounds the object, and reading past it is charged. With no bound, the
  // limit is FX_MAX_BLOCK_SIZE.
  m_Syntax.SetOverrunStart(next > offset ? next : FX_MAX_BLOCK_SIZE);
  CPDF_Object* pObj = nullptr;
  // *pWrongHeader stays true unless "N G obj" was read; it says nothing about whether the body
  // parsed.
  if (pWrongHeader)
    *pWrongHeader = true;
  FX_BOOL bNumber = FALSE;
  m_Syntax.ReadWord(bNumber);
  FX_DWORD realnum = bNumber ? static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr())) : 0;
  // With objnum 0, any header number is accepted; otherwise the header must name objnum. The
  // generation is read but not compared.
  if (bNumber && !m_Syntax.GetWordView().IsEmpty() && (objnum == 0 || realnum == objnum)) {
    m_Syntax.ReadWord(bNumber);
    FX_DWORD gennum = static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr()));
    if (bNumber && !m_Syntax.GetWordView().IsEmpty()) {
      m_Syntax.ReadWord(bNumber);
      if (m_Syntax.GetWordView() == "obj") {
        if (pWrongHeader)
          *pWrongHeader = false;
        pObj = m_Syntax.ParseObject(pObjList, objnum ? objnum : realnum, gennum, 0, pContext, TRUE);
        // With objnum 0 the object takes its header's number; type-only results are left as
        // parsed.
        if (pObj && objnum == 0 && !bTypeOnly)
          pObj->m_ObjNum = realnum;
      }
    }
  }
  if (!pObj && !bTypeOnly)
    m_Warnings.Add(objnum, offset, "no object header at this offset");
  m_Syntax.SetOverrunStart(savedOverrun);
  m_Syntax.SetPos(saved);
  return pObj;
}

CPDF_Object* CPDF_Parser::ParseIndirectObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                              CPDF_ParseContext* pContext) {
  if (objnum >= GetXRefSize())
    return nullptr;
  // m_LoadDepth counts loads in progress, both nested and outermost.
  if (m_LoadDepth >= kMaxNestedLoads) {
    m_Warnings.Add(objnum, 0, "more than kMaxNestedLoads (%d) objects loading inside each other; read as missing",
                   kMaxNestedLoads);
    return nullptr;
  }
  const bool bTypeOnly = pContext && (pContext->m_Flags & PDFPARSE_TYPEONLY);
  // Type-only probes are not tracked, since their results never enter the table.
  if (m_bTrackLoads && !bTypeOnly)
    m_TrackedLoads.Add(objnum);
  const int index = static_cast<int>(objnum);
  CPDF_Object* pObj = nullptr;
  m_LoadDepth++;
  switch (m_V5Type[index]) {
    case PDFXREF_FILE:
    case PDFXREF_STREAMHOLDER: {
      FX_DWORD offset = m_ObjectInfo[index];
      // Offset 0 places nothing and does not count as a wrong header; an offset at or beyond the
      // end of the data does.
      bool bWrongHeader = offset != 0;
      if (offset > 0 && offset < static_cast<FX_DWORD>(m_Syntax.GetDataLength()))
        pObj = ParseObjectAt(pObjList, static_cast<FX_FILESIZE>(offset), objnum, pContext, &bWrongHeader);
      // The entry places another object (or none) there: the cross-reference is damaged.
      if (bWrongHeader && !m_bRebuildTried)
        m_bRebuildWanted = true;
      break;
    }
    case PDFXREF_OBJSTREAM:
      pObj = ParseObjectInStream(pObjList, objnum, pContext);
      break;
    default:
      break;
  }
  m_LoadDepth--;
  if (m_bRebuildWanted && m_LoadDepth == 0 && !m_RebuildBlocked && !m_bRebuildTried) {
    // Outside the parse, the outermost load rebuilds and reads the object again (what it read may
    // hold objects that an inner load could not find).
    m_bRebuildWanted = false;
    // The object already parsed is thrown away, and after the rebuild the number is parsed once
    // more; m_bRebuildTried keeps that second call from rebuilding again.
    if (pObj && !bTypeOnly)
      pObj->Destroy();
    pObj = nullptr;
    m_Warnings.Add(objnum, 0, "an entry of the cross-reference places another object");
    if (RecoverCrossReference(true))
      pObj = ParseIndirectObject(pObjList, objnum, pContext);
  }
  return pObj;
}

// Checks that "objnum gen obj" starts at offset without parsing the body; a null pGenNum accepts
// any generation. The position is restored.
bool CPDF_Parser::HeaderNames(FX_FILESIZE offset, FX_DWORD objnum, const FX_DWORD* pGenNum) {
  const FX_FILESIZE saved = m_Syntax.GetPos();
  m_Syntax.SetPos(offset);
  FX_BOOL bNumber = FALSE;
  bool bResult = false;
  m_Syntax.ReadWord(bNumber);
  if (bNumber && !m_Syntax.GetWordView().IsEmpty() &&
      static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr())) == objnum) {
    m_Syntax.ReadWord(bNumber);
    if (bNumber && !m_Syntax.GetWordView().IsEmpty() &&
        (!pGenNum || static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr())) == *pGenNum)) {
      m_Syntax.ReadWord(bNumber);
      bResult = m_Syntax.GetWordView() == "obj";
    }
  }
  m_Syntax.SetPos(saved);
  return bResult;
}

void CPDF_Parser::VerifyObjectHeaders() {
  // Only file-placed objects not loaded yet are checked; the first mismatch, or an offset past the
  // data, starts one rebuild of the open document and ends the check.
  if (m_bRebuildTried || !m_pDocument || m_RebuildBlocked || m_LoadDepth)
    return;
  // In offset order (offset in the high half of each key), so that the reads run through the file
  // once.
  CFX_ArrayTemplate<FX_UINT64> entries;
  for (FX_DWORD objnum = GetNextObjNum(0); objnum; objnum = GetNextObjNum(objnum)) {
    const FX_BYTE type = m_V5Type[static_cast<int>(objnum)];
    const FX_DWORD offset = m_ObjectInfo[static_cast<int>(objnum)];
    if ((type == PDFXREF_FILE || type == PDFXREF_STREAMHOLDER) && offset && !m_pDocument->IsObjectLoaded(objnum) &&
        !entries.Add((static_cast<FX_UINT64>(offset) << 32) | objnum))
      return;
  }
  FX_UINT64* begin = entries.GetData();
  if (begin)
    std::sort(begin, begin + entries.GetSize());
  const FX_FILESIZE length = m_Syntax.GetDataLength();
  for (int i = 0; i < entries.GetSize(); i++) {
    const FX_DWORD offset = static_cast<FX_DWORD>(entries[i] >> 32);
    const FX_DWORD objnum = static_cast<FX_DWORD>(entries[i]);
    if (static_cast<FX_FILESIZE>(offset) >= length || !HeaderNames(offset, objnum)) {
      m_Warnings.Add(objnum, offset, "an entry of the cross-reference places another object");
      RecoverCrossReference(true);
      return;
    }
  }
}

CPDF_Parser::ObjectStream* CPDF_Parser::GetObjectStream(FX_DWORD objnum) {
  void* value = nullptr;
  if (m_ObjectStreamMap.Lookup(pdf_parser::NumKey(objnum), value))
    return static_cast<ObjectStream*>(value);
  if (!m_pDocument)
    return nullptr;
  // Failures are remembered too (as null), so a broken object stream is not decoded once for
  // every object it should hold.
  ObjectStream* pResult = nullptr;
  CPDF_Object* pObj = m_pDocument->GetIndirectObject(objnum);
  CPDF_Stream* pStream = pObj ? pObj->AsStream() : nullptr;
  if (pStream)
    pResult = LoadObjectStream(pStream, objnum);
  // A result that the map cannot store is deleted, and the stream will be decoded again on the
  // next request.
  if (!m_ObjectStreamMap.SetAt(pdf_parser::NumKey(objnum), pResult)) {
    FX_Delete(pResult);
    return nullptr;
  }
  return pResult;
}

CPDF_Parser::ObjectStream* CPDF_Parser::LoadObjectStream(CPDF_Stream* pStream, FX_DWORD objnum) {
  CPDF_Dictionary* pDict = pStream->GetDict();
  int count = pDict ? pDict->GetInteger("N") : 0;
  int first = pDict ? pDict->GetInteger("First") : 0;
  CPDF_StreamAccessor acc;
  // A negative First fails before anything is decoded.
  if (first < 0 || !acc.LoadAllData(pStream)) {
    m_Warnings.Add(objnum, 0, "object stream cannot be decoded");
    return nullptr;
  }
  ObjectStream* pStm = FX_New<ObjectStream>();
  if (!pStm)
    return nullptr;
  // The stream object may be released from the document's table while objects of it are still
  // loaded, so the data is always a copy of our own.
  pStm->m_Size = acc.GetSize();
  pStm->m_pData = acc.DetachData();
  pStm->m_First = static_cast<FX_DWORD>(first);
  // First may equal the data size, which leaves room for no object; beyond it, the stream fails.
  if (!pStm->m_pData || static_cast<FX_DWORD>(first) > pStm->m_Size) {
    m_Warnings.Add(objnum, 0, "object stream First %d outside its %u bytes of data", first, pStm->m_Size);
    FX_Delete(pStm);
    return nullptr;
  }
  // The memory file reads over m_pData, and the destructor frees that buffer itself.
  pStm->m_pFile = FX_CreateMemoryStreamOverBuffer(pStm->m_pData, pStm->m_Size, FALSE);
  if (!pStm->m_pFile || !pStm->m_Syntax.Attach(pStm->m_pFile, 0)) {
    FX_Delete(pStm);
    return nullptr;
  }
  pStm->m_Syntax.SetWarnings(&m_Warnings);
  pStm->m_Syntax.SetOverrunBudget(&m_OverrunBudget);
  // The pairs run until N of them are read or a word is not a number; the data bounds the count
  // whatever N says.
  CPDF_SyntaxParser& syntax = pStm->m_Syntax;
  for (int i = 0; i < count; i++) {
    FX_BOOL bNumber = FALSE;
    syntax.ReadWord(bNumber);
    if (!bNumber || syntax.GetWordView().IsEmpty())
      break;
    FX_DWORD num = static_cast<FX_DWORD>(FX_StringToInt(syntax.GetWordView().c_ptr()));
    syntax.ReadWord(bNumber);
    if (!bNumber || syntax.GetWordView().IsEmpty())
      break;
    FX_DWORD offset = static_cast<FX_DWORD>(FX_StringToInt(syntax.GetWordView().c_ptr()));
    // Pairs are stored flat, number then offset, so pair i's offset is m_Pairs[i * 2 + 1]; offsets
    // are relative to First.
    if (!pStm->m_Pairs.Add(num) || !pStm->m_Pairs.Add(offset) || !pStm->m_SortedOffsets.Add(offset))
      break;
    void* existing = nullptr;
    // When a number is listed twice, the first pair wins in the index.
    if (!pStm->m_Index.Lookup(pdf_parser::NumKey(num), existing))
      pStm->m_Index.SetAt(pdf_parser::NumKey(num), reinterpret_cast<void*>(static_cast<FX_UINTPTR>(i + 1)));
  }
  FX_DWORD* begin = pStm->m_SortedOffsets.GetData();
  if (begin)
    std::sort(begin, begin + pStm->m_SortedOffsets.GetSize());
  return pStm;
}

CPDF_Object* CPDF_Parser::ParseObjectInStream(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                              CPDF_ParseContext* pContext) {
  // For object-stream entries, m_ObjectInfo holds the containing stream's number.
  ObjectStream* pStm = GetObjectStream(m_ObjectInfo[static_cast<int>(objnum)]);
  if (!pStm)
    return nullptr;
  int index = pStm->Find(objnum);
  if (index < 0)
    return nullptr;
  // First 120 with a pair offset of 35 starts at byte 155 of the decoded data; the sum is 64-bit,
  // so large values cannot wrap.
  FX_INT64 start = static_cast<FX_INT64>(pStm->m_First) + pStm->m_Pairs[index * 2 + 1];
  if (start >= pStm->m_Size)
    return nullptr;
  // The same parser serves every object of the stream; a load nested inside this one (through
  // a "Length" reference, say) leaves its position as it found it.
  CPDF_SyntaxParser& syntax = pStm->m_Syntax;
  const FX_FILESIZE saved = syntax.GetPos();
  const FX_FILESIZE savedOverrun = syntax.GetOverrunStart();
  syntax.SetPos(static_cast<FX_FILESIZE>(start));
  syntax.SetOverrunStart(pStm->EndOf(index));
  // Number and generation are passed as 0, since objects inside a stream carry no header.
  CPDF_Object* pObj = syntax.ParseObject(pObjList, 0, 0, 0, pContext, TRUE);
  syntax.SetOverrunStart(savedOverrun);
  syntax.SetPos(saved);
  return pObj;
}

// ---------------------------------------------------------------------------------------------
// IPDF_ObjectSource

FX_DWORD CPDF_Parser::GetRootObjNum() {
  CPDF_Object* pRef = m_pTrailer ? m_pTrailer->GetElement("Root") : nullptr;
  return pRef && pRef->IsReference() ? pRef->AsReference()->GetRefObjNum() : 0;
}

FX_DWORD CPDF_Parser::GetInfoObjNum() {
  CPDF_Object* pRef = m_pTrailer ? m_pTrailer->GetElement("Info") : nullptr;
  return pRef && pRef->IsReference() ? pRef->AsReference()->GetRefObjNum() : 0;
}

FX_DWORD CPDF_Parser::GetLastObjNum() {
  int size = m_ObjectInfo.GetSize();
  // The last slot of the cross-reference arrays; an empty table gives 0.
  return size > 0 ? static_cast<FX_DWORD>(size - 1) : 0;
}

FX_DWORD CPDF_Parser::GetHighestObjNum() {
  // This also counts numbers referenced by objects read so far (IsCurrentGeneration records them),
  // so NewObjNum skips a number that is referred to but not placed.
  return FX_MAX(GetLastObjNum(), m_HighestReference);
}

FX_DWORD CPDF_Parser::GetNextObjNum(FX_DWORD objnum) {
  const FX_DWORD size = GetXRefSize();
  // The next > objnum test stops the loop when the number wraps past its largest value; 0 means no
  // used entry follows.
  for (FX_DWORD next = objnum + 1; next > objnum && next < size; ++next) {
    next = static_cast<FX_DWORD>(m_V5Type.SkipEmptyPages(static_cast<int>(next)));
    if (next < size && m_V5Type.Get(static_cast<int>(next)) != PDFXREF_FREE)
      return next;
  }
  return 0;
}

CPDF_Array* CPDF_Parser::GetIDArray() {
  CPDF_Object* pID = m_pTrailer ? m_pTrailer->GetElement("ID") : nullptr;
  if (!pID)
    return nullptr;
  if (pID->IsReference()) {
    // Parsed into the trailer itself, without a table: the array holds strings only.
    pID = ParseIndirectObject(nullptr, pID->AsReference()->GetRefObjNum());
    // The parsed array replaces the reference in the trailer, so later calls find the array
    // directly.
    m_pTrailer->SetAt("ID", pID);
  }
  return pID ? pID->AsArray() : nullptr;
}

FX_DWORD CPDF_Parser::GetPermissions(FX_BOOL bCheckRevision) {
  if (!m_pSecurityHandler)
    return 0xFFFFFFFF;
  FX_DWORD permissions = m_pSecurityHandler->GetPermissions();
  if (m_pEncryptDict && m_pEncryptDict->GetString("Filter") == "Standard") {
    // For the Standard filter the handler's bits are combined with fixed masks, and revision 2
    // clears more bits when bCheckRevision is set.
    permissions = (permissions & ~3u) | 0xFFFFF0C0u;
    if (bCheckRevision && m_pEncryptDict->GetInteger("R") == 2)
      permissions &= ~0xF00u;
  }
  return permissions;
}

FX_BOOL CPDF_Parser::IsOwner() {
  return m_pSecurityHandler ? m_pSecurityHandler->IsOwner() : TRUE;
}

// TRUE means bForm is the answer. FALSE means the object has no known end, so bForm stays FALSE
// unchecked. Free entries, object-stream entries and offsets not in the sorted list answer "not a
// form".
FX_BOOL CPDF_Parser::IsFormStream(FX_DWORD objnum, FX_BOOL& bForm) {
  bForm = FALSE;
  if (objnum >= GetXRefSize())
    return TRUE;
  FX_BYTE type = m_V5Type[static_cast<int>(objnum)];
  if (type == PDFXREF_FREE || type == PDFXREF_OBJSTREAM)
    return TRUE;
  FX_FILESIZE offset = static_cast<FX_FILESIZE>(m_ObjectInfo[static_cast<int>(objnum)]);
  if (!HasSortedOffset(offset))
    return TRUE;
  FX_FILESIZE next = NextSortedOffset(offset);
  if (next < 0)
    return FALSE;
  const FX_FILESIZE saved = m_Syntax.GetPos();
  m_Syntax.SetPos(offset);
  static const FX_CHAR kTags[] = "/Form\0stream";
  // kTags holds two NUL-separated words; bForm is set when SearchFirstOf reports index 0, "/Form",
  // within the object's span.
  bForm = m_Syntax.SearchFirstOf(CFX_ByteStringView(kTags, sizeof(kTags) - 1), TRUE, next - offset) == 0;
  m_Syntax.SetPos(saved);
  return TRUE;
}

FX_BOOL CPDF_Parser::DeleteIndirectObject(FX_DWORD objnum) {
  if (objnum >= GetXRefSize())
    return FALSE;
  // Only the type changes to free; the offset and generation stay as they were.
  m_V5Type[static_cast<int>(objnum)] = PDFXREF_FREE;
  return TRUE;
}

FX_BOOL CPDF_Parser::IsCurrentGeneration(FX_DWORD objnum, FX_DWORD gennum) {
  // Numbers beyond the largest table read can never be held.
  if (objnum > static_cast<FX_DWORD>(kMaxXRefStreamSize))
    return TRUE;
  if (objnum > m_HighestReference)
    m_HighestReference = objnum;
  // While the scan places objects there is nothing to hold the reference against.
  if (m_bScanning)
    return TRUE;
  if (objnum >= GetXRefSize()) {
    // A number beyond the cross-reference, in an object read through it: the body may hold the
    // object all the same (a table cut short), as the scan finds out, once. (Trailers are read
    // while the cross-reference is still being loaded.)
    if (!m_bRebuildTried && m_LoadDepth > 0) {
      m_Warnings.Add(objnum, 0, "reference beyond the cross-reference, whose size is %u", GetXRefSize());
      m_bRebuildWanted = true;
    }
    return TRUE;
  }
  switch (GetObjectType(objnum)) {
    case PDFXREF_OBJSTREAM:
      // Objects in object streams only match generation 0.
      return gennum == 0;
    case PDFXREF_FILE:
    case PDFXREF_STREAMHOLDER: {
      if (gennum == GetObjectGenNum(objnum))
        return TRUE;
      // Some tables and streams give a wrong generation (or none): the header that the file
      // writes for the object has the last word.
      const FX_DWORD offset = GetObjectOffset(objnum);
      return offset > 0 && HeaderNames(static_cast<FX_FILESIZE>(offset), objnum, &gennum);
    }
    default:
      return TRUE;
  }
}

void CPDF_Parser::NoteWarning(FX_DWORD objnum, const CFX_ByteStringView& text) {
  // The text is passed with an explicit length, so it need not be NUL-terminated.
  m_Warnings.Add(objnum, 0, "%.*s", static_cast<int>(text.GetLength()),
                 reinterpret_cast<const FX_CHAR*>(text.raw_str()));
}

// ---------------------------------------------------------------------------------------------
// Security

FX_DWORD CPDF_Parser::SetEncryptHandler() {
  // A handler from a previous load is dropped first, so each LoadDocument sets security up afresh.
  ReleaseSecurity();
  m_pEncryptDict = nullptr;
  if (!m_pTrailer)
    return PDFPARSE_ERROR_FORMAT;
  CPDF_Object* pEncrypt = m_pTrailer->GetElement("Encrypt");
  // Encrypt may be a dictionary or a reference loaded through the document; anything else leaves
  // the file unencrypted.
  if (pEncrypt) {
    if (pEncrypt->IsDictionary()) {
      m_pEncryptDict = pEncrypt->AsDictionary();
    } else if (pEncrypt->IsReference() && m_pDocument) {
      CPDF_Object* pObj = m_pDocument->GetIndirectObject(pEncrypt->AsReference()->GetRefObjNum());
      m_pEncryptDict = pObj ? pObj->AsDictionary() : nullptr;
    }
  }
  if (!m_pEncryptDict)
    return PDFPARSE_ERROR_SUCCESS;
  if (m_pEncryptDict->GetString("Filter") != "Standard") {
    m_Warnings.Add(0, 0, "encryption filter \"%s\" not supported", m_pEncryptDict->GetString("Filter").c_str());
    return PDFPARSE_ERROR_HANDLER;
  }
  CPDF_StandardSecurityHandler* pHandler = new CPDF_StandardSecurityHandler;
  if (!pHandler)
    return PDFPARSE_ERROR_HANDLER;
  if (!pHandler->OnInit(this, m_pEncryptDict)) {
    delete pHandler;
    // An OnInit failure is reported as a wrong password.
    return PDFPARSE_ERROR_PASSWORD;
  }
  // The security handler is kept even if the crypto handler then fails; ReleaseSecurity frees both
  // later.
  m_pSecurityHandler = pHandler;
  CPDF_CryptoHandler* pCrypto = pHandler->CreateCryptoHandler();
  if (!pCrypto || !pCrypto->Init(m_pEncryptDict, pHandler)) {
    delete pCrypto;
    return PDFPARSE_ERROR_HANDLER;
  }
  m_pCryptoHandler = pCrypto;
  // The syntax parser is given the crypto handler for the objects it reads from now on.
  m_Syntax.SetCryptoHandler(pCrypto);
  return PDFPARSE_ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Raw bytes of an object

FX_BOOL CPDF_Parser::GetIndirectBinary(FX_DWORD objnum, FX_LPBYTE& pBuffer, FX_DWORD& size) {
  pBuffer = nullptr;
  size = 0;
  if (objnum >= GetXRefSize())
    return FALSE;
  const int index = static_cast<int>(objnum);
  // Bytes run from the object's offset to the next pair's offset in listing order, not sorted
  // order, or to the data end for the last pair: with First 100 and offsets 0 and 40, pair 0
  // copies bytes 100 to 140.
  if (m_V5Type[index] == PDFXREF_OBJSTREAM) {
    ObjectStream* pStm = GetObjectStream(m_ObjectInfo[index]);
    int pair = pStm ? pStm->Find(objnum) : -1;
    if (pair < 0)
      return FALSE;
    FX_INT64 start = static_cast<FX_INT64>(pStm->m_First) + pStm->m_Pairs[pair * 2 + 1];
    FX_INT64 end = pStm->m_Size;
    if ((pair + 1) * 2 < pStm->m_Pairs.GetSize())
      end = static_cast<FX_INT64>(pStm->m_First) + pStm->m_Pairs[(pair + 1) * 2 + 1];
    if (start >= end || end > pStm->m_Size)
      return FALSE;
    size = static_cast<FX_DWORD>(end - start);
    pBuffer = static_cast<FX_LPBYTE>(FX_Alloc(size));
    if (!pBuffer) {
      size = 0;
      return FALSE;
    }
    FXSYS_memcpy(pBuffer, pStm->m_pData + start, size);
    return TRUE;
  }
  if (m_V5Type[index] != PDFXREF_FILE && m_V5Type[index] != PDFXREF_STREAMHOLDER)
    return FALSE;
  const FX_FILESIZE offset = static_cast<FX_FILESIZE>(m_ObjectInfo[index]);
  // Only offsets in the sorted list qualify, because the next sorted offset bounds the read.
  if (offset <= 0 || !HasSortedOffset(offset))
    return FALSE;
  // Only the object itself, from its header to its "endobj", and only when it reads as stored:
  // an object the parser would have to repair is not copied (the writer writes it from the object
  // model), nor what lies between objects (old cross-reference sections, "%%EOF").
  const FX_FILESIZE saved = m_Syntax.GetPos();
  const FX_FILESIZE savedOverrun = m_Syntax.GetOverrunStart();
  const FX_FILESIZE next = NextSortedOffset(offset);
  m_Syntax.SetOverrunStart(next > offset ? next : FX_MAX_BLOCK_SIZE);
  // Reading a "Length" here may meet a damaged entry; this is no place to rebuild.
  m_RebuildBlocked++;
  // m_bRebuildWanted is put back afterwards, so a damaged entry met while measuring does not
  // trigger a rebuild later.
  const bool bRebuildWanted = m_bRebuildWanted;
  FX_BOOL bResult = FALSE;
  m_Syntax.SetPos(offset);
  FX_BOOL bNumber = FALSE;
  m_Syntax.ReadWord(bNumber);
  FX_DWORD realnum = static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr()));
  if (bNumber && !m_Syntax.GetWordView().IsEmpty() && realnum == objnum) {
    m_Syntax.ReadWord(bNumber);
    FX_DWORD gennum = static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr()));
    if (bNumber && !m_Syntax.GetWordView().IsEmpty()) {
      m_Syntax.ReadWord(bNumber);
      const FX_FILESIZE end =
          m_Syntax.GetWordView() == "obj" ? m_Syntax.MeasureStoredObject(m_pDocument, objnum, gennum) : -1;
      // The end must lie after the header and within FX_MAX_BLOCK_SIZE bytes of it.
      if (end > offset && end - offset <= static_cast<FX_FILESIZE>(FX_MAX_BLOCK_SIZE)) {
        size = static_cast<FX_DWORD>(end - offset);
        pBuffer = static_cast<FX_LPBYTE>(FX_Alloc(size));
        // The read restarts at the offset, so the copy includes the "N G obj" header.
        m_Syntax.SetPos(offset);
        if (pBuffer && m_Syntax.ReadBlock(pBuffer, size)) {
          bResult = TRUE;
        } else {
          FX_Free(pBuffer);
          pBuffer = nullptr;
          size = 0;
        }
      }
    }
  }
  m_bRebuildWanted = bRebuildWanted;
  m_RebuildBlocked--;
  m_Syntax.SetOverrunStart(savedOverrun);
  m_Syntax.SetPos(saved);
  return bResult;
}

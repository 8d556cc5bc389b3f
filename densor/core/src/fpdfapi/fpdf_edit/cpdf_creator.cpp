/*
 * Writes a whole document to a new file: a header, the source file's objects and the objects added
 * since, an optional encryption dictionary, then either a classic cross-reference table and
 * trailer or, with FPDFCREATE_OBJECTSTREAM, object streams and a cross-reference stream. Save runs
 * the stages in order, each returning the next stage or -1: WriteHeader plans the number table,
 * WriteObjects fills it with file offsets as Out counts bytes, and WriteCrossReference and
 * WriteTrailer read it back. CPDF_ObjectOffsets keeps offsets in sorted blocks of consecutive
 * numbers, where an offset of 0 marks a number left free. Output goes to a temporary file beside
 * the target, which replaces the target only once every stage has succeeded.
 */
#include "fpdfapi/fpdf_edit/cpdf_creator.h"

#include <algorithm>
#include <vector>

#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fpdfapi/parser/fpdf_serial.h"


namespace {

// Save stages; a stage group returns the next stage, or -1 on failure.
constexpr int kStageStart = 0;
// The stage values split the save into ranges: Save calls WriteHeader below kStageObjects,
// WriteObjects below kStageCrossReference, WriteCrossReference below kStageTrailer and
// WriteTrailer below kStageDone. Each writer jumps to the start of the next range.
constexpr int kStageObjects = 20;
constexpr int kStageCrossReference = 80;
constexpr int kStageTrailer = 90;
constexpr int kStageDone = 100;

// The most numbers one offset block holds. AddRange also ends a block where the next block begins,
// so blocks never overlap.
constexpr FX_DWORD kOffsetBlockSize = 1024;
// An object stream is closed at this much object text.
constexpr FX_DWORD kObjectStreamTextLimit = 262144;
// Nested containers deeper than this are written as null (the parser never builds them).
constexpr int kMaxDepth = 512;
// Bytes of one cross-reference stream entry: type, 4-byte field, 2-byte field.
constexpr FX_DWORD kXRefEntrySize = 7;

// Trailer keys that the writer makes itself or that belong to the source's cross-reference data.
const char* const kTrailerKeysNotCopied[] = {"Encrypt", "Size", "Filter", "Index",  "Length", "Prev",
                                             "W",       "XRefStm", "Type", "ID", "DecodeParms"};

// Returns false for the keys in kTrailerKeysNotCopied, so WriteTrailerKeys copies only the other
// keys of the source trailer.
bool IsCopiedTrailerKey(const CFX_ByteString& key) {
  for (const char* name : kTrailerKeysNotCopied) {
    if (key == name)
      return false;
  }
  return true;
}

// A stream whose dictionary has Type XRef. WriteIndirectObject leaves such objects out, because
// this file writes cross-reference data of its own.
bool IsXRefStream(const CPDF_Object* pObj) {
  return pObj->IsStream() && pObj->GetDict() && pObj->GetDict()->GetString("Type") == "XRef";
}

// Stores the low bytes of value in p, most significant first: 258 in 2 bytes becomes 1, 2. Bits
// above the given width are dropped.
void PutBigEndian(FX_LPBYTE p, FX_DWORD value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    p[i] = static_cast<FX_BYTE>(value);
    value >>= 8;
  }
}

// A block from FX_Alloc that is freed when it goes out of scope.
class CoreBlock {
 public:
  CoreBlock() = default;
  ~CoreBlock() { FX_Free(m_p); }
  FX_NONCOPYABLE(CoreBlock);
  // Hands out the address of the pointer, so that an allocating call such as FPDFAPI_FlateEncode
  // can store its block here. Every shown use calls it on an empty block.
  FX_LPBYTE* Out() { return &m_p; }
  FX_LPBYTE Get() const { return m_p; }
  // Frees the block already held before taking the new one, so a block can be replaced without
  // leaking.
  void Reset(FX_LPBYTE p) {
    FX_Free(m_p);
    m_p = p;
  }

 private:
  FX_LPBYTE m_p = nullptr;
};

}  // namespace

// Where serialised text goes: the writer's file (offsets counted) or a text buffer (object
// stream text). Every append reports failure.
class CPDF_CreatorSink {
 public:
  // A sink that appends through CPDF_Creator::Out, so the creator's byte offset advances with
  // every append.
  explicit CPDF_CreatorSink(CPDF_Creator* pCreator) : m_pCreator(pCreator), m_pBuffer(nullptr) {}
  // A sink that appends to a memory buffer, used for object stream text. Offsets in it count from
  // the buffer's start, not from the file's.
  explicit CPDF_CreatorSink(CFX_BinaryBuffer* pBuffer) : m_pCreator(nullptr), m_pBuffer(pBuffer) {}

  // A zero-length append succeeds without touching the target, so callers can pass empty encoded
  // text.
  FX_BOOL Append(const void* data, FX_DWORD size) {
    if (size == 0)
      return TRUE;
    if (m_pCreator)
      return m_pCreator->Out(data, size);
    return m_pBuffer->AppendBlock(data, static_cast<FX_STRSIZE>(size));
  }
  FX_BOOL Append(const CFX_ByteStringView& text) { return Append(text.raw_str(), text.GetLength()); }
  FX_BOOL AppendDWord(FX_DWORD value) {
    FX_CHAR buf[32];
    return Append(buf, FX_IntToString(buf, static_cast<FX_INT32>(value), 0));
  }
  // Writes a reference with a leading space and generation 0, the only generation this writer
  // produces: objnum 12 becomes " 12 0 R".
  FX_BOOL AppendReference(FX_DWORD objnum) { return Append(" ") && AppendDWord(objnum) && Append(" 0 R"); }

 private:
  CPDF_Creator* m_pCreator;
  CFX_BinaryBuffer* m_pBuffer;
};

// The object stream being filled and the packed objects' cross-reference entries.
class CPDF_XRefStream : public CFX_Object {
 public:
  // A type 2 entry: the object is the index-th of object stream streamnum.
  FX_BOOL SetPacked(FX_DWORD objnum, FX_DWORD streamnum, FX_DWORD index) {
    // Adds three words for each object. GenerateXRefStream reads them back in steps of three.
    return m_Packed.Add(objnum) && m_Packed.Add(streamnum) && m_Packed.Add(index);
  }
  // Clears the objects gathered for the current object stream once EndObjectStream has written it.
  // m_Packed keeps growing across streams.
  void ResetObjectStream() {
    m_ObjNums.RemoveAll();
    m_TextOffsets.RemoveAll();
    m_Text.Clear();
  }

  // The numbers of the objects in the stream being filled, in order. An object's position here
  // becomes the index in its type 2 entry.
  CFX_DWordArray m_ObjNums;
  // Where each object's text begins in m_Text. This is the offset written after /First.
  CFX_DWordArray m_TextOffsets;
  CFX_ByteTextBuffer m_Text;
  // Triples (number, object stream, index), as many as objects packed: a file's numbers may run
  // far beyond the objects it holds.
  CFX_DWordArray m_Packed;
};

// ---------------------------------------------------------------------------------------------
// Offset table

CPDF_ObjectOffsets::~CPDF_ObjectOffsets() {
  RemoveAll();
}

// Frees every block and forgets the cached block index, which would otherwise point past the
// emptied array.
void CPDF_ObjectOffsets::RemoveAll() {
  for (int i = 0; i < m_Blocks.GetSize(); ++i)
    FX_Free(m_Blocks[i]);
  m_Blocks.RemoveAll();
  m_LastBlock = -1;
}

// Appends each number whose offset is above 0, in ascending order because blocks are kept sorted
// by their first number. Numbers that were planned but left free or never written are skipped.
void CPDF_ObjectOffsets::GetWritten(CFX_DWordArray& objnums, CFX_ArrayTemplate<FX_FILESIZE>& offsets) const {
  for (int i = 0; i < m_Blocks.GetSize(); ++i) {
    const Block* pBlock = static_cast<const Block*>(m_Blocks[i]);
    for (FX_DWORD k = 0; k < pBlock->count; ++k) {
      if (pBlock->offsets[k] > 0) {
        objnums.Add(pBlock->first + k);
        offsets.Add(pBlock->offsets[k]);
      }
    }
  }
}

// Binary search for the first block whose first number is above objnum, so only the block just
// before it can hold objnum. With blocks starting at 1 and 1025, objnum 1030 gives 2 and objnum 0
// gives 0.
int CPDF_ObjectOffsets::UpperBound(FX_DWORD objnum) const {
  int low = 0;
  int high = m_Blocks.GetSize();
  while (low < high) {
    int mid = low + (high - low) / 2;
    if (static_cast<const Block*>(m_Blocks[mid])->first <= objnum)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// Checks the block of the last hit first, since numbers are mostly set in order, then searches.
// Returns null for a number with no entry. objnum - first is unsigned, so a number below the
// block's first wraps to a large value and fails the count test.
FX_FILESIZE* CPDF_ObjectOffsets::Find(FX_DWORD objnum) {
  if (m_LastBlock >= 0) {
    Block* pBlock = static_cast<Block*>(m_Blocks[m_LastBlock]);
    if (objnum >= pBlock->first && objnum - pBlock->first < pBlock->count)
      return &pBlock->offsets[objnum - pBlock->first];
  }
  int index = UpperBound(objnum) - 1;
  if (index < 0)
    return nullptr;
  Block* pBlock = static_cast<Block*>(m_Blocks[index]);
  if (objnum - pBlock->first >= pBlock->count)
    return nullptr;
  // The block is cached only after a hit. AddRange clears the cache, because inserting a block
  // shifts the block indices.
  m_LastBlock = index;
  return &pBlock->offsets[objnum - pBlock->first];
}

// Makes entries for first through first + count - 1, skipping numbers that already have one, so
// planning the same number twice keeps a single entry.
FX_BOOL CPDF_ObjectOffsets::AddRange(FX_DWORD first, FX_DWORD count) {
  while (count) {
    if (HasEntry(first)) {
      ++first;
      --count;
      continue;
    }
    // The run without entries from first, ended by the next block or the block size.
    int index = UpperBound(first);
    // Example: with a block already starting at 1050, AddRange(1000, 100) makes a block for
    // 1000..1049, skips the numbers of the existing block, then makes a block for whatever
    // remains.
    FX_DWORD run = FX_MIN(count, kOffsetBlockSize);
    if (index < m_Blocks.GetSize()) {
      FX_DWORD next = static_cast<Block*>(m_Blocks[index])->first;
      run = FX_MIN(run, next - first);
    }
    // The Block type holds one offset inline, so run - 1 more are allocated. run is at least 1,
    // because first has no entry and any next block starts above it.
    Block* pBlock = static_cast<Block*>(FX_Alloc(sizeof(Block) + (run - 1) * sizeof(FX_FILESIZE)));
    if (!pBlock)
      return FALSE;
    pBlock->first = first;
    pBlock->count = run;
    // The offsets start at 0, which means not written, so GetWritten and the tables leave such
    // numbers out.
    FXSYS_memset(pBlock->offsets, 0, run * sizeof(FX_FILESIZE));
    if (!m_Blocks.InsertAt(index, pBlock)) {
      FX_Free(pBlock);
      return FALSE;
    }
    m_LastBlock = -1;
    first += run;
    count -= run;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Construction and the save

CPDF_Creator::CPDF_Creator(CPDF_Document* pDoc)
    : m_pDocument(pDoc),
      m_pParser(nullptr),
      m_pEncryptDict(nullptr),
      m_dwEncryptObjNum(0),
      m_pCryptoHandler(nullptr),
      m_bEncryptMetadata(FALSE),
      m_pMetadata(nullptr),
      m_pXRefStream(nullptr),
      m_ObjectStreamSize(200),
      m_dwLastObjNum(pDoc->GetLastObjNum()),
      m_pOutput(nullptr),
      m_pOutputFile(nullptr),
      m_Offset(0),
      m_iStage(-1),
      m_dwFlags(0),
      m_XrefStart(0),
      m_pIDArray(nullptr) {
  // A document without a parser has no source file, and the Source* helpers then answer as they
  // would for an empty source.
  m_pParser = static_cast<CPDF_Parser*>(pDoc->GetParser());
  if (m_pParser) {
    m_pEncryptDict = m_pParser->GetEncryptDict();
    m_pCryptoHandler = m_pParser->GetCryptoHandler();
  }
  // EncryptMetadata counts as true when the key is absent.
  if (m_pEncryptDict)
    m_bEncryptMetadata = m_pEncryptDict->GetBoolean("EncryptMetadata", TRUE);
}

// Drops the state of any unfinished save, deletes its temporary file and frees the security
// objects this creator made. The parser's own handler and dictionary are not freed here.
CPDF_Creator::~CPDF_Creator() {
  ReleaseSaveState();
  DiscardOutput();
  ReleaseOwnSecurity();
}

// Takes effect at the next save, in ApplySecurityChoice.
void CPDF_Creator::RemoveSecurity() {
  m_SecurityChoice = kNoSecurity;
}

void CPDF_Creator::SetStandardSecurity(FX_DWORD permissions, const CFX_ByteString& ownerPassword,
                                       const CFX_ByteString& userPassword, int cipher, int keyLength,
                                       FX_BOOL bEncryptMetadata) {
  // Only records the choice. The dictionary and handler are made at the next save, once the file
  // identifiers exist.
  m_SecurityChoice = kNewSecurity;
  m_NewPermissions = permissions;
  m_NewOwnerPassword = ownerPassword;
  m_NewUserPassword = userPassword;
  m_NewCipher = cipher;
  m_NewKeyLength = keyLength;
  m_bNewEncryptMetadata = bEncryptMetadata;
}

// Frees only what ApplySecurityChoice made for new security. m_pEncryptDict and m_pCryptoHandler
// may still point at these objects, so ApplySecurityChoice sets them again right after calling
// this.
void CPDF_Creator::ReleaseOwnSecurity() {
  delete m_pOwnCryptoHandler;
  m_pOwnCryptoHandler = nullptr;
  if (m_pOwnEncryptDict)
    m_pOwnEncryptDict->Release();
  m_pOwnEncryptDict = nullptr;
}

// Sets m_pEncryptDict, m_pCryptoHandler and m_bEncryptMetadata for the save. It uses the source's
// for kKeepSourceSecurity, none for kNoSecurity, and a new Standard dictionary and handler for
// kNewSecurity.
FX_BOOL CPDF_Creator::ApplySecurityChoice() {
  ReleaseOwnSecurity();
  CPDF_Dictionary* pSourceDict = m_pParser ? m_pParser->GetEncryptDict() : nullptr;
  m_pEncryptDict = pSourceDict;
  m_pCryptoHandler = m_pParser ? m_pParser->GetCryptoHandler() : nullptr;
  m_bEncryptMetadata = pSourceDict ? pSourceDict->GetBoolean("EncryptMetadata", TRUE) : FALSE;
  m_bSecurityChanged = FALSE;
  if (m_SecurityChoice == kKeepSourceSecurity)
    return TRUE;
  // Set when the copy's encryption differs from the source's. WriteOldObject then serialises every
  // object again instead of copying its stored bytes, which may be encrypted the source's way.
  m_bSecurityChanged = pSourceDict != nullptr || m_SecurityChoice == kNewSecurity;
  m_pEncryptDict = nullptr;
  m_pCryptoHandler = nullptr;
  m_bEncryptMetadata = FALSE;
  if (m_SecurityChoice == kNoSecurity)
    return TRUE;

  CPDF_Dictionary* pDict = CPDF_Dictionary::Create();
  if (!pDict)
    return FALSE;
  m_pOwnEncryptDict = pDict;
  pDict->SetAtName("Filter", "Standard");
  FX_BOOL bEncryptMetadata = TRUE;
  if (m_NewCipher == PDFCIPHER_AES) {
    // A key length of 32 bytes selects V 5, R 6 and 256-bit AESV3. Any other length gives V 4, R 4
    // and 128-bit AESV2.
    bool b256 = m_NewKeyLength == 32;
    pDict->SetAtInteger("V", b256 ? 5 : 4);
    pDict->SetAtInteger("R", b256 ? 6 : 4);
    pDict->SetAtInteger("Length", b256 ? 256 : 128);
    CPDF_Dictionary* pFilter = CPDF_Dictionary::Create();
    CPDF_Dictionary* pFilters = CPDF_Dictionary::Create();
    if (!pFilter || !pFilters) {
      if (pFilter)
        pFilter->Release();
      if (pFilters)
        pFilters->Release();
      return FALSE;
    }
    pFilter->SetAtName("Type", "CryptFilter");
    pFilter->SetAtName("CFM", b256 ? "AESV3" : "AESV2");
    pFilter->SetAtName("AuthEvent", "DocOpen");
    pFilter->SetAtInteger("Length", b256 ? 32 : 16);
    pFilters->SetAt("StdCF", pFilter);
    pDict->SetAt("CF", pFilters);
    pDict->SetAtName("StmF", "StdCF");
    pDict->SetAtName("StrF", "StdCF");
    // Only crypt-filter encryption can leave the metadata stream readable.
    bEncryptMetadata = m_bNewEncryptMetadata;
    if (!bEncryptMetadata)
      pDict->SetAtBoolean("EncryptMetadata", FALSE);
  } else {
    // Without AES the dictionary is V 2, R 3 at 128 bits, and metadata is always encrypted.
    pDict->SetAtInteger("V", 2);
    pDict->SetAtInteger("R", 3);
    pDict->SetAtInteger("Length", 128);
  }
  pDict->SetAtInteger("P", static_cast<int>(m_NewPermissions));

  // OnCreate fills in the password entries using m_pIDArray, so InitFileId must have run first, as
  // it does in Save.
  CPDF_StandardSecurityHandler handler;
  handler.OnCreate(pDict, m_pIDArray, m_NewUserPassword.raw_str(), m_NewUserPassword.GetLength(),
                   m_NewOwnerPassword.raw_str(), m_NewOwnerPassword.GetLength(), TRUE, 0);
  CPDF_CryptoHandler* pCrypto = new CPDF_CryptoHandler;
  if (!pCrypto)
    return FALSE;
  m_pOwnCryptoHandler = pCrypto;
  // On failure the handler and dictionary stay in the own-security members and are freed by the
  // next ReleaseOwnSecurity. m_pEncryptDict stays null.
  if (!pCrypto->Init(pDict, &handler))
    return FALSE;
  m_pEncryptDict = pDict;
  m_pCryptoHandler = pCrypto;
  m_bEncryptMetadata = bEncryptMetadata;
  return TRUE;
}

// Counts one object and asks the progress callback, if there is one. A false return makes
// WriteObjects stop with -1.
FX_BOOL CPDF_Creator::ReportObjectDone() {
  ++m_ObjectsDone;
  return !m_pProgress || m_pProgress(m_pProgressUser, m_ObjectsDone, m_ObjectsTotal);
}

// Frees what one save builds: the object stream state, the list of new numbers and the identifier
// array.
void CPDF_Creator::ReleaseSaveState() {
  delete m_pXRefStream;
  m_pXRefStream = nullptr;
  m_NewObjNumArray.RemoveAll();
  if (m_pIDArray)
    m_pIDArray->Release();
  m_pIDArray = nullptr;
}

void CPDF_Creator::CloseOutput() {
  // The buffer is dropped with the writer, so that no bytes of a failed save reach the next one.
  FX_Delete(m_pOutput);
  m_pOutput = nullptr;
  m_pOutputFile = nullptr;
}

// Also deletes the temporary file. Save clears the path only after the file has replaced the
// target, so this deletion never removes the finished file.
void CPDF_Creator::DiscardOutput() {
  CloseOutput();
  if (!m_TempPath.IsEmpty())
    FX_File_Delete(m_TempPath.AsView());
  m_TempPath.Empty();
}

// Both overloads differ only in how the path becomes a CFX_WideString. A null path fails.
FX_BOOL CPDF_Creator::Create(const wchar_t* path, FX_DWORD flags) {
  if (!path)
    return FALSE;
  return Save(CFX_WideString::FromWChar(path), flags);
}

FX_BOOL CPDF_Creator::Create(const FX_WCHAR* path, FX_DWORD flags) {
  if (!path)
    return FALSE;
  return Save(CFX_WideString(path), flags);
}

// Writes to a temporary file beside path and replaces path only after every stage succeeds and the
// file is flushed, so a failed save leaves the target as it was. With FPDFCREATE_PROGRESSIVE it
// returns TRUE once set up, at kStageStart, without writing any objects.
FX_BOOL CPDF_Creator::Save(const CFX_WideString& path, FX_DWORD flags) {
  // A save left unfinished by FPDFCREATE_PROGRESSIVE is dropped.
  ReleaseSaveState();
  DiscardOutput();
  if (path.IsEmpty())
    return FALSE;
  // m_TempPath receives the temporary file's name, which is later used to delete or move the file.
  m_pOutputFile = FX_CreateTempFileBeside(path.AsView(), m_TempPath);
  if (!m_pOutputFile)
    return FALSE;
  m_pOutput = FX_New<CFX_BufferedFileWriter>(32768);
  if (!m_pOutput) {
    m_pOutputFile->Release();
    DiscardOutput();
    return FALSE;
  }
  m_pOutput->AttachFile(m_pOutputFile, TRUE);
  m_TargetPath = path;

  m_dwFlags = flags;
  // A damaged cross-reference must show (and be rebuilt) before anything is planned from it.
  if (m_pParser)
    m_pParser->VerifyObjectHeaders();
  // Every per-save value is reset, because one creator may save more than once.
  m_iStage = kStageStart;
  m_Offset = 0;
  m_XrefStart = 0;
  m_dwEncryptObjNum = 0;
  // Read again because the document may have gained objects. New numbers for object streams, the
  // cross-reference stream and a direct encryption dictionary are taken above this one.
  m_dwLastObjNum = m_pDocument->GetLastObjNum();
  m_ObjectOffsets.RemoveAll();
  // InitFileId runs first: the short-circuit order makes the identifiers exist before a new
  // security handler is created from them.
  if (!InitFileId() || !ApplySecurityChoice()) {
    m_iStage = -1;
    ReleaseSaveState();
    DiscardOutput();
    return FALSE;
  }
  if (m_dwFlags & FPDFCREATE_PROGRESSIVE)
    return TRUE;

  // Each writer returns the next stage or -1, so the loop ends on the first failure or at
  // kStageDone.
  while (m_iStage >= 0 && m_iStage < kStageDone) {
    if (m_iStage < kStageObjects)
      m_iStage = WriteHeader();
    else if (m_iStage < kStageCrossReference)
      m_iStage = WriteObjects();
    else if (m_iStage < kStageTrailer)
      m_iStage = WriteCrossReference();
    else
      m_iStage = WriteTrailer();
  }
  FX_BOOL bDone = m_iStage == kStageDone;
  m_iStage = -1;
  ReleaseSaveState();
  m_ObjectOffsets.RemoveAll();
  if (bDone) {
    // On the disk before it replaces the target, and closed first: Windows renames no open file.
    bDone = m_pOutputFile->Flush();
    CloseOutput();
    bDone = bDone && FX_File_Replace(m_TempPath.AsView(), m_TargetPath.AsView());
    if (bDone)
      m_TempPath.Empty();
  }
  DiscardOutput();
  return bDone;
}

// ---------------------------------------------------------------------------------------------
// What the writer reads of the parser

FX_BYTE CPDF_Creator::SourceType(FX_DWORD objnum) const {
  // The type the parser gives a number, where 0 means no object. Without a parser the result is
  // also 0.
  return m_pParser ? m_pParser->GetObjectType(objnum) : 0;
}

FX_DWORD CPDF_Creator::SourceXRefSize() const {
  return m_pParser ? m_pParser->GetXRefSize() : 0;
}

// When this is true, WriteOldObject serialises every source object instead of copying its stored
// bytes.
FX_BOOL CPDF_Creator::SourceHasNonZeroGen() const {
  return m_pParser && m_pParser->IsVersionUpdated();
}

// Numbers past the source's table, such as those of new objects, count as generation 0.
FX_BOOL CPDF_Creator::SourceGenIsZero(FX_DWORD objnum) const {
  return !m_pParser || objnum >= m_pParser->GetXRefSize() || m_pParser->GetObjectGenNum(objnum) == 0;
}

// Without a parser the version is 17, which WriteHeader writes as 1.7.
int CPDF_Creator::SourceVersion() const {
  return m_pParser ? m_pParser->GetFileVersion() : 17;
}

CPDF_Dictionary* CPDF_Creator::SourceTrailer() const {
  return m_pParser ? m_pParser->GetTrailer() : nullptr;
}

// Returns a block from the parser that the caller frees (WriteOldObject holds it in a CoreBlock).
// Returns null with size 0 when the bytes cannot be read.
FX_LPBYTE CPDF_Creator::SourceObjectBytes(FX_DWORD objnum, FX_DWORD& size) const {
  FX_LPBYTE pBuffer = nullptr;
  size = 0;
  if (!m_pParser || !m_pParser->GetIndirectBinary(objnum, pBuffer, size) || !pBuffer) {
    size = 0;
    return nullptr;
  }
  return pBuffer;
}

// ---------------------------------------------------------------------------------------------
// Output

FX_BOOL CPDF_Creator::Out(const void* data, FX_DWORD size) {
  // Refuses any block that would take the offset past FX_MAX_BLOCK_SIZE. m_Offset advances only on
  // success, so it stays equal to the bytes written, and these become the objects' offsets.
  if (size == 0)
    return TRUE;
  if (size > static_cast<FX_DWORD>(FX_MAX_BLOCK_SIZE - m_Offset))
    return FALSE;
  if (m_pOutput->AppendBlock(data, size) < 0)
    return FALSE;
  m_Offset += static_cast<FX_FILESIZE>(size);
  return TRUE;
}

// Writes the number in decimal with no padding.
FX_BOOL CPDF_Creator::OutDWord(FX_DWORD value) {
  FX_CHAR buf[32];
  return Out(buf, FX_IntToString(buf, static_cast<FX_INT32>(value), 0));
}

// Headers written here always carry generation 0.
FX_BOOL CPDF_Creator::OutObjHeader(FX_DWORD objnum) {
  return OutDWord(objnum) && Out(" 0 obj\r\n");
}

// Only numbers planned through AddRange have an entry. The assert catches a number set without
// one; in a release build the call then does nothing.
void CPDF_Creator::SetOffset(FX_DWORD objnum, FX_FILESIZE offset) {
  FX_FILESIZE* pEntry = m_ObjectOffsets.Find(objnum);
  FXSYS_assert(pEntry);
  if (pEntry)
    *pEntry = offset;
}

// ---------------------------------------------------------------------------------------------
// File identifiers

CPDF_Object* CPDF_Creator::NewFileId() {
  // Counts saves across all creators, so two saves from one creator with the same last number
  // still get different seeds.
  static FX_DWORD s_Saves = 0;
  FX_DWORD words[4];
  FX_DWORD seeds[2] = {static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(this)) ^ (++s_Saves * 2654435761u),
                       m_dwLastObjNum};
  // Two generators, one per seed, each give two words. The four words are laid out low byte first
  // as the 16-byte identifier.
  for (int i = 0; i < 2; ++i) {
    void* random = FX_Random_Create(seeds[i]);
    if (!random)
      return nullptr;
    words[i * 2] = FX_Random_Next(random);
    words[i * 2 + 1] = FX_Random_Next(random);
    FX_Random_Destroy(random);
  }
  FX_BYTE bytes[16];
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 4; ++b)
      bytes[i * 4 + b] = static_cast<FX_BYTE>(words[i] >> (8 * b));
  }
  return new CPDF_String(CFX_ByteString(bytes, 16), TRUE);
}

// Builds the two-entry ID array. The first entry is kept from the source, so the file's identity
// carries over. The second entry is new whenever there is a source identifier or encryption;
// otherwise both entries hold the same new value.
FX_BOOL CPDF_Creator::InitFileId() {
  m_pIDArray = CPDF_Array::Create();
  if (!m_pIDArray)
    return FALSE;
  CPDF_Array* pSourceID = nullptr;
  if (m_pParser)
    pSourceID = m_pParser->GetIDArray();
  CPDF_Object* pFirst = nullptr;
  if (pSourceID && pSourceID->GetElementValue(0)) {
    pFirst = pSourceID->GetElementValue(0)->Clone();
  } else if (m_pEncryptDict) {
    // The file key of an encrypted source was made with its first identifier, which it lacks:
    // an empty one keeps that key, so the source's passwords open the copy.
    pFirst = new CPDF_String(CFX_ByteString(), TRUE);
  } else {
    pFirst = NewFileId();
  }
  if (!pFirst)
    return FALSE;
  m_pIDArray->Add(pFirst);
  // Example: a document with no source and no encryption gets two copies of one random 16-byte
  // string.
  CPDF_Object* pSecond = (pSourceID || m_pEncryptDict) ? NewFileId() : pFirst->Clone();
  if (!pSecond)
    return FALSE;
  m_pIDArray->Add(pSecond);
  return m_pIDArray->GetCount() == 2;
}

// ---------------------------------------------------------------------------------------------
// Header and planning

int CPDF_Creator::WriteHeader() {
  CPDF_Dictionary* pRoot = m_pDocument->GetRoot();
  // Kept so that WriteIndirectObject and WriteStream can recognise the metadata stream and write
  // it unencrypted or uncompressed.
  m_pMetadata = pRoot ? pRoot->GetElementValue("Metadata") : nullptr;
  // The object stream state exists only in FPDFCREATE_OBJECTSTREAM mode, and only that mode's
  // paths, AddToObjectStream and GenerateXRefStream, use it.
  if (m_dwFlags & FPDFCREATE_OBJECTSTREAM) {
    m_pXRefStream = new CPDF_XRefStream;
    if (!m_pXRefStream)
      return -1;
  }
  // "%PDF-" and the source's version (its two digits, 17 for 1.7), then a comment of high bytes
  // that marks the file as binary.
  int version = SourceVersion();
  // A version outside 10..99 would not fit in two digits and falls back to 17. A version of 14 is
  // written as %PDF-1.4.
  if (version < 10 || version > 99)
    version = 17;
  FX_CHAR text[8] = {'%', 'P', 'D', 'F', '-', static_cast<FX_CHAR>('0' + version / 10), '.',
                     static_cast<FX_CHAR>('0' + version % 10)};
  static const FX_BYTE kBinaryMark[9] = {0x0D, 0x0A, 0x25, 0xA1, 0xB3, 0xC5, 0xD7, 0x0D, 0x0A};
  if (!Out(text, 8) || !Out(kBinaryMark, 9))
    return -1;
  // Planning happens after the header: every number must have an offset entry before WriteObjects
  // sets it.
  if (!PlanOldObjects() || !PlanNewObjects())
    return -1;
  return kStageObjects;
}

FX_BOOL CPDF_Creator::PlanOldObjects() {
  // Runs of the numbers the source holds (a walk that skips what it does not).
  FX_DWORD first = 0;
  FX_DWORD count = 0;
  for (FX_DWORD objnum = NextSourceObject(0); objnum; objnum = NextSourceObject(objnum)) {
    // Example: source numbers 1, 2, 3 and 7 give AddRange(1, 3) and then AddRange(7, 1).
    if (count && objnum == first + count) {
      ++count;
      continue;
    }
    if (count && !m_ObjectOffsets.AddRange(first, count))
      return FALSE;
    first = objnum;
    count = 1;
  }
  return !count || m_ObjectOffsets.AddRange(first, count);
}

// Returns the next number after objnum that the parser lists, skipping numbers typed 255. Returns
// 0 at the end or when there is no parser.
FX_DWORD CPDF_Creator::NextSourceObject(FX_DWORD objnum) {
  if (!m_pParser)
    return 0;
  do {
    objnum = m_pParser->GetNextObjNum(objnum);
  } while (objnum && SourceType(objnum) == 255);
  return objnum;
}

// Collects the numbers the document holds that the source does not (type 0 or past its table) and
// that are not deleted, then plans entries for them.
FX_BOOL CPDF_Creator::PlanNewObjects() {
  FX_DWORD xrefSize = SourceXRefSize();
  FX_POSITION pos = m_pDocument->GetStartPosition();
  while (pos) {
    FX_DWORD objnum;
    CPDF_Object* pObj;
    m_pDocument->GetNextAssoc(pos, objnum, pObj);
    if (!pObj || pObj->GetObjNum() == PDFOBJ_DELETED_OBJNUM)
      continue;
    if (objnum < xrefSize && SourceType(objnum) != 0)
      continue;
    if (!m_NewObjNumArray.Add(objnum))
      return FALSE;
  }
  // The table is walked in hash order; sorting once keeps many new objects cheap.
  std::sort(m_NewObjNumArray.GetData(), m_NewObjNumArray.GetData() + m_NewObjNumArray.GetSize());
  int count = m_NewObjNumArray.GetSize();
  int i = 0;
  // Each run of consecutive numbers without an entry becomes one AddRange call: new numbers 10, 11
  // and 13 give AddRange(10, 2) and AddRange(13, 1).
  while (i < count) {
    FX_DWORD first = m_NewObjNumArray[i];
    if (m_ObjectOffsets.HasEntry(first)) {
      ++i;
      continue;
    }
    FX_DWORD run = 1;
    while (i + static_cast<int>(run) < count && m_NewObjNumArray[i + run] == first + run &&
           !m_ObjectOffsets.HasEntry(first + run))
      ++run;
    if (!m_ObjectOffsets.AddRange(first, run))
      return FALSE;
    i += static_cast<int>(run);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Objects

int CPDF_Creator::WriteObjects() {
  // The total counts source objects plus new ones for the progress callback. Numbers that end up
  // skipped still count toward the total.
  m_ObjectsDone = 0;
  m_ObjectsTotal = static_cast<FX_DWORD>(m_NewObjNumArray.GetSize());
  for (FX_DWORD objnum = NextSourceObject(0); objnum; objnum = NextSourceObject(objnum))
    ++m_ObjectsTotal;
  // Source objects are written first in number order, then new ones, then a direct encryption
  // dictionary, which takes a number above all the others.
  for (FX_DWORD objnum = NextSourceObject(0); objnum; objnum = NextSourceObject(objnum)) {
    if (WriteOldObject(objnum) < 0 || !ReportObjectDone())
      return -1;
  }
  if (WriteNewObjects() < 0 || WriteEncryptDict() < 0)
    return -1;
  return kStageCrossReference;
}

// Returns 1 when bytes were written, 0 when the number is left free or nothing was written, and -1
// on failure.
int CPDF_Creator::WriteOldObject(FX_DWORD objnum) {
  FX_BYTE type = SourceType(objnum);
  if (type == 0 || type == 255)
    return 0;
  CPDF_Dictionary* pSourceEncrypt = m_pParser ? m_pParser->GetEncryptDict() : nullptr;
  if (m_bSecurityChanged && pSourceEncrypt && pSourceEncrypt->GetObjNum() == objnum) {
    // The source's encryption no longer applies to anything in the copy.
    SetOffset(objnum, 0);
    return 0;
  }
  // The offset is set before writing so the entry points at the object's header. It is set back to
  // 0 wherever the object ends up not written.
  SetOffset(objnum, m_Offset);
  bool bLoaded = m_pDocument->IsObjectLoaded(objnum);
  // Objects that were loaded may have changed; generation numbers other than 0 are rewritten as 0,
  // so every reference must be rewritten too; an object of a source object stream has no encryption
  // of its own, which a top-level copy would need.
  bool bSerialise = bLoaded || SourceHasNonZeroGen() || m_bSecurityChanged ||
                    (type == 2 && m_pEncryptDict && !(m_dwFlags & FPDFCREATE_OBJECTSTREAM));
  // An unchanged object is copied as stored. Its bytes keep any source encryption, which still
  // holds because the security did not change.
  if (!bSerialise) {
    FX_DWORD size = 0;
    CoreBlock bytes;
    bytes.Reset(SourceObjectBytes(objnum, size));
    if (bytes.Get()) {
      // Bytes of an object held in a source object stream have no header, so they are wrapped in
      // one or packed again. A top-level object's bytes carry their own header and end, and only a
      // line end follows them.
      if (type == 2) {
        if (m_dwFlags & FPDFCREATE_OBJECTSTREAM)
          return AddToObjectStream(objnum, nullptr, bytes.Get(), size);
        if (!OutDWord(objnum) || !Out(" 0 obj ") || !Out(bytes.Get(), size) || !Out("\r\nendobj\r\n"))
          return -1;
        return 1;
      }
      if (!Out(bytes.Get(), size) || !Out("\r\n"))
        return -1;
      return 1;
    }
    // No clean copy of the stored bytes (the parser reads the object only by repairing it, or it
    // is old cross-reference data): the object is written as it reads.
  }
  CPDF_Object* pObj = m_pDocument->GetIndirectObject(objnum);
  if (!pObj) {
    // Nothing readable under this number: it is written as free, as a reader would see it.
    SetOffset(objnum, 0);
    return 0;
  }
  int result = WriteIndirectObject(objnum, pObj);
  // An object that was loaded only to be written is released again, so a save does not keep the
  // whole file in memory.
  if (!bLoaded)
    m_pDocument->ReleaseIndirectObject(objnum);
  return result;
}

// Numbers that no longer resolve are skipped. Their entry stays at 0, so no table lists them.
int CPDF_Creator::WriteNewObjects() {
  for (int i = 0; i < m_NewObjNumArray.GetSize(); ++i) {
    FX_DWORD objnum = m_NewObjNumArray[i];
    CPDF_Object* pObj = m_pDocument->GetIndirectObject(objnum);
    if (!pObj)
      continue;
    SetOffset(objnum, m_Offset);
    if (WriteIndirectObject(objnum, pObj) < 0 || !ReportObjectDone())
      return -1;
  }
  return 0;
}

// Only a dictionary without a number of its own, such as the one ApplySecurityChoice makes, is
// written here. A numbered one is written along with the other objects.
int CPDF_Creator::WriteEncryptDict() {
  if (!m_pEncryptDict || m_pEncryptDict->GetObjNum() != 0)
    return 0;
  // An encryption dictionary held directly in the trailer becomes an object of its own.
  m_dwEncryptObjNum = ++m_dwLastObjNum;
  if (!m_ObjectOffsets.AddRange(m_dwEncryptObjNum, 1))
    return -1;
  SetOffset(m_dwEncryptObjNum, m_Offset);
  CPDF_CreatorSink sink(this);
  // FALSE keeps the dictionary's strings unencrypted.
  if (!OutObjHeader(m_dwEncryptObjNum) || !WriteDirectObject(sink, m_dwEncryptObjNum, m_pEncryptDict, FALSE, 0) ||
      !Out("\r\nendobj\r\n"))
    return -1;
  return 1;
}

// Decides which objects may go into an object stream: generation 0, and neither numbers nor
// streams. The root, encryption, signature and page dictionaries stay top-level.
FX_BOOL CPDF_Creator::IsObjectStreamCandidate(FX_DWORD objnum, CPDF_Object* pObj) {
  if (!(m_dwFlags & FPDFCREATE_OBJECTSTREAM))
    return FALSE;
  if (!SourceGenIsZero(objnum))
    return FALSE;
  if (pObj->IsNumber() || pObj->IsStream())
    return FALSE;
  if (pObj->IsDictionary()) {
    CPDF_Dictionary* pDict = pObj->GetDict();
    if (pDict == m_pDocument->GetRoot() || pDict == m_pEncryptDict || IsSignatureDict(pDict) ||
        pDict->GetString("Type") == "Page")
      return FALSE;
  }
  return TRUE;
}

// With object streams, an eligible object is only added to the stream text here. The caller has
// already set its offset entry, and GenerateXRefStream later replaces that entry with the type 2
// entry.
int CPDF_Creator::WriteIndirectObject(FX_DWORD objnum, CPDF_Object* pObj) {
  if (IsObjectStreamCandidate(objnum, pObj))
    return AddToObjectStream(objnum, pObj, nullptr, 0);
  if (IsXRefStream(pObj)) {
    // The source's cross-reference data is replaced by this file's own.
    SetOffset(objnum, 0);
    return 0;
  }
  CPDF_CreatorSink sink(this);
  if (!OutObjHeader(objnum))
    return -1;
  if (pObj->IsStream()) {
    CPDF_CryptoHandler* pCrypto = m_pCryptoHandler;
    // The metadata stream is left unencrypted when the chosen security keeps metadata readable.
    if (pObj == m_pMetadata && !m_bEncryptMetadata)
      pCrypto = nullptr;
    if (!WriteStream(sink, static_cast<CPDF_Stream*>(pObj), objnum, pCrypto))
      return -1;
  } else if (!WriteDirectObject(sink, objnum, pObj, TRUE, 0)) {
    return -1;
  }
  return Out("\r\nendobj\r\n") ? 1 : -1;
}

// Encrypts a non-empty string with the object's number and generation 0, then encodes it as
// literal or hex text. An empty string is written unencrypted.
FX_BOOL CPDF_Creator::WriteString(CPDF_CreatorSink& sink, FX_DWORD objnum, const CFX_ByteString& str, FX_BOOL bHex,
                                  CPDF_CryptoHandler* pCrypto) {
  if (!pCrypto || str.IsEmpty())
    return sink.Append(PDF_EncodeString(str, bHex).AsView());
  FX_DWORD srcSize = static_cast<FX_DWORD>(str.GetLength());
  FX_DWORD size = pCrypto->EncryptedSize(objnum, 0, str.raw_str(), srcSize);
  CoreBlock buffer;
  // At least one byte is allocated, so a zero EncryptedSize still gets a buffer.
  buffer.Reset(static_cast<FX_LPBYTE>(FX_Alloc(size ? size : 1)));
  if (!buffer.Get())
    return FALSE;
  pCrypto->EncryptBuffer(objnum, 0, str.raw_str(), srcSize, buffer.Get(), size);
  return sink.Append(PDF_EncodeString(CFX_ByteString(buffer.Get(), static_cast<FX_STRSIZE>(size)), bHex).AsView());
}

// Writes a value inline, after a leading space or delimiter. Any element or value that is an
// indirect object is written as a reference, so the recursion covers only direct values. A null
// pointer, or depth past kMaxDepth, writes null.
FX_BOOL CPDF_Creator::WriteDirectObject(CPDF_CreatorSink& sink, FX_DWORD objnum, const CPDF_Object* pObj,
                                        FX_BOOL bEncrypt, int depth) {
  if (!pObj || depth > kMaxDepth)
    return sink.Append(" null");
  switch (pObj->GetType()) {
    case PDFOBJ_NULL:
      return sink.Append(" null");
    case PDFOBJ_BOOLEAN:
    case PDFOBJ_NUMBER:
      return sink.Append(" ") && sink.Append(PDF_NumberText(pObj).AsView());
    case PDFOBJ_STRING: {
      const CPDF_String* pString = static_cast<const CPDF_String*>(pObj);
      return WriteString(sink, objnum, pString->GetString(), pString->IsHex(),
                         bEncrypt && m_pCryptoHandler && m_pCryptoHandler->EncryptsStrings() ? m_pCryptoHandler : nullptr);
    }
    case PDFOBJ_NAME:
      return sink.Append("/") && sink.Append(PDF_NameEncode(static_cast<const CPDF_Name*>(pObj)->GetString()).AsView());
    case PDFOBJ_REFERENCE:
      return sink.AppendReference(static_cast<const CPDF_Reference*>(pObj)->GetRefObjNum());
    case PDFOBJ_ARRAY: {
      const CPDF_Array* pArray = static_cast<const CPDF_Array*>(pObj);
      if (!sink.Append("["))
        return FALSE;
      for (int i = 0; i < pArray->GetCount(); ++i) {
        const CPDF_Object* pElement = pArray->GetElement(i);
        FX_BOOL ok = (pElement && pElement->GetObjNum()) ? sink.AppendReference(pElement->GetObjNum())
                                                         : WriteDirectObject(sink, objnum, pElement, bEncrypt, depth + 1);
        if (!ok)
          return FALSE;
      }
      return sink.Append("]");
    }
    case PDFOBJ_DICTIONARY: {
      const CPDF_Dictionary* pDict = static_cast<const CPDF_Dictionary*>(pObj);
      // The encryption dictionary holds the keys that decryption needs: never encrypted.
      if (pDict == m_pEncryptDict)
        bEncrypt = FALSE;
      // A signature's Contents holds the signature bytes and is written without encryption. The
      // signature's other strings are still encrypted.
      bool bSignature = bEncrypt && IsSignatureDict(pDict);
      if (!sink.Append("<<"))
        return FALSE;
      FX_POSITION pos = pDict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        const CPDF_Object* pValue = pDict->GetNextElement(pos, key);
        if (!sink.Append("/") || !sink.Append(PDF_NameEncode(key).AsView()))
          return FALSE;
        FX_BOOL ok;
        if (pValue && pValue->GetObjNum())
          ok = sink.AppendReference(pValue->GetObjNum());
        else
          ok = WriteDirectObject(sink, objnum, pValue, bEncrypt && !(bSignature && key == "Contents"), depth + 1);
        if (!ok)
          return FALSE;
      }
      return sink.Append(">>");
    }
    case PDFOBJ_STREAM:
      return WriteStream(sink, static_cast<const CPDF_Stream*>(pObj), objnum, bEncrypt ? m_pCryptoHandler : nullptr);
    // Types not listed write nothing and do not fail.
    default:
      return TRUE;
  }
}

// Writes the dictionary, then the data between stream and endstream. The source dictionary is
// never changed: every edit to Filter, DecodeParms or Length goes to a clone, which copyGuard
// releases on every return.
FX_BOOL CPDF_Creator::WriteStream(CPDF_CreatorSink& sink, const CPDF_Stream* pStream, FX_DWORD objnum,
                                  CPDF_CryptoHandler* pCrypto) {
  CPDF_Dictionary* pDict = pStream->GetDict();
  CPDF_Dictionary* pCopy = nullptr;
  struct DictCopy {
    CPDF_Dictionary*& ref;
    ~DictCopy() {
      if (ref)
        ref->Release();
    }
  } copyGuard{pCopy};
  auto CopyDict = [&]() -> CPDF_Dictionary* {
    if (!pCopy)
      pCopy = pDict ? static_cast<CPDF_Dictionary*>(pDict->Clone()) : CPDF_Dictionary::Create();
    return pCopy;
  };
  bool bHasFilter = pDict && pDict->KeyExist("Filter");

  CPDF_StreamAccessor acc;
  CoreBlock owned;
  FX_LPCBYTE data = nullptr;
  FX_DWORD size = 0;
  // The metadata stream is decoded only when it has a filter. If decoding fails, the else branch
  // writes it as the other streams are written.
  if (pStream == m_pMetadata && bHasFilter && acc.LoadAllData(pStream, FALSE)) {
    // The metadata stream goes out plain and uncompressed, so that tools read it as it stands.
    data = acc.GetData();
    size = acc.GetSize();
    if (!CopyDict())
      return FALSE;
    pCopy->RemoveAt("Filter");
    pCopy->RemoveAt("DecodeParms");
  } else {
    // Other streams are read with TRUE, and only those without a filter are compressed below.
    if (!acc.LoadAllData(pStream, TRUE))
      return FALSE;
    data = acc.GetData();
    size = acc.GetSize();
    if (!bHasFilter && pStream != m_pMetadata) {
      FX_DWORD encodedSize = 0;
      if (!FPDFAPI_FlateEncode(data, size, *owned.Out(), encodedSize))
        return FALSE;
      // Compressed data must pay for its filter entry: a few bytes of content stay as they are.
      const FX_DWORD kFilterEntrySize = sizeof("/Filter/FlateDecode") - 1;
      // Example: 100 bytes that compress to 85 stay plain, because 85 + 19 is not below 100. If
      // they compress to 70 they are written compressed.
      if (static_cast<uint64_t>(encodedSize) + kFilterEntrySize < size) {
        data = owned.Get();
        size = encodedSize;
        if (!CopyDict())
          return FALSE;
        pCopy->SetAtName("Filter", "FlateDecode");
        pCopy->RemoveAt("DecodeParms");
      }
    }
  }
  CoreBlock encrypted;
  // Encryption comes after compression and uses the stream's own number. A reported size smaller
  // than the input fails.
  if (pCrypto && size) {
    FX_DWORD room = pCrypto->EncryptedSize(objnum, 0, data, size);
    if (room < size)
      return FALSE;
    encrypted.Reset(static_cast<FX_LPBYTE>(FX_Alloc(room)));
    if (!encrypted.Get())
      return FALSE;
    pCrypto->EncryptBuffer(objnum, 0, data, size, encrypted.Get(), room);
    data = encrypted.Get();
    size = room;
  }
  CPDF_Dictionary* pOutDict = pCopy ? pCopy : pDict;
  // Length is rewritten whenever it differs from the bytes written or is absent, as it will after
  // compression, decoding or encryption.
  if (!pOutDict || pOutDict->GetInteger("Length") != static_cast<int>(size) ||
      !pOutDict->GetElementValue("Length")) {
    if (!CopyDict())
      return FALSE;
    pCopy->SetAtInteger("Length", static_cast<int>(size));
    pOutDict = pCopy;
  }
  // The dictionary goes through WriteDirectObject with encryption on, so its strings are encrypted
  // with the stream's number.
  return WriteDirectObject(sink, objnum, pOutDict, TRUE, 0) && sink.Append("stream\r\n") && sink.Append(data, size) &&
         sink.Append("\r\nendstream");
}

// ---------------------------------------------------------------------------------------------
// Object streams and the cross-reference stream

int CPDF_Creator::AddToObjectStream(FX_DWORD objnum, const CPDF_Object* pObj, FX_LPCBYTE pText, FX_DWORD size) {
  // Returns 1 after adding the object, or EndObjectStream's result when the addition fills the
  // stream.
  CPDF_XRefStream* xs = m_pXRefStream;
  if (!xs->m_ObjNums.Add(objnum) || !xs->m_TextOffsets.Add(static_cast<FX_DWORD>(xs->m_Text.GetSize())))
    return -1;
  CPDF_CreatorSink sink(&xs->m_Text);
  // Objects inside an object stream are encrypted with the stream, not one by one.
  FX_BOOL ok = pObj ? WriteDirectObject(sink, objnum, pObj, FALSE, 0) : sink.Append(pText, size);
  // A separator, so that a number copied as stored does not run into the next object.
  if (!ok || !sink.Append("\r\n"))
    return -1;
  // A stream closes at m_ObjectStreamSize objects or at kObjectStreamTextLimit bytes of text,
  // whichever comes first. WriteCrossReference closes the last partial stream.
  if (static_cast<FX_DWORD>(xs->m_ObjNums.GetSize()) >= m_ObjectStreamSize ||
      static_cast<FX_DWORD>(xs->m_Text.GetSize()) >= kObjectStreamTextLimit)
    return EndObjectStream();
  return 1;
}

// Writes the gathered objects as one object stream: pairs of number and text offset, then the
// text, compressed and then encrypted with the stream's own new number. Example: objects 5 at 0
// and 8 at 40 give the prefix "5 0 8 40 " and /First 9. Returns 0 when nothing has been gathered.
int CPDF_Creator::EndObjectStream() {
  CPDF_XRefStream* xs = m_pXRefStream;
  int count = xs->m_ObjNums.GetSize();
  if (count == 0)
    return 0;
  FX_DWORD streamnum = ++m_dwLastObjNum;
  CFX_ByteTextBuffer data;
  CPDF_CreatorSink prefix(&data);
  for (int i = 0; i < count; ++i) {
    if (!prefix.AppendDWord(xs->m_ObjNums[i]) || !prefix.Append(" ") || !prefix.AppendDWord(xs->m_TextOffsets[i]) ||
        !prefix.Append(" "))
      return -1;
  }
  FX_DWORD first = static_cast<FX_DWORD>(data.GetSize());
  if (!data.AppendBuffer(xs->m_Text))
    return -1;
  CoreBlock compressed;
  FX_DWORD size = 0;
  if (!FPDFAPI_FlateEncode(data.GetBuffer(), static_cast<FX_DWORD>(data.GetSize()), *compressed.Out(), size))
    return -1;
  FX_LPCBYTE pOut = compressed.Get();
  CoreBlock encrypted;
  if (m_pCryptoHandler && size) {
    FX_DWORD room = m_pCryptoHandler->EncryptedSize(streamnum, 0, pOut, size);
    if (room < size)
      return -1;
    encrypted.Reset(static_cast<FX_LPBYTE>(FX_Alloc(room)));
    if (!encrypted.Get())
      return -1;
    m_pCryptoHandler->EncryptBuffer(streamnum, 0, pOut, size, encrypted.Get(), room);
    pOut = encrypted.Get();
    size = room;
  }
  // The stream's number is new, so it gets an entry here before its offset is set.
  if (!m_ObjectOffsets.AddRange(streamnum, 1))
    return -1;
  SetOffset(streamnum, m_Offset);
  if (!OutObjHeader(streamnum) || !Out("<</Type /ObjStm /N ") || !OutDWord(static_cast<FX_DWORD>(count)) ||
      !Out("/First ") || !OutDWord(first) || !Out("/Length ") || !OutDWord(size) ||
      !Out("/Filter /FlateDecode>>stream\r\n") || !Out(pOut, size) || !Out("\r\nendstream\r\nendobj\r\n"))
    return -1;
  // Type 2 entries are recorded only once the stream is written, each with the object's position
  // as its index.
  for (int i = 0; i < count; ++i) {
    if (!xs->SetPacked(xs->m_ObjNums[i], streamnum, static_cast<FX_DWORD>(i)))
      return -1;
  }
  xs->ResetObjectStream();
  return 1;
}

// Writes the cross-reference stream as an object of its own: 7-byte entries laid out as /W [1 4 2]
// states, Flate compressed with predictor 12 over 7 columns, as /DecodeParms states.
int CPDF_Creator::GenerateXRefStream() {
  FX_FILESIZE offset = m_Offset;
  // This number is the highest taken, so /Size is xrefnum + 1.
  FX_DWORD xrefnum = ++m_dwLastObjNum;
  // Entries only for the numbers written, in runs that "Index" lists: what the stream holds
  // follows the objects written, not the highest number among them.
  struct Entry {
    FX_DWORD objnum;
    FX_BYTE bytes[kXRefEntrySize];
  };
  std::vector<Entry> entries;
  {
    CFX_DWordArray objnums;
    CFX_ArrayTemplate<FX_FILESIZE> offsets;
    m_ObjectOffsets.GetWritten(objnums, offsets);
    const CFX_DWordArray& packed = m_pXRefStream->m_Packed;
    entries.reserve(static_cast<size_t>(objnums.GetSize()) + packed.GetSize() / 3 + 2);
    // Object 0 is the head of the free list: type 0, next free 0, generation 65535.
    entries.push_back(Entry{0, {0, 0, 0, 0, 0, 0xFF, 0xFF}});
    // A packed object's entry comes first, and stays: its number's offset is not its own.
    for (int i = 0; i + 2 < packed.GetSize(); i += 3) {
      Entry e{packed[i], {2}};
      PutBigEndian(e.bytes + 1, packed[i + 1], 4);
      PutBigEndian(e.bytes + 5, packed[i + 2], 2);
      entries.push_back(e);
    }
    for (int i = 0; i < objnums.GetSize(); ++i) {
      Entry e{objnums[i], {1}};
      PutBigEndian(e.bytes + 1, static_cast<FX_DWORD>(offsets[i]), 4);
      entries.push_back(e);
    }
    Entry self{xrefnum, {1}};
    PutBigEndian(self.bytes + 1, static_cast<FX_DWORD>(offset), 4);
    entries.push_back(self);
  }
  // The sort is stable, so for a number that is packed and also has an offset, the packed entry
  // stays first. The loop below keeps that entry and drops the offset one.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.objnum < b.objnum; });
  // Keeps entries.size() * 7 within one allocation block.
  if (entries.size() >= FX_MAX_BLOCK_SIZE / kXRefEntrySize)
    return -1;
  CoreBlock data;
  data.Reset(static_cast<FX_LPBYTE>(FX_Alloc(entries.size() * kXRefEntrySize)));
  if (!data.Get())
    return -1;
  CFX_ByteTextBuffer index;
  FX_DWORD runStart = 0;
  FX_DWORD runCount = 0;
  size_t used = 0;
  // Consecutive numbers share an /Index run: numbers 0, 1, 2 and 5 give "0 3 5 1" and four
  // entries.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i].objnum == entries[i - 1].objnum)
      continue;
    if (runCount && entries[i].objnum != runStart + runCount) {
      index << runStart << " " << runCount << " ";
      runCount = 0;
    }
    if (!runCount)
      runStart = entries[i].objnum;
    ++runCount;
    FXSYS_memcpy(data.Get() + used * kXRefEntrySize, entries[i].bytes, kXRefEntrySize);
    ++used;
  }
  // The last run is always written; there is at least one run, since object 0 is always present.
  index << runStart << " " << runCount;
  CoreBlock compressed;
  FX_DWORD size = 0;
  if (!FPDFAPI_FlateEncodeWithPredictor(data.Get(), static_cast<FX_DWORD>(used * kXRefEntrySize), 12, 1, 8, 7,
                                        *compressed.Out(), size))
    return -1;
  CPDF_CreatorSink sink(this);
  // The source trailer's copied keys and /ID go into this stream's dictionary, which serves as the
  // trailer.
  if (!OutObjHeader(xrefnum) || !Out("<</Type /XRef/W[1 4 2]/Index[") || !Out(index.GetByteString()) ||
      !Out("]/Size ") || !OutDWord(xrefnum + 1) ||
      !Out("/Filter /FlateDecode/DecodeParms<</Columns 7/Predictor 12>>/Length ") || !OutDWord(size) ||
      !WriteTrailerKeys(sink))
    return -1;
  if (m_pEncryptDict) {
    FX_DWORD encryptnum = m_pEncryptDict->GetObjNum() ? m_pEncryptDict->GetObjNum() : m_dwEncryptObjNum;
    if (!Out("/Encrypt") || !sink.AppendReference(encryptnum))
      return -1;
  }
  if (!Out(">>stream\r\n") || !Out(compressed.Get(), size) || !Out("\r\nendstream\r\nendobj\r\n"))
    return -1;
  // startxref points at this stream object, not where WriteCrossReference began, because
  // EndObjectStream may have written a stream in between.
  m_XrefStart = offset;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Cross-reference data and trailer

int CPDF_Creator::WriteCrossReference() {
  // This start is recorded for the classic table. In object stream mode, GenerateXRefStream sets
  // it again.
  m_XrefStart = m_Offset;
  if (m_dwFlags & FPDFCREATE_OBJECTSTREAM) {
    if (EndObjectStream() < 0 || GenerateXRefStream() < 0)
      return -1;
    return kStageTrailer;
  }
  // The head of the free list is object 0 with generation 65535.
  static const char kFreeHead[] = "0000000000 65535 f\r\n";
  if (!Out("xref\r\n"))
    return -1;
  // When number 1 was not written, object 0 gets a subsection of its own. Otherwise it joins the
  // run that starts at 1 below.
  if (!m_ObjectOffsets.IsWritten(1) && (!Out("0 1\r\n") || !Out(kFreeHead)))
    return -1;
  // Subsections for the runs of numbers written: the table follows the objects, not the highest
  // number among them.
  CFX_DWordArray objnums;
  CFX_ArrayTemplate<FX_FILESIZE> offsets;
  m_ObjectOffsets.GetWritten(objnums, offsets);
  // Numbers come in ascending order, so each run of consecutive numbers is one subsection: 5, 6
  // and 9 give "5 2" and "9 1". A run 1..3 gives "0 4", with the free head first.
  for (int i = 0; i < objnums.GetSize();) {
    const FX_DWORD first = objnums[i];
    int end = i + 1;
    while (end < objnums.GetSize() && objnums[end] == first + static_cast<FX_DWORD>(end - i))
      ++end;
    const FX_DWORD run = static_cast<FX_DWORD>(end - i);
    bool ok = first == 1 ? (Out("0 ") && OutDWord(run + 1) && Out("\r\n") && Out(kFreeHead))
                         : (OutDWord(first) && Out(" ") && OutDWord(run) && Out("\r\n"));
    if (!ok)
      return -1;
    for (; i < end; ++i) {
      FX_CHAR line[21];
      FX_DWORD offset = static_cast<FX_DWORD>(offsets[i]);
      // Each entry is exactly 20 bytes: the offset in ten zero-padded digits, then " 00000 n" and
      // CR LF. An offset of 1234 becomes 0000001234.
      for (int k = 9; k >= 0; --k) {
        line[k] = static_cast<FX_CHAR>('0' + offset % 10);
        offset /= 10;
      }
      FXSYS_memcpy(line + 10, " 00000 n\r\n", 10);
      if (!Out(line, 20))
        return -1;
    }
  }
  // Used for the trailer's /Size.
  m_dwHighestWritten = objnums.GetSize() ? objnums[objnums.GetSize() - 1] : 0;
  return kStageTrailer;
}

// Copies the source trailer's keys other than those the writer makes itself. With no source
// trailer, it writes Root and Info from the document instead. /ID always comes from m_pIDArray.
FX_BOOL CPDF_Creator::WriteTrailerKeys(CPDF_CreatorSink& sink) {
  CPDF_Dictionary* pTrailer = SourceTrailer();
  if (pTrailer) {
    FX_POSITION pos = pTrailer->GetStartPos();
    while (pos) {
      CFX_ByteString key;
      CPDF_Object* pValue = pTrailer->GetNextElement(pos, key);
      if (!IsCopiedTrailerKey(key))
        continue;
      if (!sink.Append("/") || !sink.Append(PDF_NameEncode(key).AsView()))
        return FALSE;
      // Strings here are written unencrypted, with objnum 0 and bEncrypt FALSE.
      FX_BOOL ok = (pValue && pValue->GetObjNum()) ? sink.AppendReference(pValue->GetObjNum())
                                                   : WriteDirectObject(sink, 0, pValue, FALSE, 0);
      if (!ok)
        return FALSE;
    }
  } else {
    CPDF_Dictionary* pRoot = m_pDocument->GetRoot();
    if (!sink.Append("\r\n/Root") || !sink.AppendReference(pRoot ? pRoot->GetObjNum() : 0) || !sink.Append("\r\n"))
      return FALSE;
    CPDF_Dictionary* pInfo = m_pDocument->GetInfo();
    if (pInfo && (!sink.Append("/Info") || !sink.AppendReference(pInfo->GetObjNum()) || !sink.Append("\r\n")))
      return FALSE;
  }
  return sink.Append("/ID") && WriteDirectObject(sink, 0, m_pIDArray, FALSE, 0);
}

// In object stream mode the trailer dictionary is already part of the cross-reference stream, so
// only startxref and the end mark follow.
int CPDF_Creator::WriteTrailer() {
  if (!(m_dwFlags & FPDFCREATE_OBJECTSTREAM)) {
    CPDF_CreatorSink sink(this);
    if (!Out("trailer\r\n<<") || !WriteTrailerKeys(sink))
      return -1;
    if (m_pEncryptDict) {
      // A direct encryption dictionary is referenced by the number WriteEncryptDict gave it.
      FX_DWORD encryptnum = m_pEncryptDict->GetObjNum() ? m_pEncryptDict->GetObjNum() : m_dwEncryptObjNum;
      if (!Out("/Encrypt") || !sink.AppendReference(encryptnum))
        return -1;
    }
    // One above the highest number in the table (numbers past it are free anyway).
    if (!Out("/Size ") || !OutDWord(m_dwHighestWritten + 1) || !Out(">>"))
      return -1;
  }
  if (!Out("\r\nstartxref\r\n") || !OutDWord(static_cast<FX_DWORD>(m_XrefStart)) || !Out("\r\n%%EOF\r\n"))
    return -1;
  // Flushes the buffered writer. Save then flushes the file itself before it replaces the target.
  if (!m_pOutput->Flush())
    return -1;
  return kStageDone;
}

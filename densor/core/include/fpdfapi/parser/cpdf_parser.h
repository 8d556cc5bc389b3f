// CPDF_Parser: opens a PDF file and serves its objects.
//
// StartParse finds the "%PDF" header and the newest cross-reference, loads the chain of
// cross-reference tables or streams, rebuilds the cross-reference by scanning the file when that
// fails (once per parse), sets up decryption, and creates the CPDF_Document. Afterwards the
// document's object table loads each object on demand through the IPDF_ObjectSource interface,
// from the file or from an object stream.
//
// The parser owns the document, the trailers, the security and crypto handlers, the cached
// object streams and (when told so) the file. After a failed parse it still holds what it
// loaded: the caller closes it (CloseParser or the destructor). One thread at a time.
//
// The compression library hands the parser out as its document handle: it is constructed, given
// a password, parsed from a path, and closed and deleted.
#pragma once

#include "fpdfapi/parser/cpdf_indirect_objects.h"
#include "fpdfapi/parser/cpdf_paged_array.h"
#include "fpdfapi/parser/cpdf_syntax_parser.h"
#include "fxcrt/fx_basic.h"

class CPDF_CryptoHandler;
class CPDF_Document;
class CPDF_SecurityHandler;
class CPDF_StreamAccessor;

// Result codes of CPDF_Parser::StartParse.
#define PDFPARSE_ERROR_SUCCESS 0
#define PDFPARSE_ERROR_FILE 1      // the file cannot be opened
#define PDFPARSE_ERROR_FORMAT 2    // no header, no usable cross-reference or catalog, no trailer
#define PDFPARSE_ERROR_PASSWORD 3  // the "Standard" handler refused the password
#define PDFPARSE_ERROR_HANDLER 4   // another "Encrypt" filter, or the crypto handler failed

// Object types of the cross-reference, by object number.
#define PDFXREF_FREE 0
#define PDFXREF_FILE 1       // the offset is the object's position
#define PDFXREF_OBJSTREAM 2  // the offset is the number of the object stream holding it
#define PDFXREF_STREAMHOLDER 255  // an object stream named by a type 2 entry; the offset is its position

// Whether the dictionary's "Type", or else "FT", resolves to the text "Sig".
FX_BOOL IsSignatureDict(const CPDF_Dictionary* pDict);

// Allocated from the core's memory like every other object of the library (CFX_Object).
class CPDF_Parser : public IPDF_ObjectSource, public CFX_Object {
 public:
  CPDF_Parser();
  // CloseParser(FALSE), then the rest.
  ~CPDF_Parser() override;
  FX_NONCOPYABLE(CPDF_Parser);

  // Opens the file at the path and parses it (the parser owns the file). A result code.
  FX_DWORD StartParse(const wchar_t* path, FX_BOOL bReParse = FALSE);
  FX_DWORD StartParse(const FX_WCHAR* path, FX_BOOL bReParse = FALSE);
  // Parses an open file; with bOwnFileRead the parser releases it when it closes (also when the
  // header is not found).
  FX_DWORD StartParse(IFX_FileRead* pFile, FX_BOOL bReParse = FALSE, FX_BOOL bOwnFileRead = TRUE);
  // Releases everything the parse loaded; with bReParse the document stays.
  void CloseParser(FX_BOOL bReParse = FALSE);
  // 0, or the result code of a refused password (3), a missing trailer (2) or an unusable
  // handler (4).
  FX_DWORD SetEncryptHandler();
  // Deletes the crypto and security handlers.
  void ReleaseSecurity();
  // The object's bytes as stored (from its header to its "endobj", or its text inside its object
  // stream) in a new buffer for the caller to free with FX_Free. False (null, 0) when they cannot
  // be had, and for an object in the file that the parser could read only by repairing it (a
  // wrong "Length", no "endobj", a dictionary without ">>", ...): such bytes are no copy of it.
  // Nor are a cross-reference stream's: it is old structure of the file.
  FX_BOOL GetIndirectBinary(FX_DWORD objnum, FX_LPBYTE& pBuffer, FX_DWORD& size);

  // The password to open an encrypted file with; set before StartParse.
  void SetPassword(const CFX_ByteStringView& password) { m_Password = password; }
  const CFX_ByteString& GetPassword() const { return m_Password; }

  CPDF_Document* GetDocument() const { return m_pDocument; }
  // The newest trailer (or the dictionary of the newest cross-reference stream).
  CPDF_Dictionary* GetTrailer() const { return m_pTrailer; }
  // The trailers of the older sections, newest first.
  int GetEarlierTrailerCount() const { return m_Trailers.GetSize(); }
  CPDF_Dictionary* GetEarlierTrailer(int index) const;
  // The number after "startxref"; 0 when that cross-reference had to be rebuilt.
  FX_FILESIZE GetLastXRefOffset() const { return m_LastXRefOffset; }
  FX_BOOL IsXRefStream() const { return m_bXRefStream; }
  // 17 for "%PDF-1.7".
  int GetFileVersion() const { return m_FileVersion; }
  // Whether some cross-reference entry has a generation above 0.
  FX_BOOL IsVersionUpdated() const { return m_bVersionUpdated; }
  // Entries of the cross-reference (object numbers 0 to size - 1).
  FX_DWORD GetXRefSize() const { return static_cast<FX_DWORD>(m_ObjectInfo.GetSize()); }
  // PDFXREF_* of the number (0 beyond the cross-reference).
  FX_BYTE GetObjectType(FX_DWORD objnum) const;
  FX_WORD GetObjectGenNum(FX_DWORD objnum) const;
  // The offset, or for PDFXREF_OBJSTREAM the number of the object stream.
  FX_DWORD GetObjectOffset(FX_DWORD objnum) const;
  IFX_FileRead* GetFileAccess() const { return m_Syntax.GetFile(); }
  CPDF_SecurityHandler* GetSecurityHandler() const { return m_pSecurityHandler; }
  CPDF_CryptoHandler* GetCryptoHandler() const { return m_Syntax.GetCryptoHandler(); }
  // What was wrong with the file and how it was read anyway.
  const CPDF_ParseWarnings& GetWarnings() const { return m_Warnings; }
  // Whether this parse had to rebuild the cross-reference by scanning the file.
  FX_BOOL IsXRefRebuilt() const { return m_bRebuildTried; }
  // Reads the header of every object the cross-reference places in the file; when one is not the
  // object its entry names, the cross-reference is rebuilt (once per parse, as any load that meets
  // such an entry would). The writer calls this before it plans a save, so that nothing it planned
  // changes under it.
  void VerifyObjectHeaders();

  // IPDF_ObjectSource
  FX_DWORD GetRootObjNum() override;
  FX_DWORD GetInfoObjNum() override;
  CPDF_Object* ParseIndirectObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                   CPDF_ParseContext* pContext = nullptr) override;
  FX_DWORD GetLastObjNum() override;
  FX_DWORD GetNextObjNum(FX_DWORD objnum) override;
  FX_DWORD GetHighestObjNum() override;
  CPDF_Array* GetIDArray() override;
  CPDF_Dictionary* GetEncryptDict() override { return m_pEncryptDict; }
  FX_DWORD GetPermissions(FX_BOOL bCheckRevision = FALSE) override;
  FX_BOOL IsOwner() override;
  FX_BOOL IsFormStream(FX_DWORD objnum, FX_BOOL& bForm) override;
  FX_BOOL DeleteIndirectObject(FX_DWORD objnum) override;
  void NoteWarning(FX_DWORD objnum, const CFX_ByteStringView& text) override;
  FX_BOOL IsCurrentGeneration(FX_DWORD objnum, FX_DWORD gennum) override;

 private:
  struct ObjectStream;

  // Steps of the parse.
  FX_DWORD DoParse();
  // The offset of "%PDF"; kNoHeader when the file has none, -1 when it cannot be read.
  static constexpr FX_FILESIZE kNoHeader = -2;
  FX_FILESIZE FindHeaderOffset(IFX_FileRead* pFile);
  // Loads the cross-reference chain from "startxref"; false when that fails.
  FX_BOOL LoadCrossRefFromStartxref();
  // Forgets a cross-reference that failed to load (keeping the "startxref" position when >= 0).
  void ResetCrossRef(FX_FILESIZE startxrefPos);
  // Security, catalog and pages from the cross-reference. 0 when the document loaded, a result
  // code that no rebuilt cross-reference can mend (password, handler), or -1 to try one.
  int LoadDocument();
  // The words at offset must be "objnum gennum obj" (any number when objnum is 0); then the object.
  // The position is restored. *pWrongHeader (when given) tells whether those words were missing or
  // named another object.
  CPDF_Object* ParseObjectAt(CPDF_IndirectObjectTable* pObjList, FX_FILESIZE offset, FX_DWORD objnum,
                             CPDF_ParseContext* pContext, bool* pWrongHeader = nullptr);
  // Whether the words at offset are the header of objnum (of generation *pGenNum when given); the
  // position is restored.
  bool HeaderNames(FX_FILESIZE offset, FX_DWORD objnum, const FX_DWORD* pGenNum = nullptr);
  // The one way to a rebuilt cross-reference, tried once per parse. While the document is open
  // (bWhileOpen) its trailer and the objects loaded so far stay: they were read correctly.
  FX_BOOL RecoverCrossReference(bool bWhileOpen);
  // Releases from the document's table what was loaded while the cross-reference was incomplete
  // or is being replaced: an object cached from an older section must not shadow the newest one.
  // Cross-reference streams stay held when the final entry of their number is their own.
  void ForgetTrackedLoads();
  // The object stream of that number, decoded and indexed once; null when it is not a usable stream.
  ObjectStream* GetObjectStream(FX_DWORD objnum);
  ObjectStream* LoadObjectStream(CPDF_Stream* pStream, FX_DWORD objnum);
  void ReleaseObjectStreams();
  // Drops the remembered failures only.
  void ForgetFailedObjectStreams();
  CPDF_Object* ParseObjectInStream(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                   CPDF_ParseContext* pContext);
  // The next sorted offset after pos, or -1 (also while the offsets are not sorted).
  FX_FILESIZE NextSortedOffset(FX_FILESIZE pos) const;
  bool HasSortedOffset(FX_FILESIZE pos) const;
  void AddSortedOffset(FX_FILESIZE pos);
  // Sorts the offsets ascending and drops repeats.
  void SortOffsets();
  // Grows offsets, types and generations to hold size entries; false when out of memory or
  // beyond kMaxXRefStreamSize.
  bool EnsureXRefSize(FX_DWORD size);
  void ReleaseTrailers();

  // Cross-reference tables and streams (cpdf_parser_xref.cpp): the "Prev" chain from the newest
  // section, tables, streams and hybrid tables in any mix.
  FX_BOOL LoadXrefChain(FX_FILESIZE xrefpos);
  bool IsTableSection(FX_FILESIZE pos);
  // One table section with its trailer and its hybrid stream; prev receives its "Prev".
  FX_BOOL LoadTableSection(FX_FILESIZE xrefpos, bool bNewest, FX_FILESIZE& prev);
  FX_BOOL LoadXrefTable(FX_FILESIZE pos, FX_FILESIZE streampos, FX_BOOL bSkip);
  CPDF_Dictionary* LoadTrailer();
  FX_BOOL LoadXrefStream(FX_FILESIZE& pos, FX_BOOL bMainXRef);
  // Whether the section being read may set the entry of objnum (no newer section did); notes that
  // it now has. bTable: the entry is a table's.
  bool TakeEntry(FX_DWORD objnum, bool bFree, bool bTable);
  bool IsVisited(FX_FILESIZE pos);
  FX_BOOL LoadXrefStreamEntries(CPDF_Stream* pStream, CPDF_Dictionary* pDict, FX_FILESIZE streamPos,
                                FX_FILESIZE& prev, FX_BOOL bMainXRef);
  FX_BOOL ReadTableEntries(FX_DWORD start, FX_DWORD count);
  // Remembers where the section at pos starts (whitespace skipped); false when it was read before.
  bool VisitSection(FX_FILESIZE pos);

  // Rebuilding by scanning (cpdf_parser_rebuild.cpp). Called only by DoParse, at most once per parse.
  struct RebuildState;
  FX_BOOL RebuildXref(bool bWhileOpen = false);
  // An object header "N G obj" at file offset H: enters the object; returns the file offset where
  // the object ends, or -1 when it could not be read.
  FX_FILESIZE RebuildObjectFound(RebuildState& state, FX_DWORD objnum, FX_DWORD gennum, FX_FILESIZE H);
  // The keyword "trailer" ends just before file offset pos.
  void RebuildTrailerFound(RebuildState& state, FX_FILESIZE pos);
  // Objects inside the object streams found, for numbers the file's text does not define.
  void RecoverObjectStreams(RebuildState& state);
  // A trailer whose "Root" leads to a catalog with pages: the one found, else the last
  // cross-reference stream's dictionary, else one made for the last catalog found.
  void RecoverTrailer(RebuildState& state);
  bool TrailerHasCatalog(CPDF_Dictionary* pTrailer);

  CPDF_Document* m_pDocument;
  CPDF_SyntaxParser m_Syntax;
  FX_BOOL m_bOwnFileRead;
  CFX_MapPtrToPtr m_ObjectStreamMap;  // object number -> ObjectStream*
  int m_FileVersion;
  CPDF_Dictionary* m_pTrailer;
  CPDF_Dictionary* m_pEncryptDict;
  FX_FILESIZE m_LastXRefOffset;
  FX_BOOL m_bXRefStream;
  CPDF_SecurityHandler* m_pSecurityHandler;
  CPDF_CryptoHandler* m_pCryptoHandler;
  CFX_ByteString m_Password;
  // By object number, in pages: a few numbers far apart cost a few pages.
  CPDF_PagedArray<FX_DWORD> m_ObjectInfo;  // offsets (or object stream numbers)
  CPDF_PagedArray<FX_BYTE> m_V5Type;       // PDFXREF_*
  CFX_DWordArray m_SortedOffset;
  CPDF_PagedArray<FX_WORD> m_ObjVersion;  // generations
  CFX_PtrArray m_Trailers;     // earlier trailers, owned
  FX_BOOL m_bVersionUpdated;

  CPDF_ParseWarnings m_Warnings;
  CPDF_OverrunBudget m_OverrunBudget;
  FX_BOOL m_bRebuildTried;
  bool m_bOffsetsSorted;
  int m_LoadDepth;  // objects being loaded right now, nested
  bool m_bScanning;  // the rebuilding scan is running
  // Loads are noted while the cross-reference may still change (during the parse and a rebuild).
  bool m_bTrackLoads;
  CFX_DWordArray m_TrackedLoads;
  CFX_DWordArray m_HeldXRefStreams;  // pairs: number, offset of each cross-reference stream held
  // An entry that names the wrong object while rebuilding cannot start here (inside the parse, or
  // while the parser's own reading is in progress): it is noted, and the parse rebuilds.
  int m_RebuildBlocked;
  bool m_bRebuildWanted;
  CFX_MapPtrToPtr m_VisitedSections;
  // While the chain loads, by object number: whether a newer section set the entry.
  static constexpr FX_BYTE kEntryFreeInTable = 1;  // free in the table being read (its stream may fill it)
  static constexpr FX_BYTE kEntrySetBySection = 2;
  CPDF_PagedArray<FX_BYTE> m_EntrySet;
  CFX_DWordArray m_FreeInSection;  // numbers the table being read left free
  // The highest number that a reference in an object read so far names (up to the largest table
  // the parser reads).
  FX_DWORD m_HighestReference = 0;
};

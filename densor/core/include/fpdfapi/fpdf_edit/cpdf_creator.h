// CPDF_Creator: writes a document to a new file as a full rewrite.
//
// The header, every object the document still uses, the objects that editing created, the
// cross-reference data and the trailer are written in stages. Objects that were never loaded from
// the source file are copied byte for byte; loaded and new objects are serialised again, and their
// streams without a filter are Flate-compressed on the way out. With FPDFCREATE_OBJECTSTREAM the
// eligible objects are packed into compressed object streams and the cross-reference data becomes
// a compressed cross-reference stream carrying the trailer keys; otherwise a cross-reference table
// and a trailer are written.
//
// An encrypted source stays encrypted with its own encryption dictionary and key: the first file
// identifier is always the source's (empty when it had none), so its passwords still open the copy.
// A caller may instead have the copy written without encryption (RemoveSecurity) or encrypted
// under new passwords (SetStandardSecurity); either choice makes the writer serialise every object
// again, decrypted from the source and encrypted, when at all, with the new key.
//
// A caller may also watch a save object by object (SetProgressCallback) and stop it; a stopped
// save is a failed one.
//
// The file is written under a temporary name beside the target and renamed over it only when the
// whole save succeeded; a failed save leaves the target untouched and no file behind. The source
// file stays open in the parser and is read while the copy is written, so the caller must not
// name the source as the target.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Array;
class CPDF_CryptoHandler;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Object;
class CPDF_Parser;
class CPDF_Stream;
class CPDF_CreatorSink;
class CPDF_XRefStream;

// Save flags. Only full rewrites are written: an incremental save (1) is not offered, and the
// "no source copy" flag (2) that only matters to one is accepted and has no effect.
#define FPDFCREATE_NO_ORIGINAL 2
// Create returns after setting up and writes nothing.
#define FPDFCREATE_PROGRESSIVE 4
// Object streams and a cross-reference stream instead of a table and a trailer.
#define FPDFCREATE_OBJECTSTREAM 8

// Offsets of written objects by object number. Entries exist only for ranges that were added,
// held in sorted blocks of at most 1,024 entries; an entry of 0 means "not written" (no object
// starts at the first byte of a file, which holds the header).
class CPDF_ObjectOffsets {
 public:
  CPDF_ObjectOffsets() = default;
  ~CPDF_ObjectOffsets();
  FX_NONCOPYABLE(CPDF_ObjectOffsets);

  // Adds zeroed entries for count numbers from first (numbers that already have one keep it).
  FX_BOOL AddRange(FX_DWORD first, FX_DWORD count);
  // The entry, or null when the number has none.
  FX_FILESIZE* Find(FX_DWORD objnum);
  FX_BOOL HasEntry(FX_DWORD objnum) { return Find(objnum) != nullptr; }
  // Whether the number was written (its entry holds an offset).
  FX_BOOL IsWritten(FX_DWORD objnum) {
    FX_FILESIZE* pEntry = Find(objnum);
    return pEntry && *pEntry > 0;
  }
  void RemoveAll();
  // The numbers written, ascending, and their offsets.
  void GetWritten(CFX_DWordArray& objnums, CFX_ArrayTemplate<FX_FILESIZE>& offsets) const;

 private:
  struct Block {
    FX_DWORD first;
    FX_DWORD count;
    FX_FILESIZE offsets[1];
  };
  // Index of the first block whose first number is above objnum.
  int UpperBound(FX_DWORD objnum) const;

  CFX_PtrArray m_Blocks;  // Block*, sorted by first number, not overlapping
  int m_LastBlock = -1;
};

// Called after each object written with the objects done so far and the objects to write; FALSE
// stops the save.
typedef FX_BOOL (*CPDF_CreatorProgress)(void* pUser, FX_DWORD done, FX_DWORD total);

class CPDF_Creator {
 public:
  explicit CPDF_Creator(CPDF_Document* pDoc);
  ~CPDF_Creator();
  FX_NONCOPYABLE(CPDF_Creator);

  // Writes the document to path. False when the path cannot be written or any write fails; the
  // target is then unchanged.
  FX_BOOL Create(const FX_WCHAR* path, FX_DWORD flags = 0);
  FX_BOOL Create(const wchar_t* path, FX_DWORD flags = 0);

  // Security of the files this writer makes from now on.
  // Without encryption, whatever the source had.
  void RemoveSecurity();
  // With the standard security handler: cipher PDFCIPHER_RC4 (128-bit key, revision 3) or
  // PDFCIPHER_AES with keyLength 16 (128-bit, revision 4) or 32 (256-bit, revision 6); the
  // permission bits as the PDF "P" value. An empty owner password makes the user password open
  // the file with every right as well.
  void SetStandardSecurity(FX_DWORD permissions, const CFX_ByteString& ownerPassword,
                           const CFX_ByteString& userPassword, int cipher, int keyLength, FX_BOOL bEncryptMetadata);

  void SetProgressCallback(CPDF_CreatorProgress callback, void* pUser) {
    m_pProgress = callback;
    m_pProgressUser = pUser;
  }

 private:
  enum SecurityChoice { kKeepSourceSecurity, kNoSecurity, kNewSecurity };

  // Puts the source's encryption, none, or the new encryption in place for one save (after the
  // file identifiers exist, which the new key depends on).
  FX_BOOL ApplySecurityChoice();
  void ReleaseOwnSecurity();
  // Tells the progress callback about one more object; FALSE when it stops the save.
  FX_BOOL ReportObjectDone();

  friend class CPDF_CreatorSink;

  FX_BOOL Save(const CFX_WideString& path, FX_DWORD flags);
  void ReleaseSaveState();
  void CloseOutput();
  // Closes the output and removes the temporary file.
  void DiscardOutput();

  FX_BOOL InitFileId();
  CPDF_Object* NewFileId();
  int WriteHeader();
  int WriteObjects();
  int WriteCrossReference();
  int WriteTrailer();
  FX_BOOL PlanOldObjects();
  // The next number above objnum that the source holds an object under (object streams left
  // out), or 0.
  FX_DWORD NextSourceObject(FX_DWORD objnum);
  FX_BOOL PlanNewObjects();

  int WriteOldObject(FX_DWORD objnum);
  int WriteNewObjects();
  int WriteEncryptDict();
  int WriteIndirectObject(FX_DWORD objnum, CPDF_Object* pObj);
  FX_BOOL IsObjectStreamCandidate(FX_DWORD objnum, CPDF_Object* pObj);
  // Serialises an object's value (encryption under objnum when bEncrypt and a crypto handler is set).
  FX_BOOL WriteDirectObject(CPDF_CreatorSink& sink, FX_DWORD objnum, const CPDF_Object* pObj, FX_BOOL bEncrypt,
                            int depth);
  FX_BOOL WriteStream(CPDF_CreatorSink& sink, const CPDF_Stream* pStream, FX_DWORD objnum,
                      CPDF_CryptoHandler* pCrypto);
  FX_BOOL WriteString(CPDF_CreatorSink& sink, FX_DWORD objnum, const CFX_ByteString& str, FX_BOOL bHex,
                      CPDF_CryptoHandler* pCrypto);
  FX_BOOL WriteTrailerKeys(CPDF_CreatorSink& sink);

  // Object streams and the cross-reference stream.
  int AddToObjectStream(FX_DWORD objnum, const CPDF_Object* pObj, FX_LPCBYTE pText, FX_DWORD size);
  int EndObjectStream();
  int GenerateXRefStream();

  // The output: counts offsets and refuses to grow past 2 GiB.
  FX_BOOL Out(const void* data, FX_DWORD size);
  FX_BOOL Out(const CFX_ByteStringView& text) { return Out(text.raw_str(), text.GetLength()); }
  FX_BOOL OutDWord(FX_DWORD value);
  FX_BOOL OutObjHeader(FX_DWORD objnum);
  // The offset entry of a number that is being written (must exist).
  void SetOffset(FX_DWORD objnum, FX_FILESIZE offset);

  // What the writer reads of the parser that loaded the document.
  FX_BYTE SourceType(FX_DWORD objnum) const;
  FX_DWORD SourceXRefSize() const;
  FX_BOOL SourceHasNonZeroGen() const;
  FX_BOOL SourceGenIsZero(FX_DWORD objnum) const;
  int SourceVersion() const;
  CPDF_Dictionary* SourceTrailer() const;
  FX_LPBYTE SourceObjectBytes(FX_DWORD objnum, FX_DWORD& size) const;

  CPDF_Document* m_pDocument;
  CPDF_Parser* m_pParser;
  CPDF_Dictionary* m_pEncryptDict;
  FX_DWORD m_dwEncryptObjNum;
  CPDF_CryptoHandler* m_pCryptoHandler;
  // Whether the metadata stream is encrypted like every other stream.
  FX_BOOL m_bEncryptMetadata;
  CPDF_Object* m_pMetadata;
  CPDF_XRefStream* m_pXRefStream;
  FX_DWORD m_ObjectStreamSize;
  FX_DWORD m_dwLastObjNum;
  FX_DWORD m_dwHighestWritten = 0;  // the table's highest number
  CFX_BufferedFileWriter* m_pOutput;
  IFX_FileWrite* m_pOutputFile;  // owned by m_pOutput
  FX_FILESIZE m_Offset;
  int m_iStage;
  FX_DWORD m_dwFlags;
  FX_FILESIZE m_XrefStart;
  CPDF_ObjectOffsets m_ObjectOffsets;
  CFX_DWordArray m_NewObjNumArray;  // ascending
  CPDF_Array* m_pIDArray;
  // The security chosen by the caller, and what the writer built for it (owned).
  SecurityChoice m_SecurityChoice = kKeepSourceSecurity;
  FX_DWORD m_NewPermissions = 0;
  CFX_ByteString m_NewOwnerPassword;
  CFX_ByteString m_NewUserPassword;
  int m_NewCipher = 0;
  int m_NewKeyLength = 0;
  FX_BOOL m_bNewEncryptMetadata = TRUE;
  CPDF_Dictionary* m_pOwnEncryptDict = nullptr;
  CPDF_CryptoHandler* m_pOwnCryptoHandler = nullptr;
  // Set while a save writes with other security than the source's.
  FX_BOOL m_bSecurityChanged = FALSE;
  CPDF_CreatorProgress m_pProgress = nullptr;
  void* m_pProgressUser = nullptr;
  FX_DWORD m_ObjectsDone = 0;
  FX_DWORD m_ObjectsTotal = 0;
  // The temporary file being written and the path it replaces on success.
  CFX_WideString m_TempPath;
  CFX_WideString m_TargetPath;
};

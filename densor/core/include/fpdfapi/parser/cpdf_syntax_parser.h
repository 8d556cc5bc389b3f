// CPDF_SyntaxParser: the tokenizer and object reader of the document parser.
//
// It reads a PDF file through a small sliding window, splits the bytes into words by the PDF
// character classes (PDF_CharClass) and builds objects from them. Positions are relative to the
// "%PDF" header (the header offset given to Attach). Every reader returns null, 0 or an empty
// word at the end of the file; recoveries are recorded in an optional warning log.
//
// The document parser embeds one over the file; a second, short-lived one is laid over the
// decoded data of an object stream. Neither owns the file.
#pragma once

#include "fpdfapi/parser/cpdf_indirect_objects.h"
#include "fpdfapi/parser/fpdf_parser_limits.h"
#include "fxcrt/fx_basic.h"

class CPDF_CryptoHandler;

// Warnings of one parse: what was wrong in the file and what was read instead, each with the
// object number and the position (relative to the header) where it was met.
class CPDF_ParseWarnings {
 public:
  CPDF_ParseWarnings() : m_Count(0) {}
  ~CPDF_ParseWarnings() { Clear(); }
  FX_NONCOPYABLE(CPDF_ParseWarnings);

  // objnum 0: no object. The text is formatted as by CFX_ByteString::Format.
  void Add(FX_DWORD objnum, FX_FILESIZE pos, const FX_CHAR* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 4, 5)))
#endif
      ;
  // Every warning recorded, also those beyond the kept ones.
  int GetCount() const { return m_Count; }
  int GetKeptCount() const { return m_Texts.GetSize(); }
  CFX_ByteString GetAt(int index) const;
  // Whether a kept warning contains the text.
  bool Contains(const CFX_ByteStringView& text) const;
  void Clear();

 private:
  CFX_PtrArray m_Texts;  // CFX_ByteString*, owned
  int m_Count;
};

// Bytes that parses may still read past the object they started in (see fpdf_limits). Shared by
// the syntax parsers of one document parser.
struct CPDF_OverrunBudget {
  FX_INT64 m_Remaining = 0;
  bool m_bExhausted = false;
};

class CPDF_SyntaxParser {
 public:
  CPDF_SyntaxParser();
  virtual ~CPDF_SyntaxParser();
  FX_NONCOPYABLE(CPDF_SyntaxParser);

  // Takes the file (not owned) and reads the first window. False when the window cannot be
  // allocated (the parser then reads nothing).
  FX_BOOL Attach(IFX_FileRead* pFile, FX_FILESIZE HeaderOffset);
  // Forgets the file and frees the window.
  void Detach();

  IFX_FileRead* GetFile() const { return m_pFileAccess; }
  FX_FILESIZE GetHeaderOffset() const { return m_HeaderOffset; }
  FX_FILESIZE GetFileLength() const { return m_FileLen; }
  // Length of the data after the header: the largest position.
  FX_FILESIZE GetDataLength() const { return m_FileLen - m_HeaderOffset; }
  FX_FILESIZE GetPos() const { return m_Pos; }
  void SetPos(FX_FILESIZE pos) { m_Pos = pos < 0 ? 0 : (pos > GetDataLength() ? GetDataLength() : pos); }

  void SetCryptoHandler(CPDF_CryptoHandler* pHandler) { m_pCryptoHandler = pHandler; }
  CPDF_CryptoHandler* GetCryptoHandler() const { return m_pCryptoHandler; }
  void SetMetadataObjNum(FX_DWORD objnum) { m_MetadataObjnum = objnum; }
  void SetWarnings(CPDF_ParseWarnings* pWarnings) { m_pWarnings = pWarnings; }
  CPDF_ParseWarnings* GetWarnings() const { return m_pWarnings; }
  // Reads at or after overrunStart are charged to the budget; when it is used up they fail as at
  // the end of the file. A null budget (or a start past the end) charges nothing.
  void SetOverrunBudget(CPDF_OverrunBudget* pBudget) { m_pOverrunBudget = pBudget; }
  void SetOverrunStart(FX_FILESIZE pos) { m_OverrunStart = pos; }
  FX_FILESIZE GetOverrunStart() const { return m_OverrunStart; }

  // The byte at the position, which then advances; false at or past the end.
  virtual FX_BOOL ReadChar(FX_BYTE& ch);
  // count bytes at the position, which advances by count; false (position kept) when they are
  // not all there.
  FX_BOOL ReadBlock(FX_LPBYTE pBuf, FX_DWORD count);

  // The next word into the word buffer (nothing is allocated); bIsNumber when all its bytes are
  // numeric.
  void ReadWord(FX_BOOL& bIsNumber);
  // The word buffer after ReadWord (valid until the next read).
  CFX_ByteStringView GetWordView() const {
    return CFX_ByteStringView(m_WordBuffer, static_cast<FX_STRSIZE>(m_WordSize));
  }
  // The next word as a string.
  CFX_ByteString GetNextWord(FX_BOOL& bIsNumber);
  CFX_ByteString ReadKeyword();
  // The next word's value when it is a number, else 0.
  int ReadInteger();
  // After "(" or "<".
  CFX_ByteString ReadLiteralString();
  CFX_ByteString ReadHexString();

  // The next object, or null; under PDFPARSE_TYPEONLY the type code (PDF_TypeAsParseResult).
  CPDF_Object* ParseObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum, FX_DWORD gennum, int level,
                           CPDF_ParseContext* pContext = nullptr, FX_BOOL bDecrypt = TRUE);
  // The stricter form used while rebuilding a damaged cross-reference: an array must end with
  // "]", a dictionary whose value cannot be read is dropped, every key is appended.
  CPDF_Object* ParseObjectStrict(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum, FX_DWORD gennum, int level,
                                 CPDF_ParseContext* pContext = nullptr);
  // The stream after the word "stream" for the dictionary (owned by the stream on success,
  // untouched on failure), or null.
  CPDF_Stream* ReadStream(CPDF_Dictionary* pDict, CPDF_ParseContext* pContext, FX_DWORD objnum, FX_DWORD gennum);
  // From just after "N G obj": the position after the object's "endobj" when the object reads as
  // stored, without any repair (no warning, stream data of the declared length up to "endstream",
  // then "endobj") and is not a cross-reference stream; -1 otherwise. Stream data is not read.
  FX_FILESIZE MeasureStoredObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum, FX_DWORD gennum);

  // From the position: the distance to the start of tag, or -1; the position ends after the
  // match or where the search stopped. limit 0: to the end of the file.
  FX_FILESIZE FindForward(const CFX_ByteStringView& tag, FX_FILESIZE limit);
  // True with the position at the start of the match. limit 0: no limit.
  FX_BOOL SearchKeyword(const CFX_ByteStringView& tag, FX_BOOL bWholeWord, FX_BOOL bForward, FX_FILESIZE limit);
  // tags: several tags, each ended by a zero byte. The index of the tag completed first, or -1;
  // the position is unchanged.
  int SearchFirstOf(const CFX_ByteStringView& tags, FX_BOOL bWholeWord, FX_FILESIZE limit);
  // Whether a match of tag at start is not part of a longer word.
  FX_BOOL IsWholeWordAt(FX_FILESIZE start, FX_FILESIZE limit, const CFX_ByteStringView& tag);

  // The position of the next word (whitespace and comments skipped); the position is kept.
  FX_FILESIZE NextWordPos();

  void Warn(FX_DWORD objnum, FX_FILESIZE pos, const FX_CHAR* text);

 protected:
  // The byte at pos without moving; false outside the data.
  FX_BOOL GetCharAt(FX_FILESIZE pos, FX_BYTE& ch) {
    if (pos >= m_BufOffset && pos < m_BufOffset + m_BufFilled) {
      ch = m_pFileBuf[pos - m_BufOffset];
      return TRUE;
    }
    return FillWindow(pos, TRUE) && (ch = m_pFileBuf[pos - m_BufOffset], TRUE);
  }
  FX_BOOL GetCharAtBackward(FX_FILESIZE pos, FX_BYTE& ch) {
    if (pos >= m_BufOffset && pos < m_BufOffset + m_BufFilled) {
      ch = m_pFileBuf[pos - m_BufOffset];
      return TRUE;
    }
    return FillWindow(pos, FALSE) && (ch = m_pFileBuf[pos - m_BufOffset], TRUE);
  }
  FX_BOOL NextChar(FX_BYTE& ch) {
    if (!GetCharAt(m_Pos, ch))
      return FALSE;
    m_Pos++;
    return TRUE;
  }
  // Reads the window that holds pos (starting there when bForward, ending there otherwise).
  FX_BOOL FillWindow(FX_FILESIZE pos, FX_BOOL bForward);
  // Charges bytes read at or after the overrun start; false when the budget is used up.
  bool ChargeOverrun(FX_FILESIZE pos, FX_FILESIZE size);
  void ReadWordInto();
  void SkipToLineEnd();
  CPDF_Object* ParseObjectImpl(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum, FX_DWORD gennum, int level,
                               CPDF_ParseContext* pContext, FX_BOOL bDecrypt, bool bStrict);
  // After "<<": the entries up to ">>" (or a following "endobj"); null at the end of the file.
  CPDF_Dictionary* ParseDictBody(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum, FX_DWORD gennum, int level,
                                 bool bStrict);
  CPDF_Object* ParseReferenceOrNumber(CPDF_IndirectObjectTable* pObjList, CPDF_ParseContext* pContext,
                                      bool bTypeOnly);
  FX_DWORD ResolveStreamLength(CPDF_Dictionary* pDict, FX_DWORD objnum);
  // After "stream": up to and including the end of line (LF, CR LF, or a CR alone).
  void SkipStreamLineEnd();

  FX_FILESIZE m_Pos;
  FX_DWORD m_MetadataObjnum;
  IFX_FileRead* m_pFileAccess;
  FX_FILESIZE m_HeaderOffset;
  FX_FILESIZE m_FileLen;
  FX_LPBYTE m_pFileBuf;
  FX_DWORD m_BufSize;
  FX_FILESIZE m_BufOffset;  // position of the window's first byte
  FX_FILESIZE m_BufFilled;  // bytes of the window that hold data
  CPDF_CryptoHandler* m_pCryptoHandler;
  FX_BYTE m_WordBuffer[fpdf_limits::kMaxWordLength + 1];
  FX_DWORD m_WordSize;
  FX_BOOL m_bIsNumber;

  CPDF_ParseWarnings* m_pWarnings;
  // Small repairs of syntax that are too common to warn about one by one (an array without "]",
  // a dictionary without ">>", a stray word or unreadable value in a dictionary), counted.
  FX_DWORD m_Repairs = 0;
  CPDF_OverrunBudget* m_pOverrunBudget;
  FX_FILESIZE m_OverrunStart;
};

// Rebuilding a damaged or missing cross-reference: one forward scan over the whole file for
// object headers ("N G obj"), "trailer" and "xref", stepping over comments, strings and the
// objects it has read.
//
// Beyond the scan itself, objects held in object streams are entered (a damaged file written with
// object streams keeps its catalog there), and when no trailer names a usable catalog one is
// taken from the last cross-reference stream or made for the last catalog found.
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_parser_int.h"
#include "fpdfapi/parser/fpdf_serial.h"

using namespace fpdf_limits;

namespace {

enum class ScanState {
  kDefault,
  kWhitespace,
  kObjNum,
  kPostObjNum,
  kGenNum,
  kPostGenNum,
  kObjKeyword,
  kTrailer,
  kXRef,
  kComment,
  kString,
  kLessThan,
  kEscape,
  kEndObj,
};

// The classes come from the PDF_CharClass table: 'W' marks whitespace and 'D' a delimiter.
inline bool IsWhite(FX_BYTE c) { return PDF_CharClass[c] == 'W'; }
inline bool IsWhiteOrDelimiter(FX_BYTE c) { return PDF_CharClass[c] == 'W' || PDF_CharClass[c] == 'D'; }
inline bool IsDigit(FX_BYTE c) { return c >= '0' && c <= '9'; }

// The dictionary of a dictionary or stream read by the scan. Not GetDict: that follows a
// reference to an object the document's table owns ("trailer 5 0 R").
CPDF_Dictionary* OwnDict(CPDF_Object* pObj) {
  if (!pObj)
    return nullptr;
  if (pObj->IsStream())
    return pObj->AsStream()->GetDict();
  return pObj->AsDictionary();
}

// Decimal accumulation that sticks at the maximum instead of wrapping.
inline FX_DWORD AddDigit(FX_DWORD value, FX_BYTE digit) {
  // (0xFFFFFFFF - 9) / 10 is 429496728, the largest value for which value * 10 + 9 still fits:
  // 429496728 gives at most 4294967289. From 429496729 upwards the result sticks at 0xFFFFFFFF
  // instead of wrapping to a small number that could name another object.
  if (value > (0xFFFFFFFFu - 9) / 10)
    return 0xFFFFFFFFu;
  return value * 10 + (digit - '0');
}

}  // namespace

// Releases a cross-reference stream dictionary that RecoverTrailer did not adopt; adoption nulls
// the pointer, so it is released at most once.
CPDF_Parser::RebuildState::~RebuildState() {
  if (m_pXRefCandidate)
    m_pXRefCandidate->Release();
}

// Clears every table and the trailer, then scans from the header offset to the file's end in
// chunks of kRebuildChunkSize. Headers are entered through RebuildObjectFound and trailers through
// RebuildTrailerFound; afterwards the last object is bounded, object-stream members are entered
// and the trailer is settled. It fails only when there is no file or no buffer; a failed read ends
// the scan early and keeps what was found.
FX_BOOL CPDF_Parser::RebuildXref(bool bWhileOpen) {
  m_ObjectInfo.RemoveAll();
  m_V5Type.RemoveAll();
  m_SortedOffset.RemoveAll();
  m_ObjVersion.RemoveAll();
  // AddSortedOffset refills m_SortedOffset from scratch, so it is marked unsorted.
  m_bOffsetsSorted = false;
  if (m_pTrailer) {
    m_pTrailer->Release();
    m_pTrailer = nullptr;
  }
  // Object streams cached from the cross-reference that failed may be missing for that reason
  // alone; they are looked at afresh. While the document is open, those that loaded stay: objects
  // being read may be using them.
  if (bWhileOpen)
    ForgetFailedObjectStreams();
  else
    ReleaseObjectStreams();
  IFX_FileRead* pFile = m_Syntax.GetFile();
  if (!pFile)
    return FALSE;
  const FX_FILESIZE header = m_Syntax.GetHeaderOffset();
  const FX_FILESIZE fileLen = m_Syntax.GetFileLength();
  FX_LPBYTE buf = static_cast<FX_LPBYTE>(FX_Alloc(kRebuildChunkSize));
  if (!buf)
    return FALSE;
  RebuildState st;
  m_bScanning = true;
  // The budget grows with the file: a file of L bytes allows L * kRebuildFailedParseFactor +
  // kRebuildFailedParseBase bytes of failed object and trailer text before reading stops.
  st.m_ParseBudget = static_cast<FX_INT64>(fileLen) * kRebuildFailedParseFactor + kRebuildFailedParseBase;

  static const char kTrailer[] = "trailer";
  static const char kXRef[] = "xref";
  static const char kEndObj[] = "endobj";
  ScanState state = ScanState::kDefault;
  // index counts keyword characters already matched and depth the open parentheses of a literal
  // string; objnumPos and genPos are absolute file offsets of a number's first digit.
  int index = 0;
  int depth = 0;
  FX_DWORD objnum = 0;
  FX_DWORD gennum = 0;
  FX_FILESIZE objnumPos = 0;
  FX_FILESIZE genPos = 0;
  // chunkBase and every position handed to the callees are absolute file offsets; the callees
  // subtract the header, since the tokenizer works relative to it.
  FX_FILESIZE chunkBase = header;
  while (chunkBase < fileLen) {
    const FX_FILESIZE size = FX_MIN(static_cast<FX_FILESIZE>(kRebuildChunkSize), fileLen - chunkBase);
    // A failed read ends the scan; headers found before it stay entered.
    if (!pFile->ReadBlock(buf, chunkBase, static_cast<size_t>(size)))
      break;
    // Normally the next read starts right after this chunk; stepping over an object that runs past
    // the chunk moves it further on.
    FX_FILESIZE nextChunk = chunkBase + size;
    FX_FILESIZE i = 0;
    while (i < size) {
      const FX_BYTE ch = buf[i];
      // When set, the same byte is looked at again in the new state instead of being consumed.
      bool again = false;
      switch (state) {
        case ScanState::kDefault:
          if (ch == '%') {
            state = ScanState::kComment;
          } else if (ch == '(') {
            state = ScanState::kString;
            depth = 1;
          } else if (IsWhite(ch)) {
            state = ScanState::kWhitespace;
          } else if (IsDigit(ch)) {
            // The digit is handed to kWhitespace, which starts a number, so a header may follow
            // any character the default state ignores.
            state = ScanState::kWhitespace;
            again = true;
          } else if (ch == '-' || ch == '+' || ch == '.') {
            // A signed or real number ("-1 0 obj" is no header of object 1): skipped as a word.
            state = ScanState::kEndObj;
            index = 0;
          } else if (ch == '<') {
            // index 1 means one '<' was seen. A second '<' opens a dictionary, whose contents are
            // scanned normally; anything else starts a hex string, which is skipped up to '>'.
            state = ScanState::kLessThan;
            index = 1;
          } else if (ch == '\\') {
            state = ScanState::kEscape;
          } else if (ch == 't') {
            state = ScanState::kTrailer;
            index = 1;
          }
          break;
        case ScanState::kWhitespace:
          if (IsWhite(ch)) {
          } else if (IsDigit(ch)) {
            objnum = ch - '0';
            // Position of the header's first digit; RebuildObjectFound enters it as the object's
            // offset.
            objnumPos = chunkBase + i;
            state = ScanState::kObjNum;
          } else if (ch == 't') {
            state = ScanState::kTrailer;
            index = 1;
          } else if (ch == 'x') {
            state = ScanState::kXRef;
            index = 1;
          } else {
            state = ScanState::kDefault;
            again = true;
          }
          break;
        case ScanState::kObjNum:
          if (IsDigit(ch)) {
            objnum = AddDigit(objnum, ch);
          } else if (IsWhite(ch)) {
            state = ScanState::kPostObjNum;
          } else {
            // A number run into other characters, such as "12a", cannot be a header, so the rest
            // of the word is skipped.
            state = ScanState::kEndObj;
            index = 0;
            again = true;
          }
          break;
        case ScanState::kPostObjNum:
          if (IsDigit(ch)) {
            gennum = ch - '0';
            genPos = chunkBase + i;
            state = ScanState::kGenNum;
          } else if (IsWhite(ch)) {
          } else if (ch == 't') {
            state = ScanState::kTrailer;
            index = 1;
          } else {
            state = ScanState::kDefault;
            again = true;
          }
          break;
        case ScanState::kGenNum:
          if (IsDigit(ch)) {
            gennum = AddDigit(gennum, ch);
          } else if (IsWhite(ch)) {
            state = ScanState::kPostGenNum;
          } else {
            state = ScanState::kDefault;
            again = true;
          }
          break;
        case ScanState::kPostGenNum:
          if (ch == 'o') {
            state = ScanState::kObjKeyword;
            index = 1;
          } else if (IsWhite(ch)) {
          } else if (IsDigit(ch)) {
            // "1 2 3 0 obj": the generation read so far was the number of the next header.
            objnum = gennum;
            objnumPos = genPos;
            gennum = ch - '0';
            genPos = chunkBase + i;
            state = ScanState::kGenNum;
          } else if (ch == 't') {
            state = ScanState::kTrailer;
            index = 1;
          } else {
            state = ScanState::kDefault;
            again = true;
          }
          break;
        // index counts the letters of "obj" matched; after all three, a whitespace or delimiter
        // completes the keyword and the header is handed on.
        case ScanState::kObjKeyword:
          if (index == 1 && ch == 'b') {
            index = 2;
          } else if (index == 2 && ch == 'j') {
            index = 3;
          } else if (index < 3) {
            state = ScanState::kDefault;
            again = true;
          } else if (IsWhiteOrDelimiter(ch)) {
            // objEnd is the absolute end of the parsed object, or -1. Example: for a header at
            // 1000 whose object ends at 1800, in a chunk starting at 0, i moves to 1800. If that
            // chunk ended at 1024, the next read starts at 1800 and this loop ends. With again
            // set, the byte at the new position is first looked at in kDefault.
            FX_FILESIZE objEnd = RebuildObjectFound(st, objnum, gennum, objnumPos);
            state = ScanState::kDefault;
            again = true;
            if (objEnd > chunkBase + i) {
              // Step over the object just read.
              if (objEnd >= chunkBase + size) {
                nextChunk = objEnd;
                i = size;
              } else {
                i = objEnd - chunkBase;
              }
            }
          }
          break;
        case ScanState::kTrailer:
          // index starts at 1 for the 't' matched earlier. The seventh letter must be followed by
          // whitespace or a delimiter, and the offset passed on is the one just after the keyword.
          if (index < 7 && ch == static_cast<FX_BYTE>(kTrailer[index])) {
            index++;
          } else {
            if (index == 7 && IsWhiteOrDelimiter(ch))
              RebuildTrailerFound(st, chunkBase + i);
            state = ScanState::kDefault;
            again = true;
          }
          break;
        case ScanState::kXRef:
          if (index < 4 && ch == static_cast<FX_BYTE>(kXRef[index])) {
            index++;
          } else if (index == 4) {
            st.m_LastXRef = chunkBase + i - 4;
            state = ScanState::kWhitespace;
          } else {
            state = ScanState::kDefault;
            again = true;
          }
          break;
        case ScanState::kComment:
          if (ch == '\r' || ch == '\n')
            state = ScanState::kDefault;
          break;
        case ScanState::kString:
          // depth counts nested parentheses, so "(a(b)c)" ends only at the last ')'.
          if (ch == ')') {
            if (depth <= 1)
              state = ScanState::kDefault;
            depth--;
          } else if (ch == '(') {
            depth++;
          } else if (depth <= 0) {
            state = ScanState::kDefault;
          }
          break;
        case ScanState::kLessThan:
          if (ch == '<' && index == 1) {
            state = ScanState::kDefault;
          } else if (ch == '>') {
            state = ScanState::kDefault;
          } else {
            index = 0;
          }
          break;
        case ScanState::kEscape:
          // A backslash word outside a string is skipped up to the next whitespace or delimiter,
          // which is then looked at again.
          if (IsWhiteOrDelimiter(ch)) {
            state = ScanState::kDefault;
            again = true;
          }
          break;
        case ScanState::kEndObj:
          if (IsWhite(ch)) {
            state = ScanState::kDefault;
          } else if (ch == '%' || ch == '(' || ch == '<' || ch == '\\') {
            state = ScanState::kDefault;
            again = true;
          } else if (index == 6) {
            state = ScanState::kDefault;
            again = true;
          } else if (ch == static_cast<FX_BYTE>(kEndObj[index])) {
            index++;
          }
          break;
      }
      if (!again)
        i++;
    }
    chunkBase = nextChunk;
  }
  FX_Free(buf);
  m_bScanning = false;

  // Where the last section ends bounds the last object.
  FX_FILESIZE end = fileLen;
  // The last "xref" bounds the last object if it follows the last header. Otherwise the last
  // trailer does, but only when the file has no "xref" at all; otherwise the file's end does.
  // Example: last header at 9000, "xref" at 9500 and length 10000 give 9500. With "xref" at 8000
  // instead, the bound is 10000 even if a trailer sits at 9700.
  if (st.m_LastXRef >= 0 && st.m_LastXRef > st.m_LastObjHeader)
    end = st.m_LastXRef;
  else if (st.m_LastTrailer >= 0 && st.m_LastXRef < 0)
    end = st.m_LastTrailer;
  // Entered relative to the header like the object offsets, as a final sorted offset after the
  // last object.
  AddSortedOffset(end - header);

  // Object streams come first: RecoverTrailer searches PDFXREF_OBJSTREAM entries for a catalog,
  // and resolving a Root may need objects held in streams.
  RecoverObjectStreams(st);
  RecoverTrailer(st);
  // An empty scan still returns TRUE, with empty tables and no trailer.
  return TRUE;
}

// H is the absolute offset of the header's first digit. The tokenizer reads the header again and
// parses the object unless the budget is spent; the object's type is noted, then the number is
// entered as a file object. Returns the absolute end of a parsed object, or -1 when none was
// parsed; numbers above kMaxRebuildObjNum get -1 and are not entered at all.
FX_FILESIZE CPDF_Parser::RebuildObjectFound(RebuildState& st, FX_DWORD objnum, FX_DWORD gennum, FX_FILESIZE H) {
  if (objnum > kMaxRebuildObjNum)
    return -1;
  const FX_FILESIZE header = m_Syntax.GetHeaderOffset();
  const FX_FILESIZE objPos = H - header;
  AddSortedOffset(objPos);
  st.m_LastObjHeader = H;

  // The header once more through the tokenizer, then the object.
  const FX_FILESIZE saved = m_Syntax.GetPos();
  m_Syntax.SetPos(objPos);
  CPDF_Object* pObj = nullptr;
  FX_FILESIZE objEnd = -1;
  FX_BOOL bNumber = FALSE;
  m_Syntax.ReadWord(bNumber);
  FX_DWORD realnum = static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr()));
  // The tokenizer's number must equal the scanner's, except for object 0, where any number passes.
  // The generation read here is used for parsing, while gennum is the one entered.
  if (bNumber && !m_Syntax.GetWordView().IsEmpty() && (objnum == 0 || realnum == objnum)) {
    m_Syntax.ReadWord(bNumber);
    FX_DWORD realgen = static_cast<FX_DWORD>(FX_StringToInt(m_Syntax.GetWordView().c_ptr()));
    if (bNumber && !m_Syntax.GetWordView().IsEmpty()) {
      m_Syntax.ReadWord(bNumber);
      // Once the budget is spent, headers are still entered below but no object is parsed. No end
      // is returned, so the scan goes on inside the object's text.
      if (m_Syntax.GetWordView() == "obj" && !st.m_bBudgetOut) {
        const FX_FILESIZE before = m_Syntax.GetPos();
        pObj = m_Syntax.ParseObjectStrict(m_pDocument, objnum, realgen, 0, nullptr);
        const FX_FILESIZE after = m_Syntax.GetPos();
        if (pObj) {
          objEnd = after;
        } else {
          // Only failed parses are charged, by the bytes consumed before giving up; a parsed
          // object is stepped over, so its text is not read twice.
          st.m_ParseBudget -= after - before;
          if (st.m_ParseBudget < 0) {
            st.m_bBudgetOut = true;
            m_Warnings.Add(objnum, objPos,
                           "unreadable objects exceed kRebuildFailedParseFactor/kRebuildFailedParseBase; "
                           "later headers are entered without reading their objects");
          }
        }
      }
    }
  }
  m_Syntax.SetPos(saved);

  if (pObj) {
    CPDF_Dictionary* pDict = OwnDict(pObj);
    CFX_ByteString type = pDict ? pDict->GetString("Type") : CFX_ByteString();
    // pDict is reached only when type is "XRef", which needs a dictionary. The clone outlives the
    // stream, which is destroyed below. It becomes the trailer when Root resolves to a dictionary
    // with "Pages", replacing any earlier trailer.
    if (pObj->IsStream() && type == "XRef" && pDict->KeyExist("Size")) {
      CPDF_Dictionary* pRoot = pDict->GetDict("Root");
      CPDF_Object* pCopy = pDict->Clone();
      if (pCopy && pRoot && pRoot->KeyExist("Pages")) {
        if (m_pTrailer)
          m_pTrailer->Release();
        m_pTrailer = pCopy->AsDictionary();
      } else if (pCopy) {
        // The catalog may sit in an object stream not indexed yet; see RecoverTrailer.
        if (st.m_pXRefCandidate)
          st.m_pXRefCandidate->Release();
        st.m_pXRefCandidate = pCopy->AsDictionary();
      }
    } else if (pObj->IsStream() && type == "ObjStm") {
      // Recorded in file order; RecoverObjectStreams reads them after the scan.
      st.m_ObjectStreams.Add(objnum);
    } else if (type == "Catalog") {
      // Only the number is kept, so the last catalog in the file wins.
      st.m_LastCatalog = objnum;
    }
  }

  const int index = static_cast<int>(objnum);
  // A number not yet entered, or entered with offset 0, takes this header whether or not its
  // object parsed. A number already entered moves only for a header whose object parsed. The
  // generation is cut to 16 bits, so 65536 is entered as 0.
  if (objnum >= GetXRefSize() || m_ObjectInfo[index] == 0) {
    if (EnsureXRefSize(objnum + 1)) {
      m_ObjectInfo[index] = static_cast<FX_DWORD>(objPos);
      m_V5Type[index] = PDFXREF_FILE;
      m_ObjVersion[index] = static_cast<FX_WORD>(gennum);
    }
  } else if (pObj) {
    // A later definition replaces an earlier one.
    m_ObjectInfo[index] = static_cast<FX_DWORD>(objPos);
    if (m_ObjVersion[index] != static_cast<FX_WORD>(gennum))
      m_bVersionUpdated = TRUE;
    m_ObjVersion[index] = static_cast<FX_WORD>(gennum);
  }
  if (pObj)
    pObj->Destroy();
  return objEnd >= 0 ? header + objEnd : -1;
}

// pos is the absolute offset just after "trailer". The first trailer that parses to a dictionary
// while no trailer exists becomes the trailer. Later ones are merged into it key by key when their
// Root is missing or names an entered object. Once the budget is spent, only the position is
// recorded.
void CPDF_Parser::RebuildTrailerFound(RebuildState& st, FX_FILESIZE pos) {
  st.m_LastTrailer = pos - 7;
  if (st.m_bBudgetOut)
    return;
  const FX_FILESIZE saved = m_Syntax.GetPos();
  const FX_FILESIZE start = pos - m_Syntax.GetHeaderOffset();
  m_Syntax.SetPos(start);
  CPDF_Object* pObj = m_Syntax.ParseObject(m_pDocument, 0, 0, 0, nullptr, TRUE);
  // Trailers are not stepped over, so each one's text is charged like an unreadable object's.
  st.m_ParseBudget -= m_Syntax.GetPos() - start;
  if (st.m_ParseBudget < 0 && !st.m_bBudgetOut) {
    st.m_bBudgetOut = true;
    m_Warnings.Add(0, start, "trailers exceed kRebuildFailedParseFactor/kRebuildFailedParseBase; later ones "
                             "are not read");
  }
  CPDF_Dictionary* pDict = OwnDict(pObj);
  if (!pDict) {
    if (pObj)
      pObj->Destroy();
    m_Syntax.SetPos(saved);
    return;
  }
  if (!m_pTrailer) {
    // A stream's dictionary belongs to the stream, so it is cloned before the stream is destroyed.
    // A plain dictionary is kept and becomes owned by m_pTrailer, so pObj is not destroyed on that
    // path.
    if (pObj->IsStream()) {
      CPDF_Object* pCopy = pDict->Clone();
      pObj->Destroy();
      m_pTrailer = pCopy ? pCopy->AsDictionary() : nullptr;
    } else {
      m_pTrailer = pDict;
    }
    // startxref is read from where ParseObject stopped, and only for the first trailer that parses
    // to a dictionary while no trailer exists. A trailer that fails to parse leaves the flag set
    // for the next one.
    if (st.m_bFirstTrailer) {
      st.m_bFirstTrailer = false;
      FX_BOOL bNumber = FALSE;
      m_Syntax.ReadWord(bNumber);
      if (m_Syntax.GetWordView() == "startxref") {
        m_Syntax.ReadWord(bNumber);
        if (bNumber && !m_Syntax.GetWordView().IsEmpty())
          m_LastXRefOffset = FX_StringToInt(m_Syntax.GetWordView().c_ptr());
      }
    }
    m_Syntax.SetPos(saved);
    return;
  }
  st.m_bFirstTrailer = false;
  // Example: "Root 3 0 R" merges when object 3 was entered. A Root naming an object never entered,
  // a Root naming one held in an object stream (streams are entered only after the scan) and a
  // direct Root dictionary all leave this trailer unused.
  CPDF_Object* pRoot = pDict->GetElement("Root");
  bool bMerge = !pRoot;
  if (pRoot && pRoot->IsReference()) {
    FX_DWORD rootnum = pRoot->AsReference()->GetRefObjNum();
    bMerge = rootnum < GetXRefSize() && m_ObjectInfo[static_cast<int>(rootnum)] != 0;
  }
  if (bMerge) {
    // Each entry replaces an equal key of the trailer, found by a linear search: the product of
    // the two sizes is charged, so trailers of thousands of keys cannot make this quadratic.
    st.m_ParseBudget -= static_cast<FX_INT64>(pDict->GetCount()) * (m_pTrailer->GetCount() + 1);
    bMerge = st.m_ParseBudget >= 0;
    if (!bMerge)
      m_Warnings.Add(0, start, "trailer too large to merge within kRebuildFailedParseFactor/kRebuildFailedParseBase; "
                               "ignored");
  }
  if (bMerge) {
    FX_POSITION it = pDict->GetStartPos();
    while (it) {
      CFX_ByteString key;
      CPDF_Object* pValue = pDict->GetNextElement(it, key);
      if (pValue)
        m_pTrailer->SetAt(key.AsView(), pValue->Clone(), m_pDocument);
    }
  }
  pObj->Destroy();
  m_Syntax.SetPos(saved);
}

// Each stream the scan recorded is decoded through GetObjectStream, and one that cannot be loaded
// is passed over. Members are entered with the stream's number in m_ObjectInfo in place of an
// offset.
void CPDF_Parser::RecoverObjectStreams(RebuildState& st) {
  // Newest stream first, and only numbers still free: an object the file defines in its text, or
  // in a later object stream, keeps that definition.
  for (int s = st.m_ObjectStreams.GetSize() - 1; s >= 0; s--) {
    const FX_DWORD stmnum = st.m_ObjectStreams[s];
    ObjectStream* pStm = GetObjectStream(stmnum);
    if (!pStm)
      continue;
    int added = 0;
    // m_Pairs is flat, a number then its offset; k + 1 guards an odd count. Object 0, numbers
    // above the limit and the stream's own number are skipped.
    for (int k = 0; k + 1 < pStm->m_Pairs.GetSize(); k += 2) {
      const FX_DWORD objnum = pStm->m_Pairs[k];
      if (objnum == 0 || objnum > kMaxRebuildObjNum || objnum == stmnum)
        continue;
      if (objnum < GetXRefSize() && m_V5Type[static_cast<int>(objnum)] != PDFXREF_FREE)
        continue;
      // If the table cannot grow, this stream's remaining members are dropped, but older streams
      // are still tried.
      if (!EnsureXRefSize(objnum + 1))
        break;
      m_V5Type[static_cast<int>(objnum)] = PDFXREF_OBJSTREAM;
      m_ObjectInfo[static_cast<int>(objnum)] = stmnum;
      added++;
    }
    // A stream that supplied at least one object, and was entered as a file object, is marked as a
    // holder.
    if (added && m_V5Type[static_cast<int>(stmnum)] == PDFXREF_FILE)
      m_V5Type[static_cast<int>(stmnum)] = PDFXREF_STREAMHOLDER;
  }
}

// Root must be a reference, so a direct dictionary fails here; the reference must resolve to a
// dictionary with "Pages".
bool CPDF_Parser::TrailerHasCatalog(CPDF_Dictionary* pTrailer) {
  if (!pTrailer)
    return false;
  CPDF_Object* pRoot = pTrailer->GetElement("Root");
  if (!pRoot || !pRoot->IsReference())
    return false;
  CPDF_Dictionary* pCatalog = pRoot->GetDict();
  return pCatalog && pCatalog->KeyExist("Pages");
}

// The current trailer is kept if its Root is a catalog; otherwise the last cross-reference stream
// dictionary is taken if its Root is one. Failing both, Root is set to the last catalog in the
// file's text or the first one held in an object stream, creating a trailer if none exists.
// Without a document, only the first two are tried.
void CPDF_Parser::RecoverTrailer(RebuildState& st) {
  if (TrailerHasCatalog(m_pTrailer))
    return;
  if (TrailerHasCatalog(st.m_pXRefCandidate)) {
    m_Warnings.Add(0, 0, "trailer taken from the last cross-reference stream found");
    if (m_pTrailer)
      m_pTrailer->Release();
    // Ownership moves to m_pTrailer; clearing the candidate keeps RebuildState's destructor from
    // releasing it.
    m_pTrailer = st.m_pXRefCandidate;
    st.m_pXRefCandidate = nullptr;
    return;
  }
  FX_DWORD catalog = st.m_LastCatalog;
  if (!catalog && m_pDocument) {
    // The catalog of a file written with object streams is usually inside one.
    for (FX_DWORD objnum = GetNextObjNum(0); objnum && !catalog; objnum = GetNextObjNum(objnum)) {
      if (m_V5Type[static_cast<int>(objnum)] != PDFXREF_OBJSTREAM)
        continue;
      // Each object held in a stream is loaded through the document, in GetNextObjNum's order,
      // until one has Type "Catalog".
      CPDF_Object* pObj = m_pDocument->GetIndirectObject(objnum);
      CPDF_Dictionary* pDict = pObj ? pObj->AsDictionary() : nullptr;
      if (pDict && pDict->GetString("Type") == "Catalog")
        catalog = objnum;
    }
  }
  if (!catalog || !m_pDocument)
    return;
  // An existing trailer lacking a catalog keeps its other keys and only gets a new Root; a new
  // trailer also gets Size, the table's size after rebuilding.
  if (!m_pTrailer) {
    m_pTrailer = CPDF_Dictionary::Create();
    if (!m_pTrailer)
      return;
    m_pTrailer->SetAtInteger("Size", static_cast<int>(GetXRefSize()));
  }
  m_pTrailer->SetAtReference("Root", m_pDocument, catalog);
  m_Warnings.Add(catalog, 0, "no trailer names a catalog; the catalog found by scanning is used");
}

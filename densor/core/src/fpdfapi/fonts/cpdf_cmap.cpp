/*
 * Maps PDF character codes to CIDs and CIDs to Unicode values. A CPDF_CMap is loaded in one of two
 * ways: by name, from a row of the predefined table plus a built-in map from the font globals, or
 * by parsing an embedded CMap stream word by word into a 65,536-entry table and a sorted list for
 * larger codes. CIDFromCharCode picks identity, the built-in chain, the table or the list, in that
 * order. GetNextChar, CountChar and AppendChar split and build byte strings by the coding scheme,
 * and for MixedFourBytes they read the code-space ranges stored in m_pLeadingBytes.
 * CPDF_CMapManager caches CMaps by name and CID-to-Unicode maps by charset, and deletes them, or
 * reloads them in place, in DropAll.
 */
#include "fpdfapi/fonts/cpdf_cmap.h"

#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/parser/cpdf_simple_parser.h"
#include "fpdfapi/parser/fpdf_serial.h"

namespace {

// One row of the predefined-CMap table: leading-byte segments are inclusive byte ranges.
struct PredefinedCMap {
  const FX_CHAR* m_pName;
  int m_Charset;
  int m_Coding;
  int m_CodingScheme;
  FX_BYTE m_LeadingSegs[4];  // up to two segments, pairs of first and last byte
  // Number of valid first/last pairs in m_LeadingSegs; 0 for the TwoBytes Unicode rows, which need
  // no leading-byte flags.
  int m_SegCount;
};

// Searched by LoadPredefined with the last two characters of the name removed, so "90ms-RKSJ-H"
// and "90ms-RKSJ-V" both find the "90ms-RKSJ" row.
const PredefinedCMap kPredefinedCMaps[] = {
    {"GB-EUC", CIDSET_GB1, CIDCODING_GB, CPDF_CMap::MixedTwoBytes, {0xA1, 0xFE}, 1},
    {"GBpc-EUC", CIDSET_GB1, CIDCODING_GB, CPDF_CMap::MixedTwoBytes, {0xA1, 0xFC}, 1},
    {"GBK-EUC", CIDSET_GB1, CIDCODING_GB, CPDF_CMap::MixedTwoBytes, {0x81, 0xFE}, 1},
    {"GBKp-EUC", CIDSET_GB1, CIDCODING_GB, CPDF_CMap::MixedTwoBytes, {0x81, 0xFE}, 1},
    {"GBK2K-EUC", CIDSET_GB1, CIDCODING_GB, CPDF_CMap::MixedTwoBytes, {0x81, 0xFE}, 1},
    {"GBK2K", CIDSET_GB1, CIDCODING_GB, CPDF_CMap::MixedTwoBytes, {0x81, 0xFE}, 1},
    {"UniGB-UCS2", CIDSET_GB1, CIDCODING_UCS2, CPDF_CMap::TwoBytes, {}, 0},
    {"UniGB-UTF16", CIDSET_GB1, CIDCODING_UTF16, CPDF_CMap::TwoBytes, {}, 0},
    {"B5pc", CIDSET_CNS1, CIDCODING_BIG5, CPDF_CMap::MixedTwoBytes, {0xA1, 0xFC}, 1},
    {"HKscs-B5", CIDSET_CNS1, CIDCODING_BIG5, CPDF_CMap::MixedTwoBytes, {0x88, 0xFE}, 1},
    {"ETen-B5", CIDSET_CNS1, CIDCODING_BIG5, CPDF_CMap::MixedTwoBytes, {0xA1, 0xFE}, 1},
    {"ETenms-B5", CIDSET_CNS1, CIDCODING_BIG5, CPDF_CMap::MixedTwoBytes, {0xA1, 0xFE}, 1},
    {"UniCNS-UCS2", CIDSET_CNS1, CIDCODING_UCS2, CPDF_CMap::TwoBytes, {}, 0},
    {"UniCNS-UTF16", CIDSET_CNS1, CIDCODING_UTF16, CPDF_CMap::TwoBytes, {}, 0},
    {"83pv-RKSJ", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes, {0x81, 0x9F, 0xE0, 0xFC}, 2},
    {"90ms-RKSJ", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes, {0x81, 0x9F, 0xE0, 0xFC}, 2},
    {"90msp-RKSJ", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes, {0x81, 0x9F, 0xE0, 0xFC}, 2},
    {"90pv-RKSJ", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes, {0x81, 0x9F, 0xE0, 0xFC}, 2},
    {"Add-RKSJ", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes, {0x81, 0x9F, 0xE0, 0xFC}, 2},
    {"EUC", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes, {0x8E, 0x8E, 0xA1, 0xFE}, 2},
    {"H", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::TwoBytes, {0x21, 0x7E}, 1},
    {"V", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::TwoBytes, {0x21, 0x7E}, 1},
    {"Ext-RKSJ", CIDSET_JAPAN1, CIDCODING_JIS, CPDF_CMap::MixedTwoBytes, {0x81, 0x9F, 0xE0, 0xFC}, 2},
    {"UniJIS-UCS2", CIDSET_JAPAN1, CIDCODING_UCS2, CPDF_CMap::TwoBytes, {}, 0},
    {"UniJIS-UCS2-HW", CIDSET_JAPAN1, CIDCODING_UCS2, CPDF_CMap::TwoBytes, {}, 0},
    {"UniJIS-UTF16", CIDSET_JAPAN1, CIDCODING_UTF16, CPDF_CMap::TwoBytes, {}, 0},
    {"KSC-EUC", CIDSET_KOREA1, CIDCODING_KOREA, CPDF_CMap::MixedTwoBytes, {0xA1, 0xFE}, 1},
    {"KSCms-UHC", CIDSET_KOREA1, CIDCODING_KOREA, CPDF_CMap::MixedTwoBytes, {0x81, 0xFE}, 1},
    {"KSCms-UHC-HW", CIDSET_KOREA1, CIDCODING_KOREA, CPDF_CMap::MixedTwoBytes, {0x81, 0xFE}, 1},
    {"KSCpc-EUC", CIDSET_KOREA1, CIDCODING_KOREA, CPDF_CMap::MixedTwoBytes, {0xA1, 0xFD}, 1},
    {"UniKS-UCS2", CIDSET_KOREA1, CIDCODING_UCS2, CPDF_CMap::TwoBytes, {}, 0},
    {"UniKS-UTF16", CIDSET_KOREA1, CIDCODING_UTF16, CPDF_CMap::TwoBytes, {}, 0},
};

// Indexed by CIDSET value; CharsetToCodePage returns 0 for anything outside this array.
const int kCharsetCodePages[CIDSET_NUM_SETS] = {0, 936, 950, 932, 949, 1200};

// A hexadecimal digit of a code-space bound; other characters count as
// (character & ~0x20) - 'A' + 10.
int BoundDigit(FX_BYTE ch) {
  // Example: 'a' becomes 'A' after clearing bit 0x20, giving 10; 'f' gives 15.
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  return (ch & ~0x20) - 'A' + 10;
}

// A code-space range from its lower and upper words; false when it has more than four bytes.
bool MakeCodeRange(const CFX_ByteStringView& lower, const CFX_ByteStringView& upper,
                   CPDF_CMap::CodeRange& range) {
  // Position of the closing '>' in the lower word, or -1 when the word has none.
  FX_STRSIZE close = -1;
  for (FX_STRSIZE i = 0; i < lower.GetLength(); i++) {
    if (lower[i] == '>') {
      close = i;
      break;
    }
  }
  // Each byte takes two hex digits after '<': "<8140>" has '>' at index 5, so the size is (5 - 1)
  // / 2 = 2 bytes. Without '>', the whole word after '<' is used, so digits are never read past
  // its end.
  int size = close >= 0 ? (close - 1) / 2 : (lower.GetLength() - 1) / 2;
  if (size > 4)
    return false;
  range.m_CharSize = size;
  for (int i = 0; i < size; i++) {
    range.m_Lower[i] = static_cast<FX_BYTE>(BoundDigit(lower[1 + 2 * i]) * 16 + BoundDigit(lower[2 + 2 * i]));
    // The upper word may be shorter: a missing digit counts as 0.
    FX_STRSIZE hi = 1 + 2 * i;
    int d1 = hi < upper.GetLength() ? BoundDigit(upper[hi]) : 0;
    int d2 = hi + 1 < upper.GetLength() ? BoundDigit(upper[hi + 1]) : 0;
    range.m_Upper[i] = static_cast<FX_BYTE>(d1 * 16 + d2);
  }
  return true;
}

// 0: no range holds the bytes; 1: a longer range holds them (one more byte); 2: complete.
int CheckCodeRange(const FX_BYTE* codes, int size, const CPDF_CMap::CodeRange* ranges, int nRanges) {
  // The answer does not depend on range order; scanning stops early only when an exact-size range
  // holds all the bytes.
  int result = 0;
  for (int i = nRanges - 1; i >= 0; i--) {
    const CPDF_CMap::CodeRange& range = ranges[i];
    if (range.m_CharSize < size)
      continue;
    bool inside = true;
    for (int k = 0; k < size && inside; k++)
      inside = codes[k] >= range.m_Lower[k] && codes[k] <= range.m_Upper[k];
    if (!inside)
      continue;
    if (range.m_CharSize == size)
      return 2;
    result = 1;
  }
  return result;
}

// Two-byte and four-byte lookups of a built-in map (binary searches over sorted records).
bool FindWordCID(const FXCMAP_CMap* pMap, FX_WORD code, FX_WORD& cid) {
  const FX_WORD* map = pMap->m_pWordMap;
  int lo = 0;
  int hi = pMap->m_WordCount - 1;
  // FXCMAP_SINGLE stores {code, cid} pairs sorted by code; the other layout stores {first, last,
  // cid} triples sorted by first.
  if (pMap->m_WordMapType == FXCMAP_SINGLE) {
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      FX_WORD key = map[mid * 2];
      if (key == code) {
        cid = map[mid * 2 + 1];
        return true;
      }
      if (key < code)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return false;
  }
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const FX_WORD* rec = map + mid * 3;
    if (code < rec[0]) {
      hi = mid - 1;
    } else if (code > rec[1]) {
      lo = mid + 1;
    } else {
      // Example: triple {0x8140, 0x817E, 633} and code 0x8142 give 633 + 2 = 635.
      cid = static_cast<FX_WORD>(rec[2] + code - rec[0]);
      return true;
    }
  }
  return false;
}

bool FindDWordCID(const FXCMAP_CMap* pMap, FX_DWORD code, FX_WORD& cid) {
  const FX_WORD* map = pMap->m_pDWordMap;
  FX_WORD low = static_cast<FX_WORD>(code & 0xFFFF);
  int lo = 0;
  int hi = pMap->m_DWordCount - 1;
  // Single records are {high word, low word, cid}; range records are {high word, first low, last
  // low, cid}, and a range never crosses a high word.
  int unit = pMap->m_DWordMapType == FXCMAP_SINGLE ? 3 : 4;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const FX_WORD* rec = map + mid * unit;
    FX_DWORD first = (static_cast<FX_DWORD>(rec[0]) << 16) | rec[1];
    FX_DWORD last = unit == 3 ? first : ((static_cast<FX_DWORD>(rec[0]) << 16) | rec[2]);
    if (code < first) {
      hi = mid - 1;
    } else if (code > last) {
      lo = mid + 1;
    } else {
      // rec[unit - 1] is the CID field of either layout. For single records low equals rec[1], so
      // this gives rec[2]. Example: {0x0002, 0x0100, 0x01FF, 500} and code 0x00020105 give 505.
      cid = static_cast<FX_WORD>(rec[unit - 1] + low - rec[1]);
      return true;
    }
  }
  return false;
}

// Two-byte entries of an embedded CMap in file order.
struct WordRange {
  FX_DWORD m_Start;
  FX_DWORD m_End;
  FX_DWORD m_CID;
};

// qsort passes pointers to two-DWORD records; only the first DWORD, the first code, decides the
// order.
int CompareFirstCode(const void* a, const void* b) {
  FX_DWORD x = *static_cast<const FX_DWORD*>(a);
  FX_DWORD y = *static_cast<const FX_DWORD*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The next code at or after code that no later entry has written (65536: none); path halving
// keeps every step short.
FX_DWORD NextFreeCode(FX_DWORD* nextFree, FX_DWORD code) {
  // A free code points to itself and a written code points to code + 1. Example: with 10, 11 and
  // 12 written, a call at 10 makes nextFree[10] = 12 and then returns 13.
  while (nextFree[code] != code) {
    nextFree[code] = nextFree[nextFree[code]];
    code = nextFree[code];
  }
  return code;
}

}  // namespace

// "<1A2>" reads as hex 0x1A2 = 418 and "123" as decimal 123. Reading stops at the first character
// that is not a digit, so "<>" or a word starting with a letter gives 0.
FX_DWORD CMap_GetCode(const CFX_ByteStringView& word) {
  FX_DWORD value = 0;
  if (word.GetAt(0) == '<') {
    for (FX_STRSIZE i = 1; i < word.GetLength() && FXSYS_IsHexDigit(word[i]); i++)
      value = value * 16 + static_cast<FX_DWORD>(PDF_HexDigitValue(word[i]));
    return value;
  }
  for (FX_STRSIZE i = 0; i < word.GetLength() && FXSYS_IsDigit(word[i]); i++)
    value = value * 10 + static_cast<FX_DWORD>(word[i] - '0');
  return value;
}

int CharsetToCodePage(int charset) {
  return charset >= 0 && charset < CIDSET_NUM_SETS ? kCharsetCodePages[charset] : 0;
}

int CharsetFromOrdering(const CFX_ByteStringView& ordering) {
  static const FX_CHAR* const kOrderings[] = {"GB1", "CNS1", "Japan1", "Korea1", "UCS"};
  for (int i = 0; i < 5; i++) {
    // GB1 gives 1 and UCS gives 5, one more than its index.
    if (ordering == kOrderings[i])
      return i + 1;
  }
  return CIDSET_UNKNOWN;
}

// Linear search of the list for the given charset in the font globals. Returns null when there are
// no globals, when the charset is out of range, or when no name matches.
const FXCMAP_CMap* FindEmbeddedCMap(const CFX_ByteStringView& name, int charset) {
  CPDF_FontGlobals* pGlobals = CPDF_FontGlobals::Get();
  if (!pGlobals || charset < 0 || charset >= CIDSET_NUM_SETS)
    return nullptr;
  const CPDF_FontGlobals::EmbeddedCharset& set = pGlobals->m_EmbeddedCharsets[charset];
  for (int i = 0; i < set.m_Count; i++) {
    if (name == set.m_pMapList[i].m_Name)
      return &set.m_pMapList[i];
  }
  return nullptr;
}

FX_WORD CIDFromBuiltinCMap(const FXCMAP_CMap* pMap, FX_DWORD charcode) {
  // Parents are earlier records of the same list; a chain longer than any list is damaged data.
  for (int depth = 0; pMap && depth < 64; depth++) {
    FX_WORD cid = 0;
    // Codes above 0xFFFF only use the four-byte map and smaller codes only the two-byte map. A
    // miss in either moves on to the parent record.
    if (charcode > 0xFFFF) {
      if (pMap->m_pDWordMap && FindDWordCID(pMap, charcode, cid))
        return cid;
    } else if (pMap->m_pWordMap && FindWordCID(pMap, static_cast<FX_WORD>(charcode), cid)) {
      return cid;
    }
    // m_UseOffset is a record offset within the same array, so the next step is pointer
    // arithmetic, not a fresh lookup. A map without a two-byte table never chains, and the result
    // 0 means unmapped.
    if (!pMap->m_pWordMap || pMap->m_UseOffset == 0)
      return 0;
    pMap += pMap->m_UseOffset;
  }
  return 0;
}

void LoadCID2UnicodeTable(int charset, const FX_WORD*& pMap, FX_DWORD& count) {
  // Outputs are cleared first, so every early return leaves an empty table.
  pMap = nullptr;
  count = 0;
  CPDF_FontGlobals* pGlobals = CPDF_FontGlobals::Get();
  if (!pGlobals || charset < 0 || charset >= CIDSET_NUM_SETS)
    return;
  pMap = pGlobals->m_EmbeddedToUnicodes[charset].m_pMap;
  count = pMap ? pGlobals->m_EmbeddedToUnicodes[charset].m_Count : 0;
}

// ---------------------------------------------------------------------------------------------
// CPDF_CMap

CPDF_CMap::CPDF_CMap()
    : m_bVertical(FALSE),
      m_Charset(CIDSET_UNKNOWN),
      m_Coding(CIDCODING_UNKNOWN),
      m_CodingScheme(TwoBytes),
      m_nCodeRanges(0),
      m_pLeadingBytes(nullptr),
      m_pMapping(nullptr),
      m_pAddMapping(nullptr),
      m_bLoaded(FALSE),
      m_pEmbedMap(nullptr) {}

// m_pEmbedMap is not freed: it points into the font globals' lists. m_pLeadingBytes holds either
// 256 flags or a CodeRange array, depending on the scheme.
CPDF_CMap::~CPDF_CMap() {
  FX_Free(m_pLeadingBytes);
  FX_Free(m_pMapping);
  FX_Free(m_pAddMapping);
}

// Returns to the constructor's state so LoadPredefined can run again on the same object, which
// DropAll does on reload. The pointers are nulled so the destructor does not free them a second
// time.
void CPDF_CMap::Reset() {
  FX_Free(m_pLeadingBytes);
  FX_Free(m_pMapping);
  FX_Free(m_pAddMapping);
  m_pLeadingBytes = nullptr;
  m_pMapping = nullptr;
  m_pAddMapping = nullptr;
  m_PredefinedCMap.Empty();
  m_bVertical = FALSE;
  m_Charset = CIDSET_UNKNOWN;
  m_Coding = CIDCODING_UNKNOWN;
  m_CodingScheme = TwoBytes;
  m_nCodeRanges = 0;
  m_bLoaded = FALSE;
  m_pEmbedMap = nullptr;
}

FX_BOOL CPDF_CMap::LoadPredefined(CPDF_CMapManager*, const CFX_ByteString& name) {
  m_PredefinedCMap = name;
  // Identity CMaps need no table: CIDFromCharCode returns the code itself, and the scheme stays at
  // the default TwoBytes. Index 9 is the last character of either name.
  if (name == "Identity-H" || name == "Identity-V") {
    m_Coding = CIDCODING_CID;
    m_bVertical = name[9] == 'V';
    m_bLoaded = TRUE;
    return TRUE;
  }
  FX_STRSIZE len = name.GetLength();
  m_bVertical = len > 0 && name[len - 1] == 'V';
  // Example: "90ms-RKSJ-V" sets vertical and gives the key "90ms-RKSJ". A name of two characters
  // or fewer is used whole.
  CFX_ByteString key = len > 2 ? name.Left(len - 2) : name;
  const PredefinedCMap* pRow = nullptr;
  for (const PredefinedCMap& row : kPredefinedCMaps) {
    if (key == row.m_pName) {
      pRow = &row;
      break;
    }
  }
  if (!pRow)
    return FALSE;
  m_Charset = pRow->m_Charset;
  m_Coding = pRow->m_Coding;
  m_CodingScheme = pRow->m_CodingScheme;
  // Marks every byte in the row's segments as a lead byte. For 90ms-RKSJ, 0x81..0x9F and
  // 0xE0..0xFC start two-byte codes and every other byte is a one-byte code.
  if (m_CodingScheme == MixedTwoBytes) {
    m_pLeadingBytes = static_cast<FX_LPBYTE>(FX_Alloc(256));
    if (!m_pLeadingBytes)
      return FALSE;
    FXSYS_memset(m_pLeadingBytes, 0, 256);
    for (int seg = 0; seg < pRow->m_SegCount; seg++) {
      for (int b = pRow->m_LeadingSegs[seg * 2]; b <= pRow->m_LeadingSegs[seg * 2 + 1]; b++)
        m_pLeadingBytes[b] = 1;
    }
  }
  // The built-in map is looked up by the full name, with its suffix, not by the table key. When it
  // is missing, the fields set above stay in place but m_bLoaded stays FALSE.
  m_pEmbedMap = FindEmbeddedCMap(name.AsView(), m_Charset);
  if (!m_pEmbedMap)
    return FALSE;
  m_bLoaded = TRUE;
  return TRUE;
}

FX_BOOL CPDF_CMap::LoadEmbedded(FX_LPCBYTE pData, FX_DWORD size) {
  m_pMapping = FX_AllocN<FX_WORD>(65536);
  if (!m_pMapping)
    return FALSE;
  // Zeroed so that any code no entry covers maps to CID 0.
  FXSYS_memset(m_pMapping, 0, 65536 * sizeof(FX_WORD));

  // Two-byte entries are collected first and written last to first, each code once, so that a
  // stream of many overlapping 65,536-code ranges costs no more than one pass over the table
  // (a later entry still wins, as if written in order).
  CFX_ArrayTemplate<WordRange> wordRanges;
  CFX_DWordArray additions;  // pairs {first code, (count << 16) + first CID}
  additions.SetSize(0, 10240 / sizeof(FX_DWORD));
  CFX_ArrayTemplate<CodeRange> codeRanges;

  CPDF_SimpleParser parser(pData, size);
  // Parser states: 0 idle, 1 cidchar entries, 2 cidrange entries, 3 Registry value, 4 Ordering
  // value, 5 Supplement value, 6 WMode value, 7 code-space bounds.
  int state = 0;
  int codeSeq = 0;
  FX_DWORD codePoints[3] = {0, 0, 0};
  CFX_ByteStringView lastWord;
  while (true) {
    CFX_ByteStringView word = parser.GetWord();
    if (word.IsEmpty())
      break;
    if (word == "begincidchar") {
      state = 1;
      codeSeq = 0;
    } else if (word == "begincidrange") {
      state = 2;
      codeSeq = 0;
    } else if (word == "endcidrange" || word == "endcidchar") {
      state = 0;
    } else if (word == "/WMode") {
      state = 6;
    } else if (word == "/Registry") {
      state = 3;
    } else if (word == "/Ordering") {
      state = 4;
    } else if (word == "/Supplement") {
      state = 5;
    } else if (word == "begincodespacerange") {
      state = 7;
      codeSeq = 0;
    } else if (word == "usecmap") {
      // Parent CMaps are not loaded.
    } else if (state == 1 || state == 2) {
      codePoints[codeSeq++] = CMap_GetCode(word);
      // A cidchar entry has two words (code, CID) and a cidrange entry has three (start, end,
      // CID). The CID is always the last word collected.
      if (codeSeq == (state == 1 ? 2 : 3)) {
        FX_DWORD start = codePoints[0];
        FX_DWORD end = state == 1 ? start : codePoints[1];
        FX_DWORD cid = codePoints[codeSeq - 1];
        // The split is by end code. A range ending above 0xFFFF, even one starting below it, goes
        // to the additions as {start, (end - start) << 16 + cid}. A two-byte range with start >
        // end is dropped.
        if (end <= 0xFFFF) {
          if (start <= end)
            FPDF_AddGrowing(wordRanges, WordRange{start, end, cid});
        } else {
          FPDF_AddGrowing(additions, start);
          FPDF_AddGrowing(additions, ((end - start) << 16) + cid);
        }
        codeSeq = 0;
      }
    } else if (state == 3 || state == 5) {
      state = 0;
    } else if (state == 4) {
      // Mid strips the first and last characters, so "(Japan1)" gives "Japan1".
      m_Charset = CharsetFromOrdering(word.Mid(1, word.GetLength() - 2));
      state = 0;
    } else if (state == 6) {
      m_bVertical = CMap_GetCode(word) != 0;
      state = 0;
    } else if (state == 7) {
      // Example: "<00> <80> <8140> <9FFC>" gives two ranges, so the scheme becomes MixedFourBytes
      // and m_pLeadingBytes holds the CodeRange array. A single two-byte range gives TwoBytes and
      // any other single size gives OneByte. No ranges leave the scheme unchanged.
      if (word == "endcodespacerange") {
        int nRanges = codeRanges.GetSize();
        if (nRanges > 1) {
          FX_LPBYTE pRanges = static_cast<FX_LPBYTE>(FX_AllocArray(nRanges, sizeof(CodeRange)));
          if (pRanges) {
            FXSYS_memcpy(pRanges, codeRanges.GetData(), nRanges * sizeof(CodeRange));
            FX_Free(m_pLeadingBytes);
            m_pLeadingBytes = pRanges;
            m_nCodeRanges = nRanges;
            m_CodingScheme = MixedFourBytes;
          }
        } else if (nRanges == 1) {
          m_CodingScheme = codeRanges[0].m_CharSize == 2 ? TwoBytes : OneByte;
        }
        state = 0;
      } else if (word.GetAt(0) == '<') {
        // Every second bound word closes a pair, and lastWord, the word just before it, is the
        // lower bound.
        if (codeSeq % 2) {
          CodeRange range;
          if (MakeCodeRange(lastWord, word, range))
            codeRanges.Add(range);
        }
        codeSeq++;
      }
    }
    lastWord = word;
  }

  // Later entries first; each code is written by the last entry that covers it.
  if (wordRanges.GetSize()) {
    // Entry 65536 is never written, because every end code is at most 0xFFFF. It always stays
    // free, so each NextFreeCode walk ends there at the latest.
    FX_DWORD* nextFree = FX_AllocN<FX_DWORD>(65537);
    if (!nextFree)
      return FALSE;
    for (FX_DWORD i = 0; i <= 65536; i++)
      nextFree[i] = i;
    for (int r = wordRanges.GetSize() - 1; r >= 0; r--) {
      const WordRange& range = wordRanges[r];
      for (FX_DWORD code = NextFreeCode(nextFree, range.m_Start); code <= range.m_End;
           code = NextFreeCode(nextFree, code)) {
        // Example: entry A <0000>-<00FF> at CID 1, followed by entry B <0010>-<001F> at CID 500. B
        // runs first and writes 0x10..0x1F as 500..515. A then writes 0..0xF, skips to 0x20 and
        // gives 0x20 the CID 1 + 0x20 = 33.
        m_pMapping[code] = static_cast<FX_WORD>(range.m_CID + (code - range.m_Start));
        nextFree[code] = code + 1;
      }
    }
    FX_Free(nextFree);
  }

  // Codes above 0xFFFF are kept only when the code space made the scheme MixedFourBytes; otherwise
  // they are dropped and CIDFromCharCode returns 0 for them.
  int count = additions.GetSize() / 2;
  if (m_CodingScheme == MixedFourBytes && count > 0) {
    m_pAddMapping = static_cast<FX_LPBYTE>(FX_AllocArray(count * 2 + 1, sizeof(FX_DWORD)));
    if (m_pAddMapping) {
      // Layout: out[0] is the record count, followed by {first code, (count << 16) + first CID}
      // pairs sorted by first code, ready for the binary search in CIDFromCharCode.
      FX_DWORD* out = reinterpret_cast<FX_DWORD*>(m_pAddMapping);
      out[0] = static_cast<FX_DWORD>(count);
      FXSYS_memcpy(out + 1, additions.GetData(), count * 2 * sizeof(FX_DWORD));
      FXSYS_qsort(out + 1, count, 2 * sizeof(FX_DWORD), CompareFirstCode);
    }
  }
  return TRUE;
}

FX_WORD CPDF_CMap::CIDFromCharCode(FX_DWORD charcode) const {
  if (m_Coding == CIDCODING_CID)
    return static_cast<FX_WORD>(charcode);
  if (m_pEmbedMap)
    return CIDFromBuiltinCMap(m_pEmbedMap, charcode);
  // With neither a built-in map nor a parsed table, for example after a failed predefined load,
  // the code itself is returned.
  if (!m_pMapping)
    return static_cast<FX_WORD>(charcode);
  if (charcode <= 0xFFFF)
    return m_pMapping[charcode];
  if (!m_pAddMapping)
    return 0;
  const FX_DWORD* records = reinterpret_cast<const FX_DWORD*>(m_pAddMapping);
  int lo = 0;
  int hi = static_cast<int>(records[0]) - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    FX_DWORD first = records[1 + mid * 2];
    FX_DWORD value = records[2 + mid * 2];
    if (charcode < first) {
      hi = mid - 1;
    } else if (charcode > first + (value >> 16)) {
      lo = mid + 1;
    } else {
      return static_cast<FX_WORD>((value & 0xFFFF) + charcode - first);
    }
  }
  return 0;
}

FX_DWORD CPDF_CMap::GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const {
  const FX_BYTE* bytes = reinterpret_cast<const FX_BYTE*>(pString);
  // An out-of-range offset is moved to the end, so callers looping until offset reaches nStrLen
  // stop.
  if (offset < 0 || offset >= nStrLen) {
    offset = nStrLen;
    return 0;
  }
  switch (m_CodingScheme) {
    case OneByte:
      return bytes[offset++];
    case TwoBytes:
      // A lone trailing byte is consumed along with the rest of the string and gives 0.
      if (offset + 2 > nStrLen) {
        offset = nStrLen;
        return 0;
      }
      offset += 2;
      return bytes[offset - 2] * 256 + bytes[offset - 1];
    case MixedTwoBytes: {
      FX_BYTE first = bytes[offset++];
      if (!m_pLeadingBytes || !m_pLeadingBytes[first])
        return first;
      // A lead byte at the end of the string is consumed and gives 0.
      if (offset >= nStrLen)
        return 0;
      return first * 256 + bytes[offset++];
    }
    case MixedFourBytes: {
      FX_BYTE codes[4];
      int charSize = 1;
      codes[0] = bytes[offset++];
      const CodeRange* ranges = reinterpret_cast<const CodeRange*>(m_pLeadingBytes);
      // Bytes are added one at a time until some range holds them exactly. Example: with ranges
      // <00>-<80> and <8140>-<9FFC>, bytes 81 40 give 0x8140. Bytes already read stay consumed
      // when the result is 0, so every call advances at least one byte.
      while (true) {
        int ret = CheckCodeRange(codes, charSize, ranges, m_nCodeRanges);
        if (ret == 0)
          return 0;
        if (ret == 2) {
          FX_DWORD code = 0;
          for (int i = 0; i < charSize; i++)
            code = (code << 8) + codes[i];
          return code;
        }
        if (charSize == 4 || offset >= nStrLen)
          return 0;
        codes[charSize++] = bytes[offset++];
      }
    }
  }
  return 0;
}

int CPDF_CMap::CountChar(FX_LPCSTR pString, int size) const {
  switch (m_CodingScheme) {
    case OneByte:
      return size;
    case TwoBytes:
      // Matches GetNextChar, which also counts an odd trailing byte as one character.
      return (size + 1) / 2;
    case MixedTwoBytes: {
      int count = 0;
      for (int i = 0; i < size; i++) {
        count++;
        // A lead byte skips the byte after it; a lead byte at the end is still counted once.
        if (m_pLeadingBytes && m_pLeadingBytes[static_cast<FX_BYTE>(pString[i])])
          i++;
      }
      return count;
    }
    case MixedFourBytes: {
      int count = 0;
      int offset = 0;
      while (offset < size) {
        // Each call advances offset by at least one byte while it is below size, so the loop
        // always ends.
        GetNextChar(pString, size, offset);
        count++;
      }
      return count;
    }
  }
  return size;
}

// The mixed schemes judge by magnitude only, not by the code space: 0x41 gives 1 and 0x8140 gives
// 2.
int CPDF_CMap::GetCharSize(FX_DWORD charcode) const {
  switch (m_CodingScheme) {
    case OneByte:
      return 1;
    case TwoBytes:
      return 2;
    case MixedTwoBytes:
    case MixedFourBytes:
      if (charcode < 0x100)
        return 1;
      if (charcode < 0x10000)
        return 2;
      if (charcode < 0x1000000)
        return 3;
      return 4;
  }
  return 1;
}

int CPDF_CMap::AppendChar(FX_LPSTR str, FX_DWORD charcode) const {
  // str must have room for up to four bytes, which is the longest result of any branch.
  if (m_CodingScheme == MixedFourBytes && m_nCodeRanges > 0) {
    // The shortest bytes that the code space reads back as this code: where one-byte and
    // two-byte ranges both hold a number (<20> and <0020>), other readers take them as two codes.
    const CodeRange* ranges = reinterpret_cast<const CodeRange*>(m_pLeadingBytes);
    for (int n = 1; n <= 4; n++) {
      // Lengths too short to hold the code are skipped; four bytes always hold it.
      if (n < 4 && (charcode >> (8 * n)) != 0)
        continue;
      FX_BYTE codes[4];
      for (int k = 0; k < n; k++)
        codes[k] = static_cast<FX_BYTE>(charcode >> (8 * (n - 1 - k)));
      bool read = true;
      for (int k = 1; k <= n && read; k++)
        read = CheckCodeRange(codes, k, ranges, m_nCodeRanges) == (k < n ? 1 : 2);
      if (read) {
        FXSYS_memcpy(str, codes, n);
        return n;
      }
    }
  }
  switch (m_CodingScheme) {
    case OneByte:
      str[0] = static_cast<FX_CHAR>(charcode);
      return 1;
    case TwoBytes:
      str[0] = static_cast<FX_CHAR>(charcode / 256);
      str[1] = static_cast<FX_CHAR>(charcode % 256);
      return 2;
    case MixedTwoBytes:
    case MixedFourBytes:
      if (charcode < 0x100) {
        int size = 1;
        // When no byte string read back exactly, the longest range that holds the code padded with
        // leading zero bytes decides the size. Example: a four-byte range holding 00 00 00 41
        // makes 0x41 be written as four bytes.
        if (m_CodingScheme == MixedFourBytes && m_nCodeRanges > 0) {
          const CodeRange* ranges = reinterpret_cast<const CodeRange*>(m_pLeadingBytes);
          const FX_BYTE padded[4] = {0, 0, 0, static_cast<FX_BYTE>(charcode)};
          for (int n = 4; n >= 1 && size == 1; n--) {
            for (int r = m_nCodeRanges - 1; r >= 0; r--) {
              if (ranges[r].m_CharSize != n)
                continue;
              bool inside = true;
              for (int k = 0; k < n && inside; k++) {
                FX_BYTE b = padded[4 - n + k];
                inside = b >= ranges[r].m_Lower[k] && b <= ranges[r].m_Upper[k];
              }
              if (inside) {
                size = n;
                break;
              }
            }
          }
        }
        for (int i = 0; i < size - 1; i++)
          str[i] = 0;
        str[size - 1] = static_cast<FX_CHAR>(charcode);
        return size;
      }
      if (charcode < 0x10000) {
        str[0] = static_cast<FX_CHAR>(charcode >> 8);
        str[1] = static_cast<FX_CHAR>(charcode);
        return 2;
      }
      if (charcode < 0x1000000) {
        str[0] = static_cast<FX_CHAR>(charcode >> 16);
        str[1] = static_cast<FX_CHAR>(charcode >> 8);
        str[2] = static_cast<FX_CHAR>(charcode);
        return 3;
      }
      str[0] = static_cast<FX_CHAR>(charcode >> 24);
      str[1] = static_cast<FX_CHAR>(charcode >> 16);
      str[2] = static_cast<FX_CHAR>(charcode >> 8);
      str[3] = static_cast<FX_CHAR>(charcode);
      return 4;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// CPDF_CID2UnicodeMap

CPDF_CID2UnicodeMap::CPDF_CID2UnicodeMap()
    : m_Charset(CIDSET_UNKNOWN), m_pEmbeddedMap(nullptr), m_EmbeddedCount(0) {}

CPDF_CID2UnicodeMap::~CPDF_CID2UnicodeMap() = default;

// Returns TRUE even when the globals or the table are missing. The count is then 0, and
// UnicodeFromCID returns 0 except for the Unicode charset.
FX_BOOL CPDF_CID2UnicodeMap::Load(CPDF_CMapManager*, int charset) {
  m_Charset = charset;
  LoadCID2UnicodeTable(charset, m_pEmbeddedMap, m_EmbeddedCount);
  return TRUE;
}

FX_WCHAR CPDF_CID2UnicodeMap::UnicodeFromCID(FX_WORD cid) const {
  // Unicode-ordered CIDs are already code points and need no table.
  if (m_Charset == CIDSET_UNICODE)
    return cid;
  return cid < m_EmbeddedCount ? m_pEmbeddedMap[cid] : 0;
}

// ---------------------------------------------------------------------------------------------
// CPDF_CMapManager

CPDF_CMapManager::CPDF_CMapManager() {
  for (CPDF_CID2UnicodeMap*& pMap : m_CID2UnicodeMaps)
    pMap = nullptr;
}

CPDF_CMapManager::~CPDF_CMapManager() {
  DropAll(FALSE);
}

// The cache key is the name as given, leading '/' included, while the CMap is loaded under the
// name without it. The result is cached and returned whether or not LoadPredefined succeeds.
CPDF_CMap* CPDF_CMapManager::GetPredefinedCMap(const CFX_ByteString& name) {
  void* value = nullptr;
  if (m_CMaps.Lookup(name.AsView(), value))
    return static_cast<CPDF_CMap*>(value);
  CPDF_CMap* pCMap = new CPDF_CMap;
  if (!pCMap)
    return nullptr;
  CFX_ByteString cmapName = name;
  if (cmapName.GetAt(0) == '/')
    cmapName = cmapName.Mid(1);
  pCMap->LoadPredefined(this, cmapName);
  // An empty name is cached too: the fonts that ask for it do not own the CMap they get.
  if (!m_CMaps.SetAt(name.AsView(), pCMap)) {
    delete pCMap;
    return nullptr;
  }
  return pCMap;
}

CPDF_CID2UnicodeMap* CPDF_CMapManager::GetCID2UnicodeMap(int charset) {
  if (charset < 0 || charset >= CIDSET_NUM_SETS)
    return nullptr;
  // Created on first request and kept, owned by the manager, until DropAll deletes it or loads it
  // again.
  if (!m_CID2UnicodeMaps[charset]) {
    CPDF_CID2UnicodeMap* pMap = new CPDF_CID2UnicodeMap;
    if (!pMap)
      return nullptr;
    pMap->Load(this, charset);
    m_CID2UnicodeMaps[charset] = pMap;
  }
  return m_CID2UnicodeMaps[charset];
}

// With bReload, every cached object keeps its address and is loaded again in place, so pointers
// held elsewhere stay valid. Otherwise everything is deleted and the cache is emptied.
void CPDF_CMapManager::DropAll(FX_BOOL bReload) {
  FX_POSITION pos = m_CMaps.GetStartPosition();
  while (pos) {
    CFX_ByteString name;
    void* value = nullptr;
    m_CMaps.GetNextAssoc(pos, name, value);
    CPDF_CMap* pCMap = static_cast<CPDF_CMap*>(value);
    if (bReload) {
      // Copied before Reset, which empties m_PredefinedCMap.
      CFX_ByteString cmapName = pCMap->m_PredefinedCMap;
      pCMap->Reset();
      pCMap->LoadPredefined(this, cmapName);
    } else {
      delete pCMap;
    }
  }
  if (!bReload)
    m_CMaps.RemoveAll();
  for (int i = 0; i < CIDSET_NUM_SETS; i++) {
    if (!m_CID2UnicodeMaps[i])
      continue;
    if (bReload) {
      m_CID2UnicodeMaps[i]->Load(this, i);
    } else {
      delete m_CID2UnicodeMaps[i];
      m_CID2UnicodeMaps[i] = nullptr;
    }
  }
}

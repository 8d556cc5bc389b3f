// CMaps of CID fonts and the CID-to-Unicode maps of the Adobe character collections.
//
// A CMap splits a string into character codes of one to four bytes (by its coding scheme) and
// maps codes to CIDs. It is an identity CMap, a predefined CMap named in the font dictionary
// (backed by the built-in CMap tables registered with the font globals), or an embedded CMap
// stream. Predefined CMaps and the CID-to-Unicode maps are shared through the process-wide
// CMap manager; embedded ones belong to their font.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_CMapManager;

// Character collections (also the index of the per-collection tables).
#define CIDSET_UNKNOWN 0
#define CIDSET_GB1 1
#define CIDSET_CNS1 2
#define CIDSET_JAPAN1 3
#define CIDSET_KOREA1 4
#define CIDSET_UNICODE 5
#define CIDSET_NUM_SETS 6

// Codings of a CMap.
#define CIDCODING_UNKNOWN 0
#define CIDCODING_GB 1
#define CIDCODING_BIG5 2
#define CIDCODING_JIS 3
#define CIDCODING_KOREA 4
#define CIDCODING_UCS2 5
#define CIDCODING_CID 6
#define CIDCODING_UTF16 7

// Map types of a built-in CMap record.
#define FXCMAP_NONE 0
#define FXCMAP_SINGLE 1
#define FXCMAP_RANGE 2

// A built-in CMap. Two-byte maps: single records {code, CID}, sorted by code, or range records
// {first code, last code, first CID}. Four-byte maps: single {code high 16 bits, code low 16 bits,
// CID} or range {code high 16 bits, low first, low last, first CID}. m_UseOffset counts records
// from this one to its parent in the same list (0: none).
struct FXCMAP_CMap {
  const FX_CHAR* m_Name;
  int m_WordMapType;
  const FX_WORD* m_pWordMap;
  int m_WordCount;
  int m_DWordMapType;
  const FX_WORD* m_pDWordMap;
  int m_DWordCount;
  int m_UseOffset;
};

// The value of a word of a CMap program: hexadecimal digits after '<' up to the first other
// character, else decimal digits from the start (both wrap at 32 bits).
FX_DWORD CMap_GetCode(const CFX_ByteStringView& word);

// Code page of a collection or coding index 0 to 5 (0: the platform's default).
int CharsetToCodePage(int charset);
// 1 to 5 for "GB1", "CNS1", "Japan1", "Korea1", "UCS" (exact bytes), else 0.
int CharsetFromOrdering(const CFX_ByteStringView& ordering);

// The built-in CMap of that exact name in the collection's list, or null.
const FXCMAP_CMap* FindEmbeddedCMap(const CFX_ByteStringView& name, int charset);
// The CID of a code in a built-in CMap (following its parents), 0 when not mapped.
FX_WORD CIDFromBuiltinCMap(const FXCMAP_CMap* pMap, FX_DWORD charcode);
// The built-in CID-to-Unicode table of a collection and its number of entries (null, 0 when none
// is registered).
void LoadCID2UnicodeTable(int charset, const FX_WORD*& pMap, FX_DWORD& count);

class CPDF_CMap : public CFX_Object {
 public:
  // Coding schemes.
  enum { OneByte = 0, TwoBytes = 1, MixedTwoBytes = 2, MixedFourBytes = 3 };

  CPDF_CMap();
  ~CPDF_CMap();
  FX_NONCOPYABLE(CPDF_CMap);

  // "Identity-H"/"Identity-V", or a name of the predefined table. False (with a usable two-byte
  // CMap whose codes are their CIDs) when the name is not known.
  FX_BOOL LoadPredefined(CPDF_CMapManager* pMgr, const CFX_ByteString& name);
  // Parses an embedded CMap program (decoded stream data). Always usable afterwards; "usecmap"
  // is not followed.
  FX_BOOL LoadEmbedded(FX_LPCBYTE pData, FX_DWORD size);

  FX_BOOL IsLoaded() const { return m_bLoaded; }
  FX_BOOL IsVertWriting() const { return m_bVertical; }
  int GetCharset() const { return m_Charset; }
  int GetCoding() const { return m_Coding; }
  int GetCodingScheme() const { return m_CodingScheme; }
  FX_BOOL HasMapping() const { return m_pMapping != nullptr; }
  const CFX_ByteString& GetPredefinedName() const { return m_PredefinedCMap; }

  FX_WORD CIDFromCharCode(FX_DWORD charcode) const;
  // Splitting strings: see CPDF_Font.
  FX_DWORD GetNextChar(FX_LPCSTR pString, int nStrLen, int& offset) const;
  int CountChar(FX_LPCSTR pString, int size) const;
  int GetCharSize(FX_DWORD charcode) const;
  int AppendChar(FX_LPSTR str, FX_DWORD charcode) const;

  // A code-space range of a mixed one-to-four-byte CMap.
  struct CodeRange {
    int m_CharSize;
    FX_BYTE m_Lower[4];
    FX_BYTE m_Upper[4];
  };

 private:
  friend class CPDF_CMapManager;
  // Back to the state of a new CMap (for reloading in place).
  void Reset();

  CFX_ByteString m_PredefinedCMap;
  FX_BOOL m_bVertical;
  int m_Charset;
  int m_Coding;
  int m_CodingScheme;
  int m_nCodeRanges;
  FX_LPBYTE m_pLeadingBytes;  // 256 flags (mixed two-byte), or m_nCodeRanges CodeRange records
  FX_WORD* m_pMapping;        // 65,536 CIDs by code (embedded CMaps)
  FX_LPBYTE m_pAddMapping;    // count, then sorted {first code, (count << 16) | first CID}
  FX_BOOL m_bLoaded;
  const FXCMAP_CMap* m_pEmbedMap;
};

class CPDF_CID2UnicodeMap : public CFX_Object {
 public:
  CPDF_CID2UnicodeMap();
  ~CPDF_CID2UnicodeMap();
  FX_NONCOPYABLE(CPDF_CID2UnicodeMap);

  // Takes the built-in table registered for the collection.
  FX_BOOL Load(CPDF_CMapManager* pMgr, int charset);
  FX_BOOL IsLoaded() const { return m_EmbeddedCount != 0; }
  // The Unicode value of a CID (the CID itself for the UCS collection), 0 when not known.
  FX_WCHAR UnicodeFromCID(FX_WORD cid) const;

 private:
  int m_Charset;
  const FX_WORD* m_pEmbeddedMap;
  FX_DWORD m_EmbeddedCount;
};

class CPDF_CMapManager {
 public:
  CPDF_CMapManager();
  ~CPDF_CMapManager();
  FX_NONCOPYABLE(CPDF_CMapManager);

  // The shared CMap of that name (a leading '/' is dropped); never null, but not loaded when the
  // name is not known. Null only when out of memory.
  CPDF_CMap* GetPredefinedCMap(const CFX_ByteString& name);
  // The shared CID-to-Unicode map of a collection 0 to 5, made on first request; null outside.
  CPDF_CID2UnicodeMap* GetCID2UnicodeMap(int charset);
  // With bReload, every cached CMap and map is loaded again in place (pointers stay valid);
  // without, all of them are destroyed.
  void DropAll(FX_BOOL bReload);

 private:
  CFX_MapByteStringToPtr m_CMaps;
  CPDF_CID2UnicodeMap* m_CID2UnicodeMaps[CIDSET_NUM_SETS];
};

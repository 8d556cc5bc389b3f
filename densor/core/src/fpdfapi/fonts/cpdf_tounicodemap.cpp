#include "fpdfapi/fonts/cpdf_tounicodemap.h"

#include "fpdfapi/fonts/cpdf_cmap.h"
#include "fpdfapi/fonts/cpdf_fontglobals.h"
#include "fpdfapi/fonts/font_int.h"
#include "fpdfapi/parser/cpdf_simple_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_serial.h"

namespace {

// Codes a map may hold. A real map has one entry per code of its font (at most a few tens of
// thousands); a stream of thousands of 256-code ranges is damaged or hostile, and what lies
// beyond this many entries is dropped.
const int kMaxEntries = 1 << 20;

// One code as written, with its place in the stream: entries are sorted by code once at the end,
// and for a code written twice the later write wins.
struct PendingEntry {
  FX_DWORD m_Code;
  FX_DWORD m_Seq;
  FX_DWORD m_Value;
};

int ComparePending(const void* a, const void* b) {
  const PendingEntry* x = static_cast<const PendingEntry*>(a);
  const PendingEntry* y = static_cast<const PendingEntry*>(b);
  if (x->m_Code != y->m_Code)
    return x->m_Code < y->m_Code ? -1 : 1;
  return x->m_Seq < y->m_Seq ? -1 : (x->m_Seq > y->m_Seq ? 1 : 0);
}

// The destination after str for the next code of a range: the last unit increased by one, a
// carry running towards the front, and a carry out of the first unit becoming a new unit 1.
CFX_WideString NextDestination(const CFX_WideString& str) {
  CFX_WideString next = str;
  FX_STRSIZE i = next.GetLength() - 1;
  for (; i >= 0; i--) {
    FX_WCHAR unit = static_cast<FX_WCHAR>(next[i] + 1);
    next.SetAt(i, unit);
    if (unit != 0)
      return next;
  }
  next.Insert(0, 1);
  return next;
}

}  // namespace

CPDF_ToUnicodeMap::CPDF_ToUnicodeMap() : m_pBaseMap(nullptr) {}

CPDF_ToUnicodeMap::~CPDF_ToUnicodeMap() = default;

CFX_WideString CPDF_ToUnicodeMap::StringToWideString(const CFX_ByteStringView& word) {
  CFX_WideString result;
  if (word.GetAt(0) != '<')
    return result;
  FX_DWORD unit = 0;
  int digits = 0;
  for (FX_STRSIZE i = 1; i < word.GetLength() && FXSYS_IsHexDigit(word[i]); i++) {
    unit = unit * 16 + static_cast<FX_DWORD>(PDF_HexDigitValue(word[i]));
    if (++digits == 4) {
      result += static_cast<FX_WCHAR>(unit);
      unit = 0;
      digits = 0;
    }
  }
  return result;
}

void CPDF_ToUnicodeMap::Load(const CPDF_Stream* pStream) {
  CPDF_StreamAccessor acc;
  acc.LoadAllData(pStream, FALSE);
  LoadData(acc.GetData(), acc.GetSize());
}

void CPDF_ToUnicodeMap::LoadData(FX_LPCBYTE pData, FX_DWORD size) {
  m_Map.EstimateSize(size / 8 * 8, 1024 * 8);
  CFX_ArrayTemplate<PendingEntry> pending;
  // Destinations of one code, stored as the map's value encoding: one unit as itself, more as a
  // position in m_MultiCharBuf followed by 0xFFFF.
  auto setCode = [this, &pending](FX_DWORD code, const CFX_WideString& dest) {
    FX_STRSIZE len = dest.GetLength();
    if (len == 0 || pending.GetSize() >= kMaxEntries)
      return;
    FX_DWORD value;
    if (len == 1) {
      value = dest[0];
    } else {
      value = static_cast<FX_DWORD>(m_MultiCharBuf.GetLength()) * 65536 + 0xFFFF;
      m_MultiCharBuf.AppendChar(static_cast<FX_WCHAR>(len));
      m_MultiCharBuf << dest;
    }
    FPDF_AddGrowing(pending, PendingEntry{code, static_cast<FX_DWORD>(pending.GetSize()), value});
  };
  auto setMultiCode = [this, &pending](FX_DWORD code, const CFX_WideString& dest) {
    if (pending.GetSize() >= kMaxEntries)
      return;
    FX_DWORD value = static_cast<FX_DWORD>(m_MultiCharBuf.GetLength()) * 65536 + 0xFFFF;
    m_MultiCharBuf.AppendChar(static_cast<FX_WCHAR>(dest.GetLength()));
    m_MultiCharBuf << dest;
    FPDF_AddGrowing(pending, PendingEntry{code, static_cast<FX_DWORD>(pending.GetSize()), value});
  };

  CPDF_SimpleParser parser(pData, size);
  int collection = CIDSET_UNKNOWN;
  while (true) {
    CFX_ByteStringView word = parser.GetWord();
    if (word.IsEmpty())
      break;
    if (word == "beginbfchar") {
      while (true) {
        word = parser.GetWord();
        if (word.IsEmpty() || word == "endbfchar")
          break;
        FX_DWORD code = CMap_GetCode(word);
        setCode(code, StringToWideString(parser.GetWord()));
      }
    } else if (word == "beginbfrange") {
      while (true) {
        CFX_ByteStringView lowWord = parser.GetWord();
        if (lowWord.IsEmpty() || lowWord == "endbfrange")
          break;
        FX_DWORD low = CMap_GetCode(lowWord);
        FX_DWORD high = (low & 0xFFFFFF00) | (CMap_GetCode(parser.GetWord()) & 0xFF);
        if (high == 0xFFFFFFFF)
          break;
        CFX_ByteStringView start = parser.GetWord();
        if (start == "[") {
          for (FX_DWORD code = low; code <= high; code++)
            setCode(code, StringToWideString(parser.GetWord()));
          parser.GetWord();
          continue;
        }
        CFX_WideString dest = StringToWideString(start);
        if (dest.GetLength() == 1) {
          FX_DWORD value = CMap_GetCode(start);
          for (FX_DWORD code = low; code <= high; code++) {
            if (pending.GetSize() >= kMaxEntries)
              break;
            FPDF_AddGrowing(pending, PendingEntry{code, static_cast<FX_DWORD>(pending.GetSize()), value + code - low});
          }
        } else {
          for (FX_DWORD code = low; code <= high; code++) {
            setMultiCode(code, dest);
            dest = NextDestination(dest);
          }
        }
      }
    } else if (word == "/Adobe-Korea1-UCS2") {
      collection = CIDSET_KOREA1;
    } else if (word == "/Adobe-Japan1-UCS2") {
      collection = CIDSET_JAPAN1;
    } else if (word == "/Adobe-CNS1-UCS2") {
      collection = CIDSET_CNS1;
    } else if (word == "/Adobe-GB1-UCS2") {
      collection = CIDSET_GB1;
    }
  }

  int count = pending.GetSize();
  if (count > 1)
    FXSYS_qsort(pending.GetData(), count, sizeof(PendingEntry), ComparePending);
  if (static_cast<FX_DWORD>(count) > size / 8)
    m_Map.EstimateSize(static_cast<FX_DWORD>(count) * 8, 1024 * 8);
  for (int i = 0; i < count; i++) {
    // The sorted run of one code ends with its last write.
    if (i + 1 < count && pending[i + 1].m_Code == pending[i].m_Code)
      continue;
    m_Map.SetAt(pending[i].m_Code, pending[i].m_Value);
  }

  m_pBaseMap = nullptr;
  CPDF_FontGlobals* pGlobals = collection != CIDSET_UNKNOWN ? CPDF_FontGlobals::Get() : nullptr;
  if (pGlobals)
    m_pBaseMap = pGlobals->GetCMapManager().GetCID2UnicodeMap(collection);
}

CFX_WideString CPDF_ToUnicodeMap::Lookup(FX_DWORD code) const {
  FX_DWORD value = 0;
  if (m_Map.Lookup(code, value)) {
    FX_WCHAR unicode = static_cast<FX_WCHAR>(value & 0xFFFF);
    if (unicode != 0xFFFF)
      return CFX_WideString(unicode);
    const FX_WCHAR* buf = m_MultiCharBuf.GetWideBuffer();
    FX_DWORD index = value >> 16;
    FX_DWORD length = static_cast<FX_DWORD>(m_MultiCharBuf.GetLength());
    if (!buf || length < 1 || index >= length)
      return CFX_WideString();
    FX_DWORD n = buf[index];
    if (index + n >= length)
      return CFX_WideString();
    return CFX_WideString(buf + index + 1, static_cast<FX_STRSIZE>(n));
  }
  if (m_pBaseMap) {
    FX_WCHAR unicode = m_pBaseMap->UnicodeFromCID(static_cast<FX_WORD>(code));
    if (unicode)
      return CFX_WideString(unicode);
  }
  return CFX_WideString();
}

FX_DWORD CPDF_ToUnicodeMap::ReverseLookup(FX_WCHAR unicode) const {
  FX_POSITION pos = m_Map.GetStartPosition();
  while (pos) {
    FX_DWORD code = 0;
    FX_DWORD value = 0;
    m_Map.GetNextAssoc(pos, code, value);
    if ((value & 0xFFFF) == unicode)
      return code;
  }
  return 0;
}

// CPDF_ToUnicodeMap: the "ToUnicode" stream of a font, parsed once on the first text question.
// Codes map to one UTF-16 unit or to a run of units; a stream that names one of the four Adobe
// UCS2 collections falls back to that collection's CID-to-Unicode table for codes it does not
// list. Broken syntax is skipped word by word; ranges are bounded by the code's low byte, so no
// range covers more than 256 codes.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_CID2UnicodeMap;
class CPDF_Stream;

class CPDF_ToUnicodeMap : public CFX_Object {
 public:
  CPDF_ToUnicodeMap();
  ~CPDF_ToUnicodeMap();
  FX_NONCOPYABLE(CPDF_ToUnicodeMap);

  // Parses the decoded stream.
  void Load(const CPDF_Stream* pStream);
  // Parses CMap text directly (what Load does with the stream's data).
  void LoadData(FX_LPCBYTE pData, FX_DWORD size);
  // The text of a code; empty when the map does not know it.
  CFX_WideString Lookup(FX_DWORD code) const;
  // The first code (ascending) whose single-unit value is the Unicode value; 0 when none.
  FX_DWORD ReverseLookup(FX_WCHAR unicode) const;

 private:
  // The UTF-16 units of a destination word (only '<' words have any).
  static CFX_WideString StringToWideString(const CFX_ByteStringView& word);

  CFX_SortedDWordMap m_Map;
  CPDF_CID2UnicodeMap* m_pBaseMap;
  CFX_WideTextBuffer m_MultiCharBuf;
};

// CFX_GSUBTable: the vertical substitutions ('vert' / 'vrt2', single-substitution lookups) of a
// font program's OpenType "GSUB" table. The table bytes stay with the face; every read is
// checked against their size, and each lookup is visited at most once per query, so a damaged
// or hostile table costs at most one pass over its bytes per glyph.
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_GSUBTable : public CFX_Object {
 public:
  CFX_GSUBTable();
  ~CFX_GSUBTable();
  FX_NONCOPYABLE(CFX_GSUBTable);

  // False (and no substitutions) unless the table's version is 1.0. The data must outlive this.
  FX_BOOL LoadGSUBTable(FX_LPCBYTE data, FX_DWORD size);
  // The vertical form of a glyph; false when the table has none.
  FX_BOOL GetVerticalGlyph(FX_DWORD glyph, FX_DWORD& vglyph);

 private:
  FX_DWORD Word(FX_DWORD offset) const;
  FX_DWORD Tag(FX_DWORD offset) const;
  // Index of the glyph in a coverage table, -1 when not covered.
  int CoverageIndex(FX_DWORD coverage, FX_DWORD glyph) const;
  // A single-substitution subtable's result for the glyph.
  FX_BOOL SubstituteInSubtable(FX_DWORD subtable, FX_DWORD glyph, FX_DWORD& vglyph) const;
  void BuildVerticalFeatures();

  FX_LPCBYTE m_pData;
  FX_DWORD m_Size;
  FX_DWORD m_ScriptList;
  FX_DWORD m_FeatureList;
  FX_DWORD m_LookupList;
  CFX_WordArray m_VerticalFeatures;  // ascending feature indices
  FX_BOOL m_bFeaturesBuilt;
  CFX_ByteArray m_LookupVisited;
};

/*
 * Reads vertical glyph substitutions directly from GSUB table bytes that it does not own.
 * LoadGSUBTable checks the version and takes the three list offsets from the header. On the first
 * query BuildVerticalFeatures picks the vertical feature indices once. Each GetVerticalGlyph then
 * walks those features' single-substitution lookups and asks CoverageIndex and
 * SubstituteInSubtable of each subtable until one yields a glyph. Every read goes through Word or
 * Tag, which return 0 past the end, so a bad offset lands on a zero count and stays inside the
 * buffer.
 */
#include "fpdfapi/fonts/cfx_gsubtable.h"

namespace {

const FX_DWORD kTagVert = 0x76657274;  // 'vert'
const FX_DWORD kTagVrt2 = 0x76727432;  // 'vrt2'

}  // namespace

CFX_GSUBTable::CFX_GSUBTable()
    : m_pData(nullptr), m_Size(0), m_ScriptList(0), m_FeatureList(0), m_LookupList(0), m_bFeaturesBuilt(FALSE) {}

CFX_GSUBTable::~CFX_GSUBTable() = default;

// Big-endian 16-bit read; returns 0 when fewer than two bytes remain, and callers treat that as an
// empty count.
FX_DWORD CFX_GSUBTable::Word(FX_DWORD offset) const {
  return offset < m_Size && m_Size - offset >= 2 ? FXWORD_GET_MSBFIRST(m_pData + offset) : 0;
}

FX_DWORD CFX_GSUBTable::Tag(FX_DWORD offset) const {
  return offset < m_Size && m_Size - offset >= 4 ? FXDWORD_GET_MSBFIRST(m_pData + offset) : 0;
}

// On failure m_Size is 0, which makes every later GetVerticalGlyph return FALSE.
FX_BOOL CFX_GSUBTable::LoadGSUBTable(FX_LPCBYTE data, FX_DWORD size) {
  m_pData = data;
  m_Size = data ? size : 0;
  if (Tag(0) != 0x00010000) {
    m_Size = 0;
    return FALSE;
  }
  // These list offsets are relative to the table start; offsets stored inside each list are
  // relative to that list.
  m_ScriptList = Word(4);
  m_FeatureList = Word(6);
  m_LookupList = Word(8);
  return TRUE;
}

void CFX_GSUBTable::BuildVerticalFeatures() {
  // Set first, so a failed allocation below is not retried on every query.
  m_bFeaturesBuilt = TRUE;
  FX_DWORD featureCount = Word(m_FeatureList);
  CFX_ByteArray chosen;
  if (!chosen.SetSize(static_cast<int>(featureCount)))
    return;
  // Feature records follow a 2-byte count and are 6 bytes each: a 4-byte tag, then a 2-byte
  // offset.
  auto isVertical = [this, featureCount](FX_DWORD index) {
    return index < featureCount && (Tag(m_FeatureList + 2 + index * 6) == kTagVert ||
                                     Tag(m_FeatureList + 2 + index * 6) == kTagVrt2);
  };
  bool bAny = false;
  FX_DWORD scriptCount = Word(m_ScriptList);
  for (FX_DWORD s = 0; s < scriptCount; s++) {
    // Script records and language system records share the 6-byte layout, with the offset at +4; a
    // language system's feature count is at +4 and its indices start at +6.
    FX_DWORD script = m_ScriptList + Word(m_ScriptList + 2 + s * 6 + 4);
    FX_DWORD langSysCount = Word(script + 2);
    for (FX_DWORD l = 0; l < langSysCount; l++) {
      FX_DWORD langSys = script + Word(script + 4 + l * 6 + 4);
      FX_DWORD count = Word(langSys + 4);
      for (FX_DWORD f = 0; f < count; f++) {
        FX_DWORD index = Word(langSys + 6 + f * 2);
        if (isVertical(index)) {
          chosen[static_cast<int>(index)] = 1;
          bAny = true;
        }
      }
    }
  }
  // If any language system names a vertical feature, only the named ones are kept. Otherwise every
  // feature with a vertical tag is kept. Either way the order is ascending.
  for (FX_DWORD index = 0; index < featureCount; index++) {
    if (bAny ? chosen[static_cast<int>(index)] != 0 : isVertical(index))
      m_VerticalFeatures.Add(static_cast<FX_WORD>(index));
  }
}

int CFX_GSUBTable::CoverageIndex(FX_DWORD coverage, FX_DWORD glyph) const {
  FX_DWORD format = Word(coverage);
  FX_DWORD count = Word(coverage + 2);
  if (format == 1) {
    for (FX_DWORD i = 0; i < count; i++) {
      if (Word(coverage + 4 + i * 2) == glyph)
        return static_cast<int>(i);
    }
  } else if (format == 2) {
    for (FX_DWORD i = 0; i < count; i++) {
      FX_DWORD range = coverage + 4 + i * 6;
      FX_DWORD start = Word(range);
      if (glyph >= start && glyph <= Word(range + 2))
        return static_cast<int>(Word(range + 4) + glyph - start);
    }
  }
  return -1;
}

FX_BOOL CFX_GSUBTable::SubstituteInSubtable(FX_DWORD subtable, FX_DWORD glyph, FX_DWORD& vglyph) const {
  FX_DWORD format = Word(subtable);
  int index = CoverageIndex(subtable + Word(subtable + 2), glyph);
  if (index < 0)
    return FALSE;
  if (format == 1) {
    // The delta is added modulo 65536: glyph 100 with delta 0xFFFE gives 98.
    vglyph = (glyph + Word(subtable + 4)) & 0xFFFF;
    return TRUE;
  }
  if (format == 2 && static_cast<FX_DWORD>(index) < Word(subtable + 4)) {
    vglyph = Word(subtable + 6 + static_cast<FX_DWORD>(index) * 2);
    return TRUE;
  }
  return FALSE;
}

FX_BOOL CFX_GSUBTable::GetVerticalGlyph(FX_DWORD glyph, FX_DWORD& vglyph) {
  if (!m_Size)
    return FALSE;
  if (!m_bFeaturesBuilt)
    BuildVerticalFeatures();
  FX_DWORD lookupCount = Word(m_LookupList);
  // The array is resized only when the lookup count changes. Its flags are cleared on every query,
  // so each lookup is tried at most once per glyph even when several features share it.
  if (m_LookupVisited.GetSize() != static_cast<int>(lookupCount) && !m_LookupVisited.SetSize(static_cast<int>(lookupCount)))
    return FALSE;
  if (lookupCount)
    FXSYS_memset(m_LookupVisited.GetData(), 0, lookupCount);
  for (int i = 0; i < m_VerticalFeatures.GetSize(); i++) {
    FX_DWORD feature = m_FeatureList + Word(m_FeatureList + 2 + m_VerticalFeatures[i] * 6u + 4);
    FX_DWORD count = Word(feature + 2);
    for (FX_DWORD k = 0; k < count; k++) {
      FX_DWORD lookupIndex = Word(feature + 4 + k * 2);
      if (lookupIndex >= lookupCount || m_LookupVisited[static_cast<int>(lookupIndex)])
        continue;
      m_LookupVisited[static_cast<int>(lookupIndex)] = 1;
      FX_DWORD lookup = m_LookupList + Word(m_LookupList + 2 + lookupIndex * 2);
      // Only lookup type 1 (single substitution) is read. Its subtable count is at +4 and the
      // subtable offsets start at +6. The first subtable that matches decides the result.
      if (Word(lookup) != 1)
        continue;
      FX_DWORD subtables = Word(lookup + 4);
      for (FX_DWORD t = 0; t < subtables; t++) {
        if (SubstituteInSubtable(lookup + Word(lookup + 6 + t * 2), glyph, vglyph))
          return TRUE;
      }
    }
  }
  return FALSE;
}

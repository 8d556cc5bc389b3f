// A TrueType face that stamp text embeds: its character map, metrics, and a subset of its
// outlines. The subset keeps every glyph's number (glyphs not asked for are left empty), so text
// is written as glyph numbers through an Identity CIDToGIDMap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qndcore::design {

class TrueTypeFace {
 public:
  // One face of the bytes: a TrueType file, or face faceIndex of a collection. False for anything
  // else (CFF outlines among them), for damaged tables, or for a face without a Unicode map.
  bool Load(const uint8_t* data, size_t size, int faceIndex);

  // The glyph of a Unicode code point; 0 (.notdef) when the face has none.
  uint16_t GlyphOf(uint32_t codePoint) const;
  // Advance width of a glyph in thousandths of the text size.
  int Advance(uint16_t glyph) const;
  // Thousandths of the text size.
  int Ascent() const { return Scale(m_ascender); }
  int Descent() const { return Scale(m_descender); }
  void FontBox(int box[4]) const;
  uint16_t GlyphCount() const { return m_numGlyphs; }
  // The PostScript name from the name table, letters, digits and '-' only; may be empty.
  const std::string& PostScriptName() const { return m_psName; }

  // A TrueType file with the face's tables in which only the listed glyphs (with .notdef and the
  // parts of composite glyphs) keep their outlines. Empty when the tables cannot be written.
  std::vector<uint8_t> Subset(const std::set<uint16_t>& glyphs) const;

 private:
  struct Table {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  const Table* Find(const char* tag) const;
  int Scale(int units) const { return m_unitsPerEm ? units * 1000 / m_unitsPerEm : units; }
  bool ReadCmap();
  void ReadName();
  // Byte range of a glyph's outline in glyf; false when it has none.
  bool GlyphRange(uint16_t glyph, uint32_t* begin, uint32_t* end) const;

  std::vector<uint8_t> m_data;  // the face's own bytes (a collection's whole file)
  std::map<std::string, Table> m_tables;
  uint16_t m_unitsPerEm = 1000;
  int16_t m_ascender = 0, m_descender = 0;
  int16_t m_box[4] = {0, 0, 0, 0};
  uint16_t m_numGlyphs = 0;
  uint16_t m_numHMetrics = 0;
  bool m_longLoca = false;
  std::map<uint32_t, uint16_t> m_cmap;
  std::string m_psName;
};

}  // namespace qndcore::design

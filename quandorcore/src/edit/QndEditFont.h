// Fonts for typed text: an installed TrueType or OpenType face made a composite font of the document
// (Type 0, Identity encoding, CIDs = the face's glyph numbers) that the page shows at once, and that
// GenerateContent embeds as a subset of the glyphs used (TrueType outlines renumbered, CFF ones in
// their places in a CID-keyed program) with the widths of the glyphs used and a ToUnicode map.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_edit/fpdf_logfont.h"

class CPDF_Document;
class CPDF_Dictionary;
class CPDF_Font;
class CPDF_Stream;
struct FT_FaceRec_;

namespace qndcore {

class EditFont {
 public:
  // The document's font for the installed face the description selects (one per face, weight,
  // slant and writing direction), or null when the face is not one the core can embed (a
  // CID-keyed CFF program).
  static EditFont* Get(CPDF_Document* doc, const LOGFONTA& logFont, bool vertical, bool translateName);
  // The edit font behind a font of the PDF core, or null.
  static EditFont* Find(CPDF_Font* font);
  ~EditFont();

  CPDF_Font* GetFont() const { return m_font; }
  // The glyph (the code of the composite font) for the character; 0 when the face has none.
  uint32_t GlyphOf(uint32_t unicode) const;
  // Records that text shows the glyph for the character (for the subset and the ToUnicode map).
  void NoteUsed(uint32_t glyph, uint32_t unicode);
  bool IsBold() const { return m_bold; }
  bool IsItalic() const { return m_italic; }
  // Writes the subset of the glyphs used so far into the font's dictionaries (nothing when no
  // glyph was added since the last time).
  void Flush();

 private:
  EditFont() = default;
  bool Build(CPDF_Document* doc, const std::string& data, int faceIndex, const LOGFONTA& logFont, bool vertical,
             bool translateName);
  // Writes the program, widths and Unicode map of the glyphs used so far (glyph 0 alone when none).
  void WriteSubset();

  CPDF_Document* m_doc = nullptr;
  std::string m_face;        // the standalone font program
  FT_FaceRec_* m_ftFace = nullptr;
  std::string m_psName;  // the BaseFont, named as fonts made from installed faces always were
  int m_unitsPerEm = 1000;
  std::map<uint32_t, uint32_t> m_cmap;  // unicode -> glyph
  std::vector<int> m_widths;            // glyph -> width in thousandths
  std::map<uint32_t, uint32_t> m_used;  // glyph -> unicode
  size_t m_flushed = 0;                 // glyphs used at the last Flush
  CPDF_Dictionary* m_type0 = nullptr;
  CPDF_Dictionary* m_cidFont = nullptr;
  CPDF_Dictionary* m_descriptor = nullptr;
  CPDF_Stream* m_fontFile = nullptr;
  CPDF_Font* m_font = nullptr;
  bool m_bold = false;
  bool m_italic = false;
  bool m_cff = false;  // CFF outlines: OpenType while edited, a CID-keyed CFF subset once flushed
  std::string m_key;
};

// Every edit font of the document writes its subset (GenerateContent, saving).
void FlushEditFonts(CPDF_Document* doc);
// Forgets the document's edit fonts (its parser is being freed).
void ReleaseEditFonts(CPDF_Document* doc);

// A TrueType program keeping only the listed glyphs (glyph 0 and composite parts are added),
// renumbered in ascending order; newGlyph receives old -> new. Empty when the program cannot be read.
std::string SubsetTrueType(const std::string& font, const std::set<uint32_t>& glyphs,
                           std::map<uint32_t, uint32_t>& newGlyph);
// A CFF table (not CID-keyed) made a CID-keyed one whose CIDs are its glyph numbers (Adobe-Identity-0,
// no glyph names), keeping the charstrings of the listed glyphs and glyph 0 and the subroutines they
// call; every other glyph and subroutine is left empty in its place. Empty when the table cannot be
// read, or builds a glyph of others by their names (an accent on a letter).
std::string SubsetCff(const std::string& cff, const std::set<uint32_t>& glyphs);
// That subset of the CFF table of an OpenType program.
std::string SubsetOpenTypeCff(const std::string& font, const std::set<uint32_t>& glyphs);
// The face of a collection (or the font itself) as a standalone TrueType program; empty when it
// cannot be read.
std::string ExtractSfntFace(const std::string& data, int faceIndex);

}  // namespace qndcore

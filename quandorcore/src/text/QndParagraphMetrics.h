// Measures of a paragraph's characters that its files share: the shares of the font size that set
// how far characters reach and where scripts and rules sit, and a character's advance and rise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/QndParagraph.h"
#include "fpdfapi/fonts/cpdf_font.h"

namespace qndcore {

// Shares of the font size: how far characters reach, and where scripts, lines and stripes sit.
constexpr float kAscent = 0.8f;
constexpr float kDescent = -0.22f;
constexpr float kScriptSize = 0.6f;
constexpr float kSuperRise = 0.35f;
constexpr float kSubRise = -0.15f;
constexpr float kUnderline = -0.13f;
constexpr float kStrike = 0.25f;
constexpr float kStripe = 0.05f;
constexpr float kItalicSkew = 0.21f;  // tan 12 degrees
constexpr float kBoldStroke = 0.03f;
constexpr float kLinePitch = 1.2f;
// Characters one paragraph takes at most.
constexpr size_t kMaxChars = 200000;

// How far apart a producer may end the lines it sets to one right edge: LibreOffice's come up to
// half a point apart at 11 pt.
inline double EdgeReach(double size) { return size * 0.08 > 0.5 ? size * 0.08 : 0.5; }

inline bool IsSpaceChar(uint32_t c) { return c == ' ' || c == 0xA0 || c == 0x3000 || c == '\t'; }

inline float ShownSize(const ParaChar& c) { return c.script ? c.size * kScriptSize : c.size; }

inline double Advance(const ParaChar& c) {
  if (c.unicode == '\n') return 0;
  double size = ShownSize(c);
  double w = c.drawn && c.font ? c.font->GetCharWidthF(c.code) * size / FontEm(c.font) / 1000 : 0.25 * size;
  // A space that a monospaced font cannot show takes the font's cell: its code is one of the
  // font's glyphs (InsertText).
  if (!c.drawn && c.font && IsSpaceChar(c.unicode) && (c.font->GetFlags() & PDFFONT_FIXEDPITCH) &&
      c.font->GetCharWidthF(c.code) > 0)
    w = c.font->GetCharWidthF(c.code) * size / FontEm(c.font) / 1000;
  return (w + c.charSpace) * c.hscale / 100;
}

// Whether a code is one that word spacing widens.
inline bool TakesWordSpace(CPDF_Font* font, FX_DWORD code) {
  return code == ' ' && font && (font->GetFontType() != PDFFONT_CIDFONT || font->GetCharSize(32) == 1);
}

inline float Rise(const ParaChar& c) { return c.script == 1 ? c.size * kSuperRise : c.script == 2 ? c.size * kSubRise : 0; }

}  // namespace qndcore

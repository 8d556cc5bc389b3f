// A font of a core document over a font of the PDF core, with its three names read once.
#pragma once

// First: Windows names that are macros must mean the same in every declaration that follows.
#include "qndcore/QndCore.h"

#include <string>

#include "fpdfapi/fonts/cpdf_font.h"

namespace qndcore {

class Font final : public IQndCore_Font {
 public:
  explicit Font(CPDF_Font* font);

  void Release() override {}
  const wchar_t* GetName() override { return Text(m_name, m_hasName); }
  const wchar_t* GetFontName() override { return Text(m_fontName, m_hasFontName); }
  const wchar_t* GetDisplayName() override { return Text(m_displayName, m_hasDisplayName); }
  int IsSubset() override { return m_subset ? 1 : 0; }
  int HasGlyph(uint32_t unicode) override;
  int CanMapToSystem() override;
  int GetFlags() override;
  int IsBold() override;
  int IsItalic() override;

  CPDF_Font* GetPdfFont() const { return m_font; }

  CPDF_Font* m_font;
  CPDF_Dictionary* m_dict;
  CPDF_Document* m_doc = nullptr;
  bool m_held = false;  // the wrapper holds a use of the font

 private:
  static const wchar_t* Text(const std::wstring& text, bool has) { return has ? text.c_str() : nullptr; }

  std::wstring m_name;
  std::wstring m_fontName;
  std::wstring m_displayName;
  bool m_hasName = false;
  bool m_hasFontName = false;
  bool m_hasDisplayName = false;
  bool m_subset = false;
  int m_bold = -1;  // read once: the font does not change
  int m_italic = -1;
};

// A PDF name (bytes) as wide text: UTF-8 when it is valid UTF-8, else byte by byte as Latin-1.
std::wstring FontNameToWide(const CFX_ByteString& name);

// The code that shows the character in the font, when the font encodes it and its program has a
// glyph for it (the glyph's number for a font made for typed text); false otherwise.
bool EncodeChar(CPDF_Font* font, uint32_t unicode, FX_DWORD* code);
// Text newly shows the code (typed, or set in the font): where the page's font lists no width of
// the code's own, the glyph's advance is written into it, so that every reader places what
// follows alike.
void WriteAddedCodeWidth(CPDF_Font* font, FX_DWORD code);
// Text shows the code: a font made for typed text keeps the glyph for its subset.
void NoteCharUsed(CPDF_Font* font, FX_DWORD code, uint32_t unicode);
// The core font wrapper of a PDF-core font, made on first need (null for null); owner is the
// document the font serves (stock fonts name none themselves). Wrappers live until their
// document's parser is freed.
IQndCore_Font* WrapPdfFont(CPDF_Font* font, CPDF_Document* owner);
// Frees the wrappers of the document's fonts and its fonts for typed text (its parser is being
// freed).
void ReleaseFontWrappers(CPDF_Document* doc);

}  // namespace qndcore

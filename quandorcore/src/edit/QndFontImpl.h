// A font of a core document over a font of the PDF core, with its three names read once.
#pragma once

#include <string>

#include "fpdfapi/fonts/cpdf_font.h"
#include "qndcore/QndCore.h"

namespace qndcore {

class Font final : public IQndCore_Font {
 public:
  explicit Font(CPDF_Font* font);

  void Release() override {}
  const wchar_t* GetName() override { return Text(m_name, m_hasName); }
  const wchar_t* GetFontName() override { return Text(m_fontName, m_hasFontName); }
  const wchar_t* GetDisplayName() override { return Text(m_displayName, m_hasDisplayName); }
  int IsSubset() override { return m_subset ? 1 : 0; }

 private:
  static const wchar_t* Text(const std::wstring& text, bool has) { return has ? text.c_str() : nullptr; }

  std::wstring m_name;
  std::wstring m_fontName;
  std::wstring m_displayName;
  bool m_hasName = false;
  bool m_hasFontName = false;
  bool m_hasDisplayName = false;
  bool m_subset = false;
};

// A PDF name (bytes) as wide text: UTF-8 when it is valid UTF-8, else byte by byte as Latin-1.
std::wstring FontNameToWide(const CFX_ByteString& name);

}  // namespace qndcore

#include "edit/QndFontImpl.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <vector>

#include "document/QndDocumentImpl.h"
#include "text/QndText.h"
#include "fpdfapi/fonts/cpdf_fontencoding.h"
#include "fpdfapi/fpdf_edit/fpdf_logfont.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_font.h"

namespace qndcore {

namespace {

// "ABCDEF+": six capital letters and a plus sign.
bool HasSubsetTag(const CFX_ByteString& name) {
  if (name.GetLength() < 7 || name[6] != '+') return false;
  for (int i = 0; i < 6; ++i)
    if (name[i] < 'A' || name[i] > 'Z') return false;
  return true;
}

CPDF_Dictionary* DescriptorOf(CPDF_Font* font) {
  CPDF_Dictionary* dict = font->GetFontDict();
  if (!dict) return nullptr;
  if (font->GetFontType() == PDFFONT_CIDFONT) {
    CPDF_Array* descendants = dict->GetArray("DescendantFonts");
    dict = descendants ? descendants->GetDictAt(0) : nullptr;
    if (!dict) return nullptr;
  }
  return dict->GetDict("FontDescriptor");
}

#if defined(_WIN32)
// The PostScript name of the installed face a wide font description selects; empty when the face
// has no readable name table.
CFX_ByteString InstalledPostScriptName(const LOGFONTW& logFont) {
  CFX_ByteString name;
  HFONT font = ::CreateFontIndirectW(&logFont);
  HDC dc = font ? ::CreateCompatibleDC(nullptr) : nullptr;
  if (dc) {
    HGDIOBJ old = ::SelectObject(dc, font);
    const DWORD kName = 0x656d616e;  // 'name' as GDI reads table tags
    DWORD size = ::GetFontData(dc, kName, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0 && size <= 0x1000000) {
      std::vector<unsigned char> table(size);
      if (::GetFontData(dc, kName, 0, table.data(), size) == size)
        name = TrueTypeNameTable_GetName(table.data(), size, 6);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
  if (font) ::DeleteObject(font);
  return name;
}
#endif

// The face name in the 8-bit form the PDF core's font maker takes: the system's ANSI code page
// under Windows, UTF-8 elsewhere. A face whose name the code page cannot spell (a Chinese face on
// a Western system) is named by its PostScript name, which GDI also selects it by; otherwise the
// core would look for a face called "??".
void NarrowFaceName(const LOGFONTW& logFont, char (&out)[32]) {
  std::memset(out, 0, sizeof(out));
  wchar_t bounded[33] = {};
  for (int i = 0; i < 32 && logFont.lfFaceName[i]; ++i) bounded[i] = logFont.lfFaceName[i];
#if defined(_WIN32)
  BOOL lost = FALSE;
  ::WideCharToMultiByte(CP_ACP, 0, bounded, -1, out, sizeof(out) - 1, nullptr, &lost);
  if (lost) {
    CFX_ByteString postScript = InstalledPostScriptName(logFont);
    if (!postScript.IsEmpty()) {
      std::memset(out, 0, sizeof(out));
      std::strncpy(out, postScript.c_str(), sizeof(out) - 1);
    }
  }
#else
  std::string utf8 = WideToUtf8(bounded);
  std::strncpy(out, utf8.c_str(), sizeof(out) - 1);
#endif
}

}  // namespace

std::wstring FontNameToWide(const CFX_ByteString& name) {
  std::wstring wide = Utf8ToWide(name.c_str(), static_cast<size_t>(name.GetLength()));
  if (wide.find(L'\xFFFD') == std::wstring::npos) return wide;
  wide.clear();
  for (int i = 0; i < name.GetLength(); ++i) wide += static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
  return wide;
}

Font::Font(CPDF_Font* font) {
  CPDF_Dictionary* dict = font->GetFontDict();
  if (dict && dict->KeyExist("BaseFont")) {
    CFX_ByteString base = dict->GetString("BaseFont");
    m_name = FontNameToWide(base);
    m_hasName = true;
    m_subset = font->IsEmbedded() && HasSubsetTag(base);
  }
  FXFT_Face face = font->GetFace()->GetFace();
  if (face && face->family_name) {
    m_fontName = FontNameToWide(CFX_ByteString(face->family_name));
    m_hasFontName = true;
  }
  CPDF_Dictionary* descriptor = DescriptorOf(font);
  if (descriptor && descriptor->KeyExist("FontName")) {
    m_displayName = FontNameToWide(descriptor->GetString("FontName"));
    m_hasDisplayName = true;
  }
}

IQndCore_Font* Document::WrapFont(CPDF_Font* font) {
  if (!font) return nullptr;
  Font*& wrapper = m_fonts[font];
  if (!wrapper) wrapper = new Font(font);
  return wrapper;
}

CPDF_Font* Document::CoreFontOf(IQndCore_Font* font) const {
  if (!font) return nullptr;
  for (const auto& entry : m_fonts)
    if (entry.second == font) return entry.first;
  return nullptr;
}

void Document::ReleaseFonts() {
  for (auto& entry : m_fonts) delete entry.second;
  m_fonts.clear();
}

IQndCore_Font* Document::LoadFont(const LOGFONTW* logFont, int vertical, int translateName) {
  CPDF_Document* doc = GetCoreDoc();
  if (!doc || !logFont) return nullptr;
  LOGFONTA narrow;
  std::memset(&narrow, 0, sizeof(narrow));
  narrow.lfHeight = logFont->lfHeight;
  narrow.lfWidth = logFont->lfWidth;
  narrow.lfEscapement = logFont->lfEscapement;
  narrow.lfOrientation = logFont->lfOrientation;
  narrow.lfWeight = logFont->lfWeight;
  narrow.lfItalic = logFont->lfItalic;
  narrow.lfUnderline = logFont->lfUnderline;
  narrow.lfStrikeOut = logFont->lfStrikeOut;
  narrow.lfCharSet = logFont->lfCharSet;
  narrow.lfOutPrecision = logFont->lfOutPrecision;
  narrow.lfClipPrecision = logFont->lfClipPrecision;
  narrow.lfQuality = logFont->lfQuality;
  narrow.lfPitchAndFamily = logFont->lfPitchAndFamily;
  NarrowFaceName(*logFont, narrow.lfFaceName);
  return WrapFont(doc->AddWindowsFont(&narrow, vertical ? TRUE : FALSE, translateName ? TRUE : FALSE));
}

IQndCore_Font* Document::LoadStandardFont(const char* name, int encoding) {
  CPDF_Document* doc = GetCoreDoc();
  if (!doc || !name) return nullptr;
  // The symbol fonts (numbers 12 and 13) keep their own encoding whatever is asked.
  CFX_ByteString normal(name);
  bool symbolic = StandardFontName_Normalize(normal) >= 12;
  if (encoding <= 0 || symbolic) return WrapFont(doc->AddStandardFont(name, nullptr));
  CPDF_FontEncoding table(encoding);
  return WrapFont(doc->AddStandardFont(name, &table));
}

}  // namespace qndcore

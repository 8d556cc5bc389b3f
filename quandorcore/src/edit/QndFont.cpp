#include "edit/QndFontImpl.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <vector>

#include "QndLock.h"

#include "document/QndDocumentImpl.h"
#include "edit/QndEditFont.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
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

Font::Font(CPDF_Font* font) : m_font(font), m_dict(font->GetFontDict()) {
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

namespace {

// Wrappers of the fonts handed out, by font, for every open document.
std::map<CPDF_Font*, Font*>& FontWrappers() {
  static std::map<CPDF_Font*, Font*> wrappers;
  return wrappers;
}

bool NameHas(CPDF_Font* font, const char* part) {
  return std::strstr(font->GetBaseFont().c_str(), part) != nullptr;
}

}  // namespace

IQndCore_Font* WrapPdfFont(CPDF_Font* font, CPDF_Document* owner) {
  if (!font) return nullptr;
  Font*& wrapper = FontWrappers()[font];
  if (!wrapper) {
    wrapper = new Font(font);
    // The wrapper holds a use of the font, so that the document's cache keeps it for as long as
    // a caller or a paragraph may name it.
    CPDF_Document* doc = font->GetDocument();
    CPDF_Dictionary* dict = font->GetFontDict();
    // A stock font names no document; it lives as long as the one it serves.
    wrapper->m_doc = doc ? doc : owner;
    if (doc && dict) {
      CPDF_Font* held = doc->GetPageData()->GetFont(dict);
      if (held == font)
        wrapper->m_held = true;
      else if (held)
        doc->GetPageData()->ReleaseFont(dict);
    }
  }
  return wrapper;
}

IQndCore_Font* Document::WrapFont(CPDF_Font* font) { return WrapPdfFont(font, GetCoreDoc()); }

void Document::ReleaseFonts() { ReleaseFontWrappers(GetCoreDoc()); }

void ReleaseFontWrappers(CPDF_Document* doc) {
  if (!doc) return;
  auto& wrappers = FontWrappers();
  for (auto it = wrappers.begin(); it != wrappers.end();) {
    if (it->second->m_doc == doc) {
      if (it->second->m_held) doc->GetPageData()->ReleaseFont(it->second->m_dict);
      delete it->second;
      it = wrappers.erase(it);
    } else {
      ++it;
    }
  }
  ReleaseEditFonts(doc);
}

bool EncodeChar(CPDF_Font* font, uint32_t unicode, FX_DWORD* code) {
  if (!font || unicode == 0) return false;
  if (EditFont* edit = EditFont::Find(font)) {
    uint32_t glyph = edit->GlyphOf(unicode);
    if (!glyph) return false;
    if (code) *code = glyph;
    return true;
  }
  if (font->GetFontType() == PDFFONT_TYPE3 || unicode > 0xFFFF) return false;
  FX_DWORD c;
  if (unicode == ' ' && font->GetFontType() != PDFFONT_CIDFONT) {
    // A space is code 32 with a width: other readers take another code that maps back to a space
    // (0xA0) for a no-break space and join the words around it, and a font without a drawn space
    // (TeX's) spaces its words by placing them, as the typed text then does too.
    CFX_WideString back = font->UnicodeFromCharCode(32);
    if (back.GetLength() != 1 || back[0] != ' ' || font->GetCharWidth(32) <= 0) return false;
    c = 32;
  } else {
    c = font->CharCodeFromUnicode(static_cast<FX_WCHAR>(unicode));
    if (c == static_cast<FX_DWORD>(-1)) return false;
    // The code must come back as the same character.
    CFX_WideString back = font->UnicodeFromCharCode(c);
    if (back.GetLength() != 1 || static_cast<uint32_t>(back[0]) != unicode) return false;
  }
  // And the program must draw it: glyph 0 is the missing-glyph box, which a space or a character
  // the program lacks is never written as.
  int glyph = font->GlyphFromCharCode(c);
  if (glyph < 0) return false;
  FXFT_Face face = font->GetFace()->GetFace();
  if (face && glyph == 0) return false;
  if (font->IsEmbedded() && face) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
    // A subset keeps the slot of a glyph it dropped, empty (and a space's has no advance either).
    if (unicode == ' ' ? face->glyph->metrics.horiAdvance <= 0
                       : face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points == 0)
      return false;
  }
  if (code) *code = c;
  return true;
}

void WriteAddedCodeWidth(CPDF_Font* font, FX_DWORD code) {
  if (font && !EditFont::Find(font)) font->WriteMissingCharWidth(code);
}

void NoteCharUsed(CPDF_Font* font, FX_DWORD code, uint32_t unicode) {
  if (EditFont* edit = EditFont::Find(font)) edit->NoteUsed(code, unicode);
}

int Font::HasGlyph(uint32_t unicode) {
  CoreGuard guard;
  return EncodeChar(m_font, unicode, nullptr) ? 1 : 0;
}

int Font::CanMapToSystem() {
  if (m_font->GetFontType() == PDFFONT_TYPE3) return 0;
  return !m_font->IsEmbedded() || m_subset || EditFont::Find(m_font) ? 1 : 0;
}

int Font::GetFlags() { return static_cast<int>(m_font->GetFlags()); }

namespace {

// The style an embedded font program gives itself (a subset keeps its style bits), 0 without one.
long EmbeddedStyle(CPDF_Font* font) {
  FXFT_Face face = font->IsEmbedded() && font->GetFace() ? font->GetFace()->GetFace() : nullptr;
  return face ? face->style_flags : 0;
}

}  // namespace

int Font::IsBold() {
  if (EditFont* edit = EditFont::Find(m_font)) return edit->IsBold() ? 1 : 0;
  // The descriptor's weight and the program's own style count too: a subset's name need not say
  // "Bold" (CMBX10, NimbusRomNo9L-Medi), and the typed text's fallback face follows the weight.
  CPDF_Dictionary* descriptor = DescriptorOf(m_font);
  return (m_font->GetFlags() & PDFFONT_FORCEBOLD) || m_font->GetStemV() >= 120 ||
                 (descriptor && descriptor->GetInteger("FontWeight") >= 600) ||
                 (EmbeddedStyle(m_font) & FT_STYLE_FLAG_BOLD) || NameHas(m_font, "Bold") || NameHas(m_font, "Black") ||
                 NameHas(m_font, "Heavy") || NameHas(m_font, "Semibold") || NameHas(m_font, "Demi") ||
                 NameHas(m_font, "-Medi")
             ? 1
             : 0;
}

int Font::IsItalic() {
  if (EditFont* edit = EditFont::Find(m_font)) return edit->IsItalic() ? 1 : 0;
  return (m_font->GetFlags() & PDFFONT_ITALIC) || m_font->GetItalicAngle() != 0 ||
                 (EmbeddedStyle(m_font) & FT_STYLE_FLAG_ITALIC) || NameHas(m_font, "Italic") ||
                 NameHas(m_font, "Oblique")
             ? 1
             : 0;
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
  CoreGuard guard;
  // Typed text needs a font the page can embed; a face that cannot be embedded (a CID-keyed CFF
  // program) is added as before, named only.
  if (EditFont* edit = EditFont::Get(doc, narrow, vertical != 0, translateName != 0)) return WrapFont(edit->GetFont());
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

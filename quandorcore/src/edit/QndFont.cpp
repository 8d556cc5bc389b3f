#include "edit/QndFontImpl.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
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

// What one source says of a font's weight or slant.
enum class Says { Nothing, No, Yes };

// The words of a font name, in small letters: the name cut at whatever is not a letter or a digit
// and where a capital follows a small letter, without the subset tag ("ABCDEF+TimesNewRomanPS-BoldMT":
// times new roman ps bold mt; "SWISS_742_BOLD": swiss 742 bold).
std::vector<std::string> NameWords(const CFX_ByteString& name) {
  std::vector<std::string> words;
  std::string word;
  int start = HasSubsetTag(name) ? 7 : 0;
  for (int i = start; i < name.GetLength(); ++i) {
    char c = name[i];
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    bool capitalAfterSmall = c >= 'A' && c <= 'Z' && i > start && name[i - 1] >= 'a' && name[i - 1] <= 'z';
    if ((!alnum || capitalAfterSmall) && !word.empty()) {
      words.push_back(word);
      word.clear();
    }
    if (alnum) word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool IsOneOf(const std::string& word, std::initializer_list<const char*> list) {
  for (const char* w : list)
    if (word == w) return true;
  return false;
}

// The weight the words name: bold for a bold, black or heavy word (Semibold and Demi too, but not
// DemiLight); not bold for a regular or lighter one (a family's "Roman" and "Medium" are its
// regular: Times-Roman, ZapfChancery-MediumItalic). A bold word wins over a lighter one.
Says WeightOfWords(const std::vector<std::string>& words) {
  Says says = Says::Nothing;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool light = i + 1 < words.size() && words[i + 1] == "light";
    if (IsOneOf(w, {"bold", "black", "heavy", "semibold", "demibold", "extrabold", "ultrabold"}) ||
        (w == "demi" && !light))
      return Says::Yes;
    if (IsOneOf(w, {"regular", "regu", "roman", "roma", "book", "normal", "plain", "medium", "light", "ligh", "thin",
                    "semilight", "extralight", "ultralight"}))
      says = Says::No;
  }
  return says;
}

bool SlantedWords(const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (IsOneOf(w, {"italic", "ital", "it", "oblique", "slanted", "slant"})) return true;
  return false;
}

// The font's own names: its BaseFont and its descriptor's FontName.
std::vector<std::string> FontWords(CPDF_Font* font) {
  std::vector<std::string> words = NameWords(font->GetBaseFont());
  CPDF_Dictionary* descriptor = DescriptorOf(font);
  if (descriptor && descriptor->KeyExist("FontName")) {
    std::vector<std::string> more = NameWords(descriptor->GetString("FontName"));
    words.insert(words.end(), more.begin(), more.end());
  }
  return words;
}

FXFT_Face EmbeddedFace(CPDF_Font* font) {
  return font->IsEmbedded() && font->GetFace() ? font->GetFace()->GetFace() : nullptr;
}

// The weight the embedded program gives itself. A TrueType or OpenType program always says: bold
// when its OS/2 selection or weight class or its head's style bits say so (subsets keep these
// tables; some producers zero the OS/2 selection and keep the head's bits), else regular. A Type 1
// or CFF program says what its weight string names, and nothing without one.
Says ProgramWeight(CPDF_Font* font) {
  FXFT_Face face = EmbeddedFace(font);
  if (!face) return Says::Nothing;
  if (FT_IS_SFNT(face)) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    bool bold = (os2 && os2->version != 0xFFFF && ((os2->fsSelection & 0x20) || os2->usWeightClass >= 600)) ||
                (head && (head->Mac_Style & 1)) || (face->style_flags & FT_STYLE_FLAG_BOLD);
    return bold ? Says::Yes : Says::No;
  }
  if (face->style_flags & FT_STYLE_FLAG_BOLD) return Says::Yes;
  PS_FontInfoRec info;
  if (FT_Get_PS_Font_Info(face, &info) == 0 && info.weight) return WeightOfWords(NameWords(info.weight));
  return Says::Nothing;
}

// Whether the embedded program is italic by its own account (OS/2 selection, head's style bits,
// italic angle).
bool ProgramSlanted(CPDF_Font* font) {
  FXFT_Face face = EmbeddedFace(font);
  if (!face) return false;
  if (face->style_flags & FT_STYLE_FLAG_ITALIC) return true;
  if (!FT_IS_SFNT(face)) return false;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  return (os2 && os2->version != 0xFFFF && (os2->fsSelection & 0x201)) || (head && (head->Mac_Style & 2));
}

// A dominant vertical stem at least this wide (thousandths of the size) marks a bold face: regular
// text faces draw theirs 70 to 100 wide, bold ones 130 to 170.
constexpr int kBoldStemV = 130;

}  // namespace

int Font::IsBold() {
  if (EditFont* edit = EditFont::Find(m_font)) return edit->IsBold() ? 1 : 0;
  if (m_bold >= 0) return m_bold;
  // The typed text's stand-in face follows the weight, so it is read from the most telling source
  // that says anything. A name that says bold is drawn bold by every reader, whatever the program
  // (a producer's "Arial,Bold"); then the program itself, whose glyphs are what the page shows;
  // then the descriptor's FontWeight, a lighter word in the name (TimesNewRoman, CMR10's "Medium"),
  // ForceBold, and last the stem width, which producers fill loosely (regular Times New Roman
  // subsets with 140, Verdana with 132, bold Arial with 47).
  std::vector<std::string> words = FontWords(m_font);
  Says named = WeightOfWords(words);
  Says says = named == Says::Yes ? Says::Yes : ProgramWeight(m_font);
  CPDF_Dictionary* descriptor = DescriptorOf(m_font);
  if (says == Says::Nothing && descriptor && descriptor->KeyExist("FontWeight"))
    says = descriptor->GetInteger("FontWeight") >= 600 ? Says::Yes : Says::No;
  if (says == Says::Nothing) says = named;
  if (says == Says::Nothing)
    says = (m_font->GetFlags() & PDFFONT_FORCEBOLD) || m_font->GetStemV() >= kBoldStemV ? Says::Yes : Says::No;
  m_bold = says == Says::Yes ? 1 : 0;
  return m_bold;
}

int Font::IsItalic() {
  if (EditFont* edit = EditFont::Find(m_font)) return edit->IsItalic() ? 1 : 0;
  if (m_italic < 0)
    m_italic = (m_font->GetFlags() & PDFFONT_ITALIC) || m_font->GetItalicAngle() != 0 || ProgramSlanted(m_font) ||
                       SlantedWords(FontWords(m_font))
                   ? 1
                   : 0;
  return m_italic;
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

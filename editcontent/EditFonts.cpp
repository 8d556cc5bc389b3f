/*
 * Maps characters to GDI character sets by fixed Unicode ranges, lists the installed fonts of a
 * character set through GDI enumeration, and searches a paragraph's fonts for one that has a
 * glyph. Enumerated fonts are heap copies held in a CFontList, and FreeFontList must release them.
 */
#include "editcontent/EditFonts.h"

#include "qndcore/QndCore.h"

namespace {

struct Range {
  unsigned int first, last;
};

// Ranges are inclusive at both ends.
bool InAny(unsigned int c, const Range* ranges, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (c >= ranges[i].first && c <= ranges[i].last) return true;
  return false;
}

template <size_t N>
bool In(unsigned int c, const Range (&ranges)[N]) {
  return InAny(c, ranges, N);
}

// Characters the CJK scripts share: their set follows the system's code page.
const Range kSharedCjk[] = {{0x2E80, 0x2EFF}, {0x3000, 0x303F}, {0x3200, 0x32FF},   {0x3300, 0x33FF},
                            {0x3400, 0x4DB5}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                            {0x20000, 0x2A6D6}, {0x2F800, 0x2FA1F}, {0xFF00, 0xFF5E}};
const Range kChinese[] = {{0x4E00, 0x9FA5}, {0xE7C7, 0xE7F3}, {0x3000, 0x303F}, {0x2000, 0x206F}};
const Range kJapanese[] = {{0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x31F0, 0x31FF}, {0xFF5F, 0xFFEF}};
const Range kKorean[] = {{0xAC00, 0xD7AF}, {0x1100, 0x11FF}, {0x3130, 0x318F}};
const Range kGreek[] = {{0x0370, 0x03FF}, {0x1F00, 0x1FFF}};
const Range kArabic[] = {{0x0600, 0x06FF}, {0xFB50, 0xFEFC}};

}  // namespace

int CharsetForCharUnderCodePage(unsigned int c, unsigned int codePage) {
  // Only codes below 0x7F take this path; 0x7F to 0xFF match no range below and end as
  // DEFAULT_CHARSET, as 0xE9 does.
  if (c < 0x7F) return ANSI_CHARSET;
  // Tested first, so an ideograph such as 0x4E00 follows the code page even though kChinese also
  // holds it: 932 gives SHIFTJIS_CHARSET, and 936, which is not listed, falls to GB2312_CHARSET.
  if (In(c, kSharedCjk)) {
    switch (codePage) {
      case 932: return SHIFTJIS_CHARSET;
      case 949: return HANGUL_CHARSET;
      case 950: return CHINESEBIG5_CHARSET;
      default: return GB2312_CHARSET;
    }
  }
  if (c == 0x20A9) return HANGUL_CHARSET;
  if (In(c, kChinese)) return GB2312_CHARSET;
  if (In(c, kJapanese)) return SHIFTJIS_CHARSET;
  if (In(c, kKorean)) return HANGUL_CHARSET;
  if (c >= 0x0E00 && c <= 0x0E7F) return THAI_CHARSET;
  if (In(c, kGreek)) return GREEK_CHARSET;
  if (In(c, kArabic)) return ARABIC_CHARSET;
  if (c >= 0x0590 && c <= 0x05FF) return HEBREW_CHARSET;
  if (c >= 0x0400 && c <= 0x04FF) return RUSSIAN_CHARSET;
  // These six letters lie inside 0x0100 to 0x024F, so they must be tested before the Eastern
  // European range or they would never be reached.
  switch (c) {
    case 0x011E: case 0x011F: case 0x0130: case 0x0131: case 0x015E: case 0x015F: return TURKISH_CHARSET;
    default: break;
  }
  if (c >= 0x0100 && c <= 0x024F) return EASTEUROPE_CHARSET;
  if (c >= 0x1E00 && c <= 0x1EFF) return VIETNAMESE_CHARSET;
  return DEFAULT_CHARSET;
}

int CharsetForChar(unsigned int code) { return CharsetForCharUnderCodePage(code, ::GetACP()); }

int CALLBACK EnumFontProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD, LPARAM list) {
  // Each font is copied to the heap, and returning 1 continues the enumeration; the list holds the
  // copies until FreeFontList.
  if (logFont != nullptr) reinterpret_cast<CFontList*>(list)->Add(new LOGFONTW(*logFont));
  return 1;
}

int EnumFontsForCharset(int charset, CFontList& list) {
  HDC dc = ::GetDC(nullptr);
  // Zeroed, so the face name is empty, which GDI reads as all faces of the character set.
  LOGFONTW query = {};
  query.lfCharSet = static_cast<BYTE>(charset);
  query.lfPitchAndFamily = 0;
  int result = ::EnumFontFamiliesExW(dc, &query, reinterpret_cast<FONTENUMPROCW>(&EnumFontProc),
                                     reinterpret_cast<LPARAM>(&list), 0);
  ::ReleaseDC(nullptr, dc);
  return result;
}

void FreeFontList(CFontList& list) {
  for (int i = 0; i < list.GetSize(); ++i) delete list[i];
  list.RemoveAll();
}

IQndCore_Font* FindParagraphFontForChar(unsigned int character, IQndCore_Paragraph* paragraph) {
  if (paragraph == nullptr) return nullptr;
  int n = paragraph->GetCharCount();
  // Walks positions through MoveCaret from each index and stops when a position leaves [0, n) or
  // does not move from i, so an empty paragraph returns null at once.
  for (int i = 0;; ++i) {
    int p = paragraph->MoveCaret(i, 1);
    if (p < 0 || p >= n) break;
    IQndCore_Font* font = paragraph->GetFontAt(p);
    if (font != nullptr && font->HasGlyph(character)) return font;
    if (p == i) break;
  }
  return nullptr;
}

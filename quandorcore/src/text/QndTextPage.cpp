// The text of a page: its text objects' characters through their fonts' Unicode maps, in the order
// of the page's content, with line breaks and spaces between words that the page leaves implicit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "QndLock.h"
#include "document/QndPageImpl.h"
#include "text/QndText.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

namespace qndcore {

namespace {

// Forms inside forms are read to this depth.
constexpr int kMaxFormDepth = 16;
// A gap wider than this share of the font size between two characters of a line is a word break
// (the threshold readers such as pdftotext use).
constexpr float kWordGap = 0.1f;
// A character whose baseline lies further than this share of the font size from the line's is
// on another line.
constexpr float kLineGap = 0.5f;
// Fonts that give no ascent or descent are taken to reach this far (thousandths of the size).
constexpr int kDefaultAscent = 900;
// Used only when neither the font's own metrics nor its bounding box give a positive height.
constexpr int kDefaultDescent = -200;

// Ascent and descent (thousandths of the size) of the standard fonts as their published metrics
// give them: a page that uses one without describing it gets these, whatever face draws it.
struct StandardMetrics {
  const char* prefix;
  int ascent, descent;
};
// The first row whose prefix begins the base font name wins, so a prefix must come before any
// shorter prefix it extends; "Helvetica-BoldOblique" takes the "Helvetica-Bold" row.
const StandardMetrics kStandardMetrics[] = {
    {"Courier", 629, -157},       {"Helvetica-Bold", 718, -207}, {"Helvetica", 718, -207},
    {"Times-Bold", 676, -205},    {"Times-Italic", 683, -205},   {"Times-BoldItalic", 683, -205},
    {"Times-Roman", 683, -217},   {"Arial", 718, -207},          {"TimesNewRoman", 683, -217},
};

// The font's ascent and descent (thousandths of the size).
void FontExtent(CPDF_Font* font, int& ascent, int& descent) {
  CPDF_Dictionary* dict = font->GetFontDict();
  // Only a font with neither a descriptor nor descendant fonts is looked up in the table; a name
  // that matches no row falls through to the font's own metrics.
  bool described = dict && (dict->KeyExist("FontDescriptor") || dict->KeyExist("DescendantFonts"));
  if (!described) {
    CFX_ByteString name = font->GetBaseFont();
    for (const StandardMetrics& m : kStandardMetrics) {
      size_t n = std::strlen(m.prefix);
      if (name.GetLength() >= static_cast<int>(n) && std::memcmp(name.c_str(), m.prefix, n) == 0) {
        ascent = m.ascent;
        descent = m.descent;
        return;
      }
    }
  }
  ascent = font->GetAscent();
  descent = font->GetDescent();
  // Zero or inverted metrics fall back to the bounding box, ordered with max/min in case top and
  // bottom are swapped.
  if (ascent <= descent) {
    CFX_IntRect bbox;
    font->GetFontBBox(bbox);
    ascent = std::max(bbox.top, bbox.bottom);
    descent = std::min(bbox.top, bbox.bottom);
  }
  if (ascent <= descent) {
    ascent = kDefaultAscent;
    descent = kDefaultDescent;
  }
}

// One code point the page shows, or a space or line break that Add inserts between them.
struct TextChar {
  uint32_t unicode = 0;
  CFX_FloatRect box;  // page space; empty for a line break
  // Start of the character on its baseline, in page space; Add measures gaps from the previous
  // character's origin plus its advance along dir.
  float originX = 0, originY = 0;
  float dirX = 1, dirY = 0;  // the baseline's direction
  float advance = 0;         // along the baseline, page space
  float fontSize = 0;
  // Copied from m_line by Add; RangeRects starts a new rectangle where it changes.
  int line = 0;
  // Set on the spaces and line breaks Add inserts; Add skips them when it looks for the last drawn
  // character.
  bool generated = false;
};

// The no-break space counts as blank, so word boundaries and searches treat it like a space.
bool IsSpace(uint32_t c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == 0xA0; }

// Only values below 0x10000 go through towlower, whose result depends on the C locale; others
// compare exactly.
uint32_t FoldCase(uint32_t c) { return c < 0x10000 ? static_cast<uint32_t>(std::towlower(static_cast<wint_t>(c))) : c; }

// Load builds m_chars once. The other methods read it and fill per-object buffers (m_out, m_rects,
// m_matchRects), which keep their contents until the next call that fills the same buffer.
class TextPage final : public IQndCore_TextPage {
 public:
  // The reference taken here is dropped by the private destructor, which only Release reaches.
  explicit TextPage(Page* page) : m_page(page) { m_page->AddRef(); }

  // A loaded text page holds only its own copy of the page's text: reading and searching it
  // needs no lock. Loading reads the page's objects and fonts and holds the core's lock.
  void Release() override { delete this; }
  int Load() override;
  int IsLoaded() override { return m_loaded ? 1 : 0; }
  int CountChars() override { return static_cast<int>(m_chars.size()); }
  int GetUnicode(int index) override { return Valid(index) ? static_cast<int>(m_chars[index].unicode) : 0; }
  int GetCharBox(int index, QndCore_FloatRect* box) override;
  int GetCharPos(int index, float* fontSize, QndCore_FloatPoint* origin) override;
  int GetCharIndexAtPos(const QndCore_FloatPoint& point, float xTolerance, float yTolerance) override;
  int GetWordBoundary(int index, int direction) override;
  const wchar_t* GetText(int start, int count) override;
  const wchar_t* GetRangeText(int first, int last) override;
  int CountRects(int first, int last) override;
  int GetRect(int index, QndCore_FloatRect* rect) override;
  int FindFirst(const wchar_t* text, int flags, int start) override;
  int FindNext() override;
  // Valid only once FindNext has moved m_current onto a match; FindFirst resets it to -1.
  int GetMatchStart() override { return m_current >= 0 ? m_matches[m_current].first : -1; }
  int GetMatchCount() override { return m_current >= 0 ? m_matches[m_current].second : 0; }
  int CountMatchRects() override;
  int GetMatchRect(int index, QndCore_FloatRect* rect) override;

 private:
  ~TextPage() { m_page->Release(); }
  bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_chars.size()); }
  void ReadHolder(CPDF_PageObjectHolder* holder, const CFX_Matrix& matrix, int depth);
  void ReadText(CPDF_TextObject* text, const CFX_Matrix& matrix);
  void Add(const TextChar& c);
  // The range's rectangles (one per run of characters on one line) into rects.
  void RangeRects(int first, int last, std::vector<CFX_FloatRect>& rects) const;
  bool IsWordChar(int index) const { return Valid(index) && !IsSpace(m_chars[index].unicode); }

  Page* m_page;
  bool m_loaded = false;
  std::vector<TextChar> m_chars;
  // Count of line changes Add has seen; it only grows, so the line numbers in m_chars never
  // decrease.
  int m_line = 0;
  // GetText's result points into this; the next GetText or GetRangeText overwrites it.
  std::wstring m_out;
  // Filled by CountRects and read by GetRect.
  std::vector<CFX_FloatRect> m_rects;
  // Filled by CountMatchRects and read by GetMatchRect.
  std::vector<CFX_FloatRect> m_matchRects;
  std::vector<std::pair<int, int>> m_matches;  // start, count
  int m_current = -1;
};

int TextPage::Load() {
  // A second Load reads nothing again.
  if (m_loaded) return 1;
  CoreGuard guard;
  if (!m_page->IsParsed()) m_page->Parse();
  CPDF_Page* page = m_page->GetPdfPage();
  // A page that fails to parse returns 0 and leaves m_loaded false, so a later Load tries again.
  if (!page || !page->IsParsed()) return 0;
  // The page's own objects start from the identity; forms add their matrices as ReadHolder
  // descends.
  ReadHolder(page, CFX_Matrix(), 0);
  m_loaded = true;
  return 1;
}

void TextPage::ReadHolder(CPDF_PageObjectHolder* holder, const CFX_Matrix& matrix, int depth) {
  // Forms nested deeper than kMaxFormDepth are skipped whole, which also ends a form that contains
  // itself.
  if (!holder || depth > kMaxFormDepth) return;
  FX_POSITION pos = holder->GetFirstObjectPosition();
  while (pos) {
    CPDF_PageObject* object = holder->GetNextObject(pos);
    if (!object) continue;
    if (object->m_Type == PDFPAGE_TEXT) {
      ReadText(static_cast<CPDF_TextObject*>(object), matrix);
    } else if (object->m_Type == PDFPAGE_FORM) {
      auto* form = static_cast<CPDF_FormObject*>(object);
      CFX_Matrix inner = form->m_FormMatrix;
      // The form's matrix maps form space into the holder's space, then the outer matrix carries
      // it on to the page.
      inner.Concat(matrix);
      ReadHolder(form->m_pForm, inner, depth + 1);
    }
  }
}

void TextPage::ReadText(CPDF_TextObject* text, const CFX_Matrix& matrix) {
  CPDF_Font* font = text->m_TextState.GetFont();
  // Text with no font adds no characters.
  if (!font) return;
  float size = text->m_TextState.GetFontSize();
  CFX_Matrix toPage = text->GetTextMatrix();
  toPage.Concat(matrix);
  int ascent = 0, descent = 0;
  FontExtent(font, ascent, descent);
  float charSpace = text->m_TextState.GetCharSpace();
  // Glyph top and bottom in text space; e.g. undescribed Helvetica at size 12 spans 718*12/1000 =
  // 8.616 up and -207*12/1000 = -2.484 down.
  float top = ascent * size / 1000, bottom = descent * size / 1000;
  // The image of text space's x axis is the baseline direction. Normalising it leaves scale as
  // page units per text unit along the baseline; a degenerate matrix falls back to left-to-right.
  float dirX = toPage.a, dirY = toPage.b;
  float scale = std::sqrt(dirX * dirX + dirY * dirY);
  if (scale > 0) {
    dirX /= scale;
    dirY /= scale;
  } else {
    dirX = 1;
    dirY = 0;
  }
  // The size as it shows on the page, for the gaps between words and lines.
  float shownSize = size * std::sqrt(std::fabs(toPage.a * toPage.d - toPage.b * toPage.c));
  for (int i = 0; i < text->CountItems(); ++i) {
    CPDF_TextObjectItem item;
    text->GetItemInfo(i, &item);
    // Kerning items carry no character.
    if (item.m_CharCode == PDF_KERNING_MARKER) continue;
    CFX_WideString unicode = font->UnicodeFromCharCode(item.m_CharCode);
    std::vector<uint32_t> points = CodePoints(unicode.c_str(), static_cast<size_t>(unicode.GetLength()));
    // A code with no Unicode mapping adds no character and no box.
    if (points.empty()) continue;
    float width = font->GetCharWidth(item.m_CharCode) * size / 1000;
    // A ligature's code points share its width. The box holds the glyph's width; the character
    // spacing after it is not a gap between words.
    float each = width / static_cast<float>(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      float x0 = item.m_OriginX + each * static_cast<float>(k), x1 = x0 + each;
      // The box's four corners in text space are transformed and bounded, so rotated or skewed
      // text gets the upright page box that holds the glyph.
      float xs[4] = {x0, x1, x1, x0}, ys[4] = {bottom, bottom, top, top};
      TextChar c;
      c.unicode = points[k];
      for (int corner = 0; corner < 4; ++corner) {
        float x = xs[corner], y = ys[corner];
        toPage.TransformPoint(x, y);
        if (corner == 0) {
          c.box = CFX_FloatRect(x, y, x, y);
        } else {
          c.box.left = std::min(c.box.left, x);
          c.box.right = std::max(c.box.right, x);
          c.box.bottom = std::min(c.box.bottom, y);
          c.box.top = std::max(c.box.top, y);
        }
      }
      c.originX = x0;
      c.originY = item.m_OriginY;
      toPage.TransformPoint(c.originX, c.originY);
      c.dirX = dirX;
      c.dirY = dirY;
      // Only an item's last code point carries the character spacing; multiplying by scale puts
      // the advance in page units, so Add can find where the character ends.
      c.advance = (each + (k + 1 == points.size() ? charSpace : 0)) * scale;
      c.fontSize = shownSize;
      Add(c);
    }
  }
}

// Compares the new character with the last drawn one and puts at most one line break or space
// before it.
void TextPage::Add(const TextChar& c) {
  // The last character the page drew, and where it ended.
  const TextChar* previous = nullptr;
  for (auto it = m_chars.rbegin(); it != m_chars.rend(); ++it) {
    if (!it->generated) {
      previous = &*it;
      break;
    }
  }
  if (previous != nullptr) {
    float endX = previous->originX + previous->dirX * previous->advance;
    float endY = previous->originY + previous->dirY * previous->advance;
    float dx = c.originX - endX, dy = c.originY - endY;
    // along is the gap forward on the previous baseline, across is the offset at right angles to
    // it.
    float along = dx * previous->dirX + dy * previous->dirY;
    float across = -dx * previous->dirY + dy * previous->dirX;
    float size = std::max(previous->fontSize, c.fontSize);
    // A cosine above 0.99 allows about 8 degrees of turn.
    bool sameDirection = c.dirX * previous->dirX + c.dirY * previous->dirY > 0.99f;
    // Example at size 12: a baseline 5 units off stays on the line (5 < 6), 7 units off starts a
    // new one; stepping back more than 12 units also starts a new line.
    bool sameLine = sameDirection && std::fabs(across) < kLineGap * size && along > -size;
    TextChar gap;
    gap.generated = true;
    gap.fontSize = c.fontSize;
    gap.dirX = c.dirX;
    gap.dirY = c.dirY;
    if (!sameLine) {
      // The last entry is always the last drawn character, so no break follows a line break the
      // page drew itself.
      if (m_chars.back().unicode != '\n') {
        gap.unicode = '\n';
        gap.line = m_line;
        m_chars.push_back(gap);
      }
      // The line still advances without an inserted break, so RangeRects starts a new rectangle
      // there.
      ++m_line;
    } else if (along > kWordGap * size && !IsSpace(previous->unicode) && !IsSpace(c.unicode) &&
               m_chars.back().unicode != ' ') {
      // Example at size 10: a gap of 1.5 units gives one space, 0.8 units gives none; no space
      // goes next to a blank the page drew.
      gap.unicode = ' ';
      gap.line = m_line;
      // The space spans from the previous box's right edge to the new box's left edge and covers
      // both heights, so a highlight fills the gap.
      gap.box = CFX_FloatRect(std::min(previous->box.right, c.box.left), std::min(previous->box.bottom, c.box.bottom),
                              std::max(previous->box.right, c.box.left), std::max(previous->box.top, c.box.top));
      gap.originX = endX;
      gap.originY = endY;
      m_chars.push_back(gap);
    }
  }
  TextChar added = c;
  // Taken after any increment above, so the character belongs to its new line.
  added.line = m_line;
  m_chars.push_back(added);
}

int TextPage::GetCharBox(int index, QndCore_FloatRect* box) {
  if (!Valid(index) || !box) return 0;
  const CFX_FloatRect& r = m_chars[index].box;
  *box = {r.left, r.bottom, r.right, r.top};
  return 1;
}

int TextPage::GetCharPos(int index, float* fontSize, QndCore_FloatPoint* origin) {
  if (!Valid(index)) return 0;
  if (fontSize) *fontSize = m_chars[index].fontSize;
  if (origin) *origin = {m_chars[index].originX, m_chars[index].originY};
  return 1;
}

int TextPage::GetCharIndexAtPos(const QndCore_FloatPoint& point, float xTolerance, float yTolerance) {
  int best = -1;
  float bestDistance = 0;
  for (int i = 0; i < CountChars(); ++i) {
    const TextChar& c = m_chars[i];
    if (c.unicode == '\n') continue;
    // The first box that holds the point wins outright; line breaks are never hit.
    if (c.box.left <= point.x && point.x <= c.box.right && c.box.bottom <= point.y && point.y <= c.box.top) return i;
    float dx = point.x < c.box.left ? c.box.left - point.x : point.x > c.box.right ? point.x - c.box.right : 0;
    float dy = point.y < c.box.bottom ? c.box.bottom - point.y : point.y > c.box.top ? point.y - c.box.top : 0;
    // Otherwise the nearest box within both tolerances wins by squared distance, the earlier index
    // on ties, and -1 when none is near enough.
    if (dx > xTolerance || dy > yTolerance) continue;
    float distance = dx * dx + dy * dy;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

int TextPage::GetWordBoundary(int index, int direction) {
  // A word is a run of non-blank characters; an invalid index comes back unchanged.
  if (!Valid(index)) return index;
  // A blank is a word by itself: its start is index, its end index + 1.
  if (!IsWordChar(index)) return direction < 0 ? index : index + 1;
  // Example in "ab cd": from 4, backward gives 3 and forward gives 5.
  if (direction < 0) {
    while (IsWordChar(index - 1)) --index;
    return index;
  }
  while (IsWordChar(index)) ++index;
  return index;
}

const wchar_t* TextPage::GetText(int start, int count) {
  m_out.clear();
  int n = CountChars();
  // Example: start -2 with count 5 reads characters 0 to 2; a count of zero or less gives an empty
  // string.
  if (start < 0) {
    count += start;
    start = 0;
  }
  // Code points above U+FFFF take two units where wchar_t has 16 bits, so the string can be longer
  // than count.
  for (int i = start; i < n && i < start + count; ++i) AppendCodePoint(m_out, m_chars[i].unicode);
  return m_out.c_str();
}

const wchar_t* TextPage::GetRangeText(int first, int last) {
  // Both ends are inclusive in either order: (5, 3) reads characters 3 to 5.
  if (first > last) std::swap(first, last);
  return GetText(first, last - first + 1);
}

void TextPage::RangeRects(int first, int last, std::vector<CFX_FloatRect>& rects) const {
  rects.clear();
  if (first > last) std::swap(first, last);
  // The range is clipped to the characters present; a range wholly outside gives no rectangles.
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(m_chars.size()) - 1);
  int line = -1;
  for (int i = first; i <= last; ++i) {
    const TextChar& c = m_chars[i];
    if (c.unicode == '\n') continue;
    // Since line numbers never decrease, each line in the range gets exactly one rectangle.
    if (c.line != line || rects.empty()) {
      rects.push_back(c.box);
      line = c.line;
      continue;
    }
    CFX_FloatRect& r = rects.back();
    r.left = std::min(r.left, c.box.left);
    r.bottom = std::min(r.bottom, c.box.bottom);
    r.right = std::max(r.right, c.box.right);
    r.top = std::max(r.top, c.box.top);
  }
}

int TextPage::CountRects(int first, int last) {
  RangeRects(first, last, m_rects);
  return static_cast<int>(m_rects.size());
}

int TextPage::GetRect(int index, QndCore_FloatRect* rect) {
  if (!rect || index < 0 || index >= static_cast<int>(m_rects.size())) return 0;
  const CFX_FloatRect& r = m_rects[static_cast<size_t>(index)];
  *rect = {r.left, r.bottom, r.right, r.top};
  return 1;
}

int TextPage::FindFirst(const wchar_t* text, int flags, int start) {
  m_matches.clear();
  m_current = -1;
  if (!text) return 0;
  // Split into code points so surrogate pairs in the query compare with the page's code points.
  std::vector<uint32_t> query = CodePoints(text, std::wcslen(text));
  // Blanks around the text do not count; blanks inside it match any run of blanks or line breaks.
  while (!query.empty() && IsSpace(query.back())) query.pop_back();
  size_t lead = 0;
  while (lead < query.size() && IsSpace(query[lead])) ++lead;
  query.erase(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(lead));
  if (query.empty()) return 0;
  // Bit 0 asks for exact case and bit 1 for whole words.
  bool matchCase = (flags & 1) != 0, wholeWord = (flags & 2) != 0;
  auto same = [&](uint32_t a, uint32_t b) { return matchCase ? a == b : FoldCase(a) == FoldCase(b); };
  int n = CountChars();
  for (int at = std::max(start, 0); at < n; ++at) {
    int i = at;
    size_t q = 0;
    while (q < query.size() && i < n) {
      if (IsSpace(query[q])) {
        // A blank in the query needs a blank on the page there; then every run of blanks is
        // consumed on both sides, so "a b" also finds "a \n b".
        if (!IsSpace(m_chars[i].unicode)) break;
        while (q < query.size() && IsSpace(query[q])) ++q;
        while (i < n && IsSpace(m_chars[i].unicode)) ++i;
        continue;
      }
      if (!same(query[q], m_chars[i].unicode)) break;
      ++q;
      ++i;
    }
    // A match that would run past the last character fails.
    if (q < query.size()) continue;
    // Whole words need a blank or the end of the page on both sides.
    if (wholeWord && (IsWordChar(at - 1) || IsWordChar(i))) continue;
    m_matches.push_back({at, i - at});
    // Matches never overlap: "aa" in "aaaa" is found at 0 and 2.
    at = i - 1;
  }
  return static_cast<int>(m_matches.size());
}

int TextPage::FindNext() {
  // Past the last match it returns 0 and stays on the last one.
  if (m_current + 1 >= static_cast<int>(m_matches.size())) return 0;
  ++m_current;
  return 1;
}

int TextPage::CountMatchRects() {
  if (m_current < 0) return 0;
  // start and count become the inclusive last index that RangeRects takes.
  RangeRects(m_matches[m_current].first, m_matches[m_current].first + m_matches[m_current].second - 1, m_matchRects);
  return static_cast<int>(m_matchRects.size());
}

int TextPage::GetMatchRect(int index, QndCore_FloatRect* rect) {
  if (!rect || index < 0 || index >= static_cast<int>(m_matchRects.size())) return 0;
  const CFX_FloatRect& r = m_matchRects[static_cast<size_t>(index)];
  *rect = {r.left, r.bottom, r.right, r.top};
  return 1;
}

}  // namespace

// The caller owns the new text page, frees it with Release, and must call Load before reading it.
IQndCore_TextPage* Page::GetTextPage() { return new TextPage(this); }

}  // namespace qndcore

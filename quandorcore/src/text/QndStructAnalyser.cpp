// The logical-structure analyser: a page's text objects read into lines and paragraphs; the
// paragraph undo items; the factories.
#include "qndcore/QndCore.h"  // first: see qndcore/QndCore.h
#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "QndLock.h"
#include "QndSdk.h"
#include "document/QndPageImpl.h"
#include "edit/QndFontImpl.h"
#include "edit/QndPageObjects.h"
#include "text/QndParagraph.h"
#include "text/QndParagraphMetrics.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fonts/cpdf_type3font.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_font.h"

namespace qndcore {

namespace {

// Text a quarter of another's size or less is far smaller: no mark on its line, nor part of it but
// beside it.
constexpr double kFarSmaller = 0.25;

// Pages with more text objects than this yield no paragraphs.
constexpr int kMaxTextObjects = 20000;

std::atomic<int> g_serial{1};

struct Glyph {
  uint32_t unicode;
  FX_DWORD code;
  double along, across;  // origin in the direction's frame
  double advance;
  double ink;  // how far its glyph's own width reaches (no character or word spacing)
  float pageX, pageY;  // origin on the page
  bool shown = true;   // a reader sees it (see MarkUnseen)
};

// One text object as the analyser reads it.
struct Run {
  CPDF_TextObject* obj;
  int order = 0;  // its place in the page's drawing order
  float dirX, dirY;  // baseline direction (unit)
  float size;        // font size as shown
  double start, end;  // along the baseline
  double across;      // the baseline's place across it
  std::vector<Glyph> glyphs;
  uint32_t color;
  bool bold, italic;
  // The character spacing is what parts its words: wide, and kerned away between the letters of a
  // word, or between the only two glyphs of the run (as Ghostscript writes groff's justified lines);
  // letter-spaced text has no such kerns.
  bool spacingParts = false;
  std::shared_ptr<RunStyle> style;
};

struct Block;

// A rectangle drawn bordered or filled, which may hold lines of text: a table's cell, a bar text
// stands on, a shading.
struct CellBox {
  double a0, a1, c0, c1;  // along and across the lines' direction
  bool stroked;
  uint32_t fill;
};

struct Line {
  std::vector<Run*> runs;
  float dirX, dirY, size;
  double start, end, across;
  Line* into = nullptr;  // the line it is part of after all (raised text drawn away from its line)
  // The nearest lines beside it on its baseline, before and after it (the cells of a table's row,
  // the other column of a page): null when there is none.
  Line *before = nullptr, *after = nullptr;
  bool contentsEntry = false;  // a line of a table of contents: a paragraph of its own
  double firstWord = 0;  // how far along its first word reaches from its start
  // Where words begin along it after a gap far wider than its spaces between words (a cell's
  // start, in a table's row read as one line).
  std::vector<double> cellStarts;
  const Block* block = nullptr;  // the paragraph it went to
  // Across, the highest rule drawn under it below its descenders (a table's row border), or
  // -infinity.
  double ruleBelow = -HUGE_VAL;
  bool onGrid = false;  // a rule like those that part rows runs through its glyphs
  // Of the boxes that hold it, the one whose bottom edge lies nearest below it and the one whose
  // top edge lies nearest above it, within a few sizes (null: none).
  const CellBox *cellBelow = nullptr, *cellAbove = nullptr;
  // A row of a table whose cells begin where another row's do: kept apart from the rows beside it.
  bool tableRow = false;
  // A row of a grid of single glyphs placed cell by cell (a character chart): no running text.
  bool glyphGrid = false;
  // A row of a table drawn as one run across the rules between its cells: its cells are not one
  // paragraph's words, nor are the rows beside it, and a layout would move every cell after the
  // first off its column; its text is kept as drawn.
  bool cellsInRun = false;
  CPDF_Font* font = nullptr;  // the font most of its glyphs are drawn in
  double secondWord = 0;      // how far along its second word begins from its start (0: none)
};

struct Block {
  std::vector<Line*> lines;
  float dirX, dirY, size;
  double start, end;
  double lastGap = 0;
  bool tableRow = false;  // it holds a line of a table's row
  bool beside = false;    // it holds a line that stands beside other text on its baseline
};

bool SameDirection(float ax, float ay, float bx, float by) { return ax * bx + ay * by > 0.99f; }

// Hyphens and dashes: one that ends a line joined to its word joins the next line's word too
// ("10–" and "20" are "10–20"); one standing apart keeps the spaces on both sides.
bool IsDash(uint32_t u) { return u == '-' || (u >= 0x2010 && u <= 0x2014); }

bool IsLetter(uint32_t u) {
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7) ||
         (u >= 0x370 && u <= 0x52F);
}

// Characters a line's label is made of: digits, signs and bullets.
bool IsLabelChar(uint32_t u) {
  return (u >= '0' && u <= '9') || (u > ' ' && u < 0x7F && !std::isalnum(static_cast<int>(u))) || u == 0xA7 ||
         u == 0xB6 || u == 0x2013 || u == 0x2014 || u == 0x2022 || u == 0x2023 || u == 0x2217 || u == 0x25CF ||
         u == 0x25E6;
}

// Whether a line holds no more than a label: a few digits or signs (no letters, so that a word
// ending a column's line is none).
bool IsLabel(const Line& line) {
  size_t count = 0;
  for (const Run* r : line.runs)
    for (const Glyph& g : r->glyphs) {
      if (++count > 3 || !IsLabelChar(g.unicode)) return false;
    }
  return count > 0;
}

// The Unicode values of the codes that a simple font's "Differences" name by a variant of a glyph
// the Adobe list knows: the name up to its first period ("hyphen.alt" is a hyphen; TeX's Cyrillic
// fonts break words with it). 0 for the others.
std::vector<uint32_t> VariantUnicodes(CPDF_Font* font) {
  std::vector<uint32_t> out;
  CPDF_Dictionary* dict = font->GetFontType() == PDFFONT_CIDFONT ? nullptr : font->GetFontDict();
  CPDF_Dictionary* encoding = dict ? dict->GetDict("Encoding") : nullptr;
  CPDF_Array* differences = encoding ? encoding->GetArray("Differences") : nullptr;
  int code = 0;
  for (int i = 0; differences && i < differences->GetCount(); ++i) {
    CPDF_Object* item = differences->GetElementValue(i);
    if (item && item->IsNumber()) code = item->GetInteger();
    if (!item || !item->IsName()) continue;
    CFX_ByteString name = item->GetString();
    FX_STRSIZE dot = name.Find('.');
    if (code >= 0 && code < 256 && dot > 0) {
      if (out.empty()) out.resize(256, 0);
      out[static_cast<size_t>(code)] = UnicodeFromGlyphName(name.Left(dot).AsView());
    }
    if (code < 256) ++code;
  }
  return out;
}

struct FontFacts {
  double em;
  std::vector<uint32_t> variants;  // see VariantUnicodes
};

bool ReadRun(CPDF_TextObject* text, Run& run, std::map<CPDF_Font*, FontFacts>& fonts) {
  CPDF_Font* font = text->m_TextState.GetFont();
  if (!font || text->CountItems() == 0) return false;
  CFX_Matrix m = text->GetTextMatrix();
  float size = text->m_TextState.GetFontSize();
  auto known = fonts.find(font);
  const FontFacts& facts =
      known != fonts.end() ? known->second : (fonts[font] = FontFacts{FontEm(font), VariantUnicodes(font)});
  double em = facts.em;
  float len = std::sqrt(m.a * m.a + m.b * m.b);
  if (!(len > 0) || !std::isfinite(len)) return false;
  run.obj = text;
  // A negative size turns the glyphs half round and runs them backwards: the text reads along the
  // opposite direction.
  float sign = size < 0 ? -1.0f : 1.0f;
  run.dirX = sign * m.a / len;
  run.dirY = sign * m.b / len;
  // Text along the page's axes runs exactly along them (a scaled matrix divides to a hair off 1).
  if (m.b == 0 && m.a != 0) {
    run.dirX = m.a * sign > 0 ? 1.0f : -1.0f;
    run.dirY = 0;
  } else if (m.a == 0 && m.b != 0) {
    run.dirX = 0;
    run.dirY = m.b * sign > 0 ? 1.0f : -1.0f;
  }
  float det = std::fabs(m.a * m.d - m.b * m.c);
  run.size = static_cast<float>(std::fabs(size) * std::sqrt(det) * em);
  if (!(run.size > 0.1f) || !std::isfinite(run.size)) return false;
  int r = 0, g = 0, b = 0;
  const CPDF_Color* fill = text->m_ColorState.GetFillColor();
  if (fill && !fill->IsNull()) fill->GetRGB(r, g, b);
  run.color = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  run.bold = text->m_TextState.GetTextMode() == 2;
  run.italic = std::fabs(m.c * m.a + m.d * m.b) > 0.05f * len * len;
  double charSpace = text->m_TextState.GetCharSpace();
  double wordSpace = text->m_TextState.GetWordSpace();
  // The object's text space along the reading direction.
  double along = static_cast<double>(m.a) * run.dirX + static_cast<double>(m.b) * run.dirY;
  bool singleSpace = font->GetFontType() != PDFFONT_CIDFONT || font->GetCharSize(32) == 1;
  for (int i = 0; i < text->CountItems(); ++i) {
    CPDF_TextObjectItem item;
    text->GetItemInfo(i, &item);
    if (item.m_CharCode == PDF_KERNING_MARKER) continue;
    double ox = static_cast<double>(m.a) * item.m_OriginX + static_cast<double>(m.c) * item.m_OriginY + m.e;
    double oy = static_cast<double>(m.b) * item.m_OriginX + static_cast<double>(m.d) * item.m_OriginY + m.f;
    Glyph gl;
    CFX_WideString u = font->UnicodeFromCharCode(item.m_CharCode);
    gl.unicode = u.GetLength() ? static_cast<uint32_t>(u[0]) : 0xFFFD;
    if (!u.GetLength() && item.m_CharCode < facts.variants.size() && facts.variants[item.m_CharCode])
      gl.unicode = facts.variants[item.m_CharCode];
    if (u.GetLength() == 2 && gl.unicode >= 0xD800 && gl.unicode < 0xDC00)
      gl.unicode = 0x10000 + ((gl.unicode - 0xD800) << 10) + (static_cast<uint32_t>(u[1]) - 0xDC00);
    gl.code = item.m_CharCode;
    // The first glyph stands at the object's own position, as read.
    gl.pageX = i == 0 ? text->GetPosX() : static_cast<float>(ox);
    gl.pageY = i == 0 ? text->GetPosY() : static_cast<float>(oy);
    gl.along = ox * run.dirX + oy * run.dirY;
    gl.across = -ox * run.dirY + oy * run.dirX;
    gl.ink = font->GetCharWidthF(item.m_CharCode) * static_cast<double>(size) / 1000 * along;
    gl.advance = (font->GetCharWidthF(item.m_CharCode) * static_cast<double>(size) / 1000 + charSpace +
                  (item.m_CharCode == ' ' && singleSpace ? wordSpace : 0)) *
                 along;
    if (!std::isfinite(gl.along) || !std::isfinite(gl.across)) return false;
    run.glyphs.push_back(gl);
  }
  if (run.glyphs.empty()) return false;
  // The run's extent along the line, wherever its glyphs go (a kern may draw some before the
  // first).
  run.start = 1e300;
  run.end = -1e300;
  for (const Glyph& g : run.glyphs) {
    run.start = std::min(run.start, g.along);
    run.end = std::max(run.end, g.along + g.advance);
  }
  run.across = run.glyphs.front().across;
  if (std::fabs(charSpace * along) > 0.15 * run.size && run.glyphs.size() > 1) {
    size_t pairs = run.glyphs.size() - 1, close = 0;
    for (size_t k = 0; k < pairs; ++k) {
      const Glyph &a = run.glyphs[k], &b = run.glyphs[k + 1];
      close += std::fabs(b.along - (a.along + a.ink)) < 0.05 * run.size ? 1 : 0;
    }
    run.spacingParts = close > 0 || pairs == 1;
  }
  auto style = std::make_shared<RunStyle>();
  style->object = static_cast<CPDF_TextObject*>(ClonePdfObject(text));
  style->glyphs = static_cast<int>(run.glyphs.size());
  style->font = font;
  style->size = run.size;
  style->color = run.color;
  style->bold = run.bold;
  style->italic = run.italic;
  run.style = style;
  return true;
}

// Whether smaller text (of the size given, its baseline across the line at across, beginning at
// start along it) lies raised or lowered on the band of the line, among or right after its words (a
// superscript, a footnote mark, an index); rise: how far from the line's baseline.
// Text a quarter of the line's size or less is no such mark: body text drawn over a large word.
bool OnBand(double size, double across, double start, const Line& l, double* rise) {
  *rise = across - l.across;
  return size <= l.size && size >= kFarSmaller * l.size && std::fabs(*rise) > 0.1 * size && *rise > -0.35 * l.size &&
         *rise < 0.8 * l.size && start >= l.start - size && start <= l.end + 0.5 * l.size;
}

// Smaller raised or lowered text that the content draws away from its line (a browser paints a
// superscript placed relative to its line after the rest of the page; a mark may come before its
// words) made a line of its own: it joins the nearest line whose band it lies on. The lines nearest
// across are looked at first, and no more than a few dozen for each: a row of many columns still
// has its own among them, and no page makes this a walk over every pair of lines.
void JoinRaisedLines(std::vector<std::unique_ptr<Line>>& lines) {
  constexpr int kLooks = 64;
  if (lines.size() < 2) return;
  std::vector<Line*> byAcross;
  double biggest = 0;
  for (auto& l : lines) {
    byAcross.push_back(l.get());
    biggest = std::max<double>(biggest, l->size);
  }
  std::sort(byAcross.begin(), byAcross.end(), [](const Line* a, const Line* b) { return a->across < b->across; });
  bool any = false;
  for (auto& owned : lines) {
    Line* s = owned.get();
    if (s->size >= biggest) continue;
    // Outwards from its own place across, the nearer side first.
    size_t up = static_cast<size_t>(std::lower_bound(byAcross.begin(), byAcross.end(), s->across,
                                                     [](const Line* a, double v) { return a->across < v; }) -
                                    byAcross.begin());
    size_t down = up;
    double bestRise = 0;
    for (int looks = 0; looks < kLooks; ++looks) {
      bool below = down > 0 && s->across - byAcross[down - 1]->across <= 0.8 * biggest;
      bool above = up < byAcross.size() && byAcross[up]->across - s->across <= 0.35 * biggest;
      if (!below && !above) break;
      Line* l = below && (!above || s->across - byAcross[down - 1]->across < byAcross[up]->across - s->across)
                    ? byAcross[--down]
                    : byAcross[up++];
      double rise;
      if (l == s || !(s->size < l->size) || !SameDirection(s->dirX, s->dirY, l->dirX, l->dirY) ||
          !OnBand(s->size, s->across, s->start, *l, &rise))
        continue;
      if (!s->into || std::fabs(rise) < std::fabs(bestRise)) {
        s->into = l;
        bestRise = rise;
      }
    }
    any = any || s->into;
  }
  if (!any) return;
  // The larger text takes it (along a chain of ever larger lines, the last).
  for (auto& owned : lines) {
    Line* s = owned.get();
    if (!s->into) continue;
    Line* target = s->into;
    while (target->into) target = target->into;
    target->runs.insert(target->runs.end(), s->runs.begin(), s->runs.end());
    target->start = std::min(target->start, s->start);
    target->end = std::max(target->end, s->end);
    s->runs.clear();
  }
  auto taken = [](const std::unique_ptr<Line>& l) { return l->runs.empty(); };
  lines.erase(std::remove_if(lines.begin(), lines.end(), taken), lines.end());
}

// Text the content draws into the gaps of a line long after it (a word put between two others by a
// later edit or a form's filler) made a line of its own on the same baseline, within the other's
// extent: it is part of that line, not a line laid over it. Text that overprints the line's own
// glyphs stays apart.
void JoinInterleavedLines(std::vector<std::unique_ptr<Line>>& lines) {
  constexpr int kLooks = 64;
  std::vector<Line*> byAcross;
  for (auto& l : lines) byAcross.push_back(l.get());
  std::sort(byAcross.begin(), byAcross.end(), [](const Line* a, const Line* b) { return a->across < b->across; });
  // The glyph spans of a line along it, blanks left out, sorted by where they begin.
  auto spans = [](const Line& l) {
    std::vector<std::pair<double, double>> out;
    for (const Run* r : l.runs)
      for (const Glyph& g : r->glyphs)
        if (g.unicode != ' ' && g.unicode != 0xA0) out.push_back({g.along, g.along + g.advance});
    std::sort(out.begin(), out.end());
    return out;
  };
  bool any = false;
  for (size_t i = 0; i < byAcross.size(); ++i) {
    for (size_t j = i + 1; j < byAcross.size() && j <= i + kLooks; ++j) {
      Line *a = byAcross[i], *b = byAcross[j];
      if (a->runs.empty()) break;
      double size = std::min(a->size, b->size);
      if (b->across - a->across > 0.1 * size) break;
      if (b->runs.empty() || !SameDirection(a->dirX, a->dirY, b->dirX, b->dirY) ||
          size < std::max(a->size, b->size) * (2.0f / 3))
        continue;
      Line *outer = a->end - a->start >= b->end - b->start ? a : b, *inner = outer == a ? b : a;
      if (inner->start < outer->start - 0.1 * size || inner->end > outer->end + 0.1 * size) continue;
      std::vector<std::pair<double, double>> own = spans(*outer);
      bool overlaps = false;
      for (const auto& g : spans(*inner)) {
        auto it = std::lower_bound(own.begin(), own.end(), std::make_pair(g.second - 0.05 * size, 0.0));
        if (it != own.begin() && std::prev(it)->second > g.first + 0.05 * size) overlaps = true;
        if (overlaps) break;
      }
      if (overlaps) continue;
      outer->runs.insert(outer->runs.end(), inner->runs.begin(), inner->runs.end());
      inner->runs.clear();
      any = true;
    }
  }
  if (!any) return;
  auto taken = [](const std::unique_ptr<Line>& l) { return l->runs.empty(); };
  lines.erase(std::remove_if(lines.begin(), lines.end(), taken), lines.end());
}

// Single glyphs placed cell by cell, a grid drawn a column at a time: each glyph of a row is drawn
// far from its neighbours in the row, too far for a run to find the line it continues among the
// recent ones, and is a line of its own. A line of one glyph that another continues on its baseline
// takes it in, as a run joins the line it continues; the row keeps the place of its glyph drawn
// first. The lines are sorted once, by baseline and then along it.
void JoinCellRows(std::vector<std::unique_ptr<Line>>& lines) {
  std::vector<size_t> single;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i]->runs.size() == 1 && lines[i]->runs.front()->glyphs.size() == 1) single.push_back(i);
  if (single.size() < 2) return;
  auto line = [&](size_t k) { return lines[single[k]].get(); };
  std::sort(single.begin(), single.end(), [&](size_t x, size_t y) {
    const Line &a = *lines[x], &b = *lines[y];
    return std::make_tuple(a.dirX, a.dirY, a.across) < std::make_tuple(b.dirX, b.dirY, b.across);
  });
  bool any = false;
  for (size_t g = 0; g < single.size();) {
    const Line* head = line(g);
    size_t e = g + 1;
    while (e < single.size() && line(e)->dirX == head->dirX && line(e)->dirY == head->dirY &&
           line(e)->across - head->across <= 0.05 * head->size)
      ++e;
    std::sort(single.begin() + static_cast<std::ptrdiff_t>(g), single.begin() + static_cast<std::ptrdiff_t>(e),
              [&](size_t x, size_t y) { return lines[x]->start < lines[y]->start; });
    for (size_t k = g; k < e;) {
      size_t m = k + 1;
      for (; m < e; ++m) {
        const Line *a = line(m - 1), *b = line(m);
        double size = std::max(a->size, b->size), gap = b->start - a->end;
        if (std::fabs(a->size - b->size) > 0.1 * size || gap < -0.1 * size || gap > 1.5 * size) break;
      }
      if (m - k > 1) {
        size_t first = *std::min_element(single.begin() + static_cast<std::ptrdiff_t>(k),
                                         single.begin() + static_cast<std::ptrdiff_t>(m));
        Line* row = lines[first].get();
        for (size_t j = k; j < m; ++j) {
          Line* l = line(j);
          if (l == row) continue;
          row->runs.push_back(l->runs.front());
          row->start = std::min(row->start, l->start);
          row->end = std::max(row->end, l->end);
          l->runs.clear();
        }
        any = true;
      }
      k = m;
    }
    g = e;
  }
  if (!any) return;
  auto taken = [](const std::unique_ptr<Line>& l) { return l->runs.empty(); };
  lines.erase(std::remove_if(lines.begin(), lines.end(), taken), lines.end());
}

// A line's glyphs in the order they stand along it.
std::vector<const Glyph*> Along(const Line& l) {
  std::vector<const Glyph*> out;
  for (const Run* r : l.runs)
    for (const Glyph& g : r->glyphs) out.push_back(&g);
  std::stable_sort(out.begin(), out.end(), [](const Glyph* a, const Glyph* b) { return a->along < b->along; });
  return out;
}

bool IsBlank(uint32_t u) { return u == ' ' || u == 0xA0 || u == '\t'; }

// Where the glyphs of a row of single glyphs placed cell by cell begin along it, and where their
// middles are (blanks left out, each list sorted): every glyph a run of its own, each set apart from
// the next as words are. False for any other line.
bool CellByCell(const Line& l, std::vector<double>* starts, std::vector<double>* middles) {
  if (l.runs.size() < 2) return false;
  std::vector<const Glyph*> glyphs;
  for (const Run* r : l.runs) {
    if (r->glyphs.size() != 1) return false;
    if (!IsBlank(r->glyphs.front().unicode)) glyphs.push_back(&r->glyphs.front());
  }
  if (glyphs.size() < 2) return false;
  std::sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) { return a->along < b->along; });
  for (size_t k = 1; k < glyphs.size(); ++k)
    if (glyphs[k]->along - (glyphs[k - 1]->along + glyphs[k - 1]->advance) <= 0.15 * l.size) return false;
  for (const Glyph* g : glyphs) {
    starts->push_back(g->along);
    middles->push_back(g->along + g->ink / 2);
  }
  std::sort(middles->begin(), middles->end());
  return true;
}

// Grids of single glyphs placed cell by cell (a chart of a script's letters): rows of such glyphs
// near each other whose glyphs stand in the same columns, every glyph of the row with fewer of them
// beginning where one of the other's does, or all standing at the middles of the other's (glyphs
// centred in their cells). A line of spaced glyphs alone (a formula) is none. The rows are sorted
// by across once, and each looks at no more than a few dozen after it.
void FindGlyphGrids(std::vector<std::unique_ptr<Line>>& lines) {
  constexpr int kLooks = 64;
  struct Row {
    Line* line;
    std::vector<double> starts, middles;
  };
  std::vector<Row> rows;
  for (auto& l : lines) {
    Row row{l.get(), {}, {}};
    if (CellByCell(*l, &row.starts, &row.middles)) rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.line->across < b.line->across; });
  auto anyWithin = [](const std::vector<double>& sorted, double v, double within) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), v - within);
    return it != sorted.end() && *it <= v + within;
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size() && j <= i + kLooks; ++j) {
      Line *a = rows[i].line, *b = rows[j].line;
      double size = std::max(a->size, b->size);
      if (b->across - a->across > 2.5 * size) break;
      if (!SameDirection(a->dirX, a->dirY, b->dirX, b->dirY) || std::fabs(a->size - b->size) > 0.1 * size) continue;
      const Row& few = rows[i].starts.size() <= rows[j].starts.size() ? rows[i] : rows[j];
      const Row& other = &few == &rows[i] ? rows[j] : rows[i];
      size_t starts = 0, middles = 0;
      for (double x : few.starts) starts += anyWithin(other.starts, x, 0.05 * size) ? 1 : 0;
      for (double x : few.middles) middles += anyWithin(other.middles, x, 0.05 * size) ? 1 : 0;
      bool columns = starts == few.starts.size() || middles == few.middles.size();
      if (columns) a->glyphGrid = b->glyphGrid = true;
    }
  }
}

// Whether glyphs make a page number: one to five digits, or a roman numeral as short.
bool IsPageNumber(const std::vector<const Glyph*>& glyphs, size_t first, size_t end) {
  if (end <= first || end - first > 5) return false;
  bool digits = true, roman = true;
  for (size_t i = first; i < end; ++i) {
    uint32_t u = glyphs[i]->unicode;
    digits = digits && u >= '0' && u <= '9';
    roman = roman && u && u < 0x80 && std::strchr("ivxlcdmIVXLCDM", static_cast<int>(u));
  }
  return digits || roman;
}

// Where the word that ends the line begins among its glyphs (by along), blanks at the end left
// out; end: one past its last glyph. A gap wider than a space ends a word too.
size_t LastWord(const std::vector<const Glyph*>& glyphs, double size, size_t* end) {
  size_t e = glyphs.size();
  while (e > 0 && IsBlank(glyphs[e - 1]->unicode)) --e;
  size_t b = e;
  while (b > 0 && !IsBlank(glyphs[b - 1]->unicode) &&
         (b == e || glyphs[b]->along - (glyphs[b - 1]->along + glyphs[b - 1]->advance) < 0.15 * size))
    --b;
  *end = e;
  return b;
}

// A line of a table of contents (its glyphs along it): a title, a leader of dots, and a page number
// at its end.
bool EndsInLeaderAndNumber(const std::vector<const Glyph*>& g, double size) {
  size_t end, first = LastWord(g, size, &end);
  if (!IsPageNumber(g, first, end)) return false;
  size_t dots = 0, k = first;
  double from = 0, to = 0;
  while (k > 0) {
    uint32_t u = g[k - 1]->unicode;
    if (IsBlank(u)) {
      --k;
      continue;
    }
    if (u != '.' && u != 0xB7 && u != 0x2026 && u != 0x22C5 && u != 0x2219) break;
    if (!dots) to = g[k - 1]->along + g[k - 1]->advance;
    from = g[k - 1]->along;
    dots += u == 0x2026 ? 3 : 1;
    --k;
  }
  // An ellipsis before a number in running text is no leader: a leader runs longer.
  return dots >= 3 && to - from >= 1.5 * size && k > 0;
}

// The lines beside each other on one baseline, where each line's first word ends and its cells
// begin, and the lines of a table of contents: those that end in a leader and a page number, and a
// title set off from its page number (the last thing on its baseline) by a wide gap, with that
// number.
void FindRows(std::vector<std::unique_ptr<Line>>& lines) {
  constexpr int kLooks = 64;
  std::vector<Line*> byAcross;
  for (auto& l : lines) {
    l->before = l->after = nullptr;
    l->contentsEntry = false;
    l->firstWord = l->secondWord = 0;
    l->cellStarts.clear();
    l->font = nullptr;
    byAcross.push_back(l.get());
  }
  std::sort(byAcross.begin(), byAcross.end(), [](const Line* a, const Line* b) { return a->across < b->across; });
  for (size_t i = 0; i < byAcross.size(); ++i) {
    Line* a = byAcross[i];
    for (size_t j = i + 1; j < byAcross.size() && j <= i + kLooks; ++j) {
      Line* b = byAcross[j];
      double size = std::min(a->size, b->size);
      if (b->across - a->across > 0.2 * size) break;
      if (!SameDirection(a->dirX, a->dirY, b->dirX, b->dirY)) continue;
      Line *first = a, *second = b;
      if (b->end <= a->start + 0.1 * size) std::swap(first, second);
      if (second->start < first->end - 0.1 * size) continue;  // overlapping: not beside each other
      if (!first->after || second->start < first->after->start) first->after = second;
      if (!second->before || first->end > second->before->end) second->before = first;
    }
  }
  for (auto& owned : lines) {
    Line* l = owned.get();
    std::vector<const Glyph*> g = Along(*l);
    double end = l->start;
    for (size_t i = 0; i < g.size() && !IsBlank(g[i]->unicode); ++i) {
      if (i > 0 && g[i]->along - end > 0.15 * l->size) break;
      end = g[i]->along + g[i]->advance;
    }
    l->firstWord = end - l->start;
    for (const Glyph* x : g)
      if (x->along > end && !IsBlank(x->unicode)) {
        l->secondWord = x->along - l->start;
        break;
      }
    std::map<CPDF_Font*, size_t> fonts;
    size_t most = 0;
    for (const Run* r : l->runs) {
      size_t& count = fonts[r->obj->m_TextState.GetFont()];
      count += r->glyphs.size();
      if (count > most) {
        most = count;
        l->font = r->obj->m_TextState.GetFont();
      }
    }
    // Gaps between words, and where each word after one begins.
    std::vector<std::pair<double, double>> gaps;
    bool word = false;
    for (const Glyph* x : g) {
      if (IsBlank(x->unicode)) continue;
      if (word && x->along - end > 0.15 * l->size) gaps.push_back({x->along - end, x->along});
      word = true;
      end = std::max(end, x->along + x->advance);
    }
    if (!gaps.empty()) {
      std::vector<double> widths;
      for (const auto& gap : gaps) widths.push_back(gap.first);
      std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
      double wide = std::max(0.4 * l->size, 1.8 * widths[widths.size() / 2]);
      for (const auto& gap : gaps)
        if (gap.first > wide) l->cellStarts.push_back(gap.second);
    }
    if (EndsInLeaderAndNumber(g, l->size)) l->contentsEntry = true;
    Line* number = l->after;
    if (!number || number->after || number->start - l->end < 2 * l->size) continue;
    std::vector<const Glyph*> n = Along(*number);
    size_t last, first = LastWord(n, number->size, &last);
    size_t lead = 0;
    while (lead < first && IsBlank(n[lead]->unicode)) ++lead;
    if (lead == first && IsPageNumber(n, first, last)) l->contentsEntry = number->contentsEntry = true;
  }
}

// Whether the first glyphs of a line, before end, are a number that leads it (a section's or a list
// item's: "2.3.1", "iv.", "a)", a bullet), one word of digits, signs, roman numerals or one letter,
// or glyphs that read as nothing known.
bool LeadingNumber(const std::vector<const Glyph*>& glyphs, size_t end) {
  while (end > 0 && IsBlank(glyphs[end - 1]->unicode)) --end;
  if (end == 0 || end > 8) return false;
  size_t letters = 0;
  bool roman = true;
  for (size_t k = 0; k < end; ++k) {
    uint32_t u = glyphs[k]->unicode;
    if (IsBlank(u)) return false;
    if (IsLabelChar(u) || u == 0xFFFD) continue;
    if (!IsLetter(u)) return false;
    ++letters;
    roman = roman && u < 0x80 && std::strchr("ivxlcdmIVXLCDM", static_cast<int>(u));
  }
  return letters <= 1 || roman;
}

// Where each run's glyphs other than blanks begin along a line, and where the last of them begins
// (a run of blanks: where it begins).
std::vector<std::pair<double, double>> RunSpans(const Line& l) {
  std::vector<std::pair<double, double>> spans;
  for (const Run* r : l.runs) {
    double from = 1e300, to = -1e300;
    for (const Glyph& g : r->glyphs)
      if (!IsBlank(g.unicode)) from = std::min(from, g.along), to = std::max(to, g.along);
    if (from > to) from = to = r->glyphs.front().along;
    spans.push_back({from, to});
  }
  return spans;
}

// Parts a line into cells at the places given along it (sorted), each run going to the cell its
// glyphs begin in (spans: RunSpans'): the line keeps the first cell that holds any, and the others
// are new lines put in out, after it, with the line's table-row mark.
void PartLine(Line* l, const std::vector<double>& at, const std::vector<std::pair<double, double>>& spans,
              std::vector<std::unique_ptr<Line>>& out) {
  double eps = 0.01 * l->size;
  std::vector<std::unique_ptr<Line>> cells;
  for (size_t c = 0; c <= at.size(); ++c) {
    cells.emplace_back(new Line);
    Line& cell = *cells.back();
    cell.dirX = l->dirX;
    cell.dirY = l->dirY;
    cell.across = l->across;
    cell.tableRow = l->tableRow;
    cell.size = 0;
    cell.start = 1e300;
    cell.end = -1e300;
  }
  for (size_t k = 0; k < l->runs.size(); ++k) {
    size_t c = static_cast<size_t>(std::upper_bound(at.begin(), at.end(), spans[k].first + eps) - at.begin());
    Line& cell = *cells[c];
    Run* r = l->runs[k];
    cell.runs.push_back(r);
    cell.size = std::max(cell.size, r->size);
    cell.start = std::min(cell.start, r->start);
    cell.end = std::max(cell.end, r->end);
  }
  auto held = std::find_if(cells.begin(), cells.end(), [](const std::unique_ptr<Line>& c) { return !c->runs.empty(); });
  if (held == cells.end()) return;
  l->runs = std::move((*held)->runs);
  l->size = (*held)->size;
  l->start = (*held)->start;
  l->end = (*held)->end;
  for (auto c = held + 1; c != cells.end(); ++c)
    if (!(*c)->runs.empty()) out.push_back(std::move(*c));
}

// Rows of a table read as one line across its cells (cells closer than a run may be to the line it
// continues): where a wide gap of the line ends at the start of a cell of another row nearby (after
// a wide gap of its own, or beside other text on its baseline), a column begins, and the line parts
// there into its cells, each a line of its own; its row and a row of separate cells it met are a
// table's rows, kept apart. A line does not part within a run, after a number that leads it (a
// list's or a section's) or after a leader of dots, nor does a line of a table of contents. The
// lines are sorted by across once, and each looks at no more than a few dozen beside it. Whether
// any line parted: the rows are then found again.
bool SplitTableRows(std::vector<std::unique_ptr<Line>>& lines) {
  constexpr int kLooks = 64;
  std::vector<Line*> byAcross;
  for (auto& l : lines) byAcross.push_back(l.get());
  std::sort(byAcross.begin(), byAcross.end(), [](const Line* a, const Line* b) { return a->across < b->across; });
  // The row a line is part of, from its first cell: marked a table's.
  auto markRow = [&](Line* l) {
    for (size_t steps = 0; l->before && !l->before->tableRow && steps < lines.size(); ++steps) l = l->before;
    for (; l && !l->tableRow; l = l->after) l->tableRow = true;
  };
  // For each line that may part: where, and the rows of separate cells that begin a cell there.
  std::map<Line*, std::pair<std::vector<double>, std::vector<Line*>>> cuts;
  for (size_t i = 0; i < byAcross.size(); ++i) {
    Line* l = byAcross[i];
    if (l->cellStarts.empty() || l->contentsEntry) continue;
    double alike = 0.005 * l->size;
    for (int side : {-1, 1}) {
      for (size_t k = 1; k <= static_cast<size_t>(kLooks); ++k) {
        if (side < 0 ? k > i : i + k >= byAcross.size()) break;
        Line* m = byAcross[side < 0 ? i - k : i + k];
        if (std::fabs(m->across - l->across) > 2.5 * std::max(l->size, m->size)) break;
        if (std::fabs(m->across - l->across) <= 0.2 * l->size || m->contentsEntry ||
            !SameDirection(l->dirX, l->dirY, m->dirX, m->dirY))
          continue;
        for (double x : l->cellStarts) {
          bool cell = m->before && std::fabs(m->start - x) <= alike;
          auto it = std::lower_bound(m->cellStarts.begin(), m->cellStarts.end(), x - alike);
          if (!cell && !(it != m->cellStarts.end() && *it <= x + alike)) continue;
          cuts[l].first.push_back(x);
          if (cell) cuts[l].second.push_back(m);
        }
      }
    }
  }
  if (cuts.empty()) return false;
  std::vector<std::unique_ptr<Line>> parted;
  parted.reserve(lines.size());
  for (auto& owned : lines) {
    Line* l = owned.get();
    auto found = cuts.find(l);
    parted.push_back(std::move(owned));
    if (found == cuts.end()) continue;
    std::vector<double>& at = found->second.first;
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::vector<std::pair<double, double>> spans = RunSpans(*l);
    double eps = 0.01 * l->size;
    std::vector<const Glyph*> glyphs = Along(*l);
    std::vector<double> kept;
    for (double x : at) {
      bool within = false;
      for (const auto& sp : spans) within = within || (sp.first < x - eps && sp.second >= x - eps);
      // The glyphs before it, blanks left out: a leader of dots leads to a page number, and a number
      // alone leads its line (a section's, a list item's).
      size_t before = static_cast<size_t>(
          std::lower_bound(glyphs.begin(), glyphs.end(), x - eps, [](const Glyph* g, double v) { return g->along < v; }) -
          glyphs.begin());
      size_t dots = 0;
      for (size_t k = before; k > 0 && dots < 3; --k) {
        uint32_t u = glyphs[k - 1]->unicode;
        if (IsBlank(u)) continue;
        if (u != '.' && u != 0xB7 && u != 0x2026 && u != 0x22C5 && u != 0x2219) break;
        dots += u == 0x2026 ? 3 : 1;
      }
      if (!within && dots < 3 && !(kept.empty() && LeadingNumber(glyphs, before))) kept.push_back(x);
    }
    if (kept.empty()) continue;
    l->tableRow = true;
    for (Line* m : found->second.second) markRow(m);
    PartLine(l, kept, spans, parted);
  }
  lines = std::move(parted);
  return true;
}

// A path's extent along and across a direction (dirX, dirY): of its ink, a stroke reaching half its
// width beyond the outline (the object's box takes the whole width, and a stroked underline came
// out twice as thick as it is drawn).
void InkExtent(CPDF_PageObject* path, double dirX, double dirY, double* a0, double* a1, double* c0, double* c1) {
  CFX_FloatRect box(path->m_Left, path->m_Bottom, path->m_Right, path->m_Top);
  auto* p = static_cast<CPDF_PathObject*>(path);
  if (p->m_bStroke && !p->m_Path.IsNull()) {
    FX_FLOAT half = (p->m_GraphState.GetObject() ? p->m_GraphState.GetObject()->m_LineWidth : 1.0f) / 2;
    box = p->m_Path.GetObject()->GetBoundingBox();
    box.left -= half;
    box.right += half;
    box.bottom -= half;
    box.top += half;
    p->m_Matrix.TransformRect(box);
  }
  *a0 = *c0 = 1e30;
  *a1 = *c1 = -1e30;
  for (PtF corner : {PtF{box.left, box.bottom}, PtF{box.right, box.bottom}, PtF{box.right, box.top},
                     PtF{box.left, box.top}}) {
    double along = corner.x * dirX + corner.y * dirY, across = -corner.x * dirY + corner.y * dirX;
    *a0 = std::min(*a0, along);
    *a1 = std::max(*a1, along);
    *c0 = std::min(*c0, across);
    *c1 = std::max(*c1, across);
  }
}

// Each line's rule below it: a thin shape under its descenders, less than two and a half sizes
// down, that reaches past both ends of the line (a cell's border runs past its text; an underline
// ends with its words), pieces drawn end to end taken as one. Rules are put in each direction's
// frame once, by across.
void FindRulesBelow(std::vector<std::unique_ptr<Line>>& lines, const std::vector<CPDF_PageObject*>& paths) {
  struct Rule {
    double a0, a1, c0, c1;
  };
  std::vector<std::pair<PtF, std::vector<Rule>>> frames;
  for (auto& owned : lines) {
    Line* l = owned.get();
    std::vector<Rule>* rules = nullptr;
    for (auto& f : frames)
      if (f.first.x == l->dirX && f.first.y == l->dirY) rules = &f.second;
    if (!rules) {
      frames.push_back({PtF{l->dirX, l->dirY}, {}});
      rules = &frames.back().second;
      for (CPDF_PageObject* path : paths) {
        Rule r;
        InkExtent(path, l->dirX, l->dirY, &r.a0, &r.a1, &r.c0, &r.c1);
        if (r.c1 - r.c0 <= 3 && r.a1 - r.a0 > 3 * (r.c1 - r.c0)) rules->push_back(r);
      }
      // Pieces of one rule drawn end to end (a word processor draws a row's border a cell's edge at
      // a time) are one rule.
      auto band = [](const Rule& r) { return std::make_pair(std::lround(r.c0 * 4), std::lround(r.c1 * 4)); };
      std::sort(rules->begin(), rules->end(), [&](const Rule& a, const Rule& b) {
        return std::make_pair(band(a), a.a0) < std::make_pair(band(b), b.a0);
      });
      size_t kept = 0;
      for (size_t k = 0; k < rules->size(); ++k) {
        Rule& r = (*rules)[k];
        if (kept > 0 && band((*rules)[kept - 1]) == band(r) && r.a0 <= (*rules)[kept - 1].a1 + 0.5)
          (*rules)[kept - 1].a1 = std::max((*rules)[kept - 1].a1, r.a1);
        else
          (*rules)[kept++] = r;
      }
      rules->resize(kept);
      std::sort(rules->begin(), rules->end(), [](const Rule& a, const Rule& b) { return a.c1 < b.c1; });
    }
    double size = l->size, pad = 0.05 * size;
    auto it = std::lower_bound(rules->begin(), rules->end(), l->across - 2.5 * size,
                               [](const Rule& r, double v) { return r.c1 < v; });
    auto spans = [&](const Rule& r) { return r.c1 - r.c0 <= 0.2 * size && r.a0 <= l->start - pad && r.a1 >= l->end + pad; };
    // A cell's border may begin where its text does and lie as close under it as an underline; an
    // underline ends with its words, a border runs on well past them.
    auto border = [&](const Rule& r) {
      return r.c1 - r.c0 <= 0.25 * size && r.a0 <= l->start + pad && r.a1 >= l->end + size &&
             r.c0 + r.c1 < 2 * l->across - 0.2 * size;
    };
    for (auto below = it; below != rules->end() && below->c1 < l->across; ++below)
      if (border(*below)) l->ruleBelow = std::max(l->ruleBelow, below->c0);
    // Deeper down than any underline lies, a rule under the whole line parts it from what follows,
    // though it end where the line does (a key's cap parted in two halves under its label).
    auto deep = [&](const Rule& r) {
      return r.c1 - r.c0 <= 0.2 * size && r.c1 < l->across - 0.45 * size && r.a0 <= l->start + pad && r.a1 >= l->end - pad;
    };
    for (; it != rules->end() && it->c1 < l->across - 0.3 * size; ++it)
      if (spans(*it) || deep(*it)) l->ruleBelow = std::max(l->ruleBelow, it->c0);
    // A rule of the same kind through the line's own glyphs: the rules are a figure's grid drawn
    // under its labels, not borders between rows.
    for (; it != rules->end() && it->c0 < l->across + 0.7 * size; ++it)
      if (spans(*it) && it->c0 > l->across - 0.25 * size) l->ruleBelow = -HUGE_VAL, l->onGrid = true;
  }
}

// The straight sides across a direction (dirX, dirY) of a path's closed boxes (a rectangle, one
// with rounded corners: a key's cap, a chart's cell), each as where it stands along and its extent
// across, put in out. A side runs along the box's edge for at least half its height; a shape with
// none (a circle, a line drawn slantwise) gives nothing.
void BoxSides(const CPDF_PathObject& path, double dirX, double dirY,
              std::vector<std::pair<double, std::pair<double, double>>>& out) {
  const CFX_PathPoints* points = path.m_Path.GetObject();
  const int count = points->GetPointCount();
  std::vector<PtF> at;  // the subpath's points along and across
  auto side = [&](const PtF& a, const PtF& b, double a0, double a1, double c0, double c1) {
    double along = (a.x + b.x) / 2;
    if (std::fabs(a.x - b.x) > 0.05 || std::fabs(a.y - b.y) < 0.5 * (c1 - c0) ||
        (std::fabs(along - a0) > 0.05 && std::fabs(along - a1) > 0.05))
      return;
    out.push_back({along, {std::min(a.y, b.y), std::max(a.y, b.y)}});
  };
  for (int k = 0; k < count;) {
    at.clear();
    std::vector<bool> line;  // whether the segment ending at each point is straight
    bool closed = false;
    do {
      float x = points->GetPointX(k), y = points->GetPointY(k);
      path.m_Matrix.TransformPoint(x, y);
      at.push_back(PtF{static_cast<float>(x * dirX + y * dirY), static_cast<float>(-x * dirY + y * dirX)});
      line.push_back((points->GetFlag(k) & FXPT_TYPE) == FXPT_LINETO);
      closed = closed || (points->GetFlag(k) & FXPT_CLOSEFIGURE);
      ++k;
    } while (k < count && (points->GetFlag(k) & FXPT_TYPE) != FXPT_MOVETO);
    if (at.size() < 3) continue;
    closed = closed || (std::fabs(at.front().x - at.back().x) <= 0.05 && std::fabs(at.front().y - at.back().y) <= 0.05);
    if (!closed) continue;
    double a0 = HUGE_VAL, a1 = -HUGE_VAL, c0 = HUGE_VAL, c1 = -HUGE_VAL;
    for (const PtF& q : at) {
      a0 = std::min<double>(a0, q.x);
      a1 = std::max<double>(a1, q.x);
      c0 = std::min<double>(c0, q.y);
      c1 = std::max<double>(c1, q.y);
    }
    if (a1 - a0 <= 3) continue;  // a rule, not a box
    for (size_t i = 1; i < at.size(); ++i)
      if (line[i]) side(at[i - 1], at[i], a0, a1, c0, c1);
    side(at.back(), at.front(), a0, a1, c0, c1);  // the segment that closes it
  }
}

// Lines read across the rules that part a table's columns: a line whose runs stand on both sides of
// a rule drawn across it, in a gap between their glyphs, parts there into its cells (a cell's text
// may begin closer after the one before than a run may to the line it continues). A line where one
// run stands on both sides (a row drawn as one string, its cells set apart by kerns, as TeX draws a
// table's rows) cannot part there, and is marked as such a row (cellsInRun). A rule is a thin
// straight shape across the lines' direction that reaches through the line's letters, from its
// baseline to over their middle, and on past what is drawn among a line's words (a frame close
// about a word, a bar drawn as a glyph): under its descenders or over its capitals by more. The
// side of a box (BoxSides) parts a line so too where the box holds the line's band with room to
// spare beyond it, further than a mark filled under words reaches (labels in the boxes of a chart,
// a key's cap each). The rules are put in each direction's frame once, sorted along it and, at one
// place along, by where they begin across; each gap looks only at the places within it. A row of a
// grid of glyphs stays whole, its text fixed.
void SplitAtColumnRules(std::vector<std::unique_ptr<Line>>& lines, const std::vector<CPDF_PageObject*>& paths) {
  constexpr int kLooks = 64;
  // The rules at one place along: their extents across, by where they begin, and how far across
  // the first of them reach (the furthest of the first one, two, ...); the same of boxes' sides.
  struct Extents {
    std::vector<std::pair<double, double>> extents;
    std::vector<double> reach;
  };
  struct Column {
    double along;
    Extents rules, sides;
  };
  struct Frame {
    PtF dir;
    std::vector<Column> columns;
  };
  std::vector<Frame> frames;
  auto frameFor = [&](const Line& l) -> const Frame& {
    for (const Frame& f : frames)
      if (f.dir.x == l.dirX && f.dir.y == l.dirY) return f;
    frames.push_back({PtF{l.dirX, l.dirY}, {}});
    Frame& f = frames.back();
    std::vector<std::pair<double, std::pair<double, double>>> rules, sides;  // along, across
    for (CPDF_PageObject* path : paths) {
      auto* p = static_cast<CPDF_PathObject*>(path);
      if ((!p->m_bStroke && !p->m_FillType) || p->m_Path.IsNull()) continue;
      BoxSides(*p, l.dirX, l.dirY, sides);
      const CFX_PathPoints* points = p->m_Path.GetObject();
      bool straight = points->GetPointCount() >= 2;
      for (int k = 0; k < points->GetPointCount() && straight; ++k)
        straight = (points->GetFlag(k) & FXPT_TYPE) != FXPT_BEZIERTO;
      if (!straight) continue;
      double a0, a1, c0, c1;
      InkExtent(path, l.dirX, l.dirY, &a0, &a1, &c0, &c1);
      if (a1 - a0 <= 3 && c1 - c0 > 3 * (a1 - a0)) rules.push_back({(a0 + a1) / 2, {c0, c1}});
    }
    std::vector<std::tuple<double, bool, std::pair<double, double>>> places;  // along, a box's side, across
    for (const auto& r : rules) places.emplace_back(r.first, false, r.second);
    for (const auto& r : sides) places.emplace_back(r.first, true, r.second);
    std::sort(places.begin(), places.end());
    for (const auto& [along, side, across] : places) {
      if (f.columns.empty() || along - f.columns.back().along > 0.05) f.columns.push_back({along, {}, {}});
      (side ? f.columns.back().sides : f.columns.back().rules).extents.push_back(across);
    }
    for (Column& c : f.columns)
      for (Extents* e : {&c.rules, &c.sides}) {
        std::sort(e->extents.begin(), e->extents.end());
        for (const auto& x : e->extents) e->reach.push_back(e->reach.empty() ? x.second : std::max(e->reach.back(), x.second));
      }
    return f;
  };
  // Whether one of the extents reaches across from from (or lower) to to (or higher).
  auto reaches = [](const Extents& c, double from, double to) {
    size_t n = static_cast<size_t>(
        std::upper_bound(c.extents.begin(), c.extents.end(), std::make_pair(from, HUGE_VAL)) - c.extents.begin());
    return n > 0 && c.reach[n - 1] >= to;
  };
  std::vector<std::unique_ptr<Line>> parted;
  parted.reserve(lines.size());
  for (auto& owned : lines) {
    Line* l = owned.get();
    parted.push_back(std::move(owned));
    if (l->glyphGrid) continue;
    const Frame& f = frameFor(*l);
    if (f.columns.empty()) continue;
    // The runs' ink along the line, blanks left out, by where it begins; the gaps between. A run
    // goes whole to one cell: no cut within its ink's reach.
    std::vector<std::pair<double, double>> ink, reach;
    for (const Run* r : l->runs) {
      reach.push_back({HUGE_VAL, -HUGE_VAL});
      for (const Glyph& g : r->glyphs)
        if (!IsBlank(g.unicode)) {
          ink.push_back({g.along, g.along + std::max(0.0, g.ink)});
          reach.back().first = std::min(reach.back().first, ink.back().first);
          reach.back().second = std::max(reach.back().second, ink.back().second);
        }
    }
    std::sort(ink.begin(), ink.end());
    double size = l->size, across = l->across;
    std::vector<double> cuts;
    double reached = -HUGE_VAL;
    for (const auto& g : ink) {
      if (reached > -HUGE_VAL && g.first > reached) {
        auto c = std::upper_bound(f.columns.begin(), f.columns.end(), reached,
                                  [](double v, const Column& x) { return v < x.along; });
        for (int looks = 0; c != f.columns.end() && c->along < g.first && looks < kLooks; ++c, ++looks) {
          if (reaches(c->rules, across - 0.4 * size, across + 0.6 * size) ||
              reaches(c->rules, across + 0.1 * size, across + 1.3 * size) ||
              reaches(c->sides, across - 0.7 * size, across + 0.8 * size) ||
              reaches(c->sides, across - 0.25 * size, across + 1.25 * size)) {
            cuts.push_back(c->along);
            break;
          }
        }
      }
      reached = std::max(reached, g.second);
    }
    if (cuts.empty()) continue;
    // The cuts each run reaches over, counted over the (sorted) cuts at once.
    std::vector<int> over(cuts.size() + 1, 0);
    for (const auto& r : reach) {
      auto from = std::upper_bound(cuts.begin(), cuts.end(), r.first), to = std::lower_bound(cuts.begin(), cuts.end(), r.second);
      if (from >= to) continue;
      ++over[static_cast<size_t>(from - cuts.begin())];
      --over[static_cast<size_t>(to - cuts.begin())];
    }
    std::vector<double> kept;
    int count = 0;
    for (size_t k = 0; k < cuts.size(); ++k) {
      if ((count += over[k]) == 0) kept.push_back(cuts[k]);
      else l->cellsInRun = true;
    }
    if (kept.empty()) continue;
    PartLine(l, kept, RunSpans(*l), parted);
  }
  lines = std::move(parted);
}

// A filled shape that may mark words (a highlight drawn in the content): a path filled and not
// stroked, or a form that draws nothing but such paths (as a viewer flattens its highlights: one
// form over the text, multiplied with it). Its parts are its subpaths, each as its box in the space
// it is drawn in and the matrix from there to the page. A shape of more parts than a highlight of a
// page's lines has is a drawing.
struct FillPart {
  CFX_FloatRect box;
  CFX_Matrix toPage;
};
struct Fill {
  CPDF_PageObject* object = nullptr;
  std::vector<FillPart> parts;
};

bool ReadFill(CPDF_PageObject* object, Fill& fill) {
  constexpr size_t kMaxParts = 64, kMaxFormObjects = 16;
  fill.object = object;
  auto addPath = [&](CPDF_PageObject* o, const CFX_Matrix& outer) {
    if (o->m_Type != PDFPAGE_PATH) return false;
    auto* path = static_cast<CPDF_PathObject*>(o);
    if (path->m_FillType == FXFILL_NONE || path->m_bStroke || path->m_Path.IsNull()) return false;
    CFX_Matrix toPage = path->m_Matrix;
    toPage.Concat(outer);
    const CFX_PathPoints* points = path->m_Path.GetObject();
    for (int i = 0; i < points->GetPointCount(); ++i) {
      if (fill.parts.empty() || (points->GetFlag(i) & FXPT_TYPE) == FXPT_MOVETO) {
        if (fill.parts.size() >= kMaxParts) return false;
        fill.parts.push_back({CFX_FloatRect(1e30f, 1e30f, -1e30f, -1e30f), toPage});
      }
      CFX_FloatRect& box = fill.parts.back().box;
      FX_FLOAT x = points->GetPointX(i), y = points->GetPointY(i);
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.bottom = std::min(box.bottom, y);
      box.top = std::max(box.top, y);
    }
    return true;
  };
  if (object->m_Type == PDFPAGE_PATH) return addPath(object, CFX_Matrix()) && !fill.parts.empty();
  if (object->m_Type != PDFPAGE_FORM) return false;
  auto* form = static_cast<CPDF_FormObject*>(object);
  if (!form->m_pForm || form->m_pForm->CountObjects() > static_cast<int>(kMaxFormObjects)) return false;
  FX_POSITION pos = form->m_pForm->GetFirstObjectPosition();
  while (pos) {
    CPDF_PageObject* o = form->m_pForm->GetNextObject(pos);
    if (!o || !addPath(o, form->m_FormMatrix)) return false;
  }
  return !fill.parts.empty();
}

// The paths a form draws, where it draws nothing else and few of them (a drawing program puts each
// shape of a chart in a group of its own, to give it a transparency), as copies placed on the page
// appended to out: read for the rules and boxes they draw, never taken by a paragraph.
void FormPaths(CPDF_PageObject* object, std::vector<std::unique_ptr<CPDF_PageObject>>& out) {
  constexpr int kMaxFormObjects = 16;
  if (object->m_Type != PDFPAGE_FORM) return;
  auto* form = static_cast<CPDF_FormObject*>(object);
  if (!form->m_pForm || form->m_pForm->CountObjects() > kMaxFormObjects) return;
  std::vector<CPDF_PageObject*> held;
  for (FX_POSITION pos = form->m_pForm->GetFirstObjectPosition(); pos;) {
    CPDF_PageObject* o = form->m_pForm->GetNextObject(pos);
    if (!o || o->m_Type != PDFPAGE_PATH) return;
    held.push_back(o);
  }
  for (CPDF_PageObject* o : held) {
    std::unique_ptr<CPDF_PageObject> copy(ClonePdfObject(o));
    if (!copy) continue;
    copy->Transform(form->m_FormMatrix);
    out.push_back(std::move(copy));
  }
}

// What an object paints opaquely on the page: a filled rectangle or an image without transparency,
// straight on the page's axes, as far as its clip lets it (false: none, or not known to be opaque).
// A web page hides a menu under its header so: the text stays in the content, but nobody sees it.
bool OpaqueBox(CPDF_PageObject* object, CFX_FloatRect* box) {
  const CPDF_ExtStateData* state = object->m_GeneralState.GetObject();
  if (state && (state->m_FillAlpha < 1 || state->m_BlendType != FXDIB_BLEND_NORMAL || state->m_pSoftMask)) return false;
  CFX_Matrix m;
  CFX_FloatRect r(0, 0, 1, 1);
  if (object->m_Type == PDFPAGE_PATH) {
    auto* path = static_cast<CPDF_PathObject*>(object);
    const CPDF_Color* fill = path->m_ColorState.GetFillColor();
    if (path->m_FillType == FXFILL_NONE || !path->m_Path.IsRect() || (fill && fill->IsPattern())) return false;
    r = path->m_Path.GetBoundingBox();
    m = path->m_Matrix;
  } else if (object->m_Type == PDFPAGE_IMAGE) {
    auto* image = static_cast<CPDF_ImageObject*>(object);
    CPDF_Dictionary* dict = image->m_pImage ? image->m_pImage->GetDict() : nullptr;
    if (!dict || image->m_pImage->IsMask() || dict->KeyExist("SMask") || dict->KeyExist("Mask") ||
        dict->GetInteger("SMaskInData") != 0)
      return false;
    m = image->m_Matrix;
  } else {
    return false;
  }
  if (!((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0))) return false;
  m.TransformRect(r);
  if (object->m_ClipPath.GetPathCount() > 0 || object->m_ClipPath.GetTextCount() > 0) {
    CFX_FloatRect clip = object->m_ClipPath.GetClipBox();
    r.left = std::max(r.left, clip.left);
    r.right = std::min(r.right, clip.right);
    r.bottom = std::max(r.bottom, clip.bottom);
    r.top = std::min(r.top, clip.top);
  }
  if (!(r.right > r.left && r.top > r.bottom)) return false;
  *box = r;
  return true;
}

// An opaque box the page paints after some text, and its place in the drawing order.
struct Cover {
  int order;
  CFX_FloatRect box;
};

// Marks the glyphs a reader does not see: drawn in a render mode that paints nothing (a scan's
// text layer), clipped away whole, or covered whole by an opaque box painted after them. The
// covers are put in a grid over the area they take once, and each glyph looks only at those of
// the cell its middle is in.
void MarkUnseen(std::vector<std::unique_ptr<Run>>& runs, const std::vector<Cover>& covers) {
  constexpr int kCells = 16;
  CFX_FloatRect all(1e30f, 1e30f, -1e30f, -1e30f);
  for (const Cover& c : covers) {
    all.left = std::min(all.left, c.box.left);
    all.right = std::max(all.right, c.box.right);
    all.bottom = std::min(all.bottom, c.box.bottom);
    all.top = std::max(all.top, c.box.top);
  }
  const float cw = std::max(1e-3f, (all.right - all.left) / kCells), ch = std::max(1e-3f, (all.top - all.bottom) / kCells);
  // Boxes of content far off the page can span more than a float holds: NaN then comes in.
  auto column = [&](float x) { return std::max(0, std::min(kCells - 1, FX_Truncate((x - all.left) / cw))); };
  auto row = [&](float y) { return std::max(0, std::min(kCells - 1, FX_Truncate((y - all.bottom) / ch))); };
  std::vector<std::vector<const Cover*>> grid(covers.empty() ? 0 : kCells * kCells);
  for (const Cover& c : covers)
    for (int y = row(c.box.bottom); y <= row(c.box.top); ++y)
      for (int x = column(c.box.left); x <= column(c.box.right); ++x) grid[static_cast<size_t>(y * kCells + x)].push_back(&c);
  for (auto& r : runs) {
    int mode = r->obj->m_TextState.GetTextMode();
    const CPDF_ClipPath& clipPath = r->obj->m_ClipPath;
    bool clipped = clipPath.GetPathCount() > 0 || clipPath.GetTextCount() > 0;
    CFX_FloatRect clip = clipped ? clipPath.GetClipBox() : CFX_FloatRect();
    for (Glyph& g : r->glyphs) {
      if (mode == 3 || mode == 7) {
        g.shown = false;
        continue;
      }
      // The glyph's box: along its advance, from under its baseline to over its capitals.
      CFX_FloatRect box(1e30f, 1e30f, -1e30f, -1e30f);
      const double across[2] = {-0.2 * r->size, 0.8 * r->size}, along[2] = {0, std::max(g.ink, 0.0)};
      for (double a : along)
        for (double c : across) {
          float x = static_cast<float>(g.pageX + a * r->dirX - c * r->dirY), y = static_cast<float>(g.pageY + a * r->dirY + c * r->dirX);
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.bottom = std::min(box.bottom, y);
          box.top = std::max(box.top, y);
        }
      if (clipped && !(clip.right > box.left && clip.left < box.right && clip.top > box.bottom && clip.bottom < box.top)) {
        g.shown = false;
        continue;
      }
      if (grid.empty()) continue;
      float mx = (box.left + box.right) / 2, my = (box.bottom + box.top) / 2;
      if (mx < all.left || mx > all.right || my < all.bottom || my > all.top) continue;
      for (const Cover* c : grid[static_cast<size_t>(row(my) * kCells + column(mx))])
        if (c->order > r->order && c->box.left <= box.left + 0.01f && c->box.right >= box.right - 0.01f &&
            c->box.bottom <= box.bottom + 0.01f && c->box.top >= box.top - 0.01f) {
          g.shown = false;
          break;
        }
    }
  }
}

// The boxes each line stands in: rectangles drawn bordered or filled that hold the line (a table's
// cell, a bar under a heading, a shading, a highlight), the nearest whose bottom edge lies below it
// and whose top edge lies above it, within a few sizes. The boxes are put in each direction's frame
// once and sorted by their edges, and each line looks only at the edges near it.
void FindCells(std::vector<std::unique_ptr<Line>>& lines, const std::vector<CPDF_PageObject*>& paths,
               std::deque<CellBox>& boxes) {
  struct Frame {
    PtF dir;
    std::vector<const CellBox*> byBottom, byTop;
  };
  std::vector<Frame> frames;
  for (auto& owned : lines) {
    Line* l = owned.get();
    Frame* f = nullptr;
    for (Frame& x : frames)
      if (x.dir.x == l->dirX && x.dir.y == l->dirY) f = &x;
    if (!f) {
      frames.push_back({PtF{l->dirX, l->dirY}, {}, {}});
      f = &frames.back();
      for (CPDF_PageObject* path : paths) {
        auto* p = static_cast<CPDF_PathObject*>(path);
        const CFX_Matrix& m = p->m_Matrix;
        bool square = (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0);
        if (!square || !p->m_Path.IsRect() || (!p->m_bStroke && !p->m_FillType)) continue;
        CellBox box;
        InkExtent(path, l->dirX, l->dirY, &box.a0, &box.a1, &box.c0, &box.c1);
        box.stroked = p->m_bStroke;
        int r = 0, g = 0, b = 0;
        const CPDF_Color* fill = p->m_ColorState.GetFillColor();
        if (fill && !fill->IsNull()) fill->GetRGB(r, g, b);
        box.fill = (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        boxes.push_back(box);
        f->byBottom.push_back(&boxes.back());
      }
      f->byTop = f->byBottom;
      std::sort(f->byBottom.begin(), f->byBottom.end(), [](const CellBox* a, const CellBox* b) { return a->c0 < b->c0; });
      std::sort(f->byTop.begin(), f->byTop.end(), [](const CellBox* a, const CellBox* b) { return a->c1 < b->c1; });
    }
    // Along, the line may reach a little past the box: the advance of its last glyph, a space.
    double size = l->size, pad = 0.3 * size;
    auto holds = [&](const CellBox& b) {
      return b.a0 <= l->start + pad && b.a1 >= l->end - pad && b.c0 <= l->across - 0.1 * size &&
             b.c1 >= l->across + 0.6 * size;
    };
    auto below = std::lower_bound(f->byBottom.begin(), f->byBottom.end(), l->across - 2.5 * size,
                                  [](const CellBox* b, double v) { return b->c0 < v; });
    for (; below != f->byBottom.end() && (*below)->c0 <= l->across - 0.1 * size; ++below)
      if (holds(**below)) l->cellBelow = *below;  // the last that holds it: the highest bottom edge
    auto above = std::lower_bound(f->byTop.begin(), f->byTop.end(), l->across + 0.6 * size,
                                  [](const CellBox* b, double v) { return b->c1 < v; });
    for (; above != f->byTop.end() && (*above)->c1 <= l->across + 2.5 * size; ++above)
      if (holds(**above)) {
        l->cellAbove = *above;  // the first that holds it: the lowest top edge
        break;
      }
  }
}

// Whether the line would join, in the block ending with the line last, the cells of other rows or
// columns of a table: a rule or a cell's edge lies between them, the block holds a line of another
// of the table's rows, a line beside one of them reaches into the other's extent (a row read as one
// line across cells meets a cell of another row), or both stand beside other text on their
// baselines (the last, or a line of the block before it) and the last ends short, where the next
// one's first word would still have fitted (cells of a table's rows, a cell's lines after its row's
// among them; in columns of running text, a paragraph's end). A grid of glyphs and other text are
// apart too. right: how far along the page's text in their direction reaches.
bool CrossesCells(const Block& b, const Line& last, const Line& l, double right) {
  // A rule between them: a table's rows, or parts of a page set apart.
  if (last.ruleBelow > l.across + 0.5 * l.size && !l.onGrid) return true;
  // The edge of a cell one of them stands in (a box that holds its line with room to spare along it;
  // a box drawn close about a line's words, as a highlight is, is none): the other is in another
  // cell, or outside. Bars of one fill drawn edge to edge, as wide as each other, are one ground (a
  // shading drawn a line at a time).
  const CellBox *over = last.cellBelow, *under = l.cellAbove;
  auto spare = [](const CellBox& c, const Line& in) { return (in.start - c.a0) + (c.a1 - in.end) >= in.size; };
  bool strips = over && under && over != under && !over->stroked && !under->stroked && over->fill == under->fill &&
                std::fabs(over->c0 - under->c1) <= 0.5 && std::fabs(over->a0 - under->a0) <= 0.5 &&
                std::fabs(over->a1 - under->a1) <= 0.5;
  if (!strips && ((over && over->c0 > l.across + 0.5 * l.size && spare(*over, last)) ||
                  (under && under->c1 < last.across && spare(*under, l))))
    return true;
  // Rows of a table (a cell's lines after its row's go with it), and a grid of glyphs and other text.
  if ((b.tableRow && l.tableRow) || last.glyphGrid != l.glyphGrid || last.cellsInRun || l.cellsInRun) return true;
  double margin = 0.5 * std::min(last.size, l.size);
  auto reaches = [margin](const Line* beside, double start, double end) {
    return beside && beside->start < end - margin && beside->end > start + margin;
  };
  if (reaches(l.before, b.start, b.end) || reaches(l.after, b.start, b.end) || reaches(last.before, l.start, l.end) ||
      reaches(last.after, l.start, l.end))
    return true;
  // Cells beside them, aligned at their starts, that went to different paragraphs: the rows are
  // apart, and so are these.
  for (auto side : {&Line::before, &Line::after}) {
    const Line *x = last.*side, *y = l.*side;
    if (x && y && x->block && y->block && x->block != y->block && std::fabs(x->start - y->start) <= margin * 0.1)
      return true;
  }
  bool cells = (last.before || last.after || b.beside) && (l.before || l.after);
  if (cells && last.end + 0.3 * last.size + l.firstWord < std::max(b.end, l.end)) return true;
  // Both have text after them on their baselines, the page draws what follows the last between
  // them, and that ends short of the page's text where the next one's first word would still have
  // fitted: a table drawn row by row (a label, its answer, the next label), not a page whose columns
  // of running text are drawn a line of each at a time.
  if (last.after && l.after && last.after->end + 0.3 * last.after->size + l.after->firstWord < right) {
    auto orders = [](const Line& x, int* lo, int* hi) {
      *lo = INT_MAX;
      *hi = INT_MIN;
      for (const Run* r : x.runs) {
        *lo = std::min(*lo, r->order);
        *hi = std::max(*hi, r->order);
      }
    };
    int lastLo, lastHi, lo, hi, besideLo, besideHi;
    orders(last, &lastLo, &lastHi);
    orders(l, &lo, &hi);
    orders(*last.after, &besideLo, &besideHi);
    if (lastHi < lo && besideLo > lastHi && besideHi < lo) return true;
  }
  // Rows each read as one line across their cells: their cells begin at the same places, after
  // gaps far wider than their spaces. Words of running text line up so only by chance: a table's
  // cells begin where the same number puts them.
  double alike = 0.005 * std::min(last.size, l.size);
  for (double x : last.cellStarts)
    for (double y : l.cellStarts)
      if (std::fabs(x - y) <= alike) return true;
  return false;
}

// Whether the line stands apart from the block whose last line is last: it is of another size or
// font and the page set it apart (the line before ends short, they begin at different places, or
// the leading differs), or it keeps neither the block's left edge nor its centre or right edge.
// A block's second line may begin before the first (an indented first line) or where the first
// line's second word does (a list item's text after its label). After a block of one line, a line
// of another size is apart where most of its glyphs are in another font (a heading's line and the
// text under it), or where it is the larger and the line before ends short of how far the page's
// text reaches (right), where the larger one's first word would still have fitted (a heading after
// a paragraph's only line).
bool SetApart(const Block& b, const Line& last, const Line& l, double gap, double right) {
  double size = std::max(last.size, l.size), within = 0.35 * std::min(last.size, l.size);
  bool leftSame = std::fabs(l.start - last.start) <= within;
  bool middleSame = std::fabs((l.start + l.end) / 2 - (last.start + last.end) / 2) <= within;
  bool rightSame = std::fabs(l.end - last.end) <= within;
  bool leadingSame = b.lastGap <= 0 || std::fabs(gap - b.lastGap) <= 0.15 * b.lastGap + 0.5;
  bool endsShort = last.end + l.firstWord + 0.3 * last.size < std::max(b.end, l.end);
  bool differ = std::fabs(l.size - last.size) > 0.1 * size || l.font != last.font;
  if (differ && (endsShort || !leftSame || !leadingSame)) return true;
  bool resized = std::fabs(l.size - last.size) > 0.1 * size;
  if (b.lines.size() == 1 && resized &&
      (l.font != last.font || (l.size > last.size && last.end + l.firstWord + 0.3 * last.size < right)))
    return true;
  if (leftSame || middleSame || rightSame) return false;
  if (b.lines.size() > 1) return true;
  bool hanging = last.secondWord > 0 && std::fabs(l.start - (last.start + last.secondWord)) <= within;
  return !(l.start < last.start || hanging);
}

// A list item's label drawn as a shape (a browser's disc or square): small, about as wide as tall,
// standing on the line's middle, ending before the line begins and no more than three sizes
// before it. The shapes that may be labels, in one direction, by the middle of their height.
struct LabelShape {
  double middle, a0, a1;
};

std::vector<LabelShape> LabelShapes(const std::vector<CPDF_PageObject*>& paths, float dirX, float dirY) {
  std::vector<LabelShape> out;
  for (CPDF_PageObject* path : paths) {
    double a0, a1, c0, c1;
    InkExtent(path, dirX, dirY, &a0, &a1, &c0, &c1);
    double w = a1 - a0, h = c1 - c0;
    if (w <= 0 || h <= 0 || w > 12 || h > 12 || w > 2 * h || h > 2 * w) continue;
    out.push_back({(c0 + c1) / 2, a0, a1});
  }
  std::sort(out.begin(), out.end(), [](const LabelShape& x, const LabelShape& y) { return x.middle < y.middle; });
  return out;
}

bool Labelled(const Line& l, const std::vector<LabelShape>& shapes) {
  auto it = std::lower_bound(shapes.begin(), shapes.end(), l.across + 0.1 * l.size,
                             [](const LabelShape& x, double v) { return x.middle < v; });
  for (; it != shapes.end() && it->middle <= l.across + 0.6 * l.size; ++it) {
    double w = it->a1 - it->a0;
    if (w >= 0.15 * l.size && w <= 0.6 * l.size && it->a1 <= l.start - 0.05 * l.size && it->a0 >= l.start - 3 * l.size)
      return true;
  }
  return false;
}

// Whether a line is led by a label (LeadingNumber: a number, a bullet, a sign) set off from its text
// by a gap wider than half its size.
bool LedByLabel(const Line& l) {
  if (l.secondWord <= 0 || l.secondWord - l.firstWord <= 0.5 * l.size) return false;
  std::vector<const Glyph*> g = Along(l);
  size_t end = 0;
  while (end < g.size() && !IsBlank(g[end]->unicode) && g[end]->along < l.start + l.firstWord) ++end;
  return LeadingNumber(g, end);
}

// Whether a line is a table's row of cells read as one line: its words parted in two places or more
// by gaps wider than its size, far wider than a space (a header's labels, one over each column). A
// layout would move every cell after the one typed into off its column.
bool RowOfCells(const Line& l) {
  int wide = 0;
  double end = -HUGE_VAL;
  for (const Glyph* g : Along(l)) {
    if (IsBlank(g->unicode)) continue;
    if (end > -HUGE_VAL && g->along - end > l.size) ++wide;
    end = std::max(end, g->along + g->advance);
  }
  return wide >= 2;
}

// Whether a line begins with a list item's marker, a word of its own with more after it: a number
// or a letter with "." or ")" ("7.", "12)", "b.", "(iv)"), or a bullet.
bool StartsWithListMarker(const Line& l) {
  if (l.secondWord <= 0) return false;
  std::vector<const Glyph*> g = Along(l);
  std::vector<uint32_t> word;
  for (const Glyph* x : g) {
    if (IsBlank(x->unicode)) {
      if (word.empty()) continue;
      break;
    }
    if (x->along >= l.start + l.firstWord - 0.01 * l.size || word.size() > 6) break;
    word.push_back(x->unicode);
  }
  if (word.size() == 1) {
    static const uint32_t kBullets[] = {'-',    '*',    0xB7,   0x2013, 0x2014, 0x2022, 0x2023, 0x2043, 0x2219,
                                        0x25A0, 0x25A1, 0x25AA, 0x25AB, 0x25C6, 0x25CB, 0x25CF, 0x25E6, 0x27A2};
    return std::find(std::begin(kBullets), std::end(kBullets), word[0]) != std::end(kBullets);
  }
  if (word.size() < 2) return false;
  bool open = word.front() == '(';
  uint32_t close = word.back();
  if (!(close == ')' || (close == '.' && !open))) return false;
  std::vector<uint32_t> core(word.begin() + (open ? 1 : 0), word.end() - 1);
  if (core.empty()) return false;
  auto all = [&](bool (*is)(uint32_t)) { return std::all_of(core.begin(), core.end(), is); };
  bool digits = core.size() <= 3 && all([](uint32_t u) { return u >= '0' && u <= '9'; });
  bool letter = core.size() == 1 && core[0] < 0x80 && std::isalpha(static_cast<int>(core[0]));
  bool roman = core.size() <= 4 && all([](uint32_t u) { return u == 'i' || u == 'v' || u == 'x'; });
  return digits || letter || roman;
}

// Whether a line that a list marker begins runs on from the line before it in the block, as text
// whose words merely wrapped there: that line ends inside a sentence, with no room left in the
// block's width for the marker and a space.
bool RunsOn(const Block& b, const Line& before, const Line& l) {
  std::vector<const Glyph*> g = Along(before);
  size_t end = g.size();
  auto closing = [](uint32_t u) { return u == ')' || u == ']' || u == '"' || u == '\'' || u == 0x2019 || u == 0x201D || u == 0xBB; };
  while (end > 0 && (IsBlank(g[end - 1]->unicode) || closing(g[end - 1]->unicode))) --end;
  uint32_t last = end > 0 ? g[end - 1]->unicode : 0;
  if (last > 0 && last < 0x80 && std::strchr(".!?:;", static_cast<int>(last))) return false;
  double room = (b.end - b.start) - (before.end - before.start);
  return room <= l.firstWord + 0.3 * l.size;
}

// Where a block holds more than one paragraph, it parts:
// - before a line indented from the lines before and after it, which share their left edge: a new
//   paragraph's first line (running text that sets its lines full to the right edge: TeX's), though
//   its right edge is the block's; indents of more than four sizes are left as they are;
// - before a line with a list item's label drawn as a shape before it: the next item;
// - before a line led by a label whose text begins where the line before's, led by one too, does:
//   rows of a list or a table, each an item (a sign and its name);
// - before a line that a list marker begins (a number or letter with "." or ")", a bullet), unless
//   it runs on from the line before (RunsOn).
void SplitBlocks(std::vector<std::unique_ptr<Block>>& blocks, const std::vector<CPDF_PageObject*>& paths) {
  std::vector<std::pair<std::pair<float, float>, std::vector<LabelShape>>> labels;  // by direction
  auto labelsFor = [&](float dirX, float dirY) -> const std::vector<LabelShape>& {
    for (const auto& d : labels)
      if (SameDirection(d.first.first, d.first.second, dirX, dirY)) return d.second;
    labels.push_back({{dirX, dirY}, LabelShapes(paths, dirX, dirY)});
    return labels.back().second;
  };
  for (size_t k = 0; k < blocks.size(); ++k) {
    Block& b = *blocks[k];
    for (size_t i = 1; i < b.lines.size(); ++i) {
      const Line &before = *b.lines[i - 1], &l = *b.lines[i];
      bool apart = false;
      if (i + 1 < b.lines.size()) {
        const Line& after = *b.lines[i + 1];
        double within = 0.35 * std::min({before.size, l.size, after.size}), indent = l.start - before.start;
        apart = std::fabs(after.start - before.start) <= within && indent > within && indent <= 4 * l.size;
      }
      if (!apart && !paths.empty()) apart = Labelled(l, labelsFor(b.dirX, b.dirY));
      if (!apart)
        apart = std::fabs(before.start + before.secondWord - (l.start + l.secondWord)) <= 0.1 * l.size &&
                LedByLabel(before) && LedByLabel(l);
      if (!apart) apart = StartsWithListMarker(l) && !RunsOn(b, before, l);
      if (!apart) continue;
      std::unique_ptr<Block> rest(new Block(b));
      rest->lines.assign(b.lines.begin() + static_cast<std::ptrdiff_t>(i), b.lines.end());
      b.lines.resize(i);
      for (Block* part : {&b, rest.get()}) {
        part->start = HUGE_VAL;
        part->end = -HUGE_VAL;
        part->size = part->lines.front()->size;
        for (Line* line : part->lines) {
          line->block = part;
          part->start = std::min(part->start, line->start);
          part->end = std::max(part->end, line->end);
        }
      }
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(rest));
      break;
    }
  }
}

}  // namespace

bool IsCjkChar(uint32_t c) {
  // Hangul is written with spaces between words, as Latin text is: its syllables lie outside these
  // blocks, and its jamo within them are left out.
  if ((c >= 0x3130 && c <= 0x318F) || (c >= 0xFFA0 && c <= 0xFFDC)) return false;
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FA1F);
}

PtF UprightDirectionOf(int quarterTurns) {
  // The page is shown turned clockwise: upright text runs up the page for a quarter turn, and so on.
  switch (((quarterTurns % 4) + 4) % 4) {
    case 1: return {0, 1};
    case 2: return {-1, 0};
    case 3: return {0, -1};
    default: return {1, 0};
  }
}

int CharsetOfChar(uint32_t c) {
  if (c < 0x7F) return 0;
  if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF5F && c <= 0xFFEF)) return 128;
  if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F)) return 129;
  if (IsCjkChar(c) || (c >= 0x2000 && c <= 0x206F)) return 134;
  if (c >= 0x0E00 && c <= 0x0E7F) return 222;
  if ((c >= 0x0370 && c <= 0x03FF) || (c >= 0x1F00 && c <= 0x1FFF)) return 161;
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFC)) return 178;
  if (c >= 0x0590 && c <= 0x05FF) return 177;
  if (c >= 0x0400 && c <= 0x04FF) return 204;
  if (c == 0x011E || c == 0x011F || c == 0x0130 || c == 0x0131 || c == 0x015E || c == 0x015F) return 162;
  if (c >= 0x0100 && c <= 0x024F) return 238;
  if (c >= 0x1E00 && c <= 0x1EFF) return 163;
  return 1;
}

double FontEm(CPDF_Font* font) {
  if (!font || font->GetFontType() != PDFFONT_TYPE3) return 1;
  // Judged from the letters that stand on the baseline and reach the cap height or the ascender:
  // about 0.7 of an em in nearly every Latin face. Their middle height, so that one odd glyph
  // does not decide. Else the font's box, which spans about an em from the lowest descender to the
  // highest ascender. A font whose glyphs mostly stand for no letters or digits (a drawing's dots,
  // a proof sheet's marks) keeps its size as given.
  static const char kTall[] = "ABDEFHIKLMNPRTUVWXZbdhkl";
  std::vector<double> heights;
  int glyphs = 0, letters = 0;
  auto* type3 = static_cast<CPDF_Type3Font*>(font);
  for (FX_DWORD code = 0; code < 256; ++code) {
    if (!type3->LoadChar(code)) continue;  // codes the font draws nothing for
    ++glyphs;
    CFX_WideString u = font->UnicodeFromCharCode(code);
    if (u.GetLength() != 1 || !u[0]) continue;
    uint32_t c = static_cast<uint32_t>(u[0]);
    if (IsLetter(c) || (c >= '0' && c <= '9')) ++letters;
    if (c > 0x7F || !std::strchr(kTall, static_cast<char>(c))) continue;
    CFX_IntRect box;
    font->GetCharBBox(code, box);
    double h = std::fabs(static_cast<double>(box.top) - box.bottom) / 1000;
    if (h > 0 && std::isfinite(h)) heights.push_back(h);
  }
  // Most glyphs of a font of text stand for letters or digits.
  if (2 * letters < glyphs) return 1;
  double em = 0;
  if (!heights.empty()) {
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    em = heights[heights.size() / 2] / 0.7;
  } else {
    CFX_IntRect box;
    font->GetFontBBox(box);
    em = std::fabs(static_cast<double>(box.top) - box.bottom) / 1000;
  }
  return em > 0 && std::isfinite(em) ? em : 1;
}

// --- analyser --------------------------------------------------------------------------------

StructAnalyser::StructAnalyser() : m_serial(g_serial++) {}

StructAnalyser::~StructAnalyser() {
  CoreGuard guard;
  for (ParaUndoItem* item : m_items) item->Drop();
  m_items.clear();
  if (m_page) m_page->Release();
}

void StructAnalyser::Release() { delete this; }

void StructAnalyser::Clear() {
  for (Paragraph* p : m_list) p->Detach();
  m_list.clear();
}

bool StructAnalyser::Fresh() {
  if (!m_page) return false;
  if (m_page->Generation() == m_generation) return true;
  for (auto& p : m_all) p->Detach();
  m_list.clear();
  m_generation = m_page->Generation();
  return false;
}

int StructAnalyser::IndexOf(const Paragraph* paragraph) const {
  auto it = std::find(m_list.begin(), m_list.end(), paragraph);
  return it == m_list.end() ? -1 : static_cast<int>(it - m_list.begin());
}

void StructAnalyser::Place(Paragraph* paragraph, int index) {
  auto it = std::find(m_list.begin(), m_list.end(), paragraph);
  if (it != m_list.end()) m_list.erase(it);
  if (index < 0) return;
  index = std::min(index, static_cast<int>(m_list.size()));
  m_list.insert(m_list.begin() + index, paragraph);
}

void StructAnalyser::Register(ParaUndoItem* item) {
  if (std::find(m_items.begin(), m_items.end(), item) == m_items.end()) m_items.push_back(item);
}

void StructAnalyser::Unregister(ParaUndoItem* item) {
  m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

int StructAnalyser::Analyse(IQndCore_Page* corePage) {
  CoreGuard guard;
  if (!corePage) return 0;
  auto* page = static_cast<Page*>(corePage);
  page->AddRef();
  if (m_page) m_page->Release();
  m_page = page;
  Clear();
  m_wordAnnotsRead = false;
  m_heldAnnots.clear();
  m_generation = page->Generation();
  ObjectTable* table = page->Objects();
  if (!table->Holder()) return 0;
  int count = table->Count();
  std::vector<std::unique_ptr<Run>> runs;
  std::vector<CPDF_PageObject*> paths;
  std::vector<std::unique_ptr<CPDF_PageObject>> formPaths;
  std::vector<Fill> fills;
  std::vector<Cover> covers;
  std::map<CPDF_Font*, FontFacts> fonts;  // each font's, judged once
  int texts = 0;
  for (int i = 0; i < count; ++i) {
    CPDF_PageObject* obj = table->At(i);
    if (obj && obj->m_Type == PDFPAGE_PATH) paths.push_back(obj);
    if (obj && obj->m_Type == PDFPAGE_FORM) FormPaths(obj, formPaths);
    Cover cover{i, CFX_FloatRect()};
    if (obj && !runs.empty() && OpaqueBox(obj, &cover.box)) covers.push_back(cover);
    if (obj && (obj->m_Type == PDFPAGE_PATH || obj->m_Type == PDFPAGE_FORM)) {
      Fill fill;
      if (ReadFill(obj, fill)) fills.push_back(std::move(fill));
    }
    if (!obj || obj->m_Type != PDFPAGE_TEXT) continue;
    if (++texts > kMaxTextObjects) return 1;
    std::unique_ptr<Run> run(new Run);
    run->order = i;
    if (ReadRun(static_cast<CPDF_TextObject*>(obj), *run, fonts)) runs.push_back(std::move(run));
  }
  MarkUnseen(runs, covers);
  // Lines: a run joins a recent line on the same baseline that it continues.
  std::vector<std::unique_ptr<Line>> lines;
  for (auto& r : runs) {
    Line* target = nullptr;
    for (size_t k = lines.size(), seen = 0; k-- > 0 && seen < 8; ++seen) {
      Line* l = lines[k].get();
      if (!SameDirection(l->dirX, l->dirY, r->dirX, r->dirY)) continue;
      // Text of far different sizes continues a line only on its baseline and beside it, as the
      // smaller text measures: not over the larger (body lines drawn over a large word behind them).
      double size = std::max(l->size, r->size), smaller = std::min(l->size, r->size);
      if (smaller < kFarSmaller * size) size = smaller;
      double rise = r->across - l->across;
      // Measured from where the run's pen starts: a run may kern some of its glyphs back before
      // the line (a page number set before a running foot).
      double gap = (r->glyphs.empty() ? r->start : r->glyphs.front().along) - l->end;
      bool continues = std::fabs(rise) <= 0.5 * size && gap >= -size && gap <= 1.5 * size;
      // A mark or number that begins the line (a comment sign, a list or section number, a bullet)
      // and the words set off from it by a wide gap are one line.
      if (!continues && gap > 0 && gap <= 4 * size && std::fabs(rise) <= 0.1 * size && IsLabel(*l)) continues = true;
      // Smaller text raised or lowered within the line's band (a superscript, a footnote mark,
      // an index), among or right after its words, is part of the line.
      bool onBand = OnBand(r->size, r->across, r->start, *l, &rise);
      if (!continues && !onBand) continue;
      target = l;
      break;
    }
    if (!target) {
      lines.emplace_back(new Line);
      target = lines.back().get();
      target->dirX = r->dirX;
      target->dirY = r->dirY;
      target->size = r->size;
      target->start = r->start;
      target->end = r->end;
      target->across = r->across;
    }
    // A line begun by raised or lowered smaller text (a mark drawn before its words) stands on the
    // baseline of its larger text. A raised or lowered letter of about the line's size (TeX's logo,
    // its E drawn unexpanded among words a font expansion narrowed a hair) leaves it where it is.
    if (r->size > 1.1f * target->size) target->across = r->across;
    target->runs.push_back(r.get());
    target->size = std::max(target->size, r->size);
    target->start = std::min(target->start, r->start);
    target->end = std::max(target->end, r->end);
  }
  JoinCellRows(lines);
  JoinRaisedLines(lines);
  JoinInterleavedLines(lines);
  FindGlyphGrids(lines);
  // The rules and boxes that part lines and rows: the page's paths, and those its forms draw.
  std::vector<CPDF_PageObject*> drawn = paths;
  for (auto& p : formPaths) drawn.push_back(p.get());
  SplitAtColumnRules(lines, drawn);
  FindRows(lines);
  if (SplitTableRows(lines)) FindRows(lines);
  FindRulesBelow(lines, drawn);
  std::deque<CellBox> cellBoxes;
  FindCells(lines, paths, cellBoxes);
  // Paragraphs: a line joins a block above it.
  auto direction = [](const Line& l) { return std::make_pair(std::lround(l.dirX * 100), std::lround(l.dirY * 100)); };
  std::map<std::pair<long, long>, double> textRight;  // how far the page's text reaches, by direction
  for (auto& l : lines) {
    auto at = textRight.emplace(direction(*l), l->end).first;
    at->second = std::max(at->second, l->end);
  }
  // A line of blanks alone (a producer's empty line) parts paragraphs: it joins none (the lines
  // after it may join it: a paragraph whose first line is a lone blank).
  auto blank = [](const Line& l) {
    for (const Run* r : l.runs)
      for (const Glyph& g : r->glyphs)
        if (!IsBlank(g.unicode)) return false;
    return true;
  };
  std::vector<std::unique_ptr<Block>> blocks;
  for (auto& l : lines) {
    Block* target = nullptr;
    bool alone = l->contentsEntry || blank(*l);
    for (size_t k = blocks.size(), seen = 0; k-- > 0 && seen < 16 && !alone; ++seen) {
      Block* b = blocks[k].get();
      if (b->lines.back()->contentsEntry) continue;
      if (!SameDirection(b->dirX, b->dirY, l->dirX, l->dirY)) continue;
      float big = std::max(b->size, l->size), small = std::min(b->size, l->size);
      if (small < big * (2.0f / 3)) continue;
      double gap = b->lines.back()->across - l->across;
      // Lines closer than their text is tall are not one paragraph's (another block's lines drawn
      // between its own).
      if (gap < std::max(0.6f * big, 0.8f * small) || gap > 2.0f * big) continue;
      if (b->lastGap > 0 && (gap > b->lastGap * 1.4f + 0.5f || gap < b->lastGap / 1.4f - 0.5f)) continue;
      if (l->end < b->start || l->start > b->end) continue;
      double reach = textRight[direction(*l)];
      if (CrossesCells(*b, *b->lines.back(), *l, reach) || SetApart(*b, *b->lines.back(), *l, gap, reach))
        continue;
      target = b;
      target->lastGap = gap;
      break;
    }
    if (!target) {
      blocks.emplace_back(new Block);
      target = blocks.back().get();
      target->dirX = l->dirX;
      target->dirY = l->dirY;
      target->size = l->size;
      target->start = l->start;
      target->end = l->end;
    }
    target->lines.push_back(l.get());
    target->tableRow = target->tableRow || l->tableRow;
    target->beside = target->beside || l->before || l->after;
    l->block = target;
    target->start = std::min(target->start, l->start);
    target->end = std::max(target->end, l->end);
  }
  SplitBlocks(blocks, paths);

  // Where the lines end (their last glyph's own width, blanks left out), in each direction, sorted:
  // a paragraph's line that ends where lines of other paragraphs end reaches the right edge of the
  // column the page sets.
  auto visibleEnd = [](const Line& l) {
    double end = -HUGE_VAL;
    for (const Run* r : l.runs)
      for (const Glyph& g : r->glyphs)
        if (!IsBlank(g.unicode)) end = std::max(end, g.along + g.ink);
    return end;
  };
  std::map<std::pair<long, long>, std::vector<double>> endsAlong;
  for (auto& l : lines) endsAlong[direction(*l)].push_back(visibleEnd(*l));
  for (auto& ends : endsAlong) std::sort(ends.second.begin(), ends.second.end());
  auto atColumnEdge = [&](const Block& b, const Line& l) {
    double end = visibleEnd(l), reach = EdgeReach(l.size);
    const std::vector<double>& ends = endsAlong[direction(l)];
    auto from = std::lower_bound(ends.begin(), ends.end(), end - reach);
    auto to = std::upper_bound(ends.begin(), ends.end(), end + reach);
    std::ptrdiff_t others = to - from;
    for (const Line* own : b.lines) {
      double e = visibleEnd(*own);
      others -= e >= end - reach && e <= end + reach ? 1 : 0;
    }
    return others >= 2;
  };
  // Form fields and free-text notes: text the page shows beside its lines (a label's value).
  std::vector<CFX_FloatRect> fields;
  CPDF_Dictionary* pageDict = page->GetPageDict();
  CPDF_Array* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  for (int i = 0; annots && i < annots->GetCount() && i < kMaxTextObjects; ++i) {
    CPDF_Object* entry = annots->GetElementValue(i);
    CPDF_Dictionary* annot = entry ? entry->AsDictionary() : nullptr;
    if (!annot || (annot->GetString("Subtype") != "Widget" && annot->GetString("Subtype") != "FreeText")) continue;
    CFX_FloatRect r = annot->GetRect("Rect");
    r.Normalize();
    if (std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.bottom) && std::isfinite(r.top)) fields.push_back(r);
  }
  std::set<CPDF_PageObject*> claimed;
  for (auto& b : blocks) {
    double left = b->start, right = b->end;
    double firstAcross = b->lines.front()->across;
    // Paragraph space: x from the box's left edge along the baseline, y up from the first baseline.
    double ox = left * b->dirX - firstAcross * b->dirY, oy = left * b->dirY + firstAcross * b->dirX;
    CFX_Matrix frame(b->dirX, b->dirY, -b->dirY, b->dirX, static_cast<float>(ox), static_cast<float>(oy));
    std::vector<ParaChar> chars;
    std::vector<CPDF_PageObject*> objects;
    double pitch = 0;
    // Lines most of which after the first begin off the block's left edge (right-aligned or centred
    // ones; not the indents of paragraphs run together) end short where the room their line leaves
    // in the block would have held the next one's first word.
    size_t off = 0;
    for (size_t li = 1; li < b->lines.size(); ++li)
      off += b->lines[li]->start - left > 0.35 * b->lines[li]->size ? 1 : 0;
    bool startsApart = b->lines.size() >= 3 && 2 * off > b->lines.size() - 1;
    for (size_t li = 0; li < b->lines.size(); ++li) {
      Line* l = b->lines[li];
      if (li > 0) pitch += b->lines[li - 1]->across - l->across;
      // The line's glyphs in the order they stand along it: runs, and the stretches of a run that a
      // kern sends backwards (a page number drawn after its heading, kerned back before it), by
      // where they begin.
      struct Piece {
        Run* run;
        size_t first, end;
      };
      std::vector<Piece> sorted;
      for (Run* r : l->runs) {
        size_t first = 0;
        for (size_t gi = 1; gi <= r->glyphs.size(); ++gi)
          if (gi == r->glyphs.size() || r->glyphs[gi].along < r->glyphs[gi - 1].along) {
            sorted.push_back({r, first, gi});
            first = gi;
          }
      }
      std::stable_sort(sorted.begin(), sorted.end(), [](const Piece& a, const Piece& c) {
        return a.run->glyphs[a.first].along < c.run->glyphs[c.first].along;
      });
      if (li > 0 && !chars.empty()) {
        // Between lines: a forced break where the line before ended short, else the space a reader
        // puts between the words (none between CJK characters or after a hyphen).
        Line* prev = b->lines[li - 1];
        double firstWord = 0;
        const Piece& head = sorted.front();
        for (size_t gi = head.first; gi < head.end; ++gi) {
          if (head.run->glyphs[gi].unicode == ' ') break;
          firstWord += head.run->glyphs[gi].advance;
        }
        ParaChar gap = chars.back();
        gap.drawn = false;
        gap.ink = 0;
        gap.placed = false;
        gap.lift = 0;
        gap.x = chars.back().x + chars.back().width;
        gap.width = 0;
        bool shortLine = startsApart ? (prev->end - prev->start) + firstWord + 0.3f * prev->size < right - left
                                     : prev->end + firstWord + 0.3f * prev->size < right;
        uint32_t last = chars.back().unicode, next = head.run->glyphs[head.first].unicode;
        if (shortLine) {
          gap.unicode = '\n';
          chars.push_back(gap);
        } else if (last == 0xAD) {
          // A word the page hyphenated at the line's end with a soft hyphen: the hyphen goes when its
          // parts come to one line. Any other hyphen is the text's own (a reader cannot tell "well-"
          // "known" from a hyphenation) and stays, with no space after it.
          chars.back().soft = true;
        } else if (!IsBlank(last) && !(IsDash(last) && chars.size() > 1 && chars[chars.size() - 2].unicode != ' ') &&
                   !IsBlank(next) && !IsCjkChar(last) && !IsCjkChar(next)) {
          gap.unicode = ' ';
          FX_DWORD code;
          if (EncodeChar(gap.font, ' ', &code)) {
            gap.code = code;
          }
          chars.push_back(gap);
        }
      }
      size_t lineStart = chars.size();
      const Glyph* before = nullptr;  // the glyph just read on this line, where its run's spacing parts words
      for (const Piece& piece : sorted) {
        Run* r = piece.run;
        for (size_t gi = piece.first; gi < piece.end; ++gi) {
          const Glyph& g = r->glyphs[gi];
          if (!chars.empty() && chars.back().line == static_cast<int>(li) && chars.back().drawn) {
            // A gap the page leaves between words is a space; where the character spacing parts
            // the words, from where the glyph before ends.
            if (before && chars.back().unicode != ' ' && g.unicode != ' ' &&
                g.along - (before->along + before->ink) > 0.15f * r->size)
              chars.back().width = before->ink;
            double end = chars.back().x + chars.back().width + left;
            if (g.along - end > 0.15f * r->size && chars.back().unicode != ' ' && g.unicode != ' ') {
              ParaChar space = chars.back();
              space.unicode = ' ';
              space.ink = 0;
              space.drawn = false;
              space.lift = 0;
              space.x = end - left;
              space.width = g.along - end;
              chars.push_back(space);
            }
          }
          ParaChar c;
          c.unicode = g.unicode;
          c.font = r->obj->m_TextState.GetFont();
          c.code = g.code;
          c.drawn = true;
          c.size = r->size;
          c.color = r->color;
          c.bold = r->bold;
          c.italic = r->italic;
          c.charSpace = 0;
          c.x = g.along - left;
          c.y = g.across - firstAcross;
          c.lift = g.across - l->across;
          c.pageX = g.pageX;
          c.pageY = g.pageY;
          c.style = r->style;
          c.width = g.advance;
          c.ink = g.ink;
          c.shown = g.shown;
          c.line = static_cast<int>(li);
          chars.push_back(c);
          before = r->spacingParts ? &g : nullptr;
        }
        if (piece.first == 0) {
          r->style->slot = static_cast<int>(objects.size());
          objects.push_back(r->obj);
        }
      }
      // Each character advances to where the page put the next one on the line.
      for (size_t k = lineStart; k < chars.size(); ++k) {
        chars[k].placed = true;
        chars[k].advance = k + 1 < chars.size() ? chars[k + 1].x - chars[k].x : chars[k].width;
      }
    }
    if (b->lines.size() > 1) pitch /= static_cast<double>(b->lines.size() - 1);
    else pitch = b->size * 1.2f;
    // The space between the last word of a line and the first of the next, should they come to
    // stand on one line: the paragraph's usual gap between words (the middle one), else its font's
    // space, else a quarter of the size.
    // Word draws its spaces as no-break ones where the font it draws them in maps its space so.
    auto spacing = [](uint32_t u) { return u == ' ' || u == 0xA0; };
    std::vector<double> gaps;
    for (size_t k = 0; k + 1 < chars.size(); ++k)
      if (spacing(chars[k].unicode) && chars[k].placed && chars[k + 1].line == chars[k].line) gaps.push_back(chars[k].advance);
    std::sort(gaps.begin(), gaps.end());
    for (size_t k = 0; k < chars.size(); ++k) {
      ParaChar& c = chars[k];
      // A space the page drew at a line's end placed nothing after it: should a word come to
      // follow it, the gap is the page's, not its glyph's width (Word draws its spaces in a font
      // of their own, whose space may be twice the gap it places the next word at).
      if (spacing(c.unicode) && c.drawn && !gaps.empty() && (k + 1 == chars.size() || chars[k + 1].line != c.line))
        c.advance = gaps[gaps.size() / 2];
      if (c.unicode != ' ' || c.placed || c.drawn) continue;
      c.placed = true;
      FX_DWORD code;
      if (!gaps.empty())
        c.advance = gaps[gaps.size() / 2];
      else if (c.font && EncodeChar(c.font, ' ', &code))
        c.advance = c.font->GetCharWidthF(code) * c.size / 1000;
      else
        c.advance = 0.25 * c.size;
    }
    // Where each character was read: what it is drawn from again while nobody changed it.
    for (size_t k = 0; k < chars.size(); ++k) {
      ParaChar& c = chars[k];
      c.source = static_cast<int>(k);
      c.sourceLine = c.line;
      c.sourceX = c.x;
      c.sourceY = c.y;
      if (!c.drawn) {
        c.pageX = static_cast<float>(ox + c.x * b->dirX - c.y * b->dirY);
        c.pageY = static_cast<float>(oy + c.x * b->dirY + c.y * b->dirX);
      }
    }
    // What is drawn along the lines with their words moves with them. A frame drawn close around
    // words of a line (a key's cap) goes with them, and so does a mark filled under them (a
    // highlight); small shapes standing on a line among or right after its words (a glyph drawn as
    // a path, a raised mark) go with the character before them; rules under a line (underlines,
    // stripes) or through its words (strike-throughs), thin and within its extent, with the
    // characters they lie under or over, or with the shape they underline.
    std::vector<std::shared_ptr<const AttachedShape>> shapes;
    // A copy of a path standing for the paragraph's object of the slot given.
    auto attachCopy = [&](CPDF_PageObject* copy, int slot, int first, int last, double a0, double a1, double c0,
                          double c1) -> AttachedShape& {
      auto shape = std::make_shared<AttachedShape>();
      shape->object = copy;
      shape->first = first;
      shape->last = last;
      for (int k = first; k <= last; ++k)
        shape->ends.push_back(chars[static_cast<size_t>(k)].x + chars[static_cast<size_t>(k)].width);
      shape->start = a0 - left;
      shape->end = a1 - left;
      shape->low = c0 - firstAcross;
      shape->high = c1 - firstAcross;
      shape->slot = slot;
      shapes.push_back(shape);
      return *shape;
    };
    auto attach = [&](CPDF_PageObject* path, int first, int last, double a0, double a1, double c0, double c1) {
      attachCopy(ClonePdfObject(path), static_cast<int>(objects.size()), first, last, a0, a1, c0, c1);
      objects.push_back(path);
      claimed.insert(path);
    };
    struct Inline {
      size_t line;
      double a0, a1;
      int owner;
    };
    std::vector<Inline> inlines;
    std::vector<double> lineEnds;
    for (const Line* l : b->lines) lineEnds.push_back(l->end);
    // A frame's part lies close about words of one line: from under their baseline no lower than
    // their descenders to over them no higher than a capital and a gap, ending within a third of a
    // size of their first and last glyphs. A table's grid runs on past a cell's words, and what
    // encloses every word of the paragraph is a box around the paragraph: neither is a frame of
    // words, and both stay. The words' characters: first and last (and how many), or false.
    size_t drawnChars = 0;
    for (const ParaChar& c : chars) drawnChars += c.drawn && c.unicode != ' ' && c.unicode != 0xA0 ? 1 : 0;
    const double blockSize = b->size, blockLow = b->lines.back()->across - 0.4 * blockSize,
                 blockHigh = firstAcross + blockSize;
    auto about = [&](size_t li, double a0, double a1, int* first, int* last, size_t* count) {
      const double size = b->lines[li]->size;
      *first = *last = -1;
      *count = 0;
      for (size_t k = 0; k < chars.size(); ++k) {
        const ParaChar& c = chars[k];
        if (c.line != static_cast<int>(li) || !c.drawn || c.unicode == ' ' || c.unicode == 0xA0) continue;
        double middle = c.x + c.width / 2 + left;
        if (middle < a0 || middle > a1) continue;
        if (*first < 0) *first = static_cast<int>(k);
        *last = static_cast<int>(k);
        ++*count;
      }
      if (*first < 0) return false;
      const ParaChar &f = chars[static_cast<size_t>(*first)], &l = chars[static_cast<size_t>(*last)];
      return a0 >= f.x + left - 0.3 * size && a1 <= l.x + l.width + left + 0.3 * size;
    };
    auto framed = [&](size_t li, double a0, double a1, int* first, int* last) {
      size_t count;
      return about(li, a0, a1, first, last, &count) && count != drawnChars;
    };
    // The paths not yet taken within the block's reach, each with its extent offered to the lines
    // in turn until one says it is the line's to look at (taken or not).
    auto offerFrameParts = [&](const std::function<bool(CPDF_PageObject*, const Line&, size_t, double, double, double,
                                                        double)>& offer) {
      for (CPDF_PageObject* path : paths) {
        if (claimed.count(path)) continue;
        double a0, a1, c0, c1;
        InkExtent(path, b->dirX, b->dirY, &a0, &a1, &c0, &c1);
        if (c0 < blockLow || c1 > blockHigh || a1 < left || a0 > right) continue;
        for (size_t li = 0; li < b->lines.size(); ++li)
          if (offer(path, *b->lines[li], li, a0, a1, c0, c1)) break;
      }
    };
    // Marks filled under words (a highlight), a part about words of a line for each line they mark:
    // each part lies about its words as a frame does, though it may reach up to a line's height
    // over their baseline. Each part goes with its own words, the shape cut to it by a clip of its
    // own. What lies under every word of the paragraph is its background, and a shape with a part
    // about no words of it (a cell's fill running on past them, a box about more than one line) is
    // not theirs: both stay.
    double largest = 0;
    for (const Line* l : b->lines) largest = std::max<double>(largest, l->size);
    const double markLow = b->lines.back()->across - 0.5 * largest, markHigh = firstAcross + 1.2 * largest;
    for (const Fill& fill : fills) {
      if (claimed.count(fill.object)) continue;
      double a0 = 1e30, a1 = -1e30, c0 = 1e30, c1 = -1e30;
      const CPDF_PageObject* o = fill.object;
      for (PtF corner : {PtF{o->m_Left, o->m_Bottom}, PtF{o->m_Right, o->m_Bottom}, PtF{o->m_Right, o->m_Top},
                         PtF{o->m_Left, o->m_Top}}) {
        double along = corner.x * b->dirX + corner.y * b->dirY, across = -corner.x * b->dirY + corner.y * b->dirX;
        a0 = std::min(a0, along);
        a1 = std::max(a1, along);
        c0 = std::min(c0, across);
        c1 = std::max(c1, across);
      }
      if (c1 < markLow || c0 > markHigh || a1 < left || a0 > right) continue;
      struct Part {
        size_t index;
        int first, last;
        double a0, a1, c0, c1;
      };
      std::vector<Part> parts;
      size_t covered = 0;
      for (size_t k = 0; k < fill.parts.size(); ++k) {
        const FillPart& fp = fill.parts[k];
        Part part{k, -1, -1, 1e30, -1e30, 1e30, -1e30};
        for (PtF corner : {PtF{fp.box.left, fp.box.bottom}, PtF{fp.box.right, fp.box.bottom},
                           PtF{fp.box.right, fp.box.top}, PtF{fp.box.left, fp.box.top}}) {
          fp.toPage.TransformPoint(corner.x, corner.y);
          double along = corner.x * b->dirX + corner.y * b->dirY, across = -corner.x * b->dirY + corner.y * b->dirX;
          part.a0 = std::min(part.a0, along);
          part.a1 = std::max(part.a1, along);
          part.c0 = std::min(part.c0, across);
          part.c1 = std::max(part.c1, across);
        }
        if (part.a1 < left || part.a0 > right) break;
        size_t li = 0;
        for (; li < b->lines.size(); ++li) {
          const Line& l = *b->lines[li];
          double size = l.size;
          if (part.c0 >= l.across - 0.5 * size && part.c0 <= l.across + 0.05 * size &&
              part.c1 >= l.across + 0.6 * size && part.c1 <= l.across + 1.2 * size)
            break;
        }
        size_t count = 0;
        if (li == b->lines.size() || !about(li, part.a0, part.a1, &part.first, &part.last, &count)) break;
        covered += count;
        parts.push_back(part);
      }
      if (parts.size() != fill.parts.size() || covered >= drawnChars) continue;
      // In reading order, where one runs on into the next.
      std::sort(parts.begin(), parts.end(), [](const Part& x, const Part& y) { return x.first < y.first; });
      int slot = static_cast<int>(objects.size());
      for (const Part& part : parts) {
        CPDF_PageObject* copy = ClonePdfObject(fill.object);
        if (!copy) continue;
        if (parts.size() > 1) {
          const FillPart& fp = fill.parts[part.index];
          CPDF_Path band;
          CFX_PathPoints* points = band.New();
          points->AppendRect(fp.box.left, fp.box.bottom, fp.box.right, fp.box.top);
          points->Transform(&fp.toPage);
          copy->m_ClipPath.AppendPath(band, FXFILL_WINDING, FALSE);
        }
        attachCopy(copy, slot, part.first, part.last, part.a0, part.a1, part.c0, part.c1).mark = true;
      }
      objects.push_back(fill.object);
      claimed.insert(fill.object);
    }
    // Frames of one path: a box about the words, across from under their baseline to over their
    // middle.
    offerFrameParts([&](CPDF_PageObject* path, const Line& l, size_t li, double a0, double a1, double c0, double c1) {
      double size = l.size;
      if (c0 < l.across - 0.4 * size || c0 > l.across + 0.05 * size || c1 < l.across + 0.6 * size || c1 > l.across + size)
        return false;
      int first, last;
      if (framed(li, a0, a1, &first, &last)) attach(path, first, last, a0, a1, c0, c1);
      return true;
    });
    for (CPDF_PageObject* path : paths) {
      if (claimed.count(path)) continue;
      double a0, a1, c0, c1;
      InkExtent(path, b->dirX, b->dirY, &a0, &a1, &c0, &c1);
      for (size_t li = 0; li < b->lines.size(); ++li) {
        const Line* l = b->lines[li];
        double size = l->size;
        if (c1 - c0 < 0.3 * size || c1 - c0 > 1.3 * size || a1 - a0 > 2 * size) continue;
        if (c0 < l->across - 0.4 * size || c1 > l->across + 1.3 * size) continue;
        if (a0 < l->start || a0 > l->end + 0.5 * size) continue;
        // The character it follows: the last drawn one of the line that begins before it.
        int owner = -1;
        for (size_t k = 0; k < chars.size(); ++k) {
          const ParaChar& c = chars[k];
          if (c.line == static_cast<int>(li) && c.drawn && c.x + left <= a0) owner = static_cast<int>(k);
        }
        if (owner < 0) break;
        attach(path, owner, owner, a0, a1, c0, c1);
        inlines.push_back({li, a0, a1, owner});
        lineEnds[li] = std::max(lineEnds[li], a1);
        break;
      }
    }
    for (CPDF_PageObject* path : paths) {
      if (claimed.count(path)) continue;
      double a0, a1, c0, c1;
      InkExtent(path, b->dirX, b->dirY, &a0, &a1, &c0, &c1);
      for (size_t li = 0; li < b->lines.size(); ++li) {
        const Line* l = b->lines[li];
        double size = l->size;
        if (c1 - c0 > 0.15 * size || a1 - a0 < 0.3 * size) continue;
        bool under = c1 <= l->across + 0.05 * size && c0 >= l->across - 0.4 * size;
        bool through = c0 >= l->across + 0.1 * size && c1 <= l->across + 0.6 * size;
        if (!under && !through) continue;
        if (a0 < l->start - 0.5 * size || a1 > lineEnds[li] + 0.5 * size) continue;
        // The characters it lies under: the glyphs whose middles it reaches (a rule that begins a
        // hair before its word does not take the space before it); else a shape of the line it
        // reaches under the middle of.
        int first = -1, last = -1;
        for (size_t k = 0; k < chars.size(); ++k) {
          const ParaChar& c = chars[k];
          if (c.line != static_cast<int>(li) || !c.drawn || c.unicode == ' ' || c.unicode == 0xA0) continue;
          double middle = c.x + c.width / 2 + left;
          if (middle < a0 || middle > a1) continue;
          if (first < 0) first = static_cast<int>(k);
          last = static_cast<int>(k);
        }
        for (const Inline& in : inlines)
          if (first < 0 && in.line == li && (in.a0 + in.a1) / 2 >= a0 && (in.a0 + in.a1) / 2 <= a1)
            first = last = in.owner;
        if (first < 0) break;
        attach(path, first, last, a0, a1, c0, c1);
        break;
      }
    }
    // A rule over words is a frame's top where a rule of the same ends lies under them (its bottom,
    // taken with them above); a rule over words alone may be a table's and stays.
    offerFrameParts([&](CPDF_PageObject* path, const Line& l, size_t li, double a0, double a1, double c0, double c1) {
      double size = l.size;
      if (c1 - c0 > 0.15 * size || c0 < l.across + 0.5 * size || c1 > l.across + size) return false;
      int first, last;
      if (!framed(li, a0, a1, &first, &last)) return true;
      bool bottom = false;
      for (const auto& under : shapes)
        bottom = bottom || (under->first == first && under->last == last &&
                            under->high <= l.across - firstAcross + 0.05 * size &&
                            std::fabs(under->start - (a0 - left)) <= 0.1 * size &&
                            std::fabs(under->end - (a1 - left)) <= 0.1 * size);
      if (bottom) attach(path, first, last, a0, a1, c0, c1);
      return true;
    });
    std::unique_ptr<Paragraph> p(new Paragraph(this, m_page->Parser()));
    // Only a paragraph of two lines needs the page to tell where its column ends.
    bool firstAtColumnEdge = b->lines.size() == 2 && atColumnEdge(*b, *b->lines.front());
    p->InitFromPage(std::move(chars), std::move(objects), frame, static_cast<float>(right - left), static_cast<float>(pitch),
                    std::move(shapes), firstAtColumnEdge);
    if (b->lines.front()->glyphGrid || b->lines.front()->cellsInRun || (b->lines.size() == 1 && RowOfCells(*b->lines.front())))
      p->SetGlyphGrid();
    // A line of its own grows into the free room before the text beside it (a line, a form field
    // across its baseline), a space short of it.
    if (b->lines.size() == 1) {
      const Line& only = *b->lines.front();
      double beside = only.after ? only.after->start : HUGE_VAL;
      for (const CFX_FloatRect& r : fields) {
        double a0 = HUGE_VAL, c0 = HUGE_VAL, c1 = -HUGE_VAL;
        for (PtF corner : {PtF{r.left, r.bottom}, PtF{r.right, r.bottom}, PtF{r.right, r.top}, PtF{r.left, r.top}}) {
          a0 = std::min<double>(a0, corner.x * only.dirX + corner.y * only.dirY);
          double across = -corner.x * only.dirY + corner.y * only.dirX;
          c0 = std::min(c0, across);
          c1 = std::max(c1, across);
        }
        if (a0 >= only.end - 0.5 * only.size && c0 <= only.across + 0.5 * only.size && c1 >= only.across)
          beside = std::min(beside, a0);
      }
      if (beside < HUGE_VAL) p->SetRoomBeside(static_cast<float>(beside - left - 0.3 * only.size));
    }
    m_list.push_back(p.get());
    m_all.push_back(std::move(p));
  }
  return 1;
}

int StructAnalyser::GetParagraphCount() {
  CoreGuard guard;
  Fresh();
  return static_cast<int>(m_list.size());
}

IQndCore_Paragraph* StructAnalyser::GetParagraph(int index) {
  CoreGuard guard;
  Fresh();
  return index >= 0 && index < static_cast<int>(m_list.size()) ? m_list[static_cast<size_t>(index)] : nullptr;
}

IQndCore_Paragraph* StructAnalyser::GetParagraphAt(float x, float y) {
  CoreGuard guard;
  Fresh();
  Paragraph* best = nullptr;
  for (Paragraph* p : m_list)
    if (p->Contains(x, y) && (!best || p->Area() < best->Area())) best = p;
  return best;
}

IQndCore_Paragraph* StructAnalyser::AddParagraph(float x, float y, float minWidth, float size) {
  CoreGuard guard;
  if (!m_page || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
  Fresh();
  if (!(size > 0 && size < 1000)) size = 12;
  if (!(minWidth > 0 && minWidth < 100000)) minWidth = 20;
  std::unique_ptr<Paragraph> p(new Paragraph(this, m_page->Parser()));
  // Upright on the page as it is shown, the first baseline one size below the point.
  PtF d = UprightDirectionOf(m_page->GetRotation());
  p->InitEmpty(CFX_Matrix(d.x, d.y, -d.y, d.x, x + size * d.y, y - size * d.x), minWidth, size,
               m_page->Objects()->Count());
  m_list.push_back(p.get());
  m_all.push_back(std::move(p));
  return m_list.back();
}

int StructAnalyser::DeleteParagraph(IQndCore_Paragraph* paragraph, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  auto* p = static_cast<Paragraph*>(paragraph);
  if (!Fresh() || IndexOf(p) < 0) return 0;
  ReadWordAnnots();
  if (item) static_cast<ParaUndoItem*>(item)->Start(this, p);
  ObjectTable* table = m_page->Objects();
  for (CPDF_PageObject* o : p->Objects()) table->Drop(o);
  p->Detach();
  Place(p, -1);
  m_page->MarkContentChanged();
  if (item) static_cast<ParaUndoItem*>(item)->Finish();
  return 1;
}

// --- undo items ------------------------------------------------------------------------------

ParaUndoItem::~ParaUndoItem() {
  if (m_analyser) m_analyser->Unregister(this);
}

void ParaUndoItem::Release() {
  CoreGuard guard;
  delete this;
}

void ParaUndoItem::Start(StructAnalyser* analyser, Paragraph* paragraph) {
  if (m_before) return;  // an item used again keeps the state before its first edit
  m_analyser = analyser;
  m_serial = analyser->Serial();
  m_paragraph = paragraph;
  m_before.reset(new ParaSnapshot);
  paragraph->Snapshot(*m_before);
  analyser->Register(this);
}

void ParaUndoItem::Finish() {
  if (!m_paragraph) return;
  m_after.reset(new ParaSnapshot);
  m_paragraph->Snapshot(*m_after);
}

void ParaUndoItem::Drop() {
  m_before.reset();
  m_after.reset();
  m_analyser = nullptr;
  m_paragraph = nullptr;
}

int ParaUndoItem::Undo(IQndCore_StructAnalyser* analyser) {
  CoreGuard guard;
  auto* a = static_cast<StructAnalyser*>(analyser);
  if (!a || a != m_analyser || a->Serial() != m_serial || !m_before || !a->Fresh()) return 0;
  m_paragraph->Restore(*m_before);
  return 1;
}

int ParaUndoItem::Redo(IQndCore_StructAnalyser* analyser) {
  CoreGuard guard;
  auto* a = static_cast<StructAnalyser*>(analyser);
  if (!a || a != m_analyser || a->Serial() != m_serial || !m_after || !a->Fresh()) return 0;
  m_paragraph->Restore(*m_after);
  return 1;
}

extern "C" QNDCORE_API IQndCore_StructAnalyser* DERIR_CreateLogicalStructAnalyser(void) {
  if (!IsLoaded()) return nullptr;
  return new StructAnalyser;
}

extern "C" QNDCORE_API IQndCore_ParaUndoItem* DERIR_CreateParaUndoItem(int code) {
  if (!IsLoaded() || code < 0 || code > 18) return nullptr;
  return new ParaUndoItem(code);
}

}  // namespace qndcore

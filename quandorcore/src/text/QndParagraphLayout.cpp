// A paragraph's layout: its lines as the page drew them and how the page aligned them, and its
// characters laid out anew after an edit, on the page's own lines where they can stay.
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>

#include "document/QndPageImpl.h"
#include "text/QndParagraphMetrics.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"

namespace qndcore {

void Paragraph::VisibleExtent(size_t first, size_t end, size_t* visible, double* left, double* right) const {
  size_t v = end;
  while (v > first && (IsSpaceChar(m_chars[v - 1].unicode) || m_chars[v - 1].unicode == '\n')) --v;
  *visible = v;
  *left = 1e300;
  *right = -1e300;
  for (size_t i = first; i < v; ++i) {
    const ParaChar& c = m_chars[i];
    if (!IsSpaceChar(c.unicode)) *left = std::min(*left, c.x);
    // The last glyph ends where its own width takes it (its place gives the kern to what followed).
    double width = c.hidden ? 0 : i + 1 == v && c.placed && c.ink > 0 ? c.ink : c.width;
    *right = std::max(*right, c.x + width);
  }
}

void Paragraph::DetectAlignment(bool firstAtColumnEdge) {
  // Edges of the lines as the page drew them.
  struct Edges {
    double left, right;
  };
  std::vector<Edges> lines;
  for (const ParaLine& l : m_lines) {
    size_t visible;
    Edges e;
    VisibleExtent(static_cast<size_t>(l.first), static_cast<size_t>(l.end), &visible, &e.left, &e.right);
    if (visible == static_cast<size_t>(l.first)) return;  // a blank line: nothing to tell by
    lines.push_back(e);
  }
  if (lines.size() < 2) return;
  constexpr double kSame = 0.5;  // points two edges may differ by and still be one
  // How far the lines' edges (or middles) lie apart, and the furthest.
  auto spread = [&](double Edges::*edge, double* at) {
    double lo = 1e300, hi = -1e300;
    for (const Edges& e : lines) {
      double v = edge ? e.*edge : (e.left + e.right) / 2;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    *at = hi;
    return hi - lo;
  };
  double left, right, middle;
  double lefts = spread(&Edges::left, &left), rights = spread(&Edges::right, &right), middles = spread(nullptr, &middle);
  // How far the right edges of the lines but the last lie apart: a right-aligned block may end in a
  // line of other text (a credit under a list), where its lines' gaps are the page's own (justified
  // lines run together with their indents end together too, their gaps widened).
  double bodyRights = 0;
  if (lines.size() >= 3) {
    double lo = 1e300, hi = -1e300;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      lo = std::min(lo, lines[k].right);
      hi = std::max(hi, lines[k].right);
    }
    bodyRights = hi - lo;
  }
  // Whether the left edges differ only by the first line's indent (justified lines that all reach
  // the right edge are not right-aligned ones).
  double lo = 1e300, hi = -1e300;
  for (size_t k = 1; k < lines.size(); ++k) {
    lo = std::min(lo, lines[k].left);
    hi = std::max(hi, lines[k].left);
  }
  bool indentOnly = hi - lo <= 2 * kSame && lines[0].left >= lo - 2 * kSame;
  // The narrowest gap between words of a line as the page placed them: from where a word's last
  // glyph ends (its own width: a producer may widen the glyph before a space instead of the space)
  // to where the next word begins; -1 where the line has none.
  auto narrowest = [&](const ParaLine& l) {
    double gap = -1, wordEnd = 0;
    bool word = false, apart = false;
    for (int i = l.first; i < l.end; ++i) {
      const ParaChar& c = m_chars[static_cast<size_t>(i)];
      if (c.unicode == '\n') break;
      if (IsSpaceChar(c.unicode)) {
        apart = word;
        continue;
      }
      if (apart) gap = gap < 0 ? c.x - wordEnd : std::min(gap, c.x - wordEnd);
      apart = false;
      word = true;
      wordEnd = c.x + (c.ink > 0 ? c.ink : c.width);
    }
    return gap;
  };
  // Lines whose spaces the page widened: each wider than a space is as the page sets its words
  // where it need not stretch them (its last line), else as the font's space is drawn.
  double last = narrowest(m_lines.back()), natural = last;
  for (size_t i = 0; natural < 0 && i < m_chars.size(); ++i)
    if (IsSpaceChar(m_chars[i].unicode) && m_chars[i].drawn && m_chars[i].font) natural = NaturalAdvance(m_chars[i]);
  auto widened = [&](size_t k) {
    const ParaLine& l = m_lines[k];
    double gap = narrowest(l);
    return natural > 0 && gap > natural + 0.05 * m_chars[static_cast<size_t>(l.first)].size;
  };
  // Justified: most lines but the last reach the right edge; those that end short of it end a block
  // (a paragraph the page ended with or without a break the analyser saw). A ragged paragraph's
  // lines may end within half a point of each other by chance (a browser's, every gap between its
  // words alike), and together where their words are as long (fixed-pitch code, a column of codes,
  // the same words on every line): some full line must have its gap set otherwise than the page
  // sets it where it need not stretch it, on its last line (else, where that has one word, the
  // font's space), wider or narrower as TeX may. Lines that end together to a twentieth of a point
  // tell so by less: TeX's lines near their natural width are stretched by a few tenths of a point,
  // while a producer that places each word rounds the gaps of the same words a sixth of a point
  // apart.
  // Producers that round where they place words end such lines up to a little apart: a line among
  // them that the page widened tells that they were set to the edge, as a ragged paragraph's lines
  // end there only by chance. Of two lines, the first reaching the right edge of the page's column
  // with its spaces widened is justified, the last ending short.
  double reach = EdgeReach(m_chars.front().size);
  size_t full = 0, reaching = 0;
  bool reachingWidened = false, gapsSeen = false;
  double fullEnd = right;  // where the full line that ends furthest left ends
  // How far each full line's narrowest gap lies from the page's own, in shares of its size, and in
  // points: the furthest.
  double off = 0, offPoints = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k].right >= right - kSame) {
      ++full;
      fullEnd = std::min(fullEnd, lines[k].right);
      double gap = narrowest(m_lines[k]), size = m_chars[static_cast<size_t>(m_lines[k].first)].size;
      if (gap >= 0) {
        gapsSeen = true;
        double d = natural > 0 ? std::fabs(gap - natural) : 1e300;
        offPoints = std::max(offPoints, d);
        off = std::max(off, size > 0 ? d / size : d);
      }
    }
    if (lines[k].right < right - reach) continue;
    ++reaching;
    reachingWidened = reachingWidened || widened(k);
  }
  bool together = right - fullEnd <= 0.05;
  bool spacedAsPage = gapsSeen && (together ? offPoints <= 0.15 || off <= 0.01 : off <= 0.05);
  // Lines that end short of the edge, though the next line's first word did not fit there, with
  // their gaps as the page sets them where it need not stretch them: ragged lines. As many of them
  // as full lines tell that those reach the edge by chance (their gaps shrunk to fit, as some
  // producers do), not that the page set them to it.
  size_t ragged = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    const ParaLine& l = m_lines[k];
    if (lines[k].right >= right - kSame || m_chars[static_cast<size_t>(l.end) - 1].unicode == '\n') continue;
    double gap = narrowest(l), size = m_chars[static_cast<size_t>(l.first)].size;
    if (gap >= 0 && natural > 0 && std::fabs(gap - natural) <= std::max(0.15, 0.01 * size)) ++ragged;
  }
  bool tight = full >= 2 && 2 * full >= lines.size() - 1 && gapsSeen && !spacedAsPage && ragged < full;
  bool rounded = reachingWidened && reaching >= 2 && 2 * reaching >= lines.size() - 1;
  bool pair = lines.size() == 2 && firstAtColumnEdge && lines[1].right < lines[0].right - reach && widened(0);
  // Producers centre a line with the spaces around it, so its middle may stand a little apart.
  double centred = std::max(kSame, 0.15 * m_chars.front().size);
  m_sourceAligns.clear();
  if (lefts > 2 * centred && middles <= centred && rights > 2 * centred) {
    m_alignment = 1;
    m_alignAt = middle;
    for (const Edges& e : lines) m_sourceAligns.push_back((e.left + e.right) / 2);
  } else if ((rights <= kSame || (lines.size() >= 3 && bodyRights <= kSame && lefts > 2 * centred &&
                                   (!gapsSeen || spacedAsPage))) &&
             !indentOnly) {
    m_alignment = 2;
    m_alignAt = right;
    for (const Edges& e : lines) m_sourceAligns.push_back(e.right);
  } else if (rights > 2 * kSame && (tight || rounded || pair)) {
    m_alignment = 3;
    m_alignAt = right;
    double apart = tight ? kSame : reach;
    m_sourceEnds.assign(m_lines.size(), -1);
    for (size_t k = 0; k < m_lines.size(); ++k) {
      size_t visible;
      double from, to;
      VisibleExtent(static_cast<size_t>(m_lines[k].first), static_cast<size_t>(m_lines[k].end), &visible, &from, &to);
      if (to < m_alignAt - apart) m_sourceEnds[k] = m_chars[visible - 1].source;
    }
    // The page stretched its spaces to the edge: a line laid anew starts from the narrowest of them.
    m_tightSpace = 1e300;
    for (size_t k = 0; k + 1 < m_chars.size(); ++k) {
      const ParaChar& c = m_chars[k];
      if (IsSpaceChar(c.unicode) && c.placed && c.advance > 0 && m_chars[k + 1].line == c.line)
        m_tightSpace = std::min(m_tightSpace, c.advance);
    }
  }
}

void Paragraph::AlignLine(size_t start, size_t end, const std::vector<double>& adv, ParaLine& line) {
  if (m_alignment == 0 || end <= start) return;
  size_t visible;
  double left, right;
  VisibleExtent(start, end, &visible, &left, &right);
  if (visible == start) return;
  double shift = 0, extra = 0;
  double at = line.source >= 0 && static_cast<size_t>(line.source) < m_sourceAligns.size()
                  ? m_sourceAligns[static_cast<size_t>(line.source)]
                  : m_alignAt;
  if (m_alignment == 1) shift = at - (left + right) / 2;
  if (m_alignment == 2) shift = at - right;
  bool endsBlock = end >= m_chars.size() || m_chars[end - 1].unicode == '\n';
  // Or where the page ended a justified line short of the edge, with the same character.
  const ParaChar& last = m_chars[visible - 1];
  if (m_alignment == 3 && last.source >= 0 && static_cast<size_t>(last.sourceLine) < m_sourceEnds.size())
    endsBlock = endsBlock || m_sourceEnds[static_cast<size_t>(last.sourceLine)] == last.source;
  int spaces = 0;
  for (size_t i = start; i < visible; ++i) spaces += IsSpaceChar(m_chars[i].unicode) ? 1 : 0;
  if (m_alignment == 3 && !endsBlock && spaces > 0 && m_alignAt > right) extra = (m_alignAt - right) / spaces;
  // Centred or right-aligned lines move as one; in justified ones each space takes its share of
  // the room.
  double moved = shift;
  for (size_t i = start; i < end; ++i) {
    ParaChar& c = m_chars[i];
    c.x += moved;
    if (extra > 0 && i < visible && IsSpaceChar(c.unicode)) {
      c.width = adv[i] + extra;
      moved += extra;
    }
  }
  line.left += shift;
  line.right += moved;
}

void Paragraph::LinesFromPositions() {
  m_lines.clear();
  ParaLine line;
  line.first = 0;
  for (size_t i = 0; i < m_chars.size(); ++i) {
    const ParaChar& c = m_chars[i];
    if (i > 0 && c.line != m_chars[i - 1].line) {
      line.end = static_cast<int>(i);
      m_lines.push_back(line);
      line = ParaLine();
      line.first = static_cast<int>(i);
    }
  }
  line.end = static_cast<int>(m_chars.size());
  m_lines.push_back(line);
  for (ParaLine& l : m_lines) {
    l.source = static_cast<int>(&l - m_lines.data());
    l.ascent = kAscent * m_emptySize;
    l.descent = kDescent * m_emptySize;
    l.baseline = m_lines.size() > 1 || l.end > l.first ? 0 : 0;
    bool first = true;
    for (int i = l.first; i < l.end; ++i) {
      const ParaChar& c = m_chars[static_cast<size_t>(i)];
      if (first) {
        l.baseline = c.y - c.lift;
        l.left = c.x;
        l.right = c.x + c.width;
        l.ascent = kAscent * c.size;
        l.descent = kDescent * c.size;
        first = false;
      }
      l.left = std::min(l.left, c.x);
      l.right = std::max(l.right, c.x + c.width);
      l.ascent = std::max(l.ascent, c.lift + kAscent * c.size);
      l.descent = std::min(l.descent, c.lift + kDescent * c.size);
    }
  }
}

PtF Paragraph::UprightDirection() const {
  Page* page = GetPage();
  return UprightDirectionOf(page ? page->GetRotation() : 0);
}

void Paragraph::RoomOnPage(float* right, float* bottom) const {
  *right = 1e30f;
  *bottom = -1e30f;
  Page* page = GetPage();
  if (!page) return;
  const CFX_FloatRect& box = page->GetBBox();
  if (!(box.right > box.left && box.top > box.bottom)) return;
  float maxX = -1e30f, minY = 1e30f;
  for (PtF corner : {PtF{box.left, box.bottom}, PtF{box.right, box.bottom}, PtF{box.right, box.top},
                     PtF{box.left, box.top}}) {
    PtF p = ToPara(corner.x, corner.y);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
  }
  *right = maxX;
  *bottom = minY;
}

double Paragraph::LineLimit() const {
  if (!m_autoWidth) return m_width;
  float pageRight, pageBottom;
  RoomOnPage(&pageRight, &pageBottom);
  return std::max<double>(m_minWidth, std::min<double>(pageRight - 10, m_roomBeside));
}

bool Paragraph::PastThePage() const {
  Page* page = GetPage();
  if (!page) return false;
  const CFX_FloatRect& box = page->GetBBox();
  if (!(box.right > box.left && box.top > box.bottom)) return false;
  double lo = 1e300, hi = -1e300;
  for (PtF corner : {PtF{box.left, box.bottom}, PtF{box.right, box.bottom}, PtF{box.right, box.top},
                     PtF{box.left, box.top}}) {
    PtF p = ToPara(corner.x, corner.y);
    lo = std::min<double>(lo, p.x);
    hi = std::max<double>(hi, p.x);
  }
  constexpr double kOver = 0.5;
  for (const ParaChar& c : m_chars) {
    if (!c.drawn || c.hidden || IsSpaceChar(c.unicode)) continue;
    double reach = c.placed && c.ink > 0 ? c.ink : c.width;
    if (c.x < lo - kOver || c.x + reach > hi + kOver) return true;
  }
  return false;
}

size_t Paragraph::LineEnd(size_t start, double width, bool ignoreBreaks, const std::vector<double>& adv,
                          size_t stop) const {
  size_t n = std::min(stop, m_chars.size());
  double x = 0;
  size_t end = start, lastBreak = start;
  while (end < n) {
    uint32_t u = m_chars[end].unicode;
    if (u == '\n' && !ignoreBreaks) return end + 1;
    if (IsSpaceChar(u) || u == '\n') {
      // Spaces end the line they follow, however far they reach.
      x += adv[end++];
      lastBreak = end;
      continue;
    }
    if (end > start && (IsCjkChar(u) || IsCjkChar(m_chars[end - 1].unicode))) lastBreak = end;
    // After a hyphen-minus inside a word ("220px-Hiawatha"), but not before a number it signs.
    if (end > start + 1 && m_chars[end - 1].unicode == '-' && !m_chars[end - 1].soft &&
        !IsSpaceChar(m_chars[end - 2].unicode) && m_chars[end - 2].unicode != '\n' && u != '-' && !(u >= '0' && u <= '9'))
      lastBreak = end;
    if (x + adv[end] > width + 0.01) {
      if (lastBreak > start) return lastBreak;
      // A word longer than the line breaks inside, where it reaches the line's end.
      if (end > start) return end;
    }
    if (m_chars[end].soft) {
      // Shown only where the line breaks after it: it takes no room inside the line.
      lastBreak = ++end;
      continue;
    }
    x += adv[end++];
  }
  return end;
}

void Paragraph::HideSoftHyphens(size_t first, size_t end) {
  size_t last = end;
  while (last > first && (IsSpaceChar(m_chars[last - 1].unicode) || m_chars[last - 1].unicode == '\n')) --last;
  for (size_t i = first; i < end; ++i) m_chars[i].hidden = m_chars[i].soft && i + 1 != last;
}

bool Paragraph::KeepsTextState(const ParaChar& c) const {
  const RunStyle* s = c.style.get();
  return s && c.font == s->font && c.size == s->size && c.italic == s->italic && c.script == 0 && c.charSpace == 0 &&
         c.hscale == 100;
}

double Paragraph::NaturalAdvance(const ParaChar& c) const {
  if (c.unicode == '\n') return 0;
  if (!c.drawn || !c.font || !KeepsTextState(c)) return Advance(c);
  const CPDF_TextState& state = c.style->object->m_TextState;
  double size = state.GetFontSize();
  double w = c.font->GetCharWidthF(c.code) * size / 1000 + state.GetCharSpace();
  if (TakesWordSpace(c.font, c.code)) w += state.GetWordSpace();
  // The object's text space along the paragraph's baseline (scaling, and the sign of a negative
  // size, included).
  const FX_FLOAT* m = state.GetMatrix();
  return w * (static_cast<double>(m[0]) * m_frame.a + static_cast<double>(m[2]) * m_frame.b);
}

void Paragraph::PageOrigin(const ParaChar& c, double* x, double* y) const {
  double a = m_frame.a, b = m_frame.b, cc = m_frame.c, d = m_frame.d;
  double moveX = static_cast<double>(m_frame.e) - m_sourceFrame.e, moveY = static_cast<double>(m_frame.f) - m_sourceFrame.f;
  double rise = Rise(c);
  // From a place the page gave, so that what did not move is written as it was read: the
  // character's own, or for a character typed or carried onto a line of the page, the line's start.
  const ParaLine* line = nullptr;
  int on = m_keepPlaces && c.line >= 0 && static_cast<size_t>(c.line) < m_lines.size()
               ? m_lines[static_cast<size_t>(c.line)].source
               : -1;
  if (on >= 0 && static_cast<size_t>(on) < m_sourceLines.size() && (c.source < 0 || c.sourceLine != on) &&
      m_sourceLines[static_cast<size_t>(on)].anchored)
    line = &m_sourceLines[static_cast<size_t>(on)];
  if (line) {
    double dx = c.x - line->startX, dy = c.y + rise - line->startY;
    *x = line->pageX + a * dx + cc * dy + moveX;
    *y = line->pageY + b * dx + d * dy + moveY;
    return;
  }
  if (c.source >= 0) {
    double dx = c.x - c.sourceX, dy = c.y + rise - c.sourceY;
    *x = c.pageX + a * dx + cc * dy + moveX;
    *y = c.pageY + b * dx + d * dy + moveY;
    return;
  }
  *x = a * c.x + cc * (c.y + rise) + m_frame.e;
  *y = b * c.x + d * (c.y + rise) + m_frame.f;
}

void Paragraph::AddCaretLine(const double* baseline) {
  size_t n = m_chars.size();
  // A paragraph ending in a line break has an empty last line for the caret.
  if (n == 0 || m_chars[n - 1].unicode != '\n' || m_lines.empty()) return;
  const ParaLine& before = m_lines.back();
  ParaLine line;
  line.first = line.end = static_cast<int>(n);
  line.ascent = kAscent * m_chars[n - 1].size;
  line.descent = kDescent * m_chars[n - 1].size;
  line.baseline = baseline ? *baseline : before.baseline - std::max<double>(m_lineSpacing, m_chars[n - 1].size * kLinePitch);
  line.left = line.right = m_indent;
  m_lines.push_back(line);
}

void Paragraph::LayoutKeepingPlaces(const std::vector<double>& adv, bool drops) {
  size_t n = m_chars.size();
  // The first line each character may go to: a line of the page begins where its first character
  // still follows the one that ended the line before (typed text put between them goes with the
  // later line); where that was deleted, the lines have been joined.
  int current = 0;
  int lastSource = -1;  // index of the last character read from the page
  for (size_t i = 0; i < n; ++i) {
    ParaChar& c = m_chars[i];
    if (c.source >= 0) {
      const ParaChar* before = lastSource >= 0 ? &m_chars[static_cast<size_t>(lastSource)] : nullptr;
      if (before && before->source == c.source - 1 && c.sourceLine > before->sourceLine && c.sourceLine > current) {
        current = c.sourceLine;
        for (size_t k = static_cast<size_t>(lastSource) + 1; k < i; ++k) m_chars[k].minLine = current;
      }
      lastSource = static_cast<int>(i);
    }
    c.minLine = current;
  }
  float pageRight, pageBottom;
  RoomOnPage(&pageRight, &pageBottom);
  double limit = LineLimit();
  size_t sourceCount = m_sourceLines.size();
  std::vector<double> tight;
  if (m_alignment == 3) {
    // Spaces at their narrowest, and a word's last glyph, which a producer may have widened in
    // place of the space after it, no wider than its own width (a kern toward the space stays).
    tight = adv;
    for (size_t i = 0; i < n; ++i) {
      const ParaChar& c = m_chars[i];
      if (IsSpaceChar(c.unicode)) tight[i] = m_tightSpace;
      else if (i + 1 < n && IsSpaceChar(m_chars[i + 1].unicode) && c.placed && c.ink > 0)
        tight[i] = std::min(adv[i], c.ink);
    }
  }
  // Whether the characters from start are one line of the page as it was read, and nothing typed
  // after it goes on it (text typed at the paragraph's end continues its last line).
  auto intact = [&](size_t start, size_t k, size_t* end) {
    const ParaLine& s = m_sourceLines[k];
    size_t count = static_cast<size_t>(s.end - s.first);
    if (count == 0 || start + count > n) return false;
    for (size_t j = 0; j < count; ++j) {
      const ParaChar& c = m_chars[start + j];
      if (c.source != s.first + static_cast<int>(j) || (!c.placed && c.drawn)) return false;
    }
    if (start + count < n && m_chars[start + count].source < 0 &&
        m_chars[start + count].minLine <= static_cast<int>(k) && m_chars[start + count - 1].unicode != '\n')
      return false;
    *end = start + count;
    return true;
  };
  // How far each of the page's lines was moved down as laid out, and how far those still to come
  // move: below a line break that what no longer fits before it carried down.
  std::vector<double> sourceDrop(sourceCount, 0);
  double drop = 0;
  size_t start = 0;
  size_t k = 0;  // the page's line that the next line stands on
  do {
    ParaLine line;
    line.first = static_cast<int>(start);
    size_t end = 0;
    // Words carried down to a line break of an earlier line of the page, that no longer fit before
    // it: a line of their own, ahead of the page's line k.
    bool extra = false;
    size_t held = 0;  // the page's line whose break that is
    if (drops && k > 0 && k < sourceCount) {
      size_t own = start;
      while (own < n && m_chars[own].minLine < static_cast<int>(k)) ++own;
      extra = own > start && own < n && m_chars[own - 1].unicode == '\n';
      if (extra) held = static_cast<size_t>(std::max(0, std::min(m_chars[own - 1].minLine, static_cast<int>(k) - 1)));
    }
    bool fresh = extra || k >= sourceCount;
    bool kept = !fresh && intact(start, k, &end);
    // A line laid anew in justified text starts from its narrowest spaces.
    const std::vector<double>& fit = kept || m_alignment != 3 ? adv : tight;
    double indent = fresh ? m_indent : m_sourceLines[k].left;
    if (!kept) {
      size_t stop = start + 1;
      while (stop < n && m_chars[stop].minLine <= static_cast<int>(k)) ++stop;
      // Justified lines end at the edge; a ragged line as far as the page's line went, or the box.
      double right = m_alignment == 3 ? m_alignAt : fresh ? limit : std::max(limit, m_sourceLines[k].right);
      // Centred and right-aligned lines may take the paragraph's whole width.
      end = LineEnd(start, right - (m_alignment == 1 || m_alignment == 2 ? 0 : indent), false, fit, stop);
      if (end == start && start < n) ++end;  // always progress
    }
    // Spaces typed where the line ends end it too, however far they reach, rather than begin the
    // next line with a gap (typed at the start of a line of the page, they went with that line).
    size_t asRead = kept ? end : start;
    if (end > start && m_chars[end - 1].unicode != '\n')
      while (end < n && m_chars[end].source < 0 && IsSpaceChar(m_chars[end].unicode)) ++end;
    line.end = static_cast<int>(end);
    line.ascent = kAscent * m_emptySize;
    line.descent = kDescent * m_emptySize;
    for (size_t i = start; i < end; ++i) {
      const ParaChar& c = m_chars[i];
      if (i == start) {
        line.ascent = kAscent * c.size;
        line.descent = kDescent * c.size;
      }
      line.ascent = std::max(line.ascent, c.lift + kAscent * c.size);
      line.descent = std::min(line.descent, c.lift + kDescent * c.size);
    }
    if (!fresh) {
      line.baseline = m_sourceLines[k].baseline - drop;
      line.source = static_cast<int>(k);
    } else {
      const ParaLine& before = m_lines.back();
      double need = (line.ascent - line.descent) / (kAscent - kDescent) * kLinePitch;
      double pitch = std::max<double>(m_lineSpacing, need);
      // Before a break, the page's own pitch to the line after it where that line's text is of about
      // the same size (not a heading that follows).
      if (extra && held + 1 < sourceCount) {
        const ParaLine &was = m_sourceLines[held], &next = m_sourceLines[held + 1];
        float size = m_chars[start].size;
        if (was.baseline > next.baseline && std::fabs(next.size - size) <= 0.1f * size) pitch = was.baseline - next.baseline;
      }
      line.baseline = before.baseline - pitch;
      // No line is begun below the page's bottom edge: the line above takes the rest (or, before a
      // break, the lines take the words in turn and nothing moves down).
      if (line.baseline + line.descent < pageBottom && before.baseline + before.descent >= pageBottom) {
        if (extra) {
          m_lines.clear();
          LayoutKeepingPlaces(adv, false);
          return;
        }
        ParaLine& last = m_lines.back();
        HideSoftHyphens(static_cast<size_t>(last.first), n);
        // On from where the line's last character ends, the spaces that end it included (its right
        // edge leaves them out), and a hyphen that no longer ends it hidden.
        double cx = last.right;
        if (last.end > last.first) {
          ParaChar& end = m_chars[static_cast<size_t>(last.end) - 1];
          end.width = end.hidden ? 0 : adv[static_cast<size_t>(last.end) - 1];
          cx = end.x + end.width;
        }
        for (size_t i = start; i < n; ++i) {
          ParaChar& c = m_chars[i];
          c.x = cx;
          c.y = last.baseline + c.lift;
          c.width = c.hidden ? 0 : adv[i];
          c.line = static_cast<int>(m_lines.size()) - 1;
          cx += c.width;
        }
        last.end = static_cast<int>(n);
        last.right = cx;
        break;
      }
    }
    double cx = indent;
    line.left = indent;
    line.right = indent;
    HideSoftHyphens(start, end);
    for (size_t i = start; i < end; ++i) {
      ParaChar& c = m_chars[i];
      c.x = i < asRead ? c.sourceX : cx;
      c.y = i < asRead ? c.sourceY - drop : line.baseline + c.lift;
      c.width = c.hidden ? 0 : fit[i];
      c.line = static_cast<int>(m_lines.size());
      cx = c.x + c.width;
      if (!IsSpaceChar(c.unicode) && c.unicode != '\n') line.right = std::max(line.right, cx);
      line.left = std::min(line.left, c.x);
    }
    if (!kept) AlignLine(start, end, fit, line);
    m_lines.push_back(line);
    start = end;
    if (extra) {
      // What follows the break goes below the new line, all of it by one amount in whole points,
      // as what lies below a paragraph is pushed.
      const ParaLine& was = m_sourceLines[held];
      double below = was.baseline + was.descent - sourceDrop[held] - (line.baseline + line.descent);
      if (below > 0.01) drop = std::max(drop, sourceDrop[held] + std::ceil(below - 0.01));
      continue;
    }
    if (k < sourceCount) sourceDrop[k] = drop;
    ++k;
  } while (start < n);
  // Lines moved down past the page's bottom edge: the lines take the words in turn instead.
  if (drop > 0 && !m_lines.empty() && m_lines.back().baseline + m_lines.back().descent < pageBottom &&
      m_sourceLines.back().baseline + m_sourceLines.back().descent >= pageBottom) {
    m_lines.clear();
    LayoutKeepingPlaces(adv, false);
    return;
  }
  double caret = k < sourceCount ? m_sourceLines[k].baseline - drop : 0;
  AddCaretLine(k < sourceCount ? &caret : nullptr);
  double widest = 0;
  for (const ParaLine& l : m_lines) widest = std::max(widest, l.right);
  if (m_autoWidth) m_width = static_cast<float>(std::max<double>(m_minWidth, widest));
}

void Paragraph::Layout() {
  m_lines.clear();
  size_t n = m_chars.size();
  std::vector<double> adv(n);
  for (size_t i = 0; i < n; ++i) adv[i] = m_chars[i].placed ? m_chars[i].advance : NaturalAdvance(m_chars[i]);
  if (m_keepPlaces && !m_sourceLines.empty()) {
    LayoutKeepingPlaces(adv);
    return;
  }
  float pageRight, pageBottom;
  RoomOnPage(&pageRight, &pageBottom);
  double limit = LineLimit();
  auto metrics = [&](size_t first, size_t end, double* ascent, double* descent) {
    *ascent = 0;
    *descent = 0;
    for (size_t i = first; i < end; ++i) {
      *ascent = std::max(*ascent, m_chars[i].lift + kAscent * m_chars[i].size);
      *descent = std::min(*descent, m_chars[i].lift + kDescent * m_chars[i].size);
    }
    if (end == first) {
      *ascent = kAscent * m_emptySize;
      *descent = kDescent * m_emptySize;
    }
  };
  // The lines: where each ends, and its baseline. A line that would lie below the page's bottom
  // edge is not begun: the line above takes the rest, so that no text leaves the page.
  struct Span {
    size_t first, end;
    double baseline, ascent, descent;
  };
  std::vector<Span> spans;
  size_t start = 0;
  do {
    double indent = spans.empty() ? m_firstIndent : m_indent;
    size_t end = LineEnd(start, limit - indent, false, adv, n);
    if (end == start && start < n) ++end;  // always progress
    Span line{start, end, 0, 0, 0};
    metrics(start, end, &line.ascent, &line.descent);
    if (!spans.empty()) {
      double need = (line.ascent - line.descent) / (kAscent - kDescent) * kLinePitch;
      line.baseline = spans.back().baseline - std::max<double>(m_lineSpacing, need);
      if (line.baseline + line.descent < pageBottom && spans.back().baseline + spans.back().descent >= pageBottom) {
        Span& last = spans.back();
        last.end = n;
        metrics(last.first, last.end, &last.ascent, &last.descent);
        break;
      }
    }
    spans.push_back(line);
    start = end;
  } while (start < n);
  double widest = 0;
  for (size_t k = 0; k < spans.size(); ++k) {
    const Span& span = spans[k];
    ParaLine line;
    line.first = static_cast<int>(span.first);
    line.end = static_cast<int>(span.end);
    line.ascent = span.ascent;
    line.descent = span.descent;
    line.baseline = span.baseline;
    double indent = k == 0 ? m_firstIndent : m_indent;
    HideSoftHyphens(span.first, span.end);
    // Width without the spaces and break that end the line.
    size_t visible = span.end;
    while (visible > span.first &&
           (IsSpaceChar(m_chars[visible - 1].unicode) || m_chars[visible - 1].unicode == '\n'))
      --visible;
    double width = 0;
    int spaces = 0;
    for (size_t i = span.first; i < visible; ++i) {
      if (!m_chars[i].hidden) width += adv[i];
      if (IsSpaceChar(m_chars[i].unicode)) ++spaces;
    }
    widest = std::max(widest, indent + width);
    double offset = indent, extra = 0;
    double room = (m_autoWidth ? std::max<double>(m_minWidth, indent + width) : m_width) - indent - width;
    bool lastOfBlock = span.end >= n || m_chars[span.end - 1].unicode == '\n';
    if (m_alignment == 1) offset += room / 2;
    if (m_alignment == 2) offset += room;
    if (m_alignment == 3 && !lastOfBlock && spaces > 0 && room > 0) extra = room / spaces;
    double cx = offset;
    for (size_t i = span.first; i < span.end; ++i) {
      ParaChar& c = m_chars[i];
      c.x = cx;
      c.y = span.baseline + c.lift;
      c.width = c.hidden ? 0 : adv[i];
      c.line = static_cast<int>(m_lines.size());
      cx += c.width;
      if (extra > 0 && i < visible && IsSpaceChar(c.unicode)) {
        c.width += extra;
        cx += extra;
      }
    }
    line.left = offset;
    line.right = offset + width + (extra > 0 ? extra * spaces : 0);
    m_lines.push_back(line);
  }
  AddCaretLine(nullptr);
  if (m_autoWidth) m_width = static_cast<float>(std::max<double>(m_minWidth, widest));
}

}  // namespace qndcore

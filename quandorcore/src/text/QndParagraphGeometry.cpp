// A paragraph's geometry and caret: its box and first object, the boxes of its characters and
// ranges, positions at points, the caret's lines and moves, and its text.
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "QndLock.h"
#include "document/QndPageImpl.h"
#include "edit/QndPageObjects.h"
#include "text/QndParagraphMetrics.h"
#include "text/QndText.h"
#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_font.h"

namespace qndcore {

void Paragraph::GetBBox(float* points) {
  if (!points) return;
  double top = 0, bottom = 0, left = 0, right = m_width;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const ParaLine& l = m_lines[i];
    if (i == 0) top = l.baseline + l.ascent;
    bottom = std::min(bottom, l.baseline + l.descent);
    left = std::min(left, l.left);
    right = std::max(right, l.right);
  }
  if (m_lines.empty()) {
    top = kAscent * m_emptySize;
    bottom = kDescent * m_emptySize;
  }
  // What is drawn along the lines with their words (a glyph drawn as a path may stand taller than
  // the line's text), where its first character now stands.
  for (const auto& shape : m_shapes)
    for (const ParaChar& c : m_chars)
      if (c.source >= shape->first && c.source <= shape->last) {
        double dx = c.x - c.sourceX, dy = c.y - c.sourceY;
        top = std::max(top, shape->high + dy);
        bottom = std::min(bottom, shape->low + dy);
        left = std::min(left, shape->start + dx);
        right = std::max(right, shape->end + dx);
        break;
      }
  PtF c[4] = {ToPage(left, bottom), ToPage(right, bottom), ToPage(right, top), ToPage(left, top)};
  for (int i = 0; i < 4; ++i) {
    points[2 * i] = c[i].x;
    points[2 * i + 1] = c[i].y;
  }
}

int Paragraph::IsRotated() {
  // Rotated against the page as it is shown: a paragraph upright on a turned page is not.
  PtF d = UprightDirection();
  float len = std::sqrt(m_frame.a * m_frame.a + m_frame.b * m_frame.b);
  if (!(len > 0)) return 1;
  float a = m_frame.a / len, b = m_frame.b / len, c = m_frame.c / len, e = m_frame.d / len;
  return std::fabs(a - d.x) > 1e-4f || std::fabs(b - d.y) > 1e-4f || std::fabs(c + d.y) > 1e-4f ||
                 std::fabs(e - d.x) > 1e-4f
             ? 1
             : 0;
}

int Paragraph::GetFirstObjectIndex() {
  CoreGuard guard;
  Page* page = GetPage();
  if (!page) return -1;
  int best = -1;
  for (CPDF_PageObject* o : m_objects) {
    int i = page->Objects()->IndexOf(o);
    if (i >= 0 && (best < 0 || i < best)) best = i;
  }
  return best;
}

int Paragraph::GetCharCount() { return static_cast<int>(m_chars.size()) + 1; }

namespace {

// Letters of the scripts written right to left: Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan,
// Mandaic and their supplements, their presentation forms, and those beyond the first plane.
bool IsRightToLeft(uint32_t u) {
  return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFC) ||
         (u >= 0x10800 && u <= 0x10FFF) || (u >= 0x1E800 && u <= 0x1EFFF);
}

// A glyph the page gives no character for (no map names it), or one from a private use area,
// which names no letter another reader shares (an icon font's pictures).
bool IsUnread(uint32_t u) {
  return u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF) || u >= 0xF0000;
}

}  // namespace

int Paragraph::Fixed() const {
  if (m_glyphGrid) return 1;
  bool rightToLeft = false;
  size_t glyphs = 0, unread = 0;
  for (const ParaChar& c : m_chars) {
    if (c.font && c.font->GetFontType() == PDFFONT_CIDFONT && static_cast<CPDF_CIDFont*>(c.font)->IsVertWriting())
      return 1;
    rightToLeft = rightToLeft || IsRightToLeft(c.unicode);
    if (c.unicode == ' ' || c.unicode == '\n') continue;
    ++glyphs;
    if (IsUnread(c.unicode)) ++unread;
  }
  if (rightToLeft) return 2;
  // Where most glyphs say no character, its words, spaces and direction are not known: a layout
  // would set pictures placed apart as words, or a script's letters out of order.
  return unread > 0 && 2 * unread >= glyphs ? 3 : 0;
}

int Paragraph::IsTextFixed() {
  CoreGuard guard;
  return Fixed();
}

int Paragraph::IsTextRefused(const wchar_t* text) {
  if (!text) return 0;
  for (uint32_t u : CodePoints(text, std::wcslen(text)))
    if (IsRightToLeft(u)) return 2;
  return 0;
}

int Paragraph::Clamp(int pos) const { return std::max(0, std::min(pos, static_cast<int>(m_chars.size()))); }

const ParaChar* Paragraph::AttrChar(int pos) const {
  if (m_chars.empty()) return nullptr;
  int i = Clamp(pos) - 1;
  return &m_chars[static_cast<size_t>(std::max(i, 0))];
}

int Paragraph::LineOf(int pos) const {
  pos = Clamp(pos);
  for (size_t k = 0; k < m_lines.size(); ++k) {
    const ParaLine& l = m_lines[k];
    if (pos < l.first || pos > l.end) continue;
    if (pos < l.end || k + 1 == m_lines.size()) return static_cast<int>(k);
    // A position at a line's end belongs to it, unless the line ends in a break, or in the space
    // after which it wraps: that position is where the next line starts. There the caret shows,
    // and there a click before the next line's first glyph puts it (as the end of the line before,
    // it took the place of the line's end, and the click went after that glyph).
    uint32_t last = l.end > l.first ? m_chars[static_cast<size_t>(l.end - 1)].unicode : 0;
    if (last != '\n' && !IsSpaceChar(last)) return static_cast<int>(k);
  }
  return m_lines.empty() ? 0 : static_cast<int>(m_lines.size()) - 1;
}

int Paragraph::LastPosOnLine(int k) const {
  const ParaLine& l = m_lines[static_cast<size_t>(k)];
  if (l.end == l.first) return l.end;
  uint32_t last = m_chars[static_cast<size_t>(l.end - 1)].unicode;
  bool wraps = k + 1 < static_cast<int>(m_lines.size()) && IsSpaceChar(last);
  return last == '\n' || wraps ? l.end - 1 : l.end;
}

float Paragraph::CaretX(int pos) const {
  pos = Clamp(pos);
  int k = LineOf(pos);
  if (m_lines.empty()) return 0;
  const ParaLine& l = m_lines[static_cast<size_t>(k)];
  if (pos < l.end && pos < static_cast<int>(m_chars.size())) return m_chars[static_cast<size_t>(pos)].x;
  if (pos > l.first) {
    const ParaChar& c = m_chars[static_cast<size_t>(pos - 1)];
    return c.unicode == '\n' ? c.x : c.x + c.width;
  }
  return m_alignment == 1 ? (l.left + l.right) / 2 : m_alignment == 2 ? l.right : l.left;
}

int Paragraph::GetCaretLine(int pos, QndCore_FloatPoint* bottom, QndCore_FloatPoint* top) {
  if (m_lines.empty()) return 0;
  const ParaLine& l = m_lines[static_cast<size_t>(LineOf(pos))];
  float x = CaretX(pos);
  PtF b = ToPage(x, l.baseline + l.descent), t = ToPage(x, l.baseline + l.ascent);
  if (bottom) *bottom = {b.x, b.y};
  if (top) *top = {t.x, t.y};
  return 1;
}

int Paragraph::MoveCaret(int pos, int step) {
  int n = static_cast<int>(m_chars.size());
  if (pos < 0 || pos > n) return -1;
  if (step == -1 || step == 1) return Clamp(pos + step);
  if (step != -2 && step != 2) return pos;
  int k = LineOf(pos) + (step > 0 ? 1 : -1);
  if (k < 0 || k >= static_cast<int>(m_lines.size())) return pos;
  float x = CaretX(pos);
  const ParaLine& l = m_lines[static_cast<size_t>(k)];
  int best = l.first;
  float bestD = 1e30f;
  int last = LastPosOnLine(k);
  for (int p = l.first; p <= last; ++p) {
    float d = std::fabs(CaretX(p) - x);
    if (d < bestD) {
      bestD = d;
      best = p;
    }
  }
  return best;
}

int Paragraph::GetLineStart(int pos) {
  if (m_lines.empty()) return 0;
  return m_lines[static_cast<size_t>(LineOf(pos))].first;
}

int Paragraph::GetLineEnd(int pos) {
  if (m_lines.empty()) return 0;
  const ParaLine& l = m_lines[static_cast<size_t>(LineOf(pos))];
  // After the line's last character, before the spaces and the break that end it.
  int end = l.end;
  while (end > l.first && (m_chars[static_cast<size_t>(end - 1)].unicode == '\n' ||
                           IsSpaceChar(m_chars[static_cast<size_t>(end - 1)].unicode)))
    --end;
  return end;
}

int Paragraph::GetLineRange(int index, int* first, int* last) {
  int n = static_cast<int>(m_chars.size());
  if (index < 0 || index >= n) return 0;
  const ParaLine& l = m_lines[static_cast<size_t>(m_chars[static_cast<size_t>(index)].line)];
  if (first) *first = l.first;
  if (last) *last = std::max(l.first, l.end - 1);
  return 1;
}

int Paragraph::GetParagraphRange(int index, int* first, int* last) {
  int n = static_cast<int>(m_chars.size());
  if (index < 0 || index >= n || !first || !last) return 0;
  *first = std::max(0, std::min(*first, n - 1));
  *last = std::max(*first, std::min(*last, n - 1));
  return 1;
}

void Paragraph::CharQuad(float x0, float x1, const ParaLine& line, float* points) const {
  PtF c[4] = {ToPage(x0, line.baseline + line.descent), ToPage(x1, line.baseline + line.descent),
              ToPage(x1, line.baseline + line.ascent), ToPage(x0, line.baseline + line.ascent)};
  for (int i = 0; i < 4; ++i) {
    points[2 * i] = c[i].x;
    points[2 * i + 1] = c[i].y;
  }
}

int Paragraph::GetCharBox(int index, QndCore_FloatPoint* first, QndCore_FloatPoint* second) {
  if (index < 0 || index >= static_cast<int>(m_chars.size())) return 0;
  const ParaChar& c = m_chars[static_cast<size_t>(index)];
  const ParaLine& l = m_lines[static_cast<size_t>(c.line)];
  PtF a = ToPage(c.x, l.baseline + l.descent), b = ToPage(c.x + c.width, l.baseline + l.ascent);
  if (first) *first = {a.x, a.y};
  if (second) *second = {b.x, b.y};
  return 1;
}

int Paragraph::GetCharIndexAt(float x, float y) {
  if (m_chars.empty()) return -1;
  PtF p = ToPara(x, y);
  int best = 0;
  float bestD = 1e30f;
  for (size_t i = 0; i < m_chars.size(); ++i) {
    const ParaChar& c = m_chars[i];
    const ParaLine& l = m_lines[static_cast<size_t>(c.line)];
    float dx = p.x < c.x ? c.x - p.x : p.x > c.x + c.width ? p.x - c.x - c.width : 0;
    float dy = p.y < l.baseline + l.descent ? l.baseline + l.descent - p.y
                                              : p.y > l.baseline + l.ascent ? p.y - l.baseline - l.ascent : 0;
    float d = dx * dx + dy * dy * 4;
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

int Paragraph::GetPosAtPoint(float x, float y) {
  if (m_lines.empty()) return 0;
  PtF p = ToPara(x, y);
  size_t k = 0;
  float bestD = 1e30f;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const ParaLine& l = m_lines[i];
    float d = p.y < l.baseline + l.descent ? l.baseline + l.descent - p.y
                                             : p.y > l.baseline + l.ascent ? p.y - l.baseline - l.ascent : 0;
    if (d < bestD) {
      bestD = d;
      k = i;
    }
  }
  const ParaLine& l = m_lines[k];
  int last = LastPosOnLine(static_cast<int>(k));
  int best = l.first;
  float bestX = 1e30f;
  for (int pos = l.first; pos <= last; ++pos) {
    float d = std::fabs(CaretX(pos) - p.x);
    if (d < bestX) {
      bestX = d;
      best = pos;
    }
  }
  return best;
}

int Paragraph::GetRangeQuadCount(int from, int to) {
  m_quads.clear();
  from = Clamp(from);
  to = Clamp(to);
  if (from > to) std::swap(from, to);
  for (const ParaLine& l : m_lines) {
    int a = std::max(from, l.first), b = std::min(to, l.end);
    if (a >= b) continue;
    float x0 = m_chars[static_cast<size_t>(a)].x;
    const ParaChar& lastChar = m_chars[static_cast<size_t>(b - 1)];
    float x1 = lastChar.x + std::max<double>(lastChar.width, lastChar.unicode == '\n' ? 0.25f * lastChar.size : 0.0f);
    std::vector<float> q(8);
    CharQuad(x0, x1, l, q.data());
    m_quads.push_back(q);
  }
  return static_cast<int>(m_quads.size());
}

int Paragraph::GetRangeQuad(int index, float* points) {
  if (!points || index < 0 || index >= static_cast<int>(m_quads.size())) return 0;
  std::copy(m_quads[static_cast<size_t>(index)].begin(), m_quads[static_cast<size_t>(index)].end(), points);
  return 1;
}

const wchar_t* Paragraph::GetText(int from, int to) {
  from = Clamp(from);
  to = Clamp(to);
  if (from > to) std::swap(from, to);
  m_text.clear();
  // A hyphen that no longer breaks its word is a soft one.
  for (int i = from; i < to; ++i)
    AppendCodePoint(m_text, m_chars[static_cast<size_t>(i)].hidden ? 0xAD : m_chars[static_cast<size_t>(i)].unicode);
  return m_text.c_str();
}

bool Paragraph::Contains(float x, float y) {
  float q[8];
  GetBBox(q);
  // Inside the quadrilateral: the same side of every edge.
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    float ax = q[2 * i], ay = q[2 * i + 1], bx = q[(2 * i + 2) % 8], by = q[(2 * i + 3) % 8];
    float cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0) continue;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

float Paragraph::Area() const {
  float height = 0;
  if (!m_lines.empty()) height = m_lines.front().baseline + m_lines.front().ascent - m_lines.back().baseline - m_lines.back().descent;
  return std::fabs(m_width * height);
}

}  // namespace qndcore

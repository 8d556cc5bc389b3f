// A paragraph: geometry, caret, text and attributes, and the edits that lay it out anew and put new
// text objects on the page in place of its old ones.
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "QndLock.h"
#include "document/QndPageImpl.h"
#include "edit/QndFontImpl.h"
#include "edit/QndPageObjects.h"
#include "text/QndText.h"
#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"

namespace qndcore {

namespace {

// Shares of the font size: how far characters reach, and where scripts, lines and stripes sit.
constexpr float kAscent = 0.8f;
constexpr float kDescent = -0.22f;
constexpr float kScriptSize = 0.6f;
constexpr float kSuperRise = 0.35f;
constexpr float kSubRise = -0.15f;
constexpr float kUnderline = -0.13f;
constexpr float kStrike = 0.25f;
constexpr float kStripe = 0.05f;
constexpr float kItalicSkew = 0.21f;  // tan 12 degrees
constexpr float kBoldStroke = 0.03f;
constexpr float kLinePitch = 1.2f;
// Characters one paragraph takes at most.
constexpr size_t kMaxChars = 200000;

bool IsSpaceChar(uint32_t c) { return c == ' ' || c == 0xA0 || c == 0x3000 || c == '\t'; }

float ShownSize(const ParaChar& c) { return c.script ? c.size * kScriptSize : c.size; }

double Advance(const ParaChar& c) {
  if (c.unicode == '\n') return 0;
  double size = ShownSize(c);
  double w = c.drawn && c.font ? c.font->GetCharWidthF(c.code) * size / FontEm(c.font) / 1000 : 0.25 * size;
  return (w + c.charSpace) * c.hscale / 100;
}

// Whether a code is one that word spacing widens.
bool TakesWordSpace(CPDF_Font* font, FX_DWORD code) {
  return code == ' ' && font && (font->GetFontType() != PDFFONT_CIDFONT || font->GetCharSize(32) == 1);
}

float Rise(const ParaChar& c) { return c.script == 1 ? c.size * kSuperRise : c.script == 2 ? c.size * kSubRise : 0; }

}  // namespace

RunStyle::~RunStyle() {
  CoreGuard guard;
  delete object;
}

AttachedShape::~AttachedShape() {
  CoreGuard guard;
  delete object;
}

ParaSnapshot::~ParaSnapshot() {
  CoreGuard guard;
  for (auto& o : objects) delete o.second;
}

Paragraph::~Paragraph() = default;

Page* Paragraph::GetPage() const { return m_analyser->GetPage(); }

CPDF_Document* Paragraph::Doc() const { return GetPage() ? GetPage()->GetDocument() : nullptr; }

PtF Paragraph::ToPage(double x, double y) const {
  return {static_cast<float>(m_frame.a * x + m_frame.c * y + m_frame.e),
          static_cast<float>(m_frame.b * x + m_frame.d * y + m_frame.f)};
}

PtF Paragraph::ToPara(float x, float y) const {
  CFX_Matrix inverse;
  inverse.SetReverse(m_frame);
  inverse.TransformPoint(x, y);
  return {x, y};
}

void Paragraph::InitFromPage(std::vector<ParaChar>&& chars, std::vector<CPDF_PageObject*>&& objects,
                             const CFX_Matrix& frame, float width, float pitch,
                             std::vector<std::shared_ptr<const AttachedShape>>&& shapes) {
  m_chars = std::move(chars);
  m_shapes = std::move(shapes);
  // The characters' fonts stay alive with their wrappers.
  for (const ParaChar& c : m_chars) WrapPdfFont(c.font, Doc());
  m_objects = std::move(objects);
  m_slots.resize(m_objects.size());
  for (size_t k = 0; k < m_slots.size(); ++k) m_slots[k] = static_cast<int>(k);
  m_slotRank.clear();
  m_frame = frame;
  m_sourceFrame = frame;
  m_width = width;
  m_lineSpacing = pitch;
  m_pristine = true;
  for (CPDF_PageObject* o : m_objects)
    if (o->m_Type == PDFPAGE_TEXT) {
      m_template.reset(ClonePdfObject(o));
      break;
    }
  if (!m_chars.empty()) m_emptySize = m_chars.front().size;
  LinesFromPositions();
  m_sourceLines = m_lines;
  m_lineSlots.assign(m_sourceLines.size(), -1);
  for (size_t k = 0; k < m_sourceLines.size(); ++k) {
    const ParaLine& l = m_sourceLines[k];
    for (int i = l.first; i < l.end && m_lineSlots[k] < 0; ++i) {
      const ParaChar& c = m_chars[static_cast<size_t>(i)];
      if (c.drawn && c.style) m_lineSlots[k] = c.style->slot;
    }
    if (m_lineSlots[k] < 0 && k > 0) m_lineSlots[k] = m_lineSlots[k - 1];
  }
  for (ParaLine& l : m_sourceLines) {
    if (l.end <= l.first) continue;
    const ParaChar& c = m_chars[static_cast<size_t>(l.first)];
    l.anchored = c.drawn;
    l.startX = c.sourceX;
    l.startY = c.sourceY;
    l.pageX = c.pageX;
    l.pageY = c.pageY;
    l.size = c.size;
  }
  m_keepPlaces = true;
  m_firstIndent = m_lines.empty() ? 0 : static_cast<float>(std::max(0.0, m_lines.front().left));
  m_indent = m_lines.size() > 1 ? static_cast<float>(std::max(0.0, m_lines[1].left)) : 0;
  DetectAlignment();
  // A line of its own (a heading, a label, a number) grows to the right as it is typed into,
  // before it wraps.
  if (m_lines.size() == 1) {
    m_autoWidth = true;
    m_minWidth = m_width;
  }
}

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

void Paragraph::DetectAlignment() {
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
  // Whether the left edges differ only by the first line's indent (justified lines that all reach
  // the right edge are not right-aligned ones).
  double lo = 1e300, hi = -1e300;
  for (size_t k = 1; k < lines.size(); ++k) {
    lo = std::min(lo, lines[k].left);
    hi = std::max(hi, lines[k].left);
  }
  bool indentOnly = hi - lo <= 2 * kSame && lines[0].left >= lo - 2 * kSame;
  // Justified: most lines but the last reach the right edge; those that end short of it end a block
  // (a paragraph the page ended with or without a break the analyser saw).
  size_t full = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) full += lines[k].right >= right - kSame ? 1 : 0;
  // Producers centre a line with the spaces around it, so its middle may stand a little apart.
  double centred = std::max(kSame, 0.15 * m_chars.front().size);
  if (lefts > 2 * centred && middles <= centred && rights > 2 * centred) {
    m_alignment = 1;
    m_alignAt = middle;
  } else if (rights <= kSame && !indentOnly) {
    m_alignment = 2;
    m_alignAt = right;
  } else if (rights > 2 * kSame && full >= 2 && 2 * full >= lines.size() - 1) {
    m_alignment = 3;
    m_alignAt = right;
    m_sourceEnds.assign(m_lines.size(), -1);
    for (size_t k = 0; k < m_lines.size(); ++k) {
      size_t visible;
      double from, to;
      VisibleExtent(static_cast<size_t>(m_lines[k].first), static_cast<size_t>(m_lines[k].end), &visible, &from, &to);
      if (to < m_alignAt - kSame) m_sourceEnds[k] = m_chars[visible - 1].source;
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
  if (m_alignment == 1) shift = m_alignAt - (left + right) / 2;
  if (m_alignment == 2) shift = m_alignAt - right;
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

void Paragraph::InitEmpty(const CFX_Matrix& frame, float minWidth, float size, int objectIndex) {
  m_frame = frame;
  m_minWidth = std::max(minWidth, 1.0f);
  m_width = m_minWidth;
  m_autoWidth = true;
  m_emptySize = size > 0 ? size : 12;
  m_lineSpacing = m_emptySize * kLinePitch;
  m_emptyIndex = objectIndex;
  m_pristine = false;
  Layout();
}

void Paragraph::Detach() {
  m_objects.clear();
  m_slots.clear();
  m_template.reset();
  m_pushed = ParaPush();
}

void Paragraph::Shift(float dx, float dy) {
  m_frame.Concat(CFX_Matrix(1, 0, 0, 1, dx, dy));
  ClipCache clips;
  for (CPDF_PageObject* o : m_objects) MoveWithClip(o, dx, dy, clips);
}

void Paragraph::ApplyPush(const ParaPush& push, double sign) {
  if (push.by == 0) return;
  // Down in the paragraph's space, on the page.
  float dx = static_cast<float>(-m_frame.c * push.by * sign), dy = static_cast<float>(-m_frame.d * push.by * sign);
  for (Paragraph* p : push.paragraphs) p->Shift(dx, dy);
  ClipCache clips;
  for (CPDF_PageObject* o : push.objects) MoveWithClip(o, dx, dy, clips);
}

void Paragraph::PushBelow() {
  ApplyPush(m_pushed, -1);
  m_pushed = ParaPush();
  Page* page = GetPage();
  if (!page || !m_keepPlaces || m_sourceLines.empty() || m_lines.empty()) return;
  const ParaLine& lastSource = m_sourceLines.back();
  double oldBottom = lastSource.baseline + lastSource.descent;
  double newBottom = m_lines.back().baseline + m_lines.back().descent;
  double by = oldBottom - newBottom;
  if (by <= 0.01) return;
  // By whole points: what moves keeps its place within the pixel grid of whole-point resolutions
  // (rules one pixel wide stay sharp), and its numbers stay as short as they were.
  by = std::ceil(by - 0.01);
  double left = 1e30, right = -1e30;
  for (const auto* lines : {&m_sourceLines, &m_lines})
    for (const ParaLine& l : *lines) {
      left = std::min(left, l.left);
      right = std::max(right, l.right);
    }
  // Everything else on the page, with its box in the paragraph's space.
  struct Item {
    Paragraph* paragraph;
    CPDF_PageObject* object;
    double x0, x1, y0, y1;
  };
  std::vector<Item> items;
  auto add = [&](Paragraph* p, CPDF_PageObject* o, const float* q) {
    Item it{p, o, 1e30, -1e30, 1e30, -1e30};
    for (int i = 0; i < 4; ++i) {
      PtF c = ToPara(q[2 * i], q[2 * i + 1]);
      it.x0 = std::min<double>(it.x0, c.x);
      it.x1 = std::max<double>(it.x1, c.x);
      it.y0 = std::min<double>(it.y0, c.y);
      it.y1 = std::max<double>(it.y1, c.y);
    }
    items.push_back(it);
  };
  std::set<CPDF_PageObject*> owned(m_objects.begin(), m_objects.end());
  for (Paragraph* p : m_analyser->List()) {
    if (p == this) continue;
    owned.insert(p->Objects().begin(), p->Objects().end());
    if (p->Objects().empty()) continue;
    float q[8];
    p->GetBBox(q);
    add(p, nullptr, q);
  }
  ObjectTable* table = page->Objects();
  for (int i = 0; i < table->Count(); ++i) {
    CPDF_PageObject* o = table->At(i);
    if (!o || owned.count(o)) continue;
    float q[8] = {o->m_Left, o->m_Bottom, o->m_Right, o->m_Bottom, o->m_Right, o->m_Top, o->m_Left, o->m_Top};
    add(nullptr, o, q);
  }
  // What the paragraph's new lines reach below its old end, then what a moved item reaches once
  // moved, and what is drawn together with a moved item (their boxes overlap: the labels and wires
  // of a figure, a table's cells and rules), which moves with it or holds it where it is. Boxes may
  // touch by a little (a line's descent and the next one's ascent). What holds the whole paragraph
  // as the page drew it (the page's background, a frame or cell around it) stays and ties nothing
  // together.
  double touch = 0.25 * m_emptySize;
  double oldTop = m_sourceLines.front().baseline + m_sourceLines.front().ascent;
  double oldLeft = 1e30, oldRight = -1e30;
  for (const ParaLine& l : m_sourceLines) {
    oldLeft = std::min(oldLeft, l.left);
    oldRight = std::max(oldRight, l.right);
  }
  size_t count = items.size();
  std::vector<char> holder(count), taken(count);
  double gx0 = 1e30, gx1 = -1e30, gy0 = 1e30, gy1 = -1e30;
  for (size_t i = 0; i < count; ++i) {
    const Item& it = items[i];
    holder[i] = it.x0 <= oldLeft + 0.01 && it.x1 >= oldRight - 0.01 && it.y0 <= oldBottom + 0.01 && it.y1 >= oldTop - 0.01;
    gx0 = std::min(gx0, it.x0);
    gx1 = std::max(gx1, it.x1);
    gy0 = std::min(gy0, it.y0);
    gy1 = std::max(gy1, it.y1);
  }
  // A grid of cells over the items, each listing the items its area meets, so that what a moved
  // item meets is found among its neighbours only.
  int cells = static_cast<int>(std::min<double>(32, std::max(1.0, std::ceil(std::sqrt(static_cast<double>(count))))));
  double cw = std::max(1e-3, (gx1 - gx0) / cells), ch = std::max(1e-3, (gy1 - gy0) / cells);
  auto column = [&](double x) { return std::max(0, std::min(cells - 1, static_cast<int>((x - gx0) / cw))); };
  auto row = [&](double y) { return std::max(0, std::min(cells - 1, static_cast<int>((y - gy0) / ch))); };
  std::vector<std::vector<size_t>> grid(static_cast<size_t>(cells) * static_cast<size_t>(cells));
  for (size_t i = 0; i < count; ++i) {
    if (holder[i]) continue;
    for (int r = row(items[i].y0); r <= row(items[i].y1); ++r)
      for (int c = column(items[i].x0); c <= column(items[i].x1); ++c)
        grid[static_cast<size_t>(r) * cells + static_cast<size_t>(c)].push_back(i);
  }
  std::vector<size_t> moved;
  for (size_t i = 0; i < count; ++i) {
    const Item& it = items[i];
    if (!holder[i] && it.y1 <= oldBottom + touch && it.y1 > newBottom && it.x1 > left && it.x0 < right) {
      taken[i] = 1;
      moved.push_back(i);
    }
  }
  for (size_t k = 0; k < moved.size(); ++k) {
    const Item m = items[moved[k]];
    for (int r = row(m.y0 - by); r <= row(m.y1); ++r)
      for (int c = column(m.x0); c <= column(m.x1); ++c)
        for (size_t i : grid[static_cast<size_t>(r) * cells + static_cast<size_t>(c)]) {
          if (taken[i]) continue;
          const Item& it = items[i];
          if (!(it.x1 > m.x0 && it.x0 < m.x1)) continue;
          bool hit = it.y1 <= m.y0 + touch && it.y1 > m.y0 - by;
          bool together = std::min(it.y1, m.y1) - std::max(it.y0, m.y0) > 0.01 &&
                          std::min(it.x1, m.x1) - std::max(it.x0, m.x0) > 0.01;
          if (!hit && !together) continue;
          taken[i] = 1;
          moved.push_back(i);
        }
  }
  float pageRight, pageBottom;
  RoomOnPage(&pageRight, &pageBottom);
  for (size_t i : moved) {
    // Drawn together with what stands beside the paragraph or above its end, or no room below:
    // nothing moves.
    if (items[i].y1 > oldBottom + touch || items[i].y0 - by < pageBottom) return;
  }
  std::sort(moved.begin(), moved.end());
  for (size_t i : moved) {
    if (items[i].paragraph) m_pushed.paragraphs.push_back(items[i].paragraph);
    else m_pushed.objects.push_back(items[i].object);
  }
  m_pushed.by = by;
  ApplyPush(m_pushed, 1);
}

// --- layout ---------------------------------------------------------------------------------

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
    if (x + adv[end] > width + 0.01 && lastBreak > start) return lastBreak;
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
  double limit = m_autoWidth ? std::max<double>(m_minWidth, pageRight - 10) : m_width;
  size_t sourceCount = m_sourceLines.size();
  std::vector<double> tight;
  if (m_alignment == 3) {
    tight = adv;
    for (size_t i = 0; i < n; ++i)
      if (IsSpaceChar(m_chars[i].unicode)) tight[i] = m_tightSpace;
  }
  // Whether the characters from start are one line of the page as it was read.
  auto intact = [&](size_t start, size_t k, size_t* end) {
    const ParaLine& s = m_sourceLines[k];
    size_t count = static_cast<size_t>(s.end - s.first);
    if (count == 0 || start + count > n) return false;
    for (size_t j = 0; j < count; ++j) {
      const ParaChar& c = m_chars[start + j];
      if (c.source != s.first + static_cast<int>(j) || (!c.placed && c.drawn)) return false;
    }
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
      c.x = kept ? c.sourceX : cx;
      c.y = kept ? c.sourceY - drop : line.baseline + c.lift;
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
  // A paragraph that widens as it is typed into does so up to the page's right edge.
  double limit = m_autoWidth ? std::max<double>(m_minWidth, pageRight - 10) : m_width;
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

CPDF_TextObject* Paragraph::NewTextObject(const ParaChar& c, const std::vector<std::string>& segments,
                                          const std::vector<float>& kerning, double x, double y, bool bold) {
  CPDF_Document* doc = GetPage()->GetDocument();
  auto* text = new CPDF_TextObject;
  const RunStyle* style = c.style.get();
  const CPDF_PageObject* base = style ? style->object : m_template.get();
  if (base) {
    text->CopyStates(*base);
    text->m_ContentMark = base->m_ContentMark;
  } else {
    text->DefaultStates();
  }
  // What the character keeps of the object it was read from: its text state while font, size,
  // slant, script, spacing and scaling are as read; its colours while its colour is; its render
  // mode and stroke while its weight is.
  bool keepState = KeepsTextState(c);
  bool keepColor = style && c.color == style->color;
  bool keepWeight = style && c.bold == style->bold;
  if (!keepState) {
    text->m_TextState.SetFont(doc->LoadFont(c.font->GetFontDict()));
    CPDF_TextStateData* state = text->m_TextState.GetPrivateCopy();
    state->m_FontSize = static_cast<float>(ShownSize(c) / FontEm(c.font));
    state->m_CharSpace = c.charSpace;
    state->m_WordSpace = 0;
    // Text space: horizontal scale and slant, then the paragraph's direction. A face that is
    // italic itself is not slanted again.
    bool slant = c.italic && !WrapPdfFont(c.font, doc)->IsItalic();
    CFX_Matrix m(c.hscale / 100, 0, slant ? kItalicSkew : 0, 1, 0, 0);
    m.Concat(CFX_Matrix(m_frame.a, m_frame.b, m_frame.c, m_frame.d, 0, 0));
    state->m_Matrix[0] = m.a;
    state->m_Matrix[1] = m.c;
    state->m_Matrix[2] = m.b;
    state->m_Matrix[3] = m.d;
    state->m_CTM[0] = 1;
    state->m_CTM[1] = 0;
    state->m_CTM[2] = 0;
    state->m_CTM[3] = 1;
  }
  float rgb[3] = {((c.color >> 16) & 255) / 255.f, ((c.color >> 8) & 255) / 255.f, (c.color & 255) / 255.f};
  if (!keepColor) text->m_ColorState.SetFillColor(CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB), rgb, 3);
  if (!keepWeight) {
    CPDF_TextStateData* state = text->m_TextState.GetPrivateCopy();
    // Text the page does not show (a scan's text layer) stays unshown.
    int mode = state->m_TextMode;
    bool hidden = style && (mode == 3 || mode == 7);
    if (!hidden) {
      state->m_TextMode = bold ? 2 : 0;
      if (bold) {
        text->m_ColorState.SetStrokeColor(CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB), rgb, 3);
        text->m_GraphState.GetPrivateCopy()->m_LineWidth = ShownSize(c) * kBoldStroke;
        state->m_CTM[0] = 1;
        state->m_CTM[1] = 0;
        state->m_CTM[2] = 0;
        state->m_CTM[3] = 1;
      }
    }
  }
  std::vector<CFX_ByteString> strings;
  for (const std::string& codes : segments) strings.emplace_back(codes.data(), static_cast<FX_STRSIZE>(codes.size()));
  std::vector<FX_FLOAT> amounts(kerning.begin(), kerning.end());
  amounts.resize(strings.size(), 0);
  text->SetSegments(strings.data(), amounts.data(), static_cast<int>(strings.size()));
  text->SetPosition(static_cast<float>(x), static_cast<float>(y));
  text->CalcPositionData(nullptr, nullptr, 1);
  return text;
}

CPDF_PageObject* Paragraph::PieceObject(int from, int to) {
  const ParaChar& c = m_chars[static_cast<size_t>(from)];
  const RunStyle* style = c.style.get();
  int glyphs = 0;
  bool allRead = true;
  for (int i = from; i < to; ++i) {
    const ParaChar& d = m_chars[static_cast<size_t>(i)];
    if (!d.drawn || d.hidden) continue;
    ++glyphs;
    allRead = allRead && d.source >= 0;
    NoteCharUsed(d.font, d.code, d.unicode);
  }
  double x, y;
  PageOrigin(c, &x, &y);
  if (style && allRead && glyphs == style->glyphs && KeepsTextState(c) && c.color == style->color &&
      c.bold == style->bold) {
    // The whole object as the page drew it, moved.
    auto* text = static_cast<CPDF_TextObject*>(ClonePdfObject(style->object));
    if (x != c.pageX || y != c.pageY) {
      text->SetPosition(static_cast<float>(x - c.pageX + text->GetPosX()), static_cast<float>(y - c.pageY + text->GetPosY()));
      text->CalcPositionData(nullptr, nullptr, 1);
    }
    return text;
  }
  bool bold = c.bold && !WrapPdfFont(c.font, Doc())->IsBold();
  // The glyphs land where the layout put them: where that is not where the object's own advances
  // take them (the page's kerning and spacing, justified gaps), a kerning amount says the
  // difference, reckoned from where the glyphs before actually stand so that nothing adds up.
  bool keepState = KeepsTextState(c);
  double size, charSpace, wordSpace, along;
  if (keepState) {
    const CPDF_TextState& state = style->object->m_TextState;
    const FX_FLOAT* m = state.GetMatrix();
    size = state.GetFontSize();
    charSpace = state.GetCharSpace();
    wordSpace = state.GetWordSpace();
    along = static_cast<double>(m[0]) * m_frame.a + static_cast<double>(m[2]) * m_frame.b;
  } else {
    size = ShownSize(c) / FontEm(c.font);
    charSpace = c.charSpace;
    wordSpace = 0;
    along = c.hscale / 100.0;
  }
  std::vector<std::string> segments(1);
  std::vector<float> kerning;
  double pen = 0;  // where the object's advances have put the next glyph, in its text space
  const ParaChar* prev = nullptr;
  for (int i = from; i < to; ++i) {
    const ParaChar& d = m_chars[static_cast<size_t>(i)];
    if (!d.drawn || d.hidden) continue;
    if (prev && size != 0 && along != 0) {
      double w = prev->font->GetCharWidthF(prev->code) * size / 1000 + charSpace;
      if (TakesWordSpace(prev->font, prev->code)) w += wordSpace;
      pen += w;
      double target = (d.x - c.x) / along;
      double amount = (pen - target) * 1000 / size;
      if (std::fabs(amount) > 0.05) {
        kerning.push_back(static_cast<float>(amount));
        segments.emplace_back();
        pen -= static_cast<double>(kerning.back()) * size / 1000;
      }
    }
    char buf[8];
    int len = d.font->AppendChar(buf, d.code);
    segments.back().append(buf, static_cast<size_t>(len));
    prev = &d;
  }
  return NewTextObject(c, segments, kerning, x, y, bold);
}

void Paragraph::MoveClip(CPDF_PageObject* object, float dx, float dy, ClipCache& moved) {
  if ((dx == 0 && dy == 0) || object->m_ClipPath.IsNull()) return;
  // One moved copy of each clip for all that moved alike, so that the content sets it once.
  auto key = std::make_tuple(static_cast<const void*>(object->m_ClipPath.GetObject()), dx, dy);
  auto it = moved.find(key);
  if (it == moved.end()) {
    CPDF_ClipPath copy = object->m_ClipPath;
    copy.Transform(CFX_Matrix(1, 0, 0, 1, dx, dy));
    it = moved.emplace(key, copy).first;
  }
  object->m_ClipPath = it->second;
}

void Paragraph::MoveWithClip(CPDF_PageObject* object, float dx, float dy, ClipCache& moved) {
  object->Transform(CFX_Matrix(1, 0, 0, 1, dx, dy));
  // A shading's own move takes its clip along already.
  if (object->m_Type != PDFPAGE_SHADING) MoveClip(object, dx, dy, moved);
}

void Paragraph::PlaceShape(const AttachedShape& shape, const std::vector<int>& slots,
                           std::vector<CPDF_PageObject*>& made, std::vector<int>& madeSlots, ClipCache& clips) const {
  // Its characters in the paragraph's order, in parts that moved alike: a part ends where the
  // next of its characters moved otherwise or where a character not its own (typed text) comes
  // between. Spaces and hidden hyphens neither begin nor end a part.
  struct Part {
    const ParaChar *first, *last;
    double dx, dy;
  };
  std::vector<Part> parts;
  bool open = false;
  for (const ParaChar& c : m_chars) {
    if (c.source < shape.first || c.source > shape.last) {
      open = false;
      continue;
    }
    if (!c.drawn || c.hidden || IsSpaceChar(c.unicode) || c.unicode == '\n') continue;
    double x, y;
    PageOrigin(c, &x, &y);
    double dx = x - c.pageX, dy = y - c.pageY;
    if (open && std::fabs(dx - parts.back().dx) < 1e-3 && std::fabs(dy - parts.back().dy) < 1e-3) {
      parts.back().last = &c;
      continue;
    }
    parts.push_back({&c, &c, dx, dy});
    open = true;
  }
  for (const Part& part : parts) {
    // The stretch of the rule under the part: from its first character (or the rule's own start
    // when that is the rule's first) to its last one's end (or the rule's end).
    bool whole = part.first->source == shape.first && part.last->source == shape.last;
    double from = part.first->source == shape.first ? shape.start : part.first->sourceX;
    double to = part.last->source == shape.last ? shape.end
                                                : shape.ends[static_cast<size_t>(part.last->source - shape.first)];
    CPDF_PageObject* copy = ClonePdfObject(shape.object);
    if (!copy) continue;
    float dx = static_cast<float>(part.dx), dy = static_cast<float>(part.dy);
    CFX_Matrix move(1, 0, 0, 1, dx, dy);
    if (dx != 0 || dy != 0) copy->Transform(move);
    // A clip it was drawn under (one that leaves out a descender's ink) moves with it.
    MoveClip(copy, dx, dy, clips);
    if (!whole) {
      // Only its stretch shows: clipped to it, the rest of the rule (dashes, gaps) as it was.
      double margin = 1 + (shape.high - shape.low);
      CPDF_Path band;
      CFX_PathPoints* points = band.New();
      points->AppendRect(static_cast<float>(from), static_cast<float>(shape.low - margin), static_cast<float>(to),
                         static_cast<float>(shape.high + margin));
      CFX_Matrix toPage = m_sourceFrame;
      toPage.Concat(move);
      points->Transform(&toPage);
      copy->m_ClipPath.AppendPath(band, FXFILL_WINDING, FALSE);
    }
    made.push_back(copy);
    // Drawn where the rule was while its words stay on their line, else with the line they went to.
    const ParaChar& first = *part.first;
    madeSlots.push_back(first.line == first.sourceLine ? shape.slot
                                                       : slots[static_cast<size_t>(&first - m_chars.data())]);
  }
}

std::vector<int> Paragraph::PaintSlots() const {
  std::vector<int> slots(m_chars.size(), -1);
  auto own = [](const ParaChar& c) { return c.source >= 0 && c.style && c.line == c.sourceLine ? c.style->slot : -1; };
  for (size_t k = 0; k < m_lines.size(); ++k) {
    const ParaLine& line = m_lines[k];
    // The line's own characters that follow (words carried to a line go ahead of its own), else
    // those before.
    int next = -1, prev = -1;
    for (int i = line.end - 1; i >= line.first; --i) {
      int s = own(m_chars[static_cast<size_t>(i)]);
      if (s >= 0) next = s;
      slots[static_cast<size_t>(i)] = next;
    }
    int fallback = m_lineSlots.empty() ? -1 : m_lineSlots[std::min(k, m_lineSlots.size() - 1)];
    for (int i = line.first; i < line.end; ++i) {
      int s = own(m_chars[static_cast<size_t>(i)]);
      if (s >= 0) prev = s;
      int& slot = slots[static_cast<size_t>(i)];
      if (slot < 0) slot = prev >= 0 ? prev : fallback;
    }
  }
  return slots;
}

void Paragraph::PlaceObjects(std::vector<CPDF_PageObject*>&& made, std::vector<int>&& slots) {
  ObjectTable* table = GetPage()->Objects();
  int count = table->Count();
  // Where the paragraph's objects stand now, and the first and last place of each slot.
  std::unordered_map<const CPDF_PageObject*, size_t> mine;
  for (size_t k = 0; k < m_objects.size(); ++k) mine[m_objects[k]] = k;
  std::vector<int> where(m_objects.size(), -1);
  for (int i = 0; i < count; ++i) {
    auto it = mine.find(table->At(i));
    if (it != mine.end()) where[it->second] = i;
  }
  size_t slotCount = m_lineSlots.size();
  for (int s : m_slots) slotCount = std::max(slotCount, static_cast<size_t>(s + 1));
  for (int s : slots) slotCount = std::max(slotCount, static_cast<size_t>(s + 1));
  std::vector<int> first(slotCount, -1), last(slotCount, -1);
  int lowest = -1;
  for (size_t k = 0; k < m_objects.size(); ++k) {
    int i = where[k];
    if (i < 0) continue;
    if (lowest < 0 || i < lowest) lowest = i;
    int s = k < m_slots.size() ? m_slots[k] : -1;
    if (s < 0) continue;
    size_t u = static_cast<size_t>(s);
    if (first[u] < 0 || i < first[u]) first[u] = i;
    last[u] = std::max(last[u], i);
  }
  // The slots' places as read: the page's own objects are still there the first time.
  if (m_slotRank.empty()) {
    m_slotRank.assign(slotCount, -1);
    for (size_t k = 0; k < m_objects.size() && k < m_slots.size(); ++k)
      if (m_slots[k] >= 0) m_slotRank[static_cast<size_t>(m_slots[k])] = where[k];
  }
  m_slotRank.resize(slotCount, -1);
  int fallback = std::min(lowest < 0 ? m_emptyIndex : lowest, count);
  auto placeOf = [&](int s) {
    if (s < 0) return fallback;
    size_t u = static_cast<size_t>(s);
    if (first[u] >= 0) return first[u];
    // No object of its own left: after the slot drawn last before it as read that has some, else
    // before the first drawn after it.
    int rank = m_slotRank[u], before = -1, after = -1;
    if (rank < 0) return fallback;
    for (size_t t = 0; t < slotCount; ++t) {
      int r = m_slotRank[t];
      if (first[t] < 0 || r < 0) continue;
      if (r < rank && (before < 0 || r > m_slotRank[static_cast<size_t>(before)])) before = static_cast<int>(t);
      if (r > rank && (after < 0 || r < m_slotRank[static_cast<size_t>(after)])) after = static_cast<int>(t);
    }
    if (before >= 0) return last[static_cast<size_t>(before)] + 1;
    if (after >= 0) return first[static_cast<size_t>(after)];
    return fallback;
  };
  // Objects of the paragraph that nothing else comes between are one place: what goes there keeps
  // the order it was made in (the reading order, which outside readers join words by).
  std::vector<char> ownPlace(static_cast<size_t>(count) + 1, 0);
  for (int i : where)
    if (i >= 0) ownPlace[static_cast<size_t>(i)] = 1;
  std::vector<int> runStart(static_cast<size_t>(count) + 1);
  for (int i = 0; i <= count; ++i)
    runStart[static_cast<size_t>(i)] =
        i > 0 && ownPlace[static_cast<size_t>(i)] && ownPlace[static_cast<size_t>(i - 1)] ? runStart[static_cast<size_t>(i - 1)] : i;
  // Inserted from the end of the list backwards, so that the places taken stay right; objects for
  // one place keep the order they were made in.
  std::vector<std::pair<int, size_t>> order;
  for (size_t k = 0; k < made.size(); ++k) {
    int place = std::max(0, std::min(placeOf(k < slots.size() ? slots[k] : -1), count));
    order.push_back({runStart[static_cast<size_t>(place)], k});
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a > b; });
  for (const auto& o : order) table->InsertRaw(o.first, made[o.second]);
  for (CPDF_PageObject* o : m_objects) table->Drop(o);
  m_objects = std::move(made);
  m_slots = std::move(slots);
  m_slots.resize(m_objects.size(), -1);
  // Where objects go while the paragraph has none: where its first one stands, or stood.
  std::unordered_set<const CPDF_PageObject*> now(m_objects.begin(), m_objects.end());
  m_emptyIndex = fallback;
  for (int i = 0, n = table->Count(); i < n; ++i)
    if (now.count(table->At(i))) {
      m_emptyIndex = i;
      break;
    }
}

void Paragraph::Rebuild() {
  Page* page = GetPage();
  if (!page) return;
  Layout();
  PushBelow();
  std::vector<int> charSlots = PaintSlots();
  // How far the paragraph moved since it was read (moved, or pushed by another).
  float frameDx = m_frame.e - m_sourceFrame.e, frameDy = m_frame.f - m_sourceFrame.f;
  std::vector<CPDF_PageObject*> made;
  std::vector<int> madeSlots;
  ClipCache movedClips;
  for (const auto& shape : m_shapes) PlaceShape(*shape, charSlots, made, madeSlots, movedClips);
  auto sameRun = [](const ParaChar& a, const ParaChar& b) {
    return a.font == b.font && a.size == b.size && a.color == b.color && a.bold == b.bold && a.italic == b.italic &&
           a.script == b.script && a.charSpace == b.charSpace && a.hscale == b.hscale && a.style == b.style;
  };
  // Characters read from the page stay together while they moved alike.
  auto moved = [](const ParaChar& a) { return std::make_pair(a.x - a.sourceX, a.y - a.sourceY); };
  auto together = [&](const ParaChar& a, const ParaChar& b) {
    if ((a.source >= 0) != (b.source >= 0)) return false;
    if (a.source < 0) return true;
    auto ma = moved(a), mb = moved(b);
    return std::fabs(ma.first - mb.first) < 1e-6 && std::fabs(ma.second - mb.second) < 1e-6;
  };
  for (const ParaLine& line : m_lines) {
    int i = line.first;
    while (i < line.end) {
      const ParaChar& c = m_chars[static_cast<size_t>(i)];
      if (!c.drawn || c.hidden || !c.font || c.unicode == '\n' || (m_alignment == 3 && IsSpaceChar(c.unicode))) {
        ++i;
        continue;
      }
      int j = i + 1, last = i;
      while (j < line.end) {
        const ParaChar& d = m_chars[static_cast<size_t>(j)];
        if (d.unicode == '\n' || (m_alignment == 3 && IsSpaceChar(d.unicode))) break;
        if (d.drawn && !d.hidden) {
          if (!d.font || !sameRun(c, d) || !together(c, d)) break;
          last = j;
        } else if (d.source < 0 || c.source < 0) {
          break;  // a gap the object itself does not leave
        }
        ++j;
      }
      CPDF_PageObject* piece = PieceObject(i, last + 1);
      // A clip the page drew the words under moves with them, so they show as they did; typed text
      // takes the clip of the words it joined as far as the paragraph itself moved.
      if (c.source >= 0) {
        double x, y;
        PageOrigin(c, &x, &y);
        MoveClip(piece, static_cast<float>(x - c.pageX), static_cast<float>(y - c.pageY), movedClips);
      } else {
        MoveClip(piece, frameDx, frameDy, movedClips);
      }
      made.push_back(piece);
      madeSlots.push_back(charSlots[static_cast<size_t>(i)]);
      i = last + 1;
    }
    // Underline and strike-out: stripes under and through each run of marked characters.
    for (int kind = 0; kind < 2; ++kind) {
      int k = line.first;
      while (k < line.end) {
        const ParaChar& c = m_chars[static_cast<size_t>(k)];
        bool on = kind == 0 ? c.underline : c.strike;
        if (!on || c.unicode == '\n') {
          ++k;
          continue;
        }
        float x0 = static_cast<float>(c.x), x1 = x0, size = 0;
        uint32_t color = c.color;
        int slot = charSlots[static_cast<size_t>(k)];
        while (k < line.end) {
          const ParaChar& d = m_chars[static_cast<size_t>(k)];
          if (!(kind == 0 ? d.underline : d.strike) || d.unicode == '\n') break;
          x1 = static_cast<float>(d.x + d.width);
          size = std::max(size, d.size);
          ++k;
        }
        float y = static_cast<float>(line.baseline + (kind == 0 ? kUnderline : kStrike) * size);
        auto* path = new CPDF_PathObject;
        if (m_template) path->CopyStates(*m_template); else path->DefaultStates();
        path->m_TextState.SetNull();
        path->m_Path.New()->AppendRect(x0, y, x1, y + kStripe * size);
        path->m_Matrix = m_frame;
        path->m_FillType = FXFILL_WINDING;
        path->m_bStroke = FALSE;
        float rgb[3] = {((color >> 16) & 255) / 255.f, ((color >> 8) & 255) / 255.f, (color & 255) / 255.f};
        path->m_ColorState.SetFillColor(CPDF_ColorSpace::GetStockCS(PDFCS_DEVICERGB), rgb, 3);
        path->CalcBoundingBox();
        MoveClip(path, frameDx, frameDy, movedClips);
        made.push_back(path);
        madeSlots.push_back(slot);
      }
    }
  }
  PlaceObjects(std::move(made), std::move(madeSlots));
  m_pristine = false;
  page->MarkContentChanged();
}

// --- geometry and caret ----------------------------------------------------------------------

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

bool Paragraph::Vertical() const {
  for (const ParaChar& c : m_chars)
    if (c.font && c.font->GetFontType() == PDFFONT_CIDFONT && static_cast<CPDF_CIDFont*>(c.font)->IsVertWriting())
      return true;
  return false;
}

int Paragraph::IsTextFixed() {
  CoreGuard guard;
  return Vertical() ? 1 : 0;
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
    // A position at a line's end belongs to it unless the line ends in a break.
    bool endsInBreak = l.end > l.first && m_chars[static_cast<size_t>(l.end - 1)].unicode == '\n';
    if (pos >= l.first && (pos < l.end || (pos == l.end && !endsInBreak))) return static_cast<int>(k);
  }
  return m_lines.empty() ? 0 : static_cast<int>(m_lines.size()) - 1;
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
  int last = l.end;
  if (l.end > l.first && m_chars[static_cast<size_t>(l.end - 1)].unicode == '\n') last = l.end - 1;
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
  int last = l.end;
  if (l.end > l.first && m_chars[static_cast<size_t>(l.end - 1)].unicode == '\n') last = l.end - 1;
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

// --- attributes ------------------------------------------------------------------------------

IQndCore_Font* Paragraph::GetFontAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? WrapPdfFont(c->font, Doc()) : nullptr;
}
float Paragraph::GetFontSizeAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? c->size : m_emptySize;
}
uint32_t Paragraph::GetTextColorAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? c->color : 0xFF000000;
}
int Paragraph::IsItalicAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c && (c->italic || (c->font && WrapPdfFont(c->font, Doc())->IsItalic())) ? 1 : 0;
}
int Paragraph::IsBoldAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c && (c->bold || (c->font && WrapPdfFont(c->font, Doc())->IsBold())) ? 1 : 0;
}
int Paragraph::IsUnderlineAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c && c->underline ? 1 : 0;
}
int Paragraph::IsStrikeoutAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c && c->strike ? 1 : 0;
}
int Paragraph::IsSuperscriptAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c && c->script == 1 ? 1 : 0;
}
int Paragraph::IsSubscriptAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c && c->script == 2 ? 1 : 0;
}
float Paragraph::GetCharSpacingAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? c->charSpace : 0;
}
float Paragraph::GetCharValueAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? c->hscale : 100;
}
float Paragraph::GetLineSpacing() { return m_lineSpacing; }
int Paragraph::GetCharCharset(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? CharsetOfChar(c->unicode) : 0;
}

// --- edits -----------------------------------------------------------------------------------

void Paragraph::Begin(IQndCore_ParaUndoItem* item) {
  if (item) static_cast<ParaUndoItem*>(item)->Start(m_analyser, this);
}

void Paragraph::Commit(IQndCore_ParaUndoItem* item) {
  if (item) static_cast<ParaUndoItem*>(item)->Finish();
}

void Paragraph::UpdateSelection(int* start, int* end) {
  if (start && *start >= 0) *start = Clamp(*start);
  if (end && *end >= 0) *end = Clamp(*end);
}

int Paragraph::InsertText(int pos, IQndCore_Font* font, float size, uint32_t color, const wchar_t* text, int style,
                          int decoration, int script, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  if (Vertical() || !m_analyser->Fresh() || !text || !*text || !font) return 0;
  pos = Clamp(pos);
  CPDF_Font* pdfFont = static_cast<Font*>(font)->GetPdfFont();
  std::vector<uint32_t> points;
  std::wstring wide(text);
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(wide[i]);
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(wide[++i]) - 0xDC00);
    }
    points.push_back(c);
  }
  if (m_chars.size() + points.size() > kMaxChars) return 0;
  // Every character must be encodable, or nothing is inserted.
  std::vector<ParaChar> added;
  const ParaChar* neighbour = AttrChar(pos);
  for (uint32_t u : points) {
    ParaChar c;
    if (neighbour) c = *neighbour;
    c.soft = c.hidden = false;
    c.unicode = u;
    c.font = pdfFont;
    c.drawn = true;
    c.placed = false;
    c.source = -1;
    c.lift = 0;
    if (u == '\n' || u == '\r') {
      c.unicode = '\n';
      c.drawn = false;
    } else if (!EncodeChar(pdfFont, u, &c.code)) {
      if (!IsSpaceChar(u)) return 0;
      c.drawn = false;  // a space the font cannot show still separates words
    }
    c.size = size > 0 ? size : (neighbour ? neighbour->size : m_emptySize);
    c.color = color;
    c.bold = (style & 1) != 0;
    c.italic = (style & 2) != 0;
    c.underline = (decoration & 1) != 0;
    c.strike = (decoration & 2) != 0;
    c.script = script == 1 || script == 2 ? script : 0;
    added.push_back(c);
  }
  for (const ParaChar& c : added)
    if (c.drawn) WriteAddedCodeWidth(c.font, c.code);
  Begin(item);
  m_chars.insert(m_chars.begin() + pos, added.begin(), added.end());
  m_caret = pos + static_cast<int>(added.size());
  Rebuild();
  Commit(item);
  return 1;
}

int Paragraph::InsertLineBreak(int pos, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  if (Vertical() || !m_analyser->Fresh() || m_chars.size() >= kMaxChars) return 0;
  pos = Clamp(pos);
  ParaChar c;
  if (const ParaChar* neighbour = AttrChar(pos)) c = *neighbour;
  c.soft = c.hidden = false;
  c.unicode = '\n';
  c.drawn = false;
  c.placed = false;
  c.source = -1;
  c.lift = 0;
  Begin(item);
  m_chars.insert(m_chars.begin() + pos, c);
  m_caret = pos + 1;
  Rebuild();
  Commit(item);
  return 1;
}

int Paragraph::DeleteRange(int from, int to, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  if (Vertical() || !m_analyser->Fresh()) return 0;
  from = Clamp(from);
  to = Clamp(to);
  if (from > to) std::swap(from, to);
  m_caret = from;
  if (from == to) return 0;
  Begin(item);
  m_chars.erase(m_chars.begin() + from, m_chars.begin() + to);
  Rebuild();
  Commit(item);
  return to - from;
}

int Paragraph::DeleteBackward(int pos, IQndCore_ParaUndoItem* item) {
  pos = Clamp(pos);
  if (pos == 0) {
    m_caret = 0;
    return 0;
  }
  return DeleteRange(pos - 1, pos, item);
}

template <class Fn>
int Paragraph::ChangeRange(int from, int to, IQndCore_ParaUndoItem* item, Fn fn) {
  CoreGuard guard;
  if (Vertical() || !m_analyser->Fresh()) return 0;
  from = Clamp(from);
  to = Clamp(to);
  if (from > to) std::swap(from, to);
  if (from == to) return 0;
  Begin(item);
  bool changed = false;
  for (int i = from; i < to; ++i) changed = fn(m_chars[static_cast<size_t>(i)]) || changed;
  if (changed) Rebuild();
  Commit(item);
  return changed ? 1 : 0;
}

int Paragraph::SetFont(int from, int to, IQndCore_Font* font, IQndCore_ParaUndoItem* item) {
  if (!font) return 0;
  CPDF_Font* pdfFont = static_cast<Font*>(font)->GetPdfFont();
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    FX_DWORD code;
    if (c.font == pdfFont || c.unicode == '\n' || !EncodeChar(pdfFont, c.unicode, &code)) return false;
    WriteAddedCodeWidth(pdfFont, code);
    c.font = pdfFont;
    c.code = code;
    c.drawn = true;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetFontSize(int from, int to, float size, IQndCore_ParaUndoItem* item) {
  if (!(size >= 1 && size <= 1000)) return 0;
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.size == size) return false;
    c.size = size;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetTextColor(int from, int to, uint32_t color, IQndCore_ParaUndoItem* item) {
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.color == color) return false;
    c.color = color;
    return true;
  });
}

int Paragraph::SetBold(int from, int to, int on, IQndCore_ParaUndoItem* item) {
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.bold == (on != 0)) return false;
    c.bold = on != 0;
    return true;
  });
}

int Paragraph::SetItalic(int from, int to, int on, IQndCore_ParaUndoItem* item) {
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.italic == (on != 0)) return false;
    c.italic = on != 0;
    return true;
  });
}

int Paragraph::SetUnderline(int from, int to, int on, IQndCore_ParaUndoItem* item) {
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.underline == (on != 0)) return false;
    c.underline = on != 0;
    return true;
  });
}

int Paragraph::SetStrikeout(int from, int to, int on, IQndCore_ParaUndoItem* item) {
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.strike == (on != 0)) return false;
    c.strike = on != 0;
    return true;
  });
}

int Paragraph::SetScript(int from, int to, int script, IQndCore_ParaUndoItem* item) {
  int s = script == 1 || script == 2 ? script : 0;
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.script == s) return false;
    c.script = s;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetCharSpacing(int from, int to, float spacing, IQndCore_ParaUndoItem* item) {
  if (!std::isfinite(spacing) || std::fabs(spacing) > 1000) return 0;
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.charSpace == spacing) return false;
    c.charSpace = spacing;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetCharValue(int from, int to, float value, IQndCore_ParaUndoItem* item) {
  if (!(value >= 1 && value <= 1000)) return 0;
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.hscale == value) return false;
    c.hscale = value;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetLineSpacing(int, int, float spacing, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  if (Vertical() || !m_analyser->Fresh() || !(spacing > 0 && spacing < 10000) || spacing == m_lineSpacing) return 0;
  Begin(item);
  m_lineSpacing = spacing;
  m_keepPlaces = false;
  Rebuild();
  Commit(item);
  return 1;
}

int Paragraph::SetAlignment(int, int, int alignment, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  if (Vertical() || !m_analyser->Fresh() || alignment < 0 || alignment > 3) return 0;
  Begin(item);
  m_alignment = alignment;
  m_keepPlaces = false;
  Rebuild();
  Commit(item);
  return 1;
}

int Paragraph::Move(float dx, float dy, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  if (!m_analyser->Fresh() || !std::isfinite(dx) || !std::isfinite(dy)) return 0;
  Begin(item);
  m_frame.Concat(CFX_Matrix(1, 0, 0, 1, dx, dy));
  // The objects move as they are: a paragraph nobody edited keeps its own text objects.
  ClipCache clips;
  for (CPDF_PageObject* o : m_objects) MoveWithClip(o, dx, dy, clips);
  if (Page* page = GetPage()) page->MarkContentChanged();
  Commit(item);
  return 1;
}

// --- undo ------------------------------------------------------------------------------------

void Paragraph::Snapshot(ParaSnapshot& out) {
  out.chars = m_chars;
  out.pristine = m_pristine;
  out.keepPlaces = m_keepPlaces;
  out.autoWidth = m_autoWidth;
  out.width = m_width;
  out.minWidth = m_minWidth;
  out.lineSpacing = m_lineSpacing;
  out.emptySize = m_emptySize;
  out.firstIndent = m_firstIndent;
  out.indent = m_indent;
  out.alignment = m_alignment;
  out.emptyIndex = GetFirstObjectIndex() >= 0 ? GetFirstObjectIndex() : m_emptyIndex;
  out.frame = m_frame;
  out.listIndex = m_analyser->IndexOf(this);
  out.pushed = m_pushed;
  Page* page = GetPage();
  std::vector<std::tuple<int, CPDF_PageObject*, int>> kept;
  for (size_t k = 0; k < m_objects.size(); ++k) {
    int index = page ? page->Objects()->IndexOf(m_objects[k]) : -1;
    if (index >= 0) kept.emplace_back(index, ClonePdfObject(m_objects[k]), k < m_slots.size() ? m_slots[k] : -1);
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  for (const auto& k : kept) {
    out.objects.push_back({std::get<0>(k), std::get<1>(k)});
    out.slots.push_back(std::get<2>(k));
  }
}

void Paragraph::Restore(const ParaSnapshot& from) {
  Page* page = GetPage();
  if (!page) return;
  ObjectTable* table = page->Objects();
  for (CPDF_PageObject* o : m_objects) table->Drop(o);
  m_objects.clear();
  m_slots.clear();
  for (size_t k = 0; k < from.objects.size(); ++k) {
    CPDF_PageObject* copy = ClonePdfObject(from.objects[k].second);
    if (copy && table->InsertRaw(from.objects[k].first, copy)) {
      m_objects.push_back(copy);
      m_slots.push_back(k < from.slots.size() ? from.slots[k] : -1);
    }
  }
  m_chars = from.chars;
  m_pristine = from.pristine;
  m_keepPlaces = from.keepPlaces;
  m_autoWidth = from.autoWidth;
  m_width = from.width;
  m_minWidth = from.minWidth;
  m_lineSpacing = from.lineSpacing;
  m_emptySize = from.emptySize;
  m_firstIndent = from.firstIndent;
  m_indent = from.indent;
  m_alignment = from.alignment;
  m_emptyIndex = from.emptyIndex;
  m_frame = from.frame;
  ApplyPush(m_pushed, -1);
  m_pushed = from.pushed;
  ApplyPush(m_pushed, 1);
  m_caret = Clamp(m_caret);
  if (m_pristine)
    LinesFromPositions();
  else
    Layout();
  for (const ParaChar& c : m_chars)
    if (c.drawn) NoteCharUsed(c.font, c.code, c.unicode);
  m_analyser->Place(this, from.listIndex);
  page->MarkContentChanged();
}

}  // namespace qndcore

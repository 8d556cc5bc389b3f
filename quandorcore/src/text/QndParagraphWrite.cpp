// A paragraph written back onto the page: new text objects and rules in place of its old ones, each
// where the old ones stood in the drawing order and under the clips the page drew them under, and
// what lies below it pushed down when it grew.
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "document/QndPageImpl.h"
#include "edit/QndFontImpl.h"
#include "edit/QndPageObjects.h"
#include "text/QndParagraphMetrics.h"
#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fpdf_edit/cpdf_objectcompare.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

void Paragraph::Shift(float dx, float dy) {
  ReadWordAnnots();
  m_frame.Concat(CFX_Matrix(1, 0, 0, 1, dx, dy));
  ClipCache clips;
  for (CPDF_PageObject* o : m_objects) MoveWithClip(o, dx, dy, clips);
  PlaceWordAnnots();
}

void Paragraph::ApplyPush(const ParaPush& push, double sign) {
  if (push.by == 0) return;
  // Down in the paragraph's space, on the page.
  float dx = static_cast<float>(-m_frame.c * push.by * sign), dy = static_cast<float>(-m_frame.d * push.by * sign);
  // The annotations that have a pop-up, where they are: a pop-up goes with the one it belongs to
  // where the push moves that (with its words or as it is).
  Page* page = GetPage();
  CPDF_Document* doc = page ? page->GetDocument() : nullptr;
  CPDF_Dictionary* pageDict = page ? page->GetPageDict() : nullptr;
  CPDF_Array* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  std::vector<std::pair<CPDF_Dictionary*, CFX_FloatRect>> parents;
  for (int i = 0; annots && i < annots->GetCount(); ++i) {
    CPDF_Object* entry = annots->GetElementValue(i);
    CPDF_Dictionary* annot = entry ? entry->AsDictionary() : nullptr;
    if (annot && annot->GetDict("Popup")) parents.emplace_back(annot, annot->GetRect("Rect"));
  }
  for (Paragraph* p : push.paragraphs) p->Shift(dx, dy);
  ClipCache clips;
  for (CPDF_PageObject* o : push.objects) MoveWithClip(o, dx, dy, clips);
  for (FX_DWORD num : push.annots) {
    CPDF_Object* object = doc ? doc->GetIndirectObject(num) : nullptr;
    if (CPDF_Dictionary* annot = object ? object->AsDictionary() : nullptr) MoveAnnot(annot, dx, dy);
  }
  std::unordered_set<CPDF_Dictionary*> popups;
  for (auto& parent : parents) {
    CFX_FloatRect was = parent.second, now = parent.first->GetRect("Rect");
    was.Normalize();
    now.Normalize();
    CPDF_Dictionary* popup = parent.first->GetDict("Popup");
    if (std::fabs(now.left - was.left - dx) < 0.01f && std::fabs(now.right - was.right - dx) < 0.01f &&
        std::fabs(now.bottom - was.bottom - dy) < 0.01f && std::fabs(now.top - was.top - dy) < 0.01f &&
        (std::fabs(dx) >= 0.01f || std::fabs(dy) >= 0.01f) && popups.insert(popup).second)
      MoveAnnot(popup, dx, dy);
  }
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
    FX_DWORD annot;
    double x0, x1, y0, y1;
  };
  std::vector<Item> items;
  auto add = [&](Paragraph* p, CPDF_PageObject* o, FX_DWORD annot, const float* q) {
    Item it{p, o, annot, 1e30, -1e30, 1e30, -1e30};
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
    add(p, nullptr, 0, q);
  }
  ObjectTable* table = page->Objects();
  for (int i = 0; i < table->Count(); ++i) {
    CPDF_PageObject* o = table->At(i);
    if (!o || owned.count(o)) continue;
    float q[8] = {o->m_Left, o->m_Bottom, o->m_Right, o->m_Bottom, o->m_Right, o->m_Top, o->m_Left, o->m_Top};
    add(nullptr, o, 0, q);
  }
  // The annotations no paragraph moves with its words (form fields, shapes and notes away from
  // words, links over pictures), by their boxes: they lie among the page's objects, which what is
  // pushed takes along (a check box on a pushed row of options). A pop-up goes with the annotation
  // it belongs to.
  m_analyser->ReadWordAnnots();
  const size_t firstAnnot = items.size();
  CPDF_Dictionary* pageDict = page->GetPageDict();
  CPDF_Array* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  for (int i = 0; annots && i < annots->GetCount(); ++i) {
    CPDF_Object* entry = annots->GetElement(i);
    FX_DWORD num = entry && entry->IsReference() ? entry->AsReference()->GetRefObjNum() : 0;
    CPDF_Object* target = num ? entry->GetDirect() : nullptr;
    CPDF_Dictionary* annot = target ? target->AsDictionary() : nullptr;
    if (!annot || m_analyser->HoldsAnnot(num) || annot->GetString("Subtype") == "Popup") continue;
    CFX_FloatRect r = annot->GetRect("Rect");
    r.Normalize();
    if (!std::isfinite(r.left) || !std::isfinite(r.right) || !std::isfinite(r.bottom) || !std::isfinite(r.top) ||
        (r.right - r.left <= 0 && r.top - r.bottom <= 0))
      continue;
    float q[8] = {r.left, r.bottom, r.right, r.bottom, r.right, r.top, r.left, r.top};
    add(nullptr, nullptr, num, q);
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
  auto column = [&](double x) { return std::max(0, std::min(cells - 1, FX_Truncate((x - gx0) / cw))); };
  auto row = [&](double y) { return std::max(0, std::min(cells - 1, FX_Truncate((y - gy0) / ch))); };
  std::vector<std::vector<size_t>> grid(static_cast<size_t>(cells) * static_cast<size_t>(cells));
  for (size_t i = 0; i < count; ++i) {
    if (holder[i]) continue;
    for (int r = row(items[i].y0); r <= row(items[i].y1); ++r)
      for (int c = column(items[i].x0); c <= column(items[i].x1); ++c)
        grid[static_cast<size_t>(r) * cells + static_cast<size_t>(c)].push_back(i);
  }
  // An annotation below the paragraph's end goes with what stands nearest beside it along its row
  // (a form's button after a row of options), as readers see the two together: its leader.
  std::vector<std::vector<size_t>> followers(count);
  for (size_t i = firstAnnot; i < count; ++i) {
    const Item& a = items[i];
    if (holder[i] || a.y1 > oldBottom + touch) continue;
    size_t leader = count;
    double nearest = 1e30;
    for (int r = row(a.y0); r <= row(a.y1); ++r)
      for (int c = 0; c < cells; ++c)
        for (size_t j : grid[static_cast<size_t>(r) * cells + static_cast<size_t>(c)]) {
          const Item& it = items[j];
          double across = std::min(it.y1, a.y1) - std::max(it.y0, a.y0);
          if (j == i || across <= 0 || across < 0.5 * std::min(it.y1 - it.y0, a.y1 - a.y0)) continue;
          double gap = std::max({0.0, it.x0 - a.x1, a.x0 - it.x1});
          if (gap < nearest) {
            nearest = gap;
            leader = j;
          }
        }
    if (leader < count) followers[leader].push_back(i);
  }
  std::vector<size_t> moved;
  auto take = [&](size_t i) {
    taken[i] = 1;
    moved.push_back(i);
  };
  for (size_t i = 0; i < count; ++i) {
    const Item& it = items[i];
    if (!holder[i] && it.y1 <= oldBottom + touch && it.y1 > newBottom && it.x1 > left && it.x0 < right) take(i);
  }
  for (size_t k = 0; k < moved.size(); ++k) {
    for (size_t f : followers[moved[k]])
      if (!taken[f]) take(f);
    const Item m = items[moved[k]];
    for (int r = row(m.y0 - by); r <= row(m.y1); ++r)
      for (int c = column(m.x0); c <= column(m.x1); ++c)
        for (size_t i : grid[static_cast<size_t>(r) * cells + static_cast<size_t>(c)]) {
          const Item& it = items[i];
          // An annotation reaching above the paragraph's end lies beside what is pushed, not in it:
          // it stays, and holds nothing back.
          if (taken[i] || (i >= firstAnnot && it.y1 > oldBottom + touch)) continue;
          if (!(it.x1 > m.x0 && it.x0 < m.x1)) continue;
          bool hit = it.y1 <= m.y0 + touch && it.y1 > m.y0 - by;
          bool together = std::min(it.y1, m.y1) - std::max(it.y0, m.y0) > 0.01 &&
                          std::min(it.x1, m.x1) - std::max(it.x0, m.x0) > 0.01;
          if (!hit && !together) continue;
          take(i);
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
    else if (items[i].object) m_pushed.objects.push_back(items[i].object);
    else m_pushed.annots.push_back(items[i].annot);
  }
  m_pushed.by = by;
  ApplyPush(m_pushed, 1);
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

namespace {

// A slot's place in the drawing order as read, -1 where not known.
int RankOf(const std::vector<int>& ranks, int slot) {
  return slot >= 0 && static_cast<size_t>(slot) < ranks.size() ? ranks[static_cast<size_t>(slot)] : -1;
}

}  // namespace

void Paragraph::MoveClip(CPDF_PageObject* object, float dx, float dy, ClipCache& moved) {
  if ((dx == 0 && dy == 0) || object->m_ClipPath.IsNull()) return;
  // A clip that leaves all of the object in view where it was and where it went (a page's or a
  // column's frame) stays the one the page sets for what is around it.
  CFX_FloatRect now = object->GetRect(), was = now;
  was.left -= dx;
  was.right -= dx;
  was.bottom -= dy;
  was.top -= dy;
  if (PDF_ClipHoldsBox(object->m_ClipPath, now) && PDF_ClipHoldsBox(object->m_ClipPath, was)) return;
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

std::vector<int> Paragraph::PlacesOnPage() const {
  std::vector<int> where(m_objects.size(), -1);
  ObjectTable* table = GetPage() ? GetPage()->Objects() : nullptr;
  if (!table) return where;
  std::unordered_map<const CPDF_PageObject*, size_t> mine;
  for (size_t k = 0; k < m_objects.size(); ++k) mine[m_objects[k]] = k;
  for (int i = 0, n = table->Count(); i < n; ++i) {
    auto it = mine.find(table->At(i));
    if (it != mine.end()) where[it->second] = i;
  }
  return where;
}

std::vector<int> Paragraph::SlotRanks() const {
  // Not placed yet, the slots are the objects as read, still on the page.
  return m_slotRank.empty() ? PlacesOnPage() : m_slotRank;
}

void Paragraph::PlaceShape(const AttachedShape& shape, const AttachedShape* prev, const AttachedShape* next,
                           const std::vector<int>& slots, const std::vector<int>& ranks,
                           std::vector<CPDF_PageObject*>& made, std::vector<int>& madeSlots, ClipCache& clips) const {
  // Its characters in the paragraph's order, in parts: a part ends where the next of its characters
  // went on to another line or where a character not its own (typed text) comes between. Spaces and
  // hidden hyphens neither begin nor end a part. A part runs on over its characters however they
  // moved along their line (a justified line laid anew), as long as each still follows the one
  // before: a rule, a frame or a mark under words set further apart stays one piece, stretched with
  // them. Characters that moved alike stay together whatever their order.
  struct Part {
    const ParaChar *first, *last;
    double dx, dy;
  };
  std::vector<Part> parts;
  std::vector<const ParaChar*> own(static_cast<size_t>(shape.last - shape.first + 1), nullptr);  // by source
  bool open = false;
  for (const ParaChar& c : m_chars) {
    if (c.source < shape.first || c.source > shape.last) {
      open = false;
      continue;
    }
    own[static_cast<size_t>(c.source - shape.first)] = &c;
    if (!c.drawn || c.hidden || IsSpaceChar(c.unicode) || c.unicode == '\n') continue;
    double x, y;
    PageOrigin(c, &x, &y);
    double dx = x - c.pageX, dy = y - c.pageY;
    if (open) {
      Part& part = parts.back();
      bool alike = std::fabs(dx - part.dx) < 1e-3 && std::fabs(dy - part.dy) < 1e-3;
      bool follows = c.line == part.last->line && c.sourceX >= part.last->sourceX && c.x >= part.last->x;
      if (alike || follows) {
        part.last = &c;
        continue;
      }
    }
    parts.push_back({&c, &c, dx, dy});
    open = true;
  }
  // Where the mark's part before ends on the line this one begins on, nothing but blanks between
  // them, they run on as one: the end of the one before shows no end, and this one reaches back
  // to where its last character now ends.
  auto at = [&](int source) -> const ParaChar* {
    for (const ParaChar& c : m_chars)
      if (c.source == source) return c.drawn && !c.hidden ? &c : nullptr;
    return nullptr;
  };
  auto joined = [&](const AttachedShape* before, const AttachedShape& after, double* end) {
    const ParaChar *x = before ? at(before->last) : nullptr, *y = x ? at(after.first) : nullptr;
    if (!y || x > y || x->line != y->line) return false;
    for (const ParaChar* c = x + 1; c < y; ++c)
      if (c->drawn && !c->hidden && !IsSpaceChar(c->unicode)) return false;
    if (end) *end = x->x + (before->ends.back() - x->sourceX);
    return true;
  };
  double joinedAt = 0;
  bool joinsPrev = shape.mark && joined(prev, shape, &joinedAt),
       joinsNext = shape.mark && next && joined(&shape, *next, nullptr);
  for (const Part& part : parts) {
    const ParaChar &head = *part.first, &tail = *part.last;
    bool first = head.source == shape.first && !joinsPrev, last = tail.source == shape.last && !joinsNext;
    // The stretch of the rule under the part: from its first character (or the rule's own start
    // when that is the rule's first) to its last one's end (or the rule's end).
    bool whole = first && last;
    double from = first ? shape.start : head.sourceX;
    double to = last ? shape.end : shape.ends[static_cast<size_t>(tail.source - shape.first)];
    if (shape.mark) {
      // Where a mark parts, each part reaches past its words as far as the mark did past its own
      // (no further than halfway to the next of them as read), unless it runs on into a part.
      auto glyph = [&](int source) {
        const ParaChar* c = own[static_cast<size_t>(source - shape.first)];
        return c && c->drawn && !IsSpaceChar(c->unicode) && c->unicode != '\n' ? c : nullptr;
      };
      auto end = [&](int source) { return shape.ends[static_cast<size_t>(source - shape.first)]; };
      if (!first && !(joinsPrev && head.source == shape.first)) {
        double pad = own.front() ? own.front()->sourceX - shape.start : 0;
        for (int k = head.source - 1; k >= shape.first; --k)
          if (glyph(k)) {
            pad = std::min(pad, (head.sourceX - end(k)) / 2);
            break;
          }
        from -= std::max(0.0, pad);
      }
      if (!last && !(joinsNext && tail.source == shape.last)) {
        double pad = shape.end - shape.ends.back();
        for (int k = tail.source + 1; k <= shape.last; ++k)
          if (const ParaChar* c = glyph(k)) {
            pad = std::min(pad, (c->sourceX - end(tail.source)) / 2);
            break;
          }
        to += std::max(0.0, pad);
      }
    }
    CPDF_PageObject* copy = ClonePdfObject(shape.object);
    if (!copy) continue;
    float dx = static_cast<float>(part.dx), dy = static_cast<float>(part.dy);
    CFX_Matrix move(1, 0, 0, 1, dx, dy);
    // The part stretches along the line from its first character (or from the end of the mark's
    // part it runs on from) to its last one's end, as far as they were set apart.
    double begin = joinsPrev && head.source == shape.first ? joinedAt : head.x, stretch = 1;
    double sourceEnd = shape.ends[static_cast<size_t>(tail.source - shape.first)];
    if (sourceEnd - head.sourceX > 1e-3)
      stretch = (tail.x + (sourceEnd - tail.sourceX) - begin) / (sourceEnd - head.sourceX);
    if (!(stretch > 0.25 && stretch < 4)) {
      stretch = 1;
      begin = head.x;
    }
    if (std::fabs(stretch - 1) > 1e-6 || std::fabs(begin - head.x) > 1e-6) {
      double ux = m_frame.a, uy = m_frame.b, s = stretch - 1, lead = begin - head.x;
      double a = 1 + s * ux * ux, bc = s * ux * uy, d = 1 + s * uy * uy;
      double ox = head.pageX, oy = head.pageY, nx = ox + part.dx + lead * ux, ny = oy + part.dy + lead * uy;
      move = CFX_Matrix(static_cast<float>(a), static_cast<float>(bc), static_cast<float>(bc), static_cast<float>(d),
                        static_cast<float>(nx - (a * ox + bc * oy)), static_cast<float>(ny - (bc * ox + d * oy)));
      copy->Transform(move);
      if (!copy->m_ClipPath.IsNull()) copy->m_ClipPath.Transform(move);
    } else {
      if (dx != 0 || dy != 0) copy->Transform(move);
      // A clip it was drawn under (one that leaves out a descender's ink) moves with it.
      MoveClip(copy, dx, dy, clips);
    }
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
    // Drawn where the rule was while its words stay on their line, else with the line they went to;
    // one drawn over that line's words as read (after them) stays where it was, over them still.
    int target = slots[static_cast<size_t>(&head - m_chars.data())];
    int own = RankOf(ranks, shape.slot), there = RankOf(ranks, target);
    bool over = own >= 0 && there >= 0 && own > there;
    madeSlots.push_back(head.line == head.sourceLine || over ? shape.slot : target);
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
  std::vector<int> where = PlacesOnPage();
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
  // The parts of one mark, one after another, each with the ones beside it.
  auto partOfSame = [&](size_t k, size_t other) {
    return other < m_shapes.size() && m_shapes[k]->mark && m_shapes[other]->mark &&
                   m_shapes[other]->slot == m_shapes[k]->slot
               ? m_shapes[other].get()
               : nullptr;
  };
  std::vector<int> ranks = m_shapes.empty() ? std::vector<int>() : SlotRanks();
  // A mark drawn after all the text it lies over (a highlight a viewer flattened into the page) is
  // made after the text, so that where they share a place it is still drawn over it; the others
  // before, under it.
  std::vector<char> over(m_shapes.size(), 0);
  for (size_t k = 0; k < m_shapes.size(); ++k) {
    const AttachedShape& shape = *m_shapes[k];
    int own = RankOf(ranks, shape.slot);
    bool after = own >= 0;
    for (const ParaChar& c : m_chars) {
      if (!after) break;
      if (c.source < shape.first || c.source > shape.last || !c.style) continue;
      int r = RankOf(ranks, c.style->slot);
      after = r >= 0 && r < own;
    }
    over[k] = after;
  }
  auto placeShapes = [&](bool drawnOver) {
    for (size_t k = 0; k < m_shapes.size(); ++k)
      if (static_cast<bool>(over[k]) == drawnOver)
        PlaceShape(*m_shapes[k], k > 0 ? partOfSame(k, k - 1) : nullptr, partOfSame(k, k + 1), charSlots, ranks, made,
                   madeSlots, movedClips);
  };
  placeShapes(false);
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
    // Underline and strike-out: stripes under and through each run of marked characters, but for
    // the spaces that end the line (they show no more than its break does).
    int visible = line.end;
    while (visible > line.first && (IsSpaceChar(m_chars[static_cast<size_t>(visible) - 1].unicode) ||
                                    m_chars[static_cast<size_t>(visible) - 1].unicode == '\n'))
      --visible;
    for (int kind = 0; kind < 2; ++kind) {
      int k = line.first;
      while (k < visible) {
        const ParaChar& c = m_chars[static_cast<size_t>(k)];
        bool on = kind == 0 ? c.underline : c.strike;
        if (!on || c.unicode == '\n') {
          ++k;
          continue;
        }
        float x0 = static_cast<float>(c.x), x1 = x0, size = 0;
        uint32_t color = c.color;
        int slot = charSlots[static_cast<size_t>(k)];
        while (k < visible) {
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
  placeShapes(true);
  PlaceObjects(std::move(made), std::move(madeSlots));
  PlaceWordAnnots();
  m_pristine = false;
  page->MarkContentChanged();
}

}  // namespace qndcore

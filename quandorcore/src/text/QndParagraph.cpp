// A paragraph: how it is made from the page's characters (or empty), its text attributes, the edits
// that change its text and attributes, and their undo. Its layout, how it is written back onto the
// page, and its geometry and caret have files of their own (QndParagraphLayout.cpp,
// QndParagraphWrite.cpp, QndParagraphGeometry.cpp).
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "QndLock.h"
#include "document/QndPageImpl.h"
#include "edit/QndFontImpl.h"
#include "edit/QndPageObjects.h"
#include "text/QndParagraphMetrics.h"

namespace qndcore {

// Deletes the object it owns while a CoreGuard is held, as the edits below also do.
RunStyle::~RunStyle() {
  CoreGuard guard;
  delete object;
}

AttachedShape::~AttachedShape() {
  CoreGuard guard;
  delete object;
}

// Frees the clones Snapshot made; Restore inserts copies of them, so the snapshot can be used more
// than once.
ParaSnapshot::~ParaSnapshot() {
  CoreGuard guard;
  for (auto& o : objects) delete o.second;
}

Paragraph::~Paragraph() = default;

// Doc is null when the analyser has no page.
Page* Paragraph::GetPage() const { return m_analyser->GetPage(); }

CPDF_Document* Paragraph::Doc() const { return GetPage() ? GetPage()->GetDocument() : nullptr; }

// Applies m_frame as x' = a·x + c·y + e, y' = b·x + d·y + f: a frame translating by (100, 200)
// maps (5, 10) to (105, 210).
PtF Paragraph::ToPage(double x, double y) const {
  return {static_cast<float>(m_frame.a * x + m_frame.c * y + m_frame.e),
          static_cast<float>(m_frame.b * x + m_frame.d * y + m_frame.f)};
}

// m_sourceFrame is set only in InitFromPage, so after Move this still gives the position where the
// text was read.
PtF Paragraph::OnSourcePage(double x, double y) const {
  return {static_cast<float>(m_sourceFrame.a * x + m_sourceFrame.c * y + m_sourceFrame.e),
          static_cast<float>(m_sourceFrame.b * x + m_sourceFrame.d * y + m_sourceFrame.f)};
}

// Inverse of ToPage: maps a page point back into paragraph coordinates.
PtF Paragraph::ToPara(float x, float y) const {
  CFX_Matrix inverse;
  inverse.SetReverse(m_frame);
  inverse.TransformPoint(x, y);
  return {x, y};
}

void Paragraph::InitFromPage(std::vector<ParaChar>&& chars, std::vector<CPDF_PageObject*>&& objects,
                             const CFX_Matrix& frame, float width, float pitch,
                             std::vector<std::shared_ptr<const AttachedShape>>&& shapes, bool firstAtColumnEdge) {
  m_chars = std::move(chars);
  m_shapes = std::move(shapes);
  // The characters' fonts stay alive with their wrappers.
  for (const ParaChar& c : m_chars) WrapPdfFont(c.font, Doc());
  m_objects = std::move(objects);
  m_slots.resize(m_objects.size());
  // Slots start as the identity: object k has slot k.
  for (size_t k = 0; k < m_slots.size(); ++k) m_slots[k] = static_cast<int>(k);
  m_slotRank.clear();
  m_frame = frame;
  m_sourceFrame = frame;
  m_width = width;
  m_lineSpacing = pitch;
  m_pristine = true;
  for (CPDF_PageObject* o : m_objects)
    if (o->m_Type == PDFPAGE_TEXT) {
      // Only the first text object is cloned.
      m_template.reset(ClonePdfObject(o));
      break;
    }
  if (!m_chars.empty()) m_emptySize = m_chars.front().size;
  LinesFromPositions();
  m_sourceLines = m_lines;
  // Each source line takes the style slot of its first drawn, styled character; a line without one
  // inherits the line above's. Example: slots -1, 3, 3 for lines with none, slot 3, none; the
  // first line stays -1 if it has none.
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
    // Empty lines keep their default anchor.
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
  // Negative line lefts count as 0; a one-line paragraph gets no following-line indent.
  m_firstIndent = m_lines.empty() ? 0 : static_cast<float>(std::max(0.0, m_lines.front().left));
  m_indent = m_lines.size() > 1 ? static_cast<float>(std::max(0.0, m_lines[1].left)) : 0;
  DetectAlignment(firstAtColumnEdge);
  // A line of its own (a heading, a label, a number) grows to the right as it is typed into,
  // before it wraps.
  if (m_lines.size() == 1) {
    m_autoWidth = true;
    m_minWidth = m_width;
  }
}

void Paragraph::InitEmpty(const CFX_Matrix& frame, float minWidth, float size, int objectIndex) {
  m_frame = frame;
  // Widths below 1 become 1, and a size of 0 or less becomes 12, which also sets the line spacing.
  m_minWidth = std::max(minWidth, 1.0f);
  m_width = m_minWidth;
  m_autoWidth = true;
  m_emptySize = size > 0 ? size : 12;
  m_lineSpacing = m_emptySize * kLinePitch;
  // Recorded by Snapshot as the paragraph's object index while it has no objects.
  m_emptyIndex = objectIndex;
  // Not pristine, so layout comes from Layout rather than from character positions.
  m_pristine = false;
  Layout();
}

// Forgets the page objects and their slots; the page's object table is not touched.
void Paragraph::Detach() {
  m_objects.clear();
  m_slots.clear();
  m_template.reset();
  m_pushed = ParaPush();
}

// --- attributes ------------------------------------------------------------------------------

IQndCore_Font* Paragraph::GetFontAt(int pos) {
  // Every attribute getter reads the character AttrChar picks for pos and falls back to a default
  // when there is none.
  const ParaChar* c = AttrChar(pos);
  return c ? WrapPdfFont(c->font, Doc()) : nullptr;
}
float Paragraph::GetFontSizeAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? c->size : m_emptySize;
}
uint32_t Paragraph::GetTextColorAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  // Default is opaque black.
  return c ? c->color : 0xFF000000;
}
int Paragraph::IsItalicAt(int pos) {
  const ParaChar* c = AttrChar(pos);
  // Italic is reported if the character's flag is set or its font itself reports italic; IsBoldAt
  // works the same way.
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
  // script 1 is superscript and 2 is subscript; any other value is neither.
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
  // Default is 100.
  return c ? c->hscale : 100;
}
float Paragraph::GetLineSpacing() { return m_lineSpacing; }
int Paragraph::GetCharCharset(int pos) {
  const ParaChar* c = AttrChar(pos);
  return c ? CharsetOfChar(c->unicode) : 0;
}

// --- edits -----------------------------------------------------------------------------------

void Paragraph::Begin(IQndCore_ParaUndoItem* item) {
  // The page's links and markups are read as they were before the first edit moves any.
  ReadWordAnnots();
  // Begin runs only after an edit has passed its checks, so a refused edit starts no undo item.
  if (item) static_cast<ParaUndoItem*>(item)->Start(m_analyser, this);
}

void Paragraph::Commit(IQndCore_ParaUndoItem* item) {
  if (item) static_cast<ParaUndoItem*>(item)->Finish();
}

void Paragraph::UpdateSelection(int* start, int* end) {
  // Negative positions are left as they are; others are clamped into the text.
  if (start && *start >= 0) *start = Clamp(*start);
  if (end && *end >= 0) *end = Clamp(*end);
}

int Paragraph::InsertText(int pos, IQndCore_Font* font, float size, uint32_t color, const wchar_t* text, int style,
                          int decoration, int script, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  // Reset on every call, so it reports only this insertion's room check.
  m_roomRefused = false;
  if (Fixed() || !m_analyser->Fresh() || !text || !*text || !font || IsTextRefused(text)) return 0;
  pos = Clamp(pos);
  CPDF_Font* pdfFont = static_cast<Font*>(font)->GetPdfFont();
  std::vector<uint32_t> points;
  std::wstring wide(text);
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(wide[i]);
    // UTF-16 surrogate pairs become one code point, only where wchar_t is 2 bytes: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. With 4-byte wchar_t each unit is already a code
    // point.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(wide[++i]) - 0xDC00);
    }
    points.push_back(c);
  }
  // Checked before any change, so an insertion that would pass kMaxChars leaves the paragraph as
  // it was.
  if (m_chars.size() + points.size() > kMaxChars) return 0;
  // Every character must be encodable, or nothing is inserted.
  std::vector<ParaChar> added;
  const ParaChar* neighbour = AttrChar(pos);
  for (uint32_t u : points) {
    ParaChar c;
    // New characters copy every attribute of the neighbour, then the fields below override them.
    if (neighbour) c = *neighbour;
    c.soft = c.hidden = false;
    c.unicode = u;
    c.font = pdfFont;
    c.drawn = true;
    c.placed = false;
    c.source = -1;
    c.lift = 0;
    // Both CR and LF become one undrawn line break.
    if (u == '\n' || u == '\r') {
      c.unicode = '\n';
      c.drawn = false;
    } else if (!EncodeChar(pdfFont, u, &c.code)) {
      // One character the font cannot encode, other than a space, refuses the whole insertion.
      if (!IsSpaceChar(u)) return 0;
      c.drawn = false;  // a space the font cannot show still separates words
    }
    // A size of 0 or less takes the neighbour's size, or the empty size when there is no
    // neighbour.
    c.size = size > 0 ? size : (neighbour ? neighbour->size : m_emptySize);
    c.color = color;
    c.bold = (style & 1) != 0;
    c.italic = (style & 2) != 0;
    c.underline = (decoration & 1) != 0;
    c.strike = (decoration & 2) != 0;
    // Style bit 1 is bold and bit 2 italic; decoration bit 1 underline and bit 2 strikeout;
    // unknown script values become 0.
    c.script = script == 1 || script == 2 ? script : 0;
    added.push_back(c);
  }
  // A space the font cannot show keeps the code of one of the font's glyphs (a typed one, else the
  // one beside it): in a monospaced font it takes that glyph's cell.
  const ParaChar* glyph = neighbour && neighbour->font == pdfFont && neighbour->drawn ? neighbour : nullptr;
  // The last drawn added character wins; the neighbour counts only if it is drawn and uses the
  // same font.
  for (const ParaChar& c : added)
    if (c.drawn) glyph = &c;
  for (ParaChar& c : added)
    if (!c.drawn && c.unicode != '\n' && glyph) c.code = glyph->code;
  for (const ParaChar& c : added)
    if (c.drawn) WriteAddedCodeWidth(c.font, c.code);
  // No glyph goes past the page's edges, nor past the room before the text beside a line of its
  // own: where the text would take the paragraph's lines there (its last line at the page's foot,
  // with no room below for another), nothing is inserted.
  if (!m_chars.empty() && !PastThePage()) {
    std::vector<ParaChar> chars = m_chars;
    std::vector<ParaLine> lines = m_lines;
    float width = m_width;
    size_t before = m_lines.size();
    m_chars.insert(m_chars.begin() + pos, added.begin(), added.end());
    Layout();
    // A line with text beside it (a label and its value, a table's cell) takes no more than the
    // room before that text: it does not wrap onto a line of its own below, where the rows beside
    // and below it stand.
    bool wraps = m_roomBeside < 1e29f && m_lines.size() > before;
    bool refused = PastThePage() || wraps;
    m_chars = std::move(chars);
    m_lines = std::move(lines);
    m_width = width;
    m_roomRefused = refused;
    if (refused) return 0;
  }
  Begin(item);
  m_chars.insert(m_chars.begin() + pos, added.begin(), added.end());
  // The caret ends after the inserted text: pos 3 with 2 characters gives 5.
  m_caret = pos + static_cast<int>(added.size());
  Rebuild();
  Commit(item);
  return 1;
}

int Paragraph::InsertLineBreak(int pos, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  // Unlike InsertText there is no room check; the break takes its neighbour's attributes.
  if (Fixed() || !m_analyser->Fresh() || m_chars.size() >= kMaxChars) return 0;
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
  if (Fixed() || !m_analyser->Fresh()) return 0;
  from = Clamp(from);
  to = Clamp(to);
  // Order does not matter: 7, 3 deletes characters 3 to 6 and returns 4.
  if (from > to) std::swap(from, to);
  // The caret moves to from even when nothing is deleted.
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
  // At the start only the caret moves, and nothing is deleted.
  if (pos == 0) {
    m_caret = 0;
    return 0;
  }
  return DeleteRange(pos - 1, pos, item);
}

template <class Fn>
int Paragraph::ChangeRange(int from, int to, IQndCore_ParaUndoItem* item, Fn fn) {
  CoreGuard guard;
  if (Fixed() || !m_analyser->Fresh()) return 0;
  from = Clamp(from);
  to = Clamp(to);
  if (from > to) std::swap(from, to);
  if (from == to) return 0;
  Begin(item);
  bool changed = false;
  // fn is called before the ||, so it runs on every character even after one has changed.
  for (int i = from; i < to; ++i) changed = fn(m_chars[static_cast<size_t>(i)]) || changed;
  // Begin and Commit run even when nothing changed, but the call then returns 0.
  if (changed) Rebuild();
  Commit(item);
  return changed ? 1 : 0;
}

int Paragraph::SetFont(int from, int to, IQndCore_Font* font, IQndCore_ParaUndoItem* item) {
  if (!font) return 0;
  CPDF_Font* pdfFont = static_cast<Font*>(font)->GetPdfFont();
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    FX_DWORD code;
    // Characters already in the font, line breaks, and characters the new font cannot encode keep
    // their old font, so a range can change only in part.
    if (c.font == pdfFont || c.unicode == '\n' || !EncodeChar(pdfFont, c.unicode, &code)) return false;
    WriteAddedCodeWidth(pdfFont, code);
    c.font = pdfFont;
    c.code = code;
    // A space that was undrawn becomes drawn once the new font can encode it.
    c.drawn = true;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetFontSize(int from, int to, float size, IQndCore_ParaUndoItem* item) {
  // Accepts 1 to 1000; NaN fails the test too. Like the font, script, spacing and scale setters,
  // it clears placed; colour and the bold, italic, underline and strike setters leave it set.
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
  // Values other than 1 or 2 clear the script.
  int s = script == 1 || script == 2 ? script : 0;
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.script == s) return false;
    c.script = s;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetCharSpacing(int from, int to, float spacing, IQndCore_ParaUndoItem* item) {
  // Negative spacing is allowed, up to 1000 either way.
  if (!std::isfinite(spacing) || std::fabs(spacing) > 1000) return 0;
  return ChangeRange(from, to, item, [&](ParaChar& c) {
    if (c.charSpace == spacing) return false;
    c.charSpace = spacing;
    c.placed = false;
    return true;
  });
}

int Paragraph::SetCharValue(int from, int to, float value, IQndCore_ParaUndoItem* item) {
  // Accepts 1 to 1000 against the default of 100.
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
  // The spacing applies to the whole paragraph; an unchanged value returns 0 and starts no undo
  // item.
  if (Fixed() || !m_analyser->Fresh() || !(spacing > 0 && spacing < 10000) || spacing == m_lineSpacing) return 0;
  Begin(item);
  m_lineSpacing = spacing;
  m_keepPlaces = false;
  Rebuild();
  Commit(item);
  return 1;
}

int Paragraph::SetAlignment(int, int, int alignment, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  // Accepts alignment values 0 to 3.
  if (Fixed() || !m_analyser->Fresh() || alignment < 0 || alignment > 3) return 0;
  Begin(item);
  m_alignment = alignment;
  m_keepPlaces = false;
  Rebuild();
  Commit(item);
  return 1;
}

int Paragraph::Move(float dx, float dy, IQndCore_ParaUndoItem* item) {
  CoreGuard guard;
  // Unlike the text edits, Move does not check Fixed, and it moves the frame and objects without
  // Rebuild.
  if (!m_analyser->Fresh() || !std::isfinite(dx) || !std::isfinite(dy)) return 0;
  Begin(item);
  m_frame.Concat(CFX_Matrix(1, 0, 0, 1, dx, dy));
  // The objects move as they are: a paragraph nobody edited keeps its own text objects.
  ClipCache clips;
  // One ClipCache is shared by all the paragraph's objects during this move.
  for (CPDF_PageObject* o : m_objects) MoveWithClip(o, dx, dy, clips);
  PlaceWordAnnots();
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
  // With no objects on the page, the index given to InitEmpty is recorded instead.
  out.emptyIndex = GetFirstObjectIndex() >= 0 ? GetFirstObjectIndex() : m_emptyIndex;
  out.frame = m_frame;
  out.listIndex = m_analyser->IndexOf(this);
  out.pushed = m_pushed;
  Page* page = GetPage();
  std::vector<std::tuple<int, CPDF_PageObject*, int>> kept;
  for (size_t k = 0; k < m_objects.size(); ++k) {
    // Objects no longer on the page are left out of the snapshot.
    int index = page ? page->Objects()->IndexOf(m_objects[k]) : -1;
    if (index >= 0) kept.emplace_back(index, ClonePdfObject(m_objects[k]), k < m_slots.size() ? m_slots[k] : -1);
  }
  // Sorted by page index, so Restore inserts them in ascending order, each at its recorded index.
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
    // Copies are inserted so the snapshot keeps its own clones; a failed insert drops that object
    // and its slot.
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
  // The current push is undone before the snapshot's is applied, so the two never add together.
  ApplyPush(m_pushed, -1);
  m_pushed = from.pushed;
  ApplyPush(m_pushed, 1);
  // Keeps the caret within the restored text.
  m_caret = Clamp(m_caret);
  // A pristine paragraph takes its lines from character positions, as after InitFromPage; an
  // edited one is laid out.
  if (m_pristine)
    LinesFromPositions();
  else
    Layout();
  for (const ParaChar& c : m_chars)
    if (c.drawn) NoteCharUsed(c.font, c.code, c.unicode);
  PlaceWordAnnots();
  // Puts the paragraph back at its recorded position in the analyser's list.
  m_analyser->Place(this, from.listIndex);
  page->MarkContentChanged();
}

}  // namespace qndcore

// Annotations a user draws over words (shapes, strokes, carets, notes, stamps) go with the words
// they lie over where those moved as one: along their line, or down with their paragraph or with
// what a paragraph above pushed. Where the words under one only shifted along the one line they
// stand on, each by its own move (a justified line laid anew, its spaces stretched afresh), a shape
// or stroke stretches along the line as they spread and a note or stamp takes their mean move.
// Where they were laid out apart (a square about words now on two lines, a stroke through words
// now far apart), nothing says where it would go, and it stays as it was read. It moves whole, its
// box and every coordinate it has, so its appearance, which readers fit to its box, moves with it.
// Form fields and other annotations over no words go only with what a paragraph pushes
// (QndParagraphWrite.cpp).
#include "text/QndParagraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "QndLock.h"
#include "document/QndPageImpl.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// Coordinates of one annotation read at most (points of its strokes, or numbers of an array).
constexpr size_t kMaxPoints = QNDCORE_MAX_ANNOT_POINTS;

// How near a stroke or a caret's mark passes a character's middle to lie over it, in shares of the
// character's size: as far as its glyph reaches up and down from its middle (a stroke drawn under
// a word, through it or over its top lies over it, one in the gap between two lines over the line
// it is nearer).
constexpr float kNear = 0.5f;

// The keys of arrays of coordinates (x, y pairs, or arrays of them) that move with an annotation.
const char* const kCoordKeys[] = {"L", "Vertices", "InkList", "Path", "CL", "QuadPoints"};

// What a user draws over words: the kinds that mark the page where they lie. Links and text markups
// have their own rules; form fields, pop-ups and what belongs to the page as such do not move.
bool IsDrawnKind(const CFX_ByteString& subtype) {
  for (const char* kind : {"Square", "Circle", "Polygon", "Line", "PolyLine", "Ink", "Caret", "FreeText", "Text",
                           "Stamp", "FileAttachment", "Sound"})
    if (subtype == kind) return true;
  return false;
}

bool FiniteNumber(CPDF_Object* o, float* v) {
  if (!o || !o->IsNumber()) return false;
  *v = o->GetNumber();
  return std::isfinite(*v);
}

// The points of an array of x, y pairs (a trailing odd number is left out); false where an element
// is no finite number or the count passes the limit.
bool PointsOf(CPDF_Array* array, std::vector<PtF>& out, size_t& total) {
  if (!array) return false;
  int count = array->GetCount();
  for (int i = 0; i + 1 < count; i += 2) {
    PtF p;
    if (!FiniteNumber(array->GetElementValue(i), &p.x) || !FiniteNumber(array->GetElementValue(i + 1), &p.y)) return false;
    if (++total > kMaxPoints) return false;
    out.push_back(p);
  }
  return true;
}

// A copy of an array of coordinates with each point mapped: numbers in even places are x, in odd
// ones y; arrays in it (the strokes of an ink list) the same.
template <class Map>
CPDF_Array* Mapped(const CPDF_Array* array, const Map& map, int depth = 0) {
  CPDF_Array* out = CPDF_Array::Create();
  auto* in = const_cast<CPDF_Array*>(array);
  for (int i = 0; i < in->GetCount(); ++i) {
    CPDF_Object* e = in->GetElementValue(i);
    PtF p;
    if (i % 2 == 0 && i + 1 < in->GetCount() && FiniteNumber(e, &p.x) && FiniteNumber(in->GetElementValue(i + 1), &p.y)) {
      p = map(p);
      out->AddNumber(p.x);
      out->AddNumber(p.y);
      ++i;
    } else if (e && e->IsArray() && depth < 1) {
      out->Add(Mapped(e->AsArray(), map, depth + 1));
    } else if (e) {
      out->Add(e->Clone());
    }
  }
  return out;
}

// The part of the segment a-b within the box (false: none).
bool Clip(PtF& a, PtF& b, const CFX_FloatRect& box) {
  float t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
  const float p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - box.left, box.right - a.x, a.y - box.bottom, box.top - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    float t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  PtF from{a.x + t0 * dx, a.y + t0 * dy}, to{a.x + t1 * dx, a.y + t1 * dy};
  a = from;
  b = to;
  return true;
}

// The place an annotation marks: boxes it covers (a character under one when its middle lies within
// boxReach sizes of it), strokes it draws (under one within kNear sizes and half the stroke's width)
// and what its strokes of three points or more go round (a circle drawn by hand about words: under
// it where its middle lies within the stroke closed from its end to its start).
struct Marked {
  std::vector<CFX_FloatRect> boxes;
  float boxReach = 0;  // not "near": windef.h makes that word a macro
  std::vector<std::vector<PtF>> strokes;
  float halfWidth = 0;
  // The strokes' segments (a point alone one of no length) and, by the cells of a grid over the text
  // they pass (each cell as wide as the reach of the largest character), the segments through each,
  // so that a character is measured against those near it only.
  std::vector<std::pair<PtF, PtF>> segments;
  float cell = 1;
  // Cells across the text, at most (a page's text is a few hundred at the smallest cell).
  static constexpr float kMaxCellsAcross = 4096;
  std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
  mutable std::vector<const SourceMiddle*> seen;  // by segment: the character last measured against it
  // Each stroke of three points or more closed from its end to its start: its box, and its sides by
  // the bands across the text they pass (each a cell high), so that a character's middle is counted
  // in or out against the sides of its band only.
  struct Loop {
    CFX_FloatRect box;
    std::unordered_map<long, std::vector<std::pair<PtF, PtF>>> bands;
  };
  std::vector<Loop> loops;

  static uint64_t Key(long x, long y) { return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y); }
  // Cells far beyond any page stay within long (32 bits under Windows) with room for neighbours.
  long CellOf(float v) const { return FX_Truncate(std::floor(std::clamp(v / cell, -1e9f, 1e9f))); }

  // Where the characters under it can be, the largest of the size given.
  CFX_FloatRect Reach(float size) const {
    CFX_FloatRect r(1e30f, 1e30f, -1e30f, -1e30f);
    auto take = [&](const CFX_FloatRect& b, float by) {
      r.left = std::min(r.left, b.left - by);
      r.right = std::max(r.right, b.right + by);
      r.bottom = std::min(r.bottom, b.bottom - by);
      r.top = std::max(r.top, b.top + by);
    };
    for (const CFX_FloatRect& b : boxes) take(b, boxReach * size);
    for (const std::vector<PtF>& s : strokes)
      for (const PtF& p : s) take(CFX_FloatRect(p.x, p.y, p.x, p.y), kNear * size + halfWidth);
    return r;
  }

  // Puts the segments in the grid, where they pass the text (within its box).
  void Index(float largest, const CFX_FloatRect& text) {
    cell = std::max(1.f, kNear * largest + halfWidth);
    // Text spread far beyond any page (geometry from a broken file) gets larger cells, so that the
    // walks along the segments and across the bands stay bounded; on a page nothing changes.
    cell = std::max(cell, std::max(text.right - text.left, text.top - text.bottom) / kMaxCellsAcross);
    if (!(cell < 1e30f)) return;
    for (const std::vector<PtF>& s : strokes)
      for (size_t k = 0; k < s.size(); ++k) segments.push_back({s[k], k + 1 < s.size() ? s[k + 1] : s[k]});
    CFX_FloatRect area(text.left - cell, text.bottom - cell, text.right + cell, text.top + cell);
    for (size_t i = 0; i < segments.size(); ++i) {
      PtF a = segments[i].first, b = segments[i].second;
      if (!Clip(a, b, area)) continue;
      // Points along it no more than half a cell apart, each put in its cell.
      float length = std::hypot(b.x - a.x, b.y - a.y);
      size_t steps = static_cast<size_t>(std::max(0, FX_Truncate(std::ceil(length / (cell / 2)))));
      uint64_t last = 0;
      for (size_t k = 0; k <= steps; ++k) {
        float t = steps ? static_cast<float>(k) / static_cast<float>(steps) : 0;
        uint64_t key = Key(CellOf(a.x + t * (b.x - a.x)), CellOf(a.y + t * (b.y - a.y)));
        if (k > 0 && key == last) continue;
        last = key;
        std::vector<uint32_t>& here = grid[key];
        if (here.empty() || here.back() != i) here.push_back(static_cast<uint32_t>(i));
      }
    }
    seen.assign(segments.size(), nullptr);
    for (const std::vector<PtF>& s : strokes) {
      if (s.size() < 3) continue;
      loops.emplace_back();
      Loop& loop = loops.back();
      loop.box = CFX_FloatRect(1e30f, 1e30f, -1e30f, -1e30f);
      for (size_t k = 0; k < s.size(); ++k) {
        PtF a = s[k], b = s[(k + 1) % s.size()];
        loop.box.left = std::min(loop.box.left, a.x);
        loop.box.right = std::max(loop.box.right, a.x);
        loop.box.bottom = std::min(loop.box.bottom, a.y);
        loop.box.top = std::max(loop.box.top, a.y);
        float lo = std::max(std::min(a.y, b.y), area.bottom), hi = std::min(std::max(a.y, b.y), area.top);
        if (lo > hi || a.y == b.y) continue;
        for (long band = CellOf(lo); band <= CellOf(hi); ++band) loop.bands[band].push_back({a, b});
      }
    }
  }

  // Whether a point lies within a loop: the sides of its band it lies left of, counted.
  bool Within(const Loop& loop, PtF p) const {
    if (p.x < loop.box.left || p.x > loop.box.right || p.y < loop.box.bottom || p.y > loop.box.top) return false;
    auto it = loop.bands.find(CellOf(p.y));
    if (it == loop.bands.end()) return false;
    bool in = false;
    for (const auto& side : it->second) {
      PtF a = side.first, b = side.second;
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
  }

  bool Covers(const SourceMiddle& m) const {
    for (const Loop& loop : loops)
      if (Within(loop, m.at)) return true;
    for (const CFX_FloatRect& b : boxes) {
      float dx = std::max({b.left - m.at.x, 0.f, m.at.x - b.right}), dy = std::max({b.bottom - m.at.y, 0.f, m.at.y - b.top});
      float reach = boxReach * m.size;
      if (dx * dx + dy * dy <= reach * reach) return true;
    }
    if (segments.empty()) return false;
    // A segment within reach passes within a cell and a half of the character's cell at one of its
    // points put in the grid.
    float band = kNear * m.size + halfWidth;
    long cx = CellOf(m.at.x), cy = CellOf(m.at.y);
    for (long y = cy - 2; y <= cy + 2; ++y)
      for (long x = cx - 2; x <= cx + 2; ++x) {
        auto it = grid.find(Key(x, y));
        if (it == grid.end()) continue;
        for (uint32_t i : it->second) {
          if (seen[i] == &m) continue;
          seen[i] = &m;
          PtF a = segments[i].first, b = segments[i].second;
          float vx = b.x - a.x, vy = b.y - a.y, wx = m.at.x - a.x, wy = m.at.y - a.y;
          float len = vx * vx + vy * vy;
          float t = len > 0 ? std::max(0.f, std::min(1.f, (wx * vx + wy * vy) / len)) : 0;
          float ex = wx - t * vx, ey = wy - t * vy;
          if (ex * ex + ey * ey <= band * band) return true;
        }
      }
    return false;
  }
};

// The width of the annotation's strokes: its border style's, else its border's, else 1.
float StrokeWidth(CPDF_Dictionary* annot) {
  float w = 1;
  CPDF_Dictionary* style = annot->GetDict("BS");
  CPDF_Array* border = annot->GetArray("Border");
  if (style && style->KeyExist("W"))
    FiniteNumber(style->GetElementValue("W"), &w);
  else if (border && border->GetCount() >= 3)
    FiniteNumber(border->GetElementValue(2), &w);
  return std::max(0.f, std::min(w, 72.f));
}

// The box less the differences /RD gives between it and what is drawn in it (a square's, a
// circle's, a caret's, a text box's), where they leave something.
CFX_FloatRect Inset(CPDF_Dictionary* annot, CFX_FloatRect box) {
  CPDF_Array* rd = annot->GetArray("RD");
  float d[4];
  if (!rd || rd->GetCount() != 4) return box;
  for (int i = 0; i < 4; ++i)
    if (!FiniteNumber(rd->GetElementValue(i), &d[i]) || d[i] < 0) return box;
  CFX_FloatRect in(box.left + d[0], box.bottom + d[3], box.right - d[2], box.top - d[1]);
  return in.left <= in.right && in.bottom <= in.top ? in : box;
}

// Where the annotation marks the page: a shape or a note over what its box holds (a polygon over
// what its corners hold), a caret about its mark, a line, polyline or ink along its strokes, as
// readers draw it from them. False where its coordinates cannot be read.
bool MarkedBy(CPDF_Dictionary* annot, const CFX_ByteString& subtype, const CFX_FloatRect& rect, Marked& out) {
  size_t total = 0;
  if (subtype == "Line" || subtype == "PolyLine" || subtype == "Ink" || subtype == "Polygon") {
    std::vector<std::vector<PtF>> strokes;
    if (subtype == "Ink") {
      CPDF_Array* list = annot->GetArray("InkList");
      for (int i = 0; list && i < list->GetCount(); ++i) {
        strokes.emplace_back();
        if (!PointsOf(list->GetArrayAt(i), strokes.back(), total)) return false;
      }
    } else {
      strokes.emplace_back();
      if (!PointsOf(annot->GetArray(subtype == "Line" ? "L" : "Vertices"), strokes.back(), total)) strokes.clear();
      if (subtype == "Line" && !strokes.empty()) strokes.back().resize(std::min<size_t>(2, strokes.back().size()));
    }
    strokes.erase(std::remove_if(strokes.begin(), strokes.end(), [](const std::vector<PtF>& s) { return s.empty(); }),
                  strokes.end());
    out.halfWidth = StrokeWidth(annot) / 2;
    if (subtype == "Polygon" && !strokes.empty()) {
      // What its corners hold, with its edges.
      CFX_FloatRect box(1e30f, 1e30f, -1e30f, -1e30f);
      for (const PtF& p : strokes.front()) {
        box.left = std::min(box.left, p.x - out.halfWidth);
        box.right = std::max(box.right, p.x + out.halfWidth);
        box.bottom = std::min(box.bottom, p.y - out.halfWidth);
        box.top = std::max(box.top, p.y + out.halfWidth);
      }
      out.boxes.push_back(box);
      return true;
    }
    if (!strokes.empty()) {
      out.strokes = std::move(strokes);
      return true;
    }
    // Without its coordinates it is drawn in its box.
  }
  bool framed = subtype == "Square" || subtype == "Circle" || subtype == "Caret" || subtype == "FreeText";
  out.boxes.push_back(framed ? Inset(annot, rect) : rect);
  if (subtype == "Caret") out.boxReach = kNear;
  return true;
}

}  // namespace

std::shared_ptr<DrawnAnnot> ReadDrawnAnnot(CPDF_Dictionary* annot, FX_DWORD num,
                                           const std::vector<ParaMiddles>& paragraphs) {
  CFX_ByteString subtype = annot->GetString("Subtype");
  if (!IsDrawnKind(subtype)) return nullptr;
  CPDF_Array* rectArray = annot->GetArray("Rect");
  float r[4];
  if (!rectArray || rectArray->GetCount() != 4) return nullptr;
  for (int i = 0; i < 4; ++i)
    if (!FiniteNumber(rectArray->GetElementValue(i), &r[i])) return nullptr;
  auto drawn = std::make_shared<DrawnAnnot>();
  drawn->num = num;
  for (const char* kind : {"Square", "Circle", "Polygon", "Line", "PolyLine", "Ink"}) drawn->stretches |= subtype == kind;
  drawn->rectAsRead = CFX_FloatRect(r[0], r[1], r[2], r[3]);
  drawn->rect = drawn->rectAsRead;
  drawn->rect.Normalize();
  drawn->placed = drawn->rectAsRead;
  Marked marked;
  if (!MarkedBy(annot, subtype, drawn->rect, marked)) return nullptr;
  float largest = 0;
  CFX_FloatRect text(1e30f, 1e30f, -1e30f, -1e30f);
  for (const ParaMiddles& p : paragraphs) {
    for (const SourceMiddle& m : p.middles) largest = std::max(largest, m.size);
    text.left = std::min(text.left, p.extent.left);
    text.right = std::max(text.right, p.extent.right);
    text.bottom = std::min(text.bottom, p.extent.bottom);
    text.top = std::max(text.top, p.extent.top);
  }
  marked.Index(largest, text);
  CFX_FloatRect reach = marked.Reach(largest);
  for (const ParaMiddles& p : paragraphs) {
    if (p.extent.left > reach.right || p.extent.right < reach.left || p.extent.bottom > reach.top ||
        p.extent.top < reach.bottom)
      continue;
    DrawnAnnot::Under under;
    under.paragraph = p.paragraph;
    for (const SourceMiddle& m : p.middles)
      if (m.at.x >= reach.left && m.at.x <= reach.right && m.at.y >= reach.bottom && m.at.y <= reach.top &&
          marked.Covers(m))
        under.sources.push_back(m.source);
    if (!under.sources.empty()) drawn->under.push_back(std::move(under));
  }
  if (drawn->under.empty()) return nullptr;
  // Its coordinates as read, which it moves from.
  for (const char* key : kCoordKeys) {
    CPDF_Array* array = annot->GetArray(key);
    if (!array) continue;
    size_t numbers = 0;
    for (int i = 0; i < array->GetCount(); ++i) {
      CPDF_Array* inner = array->GetArrayAt(i);
      numbers += inner ? static_cast<size_t>(inner->GetCount()) : 1;
    }
    if (numbers > 2 * kMaxPoints) return nullptr;  // more than it could be drawn from: left alone
    drawn->coords.emplace_back(key, std::shared_ptr<CPDF_Object>(array->Clone(), [](CPDF_Object* o) {
                                 CoreGuard guard;
                                 o->Release();
                               }));
  }
  return drawn;
}

void PlaceDrawnAnnot(CPDF_Document* doc, DrawnAnnot& a) {
  CPDF_Object* object = a.released || !doc ? nullptr : doc->GetIndirectObject(a.num);
  CPDF_Dictionary* annot = object ? object->AsDictionary() : nullptr;
  if (!annot) return;  // deleted since
  if (annot->GetRect("Rect") != a.placed) {
    // Moved or reshaped since by other means: where it lies now is not where it was read.
    a.released = true;
    return;
  }
  // How all its characters moved: each paragraph's are looked at once after each time it placed
  // its annotations. Along a line only where they are one paragraph's.
  int seen = 0;
  bool apart = false, along = false;
  SourcesMove how;
  for (DrawnAnnot::Under& u : a.under) {
    if (u.placing != u.paragraph->Placings()) {
      u.placing = u.paragraph->Placings();
      u.state = static_cast<int>(u.paragraph->MoveOfSources(u.sources, &u.move));
    }
    auto state = static_cast<Paragraph::SourcesMoved>(u.state);
    if (state == Paragraph::SourcesMoved::kGone) continue;
    if (state == Paragraph::SourcesMoved::kApart ||
        (seen > 0 && (along || state == Paragraph::SourcesMoved::kAlong || std::fabs(u.move.move.x - how.move.x) >= 0.01f ||
                      std::fabs(u.move.move.y - how.move.y) >= 0.01f)))
      apart = true;
    if (seen++ == 0) {
      how = u.move;
      along = state == Paragraph::SourcesMoved::kAlong;
    }
  }
  if (seen == 0) return;  // its words were deleted: it stays as it is
  bool moves = !apart && (along || std::fabs(how.move.x) >= 0.01f || std::fabs(how.move.y) >= 0.01f);
  Page* page = a.under.front().paragraph->GetPage();
  // Where a point goes: by the move; along a line, a shape or stroke as the line's words spread,
  // the first of them taking the part before it along, the last the part after it.
  PtF d0 = how.move, d1 = how.move, base = how.from[0];
  double reach = 0;
  PtF unit{0, 0};
  if (moves && along && a.stretches) {
    d0 = PtF{how.to[0].x - how.from[0].x, how.to[0].y - how.from[0].y};
    d1 = PtF{how.to[1].x - how.from[1].x, how.to[1].y - how.from[1].y};
    reach = std::hypot(how.from[1].x - base.x, how.from[1].y - base.y);
    if (reach >= 0.01) unit = PtF{static_cast<float>((how.from[1].x - base.x) / reach), static_cast<float>((how.from[1].y - base.y) / reach)};
    else d1 = d0;
  }
  auto map = [&](PtF p) {
    double t = reach >= 0.01 ? ((p.x - base.x) * unit.x + (p.y - base.y) * unit.y) / reach : 0;
    return PtF{static_cast<float>(p.x + d0.x + t * (d1.x - d0.x)), static_cast<float>(p.y + d0.y + t * (d1.y - d0.y))};
  };
  // As it was read, moved: its box normalised once it moves (given back as written when it is
  // back), and each of its coordinates. Never off its page: where the move would take it further
  // past an edge of the page than it was read, it stays.
  CFX_FloatRect moved(1e30f, 1e30f, -1e30f, -1e30f);
  if (moves) {
    for (PtF corner : {PtF{a.rect.left, a.rect.bottom}, PtF{a.rect.right, a.rect.bottom}, PtF{a.rect.right, a.rect.top},
                       PtF{a.rect.left, a.rect.top}}) {
      PtF p = map(corner);
      moved.left = std::min(moved.left, p.x);
      moved.right = std::max(moved.right, p.x);
      moved.bottom = std::min(moved.bottom, p.y);
      moved.top = std::max(moved.top, p.y);
    }
    const CFX_FloatRect& box = page ? page->GetBBox() : moved;
    if (box.right > box.left && box.top > box.bottom &&
        (moved.left < std::min(box.left, a.rect.left) - 0.01f || moved.right > std::max(box.right, a.rect.right) + 0.01f ||
         moved.bottom < std::min(box.bottom, a.rect.bottom) - 0.01f || moved.top > std::max(box.top, a.rect.top) + 0.01f))
      moves = false;
  }
  a.placed = moves ? moved : a.rectAsRead;
  annot->SetAtRect("Rect", a.placed);
  for (const auto& c : a.coords) annot->SetAt(c.first, moves ? Mapped(c.second->AsArray(), map) : c.second->Clone());
}

void MoveAnnot(CPDF_Dictionary* annot, float dx, float dy) {
  auto by = [dx, dy](PtF p) { return PtF{p.x + dx, p.y + dy}; };
  if (CPDF_Array* rect = annot->GetArray("Rect")) annot->SetAt("Rect", Mapped(rect, by));
  for (const char* key : kCoordKeys)
    if (CPDF_Array* array = annot->GetArray(key)) annot->SetAt(key, Mapped(array, by));
}

}  // namespace qndcore

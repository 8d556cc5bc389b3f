// Annotations: geometry (rectangle, quadrilaterals, line, vertices, ink strokes), moves, scaling,
// hit tests and erasing.
#include <algorithm>
#include <cmath>

#include "QndLock.h"
#include "annot/QndAnnotAppearance.h"
#include "annot/QndAnnotImpl.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace qndcore {

namespace {

// How far from a stroke (beyond half its width) a point still hits it, in points.
constexpr float kHitTolerance = 3.0f;

// True only when both coordinates are finite numbers, rejecting NaN and infinities from the caller
// or the file.
bool Finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// Pairs of numbers of the array as points, up to the first element that is not a finite number.
std::vector<AnnotPoint> PointsOf(CPDF_Array* array, size_t limit) {
  // An odd trailing element is ignored, and reading stops at limit points; for [1 2 3] the result
  // is one point.
  std::vector<AnnotPoint> points;
  if (!array) return points;
  int n = array->GetCount();
  for (int i = 0; i + 1 < n && points.size() < limit; i += 2) {
    CPDF_Object* x = array->GetElementValue(i);
    CPDF_Object* y = array->GetElementValue(i + 1);
    if (!x || !y || !x->IsNumber() || !y->IsNumber() || !Finite(x->GetNumber(), y->GetNumber())) break;
    points.push_back({x->GetNumber(), y->GetNumber()});
  }
  return points;
}

// Flattens points back into the x y x y number layout that PointsOf reads.
CPDF_Array* ArrayOfPoints(const std::vector<AnnotPoint>& points) {
  CPDF_Array* array = CPDF_Array::Create();
  for (const AnnotPoint& p : points) {
    array->AddNumber(p.x);
    array->AddNumber(p.y);
  }
  return array;
}

// Requires at least one point, since the box starts from points[0].
CFX_FloatRect BoxOf(const std::vector<AnnotPoint>& points) {
  CFX_FloatRect box(points[0].x, points[0].y, points[0].x, points[0].y);
  for (const AnnotPoint& p : points) {
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.bottom = std::min(box.bottom, p.y);
    box.top = std::max(box.top, p.y);
  }
  return box;
}

CFX_FloatRect Normalised(const QndCore_FloatRect& r) {
  CFX_FloatRect box(r.left, r.bottom, r.right, r.top);
  box.Normalize();
  return box;
}

// Projects the point onto the segment, clamping the parameter to [0,1] so the nearest end is used
// beyond it. For a from (0,0) and b at (10,0), the point (15,3) clamps to b and lies 5.83 away. A
// zero-length segment measures to a.
float DistanceToSegment(float x, float y, const AnnotPoint& a, const AnnotPoint& b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  float px = a.x + t * dx - x, py = a.y + t * dy - y;
  return std::sqrt(px * px + py * py);
}

// Even-odd ray casting: each edge that a rightward ray from the point crosses flips the result.
// The division only runs when the edge's ends lie on opposite sides of y, so it never divides by
// zero. The polygon must not be empty.
bool InsidePolygon(float x, float y, const std::vector<AnnotPoint>& poly) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const AnnotPoint &a = poly[i], &b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// The part of the segment a-b inside the box as parameters t0 <= t1 along it; false when it
// misses the box (edges count as inside).
bool ClipSegment(const AnnotPoint& a, const AnnotPoint& b, const CFX_FloatRect& box, float* t0, float* t1) {
  float lo = 0, hi = 1;
  float dx = b.x - a.x, dy = b.y - a.y;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a.x - box.left, box.right - a.x, a.y - box.bottom, box.top - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    float r = q[i] / p[i];
    if (p[i] < 0) {
      lo = std::max(lo, r);
    } else {
      hi = std::min(hi, r);
    }
    if (lo > hi) return false;
  }
  *t0 = lo;
  *t1 = hi;
  return true;
}

// Edges count as inside, so a point on the border of a box hits it.
bool Inside(const AnnotPoint& p, const CFX_FloatRect& box) {
  return box.left <= p.x && p.x <= box.right && box.bottom <= p.y && p.y <= box.top;
}

AnnotPoint Lerp(const AnnotPoint& a, const AnnotPoint& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

// Quadrilaterals are cut to whole groups of four, and a line yields exactly two points or none.
// Ink strokes are joined into one list. A rectangle type yields its lower-left and upper-right
// corners.
std::vector<AnnotPoint> Annot::ReadPoints() {
  const size_t limit = QNDCORE_MAX_ANNOT_POINTS;
  switch (GeomKindOf(GetType())) {
    case GeomKind::kQuads: {
      std::vector<AnnotPoint> points = PointsOf(m_dict->GetArray("QuadPoints"), limit);
      points.resize(points.size() / 4 * 4);
      return points;
    }
    case GeomKind::kLine: {
      std::vector<AnnotPoint> points = PointsOf(m_dict->GetArray("L"), 2);
      if (points.size() != 2) points.clear();
      return points;
    }
    case GeomKind::kVertices:
      return PointsOf(m_dict->GetArray("Vertices"), limit);
    case GeomKind::kInk: {
      std::vector<AnnotPoint> all;
      for (const Stroke& s : ReadInk()) all.insert(all.end(), s.begin(), s.end());
      return all;
    }
    case GeomKind::kRect: {
      CFX_FloatRect r = m_dict->GetRect("Rect");
      r.Normalize();
      return {{r.left, r.bottom}, {r.right, r.top}};
    }
  }
  return {};
}

// Strokes that read as empty are skipped, so stroke indices count only strokes with points. The
// limit passed on shrinks as points are taken, capping the total across all strokes.
std::vector<Stroke> Annot::ReadInk() {
  std::vector<Stroke> strokes;
  CPDF_Array* list = m_dict->GetArray("InkList");
  size_t total = 0;
  for (int i = 0; list && i < list->GetCount() && total < QNDCORE_MAX_ANNOT_POINTS; ++i) {
    Stroke s = PointsOf(list->GetArrayAt(i), QNDCORE_MAX_ANNOT_POINTS - total);
    if (s.empty()) continue;
    total += s.size();
    strokes.push_back(std::move(s));
  }
  return strokes;
}

// Replaces /InkList whole with the given strokes.
void Annot::WriteInk(const std::vector<Stroke>& strokes) {
  CPDF_Array* list = CPDF_Array::Create();
  for (const Stroke& s : strokes) list->Add(ArrayOfPoints(s));
  m_dict->SetAt("InkList", list);
}

// Rectangle types keep /Rect as it is. Other types with no readable points keep it too, except
// ink, which gets an empty rectangle. Non-markup types get one point beyond the appearance margin;
// a line of width 2 without endings grows by 2 on each side.
void Annot::FitRectToGeometry() {
  int type = GetType();
  GeomKind kind = GeomKindOf(type);
  if (kind == GeomKind::kRect) return;
  std::vector<AnnotPoint> points = ReadPoints();
  if (points.empty()) {
    if (kind == GeomKind::kInk) m_dict->SetAtRect("Rect", CFX_FloatRect(0, 0, 0, 0));
    return;
  }
  CFX_FloatRect box = BoxOf(points);
  // Markup covers its quadrilaterals (a highlight's rounded ends reach beyond them); strokes get a
  // point more, for anti-aliasing.
  float margin = AppearanceMargin(this) + (kind == GeomKind::kQuads ? 0 : 1);
  box.left -= margin;
  box.bottom -= margin;
  box.right += margin;
  box.top += margin;
  m_dict->SetAtRect("Rect", box);
}

// An unrecognised annotation reports an all-zero rectangle and returns 0.
int Annot::GetRect(QndCore_FloatRect* rect) {
  CoreGuard guard;
  if (!rect) return 0;
  if (AnnotTypeOf(m_dict) < 0) {
    *rect = {0, 0, 0, 0};
    return 0;
  }
  CFX_FloatRect r = m_dict->GetRect("Rect");
  r.Normalize();
  *rect = {r.left, r.bottom, r.right, r.top};
  return 1;
}

// For annotations defined by points, the geometry is scaled into the new rectangle through
// ScaleToRect rather than having /Rect set directly.
void Annot::SetRect(const QndCore_FloatRect& rect) {
  CoreGuard guard;
  if (!Finite(rect.left, rect.bottom) || !Finite(rect.right, rect.top)) return;
  CFX_FloatRect box = Normalised(rect);
  if (GeomKindOf(GetType()) != GeomKind::kRect) {
    ScaleToRect(QndCore_FloatRect{box.left, box.bottom, box.right, box.top});
    return;
  }
  m_dict->SetAtRect("Rect", box);
  Changed(false);
}

int Annot::GetPointCount() {
  CoreGuard guard;
  return static_cast<int>(ReadPoints().size());
}

// Copies at most count points and returns the number copied.
int Annot::GetPoints(QndCore_FloatPoint* points, int count) {
  CoreGuard guard;
  if (!points || count <= 0) return 0;
  std::vector<AnnotPoint> all = ReadPoints();
  int n = std::min(count, static_cast<int>(all.size()));
  for (int i = 0; i < n; ++i) points[i] = {all[static_cast<size_t>(i)].x, all[static_cast<size_t>(i)].y};
  return n;
}

// Non-ink annotations count as one path when they have any points.
int Annot::CountStrokes() {
  CoreGuard guard;
  if (GetType() == QNDCORE_ANNOT_INK) return static_cast<int>(ReadInk().size());
  return ReadPoints().empty() ? 0 : 1;
}

// Returns the stroke's full length even when count is smaller or points is null, so a caller can
// ask for the size first and then fetch the points.
int Annot::GetStroke(int index, QndCore_FloatPoint* points, int count) {
  CoreGuard guard;
  std::vector<Stroke> strokes = GetType() == QNDCORE_ANNOT_INK ? ReadInk() : std::vector<Stroke>{ReadPoints()};
  if (index < 0 || index >= static_cast<int>(strokes.size())) return 0;
  const Stroke& s = strokes[static_cast<size_t>(index)];
  for (int i = 0; points && i < count && i < static_cast<int>(s.size()); ++i)
    points[i] = {s[static_cast<size_t>(i)].x, s[static_cast<size_t>(i)].y};
  return static_cast<int>(s.size());
}

int Annot::SetPoints(const QndCore_FloatPoint* input, int count, int flags) {
  CoreGuard guard;
  // Zero points with no flags on an ink annotation clears every stroke; any other empty or
  // oversized input is rejected before anything changes.
  if (count == 0 && flags == 0 && GetType() == QNDCORE_ANNOT_INK) {
    WriteInk({});
    Changed(true);
    return 1;
  }
  if (!input || count <= 0 || count > QNDCORE_MAX_ANNOT_POINTS) return 0;
  std::vector<AnnotPoint> points;
  for (int i = 0; i < count; ++i) {
    // A single non-finite point rejects the whole input, leaving the dictionary untouched.
    if (!Finite(input[i].x, input[i].y)) return 0;
    points.push_back({input[i].x, input[i].y});
  }
  int type = GetType();
  switch (GeomKindOf(type)) {
    case GeomKind::kQuads:
      if (count % 4) return 0;
      m_dict->SetAt("QuadPoints", ArrayOfPoints(points));
      break;
    case GeomKind::kLine:
      if (count < 2) return 0;
      // A line keeps only its first two points.
      points.resize(2);
      m_dict->SetAt("L", ArrayOfPoints(points));
      break;
    case GeomKind::kVertices:
      if (count < 2) return 0;
      m_dict->SetAt("Vertices", ArrayOfPoints(points));
      break;
    case GeomKind::kInk: {
      std::vector<Stroke> strokes;
      // With QNDCORE_POINTS_ADD_STROKE the points become a new stroke after the existing ones;
      // without it they replace all strokes. Either way the total must stay within
      // QNDCORE_MAX_ANNOT_POINTS.
      if (flags & QNDCORE_POINTS_ADD_STROKE) strokes = ReadInk();
      size_t total = points.size();
      for (const Stroke& s : strokes) total += s.size();
      if (total > QNDCORE_MAX_ANNOT_POINTS) return 0;
      strokes.push_back(points);
      WriteInk(strokes);
      break;
    }
    case GeomKind::kRect: {
      CFX_FloatRect box;
      if (type == QNDCORE_ANNOT_CARET && count >= 4 && count % 4 == 0) {
        // A caret marks the place after the last quadrilateral, at its baseline.
        std::vector<AnnotPoint> last(points.end() - 4, points.end());
        CFX_FloatRect quad = BoxOf(last);
        // The caret is half as wide as it is tall, with a height of at least 4, centred on the
        // right edge. For a last quadrilateral 10 high with right edge 100 and bottom 0, the box
        // is (97.5, -2.5, 102.5, 5).
        float h = std::max(quad.Height(), 4.0f), w = h * 0.5f;
        box = CFX_FloatRect(quad.right - w / 2, quad.bottom - h * 0.25f, quad.right + w / 2, quad.bottom + h * 0.5f);
      } else {
        box = BoxOf(points);
      }
      m_dict->SetAtRect("Rect", box);
      break;
    }
  }
  Changed(true);
  return 1;
}

// /Rect always shifts, together with the points of the annotation's kind and /CL when present.
// shift rebuilds each array from what PointsOf reads, so elements after the first non-number are
// dropped.
void Annot::Move(float dx, float dy) {
  CoreGuard guard;
  if (!Finite(dx, dy) || (dx == 0 && dy == 0)) return;
  auto shift = [&](const char* key) {
    CPDF_Array* array = m_dict->GetArray(key);
    if (!array) return;
    std::vector<AnnotPoint> points = PointsOf(array, QNDCORE_MAX_ANNOT_POINTS);
    for (AnnotPoint& p : points) p.x += dx, p.y += dy;
    m_dict->SetAt(key, ArrayOfPoints(points));
  };
  CFX_FloatRect r = m_dict->GetRect("Rect");
  r.Normalize();
  m_dict->SetAtRect("Rect", CFX_FloatRect(r.left + dx, r.bottom + dy, r.right + dx, r.top + dy));
  switch (GeomKindOf(GetType())) {
    case GeomKind::kQuads: shift("QuadPoints"); break;
    case GeomKind::kLine: shift("L"); break;
    case GeomKind::kVertices: shift("Vertices"); break;
    case GeomKind::kInk: {
      std::vector<Stroke> strokes = ReadInk();
      for (Stroke& s : strokes)
        for (AnnotPoint& p : s) p.x += dx, p.y += dy;
      WriteInk(strokes);
      break;
    }
    case GeomKind::kRect: break;
  }
  if (m_dict->KeyExist("CL")) shift("CL");
  Changed(false);
}

// Rectangle types just take the normalised rectangle. Other types map their points from their
// bounding box onto the rectangle and do not set /Rect here.
int Annot::ScaleToRect(const QndCore_FloatRect& rect) {
  CoreGuard guard;
  if (!Finite(rect.left, rect.bottom) || !Finite(rect.right, rect.top)) return 0;
  GeomKind kind = GeomKindOf(GetType());
  if (kind == GeomKind::kRect) {
    m_dict->SetAtRect("Rect", Normalised(rect));
    Changed(false);
    return 1;
  }
  std::vector<AnnotPoint> points = ReadPoints();
  if (points.empty()) return 0;
  CFX_FloatRect from = BoxOf(points);
  // Each axis maps from's extent onto the rectangle's (mirrored when the rectangle is crossed); a
  // flat extent is moved to the rectangle's middle.
  auto map = [](float v, float lo, float hi, float toLo, float toHi) {
    // Linear mapping per axis: from x 0 to 10 onto 100 to 120, a point at 5 goes to 110. A crossed
    // target, with left greater than right, mirrors the points; a flat source extent puts every
    // point in the target's middle.
    return hi > lo ? toLo + (v - lo) * (toHi - toLo) / (hi - lo) : (toLo + toHi) / 2;
  };
  auto apply = [&](AnnotPoint& p) {
    p.x = map(p.x, from.left, from.right, rect.left, rect.right);
    p.y = map(p.y, from.bottom, from.top, rect.bottom, rect.top);
  };
  switch (kind) {
    case GeomKind::kQuads:
    case GeomKind::kLine:
    case GeomKind::kVertices: {
      for (AnnotPoint& p : points) apply(p);
      m_dict->SetAt(kind == GeomKind::kQuads ? "QuadPoints" : kind == GeomKind::kLine ? "L" : "Vertices",
                    ArrayOfPoints(points));
      break;
    }
    case GeomKind::kInk: {
      std::vector<Stroke> strokes = ReadInk();
      for (Stroke& s : strokes)
        for (AnnotPoint& p : s) apply(p);
      WriteInk(strokes);
      break;
    }
    case GeomKind::kRect: break;
  }
  Changed(true);
  return 1;
}

// A hit within half the border width plus kHitTolerance of a stroke counts. Flag value 2 is the
// Hidden annotation flag.
int Annot::HitTest(float x, float y) {
  CoreGuard guard;
  if (!Finite(x, y)) return 0;
  int type = GetType();
  // A pop-up shows as a window of its own, never on the page; a hidden annotation not at all.
  if (type == QNDCORE_ANNOT_POPUP || (GetFlags() & 2)) return 0;
  float tolerance = GetBorderWidth() / 2 + kHitTolerance;
  auto nearPath = [&](const std::vector<AnnotPoint>& path, bool closed) {
    // A one-point path is hit by distance to that point; a closed path with more than two points
    // also tests its closing edge.
    if (path.size() == 1) return DistanceToSegment(x, y, path[0], path[0]) <= tolerance;
    for (size_t i = 0; i + 1 < path.size(); ++i)
      if (DistanceToSegment(x, y, path[i], path[i + 1]) <= tolerance) return true;
    return closed && path.size() > 2 && DistanceToSegment(x, y, path.back(), path.front()) <= tolerance;
  };
  switch (GeomKindOf(type)) {
    case GeomKind::kQuads: {
      std::vector<AnnotPoint> points = ReadPoints();
      for (size_t i = 0; i + 3 < points.size(); i += 4) {
        // Upper left, upper right, lower left, lower right: around is 0, 1, 3, 2.
        std::vector<AnnotPoint> quad = {points[i], points[i + 1], points[i + 3], points[i + 2]};
        // A point inside a quadrilateral's bounding box hits it even when it lies outside the
        // quadrilateral's own shape.
        if (InsidePolygon(x, y, quad) || Inside({x, y}, BoxOf(quad))) return 1;
      }
      return 0;
    }
    case GeomKind::kLine: {
      std::vector<AnnotPoint> points = ReadPoints();
      return points.size() == 2 && nearPath(points, false) ? 1 : 0;
    }
    case GeomKind::kVertices: {
      std::vector<AnnotPoint> points = ReadPoints();
      if (points.empty()) return 0;
      bool polygon = type == QNDCORE_ANNOT_POLYGON;
      // A polygon is hit anywhere in its interior, whereas a polyline is hit only near its
      // segments.
      if (polygon && points.size() > 2 && InsidePolygon(x, y, points)) return 1;
      return nearPath(points, polygon) ? 1 : 0;
    }
    case GeomKind::kInk:
      for (const Stroke& s : ReadInk())
        if (nearPath(s, false)) return 1;
      return 0;
    case GeomKind::kRect: {
      CFX_FloatRect r = m_dict->GetRect("Rect");
      r.Normalize();
      return Inside({x, y}, r) ? 1 : 0;
    }
  }
  return 0;
}

// Paths hit when any segment touches the rectangle, or when a one-point path lies in it. Other
// kinds compare /Rect, where shared edges count as overlapping.
int Annot::IntersectsRect(const QndCore_FloatRect& rect) {
  CoreGuard guard;
  if (!Finite(rect.left, rect.bottom) || !Finite(rect.right, rect.top)) return 0;
  CFX_FloatRect box = Normalised(rect);
  GeomKind kind = GeomKindOf(GetType());
  if (kind == GeomKind::kInk || kind == GeomKind::kLine || kind == GeomKind::kVertices) {
    std::vector<Stroke> paths = kind == GeomKind::kInk ? ReadInk() : std::vector<Stroke>{ReadPoints()};
    for (const Stroke& s : paths) {
      if (s.size() == 1 && Inside(s[0], box)) return 1;
      float t0, t1;
      for (size_t i = 0; i + 1 < s.size(); ++i)
        if (ClipSegment(s[i], s[i + 1], box, &t0, &t1)) return 1;
    }
    return 0;
  }
  CFX_FloatRect r = m_dict->GetRect("Rect");
  r.Normalize();
  return r.left <= box.right && box.left <= r.right && r.bottom <= box.top && box.bottom <= r.top ? 1 : 0;
}

// Only ink is erased. Each stroke is cut where the rectangle covers it and the pieces outside are
// kept; pieces with fewer than two points are dropped. For a stroke from (0,0) to (10,0) and a box
// from x 4 to 6, (0,0)-(4,0) and (6,0)-(10,0) remain.
int Annot::EraseInRect(const QndCore_FloatRect& rect) {
  CoreGuard guard;
  if (GetType() != QNDCORE_ANNOT_INK || !Finite(rect.left, rect.bottom) || !Finite(rect.right, rect.top)) return 0;
  CFX_FloatRect box = Normalised(rect);
  bool changed = false;
  std::vector<Stroke> kept;
  Stroke current;
  auto flush = [&] {
    if (current.size() >= 2) kept.push_back(current);
    current.clear();
  };
  for (const Stroke& s : ReadInk()) {
    // A one-point stroke is either erased whole or kept whole.
    if (s.size() == 1) {
      if (Inside(s[0], box)) {
        changed = true;
      } else {
        kept.push_back(s);
      }
      continue;
    }
    current.clear();
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      const AnnotPoint &a = s[i], &b = s[i + 1];
      // A new piece starts with the segment's first point only when that point lies outside the
      // box; an inside start is covered by the clipped part that follows.
      if (current.empty() && !Inside(a, box)) current.push_back(a);
      float t0, t1;
      if (!ClipSegment(a, b, box, &t0, &t1)) {
        current.push_back(b);
        continue;
      }
      // The part inside the box goes; what lies before it ends the stroke, what lies after it
      // starts the next one.
      changed = true;
      if (t0 > 0) current.push_back(Lerp(a, b, t0));
      flush();
      if (t1 < 1) current = {Lerp(a, b, t1), b};
    }
    flush();
  }
  // When nothing was erased, /InkList is left as it was and 0 is returned.
  if (!changed) return 0;
  WriteInk(kept);
  Changed(true);
  return 1;
}

}  // namespace qndcore

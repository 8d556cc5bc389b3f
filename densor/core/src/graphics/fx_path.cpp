// Paths, their bounding boxes and the stroke state.
#include "graphics/fx_path.h"

// m_AllocCount is the capacity of the array, and m_PointCount is how many entries are in use.
CFX_PathPoints::CFX_PathPoints() : m_PointCount(0), m_pPoints(nullptr), m_AllocCount(0) {}

CFX_PathPoints::CFX_PathPoints(const CFX_PathPoints& src)
    : m_PointCount(0), m_pPoints(nullptr), m_AllocCount(0) {
  // Only the used points are copied, so capacity equals the count. An empty source or a failed
  // allocation leaves an empty path.
  if (src.m_PointCount <= 0) return;
  m_pPoints = FX_AllocN<CFX_PathPoint>(src.m_PointCount);
  if (!m_pPoints) return;
  FXSYS_memcpy(m_pPoints, src.m_pPoints, sizeof(CFX_PathPoint) * src.m_PointCount);
  m_PointCount = m_AllocCount = src.m_PointCount;
}

CFX_PathPoints::~CFX_PathPoints() {
  FX_Free(m_pPoints);
}

FX_BOOL CFX_PathPoints::AddPointCount(int n) {
  // The second test keeps m_PointCount + n from passing INT_MAX before the sum is formed.
  if (n < 0 || n > 0x7fffffff - m_PointCount) return FALSE;
  int newCount = m_PointCount + n;
  // Growth is exact, with no spare room: a count of 3 plus 5 allocates 8 and copies 3. The new
  // points are left unset for the caller to fill.
  if (m_AllocCount < newCount) {
    CFX_PathPoint* pNew = FX_AllocN<CFX_PathPoint>(newCount);
    if (!pNew) return FALSE;
    if (m_PointCount) FXSYS_memcpy(pNew, m_pPoints, sizeof(CFX_PathPoint) * m_PointCount);
    FX_Free(m_pPoints);
    m_pPoints = pNew;
    m_AllocCount = newCount;
  }
  m_PointCount = newCount;
  return TRUE;
}

// Unlike AddPointCount, growing here discards the old points. Shrinking keeps the array and its
// capacity.
FX_BOOL CFX_PathPoints::SetPointCount(int n) {
  if (n < 0) return FALSE;
  if (m_AllocCount < n) {
    FX_Free(m_pPoints);
    m_pPoints = FX_AllocN<CFX_PathPoint>(n);
    if (!m_pPoints) {
      // A count without an array would be read later: leave an empty path.
      m_PointCount = m_AllocCount = 0;
      return FALSE;
    }
    m_AllocCount = n;
  }
  m_PointCount = n;
  return TRUE;
}

FX_BOOL CFX_PathPoints::AppendRect(FX_FLOAT left, FX_FLOAT bottom, FX_FLOAT right, FX_FLOAT top) {
  int old = m_PointCount;
  if (!AddPointCount(5)) return FALSE;
  // The pointer is taken after AddPointCount because that call may have moved the array.
  CFX_PathPoint* p = m_pPoints + old;
  p[0] = {left, bottom, FXPT_MOVETO};
  p[1] = {left, top, FXPT_LINETO};
  p[2] = {right, top, FXPT_LINETO};
  p[3] = {right, bottom, FXPT_LINETO};
  p[4] = {left, bottom, FXPT_LINETO | FXPT_CLOSEFIGURE};
  return TRUE;
}

CFX_FloatRect CFX_PathPoints::GetBoundingBox() const {
  CFX_FloatRect rect;
  // An empty path gives the default rect. Otherwise the first point seeds all four sides, so no
  // default value enters the box.
  if (m_PointCount == 0) return rect;
  rect.left = rect.right = m_pPoints[0].m_PointX;
  rect.bottom = rect.top = m_pPoints[0].m_PointY;
  for (int i = 1; i < m_PointCount; i++) rect.UpdateRect(m_pPoints[i].m_PointX, m_pPoints[i].m_PointY);
  return rect;
}

namespace {

// Below this difference two x values make a vertical segment, and two slopes are parallel.
const FX_FLOAT kTolerance = 0.05f;

// The outline around the end of the segment start->end: pushed out by w along the segment and
// by w to either side.
void UpdateLineEndPoints(CFX_FloatRect& rect, const CFX_PathPoint& start, const CFX_PathPoint& end,
                         FX_FLOAT w) {
  FX_FLOAT x0 = start.m_PointX, y0 = start.m_PointY, x1 = end.m_PointX, y1 = end.m_PointY;
  bool bVert = FXSYS_fabs(x0 - x1) < kTolerance;
  bool bHorz = FXSYS_fabs(y0 - y1) < kTolerance;
  // Both differences below tolerance means a near-zero segment, so a square of half-width w around
  // the end is used. This also keeps len from being 0 in the diagonal case.
  if (bVert && bHorz) {
    rect.UpdateRect(x1 + w, y1 + w);
    rect.UpdateRect(x1 - w, y1 - w);
    return;
  }
  if (bVert) {
    FX_FLOAT y = y1 > y0 ? y1 + w : y1 - w;
    rect.UpdateRect(x1 + w, y);
    rect.UpdateRect(x1 - w, y);
    return;
  }
  if (bHorz) {
    FX_FLOAT x = x1 > x0 ? x1 + w : x1 - w;
    rect.UpdateRect(x, y1 + w);
    rect.UpdateRect(x, y1 - w);
    return;
  }
  // In the diagonal case (dx, dy) becomes the direction scaled to length w, and the two corners
  // are end + direction ± its perpendicular. For start (0, 0), end (3, 4) and w 1: dx is 0.6, dy
  // is 0.8, and the corners are (2.8, 5.4) and (4.4, 4.2).
  FX_FLOAT dx = x1 - x0, dy = y1 - y0;
  FX_FLOAT len = FXSYS_sqrt(dx * dx + dy * dy);
  dx = dx * w / len;
  dy = dy * w / len;
  rect.UpdateRect(x1 + dx - dy, y1 + dy + dx);
  rect.UpdateRect(x1 + dx + dy, y1 + dy - dx);
}

// The outer corner of the two segments' outlines at the middle point B.
void UpdateLineJoinPoints(CFX_FloatRect& rect, const CFX_PathPoint& a, const CFX_PathPoint& b,
                          const CFX_PathPoint& c, FX_FLOAT w) {
  FX_FLOAT ax = a.m_PointX, ay = a.m_PointY, bx = b.m_PointX, by = b.m_PointY;
  FX_FLOAT cx = c.m_PointX, cy = c.m_PointY;
  bool bStartVert = FXSYS_fabs(ax - bx) < kTolerance;
  bool bEndVert = FXSYS_fabs(bx - cx) < kTolerance;
  // With both segments vertical, the corner lies w beyond b in the direction the path arrives from
  // a.
  if (bStartVert && bEndVert) {
    FX_FLOAT y = ay < by ? by + w : by - w;
    rect.UpdateRect(bx + w, y);
    rect.UpdateRect(bx - w, y);
    return;
  }
  // Slope, and the vertical shift of a non-vertical segment's line that moves it by w.
  auto slope = [](FX_FLOAT x0, FX_FLOAT y0, FX_FLOAT x1, FX_FLOAT y1) { return (y1 - y0) / (x1 - x0); };
  // Moving a line of slope dy/dx by w at right angles shifts it vertically by w·len/|dx|. For
  // slope 1 and w 1 that is about 1.414.
  auto offset = [w](FX_FLOAT x0, FX_FLOAT y0, FX_FLOAT x1, FX_FLOAT y1) {
    FX_FLOAT dx = x1 - x0, dy = y1 - y0;
    return w * FXSYS_sqrt(dx * dx + dy * dy) / FXSYS_fabs(dx);
  };
  // The shift of the line through (x0, y0) with slope k that moves it away from point (px, py).
  auto away = [](FX_FLOAT k, FX_FLOAT x0, FX_FLOAT y0, FX_FLOAT off, FX_FLOAT px, FX_FLOAT py) {
    // The result is negative when the point lies above the line, so the line moves down, away from
    // it.
    return py > k * (px - x0) + y0 ? -off : off;
  };
  if (bStartVert) {
    FX_FLOAT k = slope(bx, by, cx, cy);
    FX_FLOAT shift = away(k, bx, by, offset(bx, by, cx, cy), ax, ay);
    FX_FLOAT x = ax > cx ? ax + w : ax - w;
    rect.UpdateRect(x, k * (x - bx) + by + shift);
    return;
  }
  if (bEndVert) {
    FX_FLOAT k = slope(ax, ay, bx, by);
    FX_FLOAT shift = away(k, ax, ay, offset(ax, ay, bx, by), cx, cy);
    FX_FLOAT x = ax < cx ? cx + w : cx - w;
    rect.UpdateRect(x, k * (x - ax) + ay + shift);
    return;
  }
  FX_FLOAT k1 = slope(ax, ay, bx, by), k2 = slope(bx, by, cx, cy);
  // Near-parallel slopes give no usable intersection. If the x direction turns back at b, the cap
  // at b is taken; otherwise the cap at c.
  if (FXSYS_fabs(k1 - k2) < kTolerance) {
    if ((ax < bx) != (bx < cx))
      UpdateLineEndPoints(rect, a, b, w);
    else
      UpdateLineEndPoints(rect, b, c, w);
    return;
  }
  // s1 and s2 move each segment's line away from the other segment's far point. Solving the two
  // shifted lines for x, as noted below, gives the outer miter corner at b.
  FX_FLOAT s1 = away(k1, ax, ay, offset(ax, ay, bx, by), cx, cy);
  FX_FLOAT s2 = away(k2, bx, by, offset(bx, by, cx, cy), ax, ay);
  // k1 (x - ax) + ay + s1 = k2 (x - bx) + by + s2
  FX_FLOAT x = (k1 * ax - k2 * bx + by + s2 - ay - s1) / (k1 - k2);
  rect.UpdateRect(x, k1 * (x - ax) + ay + s1);
}

}  // namespace

CFX_FloatRect CFX_PathPoints::GetStrokeBoundingBox(FX_FLOAT lineWidth, FX_FLOAT) const {
  // The start box is inverted (left above right), so the first update replaces it; an empty path
  // returns it unchanged. The second argument is unused.
  CFX_FloatRect rect(100000.0f, 100000.0f, -100000.0f, -100000.0f);
  const CFX_PathPoint* p = m_pPoints;
  int count = m_PointCount;
  for (int i = 0; i < count; i++) {
    int type = p[i].m_Flag & FXPT_TYPE;
    if (type == FXPT_MOVETO || i == 0) {
      if (i + 1 >= count || (p[i + 1].m_Flag & FXPT_TYPE) == FXPT_MOVETO) {
        // A lone move-to has no segment: take the point itself.
        rect.UpdateRect(p[i].m_PointX, p[i].m_PointY);
        continue;
      }
      // The segment is passed reversed so the cap is built at the move-to point itself, pointing
      // back from the next point.
      UpdateLineEndPoints(rect, p[i + 1], p[i], lineWidth);
      continue;
    }
    // Control points go in as plain points, and i moves to the curve's end. That end is then
    // capped or joined with the second control point as its previous point. A curve cut short adds
    // its remaining points and stops.
    if (p[i].m_Flag == FXPT_BEZIERTO) {
      if (i + 2 >= count) {
        for (; i < count; i++) rect.UpdateRect(p[i].m_PointX, p[i].m_PointY);
        break;
      }
      rect.UpdateRect(p[i].m_PointX, p[i].m_PointY);
      rect.UpdateRect(p[i + 1].m_PointX, p[i + 1].m_PointY);
      i += 2;
    }
    // The end of a subpath, the last point or one before a move-to, gets a cap. Any other point
    // gets a join with its neighbours.
    if (i == count - 1 || (p[i + 1].m_Flag & FXPT_TYPE) == FXPT_MOVETO)
      UpdateLineEndPoints(rect, p[i - 1], p[i], lineWidth);
    else
      UpdateLineJoinPoints(rect, p[i - 1], p[i], p[i + 1], lineWidth);
  }
  return rect;
}

// Accepts five points closed by repeating the first, or four points whose last carries
// FXPT_CLOSEFIGURE. Equal opposite corners rule out degenerate boxes. Every edge, including the
// closing one from p[3] to p[0], must be horizontal or vertical, and p[1] to p[3] must be
// line-tos.
FX_BOOL CFX_PathPoints::IsRect() const {
  if (m_PointCount != 5 && m_PointCount != 4) return FALSE;
  const CFX_PathPoint* p = m_pPoints;
  auto same = [](const CFX_PathPoint& a, const CFX_PathPoint& b) {
    return a.m_PointX == b.m_PointX && a.m_PointY == b.m_PointY;
  };
  if (m_PointCount == 5 && !same(p[0], p[4])) return FALSE;
  if (same(p[0], p[2]) || same(p[1], p[3])) return FALSE;
  if (p[0].m_PointX != p[3].m_PointX && p[0].m_PointY != p[3].m_PointY) return FALSE;
  for (int i = 1; i < 4; i++) {
    if ((p[i].m_Flag & FXPT_TYPE) != FXPT_LINETO) return FALSE;
    if (p[i].m_PointX != p[i - 1].m_PointX && p[i].m_PointY != p[i - 1].m_PointY) return FALSE;
  }
  return m_PointCount == 5 || (p[3].m_Flag & FXPT_CLOSEFIGURE);
}

void CFX_PathPoints::Transform(const CFX_Matrix* pMatrix) {
  // A null matrix leaves the points unchanged.
  if (!pMatrix) return;
  for (int i = 0; i < m_PointCount; i++) pMatrix->TransformPoint(m_pPoints[i].m_PointX, m_pPoints[i].m_PointY);
}

// The defaults are butt caps, miter joins, miter limit 10, width 1 and no dash.
CFX_StrokeState::CFX_StrokeState()
    : m_LineCap(LineCapButt),
      m_DashCount(0),
      m_DashArray(nullptr),
      m_DashPhase(0),
      m_LineJoin(LineJoinMiter),
      m_MiterLimit(10),
      m_LineWidth(1) {}

CFX_StrokeState::CFX_StrokeState(const CFX_StrokeState& src)
    : m_LineCap(src.m_LineCap),
      m_DashCount(0),
      m_DashArray(nullptr),
      m_DashPhase(src.m_DashPhase),
      m_LineJoin(src.m_LineJoin),
      m_MiterLimit(src.m_MiterLimit),
      m_LineWidth(src.m_LineWidth) {
  // The dash array is copied into new storage. If the allocation fails, the copy has no dash but
  // keeps every other field.
  if (src.m_DashCount > 0 && src.m_DashArray) {
    m_DashArray = FX_AllocN<FX_FLOAT>(src.m_DashCount);
    if (m_DashArray) {
      FXSYS_memcpy(m_DashArray, src.m_DashArray, sizeof(FX_FLOAT) * src.m_DashCount);
      m_DashCount = src.m_DashCount;
    }
  }
}

CFX_StrokeState::~CFX_StrokeState() {
  FX_Free(m_DashArray);
}

// The old values are always discarded. A count of 0 or less leaves no dash and succeeds. Otherwise
// the new values start at zero, and a failed allocation returns FALSE with no dash.
FX_BOOL CFX_StrokeState::SetDashCount(int count) {
  FX_Free(m_DashArray);
  m_DashArray = nullptr;
  m_DashCount = 0;
  if (count <= 0) return TRUE;
  m_DashArray = FX_AllocN<FX_FLOAT>(count);
  if (!m_DashArray) return FALSE;
  FXSYS_memset(m_DashArray, 0, sizeof(FX_FLOAT) * count);
  m_DashCount = count;
  return TRUE;
}

// Paths: rectangles, bounding boxes, stroke boxes of ends and joins, stroke state copies.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/fx_path.h"

namespace {

// A path point with its FXPT_ flag bits.
struct Pt {
  float x, y;
  int flag;
};

// A failing ASSERT here returns from this helper only; the calling test goes on with whatever
// points were set.
void Build(CFX_PathPoints& path, const std::vector<Pt>& pts) {
  ASSERT_TRUE(path.SetPointCount(static_cast<int>(pts.size())));
  for (size_t i = 0; i < pts.size(); i++) path.SetPoint(static_cast<int>(i), pts[i].x, pts[i].y, pts[i].flag);
}

}  // namespace

TEST(Path, AppendRectMakesARectangle) {
  CFX_PathPoints path;
  // The rectangle is five points: a move-to, then four line-tos, the last one carrying the close
  // bit.
  ASSERT_TRUE(path.AppendRect(0, 0, 10, 20));
  ASSERT_EQ(5, path.GetPointCount());
  EXPECT_EQ(FXPT_MOVETO, path.GetFlag(0));
  EXPECT_EQ(FXPT_LINETO | FXPT_CLOSEFIGURE, path.GetFlag(4));
  EXPECT_TRUE(path.IsRect());
  // Four points with the close bit on the fourth are a rectangle; without it they are not.
  CFX_PathPoints four;
  Build(four, {{0, 0, FXPT_MOVETO}, {0, 20, FXPT_LINETO}, {10, 20, FXPT_LINETO}, {10, 0, FXPT_LINETO | FXPT_CLOSEFIGURE}});
  EXPECT_TRUE(four.IsRect());
  // Dropping the close bit from the fourth point is enough to make the same four corners no
  // rectangle.
  four.SetPoint(3, 10, 0, FXPT_LINETO);
  EXPECT_FALSE(four.IsRect());
  CFX_PathPoints diagonal;
  // One corner is moved off the axis, so the edges are no longer horizontal and vertical.
  Build(diagonal, {{0, 0, FXPT_MOVETO}, {0, 20, FXPT_LINETO}, {10, 25, FXPT_LINETO}, {10, 0, FXPT_LINETO | FXPT_CLOSEFIGURE}});
  EXPECT_FALSE(diagonal.IsRect());
  CFX_PathPoints curve;
  // Curve segments through the same corners do not count as a rectangle.
  Build(curve, {{0, 0, FXPT_MOVETO}, {0, 20, FXPT_BEZIERTO}, {10, 20, FXPT_BEZIERTO}, {10, 0, FXPT_BEZIERTO | FXPT_CLOSEFIGURE}});
  EXPECT_FALSE(curve.IsRect());
}

TEST(Path, BoundingBoxAndTransform) {
  CFX_PathPoints empty;
  // An empty path has an all-zero box rather than an inverted one.
  EXPECT_EQ(CFX_FloatRect(0, 0, 0, 0), empty.GetBoundingBox());
  CFX_PathPoints path;
  Build(path, {{3, -1, FXPT_MOVETO}, {-2, 4, FXPT_LINETO}, {7, 2, FXPT_LINETO}});
  EXPECT_EQ(CFX_FloatRect(-2, -1, 7, 4), path.GetBoundingBox());
  CFX_Matrix m(2, 0, 0, 2, 1, 1);
  // The matrix doubles and then shifts by 1: (-2,-1) becomes (-3,-1) and (7,4) becomes (15,9); the
  // null matrix leaves the points as they are.
  path.Transform(&m);
  path.Transform(nullptr);
  EXPECT_EQ(CFX_FloatRect(-3, -1, 15, 9), path.GetBoundingBox());
  // The copy carries the transformed points, so point 2 has x = 2*7+1 = 15.
  CFX_PathPoints copy(path);
  EXPECT_EQ(3, copy.GetPointCount());
  EXPECT_EQ(15.0f, copy.GetPointX(2));
}

struct StrokeCase {
  const char* name;
  std::vector<Pt> points;
  float width;
  CFX_FloatRect expected;  // left, bottom, right, top
};

TEST(Path, StrokeBoundingBoxOfEndsAndJoins) {
  const StrokeCase cases[] = {
      {"horizontal line", {{0, 0, FXPT_MOVETO}, {10, 0, FXPT_LINETO}}, 1, CFX_FloatRect(-1, -1, 11, 1)},
      {"vertical line", {{0, 0, FXPT_MOVETO}, {0, 10, FXPT_LINETO}}, 2, CFX_FloatRect(-2, -2, 2, 12)},
      {"diagonal line", {{0, 0, FXPT_MOVETO}, {3, 4, FXPT_LINETO}}, 5, CFX_FloatRect(-7, -7, 10, 11)},
      {"right-angle join", {{0, 0, FXPT_MOVETO}, {10, 0, FXPT_LINETO}, {10, 10, FXPT_LINETO}}, 1, CFX_FloatRect(-1, -1, 11, 11)},
      {"join from a vertical", {{0, 10, FXPT_MOVETO}, {0, 0, FXPT_LINETO}, {10, 0, FXPT_LINETO}}, 1, CFX_FloatRect(-1, -1, 11, 11)},
      {"closed rectangle", {{0, 0, FXPT_MOVETO}, {0, 20, FXPT_LINETO}, {10, 20, FXPT_LINETO}, {10, 0, FXPT_LINETO}, {0, 0, FXPT_LINETO | FXPT_CLOSEFIGURE}}, 1, CFX_FloatRect(-1, -1, 11, 21)},
      {"zero length", {{5, 5, FXPT_MOVETO}, {5, 5, FXPT_LINETO}}, 2, CFX_FloatRect(3, 3, 7, 7)},
      {"curve", {{0, 0, FXPT_MOVETO}, {0, 10, FXPT_BEZIERTO}, {10, 10, FXPT_BEZIERTO}, {10, 0, FXPT_BEZIERTO}}, 1, CFX_FloatRect(-1, -1, 11, 10)},
      {"lone move-to", {{4, 6, FXPT_MOVETO}}, 3, CFX_FloatRect(4, 6, 4, 6)},
      {"two subpaths", {{0, 0, FXPT_MOVETO}, {10, 0, FXPT_LINETO}, {0, 50, FXPT_MOVETO}, {0, 60, FXPT_LINETO}}, 1, CFX_FloatRect(-1, -1, 11, 61)},
  };
  for (const StrokeCase& c : cases) {
    CFX_PathPoints path;
    Build(path, c.points);
    // Every case passes 10 as the second argument, the same value as the stroke state's default
    // miter limit.
    CFX_FloatRect box = path.GetStrokeBoundingBox(c.width, 10);
    // The edges are compared with a tolerance because diagonal joins give results that are not
    // whole numbers.
    EXPECT_NEAR(c.expected.left, box.left, 1e-4) << c.name;
    EXPECT_NEAR(c.expected.bottom, box.bottom, 1e-4) << c.name;
    EXPECT_NEAR(c.expected.right, box.right, 1e-4) << c.name;
    EXPECT_NEAR(c.expected.top, box.top, 1e-4) << c.name;
  }
  // An acute join reaches far out: no miter limit applies.
  CFX_PathPoints spike;
  Build(spike, {{0, 0, FXPT_MOVETO}, {100, 5, FXPT_LINETO}, {0, 10, FXPT_LINETO}});
  // The join at (100,5) lies at the tip of a narrow angle and pushes the right edge more than 15
  // units past that point.
  EXPECT_GT(spike.GetStrokeBoundingBox(1, 10).right, 115);
  CFX_PathPoints empty;
  // An empty path gives an inverted box (left 100000 above right -100000), unlike GetBoundingBox,
  // which gives all zeros.
  EXPECT_EQ(CFX_FloatRect(100000, 100000, -100000, -100000), empty.GetStrokeBoundingBox(1, 10));
}

TEST(Path, PointCounts) {
  CFX_PathPoints path;
  ASSERT_TRUE(path.AddPointCount(2));
  path.SetPoint(0, 1, 2, FXPT_MOVETO);
  path.SetPoint(1, 3, 4, FXPT_LINETO);
  ASSERT_TRUE(path.AddPointCount(3));
  EXPECT_EQ(5, path.GetPointCount());
  // Growing the count keeps the points already set; the new ones are left for the caller to fill.
  EXPECT_EQ(3.0f, path.GetPointX(1));  // growing keeps the points
  ASSERT_TRUE(path.SetPointCount(1));
  EXPECT_EQ(1, path.GetPointCount());
  // A negative amount is refused.
  EXPECT_FALSE(path.AddPointCount(-1));
  // A failed allocation leaves an empty path, never a count without points.
  FX_SetAllocFailure(1);
  EXPECT_FALSE(path.SetPointCount(100));
  FX_SetAllocFailure(0);
  EXPECT_EQ(0, path.GetPointCount());
  // After the failure both the count and the point buffer are empty together.
  EXPECT_EQ(nullptr, path.GetPoints());
}

TEST(StrokeState, DefaultsAndDeepCopies) {
  CFX_StrokeState state;
  EXPECT_EQ(10.0f, state.m_MiterLimit);
  EXPECT_EQ(1.0f, state.m_LineWidth);
  EXPECT_EQ(0, state.m_LineCap);
  EXPECT_EQ(0, state.m_DashCount);
  // SetDashCount gives an array of that many entries, which the caller then fills.
  ASSERT_TRUE(state.SetDashCount(2));
  state.m_DashArray[0] = 3;
  state.m_DashArray[1] = 1.5f;
  state.m_LineJoin = CFX_StrokeState::LineJoinRound;
  CFX_StrokeState copy(state);
  // The copy owns its own dash array: a different pointer holding the same values.
  EXPECT_NE(state.m_DashArray, copy.m_DashArray);
  EXPECT_EQ(1.5f, copy.m_DashArray[1]);
  EXPECT_EQ(CFX_StrokeState::LineJoinRound, copy.m_LineJoin);
  ASSERT_TRUE(state.SetDashCount(0));
  // A count of zero frees the array and leaves a null pointer, and copying that state keeps it
  // null.
  EXPECT_EQ(nullptr, state.m_DashArray);
  CFX_StrokeState noDash(state);
  EXPECT_EQ(nullptr, noDash.m_DashArray);
}

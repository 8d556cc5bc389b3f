// Paths as points, and the stroke parameters of a path.
//
// A point's flag is 6 (move-to), 2 (line-to) or 4 (one of the three points of a cubic Bezier
// segment); line-to and Bezier points carry FXPT_CLOSEFIGURE (1) when they close their subpath.
// Both types own their arrays; copies are deep.
#pragma once

#include "fxcrt/fx_basic.h"

#define FXPT_CLOSEFIGURE 0x01
#define FXPT_LINETO 0x02
#define FXPT_BEZIERTO 0x04
#define FXPT_MOVETO 0x06
#define FXPT_TYPE 0x06

struct CFX_PathPoint {
  FX_FLOAT m_PointX;
  FX_FLOAT m_PointY;
  int m_Flag;
};

class CFX_PathPoints : public CFX_Object {
 public:
  CFX_PathPoints();
  // Allocates exactly the other's count.
  CFX_PathPoints(const CFX_PathPoints& src);
  ~CFX_PathPoints();
  CFX_PathPoints& operator=(const CFX_PathPoints&) = delete;

  int GetPointCount() const { return m_PointCount; }
  int GetFlag(int index) const { return m_pPoints[index].m_Flag; }
  FX_FLOAT GetPointX(int index) const { return m_pPoints[index].m_PointX; }
  FX_FLOAT GetPointY(int index) const { return m_pPoints[index].m_PointY; }
  CFX_PathPoint* GetPoints() const { return m_pPoints; }
  void SetPoint(int index, FX_FLOAT x, FX_FLOAT y, int flag) {
    m_pPoints[index].m_PointX = x;
    m_pPoints[index].m_PointY = y;
    m_pPoints[index].m_Flag = flag;
  }

  // Grows the count by n, keeping the points; false (count unchanged) when allocation fails.
  FX_BOOL AddPointCount(int n);
  // Sets the count to n; a larger array replaces the old one without keeping its points. When
  // that allocation fails the path is left empty (no array, count 0) and false is returned.
  FX_BOOL SetPointCount(int n);
  // Move-to (left, bottom), line-tos to (left, top), (right, top), (right, bottom) and a closing
  // line-to back to (left, bottom).
  FX_BOOL AppendRect(FX_FLOAT left, FX_FLOAT bottom, FX_FLOAT right, FX_FLOAT top);

  // All zero for an empty path.
  CFX_FloatRect GetBoundingBox() const;
  // The box of the outline stroked with the given line width, taken whole; joins are mitred
  // without limit (the miter limit is accepted and not used). An empty path gives the inverted
  // box {100000, -100000, 100000, -100000}.
  CFX_FloatRect GetStrokeBoundingBox(FX_FLOAT lineWidth, FX_FLOAT miterLimit) const;
  // Whether the path is an axis-aligned rectangle (4 points, or 5 with the last equal to the
  // first; the 4-point form must close its fourth point).
  FX_BOOL IsRect() const;
  // Null changes nothing.
  void Transform(const CFX_Matrix* pMatrix);

 private:
  int m_PointCount;
  CFX_PathPoint* m_pPoints;
  int m_AllocCount;
};

class CFX_StrokeState : public CFX_Object {
 public:
  enum LineCap { LineCapButt = 0, LineCapRound = 1, LineCapSquare = 2 };
  enum LineJoin { LineJoinMiter = 0, LineJoinRound = 1, LineJoinBevel = 2 };

  CFX_StrokeState();
  CFX_StrokeState(const CFX_StrokeState& src);
  ~CFX_StrokeState();
  CFX_StrokeState& operator=(const CFX_StrokeState&) = delete;

  // Frees the dash array and allocates n floats (none for 0) for the caller to fill; false when
  // that fails (no dash array then).
  FX_BOOL SetDashCount(int count);

  int m_LineCap;
  int m_DashCount;
  FX_FLOAT* m_DashArray;
  FX_FLOAT m_DashPhase;
  int m_LineJoin;
  FX_FLOAT m_MiterLimit;
  FX_FLOAT m_LineWidth;
};

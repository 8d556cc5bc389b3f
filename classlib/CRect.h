// CPoint, CSize and CRect: the Win32 POINT, SIZE and RECT with their usual helpers.
#pragma once
#include "classlib/ClasslibDefs.h"

class CSize : public tagSIZE {
 public:
  CSize() { cx = cy = 0; }
  CSize(int x, int y) { cx = x; cy = y; }
  CSize(SIZE s) { cx = s.cx; cy = s.cy; }
  bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(SIZE s) const { return !(*this == s); }
};

class CPoint : public tagPOINT {
 public:
  CPoint() { x = y = 0; }
  CPoint(int ix, int iy) { x = ix; y = iy; }
  CPoint(POINT p) { x = p.x; y = p.y; }
  // A point packed into an LPARAM (signed 16-bit coordinates).
  explicit CPoint(LPARAM lp) {
    // The short casts sign-extend each 16-bit half, so a low word of 0xFFFE gives x = -2, as for
    // points left of or above a window.
    x = static_cast<short>(LOWORD(lp));
    y = static_cast<short>(HIWORD(lp));
  }
  void Offset(int dx, int dy) { x += dx; y += dy; }
  bool operator==(POINT p) const { return x == p.x && y == p.y; }
  bool operator!=(POINT p) const { return !(*this == p); }
  CPoint operator-(POINT p) const { return CPoint(x - p.x, y - p.y); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
};

class CRect : public tagRECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division truncates, so left 1 and right 4 give a centre x of 2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Zero or negative width or height counts as empty, so a rectangle that has not been normalised
  // is empty.
  bool IsRectEmpty() const { return left >= right || top >= bottom; }
  // Only all four zeros count as null; a zero-size rectangle at 5,5 is empty but not null.
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // The left and top edges are inside and the right and bottom edges outside, so (0,0,10,10) holds
  // (0,0) but not (10,5).
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { left = top = right = bottom = 0; }
  void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  // Each side moves out by dx or dy, so the width grows by 2*dx; DeflateRect passes the negatives.
  void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void NormalizeRect() {
    if (left > right) { int t = left; left = right; right = t; }
    if (top > bottom) { int t = top; top = bottom; bottom = t; }
  }
  // The Win32 calls return false when the result is empty, and this rectangle is then set empty.
  bool IntersectRect(const RECT& a, const RECT& b) { return ::IntersectRect(this, &a, &b) != FALSE; }
  bool UnionRect(const RECT& a, const RECT& b) { return ::UnionRect(this, &a, &b) != FALSE; }
  bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }
  bool operator!=(const RECT& r) const { return !(*this == r); }
  // These conversions let a CRect go wherever an LPRECT or LPCRECT is expected.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

// Geometry value types of the core: the 2-D affine matrix and the float (page space, y up) and
// integer (device space, y down) rectangles.
#pragma once

#include "fxcrt/fx_system.h"

class CFX_FloatRect;

// Integer rectangle {left, top, right, bottom} in device space. Normalised: left <= right and
// top <= bottom.
class CFX_IntRect {
 public:
  CFX_IntRect() : left(0), top(0), right(0), bottom(0) {}
  CFX_IntRect(FX_INT32 l, FX_INT32 t, FX_INT32 r, FX_INT32 b)
      : left(l), top(t), right(r), bottom(b) {}

  FX_INT32 Width() const { return right - left; }
  FX_INT32 Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  void Normalize();
  // Normalises this one (and a copy of the other) and keeps the overlap; a rectangle that ends
  // up inverted becomes all zeros (an empty width or height is kept).
  void Intersect(const CFX_IntRect& other);
  bool operator==(const CFX_IntRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CFX_IntRect& o) const { return !(*this == o); }

  FX_INT32 left;
  FX_INT32 top;
  FX_INT32 right;
  FX_INT32 bottom;
};

// Float rectangle {left, right, bottom, top} in page space. Normalised: left <= right and
// bottom <= top.
class CFX_FloatRect {
 public:
  CFX_FloatRect() : left(0), right(0), bottom(0), top(0) {}
  CFX_FloatRect(FX_FLOAT l, FX_FLOAT b, FX_FLOAT r, FX_FLOAT t)
      : left(l), right(r), bottom(b), top(t) {}
  // Left and right copied; bottom from the integer rectangle's top, top from its bottom.
  explicit CFX_FloatRect(const CFX_IntRect& rect);

  FX_FLOAT Width() const { return right - left; }
  FX_FLOAT Height() const { return top - bottom; }
  bool IsEmpty() const { return left >= right || bottom >= top; }
  void Normalize();
  // Both taken normalised (neither changes); edges included.
  bool Contains(const CFX_FloatRect& other) const;
  void Intersect(const CFX_FloatRect& other);
  void Union(const CFX_FloatRect& other);
  // Widens each edge the point lies beyond (no normalising).
  void UpdateRect(FX_FLOAT x, FX_FLOAT y);
  // {floor(left), floor(bottom), ceil(right), ceil(top)} as a normalised device rectangle.
  CFX_IntRect GetOuterRect() const;
  bool operator==(const CFX_FloatRect& o) const {
    return left == o.left && right == o.right && bottom == o.bottom && top == o.top;
  }
  bool operator!=(const CFX_FloatRect& o) const { return !(*this == o); }

  FX_FLOAT left;
  FX_FLOAT right;
  FX_FLOAT bottom;
  FX_FLOAT top;
};

// Six floats {a, b, c, d, e, f}; (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
class CFX_Matrix {
 public:
  CFX_Matrix() : a(1), b(0), c(0), d(1), e(0), f(0) {}
  CFX_Matrix(FX_FLOAT a1, FX_FLOAT b1, FX_FLOAT c1, FX_FLOAT d1, FX_FLOAT e1, FX_FLOAT f1)
      : a(a1), b(b1), c(c1), d(d1), e(e1), f(f1) {}

  void Set(FX_FLOAT a1, FX_FLOAT b1, FX_FLOAT c1, FX_FLOAT d1, FX_FLOAT e1, FX_FLOAT f1) {
    a = a1; b = b1; c = c1; d = d1; e = e1; f = f1;
  }
  void SetIdentity() { Set(1, 0, 0, 1, 0, 0); }
  bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  // bPrepend false: this = this × m (this applied first, then m); true: this = m × this.
  void Concat(const CFX_Matrix& m, bool bPrepend = false);
  // Concatenates the inverse of m; a matrix that cannot be inverted leaves this unchanged.
  void ConcatInverse(const CFX_Matrix& m, bool bPrepend = false);
  // This becomes the inverse of m; unchanged when m cannot be inverted.
  void SetReverse(const CFX_Matrix& m);
  void TransformPoint(FX_FLOAT& x, FX_FLOAT& y) const;
  // Replaces the rectangle by the bounding box of its four transformed corners.
  void TransformRect(FX_FLOAT& left, FX_FLOAT& right, FX_FLOAT& top, FX_FLOAT& bottom) const;
  void TransformRect(CFX_FloatRect& rect) const {
    TransformRect(rect.left, rect.right, rect.top, rect.bottom);
  }
  // Length of the transformed unit x vector (a, b).
  FX_FLOAT GetXUnit() const;
  bool operator==(const CFX_Matrix& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e && f == o.f;
  }

  FX_FLOAT a;
  FX_FLOAT b;
  FX_FLOAT c;
  FX_FLOAT d;
  FX_FLOAT e;
  FX_FLOAT f;
};

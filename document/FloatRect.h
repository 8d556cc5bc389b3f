// A rectangle in page space: four floats left, bottom, right, top (points, y upwards), the layout
// of the core's QndCore_FloatRect; and a point in page space.
#pragma once

class CFloatRect {
 public:
  CFloatRect() = default;
  CFloatRect(float l, float b, float r, float t) : left(l), bottom(b), right(r), top(t) {}
  void Set(float l, float b, float r, float t) {
    left = l;
    bottom = b;
    right = r;
    top = t;
  }
  void SetEmpty() { Set(0, 0, 0, 0); }
  bool IsEmpty() const { return right <= left || top <= bottom; }
  // Makes left <= right and bottom <= top.
  void Normalize() {
    if (left > right) {
      float t = left;
      left = right;
      right = t;
    }
    if (bottom > top) {
      float t = bottom;
      bottom = top;
      top = t;
    }
  }
  // Edges count as inside.
  bool Contains(float x, float y) const { return left <= x && x <= right && bottom <= y && y <= top; }

  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
};

struct CFloatPoint {
  float x = 0;
  float y = 0;
};

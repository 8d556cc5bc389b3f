// A rectangle in page space: four floats, points, y upwards.
#pragma once

class CFloatRect {
 public:
  CFloatRect() = default;
  CFloatRect(float l, float b, float r, float t) : left(l), bottom(b), right(r), top(t) {}
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
};

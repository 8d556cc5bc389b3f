// CFX_Matrix, CFX_FloatRect and CFX_IntRect.
#include <algorithm>
#include <utility>

#include "fxcrt/fx_basic.h"

namespace {

// a × b: a applied first, then b.
CFX_Matrix Multiply(const CFX_Matrix& a, const CFX_Matrix& b) {
  // Points are row vectors, so x' = a·x + c·y + e and y' = b·x + d·y + f, and each product entry
  // applies a's mapping and feeds the result to b. A translation by (5, 0) followed by a scale by
  // 2 gives e = 5·2 = 10, not 5.
  return CFX_Matrix(a.a * b.a + a.b * b.c, a.a * b.b + a.b * b.d, a.c * b.a + a.d * b.c,
                    a.c * b.b + a.d * b.d, a.e * b.a + a.f * b.c + b.e,
                    a.e * b.b + a.f * b.d + b.f);
}

// The inverse of m in *out; false when the determinant is 0.
bool Invert(const CFX_Matrix& m, CFX_Matrix* out) {
  // The determinant is formed in double so that nearly cancelling products keep their precision,
  // and only an exact 0 is refused. For a = d = 2 and e = 4, the inverse has a = d = 0.5 and e =
  // (0 − 2·4) / 4 = −2.
  double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  if (det == 0) return false;
  out->Set(static_cast<FX_FLOAT>(m.d / det), static_cast<FX_FLOAT>(-m.b / det),
           static_cast<FX_FLOAT>(-m.c / det), static_cast<FX_FLOAT>(m.a / det),
           static_cast<FX_FLOAT>((static_cast<double>(m.c) * m.f - static_cast<double>(m.d) * m.e) / det),
           static_cast<FX_FLOAT>((static_cast<double>(m.b) * m.e - static_cast<double>(m.a) * m.f) / det));
  return true;
}

}  // namespace

// With bPrepend, m acts before this matrix's own mapping; otherwise it acts after it.
void CFX_Matrix::Concat(const CFX_Matrix& m, bool bPrepend) {
  *this = bPrepend ? Multiply(m, *this) : Multiply(*this, m);
}

void CFX_Matrix::ConcatInverse(const CFX_Matrix& m, bool bPrepend) {
  CFX_Matrix inverse;
  if (!Invert(m, &inverse)) return;  // the identity: nothing changes
  Concat(inverse, bPrepend);
}

// A singular m leaves this matrix as it was.
void CFX_Matrix::SetReverse(const CFX_Matrix& m) {
  CFX_Matrix inverse;
  if (Invert(m, &inverse)) *this = inverse;
}

void CFX_Matrix::TransformPoint(FX_FLOAT& x, FX_FLOAT& y) const {
  // Both results are computed before x is written, because fy still needs the old x.
  FX_FLOAT fx = a * x + c * y + e;
  FX_FLOAT fy = b * x + d * y + f;
  x = fx;
  y = fy;
}

void CFX_Matrix::TransformRect(FX_FLOAT& left, FX_FLOAT& right, FX_FLOAT& top,
                               FX_FLOAT& bottom) const {
  // All four corners are mapped and only their bounding box is kept, so under rotation or skew the
  // result encloses the transformed rectangle rather than matching it. The output always has left
  // ≤ right and bottom ≤ top, whatever order the input had.
  FX_FLOAT xs[4] = {left, left, right, right};
  FX_FLOAT ys[4] = {top, bottom, top, bottom};
  for (int i = 0; i < 4; i++) TransformPoint(xs[i], ys[i]);
  left = *std::min_element(xs, xs + 4);
  right = *std::max_element(xs, xs + 4);
  bottom = *std::min_element(ys, ys + 4);
  top = *std::max_element(ys, ys + 4);
}

FX_FLOAT CFX_Matrix::GetXUnit() const {
  // This is the length of the mapped unit x vector (a, b), and the axis-aligned cases skip the
  // square root. For a = 3 and b = 4 it is 5.
  if (b == 0) return FXSYS_fabs(a);
  if (a == 0) return FXSYS_fabs(b);
  return FXSYS_sqrt(a * a + b * b);
}

// After Normalize, int rects keep top ≤ bottom while float rects keep bottom ≤ top, so the int top
// becomes the float bottom and the order carries over.
CFX_FloatRect::CFX_FloatRect(const CFX_IntRect& rect)
    : left(static_cast<FX_FLOAT>(rect.left)),
      right(static_cast<FX_FLOAT>(rect.right)),
      bottom(static_cast<FX_FLOAT>(rect.top)),
      top(static_cast<FX_FLOAT>(rect.bottom)) {}

void CFX_FloatRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
}

bool CFX_FloatRect::Contains(const CFX_FloatRect& other) const {
  // Both sides are normalized as copies, so rects stored with swapped edges compare by the area
  // they cover and neither operand is changed.
  CFX_FloatRect outer = *this;
  CFX_FloatRect inner = other;
  outer.Normalize();
  inner.Normalize();
  return inner.left >= outer.left && inner.right <= outer.right &&
         inner.bottom >= outer.bottom && inner.top <= outer.top;
}

void CFX_FloatRect::Intersect(const CFX_FloatRect& other) {
  Normalize();
  CFX_FloatRect o = other;
  o.Normalize();
  left = std::max(left, o.left);
  bottom = std::max(bottom, o.bottom);
  right = std::min(right, o.right);
  top = std::min(top, o.top);
  // An empty overlap collapses to the zero rect instead of keeping crossed edges, while edges that
  // only touch are kept as a rect of zero width.
  if (left > right || bottom > top) left = right = bottom = top = 0;
}

void CFX_FloatRect::Union(const CFX_FloatRect& other) {
  Normalize();
  CFX_FloatRect o = other;
  o.Normalize();
  left = std::min(left, o.left);
  bottom = std::min(bottom, o.bottom);
  right = std::max(right, o.right);
  top = std::max(top, o.top);
}

// Grows the rect just enough to take in the point, and it expects the rect to be normalized
// already.
void CFX_FloatRect::UpdateRect(FX_FLOAT x, FX_FLOAT y) {
  if (x < left) left = x;
  if (x > right) right = x;
  if (y < bottom) bottom = y;
  if (y > top) top = y;
}

CFX_IntRect CFX_FloatRect::GetOuterRect() const {
  // Floor on the low edges and ceil on the high ones round outward, so left 1.2 and right 3.7 give
  // 1 and 4.
  CFX_IntRect r(FX_Truncate(FXSYS_floor(left)), FX_Truncate(FXSYS_floor(bottom)),
                FX_Truncate(FXSYS_ceil(right)), FX_Truncate(FXSYS_ceil(top)));
  r.Normalize();
  return r;
}

void CFX_IntRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

void CFX_IntRect::Intersect(const CFX_IntRect& other) {
  Normalize();
  CFX_IntRect o = other;
  o.Normalize();
  left = std::max(left, o.left);
  top = std::max(top, o.top);
  right = std::min(right, o.right);
  bottom = std::min(bottom, o.bottom);
  // Edges that only touch (right == left) still count as an overlap of zero width; only crossed
  // edges become the zero rect.
  if (right < left || bottom < top) left = top = right = bottom = 0;
}

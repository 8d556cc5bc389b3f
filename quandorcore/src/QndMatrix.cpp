/*
 * Wraps a CFX_Matrix behind IQndCore_Matrix: each operation changes the held matrix in place, and
 * MatrixOf reads it back out, giving the identity for null. DERIR_NewMatrix makes instances once
 * the core is loaded, and Release deletes them.
 */
#include "QndMatrixImpl.h"

#include <cmath>

#include "QndSdk.h"

namespace qndcore {

// Defined here so that the vtable lives in the DLL (MinGW).
Matrix::~Matrix() = default;

void Matrix::Release() { delete this; }

void Matrix::Set(float a, float b, float c, float d, float e, float f) { m_matrix.Set(a, b, c, d, e, f); }

void Matrix::Scale(float sx, float sy) { m_matrix.Concat(CFX_Matrix(sx, 0, 0, sy, 0, 0)); }

void Matrix::Translate(float x, float y) { m_matrix.Concat(CFX_Matrix(1, 0, 0, 1, x, y)); }

void Matrix::Concat(IQndCore_Matrix* other) {
  if (other) m_matrix.Concat(MatrixOf(other));
}

int Matrix::SetReverse(IQndCore_Matrix* other) {
  CFX_Matrix src = MatrixOf(other);
  // The determinant is computed in double so that products of large floats do not overflow; a zero
  // or non-finite one leaves the matrix unchanged and returns 0.
  double det = static_cast<double>(src.a) * src.d - static_cast<double>(src.b) * src.c;
  if (det == 0 || !std::isfinite(det)) return 0;
  m_matrix.SetReverse(src);
  return 1;
}

int Matrix::MatchRect(const QndCore_FloatRect& dest, const QndCore_FloatRect& src) {
  CFX_FloatRect s(src.left, src.bottom, src.right, src.top);
  CFX_FloatRect d(dest.left, dest.bottom, dest.right, dest.top);
  s.Normalize();
  d.Normalize();
  // A source without width or height cannot be mapped, so the matrix is left as it was.
  if (s.Width() == 0 || s.Height() == 0) return 0;
  float sx = d.Width() / s.Width();
  float sy = d.Height() / s.Height();
  // Each axis is scaled on its own, and the source's lower-left lands on the destination's: src
  // (0,0)-(100,50) to dest (10,10)-(210,110) gives sx 2, sy 2, e 10, f 10.
  m_matrix.Set(sx, 0, 0, sy, d.left - s.left * sx, d.bottom - s.bottom * sy);
  return 1;
}

void Matrix::TransformPoint(float& x, float& y) { m_matrix.TransformPoint(x, y); }

void Matrix::TransformRect(float& left, float& bottom, float& right, float& top) {
  CFX_FloatRect r(left, bottom, right, top);
  m_matrix.TransformRect(r);
  r.Normalize();
  left = r.left;
  bottom = r.bottom;
  right = r.right;
  top = r.top;
}

void Matrix::TransformQuad(float* points) {
  if (!points) return;
  for (int i = 0; i < 4; ++i) m_matrix.TransformPoint(points[2 * i], points[2 * i + 1]);
}

CFX_Matrix MatrixOf(IQndCore_Matrix* matrix) {
  return matrix ? static_cast<Matrix*>(matrix)->Get() : CFX_Matrix();
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_Matrix* DERIR_NewMatrix(float a, float b, float c, float d, float e, float f) {
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::Matrix(CFX_Matrix(a, b, c, d, e, f));
}

// The core's matrix object over the PDF core's CFX_Matrix.
#pragma once

#include "fxcrt/fx_coordinates.h"
#include "qndcore/QndCore.h"

namespace qndcore {

class Matrix final : public IQndCore_Matrix {
 public:
  explicit Matrix(const CFX_Matrix& m) : m_matrix(m) {}
  ~Matrix();

  void Release() override;
  void Set(float a, float b, float c, float d, float e, float f) override;
  void Scale(float sx, float sy) override;
  void Translate(float x, float y) override;
  void Concat(IQndCore_Matrix* other) override;
  int SetReverse(IQndCore_Matrix* other) override;
  int MatchRect(const QndCore_FloatRect& dest, const QndCore_FloatRect& src) override;
  void TransformPoint(float& x, float& y) override;
  void TransformRect(float& left, float& bottom, float& right, float& top) override;
  void TransformQuad(float* points) override;

  const CFX_Matrix& Get() const { return m_matrix; }
  void Assign(const CFX_Matrix& m) { m_matrix = m; }

 private:
  CFX_Matrix m_matrix;
};

// The values of any matrix the core handed out; identity for null.
CFX_Matrix MatrixOf(IQndCore_Matrix* matrix);

}  // namespace qndcore

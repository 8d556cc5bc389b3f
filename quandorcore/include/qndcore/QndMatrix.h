// Matrices of the core and the rectangle type the core exchanges in page space.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// A rectangle in page space (points, y upwards): the layout of the editor's CFloatRect.
struct QndCore_FloatRect {
  float left;
  float bottom;
  float right;
  float top;
};

// A 2-D affine matrix {a, b, c, d, e, f}: (x, y) maps to (a·x + c·y + e, b·x + d·y + f). Made by
// DERIR_NewMatrix, freed by Release. Every operation that combines matrices appends: the matrix
// as it was is applied first, then the new part (Scale, Translate and Concat build a transform
// step by step in the order they are called).
class IQndCore_Matrix {
 public:
  virtual void Release() = 0;
  virtual void Set(float a, float b, float c, float d, float e, float f) = 0;
  virtual void Scale(float sx, float sy) = 0;
  virtual void Translate(float x, float y) = 0;
  // This becomes this followed by other; a null other changes nothing.
  virtual void Concat(IQndCore_Matrix* other) = 0;
  // This becomes the inverse of other (other may be this); a matrix that cannot be inverted
  // leaves this unchanged and gives 0.
  virtual int SetReverse(IQndCore_Matrix* other) = 0;
  // This becomes the matrix that maps the rectangle src onto dest (each normalised first); 0 and
  // unchanged when src has no width or no height.
  virtual int MatchRect(const QndCore_FloatRect& dest, const QndCore_FloatRect& src) = 0;
  virtual void TransformPoint(float& x, float& y) = 0;
  // The box of the four transformed corners, normalised (left <= right, bottom <= top).
  virtual void TransformRect(float& left, float& bottom, float& right, float& top) = 0;
  // Four points given as x0, y0, x1, y1, x2, y2, x3, y3, transformed in place.
  virtual void TransformQuad(float* points) = 0;

 protected:
  ~IQndCore_Matrix() = default;  // freed through Release only
};

extern "C" {
// A new matrix with the given values; null when the core is not loaded.
QNDCORE_API IQndCore_Matrix* DERIR_NewMatrix(float a, float b, float c, float d, float e, float f);
}

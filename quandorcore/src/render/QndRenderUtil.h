// Small helpers the renderer's files share.
#pragma once

#include <cairo.h>

#include <cstdint>

class CPDF_Dictionary;
class CPDF_Stream;
class CFX_Matrix;

namespace qndcore {

// The cairo operator of a PDF blend type (Normal 0 ... Luminosity 24).
cairo_operator_t BlendOperator(int blendType);

// The backdrop colour of a luminosity soft mask ("BC", black by default) as RGB 0..1.
void BackdropColor(CPDF_Dictionary* mask, CPDF_Stream* group, double rgb[3]);

// Coordinates far outside any device are pulled in, so that cairo's fixed-point paths never wrap.
double ClampCoordinate(double v);
// A device pixel of a box of what is drawn, in the range above: geometry from a file may lie far
// beyond any device, where a plain conversion to an integer is undefined.
inline int DevicePixel(double v) { return static_cast<int>(ClampCoordinate(v)); }

// cairo's matrix of a PDF matrix; false when it cannot be used (not finite, or not invertible).
bool ToCairoMatrix(const CFX_Matrix& m, cairo_matrix_t* out);

// A colour packed as the colour state keeps it (red in bits 0-7, blue in 16-23) as 0..1.
inline void SplitStateRgb(uint32_t rgb, double* r, double* g, double* b) {
  *r = (rgb & 0xFF) / 255.0;
  *g = ((rgb >> 8) & 0xFF) / 255.0;
  *b = ((rgb >> 16) & 0xFF) / 255.0;
}

}  // namespace qndcore

/*
 * Turns PDF rendering values into cairo's terms: blend types into operators, a soft mask's
 * backdrop array into RGB, and PDF matrices into cairo matrices. Coordinates and matrix entries
 * are bounded so that geometry from a file cannot overflow cairo's fixed-point paths.
 */
#include "render/QndRenderUtil.h"

#include <algorithm>
#include <cmath>

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_coordinates.h"

namespace qndcore {

// Any blend type not listed, including 12 to 20, falls back to normal painting (OVER).
cairo_operator_t BlendOperator(int blendType) {
  switch (blendType) {
    case 1: return CAIRO_OPERATOR_MULTIPLY;
    case 2: return CAIRO_OPERATOR_SCREEN;
    case 3: return CAIRO_OPERATOR_OVERLAY;
    case 4: return CAIRO_OPERATOR_DARKEN;
    case 5: return CAIRO_OPERATOR_LIGHTEN;
    case 6: return CAIRO_OPERATOR_COLOR_DODGE;
    case 7: return CAIRO_OPERATOR_COLOR_BURN;
    case 8: return CAIRO_OPERATOR_HARD_LIGHT;
    case 9: return CAIRO_OPERATOR_SOFT_LIGHT;
    case 10: return CAIRO_OPERATOR_DIFFERENCE;
    case 11: return CAIRO_OPERATOR_EXCLUSION;
    case 21: return CAIRO_OPERATOR_HSL_HUE;
    case 22: return CAIRO_OPERATOR_HSL_SATURATION;
    case 23: return CAIRO_OPERATOR_HSL_COLOR;
    case 24: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    default: return CAIRO_OPERATOR_OVER;
  }
}

void BackdropColor(CPDF_Dictionary* mask, CPDF_Stream* group, double rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  CPDF_Array* bc = mask->GetArray("BC");
  if (!bc) return;
  // Each component is clamped to 0..1 before use.
  auto at = [bc](int i) { return std::clamp<double>(bc->GetNumberAt(i), 0, 1); };
  switch (bc->GetCount()) {
    case 1:
      rgb[0] = rgb[1] = rgb[2] = at(0);
      break;
    case 3:
      rgb[0] = at(0), rgb[1] = at(1), rgb[2] = at(2);
      break;
    case 4:
      // Each of the first three values is inverted and scaled by the inverse of the fourth: 0.2
      // and 0.5 give (1-0.2)*(1-0.5) = 0.4.
      for (int i = 0; i < 3; ++i) rgb[i] = (1 - at(i)) * (1 - at(3));
      break;
    // Two values, or more than four, leave the backdrop black.
    default:
      break;
  }
}

double ClampCoordinate(double v) {
  constexpr double kLimit = 4.0e6;
  // NaN and infinities become 0 rather than a limit, so they never reach cairo.
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kLimit, kLimit);
}

bool ToCairoMatrix(const CFX_Matrix& m, cairo_matrix_t* out) {
  double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (double v : values)
    if (!std::isfinite(v) || std::fabs(v) > 1e7) return false;
  double det = values[0] * values[3] - values[1] * values[2];
  // A determinant near zero cannot be inverted by cairo; a zero font size gives one.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  cairo_matrix_init(out, values[0], values[1], values[2], values[3], values[4], values[5]);
  return true;
}

}  // namespace qndcore

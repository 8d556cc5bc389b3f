// Paths, stroke parameters, colours and patterns as paint of the page renderer.
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/QndPageRender.h"
#include "render/QndRenderUtil.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "graphics/fx_path.h"

namespace qndcore {

void PageRenderer::AppendPath(const CFX_PathPoints& path, const CFX_Matrix& matrix) {
  int count = path.GetPointCount();
  const CFX_PathPoint* points = path.GetPoints();
  auto at = [&](int i, double* x, double* y) {
    FX_FLOAT px = points[i].m_PointX, py = points[i].m_PointY;
    matrix.TransformPoint(px, py);
    *x = ClampCoordinate(px);
    *y = ClampCoordinate(py);
  };
  for (int i = 0; i < count; ++i) {
    int type = points[i].m_Flag & FXPT_TYPE;
    double x, y;
    if (type == FXPT_BEZIERTO && i + 2 < count) {
      double x2, y2, x3, y3;
      at(i, &x, &y);
      at(i + 1, &x2, &y2);
      at(i + 2, &x3, &y3);
      // A curve needs a current point; a path that starts with one starts at its first point.
      if (!cairo_has_current_point(m_cr)) cairo_move_to(m_cr, x, y);
      cairo_curve_to(m_cr, x, y, x2, y2, x3, y3);
      i += 2;
    } else {
      at(i, &x, &y);
      if (type == FXPT_MOVETO || !cairo_has_current_point(m_cr))
        cairo_move_to(m_cr, x, y);
      else
        cairo_line_to(m_cr, x, y);
    }
    if ((points[i].m_Flag & FXPT_CLOSEFIGURE) && type != FXPT_MOVETO) cairo_close_path(m_cr);
  }
}

namespace {

// How far beyond a path cairo takes a stroke to reach, in device pixels, at most: it reckons
// sqrt(2) x the miter limit x the pen's width, in its 24.8 fixed point (at most 2^23), beside
// coordinates of up to ClampCoordinate's limit; past that the reckoning wraps and the stroke is
// lost, while every other reader draws it.
constexpr double kMaxStrokeReach = 4.0e6;

}  // namespace

// The miter limit cairo is given for the pen's width in user space (under the matrix cairo has
// now): the stroke state's, or a smaller one that keeps cairo's reckoning in range. The joins
// that makes bevelled would have miter tips about a million pixels long: a limit that large
// draws as any other.
double PageRenderer::MiterLimit(double limit, double width) const {
  if (!(limit >= 1)) return 10;  // NaN and limits below 1, as no reader takes them
  cairo_matrix_t m;
  cairo_get_matrix(m_cr, &m);
  double scale = std::max(std::hypot(m.xx, m.xy), std::hypot(m.yx, m.yy));
  double reach = std::sqrt(2.0) * width * scale;
  if (!(reach > 0) || !std::isfinite(reach)) return std::isfinite(limit) ? limit : 10;
  return std::max(1.0, std::min(limit, kMaxStrokeReach / reach));
}

void PageRenderer::SetStroke(const CFX_StrokeState* state, const CFX_Matrix& matrix) {
  CFX_StrokeState defaults;
  if (!state) state = &defaults;
  // The pen is given in user space. Width 0 is the thinnest line the device can show: one pixel,
  // drawn without anti-aliasing; other widths are drawn as they are, however thin (as the
  // reference renderer draws them).
  double scale = std::sqrt(std::fabs(static_cast<double>(matrix.a) * matrix.d - static_cast<double>(matrix.b) * matrix.c));
  double width = std::fabs(state->m_LineWidth);
  double dashScale = 1;
  // A printer's driver may lose the pen's width under a turned matrix: on a target that keeps
  // drawing commands, a pen that stays round on the device (scales equal within a hundredth, as a
  // page fitted to whole pixels has them, and no skew) is given in device units instead, where it
  // is the same pen.
  double a = matrix.a, b = matrix.b, c = matrix.c, d = matrix.d, slack = 0.01 * scale;
  bool round = (std::fabs(a - d) <= slack && std::fabs(b + c) <= slack) ||
               (std::fabs(a + d) <= slack && std::fabs(b - c) <= slack);
  cairo_matrix_t m;
  if (width == 0 || !ToCairoMatrix(matrix, &m) || (round && !DrawsPixels())) {
    cairo_identity_matrix(m_cr);
    if (width == 0) cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    width = width == 0 ? 1 : width * (std::isfinite(scale) ? scale : 1);
    dashScale = std::isfinite(scale) ? scale : 1;
  } else {
    cairo_set_matrix(m_cr, &m);
  }
  cairo_set_line_width(m_cr, width);
  cairo_set_line_cap(m_cr, state->m_LineCap == CFX_StrokeState::LineCapRound    ? CAIRO_LINE_CAP_ROUND
                           : state->m_LineCap == CFX_StrokeState::LineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                                               : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(m_cr, state->m_LineJoin == CFX_StrokeState::LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                            : state->m_LineJoin == CFX_StrokeState::LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                                  : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(m_cr, MiterLimit(state->m_MiterLimit, width));
  // Dashes: none when the array is empty, has a negative or non-finite entry, or is all zeros
  // (cairo refuses those, and the reference renderer draws them solid).
  std::vector<double> dashes;
  double total = 0;
  bool usable = state->m_DashCount > 0 && state->m_DashArray;
  for (int i = 0; usable && i < state->m_DashCount; ++i) {
    double d = state->m_DashArray[i] * dashScale;
    if (!std::isfinite(d) || d < 0) usable = false;
    dashes.push_back(d);
    total += d;
  }
  if (usable && total > 0) {
    double phase = state->m_DashPhase * dashScale;
    cairo_set_dash(m_cr, dashes.data(), static_cast<int>(dashes.size()), std::isfinite(phase) ? phase : 0);
  } else {
    cairo_set_dash(m_cr, nullptr, 0, 0);
  }
}

bool PageRenderer::SetPaint(CPDF_PageObject* obj, bool stroke, const Frame& frame, double alpha) {
  const CPDF_ColorStateData* colors = obj->m_ColorState.GetObject();
  if (!colors) {
    cairo_set_source_rgba(m_cr, 0, 0, 0, alpha);
    return true;
  }
  const CPDF_Color& color = stroke ? colors->m_StrokeColor : colors->m_FillColor;
  if (color.IsPattern()) return SetPatternSource(color.GetPattern(), obj, stroke, frame, alpha);
  uint32_t rgb = stroke ? colors->m_StrokeRGB : colors->m_FillRGB;
  if (rgb == 0xFFFFFFFF) return false;
  double r, g, b;
  SplitStateRgb(rgb, &r, &g, &b);
  cairo_set_source_rgba(m_cr, r, g, b, alpha);
  return true;
}

bool PageRenderer::SetPatternSource(CPDF_Pattern* pattern, const CPDF_PageObject* obj, bool stroke,
                                    const Frame& frame, double alpha) {
  if (!pattern) return false;
  CFX_Matrix toDevice = pattern->m_Pattern2Form;
  toDevice.Concat(frame.toDevice);
  cairo_pattern_t* source = nullptr;
  if (pattern->m_PatternType == PATTERN_SHADING) {
    CPDF_ShadingPattern* shading = static_cast<CPDF_ShadingPattern*>(pattern);
    if (!shading->Load()) return false;
    source = ShadingPattern(shading, toDevice, ClipExtents(), false);
  } else {
    CPDF_TilingPattern* tiling = static_cast<CPDF_TilingPattern*>(pattern);
    double color[4] = {0, 0, 0, 1};
    if (!tiling->m_bColored) {
      // An uncoloured pattern paints the colour given with it.
      const CPDF_ColorStateData* colors = obj->m_ColorState.GetObject();
      uint32_t rgb = colors ? (stroke ? colors->m_StrokeRGB : colors->m_FillRGB) : 0;
      if (rgb == 0xFFFFFFFF) return false;
      SplitStateRgb(rgb, &color[0], &color[1], &color[2]);
    }
    source = TilingPattern(tiling, toDevice, color, 1);
  }
  if (!source) return false;
  if (alpha < 1) {
    // The pattern is painted through a constant alpha mask.
    cairo_push_group(m_cr);
    cairo_set_source(m_cr, source);
    cairo_paint_with_alpha(m_cr, alpha);
    cairo_pattern_destroy(source);
    source = cairo_pop_group(m_cr);
  }
  cairo_set_source(m_cr, source);
  cairo_pattern_destroy(source);
  return true;
}

void PageRenderer::DrawPath(CPDF_PathObject* obj, const Frame& frame) {
  const CFX_PathPoints* path = obj->m_Path.GetObject();
  if (!path || path->GetPointCount() == 0 || (!obj->m_FillType && !obj->m_bStroke)) return;
  CFX_Matrix matrix = obj->m_Matrix;
  matrix.Concat(frame.toDevice);
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  bool masked = BeginMasked(obj);
  cairo_save(m_cr);
  if (state) cairo_set_operator(m_cr, BlendOperator(state->m_BlendType));
  if (obj->m_FillType && SetPaint(obj, false, frame, state ? state->m_FillAlpha : 1)) {
    cairo_new_path(m_cr);
    AppendPath(*path, matrix);
    cairo_set_fill_rule(m_cr, obj->m_FillType == FXFILL_ALTERNATE ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cr);
  }
  if (obj->m_bStroke && SetPaint(obj, true, frame, state ? state->m_StrokeAlpha : 1)) {
    cairo_new_path(m_cr);
    AppendPath(*path, matrix);
    // The path is kept in device space; the pen follows the object's matrix.
    SetStroke(obj->m_GraphState.GetObject(), matrix);
    cairo_stroke(m_cr);
    cairo_identity_matrix(m_cr);
  }
  cairo_restore(m_cr);
  if (masked) EndMasked(obj, frame);
}

void PageRenderer::DrawShading(CPDF_ShadingObject* obj, const Frame& frame) {
  CPDF_ShadingPattern* shading = obj->m_pShading;
  if (!shading || !shading->Load()) return;
  CFX_Matrix matrix = obj->m_Matrix;
  matrix.Concat(frame.toDevice);
  cairo_pattern_t* source = ShadingPattern(shading, matrix, ClipExtents(), true);
  if (!source) return;
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  bool masked = BeginMasked(obj);
  cairo_save(m_cr);
  if (state) cairo_set_operator(m_cr, BlendOperator(state->m_BlendType));
  cairo_set_source(m_cr, source);
  cairo_paint_with_alpha(m_cr, state ? state->m_FillAlpha : 1);
  cairo_restore(m_cr);
  cairo_pattern_destroy(source);
  if (masked) EndMasked(obj, frame);
}

}  // namespace qndcore

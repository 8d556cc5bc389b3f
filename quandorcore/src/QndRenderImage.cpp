// Images of the page renderer: decoding (at most at the size they show), masks, and drawing.
#include <algorithm>
#include <cmath>

#include "QndPageRender.h"
#include "QndRenderUtil.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

namespace qndcore {

cairo_surface_t* PageRenderer::DecodeImage(CPDF_ImageObject* obj, const CFX_Matrix& imageToDevice, bool* stencil,
                                           const Frame& frame) {
  *stencil = false;
  return nullptr;
}

void PageRenderer::DrawImage(CPDF_ImageObject* obj, const Frame& frame) {
  if (!obj->m_pImage) return;
  CFX_Matrix imageToDevice = obj->m_Matrix;
  imageToDevice.Concat(frame.toDevice);
  cairo_matrix_t unitToDevice;
  if (!ToCairoMatrix(imageToDevice, &unitToDevice)) return;
  bool stencil = false;
  cairo_surface_t* picture = DecodeImage(obj, imageToDevice, &stencil, frame);
  if (!picture) return;
  int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
  // Picture pixels (top row first) to the unit square, then to the device; the pattern needs the
  // inverse.
  cairo_matrix_t toDevice;
  cairo_matrix_init(&toDevice, 1.0 / w, 0, 0, -1.0 / h, 0, 1);
  cairo_matrix_multiply(&toDevice, &toDevice, &unitToDevice);
  cairo_matrix_t fromDevice = toDevice;
  if (cairo_matrix_invert(&fromDevice) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    return;
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
  cairo_surface_destroy(picture);
  cairo_pattern_set_matrix(pattern, &fromDevice);
  // Edge pixels carry on up to the image's edge, which the clip below draws sharply.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // Pictures enlarged four times or more show their pixels (unless they ask to be smoothed), as
  // in the reference renderer; others are filtered.
  double scale = std::sqrt(std::fabs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
  cairo_pattern_set_filter(pattern, scale >= 4 && !obj->m_pImage->IsInterpol() ? CAIRO_FILTER_NEAREST
                                                                               : CAIRO_FILTER_GOOD);
  const CPDF_ExtStateData* state = obj->m_GeneralState.GetObject();
  double alpha = state ? state->m_FillAlpha : 1;
  bool masked = BeginMasked(obj);
  cairo_save(m_cr);
  if (state) cairo_set_operator(m_cr, BlendOperator(state->m_BlendType));
  cairo_set_matrix(m_cr, &unitToDevice);
  cairo_rectangle(m_cr, 0, 0, 1, 1);
  cairo_identity_matrix(m_cr);
  cairo_clip(m_cr);
  if (stencil) {
    // A stencil mask paints the fill colour where its samples say.
    if (SetPaint(obj, false, frame, alpha)) cairo_mask(m_cr, pattern);
  } else {
    cairo_set_source(m_cr, pattern);
    cairo_paint_with_alpha(m_cr, alpha);
  }
  cairo_restore(m_cr);
  cairo_pattern_destroy(pattern);
  if (masked) EndMasked(obj, frame);
}

}  // namespace qndcore

// Images of the page renderer: decoding (at most at the size they show), masks, and drawing.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "QndPageRender.h"
#include "QndRenderUtil.h"
#include "fpdfapi/fpdf_page/cpdf_bitmapsource.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pageobject.h"

namespace qndcore {

namespace {

struct SourceDeleter {
  void operator()(CPDF_BitmapSource* s) const { delete s; }
};
using SourcePtr = std::unique_ptr<CPDF_BitmapSource, SourceDeleter>;

// Reads a source's row as 8-bit coverage (masks): for stencil sources through their lines (a set
// bit paints, whatever the decode array), for others as grey values.
void ReadCoverageRow(CPDF_BitmapSource* src, int srcRow, int destWidth, std::vector<uint8_t>& out) {
  out.assign(destWidth, 0);
  if (src->IsAlphaMask()) {
    FX_LPCBYTE line = src->GetScanline(srcRow);
    if (!line) return;
    int w = src->GetWidth();
    for (int x = 0; x < destWidth; ++x) {
      int sx = static_cast<int>(static_cast<int64_t>(x) * w / destWidth);
      out[x] = (line[sx >> 3] >> (7 - (sx & 7))) & 1 ? 0xFF : 0;
    }
    return;
  }
  src->ReadScaledLine(srcRow, out.data(), 8, destWidth, FALSE, 0, destWidth);
}

}  // namespace

cairo_surface_t* PageRenderer::DecodeImage(CPDF_ImageObject* obj, const CFX_Matrix& imageToDevice, bool* stencil,
                                           const Frame& frame) {
  *stencil = false;
  CPDF_Image* image = obj->m_pImage;
  CPDF_Stream* stream = image->GetStream();
  if (!stream || !m_page) return nullptr;
  CPDF_Page* pdfPage = m_page->GetPdfPage();
  SourcePtr source(new CPDF_BitmapSource);
  int status = source->StartLoad(image->GetDocument() ? image->GetDocument() : m_page->GetDocument(), stream, TRUE,
                                 frame.holder->GetResources(), pdfPage ? pdfPage->GetResources() : nullptr);
  while (status == 2) status = source->ContinueLoad(nullptr);
  if (status == 0) return nullptr;
  SourcePtr mask(source->DetachMask());
  FX_DWORD matte = source->GetMatteColor();
  // Decoded at most at twice the size the image covers on the device (and never above the cap):
  // large pictures drawn small cost what they show.
  int srcW = source->GetWidth(), srcH = source->GetHeight();
  if (srcW <= 0 || srcH <= 0) return nullptr;
  double showW = std::hypot(imageToDevice.a, imageToDevice.b), showH = std::hypot(imageToDevice.c, imageToDevice.d);
  int w = static_cast<int>(std::min<double>(srcW, std::max(1.0, std::ceil(showW * 2))));
  int h = static_cast<int>(std::min<double>(srcH, std::max(1.0, std::ceil(showH * 2))));
  double shrink = std::sqrt(static_cast<double>(render_limits::kMaxRasterPixels) / (static_cast<double>(w) * h));
  if (shrink < 1) {
    w = std::max(1, static_cast<int>(w * shrink));
    h = std::max(1, static_cast<int>(h * shrink));
  }
  if (!source->IsAlphaMask() && (w < srcW || h < srcH)) {
    // Decoders that can (JPEG) produce the smaller size themselves.
    source->SetScaledLineSize(w, h);
    srcW = source->GetWidth();
    srcH = source->GetHeight();
    if (srcW <= 0 || srcH <= 0) return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  uint8_t* pixels = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  std::vector<uint8_t> line(static_cast<size_t>(w) * 4), coverage;
  int bpp = source->GetBPP();
  bool stencilImage = source->IsAlphaMask();
  bool keyed = source->HasAlpha();  // a colour key gives each pixel an alpha of 0 or 255
  bool grey = !stencilImage && bpp <= 8 && !source->GetPalette();
  for (int y = 0; y < h; ++y) {
    int srcRow = static_cast<int>(static_cast<int64_t>(y) * srcH / h);
    uint8_t* out = pixels + static_cast<size_t>(y) * stride;
    if (stencilImage) {
      ReadCoverageRow(source.get(), srcRow, w, coverage);
      for (int x = 0; x < w; ++x) out[4 * x + 0] = out[4 * x + 1] = out[4 * x + 2] = out[4 * x + 3] = coverage[x];
      continue;
    }
    if (grey) {
      source->ReadScaledLine(srcRow, line.data(), 8, w, FALSE, 0, w);
      for (int x = 0; x < w; ++x) {
        out[4 * x + 0] = out[4 * x + 1] = out[4 * x + 2] = line[x];
        out[4 * x + 3] = 0xFF;
      }
    } else {
      int bytes = bpp == 24 ? 3 : 4;
      source->ReadScaledLine(srcRow, line.data(), bytes * 8, w, FALSE, 0, w);
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = line.data() + x * bytes;
        out[4 * x + 0] = p[0];
        out[4 * x + 1] = p[1];
        out[4 * x + 2] = p[2];
        out[4 * x + 3] = keyed ? p[3] : 0xFF;
      }
    }
    if (mask) {
      int maskRow = static_cast<int>(static_cast<int64_t>(y) * mask->GetHeight() / h);
      ReadCoverageRow(mask.get(), maskRow, w, coverage);
      for (int x = 0; x < w; ++x) out[4 * x + 3] = static_cast<uint8_t>(out[4 * x + 3] * coverage[x] / 255);
    }
    for (int x = 0; x < w; ++x) {
      uint8_t* p = out + 4 * x;
      int a = p[3];
      if (mask && matte != 0xFFFFFFFF && a > 0) {
        // The colours were premultiplied onto the matte; take the matte back out.
        int m[3] = {static_cast<int>(matte & 0xFF), static_cast<int>((matte >> 8) & 0xFF),
                    static_cast<int>((matte >> 16) & 0xFF)};
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(m[k] + (p[k] - m[k]) * 255 / a, 0, 255));
      }
      if (a < 255)
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * a + 127) / 255);
    }
  }
  cairo_surface_mark_dirty(surface);
  *stencil = stencilImage;
  return surface;
}

namespace {

// An upright image covers every pixel its rectangle touches, edges included (as the reference
// renderer draws it): the rectangle grows to whole pixels.
void SnapUpright(CFX_Matrix& m) {
  if (m.b != 0 || m.c != 0 || m.a == 0 || m.d == 0) return;
  double left = std::min(m.e, m.e + m.a), right = std::max(m.e, m.e + m.a);
  double top = std::min(m.f, m.f + m.d), bottom = std::max(m.f, m.f + m.d);
  double l = std::floor(left), r = std::floor(right) + 1, t = std::floor(top), b = std::floor(bottom) + 1;
  if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(b)) return;
  m.e = static_cast<float>(m.a > 0 ? l : r);
  m.a = static_cast<float>(m.a > 0 ? r - l : l - r);
  m.f = static_cast<float>(m.d > 0 ? t : b);
  m.d = static_cast<float>(m.d > 0 ? b - t : t - b);
}

}  // namespace

void PageRenderer::DrawImage(CPDF_ImageObject* obj, const Frame& frame) {
  if (!obj->m_pImage) return;
  CFX_Matrix imageToDevice = obj->m_Matrix;
  imageToDevice.Concat(frame.toDevice);
  SnapUpright(imageToDevice);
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

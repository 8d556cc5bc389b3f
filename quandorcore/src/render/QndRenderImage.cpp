// Images of the page renderer: decoding (at most at the size they show), masks, and drawing.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "render/QndPageRender.h"
#include "render/QndRenderCache.h"
#include "render/QndRenderUtil.h"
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
// bit paints, whatever the decode array), for others as grey values, through the palette a decode
// array gives them (a soft mask with /Decode [1 0] is inverted).
void ReadCoverageRow(CPDF_BitmapSource* src, int srcRow, int destWidth, std::vector<uint8_t>& out) {
  out.assign(destWidth, 0);
  int w = src->GetWidth(), bpp = src->GetBPP();
  const FX_DWORD* palette = src->GetPalette();
  if ((src->IsAlphaMask() && bpp == 1) || (palette && (bpp == 1 || bpp == 8))) {
    FX_LPCBYTE line = src->GetScanline(srcRow);
    if (!line) return;
    bool stencil = src->IsAlphaMask() && bpp == 1;
    for (int x = 0; x < destWidth; ++x) {
      int sx = static_cast<int>(static_cast<int64_t>(x) * w / destWidth);
      int index = bpp == 1 ? (line[sx >> 3] >> (7 - (sx & 7))) & 1 : line[sx];
      // A grey palette entry holds the grey in every channel; blue stands for it.
      out[x] = stencil ? (index ? 0xFF : 0) : static_cast<uint8_t>(palette[index] & 0xFF);
    }
    return;
  }
  src->ReadScaledLine(srcRow, out.data(), 8, destWidth, FALSE, 0, destWidth);
}

// A whole source row as B, G, R, A (straight alpha): palette entries looked up, grey spread, a
// colour key's alpha kept. A row that cannot be had reads white.
void ReadRow(CPDF_BitmapSource* src, int row, uint8_t* out) {
  int w = src->GetWidth(), bpp = src->GetBPP();
  FX_LPCBYTE line = src->GetScanline(row);
  const FX_DWORD* palette = src->GetPalette();
  for (int x = 0; x < w; ++x, out += 4) {
    uint32_t argb = 0xFFFFFFFF;
    if (line) {
      if (bpp == 1) {
        int index = (line[x >> 3] >> (7 - (x & 7))) & 1;
        argb = palette ? palette[index] : (index ? 0xFFFFFFFFu : 0xFF000000u);
      } else if (bpp == 8) {
        argb = palette ? palette[line[x]] : 0xFF000000u | line[x] * 0x010101u;
      } else if (bpp == 24) {
        const uint8_t* p = line + x * 3;
        argb = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
      } else if (bpp == 32) {
        const uint8_t* p = line + x * 4;
        argb = (src->HasAlpha() ? uint32_t(p[3]) << 24 : 0xFF000000u) | p[2] << 16 | p[1] << 8 | p[0];
      }
    }
    out[0] = argb & 0xFF;
    out[1] = (argb >> 8) & 0xFF;
    out[2] = (argb >> 16) & 0xFF;
    out[3] = argb >> 24;
  }
}

}  // namespace

cairo_surface_t* PageRenderer::DecodeImage(CPDF_ImageObject* obj, const CFX_Matrix& imageToDevice, bool* stencil,
                                           const Frame& frame) {
  *stencil = false;
  CPDF_Image* image = obj->m_pImage;
  CPDF_Stream* stream = image->GetStream();
  if (!stream || !m_page) return nullptr;
  // The size the picture is wanted at: the device size (upright images) or twice it.
  double showW = std::hypot(imageToDevice.a, imageToDevice.b), showH = std::hypot(imageToDevice.c, imageToDevice.d);
  bool upright = imageToDevice.b == 0 && imageToDevice.c == 0;
  double wantW = upright ? std::round(showW) : std::ceil(showW * 2);
  double wantH = upright ? std::round(showH) : std::ceil(showH * 2);
  int keyW = static_cast<int>(std::min(wantW, 1e6)), keyH = static_cast<int>(std::min(wantH, 1e6));
  RenderCache* cache = m_page->GetRenderCache();
  if (cache) {
    if (cairo_surface_t* kept = cache->Find(stream, keyW, keyH, stencil)) return kept;
  }
  CPDF_Page* pdfPage = m_page->GetPdfPage();
  SourcePtr source(new CPDF_BitmapSource);
  int status = source->StartLoad(image->GetDocument() ? image->GetDocument() : m_page->GetDocument(), stream, TRUE,
                                 frame.holder->GetResources(), pdfPage ? pdfPage->GetResources() : nullptr);
  while (status == 2) status = source->ContinueLoad(nullptr);
  if (status == 0) return nullptr;
  SourcePtr mask(source->DetachMask());
  FX_DWORD matte = source->GetMatteColor();
  int srcW = source->GetWidth(), srcH = source->GetHeight();
  if (srcW <= 0 || srcH <= 0) return nullptr;
  // Decoded at most at the size the image covers on the device (and never above the cap), each
  // pixel the average of the image pixels it covers: large pictures drawn small cost what they
  // show. An upright image, whose rectangle is whole pixels, gets exactly its pixels; another
  // gets twice its size, for the filter that draws it.
  int w = static_cast<int>(std::min<double>(srcW, std::max(1.0, wantW)));
  int h = static_cast<int>(std::min<double>(srcH, std::max(1.0, wantH)));
  double shrink = std::sqrt(static_cast<double>(render_limits::kMaxRasterPixels) / (static_cast<double>(w) * h));
  if (shrink < 1) {
    w = std::max(1, static_cast<int>(w * shrink));
    h = std::max(1, static_cast<int>(h * shrink));
  }
  if (!(source->IsAlphaMask() && source->GetBPP() == 1) && (w < srcW || h < srcH)) {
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
  int bpp = source->GetBPP();
  bool stencilImage = source->IsAlphaMask() && bpp == 1;
  // Every source row is read whole, premultiplied, and averaged into its destination pixels:
  // destination pixel i takes source pixels from floor(i * srcW / w) up to the next one's start.
  auto spread = [](int from, int to) {
    std::vector<int> target(from);
    for (int i = 0; i < to; ++i) {
      int start = static_cast<int>(static_cast<int64_t>(i) * from / to);
      int end = static_cast<int>(static_cast<int64_t>(i + 1) * from / to);
      for (int k = start; k < end; ++k) target[k] = i;
    }
    return target;
  };
  std::vector<int> columnOf = spread(srcW, w), rowOf = spread(srcH, h);
  std::vector<uint8_t> line(static_cast<size_t>(srcW) * 4), coverage;
  std::vector<uint32_t> sums(static_cast<size_t>(w) * 4), counts(w);
  int row = -1;
  auto flush = [&]() {
    if (row < 0) return;
    uint8_t* out = pixels + static_cast<size_t>(row) * stride;
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k)
        out[4 * x + k] = counts[x] ? static_cast<uint8_t>((sums[4 * x + k] + counts[x] / 2) / counts[x]) : 0;
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
  };
  int matteRgb[3] = {static_cast<int>(matte & 0xFF), static_cast<int>((matte >> 8) & 0xFF),
                     static_cast<int>((matte >> 16) & 0xFF)};
  for (int ys = 0; ys < srcH; ++ys) {
    int yd = rowOf[ys];
    if (yd != row) {
      flush();
      row = yd;
    }
    if (stencilImage) {
      ReadCoverageRow(source.get(), ys, srcW, coverage);
      for (int x = 0; x < srcW; ++x) line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = line[4 * x + 3] = coverage[x];
    } else {
      ReadRow(source.get(), ys, line.data());
      if (mask) {
        int maskW = mask->GetWidth();
        ReadCoverageRow(mask.get(), static_cast<int>(static_cast<int64_t>(ys) * mask->GetHeight() / srcH), maskW,
                        coverage);
        for (int x = 0; x < srcW; ++x) {
          uint8_t* q = line.data() + static_cast<size_t>(x) * 4;
          q[3] = static_cast<uint8_t>(q[3] * coverage[static_cast<int64_t>(x) * maskW / srcW] / 255);
        }
      }
      for (int x = 0; x < srcW; ++x) {
        uint8_t* q = line.data() + static_cast<size_t>(x) * 4;
        int a = q[3];
        if (mask && matte != 0xFFFFFFFF && a > 0) {
          // The colours were premultiplied onto the matte; take the matte back out.
          for (int k = 0; k < 3; ++k)
            q[k] = static_cast<uint8_t>(std::clamp(matteRgb[k] + (q[k] - matteRgb[k]) * 255 / a, 0, 255));
        }
        if (a < 255)
          for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>((q[k] * a + 127) / 255);
      }
    }
    for (int x = 0; x < srcW; ++x) {
      int xd = columnOf[x];
      for (int k = 0; k < 4; ++k) sums[4 * xd + k] += line[4 * x + k];
      ++counts[xd];
    }
  }
  flush();
  cairo_surface_mark_dirty(surface);
  *stencil = stencilImage;
  if (cache) cache->Keep(stream, keyW, keyH, stencilImage, surface);
  return surface;
}

namespace {

// An upright image covers every pixel its rectangle touches, edges included (as the reference
// renderer draws it): the rectangle grows to whole pixels and the picture is stretched onto them.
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
  // A printer's driver may not turn or mirror pictures rightly: on a target that keeps drawing
  // commands the picture's pixels are turned or mirrored instead, so that it goes upright.
  bool upright = DrawsPixels() || stencil || Upright(&picture, &toDevice);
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
  // in the reference renderer, and so do stencil masks drawn at their size or larger; others are
  // filtered.
  double scale = std::sqrt(std::fabs(toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx));
  bool pixels = (scale >= 4 && !obj->m_pImage->IsInterpol()) || (stencil && scale >= 1);
  cairo_pattern_set_filter(pattern, pixels ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  if (pixels) {
    // Each picture pixel covers the device pixels from where it starts up to where the next one
    // starts (the reference renderer's replication): device pixels are sampled at their far edge
    // rather than their centre.
    cairo_matrix_t edge;
    cairo_matrix_init_translate(&edge, 0.499, 0.499);
    cairo_matrix_multiply(&fromDevice, &edge, &fromDevice);
    cairo_pattern_set_matrix(pattern, &fromDevice);
  }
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
    if (!upright) {
      // Turned at another angle: the picture as the device shows it, one pixel for each device
      // pixel.
      cairo_pattern_t* shown = DevicePicture(pattern);
      if (shown) {
        cairo_pattern_destroy(pattern);
        pattern = shown;
      }
    }
    cairo_set_source(m_cr, pattern);
    cairo_paint_with_alpha(m_cr, alpha);
  }
  cairo_restore(m_cr);
  cairo_pattern_destroy(pattern);
  if (masked) EndMasked(obj, frame);
}

bool PageRenderer::Upright(cairo_surface_t** picture, cairo_matrix_t* toDevice) {
  const cairo_matrix_t& m = *toDevice;
  double size = std::max({std::fabs(m.xx), std::fabs(m.xy), std::fabs(m.yx), std::fabs(m.yy)}), slack = 1e-6 * size;
  bool straight = std::fabs(m.xy) <= slack && std::fabs(m.yx) <= slack;
  bool quarter = std::fabs(m.xx) <= slack && std::fabs(m.yy) <= slack;
  if (!straight && !quarter) return false;
  if (straight && m.xx > 0 && m.yy > 0) return true;
  int w = cairo_image_surface_get_width(*picture), h = cairo_image_surface_get_height(*picture);
  // The new picture's pixels to the old one's: each axis of the device takes the picture axis
  // that runs along it, counted from the end where the device's runs start.
  cairo_matrix_t toOld;
  if (straight)
    cairo_matrix_init(&toOld, m.xx > 0 ? 1 : -1, 0, 0, m.yy > 0 ? 1 : -1, m.xx > 0 ? 0 : w, m.yy > 0 ? 0 : h);
  else
    cairo_matrix_init(&toOld, 0, m.xy > 0 ? 1 : -1, m.yx > 0 ? 1 : -1, 0, m.yx > 0 ? 0 : w, m.xy > 0 ? 0 : h);
  int nw = straight ? w : h, nh = straight ? h : w;
  cairo_surface_t* turned = cairo_image_surface_create(cairo_image_surface_get_format(*picture), nw, nh);
  if (cairo_surface_status(turned) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(turned);
    return false;
  }
  cairo_t* cr = cairo_create(turned);
  cairo_pattern_t* source = cairo_pattern_create_for_surface(*picture);
  cairo_pattern_set_matrix(source, &toOld);
  cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, source);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_pattern_destroy(source);
  cairo_destroy(cr);
  cairo_surface_destroy(*picture);
  *picture = turned;
  cairo_matrix_multiply(toDevice, &toOld, toDevice);
  return true;
}

cairo_pattern_t* PageRenderer::DevicePicture(cairo_pattern_t* pattern) {
  // What the clip lets show (the picture's own rectangle is in the clip already).
  cairo_rectangle_int_t area = ClipExtents();
  if (area.width <= 0 || area.height <= 0 || int64_t(area.width) * area.height > render_limits::kMaxRasterPixels)
    return nullptr;
  cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height);
  if (cairo_surface_status(raster) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(raster);
    return nullptr;
  }
  // The whole area is painted (the pattern's edge pixels carry on outwards), so that an opaque
  // picture stays opaque; the clip cuts it where the page draws.
  cairo_t* cr = cairo_create(raster);
  cairo_translate(cr, -area.x, -area.y);
  cairo_set_source(cr, pattern);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_pattern_t* upright = cairo_pattern_create_for_surface(raster);
  cairo_surface_destroy(raster);
  cairo_matrix_t at;
  cairo_matrix_init_translate(&at, -area.x, -area.y);
  cairo_pattern_set_matrix(upright, &at);
  cairo_pattern_set_filter(upright, CAIRO_FILTER_NEAREST);
  return upright;
}

}  // namespace qndcore

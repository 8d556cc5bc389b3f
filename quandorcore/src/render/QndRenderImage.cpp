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
  if (line && bpp == 24) {
    // The common case (colour photographs) in a loop of its own.
    for (int x = 0; x < w; ++x, out += 4, line += 3) {
      out[0] = line[0];
      out[1] = line[1];
      out[2] = line[2];
      out[3] = 0xFF;
    }
    return;
  }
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

// The source rows (or columns) that output row i of `to` takes from `from` of them: those it
// covers, or the nearest one where the source has fewer than the output.
struct Span {
  int first, last;
};
std::vector<Span> Spans(int from, int to) {
  std::vector<Span> spans(to);
  for (int i = 0; i < to; ++i) {
    int a = static_cast<int>(static_cast<int64_t>(i) * from / to);
    int b = static_cast<int>(static_cast<int64_t>(i + 1) * from / to);
    if (b <= a) {
      a = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * from / (2 * static_cast<int64_t>(to)));
      b = a + 1;
    }
    spans[i] = {a, b};
  }
  return spans;
}

// Set bits among bits [first, last) of a row, most significant bit first.
int CountOnes(const uint8_t* bits, int first, int last) {
  int firstByte = first >> 3, lastByte = (last - 1) >> 3;
  uint8_t head = static_cast<uint8_t>(0xFF >> (first & 7)), tail = static_cast<uint8_t>(0xFF << (7 - ((last - 1) & 7)));
  if (firstByte == lastByte) return __builtin_popcount(bits[firstByte] & head & tail);
  int n = __builtin_popcount(bits[firstByte] & head) + __builtin_popcount(bits[lastByte] & tail);
  for (int i = firstByte + 1; i < lastByte; ++i) n += __builtin_popcount(bits[i]);
  return n;
}

// One mask row as sums of coverage (0 to 255 a sample) over each output column's span. One-bit
// rows are counted a byte at a time: a mask of tens of thousands of samples a row costs little.
void ReduceMaskRow(CPDF_BitmapSource* mask, int row, const std::vector<Span>& columns, std::vector<uint32_t>& sums,
                   std::vector<uint8_t>& coverage) {
  int bpp = mask->GetBPP();
  const FX_DWORD* palette = mask->GetPalette();
  FX_LPCBYTE line = bpp == 1 || bpp == 8 ? mask->GetScanline(row) : nullptr;
  if (line && bpp == 1) {
    bool stencil = mask->IsAlphaMask();
    uint32_t off = stencil || !palette ? 0 : palette[0] & 0xFF, on = stencil || !palette ? 0xFF : palette[1] & 0xFF;
    for (size_t x = 0; x < columns.size(); ++x) {
      int n = columns[x].last - columns[x].first, ones = CountOnes(line, columns[x].first, columns[x].last);
      sums[x] = ones * on + (n - ones) * off;
    }
    return;
  }
  if (line && bpp == 8) {
    for (size_t x = 0; x < columns.size(); ++x) {
      uint32_t sum = 0;
      for (int i = columns[x].first; i < columns[x].last; ++i) sum += palette ? palette[line[i]] & 0xFF : line[i];
      sums[x] = sum;
    }
    return;
  }
  ReadCoverageRow(mask, row, mask->GetWidth(), coverage);
  for (size_t x = 0; x < columns.size(); ++x) {
    uint32_t sum = 0;
    for (int i = columns[x].first; i < columns[x].last; ++i) sum += coverage[i];
    sums[x] = sum;
  }
}

// One image row, premultiplied, as sums of B, G, R, A over each output column's span.
void ReduceImageRow(CPDF_BitmapSource* source, int row, const std::vector<Span>& columns, std::vector<uint8_t>& line,
                    std::vector<uint32_t>& sums) {
  ReadRow(source, row, line.data());
  for (size_t x = 0; x < columns.size(); ++x) {
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = columns[x].first; i < columns[x].last; ++i) {
      const uint8_t* q = line.data() + static_cast<size_t>(i) * 4;
      for (int k = 0; k < 3; ++k) sum[k] += (q[k] * q[3] + 127) / 255;
      sum[3] += q[3];
    }
    for (int k = 0; k < 4; ++k) sums[4 * x + k] = sum[k];
  }
}

// An image whose soft mask has more samples than it (in either direction), at w x h: each output
// pixel is the average of the image pixels it covers (or the nearest one) times the average of
// the mask samples it covers. The mask is read row by row and never expanded: a mask of 35,000 x
// 4,000 samples over a 2 x 2 picture costs one pass over its bits.
void SampleWithFinerMask(CPDF_BitmapSource* source, CPDF_BitmapSource* mask, FX_DWORD matte, int w, int h,
                         uint8_t* pixels, int stride) {
  int srcW = source->GetWidth(), srcH = source->GetHeight(), maskW = mask->GetWidth(), maskH = mask->GetHeight();
  std::vector<Span> imageColumns = Spans(srcW, w), imageRows = Spans(srcH, h);
  std::vector<Span> maskColumns = Spans(maskW, w), maskRows = Spans(maskH, h);
  std::vector<uint8_t> line(static_cast<size_t>(srcW) * 4), coverage;
  // Row sums fit 32 bits (a row is at most 131,071 samples); totals over many rows may not.
  std::vector<uint32_t> imageRow(static_cast<size_t>(w) * 4), maskRow(w);
  std::vector<uint64_t> colour(static_cast<size_t>(w) * 4), cover(w);
  // A source row that stands for several output rows is reduced once.
  int imageRowRead = -1, maskRowRead = -1;
  int matteRgb[3] = {static_cast<int>(matte & 0xFF), static_cast<int>((matte >> 8) & 0xFF),
                     static_cast<int>((matte >> 16) & 0xFF)};
  for (int y = 0; y < h; ++y) {
    std::fill(colour.begin(), colour.end(), 0);
    std::fill(cover.begin(), cover.end(), 0);
    for (int ys = imageRows[y].first; ys < imageRows[y].last; ++ys) {
      if (ys != imageRowRead) ReduceImageRow(source, ys, imageColumns, line, imageRow);
      imageRowRead = ys;
      for (size_t i = 0; i < colour.size(); ++i) colour[i] += imageRow[i];
    }
    for (int ys = maskRows[y].first; ys < maskRows[y].last; ++ys) {
      if (ys != maskRowRead) ReduceMaskRow(mask, ys, maskColumns, maskRow, coverage);
      maskRowRead = ys;
      for (int x = 0; x < w; ++x) cover[x] += maskRow[x];
    }
    uint8_t* out = pixels + static_cast<size_t>(y) * stride;
    int imageN = imageRows[y].last - imageRows[y].first, maskN = maskRows[y].last - maskRows[y].first;
    for (int x = 0; x < w; ++x, out += 4) {
      uint64_t n = static_cast<uint64_t>(imageN) * (imageColumns[x].last - imageColumns[x].first);
      uint64_t m = static_cast<uint64_t>(maskN) * (maskColumns[x].last - maskColumns[x].first);
      int c[4];
      for (int k = 0; k < 4; ++k) c[k] = static_cast<int>((colour[4 * x + k] + n / 2) / n);
      int cov = static_cast<int>((cover[x] + m / 2) / m);
      int a = (c[3] * cov + 127) / 255;
      for (int k = 0; k < 3; ++k) {
        int v = (c[k] * cov + 127) / 255;
        if (matte != 0xFFFFFFFF && a > 0 && c[3] > 0) {
          // The colours were premultiplied onto the matte; take the matte back out.
          int straight = c[k] * 255 / c[3];
          straight = std::clamp(matteRgb[k] + (straight - matteRgb[k]) * 255 / a, 0, 255);
          v = (straight * a + 127) / 255;
        }
        out[k] = static_cast<uint8_t>(std::min(v, a));
      }
      out[3] = static_cast<uint8_t>(a);
    }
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
  source->KeepLargerMask(TRUE);
  int status = source->StartLoad(image->GetDocument() ? image->GetDocument() : m_page->GetDocument(), stream, TRUE,
                                 frame.holder->GetResources(), pdfPage ? pdfPage->GetResources() : nullptr);
  while (status == 2) status = source->ContinueLoad(nullptr);
  if (status == 0) return nullptr;
  SourcePtr mask(source->DetachMask());
  FX_DWORD matte = source->GetMatteColor();
  int srcW = source->GetWidth(), srcH = source->GetHeight();
  if (srcW <= 0 || srcH <= 0) return nullptr;
  // A soft mask with more samples than the image (kept at its own size by the load) gives the
  // picture its detail.
  bool finerMask = mask && (mask->GetWidth() > srcW || mask->GetHeight() > srcH);
  int detailW = finerMask ? std::max(srcW, mask->GetWidth()) : srcW;
  int detailH = finerMask ? std::max(srcH, mask->GetHeight()) : srcH;
  // Decoded at most at the size the image covers on the device (and never above the cap), each
  // pixel the average of the image pixels it covers: large pictures drawn small cost what they
  // show. An upright image, whose rectangle is whole pixels, gets exactly its pixels; another
  // gets twice its size, for the filter that draws it.
  int w = static_cast<int>(std::min<double>(detailW, std::max(1.0, wantW)));
  int h = static_cast<int>(std::min<double>(detailH, std::max(1.0, wantH)));
  double shrink = std::sqrt(static_cast<double>(render_limits::kMaxRasterPixels) / (static_cast<double>(w) * h));
  if (shrink < 1) {
    w = std::max(1, static_cast<int>(w * shrink));
    h = std::max(1, static_cast<int>(h * shrink));
  }
  if (!(source->IsAlphaMask() && source->GetBPP() == 1) && (w < srcW || h < srcH)) {
    // Decoders that can (JPEG) produce the smaller size themselves. The rows below are read
    // once, in order.
    source->SetScaledLineSize(std::min(w, srcW), std::min(h, srcH));
    source->ReadLinesOnce();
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
  if (finerMask) {
    SampleWithFinerMask(source.get(), mask.get(), matte, w, h, pixels, stride);
    cairo_surface_mark_dirty(surface);
    if (cache) cache->Keep(stream, keyW, keyH, false, surface);
    return surface;
  }
  int bpp = source->GetBPP();
  bool stencilImage = source->IsAlphaMask() && bpp == 1;
  // Every source row is read whole, premultiplied, and averaged into its destination pixels:
  // destination pixel i takes source pixels from floor(i * srcW / w) up to the next one's start
  // (the picture is never larger than its source here, so each takes at least one).
  std::vector<Span> columns = Spans(srcW, w), rows = Spans(srcH, h);
  std::vector<uint8_t> line(static_cast<size_t>(srcW) * 4), coverage;
  std::vector<uint32_t> sums(static_cast<size_t>(w) * 4);
  auto flush = [&](int row) {
    uint8_t* out = pixels + static_cast<size_t>(row) * stride;
    uint32_t rowCount = static_cast<uint32_t>(rows[row].last - rows[row].first);
    for (int x = 0; x < w; ++x) {
      uint32_t count = rowCount * static_cast<uint32_t>(columns[x].last - columns[x].first);
      const uint32_t* sum = &sums[4 * static_cast<size_t>(x)];
      if ((count & (count - 1)) == 0) {
        // A power of two (one pixel, two, four: the usual reductions) divides by shifting.
        int shift = __builtin_ctz(count);
        for (int k = 0; k < 4; ++k) out[4 * x + k] = static_cast<uint8_t>((sum[k] + count / 2) >> shift);
      } else {
        for (int k = 0; k < 4; ++k) out[4 * x + k] = static_cast<uint8_t>((sum[k] + count / 2) / count);
      }
    }
    std::fill(sums.begin(), sums.end(), 0);
  };
  int matteRgb[3] = {static_cast<int>(matte & 0xFF), static_cast<int>((matte >> 8) & 0xFF),
                     static_cast<int>((matte >> 16) & 0xFF)};
  // Samples without alpha of their own, and no mask: every pixel is opaque.
  bool opaque = !mask && !stencilImage && (bpp == 24 || (bpp == 8 && !source->GetPalette()));
  for (int row = 0; row < h; ++row) {
    for (int ys = rows[row].first; ys < rows[row].last; ++ys) {
      FX_LPCBYTE samples = opaque && bpp == 24 ? source->GetScanline(ys) : nullptr;
      if (samples) {
        // Opaque colour samples (blue, green, red) go straight into the sums.
        for (int x = 0; x < w; ++x) {
          uint32_t b = 0, g = 0, r = 0, n = static_cast<uint32_t>(columns[x].last - columns[x].first);
          for (const uint8_t* q = samples + 3 * static_cast<size_t>(columns[x].first); n; --n, q += 3)
            b += q[0], g += q[1], r += q[2];
          uint32_t* sum = &sums[4 * static_cast<size_t>(x)];
          sum[0] += b;
          sum[1] += g;
          sum[2] += r;
          sum[3] += 0xFF * static_cast<uint32_t>(columns[x].last - columns[x].first);
        }
        continue;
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
        for (int x = 0; x < srcW && !opaque; ++x) {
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
      for (int x = 0; x < w; ++x) {
        uint32_t* sum = &sums[4 * static_cast<size_t>(x)];
        for (const uint8_t* q = &line[4 * static_cast<size_t>(columns[x].first)];
             q < &line[0] + 4 * static_cast<size_t>(columns[x].last); q += 4) {
          sum[0] += q[0];
          sum[1] += q[1];
          sum[2] += q[2];
          sum[3] += q[3];
        }
      }
    }
    flush(row);
  }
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

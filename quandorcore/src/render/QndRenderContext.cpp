/*
 * Collects pages and annotations with their matrices, and RenderJob draws them in order onto a
 * cairo surface, one PageRenderer at a time. Render runs a job to the end on a bitmap with no
 * pause; progressive renderers call Continue themselves and may stop between items or inside one.
 * Each item's matrix, or the fallback when it has none, is followed by the offset that places it
 * on the target, and every drawing is clipped to the job's rectangle. Failures are gathered in
 * m_failed and do not stop the remaining items.
 */
#include "render/QndRenderContext.h"

#include <algorithm>

#include "render/QndBitmap.h"
#include "QndMatrixImpl.h"
#include "render/QndPageRender.h"
#include "QndSdk.h"

namespace qndcore {

QndCore_RenderOptions OptionsOf(const QndCore_RenderOptions* options) {
  // Null options give the same defaults ProgressiveRenderer starts with: 0xFFFFFF in the second
  // field, zeros elsewhere.
  return options ? *options : QndCore_RenderOptions{0, 0xFFFFFF, 0, 0};
}

// Defined here so that the vtable lives in the DLL (MinGW).
RenderContext::~RenderContext() = default;

void RenderContext::Release() { delete this; }

int RenderContext::AppendPage(IQndCore_Page* page, IQndCore_Matrix* matrix) {
  if (!page) return 0;
  RenderItem item;
  item.page = static_cast<Page*>(page);
  item.hasMatrix = matrix != nullptr;
  item.matrix = MatrixOf(matrix);
  m_items.push_back(item);
  return 1;
}

int RenderContext::AppendAnnot(IQndCore_Page* page, CPDF_Dictionary* annot, IQndCore_Matrix* matrix) {
  if (!page || !annot) return 0;
  RenderItem item;
  item.page = static_cast<Page*>(page);
  item.annot = annot;
  item.hasMatrix = matrix != nullptr;
  item.matrix = MatrixOf(matrix);
  m_items.push_back(item);
  return 1;
}

int RenderContext::Render(IQndCore_Bitmap* bitmap, IQndCore_Matrix* matrix, const QndCore_RenderOptions* options) {
  if (!bitmap) return 0;
  Bitmap* target = static_cast<Bitmap*>(bitmap);
  BitmapSurface surface(target);
  if (!surface.Get()) return 0;
  QndCore_RenderOptions opts = OptionsOf(options);
  QndCore_Rect all{0, 0, target->Width(), target->Height()};
  // The caller's matrix is only the fallback for items appended without one; no offset is added.
  RenderJob job(m_items, MatrixOf(matrix), opts, surface.Get(), CFX_Matrix(), all);
  job.Continue(nullptr);
  if (opts.grayMode) ConvertToGray(surface.Get(), all);
  return job.Failed() ? 0 : 1;
}

RenderJob::RenderJob(const std::vector<RenderItem>& items, const CFX_Matrix& fallback,
                     const QndCore_RenderOptions& options, cairo_surface_t* target, const CFX_Matrix& offset,
                     const QndCore_Rect& clip)
    : m_items(items), m_fallback(fallback), m_options(options), m_target(target), m_offset(offset), m_clip(clip) {}

RenderJob::~RenderJob() = default;

bool RenderJob::Continue(IQndCore_Pause* pause) {
  while (true) {
    if (!m_current) {
      if (m_next >= m_items.size()) return true;
      const RenderItem& item = m_items[m_next++];
      CFX_Matrix matrix = item.hasMatrix ? item.matrix : m_fallback;
      // The offset is applied after the item's matrix, so it shifts coordinates already placed on
      // the device, such as moving a band's first row to row zero.
      matrix.Concat(m_offset);
      cairo_t* cr = cairo_create(m_target);
      cairo_rectangle(cr, m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top);
      cairo_clip(cr);
      m_current.reset(new PageRenderer(cr, m_options));
      cairo_destroy(cr);  // the renderer keeps its own reference
      bool started = item.annot ? m_current->StartAnnot(item.page, item.annot, matrix)
                                : m_current->StartPage(item.page, matrix);
      if (!started) {
        // An annotation that is not to be shown (its flags, its layer) or has no appearance draws
        // nothing, which is no failure.
        if (!item.annot) m_failed = true;
        m_current.reset();
        continue;
      }
    }
    // A page stopped by the pause stays in m_current, so the next Continue resumes it rather than
    // starting the next item.
    if (!m_current->Continue(pause)) return false;
    if (m_current->Failed()) m_failed = true;
    m_current.reset();
    // After the last item no pause is taken; the next pass of the loop returns true instead.
    if (pause && pause->NeedToPause() && m_next < m_items.size()) return false;
  }
}

void ConvertToGray(cairo_surface_t* surface, const QndCore_Rect& rect) {
  // Flushing before reading and marking dirty afterwards keeps cairo's view of the pixels in step
  // with these direct writes.
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (!data) return;
  int left = std::max(0, rect.left), right = std::min(w, rect.right);
  int top = std::max(0, rect.top), bottom = std::min(h, rect.bottom);
  for (int y = top; y < bottom; ++y) {
    uint8_t* p = data + static_cast<size_t>(y) * stride + left * 4;
    for (int x = left; x < right; ++x, p += 4) {
      // Rec. 601 weights in 16.16; premultiplied components stay premultiplied.
      uint32_t g = (p[2] * 19595u + p[1] * 38470u + p[0] * 7471u + 32768u) >> 16;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(g);
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_RenderContext* DERIR_NewRenderContext(void) {
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::RenderContext;
}

// Render contexts and render jobs: what is drawn together, and one drawing of it into a cairo
// surface in steps.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "document/QndPageImpl.h"
#include "fxcrt/fx_coordinates.h"

class CPDF_Dictionary;

namespace qndcore {

class PageRenderer;

struct RenderItem {
  Page* page = nullptr;
  // The annotation whose normal appearance is drawn; null for the page's content.
  CPDF_Dictionary* annot = nullptr;
  bool hasMatrix = false;
  CFX_Matrix matrix;
};

class RenderContext final : public IQndCore_RenderContext {
 public:
  RenderContext() = default;
  ~RenderContext();

  void Release() override;
  int AppendPage(IQndCore_Page* page, IQndCore_Matrix* matrix) override;
  int Render(IQndCore_Bitmap* bitmap, IQndCore_Matrix* matrix, const QndCore_RenderOptions* options) override;

  // The normal appearance of one of the page's annotations, drawn when its flags allow it (the
  // annotation objects append themselves through this).
  int AppendAnnot(IQndCore_Page* page, CPDF_Dictionary* annot, IQndCore_Matrix* matrix);
  const std::vector<RenderItem>& Items() const { return m_items; }

 private:
  std::vector<RenderItem> m_items;
};

// Options with defaults for a null pointer.
QndCore_RenderOptions OptionsOf(const QndCore_RenderOptions* options);

// One drawing of a context's items onto a cairo surface. offset is applied after each item's
// matrix (device pixels to surface pixels); clip limits the drawing (surface pixels).
class RenderJob {
 public:
  RenderJob(const std::vector<RenderItem>& items, const CFX_Matrix& fallback, const QndCore_RenderOptions& options,
            cairo_surface_t* target, const CFX_Matrix& offset, const QndCore_Rect& clip);
  ~RenderJob();
  RenderJob(const RenderJob&) = delete;
  RenderJob& operator=(const RenderJob&) = delete;

  // Works until everything is drawn (true) or the pause asks to stop (false).
  bool Continue(IQndCore_Pause* pause);
  // True when an item could not be drawn (its part of the picture is missing).
  bool Failed() const { return m_failed; }

 private:
  std::vector<RenderItem> m_items;
  CFX_Matrix m_fallback;
  QndCore_RenderOptions m_options;
  cairo_surface_t* m_target;
  CFX_Matrix m_offset;
  QndCore_Rect m_clip;
  size_t m_next = 0;
  std::unique_ptr<PageRenderer> m_current;
  bool m_failed = false;
};

// Replaces every pixel of the rectangle by its grey (luminance), keeping alpha.
void ConvertToGray(cairo_surface_t* surface, const QndCore_Rect& rect);

}  // namespace qndcore

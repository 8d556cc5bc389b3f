// Drawing one page's objects (or one annotation's appearance) with cairo.
#pragma once

#include <cairo.h>

#include "QndPageImpl.h"
#include "fxcrt/fx_coordinates.h"

class CPDF_Dictionary;

namespace qndcore {

// Draws in steps: Start, then Continue until it answers true. The cairo context belongs to the
// caller and must live as long as the renderer.
class PageRenderer {
 public:
  PageRenderer(cairo_t* cr, const QndCore_RenderOptions& options);
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // The page's content with the page-to-device matrix. False when the page cannot be drawn.
  bool StartPage(Page* page, const CFX_Matrix& matrix);
  // The annotation's normal appearance, when its flags allow drawing it.
  bool StartAnnot(Page* page, CPDF_Dictionary* annot, const CFX_Matrix& matrix);
  // True when done; false when the pause asked to stop.
  bool Continue(IQndCore_Pause* pause);
  // True when something could not be drawn.
  bool Failed() const { return m_failed; }

 private:
  cairo_t* m_cr;
  QndCore_RenderOptions m_options;
  bool m_failed = false;
};

}  // namespace qndcore

/*
 * Holds its own reference on the caller's cairo context until destruction; StartPage parses the
 * page's content, StartAnnot only checks its two pointers, and Continue always reports done.
 */
#include "QndPageRender.h"

namespace qndcore {

PageRenderer::PageRenderer(cairo_t* cr, const QndCore_RenderOptions& options)
    : m_cr(cairo_reference(cr)), m_options(options) {}

PageRenderer::~PageRenderer() { cairo_destroy(m_cr); }

bool PageRenderer::StartPage(Page* page, const CFX_Matrix& matrix) {
  if (!page) return false;
  page->Parse();
  return true;
}

bool PageRenderer::StartAnnot(Page* page, CPDF_Dictionary* annot, const CFX_Matrix& matrix) {
  return page && annot;
}

bool PageRenderer::Continue(IQndCore_Pause* pause) { return true; }

}  // namespace qndcore

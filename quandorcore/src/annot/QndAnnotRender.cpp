// Annotations: drawing into a bitmap and into a render context.
#include "QndLock.h"
#include "QndMatrixImpl.h"
#include "annot/QndAnnotImpl.h"
#include "render/QndBitmap.h"
#include "render/QndRenderContext.h"

namespace qndcore {

// The context only records the page, dictionary and matrix here, so the annotation is drawn when
// the context itself is drawn; the flags argument is ignored, and a missing page or context gives
// 0.
int Annot::AppendToRenderContext(IQndCore_Page* page, IQndCore_RenderContext* context, IQndCore_Matrix* matrix,
                                 int) {
  if (!page || !context) return 0;
  CoreGuard guard;
  return static_cast<RenderContext*>(context)->AppendAnnot(page, m_dict, matrix);
}

int Annot::RenderToBitmap(IQndCore_Page* page, IQndCore_Bitmap* bitmap, IQndCore_Matrix* matrix, int) {
  if (!page || !bitmap) return 0;
  CoreGuard guard;
  Bitmap* target = static_cast<Bitmap*>(bitmap);
  BitmapSurface surface(target);
  if (!surface.Get()) return 0;
  RenderItem item;
  item.page = static_cast<Page*>(page);
  item.annot = m_dict;
  item.hasMatrix = true;
  item.matrix = MatrixOf(matrix);
  QndCore_RenderOptions options{0, 0xFFFFFF, 0, 0};
  // The clip is the whole bitmap, and one Continue call with no pause callback runs the job to its
  // end, so the result is 1 unless the job failed.
  QndCore_Rect all{0, 0, target->Width(), target->Height()};
  RenderJob job({item}, item.matrix, options, surface.Get(), CFX_Matrix(), all);
  job.Continue(nullptr);
  return job.Failed() ? 0 : 1;
}

}  // namespace qndcore

/*
 * Chooses which annotations of a page go into its render context. ShouldPrintAnnotType filters by
 * annotation type against Settings->PrintWhat, and ShouldPrintAnnot adds the print document's
 * form-field check. AddAnnotations walks the page's annotation list and hands the list to the
 * render record. Without the core annotation header, the list release and AddAnnotations do
 * nothing.
 */
#include "print/PrintAnnots.h"

#include "document/IQndEdt_PrintDocument.h"
#include "print/PrintJob.h"
#include "print/PrintPause.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"

namespace {

constexpr int kAnnotNote = 1;
constexpr int kAnnotStamp = 15;
constexpr int kAnnotWidget = 20;
constexpr int kFlagHidden = 2;
constexpr int kFlagPrint = 4;

}  // namespace

#if __has_include("qndcore/QndAnnot.h")
// Accepts null, so a record that never held a list can be passed.
void ReleaseAnnotList(IQndCore_AnnotList* list) {
  if (list != nullptr) list->Release();
}
#else
void ReleaseAnnotList(IQndCore_AnnotList*) {}
#endif

int CPrintJob::ShouldPrintAnnotType(int type, int printWhat) {
  // Notes are never printed, whatever PrintWhat is.
  if (type == kAnnotNote) return 0;
  if (printWhat != 3) {
    // Links, widgets and the media and printer-mark kinds belong to the document itself.
    if (type == kAnnotWidget || type == 2 || type == 19 || (type >= 21 && type <= 25)) return 1;
  }
  // PrintWhat 1 takes types 1 to 29, 2 only stamps and 3 only widgets; any other value adds
  // nothing beyond the kinds above.
  switch (printWhat) {
    case 1:
      return type >= 1 && type <= 29 ? 1 : 0;
    case 2:
      return type == kAnnotStamp ? 1 : 0;
    case 3:
      return type == kAnnotWidget ? 1 : 0;
    default:
      return 0;
  }
}

int CPrintJob::ShouldPrintAnnot(IQndCore_Annot* annot, int type) {
  if (!ShouldPrintAnnotType(type, Settings->PrintWhat)) return 0;
  // With PrintWhat 3, the print document may still refuse each form field.
  if (type == kAnnotWidget && Settings->PrintWhat == 3 && Document != nullptr &&
      Document->ShouldPrintFormField(Holder->GetDocument(), 0, annot) == 0)
    return 0;
  return 1;
}

#if __has_include("qndcore/QndAnnot.h")
void CPrintJob::AddAnnotations(CPageRenderRecord* record, IQndCore_Page* page, IQndCore_RenderContext* context,
                               IQndCore_Matrix* matrix) {
  IQndCore_AnnotList* list = page->GetAnnotList();
  if (list == nullptr) return;
  // The record keeps the latest list; the one it held before is released first.
  ReleaseAnnotList(record->AnnotList);
  record->AnnotList = list;
  // Widgets come after every other annotation.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < list->GetCount(); ++i) {
      IQndCore_Annot* annot = list->GetAnnot(i);
      if (annot == nullptr) continue;
      int type = annot->GetType();
      // Pass 0 takes every type but widgets, and pass 1 takes only widgets.
      if ((type == kAnnotWidget) != (pass == 1)) continue;
      int flags = annot->GetFlags();
      // Hidden annotations and those without the print flag are skipped before the type filter.
      if ((flags & kFlagHidden) || !(flags & kFlagPrint) || !ShouldPrintAnnot(annot, type)) continue;
      annot->AppendToRenderContext(page, context, matrix, 0);
    }
  }
}
#else
void CPrintJob::AddAnnotations(CPageRenderRecord*, IQndCore_Page*, IQndCore_RenderContext*, IQndCore_Matrix*) {}
#endif

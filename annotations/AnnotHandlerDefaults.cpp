// The default colour, border width and fill colour changes of every annotation handler: each
// change is one undo step and marks the document modified.
#include "annotations/AnnotEditHandler.h"
#include "annotations/AnnotSettings.h"
#include "annotations/IQndEdt_AnnotHandler.h"
#include "document/AnnotUndoActions.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"

namespace {

// The annotation's colour as an undo value; -1 (QNDCORE_NO_COLOR) for none.
int ColorValue(int answer, uint32_t color) { return answer > 0 ? static_cast<int>(color) : -1; }

// Shared tail of every change: apply the change on the core annotation, hand the prepared undo
// action to the document's undo manager, mark the document modified, repaint, and update the
// pop-up colour when the change was a colour.
void Finish(IQndEdt_ViewPage* page, IQndCore_Annot* annot, IQndEdt_UndoAction* action, bool popupColor) {
  annot->ApplyChanges();
  IQndEdt_Document* document = page->GetDocument();
  document->GetUndoManager()->AddAction(action);
  document->SetModified(1);
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
  if (popupColor) page->RefreshPopupColor(annot);
}

}  // namespace

// Only types 4 to 9 take a colour here; others and a refused permission return before any undo
// action is made.
void IQndEdt_AnnotHandler::SetColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) {
  if (page == nullptr || annot == nullptr || page->GetDocument() == nullptr) return;
  int type = annot->GetType();
  if (type < 4 || type > 9 || !CanEditAnnots(page->GetDocument())) return;
  AnnotActionPlace place = PlaceOf(page);
  auto* action = new CAnnotColorUndoAction(place.document, place.index, place.handler, annot->GetId(), nullptr);
  uint32_t old = 0;
  int had = annot->GetColor(&old);
  // A colour the annotation does not have is recorded as -1, so undo can restore "no colour".
  action->SetValues(type, ColorValue(had, old), static_cast<int>(color));
  annot->SetColor(color);
  Finish(page, annot, action, true);
}

// Applies to types 4 to 9; the width is truncated to whole points before it is stored and
// recorded, e.g. 2.7 becomes 2.
void IQndEdt_AnnotHandler::SetBorderWidth(IQndEdt_ViewPage* page, IQndCore_Annot* annot, float width) {
  if (page == nullptr || annot == nullptr || page->GetDocument() == nullptr) return;
  int type = annot->GetType();
  if (type < 4 || type > 9 || !CanEditAnnots(page->GetDocument())) return;
  int w = static_cast<int>(width);
  AnnotActionPlace place = PlaceOf(page);
  auto* action = new CAnnotBorderWidthUndoAction(place.document, place.index, place.handler, annot->GetId(), nullptr);
  // The undo action records the old width as the annotation reports it and the new width as the
  // truncated value.
  action->SetValues(type, annot->GetBorderWidth(), static_cast<float>(w));
  annot->SetBorderWidth(static_cast<float>(w));
  Finish(page, annot, action, false);
  // For type 4 the width also becomes the saved default in settings entry 4, so the next
  // annotation of that type starts with it.
  if (type == 4) {
    CAnnotSetting& line = CAnnotSettings::GetInstance()->GetEntry(4);
    line.m_nBorderWidth = w;
    line.Save(4);
  }
}

// Types 5 to 7 change their fill colour; types 10 to 14 change their main colour; any other type
// returns without change.
void IQndEdt_AnnotHandler::SetFillColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) {
  if (page == nullptr || annot == nullptr || page->GetDocument() == nullptr) return;
  int type = annot->GetType();
  // shape and markup never both hold, since their type ranges do not overlap.
  bool shape = type >= 5 && type <= 7, markup = type >= 10 && type <= 14;
  if ((!shape && !markup) || !CanEditAnnots(page->GetDocument())) return;
  AnnotActionPlace place = PlaceOf(page);
  uint32_t old = 0;
  CAnnotColorUndoAction* action;
  if (shape) {
    // Undo gives the interior colour back (not a border style).
    action = new CAnnotFillColorUndoAction(place.document, place.index, place.handler, annot->GetId(), nullptr);
    int had = annot->GetFillColor(&old);
    action->SetValues(type, ColorValue(had, old), static_cast<int>(color));
    annot->SetFillColor(color);
  } else {
    // Markup types record the change through the border-style undo action, which the pointer's
    // type shows derives from the colour action, and it is given the old and new main colour.
    action = new CAnnotBorderStyleUndoAction(place.document, place.index, place.handler, annot->GetId(), nullptr);
    int had = annot->GetColor(&old);
    action->SetValues(type, ColorValue(had, old), static_cast<int>(color));
    annot->SetColor(color);
  }
  Finish(page, annot, action, true);
}

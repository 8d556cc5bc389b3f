/*
 * Shared steps of the annotation creation tools. Activation and deactivation clear the active
 * document's selection. A new annotation takes its defaults from the CAnnotSettings entry of its
 * type, and its creation is recorded with the document's undo manager. A double click opens the
 * pop-up of the annotation under the pointer, and character boxes are merged into one rectangle
 * per text line.
 */
#include "annotations/CreationTool.h"

#include <algorithm>

#include "annotations/AnnotEditHandler.h"
#include "annotations/AnnotSettings.h"
#include "app/IQndEdt_AppServices.h"
#include "document/AnnotUndoActions.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"

namespace {

// Clears the active document's selection; the current page when there is one.
IQndEdt_ViewPage* ClearActiveSelection(IQndEdt_AppServices* host) {
  IQndEdt_Document* document = host ? host->GetActiveDocument() : nullptr;
  if (document == nullptr) return nullptr;
  IQndEdt_ViewPage* page = document->GetCurrentViewPage(nullptr);
  // The count is read before clearing, so the view is repainted only when something was selected.
  int count = document->GetSelectionCount();
  document->ClearSelection();
  if (count != 0 && page != nullptr) {
    if (IQndEdt_ViewHost* view = page->GetViewHost()) view->Invalidate();
  }
  return page;
}

}  // namespace

int ActivateCreationTool(IQndEdt_AppServices* host, bool showPanel) {
  IQndEdt_ViewPage* page = ClearActiveSelection(host);
  IQndEdt_ViewHost* view = page ? page->GetViewHost() : nullptr;
  // Returns the panel call's result when the panel is shown, and 1 otherwise, including when there
  // is no document or view.
  if (showPanel && view != nullptr) return view->ShowRightPanelPage(1, 3);
  return 1;
}

void DeactivateCreationTool(IQndEdt_AppServices* host) { ClearActiveSelection(host); }

void ApplyCreationDefaults(IQndEdt_AppServices* host, IQndCore_Annot* annot, int type, const char* date,
                           bool modified) {
  if (annot == nullptr) return;
  CAnnotSetting& entry = CAnnotSettings::GetInstance()->GetEntry(type);
  annot->SetFlags(4);
  // -1 falls back to the entry's border colour, as does a missing host. Any other value is used as
  // the colour.
  int chosen = host ? host->GetAnnotTypeValue(type) : -1;
  annot->SetColor(chosen != -1 ? static_cast<COLORREF>(chosen) : entry.m_crBorder);
  // The width is stored as a whole number and set as a float.
  annot->SetBorderWidth(static_cast<float>(entry.m_nBorderWidth));
  annot->SetBorderStyle(entry.m_nBorderStyle);
  annot->SetOpacity(entry.m_fOpacity);
  annot->SetAuthor(entry.m_strAuthor);
  annot->SetSubject(entry.m_strSubject);
  annot->SetName(MakeAnnotUniqueName());
  annot->SetDate(date, 0);
  if (modified) annot->SetDate(date, 1);
}

void RecordCreation(IQndEdt_ViewPage* pressPage, IQndCore_Annot* annot, IQndCore_Annot* popup) {
  IQndEdt_Document* document = pressPage ? pressPage->GetDocument() : nullptr;
  if (document == nullptr || annot == nullptr) return;
  int index = -1;
  // GetCurrentViewPage also fills index, the page number stored in the undo action. Nothing is
  // recorded when the press page is no longer current.
  if (document->GetCurrentViewPage(&index) != pressPage) return;
  IQndCore_Page* core = pressPage->GetCorePage();
  if (core == nullptr) return;
  // The action identifies the annotations by the page index, the core page's handler and their
  // ids; the pop-up id is null when there is no pop-up.
  document->GetUndoManager()->AddAction(
      new CAnnotCreateUndoAction(document, index, core->GetHandler(), annot->GetId(), popup ? popup->GetId() : nullptr));
}

int OpenPopupAt(IQndEdt_ViewPage* page, const POINT& point) {
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  if (list == nullptr) return 0;
  CFloatPoint at;
  // The point is converted to page space because the annotation rectangles are in page units.
  page->DeviceToPagePoint(point, &at);
  // Walks from the last annotation to the first, so where rectangles overlap, the one later in the
  // list wins. Annotations whose rectangle cannot be read are skipped.
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    IQndCore_Annot* annot = list->GetAnnot(i);
    QndCore_FloatRect r = {0, 0, 0, 0};
    if (annot == nullptr || !annot->GetRect(&r)) continue;
    if (CFloatRect(r.left, r.bottom, r.right, r.top).Contains(at.x, at.y)) {
      page->CreatePopup(annot, 1);
      return 1;
    }
  }
  return 0;
}

// Walks the text page's rectangles in order and grows a current box c while each rectangle
// continues the same line. When a rectangle starts a new line, c is output and the new rectangle
// becomes c.
void MergeCharRectsIntoLines(IQndCore_TextPage* text, int first, int second, CArray<CFloatRect*, CFloatRect*>& out) {
  if (text == nullptr) return;
  int n = text->CountRects(first, second);
  CFloatRect c;
  auto output = [&](const CFloatRect& r) {
    // Before the last line that lies as low or lower: lines running down the page append.
    int at = out.GetSize();
    // For example, with lines of bottom 700 and 680 already in out, a new line at 660 is appended.
    // A line at 690 stops at 680 and is inserted before it.
    for (int k = out.GetSize() - 1; k >= 0; --k) {
      if (out[k]->bottom <= r.bottom) {
        at = k;
        break;
      }
    }
    out.InsertAt(at, new CFloatRect(r));
  };
  for (int i = 0; i < n; ++i) {
    QndCore_FloatRect q = {0, 0, 0, 0};
    text->GetRect(i, &q);
    CFloatRect r(q.left, q.bottom, q.right, q.top);
    if (i == 0) {
      c = r;
    } else if (c.bottom > r.top + (r.top - r.bottom) / 2 || c.right - 2 > r.left) {
      output(c);
      c = r;
    } else {
      c.Set(std::min(c.left, r.left), std::min(c.bottom, r.bottom), std::max(c.right, r.right), std::max(c.top, r.top));
    }
    // The last rectangle always closes c, so a single rectangle still gives one line, and n = 0
    // outputs nothing.
    if (i == n - 1) output(c);
  }
}

/*
 * Erases parts of ink annotations, type 9 ("Pencil"), under a 20-by-20-pixel square around the
 * pointer, on the press and on every move while the left button is held. Before its first erase in
 * a drag, each annotation's strokes are saved. On release or deactivation, EndDrag compares them
 * with what is left and adds one undo group, with a strokes action for each annotation that
 * changed. The cursor is loaded when the host is set and destroyed by Shutdown or the destructor.
 */
#include "annotations/EraserTool.h"

#include "annotations/AnnotEditHandler.h"
#include "annotations/CreationTool.h"
#include "classlib/AfxGlobals.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Strokes are equal only with the same stroke count, the same point count per stroke and exactly
// equal coordinates. EndDrag skips annotations that compare equal.
bool SameStrokes(const AnnotStrokes& a, const AnnotStrokes& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t k = 0; k < a[i].size(); ++k)
      if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
  }
  return true;
}

}  // namespace

CEraserTool::CEraserTool() = default;

CEraserTool::~CEraserTool() {
  if (m_hCursor != nullptr) ::DestroyCursor(m_hCursor);
}

void CEraserTool::SetHost(IQndEdt_AppServices* host) {
  m_pHost = host;
  // Loaded only once, even when SetHost is called again.
  if (m_hCursor == nullptr) m_hCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_ANNOT_ERASER));
}

void CEraserTool::Shutdown() {
  // Nulling the handle stops the destructor from destroying the cursor a second time.
  if (m_hCursor != nullptr) ::DestroyCursor(m_hCursor);
  m_hCursor = nullptr;
}

int CEraserTool::Activate(int) {
  DeactivateCreationTool(m_pHost);
  return 1;
}

void CEraserTool::Deactivate(IQndEdt_Tool*) {
  EndDrag();
  DeactivateCreationTool(m_pHost);
}

int CEraserTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || page->GetDocument() == nullptr) return 0;
  // The press is still taken when the document forbids editing annotations, so the view does not
  // act on it either.
  if (!CanEditAnnots(page->GetDocument())) return 1;
  m_bPressed = 1;
  // A press that stays where it went down erases there too, not only the moves after it.
  if (point != nullptr) EraseAt(page, *point);
  return 1;
}

int CEraserTool::OnLButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) {
  EndDrag();
  return 1;
}

int CEraserTool::OnMouseMove(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (point == nullptr) return 1;
  if (m_hCursor != nullptr) ::SetCursor(m_hCursor);
  if (m_bPressed && page != nullptr) {
    EraseAt(page, *point);
  } else {
    // Without a press, the square only follows the pointer.
    m_rcEraser = {point->x - 10, point->y - 10, point->x + 10, point->y + 10};
  }
  return 1;
}

void CEraserTool::EraseAt(IQndEdt_ViewPage* page, POINT point) {
  // The square is converted to page space for the intersection and erase calls.
  m_rcEraser = {point.x - 10, point.y - 10, point.x + 10, point.y + 10};
  IQndCore_AnnotList* list = page->GetAnnotList();
  if (list == nullptr || list->GetCount() == 0) return;
  CFloatRect square;
  page->DeviceToPageRect(m_rcEraser, &square);
  QndCore_FloatRect box = {square.left, square.bottom, square.right, square.top};
  RECT united = {0, 0, 0, 0};
  for (int i = 0; i < list->GetCount(); ++i) {
    IQndCore_Annot* annot = list->GetAnnot(i);
    if (annot == nullptr || annot->GetType() != 9 || !annot->IntersectsRect(box)) continue;
    bool known = false;
    // Each annotation is recorded once per drag, with its strokes from before its first erase.
    // Those strokes form the before side of its undo action.
    for (const Touched& t : m_touched) known = known || t.annot == annot;
    if (!known) m_touched.push_back({annot, page, ReadAnnotStrokes(annot)});
    annot->EraseInRect(box);
    QndCore_FloatRect r = {0, 0, 0, 0};
    annot->GetRect(&r);
    RECT device;
    page->PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &device);
    // Annotations whose device rectangle is empty after erasing add nothing to the union. When
    // every one is empty, this call neither repaints nor marks the document modified; EndDrag
    // marks it for changed ones.
    if (::IsRectEmpty(&device)) continue;
    if (::IsRectEmpty(&united)) {
      united = device;
    } else {
      ::UnionRect(&united, &united, &device);
    }
  }
  if (::IsRectEmpty(&united)) return;
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
  page->GetDocument()->SetModified(1);
}

void CEraserTool::EndDrag() {
  m_bPressed = 0;
  if (m_touched.empty()) return;
  // The document of the first touched page is used for the whole group.
  IQndEdt_Document* document = m_touched.front().page->GetDocument();
  CUndoManager* undo = document ? document->GetUndoManager() : nullptr;
  if (undo != nullptr) {
    undo->BeginGroup(L"Erase", 1);
    for (const Touched& t : m_touched) {
      AnnotStrokes after = ReadAnnotStrokes(t.annot);
      if (SameStrokes(after, t.before)) continue;
      // Each action is placed by the page on which its own annotation was erased.
      AnnotActionPlace place = PlaceOf(t.page);
      auto* action = new CAnnotStrokesUndoAction(place.document, place.index, place.handler, t.annot->GetId(), nullptr);
      action->SetStrokes(t.before, after);
      undo->AddAction(action);
      // An erased ink annotation counts as modified even when what is left shows nowhere.
      document->SetModified(1);
    }
    undo->EndGroup();
  }
  // Clearing the list lets the next press start a fresh record.
  m_touched.clear();
}

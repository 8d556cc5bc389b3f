/*
 * Carries out the undo and redo steps of annotation edits. Each step finds the annotation's
 * current page through FindPage, which tries the stored index and falls back to a search by page
 * handler. FindAnnot then checks that the page's list still holds the annotation before the step
 * changes it through the core and repaints the page's view. The stroke helpers copy an ink
 * annotation's strokes out and write them back.
 */
#include "document/AnnotUndoActions.h"

#include <cstring>

#include "annotations/AnnotSelItem.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"

CAnnotCreateUndoAction::CAnnotCreateUndoAction(IQndEdt_Document* document, int pageIndex,
                                               IQndCore_PageHandler* pageHandler, IQndCore_Annot* annot,
                                               IQndCore_Annot* second)
    : m_pDocument(document), m_pPageHandler(pageHandler), m_pAnnot(annot), m_pSecond(second), m_nPageIndex(pageIndex) {}

CAnnotCreateUndoAction::~CAnnotCreateUndoAction() = default;

// Both outputs are nulled first. On true the caller holds the list and must Release it.
bool CAnnotCreateUndoAction::FindPage(IQndEdt_ViewPage** page, IQndCore_AnnotList** list) {
  *page = nullptr;
  *list = nullptr;
  if (m_pDocument == nullptr || m_pPageHandler == nullptr || m_pAnnot == nullptr) return false;
  IQndEdt_ViewPage* p = m_pDocument->GetViewPage(m_nPageIndex);
  IQndCore_Page* core = p ? p->GetCorePage() : nullptr;
  // The page may have moved (also past the end of the list): its handler finds it.
  if (core == nullptr || core->GetHandler() != m_pPageHandler) {
    // The page at the stored index is kept unless its core page has another handler; the search
    // replaces it only when it finds a page.
    if (IQndEdt_ViewPage* moved = m_pDocument->FindViewPage(m_pPageHandler)) {
      p = moved;
      core = p->GetCorePage();
    }
  }
  if (core == nullptr) return false;
  *list = core->GetAnnotList();
  *page = p;
  return *list != nullptr;
}

IQndCore_Annot* CAnnotCreateUndoAction::FindAnnot(IQndEdt_ViewPage** page) {
  IQndCore_AnnotList* list = nullptr;
  if (!FindPage(page, &list)) return nullptr;
  IQndCore_Annot* annot = list->Contains(m_pAnnot);
  // The list is released before the annotation pointer is returned.
  list->Release();
  return annot;
}

void CAnnotCreateUndoAction::Repaint(IQndEdt_ViewPage* page) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->Invalidate();
}

void CAnnotCreateUndoAction::RemoveAnnot() {
  IQndEdt_ViewPage* page = nullptr;
  IQndCore_AnnotList* list = nullptr;
  if (!FindPage(&page, &list)) return;
  // Only an annotation still on the list gets the pop-up call and the removal notice; both
  // RemoveAnnot calls run either way.
  bool held = list->Contains(m_pAnnot) != nullptr;
  if (m_pSecond != nullptr) {
    if (held) page->CreatePopup(m_pAnnot, 0);
    list->RemoveAnnot(m_pSecond);
  }
  if (held) {
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->OnAnnotRemoved(page, m_pAnnot);
  }
  list->RemoveAnnot(m_pAnnot);
  list->Release();
  m_pDocument->ClearSelection();
  Repaint(page);
}

void CAnnotCreateUndoAction::ReinsertAnnot() {
  IQndEdt_ViewPage* page = nullptr;
  IQndCore_AnnotList* list = nullptr;
  if (!FindPage(&page, &list)) return;
  // Inserting at the current count puts the annotation on top: with 3 annotations it goes to index
  // 3 and its pop-up to 4.
  int n = list->GetCount();
  IQndCore_Annot* inserted = list->InsertAnnotAt(m_pAnnot, n);
  if (m_pSecond != nullptr) list->InsertAnnotAt(m_pSecond, n + 1);
  list->Release();
  // Only when the core inserted this very annotation is it selected alone and announced to the
  // view host.
  if (inserted == m_pAnnot) {
    m_pDocument->ClearSelection();
    CAnnotSelItem item = MakeAnnotItem(m_pAnnot, page);
    m_pDocument->AddToSelection(&item);
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->OnAnnotAdded(page, m_pAnnot);
  }
  Repaint(page);
}

void CAnnotMoveUndoAction::Shift(float dx, float dy) {
  // A zero offset is skipped, repaint included.
  if (dx == 0 && dy == 0) return;
  IQndEdt_ViewPage* page = nullptr;
  if (IQndCore_Annot* annot = FindAnnot(&page)) annot->Move(dx, dy);
  Repaint(page);
}

CAnnotGeometryUndoAction::~CAnnotGeometryUndoAction() {
  delete[] m_pOld;
  delete[] m_pNew;
}

void CAnnotGeometryUndoAction::SetPoints(int count, const float* oldPoints, const float* newPoints) {
  // Earlier copies are freed, so SetPoints can be called again; a negative count acts as 0 and
  // leaves both arrays null.
  delete[] m_pOld;
  delete[] m_pNew;
  m_pOld = m_pNew = nullptr;
  m_nCount = count > 0 ? count : 0;
  if (m_nCount == 0) return;
  m_pOld = new float[static_cast<size_t>(m_nCount) * 2];
  m_pNew = new float[static_cast<size_t>(m_nCount) * 2];
  // Each array takes count x-y pairs: count 3 copies 6 floats from each input.
  std::memcpy(m_pOld, oldPoints, sizeof(float) * 2 * static_cast<size_t>(m_nCount));
  std::memcpy(m_pNew, newPoints, sizeof(float) * 2 * static_cast<size_t>(m_nCount));
}

void CAnnotGeometryUndoAction::Apply(const float* points) {
  if (m_nCount <= 0 || points == nullptr) return;
  IQndEdt_ViewPage* page = nullptr;
  if (IQndCore_Annot* annot = FindAnnot(&page))
    annot->SetPoints(reinterpret_cast<const QndCore_FloatPoint*>(points), m_nCount, 0);
  Repaint(page);
}

void CAnnotColorUndoAction::Apply(int value) {
  // Any type outside 4 to 9 leaves the annotation and the view untouched.
  if (m_nType < 4 || m_nType > 9) return;
  IQndEdt_ViewPage* page = nullptr;
  if (IQndCore_Annot* annot = FindAnnot(&page)) {
    annot->SetColor(static_cast<uint32_t>(value));
    annot->ApplyChanges();
  }
  Repaint(page);
}

void CAnnotBorderWidthUndoAction::Apply(float width) {
  if (m_nType < 4 || m_nType > 9) return;
  IQndEdt_ViewPage* page = nullptr;
  if (IQndCore_Annot* annot = FindAnnot(&page)) {
    annot->SetBorderWidth(width);
    annot->ApplyChanges();
  }
  Repaint(page);
}

void CAnnotBorderStyleUndoAction::Apply(int value) {
  // Types 5 to 7 take the value as a border style, 10 to 14 as a colour; other types do nothing.
  bool style = m_nType >= 5 && m_nType <= 7, markup = m_nType >= 10 && m_nType <= 14;
  if (!style && !markup) return;
  IQndEdt_ViewPage* page = nullptr;
  if (IQndCore_Annot* annot = FindAnnot(&page)) {
    if (style) {
      annot->SetBorderStyle(value);
    } else {
      annot->SetColor(static_cast<uint32_t>(value));
    }
    annot->ApplyChanges();
  }
  Repaint(page);
}

void CAnnotFillColorUndoAction::Apply(int value) {
  // Only types 5 to 7; a value of -1 reaches the core as 0xFFFFFFFF.
  if (m_nType < 5 || m_nType > 7) return;
  IQndEdt_ViewPage* page = nullptr;
  if (IQndCore_Annot* annot = FindAnnot(&page)) {
    annot->SetFillColor(static_cast<uint32_t>(value));
    annot->ApplyChanges();
  }
  Repaint(page);
}

AnnotStrokes ReadAnnotStrokes(IQndCore_Annot* annot) {
  AnnotStrokes strokes;
  int n = annot ? annot->CountStrokes() : 0;
  for (int i = 0; i < n; ++i) {
    // The first GetStroke call, with no buffer, gives the point count; the second fills the
    // buffer. Empty strokes are still pushed, so indices match the annotation's.
    std::vector<QndCore_FloatPoint> stroke(static_cast<size_t>(annot->GetStroke(i, nullptr, 0)));
    if (!stroke.empty()) annot->GetStroke(i, stroke.data(), static_cast<int>(stroke.size()));
    strokes.push_back(std::move(stroke));
  }
  return strokes;
}

void WriteAnnotStrokes(IQndCore_Annot* annot, const AnnotStrokes& strokes) {
  if (annot == nullptr) return;
  if (strokes.empty()) {
    annot->SetPoints(nullptr, 0, 0);
    return;
  }
  // The first stroke replaces the points and later ones are added: 2 strokes give one call with
  // flag 0, then one with QNDCORE_POINTS_ADD_STROKE.
  for (size_t i = 0; i < strokes.size(); ++i)
    annot->SetPoints(strokes[i].data(), static_cast<int>(strokes[i].size()), i ? QNDCORE_POINTS_ADD_STROKE : 0);
}

void CAnnotStrokesUndoAction::Apply(const AnnotStrokes& strokes) {
  IQndEdt_ViewPage* page = nullptr;
  if (IQndCore_Annot* annot = FindAnnot(&page)) WriteAnnotStrokes(annot, strokes);
  Repaint(page);
}

#include "panels/NavPageThumbnView.h"

#include "document/QuandorDoc.h"
#include "document/UndoManager.h"

IMPLEMENT_DYNCREATE(CQndEdt_NavPageThumbnView, CView)

CQndEdt_NavPageThumbnView::CQndEdt_NavPageThumbnView() = default;
CQndEdt_NavPageThumbnView::~CQndEdt_NavPageThumbnView() = default;

void CQndEdt_NavPageThumbnView::OnEditUndo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Undo();
}

void CQndEdt_NavPageThumbnView::OnEditRedo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Redo();
}

void CQndEdt_NavPageThumbnView::OnDraw(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(255, 255, 255));
}

#include "document/QuandorView.h"

#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "classlib/AfxGlobals.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"

IMPLEMENT_DYNCREATE(CQuandorView, CView)

BEGIN_MESSAGE_MAP(CQuandorView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CQuandorView::CQuandorView() = default;
CQuandorView::~CQuandorView() { delete m_pPDFView; }

CQuandorDoc* CQuandorView::GetDocument() const {
  CDocument* doc = CView::GetDocument();
  return doc != nullptr && doc->IsKindOf(RUNTIME_CLASS(CQuandorDoc)) ? static_cast<CQuandorDoc*>(doc) : nullptr;
}

int CQuandorView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr && frame->IsKindOf(RUNTIME_CLASS(CChildFrame))) static_cast<CChildFrame*>(frame)->SetView(this);
  CreatePDFView();
  return 0;
}

void CQuandorView::CreatePDFView() {
  RECT rc;
  GetClientRect(&rc);
  m_pPDFView = new CQndEdt_PDFView;
  if (!m_pPDFView->CreateView(this, rc, GetDocument())) {
    delete m_pPDFView;
    m_pPDFView = nullptr;
  }
}

void CQuandorView::RebuildDocumentWindow() {
  if (m_pPDFView != nullptr) {
    m_pPDFView->DestroyWindow();
    delete m_pPDFView;
    m_pPDFView = nullptr;
  }
  if (m_hWnd != nullptr) CreatePDFView();
}

void CQuandorView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (m_pPDFView != nullptr && m_pPDFView->m_hWnd != nullptr) m_pPDFView->MoveWindow(0, 0, cx, cy);
}

void CQuandorView::OnDestroy() {
  // The main frame must not keep a view that is gone.
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->IsKindOf(RUNTIME_CLASS(CMainFrame)) &&
      static_cast<CMainFrame*>(main)->GetCurrentView() == this) {
    static_cast<CMainFrame*>(main)->SetCurrentView(nullptr);
  }
  if (m_pPDFView != nullptr) {
    m_pPDFView->DestroyWindow();
    delete m_pPDFView;
    m_pPDFView = nullptr;
  }
  CView::OnDestroy();
}

void CQuandorView::OnDraw(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, RGB(255, 255, 255));
}

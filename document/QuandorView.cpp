#include "document/QuandorView.h"

#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "classlib/AfxGlobals.h"
#include "document/QuandorDoc.h"

IMPLEMENT_DYNCREATE(CQuandorView, CView)

BEGIN_MESSAGE_MAP(CQuandorView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CQuandorView::CQuandorView() = default;
CQuandorView::~CQuandorView() = default;

CQuandorDoc* CQuandorView::GetDocument() const {
  CDocument* doc = CView::GetDocument();
  return doc != nullptr && doc->IsKindOf(RUNTIME_CLASS(CQuandorDoc)) ? static_cast<CQuandorDoc*>(doc) : nullptr;
}

int CQuandorView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr && frame->IsKindOf(RUNTIME_CLASS(CChildFrame))) static_cast<CChildFrame*>(frame)->SetView(this);
  return 0;
}

void CQuandorView::OnDestroy() {
  // The main frame must not keep a view that is gone.
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->IsKindOf(RUNTIME_CLASS(CMainFrame)) &&
      static_cast<CMainFrame*>(main)->GetCurrentView() == this) {
    static_cast<CMainFrame*>(main)->SetCurrentView(nullptr);
  }
  CView::OnDestroy();
}

void CQuandorView::OnDraw(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, RGB(255, 255, 255));
}

/*
 * Implements the MDI child frame that holds a document's views, kept maximised and without a
 * system menu. On activation it selects the frame's document tab in the main window and points the
 * command pane and current view at the frame's CQuandorView. It also tells the application the
 * document became active, and on deactivation it reports the document inactive. Closing marks the
 * tab as closing and syncs the modified flag before the standard close. Destruction clears that
 * mark and, when no other frame is active, clears the pane target and current view.
 */
#include "app/ChildFrm.h"

#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "panels/NavPageThumbnView.h"
#include "panels/NavPanelView.h"
#include "panels/RightPanelView.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWndEx)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWndEx)
  ON_WM_MDIACTIVATE()
  ON_WM_CHILDACTIVATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The MDI view of a window that is a document frame, else null.
CQuandorView* QuandorViewOf(CWnd* wnd) {
  // Both kind checks guard the static casts: only a CChildFrame has GetView, and only a
  // CQuandorView is returned.
  if (wnd == nullptr || !wnd->IsKindOf(RUNTIME_CLASS(CChildFrame))) return nullptr;
  CQuandorView* view = static_cast<CChildFrame*>(wnd)->GetView();
  return view != nullptr && view->IsKindOf(RUNTIME_CLASS(CQuandorView)) ? view : nullptr;
}

}  // namespace

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

BOOL CChildFrame::PreCreateWindow(CREATESTRUCTW& cs) {
  // FWS_ADDTOTITLE is removed so the framework does not rewrite the caption from the document
  // title.
  cs.style |= WS_VISIBLE | WS_MAXIMIZE | WS_CLIPCHILDREN;
  cs.style &= ~(WS_SYSMENU | FWS_ADDTOTITLE);
  return CMDIChildWndEx::PreCreateWindow(cs);
}

// The requested show command is ignored, so the frame is always shown maximised.
void CChildFrame::ActivateFrame(int) { CMDIChildWndEx::ActivateFrame(SW_SHOWMAXIMIZED); }

// Each known view class is checked in turn and cast so that its own GetDocument is called. An
// active view of any other class gives null.
CDocument* CChildFrame::GetActiveDocument() {
  CView* view = GetActiveView();
  if (view == nullptr) return nullptr;
  if (view->IsKindOf(RUNTIME_CLASS(CQuandorView))) return static_cast<CQuandorView*>(view)->GetDocument();
  if (view->IsKindOf(RUNTIME_CLASS(CQndEdt_ShowView))) return static_cast<CQndEdt_ShowView*>(view)->GetDocument();
  if (view->IsKindOf(RUNTIME_CLASS(CQndEdt_PDFView))) return static_cast<CQndEdt_PDFView*>(view)->GetDocument();
  if (view->IsKindOf(RUNTIME_CLASS(CQndEdt_NavPanelView)))
    return static_cast<CQndEdt_NavPanelView*>(view)->GetDocument();
  if (view->IsKindOf(RUNTIME_CLASS(CQndEdt_RightPanelView)))
    return static_cast<CQndEdt_RightPanelView*>(view)->GetDocument();
  if (view->IsKindOf(RUNTIME_CLASS(CQndEdt_NavPageThumbnView)))
    return static_cast<CQndEdt_NavPageThumbnView*>(view)->GetDocument();
  return nullptr;
}

CString CChildFrame::GetTitleText() {
  // Falls back to the window caption when no document is found.
  if (CDocument* doc = GetActiveDocument()) return doc->GetTitle();
  CString text;
  GetWindowText(text);
  return text;
}

void CChildFrame::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
  CMDIChildWndEx::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
  // Always maximised; a frame that already is stays as it is (showing it again would activate it).
  if (bActivate && !IsZoomed()) ShowWindow(SW_SHOWMAXIMIZED);
  CMainFrame* main = QndGetMainFrame();
  CQuandorApp* app = QndGetApp();
  if (bActivate) {
    if (main != nullptr) main->SelectDocumentTab(this);
    if (CQuandorView* view = QuandorViewOf(pActivateWnd)) {
      if (main != nullptr) {
        main->SetPaneCommandTarget(view);
        main->SetCurrentView(view);
      }
      CQuandorDoc* doc = view->GetDocument();
      // Only documents that have a core document are reported to the application; deactivation
      // applies the same check.
      if (doc != nullptr && doc->GetCoreDocument() != nullptr && app != nullptr) app->NotifyDocActivated(doc);
    }
  } else if (CQuandorView* view = QuandorViewOf(pDeactivateWnd)) {
    CQuandorDoc* doc = view->GetDocument();
    if (doc != nullptr && doc->GetCoreDocument() != nullptr && app != nullptr) app->NotifyDocDeactivated(doc);
  }
}

void CChildFrame::OnChildActivate() {
  // Default processing runs first. Then every CQuandorView of the document is made the command
  // target in view order, so the last one found remains the target.
  Default();
  CMainFrame* main = QndGetMainFrame();
  CDocument* doc = GetActiveDocument();
  if (main == nullptr || doc == nullptr) return;
  POSITION pos = doc->GetFirstViewPosition();
  while (pos != nullptr) {
    CView* view = doc->GetNextView(pos);
    if (view != nullptr && view->IsKindOf(RUNTIME_CLASS(CQuandorView))) main->SetPaneCommandTarget(view);
  }
}

void CChildFrame::OnClose() {
  CDocument* doc = GetActiveDocument();
  if (doc != nullptr && doc->IsKindOf(RUNTIME_CLASS(CQuandorDoc)))
    doc->SetModifiedFlag(static_cast<CQuandorDoc*>(doc)->IsModified() ? TRUE : FALSE);
  // The tab is marked as closing before the base close runs, and OnDestroy resets the mark to 0.
  if (CMainFrame* main = QndGetMainFrame()) main->SetTabCloseFlag(this, 1);
  CMDIChildWndEx::OnClose();
}

void CChildFrame::OnDestroy() {
  // Base destruction runs first; the main window is then told the frame is gone.
  CMDIChildWndEx::OnDestroy();
  CMainFrame* main = QndGetMainFrame();
  if (main == nullptr) return;
  main->SetTabCloseFlag(this, 0);
  main->OnDocumentFrameDestroyed(this);
  // The last document frame going leaves the command pane's buttons to the main window, and no
  // view current (the frame's forwarded commands read it).
  if (main->MDIGetActive() == nullptr || main->MDIGetActive() == this) {
    main->SetPaneCommandTarget(nullptr);
    main->SetCurrentView(nullptr);
  }
}

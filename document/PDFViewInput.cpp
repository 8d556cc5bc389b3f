// The document view's input and commands. Before every mouse and key event the current tool is
// asked whether it captures input; then, in a fixed order, the tool, the page handlers (through
// the service hub's dispatchers, with a hit item for an annotation under the mouse) and the
// selected objects' edit handlers get the event; what nobody takes the view handles itself
// (scrolling, zooming, full screen, printing, the context menu).
#include <algorithm>
#include <cstring>

#include "annotations/AnnotEditHandler.h"
#include "annotations/AnnotPopupWnd.h"
#include "annotations/IQndEdt_ObjectEditHandler.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/PageZoomBar.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "classlib/MessageMap.h"
#include "document/AnnotUndoActions.h"
#include "document/DocPropertiesDlg.h"
#include "document/IQndEdt_Document.h"
#include "document/PDFView.h"
#include "document/PrintDocument.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "document/ViewPage.h"
#include "editcontent/EditItems.h"
#include "editcontent/ImageFileDialogs.h"
#include "panels/RightPanelView.h"
#include "print/IQndEdt_PrintSession.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/FloatTranslateWnd.h"

// Each command id the view takes is listed here. Every tool id goes to OnToolCommand, which looks
// it up in kToolCommands. The OnNothing and OnUpdateNothing entries take their ids so that they
// end at the view.
BEGIN_MESSAGE_MAP(CQndEdt_PDFView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_ERASEBKGND()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEACTIVATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_CHAR()
  ON_WM_CONTEXTMENU()
  ON_WM_MEASUREITEM()
  ON_MESSAGE(WM_QND_GOTOPAGE, &CQndEdt_PDFView::OnGoToPageMessage)
  ON_COMMAND(ID_EDIT_COPY, &CQndEdt_PDFView::OnEditCopy)
  ON_COMMAND(ID_EDIT_CUT, &CQndEdt_PDFView::OnEditCut)
  ON_COMMAND(ID_EDIT_PASTE, &CQndEdt_PDFView::OnEditPaste)
  ON_COMMAND(ID_EDIT_UNDO, &CQndEdt_PDFView::OnEditUndo)
  ON_COMMAND(ID_EDIT_REDO, &CQndEdt_PDFView::OnEditRedo)
  ON_COMMAND(ID_EDIT_SELECT_ALL, &CQndEdt_PDFView::OnEditSelectAll)
  ON_COMMAND(ID_FILE_SAVE, &CQndEdt_PDFView::OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, &CQndEdt_PDFView::OnFileSaveAs)
  ON_COMMAND(ID_FILE_PRINT, &CQndEdt_PDFView::OnFilePrint)
  ON_COMMAND(ID_SEND_MAIL, &CQndEdt_PDFView::OnSendMail)
  ON_COMMAND(ID_DOC_PROPERTIES, &CQndEdt_PDFView::OnDocumentProperties)
  ON_COMMAND(ID_FIND_START, &CQndEdt_PDFView::OnStartFind)
  ON_COMMAND(ID_FIND_END, &CQndEdt_PDFView::OnEndFind)
  ON_COMMAND(ID_VIEW_ZOOM_IN, &CQndEdt_PDFView::OnZoomIn)
  ON_COMMAND(ID_VIEW_ZOOM_OUT, &CQndEdt_PDFView::OnZoomOut)
  ON_COMMAND(ID_VIEW_PREV_PAGE, &CQndEdt_PDFView::OnPreviousPage)
  ON_COMMAND(ID_VIEW_NEXT_PAGE, &CQndEdt_PDFView::OnNextPage)
  ON_COMMAND(ID_VIEW_FIT_PAGE, &CQndEdt_PDFView::OnFitPage)
  ON_COMMAND(ID_VIEW_ACTUAL_SIZE, &CQndEdt_PDFView::OnActualSize)
  ON_COMMAND(ID_VIEW_FIT_WIDTH, &CQndEdt_PDFView::OnFitWidth)
  ON_COMMAND(ID_VIEW_FIT_VISIBLE, &CQndEdt_PDFView::OnFitVisible)
  ON_COMMAND(ID_CONTEXT_ZOOM_IN, &CQndEdt_PDFView::OnViewZoomIn)
  ON_COMMAND(ID_CONTEXT_ZOOM_OUT, &CQndEdt_PDFView::OnViewZoomOut)
  ON_COMMAND(ID_CONTEXT_ROTATE, &CQndEdt_PDFView::OnRotateClockwise)
  ON_COMMAND(ID_CONTEXT_NEXT_VIEW, &CQndEdt_PDFView::OnNextView)
  ON_COMMAND(ID_CONTEXT_PREV_VIEW, &CQndEdt_PDFView::OnPreviousView)
  ON_COMMAND(ID_CONTEXT_PRINT, &CQndEdt_PDFView::OnFilePrint)
  ON_COMMAND_RANGE(32898, 32898, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(32897, 32897, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12782, 12782, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12792, 12792, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12793, 12793, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12794, 12794, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12795, 12795, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12797, 12797, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12798, 12798, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12800, 12800, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(12801, 12801, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(32979, 32979, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(32981, 32981, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(32982, 32982, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(32983, 32983, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND_RANGE(32984, 32984, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND(12870, &CQndEdt_PDFView::OnNothing)
  ON_COMMAND(12873, &CQndEdt_PDFView::OnNothing)
  ON_COMMAND(12880, &CQndEdt_PDFView::OnNothing)
  // Taken without effect (OnToolCommand knows no tool for them).
  ON_COMMAND_RANGE(32917, 32923, &CQndEdt_PDFView::OnToolCommand)
  ON_COMMAND(33099, &CQndEdt_PDFView::OnNothing)
  ON_COMMAND(34238, &CQndEdt_PDFView::OnNothing)
  ON_COMMAND(ID_FILE_CLOSE, &CQndEdt_PDFView::OnNothing)
  ON_COMMAND(ID_EDIT_FIND, &CQndEdt_PDFView::OnNothing)
  ON_COMMAND(ID_EDIT_REPLACE, &CQndEdt_PDFView::OnNothing)
  ON_UPDATE_COMMAND_UI_RANGE(32917, 32923, &CQndEdt_PDFView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CQndEdt_PDFView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CQndEdt_PDFView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, &CQndEdt_PDFView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CQndEdt_PDFView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CQndEdt_PDFView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_REPLACE, ID_EDIT_REDO, &CQndEdt_PDFView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI_RANGE(12775, 12831, &CQndEdt_PDFView::OnUpdateEditTools)
END_MESSAGE_MAP()

namespace {

// The tool commands and the tools they make current.
struct ToolCommand {
  // Command id that selects the tool; compared with the id OnToolCommand receives.
  UINT id;
  // Name given to the hub's SetCurrentToolByName; the same names are compared by ToolNamed.
  const char* name;
};
// OnToolCommand searches this table in order and uses the first entry whose id matches, so each id
// should appear only once.
const ToolCommand kToolCommands[] = {
    {ID_TOOL_HAND, "Hand"},  {ID_TOOL_SELECT_TEXT, "SelectText"}, {12782, "EditPara"}, {12792, "Note"},
    {12793, "Highlight"},    {12794, "Underline"},                {12795, "StrikeOut"}, {12797, "Caret"},
    {12798, "Squiggly"},     {12800, "Ink"},                      {12801, "Eraser"},    {32979, "Line"},
    {32981, "Rectangle"},    {32982, "Ellipse"},                  {32983, "Polyline"},  {32984, "Polygon"},
};

// The selection item the view builds for an annotation under the mouse, for the hub's
// dispatchers: the page handler's name is "Annot", the edit handler's name empty.
class CViewHitItem final : public IQndEdt_SelectionItem {
 public:
  // Holds the pointers without taking ownership; the annotation and the page must outlive the
  // item.
  CViewHitItem(IQndCore_Annot* annot, IQndEdt_ViewPage* page, const CString& kind)
      : m_pAnnot(annot), m_pPage(page), m_strKind(kind) {}
  ~CViewHitItem() = default;
  // Release deletes the object, so only items made with new (such as those from Clone) may be
  // released. The view's own hit items live on the stack and are never released.
  void Release() override { delete this; }
  CString& GetKindName(CString& name) override { return name = m_strKind; }
  void* GetObject() override { return m_pAnnot; }
  // The core annotation type is reported only for an item of kind "Annot" with an annotation. For
  // any other kind, or a null annotation, the type is 0.
  int GetObjectType() override { return m_pAnnot && m_strKind == L"Annot" ? m_pAnnot->GetType() : 0; }
  CString& GetHandlerName(CString& name) override { return name = m_strSecond; }
  // The copy keeps the same annotation, page and kind. It is heap-allocated, and its holder ends
  // it with Release.
  IQndEdt_SelectionItem* Clone() override { return new CViewHitItem(m_pAnnot, m_pPage, m_strKind); }
  IQndEdt_ViewPage* GetViewPage() override { return m_pPage; }

 private:
  IQndCore_Annot* m_pAnnot;
  IQndEdt_ViewPage* m_pPage;
  CString m_strKind;
  CString m_strSecond;
};

// Null when there is no service hub, so every caller must check the tool before using it.
IQndEdt_Tool* CurrentTool() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  return hub ? hub->GetCurrentTool() : nullptr;
}

// False when the tool is null or has no name; otherwise an exact, case-sensitive comparison.
bool ToolNamed(IQndEdt_Tool* tool, const char* name) {
  const char* own = tool ? tool->GetName() : nullptr;
  return own != nullptr && std::strcmp(own, name) == 0;
}

// With atStart the part must begin the name, otherwise it may appear anywhere in it. For example,
// "XAnnot_" contains "Annot_" but does not start with it.
bool HandlerNameHas(IQndEdt_SelectionItem* item, const wchar_t* part, bool atStart) {
  CString name;
  item->GetHandlerName(name);
  int at = name.Find(part);
  return atStart ? at == 0 : at >= 0;
}

// Removes the selected items the test picks, last first; true when one went.
template <class Pick>
bool RemoveSelected(IQndEdt_Document* doc, Pick pick) {
  bool removed = false;
  // Walks from the end, so removing an item does not shift the indices still to be visited.
  for (int i = doc->GetSelectionCount() - 1; i >= 0; --i) {
    IQndEdt_SelectionItem* item = doc->GetSelectionItem(i);
    if (!pick(item)) continue;
    doc->RemoveFromSelection(item);
    removed = true;
  }
  return removed;
}

// The annotation under the point, if any, as a hit item to one of the hub's dispatchers; its
// answer, 0 when there is no annotation or no hub.
template <class Dispatch>
int DispatchHit(CQndEdt_ViewPage* page, POINT point, Dispatch dispatch) {
  // Receives the annotation's kind, which becomes the hit item's kind.
  CString kind;
  IQndCore_Annot* annot = page->HitTestAnnot(point, &kind);
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (annot == nullptr || hub == nullptr) return 0;
  // The hit item lives only for the dispatcher call. Dispatchers that keep it must Clone it.
  CViewHitItem hit(annot, page, kind);
  return dispatch(hub, &hit);
}

}  // namespace

// Returns the first active page whose viewer bounds contain the point, or -1 when there is none,
// including when there is no viewer. PtInRect leaves out the right and bottom edges, so a point
// exactly on b.right falls outside that page.
int CQndEdt_PDFView::PageAtPoint(POINT point) {
  if (m_pViewer == nullptr) return -1;
  for (int i = 0; i < GetPageCount(); ++i) {
    CQndEdt_ViewPage* page = m_pages[i];
    if (page == nullptr || !page->IsActive()) continue;
    QndCore_Rect b;
    m_pViewer->GetPageBounds(&b, i);
    RECT r = {b.left, b.top, b.right, b.bottom};
    if (::PtInRect(&r, point)) return i;
  }
  return -1;
}

// The index is always written, -1 when no page is hit, so callers may read it without checking the
// returned page.
CQndEdt_ViewPage* CQndEdt_PDFView::RoutedPage(POINT point, int* index) {
  *index = PageAtPoint(point);
  return *index >= 0 ? GetViewPage(*index) : nullptr;
}

// While the left button is held, a point off every page still belongs to the page the press
// began on: a drag past the page's edge keeps reaching the handler that moves something there,
// and its release ends it there. A tool that captures input follows its own drag and hears of a
// release off the pages as such.
CQndEdt_ViewPage* CQndEdt_PDFView::DragRoutedPage(POINT point, int* index) {
  CQndEdt_ViewPage* page = RoutedPage(point, index);
  // A point on a page, or no recorded press page, gives the normal routing; the stored press index
  // is range-checked before use.
  if (page != nullptr || m_nPressPage < 0 || m_nPressPage >= GetPageCount()) return page;
  if (IQndEdt_Tool* tool = CurrentTool(); tool != nullptr && tool->IsCapturingInput()) return nullptr;
  page = GetViewPage(m_nPressPage);
  // An inactive or missing press page ends the drag routing, and the event then goes to nobody.
  if (page == nullptr || !page->IsActive()) return nullptr;
  *index = m_nPressPage;
  return page;
}

// A pop-up note takes the edit commands only while its window exists and is visible. A pointer to
// a hidden or destroyed pop-up does not.
bool CQndEdt_PDFView::IsLivePopup() const {
  return m_pActivePopup != nullptr && ::IsWindow(m_pActivePopup->m_hWnd) && ::IsWindowVisible(m_pActivePopup->m_hWnd);
}

// ---- mouse ---------------------------------------------------------------------------------------------

namespace {
// Counts the left-button handlers under way in m_nClickDepth. The count also covers handlers
// reentered through dialogs or messages, and it falls again on every return path because of the
// destructor.
struct ClickScope {
  explicit ClickScope(int& depth) : depth_(depth) { ++depth_; }
  ~ClickScope() { --depth_; }
  ClickScope(const ClickScope&) = delete;
  ClickScope& operator=(const ClickScope&) = delete;
  int& depth_;
};
}  // namespace

void CQndEdt_PDFView::OnLButtonDown(UINT nFlags, CPoint point) {
  ClickScope click(m_nClickDepth);
  // Each press first hides the selection bar and clears the search hits, even when it falls off
  // the pages.
  HideSelectionBar();
  ClearSearchHits();
  // Zeroing the shift means the later move and release points of this press are offset only by
  // whatever sets it during the drag.
  m_ptPressShift = POINT{0, 0};
  m_ptDown = point;
  int index = -1;
  CQndEdt_ViewPage* page = RoutedPage(point, &index);
  // DragRoutedPage later reads this press page; -1 turns off the drag routing for presses off the
  // pages.
  m_nPressPage = page != nullptr ? index : -1;
  IQndEdt_Document* doc = DocumentInterface();
  if (page != nullptr && doc != nullptr) {
    m_nCurrentPage = index;
    IQndEdt_Tool* tool = CurrentTool();
    IQndEdt_AppServices* hub = QndGetAppServices();
    // A capturing tool gets the press alone: no hit test, no selection change and no dispatch.
    if (tool != nullptr && tool->IsCapturingInput()) {
      tool->OnLButtonDown(page, nFlags, &point);
    } else {
      int taken = 0;
      CString kind;
      IQndCore_Annot* annot = page->HitTestAnnot(point, &kind);
      bool removed = false;
      if (annot != nullptr) {
        // A click on an annotation keeps the annotations selected and drops the other items.
        removed = RemoveSelected(doc, [](IQndEdt_SelectionItem* item) { return !HandlerNameHas(item, L"Annot_", false); });
        CViewHitItem hit(annot, page, kind);
        if (hub) taken = hub->DispatchLButtonDown(page, &hit, nFlags, point);
      } else {
        // A press on an empty spot drops only the selected annotations. It also clears the
        // document state and the focus item, forgets the active pop-up, and empties the annotation
        // panel.
        removed = RemoveSelected(doc, [](IQndEdt_SelectionItem* item) { return HandlerNameHas(item, L"Annot_", true); });
        doc->SetStateValue(0);
        m_pActivePopup = nullptr;
        UpdateAnnotPanel(page, nullptr, 1);
        doc->SetFocusItem(nullptr);
      }
      if (removed) Invalidate();
      // The tool hears the press only when no page handler took it. A tool press taken by a
      // handler leaves the tool unaware of the press.
      if (tool != nullptr && !taken) tool->OnLButtonDown(page, nFlags, &point);
    }
    // A tool that follows the drag hears of every move until the release, also of those over the
    // page bar or a pop-up note lying on the pages, and of a release outside the view.
    tool = CurrentTool();
    // The current tool is read again because the dispatch or the tool's own press may have made
    // another tool current.
    if (tool != nullptr && tool->IsCapturingInput() && ::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
  }
  CView::OnLButtonDown(nFlags, point);
}

void CQndEdt_PDFView::OnLButtonUp(UINT nFlags, CPoint point) {
  ClickScope click(m_nClickDepth);
  // Before the handlers: a release may open a dialog, which must get the mouse.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (m_nPressPage >= 0) point.Offset(m_ptPressShift.x, m_ptPressShift.y);
  m_ptPressShift = POINT{0, 0};
  int index = -1;
  // This must run before m_nPressPage is reset, because DragRoutedPage uses that index to keep an
  // off-page release on the press page.
  CQndEdt_ViewPage* page = DragRoutedPage(point, &index);
  m_nPressPage = -1;
  IQndEdt_Document* doc = DocumentInterface();
  if (page != nullptr && doc != nullptr) {
    m_nCurrentPage = index;
    IQndEdt_Tool* tool = CurrentTool();
    if (tool != nullptr && tool->IsCapturingInput()) {
      tool->OnLButtonUp(page, nFlags, &point);
    } else {
      int taken = 0;
      // While a focus item exists, the release ends the edit of the selection from the press point
      // m_ptDown to here. No dispatcher hears it, and taken stays 0, so the tool also gets the
      // release.
      if (doc->GetFocusItem() != nullptr) {
        doc->NotifySelectionEdited(page, page->GetUserValue(), m_ptDown, point);
      } else {
        taken = DispatchHit(page, point, [&](IQndEdt_AppServices* hub, IQndEdt_SelectionItem* hit) {
          return hub->DispatchLButtonUp(page, hit, nFlags, point);
        });
      }
      if (tool != nullptr && !taken) tool->OnLButtonUp(page, nFlags, &point);
    }
    // Clearing both points makes the next drag's first move start again from its own press point
    // (see OnMouseMove).
    m_ptDown = POINT{0, 0};
    m_ptLast = POINT{0, 0};
  } else if (IQndEdt_Tool* tool = CurrentTool(); tool != nullptr && tool->IsCapturingInput()) {
    // A drag that ends off every page still ends: the tool would otherwise capture the next press.
    tool->OnLButtonUp(nullptr, nFlags, &point);
  }
  CView::OnLButtonUp(nFlags, point);
}

void CQndEdt_PDFView::OnLButtonDblClk(UINT nFlags, CPoint point) {
  ClickScope click(m_nClickDepth);
  int index = -1;
  CQndEdt_ViewPage* page = RoutedPage(point, &index);
  if (page != nullptr) {
    m_nCurrentPage = index;
    IQndEdt_Tool* tool = CurrentTool();
    // Unlike the other buttons, the tool gets the double click first, whether or not it captures
    // input. Only when it returns 0 does the annotation under the mouse go to the dispatcher, and
    // that answer is not used.
    int taken = tool ? tool->OnLButtonDblClk(page, nFlags, &point) : 0;
    if (!taken) {
      DispatchHit(page, point, [&](IQndEdt_AppServices* hub, IQndEdt_SelectionItem* hit) {
        return hub->DispatchLButtonDblClk(page, hit, nFlags, point);
      });
    }
  }
  CView::OnLButtonDblClk(nFlags, point);
}

void CQndEdt_PDFView::OnRButtonDown(UINT nFlags, CPoint point) {
  int index = -1;
  CQndEdt_ViewPage* page = RoutedPage(point, &index);
  // A press off the pages returns early; CView's handler is not called here.
  if (page == nullptr) return;
  m_nCurrentPage = index;
  // Any right press on a page forgets the active pop-up, so the edit commands stop going to it.
  m_pActivePopup = nullptr;
  IQndEdt_Tool* tool = CurrentTool();
  if (tool != nullptr && tool->IsCapturingInput()) {
    tool->OnRButtonDown(page, nFlags, &point);
    return;
  }
  int taken = DispatchHit(page, point, [&](IQndEdt_AppServices* hub, IQndEdt_SelectionItem* hit) {
    return hub->DispatchRButtonDown(page, hit, nFlags, point);
  });
  // The tool gets the press only when no dispatcher took it.
  if (tool != nullptr && !taken) tool->OnRButtonDown(page, nFlags, &point);
}

void CQndEdt_PDFView::OnRButtonUp(UINT nFlags, CPoint point) {
  int index = -1;
  CQndEdt_ViewPage* page = RoutedPage(point, &index);
  if (page == nullptr) return;
  m_nCurrentPage = index;
  IQndEdt_Tool* tool = CurrentTool();
  int taken = 0;
  if (tool != nullptr && tool->IsCapturingInput()) {
    taken = tool->OnRButtonUp(page, nFlags, &point);
  } else {
    taken = DispatchHit(page, point, [&](IQndEdt_AppServices* hub, IQndEdt_SelectionItem* hit) {
      return hub->DispatchRButtonUp(page, hit, nFlags, point);
    });
    if (tool != nullptr && !taken) taken = tool->OnRButtonUp(page, nFlags, &point);
  }
  // The context menu appears only when neither the capturing tool, the dispatcher nor the tool
  // took the release. A release off the pages never shows it.
  if (!taken) ShowContextMenu(point);
}

void CQndEdt_PDFView::OnMouseMove(UINT nFlags, CPoint point) {
  CQuandorApp* app = QndGetApp();
  // Unless the application always shows the floating bar, the page bar is shown only while the
  // mouse is within 12 pixels of its rectangle. For example, a bar at (100,10)-(300,40) stays
  // visible up to (312,52).
  if (m_pPageBar != nullptr && m_pPageBar->m_hWnd != nullptr && app != nullptr && !app->GetAlwaysShowFloatBar()) {
    RECT around = m_rcPageBar;
    ::InflateRect(&around, 12, 12);
    m_pPageBar->ShowWindow(::PtInRect(&around, point) ? SW_SHOW : SW_HIDE);
  }
  // The floating translation panel follows its page after a scroll or a zoom.
  if (m_pTranslateWnd != nullptr && m_pTranslateWnd->m_hWnd != nullptr && m_pTranslateWnd->IsWindowVisible())
    m_pTranslateWnd->UpdatePosition();
  if (m_nPressPage >= 0) point.Offset(m_ptPressShift.x, m_ptPressShift.y);
  int index = -1;
  // With the left button held the drag routing applies, so a move past the page edge still reaches
  // the press page. Without it, only a page under the mouse counts.
  CQndEdt_ViewPage* page = (nFlags & MK_LBUTTON) ? DragRoutedPage(point, &index) : RoutedPage(point, &index);
  IQndEdt_Document* doc = DocumentInterface();
  if (page != nullptr && doc != nullptr) {
    IQndEdt_Tool* tool = CurrentTool();
    if (tool != nullptr && tool->IsCapturingInput()) {
      tool->OnMouseMove(page, nFlags, &point);
    } else {
      int taken = 0;
      CString kind;
      IQndCore_Annot* annot = nullptr;
      if (doc->GetFocusItem() != nullptr) {
        // A last point of (0,0) counts as no move since the press, so the first report runs from
        // the press point.
        if (m_ptLast.x == 0 && m_ptLast.y == 0) m_ptLast = m_ptDown;
        // m_bFirstMove is passed as given and then cleared, so only the first report after it is
        // set carries the flag. taken is set so that the tool does not hear the drag.
        doc->NotifySelectionChanged(page, page->GetUserValue(), m_ptDown, m_ptLast, point, m_bFirstMove);
        m_ptLast = point;
        m_bFirstMove = 0;
        taken = 1;
      } else if ((annot = page->HitTestAnnot(point, &kind)) != nullptr) {
        // The hovered annotation is remembered so that its pop-up can be hidden once the mouse
        // leaves every annotation.
        m_pHoverAnnot = annot;
        page->ShowPopup(annot, 1);
        CViewHitItem hit(annot, page, kind);
        if (IQndEdt_AppServices* hub = QndGetAppServices()) taken = hub->DispatchMouseMove(page, &hit, nFlags, point);
      } else if (m_pHoverAnnot != nullptr) {
        page->ShowPopup(m_pHoverAnnot, 0);
        m_pHoverAnnot = nullptr;
      }
      if (tool != nullptr && !taken) tool->OnMouseMove(page, nFlags, &point);
    }
  } else if (IQndEdt_Tool* tool = CurrentTool(); tool != nullptr && tool->IsCapturingInput()) {
    // A drag that leaves the pages keeps following the mouse over the gaps beside them.
    tool->OnMouseMove(m_nCurrentPage >= 0 ? GetViewPage(m_nCurrentPage) : nullptr, nFlags, &point);
  }
  CView::OnMouseMove(nFlags, point);
}

BOOL CQndEdt_PDFView::OnMouseWheel(UINT nFlags, short zDelta, CPoint screenPoint) {
  // The Ctrl state is read when the message arrives, before any handler runs.
  bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // The wheel's point is in screen coordinates.
  POINT point = screenPoint;
  CWnd::ScreenToClient(&point);
  int index = -1;
  CQndEdt_ViewPage* page = RoutedPage(point, &index);
  int taken = 0;
  if (page != nullptr) {
    IQndEdt_Tool* tool = CurrentTool();
    if (tool != nullptr && tool->IsCapturingInput()) {
      // The capturing tool's answer decides whether the view still scrolls or zooms.
      taken = tool->OnMouseWheel(page, nFlags, zDelta, &point);
    } else {
      taken = DispatchHit(page, point, [&](IQndEdt_AppServices* hub, IQndEdt_SelectionItem* hit) {
        return hub->DispatchMouseWheel(page, hit, nFlags, zDelta, point);
      });
      if (tool != nullptr && !taken) taken = tool->OnMouseWheel(page, nFlags, zDelta, &point);
    }
  }
  if (!taken) {
    // Ctrl+wheel zooms one step, in when zDelta is positive and out otherwise, around the mouse
    // point. It needs a current page, and it returns without the base handler.
    if (ctrl && m_nCurrentPage >= 0 && GetViewPage(m_nCurrentPage) != nullptr) {
      ZoomByStep(zDelta > 0, true, point);
      return TRUE;
    }
    if (m_pViewer != nullptr) {
      // The y step is the negated delta: a notch of +120 scrolls by -120. The scroll bar is then
      // set from the viewer's y position, not from the step.
      m_pViewer->ScrollBy(0, -zDelta, 0);
      SCROLLINFO si = {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, m_pViewer->GetScrollY(), 0};
      ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
      // After the scroll the view is marked moved, repainted at once, and the current page is
      // taken from what is now visible before the dependent parts are refreshed.
      m_bViewMoved = 1;
      Invalidate();
      UpdateWindow();
      UpdateCurrentPageFromView();
      RefreshAfterMove(false, false, true, true, false);
    }
  }
  // Reached after a scroll and after handled wheel events alike, so the base handler sees every
  // wheel message that is not a zoom.
  return CView::OnMouseWheel(nFlags, zDelta, screenPoint);
}

// Returns FALSE without calling the base class, so the view does not apply the base class's cursor
// handling here.
BOOL CQndEdt_PDFView::OnSetCursor(CWnd*, UINT, UINT) { return FALSE; }

int CQndEdt_PDFView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  // The base decides the activation result; the focus change below does not alter it.
  int result = CView::OnMouseActivate(pDesktopWnd, nHitTest, message);
  // The wheel and the keys go to the window with the focus: a click on the pages gives it to them.
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  return result;
}

// ---- keys ----------------------------------------------------------------------------------------------

void CQndEdt_PDFView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Keys follow the same order as the mouse: a capturing tool alone, otherwise the document's
  // dispatcher with the current page, then the tool.
  IQndEdt_Tool* tool = CurrentTool();
  IQndEdt_Document* doc = DocumentInterface();
  int taken = 0;
  if (tool != nullptr && tool->IsCapturingInput()) {
    taken = tool->OnKeyDown(nChar, nFlags);
  } else {
    // The current page is range-checked; with no valid page the dispatcher receives null.
    IQndEdt_ViewPage* page = m_nCurrentPage >= 0 && m_nCurrentPage < GetPageCount() ? GetViewPage(m_nCurrentPage) : nullptr;
    if (doc != nullptr) taken = doc->DispatchKeyDown(page, nChar, nRepCnt, nFlags);
    if (!taken && tool != nullptr) taken = tool->OnKeyDown(nChar, nFlags);
  }
  // OnNavigationKey is tried only for keys nobody took, and the view's own keys only when it
  // declines them too.
  if (!taken && !OnNavigationKey(nChar)) {
    CMainFrame* frame = QndGetMainFrame();
    // F11 only enters full screen and Escape only leaves it, so a repeated F11 or an Escape in a
    // normal window does nothing here.
    if (nChar == VK_F11 && frame != nullptr && !frame->IsFullScreen()) {
      frame->EnterFullScreen();
    } else if (nChar == VK_ESCAPE && frame != nullptr && frame->IsFullScreen()) {
      frame->ExitFullScreen();
    } else if (nChar == 'P' && (::GetKeyState(VK_CONTROL) & 0x8000)) {
      // The frame's accelerator does not see the view's keys: Ctrl+P reaches the same handler here.
      OnFilePrint();
    }
  }
  CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CQndEdt_PDFView::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Key releases go along the same route as presses, but nothing is done with an unhandled release
  // except the base call.
  IQndEdt_Tool* tool = CurrentTool();
  IQndEdt_Document* doc = DocumentInterface();
  if (tool != nullptr && tool->IsCapturingInput()) {
    tool->OnKeyUp(nChar, nFlags);
  } else {
    IQndEdt_ViewPage* page = m_nCurrentPage >= 0 && m_nCurrentPage < GetPageCount() ? GetViewPage(m_nCurrentPage) : nullptr;
    int taken = doc ? doc->DispatchKeyUp(page, nChar, nRepCnt, nFlags) : 0;
    if (!taken && tool != nullptr) tool->OnKeyUp(nChar, nFlags);
  }
  CView::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CQndEdt_PDFView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Characters go to the current tool whether or not it captures input. No page handler or
  // dispatcher sees them.
  if (IQndEdt_Tool* tool = CurrentTool()) tool->OnChar(nChar, nFlags);
  CView::OnChar(nChar, nRepCnt, nFlags);
}

// ---- menus ---------------------------------------------------------------------------------------------

void CQndEdt_PDFView::OnContextMenu(CWnd*, CPoint point) {
  // Shows the edit pop-up through the application's context menu manager at the message's point;
  // without a manager nothing happens.
  CWinAppEx* app = QndGetApp();
  if (app != nullptr && app->GetContextMenuManager() != nullptr)
    app->GetContextMenuManager()->ShowPopupMenu(IDR_POPUP_EDIT, point.x, point.y, this);
}

void CQndEdt_PDFView::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  // Owner-drawn menu items get a fixed 200 by 80 size; other controls keep what the base computes.
  if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType == ODT_MENU) {
    lpMeasureItemStruct->itemWidth = 200;
    lpMeasureItemStruct->itemHeight = 80;
  }
  CView::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CQndEdt_PDFView::ShowContextMenu(POINT point) {
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_VIEW_CONTEXT));
  if (menu == nullptr) return;
  // The menu's texts are translated after loading and before the sub-menu is taken and shown.
  TranslateMenu(AfxGetResourceHandle(), "Quandor", menu, IDR_VIEW_CONTEXT);
  HMENU popup = ::GetSubMenu(menu, 0);
  // Back and forward are enabled only with a viewer that can go that way; without a viewer both
  // are grayed.
  bool back = m_pViewer && m_pViewer->CanGoBack(), forward = m_pViewer && m_pViewer->CanGoForward();
  ::EnableMenuItem(popup, ID_CONTEXT_PREV_VIEW, MF_BYCOMMAND | (back ? MF_ENABLED : MF_GRAYED));
  ::EnableMenuItem(popup, ID_CONTEXT_NEXT_VIEW, MF_BYCOMMAND | (forward ? MF_ENABLED : MF_GRAYED));
  POINT screen = point;
  CWnd::ClientToScreen(&screen);
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command, and 0 when the
  // menu is dismissed.
  UINT id = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
  // The menu is already destroyed; the id is sent synchronously through this view's message map,
  // as if the menu had sent it.
  if (id != 0) SendMessage(WM_COMMAND, id, 0);
}

void CQndEdt_PDFView::OnViewZoomIn() { OnZoomIn(); }
void CQndEdt_PDFView::OnViewZoomOut() { OnZoomOut(); }

void CQndEdt_PDFView::OnRotateClockwise() {
  // Steps through four rotations and wraps, so 3 becomes 0. GoToPage then keeps the current page
  // in view.
  m_nRotation = (m_nRotation + 1) % 4;
  if (m_pViewer != nullptr) m_pViewer->SetRotation(m_nRotation);
  GoToPage(m_nCurrentPage, 1);
}

void CQndEdt_PDFView::OnNextView() {
  if (m_pViewer == nullptr) return;
  // After the viewer's history step, the scroll bars are updated before the repaint so that they
  // match the new position.
  m_pViewer->GoForward();
  UpdateScrollBars();
  Invalidate();
}

void CQndEdt_PDFView::OnPreviousView() {
  if (m_pViewer == nullptr) return;
  m_pViewer->GoBack();
  UpdateScrollBars();
  Invalidate();
}

// ---- commands ------------------------------------------------------------------------------------------

int CQndEdt_PDFView::CorePermissions() {
  IQndEdt_Document* doc = DocumentInterface();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  // 0 without a document or core document, so every permission test fails then.
  return core ? core->GetPermissions() : 0;
}

void CQndEdt_PDFView::EditCommand(UINT id) {
  // A copy is ignored when there is no current page, even when a pop-up is open.
  if (id == ID_EDIT_COPY && m_nCurrentPage < 0) return;
  // The pop-up note in use takes the edit commands.
  if (IsLivePopup()) {
    if (id == ID_EDIT_COPY) m_pActivePopup->EditCopy();
    if (id == ID_EDIT_CUT) m_pActivePopup->EditCut();
    if (id == ID_EDIT_PASTE) m_pActivePopup->EditPaste();
    return;
  }
  IQndEdt_Tool* tool = CurrentTool();
  IQndEdt_Document* doc = DocumentInterface();
  if (tool == nullptr || doc == nullptr) return;
  CQndEdt_ViewPage* page = m_nCurrentPage >= 0 && m_nCurrentPage < GetPageCount() ? GetViewPage(m_nCurrentPage) : nullptr;
  if (ToolNamed(tool, "SelectText")) {
    // The text selection tool handles only copy. It needs a current page and the 0x10 permission
    // bit. Cut and paste do nothing with it.
    if (id != ID_EDIT_COPY || page == nullptr || !(CorePermissions() & 0x10)) return;
    int first = -1, last = -1;
    page->GetTextSelection(&first, &last);
    // Both ends must be set; -1 on either side means there is no selection to copy.
    if (first < 0 || last < 0) return;
    CString text;
    page->GetSelectedText(text);
    if (!text.IsEmpty()) CopyTextToClipboard(text);
    return;
  }
  int done = 0;
  if (id == ID_EDIT_COPY) done = tool->Copy(page);
  if (id == ID_EDIT_CUT) done = tool->Cut(page);
  if (id == ID_EDIT_PASTE) done = tool->Paste(page);
  // A nonzero answer from the tool ends the command, and the edit handlers are not asked.
  if (done) return;
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return;
  if (id == ID_EDIT_PASTE) {
    // Paste goes to at most one handler: the first in the hub's order whose name contains "Annot_"
    // and that can paste into the document.
    for (int i = 0; i < hub->GetObjectEditHandlerCount(); ++i) {
      IQndEdt_ObjectEditHandler* handler = hub->GetObjectEditHandler(i);
      CStringA name;
      handler->GetName(name);
      if (name.Find("Annot_") >= 0 && handler->CanPaste(doc)) {
        handler->Paste(doc);
        break;
      }
    }
    return;
  }
  // Copy and cut go to the handler of every selected item, found by its name narrowed to a byte
  // string. Items without a handler are skipped, and each handler checks its own item.
  for (int i = 0; i < doc->GetSelectionCount(); ++i) {
    IQndEdt_SelectionItem* item = doc->GetSelectionItem(i);
    CString name;
    item->GetHandlerName(name);
    IQndEdt_ObjectEditHandler* handler = hub->FindObjectEditHandler(CStringA(name));
    if (handler == nullptr) continue;
    if (id == ID_EDIT_COPY && handler->HasSelection(doc, item)) handler->Copy(doc, item);
    if (id == ID_EDIT_CUT && handler->CanCut(doc, item)) handler->Cut(doc, item);
  }
}

void CQndEdt_PDFView::OnEditCopy() { EditCommand(ID_EDIT_COPY); }
void CQndEdt_PDFView::OnEditCut() { EditCommand(ID_EDIT_CUT); }
void CQndEdt_PDFView::OnEditPaste() { EditCommand(ID_EDIT_PASTE); }

void CQndEdt_PDFView::OnEditUndo() {
  IQndEdt_Document* doc = DocumentInterface();
  // A live pop-up's own text undo comes before the document's undo stack.
  if (IsLivePopup()) {
    m_pActivePopup->EditUndo();
  } else if (doc != nullptr) {
    doc->GetUndoManager()->Undo();
  }
}

void CQndEdt_PDFView::OnEditRedo() {
  IQndEdt_Document* doc = DocumentInterface();
  if (IsLivePopup()) {
    m_pActivePopup->EditRedo();
  } else if (doc != nullptr) {
    doc->GetUndoManager()->Redo();
  }
}

void CQndEdt_PDFView::OnEditSelectAll() {
  IQndEdt_Tool* tool = CurrentTool();
  // Select all needs a current page and a tool; the tool decides what it selects.
  if (m_nCurrentPage >= 0 && tool != nullptr) tool->SelectAll(GetViewPage(m_nCurrentPage));
}

void CQndEdt_PDFView::OnFileSave() {
  if (IQndEdt_Document* doc = DocumentInterface()) doc->Save();
}

void CQndEdt_PDFView::OnFileSaveAs() {
  if (IQndEdt_Document* doc = DocumentInterface()) doc->SaveAs();
}

// Prints the open document through a print session of its own: the Print dialog (Ctrl+P, the
// command pane's Print, the tab menu's Print... and the context menu's Print all come here).
void CQndEdt_PDFView::OnFilePrint() {
  // The session is released after Print returns; when no session is created nothing happens.
  if (IQndEdt_PrintSession* session = CreatePrintSession(GetPrintDocument(), 0, L"")) {
    session->Print();
    session->Release();
  }
}

void CQndEdt_PDFView::OnSendMail() {
  if (m_pDocument != nullptr) m_pDocument->SendByEmail();
}

void CQndEdt_PDFView::OnDocumentProperties() {
  // The dialog has no parent window and runs modally with the document interface set before
  // DoModal.
  CDocumentPropertiesDlg dialog(nullptr);
  dialog.document = DocumentInterface();
  dialog.DoModal();
}
// Dropped picture files go on the current page one below another from the visible centre, each
// at most 200 points on either side and each one undo step, and the content editor takes over. A
// file that is no picture is skipped with a message; a document without the modify right refuses.
int CQndEdt_PDFView::InsertImageFiles(const CArray<CString, const CString&>& paths) {
  CQndEdt_ViewPage* page = m_nCurrentPage >= 0 && m_nCurrentPage < GetPageCount() ? GetViewPage(m_nCurrentPage) : nullptr;
  IQndEdt_Document* doc = DocumentInterface();
  // Nothing is done with no files, no valid current page or no document; 0 means nothing was
  // placed.
  if (paths.GetSize() == 0 || page == nullptr || doc == nullptr) return 0;
  IQndCore_Page* core = page->GetCorePage();
  if (core == nullptr || !editcontent::MayModify(doc)) return 0;
  // The selection is cleared first, so afterwards only the placed images are selected.
  doc->ClearSelection();
  RECT pageRect, client;
  page->GetPageRectEx(&pageRect, 0);
  GetClientRect(&client);
  // The first image starts at the page's centre, but no lower or further right than the client's
  // centre. For example, a page centre of (600,900) in a client whose centre is (400,300) gives
  // (400,300).
  POINT q = {pageRect.left + (pageRect.right - pageRect.left) / 2, pageRect.top + (pageRect.bottom - pageRect.top) / 2};
  q.x = std::min(q.x, client.left + (client.right - client.left) / 2);
  q.y = std::min(q.y, client.top + (client.bottom - client.top) / 2);
  IQndEdt_AppServices* hub = QndGetAppServices();
  int placed = 0;
  for (int i = 0; i < paths.GetSize(); ++i) {
    CFloatPoint at;
    // Each image's place is the current device point converted to page coordinates, so each one
    // starts below the one before.
    page->DeviceToPagePoint(q, &at);
    IQndCore_Bitmap* bitmap = DERIR_LoadDIBitmap(paths[i]);
    if (bitmap == nullptr) {
      editcontent::ShowImageNotRead(paths[i]);
      continue;
    }
    int w = 0, h = 0;
    // The bitmap is only read for its size; it is released before the object is added.
    editcontent::PlacementSize(bitmap->GetWidth(), bitmap->GetHeight(), &w, &h);
    bitmap->Release();
    // The y passed is the converted point less the image's height h, with the size from
    // PlacementSize and the value 255 passed last.
    IQndCore_PageObject* object = core->AddImageObject(paths[i], at.x, at.y - h, static_cast<float>(w),
                                                       static_cast<float>(h), 255.0f);
    if (object == nullptr) {
      editcontent::ShowImageNotRead(paths[i]);
      continue;
    }
    // The next image moves down by this image's height, and only after a successful placement, so
    // a refused file leaves no gap.
    q.y += h;
    ++placed;
    editcontent::EnsureObjectId(page, object);
    doc->GetUndoManager()->AddAction(
        new CPageObjectUndoAction(doc, page->GetPageIndex(), core->GetObjectIndex(object), object));
    // Each placed image makes the paragraph editor current, shows the image panel and right panel,
    // and adds the object to the selection.
    if (hub != nullptr) hub->SetCurrentToolByName("EditPara", 1);
    UpdateImagePanel(page, object, 1);
    ShowRightPanelPage(1, 2);
    editcontent::AddToSelection(page, object);
  }
  // Files that were all refused leave the document as it was.
  if (placed == 0) return 0;
  // Bit 2 is added to the page's flags, keeping the others, only when at least one image was
  // placed.
  page->SetFlags(page->GetFlags() | 2);
  RefreshView();
  Invalidate();
  doc->SetModified(1);
  return 1;
}
void CQndEdt_PDFView::DeleteAnnots(int pageIndex, IQndCore_Annot* annot) {
  IQndEdt_Document* doc = DocumentInterface();
  // Without a document, an annotation or the right to edit annotations, nothing changes and no
  // undo step is made.
  if (doc == nullptr || annot == nullptr || !CanEditAnnots(doc)) return;
  CQndEdt_ViewPage* page = pageIndex >= 0 && pageIndex < GetPageCount() ? GetViewPage(pageIndex) : nullptr;
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  if (list == nullptr) return;
  CUndoManager* undo = doc->GetUndoManager();
  // One undo group covers the deletion, so undoing it restores the annotation and its pop-up
  // together.
  undo->BeginGroup(L"Delete Annots", 1);
  IQndCore_Annot* popup = annot->GetPopup();
  // The ids of the annotation and its pop-up are recorded before either is removed from the list.
  undo->AddAction(new CAnnotDeleteUndoAction(doc, pageIndex, PageHandlerOf(page), annot->GetId(),
                                             popup ? popup->GetId() : nullptr));
  // The pop-up window goes before the annotation leaves the list, and a pop-up annotation is
  // removed with it.
  page->DestroyPopup(annot);
  list->RemoveAnnot(annot);
  if (popup != nullptr) list->RemoveAnnot(popup);
  doc->SetModified(1);
  Invalidate();
  UpdateAnnotPanel(nullptr, nullptr, 1);
  undo->EndGroup();
}

void CQndEdt_PDFView::CommitPopupTexts() {
  // Every page with a view page commits its pop-up texts, not only the current one.
  for (int i = 0; i < m_pages.GetSize(); ++i)
    if (m_pages[i] != nullptr) m_pages[i]->CommitPopupTexts();
}

void CQndEdt_PDFView::OnStartFind() {
  CMainFrame* frame = QndGetMainFrame();
  CString text = frame ? frame->GetFindText() : CString();
  // An empty find text only clears the hits. Otherwise the Hand tool becomes current before the
  // right panel starts the search.
  if (!text.IsEmpty() && m_pRightPanel != nullptr) {
    if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->SetCurrentToolByName("Hand", 1);
    m_pRightPanel->StartFind(text);
  }
  ClearSearchHits();
  Invalidate();
}

void CQndEdt_PDFView::OnEndFind() {
  // The frame's find text is emptied before the hits are cleared and the panel's search is
  // stopped.
  if (CMainFrame* frame = QndGetMainFrame()) frame->SetFindText(CString());
  ClearSearchHits();
  if (m_pRightPanel != nullptr) {
    m_pRightPanel->StopFind();
    // Panel page 4 is hidden only when it is shown and the view's parent is a show view.
    if (IsRightPanelPageShown(4)) {
      CWnd* parent = GetParent();
      if (parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CQndEdt_ShowView)))
        static_cast<CQndEdt_ShowView*>(parent)->ShowRightPanel(0, 4);
    }
  }
}

void CQndEdt_PDFView::OnToolCommand(UINT nID) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return;
  // Linear search of the table; the first matching id sets its tool by name.
  for (const ToolCommand& c : kToolCommands) {
    if (c.id == nID) {
      hub->SetCurrentToolByName(c.name, 1);
      return;
    }
  }
  // Other ids of the ranges are taken without effect.
}

void CQndEdt_PDFView::OnNothing() {}
void CQndEdt_PDFView::OnUpdateNothing(CCmdUI*) {}

void CQndEdt_PDFView::OnUpdateEditTools(CCmdUI* pCmdUI) {
  // Of the range's ids, only 12782, the EditPara tool, gets a state here: checked while that tool
  // is current.
  if (pCmdUI->m_nID != 12782) return;
  pCmdUI->SetCheck(ToolNamed(CurrentTool(), "EditPara") ? 1 : 0);
}

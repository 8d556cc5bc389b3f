/*
 * Hosts one open document inside its child frame through two child windows that each fill the
 * whole client area: the document window (a CQndEdt_ShowView holding the page view) and the page
 * organiser (a CQndEdt_NavPageThumbnView). Only one of them is visible at a time, and the main
 * frame's page-organiser flag decides which; that flag is shared by every document and is
 * reapplied whenever a view is activated. The message map sends each command to one of three
 * places: the page view (through the kForwards table), the organiser, or the app services' current
 * tool. The security commands only record settings in CQuandorDoc for the next save. Command UI
 * state comes from whether a handler exists, whether the tool is registered, the current tool's
 * name and the core document's permission word. The actions that need rights go through
 * CheckPermission, which may ask the document for the owner password.
 */
#include "document/QuandorView.h"

#include <cstring>

#include "annotations/IQndEdt_Tool.h"
#include "annotations/PlaceSignDlg.h"
#include "app/ChildFrm.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/CommandTables.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "classlib/MessageMap.h"
#include "document/PDFView.h"
#include "document/PasswordProtectionDlg.h"
#include "document/QuandorDoc.h"
#include "panels/NavPageThumbnView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/Translator.h"

// Lets the document template create this view at run time by its class.
IMPLEMENT_DYNCREATE(CQuandorView, CView)

namespace {

// Commands the view passes to the page view, with the command the page view runs and the window
// that must show for it.
enum Condition { kVisible, kPageView };
// One forwarding rule: id is the command this view receives, target is the command it sends on to
// the page view, and condition says when it may be sent. With kVisible the document window must be
// visible; with kPageView a page view only has to exist, even while the organiser hides it.
struct Forward {
  UINT id;
  UINT target;
  Condition condition;
};
// OnForwardCommand takes the first entry whose id matches. Several ids are renamed on the way:
// ID_TAB_PRINT becomes ID_FILE_PRINT, and each ID_ZOOM_* becomes the matching ID_VIEW_* command.
// Undo and Redo have no entry because they are routed before this table is searched.
const Forward kForwards[] = {
    {ID_EDIT_COPY, ID_EDIT_COPY, kVisible},
    {ID_EDIT_CUT, ID_EDIT_CUT, kVisible},
    {ID_EDIT_PASTE, ID_EDIT_PASTE, kVisible},
    {ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL, kVisible},
    {ID_FILE_SAVE, ID_FILE_SAVE, kPageView},
    {ID_FILE_SAVE_AS, ID_FILE_SAVE_AS, kPageView},
    {ID_FILE_PRINT, ID_FILE_PRINT, kPageView},
    {ID_TAB_PRINT, ID_FILE_PRINT, kPageView},
    {ID_SEND_MAIL, ID_SEND_MAIL, kPageView},
    {ID_ZOOM_ACTUAL_SIZE, ID_VIEW_ACTUAL_SIZE, kPageView},
    {ID_ZOOM_FIT_PAGE, ID_VIEW_FIT_PAGE, kPageView},
    {ID_ZOOM_FIT_WIDTH, ID_VIEW_FIT_WIDTH, kPageView},
    {ID_ZOOM_FIT_VISIBLE, ID_VIEW_FIT_VISIBLE, kPageView},
    {ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_IN, kPageView},
    {ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_OUT, kPageView},
    {ID_VIEW_PREV_PAGE, ID_VIEW_PREV_PAGE, kPageView},
    {ID_VIEW_NEXT_PAGE, ID_VIEW_NEXT_PAGE, kPageView},
    {ID_FIND_START, ID_FIND_START, kPageView},
    {ID_FIND_END, ID_FIND_END, kPageView},
};

// The command pane's tabs: Page shows the organiser, the others the document window.
const UINT kPageTab = 33040;

// The tool whose name checks a command, or the rule's special case.
struct ToolCheck {
  // The command whose button is checked when the current tool's name equals tool.
  UINT id;
  const char* tool;
};
// In OnUpdateToolCommands, an id found here is checked by comparing names and disabled when no
// module registered the tool. It then returns, so these ids never reach the permission rules.
// Caret and Squiggly are absent, so their buttons get no check mark from this table.
const ToolCheck kToolChecks[] = {
    {12782, "EditPara"}, {33071, "Hand"},       {12793, "Highlight"}, {12794, "Underline"}, {12795, "StrikeOut"},
    {12796, "Replace"},  {12800, "Ink"},        {12801, "Eraser"},    {32979, "Line"},      {32981, "Rectangle"},
    {32982, "Ellipse"},  {32983, "Polyline"},   {32984, "Polygon"},   {12792, "Note"},      {12784, "AddImage"},
    {12787, "RectLink"},
};

// Commands of the tool ranges that the view carries out itself (QuandorViewCommands.cpp).
bool IsOwnCommand(UINT id) {
  // Used only by OnUpdateToolCommands, which first lets OnUpdateViewCommand set the state of these
  // ids and then applies its own rules on top. The ids mapped in this file (for example 12814,
  // 12815, 12816, 33071, 33072 and 34238) are among them.
  switch (id) {
    case 12782: case 12783: case 12784: case 12787: case 12792: case 12793: case 12794: case 12795:
    case 12797: case 12798: case 12800: case 12801: case 32979: case 32981: case 32982: case 32983:
    case 32984: case 33071: case 33072: case 34238: case 12814: case 12815: case 12816: case 12821:
    case 12822: case 12823: case 12824: case 12826: case 12828:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The framework uses the first entry that matches, so order matters where ranges overlap. 12808,
// 12789–12790, 12811, 12813 and 12825 sit inside the update range 12775–12831 but are listed
// before it, so their own handlers win. OnAnnotTool's range 12792–12801 also covers ids without a
// kAnnotTools entry, and those do nothing. The empty update handlers leave an item's state as it
// already is.
BEGIN_MESSAGE_MAP(CQuandorView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_WM_CLOSE()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_QND_GOTOPAGE, &CQuandorView::OnGoToPage)
  ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_CUT, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_EDIT_UNDO, ID_EDIT_REDO, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_FILE_SAVE, ID_FILE_SAVE_AS, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_FILE_PRINT, ID_FILE_PRINT, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_TAB_PRINT, ID_TAB_PRINT, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_SEND_MAIL, ID_SEND_MAIL, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_ZOOM_ACTUAL_SIZE, ID_ZOOM_FIT_VISIBLE, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_VIEW_PREV_PAGE, ID_VIEW_NEXT_PAGE, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_FIND_START, ID_FIND_END, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(ID_ORGANIZE_INSERT_FILE, ID_ORGANIZE_ROTATE_RIGHT, &CQuandorView::OnOrganizerCommand)
  ON_COMMAND_RANGE(ID_ORGANIZE_DELETE, ID_ORGANIZE_SPLIT, &CQuandorView::OnOrganizerCommand)
  ON_COMMAND(ID_ORGANIZE_BLANK_PAGE, &CQuandorView::OnOrganizerBlankPage)
  ON_COMMAND(ID_ORGANIZE_ROTATE_LEFT, &CQuandorView::OnOrganizerRotateLeft)
  ON_COMMAND(ID_VIEW_NAV_PANEL, &CQuandorView::OnToggleNavPanel)
  ON_COMMAND(12814, &CQuandorView::OnPasswordProtection)
  ON_COMMAND(12815, &CQuandorView::OnRemoveSecurity)
  ON_COMMAND(33071, &CQuandorView::OnHandTool)
  ON_COMMAND(33072, &CQuandorView::OnSelectTextTool)
  ON_COMMAND(34238, &CQuandorView::OnTranslateMode)
  ON_COMMAND_RANGE(12792, 12801, &CQuandorView::OnAnnotTool)
  ON_COMMAND_RANGE(32979, 32984, &CQuandorView::OnAnnotTool)
  ON_COMMAND(12787, &CQuandorView::OnLinkTool)
  ON_COMMAND(12816, &CQuandorView::OnPlaceSignature)
  ON_COMMAND(kPageTab, &CQuandorView::OnShowPageTab)
  ON_COMMAND_RANGE(33038, 33039, &CQuandorView::OnShowDocumentTab)
  ON_COMMAND_RANGE(33041, 33044, &CQuandorView::OnShowDocumentTab)
  // Paste reaches the page view like Copy and Cut: annotations are pasted there.
  ON_COMMAND_RANGE(ID_EDIT_PASTE, ID_EDIT_PASTE, &CQuandorView::OnForwardCommand)
  ON_COMMAND(ID_EDIT_REPLACE, &CQuandorView::OnNothing)
  ON_COMMAND_RANGE(ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL, &CQuandorView::OnForwardCommand)
  ON_COMMAND_RANGE(32917, 32923, &CQuandorView::OnNothingRange)
  ON_COMMAND(ID_EDIT_ALL, &CQuandorView::OnEditAll)
  ON_COMMAND(ID_ADD_TEXT, &CQuandorView::OnAddText)
  ON_COMMAND_RANGE(ID_ADD_IMAGE, ID_ADD_IMAGE, &CQuandorView::OnToolCommand)
  ON_COMMAND(ID_TO_BITMAP, &CQuandorView::OnToBitmap)
  ON_COMMAND(ID_TO_JPEG, &CQuandorView::OnToJpeg)
  ON_COMMAND(ID_TO_PNG, &CQuandorView::OnToPng)
  ON_COMMAND(ID_TO_TIFF, &CQuandorView::OnToTiff)
  ON_COMMAND(ID_TO_GIF, &CQuandorView::OnToGif)
  ON_COMMAND(ID_COMBINE_FILES, &CQuandorView::OnCombinePdfs)
  ON_COMMAND(ID_COMPRESS_PDF, &CQuandorView::OnCompressPdf)
  ON_COMMAND(ID_CREATE_BLANK_DOCUMENT, &CQuandorView::OnCreateBlankDocument)
  ON_COMMAND(ID_TEXT_RECOGNIZE, &CQuandorView::OnTextRecognize)
  ON_COMMAND(ID_TO_WORD, &CQuandorView::OnToWord)
  ON_COMMAND(ID_TO_EXCEL, &CQuandorView::OnToExcel)
  ON_COMMAND(ID_TO_PPT, &CQuandorView::OnToPpt)
  ON_COMMAND(ID_TO_TEXT, &CQuandorView::OnToText)
  ON_COMMAND(ID_CREATE_FROM_FILE, &CQuandorView::OnCreateFromFile)
  ON_COMMAND(ID_CREATE_PDF, &CQuandorView::CreatePdfFromFiles)
  ON_COMMAND(ID_PROPERTIES, &CQuandorView::OnProperties)
  ON_COMMAND(ID_FEEDBACK, &CQuandorView::OnOpenWebPage)
  ON_COMMAND(ID_SUPPORT, &CQuandorView::OnOpenWebPage)
  ON_COMMAND(ID_ABOUT, &CQuandorView::OnAbout)
  ON_COMMAND(ID_WATERMARK_ADD, &CQuandorView::OnAddWatermark)
  ON_COMMAND(ID_WATERMARK_UPDATE, &CQuandorView::OnUpdateWatermark)
  ON_COMMAND(ID_WATERMARK_REMOVE, &CQuandorView::OnRemoveWatermark)
  ON_COMMAND(ID_BACKGROUND_REMOVE, &CQuandorView::OnRemoveBackground)
  ON_COMMAND(ID_BACKGROUND_ADD, &CQuandorView::OnAddBackground)
  ON_COMMAND(ID_BACKGROUND_UPDATE, &CQuandorView::OnUpdateBackground)
  ON_COMMAND(ID_HEADER_FOOTER_ADD, &CQuandorView::OnAddHeaderFooter)
  ON_COMMAND(ID_HEADER_FOOTER_UPDATE, &CQuandorView::OnUpdateHeaderFooter)
  ON_COMMAND(ID_BATES_ADD, &CQuandorView::OnAddBates)
  ON_COMMAND(ID_BATES_UPDATE, &CQuandorView::OnAddBates)
  ON_COMMAND(ID_HEADER_FOOTER_REMOVE, &CQuandorView::OnRemoveHeaderFooter)
  ON_COMMAND(ID_BATES_REMOVE, &CQuandorView::OnRemoveBates)
  ON_COMMAND(12808, &CQuandorView::OnCropPages)
  ON_UPDATE_COMMAND_UI_RANGE(ID_WATERMARK_ADD, ID_BATES_REMOVE, &CQuandorView::OnUpdatePageDesignCommand)
  ON_UPDATE_COMMAND_UI(12808, &CQuandorView::OnUpdatePageDesignCommand)
  // The Watermark, Background, Header&Footer and Bates Numbering buttons only open their menus.
  ON_UPDATE_COMMAND_UI_RANGE(12789, 12790, &CQuandorView::OnUpdatePageDesignCommand)
  ON_UPDATE_COMMAND_UI(12811, &CQuandorView::OnUpdatePageDesignCommand)
  ON_UPDATE_COMMAND_UI(12813, &CQuandorView::OnUpdatePageDesignCommand)
  // The To Image button only opens the menu of the image exports.
  ON_UPDATE_COMMAND_UI(12825, &CQuandorView::OnUpdateViewCommand)
  ON_UPDATE_COMMAND_UI_RANGE(12775, 12831, &CQuandorView::OnUpdateToolCommands)
  ON_UPDATE_COMMAND_UI_RANGE(32979, 32985, &CQuandorView::OnUpdateToolCommands)
  ON_UPDATE_COMMAND_UI_RANGE(33071, 33072, &CQuandorView::OnUpdateToolCommands)
  ON_UPDATE_COMMAND_UI_RANGE(33074, 33076, &CQuandorView::OnUpdateToolCommands)
  ON_UPDATE_COMMAND_UI(33047, &CQuandorView::OnUpdateToolCommands)
  ON_UPDATE_COMMAND_UI(34238, &CQuandorView::OnUpdateToolCommands)
  ON_UPDATE_COMMAND_UI(33057, &CQuandorView::OnUpdateToolCommands)
  ON_UPDATE_COMMAND_UI(ID_VIEW_NAV_PANEL, &CQuandorView::OnUpdateNavPanel)
  ON_UPDATE_COMMAND_UI(ID_TO_GIF, &CQuandorView::OnUpdateViewCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_TO_JPEG, ID_TO_TIFF, &CQuandorView::OnUpdateViewCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_CREATE_BLANK_DOCUMENT, ID_CREATE_FROM_FILE, &CQuandorView::OnUpdateViewCommand)
  ON_UPDATE_COMMAND_UI(ID_CREATE_PDF, &CQuandorView::OnUpdateViewCommand)
  ON_UPDATE_COMMAND_UI(ID_COMPRESS_PDF, &CQuandorView::OnUpdateViewCommand)
  ON_UPDATE_COMMAND_UI(ID_PROPERTIES, &CQuandorView::OnUpdateViewCommand)
  ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, &CQuandorView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_COPY, ID_EDIT_CUT, &CQuandorView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_REPLACE, ID_EDIT_REDO, &CQuandorView::OnUpdateNothing)
  ON_UPDATE_COMMAND_UI_RANGE(32917, 32923, &CQuandorView::OnUpdateNothing)
END_MESSAGE_MAP()

CQuandorView::CQuandorView() = default;

// The page-design object that ReloadDocument also drops is released together with the view.
CQuandorView::~CQuandorView() { ReleasePageDesign(); }

// Returns null rather than a wrong cast when the view is attached to no document or to one of
// another class. Every caller here checks for null.
CQuandorDoc* CQuandorView::GetDocument() const {
  CDocument* doc = CView::GetDocument();
  return doc != nullptr && doc->IsKindOf(RUNTIME_CLASS(CQuandorDoc)) ? static_cast<CQuandorDoc*>(doc) : nullptr;
}

// The page view is reached through the document window, so it is null before OnCreate made that
// window and after OnDestroy cleared it.
CQndEdt_PDFView* CQuandorView::GetPDFView() const { return m_pShowView ? m_pShowView->GetPDFView() : nullptr; }

// IsWindowVisible is also false while any parent is hidden, so the document window counts as
// hidden while its frame is.
bool CQuandorView::IsDocumentWindowVisible() const {
  return m_pShowView != nullptr && m_pShowView->m_hWnd != nullptr && m_pShowView->IsWindowVisible();
}

// ---- life cycle ----------------------------------------------------------------------------------------

int CQuandorView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The child frame is told about this view first, then the two children are created with an empty
  // rectangle because OnSize gives them their size.
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr && frame->IsKindOf(RUNTIME_CLASS(CChildFrame))) static_cast<CChildFrame*>(frame)->SetView(this);
  CRect none(0, 0, 0, 0);
  // Both children delete themselves when their windows go (views), also when creation fails.
  m_pShowView = new CQndEdt_ShowView;
  m_pShowView->SetDocument(GetDocument());
  // When creation fails the pointer is cleared so no later code touches the window, and returning
  // -1 makes the creation of this view fail too.
  if (!m_pShowView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, none, this, 0)) {
    m_pShowView = nullptr;
    return -1;
  }
  // Created without WS_VISIBLE, so the organiser starts hidden and the document window shows
  // unless the main frame's flag says otherwise.
  m_pOrganizer = new CQndEdt_NavPageThumbnView;
  m_pOrganizer->SetDocument(GetDocument());
  if (!m_pOrganizer->Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN, none, this, 0)) {
    m_pOrganizer = nullptr;
    return -1;
  }
  // The organiser is given the document window's page view.
  m_pOrganizer->SetFullWindow(1);
  m_pOrganizer->SetPDFView(m_pShowView->GetPDFView());
  // The initial choice follows the main frame's flag; without a main frame the windows stay as
  // they were created.
  if (CMainFrame* main = QndGetMainFrame()) {
    if (main->GetPageOrganizerFlag()) {
      ShowPageOrganizer();
    } else {
      HidePageOrganizer();
    }
  }
  return 0;
}

// A document tab is added only for a document that has a core document, and only when a main frame
// exists.
void CQuandorView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  CQuandorDoc* doc = GetDocument();
  CMainFrame* main = QndGetMainFrame();
  if (doc != nullptr && doc->GetCoreDocument() != nullptr && main != nullptr) main->AddDocumentTab(GetParentFrame());
}

// The organiser flag lives in the main frame, so switching to this document applies whatever was
// last chosen in any document. ShowHomePage(0) runs on both activation and deactivation.
void CQuandorView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  if (CMainFrame* main = QndGetMainFrame()) {
    if (bActivate) {
      if (main->GetPageOrganizerFlag()) {
        ShowPageOrganizer();
      } else {
        HidePageOrganizer();
      }
    }
    main->ShowHomePage(0);
  }
  CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

// Sent while the page view still exists, because OnDestroy clears the pointers below and the
// children go with this window.
void CQuandorView::OnDestroy() {
  if (CQndEdt_PDFView* page = GetPDFView()) {
    // Ends a running search before the panels go.
    page->SendMessage(WM_COMMAND, ID_FIND_END, 0);
  }
  // The main frame must not keep a view that is gone.
  CMainFrame* main = QndGetMainFrame();
  if (main != nullptr && main->GetCurrentView() == this) main->SetCurrentView(nullptr);
  // The children go with this window; they delete themselves.
  m_pShowView = nullptr;
  m_pOrganizer = nullptr;
  CView::OnDestroy();
}

// A zero width or height, for example while minimised, is ignored. Otherwise both children get the
// whole client area, since only one of them is visible.
void CQuandorView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (cx == 0 || cy == 0) return;
  CRect client;
  GetClientRect(&client);
  if (m_pShowView != nullptr) m_pShowView->MoveWindow(&client, TRUE);
  if (m_pOrganizer != nullptr) m_pOrganizer->MoveWindow(&client, TRUE);
}

// Nothing is erased because the children cover the whole client area.
BOOL CQuandorView::OnEraseBkgnd(CDC*) { return TRUE; }

// The children draw everything, so this view paints nothing itself.
void CQuandorView::OnDraw(CDC*) {}

// F11 enters full screen only when not already in it, and Escape leaves it only when in it.
// Default() still passes every key on.
void CQuandorView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CMainFrame* main = QndGetMainFrame()) {
    if (nChar == VK_F11 && !main->IsFullScreen()) main->EnterFullScreen();
    if (nChar == VK_ESCAPE && main->IsFullScreen()) main->ExitFullScreen();
  }
  Default();
}

void CQuandorView::OnChar(UINT, UINT, UINT) { Default(); }
void CQuandorView::OnClose() { Default(); }

// Shows the IDR_POPUP_EDIT menu at the screen point the message carries, and only when the
// application has a context menu manager.
void CQuandorView::OnContextMenu(CWnd*, CPoint point) {
  CWinAppEx* app = QndGetApp();
  if (app != nullptr && app->GetContextMenuManager() != nullptr)
    app->GetContextMenuManager()->ShowPopupMenu(IDR_POPUP_EDIT, point.x, point.y, this);
}

// Passes the message to the page view with the same parameters and returns its result, or 0 when
// there is no page view.
LRESULT CQuandorView::OnGoToPage(WPARAM wParam, LPARAM lParam) {
  CQndEdt_PDFView* page = GetPDFView();
  return page ? page->SendMessage(WM_QND_GOTOPAGE, wParam, lParam) : 0;
}

// ---- the two children ----------------------------------------------------------------------------------

void CQuandorView::ShowPageOrganizer() {
  if (m_pOrganizer != nullptr) m_pOrganizer->ShowWindow(SW_SHOW);
  if (m_pShowView != nullptr) m_pShowView->ShowWindow(SW_HIDE);
  if (CMainFrame* main = QndGetMainFrame()) main->SetPageOrganizerFlag(1);
  if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->SetCurrentToolByName("Hand", 1);
}

// Only stores the flag and swaps the windows; the current tool stays as it is.
void CQuandorView::HidePageOrganizer() {
  if (m_pOrganizer != nullptr) m_pOrganizer->ShowWindow(SW_HIDE);
  if (m_pShowView != nullptr) m_pShowView->ShowWindow(SW_SHOW);
  if (CMainFrame* main = QndGetMainFrame()) main->SetPageOrganizerFlag(0);
}

// Acts only while the organiser is hidden, so clicking the Page tab again does not reselect the
// Hand tool.
void CQuandorView::OnShowPageTab() {
  if (m_pOrganizer != nullptr && !m_pOrganizer->IsWindowVisible()) ShowPageOrganizer();
}

// Each tab other than Page (33038–33039 and 33041–33044) shows the document window.
void CQuandorView::OnShowDocumentTab(UINT) { HidePageOrganizer(); }

// Dropped image files go to the page view and are ignored when there is none.
void CQuandorView::DropImageFiles(const CArray<CString, const CString&>& paths) {
  if (CQndEdt_PDFView* page = GetPDFView()) page->InsertImageFiles(paths);
}

// After the document window reloads, ReleasePageDesign drops the page-design object of the old
// core document.
void CQuandorView::ReloadDocument() {
  if (m_pShowView == nullptr) return;
  m_pShowView->ReloadDocument();
  // The page-design object is fetched anew from the new core document.
  ReleasePageDesign();
}

// Reports 1 only when the document window is visible and its navigation panel is expanded, so the
// check mark clears while the organiser is shown.
int CQuandorView::IsNavPanelShown() {
  return IsDocumentWindowVisible() && m_pShowView->IsNavPanelExpanded() ? 1 : 0;
}

// ---- commands ------------------------------------------------------------------------------------------

void CQuandorView::OnForwardCommand(UINT nID) {
  CQndEdt_PDFView* page = GetPDFView();
  if (nID == ID_EDIT_UNDO || nID == ID_EDIT_REDO) {
    if (IsDocumentWindowVisible() && page != nullptr) {
      page->SendMessage(WM_COMMAND, nID, 0);
    } else if (m_pOrganizer != nullptr && m_pOrganizer->IsWindowVisible()) {
      if (nID == ID_EDIT_UNDO) m_pOrganizer->OnEditUndo();
      if (nID == ID_EDIT_REDO) m_pOrganizer->OnEditRedo();
    }
    return;
  }
  for (const Forward& f : kForwards) {
    if (f.id != nID) continue;
    // A kVisible command such as Copy is dropped while the organiser is shown, whereas Save or
    // Print still reach the hidden page view.
    if (page == nullptr || (f.condition == kVisible && !IsDocumentWindowVisible())) return;
    page->SendMessage(WM_COMMAND, f.target, 0);
    return;
  }
}

// The page commands of the command pane work on the page organiser's pages.
void CQuandorView::OnOrganizerCommand(UINT nID) {
  if (m_pOrganizer == nullptr) return;
  switch (nID) {
    case ID_ORGANIZE_DELETE: m_pOrganizer->OnDeletePages(); break;
    case ID_ORGANIZE_EXTRACT: m_pOrganizer->OnExtractPages(); break;
    case ID_ORGANIZE_INSERT_FILE: m_pOrganizer->OnInsertPagesFromFile(); break;
    case ID_ORGANIZE_REPLACE: m_pOrganizer->OnReplacePages(); break;
    case ID_ORGANIZE_ROTATE_RIGHT: m_pOrganizer->OnRotatePagesRight(); break;
    case ID_ORGANIZE_SPLIT: m_pOrganizer->OnExtractPagesToFiles(); break;
    default: break;
  }
}

void CQuandorView::OnOrganizerBlankPage() {
  if (m_pOrganizer != nullptr) m_pOrganizer->OnInsertBlankPages();
}

void CQuandorView::OnOrganizerRotateLeft() {
  if (m_pOrganizer != nullptr) m_pOrganizer->OnRotatePagesLeft();
}

// Toggles the navigation panel only while the document window is visible; otherwise the command
// does nothing.
void CQuandorView::OnToggleNavPanel() {
  if (IsDocumentWindowVisible()) m_pShowView->ExpandNavPanel(m_pShowView->IsNavPanelExpanded() ? 0 : 1);
}

void CQuandorView::OnNothing() {}
void CQuandorView::OnNothingRange(UINT) {}
void CQuandorView::OnUpdateNothing(CCmdUI*) {}

void CQuandorView::OnUpdateNavPanel(CCmdUI* pCmdUI) { pCmdUI->SetCheck(IsNavPanelShown()); }

// Before normal routing, an update request that carries a CCmdUI and no handler-info probe goes to
// DisableCommandWithoutAction. When that returns true the update counts as handled and no other
// update handler runs.
BOOL CQuandorView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && pHandlerInfo == nullptr && pExtra != nullptr &&
      DisableCommandWithoutAction(nID, static_cast<CCmdUI*>(pExtra))) {
    return TRUE;
  }
  return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The keys go to the page view (or the page organiser when it is shown): the frame gives the focus
// to this view when its document opens or is switched to.
void CQuandorView::OnSetFocus(CWnd*) {
  CWnd* target = nullptr;
  if (m_pOrganizer != nullptr && m_pOrganizer->m_hWnd != nullptr && m_pOrganizer->IsWindowVisible()) {
    target = m_pOrganizer;
  } else if (CQndEdt_PDFView* page = GetPDFView()) {
    target = page;
  }
  if (target != nullptr && target->m_hWnd != nullptr) ::SetFocus(target->m_hWnd);
}

// Passing handler info with CN_COMMAND only looks the handler up without running it, so a missing
// handler disables the button. After OnUpdateViewCommand the rules still go on: with no current
// tool nothing more changes. Ids in kToolChecks get a check mark by name. The switch uses the core
// permission word, which is 0 without a core document, so every id gated on it is then disabled.
void CQuandorView::OnUpdateToolCommands(CCmdUI* pCmdUI) {
  // A button whose command has no handler, or whose tool no module registered (a module that
  // failed to start), shows disabled instead of doing nothing.
  AFX_CMDHANDLERINFO handler = {nullptr};
  if (!CView::OnCmdMsg(pCmdUI->m_nID, CN_COMMAND, nullptr, &handler)) {
    pCmdUI->Enable(FALSE);
    return;
  }
  const char* toolName = ToolOfCommand(pCmdUI->m_nID);
  IQndEdt_AppServices* services = QndGetAppServices();
  if (toolName != nullptr && (services == nullptr || services->FindTool(toolName) == nullptr)) {
    pCmdUI->Enable(FALSE);
    return;
  }
  // The view's own commands are enabled by their targets; the page buttons by the rules below.
  if (IsOwnCommand(pCmdUI->m_nID)) OnUpdateViewCommand(pCmdUI);
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_Tool* tool = hub ? hub->GetCurrentTool() : nullptr;
  const char* name = tool ? tool->GetName() : nullptr;
  if (name == nullptr) return;
  CQuandorDoc* doc = GetDocument();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  // hub is non-null from here on, because a current tool was found through it.
  int bits = core ? core->GetPermissions() : 0;
  UINT id = pCmdUI->m_nID;
  for (const ToolCheck& c : kToolChecks) {
    if (c.id == id) {
      pCmdUI->SetCheck(std::strcmp(name, c.tool) == 0 ? 1 : 0);
      // A tool that no module registered cannot be chosen.
      if (hub->FindTool(c.tool) == nullptr) pCmdUI->Enable(FALSE);
      return;
    }
  }
  bool selectText = std::strcmp(name, "SelectText") == 0;
  bool translating = (hub->GetTranslateFlags() & 1) != 0;
  switch (id) {
    case 33072: pCmdUI->SetCheck(selectText && !translating ? 1 : 0); break;
    case 34238: pCmdUI->SetCheck(selectText && translating ? 1 : 0); break;
    case 12804:
    case 33047:
    case 12806:
    case 33057:
    // Example: a permission word of 0x28 enables 12805 and 12810 but disables this group and
    // 12809, because the 0x400 bit is clear.
    case 12807: pCmdUI->Enable((bits & 0x400) != 0); break;
    case 12805:
    case 12810: pCmdUI->Enable((bits & 8) && (bits & 0x20)); break;
    // Even with bit 0x400 set, 12809 stays disabled for a one-page document.
    case 12809: pCmdUI->Enable((bits & 0x400) && doc != nullptr && doc->GetPageCount() > 1); break;
    default: break;
  }
}

// ---- password protection -------------------------------------------------------------------------------
// Both commands only record what the next save writes; the hint says so.

void CQuandorView::OnPasswordProtection() {
  CPasswordProtectionDlg dialog;
  if (dialog.DoModal() != IDOK) return;
  CQuandorDoc* doc = GetDocument();
  if (doc == nullptr) return;
  dialog.ApplyTo(doc->GetSecuritySettings());
  doc->SetModified(1);
  CPasswordSaveHintDlg hint;
  hint.DoModal();
}

// When the core does not grant full access, the owner password is asked for through
// RequestPermission. Without it a message is shown and nothing changes; with it, mode 3 is
// recorded for the next save.
void CQuandorView::OnRemoveSecurity() {
  CQuandorDoc* doc = GetDocument();
  IQndCore_Document* core = doc != nullptr ? doc->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  if (!core->HasFullAccess()) {
    doc->RequestPermission();
    if (!doc->HasOwnerPassword()) {
      AfxMessageBox(GetLangString("Quandor", IDS_PROTECTED), MB_OK);
      return;
    }
  }
  doc->GetSecuritySettings().mode = 3;
  doc->SetModified(1);
  CPasswordSaveHintDlg hint;
  hint.DoModal();
}

// ---- tools ---------------------------------------------------------------------------------------------

namespace {

// The annotation tools the command pane chooses, with their activation values.
const ToolCheck kAnnotTools[] = {
    {12792, "Note"},  {12793, "Highlight"}, {12794, "Underline"}, {12795, "StrikeOut"}, {12797, "Caret"},
    {12798, "Squiggly"}, {12800, "Ink"},    {12801, "Eraser"},    {32979, "Line"},      {32981, "Rectangle"},
    {32982, "Ellipse"}, {32983, "Polyline"}, {32984, "Polygon"},
};

// Leaves translation mode: the selection tool no longer hands its text to the translation pane.
void EndTranslationMode(CQndEdt_ShowView* window) {
  // Does nothing unless bit 1 of the translate flags is set, and clears only that bit. The window
  // argument may be null, in which case the flag still clears.
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr || !(hub->GetTranslateFlags() & 1)) return;
  hub->SetTranslateFlags(hub->GetTranslateFlags() & ~1);
  if (window != nullptr) window->ShowRightPanel(0, 6);
}

}  // namespace

// Ends translation mode so the selection tool stops feeding the translation pane.
void CQuandorView::OnHandTool() {
  if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->SetCurrentToolByName("Hand", 1);
  EndTranslationMode(m_pShowView);
}

// Plain text selection: translation mode is left so that selections no longer go to the pane.
void CQuandorView::OnSelectTextTool() {
  if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->SetCurrentToolByName("SelectText", 1);
  EndTranslationMode(m_pShowView);
}

// Translation mode: every text selection of the "SelectText" tool goes to the translation pane.
void CQuandorView::OnTranslateMode() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return;
  int flags = hub->GetTranslateFlags();
  if (flags & 1) {
    hub->SetTranslateFlags(flags & ~1);
    if (m_pShowView != nullptr) m_pShowView->ShowRightPanel(0, 6);
    hub->SetCurrentToolByName("Hand", 1);
    return;
  }
  if (CTransPromptDlg::ShouldShow()) {
    CTransPromptDlg tip(this);
    tip.DoModal();
  }
  hub->SetTranslateFlags(hub->GetTranslateFlags() | 1);
  if (m_pShowView != nullptr) m_pShowView->ShowRightPanel(1, 6);
  hub->SetCurrentToolByName("SelectText", 1);
}

// Only ids found in kAnnotTools act. Example: 12801 (Eraser) gives stays true and activation value
// 1, while 12800 (Ink) and 32981 (Rectangle) get 0. Without app services the permission check is
// never reached, so no message appears.
void CQuandorView::OnAnnotTool(UINT nID) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  for (const ToolCheck& tool : kAnnotTools) {
    if (tool.id != nID) continue;
    // The text-markup tools and the eraser stay; the drawing tools and the note make one each.
    bool stays = nID >= 12793 && nID <= 12801 && nID != 12800;
    if (hub != nullptr && CheckAnnotatePermission()) hub->SetCurrentToolByName(tool.tool, stays ? 1 : 0);
    return;
  }
}

// A link is an annotation: the annotate right decides.
void CQuandorView::OnLinkTool() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub != nullptr && CheckAnnotatePermission()) hub->SetCurrentToolByName("RectLink", 0);
}

// Places a saved signature: without one the New Signature dialog makes the first.
void CQuandorView::OnPlaceSignature() {
  if (GetDocument() == nullptr || !CheckModifyPermission()) return;
  CString folder;
  if (!CPlaceSignDlg::GetSignatureFolder(folder)) return;
  int count = 0;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW(folder + L"\\*.pdf", &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  CString made;
  if (count == 0) {
    CPlaceSignDlg dialog(nullptr);
    if (dialog.DoModal() == IDOK && !dialog.m_strResultPath.IsEmpty()) {
      made = dialog.m_strResultPath;
      if (m_pShowView != nullptr) m_pShowView->AddSignatureFile(made, 0);
      ++count;
    }
  }
  if (count == 0) return;
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return;
  if (!made.IsEmpty()) hub->NotifySignatureFile(made);
  hub->SetCurrentToolByName("PlaceSign", 1);
  if (m_pShowView != nullptr) m_pShowView->ShowRightPanel(1, 5);
}

// ---- permissions ---------------------------------------------------------------------------------------

int CQuandorView::CheckPermission(int position) {
  CQuandorDoc* doc = GetDocument();
  if (doc == nullptr) return 0;
  int flags[7] = {1, 1, 1, 1, 1, 1, 1};
  doc->GetPermissions(&flags[0], &flags[1], &flags[2], &flags[3], &flags[4], &flags[5], &flags[6]);
  if (flags[position - 1]) return 1;
  doc->RequestPermission();
  if (doc->HasOwnerPassword()) return 1;
  AfxMessageBox(GetLangString("Quandor", IDS_PROTECTED), MB_OK);
  return 0;
}

// Thin wrappers that fix the position for the modify, assemble and annotate rights.
int CQuandorView::CheckModifyPermission() { return CheckPermission(1); }
int CQuandorView::CheckAssemblePermission() { return CheckPermission(2); }
int CQuandorView::CheckAnnotatePermission() { return CheckPermission(3); }

/*
 * Runs the bookmark pane of the navigation panel: a view hosting a tree control that mirrors the
 * document's bookmark tree, with a Set Destination dialog and a rename edit. LoadTree copies the
 * core bookmarks into tree items whose item data hold the bookmark pointers. Add, delete, rename,
 * drag-move and set-destination edits go to the core tree as well and mark the document modified.
 * The tree paints into a memory DC, lets the control draw there, then overlays its own icons and
 * the pressed, hover and drop highlights. The pressed, hover, drop-target and context item handles
 * are shared state, cleared by ForgetSubtree or ReleaseAllBookmarks before items go away.
 */
#include "panels/NavCatalogView.h"

#include <commctrl.h>

#include <functional>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "app/TranslucentRect.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "panels/NavPanelView.h"
#include "panels/PanelPictures.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/TextConvert.h"
#include "ui/MemoryDC.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"

namespace {

// Colour handed to DrawTranslucentRect for the pressed row and the hover row.
const COLORREF kHighlight = 0xFF9B0A;
// Longest rename text read back from the edit; the buffer holds one more wide character for the
// terminator, so longer text is cut.
const int kMaxTitle = 1022;
// Cleared together with TVIS_SELECTED in OnPaint, so the control draws no focus or selection of
// its own.
const UINT kFocusedState = 0x0001;  // the tree item's focus state bit

// A null document gives a null core document, which every caller checks.
IQndCore_Document* CoreOf(CQuandorDoc* doc) { return doc ? doc->GetCoreDocument() : nullptr; }

// The current view position of the document view as a bookmark destination.
QndCore_Destination CurrentDestination(CQndEdt_PDFView* view) {
  // The remaining fields keep these starting values wherever GetCurrentDestination does not write
  // them.
  QndCore_Destination d = {-1, 1, 0.0f, 0.0f, 0.0f, 0.0f};
  view->GetCurrentDestination(&d.page, &d.zoom, &d.left, &d.top);
  return d;
}

}  // namespace

// ---- Set Destination dialog ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSetDestinationDlg, CDialogEx)
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CSetDestinationDlg::CSetDestinationDlg(CWnd* pParent) : CDialogEx(IDD_SET_DESTINATION, pParent) {}

// The base class runs first so the dialog's controls exist before TranslateDialog relabels them;
// TRUE keeps the default focus.
BOOL CSetDestinationDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  TranslateDialog("Quandor", this, IDD_SET_DESTINATION);
  return TRUE;
}

// OK only hides the window, so SetDestinationOfContextItem can show the same dialog again.
void CSetDestinationDlg::OnOK() {
  ShowWindow(SW_HIDE);
  if (m_pViewHost == nullptr) return;
  // The view's current position is stored in the dialog's members, then one destination is built
  // for both the bookmark and the link case below.
  m_pViewHost->GetCurrentDestination(&m_nPage, &m_fZoom, &m_fLeft, &m_fTop);
  QndCore_Destination d = {m_nPage, 1, m_fLeft, m_fTop, m_fZoom, 0.0f};
  IQndEdt_Document* doc = m_pDocument;
  if (m_pTree != nullptr) {
    // Only the tree's context item gets the destination; with no bookmark behind it nothing is
    // written and the document stays unmodified.
    IQndCore_Bookmark* bookmark = m_pTree->BookmarkOf(m_pTree->GetContextItem());
    IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
    if (bookmark != nullptr && core != nullptr) {
      bookmark->SetDestination(d, core);
      doc->SetModified(1);
    }
  }
  if (m_pLink != nullptr) {
    m_pLink->SetGoToDestination(d);
    // The link's own page decides which document is marked modified, not m_pDocument.
    if (IQndEdt_Document* owner = m_pLinkPage ? m_pLinkPage->GetDocument() : nullptr) owner->SetModified(1);
    // Answered: a later Cancel no longer takes the link away.
    m_pCreateAction = nullptr;
    m_bExistingLink = 1;
  }
}

// Cancel acts only on a newly created link; for an existing link or a bookmark it just hides.
void CSetDestinationDlg::OnCancel() {
  ShowWindow(SW_HIDE);
  if (m_pLink == nullptr || m_pLinkPage == nullptr || m_bExistingLink) return;
  IQndEdt_Document* owner = m_pLinkPage->GetDocument();
  CUndoManager* undo = owner ? owner->GetUndoManager() : nullptr;
  // Position 0 means nothing to undo, so the direct removal branch runs.
  int at = undo ? undo->GetPosition() : 0;
  // Undo is used only when the last done action is exactly the link's creation; if anything came
  // after it, undoing would take back the wrong action, so the link is removed from its page's
  // list instead.
  if (m_pCreateAction != nullptr && at > 0 && undo->GetAction(at - 1) == m_pCreateAction) {
    // Undoing the creation takes the link off its page; nothing is left to redo.
    undo->Undo();
    undo->DiscardRedo();
  } else if (IQndCore_AnnotList* list = m_pLinkPage->GetAnnotList()) {
    list->RemoveAnnot(m_pLink);
  }
  // Cleared so a second Cancel finds an answered link and does nothing.
  m_pCreateAction = nullptr;
  m_bExistingLink = 1;
  // The page's host is repainted so the removed link disappears.
  if (IQndEdt_ViewHost* host = m_pLinkPage->GetViewHost()) host->Invalidate();
}

// Lets the user scroll the document while the dialog is up.
BOOL CSetDestinationDlg::OnMouseWheel(UINT nFlags, short zDelta, CPoint point) {
  // Without a live document view the wheel is still reported handled, so it goes nowhere.
  CWnd* view = m_pViewHost != nullptr ? m_pViewHost->GetView() : nullptr;
  if (view == nullptr || view->m_hWnd == nullptr) return TRUE;
  // The point is mapped through screen coordinates into the document view's client area before
  // forwarding.
  ClientToScreen(&point);
  view->ScreenToClient(&point);
  // High word holds the delta, low word the key flags; for example zDelta -120 becomes 0xFF88 in
  // the high word.
  WPARAM w = (static_cast<WPARAM>(static_cast<WORD>(zDelta)) << 16) | (nFlags & 0xFFFF);
  // Each coordinate is truncated to 16 bits, y high and x low, so a negative x wraps into the
  // word.
  LPARAM l = (static_cast<LPARAM>(static_cast<WORD>(point.y)) << 16) | static_cast<WORD>(point.x);
  // Sent, not posted, so the document view has scrolled before this returns.
  view->SendMessage(WM_MOUSEWHEEL, w, l);
  return TRUE;
}

// ---- rename edit -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBookmarkRenameEdit, CEdit)
  ON_MESSAGE(WM_WINDOWPOSCHANGED, &CBookmarkRenameEdit::OnWindowPosChanged)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

LRESULT CBookmarkRenameEdit::OnWindowPosChanged(WPARAM, LPARAM) {
  // The default handling runs first so the edit's new rectangle is in place before it is measured.
  LRESULT result = Default();
  CWnd* tree = GetParent();
  if (tree == nullptr) return result;
  CRect mine, client;
  GetWindowRect(&mine);
  tree->ScreenToClient(&mine);
  tree->GetClientRect(&client);
  // Stretches the edit to 2 pixels short of the tree's right edge; a 200-pixel client with the
  // edit at 60 gives 138.
  int width = client.Width() - mine.left - 2;
  // Resizing only when the width differs stops the SetWindowPos call from re-entering this handler
  // forever, since the second pass finds the width already right.
  if (width > 0 && width != mine.Width())
    SetWindowPos(nullptr, 0, 0, width, mine.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return result;
}

// Left clicks inside the rename edit are swallowed; the edit's default handling never sees them.
void CBookmarkRenameEdit::OnLButtonDown(UINT, CPoint) {}

// ---- tree control ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBookmarkTreeCtrl, CTreeCtrl)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_RBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_DESTROY()
  ON_COMMAND(ID_BOOKMARK_DELETE, &CBookmarkTreeCtrl::OnDelete)
  ON_COMMAND(ID_BOOKMARK_RENAME, &CBookmarkTreeCtrl::OnRename)
  ON_COMMAND(ID_BOOKMARK_ADD, &CBookmarkTreeCtrl::OnAddItem)
  ON_COMMAND(ID_BOOKMARK_ADD_CHILD, &CBookmarkTreeCtrl::OnAddChild)
  ON_COMMAND(ID_BOOKMARK_SET_DEST, &CBookmarkTreeCtrl::OnSetDestination)
  ON_NOTIFY_REFLECT_EX(TVN_BEGINLABELEDITW, &CBookmarkTreeCtrl::OnBeginLabelEdit)
  ON_NOTIFY_REFLECT_EX(TVN_ENDLABELEDITW, &CBookmarkTreeCtrl::OnEndLabelEdit)
END_MESSAGE_MAP()

CBookmarkTreeCtrl::~CBookmarkTreeCtrl() {
  // The dialog object belongs to the tree; its window is destroyed earlier, in OnDestroy.
  delete m_pDestDlg;
  // The empty-state picture is not here; OnDestroy releases that one.
  for (IQndCore_Bitmap* icon : {m_pExpandedIcon, m_pCollapsedIcon, m_pBookmarkIcon}) {
    if (icon != nullptr) icon->Release();
  }
}

void CBookmarkTreeCtrl::LoadIcons() {
  // Every item shows image 0 of a 24-pixel list; the pane paints its own icons over it.
  if (m_images.Create(24, 24, ILC_COLOR24, 50, 50)) {
    ImageList_SetBkColor(m_images, ::GetSysColor(COLOR_WINDOW));
    for (int index : {6, 3, 4, 8, 11, 9, 15}) {
      if (HICON icon = ::ExtractIconW(AfxGetInstanceHandle(), L"shell32.dll ", static_cast<UINT>(index))) {
        ImageList_AddIcon(m_images, icon);
        ::DestroyIcon(icon);
      }
    }
    // When no system icon loads, a blank 24-pixel bitmap still gives image 0.
    if (m_images.GetImageCount() == 0) {
      // No system icons: a blank image keeps the room for the bookmark icon all the same.
      HDC screen = ::GetDC(nullptr);
      HBITMAP blank = ::CreateCompatibleBitmap(screen, 24, 24);
      ::ReleaseDC(nullptr, screen);
      ImageList_Add(m_images, blank, nullptr);
      ::DeleteObject(blank);
    }
    SetImageList(&m_images, TVSIL_NORMAL);
  }
  // TreeBtn: page 1 the expanded button, page 2 the collapsed one; Outline: the bookmark.
  CString skins = CSkinImageCache::Instance()->GetSkinFolder();
  // Without a second page m_pCollapsedIcon stays null and DrawItemIcons leaves collapsed buttons
  // as the control drew them.
  if (IQndCore_Document* doc = OpenIconDocument(skins + L"Navagation\\TreeBtn.pdf")) {
    m_pExpandedIcon = RenderIconPage(doc, 0, 20, 20);
    if (doc->GetPageCount() > 1) m_pCollapsedIcon = RenderIconPage(doc, 1, 20, 20);
    CloseIconDocument(doc);
  }
  if (IQndCore_Document* doc = OpenIconDocument(skins + L"Navagation\\Outline.pdf")) {
    m_pBookmarkIcon = RenderIconPage(doc, 0, 20, 20);
    CloseIconDocument(doc);
  }
}

// Released here because painting can render the picture again at any time while the window lives.
void CBookmarkTreeCtrl::OnDestroy() {
  if (m_pEmptyPicture != nullptr) m_pEmptyPicture->Release();
  m_pEmptyPicture = nullptr;
  // The dialog window goes before the tree, since its OK handler reaches back into the tree.
  if (m_pDestDlg != nullptr && ::IsWindow(m_pDestDlg->m_hWnd)) m_pDestDlg->DestroyWindow();
  CTreeCtrl::OnDestroy();
}

// Releases the item's bookmark and zeroes its data, so a later pass never releases the same
// pointer twice; then recurses through every child.
void CBookmarkTreeCtrl::ReleaseItemBookmarks(HTREEITEM item) {
  if (IQndCore_Bookmark* b = BookmarkOf(item)) {
    b->Release();
    SetItemData(item, 0);
  }
  for (HTREEITEM c = GetChildItem(item); c != nullptr; c = GetNextSiblingItem(c)) ReleaseItemBookmarks(c);
}

void CBookmarkTreeCtrl::ReleaseAllBookmarks() {
  for (HTREEITEM i = GetRootItem(); i != nullptr; i = GetNextSiblingItem(i)) ReleaseItemBookmarks(i);
  // Every remembered handle is dropped, since the items may be deleted next.
  m_hPressed = m_hHover = m_hDropTarget = m_hContext = nullptr;
}

// Walks from item up through its parents; true when item is root or lies below it, false for a
// null item.
bool CBookmarkTreeCtrl::IsInSubtree(HTREEITEM item, HTREEITEM root) const {
  for (HTREEITEM i = item; i != nullptr; i = GetParentItem(i))
    if (i == root) return true;
  return false;
}

// Any remembered handle inside the subtree about to be deleted is cleared, so no handler uses a
// dead item.
void CBookmarkTreeCtrl::ForgetSubtree(HTREEITEM item) {
  if (IsInSubtree(m_hPressed, item)) m_hPressed = nullptr;
  if (IsInSubtree(m_hHover, item)) m_hHover = nullptr;
  if (IsInSubtree(m_hDropTarget, item)) m_hDropTarget = nullptr;
  if (IsInSubtree(m_hContext, item)) m_hContext = nullptr;
}

void CBookmarkTreeCtrl::MarkModified() {
  if (m_pPane != nullptr && m_pPane->GetDocument() != nullptr) m_pPane->GetDocument()->SetModified(1);
}

// grow inflates the row vertically; drag feedback passes 10 so the drop bar at the text bottom is
// repainted too.
void CBookmarkTreeCtrl::InvalidateRow(HTREEITEM item, int grow) {
  CRect row;
  if (item == nullptr || !GetItemRect(item, &row, FALSE)) return;
  row.InflateRect(0, grow);
  InvalidateRect(&row, FALSE);
}

// Copies text and item data depth-first in order; the bookmark pointer is shared without an extra
// reference, so only one of the two items may keep it.
void CBookmarkTreeCtrl::CopyChildItems(HTREEITEM from, HTREEITEM to) {
  for (HTREEITEM c = GetChildItem(from); c != nullptr; c = GetNextSiblingItem(c)) {
    HTREEITEM copy = InsertItem(GetItemText(c), to, TVI_LAST);
    SetItemData(copy, GetItemData(c));
    CopyChildItems(c, copy);
  }
}

void CBookmarkTreeCtrl::MoveItem(HTREEITEM source, HTREEITEM parent, HTREEITEM after) {
  // Refuses a null source, a drop into the source's own subtree, and placing the source after
  // itself.
  if (source == nullptr || IsInSubtree(parent, source) || after == source) return;
  // The document decides first: a move the core refuses leaves the tree as it is, so that the
  // pane never shows an order the file does not have.
  IQndCore_BookmarkTree* tree = m_pPane ? m_pPane->GetBookmarkTree() : nullptr;
  // Items without a bookmark move only in the tree.
  bool inDocument = tree != nullptr && BookmarkOf(source) != nullptr;
  if (inDocument && !tree->MoveBookmark(BookmarkOf(source), BookmarkOf(parent), BookmarkOf(after))) return;
  // A null parent means the root and a null after means first place; the copy keeps only text and
  // data, so the moved subtree starts collapsed.
  HTREEITEM moved = InsertItem(GetItemText(source), parent ? parent : TVI_ROOT, after ? after : TVI_FIRST);
  if (moved == nullptr) return;
  SetItemData(moved, GetItemData(source));
  CopyChildItems(source, moved);
  if (inDocument) MarkModified();
  // The bookmarks now belong to the new items: forget them before the old ones go.
  ForgetSubtree(source);
  // Zeroing the old subtree's data keeps ReleaseAllBookmarks from releasing pointers the copies
  // now hold.
  std::function<void(HTREEITEM)> clear = [&](HTREEITEM i) {
    SetItemData(i, 0);
    for (HTREEITEM c = GetChildItem(i); c != nullptr; c = GetNextSiblingItem(c)) clear(c);
  };
  clear(source);
  DeleteItem(source);
}

// Erasing is skipped to avoid flicker; OnPaint fills the whole client area itself.
BOOL CBookmarkTreeCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CBookmarkTreeCtrl::OnPaint() {
  // The control never draws its own selection; the pane draws the pressed and hover rows.
  if (HTREEITEM caret = GetSelectedItem()) SetItemState(caret, 0, TVIS_SELECTED | kFocusedState);
  PAINTSTRUCT ps;
  HDC screen = ::BeginPaint(m_hWnd, &ps);
  CRect client;
  GetClientRect(&client);
  // The memory DC covers the client area but drawing is clipped to the update rectangle, and only
  // that part is copied to the screen.
  CMemoryDC mem(screen, client.Width(), client.Height());
  CRect clip = ps.rcPaint;
  ::IntersectClipRect(mem, clip.left, clip.top, clip.right, clip.bottom);
  ::FillRect(mem, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  if (GetCount() == 0) {
    // The picture is rendered once on the first empty paint and kept until OnDestroy.
    if (m_pEmptyPicture == nullptr) m_pEmptyPicture = RenderEmptyStatePicture(screen);
    DrawEmptyState(mem, client, m_pEmptyPicture, GetLangString("Quandor", IDS_NO_CATALOG),
                   {24, DT_CENTER | DT_VCENTER | DT_SINGLELINE, true});
  } else {
    // The control paints into the memory DC passed as wParam, through the superclassed procedure
    // when one is set.
    WPARAM target = reinterpret_cast<WPARAM>(static_cast<HDC>(mem));
    if (m_pfnSuper != nullptr)
      ::CallWindowProcW(m_pfnSuper, m_hWnd, WM_PAINT, target, 0);
    else
      ::DefWindowProcW(m_hWnd, WM_PAINT, target, 0);
    // Overlays run after the control's drawing so they land on top of it.
    DrawItemIcons(mem, client);
    CRect row;
    if (m_hPressed != nullptr && GetItemRect(m_hPressed, &row, FALSE)) DrawTranslucentRect(mem, row, kHighlight);
    // While dragging, the drop target gets a 2-pixel black bar under its text, starting 20 pixels
    // left of the text; text left 68 and bottom 40 give (48,38) to (row.right,40). The hover
    // highlight is left out during a drag.
    if (m_bDragging && m_hDropTarget != nullptr) {
      CRect text;
      if (GetItemRect(m_hDropTarget, &row, FALSE) && GetItemRect(m_hDropTarget, &text, TRUE)) {
        CRect bar(text.left - 20, text.bottom - 2, row.right, text.bottom);
        ::FillRect(mem, &bar, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      }
    } else if (m_hHover != nullptr && GetItemRect(m_hHover, &row, FALSE)) {
      // Shrunk by 2 pixels top and bottom so highlights of neighbouring rows do not touch.
      row.DeflateRect(0, 2);
      DrawTranslucentRect(mem, row, kHighlight);
    }
  }
  ::BitBlt(screen, clip.left, clip.top, clip.Width(), clip.Height(), mem, clip.left, clip.top, SRCCOPY);
  ::EndPaint(m_hWnd, &ps);
}

// The pane's own icons over the control's drawing: the expand or collapse button of an item with
// children (in the button area, 24 pixels per level) and the bookmark icon before every title.
void CBookmarkTreeCtrl::DrawItemIcons(HDC dc, const CRect& client) {
  // A drawing device is made per paint and released at the end.
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (device == nullptr) return;
  device->Attach(dc, 0, 0, 2);
  HBRUSH white = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  for (HTREEITEM item = GetFirstVisibleItem(); item != nullptr; item = GetNextVisibleItem(item)) {
    CRect row, text;
    if (!GetItemRect(item, &row, FALSE) || !GetItemRect(item, &text, TRUE)) continue;
    // Rows are visited top to bottom, so the first one below the client area ends the loop.
    if (row.top > client.bottom) break;
    if (GetChildItem(item) != nullptr) {
      // Depth counts ancestors; a grandchild has depth 2, so its button spans from row.left+48 to
      // text.left-24.
      int depth = 0;
      for (HTREEITEM p = GetParentItem(item); p != nullptr; p = GetParentItem(p)) ++depth;
      CRect button(row.left + 24 * depth, row.top, text.left - 24, row.bottom);
      IQndCore_Bitmap* icon = (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) ? m_pExpandedIcon : m_pCollapsedIcon;
      if (button.Width() > 0 && icon != nullptr) {
        ::FillRect(dc, &button, white);
        device->DrawBitmap(icon, button.left, button.top, 0);
      }
    }
    if (m_pBookmarkIcon != nullptr) {
      // A 26-pixel white strip before the text covers image 0 of the image list before the
      // bookmark icon is drawn 24 pixels left of the text.
      CRect area(text.left - 26, text.top, text.left, text.bottom);
      ::FillRect(dc, &area, white);
      device->DrawBitmap(m_pBookmarkIcon, text.left - 24, text.top, 0);
    }
  }
  device->Release();
}

void CBookmarkTreeCtrl::OnLButtonDown(UINT, CPoint point) {
  m_ptPress = point;
  UINT flags = 0;
  HTREEITEM item = HitTest(point, &flags);
  // Clicks on the expand button get the control's own handling and change no pressed row.
  if (item != nullptr && (flags & TVHT_ONITEMBUTTON)) {
    Default();
    return;
  }
  // Both the new and the old pressed rows are repainted.
  if (item != nullptr && item != m_hPressed) {
    HTREEITEM previous = m_hPressed;
    m_hPressed = item;
    InvalidateRow(item);
    InvalidateRow(previous);
  }
  // The control's own press handling waits in a loop of its own for the release and swallows it,
  // so the release never reached this tree: presses on items stay here. Renaming goes through the
  // context menu.
  SetFocus();
  // Only a click on empty space reaches the control's default handling.
  if (item == nullptr) Default();
}

void CBookmarkTreeCtrl::OnMouseMove(UINT, CPoint point) {
  if (!m_bTracking) {
    // Armed once per entry; OnMouseLeave clears the flag so the next move re-arms tracking.
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  UINT flags = 0;
  HTREEITEM item = HitTest(point, &flags);
  // A negative value means the left button is held.
  if (::GetAsyncKeyState(VK_LBUTTON) < 0) {
    // The first move over the pressed item with the button held starts a drag.
    if (item != nullptr && item == m_hPressed && !m_bDragging) {
      m_bDragging = TRUE;
      Default();
      return;
    }
    if (m_bDragging && item != nullptr && item != m_hPressed) {
      // Items inside the pressed item's own subtree never become drop targets.
      if (item != m_hDropTarget && !IsInSubtree(item, m_hPressed)) {
        InvalidateRow(m_hDropTarget, 10);
        m_hDropTarget = item;
        InvalidateRow(item, 10);
      }
    } else if (m_bDragging && item == m_hPressed) {
      if (m_hDropTarget != nullptr) InvalidateRow(m_hDropTarget, 10);
      m_hDropTarget = nullptr;
      // The no-entry cursor shows once the mouse is more than 5 pixels from the press on either
      // axis: a press at (10,10) and a move to (17,12) gives dx 7.
      bool away = abs(point.x - m_ptPress.x) > 5 || abs(point.y - m_ptPress.y) > 5;
      ::SetCursor(::LoadCursorW(nullptr, away ? IDC_NO : IDC_ARROW));
    }
    Default();
    return;
  }
  // Expand buttons never count as hover.
  HTREEITEM hover = (item != nullptr && !(flags & TVHT_ONITEMBUTTON)) ? item : nullptr;
  if (hover != m_hHover) {
    InvalidateRow(m_hHover);
    m_hHover = hover;
    InvalidateRow(hover);
  }
  Default();
}

void CBookmarkTreeCtrl::OnMouseLeave() {
  m_bTracking = FALSE;
  if (m_hHover != nullptr) {
    InvalidateRow(m_hHover);
    m_hHover = nullptr;
  }
}

void CBookmarkTreeCtrl::OnLButtonUp(UINT, CPoint point) {
  HTREEITEM item = HitTest(point);
  if (m_bDragging) {
    // The pressed item is placed right after the item under the cursor under that item's parent,
    // so a drop makes a sibling, never a child.
    if (m_hDropTarget != nullptr && item != nullptr) {
      InvalidateRow(m_hDropTarget, 10);
      m_hDropTarget = nullptr;
      MoveItem(m_hPressed, GetParentItem(item), item);
    }
    m_bDragging = FALSE;
    Invalidate(FALSE);
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  m_ptPress = CPoint(0, 0);
  // A release over the same item that was pressed asks the panel (the pane's parent) to go to its
  // bookmark.
  if (item != nullptr && item == m_hPressed) {
    CWnd* pane = GetParent();
    CWnd* panel = pane ? pane->GetParent() : nullptr;
    if (panel != nullptr)
      panel->SendMessage(WM_QND_GOTO_BOOKMARK, 0, reinterpret_cast<LPARAM>(BookmarkOf(item)));
  }
  m_hDropTarget = nullptr;
  Default();
}

void CBookmarkTreeCtrl::OnRButtonUp(UINT, CPoint point) {
  InvalidateRow(m_hPressed);
  m_hPressed = nullptr;
  m_hDropTarget = nullptr;
  // The context item may be null when the click hits empty space.
  m_hContext = HitTest(point);
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_BOOKMARK_MENU));
  if (menu == nullptr) return;
  TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, IDR_BOOKMARK_MENU);
  HMENU popup = ::GetSubMenu(menu, 0);
  // With no item under the click, the first menu entry is taken away.
  if (m_hContext == nullptr) ::DeleteMenu(popup, 0, MF_BYPOSITION);
  ClientToScreen(&point);
  ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

void CBookmarkTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CQndEdt_PDFView* view = m_pPane ? m_pPane->GetPDFView() : nullptr;
  // Escape and F11 go to the document view as key presses.
  if (nChar == VK_ESCAPE || nChar == VK_F11) {
    if (view != nullptr) view->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
    return;
  }
  // Ctrl+P prints through the document view.
  if (nChar == 'P' && ::GetKeyState(VK_CONTROL) < 0) {
    if (view != nullptr) view->OnFilePrint();
    return;
  }
  Default();
}

BOOL CBookmarkTreeCtrl::PreTranslateMessage(MSG* pMsg) {
  // Enter must end a rename even when the pane sits in a dialog.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_renameEdit.m_hWnd != nullptr &&
      m_renameEdit.IsWindowVisible()) {
    ::TranslateMessage(pMsg);
    ::DispatchMessageW(pMsg);
    return TRUE;
  }
  return CTreeCtrl::PreTranslateMessage(pMsg);
}

void CBookmarkTreeCtrl::OnDelete() { DeleteContextItem(); }
void CBookmarkTreeCtrl::OnRename() { RenameContextItem(); }
void CBookmarkTreeCtrl::OnAddItem() { AddItem(false); }
void CBookmarkTreeCtrl::OnAddChild() { AddItem(true); }
void CBookmarkTreeCtrl::OnSetDestination() { SetDestinationOfContextItem(); }

// The core removes the bookmark first; the document is marked modified even for an item without a
// bookmark.
void CBookmarkTreeCtrl::DeleteContextItem() {
  HTREEITEM item = m_hContext;
  if (item == nullptr) return;
  IQndCore_Bookmark* bookmark = BookmarkOf(item);
  IQndCore_BookmarkTree* tree = m_pPane ? m_pPane->GetBookmarkTree() : nullptr;
  if (bookmark != nullptr && tree != nullptr) tree->RemoveBookmark(bookmark);
  MarkModified();
  // Handles are forgotten and references released before the item is deleted.
  ForgetSubtree(item);
  ReleaseItemBookmarks(item);
  DeleteItem(item);
  Invalidate(FALSE);
}

void CBookmarkTreeCtrl::RenameContextItem() {
  if (m_hContext == nullptr) return;
  // Selecting first lets EditLabel start on that item; OnBeginLabelEdit then subclasses the edit.
  SelectItem(m_hContext);
  EditLabel(m_hContext);
}

void CBookmarkTreeCtrl::AddItem(bool child) {
  CString title = GetLangString("Quandor", IDS_UNTITLED);
  HTREEITEM old = m_hContext;
  // For a sibling the parent is the context item's parent, or the root when there is no context
  // item.
  HTREEITEM parent = child ? old : (old ? GetParentItem(old) : nullptr);
  // A child goes last under the context item; a sibling goes right after it; with no context item
  // either one goes last at the root.
  HTREEITEM item = child ? InsertItem(title, old ? old : TVI_ROOT, TVI_LAST)
                         : InsertItem(title, parent ? parent : TVI_ROOT, old ? old : TVI_LAST);
  if (item == nullptr) return;
  if (child && old != nullptr) Expand(old, TVE_EXPAND);
  m_hContext = item;
  IQndCore_BookmarkTree* tree = m_pPane ? m_pPane->GetBookmarkTree() : nullptr;
  CQuandorDoc* doc = m_pPane ? m_pPane->GetDocument() : nullptr;
  if (tree != nullptr && doc != nullptr) {
    // The core insert mirrors the tree: a child at the end under old, a sibling under parent after
    // old.
    IQndCore_Bookmark* bookmark = child ? tree->InsertBookmark(WideToUtf8(title), BookmarkOf(old), nullptr)
                                        : tree->InsertBookmark(WideToUtf8(title), BookmarkOf(parent), BookmarkOf(old));
    if (bookmark != nullptr) {
      SetItemData(item, reinterpret_cast<DWORD_PTR>(bookmark));
      CQndEdt_PDFView* view = m_pPane->GetPDFView();
      IQndCore_Document* core = CoreOf(doc);
      // A new bookmark points at the view's current position.
      if (view != nullptr && core != nullptr) bookmark->SetDestination(CurrentDestination(view), core);
    }
    // The document is marked modified even when the core insert returns null.
    doc->SetModified(1);
  }
  Invalidate(FALSE);
  SelectItem(item);
  // The new item goes straight into renaming.
  EditLabel(item);
}

void CBookmarkTreeCtrl::SetDestinationOfContextItem() {
  CQndEdt_PDFView* view = m_pPane ? m_pPane->GetPDFView() : nullptr;
  if (m_pDestDlg == nullptr && view != nullptr) {
    // Made once, parented to the document view, then reused on every call.
    m_pDestDlg = new CSetDestinationDlg(view);
    m_pDestDlg->m_pTree = this;
    m_pDestDlg->m_pViewHost = view;
    m_pDestDlg->m_pDocument = view->GetDocument();
    // On failure the object is deleted so the next call tries again.
    if (!m_pDestDlg->Create(IDD_SET_DESTINATION, view)) {
      delete m_pDestDlg;
      m_pDestDlg = nullptr;
    }
  }
  if (m_pDestDlg == nullptr) return;
  m_pDestDlg->ShowWindow(SW_SHOW);
  // Re-centred on the view each time it is shown.
  m_pDestDlg->CenterWindow(view);
}

BOOL CBookmarkTreeCtrl::OnBeginLabelEdit(NMHDR*, LRESULT* pResult) {
  // Subclassing lets CBookmarkRenameEdit widen the edit and swallow its clicks.
  if (HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))) m_renameEdit.SubclassWindow(edit);
  *pResult = 0;
  return TRUE;
}

BOOL CBookmarkTreeCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  // The text is read from the edit window itself before it is unsubclassed.
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  CString text;
  if (m_renameEdit.m_hWnd != nullptr) {
    wchar_t buffer[kMaxTitle + 1] = {};
    ::GetWindowTextW(m_renameEdit.m_hWnd, buffer, kMaxTitle + 1);
    text = buffer;
    m_renameEdit.UnsubclassWindow();
  }
  *pResult = FALSE;
  // A null pszText means the edit was cancelled; m_hContext is then left as it is.
  if (info->item.pszText == nullptr || m_hContext == nullptr) return TRUE;
  // Empty text keeps the old title, and the FALSE result rejects the label.
  if (!text.IsEmpty()) {
    SetItemText(m_hContext, text);
    // The core title is stored as UTF-8.
    if (IQndCore_Bookmark* bookmark = BookmarkOf(m_hContext)) bookmark->SetTitle(WideToUtf8(text));
    MarkModified();
    *pResult = TRUE;
  }
  m_hContext = nullptr;
  m_hDropTarget = nullptr;
  return TRUE;
}

// ---- the pane --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CQndEdt_NavCatalogView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_NavCatalogView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SHOWWINDOW()
  ON_COMMAND(ID_FILE_PRINT, &CQndEdt_NavCatalogView::OnFilePrint)
END_MESSAGE_MAP()

CQndEdt_NavCatalogView::~CQndEdt_NavCatalogView() {
  // The bookmark root reference taken in LoadTree is given back.
  if (m_pTree != nullptr) m_pTree->Release();
}

int CQndEdt_NavCatalogView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  m_tree.SetPane(this);
  // Label editing is on, but presses on items never start it; renames go through the context menu.
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS, client, this, 0))
    return -1;
  m_tree.ModifyStyle(0, TVS_NOHSCROLL);
  m_tree.LoadIcons();
  return 0;
}

void CQndEdt_NavCatalogView::OnDestroy() {
  if (m_tree.m_hWnd != nullptr) {
    m_tree.ReleaseAllBookmarks();
    m_tree.DestroyWindow();
  }
  CView::OnDestroy();
}

void CQndEdt_NavCatalogView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // Zero sizes come while minimized or hidden; the tree keeps its last size.
  if (cx == 0 || cy == 0 || m_tree.m_hWnd == nullptr) return;
  // The tree's scroll bar lies outside the pane; the control scrolls by the wheel and keys.
  m_tree.MoveWindow(CRect(0, 0, cx + 20, cy));
  ::EnableScrollBar(m_tree.m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);
}

void CQndEdt_NavCatalogView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // The tree loads once, on whichever comes first: the initial update or the first show.
  if (!m_bLoaded) LoadTree();
}

void CQndEdt_NavCatalogView::OnShowWindow(BOOL bShow, UINT nStatus) {
  CView::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  if (!m_bLoaded) LoadTree();
  m_tree.ShowWindow(SW_SHOW);
  m_tree.Invalidate(FALSE);
}

void CQndEdt_NavCatalogView::OnFilePrint() {
  if (m_pPDFView != nullptr) m_pPDFView->OnFilePrint();
}

void CQndEdt_NavCatalogView::LoadTree() {
  IQndCore_Document* core = CoreOf(m_pDocument);
  // Needs both the core document and the tree window; otherwise a later call tries again.
  if (core == nullptr || m_tree.m_hWnd == nullptr) return;
  // The root is fetched once and kept until Reload or the destructor releases it.
  if (m_pTree == nullptr) m_pTree = core->GetBookmarkRoot();
  if (m_pTree == nullptr) return;
  IQndCore_Bookmark* b = m_pTree->GetFirstChild(nullptr);
  // A document without bookmarks leaves m_bLoaded unset, so each show tries again.
  if (b == nullptr) return;
  while (b != nullptr) {
    // Titles are plain text in the tree, whatever they hold.
    HTREEITEM item = m_tree.InsertItem(Utf8ToWide(b->GetTitle()), TVI_ROOT, TVI_LAST);
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(b));
    InsertChildBookmarks(b, item);
    b = m_pTree->GetNextSibling(b);
  }
  // Set only after the top-level bookmarks and all their children are in the tree.
  m_bLoaded = 1;
}

void CQndEdt_NavCatalogView::InsertChildBookmarks(IQndCore_Bookmark* bookmark, HTREEITEM item) {
  // Children are inserted in order and recursed into, so each subtree is built depth-first.
  for (IQndCore_Bookmark* c = m_pTree->GetFirstChild(bookmark); c != nullptr; c = m_pTree->GetNextSibling(c)) {
    HTREEITEM child = m_tree.InsertItem(Utf8ToWide(c->GetTitle()), item, TVI_LAST);
    m_tree.SetItemData(child, reinterpret_cast<DWORD_PTR>(c));
    InsertChildBookmarks(c, child);
  }
}

// Releases every item's bookmark, empties the tree and drops the root before loading from the
// document again.
void CQndEdt_NavCatalogView::Reload() {
  if (m_tree.m_hWnd != nullptr) {
    m_tree.ReleaseAllBookmarks();
    m_tree.DeleteAllItems();
  }
  if (m_pTree != nullptr) m_pTree->Release();
  m_pTree = nullptr;
  m_bLoaded = 0;
  LoadTree();
}

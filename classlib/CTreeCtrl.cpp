/*
 * Implements the tree view's item operations by filling a TVITEMW or TVINSERTSTRUCTW with only the
 * fields named in its mask and sending the matching message. Text, data and state are each set or
 * read alone, so one call never touches the others. Handles the control returns for image lists
 * and edit windows are wrapped through FromHandle lookups.
 */
#include "classlib/CTreeCtrl.h"

#include "classlib/CEdit.h"
#include "classlib/CImageList.h"

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TREEVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessage(
      TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
      reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
  // The previous list's handle is wrapped through CImageList::FromHandle; the control stores only
  // the new list's handle.
  return CImageList::FromHandle(old);
}

// Only TVIF_TEXT is set, so the item gets no image or data; the result is the new item's handle,
// or null on failure.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = hParent;
  insert.hInsertAfter = hInsertAfter;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(lpszItem);
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // Texts longer than 1023 characters come back cut; the zeroed buffer gives the empty string if
  // the message fails.
  wchar_t buffer[1024] = {};
  TVITEMW item = {};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = buffer;
  item.cchTextMax = 1024;
  SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return CString(buffer);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCWSTR lpszItem) {
  TVITEMW item = {};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMW item = {};
  item.mask = TVIF_PARAM;
  item.hItem = hItem;
  // Returns 0 when the item cannot be read, which cannot be told apart from stored data of 0.
  if (!SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEMW item = {};
  item.mask = TVIF_PARAM;
  item.hItem = hItem;
  item.lParam = static_cast<LPARAM>(dwData);
  return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// Only the bits in nStateMask change; e.g. nState TVIS_BOLD with mask TVIS_BOLD makes the item
// bold and leaves its selection and expansion as they are.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  TVITEMW item = {};
  item.mask = TVIF_STATE;
  item.hItem = hItem;
  item.state = nState;
  item.stateMask = nStateMask;
  return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// lpRect must be writable: it holds the item handle going in and the rectangle coming out, and its
// old contents are lost.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  // The message takes the item in the rectangle's first field.
  *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, bTextOnly, reinterpret_cast<LPARAM>(lpRect)));
}

// pt is in client coordinates; flags tell where the point fell (label, icon, button, beyond the
// items), and the result is null when no item is there.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TVHITTESTINFO info = {};
  info.pt = pt;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (pFlags) *pFlags = info.flags;
  return item;
}

// Editing starts only if the control has TVS_EDITLABELS and focus; the edit window's wrapper comes
// from CWnd::FromHandle, cast to CEdit.
CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
  HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(hItem)));
  return edit ? static_cast<CEdit*>(CWnd::FromHandle(edit)) : nullptr;
}

CEdit* CTreeCtrl::GetEditControl() const {
  // Null when no label is being edited.
  HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL));
  return edit ? static_cast<CEdit*>(CWnd::FromHandle(edit)) : nullptr;
}

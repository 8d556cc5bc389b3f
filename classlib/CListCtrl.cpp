/*
 * Wraps the system list-view control: every method fills an LVITEMW, LVCOLUMNW or LVHITTESTINFO on
 * the stack and sends the matching LVM_ message to the window, so all state lives in the control
 * and none in the object. Item and column indexes go straight to the control and are not checked
 * here. The string form of GetItemText builds on the buffer form. The selection walk
 * (GetFirstSelectedItemPosition, then GetNextSelectedItem until the position is null) builds on
 * GetNextItem from the header.
 */
#include "classlib/CListCtrl.h"

#include "classlib/CImageList.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // A null window name is passed because a list view has no caption; the class name alone selects
  // the control.
  return CWnd::Create(WC_LISTVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  // A null pImageList sends a null handle. The return value wraps whichever list the control held
  // before for that type (LVSIL_*).
  HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessage(
      LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
      reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
  return CImageList::FromHandle(old);
}

// nWidth and nSubItem of -1 leave their mask bits unset, so the control picks its own width and
// sub-item for the column. Returns the new column's index, or -1 if the insert fails.
int CListCtrl::InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNW col = {};
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.fmt = nFormat;
  col.pszText = const_cast<LPWSTR>(lpszColumnHeading);
  if (nWidth != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = nWidth;
  }
  if (nSubItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = nSubItem;
  }
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&col)));
}

// nItem is where the item should go; the control may place it elsewhere (for example when it
// sorts), so callers should use the returned index, which is -1 on failure. An nImage of -1 leaves
// LVIF_IMAGE out.
int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  if (nImage != -1) {
    item.mask |= LVIF_IMAGE;
    item.iImage = nImage;
  }
  return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// LVM_SETITEMTEXTW reads only iSubItem and pszText and takes the row from wParam, so no mask is
// set. Sub-item 0 is the item's own label.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCWSTR lpszText) {
  LVITEMW item = {};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPWSTR>(lpszText);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// Returns the number of characters copied, at most nLen - 1 plus the terminator; longer text is
// cut off.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPWSTR lpszText, int nLen) const {
  LVITEMW item = {};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The control cannot tell a text's length: grow the buffer until the text fits.
  CString s;
  // Trace: a 300-character text gives 255 at size 256, which equals size - 1, so the loop retries
  // at 512, gets 300 and returns. The loop gives up at 1 << 20 characters and returns whatever
  // fit.
  for (int size = 256;; size *= 2) {
    int n = GetItemText(nItem, nSubItem, s.GetBuffer(size), size);
    // Sets the string's length to the count the control reported.
    s.ReleaseBuffer(n);
    if (n < size - 1 || size >= (1 << 20)) return s;
  }
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // Returns 0 when the control cannot read the item, for example when the index is out of range.
  if (!SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = static_cast<LPARAM>(dwData);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// The state bits are changed only where nMask has them set. With nItem -1 the control applies the
// change to every item, for example to clear all selections.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMW item = {};
  item.state = nState;
  item.stateMask = nMask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// A position is the selected item's index plus one, so that null ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // With no selection, GetNextItem gives -1, so the position is 0 (null). With item 2 first
  // selected, it is 3.
  int i = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(i + 1));
}

// Returns the index the position stands for and moves pos to the next selected item. Trace with
// items 2 and 5 selected: pos 3 returns 2 and sets pos to 6; pos 6 returns 5 and sets pos to 0.
// Calling it with a null pos starts the search at -2.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int i = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  int next = GetNextItem(i, LVNI_SELECTED);
  pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
  return i;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  // LVM_GETITEMRECT takes the LVIR_* code in the rectangle's left field on input and overwrites
  // the whole rectangle with the result.
  lpRect->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

// Returns the item under pt in client coordinates, or -1 when there is none. pFlags, when given,
// receives the LVHT_* part that was hit.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO info = {};
  info.pt = pt;
  int r = HitTest(&info);
  if (pFlags != nullptr) *pFlags = info.flags;
  return r;
}

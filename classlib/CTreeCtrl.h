// CTreeCtrl: the common controls' tree view. Items are HTREEITEM handles; each carries a text and a
// data value.
#pragma once
#include "classlib/CString.h"
#include "classlib/CWnd.h"

// Forward declarations suffice because this header uses both only as pointers.
class CEdit;
class CImageList;

// Every member sends a message to m_hWnd, so a call needs the created window; items are addressed
// by the handles the control gives out.
class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)

 public:
  CTreeCtrl();
  ~CTreeCtrl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }

  // TVI_ROOT as parent makes a top-level item; hInsertAfter may be an item handle or TVI_FIRST,
  // TVI_LAST or TVI_SORT.
  HTREEITEM InsertItem(LPCWSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem))); }
  // Deleting TVI_ROOT removes every item in the control.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCWSTR lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  // Only the state bits chosen by nStateMask are returned.
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), nStateMask));
  }
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  // Looks for a first child, so an item whose children are not inserted yet counts as having none.
  BOOL ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != nullptr; }
  // Item rectangle in client coordinates: the text's only, or the whole row.
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

  // nCode chooses the relation (a TVGN_ code); the result is null when no such item exists.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
  // The caret item is the selected one; null when nothing is selected.
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  // Passing null clears the selection.
  BOOL SelectItem(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem)));
  }
  // nCode is TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE.
  BOOL Expand(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  // Expands the item's parents and scrolls until the item is in view.
  BOOL EnsureVisible(HTREEITEM hItem) {
    return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)));
  }
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  // Starts editing the item's label in place; the edit control, or null.
  CEdit* EditLabel(HTREEITEM hItem);
  CEdit* GetEditControl() const;
};

// CTabCtrl: a tab control ("SysTabControl32"): tabs with texts, the selected and the focused tab.
#pragma once
#include "classlib/CWnd.h"

#include <commctrl.h>

// Each member sends one tab-control message to m_hWnd and casts the reply, so every call needs the
// created window.
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

 public:
  CTabCtrl();
  ~CTabCtrl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The new tab's index, or -1.
  LONG InsertItem(int nItem, LPCWSTR lpszItem);
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  // Returns -1 when no tab is selected.
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Returns the previously selected index, or -1; selecting this way sends the parent no
  // selection-change notification.
  int SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
  int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
  }
  // cx goes in lParam; -1 restores the default minimum, and the previous minimum width is
  // returned.
  int SetMinTabWidth(int cx) { return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, cx)); }
};

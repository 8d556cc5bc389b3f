// CMenu: a menu handle with the class library's helpers. A menu loaded or created here is
// destroyed with the object unless it was detached; FromHandle wraps foreign handles temporarily.
#pragma once
#include "classlib/CObject.h"
#include "classlib/CString.h"

class CMenu : public CObject {
  DECLARE_DYNAMIC(CMenu)

 public:
  CMenu();
  ~CMenu() override;

  HMENU m_hMenu = nullptr;

  static CMenu* FromHandle(HMENU hMenu);
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  BOOL LoadMenu(UINT nIDResource);
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();
  operator HMENU() const { return m_hMenu; }

  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
  CMenu* GetSubMenu(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr) {
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr) {
    return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

/*
 * Wraps a single HMENU handle. Attach never replaces a handle the object already holds, so loading
 * or creating a menu fails while one is attached. The destructor destroys whatever handle is still
 * attached.
 */
#include "classlib/CMenu.h"

#include "AfxState.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::CMenu() = default;

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (hMenu == nullptr) return nullptr;
  return AfxGetThreadState()->TemporaryMenu(hMenu);
}

BOOL CMenu::Attach(HMENU hMenu) {
  // A null handle is refused, and so is any handle while one is already held. LoadMenu, CreateMenu
  // and CreatePopupMenu return FALSE in those cases.
  if (hMenu == nullptr || m_hMenu != nullptr) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
  return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  // The handle is detached before being destroyed, so m_hMenu is null afterwards even if
  // ::DestroyMenu fails.
  return ::DestroyMenu(Detach());
}

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The first call passes no buffer and gets back the text length without the terminator. The
  // second call fills a buffer of n + 1 characters.
  int n = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
  if (n <= 0) {
    rString.Empty();
    return 0;
  }
  n = ::GetMenuStringW(m_hMenu, nIDItem, rString.GetBuffer(n + 1), n + 1, nFlags);
  // The string's length is set to the number of characters the second call actually copied.
  rString.ReleaseBuffer(n);
  return n;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}

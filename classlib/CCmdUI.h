// CCmdUI: the user-interface state of one command (menu item or control) while its update handler
// runs. DoUpdate sends CN_UPDATE_COMMAND_UI along the command route; without an update handler the
// item is enabled exactly when some object on the route handles the command.
#pragma once
#include "classlib/ClasslibDefs.h"

class CCmdUI {
 public:
  CCmdUI();
  virtual ~CCmdUI();

  UINT m_nID = 0;
  UINT m_nIndex = 0;          // menu position
  CMenu* m_pMenu = nullptr;   // the menu of the item, or null
  CWnd* m_pOther = nullptr;   // the control, or null
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCWSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
};

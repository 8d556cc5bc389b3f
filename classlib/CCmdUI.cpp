/*
 * Applies a command's enabled, checked, radio and text state to a menu item, addressed by
 * position, or to a control window. It also runs the update request along a command route. A menu
 * takes precedence when both are set; with neither, the setters change nothing except Enable's
 * flag.
 */
#include "classlib/CCmdUI.h"

#include "classlib/CCmdTarget.h"
#include "classlib/CMenu.h"
#include "classlib/CWnd.h"

CCmdUI::CCmdUI() = default;
CCmdUI::~CCmdUI() = default;

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu != nullptr) {
    ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther != nullptr) {
    // A control losing the focus while being disabled hands it to the next one.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      ::SendMessageW(::GetParent(m_pOther->m_hWnd), WM_NEXTDLGCTL, 0, FALSE);
    }
    ::EnableWindow(m_pOther->m_hWnd, bOn);
  }
  // Set even when no item was changed, so DoUpdate can tell that an update handler decided the
  // state.
  m_bEnableChanged = TRUE;
}

// A control is checked only when its WM_GETDLGCODE answer includes DLGC_BUTTON; other controls are
// left alone.
void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu != nullptr) {
    ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther != nullptr && (::SendMessageW(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
    ::SendMessageW(m_pOther->m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
  }
}

void CCmdUI::SetRadio(BOOL bOn) {
  if (m_pMenu != nullptr) {
    if (bOn) {
      ::CheckMenuRadioItem(m_pMenu->m_hMenu, m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
    } else {
      ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
    }
    return;
  }
  SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCWSTR lpszText) {
  if (m_pMenu != nullptr) {
    // Keeps the checked, disabled and grayed bits, because ModifyMenuW replaces the item's whole
    // state.
    UINT state = ::GetMenuState(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION) &
                 (MF_CHECKED | MF_DISABLED | MF_GRAYED);
    ::ModifyMenuW(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  } else if (m_pOther != nullptr) {
    ::SetWindowTextW(m_pOther->m_hWnd, lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and invalid ids
  m_bEnableChanged = FALSE;
  BOOL bResult = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  // Taken when the update request was not handled (no handler, or its handler continued routing)
  // and Enable was not called. The item is then enabled exactly when some target would handle the
  // command, which is looked up through info without calling it.
  if (!bResult && bDisableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info = {nullptr};
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return bResult;
}

/*
 * Moves a control's text or check state to or from a member, in the direction m_bSaveAndValidate
 * sets, and subclasses controls by id. A missing control leaves the value untouched.
 */
#include "classlib/CDataExchange.h"

#include "classlib/CWnd.h"

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd == nullptr) rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hCtrl = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  if (hCtrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    int n = ::GetWindowTextLengthW(hCtrl);
    // The n + 1 leaves room for the terminator. The count actually copied, not the length asked
    // for, sets the string's end.
    n = ::GetWindowTextW(hCtrl, value.GetBuffer(n + 1), n + 1);
    value.ReleaseBuffer(n);
  } else {
    ::SetWindowTextW(hCtrl, value);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND hCtrl = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  if (hCtrl == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageW(hCtrl, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessageW(hCtrl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

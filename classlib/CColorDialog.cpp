/*
 * Runs the system colour dialog modally with the request set up at construction. The dialog is
 * owned by the given parent, or else by the main window.
 */
#include "classlib/CColorDialog.h"

#include "classlib/AfxGlobals.h"

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : m_cc() {
  // The sixteen custom-colour slots start white; m_cc points at them, so picks made in the dialog
  // persist across DoModal calls on this object.
  for (COLORREF& c : m_custom) c = RGB(255, 255, 255);
  m_pParentWnd = pParentWnd;
  m_cc.lStructSize = sizeof(m_cc);
  m_cc.rgbResult = clrInit;
  m_cc.Flags = dwFlags | CC_RGBINIT;
  m_cc.lpCustColors = m_custom;
}

CColorDialog::~CColorDialog() = default;

INT_PTR CColorDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = AfxGetMainWnd()->m_hWnd;
  m_cc.hwndOwner = owner;
  BOOL ok = ::ChooseColorW(&m_cc);
  AfxRestoreActivation(owner);
  return ok ? IDOK : IDCANCEL;
}

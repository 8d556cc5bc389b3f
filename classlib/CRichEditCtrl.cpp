#include "classlib/CRichEditCtrl.h"

#include <richedit.h>

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

CRichEditCtrl::CRichEditCtrl() = default;
CRichEditCtrl::~CRichEditCtrl() = default;

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The library stays loaded for the process: windows of its class may live until the end.
  static HMODULE library = ::LoadLibraryW(L"riched20.dll");
  if (library == nullptr) return FALSE;
  if (!CWnd::Create(RICHEDIT_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  // Plain text with several undo levels.
  SendMessage(EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE);
  SendMessage(EM_SETUNDOLIMIT, 100);
  return TRUE;
}

void CRichEditCtrl::SetSel(int nStart, int nEnd) {
  CHARRANGE range = {nStart, nEnd};
  SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
  return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, bSysColor, cr));
}

void CRichEditCtrl::Redo() { SendMessage(EM_REDO); }

// Dialog data exchange: DoDataExchange lists DDX_* calls, which move values between a window's
// controls and its members in the direction UpdateData asks for (TRUE: controls to members).
#pragma once
#include "classlib/CString.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

// Subclasses the control of that id with the object, once (the first exchange).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The window text of the control of that id.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The check state of the button of that id (0 unchecked, 1 checked, 2 indeterminate).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);

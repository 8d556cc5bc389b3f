// CRichEditCtrl: the system's rich edit control (version 2 or later, with multi-level undo).
#pragma once
#include "classlib/CWnd.h"

class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)

 public:
  CRichEditCtrl();
  ~CRichEditCtrl() override;

  // Loads the control's library on first use; FALSE when it or the window cannot be made.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetSel(int nStart, int nEnd);
  COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);
  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  void Undo() { SendMessage(EM_UNDO); }
  void Redo();
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

// CEdit: a single- or multi-line edit control.
#pragma once
#include "classlib/CWnd.h"

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  CEdit();
  ~CEdit() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // The start is in the low word and the end in the high word, so offsets above 65535 are cut; the
  // reference overload gives full values.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void GetSel(int& nStart, int& nEnd) const {
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    nStart = static_cast<int>(s);
    nEnd = static_cast<int>(e);
  }
  void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE) {
    // With nStart 0 and nEnd -1 all text is selected.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStart), nEnd);
    // Unless bNoScroll, the caret is scrolled into view.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
  }
  void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
  }
  // Zero sets the largest limit the control allows.
  void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
};

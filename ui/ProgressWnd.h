// The progress window of long operations that run on the interface thread: a small borderless
// black box at the lower right of the owner window with a line of white text, a progress bar and a
// cancel button. The operation creates it on its own stack, disables the owner chain (BeginModal),
// and between its work steps calls PumpMessages, a loop that never waits: it handles the messages
// already queued (so the interface keeps painting) and notices Esc and the cancel button. The
// operation itself stops when IsCancelled says so.
//
// This form has a plain push button for cancelling; the skinned one comes with the skin widgets.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CWnd.h"

class CProgressWnd : public CWnd {
 public:
  static const UINT kCancelCommand = 10;
  // Sent to the owner without parameters when the user cancels.
  static const UINT kCancelNotice = WM_USER + 1340;

  // The window is created at once and shown; a null parent means the main window.
  CProgressWnd(CWnd* pParent, LPCWSTR lpszTitle, BOOL bSmooth = FALSE, BOOL bPlaceAtOwner = TRUE,
               BOOL bShowCancel = TRUE);
  ~CProgressWnd() override;

  BOOL DestroyWindow() override;

  // Creates the window when needed, disables the topmost enabled window of the owner chain and
  // enables itself. 0 when there is no window.
  int BeginModal(LPCWSTR lpszTitle = L"Progress", BOOL bSmooth = FALSE);
  int SetRange(int nLower, int nUpper, int nStep = 1);
  int SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetText(LPCWSTR lpszFormat, ...);
  void PumpMessages(BOOL bAllowEsc = TRUE);
  int IsCancelled() const { return m_bCancelled; }
  // The window that BeginModal disabled (null before).
  HWND GetDisabledWindow() const { return m_hDisabled; }

 protected:
  afx_msg void OnCancelCommand();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnCtlColorStatic(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateProgressWindow(CWnd* pParent, LPCWSTR lpszTitle);
  void Layout();
  void Place();
  void ShowIfHidden();

  HWND m_hLabel = nullptr;
  HWND m_hBar = nullptr;
  HWND m_hCancel = nullptr;
  CString m_strTitle = L"Progress";
  CFont m_font;
  int m_nPos = 0;
  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 1;
  int m_nLastPercent = 0;
  int m_bCancelled = 0;
  int m_bModal = 0;
  HWND m_hDisabled = nullptr;
  BOOL m_bShowCancel = TRUE;
  BOOL m_bPlaceAtOwner = TRUE;
  BOOL m_bSmooth = FALSE;
  HWND m_hPrevFocus = nullptr;
  HBRUSH m_hBlack = nullptr;
};

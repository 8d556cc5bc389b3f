// CProgressWnd: the progress window of long operations that run on the interface thread. A small
// black box with rounded corners at the lower right of its owner shows one white text line, a bar
// with the percentage written in it and a cancel button drawn from a skin icon. The operation
// makes it on its own stack, disables the owner chain with BeginModal, and between its steps calls
// PumpMessages, a nested loop that keeps the program painting and notices Esc and the cancel
// button; it stops when IsCancelled turns true. The destructor re-enables the owner and gives the
// focus back.
//
// Calling order: construct (owner, title, 0, 1, 1); SetText; SetRange (0, steps, 1);
// BeginModal ("Progress", 0); per step: work, SetText, SetPos (steps done), PumpMessages (1),
// stop when IsCancelled.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CProgressCtrl.h"
#include "classlib/CStatic.h"

class CSkinWidget;

// Sent to the owner when the user cancels.
#define WM_PROGRESS_CANCELLED (WM_USER + 1340)

// The bar: one fill colour, the percentage written over it.
class CProgressBar : public CProgressCtrl {
  DECLARE_DYNAMIC(CProgressBar)

 public:
  CProgressBar();
  ~CProgressBar() override;

  COLORREF m_crFill = 0x007D00;
  COLORREF m_crFill2 = 0x007D00;
  BOOL m_bShowPercent = FALSE;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();

 private:
  CFont m_percentFont;

  DECLARE_MESSAGE_MAP()
};

class CProgressWnd : public CWnd {
  DECLARE_DYNAMIC(CProgressWnd)

 public:
  enum { kCancelId = 10, kLabelId = 11, kBarId = 12 };

  CProgressWnd(CWnd* pParent, LPCWSTR title, BOOL bSmooth = FALSE, BOOL bPlaceAtOwner = TRUE, BOOL bShowCancel = TRUE);
  ~CProgressWnd() override;

  BOOL DestroyWindow() override;
  // 1, or 0 when the window cannot be made.
  int BeginModal(LPCWSTR title = L"Progress", BOOL bSmooth = FALSE);
  int SetRange(int lower, int upper, int step = 1);
  int SetPos(int pos);
  void SetText(LPCWSTR format, ...);
  // Dispatches the waiting messages of the thread; returns when none is left or the user cancelled.
  void PumpMessages(BOOL bAllowEsc = TRUE);
  BOOL IsCancelled() const { return m_bCancelled; }
  int GetPos() const { return m_nPos; }
  CRect GetCancelRect() const;
  CProgressBar& GetBar() { return m_bar; }
  CStatic& GetLabel() { return m_label; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnCancel();

 private:
  BOOL CreateProgressWindow(CWnd* pParent, LPCWSTR title, BOOL bSmooth);
  void LayoutWindow(int lines, int width);
  void PlaceWindow();
  void ShowIfHidden();

  class CLabel : public CStatic {
   protected:
    afx_msg void OnPaint();
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()
  };

  CLabel m_label;
  CProgressBar m_bar;
  CSkinWidget* m_pCancel;
  CString m_title = L"Progress";
  CString m_cancelText = L" Cancel ";
  CFont m_font;
  int m_nPos = 0, m_nLower = 0, m_nUpper = 100, m_nStep = 1;
  int m_nLastPercent = 0;
  int m_nLines = 1;
  BOOL m_bCancelled = FALSE;
  BOOL m_bModal = FALSE;
  HWND m_hDisabledWnd = nullptr;
  BOOL m_bShowCancel = TRUE;
  BOOL m_bPlaceAtOwner = TRUE;
  HWND m_hPrevFocus = nullptr;
  HWND m_hOwner = nullptr;
  BOOL m_bTrackingMouse = FALSE;

  DECLARE_MESSAGE_MAP()
};

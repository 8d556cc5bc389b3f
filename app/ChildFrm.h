// The frame of one document inside the main window: always maximised, without a caption of its
// own (the main window's tab bar stands for it). It tells the main frame, the command pane and the
// application which document is active, keeps the class library's modified flag in step with the
// document's own flag before closing, and marks its tab while a close is pending.
#pragma once
#include "classlib/CMDIFrameWnd.h"

class CQuandorView;

class CChildFrame : public CMDIChildWndEx {
  DECLARE_DYNCREATE(CChildFrame)

 public:
  CChildFrame();
  ~CChildFrame() override;

  CQuandorView* GetView() const { return m_pView; }
  void SetView(CQuandorView* pView) { m_pView = pView; }
  // The active document's title, or the frame's window text without a document.
  CString GetTitleText();

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void ActivateFrame(int nCmdShow = -1) override;
  CDocument* GetActiveDocument() override;

 protected:
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
  afx_msg void OnChildActivate();
  afx_msg void OnClose();
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  CQuandorView* m_pView = nullptr;
};

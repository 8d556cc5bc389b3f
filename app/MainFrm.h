// The program's main window: a multiple-document frame of window class "QuandorMainWnd" (by which a
// second instance finds it) that takes a second instance's command line, accepts dropped files and
// holds the document frames in its MDI client.
#pragma once
#include "classlib/CMDIFrameWnd.h"

class CQuandorView;

class CMainFrame : public CMDIFrameWndEx {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  CQuandorView* GetCurrentView() const { return m_pCurrentView; }
  void SetCurrentView(CQuandorView* pView) { m_pCurrentView = pView; }
  // The title by the saved interface language: window text and the frame's title.
  void UpdateWindowTitle();
  // The selected document tab's label: the name, "[Encrypted]" when encrypted, "*" when modified.
  // The fourth value is not read. Nothing happens while there is no tab bar.
  void UpdateTabTitle(const CString& name, int modified, int encrypted, int unused);

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnDropFiles(HDROP hDropInfo);

 private:
  CQuandorView* m_pCurrentView = nullptr;
  CWnd* m_pMDIClient = nullptr;

  DECLARE_MESSAGE_MAP()
};

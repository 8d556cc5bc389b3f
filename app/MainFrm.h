// The program's main window: a multiple-document frame of window class "QuandorMainWnd" (by which a
// second instance finds it) that takes a second instance's command line, accepts dropped files and
// holds the document frames in its MDI client.
#pragma once
#include "app/HomePageWnd.h"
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

  // Full screen: the frame's client area covers the monitor nearest to the window's centre (only
  // with an active document frame and view); the flag is the only record.
  void EnterFullScreen();
  void ExitFullScreen();
  int IsFullScreen() const { return m_bFullScreen; }
  // Set and cleared by the MDI views while their page organiser shows; read by new views.
  int GetPageOrganizerFlag() const { return m_bPageOrganizer; }
  void SetPageOrganizerFlag(int on) { m_bPageOrganizer = on; }

  // The command pane and the document tab bar come with the main window's bars. Until then the
  // find text and the pane's command target are kept here, and the tab operations have no tab.
  CString GetFindText() const { return m_strFindText; }
  void SetFindText(const CString& text) { m_strFindText = text; }
  void SetPaneCommandTarget(CWnd* target) { m_pPaneCommandTarget = target; }
  // The text of the tool pane's page-range box ("1-3,5,"), kept here until the box exists.
  CString GetPageRangeText() const { return m_strPageRange; }
  void SetPageRangeText(const CString& text) { m_strPageRange = text; }
  CWnd* GetPaneCommandTarget() const { return m_pPaneCommandTarget; }
  void AddDocumentTab(CFrameWnd*) {}
  void SelectDocumentTab(CFrameWnd*) {}
  void SetTabCloseFlag(CFrameWnd*, int) {}
  // Shows the home page (its recent files made again) over the document windows, or hides it.
  void ShowHomePage(int show);
  CHomePageWnd* GetHomePage() { return &m_wndHomePage; }

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnSize(UINT nType, int cx, int cy);

 private:
  CQuandorView* m_pCurrentView = nullptr;
  CWnd* m_pMDIClient = nullptr;
  int m_bPageOrganizer = 0;
  RECT m_rcSavedWindow = {0, 0, 0, 0};
  RECT m_rcFullScreen = {0, 0, 0, 0};
  int m_bFullScreen = 0;
  CString m_strFindText;
  CString m_strPageRange;
  CWnd* m_pPaneCommandTarget = nullptr;
  CHomePageWnd m_wndHomePage;

  DECLARE_MESSAGE_MAP()
};

// The program's main window when it is the main frame, else null.
CMainFrame* QndGetMainFrame();

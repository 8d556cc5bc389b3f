// CFrameWnd: a frame window: it holds a view (or the MDI client) as its main pane, takes the
// resource of its id for title, icon, menu and accelerators (LoadFrame), keeps the frame's title,
// routes commands (active view, then itself, then the application), updates menu items through
// update handlers, and closes its documents or the application when it is closed.
//
// Frames delete themselves when their window is destroyed; a LoadFrame that fails has deleted the
// frame already.
#pragma once
#include "classlib/CWnd.h"

struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  CFrameWnd();
  ~CFrameWnd() override;

  static const CRect rectDefault;  // CW_USEDEFAULT position and size

  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCWSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);

  virtual CView* GetActiveView() const;
  virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame();
  virtual void ActivateFrame(int nCmdShow = -1);
  virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

  // The description of a command (what a status line or the customisation dialog says of it):
  // the string-table text of its id up to the first line feed, empty without one.
  virtual void GetMessageString(UINT nID, CString& rMessage) const;

  void SetTitle(LPCWSTR lpszTitle) { m_strTitle = lpszTitle; }
  CString GetTitle() const { return m_strTitle; }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  UINT m_nIDHelp = 0;
  HACCEL m_hAccelTable = nullptr;

 protected:
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  void PostNcDestroy() override;
  // The class library's window class for frames with the icon of nIDResource (when there is one).
  LPCWSTR GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource);
  void UpdateFrameTitleForDocument(LPCWSTR lpszDocName);
  // Sets m_nIDHelp and the title (the resource string up to its first line feed).
  void LoadFrameTitle(UINT nIDResource);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

  CString m_strTitle;
  CView* m_pViewActive = nullptr;

  DECLARE_MESSAGE_MAP()
};

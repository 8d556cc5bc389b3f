// Multiple-document frames: CMDIFrameWnd holds the MDI client as its main pane and routes commands
// to the active child frame first; CMDIChildWnd is one document's frame inside the client.
// CMDIFrameWndEx and CMDIChildWndEx are the extended forms the editor derives from.
#pragma once
#include "classlib/CFrameWnd.h"

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)

 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;

  HWND m_hWndMDIClient = nullptr;

  virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  void MDIMaximize(CWnd* pWnd);
  void MDINext();

  CFrameWnd* GetActiveFrame() override;
  CDocument* GetActiveDocument() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
};

class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)

 public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;

  // Created through the MDI client of the parent frame (the main window when null).
  virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                      CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIDestroy();
  void MDIActivate();
  void MDIMaximize();
  void MDIRestore();

  void ActivateFrame(int nCmdShow = -1) override;
  BOOL DestroyWindow() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

 protected:
  afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);

  DECLARE_MESSAGE_MAP()
};

class CMDIFrameWndEx : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWndEx)

 public:
  CMDIFrameWndEx();
  ~CMDIFrameWndEx() override;

  // After the frame exists, the application loads its state (CWinAppEx::LoadState).
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  // Lays the frame's bars and main pane out again (hdwp is not used).
  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  // Records the sides on which panes may dock (CBRS_ALIGN_*).
  void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
  // Takes a bar into the frame's layout along its edge.
  void DockPane(CWnd* pBar) {
    if (pBar != nullptr) RecalcLayout();
  }
  DWORD GetDockingStyle() const { return m_dwDockStyle; }
  // The window-management dialog (CMFCWindowsManagerDialog), run modally.
  void ShowWindowsDialog();

 private:
  DWORD m_dwDockStyle = 0;
};

class CMDIChildWndEx : public CMDIChildWnd {
  DECLARE_DYNCREATE(CMDIChildWndEx)

 public:
  CMDIChildWndEx();
  ~CMDIChildWndEx() override;
};

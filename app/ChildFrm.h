// The frame of one document inside the main window: always maximised, without a caption of its
// own (the main window's tab bar stands for it).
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

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void ActivateFrame(int nCmdShow = -1) override;

 private:
  CQuandorView* m_pView = nullptr;
};

// The "Hand" tool, the application's default tool: dragging with the left button moves the pages
// with the mouse. Clicks on annotations reach the "Base" page handler before the tool.
#pragma once
#include "annotations/IQndEdt_Tool.h"

class CHandTool final : public IQndEdt_Tool {
 public:
  CHandTool();
  ~CHandTool();

  void SetHost(IQndEdt_AppServices* host) override;
  void Shutdown() override;
  const char* GetName() override;
  void SetMode(int mode) override;
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseWheel(IQndEdt_ViewPage* page, UINT flags, short delta, const POINT* point) override;
  int OnDraw(IQndEdt_ViewPage* page, CDC* pDC) override;
  int IsCapturingInput() override;
  IQndEdt_PageHandler* GetPageHandler() override;

  IQndEdt_AppServices* m_pServices = nullptr;
  POINT m_ptLast = {0, 0};
  int m_bDragging = 0;

 private:
  static void SetToolCursor(UINT id);
};

// A tool that leaves every event to the view: pointer events are not taken (0), nothing is drawn,
// activation succeeds. Tools that take only some events derive from it ("AddImage") and override
// those; it keeps their name and host.
#pragma once
#include "annotations/IQndEdt_Tool.h"

class CBasicTool : public IQndEdt_Tool {
 public:
  explicit CBasicTool(const char* name);

  void SetHost(IQndEdt_AppServices* host) override;
  const char* GetName() override;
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

 protected:
  ~CBasicTool() = default;
  IQndEdt_AppServices* m_pHost = nullptr;

 private:
  const char* m_pszName;
};

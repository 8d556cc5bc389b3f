// The "SelectText" module and its tool: text is selected on the pages with the mouse (press and
// drag, also across pages; double click for a word, Ctrl+double click for a line, Shift+double
// click for a paragraph), copied, marked up from the context menu and handed to translation. A
// selection lives in the pages (a range of character indexes each); the tool only drives it.
#pragma once
#include "annotations/IQndEdt_Module.h"
#include "annotations/IQndEdt_Tool.h"

class CSelectTextTool final : public IQndEdt_Tool {
 public:
  CSelectTextTool();
  ~CSelectTextTool();

  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  const char* GetName() override { return "SelectText"; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseWheel(IQndEdt_ViewPage* page, UINT flags, short delta, const POINT* point) override;
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 0; }
  void SetFlag(int value) override { m_bIBeam = value; }
  int IsCapturingInput() override { return m_nDragging; }
  int Copy(IQndEdt_ViewPage* page) override;
  int ExecuteCommand(IQndEdt_ViewPage* page, UINT command) override;

  int GetAnchor() const { return m_nAnchor; }
  int GetEnd() const { return m_nEnd; }

 private:
  // The character under a device point within the tolerances (points), or -1.
  int HitChar(IQndEdt_ViewPage* page, const POINT& point, float xTolerance, float yTolerance);
  void ShowIBeam(bool overText);
  // Both selection regions of the page; the caller deletes them.
  void SelectionRegions(IQndEdt_ViewPage* page, HRGN* previous, HRGN* present);

  int m_nAnchor = -1;
  int m_nEnd = -1;
  int m_nCurrent = -1;
  int m_nDragging = 0;
  IQndEdt_AppServices* m_pHost = nullptr;
  IQndEdt_ViewPage* m_pAnchorPage = nullptr;
  IQndEdt_ViewPage* m_pCurrentPage = nullptr;
  int m_nFurthest = -1;  // the furthest page the drag has reached
  int m_bIBeam = 1;
  HCURSOR m_hIBeam = nullptr;
};

class CSelectTextModule : public IQndEdt_Module {
 public:
  CSelectTextModule();
  ~CSelectTextModule() override;

  const char* GetName() override;
  void SetHost(IQndEdt_AppServices* host) override;
  void Release() override;
  int Init() override;

 private:
  CSelectTextTool* m_pTool = nullptr;
  IQndEdt_AppServices* m_pHost = nullptr;
};

IQndEdt_Module* CreateSelectTextModule(void* hInstance, IQndEdt_AppServices* host);

// The "RectLink" tool: the user drags a rectangle on a page, then says in the "Link" dialog what
// the link does and how it looks; only a confirmed dialog makes the link. A link to a page view
// then asks, in the Set Destination dialog, for the view to go to. The tool always hands over to
// "Hand" after a link was made.
#pragma once
#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Tool.h"

class CSetDestinationDlg;
class IQndCore_Annot;

class CRectLinkTool final : public IQndEdt_Tool, public IQndEdt_DocEventListener {
 public:
  CRectLinkTool();
  ~CRectLinkTool();

  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  void Shutdown() override;
  const char* GetName() override { return "RectLink"; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage* page, CDC* pDC) override;
  int IsCapturingInput() override { return m_bPressed; }

  // The destination dialog of the last link to a page view, or null.
  CSetDestinationDlg* GetDestinationDialog() const { return m_pDestDlg; }

 private:
  void EndGesture();
  IQndCore_Annot* CreateLink();

  IQndEdt_AppServices* m_pHost = nullptr;
  IQndCore_Annot* m_pLink = nullptr;
  int m_bPressed = 0;
  int m_bDragging = 0;
  POINT m_ptPress = {-1, -1};
  POINT m_ptCurrent = {0, 0};
  IQndEdt_ViewPage* m_pPressPage = nullptr;
  int m_nParam = 0;
  RECT m_rcBand = {0, 0, 0, 0};
  CSetDestinationDlg* m_pDestDlg = nullptr;
};

// The Shift rule of the drawing tools: the direction from the anchor snaps to the nearest multiple
// of 45 degrees, the length kept.
POINT SnapTo45Degrees(const POINT& anchor, const POINT& point);

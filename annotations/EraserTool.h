// The "Eraser" tool: dragging over ink removes what of its strokes lies under the 20 x 20 pixel
// square at the pointer. It takes every press, also over an annotation. One drag is one undo step.
#pragma once
#include <vector>

#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Tool.h"
#include "document/AnnotUndoActions.h"

class CEraserTool final : public IQndEdt_Tool, public IQndEdt_DocEventListener {
 public:
  CEraserTool();
  ~CEraserTool();

  void SetHost(IQndEdt_AppServices* host) override;
  void Shutdown() override;
  const char* GetName() override { return "Eraser"; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 1; }
  int IsCapturingInput() override { return 1; }

  const RECT& GetEraserSquare() const { return m_rcEraser; }

 private:
  // The strokes an ink annotation had when this drag first touched it.
  struct Touched {
    IQndCore_Annot* annot;
    IQndEdt_ViewPage* page;
    AnnotStrokes before;
  };
  // Erases the ink under the square around the point (device pixels) on the page.
  void EraseAt(IQndEdt_ViewPage* page, POINT point);
  // Records what the drag changed as one undo step.
  void EndDrag();

  int m_bPressed = 0;
  IQndEdt_AppServices* m_pHost = nullptr;
  RECT m_rcEraser = {0, 0, 0, 0};
  HCURSOR m_hCursor = nullptr;
  std::vector<Touched> m_touched;
};

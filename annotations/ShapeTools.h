// The tools that draw shape annotations: "Ellipse", "Rectangle" and "Line" by dragging, "Polygon"
// and "Polyline" by clicking vertices and double-clicking to finish, "Ink" freehand (one stroke,
// one annotation) and "Note", a sticky note placed by a click with its pop-up opened at once.
//
// The shape tools make the core annotation as soon as the gesture has a shape and update it on
// every move, so the preview is the annotation itself; the gesture's end fixes the geometry, adds
// the pop-up, records the undo step and selects the result. The ink tool draws its stroke straight
// into the view while the button is held.
#pragma once
#include <vector>

#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Tool.h"
#include "classlib/CString.h"

class IQndCore_Annot;
struct QndCore_FloatPoint;

class CDragShapeTool : public IQndEdt_Tool, public IQndEdt_DocEventListener {
 public:
  CDragShapeTool(const char* name, int type, const wchar_t* handlerName, bool line, bool modifiedDate)
      : m_pszName(name), m_nType(type), m_pszHandler(handlerName), m_bLine(line), m_bModifiedDate(modifiedDate) {}

  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  const char* GetName() override { return m_pszName; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 0; }
  int IsCapturingInput() override { return m_bPressed; }

 protected:
  ~CDragShapeTool() = default;

 private:
  // Takes the live annotation off the page, when there is one.
  void DropLive();
  // Ends the gesture: no press, no drag, no live annotation held.
  void EndGesture();
  // The live annotation made with the points, or updated to them.
  void SetLivePoints(const QndCore_FloatPoint* points);

  const char* m_pszName;
  int m_nType;
  const wchar_t* m_pszHandler;
  bool m_bLine;
  bool m_bModifiedDate;
  IQndEdt_AppServices* m_pHost = nullptr;
  IQndCore_Annot* m_pLive = nullptr;
  int m_bPressed = 0;
  int m_bDragging = 0;
  POINT m_ptPress = {-1, -1};
  POINT m_ptCurrent = {-1, -1};
  RECT m_rcBand = {0, 0, 0, 0};
  IQndEdt_ViewPage* m_pPressPage = nullptr;
  int m_nParam = 0;
};

class CEllipseTool final : public CDragShapeTool {
 public:
  CEllipseTool() : CDragShapeTool("Ellipse", 6, L"Annot_Ellipse", false, true) {}
};

class CRectangleTool final : public CDragShapeTool {
 public:
  CRectangleTool() : CDragShapeTool("Rectangle", 5, L"Annot_Rect", false, false) {}
};

class CLineTool final : public CDragShapeTool {
 public:
  CLineTool() : CDragShapeTool("Line", 4, L"Annot_Line", true, true) {}
};

class CVertexShapeTool : public IQndEdt_Tool, public IQndEdt_DocEventListener {
 public:
  CVertexShapeTool(const char* name, int type, const wchar_t* handlerName, bool modifiedDate)
      : m_pszName(name), m_nType(type), m_pszHandler(handlerName), m_bModifiedDate(modifiedDate) {}

  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  const char* GetName() override { return m_pszName; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 0; }
  int IsCapturingInput() override { return m_bPressed; }

 protected:
  ~CVertexShapeTool() = default;

 private:
  void Reset();

  const char* m_pszName;
  int m_nType;
  const wchar_t* m_pszHandler;
  bool m_bModifiedDate;
  IQndEdt_AppServices* m_pHost = nullptr;
  IQndCore_Annot* m_pLive = nullptr;
  int m_bPressed = 0;
  int m_bCollecting = 0;
  std::vector<POINT> m_vertices;
  IQndEdt_ViewPage* m_pPage = nullptr;
  int m_nParam = 0;
};

class CPolygonTool final : public CVertexShapeTool {
 public:
  CPolygonTool() : CVertexShapeTool("Polygon", 7, L"Annot_Polygon", true) {}
};

class CPolylineTool final : public CVertexShapeTool {
 public:
  CPolylineTool() : CVertexShapeTool("Polyline", 8, L"Annot_Polyline", false) {}
};

class CInkTool final : public IQndEdt_Tool, public IQndEdt_DocEventListener {
 public:
  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  const char* GetName() override { return "Ink"; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 0; }
  int IsCapturingInput() override { return m_bPressed; }

 private:
  void EndStroke();

  IQndEdt_AppServices* m_pHost = nullptr;
  int m_bPressed = 0;
  int m_bDrawing = 0;
  POINT m_ptPress = {-1, -1};
  std::vector<POINT> m_stroke;
  IQndEdt_ViewPage* m_pPressPage = nullptr;
  int m_nParam = 0;
};

class CNoteTool final : public IQndEdt_Tool, public IQndEdt_DocEventListener {
 public:
  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  const char* GetName() override { return "Note"; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) override { return 1; }
  int OnMouseMove(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 1; }
  int OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) override { return 1; }
  int ReservedPointerEvent(IQndEdt_ViewPage*, UINT, const POINT*) override { return 1; }
  // The wheel still scrolls the view while notes are placed.
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage*, CDC*) override { return 1; }
  int OnKeyDown(UINT, UINT) override { return 1; }
  int OnKeyUp(UINT, UINT) override { return 1; }
  int OnChar(UINT, UINT) override { return 1; }
  int IsCapturingInput() override { return m_bPressed; }

 private:
  IQndEdt_AppServices* m_pHost = nullptr;
  int m_bPressed = 0;
  int m_nParam = 0;
};

// The handlers of the annotations that are edited directly on the page: rectangles and ellipses
// (eight resize grips), ink (rescaled into its new box), lines (two end points), polygons and
// polylines (one grip per vertex, edited live) and sticky notes (moved only). Each draws its
// annotations with a selection frame, selects them on a click (Ctrl toggles), shows the annotation
// context menu, and carries out the group drag the document view drives, with undo.
//
// Drag kinds of the rectangle family: 0 nothing, 1 move, 2 to 9 the grips from the top-left
// corner anticlockwise (left edge, bottom-left, bottom edge, bottom-right, right edge, top-right,
// top edge). Lines use 2 and 8 for their first and second end point, vertex shapes 2 + i for
// vertex i.
#pragma once
#include <vector>

#include "annotations/AnnotEditHandler.h"
#include "annotations/IQndEdt_AnnotHandler.h"
#include "classlib/CString.h"
#include "qndcore/QndCore.h"

class IQndEdt_AppServices;
class IQndEdt_Document;
class CAnnotGeometryUndoAction;

class CShapeAnnotHandler : public IQndEdt_AnnotHandler, public IQndEdt_ObjectEditHandler {
 public:
  CShapeAnnotHandler(IQndEdt_AppServices* host, int type, const wchar_t* name);
  ~CShapeAnnotHandler() override;

  // IQndEdt_AnnotHandler
  int GetType() override { return m_nType; }
  CString& GetKindName(CString& name) override { return name = L"Annot"; }
  int AcceptsAnnot(IQndCore_Annot* annot) override;
  void RemoveAnnot(IQndEdt_ViewPage* page, IQndCore_Annot* annot) override;
  int HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) override;
  int HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) override;
  void SetColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) override;
  void SetFillColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) override;
  void DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int ReservedPointerEvent(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) override { return 1; }
  void DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start, const POINT& previous,
                     const POINT& current, int flag) override;
  void ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                      const POINT& end) override;
  void InvalidateGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& from,
                           const POINT& to) override;

  // IQndEdt_ObjectEditHandler
  CStringA& GetName(CStringA& name) override;
  int ReservedQueryB(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.ReservedQueryB(d, i); }
  void DeleteSelection(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.DeleteSelection(d, i); }
  int HasSelection(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.HasSelection(d, i); }
  void Copy(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.Copy(d, i); }
  int CanCut(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { return m_edit.CanCut(d, i); }
  void Cut(IQndEdt_Document* d, IQndEdt_SelectionItem* i) override { m_edit.Cut(d, i); }
  int CanPaste(IQndEdt_Document* d) override { return m_edit.CanPaste(d); }
  void Paste(IQndEdt_Document* d) override { m_edit.Paste(d); }
  int OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) override;
  int OnKeyUp(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) override { return 1; }
  int ReservedKeyA(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) override { return 1; }

  const CString& GetHandlerName() const { return m_strName; }

 protected:
  struct Preview {
    IQndCore_Annot* annot;
    RECT rect;  // a rectangle, or a segment (x1, y1, x2, y2) for lines
  };

  // While the eraser is current, pointer events are the eraser's.
  bool EraserIsCurrent() const;
  // The cursor over a point of the annotation.
  virtual void ShowCursorAt(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, bool selected);
  // Selection on a press: with ctrlToggles a Ctrl-click adds or removes; answers whether the
  // annotation left the selection.
  bool SelectOnPress(IQndEdt_ViewPage* page, IQndCore_Annot* annot, bool ctrlToggles);
  // Draws the annotation through the core into the device context.
  static void RenderAnnot(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc);
  void SetPreview(IQndCore_Annot* annot, const RECT& rect);
  // A new undo action of the annotation's page; null without a document or core page.
  template <class Action>
  Action* NewAction(IQndEdt_ViewPage* page, IQndCore_Annot* annot);
  // Records a move by (dx, dy) points and marks the document modified.
  void RecordMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, float dx, float dy);
  // Whether a press and a release are too close together to count as a drag.
  static bool BelowDragThreshold(const POINT& start, const POINT& end);
  // The point kept inside the page's device rectangle.
  static POINT ClampToPage(IQndEdt_ViewPage* page, const POINT& point);

  IQndEdt_AppServices* m_pHost;
  int m_nType;
  CString m_strName;
  RECT m_rcPress = {0, 0, 0, 0};
  int m_bPressed = 0;
  POINT m_ptPress = {0, 0};
  POINT m_ptLast = {0, 0};
  IQndCore_Annot* m_pPressAnnot = nullptr;  // the annotation of the last accepted press
  bool m_bCtrlToggles = true;               // whether a Ctrl-click adds and removes
  CAnnotEditHandler m_edit;
  std::vector<Preview> m_preview;
};

class CEllipseAnnotHandler final : public CShapeAnnotHandler {
 public:
  explicit CEllipseAnnotHandler(IQndEdt_AppServices* host) : CShapeAnnotHandler(host, 6, L"Annot_Ellipse") {}
};

class CRectAnnotHandler final : public CShapeAnnotHandler {
 public:
  explicit CRectAnnotHandler(IQndEdt_AppServices* host) : CShapeAnnotHandler(host, 5, L"Annot_Rect") {}
};

// Ink is hit anywhere in its box (selected: 6 pixels around it too) and a resize rescales its
// strokes into the new box, with undo.
class CInkAnnotHandler final : public CShapeAnnotHandler {
 public:
  explicit CInkAnnotHandler(IQndEdt_AppServices* host) : CShapeAnnotHandler(host, 9, L"Annot_Ink") {}
  int HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) override;
  void ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                      const POINT& end) override;
  void DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) override;
};

// A line is edited through its two end points; its pop-up follows the pointer over it.
class CLineAnnotHandler final : public CShapeAnnotHandler {
 public:
  explicit CLineAnnotHandler(IQndEdt_AppServices* host) : CShapeAnnotHandler(host, 4, L"Annot_Line") {}
  int HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) override;
  int HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) override;
  void DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  void DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start, const POINT& previous,
                     const POINT& current, int flag) override;
  void ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                      const POINT& end) override;

 protected:
  void ShowCursorAt(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, bool selected) override;
};

// Polygons and polylines: one grip per vertex; a vertex drag or a move edits the annotation live
// and is recorded on the release.
class CVertexAnnotHandler : public CShapeAnnotHandler {
 public:
  CVertexAnnotHandler(IQndEdt_AppServices* host, int type, const wchar_t* name, bool closed)
      : CShapeAnnotHandler(host, type, name), m_bClosed(closed) {
    // A press selects the shape alone, Ctrl or not.
    m_bCtrlToggles = false;
  }
  int HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) override;
  int HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) override;
  void DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) override;
  void DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start, const POINT& previous,
                     const POINT& current, int flag) override;
  void ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                      const POINT& end) override;
  int OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) override;

 protected:
  void ShowCursorAt(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, bool selected) override;

 private:
  bool m_bClosed;
  // The vertices before a vertex drag, recorded for undo on the release.
  IQndCore_Annot* m_pPendingAnnot = nullptr;
  std::vector<QndCore_FloatPoint> m_pendingOld;
};

class CPolygonAnnotHandler final : public CVertexAnnotHandler {
 public:
  explicit CPolygonAnnotHandler(IQndEdt_AppServices* host) : CVertexAnnotHandler(host, 7, L"Annot_Polygon", true) {}
};

class CPolylineAnnotHandler final : public CVertexAnnotHandler {
 public:
  explicit CPolylineAnnotHandler(IQndEdt_AppServices* host)
      : CVertexAnnotHandler(host, 8, L"Annot_Polyline", false) {}
};

// Sticky notes: a frame without grips, moved only (with undo), never hit by the handler itself
// (the page's own finder hits them).
class CStickyNoteAnnotHandler final : public CShapeAnnotHandler {
 public:
  explicit CStickyNoteAnnotHandler(IQndEdt_AppServices* host) : CShapeAnnotHandler(host, 1, L"Annot_StickNote") {}
  void RemoveAnnot(IQndEdt_ViewPage* page, IQndCore_Annot* annot) override;
  int HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* kind) override;
  int HitTest(IQndEdt_ViewPage*, IQndCore_Annot*, const POINT&) override { return 0; }
  void SetColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) override {
    IQndEdt_AnnotHandler::SetColor(page, annot, color);
  }
  void SetFillColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) override {
    IQndEdt_AnnotHandler::SetFillColor(page, annot, color);
  }
  void DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT flags, const POINT& point) override;
  void DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start, const POINT& previous,
                     const POINT& current, int flag) override;
  void ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                      const POINT& end) override;

 protected:
  void ShowCursorAt(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, bool selected) override;
};

// The eight resize grips of a device rectangle, in drag-kind order (grip i is kind i + 2).
void GetResizeGrips(const RECT& rect, RECT grips[8]);
// The annotation's rectangle in device pixels.
RECT AnnotDeviceRect(IQndEdt_ViewPage* page, IQndCore_Annot* annot);
// The annotation context menu at the point, acting through the edit handler on this annotation.
void TrackAnnotContextMenu(IQndEdt_ObjectEditHandler* edit, IQndEdt_ViewPage* page, IQndCore_Annot* annot,
                           const POINT& point);

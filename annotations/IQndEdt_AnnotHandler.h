// The handler of one annotation type: hit tests, selection drawing, mouse events, colour and
// border changes with undo, and the group drag of several selected annotations. "page" is the
// view's page object, "annotation" the core annotation, points are device points.
//
// Other names in use: ReservedPointerEvent is also called OnPointQuery, ReservedNotifyA
// OnItemNotify and ReservedNotifyB OnItemNotifyEnd.
//
// No virtual destructor: handlers are deleted by their owner through their own class.
#pragma once
#include "classlib/CDC.h"
#include "classlib/CString.h"

class IQndEdt_ViewPage;
class IQndCore_Annot;

class IQndEdt_AnnotHandler {
 public:
  virtual int GetType() = 0;  // the core annotation type code served
  virtual CString& GetKindName(CString& name) = 0;  // "Annot"
  virtual int AcceptsAnnot(IQndCore_Annot*) { return 0; }
  virtual int ReservedQuery(IQndCore_Annot*) { return 0; }
  virtual void RemoveAnnot(IQndEdt_ViewPage*, IQndCore_Annot*) {}
  virtual int HitTestGrip(IQndEdt_ViewPage*, IQndCore_Annot*, const POINT&, int*) { return 0; }
  virtual int HitTest(IQndEdt_ViewPage*, IQndCore_Annot*, const POINT&) { return 0; }
  // The defaults (AnnotHandlerDefaults.cpp) change the annotation with an undo record: the border
  // width and the colour of lines, shapes and ink (types 4 to 9), the interior colour of
  // rectangles, ellipses and polygons (5 to 7) and the colour of text markup (10 to 14); other
  // types are left alone.
  virtual void SetBorderWidth(IQndEdt_ViewPage* page, IQndCore_Annot* annot, float width);
  virtual void SetColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color);
  virtual void SetFillColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color);
  virtual void DrawSelection(IQndCore_Annot*, IQndEdt_ViewPage*, CDC*) {}  // annotation first
  virtual void ReservedNotifyA(IQndEdt_ViewPage*, IQndCore_Annot*) {}
  virtual void ReservedNotifyB(IQndEdt_ViewPage*, IQndCore_Annot*) {}
  virtual int OnLButtonDown(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) { return 0; }
  virtual int OnLButtonUp(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) { return 0; }
  virtual int OnLButtonDblClk(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) { return 0; }
  virtual int OnMouseMove(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) { return 0; }
  virtual int OnMouseWheel(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, short, const POINT&) { return 0; }
  virtual int OnRButtonDown(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) { return 0; }
  virtual int OnRButtonUp(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) { return 0; }
  virtual int ReservedPointerEvent(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) { return 0; }
  virtual int ReservedQuery4A(IQndEdt_ViewPage*, IQndCore_Annot*, int, int) { return 0; }
  virtual int ReservedQuery4B(IQndEdt_ViewPage*, IQndCore_Annot*, int, int) { return 0; }
  virtual int ReservedQuery2(IQndEdt_ViewPage*, IQndCore_Annot*) { return 0; }
  virtual void DrawGroupDrag(IQndEdt_ViewPage*, IQndCore_Annot*, int, const POINT&, const POINT&, const POINT&, int) {}
  virtual void ApplyGroupDrag(IQndEdt_ViewPage*, IQndCore_Annot*, int, const POINT&, const POINT&) {}
  virtual void InvalidateGroupDrag(IQndEdt_ViewPage*, IQndCore_Annot*, int, const POINT&, const POINT&) {}
  virtual int ReservedQuery5(IQndEdt_ViewPage*, IQndCore_Annot*, int, int, int) { return 0; }
  virtual void ReservedNotify5(IQndEdt_ViewPage*, IQndCore_Annot*, int, int, int) {}

 protected:
  ~IQndEdt_AnnotHandler() = default;
};

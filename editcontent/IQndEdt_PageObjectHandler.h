// The handler of one kind of page content object (1 image, 2 path): found by kind or by the
// object of a selection item, it shows and edits objects of its kind.
#pragma once
#include "classlib/CDC.h"

class IQndEdt_ViewPage;
class IQndEdt_SelectionItem;
class IQndCore_PageObject;

// Only eight operations are pure. Every pointer, key and drag operation has a default that does
// nothing and returns 0, so a handler overrides only the events it uses.
class IQndEdt_PageObjectHandler {
 public:
  // The destructor is public and virtual, so a handler may be deleted through this interface
  // pointer; the highlight and sink interfaces protect theirs instead.
  virtual ~IQndEdt_PageObjectHandler() {}
  virtual int GetKind() = 0;
  // CPageObjectHandlerBase answers by kind: kind 1 takes objects that have an image, any other
  // kind objects that have a path, and a null object is refused.
  virtual bool Accepts(IQndCore_PageObject* object) = 0;
  virtual void Rotate(IQndCore_PageObject* object, IQndEdt_ViewPage* page, int degrees) = 0;
  virtual void SetCropMode(int on, IQndEdt_ViewPage* page) = 0;
  virtual IQndCore_PageObject* ReplaceImage(IQndCore_PageObject* object, IQndEdt_ViewPage* page,
                                            const wchar_t* path) = 0;
  virtual void ExportImage(IQndCore_PageObject* object, IQndEdt_ViewPage* page, const wchar_t* path) = 0;
  virtual void DeleteObject(IQndCore_PageObject* object, IQndEdt_ViewPage* page) = 0;
  // The point is in device pixels; outside the image's rectangle, the image handler also counts
  // its grips, or its crop bars in crop mode, as hits.
  virtual BOOL HitTest(IQndCore_PageObject* object, IQndEdt_ViewPage* page, const POINT& point) = 0;
  virtual void Draw(IQndCore_PageObject*, IQndEdt_ViewPage*, CDC*) {}
  // This and every later Reserved operation does nothing by default.
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual BOOL OnLButtonDown(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL OnLButtonUp(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL ReservedPointerA(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL OnMouseMove(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL ReservedPointerB(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL OnRButtonDown(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL ReservedPointerC(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL ReservedPointerD(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) { return 0; }
  virtual BOOL OnKeyDown(IQndEdt_ViewPage*, IQndEdt_SelectionItem*, UINT, UINT) { return 0; }
  virtual BOOL ReservedKey(IQndEdt_ViewPage*, IQndEdt_SelectionItem*, UINT, UINT) { return 0; }
  // Drag receives the drag type of the press, the press, previous and current device points, and a
  // non-zero last argument on the first step. EndDrag's last point is where the button went up,
  // and the path handler sets its cursor from it.
  virtual void Drag(IQndEdt_ViewPage*, IQndCore_PageObject*, int, const POINT&, const POINT&, const POINT&, int) {}
  virtual BOOL EndDrag(IQndEdt_ViewPage*, IQndCore_PageObject*, int, const POINT&, const POINT&) { return 0; }
  virtual void Reserved3() {}
  virtual void Reserved4() {}
  virtual void Reserved5() {}
};

// A named handler of the document view's page mouse events. Each event operation gets the page,
// the selection item the view found under the point (or null), the key flags and the point in the
// view's client coordinates, and returns nonzero when it took the event.
#pragma once
#include "classlib/CString.h"

class IQndEdt_ViewPage;
class IQndEdt_SelectionItem;

class IQndEdt_PageHandler {
 public:
  virtual CStringA& GetName(CStringA& name) = 0;
  virtual IQndEdt_SelectionItem* FindObjectAt(IQndEdt_ViewPage* page, const POINT& point) = 0;
  virtual int OnLButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) = 0;
  virtual int OnLButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) = 0;
  virtual int OnLButtonDblClk(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                              const POINT& point) = 0;
  virtual int OnMouseMove(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) = 0;
  virtual int OnRButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) = 0;
  virtual int OnRButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) = 0;
  virtual int OnPointQuery(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) = 0;
  virtual int OnMouseWheel(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, short delta,
                           const POINT& point) = 0;
  virtual void OnItemNotify(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) = 0;
  virtual void OnItemNotifyEnd(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) = 0;
  virtual ~IQndEdt_PageHandler() {}
};

// The "Base" page handler: owns no behaviour of its own; it finds the object under a point through
// the "Annot" handler (then "TextLink") and routes every event to the page handler named by the
// item's kind. The default tool and the text-markup tools use it.
#pragma once
#include "app/IQndEdt_PageHandler.h"

class CBasePageHandler : public IQndEdt_PageHandler {
 public:
  CBasePageHandler();
  ~CBasePageHandler() override;

  CStringA& GetName(CStringA& name) override;
  IQndEdt_SelectionItem* FindObjectAt(IQndEdt_ViewPage* page, const POINT& point) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int OnRButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int OnRButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int OnPointQuery(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, const POINT& point) override;
  int OnMouseWheel(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, short delta,
                   const POINT& point) override;
  void OnItemNotify(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) override;
  void OnItemNotifyEnd(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) override;

 private:
  // The page handler named by the item's kind, or null.
  IQndEdt_PageHandler* HandlerFor(IQndEdt_SelectionItem* item);
};

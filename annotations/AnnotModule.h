// The annotation module and its "Annot" page handler, which passes page mouse events on an
// annotation item to the handler of that annotation's type. This first form registers the page
// handler; the annotation tools and handlers, and finding annotations under the mouse, come with
// the annotation subsystem.
#pragma once
#include "annotations/IQndEdt_Module.h"
#include "app/IQndEdt_PageHandler.h"

class IQndEdt_AppServices;

class CAnnotHandlerManager : public IQndEdt_PageHandler {
 public:
  explicit CAnnotHandlerManager(IQndEdt_AppServices* host);
  ~CAnnotHandlerManager() override;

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
  IQndEdt_AppServices* m_pHost;
};

class CAnnotModule : public IQndEdt_Module {
 public:
  CAnnotModule();
  ~CAnnotModule() override;
  const char* GetName() override;
  void SetHost(IQndEdt_AppServices* host) override;
  void Release() override;
  int Init() override;

 private:
  IQndEdt_AppServices* m_pHost = nullptr;
  CAnnotHandlerManager* m_pPageHandler = nullptr;
};

IQndEdt_Module* CreateAnnotModule(void* hInstance, IQndEdt_AppServices* host);

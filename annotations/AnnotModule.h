// The annotation module ("module_annotation"): at start-up it creates and registers the annotation
// creation tools and handlers, and the "Annot" page handler that passes page mouse events on an
// annotation to the handler of that annotation's type.
//
// Built so far: the ink tool and handler, the eraser, the note, line, rectangle, ellipse, polygon
// and polyline tools and handlers, the five text-markup tools and their handler. The link tool and
// handler take their place in Init's order when they are built.
#pragma once
#include <vector>

#include "annotations/IQndEdt_Module.h"
#include "app/IQndEdt_PageHandler.h"

class IQndEdt_AppServices;
class CAnnotSelItem;
class CEraserTool;
class CTextMarkupTool;
class CMarkupAnnotHandler;
class CShapeAnnotHandler;
class IQndEdt_Tool;
class CRectLinkTool;
class CLinkAnnotHandler;

class CAnnotHandlerManager : public IQndEdt_PageHandler {
 public:
  explicit CAnnotHandlerManager(IQndEdt_AppServices* host);
  ~CAnnotHandlerManager() override;

  CStringA& GetName(CStringA& name) override;
  // The first annotation of the page's list, in list order, whose handler's hit test takes the
  // point, as the page handler's own item (one item, reused); null when none.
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
  CAnnotSelItem* m_pHitItem = nullptr;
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
  static const int kMarkupCount = 5;
  IQndEdt_AppServices* m_pHost = nullptr;
  CAnnotHandlerManager* m_pPageHandler = nullptr;
  CEraserTool* m_pEraserTool = nullptr;
  CTextMarkupTool* m_pMarkupTools[kMarkupCount] = {};
  CMarkupAnnotHandler* m_pMarkupHandlers[kMarkupCount] = {};
  // The shape, ink and note tools, each with the function that deletes it as its own class.
  std::vector<std::pair<IQndEdt_Tool*, void (*)(IQndEdt_Tool*)>> m_shapeTools;
  std::vector<CShapeAnnotHandler*> m_shapeHandlers;

  template <class Tool>
  void AddShapeTool();
  void AddShapeHandler(CShapeAnnotHandler* handler);
  CRectLinkTool* m_pLinkTool = nullptr;
  CLinkAnnotHandler* m_pLinkHandler = nullptr;
};

IQndEdt_Module* CreateAnnotModule(void* hInstance, IQndEdt_AppServices* host);

/*
 * Builds the annotation module and the "Annot" page handler. CAnnotModule::Init registers the
 * clipboard format and then creates each tool and handler, handing each to the host as tool,
 * annotation handler and object edit handler, while keeping pointers so the destructor can shut
 * down and delete them. CAnnotHandlerManager finds the annotation under a point by asking each
 * annotation's handler for a hit test, then passes every later mouse event for that item to the
 * handler the host finds for it. The host must be set (SetHost or CreateAnnotModule) before Init,
 * since every step uses it.
 */
#include "annotations/AnnotModule.h"

#include "annotations/AnnotEditHandler.h"
#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "annotations/EraserTool.h"
#include "annotations/IQndEdt_AnnotHandler.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "annotations/LinkAnnotHandler.h"
#include "annotations/MarkupAnnotHandler.h"
#include "annotations/ShapeAnnotHandler.h"
#include "annotations/ShapeTools.h"
#include "annotations/RectLinkTool.h"
#include "annotations/TextMarkupTool.h"
#include "app/IQndEdt_AppServices.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"

namespace {
// Callers pass only items that hold an annotation; the object is cast without a check.
IQndCore_Annot* AnnotOf(IQndEdt_SelectionItem* item) { return static_cast<IQndCore_Annot*>(item->GetObject()); }
}  // namespace

CAnnotHandlerManager::CAnnotHandlerManager(IQndEdt_AppServices* host) : m_pHost(host) {}
// The reused hit item is owned by the page handler and freed with it.
CAnnotHandlerManager::~CAnnotHandlerManager() { delete m_pHitItem; }

CStringA& CAnnotHandlerManager::GetName(CStringA& name) {
  name = "Annot";
  return name;
}

// Annotations are tested in list order and the first hit wins; an annotation with no handler is
// never hit.
IQndEdt_SelectionItem* CAnnotHandlerManager::FindObjectAt(IQndEdt_ViewPage* page, const POINT& point) {
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  if (list == nullptr || m_pHost == nullptr) return nullptr;
  int count = list->GetCount();
  for (int i = 0; i < count; ++i) {
    IQndCore_Annot* annot = list->GetAnnot(i);
    if (annot == nullptr) continue;
    // A temporary item on the stack lets the host pick the handler for this annotation without
    // allocating.
    CAnnotSelItem probe(annot, page);
    IQndEdt_AnnotHandler* handler = m_pHost->FindAnnotHandlerFor(&probe);
    if (handler == nullptr || !handler->HitTest(page, annot, point)) continue;
    // One item is allocated on the first hit and afterwards overwritten in place, so the pointer
    // returned stays the same from call to call.
    if (m_pHitItem == nullptr) {
      m_pHitItem = new CAnnotSelItem(annot, page);
    } else {
      // The item keeps the page it was made for.
      CAnnotSelItem replaced(annot, m_pHitItem->GetViewPage());
      *m_pHitItem = replaced;
    }
    // Callers get the page handler's own item; its contents change on the next hit.
    return m_pHitItem;
  }
  return nullptr;
}

namespace {
// Calls op of the annotation handler that serves the item, with the item's annotation; 0 without
// one.
template <typename Op, typename... Args>
int Route(IQndEdt_AppServices* host, Op op, IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, Args... args) {
  // The handler is looked up anew for each event, so the item decides which handler receives it.
  IQndEdt_AnnotHandler* h = host->FindAnnotHandlerFor(item);
  // Calls the member through the pointer with the page, the item's annotation and the event
  // arguments; with no handler the event is answered 0, i.e. not handled.
  return h ? (h->*op)(page, AnnotOf(item), args...) : 0;
}
}  // namespace

int CAnnotHandlerManager::OnLButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                        const POINT& point) {
  return Route(m_pHost, &IQndEdt_AnnotHandler::OnLButtonDown, page, item, flags, point);
}

int CAnnotHandlerManager::OnLButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                        const POINT& point) {
  return Route(m_pHost, &IQndEdt_AnnotHandler::OnLButtonUp, page, item, flags, point);
}

int CAnnotHandlerManager::OnLButtonDblClk(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                        const POINT& point) {
  return Route(m_pHost, &IQndEdt_AnnotHandler::OnLButtonDblClk, page, item, flags, point);
}

int CAnnotHandlerManager::OnMouseMove(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                        const POINT& point) {
  return Route(m_pHost, &IQndEdt_AnnotHandler::OnMouseMove, page, item, flags, point);
}

int CAnnotHandlerManager::OnRButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                        const POINT& point) {
  return Route(m_pHost, &IQndEdt_AnnotHandler::OnRButtonDown, page, item, flags, point);
}

int CAnnotHandlerManager::OnRButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                        const POINT& point) {
  return Route(m_pHost, &IQndEdt_AnnotHandler::OnRButtonUp, page, item, flags, point);
}

int CAnnotHandlerManager::OnPointQuery(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                        const POINT& point) {
  // Point queries go to the handler's ReservedPointerEvent with the same arguments as a mouse
  // event.
  return Route(m_pHost, &IQndEdt_AnnotHandler::ReservedPointerEvent, page, item, flags, point);
}

int CAnnotHandlerManager::OnMouseWheel(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, short delta,
                                       const POINT& point) {
  return Route(m_pHost, &IQndEdt_AnnotHandler::OnMouseWheel, page, item, flags, delta, point);
}

void CAnnotHandlerManager::OnItemNotify(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) {
  if (IQndEdt_AnnotHandler* h = m_pHost->FindAnnotHandlerFor(item)) h->ReservedNotifyA(page, AnnotOf(item));
}

void CAnnotHandlerManager::OnItemNotifyEnd(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) {
  if (IQndEdt_AnnotHandler* h = m_pHost->FindAnnotHandlerFor(item)) h->ReservedNotifyB(page, AnnotOf(item));
}

CAnnotModule::CAnnotModule() = default;

// Settings are freed first; each tool is shut down before deletion, and every pointer is cleared
// after its delete.
CAnnotModule::~CAnnotModule() {
  CAnnotSettings::DeleteInstance();
  delete m_pPageHandler;
  m_pPageHandler = nullptr;
  if (m_pEraserTool != nullptr) m_pEraserTool->Shutdown();
  delete m_pEraserTool;
  m_pEraserTool = nullptr;
  for (CTextMarkupTool*& tool : m_pMarkupTools) {
    if (tool != nullptr) tool->Shutdown();
    delete tool;
    tool = nullptr;
  }
  for (CMarkupAnnotHandler*& handler : m_pMarkupHandlers) {
    delete handler;
    handler = nullptr;
  }
  if (m_pLinkTool != nullptr) m_pLinkTool->Shutdown();
  delete m_pLinkTool;
  m_pLinkTool = nullptr;
  delete m_pLinkHandler;
  m_pLinkHandler = nullptr;
  // Each shape tool is deleted by the function stored with it, which casts back to the concrete
  // class it was made as.
  for (auto& tool : m_shapeTools) {
    tool.first->Shutdown();
    tool.second(tool.first);
  }
  m_shapeTools.clear();
  for (CShapeAnnotHandler* handler : m_shapeHandlers) delete handler;
  m_shapeHandlers.clear();
}

// Creates a tool of the given class, registers it with the host and keeps it with a matching
// deleter for the destructor.
template <class Tool>
void CAnnotModule::AddShapeTool() {
  Tool* tool = new Tool;
  tool->SetHost(m_pHost);
  m_pHost->AddTool(tool);
  // The capture-less lambda converts to a plain function pointer, so the vector holds no per-tool
  // state besides the pair.
  m_shapeTools.emplace_back(tool, [](IQndEdt_Tool* t) { delete static_cast<Tool*>(t); });
}

// The handler is both the annotation handler and the object edit handler for its type; the module
// keeps it for deletion.
void CAnnotModule::AddShapeHandler(CShapeAnnotHandler* handler) {
  m_pHost->AddAnnotHandler(handler);
  m_pHost->AddObjectEditHandler(handler);
  m_shapeHandlers.push_back(handler);
}

const char* CAnnotModule::GetName() { return "module_annotation"; }
void CAnnotModule::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
// Module lifetime ends here: the object deletes itself, running the destructor that frees
// everything Init created.
void CAnnotModule::Release() { delete this; }

// Always answers 1; the order here is the order in which the host receives its tools and handlers.
int CAnnotModule::Init() {
  // One clipboard format for the whole run, registered before anything is copied, so that
  // annotations copied in another instance paste here as well.
  CAnnotEditHandler::RegisterClipboardFormat();
  AddShapeTool<CInkTool>();
  AddShapeHandler(new CInkAnnotHandler(m_pHost));
  m_pPageHandler = new CAnnotHandlerManager(m_pHost);
  m_pHost->AddPageHandler(m_pPageHandler);
  m_pEraserTool = new CEraserTool;
  m_pEraserTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pEraserTool);
  AddShapeTool<CNoteTool>();
  AddShapeHandler(new CStickyNoteAnnotHandler(m_pHost));
  m_pLinkTool = new CRectLinkTool;
  m_pLinkTool->SetHost(m_pHost);
  m_pHost->AddTool(m_pLinkTool);
  m_pLinkHandler = new CLinkAnnotHandler(m_pHost);
  m_pHost->AddAnnotHandler(m_pLinkHandler);
  m_pHost->AddObjectEditHandler(m_pLinkHandler);
  AddShapeTool<CLineTool>();
  AddShapeHandler(new CLineAnnotHandler(m_pHost));
  AddShapeTool<CRectangleTool>();
  AddShapeHandler(new CRectAnnotHandler(m_pHost));
  AddShapeTool<CEllipseTool>();
  AddShapeHandler(new CEllipseAnnotHandler(m_pHost));
  AddShapeTool<CPolygonTool>();
  AddShapeHandler(new CPolygonAnnotHandler(m_pHost));
  AddShapeTool<CPolylineTool>();
  AddShapeHandler(new CPolylineAnnotHandler(m_pHost));
  // Slots 0 to 4 are filled in this order and are matched by the loop below with handler types 10
  // to 14.
  m_pMarkupTools[0] = new CHighlightTool;
  m_pMarkupTools[1] = new CUnderlineTool;
  m_pMarkupTools[2] = new CSquigglyTool;
  m_pMarkupTools[3] = new CStrikeOutTool;
  m_pMarkupTools[4] = new CCaretTool;
  for (int i = 0; i < kMarkupCount; ++i) {
    m_pMarkupTools[i]->SetHost(m_pHost);
    m_pHost->AddTool(m_pMarkupTools[i]);
    // Handler i serves type 10 + i, so slot 0 gives type 10 and slot 4 gives type 14.
    m_pMarkupHandlers[i] = new CMarkupAnnotHandler(m_pHost, 10 + i);
    m_pHost->AddAnnotHandler(m_pMarkupHandlers[i]);
    m_pHost->AddObjectEditHandler(m_pMarkupHandlers[i]);
  }
  return 1;
}

// The instance argument is not used; the host is set before the caller runs Init.
IQndEdt_Module* CreateAnnotModule(void*, IQndEdt_AppServices* host) {
  CAnnotModule* module = new CAnnotModule;
  module->SetHost(host);
  return module;
}

#include "annotations/AnnotModule.h"

#include "annotations/IQndEdt_AnnotHandler.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "app/IQndEdt_AppServices.h"

namespace {
IQndCore_Annot* AnnotOf(IQndEdt_SelectionItem* item) { return static_cast<IQndCore_Annot*>(item->GetObject()); }
}  // namespace

CAnnotHandlerManager::CAnnotHandlerManager(IQndEdt_AppServices* host) : m_pHost(host) {}
CAnnotHandlerManager::~CAnnotHandlerManager() = default;

CStringA& CAnnotHandlerManager::GetName(CStringA& name) {
  name = "Annot";
  return name;
}

IQndEdt_SelectionItem* CAnnotHandlerManager::FindObjectAt(IQndEdt_ViewPage*, const POINT&) {
  // Annotations under the mouse are found through the page's annotation list, which the view's
  // pages do not offer yet.
  return nullptr;
}

namespace {
// Calls op of the annotation handler that serves the item, with the item's annotation; 0 without
// one.
template <typename Op, typename... Args>
int Route(IQndEdt_AppServices* host, Op op, IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, Args... args) {
  IQndEdt_AnnotHandler* h = host->FindAnnotHandlerFor(item);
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

CAnnotModule::~CAnnotModule() {
  delete m_pPageHandler;
  m_pPageHandler = nullptr;
}

const char* CAnnotModule::GetName() { return "module_annotation"; }
void CAnnotModule::SetHost(IQndEdt_AppServices* host) { m_pHost = host; }
void CAnnotModule::Release() { delete this; }

int CAnnotModule::Init() {
  m_pPageHandler = new CAnnotHandlerManager(m_pHost);
  m_pHost->AddPageHandler(m_pPageHandler);
  return 1;
}

IQndEdt_Module* CreateAnnotModule(void*, IQndEdt_AppServices* host) {
  CAnnotModule* module = new CAnnotModule;
  module->SetHost(host);
  return module;
}

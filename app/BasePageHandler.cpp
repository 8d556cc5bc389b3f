/*
 * Dispatches page events without handling any itself. Hit testing asks the "Annot" handler and
 * then the "TextLink" handler, both taken from the application services. Each mouse and
 * notification event goes to the handler whose name equals the item's kind name. HandlerFor does
 * that lookup and Route calls the matching member on it through a pointer to member, giving 0 when
 * no handler is found. Nothing is stored between calls, so every event looks its handler up again.
 */
#include "app/BasePageHandler.h"

#include "annotations/IQndEdt_SelectionItem.h"
#include "app/IQndEdt_AppServices.h"
#include "app/QuandorApp.h"

CBasePageHandler::CBasePageHandler() = default;

CBasePageHandler::~CBasePageHandler() = default;

CStringA& CBasePageHandler::GetName(CStringA& name) {
  name = "Base";
  return name;
}

IQndEdt_SelectionItem* CBasePageHandler::FindObjectAt(IQndEdt_ViewPage* page, const POINT& point) {
  // Annotations win over text links at the same point.
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return nullptr;
  // A missing "Annot" handler, or no hit there, falls through to the "TextLink" handler; with
  // neither, the point has no object.
  if (IQndEdt_PageHandler* annot = hub->FindPageHandler("Annot")) {
    if (IQndEdt_SelectionItem* item = annot->FindObjectAt(page, point)) return item;
  }
  IQndEdt_PageHandler* link = hub->FindPageHandler("TextLink");
  return link ? link->FindObjectAt(page, point) : nullptr;
}

IQndEdt_PageHandler* CBasePageHandler::HandlerFor(IQndEdt_SelectionItem* item) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (item == nullptr || hub == nullptr) return nullptr;
  CString kind;
  item->GetKindName(kind);
  // The kind text is converted to a narrow string to match the handler names passed to
  // FindPageHandler.
  IQndEdt_PageHandler* h = hub->FindPageHandler(CStringA(kind));
  return h == this ? nullptr : h;  // an item never names "Base"; one that does must not loop here
}

namespace {
// Calls the page handler operation op on the handler named by the item's kind; 0 without one.
template <typename Op, typename... Args>
int Route(IQndEdt_PageHandler* h, Op op, IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, Args... args) {
  // Args are taken by value, so the POINT is copied here and passed on as the const reference the
  // member expects. A null handler skips the call and gives 0.
  return h ? (h->*op)(page, item, args...) : 0;
}
}  // namespace

int CBasePageHandler::OnLButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                    const POINT& point) {
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnLButtonDown, page, item, flags, point);
}

int CBasePageHandler::OnLButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                  const POINT& point) {
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnLButtonUp, page, item, flags, point);
}

int CBasePageHandler::OnLButtonDblClk(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                      const POINT& point) {
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnLButtonDblClk, page, item, flags, point);
}

int CBasePageHandler::OnMouseMove(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                  const POINT& point) {
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnMouseMove, page, item, flags, point);
}

int CBasePageHandler::OnRButtonDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                    const POINT& point) {
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnRButtonDown, page, item, flags, point);
}

int CBasePageHandler::OnRButtonUp(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                  const POINT& point) {
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnRButtonUp, page, item, flags, point);
}

int CBasePageHandler::OnPointQuery(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags,
                                   const POINT& point) {
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnPointQuery, page, item, flags, point);
}

int CBasePageHandler::OnMouseWheel(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT flags, short delta,
                                   const POINT& point) {
  // Wheel is the only routed event with an extra argument, and the delta goes between flags and
  // point in the member's order.
  return Route(HandlerFor(item), &IQndEdt_PageHandler::OnMouseWheel, page, item, flags, delta, point);
}

void CBasePageHandler::OnItemNotify(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) {
  // Notifications return nothing, so they are forwarded directly rather than through Route, and
  // are dropped when no handler matches.
  if (IQndEdt_PageHandler* h = HandlerFor(item)) h->OnItemNotify(page, item);
}

void CBasePageHandler::OnItemNotifyEnd(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item) {
  if (IQndEdt_PageHandler* h = HandlerFor(item)) h->OnItemNotifyEnd(page, item);
}

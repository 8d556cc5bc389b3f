/*
 * Handles pointer and key events for markup annotations of one type, and draws them with a
 * selection frame. Mouse handlers return 1 when they take an event and 0 to let it pass. They
 * share the press state (m_bPressed, m_ptPress, m_ptLast, m_rcDevice). A click selects through
 * SelectAlone, which tags the selection item with the handler name "Annot_Comment". OnKeyDown only
 * passes keys to the embedded edit handler for items that carry that tag.
 */
#include "annotations/MarkupAnnotHandler.h"

#include <cstring>

#include "annotations/AnnotSelItem.h"
#include "annotations/IQndEdt_Tool.h"
#include "annotations/ShapeAnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

void SetProgramCursor(UINT id) {
  HCURSOR cursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
  if (cursor == nullptr) return;
  ::SetCursor(cursor);
  ::DestroyCursor(cursor);
}

namespace {

// Reads the annotation's page rectangle and converts it to device pixels; CFloatRect takes left,
// bottom, right, top in that order.
RECT DeviceRectOf(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  QndCore_FloatRect r = {0, 0, 0, 0};
  annot->GetRect(&r);
  RECT device;
  page->PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &device);
  return device;
}

void InvalidateAround(IQndEdt_ViewPage* page, const RECT& rect) {
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host == nullptr) return;
  RECT r = rect;
  ::InflateRect(&r, 10, 10);
  host->InvalidateRect(r.left, r.top, r.right, r.bottom);
}

}  // namespace

CMarkupAnnotHandler::CMarkupAnnotHandler(IQndEdt_AppServices* host, int type)
    : m_pHost(host), m_nType(type), m_edit(host) {}

CMarkupAnnotHandler::~CMarkupAnnotHandler() = default;

int CMarkupAnnotHandler::AcceptsAnnot(IQndCore_Annot* annot) { return annot && annot->GetType() == m_nType ? 1 : 0; }

// Markup has no resize grips, so the grip is always 0 and no grip is ever hit.
int CMarkupAnnotHandler::HitTestGrip(IQndEdt_ViewPage*, IQndCore_Annot*, const POINT&, int* grip) {
  if (grip) *grip = 0;
  return 0;
}

int CMarkupAnnotHandler::HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) {
  if (page == nullptr || annot == nullptr) return 0;
  CFloatPoint at;
  page->DeviceToPagePoint(point, &at);
  return annot->HitTest(at.x, at.y) ? 1 : 0;
}

void CMarkupAnnotHandler::SetColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) {
  IQndEdt_AnnotHandler::SetColor(page, annot, color);
  // Besides changing the annotation, records the colour with the host under the annotation's type.
  if (m_pHost != nullptr && annot != nullptr) m_pHost->SetAnnotTypeValue(annot->GetType(), static_cast<int>(color));
}

void CMarkupAnnotHandler::SetFillColor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, COLORREF color) {
  IQndEdt_AnnotHandler::SetFillColor(page, annot, color);
  if (m_pHost != nullptr && annot != nullptr) m_pHost->SetAnnotTypeValue(annot->GetType(), static_cast<int>(color));
}

void CMarkupAnnotHandler::DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  if (annot == nullptr || page == nullptr || dc == nullptr || page->GetAnnotList() == nullptr) return;
  IQndCore_Page* core = page->GetCorePage();
  // Identity matrix, overwritten with the page's own matrix before rendering.
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix == nullptr) return;
  page->GetPageMatrix(matrix);
  if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
    device->Attach(dc->GetSafeHdc(), 0, 0, 2);
    QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
    annot->Render(core, device, matrix, 0, &options);
    device->Release();
  }
  if (page->IsAnnotSelected(annot)) {
    RECT r = DeviceRectOf(page, annot);
    uint32_t color = 0x0000FF;
    annot->GetColor(&color);
    // XOR with 0xAAAAAA makes the frame differ from the annotation's colour in every channel; red
    // 0x0000FF gives 0xAAAA55. The mask drops the top byte that GetColor may set.
    LOGBRUSH brush = {BS_SOLID, (color & 0xFFFFFF) ^ 0xAAAAAA, 0};
    HPEN pen = ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &brush, 0, nullptr);
    HDC hdc = dc->GetSafeHdc();
    HGDIOBJ old = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, r.left, r.top, nullptr);
    ::LineTo(hdc, r.left, r.bottom);
    ::LineTo(hdc, r.right, r.bottom);
    ::LineTo(hdc, r.right, r.top);
    ::LineTo(hdc, r.left, r.top);
    ::SelectObject(hdc, old);
    ::DeleteObject(pen);
  }
  matrix->Release();
}

bool CMarkupAnnotHandler::EraserIsCurrent() const {
  // Compares by tool name, so no other tool turns pointer handling off.
  IQndEdt_Tool* tool = m_pHost ? m_pHost->GetCurrentTool() : nullptr;
  return tool != nullptr && std::strcmp(tool->GetName(), "Eraser") == 0;
}

void CMarkupAnnotHandler::SelectAlone(IQndEdt_Document* document, IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  CAnnotSelItem item(annot, page);
  item.SetHandlerName(L"Annot_Comment");
  document->AddToSelection(&item);
}

int CMarkupAnnotHandler::OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  if (EraserIsCurrent() || page == nullptr || annot == nullptr) return 0;
  IQndEdt_Document* document = page->GetDocument();
  if (document == nullptr) return 0;
  // Read before the selection changes, because the branches below depend on the state at the
  // moment of the click.
  bool selected = page->IsAnnotSelected(annot) != 0;
  m_bPressed = 1;
  m_ptPress = m_ptLast = point;
  SetProgramCursor(IDC_ANNOT_ARROW);
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host) host->UpdateAnnotPanel(page, annot, 1);
  int count = document->GetSelectionCount();
  bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  bool ctrlRemoved = false;
  // Unselected: without Ctrl the other items are cleared first; with Ctrl it is added to them.
  // Selected with Ctrl: removed (toggle). Selected without Ctrl: the selection stays as it is.
  if (!selected) {
    if (!ctrl && count != 0) document->ClearSelection();
    SelectAlone(document, page, annot);
  } else if (ctrl) {
    CAnnotSelItem item(annot, page);
    document->RemoveFromSelection(&item);
    ctrlRemoved = true;
  }
  m_rcDevice = DeviceRectOf(page, annot);
  // A Ctrl removal only affects this annotation's area; any other case may have cleared items
  // anywhere, so the whole view repaints.
  if (ctrlRemoved) {
    InvalidateAround(page, m_rcDevice);
  } else if (host) {
    host->Invalidate();
  }
  return 1;
}

int CMarkupAnnotHandler::OnLButtonUp(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT&) {
  if (EraserIsCurrent()) return 0;
  m_bPressed = 0;
  m_ptPress = POINT{0, 0};
  return 1;
}

int CMarkupAnnotHandler::OnMouseMove(IQndEdt_ViewPage*, IQndCore_Annot*, UINT, const POINT& point) {
  if (EraserIsCurrent()) return 0;
  SetProgramCursor(IDC_ANNOT_ARROW);
  m_ptLast = point;
  return 1;
}

int CMarkupAnnotHandler::OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT&) {
  if (page != nullptr && annot != nullptr) page->CreatePopup(annot, 1);
  return 1;
}

int CMarkupAnnotHandler::OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT&) {
  if (page == nullptr || annot == nullptr || page->GetDocument() == nullptr) return 0;
  IQndEdt_Document* document = page->GetDocument();
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->UpdateAnnotPanel(page, annot, 1);
  // A right click on an unselected annotation makes it the only selection, so the context menu
  // acts on it alone.
  if (!page->IsAnnotSelected(annot)) document->ClearSelection();
  SelectAlone(document, page, annot);
  InvalidateAround(page, DeviceRectOf(page, annot));
  return 1;
}

int CMarkupAnnotHandler::OnRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  // The context menu opens on release, after OnRButtonDown has selected the annotation.
  TrackAnnotContextMenu(this, page, annot, point);
  return 1;
}

int CMarkupAnnotHandler::OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) {
  if (document == nullptr || item == nullptr) return 0;
  CString name;
  // Only items tagged by SelectAlone belong to this handler; other items are left to their own
  // handlers.
  if (item->GetHandlerName(name) != L"Annot_Comment") return 0;
  int index = -1;
  // Arrow-key edits need a current view page; without one the key is not taken.
  if (document->GetCurrentViewPage(&index) == nullptr) return 0;
  return m_edit.OnKeyDown(document, item, key, flags);
}

/*
 * Drags the pages with the left button. A press records the point and shows the grab cursor. Each
 * move during the drag asks the page's view host to scroll by the step since the last point, and
 * the release ends the drag. The drag flag is the state these handlers share, and IsCapturingInput
 * reports it.
 */
#include "document/HandTool.h"

#include "app/IQndEdt_AppServices.h"
#include "classlib/AfxGlobals.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "resources/resource.h"

CHandTool::CHandTool() = default;
CHandTool::~CHandTool() = default;

// If the cursor fails to load from the resource module, the current cursor stays.
void CHandTool::SetToolCursor(UINT id) {
  HCURSOR cursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
  if (cursor != nullptr) ::SetCursor(cursor);
}

void CHandTool::SetHost(IQndEdt_AppServices* host) { m_pServices = host; }
void CHandTool::Shutdown() {}
const char* CHandTool::GetName() { return "Hand"; }
void CHandTool::SetMode(int) {}

int CHandTool::Activate(int) {
  SetToolCursor(IDC_HAND_IDLE);
  return 1;
}

void CHandTool::Deactivate(IQndEdt_Tool*) {}

// Without a page no drag starts and 0 is answered, so later moves keep the idle cursor.
int CHandTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr) return 0;
  m_ptLast = *point;
  m_bDragging = 1;
  SetToolCursor(IDC_HAND_GRAB);
  return 1;
}

int CHandTool::OnLButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) {
  ::ReleaseCapture();
  // Capture is released on every release; the idle cursor comes back only when a drag ended.
  if (m_bDragging) {
    SetToolCursor(IDC_HAND_IDLE);
    m_bDragging = 0;
  }
  return 1;
}

int CHandTool::OnLButtonDblClk(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }

int CHandTool::OnMouseMove(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr) return 0;
  if (m_bDragging) {
    SetToolCursor(IDC_HAND_GRAB);
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->DragScroll(point->x, point->y, m_ptLast.x, m_ptLast.y);
    // Each move is measured from the previous one: going from x 100 to 90 scrolls by 100 - 90 =
    // 10, and the next move starts from 90.
    m_ptLast = *point;
  } else {
    SetToolCursor(IDC_HAND_IDLE);
  }
  return 1;
}

int CHandTool::OnRButtonDown(IQndEdt_ViewPage* page, UINT, const POINT*) { return page ? 1 : 0; }

int CHandTool::OnRButtonUp(IQndEdt_ViewPage*, UINT, const POINT*) { return 0; }

int CHandTool::OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) {
  SetToolCursor(IDC_HAND_IDLE);
  return 0;  // the view scrolls or zooms
}

int CHandTool::OnDraw(IQndEdt_ViewPage*, CDC*) { return 0; }

int CHandTool::IsCapturingInput() { return m_bDragging; }

IQndEdt_PageHandler* CHandTool::GetPageHandler() {
  // Null until SetHost supplies the services.
  return m_pServices ? m_pServices->FindPageHandler("Base") : nullptr;
}

/*
 * Finds command handlers in message maps and calls them, and swaps the wait cursor in and out.
 * OnCmdMsg maps its code to WM_COMMAND or WM_NOTIFY. FindMessageEntry then walks the object's map
 * and each base map in turn. The handler found is either reported through pHandlerInfo or called.
 */
#include "classlib/CCmdTarget.h"

#include "classlib/CCmdUI.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root map's only entry is the terminator: its null pfn stops the entry scan, and its null
  // base-map function stops the chain walk.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID) {
  for (; pMap != nullptr; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->pfn != nullptr; ++e) {
      // Entries match id ranges: an entry for ids 100 to 110 matches nID 105.
      if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = WM_COMMAND;
  UINT code = static_cast<UINT>(nCode);
  // A notification packed as MAKELONG(code, WM_NOTIFY) is looked up as WM_NOTIFY with its low
  // word. The update code is kept whole.
  if (code != CN_UPDATE_COMMAND_UI && HIWORD(code) == WM_NOTIFY) {
    nMsg = WM_NOTIFY;
    code = LOWORD(code);
  } else if (code != CN_UPDATE_COMMAND_UI) {
    code = LOWORD(code);
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), nMsg, code, nID);
  if (e == nullptr) return FALSE;
  if (pHandlerInfo != nullptr) {
    pHandlerInfo->pTarget = this;
    return TRUE;
  }
  if (code == CN_UPDATE_COMMAND_UI) {
    CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
    // Cleared before the handler runs, so this target returns FALSE and the route goes on only if
    // the handler calls ContinueRouting.
    pCmdUI->m_bContinueRouting = FALSE;
    e->pfn(this, nID, reinterpret_cast<LPARAM>(pExtra));
    return !pCmdUI->m_bContinueRouting;
  }
  return e->pfn(this, nID, reinterpret_cast<LPARAM>(pExtra)) != 0;
}

void CCmdTarget::BeginWaitCursor() { m_hOldCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }

void CCmdTarget::EndWaitCursor() {
  ::SetCursor(m_hOldCursor ? m_hOldCursor : ::LoadCursorW(nullptr, IDC_ARROW));
  m_hOldCursor = nullptr;
}

CWaitCursor::CWaitCursor() : m_hOld(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
CWaitCursor::~CWaitCursor() { ::SetCursor(m_hOld ? m_hOld : ::LoadCursorW(nullptr, IDC_ARROW)); }
void CWaitCursor::Restore() { ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }

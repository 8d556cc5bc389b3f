/*
 * Implements the extended application object and its three helper managers. The application
 * creates each manager on request through its Init method, which refuses to create a second one,
 * and deletes all three when it is destroyed; frames then reach them through the getters. The
 * context-menu manager keeps two parallel arrays, names and resource ids, that grow together. The
 * tooltip manager keeps sixteen per-type slots addressed by bit position. LoadState runs the
 * PreLoadState hook once per application object.
 */
#include "classlib/CWinAppEx.h"

#include "classlib/AfxGlobals.h"
#include "classlib/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)
IMPLEMENT_DYNCREATE(CMFCToolTipCtrl, CWnd)

CContextMenuManager::CContextMenuManager() = default;
CContextMenuManager::~CContextMenuManager() = default;

// A null name and a name already registered are both rejected, so each name maps to one id;
// because both arrays are appended together, index i of m_names and m_ids describe the same menu.
BOOL CContextMenuManager::AddMenu(LPCWSTR lpszName, UINT uiMenuResId) {
  if (lpszName == nullptr) return FALSE;
  for (int i = 0; i < m_names.GetSize(); ++i) {
    if (m_names[i] == lpszName) return FALSE;
  }
  m_names.Add(lpszName);
  m_ids.Add(uiMenuResId);
  return TRUE;
}

UINT CContextMenuManager::GetMenuByName(LPCWSTR lpszName) const {
  for (int i = 0; i < m_names.GetSize(); ++i) {
    if (lpszName != nullptr && m_names[i] == lpszName) return m_ids[i];
  }
  return 0;
}

BOOL CContextMenuManager::ShowPopupMenu(UINT uiMenuResId, int x, int y, CWnd* pWndOwner) {
  // The menu is loaded fresh on each call and destroyed before returning, whatever TrackPopupMenu
  // answered. Only its first sub-menu is shown, and a null owner gives FALSE without showing
  // anything.
  HMENU hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(uiMenuResId));
  if (hMenu == nullptr) return FALSE;
  HMENU hPopup = ::GetSubMenu(hMenu, 0);
  BOOL r = hPopup && pWndOwner &&
           ::TrackPopupMenu(hPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, pWndOwner->m_hWnd, nullptr);
  ::DestroyMenu(hMenu);
  return r;
}

CKeyboardManager::CKeyboardManager() = default;
CKeyboardManager::~CKeyboardManager() = default;

CMFCToolTipCtrl::CMFCToolTipCtrl() = default;
CMFCToolTipCtrl::~CMFCToolTipCtrl() = default;

CTooltipManager::CTooltipManager() = default;
CTooltipManager::~CTooltipManager() = default;

void CTooltipManager::SetTooltipParams(UINT nTypes, CRuntimeClass* pRTC, CMFCToolTipInfo* pParams) {
  // Bit i of nTypes selects slot i. For example, nTypes 0x5 sets slots 0 and 2, and
  // AFX_TOOLTIP_TYPE_ALL sets all sixteen. A null pParams stores default parameters instead of
  // keeping the old ones.
  for (int i = 0; i < kTypes; ++i) {
    if (!(nTypes & (1u << i))) continue;
    m_classes[i] = pRTC;
    m_params[i] = pParams ? *pParams : CMFCToolTipInfo();
    m_set[i] = true;
  }
}

CRuntimeClass* CTooltipManager::GetTooltipClass(UINT nType) const {
  // The lowest bit of nType whose slot was configured wins, and bits of unset slots are skipped.
  // For example, nType 0x6 with only slot 2 set yields slot 2. A slot set with a null class also
  // gives null.
  for (int i = 0; i < kTypes; ++i) {
    if ((nType & (1u << i)) && m_set[i]) return m_classes[i];
  }
  return nullptr;
}

const CMFCToolTipInfo* CTooltipManager::GetTooltipParams(UINT nType) const {
  for (int i = 0; i < kTypes; ++i) {
    if ((nType & (1u << i)) && m_set[i]) return &m_params[i];
  }
  return nullptr;
}

CWinAppEx::CWinAppEx(BOOL bResourceSmartUpdate) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}

CWinAppEx::~CWinAppEx() {
  delete m_pContextMenuManager;
  delete m_pKeyboardManager;
  delete m_pTooltipManager;
}

BOOL CWinAppEx::InitContextMenuManager() {
  if (m_pContextMenuManager != nullptr) return FALSE;
  m_pContextMenuManager = new CContextMenuManager;
  return TRUE;
}

BOOL CWinAppEx::InitKeyboardManager() {
  if (m_pKeyboardManager != nullptr) return FALSE;
  m_pKeyboardManager = new CKeyboardManager;
  return TRUE;
}

BOOL CWinAppEx::InitTooltipManager() {
  if (m_pTooltipManager != nullptr) return FALSE;
  m_pTooltipManager = new CTooltipManager;
  return TRUE;
}

// m_bStateLoaded makes every later call return TRUE without running PreLoadState again. The frame
// argument is not used.
BOOL CWinAppEx::LoadState(CFrameWnd*) {
  if (m_bStateLoaded) return TRUE;
  m_bStateLoaded = TRUE;
  PreLoadState();
  return TRUE;
}

void CWinAppEx::PreLoadState() {}

int CWinAppEx::ExitInstance() { return CWinApp::ExitInstance(); }

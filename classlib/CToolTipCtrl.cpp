/*
 * Creates the tooltip as a topmost popup owned by the parent window, and adds or removes tools,
 * each keyed by a window handle and an id.
 */
#include "classlib/CToolTipCtrl.h"

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

CToolTipCtrl::CToolTipCtrl() = default;
CToolTipCtrl::~CToolTipCtrl() = default;

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TTTOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  // TTF_SUBCLASS makes the tooltip subclass the tool window and read its mouse messages itself, so
  // tools added here need no RelayEvent.
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = pWnd->m_hWnd;
  ti.uId = nIDTool;
  ti.hinst = nullptr;
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  if (lpRectTool != nullptr) {
    ti.rect = *lpRectTool;
  } else {
    ::GetClientRect(pWnd->m_hWnd, &ti.rect);
  }
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TTTOOLINFOW ti = {};
  ti.cbSize = sizeof(ti);
  // The tool is found by the same hwnd and uId pair that AddTool stored.
  ti.hwnd = pWnd->m_hWnd;
  ti.uId = nIDTool;
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

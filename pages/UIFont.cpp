/*
 * Sends the application's interface font with WM_SETFONT to a window and to its direct children.
 */
#include "pages/UIFont.h"

#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"

void ApplyUIFontToWindowTree(CWnd* pWnd) {
  CQuandorApp* app = dynamic_cast<CQuandorApp*>(AfxGetApp());
  // Does nothing for a window that is not created, or when the application object is not of the
  // expected class.
  if (app == nullptr || pWnd == nullptr || pWnd->m_hWnd == nullptr) return;
  HGDIOBJ font = app->GetUIFont()->GetSafeHandle();
  if (font == nullptr) return;
  ::SendMessageW(pWnd->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  for (HWND child = ::GetWindow(pWnd->m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

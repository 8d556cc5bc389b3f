#include "pages/UIFont.h"

#include "app/QuandorApp.h"

void ApplyUIFontToWindowTree(CWnd* window) {
  CQuandorApp* app = QndGetApp();
  HFONT font = app ? static_cast<HFONT>(app->GetUIFont()->m_hObject) : nullptr;
  if (font == nullptr || window == nullptr || window->m_hWnd == nullptr) return;
  ::SendMessageW(window->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  for (HWND child = ::GetWindow(window->m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

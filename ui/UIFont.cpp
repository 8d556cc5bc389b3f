/*
 * Supplies the interface font. It sends the application's font to a window and its direct children
 * with WM_SETFONT, and builds non-client metrics whose caption font carries the face chosen for
 * the system's ANSI code page.
 */
#include "ui/UIFont.h"

#include <cstring>

#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"

void ApplyUIFontToWindowTree(CWnd* pWnd) {
  CQuandorApp* app = dynamic_cast<CQuandorApp*>(AfxGetApp());
  if (app == nullptr || pWnd == nullptr || pWnd->m_hWnd == nullptr) return;
  HGDIOBJ font = app->GetUIFont()->GetSafeHandle();
  if (font == nullptr) return;
  ::SendMessageW(pWnd->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // Only direct children are reached; their own children keep their font.
  for (HWND child = ::GetWindow(pWnd->m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

const wchar_t* InterfaceFaceForCodePage(unsigned int codePage) {
  switch (codePage) {
    case 874: return L"Leelawadee UI";
    case 932: return L"Meiryo";
    case 936: return L"Microsoft Yahei UI";
    case 949: return L"Malgun Gothic";
    case 950: return L"Microsoft JhenHei UI";
    default: return L"Segoe UI";
  }
}

void FillUIFontLogFont(void* buffer) {
  // The caller must supply at least 504 bytes.
  std::memset(buffer, 0, 504);
  auto* metrics = static_cast<NONCLIENTMETRICSW*>(buffer);
  // The size of the structure before the padded-border field, which every system answers to.
  metrics->cbSize = 500;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, metrics, 0);
  ::lstrcpynW(metrics->lfCaptionFont.lfFaceName, InterfaceFaceForCodePage(::GetACP()), LF_FACESIZE);
}

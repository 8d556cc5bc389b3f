/*
 * Holds the message-handler bodies that the header's message-map macros bind; none of them changes
 * the device context.
 */
#include "ui/SharedHandlers.h"

HBRUSH OnCtlColorWhite(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

HBRUSH OnCtlColorPanel(CBrush& panelBrush, CDC*, CWnd*, UINT) {
  if (panelBrush.m_hObject == nullptr) panelBrush.CreateSolidBrush(RGB(0xF7, 0xF7, 0xF7));
  return panelBrush;
}

void OnKeyDownNoEsc(CWnd* pWnd, UINT nChar, UINT, UINT) {
  if (nChar == VK_ESCAPE) return;
  pWnd->Default();
}

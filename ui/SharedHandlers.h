// Message handlers that several window classes share, each with the message-map entry that binds
// it:
// - ON_WM_CTLCOLOR_WHITE(): every control on the white stock brush (most dialogs);
// - ON_WM_CTLCOLOR_PANEL(brush): every control on the light grey brush of a pop-up panel, made on
//   the first call and kept in the panel's CBrush member for the panel's life;
// - ON_WM_KEYDOWN_NOESC(): Esc does nothing, every other key gets the default handling, so Esc
//   neither closes nor resets a panel.
// The device context is left as it is.
#pragma once
#include "classlib/CWnd.h"

HBRUSH OnCtlColorWhite(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
HBRUSH OnCtlColorPanel(CBrush& panelBrush, CDC* pDC, CWnd* pWnd, UINT nCtlColor);
void OnKeyDownNoEsc(CWnd* pWnd, UINT nChar, UINT nRepCnt, UINT nFlags);

#define ON_WM_CTLCOLOR_WHITE()                                                                    \
  {WM_CTLCOLOR, 0, 0, 0,                                                                          \
   AFX_THUNK_(AFX_CTLCOLOR* c = reinterpret_cast<AFX_CTLCOLOR*>(lParam); static_cast<void>(t);    \
              return reinterpret_cast<LRESULT>(OnCtlColorWhite(nullptr, CWnd::FromHandle(c->hWnd), c->nCtlType));)},
#define ON_WM_CTLCOLOR_PANEL(brushMember)                                                              \
  {WM_CTLCOLOR, 0, 0, 0,                                                                               \
   AFX_THUNK_(AFX_CTLCOLOR* c = reinterpret_cast<AFX_CTLCOLOR*>(lParam);                               \
              return reinterpret_cast<LRESULT>(                                                        \
                  OnCtlColorPanel(AFX_THIS_(t)->brushMember, nullptr, CWnd::FromHandle(c->hWnd), c->nCtlType));)},
#define ON_WM_KEYDOWN_NOESC()                                                                      \
  {WM_KEYDOWN, 0, 0, 0,                                                                            \
   AFX_THUNK_(OnKeyDownNoEsc(AFX_THIS_(t), (UINT)wParam, LOWORD(lParam), HIWORD(lParam)); return 0;)},

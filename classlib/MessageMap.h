// Message maps: each class that handles messages or commands declares DECLARE_MESSAGE_MAP() and
// lists its handlers between BEGIN_MESSAGE_MAP(class, base) and END_MESSAGE_MAP(). The map is a
// static table; each entry holds the message (WM_COMMAND and WM_NOTIFY for commands and
// notifications), the notification code, the id range and a thunk that unpacks WPARAM/LPARAM and
// calls the named member. Lookup walks the class's table, then its base class's, so the most
// derived entry wins. Handlers are written as "&Class::Member".
#pragma once
#include "classlib/ClasslibDefs.h"

typedef LRESULT (*AFX_MSG_THUNK)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message; WM_COMMAND for commands, WM_NOTIFY for notifications
  UINT nCode;     // notification code (low word), CN_UPDATE_COMMAND_UI, or 0
  UINT nID;       // first command or control id (0 for window messages)
  UINT nLastID;   // last id of the range
  AFX_MSG_THUNK pfn;  // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Passed to WM_NOTIFY entries.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }      \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                      \
    typedef theClass ThisClass;                                                          \
    typedef baseClass TheBaseClass;                                                      \
    static_cast<void>(sizeof(ThisClass));                                                \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                     \
  {0, 0, 0, 0, nullptr}};                                                                     \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                         \
  }

#define AFX_THIS_(t) (static_cast<ThisClass*>(t))
#define AFX_THUNK_(body) [](CCmdTarget* t, WPARAM wParam, LPARAM lParam) -> LRESULT { body }

// Commands (menus, accelerators, buttons) and their user-interface state.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AFX_THUNK_((AFX_THIS_(t)->*(memberFxn))(); return 1;)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AFX_THUNK_((AFX_THIS_(t)->*(memberFxn))((UINT)wParam); return 1;)},
// The handler returns FALSE to let the command continue along the route.
#define ON_COMMAND_EX(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AFX_THUNK_(return (AFX_THIS_(t)->*(memberFxn))((UINT)wParam);)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AFX_THUNK_(return (AFX_THIS_(t)->*(memberFxn))((UINT)wParam);)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                  \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id),                 \
   AFX_THUNK_((AFX_THIS_(t)->*(memberFxn))(reinterpret_cast<CCmdUI*>(lParam)); return 1;)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                    \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast),             \
   AFX_THUNK_((AFX_THIS_(t)->*(memberFxn))(reinterpret_cast<CCmdUI*>(lParam)); return 1;)},

// Control notifications sent as WM_COMMAND (handler without arguments) or WM_NOTIFY.
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AFX_THUNK_((AFX_THIS_(t)->*(memberFxn))(); return 1;)},
// A notification of any control of an id range; the handler gets the control's id.
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)           \
  {WM_COMMAND, (UINT)(WORD)(code), (UINT)(id), (UINT)(idLast), \
   AFX_THUNK_((AFX_THIS_(t)->*(memberFxn))((UINT)wParam); return 1;)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)                                                           \
  {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(id),                                        \
   AFX_THUNK_(AFX_NOTIFY* n = reinterpret_cast<AFX_NOTIFY*>(lParam);                             \
              (AFX_THIS_(t)->*(memberFxn))(n->pNMHDR, n->pResult); return 1;)},

#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                            \
  {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(idLast),                                    \
   AFX_THUNK_(AFX_NOTIFY* n = reinterpret_cast<AFX_NOTIFY*>(lParam);                             \
              (AFX_THIS_(t)->*(memberFxn))((UINT)wParam, n->pNMHDR, n->pResult); return 1;)},

// Any message, handler LRESULT (WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
  {(UINT)(message), 0, 0, 0, AFX_THUNK_(return (AFX_THIS_(t)->*(memberFxn))(wParam, lParam);)},

// Window messages with their unpacked arguments; the handlers have the fixed names below.
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, AFX_THUNK_(return (LRESULT)AFX_THIS_(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnClose(); return 0;)},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnSize((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam)); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnTimer((UINT_PTR)wParam); return 0;)},
#define ON_WM_COPYDATA()                                                                          \
  {WM_COPYDATA, 0, 0, 0,                                                                         \
   AFX_THUNK_(return (LRESULT)AFX_THIS_(t)->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                                       reinterpret_cast<COPYDATASTRUCT*>(lParam));)},
#define ON_WM_DROPFILES() \
  {WM_DROPFILES, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnPaint(); return 0;)},
#define ON_WM_ERASEBKGND()                                                  \
  {WM_ERASEBKGND, 0, 0, 0, AFX_THUNK_(CDC dc; dc.Attach(reinterpret_cast<HDC>(wParam)); \
                                      LRESULT r = AFX_THIS_(t)->OnEraseBkgnd(&dc); dc.Detach(); return r;)},
#define ON_WM_ACTIVATE()                                                                            \
  {WM_ACTIVATE, 0, 0, 0,                                                                           \
   AFX_THUNK_(AFX_THIS_(t)->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                       HIWORD(wParam)); return 0;)},
#define ON_WM_MDIACTIVATE()                                                                           \
  {WM_MDIACTIVATE, 0, 0, 0,                                                                          \
   AFX_THUNK_(AFX_THIS_(t)->OnMDIActivate(reinterpret_cast<HWND>(lParam) == AFX_THIS_(t)->m_hWnd,     \
                                          CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),           \
                                          CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)},
#define ON_WM_CHILDACTIVATE() {WM_CHILDACTIVATE, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnChildActivate(); return 0;)},
#define ON_WM_SETFOCUS() \
  {WM_SETFOCUS, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)},
#define ON_WM_SHOWWINDOW() \
  {WM_SHOWWINDOW, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnShowWindow((BOOL)wParam, (UINT)lParam); return 0;)},
#define ON_WM_GETMINMAXINFO() \
  {WM_GETMINMAXINFO, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;)},
#define ON_WM_INITMENUPOPUP()                                                                        \
  {WM_INITMENUPOPUP, 0, 0, 0,                                                                       \
   AFX_THUNK_(AFX_THIS_(t)->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)),      \
                                            LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_MOUSEMOVE() \
  {WM_MOUSEMOVE, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnMouseMove((UINT)wParam, CPoint(lParam)); return 0;)},
#define ON_WM_LBUTTONDOWN() \
  {WM_LBUTTONDOWN, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnLButtonDown((UINT)wParam, CPoint(lParam)); return 0;)},
#define ON_WM_LBUTTONUP() \
  {WM_LBUTTONUP, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnLButtonUp((UINT)wParam, CPoint(lParam)); return 0;)},
#define ON_WM_LBUTTONDBLCLK() \
  {WM_LBUTTONDBLCLK, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnLButtonDblClk((UINT)wParam, CPoint(lParam)); return 0;)},
// For windows whose buttons act on every click: the second of two quick presses, which the system
// reports as a double click (their window class asks for double clicks), goes to OnLButtonDown.
#define ON_WM_LBUTTONDBLCLK_AS_PRESS() \
  {WM_LBUTTONDBLCLK, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnLButtonDown((UINT)wParam, CPoint(lParam)); return 0;)},
#define ON_WM_RBUTTONDOWN() \
  {WM_RBUTTONDOWN, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnRButtonDown((UINT)wParam, CPoint(lParam)); return 0;)},
#define ON_WM_RBUTTONUP() \
  {WM_RBUTTONUP, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnRButtonUp((UINT)wParam, CPoint(lParam)); return 0;)},
#define ON_WM_KEYDOWN() \
  {WM_KEYDOWN, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnKeyDown((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_CHAR() \
  {WM_CHAR, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnChar((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_KILLFOCUS() \
  {WM_KILLFOCUS, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)},
#define ON_WM_MOUSEHOVER() \
  {WM_MOUSEHOVER, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnMouseHover((UINT)wParam, CPoint(lParam)); return 0;)},
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnMouseLeave(); return 0;)},
// Scroll bars: the bar's window is null for a window's own bars.
#define ON_WM_HSCROLL()                                                                            \
  {WM_HSCROLL, 0, 0, 0,                                                                            \
   AFX_THUNK_(AFX_THIS_(t)->OnHScroll(LOWORD(wParam), HIWORD(wParam),                             \
                                      CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)},
#define ON_WM_VSCROLL()                                                                            \
  {WM_VSCROLL, 0, 0, 0,                                                                            \
   AFX_THUNK_(AFX_THIS_(t)->OnVScroll(LOWORD(wParam), HIWORD(wParam),                             \
                                      CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)},
// The wheel's point is in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                                                    \
  {WM_MOUSEWHEEL, 0, 0, 0,                                                                                    \
   AFX_THUNK_(return (LRESULT)AFX_THIS_(t)->OnMouseWheel(LOWORD(wParam), (short)HIWORD(wParam), CPoint(lParam));)},
#define ON_WM_MOUSEACTIVATE()                                                                          \
  {WM_MOUSEACTIVATE, 0, 0, 0,                                                                         \
   AFX_THUNK_(return (LRESULT)AFX_THIS_(t)->OnMouseActivate(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                                             LOWORD(lParam), HIWORD(lParam));)},
#define ON_WM_KEYUP() \
  {WM_KEYUP, 0, 0, 0, AFX_THUNK_(AFX_THIS_(t)->OnKeyUp((UINT)wParam, LOWORD(lParam), HIWORD(lParam)); return 0;)},
#define ON_WM_SETCURSOR()                                                                              \
  {WM_SETCURSOR, 0, 0, 0,                                                                             \
   AFX_THUNK_(return (LRESULT)AFX_THIS_(t)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                                         LOWORD(lParam), HIWORD(lParam));)},
#define ON_WM_CONTEXTMENU()                                                                            \
  {WM_CONTEXTMENU, 0, 0, 0,                                                                           \
   AFX_THUNK_(AFX_THIS_(t)->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam)); \
              return 0;)},
#define ON_WM_MEASUREITEM()                                                                           \
  {WM_MEASUREITEM, 0, 0, 0,                                                                          \
   AFX_THUNK_(AFX_THIS_(t)->OnMeasureItem((int)wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); \
              return 1;)},

// WM_CTLCOLOR* of every control kind reach one entry; the handler returns the brush.
struct AFX_CTLCOLOR {
  HWND hWnd;      // the control
  HDC hDC;
  UINT nCtlType;  // CTLCOLOR_MSGBOX .. CTLCOLOR_STATIC
};
#define ON_WM_CTLCOLOR()                                                                             \
  {WM_CTLCOLOR, 0, 0, 0,                                                                            \
   AFX_THUNK_(AFX_CTLCOLOR* c = reinterpret_cast<AFX_CTLCOLOR*>(lParam); CDC dc; dc.Attach(c->hDC);  \
              HBRUSH b = AFX_THIS_(t)->OnCtlColor(&dc, CWnd::FromHandle(c->hWnd), c->nCtlType);      \
              dc.Detach(); return reinterpret_cast<LRESULT>(b);)},

// Reflected notifications: entries in the control's own map for what it sends its parent. A handled
// notification does not reach the parent; an _EX handler returns FALSE to let the parent have it
// too. A control-colour handler returning null leaves the colours to the parent.
#define ON_CONTROL_REFLECT(code, memberFxn) \
  {WM_REFLECT_BASE + WM_COMMAND, (UINT)(WORD)(code), 0, 0, AFX_THUNK_((AFX_THIS_(t)->*(memberFxn))(); return 1;)},
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
  {WM_REFLECT_BASE + WM_COMMAND, (UINT)(WORD)(code), 0, 0, AFX_THUNK_(return (AFX_THIS_(t)->*(memberFxn))();)},
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                  \
  {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(WORD)(code), 0, 0,                                   \
   AFX_THUNK_(AFX_NOTIFY* n = reinterpret_cast<AFX_NOTIFY*>(lParam);                        \
              (AFX_THIS_(t)->*(memberFxn))(n->pNMHDR, n->pResult); return 1;)},
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                               \
  {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(WORD)(code), 0, 0,                                   \
   AFX_THUNK_(AFX_NOTIFY* n = reinterpret_cast<AFX_NOTIFY*>(lParam);                        \
              return (AFX_THIS_(t)->*(memberFxn))(n->pNMHDR, n->pResult);)},
#define ON_WM_CTLCOLOR_REFLECT()                                                                 \
  {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                                      \
   AFX_THUNK_(AFX_CTLCOLOR* c = reinterpret_cast<AFX_CTLCOLOR*>(lParam); CDC dc; dc.Attach(c->hDC); \
              HBRUSH b = AFX_THIS_(t)->CtlColor(&dc, c->nCtlType); dc.Detach();                  \
              return reinterpret_cast<LRESULT>(b);)},

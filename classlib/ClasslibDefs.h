// Common definitions of the class library: the Win32 headers, the library's fixed identifiers and
// the small types every other header uses.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstddef>
#include <cstdint>

// Marks a message handler in a class declaration; it has no effect on the code.
#define afx_msg

// Opaque iterator of the list classes (CPtrList and the lists built on it).
struct __POSITION {};
typedef __POSITION* POSITION;

// Fixed string, command and window identifiers of the class library.
#define AFX_IDS_APP_TITLE 0xE000u          // 57344: application title string
#define ID_FILE_NEW 0xE100u                // 57600
#define ID_FILE_OPEN 0xE101u               // 57601
#define ID_FILE_CLOSE 0xE102u
#define ID_FILE_SAVE 0xE103u
#define ID_FILE_SAVE_AS 0xE104u
#define ID_FILE_PRINT 0xE107u
#define ID_FILE_PRINT_DIRECT 0xE108u
#define ID_FILE_MRU_FILE1 0xE110u          // 57616 .. 57631: recent files 1 to 16
#define ID_FILE_MRU_FILE16 0xE11Fu
#define ID_EDIT_COPY 0xE122u               // 57634
#define ID_EDIT_CUT 0xE123u                // 57635
#define ID_EDIT_FIND 0xE124u               // 57636
#define ID_EDIT_PASTE 0xE125u              // 57637
#define ID_EDIT_REPLACE 0xE129u            // 57641
#define ID_EDIT_SELECT_ALL 0xE12Au         // 57642
#define ID_EDIT_UNDO 0xE12Bu               // 57643
#define ID_EDIT_REDO 0xE12Cu               // 57644
#define ID_APP_ABOUT 0xE140u               // 57664
#define ID_APP_EXIT 0xE141u                // 57665
#define AFX_IDW_PANE_FIRST 0xE900u         // 59648: the frame's main pane (view or MDI client)
#define AFX_IDW_REBAR 0xE804u              // 59396
#define AFX_IDW_CONTROLBAR_FIRST 0xE800u
#define AFX_IDW_CONTROLBAR_LAST 0xE8FFu

// Frame styles kept in the window style's free bits.
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00040000L
#define FWS_SNAPTOBARS 0x00020000L

// Control-bar alignment and docking styles.
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_TOP (CBRS_ALIGN_TOP | 0x0400L)

// Default styles of a frame's view and of child frames.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// Command notification codes used inside the command route.
#define CN_COMMAND 0u
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Private messages of the class library.
#define WM_IDLEUPDATECMDUI 0x0363u  // wParam: disable commands without a handler
#define WM_INITIALUPDATE 0x0364u  // a view's first update (CView::OnInitialUpdate)
#define WM_KICKIDLE 0x036Au
// Notifications reflected to the control that sent them are looked up as WM_REFLECT_BASE + message.
#define WM_REFLECT_BASE 0xBC00u
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019u  // the WM_CTLCOLOR* messages, one entry for all control kinds
#endif

// Restart-manager support flags (CWinApp::m_dwRestartManagerSupportFlags).
#define AFX_RESTART_MANAGER_SUPPORT_RESTART 0x01
#define AFX_RESTART_MANAGER_SUPPORT_RESTART_ASPECTS 0x3F

class CObject;
class CCmdTarget;
class CCmdUI;
class CWnd;
class CFrameWnd;
class CView;
class CDocument;
class CDocTemplate;
class CWinThread;
class CWinApp;
class CDC;
class CMenu;
struct CCreateContext;
class CDataExchange;

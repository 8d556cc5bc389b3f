// Process-wide services of the class library: the current application and thread, the program's
// module and resource handles, the main window, message boxes, OLE and rich-edit start-up, and the
// registration of window classes.
#pragma once
#include "classlib/CString.h"

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();  // the thread object of the calling thread (the application on the main thread)
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstance);
CWnd* AfxGetMainWnd();

// A message box owned by the main window, with the application's name as caption.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = 0);

// OLE for the calling thread; uninitialised by CWinApp::ExitInstance.
BOOL AfxOleInit();
// Loads the version-1 rich-edit control library once per process.
BOOL AfxInitRichEdit();
// Loads the current rich-edit library (RichEdit20W) once per process.
BOOL AfxInitRichEdit2();

// Registers a window class unless the instance already has one of that name.
BOOL AfxRegisterClass(WNDCLASSW* lpWndClass);
// A class name registered on demand for the given styles, cursor, brush and icon.
LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);

// Directory of the program's executable, ending in a backslash.
CString AfxGetModuleFolder();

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

// A message box owned by the window (none: by no window), which gives the activation back when it
// closes (see AfxRestoreActivation): every message box of the program goes through here.
int AfxShowMessageBox(HWND hWndOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType);
// After a modal window (message box, dialog) closed: gives the activation back to the top-level
// window of hWnd, when it is shown and enabled and no shown window of this program took the
// activation meanwhile. Wine on an X display without a window manager may hand it to its desktop
// window as the modal window goes, and keys then reach no window at all.
void AfxRestoreActivation(HWND hWnd);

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

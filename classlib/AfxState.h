// Internal state of the class library: per-thread window-creation hook and message record,
// temporary wrappers, and the process-wide map from window handles to their objects.
#pragma once
#include "classlib/ClasslibDefs.h"

#include <unordered_map>

class CImageList;

struct AFX_THREAD_STATE {
  CWnd* m_pWndInit = nullptr;            // window object waiting for its HWND (see AfxHookWindowCreate)
  HHOOK m_hHookCbt = nullptr;            // creation hook of this thread, installed on first use
  MSG m_lastSentMsg = {};                // the message being dispatched (for CWnd::Default)
  CWinThread* m_pCurrentWinThread = nullptr;
  std::unordered_map<HWND, CWnd*> m_tempWnds;
  std::unordered_map<HMENU, CMenu*> m_tempMenus;
  std::unordered_map<HIMAGELIST, CImageList*> m_imageLists;  // kept until the thread ends

  CWnd* TemporaryWnd(HWND hWnd);
  CMenu* TemporaryMenu(HMENU hMenu);
  CImageList* ImageListWrapper(HIMAGELIST hImageList);
  void DeleteTemporaries();  // at idle time
  ~AFX_THREAD_STATE();
};

AFX_THREAD_STATE* AfxGetThreadState();

// Permanent objects of windows, for every thread.
CWnd* AfxLookupPermanentWnd(HWND hWnd);
void AfxMapPermanentWnd(HWND hWnd, CWnd* pWnd);
void AfxUnmapPermanentWnd(HWND hWnd);

// Window creation: the next window this thread creates is attached to pWnd and subclassed.
void AfxHookWindowCreate(CWnd* pWnd);
// TRUE when the hook attached the pending window; FALSE when creation failed before it could.
BOOL AfxUnhookWindowCreate();

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// Gives each window from msg->hwnd up to (and including) hWndStop the chance to pre-translate.
BOOL AfxWalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

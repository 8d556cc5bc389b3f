/*
 * Implements thread objects: starting the system thread, the entry routine that runs either a
 * plain worker function or the InitInstance, Run and ExitInstance sequence, and the message loop
 * with idle processing. Run calls OnIdle while the queue is empty and pumps messages otherwise.
 * PumpMessage offers each message to PreTranslateMessage before translating and dispatching it.
 * m_msgCur holds the message in progress and, after WM_QUIT, the exit code that ExitInstance
 * returns.
 */
#include "classlib/CWinThread.h"

#include <process.h>

#include "AfxState.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  if (m_hThread != nullptr) ::CloseHandle(m_hThread);
}

unsigned __stdcall AfxThreadEntry(void* pParam) {
  CWinThread* pThread = static_cast<CWinThread*>(pParam);
  // The object is recorded in the thread state for as long as the thread runs, and this is cleared
  // before the object may be deleted.
  AfxGetThreadState()->m_pCurrentWinThread = pThread;
  UINT nResult;
  if (pThread->m_pfnThreadProc != nullptr) {
    nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
  } else if (!pThread->InitInstance()) {
    nResult = static_cast<UINT>(pThread->ExitInstance());
  } else {
    nResult = static_cast<UINT>(pThread->Run());
  }
  AfxGetThreadState()->m_pCurrentWinThread = nullptr;
  // From here on the object may be gone; the result was saved beforehand, so nothing reads the
  // object again.
  if (pThread->m_bAutoDelete) delete pThread;
  return nResult;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  unsigned id = 0;
  uintptr_t h = _beginthreadex(lpSecurityAttrs, nStackSize, &AfxThreadEntry, this,
                               dwCreateFlags | CREATE_SUSPENDED, &id);
  if (h == 0) return FALSE;
  m_hThread = reinterpret_cast<HANDLE>(h);
  m_nThreadID = id;
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
  // Forcing suspension lets the priority be set before the function starts; the caller's own flag
  // then decides whether it is resumed here.
  if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    delete pThread;
    return nullptr;
  }
  pThread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
  return pThread;
}

BOOL CWinThread::InitInstance() { return FALSE; }

// After WM_QUIT, wParam holds the code passed to PostQuitMessage, and this becomes the thread's
// exit code.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Mouse moves that do not move the cursor and the caret blink do not restart idle processing.
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // The same mouse message repeated at the same point does not restart idle processing; any
    // other move records the new point and message.
    if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast) return FALSE;
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;  // 0x0118: system timer (caret blink)
}

BOOL CWinThread::OnIdle(LONG lCount) {
  // Only a visible, non-minimized main window is updated: first the window itself through its
  // procedure, then its descendants that have objects. TRUE makes Run call again with count 1,
  // which frees temporaries and returns FALSE, so the loop then waits.
  if (lCount <= 0) {
    CWnd* pMainWnd = m_pMainWnd;
    if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && pMainWnd->IsWindowVisible() && !pMainWnd->IsIconic()) {
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  if (lCount == 1) AfxGetThreadState()->DeleteTemporaries();
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // Key messages posted to the thread itself, with no window, are not pre-translated.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && pMsg->hwnd == nullptr) return FALSE;
  CWnd* pMainWnd = GetMainWnd();
  if (AfxWalkPreTranslateTree(pMainWnd ? pMainWnd->m_hWnd : nullptr, pMsg)) return TRUE;
  // A message for a window outside the main window's tree (a modeless dialog) still gets the main
  // window's accelerators.
  if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr) {
    HWND top = pMsg->hwnd;
    while (top != nullptr && top != pMainWnd->m_hWnd) top = ::GetParent(top);
    if (top == nullptr && pMsg->hwnd != nullptr && pMainWnd->PreTranslateMessage(pMsg)) return TRUE;
  }
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  // GetMessageW gives 0 for WM_QUIT and -1 on error; both end the loop.
  if (::GetMessageW(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  MSG peek;
  for (;;) {
    // Idle calls repeat with rising counts until OnIdle declines or a message arrives.
    while (bIdle && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(lIdleCount++)) bIdle = FALSE;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      // For example, after a keystroke the count returns to 0, so the next empty queue refreshes
      // the command states again.
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

LRESULT CWinThread::ProcessWndProcException(const char* what, const MSG* pMsg) {
  // Validating the region keeps the system from sending WM_PAINT again and again for a region the
  // failed handler never painted.
  if (pMsg->message == WM_PAINT) ::ValidateRect(pMsg->hwnd, nullptr);
  CString text = L"The operation could not be completed.";
  if (what != nullptr && *what != 0) text += L"\n\n" + CString(what);
  CWnd* main = GetMainWnd();
  AfxShowMessageBox(main != nullptr ? main->m_hWnd : nullptr, text, nullptr, MB_OK | MB_ICONERROR);
  return pMsg->message == WM_CREATE ? -1 : 0;
}

// CWinThread: a thread of the program. Worker threads run a plain function (AfxBeginThread);
// the application object is the main thread's CWinThread and runs the message loop with idle
// processing (Run, PumpMessage, OnIdle).
//
// An auto-deleting thread object (the default) deletes itself when its thread ends, so its owner
// must not touch it after starting it. An owner that needs the object afterwards starts the thread
// suspended, clears m_bAutoDelete, resumes it, and deletes the object itself once the thread ended.
#pragma once
#include "classlib/CCmdTarget.h"

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  CWnd* m_pMainWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  MSG m_msgCur = {};

  operator HANDLE() const { return m_hThread; }
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
  BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
  int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  // lCount 0: update the user-interface state of the main window's commands; 1: free temporary
  // wrappers. TRUE asks for another call before waiting for messages.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual CWnd* GetMainWnd();
  // An exception thrown while a window handled a message ends there instead of leaving the window
  // procedure (the system would swallow it unseen, and the command would silently do nothing): the
  // user is told what failed, and the message gets the answer that abandons it (-1 for a window
  // being created; a paint is validated). what is the exception's text, or null.
  virtual LRESULT ProcessWndProcException(const char* what, const MSG* pMsg);

 private:
  friend unsigned __stdcall AfxThreadEntry(void* pParam);
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  POINT m_ptCursorLast = {-1, -1};
  UINT m_nMsgLast = 0;
};

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

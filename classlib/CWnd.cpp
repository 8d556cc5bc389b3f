// The message plumbing of the class library: the handle map, the creation hook that attaches and
// subclasses windows, the window procedure that dispatches through message maps, and the
// pre-translation walk. Everything window-related builds on this file.
#include "classlib/CWnd.h"

#include "classlib/CCmdUI.h"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "AfxState.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/CFrameWnd.h"
#include "classlib/CImageList.h"
#include "classlib/CWinApp.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

// ---------------------------------------------------------------------------------------------
// Thread state and handle maps

namespace {
// The lock and the permanent map are function-local statics, so they exist on first use whatever
// the order of static initialization. One map serves all threads, which is why every access below
// takes the lock.
std::mutex& MapLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}
}  // namespace

// Each thread's state is a heap object behind a fiber-local slot, whose callback deletes it when
// the thread ends. Not a thread_local object: the toolchain's emulated thread-local storage frees
// such an object's storage before it runs the object's destructor, so every thread that ended
// wrote into freed memory, and the heap came apart later, somewhere else.
namespace {
VOID WINAPI DeleteThreadState(PVOID state) { delete static_cast<AFX_THREAD_STATE*>(state); }

DWORD ThreadStateSlot() {
  // The slot is allocated once per process on first use; its callback deletes a thread's state
  // when that thread ends.
  static const DWORD slot = ::FlsAlloc(&DeleteThreadState);
  return slot;
}
}  // namespace

AFX_THREAD_STATE* AfxGetThreadState() {
  const DWORD slot = ThreadStateSlot();
  if (slot == FLS_OUT_OF_INDEXES) {
    // No slot left in the process: a state per thread that is never freed beats none.
    static thread_local AFX_THREAD_STATE* leaked = nullptr;
    if (leaked == nullptr) leaked = new AFX_THREAD_STATE;
    return leaked;
  }
  auto* state = static_cast<AFX_THREAD_STATE*>(::FlsGetValue(slot));
  // Each thread's state is created on that thread's first call.
  if (state == nullptr) {
    state = new AFX_THREAD_STATE;
    ::FlsSetValue(slot, state);
  }
  return state;
}

// Repeated calls return the same wrapper until DeleteTemporaries runs at idle count 1, so callers
// must not keep the pointer across idle time. m_bTemporary keeps Detach away from the permanent
// map and keeps the destructor from destroying the window.
CWnd* AFX_THREAD_STATE::TemporaryWnd(HWND hWnd) {
  auto it = m_tempWnds.find(hWnd);
  if (it != m_tempWnds.end()) return it->second;
  CWnd* p = new CWnd;
  p->m_hWnd = hWnd;
  p->m_bTemporary = true;
  m_tempWnds.emplace(hWnd, p);
  return p;
}

CMenu* AFX_THREAD_STATE::TemporaryMenu(HMENU hMenu) {
  auto it = m_tempMenus.find(hMenu);
  if (it != m_tempMenus.end()) return it->second;
  CMenu* p = new CMenu;
  p->m_hMenu = hMenu;
  m_tempMenus.emplace(hMenu, p);
  return p;
}

// Each handle is cleared before its wrapper is deleted, so the destructor leaves alone the window
// or menu that it only borrowed.
void AFX_THREAD_STATE::DeleteTemporaries() {
  for (auto& e : m_tempWnds) {
    e.second->m_hWnd = nullptr;
    delete e.second;
  }
  m_tempWnds.clear();
  for (auto& e : m_tempMenus) {
    e.second->m_hMenu = nullptr;
    delete e.second;
  }
  m_tempMenus.clear();
}

CImageList* AFX_THREAD_STATE::ImageListWrapper(HIMAGELIST hImageList) {
  // Taking a reference into the map creates the entry on the first lookup. The handle is assigned
  // again on every call, and these wrappers live until the thread state is deleted, unlike
  // temporaries.
  CImageList*& w = m_imageLists[hImageList];
  if (w == nullptr) w = new CImageList;
  w->m_hImageList = hImageList;
  return w;
}

AFX_THREAD_STATE::~AFX_THREAD_STATE() {
  DeleteTemporaries();
  // Wrappers never own their list.
  for (auto& e : m_imageLists) {
    e.second->m_hImageList = nullptr;
    delete e.second;
  }
  // The creation hook belongs to this thread and is removed together with its state.
  if (m_hHookCbt) ::UnhookWindowsHookEx(m_hHookCbt);
}

CWnd* AfxLookupPermanentWnd(HWND hWnd) {
  std::lock_guard<std::mutex> guard(MapLock());
  auto it = PermanentMap().find(hWnd);
  return it == PermanentMap().end() ? nullptr : it->second;
}

void AfxMapPermanentWnd(HWND hWnd, CWnd* pWnd) {
  std::lock_guard<std::mutex> guard(MapLock());
  // Mapping a handle that is already mapped replaces the earlier object.
  PermanentMap()[hWnd] = pWnd;
}

void AfxUnmapPermanentWnd(HWND hWnd) {
  std::lock_guard<std::mutex> guard(MapLock());
  PermanentMap().erase(hWnd);
}

// ---------------------------------------------------------------------------------------------
// Creation hook: the window being created is attached before its first message.

LRESULT CALLBACK AfxCbtFilterHook(int nCode, WPARAM wParam, LPARAM lParam) {
  AFX_THREAD_STATE* st = AfxGetThreadState();
  // Only the first window created after AfxHookWindowCreate is taken. m_pWndInit is cleared before
  // attaching, so windows created later, including any created from PreSubclassWindow, are not
  // bound to the same object.
  if (nCode == HCBT_CREATEWND && st->m_pWndInit != nullptr) {
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    CWnd* pWnd = st->m_pWndInit;
    st->m_pWndInit = nullptr;
    // Attaching at HCBT_CREATEWND, before the window gets WM_NCCREATE, lets the object's message
    // map see WM_NCCREATE and WM_CREATE. The replaced class procedure is kept for DefWindowProc
    // unless it already was AfxWndProc, which would make unhandled messages loop.
    pWnd->Attach(hWnd);
    pWnd->PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc) pWnd->m_pfnSuper = old;
  }
  return ::CallNextHookEx(st->m_hHookCbt, nCode, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* pWnd) {
  AFX_THREAD_STATE* st = AfxGetThreadState();
  if (st->m_hHookCbt == nullptr) {
    // The hook is installed once per thread and stays until the thread state is deleted.
    st->m_hHookCbt = ::SetWindowsHookExW(WH_CBT, &AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
  }
  st->m_pWndInit = pWnd;
}

// FALSE means the hook never consumed the pending object, which is then dropped.
BOOL AfxUnhookWindowCreate() {
  AFX_THREAD_STATE* st = AfxGetThreadState();
  if (st->m_pWndInit != nullptr) {
    st->m_pWndInit = nullptr;
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  AFX_THREAD_STATE* st = AfxGetThreadState();
  // Saving and restoring m_lastSentMsg lets a handler send another message and still have its own
  // Default() work on its own message.
  MSG saved = st->m_lastSentMsg;
  st->m_lastSentMsg.hwnd = hWnd;
  st->m_lastSentMsg.message = nMsg;
  st->m_lastSentMsg.wParam = wParam;
  st->m_lastSentMsg.lParam = lParam;
  LRESULT result = 0;
  try {
    result = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (...) {
    // Nothing may leave a window procedure: the system between it and the caller cannot pass an
    // exception on.
    st->m_lastSentMsg = saved;
    MSG msg = {hWnd, nMsg, wParam, lParam, 0, {0, 0}};
    result = AfxProcessWndProcException(std::current_exception(), &msg);
  }
  // After WM_NCDESTROY the object is detached and PostNcDestroy runs, which may delete it, so pWnd
  // is not used after this line.
  if (nMsg == WM_NCDESTROY) pWnd->OnFinalNcDestroy();
  st->m_lastSentMsg = saved;
  return result;
}

LRESULT AfxProcessWndProcException(std::exception_ptr error, const MSG* pMsg) {
  std::string what;
  try {
    // The exception is rethrown only to read its text; an exception not derived from
    // std::exception leaves what empty.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  CWinThread* thread = AfxGetThread();
  if (thread != nullptr) return thread->ProcessWndProcException(what.c_str(), pMsg);
  // Without a thread object the same answer is given, but the user is not told.
  return pMsg->message == WM_CREATE ? -1 : 0;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = AfxLookupPermanentWnd(hWnd);
  // Messages for a window that has no object, or no longer has one, go to the system default
  // procedure.
  if (pWnd == nullptr) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

BOOL AfxWalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // The walk goes from the target window up through its parents and offers the message to each one
  // that has an object, stopping after hWndStop; with a null hWndStop it climbs to the top.
  for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = AfxLookupPermanentWnd(hWnd);
    if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------------
// CWnd

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // Temporary wrappers never unhook or destroy the window they borrow.
  if (m_hWnd != nullptr && !m_bTemporary) {
    // The window outlives its object here: stop dispatching to it first.
    HWND hWnd = m_hWnd;
    // The previous procedure is restored only while AfxWndProc is still installed, so a procedure
    // installed later keeps its chain. Detaching before DestroyWindow sends the destroy messages
    // to the default procedure instead of to this half-destroyed object.
    if (m_pfnSuper != nullptr &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == &AfxWndProc) {
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    Detach();
    ::DestroyWindow(hWnd);
  }
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  CWnd* p = AfxLookupPermanentWnd(hWnd);
  // An unknown handle gets a per-thread temporary wrapper, which is freed at idle time.
  return p ? p : AfxGetThreadState()->TemporaryWnd(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? AfxLookupPermanentWnd(hWnd) : nullptr; }

BOOL CWnd::Attach(HWND hWnd) {
  // Attach fails for a null handle or an object that is already attached; it never rebinds an
  // object silently.
  if (hWnd == nullptr || m_hWnd != nullptr) return FALSE;
  m_hWnd = hWnd;
  AfxMapPermanentWnd(hWnd, this);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  // Temporaries were never in the map, so only permanent objects are removed from it.
  if (h != nullptr && !m_bTemporary) AfxUnmapPermanentWnd(h);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // As in the creation hook, AfxWndProc is never stored as its own super procedure.
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  // pParent must not be null, because its handle is read directly.
  HWND hWnd = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  return hWnd != nullptr && SubclassWindow(hWnd);
}

// The previous procedure is restored and the object unmapped, while the window itself stays alive.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper != nullptr) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
  }
  return Detach();
}

void CWnd::OnFinalNcDestroy() {
  HWND hWnd = m_hWnd;
  // The chained procedure is put back only when AfxWndProc is still current, and m_pfnSuper is
  // cleared in either case.
  if (m_pfnSuper != nullptr &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == &AfxWndProc) {
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  CWinThread* pThread = AfxGetThread();
  if (pThread != nullptr && pThread->m_pMainWnd == this) {
    // The main window is gone: end the thread's message loop.
    pThread->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  // PostNcDestroy comes last, after detaching, because it may delete the object.
  Detach();
  PostNcDestroy();
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  // Create always adds WS_CHILD and turns the rectangle into a position and size: (10,20)-(110,70)
  // gives 100x50 at 10,20. nID travels in the menu slot as the child id, and pContext becomes the
  // creation parameter.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCTW cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  // When PreCreateWindow refuses, PostNcDestroy runs as it would for a destroyed window, so an
  // object that deletes itself there still does.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  // The hook must be armed right before CreateWindowExW; any window created on this thread in
  // between would be bound to this object instead.
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // When the hook never ran the object is still unattached: let it clean up as a destroyed window
  // would. When it ran and creation failed, WM_NCDESTROY has already done so.
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // A null class name gets a registered class that sends double-click messages and uses the arrow
  // cursor.
  if (cs.lpszClass == nullptr) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  }
  return TRUE;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Messages that no entry takes go to DefWindowProc, which chains to the replaced procedure when
  // there is one.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // A control's own reflect entry may take its notification before the parent routes the
    // command. Either way a handled command answers 1.
    if (lParam != 0 && ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, pResult)) return TRUE;
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr != nullptr && ReflectToChild(hdr->hwndFrom, message, wParam, lParam, pResult)) return TRUE;
    LRESULT r = 0;
    if (!OnNotify(wParam, lParam, &r)) return FALSE;
    *pResult = r;
    return TRUE;
  }
  // The control type passed is the offset from WM_CTLCOLORMSGBOX; for example, WM_CTLCOLORSTATIC
  // gives 6, which is CTLCOLOR_STATIC.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    if (ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, pResult)) return TRUE;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_CTLCOLOR, 0, 0);
    if (e != nullptr) {
      AFX_CTLCOLOR ctl = {reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
      *pResult = e->pfn(this, wParam, reinterpret_cast<LPARAM>(&ctl));
      return TRUE;
    }
    // No WM_CTLCOLOR entry: an entry for the message itself may answer it.
  }
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_COMPAREITEM || message == WM_DELETEITEM) {
    // Owner drawing of a control (not of a menu) is the control's own business.
    HWND hWndCtrl = nullptr;
    if (message == WM_DRAWITEM) {
      const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (d->CtlType != ODT_MENU) hWndCtrl = d->hwndItem;
    } else if (message == WM_MEASUREITEM) {
      const MEASUREITEMSTRUCT* m = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      // WM_MEASUREITEM carries no window handle, so the control is found by its id among this
      // window's children.
      if (m->CtlType != ODT_MENU) hWndCtrl = ::GetDlgItem(m_hWnd, static_cast<int>(m->CtlID));
    } else if (message == WM_COMPAREITEM) {
      hWndCtrl = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
    } else {
      hWndCtrl = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
    }
    if (hWndCtrl != nullptr && ReflectToChild(hWndCtrl, message, wParam, lParam, pResult)) return TRUE;
  }
  // Any message not taken above is looked up by its number with ids 0.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), message, 0, 0);
  if (e == nullptr) return FALSE;
  *pResult = e->pfn(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::ReflectToChild(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  CWnd* pChild = FromHandlePermanent(hWndChild);
  // A window never reflects to itself, which would recurse.
  if (pChild == nullptr || pChild == this) return FALSE;
  return pChild->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const AFX_MSGMAP* map = GetMessageMap();
  if (message == WM_COMMAND) {
    // Reflected command entries are keyed by the notification code in HIWORD(wParam). A handler
    // that returns 0 hands the message back to the parent.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    if (e == nullptr || e->pfn(this, wParam, lParam) == 0) return FALSE;
    *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
    // The entry is keyed by the low word of the notification code. The handler writes its answer
    // through the result slot in AFX_NOTIFY, and that answer is used only when the handler returns
    // non-zero.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map, WM_REFLECT_BASE + WM_NOTIFY, LOWORD(hdr->code), 0);
    if (e == nullptr) return FALSE;
    LRESULT r = 0;
    AFX_NOTIFY notify = {&r, hdr};
    if (e->pfn(this, wParam, reinterpret_cast<LPARAM>(&notify)) == 0) return FALSE;
    *pResult = r;
    return TRUE;
  }
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map, WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
    if (e == nullptr) return FALSE;
    // Here the control passes its own handle, whereas the parent's path passes the lParam handle.
    AFX_CTLCOLOR ctl = {m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
    LRESULT brush = e->pfn(this, wParam, reinterpret_cast<LPARAM>(&ctl));
    // A null brush means the control declines, and the parent's own handling continues.
    if (brush == 0) return FALSE;
    *pResult = brush;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map, WM_REFLECT_BASE + message, 0, 0);
  if (e == nullptr) return FALSE;
  *pResult = e->pfn(this, wParam, lParam);
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window passes unhandled messages to the procedure it replaced; any other window
  // passes them to the system default.
  if (m_pfnSuper != nullptr) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  // Default repeats the message recorded by AfxCallWndProc, so it makes sense only inside a
  // handler reached that way; the handler's unpacked parameters play no part.
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

namespace {
// Records whether the update handlers on the route leave a command enabled.
class CTestCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    // This records only the state; no user-interface element is touched.
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCWSTR) override {}
  BOOL m_bEnabled = TRUE;
};
}  // namespace

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  if (lParam == 0) {
    if (nID == 0) return FALSE;
    // An accelerator of a command that its update handler disables does nothing (it is taken),
    // exactly as the command's disabled button or menu item does.
    if (nCode == 1) {
      CTestCmdUI state;
      state.m_nID = nID;
      OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
      if (!state.m_bEnabled) return TRUE;
    }
    // Menu code 0 and accelerator code 1 both become CN_COMMAND from here on.
    nCode = CN_COMMAND;  // menus and accelerators
  } else if (nID == 0) {
    return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
  if (pNMHDR == nullptr || pNMHDR->hwndFrom == nullptr) return FALSE;
  AFX_NOTIFY notify = {pResult, pNMHDR};
  // The notification code goes in the low word and WM_NOTIFY in the high word, so OnCmdMsg can
  // tell notifications from commands.
  return OnCmdMsg(static_cast<UINT>(pNMHDR->idFrom), static_cast<int>(MAKELONG(pNMHDR->code, WM_NOTIFY)), &notify,
                  nullptr);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  std::vector<HWND> children;
  // The children are collected first, because handlers may create, destroy or reorder them during
  // the walk; IsWindow then skips any destroyed in the meantime.
  for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetNextWindow(h, GW_HWNDNEXT)) children.push_back(h);
  for (HWND h : children) {
    if (!::IsWindow(h)) continue;
    if (bOnlyPerm) {
      CWnd* p = AfxLookupPermanentWnd(h);
      // With bOnlyPerm, only windows that have objects are reached, and they are called directly
      // rather than through SendMessageW.
      if (p != nullptr) AfxCallWndProc(p, h, message, wParam, lParam);
    } else {
      ::SendMessageW(h, message, wParam, lParam);
    }
    if (bDeep && ::IsWindow(h) && ::GetTopWindow(h) != nullptr) {
      // A stack wrapper marked temporary recurses without touching either map. Its handle is
      // cleared before it goes out of scope, so its destructor does nothing.
      CWnd tmp;
      tmp.m_hWnd = h;
      tmp.m_bTemporary = true;
      tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      tmp.m_hWnd = nullptr;
    }
  }
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  HWND after = pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

// A RECT is read as two POINTs, top-left and bottom-right, and each is converted separately.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::GetWindowText(CString& rString) const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  // The buffer is one character longer to hold the terminator, and ReleaseBuffer takes the count
  // actually copied, which is smaller if the text shrank in between.
  n = ::GetWindowTextW(m_hWnd, rString.GetBuffer(n + 1), n + 1);
  rString.ReleaseBuffer(n);
}

CFrameWnd* CWnd::GetParentFrame() const {
  // The search starts at the parent, so a frame never returns itself.
  for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
    CWnd* p = AfxLookupPermanentWnd(h);
    if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  // The climb goes on until a frame has no parent frame; for example, a child frame inside a main
  // frame yields the main frame.
  CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this))
                                                       : GetParentFrame();
  while (frame != nullptr) {
    CFrameWnd* parent = frame->GetParentFrame();
    if (parent == nullptr) break;
    frame = parent;
  }
  return frame;
}

CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  while ((::GetWindowLongW(h, GWL_STYLE) & WS_CHILD) && ::GetParent(h) != nullptr) h = ::GetParent(h);
  return FromHandle(h);
}

BOOL CWnd::ModifyStyleBits(int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, nIndex));
  DWORD newStyle = (style & ~dwRemove) | dwAdd;
  // Nothing is written and FALSE is returned when the bits would not change. A non-zero nFlags,
  // such as SWP_FRAMECHANGED, makes the new style take effect through SetWindowPos.
  if (style == newStyle) return FALSE;
  ::SetWindowLongW(m_hWnd, nIndex, static_cast<LONG>(newStyle));
  if (nFlags != 0) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  }
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleBits(GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleBits(GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) {
  CString caption;
  // Without a caption, the application's name is used when an application object exists.
  if (lpszCaption == nullptr && AfxGetApp() != nullptr) caption = AfxGetApp()->m_pszAppName;
  return AfxShowMessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : caption.GetString(), nType);
}

CDC* CWnd::GetDC() {
  HDC h = ::GetDC(m_hWnd);
  if (h == nullptr) return nullptr;
  // The caller must give the wrapper back through ReleaseDC, which releases the handle and deletes
  // the wrapper.
  CDC* dc = new CDC;
  dc->Attach(h);
  return dc;
}

int CWnd::ReleaseDC(CDC* pDC) {
  if (pDC == nullptr) return 0;
  int r = ::ReleaseDC(m_hWnd, pDC->Detach());
  delete pDC;
  return r;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  CRect rc;
  GetWindowRect(&rc);
  CRect area;
  HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  // A top-level window with an owner is centred on the owner, a child window in its parent's
  // client area, and anything else in the work area. For example, an 800x600 window in a work area
  // of 0,0-1920,1040 goes to 560,220.
  if (owner != nullptr && !(GetStyle() & WS_CHILD)) {
    ::GetWindowRect(owner, &area);
  } else if (GetStyle() & WS_CHILD) {
    ::GetClientRect(::GetParent(m_hWnd), &area);
  } else {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  int x = area.left + (area.Width() - rc.Width()) / 2;
  int y = area.top + (area.Height() - rc.Height()) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Standard handlers.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// These default handlers pass the message being handled on through Default, so an override that
// wants the standard behaviour can call them.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) { Default(); }
void CWnd::OnChildActivate() { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

#include "ui/ProgressWnd.h"

#include <commctrl.h>

#include <cstdarg>

#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"

namespace {

const wchar_t kProgressClass[] = L"QuandorProgressWnd";
constexpr UINT kIdleKick = 0x036A;  // the class library's idle message: never dispatched here
constexpr int kLabelId = 11;
constexpr int kBarId = 12;
constexpr int kMargin = 2;
constexpr int kTextWidth = 320;

void RegisterProgressClass() {
  WNDCLASSW wc = {};
  if (::GetClassInfoW(AfxGetInstanceHandle(), kProgressClass, &wc)) return;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_APPSTARTING);
  wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kProgressClass;
  ::RegisterClassW(&wc);
}

}  // namespace

BEGIN_MESSAGE_MAP(CProgressWnd, CWnd)
  ON_COMMAND(CProgressWnd::kCancelCommand, &CProgressWnd::OnCancelCommand)
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_CTLCOLORSTATIC, &CProgressWnd::OnCtlColorStatic)
END_MESSAGE_MAP()

CProgressWnd::CProgressWnd(CWnd* pParent, LPCWSTR lpszTitle, BOOL bSmooth, BOOL bPlaceAtOwner, BOOL bShowCancel)
    : m_bShowCancel(bShowCancel), m_bPlaceAtOwner(bPlaceAtOwner), m_bSmooth(bSmooth) {
  if (lpszTitle != nullptr) m_strTitle = lpszTitle;
  m_hBlack = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  CreateProgressWindow(pParent, m_strTitle);
}

CProgressWnd::~CProgressWnd() { DestroyWindow(); }

BOOL CProgressWnd::CreateProgressWindow(CWnd* pParent, LPCWSTR lpszTitle) {
  m_hPrevFocus = ::GetFocus();
  RegisterProgressClass();
  if (m_font.m_hObject == nullptr) {
    LOGFONTW lf = {};
    ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
    lf.lfWeight = FW_NORMAL;
    m_font.CreateFontIndirect(&lf);
  }
  CWnd* owner = pParent != nullptr ? pParent : AfxGetMainWnd();
  HWND hOwner = owner != nullptr ? owner->m_hWnd : nullptr;
  if (!CreateEx(0, kProgressClass, lpszTitle, WS_POPUP, 0, 0, 20, 20, hOwner, nullptr)) return FALSE;
  HINSTANCE inst = AfxGetInstanceHandle();
  m_hLabel = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 10,
                               10, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), inst, nullptr);
  m_hBar = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | (m_bSmooth ? PBS_SMOOTH : 0), 0, 0, 10,
                             10, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarId)), inst, nullptr);
  m_hCancel = ::CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | (m_bShowCancel ? WS_VISIBLE : 0) | BS_PUSHBUTTON,
                                0, 0, 10, 10, m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelCommand)), inst, nullptr);
  for (HWND child : {m_hLabel, m_hCancel}) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), 0);
  Layout();
  Place();
  ShowIfHidden();
  return TRUE;
}

void CProgressWnd::Layout() {
  CDC* dc = GetDC();
  HGDIOBJ old = ::SelectObject(dc->m_hDC, m_font.m_hObject);
  RECT text = {12, 8, kTextWidth - 4 * kMargin, 2 * kMargin + 20};
  ::DrawTextW(dc->m_hDC, L"M", 1, &text, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
  text.right = text.left + kTextWidth;
  SIZE cancelText = {};
  ::GetTextExtentPoint32W(dc->m_hDC, L" Cancel   ", 10, &cancelText);
  ::SelectObject(dc->m_hDC, old);
  ReleaseDC(dc);
  int edgeX = ::GetSystemMetrics(SM_CXEDGE), edgeY = ::GetSystemMetrics(SM_CYEDGE);
  int cw = cancelText.cx + 4 * edgeX, ch = cancelText.cy + 3 * edgeY + 8;
  RECT cancel = {text.right - cw, text.bottom + kMargin, text.right, text.bottom + kMargin + ch};
  int hb = ch / 2;
  RECT bar = {text.left, cancel.top + ch / 2 - hb / 2, cancel.left - 4 * kMargin, cancel.top + ch / 2 - hb / 2 + hb};
  int clientW = text.right + 2 * kMargin + 12, clientH = ch + (text.bottom - text.top) + 3 * kMargin + 16;
  RECT window = {0, 0, clientW, clientH};
  ::AdjustWindowRectEx(&window, GetStyle(), FALSE, GetExStyle());
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + 10,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT whole;
  ::GetWindowRect(m_hWnd, &whole);
  ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, whole.right - whole.left, whole.bottom - whole.top, 8, 8), TRUE);
  ::MoveWindow(m_hBar, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, TRUE);
  ::MoveWindow(m_hCancel, cancel.left, cancel.top, cancel.right - cancel.left, cancel.bottom - cancel.top, TRUE);
  ::MoveWindow(m_hLabel, text.left, text.top, text.right - text.left, text.bottom - text.top, TRUE);
}

void CProgressWnd::Place() {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  HWND reference = m_bPlaceAtOwner ? owner : (owner ? ::GetParent(owner) : nullptr);
  RECT ref = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (reference != nullptr) ::GetWindowRect(reference, &ref);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::SetWindowPos(m_hWnd, nullptr, ref.right - client.right - 40, ref.bottom - client.bottom - 45, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CProgressWnd::ShowIfHidden() {
  if (m_hWnd == nullptr || ::IsWindowVisible(m_hWnd)) return;
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

BOOL CProgressWnd::DestroyWindow() {
  if (m_bModal) {
    m_bModal = 0;
    if (m_hDisabled != nullptr) ::EnableWindow(m_hDisabled, TRUE);
  }
  BOOL result = TRUE;
  if (m_hWnd != nullptr) result = CWnd::DestroyWindow();
  if (m_hPrevFocus != nullptr && ::IsWindow(m_hPrevFocus)) ::SetFocus(m_hPrevFocus);
  m_hPrevFocus = nullptr;
  m_hLabel = m_hBar = m_hCancel = nullptr;
  return result;
}

int CProgressWnd::BeginModal(LPCWSTR lpszTitle, BOOL) {
  if (m_hWnd == nullptr && !CreateProgressWindow(nullptr, lpszTitle ? lpszTitle : L"Progress")) return 0;
  // The topmost window of the owner chain that is still enabled.
  HWND top = nullptr;
  for (HWND owner = ::GetWindow(m_hWnd, GW_OWNER); owner != nullptr && ::IsWindowEnabled(owner);
       owner = ::GetWindow(owner, GW_OWNER)) {
    top = owner;
  }
  if (top != nullptr) {
    ::EnableWindow(top, FALSE);
    m_hDisabled = top;
  }
  ::EnableWindow(m_hWnd, TRUE);
  m_bModal = 1;
  return 1;
}

int CProgressWnd::SetRange(int nLower, int nUpper, int nStep) {
  if (m_hWnd == nullptr) return 0;
  int reply = static_cast<int>(::SendMessageW(m_hBar, PBM_SETRANGE32, nLower, nUpper));
  m_nLower = nLower;
  m_nUpper = nUpper;
  m_nStep = nStep;
  ::SendMessageW(m_hBar, PBM_SETSTEP, nStep, 0);
  return reply;
}

int CProgressWnd::SetPos(int nPos) {
  if (m_hWnd == nullptr) return m_nPos;
  ShowIfHidden();
  m_nPos = nPos;
  int percent = m_nLower < m_nUpper
                    ? static_cast<int>(static_cast<double>(nPos - m_nLower) * 100.0 / (m_nUpper - m_nLower) + 0.5)
                    : 0;
  if (percent != m_nLastPercent) {
    m_nLastPercent = percent;
    CString title;
    title.Format(L"%s [%d%%]", m_strTitle.GetString(), percent);
    SetWindowText(title);
    ::SendMessageW(m_hBar, PBM_SETPOS, nPos, 0);
    ::InvalidateRect(m_hBar, nullptr, TRUE);
  }
  return 0;
}

void CProgressWnd::SetText(LPCWSTR lpszFormat, ...) {
  if (m_hWnd == nullptr || lpszFormat == nullptr) return;
  CString formatted;
  va_list args;
  va_start(args, lpszFormat);
  formatted.FormatV(lpszFormat, args);
  va_end(args);
  CString line = formatted.Left(511);
  // Blanks after a text shorter than the one shown paint over the rest of the longer one.
  int shown = ::GetWindowTextLengthW(m_hLabel);
  while (line.GetLength() < shown) line += L' ';
  ::SetWindowTextW(m_hLabel, line);
}

void CProgressWnd::PumpMessages(BOOL bAllowEsc) {
  if (m_hWnd == nullptr) return;
  if (m_bModal && ::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  MSG msg;
  while (!m_bCancelled && ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (bAllowEsc && msg.message == WM_CHAR && msg.wParam == VK_ESCAPE) {
      ::GetMessageW(&msg, nullptr, 0, 0);
      OnCancelCommand();
      break;
    }
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(0);
      return;
    }
    if (msg.message == kIdleKick) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void CProgressWnd::OnCancelCommand() {
  m_bCancelled = 1;
  if (m_hWnd != nullptr && ::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
  HWND owner = m_hWnd ? ::GetWindow(m_hWnd, GW_OWNER) : nullptr;
  if (owner != nullptr) {
    ::SetForegroundWindow(owner);
    ::SendMessageW(owner, kCancelNotice, 0, 0);
  }
}

BOOL CProgressWnd::OnEraseBkgnd(CDC* pDC) {
  RECT rc;
  GetClientRect(&rc);
  ::FillRect(pDC->m_hDC, &rc, m_hBlack);
  return TRUE;
}

LRESULT CProgressWnd::OnCtlColorStatic(WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  ::SetTextColor(dc, RGB(255, 255, 255));
  ::SetBkColor(dc, RGB(0, 0, 0));
  return reinterpret_cast<LRESULT>(m_hBlack);
}

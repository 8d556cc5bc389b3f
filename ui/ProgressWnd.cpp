/*
 * Draws and drives the progress popup: CProgressBar paints its own fill and percentage through a
 * memory DC, CLabel shows the white text line, and CProgressWnd owns both plus the cancel widget.
 * The constructor creates, lays out, places and shows the window in that order. BeginModal then
 * disables the owner chain, SetRange, SetPos and SetText feed the controls, and PumpMessages runs
 * a nested loop between steps. Cancelling through Esc, the widget's command or a release on its
 * rectangle sets m_bCancelled once, hides the window and sends WM_PROGRESS_CANCELLED to the owner.
 * DestroyWindow undoes BeginModal and gives back the earlier focus.
 */
#include "ui/ProgressWnd.h"

#include <gdiplus.h>

#include <cstdarg>

#include "classlib/AfxGlobals.h"
#include "classlib/CWinThread.h"
#include "qndcore/QndCore.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"
#include "ui/SkinWidget.h"

namespace {
const wchar_t kWindowClass[] = L"QuandorProgressWnd";

// Makes the font from the system's icon-title font at normal weight. On failure it returns false
// and leaves the CFont without a handle, which callers test through m_hObject.
bool IconTitleFont(CFont& font) {
  LOGFONTW lf = {};
  if (!::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0)) return false;
  lf.lfWeight = FW_NORMAL;
  return font.CreateFontIndirect(&lf) != FALSE;
}
}  // namespace

// ---- the bar -----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProgressBar, CProgressCtrl)

BEGIN_MESSAGE_MAP(CProgressBar, CProgressCtrl)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CProgressBar::CProgressBar() = default;
CProgressBar::~CProgressBar() = default;

// OnPaint covers the whole client through the memory DC, so erasing is skipped.
BOOL CProgressBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CProgressBar::OnPaint() {
  CPaintDC paint(this);
  CRect rc;
  GetClientRect(&rc);
  CMemoryDC mem(paint, rc.Width(), rc.Height());
  CDC dc;
  dc.Attach(mem);
  int lower = 0, upper = 0;
  GetRange(lower, upper);
  int pos = GetPos();
  // A position outside the range shows a plain button-face box with no fill and no text.
  if (pos < lower || pos > upper) {
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
  } else {
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    // The bar measures from 0 to upper; an empty range shows nothing filled.
    float width = static_cast<float>(rc.Width());
    CRect fill = rc;
    // The fill is pos/upper of the width and ignores lower. For example, a 200-pixel bar with pos
    // 30 and upper 120 fills 50 pixels.
    fill.right = rc.left + (upper > 0 ? static_cast<int>(width * static_cast<float>(pos) / static_cast<float>(upper)) : 0);
    dc.FillSolidRect(&fill, m_crFill);
    if (m_bShowPercent) {
      // The percentage font is made on the first paint that needs it. If that fails, the DC's
      // current font is used.
      if (m_percentFont.m_hObject == nullptr) IconTitleFont(m_percentFont);
      CString text;
      // With the numbers above, the text reads "25%". Float division keeps a large pos times 100
      // from overflowing an int.
      text.Format(L"%d%%", upper > 0 ? static_cast<int>(static_cast<float>(pos) * 100.0f / static_cast<float>(upper)) : 0);
      HGDIOBJ oldFont = m_percentFont.m_hObject ? ::SelectObject(mem, m_percentFont.m_hObject) : nullptr;
      ::SetBkMode(mem, TRANSPARENT);
      ::SetTextColor(mem, 0xFFA600);
      dc.DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      if (oldFont != nullptr) ::SelectObject(mem, oldFont);
    }
  }
  // Detaching before the copy keeps the CDC wrapper from owning or deleting the memory DC's
  // handle.
  dc.Detach();
  mem.CopyTo(paint);
}

// ---- the label ---------------------------------------------------------------------------------------

// The label paints only when its text is set (the static control draws it then), in white on
// black: the blanks that pad a shorter text wipe out the end of a longer one.
BEGIN_MESSAGE_MAP(CProgressWnd::CLabel, CStatic)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CProgressWnd::CLabel::OnPaint() { CPaintDC dc(this); }

// The black background colour works with the static control's opaque text drawing. The hollow
// brush leaves the area outside the text unpainted.
HBRUSH CProgressWnd::CLabel::CtlColor(CDC* pDC, UINT) {
  pDC->SetTextColor(RGB(255, 255, 255));
  pDC->SetBkColor(RGB(0, 0, 0));
  return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

// ---- the window --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProgressWnd, CWnd)

BEGIN_MESSAGE_MAP(CProgressWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_COMMAND(CProgressWnd::kCancelId, &CProgressWnd::OnCancel)
END_MESSAGE_MAP()

CProgressWnd::CProgressWnd(CWnd* pParent, LPCWSTR title, BOOL bSmooth, BOOL bPlaceAtOwner, BOOL bShowCancel)
    : m_pCancel(new CSkinWidget), m_bShowCancel(bShowCancel), m_bPlaceAtOwner(bPlaceAtOwner) {
  // A null title keeps the default "Progress".
  if (title != nullptr) m_title = title;
  CreateProgressWindow(pParent, m_title, bSmooth);
}

CProgressWnd::~CProgressWnd() {
  // DestroyWindow re-enables the owner chain and restores the focus before the cancel widget is
  // freed.
  DestroyWindow();
  delete m_pCancel;
}

BOOL CProgressWnd::CreateProgressWindow(CWnd* pParent, LPCWSTR title, BOOL bSmooth) {
  // Remembered before the window exists, so DestroyWindow can give the focus back.
  m_hPrevFocus = ::GetFocus();
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProcW;  // the class library subclasses the window
  wc.hInstance = AfxGetInstanceHandle();
  // The starting-application cursor shows over the popup while the operation runs.
  wc.hCursor = ::LoadCursorW(nullptr, IDC_APPSTARTING);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kWindowClass;
  AfxRegisterClass(&wc);
  if (m_font.m_hObject == nullptr) IconTitleFont(m_font);
  // Without an explicit parent, the main window owns the popup. m_hOwner also decides placement
  // and where cancellation is reported.
  CWnd* owner = pParent ? pParent : AfxGetMainWnd();
  m_hOwner = owner ? owner->m_hWnd : nullptr;
  // The 20x20 size is temporary; LayoutWindow sets the real size once the children exist.
  if (!CreateEx(0, kWindowClass, title, WS_POPUP, 0, 0, 20, 20, m_hOwner, nullptr)) return FALSE;
  m_label.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, CRect(0, 0, 10, 10), this, kLabelId);
  m_bar.Create(WS_CHILD | WS_VISIBLE | (bSmooth ? PBS_SMOOTH : 0), CRect(0, 0, 10, 10), this, kBarId);
  m_bar.m_bShowPercent = TRUE;
  CString icon = CSkinImageCache::Instance()->GetSkinFolder() + L"ProgressCtrl\\CancelBtn.pdf";
  m_pCancel->Init(L"", L"", CRect(), this, this, icon, kCancelId);
  m_label.SetFont(&m_font);
  // Layout must come before PlaceWindow, which positions the window by its client size, and before
  // showing it.
  LayoutWindow(m_nLines, 320);
  PlaceWindow();
  ShowIfHidden();
  return TRUE;
}

LRESULT CProgressWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // Right-to-left layout follows the owner's frame.
    const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The root of the owner decides the layout, so a popup owned by a child window still follows
    // the frame.
    HWND frame = cs->hwndParent ? ::GetAncestor(cs->hwndParent, GA_ROOT) : nullptr;
    if (frame != nullptr && (::GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) &&
        !(::GetWindowLongW(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)) {
      ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, ::GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CProgressWnd::LayoutWindow(int lines, int width) {
  const int m = 2;
  const int ex = ::GetSystemMetrics(SM_CXEDGE), ey = ::GetSystemMetrics(SM_CYEDGE);
  // Starts at left 12 and top 8. DrawText with DT_CALCRECT then sets the bottom to the height of
  // lines rows of "M" in the current font.
  CRect text(12, 8, width - 4 * m, 2 * m + 20);
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ oldFont = ::SelectObject(dc, m_font.m_hObject ? m_font.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
  CString sample = L"M";
  for (int i = 1; i < lines; ++i) sample += L"\nM";
  ::DrawTextW(dc, sample, sample.GetLength(), &text, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
  // With width 320, the text box spans from 12 to 332, whatever width DrawText measured.
  text.right = width + text.left;
  CString cancelText = m_cancelText + L"  ";
  SIZE cancelSize = {};
  ::GetTextExtentPoint32W(dc, cancelText, cancelText.GetLength(), &cancelSize);
  // The cancel text with two extra blanks, plus edge margins, gives the room reserved at the right
  // for the button.
  cancelSize.cx += 4 * ex;
  cancelSize.cy += 3 * ey;
  ::SelectObject(dc, oldFont);
  ::ReleaseDC(m_hWnd, dc);

  int cw = 0, ch = 0;
  m_pCancel->Measure(&cw, &ch, TRUE);
  CRect cancel;
  cancel.left = text.right - cancelSize.cx;
  cancel.top = text.bottom + m;
  // The widget's own measured size, not the text extent, gives the button's width and height.
  cancel.right = cancel.left + cw + m;
  cancel.bottom = cancel.top + ch;
  if (!m_bShowCancel) m_pCancel->SetVisible(FALSE);

  // The bar is half as tall as the button and centred on it. For example, a 24-pixel button gives
  // a 12-pixel bar starting 6 pixels below the button top, minus one edge height at its bottom.
  int hb = cancel.Height() / 2;
  CRect bar;
  bar.top = cancel.top + cancel.Height() / 2 - hb / 2;
  bar.left = text.left;
  bar.right = cancel.left - m;
  bar.bottom = bar.top + hb - ey;

  CRect client(0, 0, text.Width() + 2 * m, cancel.Height() + text.Height() + 3 * m);
  CRect window = client;
  ::AdjustWindowRectEx(&window, GetStyle(), FALSE, GetExStyle());
  // Ten extra pixels are added below the frame-adjusted height.
  window.bottom += 10;
  CRect current;
  GetWindowRect(&current);
  MoveWindow(current.left, current.top, window.Width(), window.Height(), TRUE);
  CRect whole;
  GetWindowRect(&whole);
  // The region is in window coordinates and rounds all four corners with 8-pixel ellipses. The
  // system takes ownership of the region once SetWindowRgn succeeds.
  HRGN region = ::CreateRoundRectRgn(0, 0, whole.Width(), whole.Height(), 8, 8);
  ::SetWindowRgn(m_hWnd, region, TRUE);

  m_bar.MoveWindow(&bar);
  // Moves the button up by half its height difference from the bar, so the two share a centre
  // line.
  cancel.top -= (cancel.Height() - bar.Height()) / 2;
  m_pCancel->SetRect(cancel);
  m_label.MoveWindow(&text);
}

void CProgressWnd::PlaceWindow() {
  // Either the owner itself or the owner's parent is the box the popup sits in. With neither, the
  // popup stays where it was created.
  HWND reference = m_bPlaceAtOwner ? m_hOwner : (m_hOwner ? ::GetParent(m_hOwner) : nullptr);
  if (reference == nullptr) return;
  CRect ref, client;
  ::GetWindowRect(reference, &ref);
  GetClientRect(&client);
  // Puts the popup 40 pixels in from the reference window's right edge and 45 up from its bottom,
  // in screen coordinates.
  SetWindowPos(nullptr, ref.right - client.Width() - 40, ref.bottom - client.Height() - 45, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CProgressWnd::ShowIfHidden() {
  if (IsWindowVisible()) return;
  // SW_SHOWNA shows the popup without taking activation from the owner. The immediate redraw
  // paints it even before the operation returns to a message loop.
  ShowWindow(SW_SHOWNA);
  ModifyStyle(0, WS_VISIBLE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

BOOL CProgressWnd::DestroyWindow() {
  if (m_bModal) {
    m_bModal = FALSE;
    // The owner chain is enabled before the window goes away, so the owner can take activation
    // back.
    if (m_hDisabledWnd != nullptr) ::EnableWindow(m_hDisabledWnd, TRUE);
  }
  BOOL destroyed = CWnd::DestroyWindow();
  // Focus goes back only if the remembered window still exists.
  if (m_hPrevFocus != nullptr && ::IsWindow(m_hPrevFocus)) ::SetFocus(m_hPrevFocus);
  return destroyed;
}

int CProgressWnd::BeginModal(LPCWSTR title, BOOL bSmooth) {
  if (m_hWnd == nullptr) {
    m_bShowCancel = TRUE;
    // A window made here always shows the cancel button and is owned by the main window.
    if (!CreateProgressWindow(AfxGetMainWnd(), title, bSmooth)) return 0;
  }
  // Disable the topmost window of the enabled owner chain.
  HWND top = m_hWnd;
  // For a popup, GetParent yields its owner. The walk climbs while each next window is enabled and
  // stops at the top of the enabled chain or at the first disabled one.
  for (HWND next = ::GetParent(top); next != nullptr && ::IsWindowEnabled(next); next = ::GetParent(top)) top = next;
  // With no enabled owner above the popup, nothing is disabled and m_hDisabledWnd stays null.
  if (top != m_hWnd) {
    ::EnableWindow(top, FALSE);
    m_hDisabledWnd = top;
  }
  // The popup itself stays enabled, so its cancel button and keyboard input still work.
  EnableWindow(TRUE);
  m_bModal = TRUE;
  return 1;
}

int CProgressWnd::SetRange(int lower, int upper, int step) {
  if (m_hWnd == nullptr) return 0;
  // The range is kept locally as well, since SetPos computes its percentage from m_nLower and
  // m_nUpper, not from the control.
  int r = static_cast<int>(m_bar.SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper));
  m_nLower = lower;
  m_nUpper = upper;
  m_nStep = step;
  m_bar.SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step));
  return r;
}

int CProgressWnd::SetPos(int pos) {
  if (m_hWnd == nullptr) return m_nPos;
  ShowIfHidden();
  m_nPos = pos;
  // The percentage is rounded and relative to lower. For example, lower 0, upper 3 and pos 1 give
  // 33.33 + 0.5, which is 33. An empty or reversed range gives 0.
  int percent = m_nLower < m_nUpper
                    ? static_cast<int>(static_cast<double>(pos - m_nLower) * 100.0 / (m_nUpper - m_nLower) + 0.5)
                    : 0;
  // The title, bar position and repaint only change when the rounded percentage changes. Because
  // m_nLastPercent starts at 0, positions that still round to 0% leave the bar untouched.
  if (percent != m_nLastPercent) {
    m_nLastPercent = percent;
    CString title;
    title.Format(L"%s [%d%%]", m_title.GetString(), percent);
    SetWindowText(title);
    m_bar.SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos));
    m_bar.Invalidate(TRUE);
  }
  return 0;
}

void CProgressWnd::SetText(LPCWSTR format, ...) {
  if (m_hWnd == nullptr || format == nullptr) return;
  CString current;
  m_label.GetWindowText(current);
  current.Trim(L' ');
  // The difference is between the current trimmed text and the unformatted format string. When the
  // old text is longer, blanks are appended so the new line paints over its end. For example, 13
  // old characters against "Done" give d = 9 and 60 appended blanks.
  int d = current.GetLength() - static_cast<int>(wcslen(format));
  CString layout = format;
  if (d >= 1) {
    for (int i = 0; i < d + 21; ++i) layout += L"  ";
  }
  wchar_t buffer[512];
  va_list args;
  va_start(args, format);
  _vsnwprintf(buffer, 511, layout, args);
  va_end(args);
  // _vsnwprintf leaves the buffer unterminated when the output is truncated, so the last slot is
  // set by hand and the text is cut at 511 characters.
  buffer[511] = 0;
  m_label.SetWindowText(buffer);
}

// The widget's rectangle in the popup's client coordinates, as set by LayoutWindow.
CRect CProgressWnd::GetCancelRect() const { return m_pCancel->GetRect(); }

void CProgressWnd::PumpMessages(BOOL bAllowEsc) {
  // In modal mode, focus is pulled to the popup so Esc keystrokes arrive as WM_CHAR messages.
  if (m_bModal && ::GetFocus() != m_hWnd) SetFocus();
  CWinThread* thread = AfxGetThread();
  MSG local = {};
  // Messages are taken into the thread's current-message slot when a thread object exists, so
  // class-library code sees the message being dispatched.
  MSG& msg = thread ? thread->m_msgCur : local;
  MSG next;
  // Peeking without removing lets the loop inspect the next message for Esc or a release on the
  // cancel button before it is dispatched. The loop returns once the queue is empty or a cancel
  // was seen.
  while (!m_bCancelled && ::PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE)) {
    if (bAllowEsc && next.message == WM_CHAR && next.wParam == VK_ESCAPE) OnCancel();
    if (m_bModal && next.message == WM_LBUTTONUP && m_hWnd != nullptr) {
      // The click's client coordinates belong to the window under the mouse and are mapped through
      // screen coordinates into the popup's client area.
      POINT pt = {static_cast<short>(LOWORD(next.lParam)), static_cast<short>(HIWORD(next.lParam))};
      ::ClientToScreen(next.hwnd, &pt);
      ::ScreenToClient(m_hWnd, &pt);
      if (GetCancelRect().PtInRect(pt)) OnCancel();
    }
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(0);  // the main loop ends once the operation has returned
      return;
    }
    if (msg.message != WM_KICKIDLE) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

void CProgressWnd::OnCancel() {
  // The owner hears of it once, also when the release that cancels is dispatched afterwards.
  if (m_bCancelled) return;
  // The flag is set before anything else, so the SendMessage below cannot re-enter and notify
  // twice.
  m_bCancelled = TRUE;
  if (IsWindowVisible()) {
    ShowWindow(SW_HIDE);
    ModifyStyle(WS_VISIBLE, 0);
  }
  if (m_hOwner != nullptr && ::IsWindow(m_hOwner)) {
    ::SetForegroundWindow(m_hOwner);
    ::SendMessageW(m_hOwner, WM_PROGRESS_CANCELLED, 0, 0);
  }
}

void CProgressWnd::OnLButtonDown(UINT, CPoint point) {
  // Presses outside the button are ignored, so the widget only sees clicks on itself.
  if (GetCancelRect().PtInRect(point)) m_pCancel->OnLButtonDown(point);
}

void CProgressWnd::OnLButtonUp(UINT, CPoint point) {
  if (GetCancelRect().PtInRect(point)) m_pCancel->OnLButtonUp(point);
}

void CProgressWnd::OnMouseMove(UINT, CPoint point) {
  if (!m_bTrackingMouse) {
    TRACKMOUSEEVENT tme = {};
    tme.cbSize = sizeof(tme);
    // TME_LEAVE makes the system send WM_MOUSELEAVE. The one-millisecond hover is also requested.
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    tme.dwHoverTime = 1;
    // The flag holds whether tracking was armed. OnMouseLeave clears it, so the next move arms
    // tracking again.
    m_bTrackingMouse = ::TrackMouseEvent(&tme);
  }
  if (GetCancelRect().PtInRect(point)) {
    m_pCancel->OnMouseEnter();
  } else {
    m_pCancel->OnMouseLeave();
  }
}

void CProgressWnd::OnMouseLeave() {
  // Tracking ends with each leave notification, which is why the flag is cleared here.
  m_bTrackingMouse = FALSE;
  m_pCancel->OnMouseLeave();
}

BOOL CProgressWnd::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  // The black background is painted here, and the label is then redrawn on top of it.
  pDC->FillSolidRect(&rc, RGB(0, 0, 0));
  CString text;
  m_label.GetWindowText(text);
  // Setting the same text again makes the static control draw its line. CLabel's own paint handler
  // draws nothing.
  m_label.SetWindowText(text);
  m_label.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  return TRUE;
}

void CProgressWnd::OnPaint() {
  CPaintDC paint(this);
  CRect rc;
  GetClientRect(&rc);
  CMemoryDC mem(paint, rc.Width(), rc.Height());
  CDC dc;
  dc.Attach(mem);
  dc.FillSolidRect(&rc, RGB(0, 0, 0));
  if (m_bShowCancel) {
    // Getting the instance makes sure GDI+ is started before the Graphics object below is
    // constructed.
    CSkinImageCache::Instance();  // GDI+ runs while the cache lives
    Gdiplus::Graphics graphics(static_cast<HDC>(mem));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    // The core device draws into the same memory DC as GDI+ and the CDC, so the widget can use
    // whichever it needs.
    if (device != nullptr) device->Attach(mem, 0, 0, 2);
    m_pCancel->Draw(&graphics, &dc, device);
    if (device != nullptr) device->Release();
  }
  dc.Detach();
  // The text line was drawn by the erase: keep it.
  CRect label;
  // The label's window rectangle is turned into popup client coordinates to find the area to leave
  // alone.
  m_label.GetWindowRect(&label);
  ScreenToClient(&label);
  ::ExcludeClipRect(paint, label.left, label.top, label.right, label.bottom);
  mem.CopyTo(paint);
}

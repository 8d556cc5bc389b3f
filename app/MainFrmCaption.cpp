// The main frame's custom-drawn non-client area: caption strip, borders, logo, Home tab, document
// tabs and the caption buttons.
#include "app/MainFrm.h"

#include <gdiplus.h>

#include <algorithm>

#include "app/DocTabBar.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"
#include "ui/SkinWidget.h"

namespace {

// Looks up a caption label or tooltip by resource id in the app's language table.
CString CaptionText(UINT id) { return GetLangString("Quandor", id); }

// Chooses the caption font face from the ANSI code page. Each listed page gets its own face, and
// any other page falls back to the default face.
LPCWSTR CaptionFaceName(UINT codePage) {
  switch (codePage) {
    case 874: return L"Leelawadee UI";
    case 932: return L"Meiryo";
    case 936: return L"Microsoft Yahei UI";
    case 949: return L"Malgun Gothic";
    case 950: return L"Microsoft JhenHei UI";
    default: return L"Segoe UI";
  }
}

// True for the caption and for the eight border codes from HTLEFT through HTBOTTOMRIGHT. These are
// the hits whose press or move the system must see to move or size the window.
bool IsMoveOrSizeHit(WPARAM hit) { return hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT); }

// Turns the screen point packed in a non-client message into a point relative to the window's
// top-left corner, which is the frame the widgets, tab bar and logo are laid out in. The short
// casts keep negative coordinates on monitors left of or above the primary one.
CPoint ToWindowPoint(CWnd* wnd, LPARAM lParam) {
  CRect rc;
  wnd->GetWindowRect(&rc);
  return CPoint(static_cast<short>(LOWORD(lParam)) - rc.left, static_cast<short>(HIWORD(lParam)) - rc.top);
}

// The same packed point kept in screen coordinates, which is what the widgets' button handlers
// take.
CPoint ScreenPoint(LPARAM lParam) {
  return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

}  // namespace

// ---- the Home tab ----------------------------------------------------------------------------------

CCaptionButton::~CCaptionButton() = default;

// Pads the skin widget's measured size by 8 pixels wide and 4 high so the Home tab's text has room
// around it.
void CCaptionButton::Measure(int* pWidth, int* pHeight, BOOL bWithText) {
  CSkinWidget::Measure(pWidth, pHeight, bWithText);
  if (pWidth != nullptr) *pWidth += 8;
  if (pHeight != nullptr) *pHeight += 4;
}

// Draws the tab shape only while the widget is checked, so the selected Home tab stands out
// against the strip. The text is drawn with GDI on pDC, and nothing is drawn when there is no text
// or no DC.
void CCaptionButton::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice*) {
  CRect r = GetRect();
  if (IsChecked()) FillTabShape(pGraphics, r);
  CString text = GetText();
  if (text.IsEmpty() || pDC == nullptr) return;
  HDC dc = pDC->m_hDC;
  // The widget's font is selected only if it has a handle. Otherwise the DC's current font
  // measures and draws the text, and oldFont stays null so nothing is restored.
  HGDIOBJ oldFont = m_pFont != nullptr && m_pFont->m_hObject != nullptr ? ::SelectObject(dc, m_pFont->m_hObject) : nullptr;
  SIZE size = {};
  ::GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
  // The text is centred in the widget, then raised 4 pixels. E.g. a 60 by 50 rect at (80, 8) with
  // 36 by 18 text gives left 80 + 12 = 92 and top 8 + 16 - 4 = 20.
  RECT at = {r.left + (r.Width() - size.cx) / 2, r.top + (r.Height() - size.cy) / 2 - 4, 0, 0};
  at.right = at.left + size.cx;
  at.bottom = at.top + size.cy;
  // Checked wins over hover, so the selected Home tab keeps its colour under the mouse.
  COLORREF colour = IsChecked() ? m_crCheckedText : (IsHover() ? m_crHoverText : m_crText);
  COLORREF oldColour = ::SetTextColor(dc, colour);
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  ::DrawTextW(dc, text, text.GetLength(), &at, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldColour);
  // The font, colour and mode are put back so the shared memory DC is left as it was found for the
  // widgets drawn after this one.
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
}

// ---- building and layout -----------------------------------------------------------------------------

void CMainFrame::BuildCaption() {
  // Starts from the system caption font so weight, charset and quality follow the system. It then
  // forces an 18-pixel character height (the minus sign means character height) and a face suited
  // to the code page.
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW font = metrics.lfCaptionFont;
  font.lfHeight = -18;
  // Copying at most LF_FACESIZE - 1 characters keeps the last slot of the zeroed face-name buffer
  // out of the copy, so the name stays terminated.
  wcsncpy(font.lfFaceName, CaptionFaceName(::GetACP()), LF_FACESIZE - 1);
  m_captionFont.CreateFontIndirect(&font);

  // All caption images come from the Skins folder beside the program, and the image cache must
  // know that folder before GetImage below.
  CString skins = GetAppFolder() + L"Skins\\";
  CSkinImageCache::Instance()->SetSkinFolder(skins);
  // The caption is 42 pixels high and every other edge takes the system's sizing-frame width.
  // OnNcCalcSize, OnNcHitTest, PaintCaption and LayoutCaption all read these two values.
  m_nCaptionHeight = 42;
  m_nBorderWidth = ::GetSystemMetrics(SM_CXSIZEFRAME);
  m_bButtonDown = m_bTracking = m_bHover = 0;
  m_pBackground = CSkinImageCache::Instance()->GetImage(L"TitleBar\\FrameBackground.png");

  // Document tabs are 300 by 36 and use the caption font. The bar's area is given later, by
  // LayoutCaption.
  m_pTabBar = new CDocTabBar;
  m_pTabBar->SetOwner(this);
  m_pTabBar->SetTabSize(300, 36);
  m_pTabBar->SetFont(&m_captionFont);
  m_pTabBar->Init();

  // The logo is rendered once from a PDF to a 32 by 32 bitmap. LayoutCaption and PaintCaption both
  // allow this to be null.
  m_pLogo = RenderPdfIconToDib(skins + L"TitleBar\\logo.pdf", 32, 32);

  // Widgets are created with an empty rect. The groups place them when LayoutCaption sets their
  // origins.
  m_pHomeGroup = new CSkinWidgetGroup(this, FALSE);
  m_pHomeGroup->SetSeparatorExtent(0);
  auto* home = new CCaptionButton;
  home->Init(CaptionText(IDS_HOME), nullptr, CRect(0, 0, 0, 0), this, this, nullptr, ID_CAPTION_HOME);
  home->SetTextColor(RGB(255, 255, 255));
  home->SetHoverTextColor(0xCACACA);
  home->SetCheckedTextColor(0x161616);
  home->SetGap(12);
  home->SetFont(&m_captionFont);
  m_pHomeGroup->AddWidget(home, ID_CAPTION_HOME);
  // Checked from the start, as the window opens on the home page; OnHome checks it again later.
  home->SetChecked(TRUE);

  m_pSettingsGroup = new CSkinWidgetGroup(this, FALSE);
  m_pSettingsGroup->SetSeparatorExtent(0);
  m_pSettingsGroup->SetSpacing(8);
  struct Row {
    int id;
    UINT tooltip;
    LPCWSTR icon;
  };
  // For the settings and help buttons, the tooltip string id is the command id itself.
  for (const Row& row : {Row{ID_CAPTION_SETTINGS, ID_CAPTION_SETTINGS, L"TitleBar\\settings.pdf"},
                         Row{ID_CAPTION_HELP, ID_CAPTION_HELP, L"TitleBar\\help.pdf"}}) {
    auto* w = new CSkinWidget;
    w->Init(nullptr, CaptionText(row.tooltip), CRect(0, 0, 0, 0), this, this, skins + row.icon, row.id);
    // Only the settings button carries a drop-down, which is the main menu.
    if (row.id == ID_CAPTION_SETTINGS) w->SetMenuId(IDR_MAIN_MENU);
    m_pSettingsGroup->AddWidget(w, row.id);
  }

  m_pSystemGroup = new CSkinWidgetGroup(this, FALSE);
  m_pSystemGroup->SetSpacing(18);
  // The minimise, maximise and close buttons use 32 by 32 icons spaced 18 pixels apart, and their
  // tooltip string ids are fixed numbers.
  for (const Row& row : {Row{ID_CAPTION_MINIMIZE, 33082, L"TitleBar\\min.pdf"},
                         Row{ID_CAPTION_MAXIMIZE, 33083, L"TitleBar\\max.pdf"},
                         Row{ID_CAPTION_CLOSE, 33084, L"TitleBar\\close.pdf"}}) {
    auto* w = new CSkinWidget;
    w->SetIconSize(32, 32);
    w->Init(nullptr, CaptionText(row.tooltip), CRect(0, 0, 0, 0), this, this, skins + row.icon, row.id);
    m_pSystemGroup->AddWidget(w, row.id);
  }
}

// Places every caption element in window coordinates: logo, Home tab and document tabs from the
// left, then the settings and system groups anchored to the right edge. Returns at once until
// BuildCaption has created the groups.
void CMainFrame::LayoutCaption(UINT nType, int cx, int) {
  if (m_pHomeGroup == nullptr) return;
  CRect window;
  GetWindowRect(&window);
  if (nType != SIZE_MINIMIZED && nType != SIZE_MAXHIDE) {
    // Sets a window-sized region with 5-pixel rounded corners, skipped while minimised or hidden.
    // Once SetWindowRgn succeeds the system owns the region, so it is not deleted here.
    HRGN region = ::CreateRoundRectRgn(0, 0, window.Width() + 1, window.Height() + 1, 5, 5);
    ::SetWindowRgn(m_hWnd, region, TRUE);
  }
  // A zero width keeps the previous layout, so only the region and repaint steps run.
  if (cx != 0) {
    int lw = m_pLogo != nullptr ? static_cast<int>(m_pLogo->GetWidth()) : 0;
    int lh = m_pLogo != nullptr ? static_cast<int>(m_pLogo->GetHeight()) : 0;
    // The logo sits at (24, 8), and the Home group starts 6 pixels to its right at the same top.
    m_rcLogo = CRect(24, 8, 24 + lw, 8 + lh);
    m_pHomeGroup->SetOrigin(CPoint(m_rcLogo.right + 6, 8), TRUE);
    CRect bounds = m_pHomeGroup->GetBounds();
    // The Home group, and its first widget by the same amount, is stretched to the full caption
    // height measured from its own top. E.g. bounds from 8 to 38 give grow = 8 + 42 - 38 = 12 and
    // a new bottom of 50.
    int grow = bounds.top + m_nCaptionHeight - bounds.bottom;
    bounds.bottom = bounds.top + m_nCaptionHeight;
    if (CSkinWidget* home = m_pHomeGroup->GetAt(0)) {
      CRect r = home->GetRect();
      r.bottom += grow;
      home->SetRect(r);
    }
    m_pHomeGroup->SetBounds(bounds, TRUE);

    int width = window.Width();
    // The group is first laid out at the origin to learn its width. It is then shifted so its
    // right edge sits 20 pixels inside the window and it is centred vertically in the caption.
    // E.g. a 1000-wide window and a group 150 wide: offset 1000 - 150 - 20 = 830, so the right
    // edge lands at 980.
    m_pSystemGroup->SetOrigin(CPoint(0, 0), TRUE);
    CRect sys = m_pSystemGroup->GetBounds();
    m_pSystemGroup->Offset(width - sys.right - 20, (m_nCaptionHeight - sys.Height()) / 2);
    sys = m_pSystemGroup->GetBounds();
    m_pSettingsGroup->SetOrigin(CPoint(0, 0), TRUE);
    CRect set = m_pSettingsGroup->GetBounds();
    // The settings group's right edge sits 120 pixels left of the system group, and it is centred
    // on the system group's middle line rather than on the caption.
    m_pSettingsGroup->Offset(sys.left - 120 - set.right, sys.top + sys.Height() / 2 - set.Height() / 2 - set.top);
    set = m_pSettingsGroup->GetBounds();

    if (m_pTabBar != nullptr) {
      // The tabs take the space between the Home tab and a point 40 pixels short of the settings
      // group, from y = 6 down to one border width above the caption's bottom.
      int left = m_pHomeGroup->GetBounds().right + 1;
      int right = set.left - 40;
      m_pTabBar->SetArea(left, 6, right - left, m_nCaptionHeight - m_nBorderWidth - 6);
      // With no tabs there is nothing to lay out. The repaint below still covers restore and
      // maximise.
      if (m_pTabBar->GetCount() > 0) {
        m_pTabBar->Layout();
        PaintCaption();
      }
    }
  }
  // Restored and maximised sizes always repaint, so the new region and layout show at once.
  if (nType == SIZE_RESTORED || nType == SIZE_MAXIMIZED) PaintCaption();
}

// ---- painting ------------------------------------------------------------------------------------------

void CMainFrame::PaintCaption() {
  // Draws the whole non-client area in one pass. It does nothing before BuildCaption has loaded
  // the background or before the window exists.
  if (m_pBackground == nullptr || m_hWnd == nullptr) return;
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  const int W = window.Width(), H = window.Height(), C = m_nCaptionHeight, B = m_nBorderWidth;
  const int IW = static_cast<int>(m_pBackground->GetWidth()), IH = static_cast<int>(m_pBackground->GetHeight());
  HDC windowDC = ::GetWindowDC(m_hWnd);
  if (windowDC == nullptr) return;
  // The client rect begins at (B, C) in window coordinates, where OnNcCalcSize put it. Clipping it
  // out keeps the final BitBlt from painting over the client area.
  client.OffsetRect(B, C);
  ::ExcludeClipRect(windowDC, client.left, client.top, client.right, client.bottom);

  // Everything is drawn into a window-sized memory bitmap and then copied in one BitBlt, so the
  // frame never shows half-drawn.
  HDC memDC = ::CreateCompatibleDC(windowDC);
  HBITMAP bitmap = ::CreateCompatibleBitmap(windowDC, W, H);
  HGDIOBJ oldBitmap = ::SelectObject(memDC, bitmap);
  ::SetBkMode(memDC, TRANSPARENT);
  {
    // The Graphics object lives in this inner block so it is destroyed before the bitmap is
    // deselected and the memory DC deleted.
    Gdiplus::Graphics graphics(memDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // Stretches the source rect (sx, sy, sw, sh) of the background image onto the window rect (x,
    // y, w, h).
    auto draw = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
      graphics.DrawImage(m_pBackground, Gdiplus::Rect(x, y, w, h), sx, sy, sw, sh, Gdiplus::UnitPixel);
    };
    // The bottom border, bottom corners and side borders are drawn from B-by-B and C-by-C patches.
    // The side strips span H - 2C, between the caption and the bottom corners.
    draw(0, H - B, W, B, C, IH - B, B, B);
    draw(W - C, H - C, C, C, IW - C, IH - C, C, C);
    draw(0, H - C, C, C, 0, IH - C, C, C);
    draw(0, C, B, H - 2 * C, 0, C, B, B);
    draw(W - B, C, B, H - 2 * C, IW - B, C, B, B);
    // A 5-pixel column taken from x = 50 is stretched across the full width. The image's own
    // 50-pixel left and right ends are then drawn over the two ends, which is why they come after
    // the stretch.
    draw(0, 0, W, C, 50, 0, 5, C);
    draw(0, 0, 50, C, 0, 0, 50, C);
    draw(W - 50, 0, 50, C, IW - 50, 0, 50, C);

    // The CDC only wraps memDC for the widgets and the tab bar. Detach below keeps its destructor
    // from deleting a DC that DeleteDC frees later.
    CDC dc;
    dc.Attach(memDC);
    // The core device draws the logo bitmap. If the device cannot be created, the logo is skipped
    // and the groups get a null device.
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    if (device != nullptr) {
      device->Attach(memDC, 0, 0, 2);
      if (m_pLogo != nullptr) device->DrawBitmap(m_pLogo, m_rcLogo.left, m_rcLogo.top, 0);
    }
    // Groups draw after the logo, and the tab bar draws last, so tabs sit on top of anything they
    // overlap.
    for (CSkinWidgetGroup* group : {m_pHomeGroup, m_pSettingsGroup, m_pSystemGroup}) {
      if (group != nullptr) group->DrawAll(&graphics, &dc, device);
    }
    if (m_pTabBar != nullptr) m_pTabBar->Draw(&dc);
    ::BitBlt(windowDC, 0, 0, W, H, memDC, 0, 0, SRCCOPY);
    // The device is released only after the blit, because it is attached to memDC until then.
    if (device != nullptr) device->Release();
    dc.Detach();
  }
  ::SelectClipRgn(windowDC, nullptr);
  ::SelectObject(memDC, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memDC);
  ::ReleaseDC(m_hWnd, windowDC);
}

// Tries the Home, settings and system groups in that order, skipping any group whose bounds miss
// the point. The first widget hit gives its id and, if asked, its rect; -1 means no widget was
// hit.
int CMainFrame::HitTestCaption(CPoint point, CRect* pRect) {
  for (CSkinWidgetGroup* group : {m_pHomeGroup, m_pSettingsGroup, m_pSystemGroup}) {
    if (group == nullptr || !group->PtInBounds(point)) continue;
    if (CSkinWidget* w = group->HitTest(point)) {
      if (pRect != nullptr) *pRect = w->GetRect();
      return w->GetId();
    }
  }
  return -1;
}

// Searches the three groups in the same order for a command id, returning null when none has it.
CSkinWidget* CMainFrame::FindCaptionWidget(int id) const {
  for (CSkinWidgetGroup* group : {m_pHomeGroup, m_pSettingsGroup, m_pSystemGroup}) {
    if (CSkinWidget* w = group != nullptr ? group->FindById(id) : nullptr) return w;
  }
  return nullptr;
}

// ---- non-client messages -------------------------------------------------------------------------------

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The caption is built only once the base class accepts creation. This happens before
    // WM_NCCALCSIZE, which needs the caption height and border width that BuildCaption sets.
    case WM_NCCREATE: {
      LRESULT result = CMDIFrameWndEx::WindowProc(message, wParam, lParam);
      if (result) BuildCaption();
      return result;
    }
    // When a popup menu closes, the caption is redrawn, and the message still goes on to the base
    // class.
    case WM_UNINITMENUPOPUP:
      PaintCaption();
      break;
    case WM_SETTEXT: {
      // The system draws its own caption when the text of a captioned window changes.
      LRESULT result = CMDIFrameWndEx::WindowProc(message, wParam, lParam);
      PaintCaption();
      return result;
    }
    // These two codes are answered here with a repaint and never reach the base class.
    case 0xAE:
    case 0xAF:
      PaintCaption();
      return 0;
    default:
      break;
  }
  return CMDIFrameWndEx::WindowProc(message, wParam, lParam);
}

// Only the proposed rect of the nonzero-wParam form is narrowed: the caption height comes off the
// top and the border width off the other three sides. Returning 0 makes that rect the client area.
// E.g. a 1000 by 700 window with B = 4 gets a 992 by 654 client.
LRESULT CMainFrame::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
  if (wParam != 0) {
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    RECT& rc = params->rgrc[0];
    rc.top += m_nCaptionHeight;
    rc.left += m_nBorderWidth;
    rc.right -= m_nBorderWidth;
    rc.bottom -= m_nBorderWidth;
  }
  return 0;
}

// The base handler is never called, so the system frame is never drawn; the custom painter covers
// the whole non-client area.
LRESULT CMainFrame::OnNcPaint(WPARAM, LPARAM) {
  PaintCaption();
  return 0;
}

// Default processing is skipped so the system does not draw its own caption on activation changes.
// Returning TRUE lets the activation change proceed.
LRESULT CMainFrame::OnNcActivate(WPARAM, LPARAM) {
  PaintCaption();
  return TRUE;
}

LRESULT CMainFrame::OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  // Sets the caption plus one border as the minimum height. This value survives only in
  // full-screen mode, because the other branch replaces the whole minimum track size.
  info->ptMinTrackSize.y = m_nCaptionHeight + m_nBorderWidth;
  ::DefWindowProcW(m_hWnd, WM_GETMINMAXINFO, wParam, lParam);
  // In full screen, the maximised size, the largest track size and the maximised position all come
  // from m_rcFullScreen.
  if (m_bFullScreen) {
    POINT size = {m_rcFullScreen.right - m_rcFullScreen.left, m_rcFullScreen.bottom - m_rcFullScreen.top};
    info->ptMaxSize = size;
    info->ptMaxTrackSize = size;
    info->ptMaxPosition = {m_rcFullScreen.left, m_rcFullScreen.top};
  } else {
    // 800 by 800 at least, but never more than the screen's work area: on a smaller screen the
    // window would hang over its bottom edge, with the page bar out of sight.
    RECT work = {0, 0, 800, 800};
    MONITORINFO monitor = {sizeof(MONITORINFO)};
    // If the monitor lookup fails, the 800 by 800 default stands, and so does that minimum. E.g. a
    // 1366 by 728 work area gives a minimum of 800 by 728.
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) work = monitor.rcWork;
    info->ptMinTrackSize = {std::min(800L, static_cast<LONG>(work.right - work.left)),
                            std::min(800L, static_cast<LONG>(work.bottom - work.top))};
  }
  return 0;
}

// Asks once for hover and leave notices over the non-client area, with hover after 1 ms.
// m_bTracking stops later moves from asking again, and OnNcMouseLeave clears it because a leave
// notice ends the request.
void CMainFrame::TrackNcLeave() {
  if (m_bTracking) return;
  TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE | TME_NONCLIENT, m_hWnd, 1};
  m_bTracking = ::TrackMouseEvent(&track) ? 1 : 0;
}

LRESULT CMainFrame::OnNcMouseMove(WPARAM wParam, LPARAM lParam) {
  TrackNcLeave();
  // Move and size hits also go to the default handler, as they would for a standard frame.
  if (IsMoveOrSizeHit(wParam)) ::DefWindowProcW(m_hWnd, WM_NCMOUSEMOVE, wParam, lParam);
  CPoint point = ToWindowPoint(this, lParam);
  // The tab bar gets moves inside its area and a leave as soon as the point is outside it, so its
  // hover state drops when the mouse moves to another part of the caption.
  if (m_pTabBar != nullptr) {
    if (m_pTabBar->PtInArea(point)) {
      m_pTabBar->OnMouseMove(point);
    } else {
      m_pTabBar->OnMouseLeave();
    }
  }
  // The hot widget changes only when the widget under the mouse changes, and each change repaints
  // once.
  int hit = HitTestCaption(point, nullptr);
  int hot = m_pHotWidget != nullptr ? m_pHotWidget->GetId() : -1;
  if (hit != hot) {
    if (m_pHotWidget != nullptr) m_pHotWidget->OnMouseLeave();
    m_pHotWidget = nullptr;
    if (hit != -1) {
      m_pHotWidget = FindCaptionWidget(hit);
      // A checked widget, such as the selected Home tab, gets no enter notice, so its checked look
      // is kept.
      if (m_pHotWidget != nullptr && !m_pHotWidget->IsChecked()) m_pHotWidget->OnMouseEnter();
    }
    PaintCaption();
  }
  // While a press is held, every move repaints so the pressed look follows the mouse.
  if (m_bButtonDown) PaintCaption();
  return 0;
}

// Only records the hover in m_bHover; nothing is drawn.
LRESULT CMainFrame::OnNcMouseHover(WPARAM, LPARAM) {
  m_bHover = 1;
  return 0;
}

LRESULT CMainFrame::OnNcMouseLeave(WPARAM, LPARAM) {
  // The mouse has left the non-client area. Tracking has ended, the hover and hot states are
  // cleared, and the caption is repainted before the press flag drops.
  m_bTracking = 0;
  m_bHover = 0;
  if (m_pTabBar != nullptr) m_pTabBar->OnMouseLeave();
  if (m_pHotWidget != nullptr) m_pHotWidget->OnMouseLeave();
  m_pHotWidget = nullptr;
  PaintCaption();
  m_bButtonDown = 0;
  return 0;
}

LRESULT CMainFrame::OnNcLButtonDown(WPARAM wParam, LPARAM lParam) {
  CPoint point = ToWindowPoint(this, lParam);
  // A caption widget takes the press first. Every widget except Home stops here, so a press on a
  // button never starts a window move, and its action waits for OnNcLButtonUp.
  int hit = HitTestCaption(point, nullptr);
  if (hit != -1) {
    CSkinWidget* w = FindCaptionWidget(hit);
    if (w != nullptr) w->OnLButtonDown(ScreenPoint(lParam));
    PaintCaption();
    if (hit != ID_CAPTION_HOME) return 0;
    // The Home tab acts on the press.
    if (w != nullptr) w->OnLButtonUp(ScreenPoint(lParam));
  }
  // The tabs get the press next. A press on a tab's close button or on the add button ends here;
  // any other press in the tab area goes on to the move check below.
  if (m_pTabBar != nullptr && m_pTabBar->PtInArea(point)) {
    m_pTabBar->OnLButton(point, 0);
    PaintCaption();
    if (m_pTabBar->IsOnCloseButton(point)) return 0;
    // The add button's menu took the release: no window move may start after it.
    if (m_pTabBar->IsOnAddButton(point)) return 0;
  }
  // The whole strip answers HTCAPTION, so a press on empty caption, a tab or the Home tab reaches
  // the default handler, which moves or sizes the window. m_bButtonDown marks the press as held.
  if (IsMoveOrSizeHit(wParam)) {
    m_bButtonDown = 1;
    ::DefWindowProcW(m_hWnd, WM_NCLBUTTONDOWN, wParam, lParam);
  }
  return 0;
}

LRESULT CMainFrame::OnNcLButtonUp(WPARAM wParam, LPARAM lParam) {
  CPoint point = ToWindowPoint(this, lParam);
  int hit = HitTestCaption(point, nullptr);
  // A button acts on a release that follows a press on it. A double click on the caption of a
  // maximised window restores it between its two clicks; the second release then lands where the
  // restored window may have a caption button (the minimise button, say), which was never pressed.
  CSkinWidget* released = hit != -1 ? FindCaptionWidget(hit) : nullptr;
  bool pressed = released != nullptr && released->IsPressed();
  // Any other widget still pressed, because the press started on it and the release happened
  // elsewhere, is reset without acting.
  for (CSkinWidgetGroup* group : {m_pHomeGroup, m_pSettingsGroup, m_pSystemGroup}) {
    for (int i = 0; group != nullptr && i < group->GetCount(); ++i) {
      CSkinWidget* w = group->GetAt(i);
      if (w != released && w->IsPressed()) w->OnMouseLeave();
    }
  }
  bool systemButton = hit == ID_CAPTION_MINIMIZE || hit == ID_CAPTION_MAXIMIZE || hit == ID_CAPTION_CLOSE;
  // The window changes under the mouse: the button is no longer held.
  if (pressed && systemButton) released->OnMouseLeave();
  m_bButtonDown = 0;
  // The release is outside every widget. With no tab bar the default handler takes it; outside the
  // tab area it is dropped; inside, the tab bar handles the release.
  if (hit == -1) {
    if (m_pTabBar == nullptr) {
      ::DefWindowProcW(m_hWnd, WM_NCLBUTTONUP, wParam, lParam);
      return 0;
    }
    if (!m_pTabBar->PtInArea(point)) return 0;
    m_pTabBar->OnLButton(point, 1);
    // When the release leaves no tabs, as after closing the last one, the frame becomes the pane's
    // command target and the home page is shown.
    if (m_pTabBar->GetCount() == 0) {
      SetPaneCommandTarget(this);
      OnHome();
    }
  } else if (pressed && hit == ID_CAPTION_MINIMIZE) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  } else if (pressed && hit == ID_CAPTION_MAXIMIZE) {
    // Maximise toggles: a zoomed window is restored, any other window is maximised.
    SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE);
  } else if (pressed && hit == ID_CAPTION_CLOSE) {
    // Nothing touches the window after the close request, since closing may have destroyed it.
    SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return 0;
  } else if (pressed) {
    // Settings, help and the other caption widgets act through their own release handler, and only
    // when the press began on them.
    released->OnLButtonUp(ScreenPoint(lParam));
  }
  PaintCaption();
  return 0;
}

// The second of two quick clicks arrives here instead of as a press. On empty caption it toggles
// between maximised and restored; on a widget it counts as a press, so the following release still
// finds the widget pressed.
LRESULT CMainFrame::OnNcLButtonDblClk(WPARAM, LPARAM lParam) {
  CPoint point = ToWindowPoint(this, lParam);
  int hit = HitTestCaption(point, nullptr);
  if (hit == -1) {
    // The y test keeps double clicks on the side and bottom borders from toggling the window.
    if (point.y >= 0 && point.y < m_nCaptionHeight) ShowWindow(IsZoomed() ? SW_RESTORE : SW_SHOWMAXIMIZED);
  } else if (CSkinWidget* w = FindCaptionWidget(hit)) {
    w->OnLButtonDown(ScreenPoint(lParam));
  }
  PaintCaption();
  return 0;
}

// The system's own hit test knows only its caption (about half as high as ours) and answers "nowhere"
// for the rest of the strip, where the system then drops every button press: the Home tab, the
// tabs and the caption buttons would never see one. The whole strip is caption here, the borders
// size the window while it is not maximised, and the client area is the client.
LRESULT CMainFrame::OnNcHitTest(WPARAM, LPARAM lParam) {
  CRect window;
  GetWindowRect(&window);
  CPoint p = ScreenPoint(lParam);
  if (!window.PtInRect(p)) return HTNOWHERE;
  CPoint at(p.x - window.left, p.y - window.top);
  const int W = window.Width(), H = window.Height(), B = m_nBorderWidth, C = m_nCaptionHeight;
  // The client area begins at (B, C), where OnNcCalcSize put it.
  if (at.x >= B && at.x < W - B && at.y >= C && at.y < H - B) return HTCLIENT;
  // Edges size the window only when it is neither maximised nor full screen and has a border.
  if (!IsZoomed() && !m_bFullScreen && B > 0) {
    // Corners take a little more than the border so that they can be found.
    const int corner = std::max(B, 8);
    bool left = at.x < B, right = at.x >= W - B, top = at.y < B, bottom = at.y >= H - B;
    bool nearLeft = at.x < corner, nearRight = at.x >= W - corner;
    bool nearTop = at.y < corner, nearBottom = at.y >= H - corner;
    // Corners are checked before plain edges. E.g. with B = 4, a point at (2, 6) is on the left
    // edge and within 8 of the top, so it is HTTOPLEFT; a point at (2, 20) is only HTLEFT.
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (bottom) return HTBOTTOM;
  }
  // Whatever is left is caption above y = C and border below it, so a maximised or full-screen
  // window has no sizing edges at all.
  return at.y < C ? HTCAPTION : HTBORDER;
}

// Right presses in the tab area go to the tab bar and stop there; anywhere else the default
// handler gets them.
LRESULT CMainFrame::OnNcRButtonDown(WPARAM wParam, LPARAM lParam) {
  CPoint point = ToWindowPoint(this, lParam);
  if (m_pTabBar != nullptr && m_pTabBar->PtInArea(point)) {
    m_pTabBar->OnRButtonDown(point);
    return 0;
  }
  return ::DefWindowProcW(m_hWnd, WM_NCRBUTTONDOWN, wParam, lParam);
}

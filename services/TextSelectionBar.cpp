/*
 * Implements the floating bar shown over a text selection, with Copy and Translate buttons, and
 * its shadow window. On creation the bar builds its skin-widget buttons and a shadow window
 * created as a sibling under the same parent. On each resize it clips itself to a rounded region,
 * lays out the buttons and moves the shadow 4 pixels right and down, and the shadow paints a copy
 * of the bar's pixels with a dark band at its foot. Mouse input goes to the widget under the
 * pointer, and the button commands come back as OnCopy and OnTranslate. The Translate menu toggles
 * bits 1 and 2 of the application's translate flags.
 */
#include "services/TextSelectionBar.h"

#include <gdiplus.h>

#include <cstdlib>
#include <cstring>

#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CMenu.h"
#include "classlib/MessageMap.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "resources/resource.h"
#include "services/FloatTranslateWnd.h"
#include "ui/SkinWidget.h"

namespace {

// Each id becomes one button whose text is the translated string of the same id, added to the
// group in this order.
const UINT kBarCommands[] = {ID_SELBAR_COPY, ID_SELBAR_TRANSLATE};

}  // namespace

// ---- shadow ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSelectionBarShadow, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CSelectionBarShadow::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  LONG_PTR ex = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
  // The shadow is layered, lets the mouse through and is never activated, and the topmost bit is
  // cleared so that it cannot rise above other windows.
  ex = (ex | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE) & ~static_cast<LONG_PTR>(WS_EX_TOPMOST);
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex);
  return 0;
}

void CSelectionBarShadow::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The corner size 21 is the same as the bar's region, so the shadow has the bar's outline.
  if (cx > 0 && cy > 0) ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, cx, cy, 21, 21), TRUE);
}

// Nothing is erased; all drawing happens in OnPaint, so the background never flashes.
BOOL CSelectionBarShadow::OnEraseBkgnd(CDC*) { return TRUE; }

void CSelectionBarShadow::OnPaint() {
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    if (m_pBar != nullptr && m_pBar->m_hWnd != nullptr) {
      // The bar's window pixels are copied at (-4, -4), undoing the offset OnSize gives the
      // shadow, so that the copy lines up with the bar lying over it.
      HDC bar = ::GetWindowDC(m_pBar->m_hWnd);
      ::BitBlt(p.memory, -4, -4, p.client.Width(), p.client.Height(), bar, 0, 0, SRCCOPY);
      ::ReleaseDC(m_pBar->m_hWnd, bar);
    }
    // A soft edge along the bottom six pixels.
    int w = p.client.Width() - 8, h = p.client.Height();
    // w leaves out 8 pixels of the width; a window 8 pixels wide or less, or 6 pixels tall or
    // less, gets no band.
    if (w <= 0 || h <= 6) return;
    Gdiplus::Rect band(0, 0, w, h);
    Gdiplus::LinearGradientBrush brush(band, Gdiplus::Color(0, 255, 255, 255), Gdiplus::Color(255, 0, 0, 0),
                                       Gdiplus::LinearGradientModeVertical);
    Gdiplus::Color colours[3] = {Gdiplus::Color(0, 255, 255, 255), Gdiplus::Color(255, 0, 0, 0),
                                 Gdiplus::Color(255, 0, 0, 0)};
    Gdiplus::REAL positions[3] = {0.0f, 0.5f, 1.0f};
    // The colour runs from transparent white at the top to opaque black at the middle and stays
    // black to the bottom.
    brush.SetInterpolationColors(colours, positions, 3);
    Gdiplus::Region outside(band);
    // Only the last six rows are filled: with h = 40 these are rows 34 to 39, which lie in the
    // black half of the gradient.
    outside.Exclude(Gdiplus::Rect(0, 0, w, h - 6));
    p.graphics->FillRegion(&brush, &outside);
  });
}

// ---- the bar -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTextSelectionBar, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_COMMAND(ID_SELBAR_COPY, &CTextSelectionBar::OnCopy)
  ON_COMMAND(ID_SELBAR_TRANSLATE, &CTextSelectionBar::OnTranslate)
  ON_COMMAND(ID_TRANS_OPEN_RIGHT_PANEL, &CTextSelectionBar::OnRightPanelMode)
  ON_COMMAND(ID_TRANS_OPEN_FLOATING, &CTextSelectionBar::OnFloatingMode)
END_MESSAGE_MAP()

const wchar_t* CTextSelectionBar::FaceForCodePage(unsigned codePage) {
  // The face depends on the system ANSI code page; any code page not listed gets Segoe UI.
  switch (codePage) {
    case 874: return L"Leelawadee UI";
    case 932: return L"Meiryo";
    case 936: return L"Microsoft Yahei UI";
    case 949: return L"Malgun Gothic";
    case 950: return L"Microsoft JhenHei UI";
    default: return L"Segoe UI";
  }
}

CTextSelectionBar::CTextSelectionBar() {
  LOGFONTW lf = {};
  ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
  ::lstrcpynW(lf.lfFaceName, FaceForCodePage(::GetACP()), LF_FACESIZE);
  // The icon-title font is taken as the base with its face replaced; the height keeps its
  // magnitude doubled but becomes positive, so -12 becomes 24, which Windows reads as a cell
  // height rather than a character height.
  lf.lfHeight = std::abs(lf.lfHeight) * 2;
  lf.lfWeight = FW_NORMAL;
  m_font.CreateFontIndirect(&lf);
}

CTextSelectionBar::~CTextSelectionBar() {
  // The button group is owned here, while the shadow is a member and goes with the object.
  delete m_pButtons;
  if (m_hRegion != nullptr) ::DeleteObject(m_hRegion);
}

void CTextSelectionBar::AddButtons(CSkinWidgetGroup* group, CWnd* target) {
  group->SetSpacing(4);
  for (UINT id : kBarCommands) {
    auto* w = new CSkinWidget;
    w->SetFont(&m_font);
    w->SetPadding(2);
    w->SetIconSize(0, 0);
    w->SetTextColor(RGB(0, 0, 0));
    w->SetHoverTextColor(RGB(205, 205, 205));
    w->SetAutoDisable(FALSE);
    // Each button has no icon, black text that turns grey on hover and is never disabled
    // automatically; its command id is the string id, and its commands go to target.
    w->Init(GetLangString("Quandor", id), L"", CRect(0, 0, 0, 0), this, target, nullptr, static_cast<int>(id));
    group->AddWidget(w, static_cast<int>(id));
  }
}

CSize CTextSelectionBar::BuildButtons() {
  CSkinWidgetGroup scratch(this, FALSE);
  AddButtons(&scratch, this);
  scratch.SetOrigin(CPoint(0, 0), TRUE);
  CRect bounds = scratch.GetBounds();
  // The buttons are measured on a scratch group laid out at the origin, and 8 is added to each
  // dimension: buttons spanning 120 by 30 give a bar of 128 by 38.
  return CSize(bounds.Width() + 8, bounds.Height() + 8);
}

void CTextSelectionBar::SetOwnerView(CWnd* owner) {
  m_pOwner = owner;
  // Existing buttons are retargeted to owner; before OnCreate there are none, so only the pointer
  // is stored.
  for (int i = 0; m_pButtons != nullptr && i < m_pButtons->GetCount(); ++i) m_pButtons->GetAt(i)->SetCommandTarget(owner);
}

CSkinWidget* CTextSelectionBar::FindButton(int id) const { return m_pButtons ? m_pButtons->FindById(id) : nullptr; }

int CTextSelectionBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_pButtons = new CSkinWidgetGroup(this, FALSE);
  AddButtons(m_pButtons, this);
  if (CWnd* parent = GetParent()) {
    // The shadow is a child of the bar's parent, so it can reach outside the bar; if there is no
    // parent or the creation fails, the bar works without a shadow.
    if (m_shadow.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, 0)) m_shadow.SetOwnerBar(this);
  }
  return 0;
}

void CTextSelectionBar::OnDestroy() {
  // The capture is released if this window holds it, so the mouse is not left captured by a
  // destroyed window.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_font.DeleteObject();
  if (m_shadow.m_hWnd != nullptr) m_shadow.DestroyWindow();
  CWnd::OnDestroy();
}

BOOL CTextSelectionBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CTextSelectionBar::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (cx <= 0 || cy <= 0) return;
  // The window owns the region it is given; ours is a copy kept for reference.
  ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, cx, cy, 21, 21), TRUE);
  // The shadow takes the bar's rectangle in the parent's client coordinates, shifted 4 pixels
  // right and 4 down.
  if (m_shadow.m_hWnd != nullptr && GetParent() != nullptr) {
    CRect r;
    GetWindowRect(&r);
    GetParent()->ScreenToClient(&r);
    r.OffsetRect(4, 4);
    m_shadow.MoveWindow(&r, TRUE);
  }
  if (m_pButtons != nullptr) m_pButtons->SetOrigin(CPoint(4, 1), TRUE);
}

void CTextSelectionBar::OnPaint() {
  PaintSkinBuffered(this, [this](const CSkinPaint& p) {
    const CRect& c = p.client;
    // A one-pixel grey frame is drawn first, with a pen created and deleted on each paint; the
    // rounded fill goes over it 2 pixels narrower and shorter.
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(182, 182, 182));
    HGDIOBJ old = ::SelectObject(p.memory, pen);
    ::MoveToEx(p.memory, c.left, c.bottom - 1, nullptr);
    ::LineTo(p.memory, c.right - 1, c.bottom - 1);
    ::LineTo(p.memory, c.right - 1, c.top);
    ::LineTo(p.memory, c.left, c.top);
    ::LineTo(p.memory, c.left, c.bottom - 1);
    ::SelectObject(p.memory, old);
    ::DeleteObject(pen);
    DWORD blue = 0xFF6597FB;
    DrawRoundedRect(p.graphics, static_cast<float>(c.left), static_cast<float>(c.top),
                    static_cast<float>(c.Width() - 2), static_cast<float>(c.Height() - 2), 21, blue, 1.0f, false, true,
                    blue);
    if (m_pButtons != nullptr) m_pButtons->DrawAll(p.graphics, p.dc, p.device);
  });
}

void CTextSelectionBar::OnMouseMove(UINT, CPoint point) {
  // The hover tracker gets the widget under the pointer, or null when the pointer is outside every
  // button.
  m_hover.Move(m_hWnd, m_pButtons ? m_pButtons->HitTest(point) : nullptr);
}

void CTextSelectionBar::OnMouseLeave() { m_hover.Leave(); }

void CTextSelectionBar::OnLButtonDown(UINT, CPoint point) {
  // The press goes to the widget under the pointer first and then to the default processing.
  if (CSkinWidget* w = m_pButtons ? m_pButtons->HitTest(point) : nullptr) w->OnLButtonDown(point);
  Default();
}

void CTextSelectionBar::OnLButtonUp(UINT, CPoint point) {
  if (CSkinWidget* w = m_pButtons ? m_pButtons->HitTest(point) : nullptr) w->OnLButtonUp(point);
  Default();
}

void CTextSelectionBar::HideAll() {
  if (m_hWnd != nullptr) ShowWindow(SW_HIDE);
  if (m_shadow.m_hWnd != nullptr) m_shadow.ShowWindow(SW_HIDE);
}

void CTextSelectionBar::OnCopy() {
  // Without a page and a tool, nothing happens; otherwise the bar hides before the copy.
  if (m_pPage == nullptr || m_pTool == nullptr) return;
  HideAll();
  // The bar copies only what the document lets a reader copy.
  int copy = 0;
  if (IQndEdt_Document* document = m_pPage->GetDocument())
    document->GetPermissions(nullptr, nullptr, nullptr, nullptr, &copy, nullptr, nullptr);
  // A page with no document leaves copy at 0, so the user hears a warning beep and nothing is
  // copied, as with a zero copy permission.
  if (!copy) {
    ::MessageBeep(MB_ICONWARNING);
    return;
  }
  m_pTool->Copy(m_pPage);
}

void CTextSelectionBar::OnTranslate() {
  CMenu menu;
  if (!menu.LoadMenu(IDR_TRANSLATE_MODE_MENU)) return;
  TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu.m_hMenu, IDR_TRANSLATE_MODE_MENU);
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  IQndEdt_AppServices* hub = QndGetAppServices();
  // Each menu item's check mark mirrors one flag bit: bit 1 for the right panel, bit 2 for the
  // floating window.
  int flags = hub ? hub->GetTranslateFlags() : 0;
  ::CheckMenuItem(popup->m_hMenu, ID_TRANS_OPEN_RIGHT_PANEL, MF_BYCOMMAND | ((flags & 1) ? MF_CHECKED : MF_UNCHECKED));
  ::CheckMenuItem(popup->m_hMenu, ID_TRANS_OPEN_FLOATING, MF_BYCOMMAND | ((flags & 2) ? MF_CHECKED : MF_UNCHECKED));
  CSkinWidget* button = FindButton(ID_SELBAR_TRANSLATE);
  CRect r = button ? button->GetRect() : CRect(0, 0, 0, 0);
  ClientToScreen(&r);
  // The menu is centred under the Translate button; if there is no such button, the rectangle is
  // empty and the menu opens at the bar's client origin.
  popup->TrackPopupMenu(TPM_CENTERALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, r.left, r.bottom, this);
}

void CTextSelectionBar::OnRightPanelMode() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return;
  // This toggles bit 1: flags 2 become 3, which turns the right panel on and opens it, and 3
  // become 2, which turns it off and sends the view host to right-panel page (0, 6).
  int flags = hub->GetTranslateFlags() ^ 1;
  hub->SetTranslateFlags(flags);
  // The new flags are stored even when there is no page or tool to act on.
  if (m_pPage == nullptr || m_pTool == nullptr) return;
  HideAll();
  if (flags & 1) {
    m_pTool->ExecuteCommand(m_pPage, ID_TRANS_OPEN_RIGHT_PANEL);
  } else if (IQndEdt_ViewHost* host = m_pPage->GetViewHost()) {
    host->ShowRightPanelPage(0, 6);
  }
}

void CTextSelectionBar::OnFloatingMode() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return;
  // Bit 2 is toggled and the floating command is run whichever way the bit now stands.
  hub->SetTranslateFlags(hub->GetTranslateFlags() ^ 2);
  if (m_pPage == nullptr || m_pTool == nullptr) return;
  HideAll();
  m_pTool->ExecuteCommand(m_pPage, ID_TRANS_OPEN_FLOATING);
}

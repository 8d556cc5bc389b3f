/*
 * Implements the skinned widgets and their group. A widget renders its state icons only when its
 * size or icon is first asked for, not in Init. It picks an icon and a text colour from its
 * checked, disabled and hover flags, and turns mouse input into either a pop-up menu or a
 * WM_COMMAND sent to its target. Enable, SetChecked, UpdateCmdUI and the mouse handlers repaint
 * through InvalidateInflated on the host. The group owns its widgets, places them one after
 * another in Layout, and passes painting, hit-testing and visibility to each child.
 * PaintSkinBuffered builds the off-screen buffer, GDI+ graphics and core device that Draw and
 * DrawAll expect.
 */
#include "ui/SkinWidget.h"

#include <gdiplus.h>

#include <algorithm>

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CMFCPopupMenu.h"
#include "qndcore/QndCore.h"
#include "ui/PdfIcon.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

// ---- update object -----------------------------------------------------------------------------------

void CSkinWidgetCmdUI::Enable(BOOL bOn) {
  // Goes through the widget's Enable so the host repaints, and records in the base class's flag
  // that an update handler decided enabling during this pass.
  m_pWidget->Enable(bOn);
  m_bEnableChanged = TRUE;
}

// Any nonzero check value, 2 included, becomes 1, so the widget knows only checked and unchecked;
// SetChecked ignores it while the check is frozen.
void CSkinWidgetCmdUI::SetCheck(int nCheck) { m_pWidget->SetChecked(nCheck != 0 ? 1 : 0); }
// Radio marks and text changes from update handlers are accepted and dropped.
void CSkinWidgetCmdUI::SetRadio(BOOL) {}
void CSkinWidgetCmdUI::SetText(LPCWSTR) {}

// ---- widget ------------------------------------------------------------------------------------------

namespace {
// Indices into m_pIcons, in the page order of the icon file: page 0 normal, 1 hover, 2 checked, 3
// disabled.
enum { kNormal, kHover, kChecked, kDisabled };

// Clears the slot after releasing, so a second call or a later ChooseIcon sees null rather than a
// released bitmap.
void ReleaseIcon(IQndCore_Bitmap*& icon) {
  if (icon != nullptr) icon->Release();
  icon = nullptr;
}
}  // namespace

CSkinWidget::CSkinWidget() : m_cmdUI(this) {}

CSkinWidget::~CSkinWidget() {
  // The widget holds one reference on each of its four state icons and on the drop arrow, and
  // gives each back here.
  for (IQndCore_Bitmap*& icon : m_pIcons) ReleaseIcon(icon);
  ReleaseIcon(m_pDropArrowIcon);
}

CSkinWidgetGroup* CSkinWidget::GetSubGroup() { return nullptr; }
void CSkinWidget::SetRect(const CRect& rect) { m_rect = rect; }
void CSkinWidget::SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
void CSkinWidget::Hook1() {}
void CSkinWidget::Hook2() {}

// Invalidates the rectangle grown by 2 pixels on each side (a 10x10 widget invalidates 14x14).
// Without a created host window it does nothing, so state setters may run before the host exists.
void CSkinWidget::InvalidateInflated(BOOL bErase) const {
  if (m_pHost == nullptr || m_pHost->m_hWnd == nullptr) return;
  CRect rc = m_rect;
  rc.InflateRect(2, 2);
  m_pHost->InvalidateRect(&rc, bErase);
}

void CSkinWidget::Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
                       int id) {
  if (text != nullptr) m_text = text;
  if (tooltip != nullptr) m_tooltip = tooltip;
  m_rect = rect;
  m_pHost = pHost;
  m_pTarget = pTarget;
  m_nId = id;
  // Only the path and the icon size at this moment are stored. SetIconSize must therefore come
  // before Init to take effect. The rendering waits for RenderPendingIcons.
  if (iconPath != nullptr && *iconPath != 0) {
    m_strPendingIcons = iconPath;
    m_nPendingWidth = m_nIconWidth;
    m_nPendingHeight = m_nIconHeight;
  }
}

// Clears the pending path before rendering, so a file that fails is tried once and a nested call
// finds nothing to do; the const_cast lets the const getters fill the icons.
void CSkinWidget::RenderPendingIcons() const {
  if (m_strPendingIcons.IsEmpty()) return;
  CString path = m_strPendingIcons;
  m_strPendingIcons.Empty();
  const_cast<CSkinWidget*>(this)->LoadStateIcons(path, m_nPendingWidth, m_nPendingHeight);
}

void CSkinWidget::LoadStateIcons(LPCWSTR path, int width, int height) {
  // Clearing here too means an explicit load replaces whatever Init left pending.
  m_strPendingIcons.Empty();
  IQndCore_Document* doc = OpenIconDocument(path);
  if (doc == nullptr) {
    LogSkinFileError(path, L"icon");
    return;
  }
  // Old icons are released only after the document opened, so a failing file keeps the current
  // ones.
  for (IQndCore_Bitmap*& icon : m_pIcons) ReleaseIcon(icon);
  // Pages past the fourth are ignored; a file with fewer pages leaves the later slots null, and
  // ChooseIcon then uses the normal icon.
  int pages = std::min(doc->GetPageCount(), 4);
  for (int i = 0; i < pages; ++i) m_pIcons[i] = RenderIconPage(doc, i, width, height);
  CloseIconDocument(doc);
}

IQndCore_Bitmap* LoadSkinIcon(LPCWSTR relativePath) {
  CString path = CSkinImageCache::Instance()->GetSkinFolder() + relativePath;
  IQndCore_Document* doc = OpenIconDocument(path);
  if (doc == nullptr) {
    LogSkinFileError(path, L"icon");
    return nullptr;
  }
  float sx = 1.0f, sy = 1.0f;
  if (CQuandorApp* app = dynamic_cast<CQuandorApp*>(AfxGetApp())) app->GetDpiScale(&sx, &sy);
  // Four times the smaller DPI scale, truncated: at scales 1.5 and 1.5 the icon is 6 pixels
  // square; without the application object both scales stay 1 and it is 4.
  int size = static_cast<int>(4.0f * std::min(sx, sy));
  IQndCore_Bitmap* bitmap = RenderIconPage(doc, 0, size, size);
  CloseIconDocument(doc);
  return bitmap;
}

void CSkinWidget::SetDropArrow(BOOL bDropArrow) {
  m_bDropArrow = bDropArrow;
  // The arrow icon is loaded the first time the arrow is turned on and kept until the widget is
  // destroyed.
  if (m_bDropArrow && m_pDropArrowIcon == nullptr) m_pDropArrowIcon = LoadSkinIcon(L"MainToolPane\\DropArrow.pdf");
}

void CSkinWidget::Enable(BOOL bEnable) {
  m_bDisabled = !bEnable;
  InvalidateInflated();
}

void CSkinWidget::SetChecked(BOOL bChecked) {
  // Compares as booleans so TRUE and any other nonzero value count as equal, which skips a
  // needless repaint; a frozen widget ignores every change, from callers and update handlers
  // alike.
  if (m_bCheckedFrozen || (bChecked != 0) == (m_bChecked != 0)) return;
  m_bChecked = bChecked;
  InvalidateInflated();
}

void CSkinWidget::GetIconSize(int* pWidth, int* pHeight) const {
  // Renders pending icons first, so layout learns the size before the first paint.
  RenderPendingIcons();
  IQndCore_Bitmap* icon = m_pIcons[kNormal];
  *pWidth = icon ? icon->GetWidth() : 0;
  *pHeight = icon ? icon->GetHeight() : 0;
}

void CSkinWidget::GetTextExtent(int* pWidth, int* pHeight) const {
  *pWidth = *pHeight = 0;
  if (m_text.IsEmpty() || m_pHost == nullptr || m_pHost->m_hWnd == nullptr) return;
  HDC dc = ::GetDC(m_pHost->m_hWnd);
  if (dc == nullptr) return;
  // Without a widget font the DC's default font is measured; the old font is put back before the
  // DC is released.
  HGDIOBJ old = m_pFont ? ::SelectObject(dc, m_pFont->m_hObject) : nullptr;
  RECT rc = {0, 0, 0, 0};
  ::DrawTextW(dc, m_text, m_text.GetLength(), &rc, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(m_pHost->m_hWnd, dc);
  *pWidth = rc.right - rc.left;
  *pHeight = rc.bottom - rc.top;
}

// Example: icon 32x32, label 50x16, padding 4, gap 8, arrow on gives 32+8+50+8+12 = 110 by 32.
// Without text the icon grows by 2 each way, 34x34.
void CSkinWidget::Measure(int* pWidth, int* pHeight, BOOL bWithText) {
  int iw, ih;
  GetIconSize(&iw, &ih);
  if (!bWithText) {
    *pWidth = iw + 2;  // room for the pressed offset
    *pHeight = ih + 2;
    return;
  }
  int tw, th;
  GetTextExtent(&tw, &th);
  // The gap is counted only when there is label text; bWithText, not the widget's m_bShowText,
  // decides whether the label counts.
  int gap = tw != 0 ? m_nGap : 0;
  *pHeight = std::max(ih, th);
  *pWidth = iw + 2 * m_nPadding + tw + gap + (m_bDropArrow ? GetDropArrowWidth() : 0);
}

IQndCore_Bitmap* CSkinWidget::ChooseIcon() const {
  RenderPendingIcons();
  // Checked wins over disabled, disabled over hover; a state without an icon falls back to normal,
  // which is itself null when nothing loaded.
  IQndCore_Bitmap* icon = m_bChecked ? m_pIcons[kChecked]
                          : m_bDisabled ? m_pIcons[kDisabled]
                          : m_bHover    ? m_pIcons[kHover]
                                        : m_pIcons[kNormal];
  return icon ? icon : m_pIcons[kNormal];
}

void CSkinWidget::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  // Separators are drawn before the visibility check, as a 1-pixel grey line down the middle of
  // their rectangle.
  if (m_bSeparator) {
    if (pGraphics != nullptr) {
      Gdiplus::Pen pen(Gdiplus::Color(255, 168, 168, 168), 1.0f);
      INT x = m_rect.left + m_rect.Width() / 2;
      pGraphics->DrawLine(&pen, x, static_cast<INT>(m_rect.top), x, static_cast<INT>(m_rect.bottom));
    }
    return;
  }
  if (!m_bVisible) return;
  IQndCore_Bitmap* icon = ChooseIcon();
  // A press shifts icon, label and arrow 2 pixels right and down.
  int offset = m_bPressed ? 2 : 0;
  int x = m_rect.left + m_nPadding + offset;
  // Without an icon, the label and the arrow start at the padded left edge.
  int labelLeft = x, arrowX = x;
  if (icon != nullptr) {
    int iw = icon->GetWidth(), ih = icon->GetHeight();
    // Centred vertically: a 32-pixel icon in a 40-pixel rectangle sits 4 pixels below the top.
    if (pDevice != nullptr) pDevice->DrawBitmap(icon, x, m_rect.top + (m_rect.Height() - ih) / 2 + offset, 0);
    labelLeft = x + iw + m_nGap;
    arrowX = m_rect.left + iw + m_nGap;
  }
  // The label is measured again on the paint DC, with the same font selected, so its size matches
  // what is drawn here.
  if (!m_text.IsEmpty() && m_bShowText && pDC != nullptr) {
    HDC hdc = pDC->m_hDC;
    HGDIOBJ oldFont = m_pFont ? ::SelectObject(hdc, m_pFont->m_hObject) : nullptr;
    RECT measure = {0, 0, 0, 0};
    ::DrawTextW(hdc, m_text, m_text.GetLength(), &measure, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE);
    int tw = measure.right - measure.left, th = measure.bottom - measure.top;
    RECT label;
    label.left = labelLeft;
    label.top = m_rect.top + (m_rect.Height() - th) / 2 + offset;
    // The right edge adds the padding, so an arrow after a label sits m_nPadding past the text.
    label.right = label.left + tw + m_nPadding;
    label.bottom = label.top + m_rect.Height();
    // The checked colour wins over hover; disabled widgets use the normal text colour.
    COLORREF color = m_bChecked ? m_crCheckedText : (m_bHover ? m_crHoverText : m_crText);
    COLORREF oldColor = ::SetTextColor(hdc, color);
    ::DrawTextW(hdc, m_text, m_text.GetLength(), &label, DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE);
    ::SetTextColor(hdc, oldColor);
    if (oldFont != nullptr) ::SelectObject(hdc, oldFont);
    arrowX = label.right;
  }
  // The arrow is drawn whenever its icon has been loaded.
  if (m_pDropArrowIcon != nullptr && pDevice != nullptr) {
    pDevice->DrawBitmap(m_pDropArrowIcon, arrowX, m_rect.top + (m_rect.Height() - m_pDropArrowIcon->GetHeight()) / 2 + offset,
                        0);
  }
}

void CSkinWidget::OnLButtonDown(CPoint) {
  if (!m_bVisible || m_bDisabled) return;
  m_bPressed = TRUE;
  InvalidateInflated(TRUE);
  // A widget with a menu id of 1 or more opens the menu here, and OnLButtonUp sends no command for
  // it.
  if (m_nMenuId < 1) return;
  HINSTANCE resources = AfxGetResourceHandle();
  HMENU menu = ::LoadMenuW(resources, MAKEINTRESOURCEW(m_nMenuId));
  // The first submenu of the resource menu is the pop-up; the whole loaded menu is destroyed on
  // every path after loading.
  HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
  if (popup == nullptr) {
    if (menu != nullptr) ::DestroyMenu(menu);
    return;
  }
  // The resource id is cut to its low 16 bits for TranslateMenu.
  TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, static_cast<UINT>(static_cast<WORD>(m_nMenuId)));
  CRect rc = m_rect;
  CWnd* main = AfxGetMainWnd();
  CWnd* owner = nullptr;
  // Anchor choice, in order: main window raised 40 pixels, main window, command target, then the
  // host with the rectangle left as it is.
  if (m_bMenuAnchorRaised && main != nullptr) {
    main->ClientToScreen(&rc);
    rc.OffsetRect(0, -40);
    owner = main;
  } else if (m_bMenuAnchorMain && main != nullptr) {
    main->ClientToScreen(&rc);
    owner = main;
  } else if (m_pTarget != nullptr) {
    m_pTarget->ClientToScreen(&rc);
    owner = m_pTarget;
  } else {
    owner = m_pHost;
  }
  if (owner != nullptr && owner->m_hWnd != nullptr) {
    // The menu is centred on the rectangle's left edge, at its bottom.
    CMFCPopupMenu::TrackPopupMenu(popup, TPM_CENTERALIGN | TPM_HORPOSANIMATION, rc.left, rc.bottom, owner->m_hWnd);
  }
  ::DestroyMenu(menu);
}

void CSkinWidget::OnLButtonUp(CPoint) {
  // Only a press that began on this widget fires: OnMouseLeave clears m_bPressed, so dragging off
  // and releasing sends nothing.
  if (!m_bVisible || m_bDisabled || !m_bPressed) return;
  m_bPressed = FALSE;
  InvalidateInflated(TRUE);
  if (m_nMenuId >= 1) return;
  CWnd* target = m_pTarget ? m_pTarget : AfxGetMainWnd();
  if (target != nullptr && target->m_hWnd != nullptr) {
    // SendMessage runs the target's command handler before this returns; wParam is the widget's id
    // with notification code 0.
    target->SendMessage(WM_COMMAND, static_cast<WPARAM>(m_nId), 0);
  }
}

void CSkinWidget::OnMouseEnter() {
  // Disabled widgets do not light up. A widget disabled while hovered keeps its hover flag until
  // it is enabled and then left.
  if (m_bDisabled) return;
  m_bHover = TRUE;
  InvalidateInflated();
}

void CSkinWidget::OnMouseLeave() {
  if (m_bDisabled) return;
  // Leaving also cancels a press.
  m_bPressed = FALSE;
  m_bHover = FALSE;
  InvalidateInflated();
}

void CSkinWidget::UpdateCmdUI() {
  // The update object carries the widget's id as the command being updated.
  m_cmdUI.m_nID = static_cast<UINT>(m_nId);
  CWnd* target = m_pTarget ? m_pTarget : AfxGetMainWnd();
  if (target != nullptr && target->m_hWnd != nullptr) {
    // Each pass decides afresh: an update handler that says nothing about enabling leaves the
    // command usable, even when an earlier pass (with another target) disabled it.
    BOOL was = m_bDisabled;
    m_bDisabled = FALSE;
    m_cmdUI.DoUpdate(target, m_bAutoDisable && m_nMenuId < 1 && !m_bSeparator);
    // Repaints only when this pass changed the disabled state.
    if (m_bDisabled != was) InvalidateInflated();
  }
}

// ---- group -------------------------------------------------------------------------------------------

CSkinWidgetGroup::CSkinWidgetGroup(CWnd* pHost, BOOL bVertical) : m_bVertical(bVertical), m_pHost(pHost) {}

CSkinWidgetGroup::~CSkinWidgetGroup() {
  // Each child is deleted here, so a widget taken out with RemoveAt must be freed by whoever took
  // it.
  for (int i = 0; i < m_children.GetSize(); ++i) delete m_children[i];
  m_children.RemoveAll();
}

int CSkinWidgetGroup::AddWidget(CSkinWidget* pWidget, int) { return m_children.Add(pWidget); }

void CSkinWidgetGroup::RemoveAt(int index) {
  // Out-of-range indices are ignored.
  if (index >= 0 && index < m_children.GetSize()) m_children.RemoveAt(index);
}

CSkinWidget* CSkinWidgetGroup::GetAt(int index) const {
  return (index >= 0 && index < m_children.GetSize()) ? m_children[index] : nullptr;
}

CSkinWidget* CSkinWidgetGroup::FindById(int id) const {
  for (int i = 0; i < m_children.GetSize(); ++i) {
    if (m_children[i] != nullptr && m_children[i]->GetId() == id) return m_children[i];
  }
  return nullptr;
}

CSkinWidget* CSkinWidgetGroup::HitTest(CPoint point) const {
  for (int i = 0; i < m_children.GetSize(); ++i) {
    if (m_children[i] != nullptr && m_children[i]->HitTest(point)) return m_children[i];
  }
  return nullptr;
}

// Places children from the origin along a row or column. Example, horizontal, spacing 16: widgets
// 34 wide and a separator of extent 4 land at x 0, 50 and 70.
void CSkinWidgetGroup::Layout() {
  m_bounds.SetRectEmpty();
  CPoint cursor = m_origin;
  int previousHeight = 24;
  for (int i = 0; i < m_children.GetSize(); ++i) {
    CSkinWidget* w = m_children[i];
    if (w == nullptr) continue;
    int width, height;
    if (w->IsSeparator()) {
      width = m_nSeparatorExtent;
      // A separator borrows the previous widget's height, or 24 when it comes first.
      height = previousHeight;
    } else {
      w->Measure(&width, &height, m_bShowText);
    }
    CRect rc(cursor.x, cursor.y, cursor.x + width, cursor.y + height);
    w->SetRect(rc);
    if (m_bVertical) {
      cursor.y += height + m_nSpacing;
    } else {
      cursor.x += width + m_nSpacing;
    }
    // Bounds begin as the first child's rectangle and grow by union; the spacing after the last
    // widget is not included.
    if (i == 0) {
      m_bounds = rc;
    } else {
      m_bounds.UnionRect(m_bounds, rc);
    }
    previousHeight = height;
  }
}

void CSkinWidgetGroup::DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  if (!m_bVisible) return;
  CRect clip;
  if (pDC != nullptr) ::GetClipBox(pDC->m_hDC, &clip);
  for (int i = 0; i < m_children.GetSize(); ++i) {
    CSkinWidget* w = m_children[i];
    if (w == nullptr || !w->IsVisible()) continue;
    CRect meet;
    // Widgets outside the DC's clip box are skipped, so a partial repaint draws only those it
    // touches; an empty clip box draws all.
    if (!clip.IsRectEmpty() && !meet.IntersectRect(clip, w->GetRect())) continue;
    w->Draw(pGraphics, pDC, pDevice);
  }
}

void CSkinWidgetGroup::ForwardHook1() {
  for (int i = 0; i < m_children.GetSize(); ++i) {
    if (m_children[i] != nullptr) m_children[i]->Hook1();
  }
}

void CSkinWidgetGroup::ForwardHook2() {
  for (int i = 0; i < m_children.GetSize(); ++i) {
    if (m_children[i] != nullptr) m_children[i]->Hook2();
  }
}

void CSkinWidgetGroup::SetOrigin(CPoint origin, BOOL bRelayout) {
  m_origin = origin;
  // Without bRelayout, the widgets stay where they are until the next Layout.
  if (bRelayout) Layout();
}

void CSkinWidgetGroup::SetBounds(const CRect& bounds, BOOL bCentre) {
  m_bounds = bounds;
  if (!bCentre) return;
  for (int i = 0; i < m_children.GetSize(); ++i) {
    CSkinWidget* w = m_children[i];
    if (w == nullptr) continue;
    CRect rc = w->GetRect();
    // Example: bounds with top 10 and height 40, and a widget 24 high, give top 10 + 20 - 12 = 18.
    int top = bounds.top + bounds.Height() / 2 - rc.Height() / 2;
    rc.OffsetRect(0, top - rc.top);
    w->SetRect(rc);
  }
}

void CSkinWidgetGroup::Offset(int dx, int dy) {
  // The origin, the widgets and the bounds move together, so a later Layout gives the same shifted
  // positions.
  m_origin.Offset(dx, dy);
  for (int i = 0; i < m_children.GetSize(); ++i) {
    CSkinWidget* w = m_children[i];
    if (w == nullptr) continue;
    CRect rc = w->GetRect();
    rc.OffsetRect(dx, dy);
    w->SetRect(rc);
  }
  m_bounds.OffsetRect(dx, dy);
}

void CSkinWidgetGroup::Show(BOOL bShow) {
  m_bVisible = bShow;
  for (int i = 0; i < m_children.GetSize(); ++i) {
    // Showing the group also sets each child's flag, which overrides widgets hidden one by one.
    if (m_children[i] != nullptr) m_children[i]->SetVisible(bShow);
  }
}

void CSkinWidgetGroup::SetShowText(BOOL bShow, BOOL bRelayout) {
  m_bShowText = bShow;
  for (int i = 0; i < m_children.GetSize(); ++i) {
    // Layout passes the group's copy to Measure and Draw checks each widget's copy; setting both
    // keeps the measured and the drawn label in step.
    if (m_children[i] != nullptr) m_children[i]->SetShowText(bShow);
  }
  if (bRelayout) Layout();
}

void PaintSkinBuffered(CWnd* host, const std::function<void(const CSkinPaint&)>& draw,
                       const std::function<void(HDC)>& finish) {
  // The paint DC is made first, so the paint is ended even when the client area is empty and
  // nothing is drawn.
  CPaintDC paint(host);
  CRect client;
  host->GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // All drawing goes to a buffer the size of the client area, and reaches the window in one copy
  // at the end.
  CMemoryDC memory(paint.m_hDC, client.Width(), client.Height());
  CDC dc;
  dc.Attach(memory);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  ::SetBkMode(memory, TRANSPARENT);
  {
    // The inner scope ends the graphics object and releases the device before finish runs, so
    // finish draws with plain GDI on a finished buffer.
    Gdiplus::Graphics graphics(static_cast<HDC>(memory));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    // The device may be missing; draw then receives null and widgets skip their icons.
    if (device != nullptr) device->Attach(memory, 0, 0, 2);
    draw(CSkinPaint{memory, &dc, &graphics, device, client});
    if (device != nullptr) device->Release();
  }
  if (finish) finish(memory);
  // Detaches the wrapper before the copy, so the CDC object does not take the memory DC's handle
  // with it.
  dc.Detach();
  memory.CopyTo(paint.m_hDC);
}

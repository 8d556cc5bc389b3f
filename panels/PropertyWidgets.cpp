#include "panels/PropertyWidgets.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>

#include "app/QuandorApp.h"
#include "panels/NavPanelView.h"
#include "qndcore/QndCore.h"
#include "classlib/CToolTipCtrl.h"
#include "ui/ColorPickerDlg.h"

float PanelScale() {
  float x = 1.0f, y = 1.0f;
  if (CQuandorApp* app = QndGetApp()) app->GetDpiScale(&x, &y);
  return std::min(x, y);
}

void RegisterWidgetTooltips(CToolTipCtrl& tooltip, CWnd* host, CSkinWidgetGroup* group) {
  if (tooltip.m_hWnd == nullptr || group == nullptr) return;
  for (int i = 0; i < group->GetCount(); ++i) {
    CSkinWidget* w = group->GetAt(i);
    CRect r = w->GetRect();
    tooltip.DelTool(host, w->GetId());
    tooltip.AddTool(host, w->GetTooltip(), &r, w->GetId());
  }
}

namespace {

Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

void DrawColorDisc(Gdiplus::Graphics* graphics, const CRect& r, int d, BOOL none, COLORREF color) {
  if (graphics == nullptr) return;
  INT left = r.left + (r.Width() - d) / 2, top = r.top + (r.Height() - d) / 2;
  if (!none) {
    Gdiplus::SolidBrush brush(Opaque(color));
    graphics->FillEllipse(&brush, left, top, d, d);
    return;
  }
  Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 0), 1.0f);
  graphics->DrawEllipse(&pen, left, top, d, d);
  graphics->DrawLine(&pen, left, top + d, left + d, top);
}

// ---- colour swatch and colour button -----------------------------------------------------------------

CColorSwatchWidget::~CColorSwatchWidget() = default;

void CColorSwatchWidget::Measure(int* pWidth, int* pHeight, BOOL) {
  *pWidth = 32;
  *pHeight = 32;
}

void CColorSwatchWidget::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice*) {
  if (!m_bVisible) return;
  CRect inner = m_rect;
  inner.DeflateRect(8, 8);
  if (m_bChecked && pDC != nullptr) {
    HBRUSH white = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    ::FillRect(pDC->GetSafeHdc(), &inner, white);
  }
  if (m_bOutline) DrawColorDisc(pGraphics, inner, m_nDiameter + 2, m_bNoColor, 0);
  DrawColorDisc(pGraphics, inner, m_nDiameter, m_bNoColor, m_color);
  if (m_bHover || m_bChecked) PaintRoundedFrame(pGraphics, m_rect, Gdiplus::Color(255, 198, 198, 198), FALSE);
}

CColorDropButton::~CColorDropButton() = default;

void CColorDropButton::Measure(int* pWidth, int* pHeight, BOOL) {
  *pWidth = 62;
  *pHeight = 32;
}

CRect CColorDropButton::GetArrowRect() const {
  CRect r = m_rect;
  r.left = r.right - static_cast<int>(20 * PanelScale() + 0.5f);
  return r;
}

void CColorDropButton::Draw(Gdiplus::Graphics* pGraphics, CDC*, IQndCore_WindowsDevice*) {
  if (!m_bVisible || pGraphics == nullptr) return;
  PaintRoundedFrame(pGraphics, m_rect, m_bHover ? Gdiplus::Color(255, 231, 235, 239) : Gdiplus::Color(255, 238, 238, 238),
                    TRUE);
  CRect arrow = GetArrowRect();
  CRect left = m_rect;
  left.right = arrow.left - 1;
  DrawColorDisc(pGraphics, left, 24, m_bNoColor, m_color);
  INT cx = arrow.left + arrow.Width() / 2, cy = arrow.top + arrow.Height() / 2;
  Gdiplus::GraphicsPath path;
  path.AddLine(cx - 4, cy - 2, cx, cy + 2);
  path.AddLine(cx, cy + 2, cx + 4, cy - 2);
  Gdiplus::Pen pen(Gdiplus::Color(255, 151, 151, 151), 2.0f);
  pGraphics->DrawPath(&pen, &path);
}

void CColorDropButton::OnLButtonDown(CPoint point) { CColorSwatchWidget::OnLButtonDown(point); }

void CColorDropButton::OnLButtonUp(CPoint point) {
  if (m_bVisible && !m_bDisabled && GetArrowRect().PtInRect(point) && m_pHost != nullptr && m_pHost->m_hWnd != nullptr) {
    CRect anchor = m_rect;
    m_pHost->ClientToScreen(&anchor);
    CColorPickerDlg picker(m_pHost, &anchor, 1);
    picker.m_color = m_color;
    picker.m_pNotifyWnd = m_pNotifyWnd;
    if (picker.DoModal() == IDOK) {
      // The Transparency entry leaves white; the owners read only the colour.
      m_color = picker.m_transparent ? 0xFFFFFF : picker.m_color;
      m_bPressed = TRUE;
    }
  }
  CColorSwatchWidget::OnLButtonUp(point);
}

// ---- icon button ---------------------------------------------------------------------------------------

CPropertyIconButton::~CPropertyIconButton() = default;

void CPropertyIconButton::Measure(int* pWidth, int* pHeight, BOOL) {
  int w = 0, h = 0;
  GetIconSize(&w, &h);
  if (w == 0 && h == 0) {
    *pWidth = *pHeight = 0;
    return;
  }
  *pWidth = w + 2 * m_nPadding;
  *pHeight = h + 8;
}

void CPropertyIconButton::OnLButtonDown(CPoint point) {
  if (m_bVisible) CSkinWidget::OnLButtonDown(point);
}

void CPropertyIconButton::OnLButtonUp(CPoint point) {
  if (m_bVisible) CSkinWidget::OnLButtonUp(point);
}

void PaintRoundedFrame(Gdiplus::Graphics* graphics, const CRect& r, const Gdiplus::Color& color, BOOL fill) {
  if (graphics == nullptr) return;
  Gdiplus::GraphicsPath path;
  path.AddArc(static_cast<INT>(r.left), static_cast<INT>(r.top), 10, 10, 180.0f, 90.0f);
  path.AddLine(static_cast<INT>(r.left + 5), static_cast<INT>(r.top), static_cast<INT>(r.right - 5), static_cast<INT>(r.top));
  path.AddArc(static_cast<INT>(r.right - 10), static_cast<INT>(r.top), 10, 10, 270.0f, 90.0f);
  path.AddLine(static_cast<INT>(r.right), static_cast<INT>(r.top + 5), static_cast<INT>(r.right), static_cast<INT>(r.bottom - 5));
  path.AddArc(static_cast<INT>(r.right - 10), static_cast<INT>(r.bottom - 10), 10, 10, 0.0f, 90.0f);
  path.AddLine(static_cast<INT>(r.right - 5), static_cast<INT>(r.bottom), static_cast<INT>(r.left + 5), static_cast<INT>(r.bottom));
  path.AddArc(static_cast<INT>(r.left), static_cast<INT>(r.bottom - 10), 10, 10, 90.0f, 90.0f);
  path.AddLine(static_cast<INT>(r.left), static_cast<INT>(r.bottom - 5), static_cast<INT>(r.left), static_cast<INT>(r.top + 5));
  path.CloseFigure();
  Gdiplus::Pen pen(color, 1.0f);
  graphics->DrawPath(&pen, &path);
  if (fill) {
    Gdiplus::SolidBrush brush(color);
    graphics->FillPath(&brush, &path);
  }
}

CIconTextButton::~CIconTextButton() = default;

void CIconTextButton::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  if (m_bSeparator) {
    if (pGraphics != nullptr) {
      Gdiplus::Pen pen(Gdiplus::Color(255, 125, 125, 125), 1.0f);
      INT x = m_rect.left + m_rect.Width() / 2;
      pGraphics->DrawLine(&pen, x, static_cast<INT>(m_rect.top), x, static_cast<INT>(m_rect.bottom));
    }
    return;
  }
  if (!m_bVisible || pDC == nullptr) return;
  HDC dc = pDC->GetSafeHdc();
  if (m_bHover) DrawSegmentBackground(dc, m_rect, m_bRoundedHover ? 3 : 0, 0xF5F5F5);
  int iw = 0, ih = 0, tw = 0, th = 0;
  GetIconSize(&iw, &ih);
  GetTextExtent(&tw, &th);
  int totalW = iw + 10 + tw, totalH = th > ih ? th : ih;
  int x = m_rect.left + (m_rect.Width() - totalW) / 2;
  int dy = (m_rect.Height() - totalH) / 2;
  int y = m_rect.top + (dy > 0 ? dy : 0);
  if (IQndCore_Bitmap* icon = ChooseIcon(); icon != nullptr && pDevice != nullptr) pDevice->DrawBitmap(icon, x, y, 0);
  if (!m_text.IsEmpty()) {
    HGDIOBJ oldFont = m_pFont ? ::SelectObject(dc, m_pFont->m_hObject) : nullptr;
    int top = m_rect.top + (m_rect.Height() - th) / 2;
    RECT text = {x + iw + 10, top, x + iw + 10 + tw, top + ih};
    COLORREF old = ::SetTextColor(dc, m_crText & 0xFFFFFF);
    ::DrawTextW(dc, m_text, m_text.GetLength(), &text, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    ::SetTextColor(dc, old);
    if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  }
  if (m_bOutline) PaintRoundedFrame(pGraphics, m_rect, Gdiplus::Color(255, 151, 151, 151), FALSE);
}

void CSegmentedWidgetGroup::DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  HDC dc = pDC ? pDC->GetSafeHdc() : nullptr;
  int count = GetCount();
  if (m_bFrame && dc != nullptr) {
    CRect frame = GetBounds();
    frame.top -= 1;
    frame.left -= 1;
    PaintRoundedFrame(pGraphics, frame,
                      Gdiplus::Color(255, GetRValue(m_crFrame), GetGValue(m_crFrame), GetBValue(m_crFrame)), TRUE);
    HPEN pen = ::CreatePen(PS_SOLID, 2, 0xE4E4E4);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    for (int i = 0; i + 1 < count; ++i) {
      CRect r = GetAt(i)->GetRect();
      ::MoveToEx(dc, r.right + 1, r.top + 1, nullptr);
      ::LineTo(dc, r.right + 1, r.bottom);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
  }
  for (int i = 0; dc != nullptr && i < count; ++i) {
    CSkinWidget* w = GetAt(i);
    if (!w->IsChecked() && !w->IsHover()) continue;
    int kind = count == 1 ? 3 : i == 0 ? 1 : i == count - 1 ? 2 : 0;
    DrawSegmentBackground(dc, w->GetRect(), kind, w->IsChecked() ? m_crChecked : m_crHover);
  }
  CSkinWidgetGroup::DrawAll(pGraphics, pDC, pDevice);
}

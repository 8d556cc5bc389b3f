/*
 * Paints the rounded frame shared by the property pages and two widget kinds that use it.
 * PaintRoundedFrame builds a GDI+ path of four corner arcs joined by straight edges.
 * CIconTextButton centres its icon and text in its rectangle, over an optional hover background.
 * CSegmentedWidgetGroup paints a frame, divider lines and checked or hover backgrounds per
 * segment, then lets the base group draw the widgets on top.
 */
#include "panels/PropertyWidgets.h"

#include <windows.h>
#include <gdiplus.h>

#include "panels/NavPanelView.h"
#include "qndcore/QndCore.h"

// Each corner is a quarter arc of a 10 by 10 box, so the radius is 5. The edges start and end 5
// pixels in from each corner to meet the arcs. A rectangle narrower or lower than 10 makes
// opposite arcs overlap.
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
  // The outline is drawn first and the fill covers the interior in the same colour, so a filled
  // frame is one solid rounded shape.
  if (fill) {
    Gdiplus::SolidBrush brush(color);
    graphics->FillPath(&brush, &path);
  }
}

CIconTextButton::~CIconTextButton() = default;

void CIconTextButton::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  // A separator draws only a grey vertical line through the middle of its rectangle. It returns
  // before the visibility, hover and outline steps.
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
  // Icon and text are centred as one block with a 10-pixel gap. For a 100-wide rectangle, a
  // 16-wide icon and 40-wide text, totalW is 66 and x is left + 17.
  int totalW = iw + 10 + tw, totalH = th > ih ? th : ih;
  int x = m_rect.left + (m_rect.Width() - totalW) / 2;
  int dy = (m_rect.Height() - totalH) / 2;
  // The vertical offset is clamped at zero, so a block taller than the rectangle starts at its top
  // rather than above it.
  int y = m_rect.top + (dy > 0 ? dy : 0);
  if (IQndCore_Bitmap* icon = ChooseIcon(); icon != nullptr && pDevice != nullptr) pDevice->DrawBitmap(icon, x, y, 0);
  if (!m_text.IsEmpty()) {
    // The font is selected only when one is set, and the old one is put back only in that case.
    HGDIOBJ oldFont = m_pFont ? ::SelectObject(dc, m_pFont->m_hObject) : nullptr;
    int top = m_rect.top + (m_rect.Height() - th) / 2;
    RECT text = {x + iw + 10, top, x + iw + 10 + tw, top + ih};
    // Only the low 24 bits of m_crText are passed, so anything stored in its top byte is dropped.
    COLORREF old = ::SetTextColor(dc, m_crText & 0xFFFFFF);
    ::DrawTextW(dc, m_text, m_text.GetLength(), &text, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    ::SetTextColor(dc, old);
    if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  }
  // The outline is drawn last, over the hover background, icon and text.
  if (m_bOutline) PaintRoundedFrame(pGraphics, m_rect, Gdiplus::Color(255, 151, 151, 151), FALSE);
}

void CSegmentedWidgetGroup::DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  // Without a device context no frame, divider or segment background is drawn, but the base group
  // still draws the widgets.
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
    // A divider sits one pixel right of every widget but the last, so n widgets get n - 1
    // dividers.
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
    // The kind follows the widget's position: 3 for a lone widget, 1 for the first, 2 for the last
    // and 0 between. With four widgets, indices 0 to 3 get 1, 0, 0, 2.
    int kind = count == 1 ? 3 : i == 0 ? 1 : i == count - 1 ? 2 : 0;
    DrawSegmentBackground(dc, w->GetRect(), kind, w->IsChecked() ? m_crChecked : m_crHover);
  }
  // The base group draws the widgets after the backgrounds, so icons sit on top of them.
  CSkinWidgetGroup::DrawAll(pGraphics, pDC, pDevice);
}

// Widgets of the task panel's property views: an icon-and-text button and a segmented group that
// draws the selection and hover backgrounds behind its widgets; and the rounded frame they share.
#pragma once
#include "ui/SkinWidget.h"

namespace Gdiplus {
class Color;
}

// A closed rounded path (corner radius 5) around the rectangle, outlined in the colour and, with
// fill, filled with it.
void PaintRoundedFrame(Gdiplus::Graphics* graphics, const CRect& rect, const Gdiplus::Color& color, BOOL fill);

class CIconTextButton : public CSkinWidget {
 public:
  ~CIconTextButton() override;
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  void SetRoundedHover(BOOL on) { m_bRoundedHover = on; }
  void SetOutline(BOOL on) { m_bOutline = on; }

 private:
  BOOL m_bRoundedHover = TRUE;
  BOOL m_bOutline = TRUE;
};

class CSegmentedWidgetGroup : public CSkinWidgetGroup {
 public:
  CSegmentedWidgetGroup(CWnd* pHost, BOOL bVertical) : CSkinWidgetGroup(pHost, bVertical) {}
  void SetColors(COLORREF checked, COLORREF hover, COLORREF frame) {
    m_crChecked = checked;
    m_crHover = hover;
    m_crFrame = frame;
  }
  void SetFrame(BOOL on) { m_bFrame = on; }
  void DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;

 private:
  BOOL m_bFrame = TRUE;
  COLORREF m_crChecked = 0xFFFFFF;
  COLORREF m_crHover = 0xFFFFFF;
  COLORREF m_crFrame = 0xFFFFFF;
};

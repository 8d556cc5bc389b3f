// Widgets of the task panel's property views and pop-ups: a colour swatch, a colour button that
// opens the colour picker, an icon-and-text button, an icon button, and a segmented group that
// draws the selection and hover backgrounds behind its widgets; and the two painters they share.
#pragma once
#include "ui/SkinWidget.h"

namespace Gdiplus {
class Color;
}
class CToolTipCtrl;

// The smaller of the two screen scale factors.
float PanelScale();
// One tooltip per widget of the group, for its rectangle in the host (replacing the old ones).
void RegisterWidgetTooltips(CToolTipCtrl& tooltip, CWnd* host, CSkinWidgetGroup* group);

// A closed rounded path (corner radius 5) around the rectangle, outlined in the colour and, with
// fill, filled with it.
void PaintRoundedFrame(Gdiplus::Graphics* graphics, const CRect& rect, const Gdiplus::Color& color, BOOL fill);

// A disc of diameter d centred in the rectangle, filled with the colour; with none, an outlined
// disc crossed by a diagonal stroke ("no colour").
void DrawColorDisc(Gdiplus::Graphics* graphics, const CRect& rect, int d, BOOL none, COLORREF color);

// A colour disc in a 32 x 32 cell; hovered or checked, a rounded grey frame around the cell.
class CColorSwatchWidget : public CSkinWidget {
 public:
  ~CColorSwatchWidget() override;
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void SetColor(COLORREF color) { m_color = color; }
  COLORREF GetColor() const { return m_color; }
  void SetDiameter(int d) { m_nDiameter = d; }
  void SetOutline(BOOL on) { m_bOutline = on; }
  void SetNoColor(BOOL on) { m_bNoColor = on; }
  BOOL IsNoColor() const { return m_bNoColor; }

 protected:
  int m_nDiameter = 20;
  BOOL m_bOutline = FALSE;
  COLORREF m_color = 0xFFFFFF;
  BOOL m_bNoColor = FALSE;
};

// A colour disc with a drop arrow at its right: a click on the arrow opens the colour picker and
// a picked colour becomes the button's and is sent as its command; a click on the disc sends the
// command with the colour unchanged.
class CColorDropButton : public CColorSwatchWidget {
 public:
  CColorDropButton() { m_color = 0; }
  ~CColorDropButton() override;
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void OnLButtonDown(CPoint point) override;
  void OnLButtonUp(CPoint point) override;
  CRect GetArrowRect() const;
  // Told by the picker where a click outside it landed; not owned.
  void SetNotifyWindow(CWnd* wnd) { m_pNotifyWnd = wnd; }

 private:
  CWnd* m_pNotifyWnd = nullptr;
};

// An icon button measured like the navigation panel's buttons; hidden, it takes no clicks.
class CPropertyIconButton : public CSkinWidget {
 public:
  ~CPropertyIconButton() override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void OnLButtonDown(CPoint point) override;
  void OnLButtonUp(CPoint point) override;
};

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

// CColorPickerDlg: the modal pop-up that drops from a colour button. It shows 91 colour cells (13
// columns of 7: twelve hues from light to dark and a grey column), optionally a "Transparency"
// entry above them and always "Other Color..." below them, which opens the system colour dialog.
// The highlight follows the mouse and the arrow keys; a click on the highlighted entry, Enter or
// Space picks it. While it runs the pop-up holds the mouse capture, so a click anywhere on the
// screen reaches it: a click outside ends it as cancelled and, for a left click, tells the notify
// window where the click was (message 0x84A7, screen x and y), so that a pop-up underneath can
// close too.
//
// Entries: 0 Transparency (only when shown), 1 to 91 the cells by columns (1 + 7 x column + row),
// 92 "Other Color...".
#pragma once
#include "classlib/CDialog.h"

#define WM_COLORPICKER_OUTSIDECLICK 0x84A7

class CColorPickerDlg : public CDialogEx {
  DECLARE_DYNAMIC(CColorPickerDlg)

 public:
  enum { kTransparencyEntry = 0, kFirstCell = 1, kLastCell = 91, kOtherEntry = 92 };

  // anchor: the rectangle (screen coordinates) the pop-up drops from.
  CColorPickerDlg(CWnd* pParent, const RECT* anchor, int showTransparency);
  ~CColorPickerDlg() override;

  // In: the current colour. Out after IDOK: the picked colour.
  COLORREF m_color = 0;
  // In: highlight the Transparency entry at opening. Out after IDOK: 1 when it was picked.
  int m_transparent = 0;
  // Receives 0x84A7 after a left click outside; not owned.
  CWnd* m_pNotifyWnd = nullptr;

  COLORREF GetColorAt(int index) const;
  RECT GetCellRect(int index) const;    // client coordinates
  RECT GetSwatchRect(int index) const;  // the swatch drawn inside the entry
  int GetHoverIndex() const { return m_nHover; }
  int GetEntryHeight() const { return m_nEntryHeight; }
  // Hue, luminance and saturation on a 0 to 240 scale, in single precision as the grid needs.
  static COLORREF HslToRgb(float hue, float luminance, float saturation);
  // The entry the arrow key moves the highlight to.
  static int NextHoverIndex(int hover, UINT vkey, BOOL showTransparency);

  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);

 private:
  int EntryAt(CPoint point) const;  // the first entry holding the point, or -1
  bool IsOutside(CPoint point, CPoint* screen) const;  // a client point outside the window
  void SetHover(int index);
  void PlaceWindow();

  BOOL m_bShowTransparency;
  CFont* m_pFont = nullptr;
  int m_nEntryHeight = 9;
  int m_nHover = 0;
  RECT m_anchor;

  DECLARE_MESSAGE_MAP()
};

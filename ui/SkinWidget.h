// Skinned widgets: light, window-less buttons that a host window lays out, paints, hit-tests and
// feeds with mouse input. A widget shows up to four state icons, rendered once from the pages of a
// small PDF file (normal, hover, checked, disabled) at its icon size, optionally a label and a drop
// arrow; a click sends its command id to its command target (the main window when it has none), or
// opens its pop-up menu. CSkinWidgetGroup holds a row or column of widgets, lays them out, paints
// them and finds the one under the mouse.
//
// Hosts follow one protocol:
// - create the widgets (font, icon size, colours, flags), Init each with its texts, an empty
//   rectangle, the host, the command target, the icon's full path (skin folder + file) and the
//   command id, add them to a group, then lay the group out (SetOrigin or Layout, then Offset or
//   SetBounds to place it);
// - after every layout, register one tooltip per widget (host, tooltip, rectangle, command id);
// - paint with a GDI+ graphics object and a core Windows device attached to the paint DC, calling
//   DrawAll per group (or Draw per widget);
// - on WM_MOUSEMOVE track the mouse (hover and leave, 1 ms), hit-test the groups (and a visible
//   sub group), and call OnMouseLeave / OnMouseEnter when the widget under the mouse changes; on
//   WM_MOUSELEAVE call OnMouseLeave on the remembered widget;
// - on WM_LBUTTONDOWN and WM_LBUTTONUP call OnLButtonDown / OnLButtonUp on the widget under the
//   mouse;
// - on WM_IDLEUPDATECMDUI call UpdateCmdUI on every widget.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CCmdUI.h"
#include "classlib/CWnd.h"

#include <functional>

namespace Gdiplus {
class Graphics;
}
class IQndCore_Bitmap;
class IQndCore_WindowsDevice;
class CSkinWidget;
class CSkinWidgetGroup;

// The update object of a widget: enabling and checking reach the widget; radio and text do nothing.
class CSkinWidgetCmdUI : public CCmdUI {
 public:
  explicit CSkinWidgetCmdUI(CSkinWidget* pWidget) : m_pWidget(pWidget) {}
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int nCheck = 1) override;
  void SetRadio(BOOL bOn = TRUE) override;
  void SetText(LPCWSTR lpszText) override;

  CSkinWidget* m_pWidget;
};

class CSkinWidget {
 public:
  CSkinWidget();
  virtual ~CSkinWidget();

  // A fold-out group that belongs to this widget, or null.
  virtual CSkinWidgetGroup* GetSubGroup();
  virtual void SetRect(const CRect& rect);
  virtual void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice);
  // Null texts keep the current ones. A non-empty icon path renders the state icons at the icon size.
  virtual void Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
                    int id);
  virtual void Measure(int* pWidth, int* pHeight, BOOL bWithText);
  virtual void OnLButtonDown(CPoint point);
  virtual void OnLButtonUp(CPoint point);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void SetVisible(BOOL bVisible);
  virtual void Hook1();
  virtual void Hook2();

  void Enable(BOOL bEnable);
  void SetChecked(BOOL bChecked);
  BOOL IsChecked() const { return m_bChecked; }
  BOOL IsDisabled() const { return m_bDisabled; }
  BOOL IsHover() const { return m_bHover; }
  void SetHover(BOOL bHover) { m_bHover = bHover; }
  BOOL IsPressed() const { return m_bPressed; }
  BOOL HitTest(CPoint point) const { return m_rect.PtInRect(point); }
  CRect GetRect() const { return m_rect; }
  int GetId() const { return m_nId; }
  CString GetTooltip() const { return m_tooltip; }
  void SetTooltip(const CString& tooltip) { m_tooltip = tooltip; }
  void SetText(const CString& text) { m_text = text; }
  CString GetText() const { return m_text; }
  BOOL IsVisible() const { return m_bVisible; }
  BOOL IsSeparator() const { return m_bSeparator; }

  void SetFont(CFont* pFont) { m_pFont = pFont; }
  void SetIconSize(int width, int height) {
    m_nIconWidth = width;
    m_nIconHeight = height;
  }
  void SetTextColor(COLORREF color) { m_crText = color; }
  void SetHoverTextColor(COLORREF color) { m_crHoverText = color; }
  void SetCheckedTextColor(COLORREF color) { m_crCheckedText = color; }
  void SetPadding(int padding) { m_nPadding = padding; }
  void SetGap(int gap) { m_nGap = gap; }
  void SetShowText(BOOL bShow) { m_bShowText = bShow; }
  void SetMenuId(int id) { m_nMenuId = id; }
  void SetSeparator(BOOL bSeparator) { m_bSeparator = bSeparator; }
  void SetCheckedFrozen(BOOL bFrozen) { m_bCheckedFrozen = bFrozen; }
  void SetCommandTarget(CWnd* pTarget) { m_pTarget = pTarget; }
  void SetDropArrow(BOOL bDropArrow);
  int GetDropArrowWidth() const { return 12; }
  // The normal icon's pixel size, 0 and 0 without one.
  void GetIconSize(int* pWidth, int* pHeight) const;
  // The label's size on the host's device context, 0 and 0 without text or host.
  void GetTextExtent(int* pWidth, int* pHeight) const;
  // Runs the command-update route for the widget's command against its target: the update handlers
  // enable and check it, and a command that nothing on the route handles shows disabled (unless
  // SetAutoDisable(FALSE): widgets that are no command, such as a decoration). Widgets that open
  // a menu are left enabled: their menu's items are updated when it opens.
  void UpdateCmdUI();
  void SetAutoDisable(BOOL bAuto) { m_bAutoDisable = bAuto; }
  // Renders pages 0 to 3 of the file as the normal, hover, checked and disabled icons; a file that
  // does not load keeps the current icons.
  void LoadStateIcons(LPCWSTR path, int width, int height);

  // The menu opens at the widget converted through the main window (raised by 40 pixels when the
  // second flag is set); set by hosts directly.
  BOOL m_bMenuAnchorMain = TRUE;
  BOOL m_bMenuAnchorRaised = FALSE;

 protected:
  void InvalidateInflated(BOOL bErase = TRUE) const;
  IQndCore_Bitmap* ChooseIcon() const;
  // Renders the icons Init named, on their first use: most widgets are made with panels and
  // menus that may never show, and rendering them all would hold up the program's start.
  void RenderPendingIcons() const;

  CRect m_rect;
  IQndCore_Bitmap* m_pIcons[4] = {nullptr, nullptr, nullptr, nullptr};
  // The icon file Init named and the size it asked for, until they are rendered.
  mutable CString m_strPendingIcons;
  int m_nPendingWidth = 0, m_nPendingHeight = 0;
  IQndCore_Bitmap* m_pDropArrowIcon = nullptr;
  int m_nId = -1;
  BOOL m_bHover = FALSE;
  BOOL m_bPressed = FALSE;
  BOOL m_bDisabled = FALSE;
  BOOL m_bChecked = FALSE;
  CWnd* m_pTarget = nullptr;
  CWnd* m_pHost = nullptr;
  CString m_text;
  CString m_tooltip;
  int m_nMenuId = -1;
  BOOL m_bSeparator = FALSE;
  BOOL m_bCheckedFrozen = FALSE;
  CSkinWidgetCmdUI m_cmdUI;
  int m_nIconWidth = 32;
  int m_nIconHeight = 32;
  COLORREF m_crText = 0xFF000000;
  COLORREF m_crHoverText = 0xFF000000;
  COLORREF m_crCheckedText = 0xFF000000;
  CFont* m_pFont = nullptr;
  BOOL m_bVisible = TRUE;
  int m_nPadding = 4;
  int m_nGap = 8;
  BOOL m_bShowText = TRUE;
  BOOL m_bDropArrow = FALSE;
  BOOL m_bAutoDisable = TRUE;

 private:
  CSkinWidget(const CSkinWidget&) = delete;
  CSkinWidget& operator=(const CSkinWidget&) = delete;
};

// A single icon from the skin folder (page 0 of the file, path relative to the folder), four
// pixels square at the screen's scale; null when it does not load. The caller frees it.
IQndCore_Bitmap* LoadSkinIcon(LPCWSTR relativePath);

class CSkinWidgetGroup {
 public:
  CSkinWidgetGroup(CWnd* pHost, BOOL bVertical);
  virtual ~CSkinWidgetGroup();  // deletes the widgets
  virtual void Layout();
  virtual void DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice);
  virtual void ForwardHook1();
  virtual void ForwardHook2();

  // The group owns the widget from now on; the id is not used (widgets keep their own).
  int AddWidget(CSkinWidget* pWidget, int id = -1);
  // Takes the widget out without deleting it.
  void RemoveAt(int index);
  CSkinWidget* GetAt(int index) const;
  int GetCount() const { return m_children.GetSize(); }
  CSkinWidget* FindById(int id) const;
  // The first widget (visible or not) whose rectangle holds the point, or null.
  CSkinWidget* HitTest(CPoint point) const;
  CRect GetBounds() const { return m_bounds; }
  BOOL PtInBounds(CPoint point) const { return m_bounds.PtInRect(point); }
  void SetOrigin(CPoint origin, BOOL bRelayout);
  CPoint GetOrigin() const { return m_origin; }
  // Stores the bounds; with bCentre, centres every widget vertically in them.
  void SetBounds(const CRect& bounds, BOOL bCentre);
  void Offset(int dx, int dy);
  void Show(BOOL bShow);
  BOOL IsVisible() const { return m_bVisible; }
  void SetShowText(BOOL bShow, BOOL bRelayout);
  void SetSpacing(int spacing) { m_nSpacing = spacing; }
  void SetSeparatorExtent(int extent) { m_nSeparatorExtent = extent; }
  CWnd* GetHost() const { return m_pHost; }

 private:
  CArray<CSkinWidget*, CSkinWidget*> m_children;
  CPoint m_origin;
  CRect m_bounds;
  BOOL m_bVertical;
  CWnd* m_pHost;
  int m_nSpacing = 16;
  BOOL m_bVisible = TRUE;
  int m_nSeparatorExtent = 4;
  BOOL m_bShowText = TRUE;

  CSkinWidgetGroup(const CSkinWidgetGroup&) = delete;
  CSkinWidgetGroup& operator=(const CSkinWidgetGroup&) = delete;
};

// What a skinned window paints with: a white memory buffer of its client area (transparent text),
// with a smoothed GDI+ graphics object and a core Windows device (may be null) over it.
struct CSkinPaint {
  HDC memory;
  CDC* dc;
  Gdiplus::Graphics* graphics;
  IQndCore_WindowsDevice* device;
  CRect client;
};

// WM_PAINT of a skinned host, without flicker: draw paints with the graphics object and device,
// then they are released and finish may paint on the buffer with plain GDI before it reaches the
// window.
void PaintSkinBuffered(CWnd* host, const std::function<void(const CSkinPaint&)>& draw,
                       const std::function<void(HDC)>& finish = nullptr);

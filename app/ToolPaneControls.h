// The widgets of the command pane and of the page and zoom bar, all skinned widgets drawn by their
// host: the tool button with its state backgrounds and its optional page (a tab owns the group of
// tool buttons it shows), the navigation toggle, the find group with its find box, the page-range
// box, and the page box, fit-mode button and zoom box of the page bar. The three boxes own a real
// edit control, created in the host window and kept over (or under) the widget's rectangle.
#pragma once
#include "classlib/CEdit.h"
#include "classlib/CGdiObject.h"
#include "ui/SkinWidget.h"

namespace Gdiplus {
class Color;
class GraphicsPath;
}  // namespace Gdiplus

// Adds a closed rounded rectangle of four sides and four quarter arcs whose corner radii are width
// / k / 2 and height / k / 2, both the smaller when they differ by more than 10.
void AddRoundedRect(Gdiplus::GraphicsPath* pPath, const CRect& rect, float k);
// Outlines (with a 2-pixel pen) and then fills that rounded rectangle in one colour.
void FillRoundedRect(Gdiplus::Graphics* pGraphics, const CRect& rect, float k, const Gdiplus::Color& color);

class CToolButton : public CSkinWidget {
 public:
  CToolButton();
  ~CToolButton() override;  // deletes the page

  CSkinWidgetGroup* GetSubGroup() override { return m_pPage; }
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  // Ignored while the button is checked or hidden.
  void OnLButtonDown(CPoint point) override;
  void OnLButtonUp(CPoint point) override;

  void SetBackgroundFlags(BOOL bHover, BOOL bChecked) {
    m_bHoverBackground = bHover;
    m_bCheckedBackground = bChecked;
  }
  CSkinWidgetGroup* GetPage() const { return m_pPage; }
  // The button owns the page from now on.
  void SetPage(CSkinWidgetGroup* pPage) { m_pPage = pPage; }

 protected:
  CSkinWidgetGroup* m_pPage = nullptr;
  BOOL m_bHoverBackground = FALSE;
  BOOL m_bCheckedBackground = FALSE;
};

// Reacts while checked too: it toggles.
class CNavToggleButton : public CToolButton {
 public:
  void OnLButtonDown(CPoint point) override { CSkinWidget::OnLButtonDown(point); }
  void OnLButtonUp(CPoint point) override { CSkinWidget::OnLButtonUp(point); }
};

// The search icon, find box and clear button on one light grey rounded field.
class CFindGroup : public CSkinWidgetGroup {
 public:
  CFindGroup(CWnd* pHost, BOOL bVertical) : CSkinWidgetGroup(pHost, bVertical) {}
  void Layout() override;
  void DrawAll(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
};

// A widget over a real edit control of its own, made in the host window: shown and hidden with
// the widget, destroyed with it.
class CEditBox : public CToolButton {
 public:
  ~CEditBox() override;
  void SetVisible(BOOL bVisible) override;
  HWND GetEditWindow() const { return m_pEditWnd ? m_pEditWnd->m_hWnd : nullptr; }

 protected:
  // Creates the edit (the derived class's member) in the host.
  void CreateEdit(CEdit* pEdit, DWORD dwStyle);

 private:
  CEdit* m_pEditWnd = nullptr;
  HWND m_hEdit = nullptr;
};

class CFindBox;

class CFindEdit : public CEdit {
 public:
  int m_nCommandId = -1;
  CFindBox* m_pBox = nullptr;
  CSkinWidget* m_pClearButton = nullptr;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void UpdateClearButton();

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

 private:
  void SetBackground(COLORREF color);

  CBrush m_brush;
  COLORREF m_crBackground = RGB(237, 237, 237);

  DECLARE_MESSAGE_MAP()
};

class CFindBox : public CEditBox {
 public:
  void Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
            int id) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void SetRect(const CRect& rect) override;
  void Draw(Gdiplus::Graphics*, CDC*, IQndCore_WindowsDevice*) override {}

  void GetSearchText(CString& text) const { text = m_strSearch; }
  void SetSearchText(const CString& text, BOOL bShow);
  void SetClearButton(CSkinWidget* pButton) {
    m_pClearButton = pButton;
    m_edit.m_pClearButton = pButton;
  }
  // Enter in the edit: its text becomes the search text and the command goes out.
  void Commit();
  CWnd* GetCommandTarget() const { return m_pTarget; }

 private:
  CFindEdit m_edit;
  CString m_strSearch;
  CSkinWidget* m_pClearButton = nullptr;
};

class CPageRangeBox;

class CPageRangeEdit : public CEdit {
 public:
  int m_nCommandId = -1;
  CPageRangeBox* m_pBox = nullptr;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

  DECLARE_MESSAGE_MAP()
};

class CPageRangeBox : public CEditBox {
 public:
  void Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
            int id) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void SetRect(const CRect& rect) override;
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;

  // The typed range without "-" at either end, ending in ",".
  void GetRangeText(CString& text) const;
  // Shows the text up to its last "," (when a "," follows its first character).
  void SetRangeText(const CString& text);

 private:
  CPageRangeEdit m_edit;
};

class CPageNumberBox;

class CPageNumberEdit : public CEdit {
 public:
  int m_nCommandId = -1;
  CPageNumberBox* m_pBox = nullptr;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

  DECLARE_MESSAGE_MAP()
};

class CPageNumberBox : public CEditBox {
 public:
  void Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR iconPath,
            int id) override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void SetRect(const CRect& rect) override;
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;

  // Stores both and shows the page number.
  void SetPageInfo(int page, int count);
  // Whether the number, measured in the widget font plus 8, differs from the edit's width.
  BOOL WidthChanges(int number);
  // Message 33070 with the number in both parameters, to the command target or the main window.
  void SendGoToPage(int number);
  int GetPageCount() const { return m_nCount; }
  int GetPageNumber() const { return m_nPage; }
  // The number typed, clamped to 0 below and to the page count from above.
  int ClampedNumber(const CString& text) const;
  CFont* GetFont() const { return m_pFont; }

 private:
  // The extent of the text in the widget font on the host.
  CSize TextExtent(const CString& text) const;

  CPageNumberEdit m_edit;
  int m_nPage = 0;
  int m_nCount = 0;
};

// Opens its menu on release, at the release point, checking the last choice, and posts the
// choice to its command target.
class CFitModeButton : public CToolButton {
 public:
  void OnLButtonDown(CPoint point) override;
  void OnLButtonUp(CPoint point) override;
  int GetLastCommand() const { return m_nLastCommand; }

 protected:
  // Tracks the menu with the item checked; the chosen command, 0 for none.
  int TrackMenu(CPoint point, int checked);

  int m_nLastCommand = 0;
};

// Shows the zoom ("%d%") with a drop arrow; its menu's choice goes to the host (the page bar).
class CZoomBox : public CFitModeButton {
 public:
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void OnLButtonUp(CPoint point) override;
  void SetZoomCommand(int id) { m_nZoomCommand = id; }
  int GetZoomCommand() const { return m_nZoomCommand; }

 private:
  int m_nZoomCommand = 0;
};

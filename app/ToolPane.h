// The command pane: the band of skinned tool buttons across the top of the main window, in a
// re-bar docked under the caption. Row one holds the file group (open, save, save a copy, print,
// e-mail), six tabs (Edit, Comment, Page, Protect, Convert, Tool) and the find group; row two the
// navigation-panel toggle, undo and redo, and the page of tool buttons of the selected tab. Every
// button sends its command as WM_COMMAND (lParam 0) to the pane's command target (the active
// document's MDI view, or the main window without one); update-command-UI on idle enables and
// checks them.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CMFCReBar.h"
#include "classlib/CToolTipCtrl.h"

class CSkinWidget;
class CSkinWidgetGroup;
class CToolButton;
class CFindBox;

// The re-bar of the command pane: white, as high as the pane asks, and it keeps no layout
// between runs.
class CQndEdt_Rebar : public CMFCReBar {
  DECLARE_DYNAMIC(CQndEdt_Rebar)

 public:
  CQndEdt_Rebar();
  ~CQndEdt_Rebar() override;

  // The band's height; the frame lays its bars out again when it changes.
  void SetFixedHeight(int height);
  int GetFixedHeight() const { return m_nFixedHeight; }
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();

 private:
  int m_nFixedHeight = 0;

  DECLARE_MESSAGE_MAP()
};

class CQndEdt_ToolPane : public CWnd {
  DECLARE_DYNAMIC(CQndEdt_ToolPane)

 public:
  CQndEdt_ToolPane();
  ~CQndEdt_ToolPane() override;  // deletes the five groups (the tabs delete their pages)

  void SetRebar(CQndEdt_Rebar* pRebar) { m_pRebar = pRebar; }
  // Lays everything out, sets the re-bar's fixed height and grows the pane when it needs to.
  void RecalcLayout();
  // Every widget but the open button, pages included, sends to the window (the main window when
  // null).
  void SetCommandTarget(CWnd* pTarget);
  void GetFindText(CString& text) const;
  void SetFindText(const CString& text);
  HWND GetFindEditWindow() const;
  void GetPageRangeText(CString& text) const;
  void SetPageRangeText(const CString& text);
  // Makes the tab current, checked and its page shown; the previous one unchecked and hidden. No
  // command goes out. Null does nothing.
  void SelectTab(CToolButton* pTab);

  // The widget under a client point: the five groups first (visible widgets only), then the shown
  // page.
  CSkinWidget* HitTest(CPoint point) const;
  // The widget with the command id, in the groups and the pages, or null.
  CSkinWidget* FindWidget(int id) const;
  CToolButton* GetCurrentTab() const { return m_pCurrentTab; }
  CSkinWidgetGroup* GetTabGroup() const { return m_pTabGroup; }
  CSkinWidgetGroup* GetFindGroup() const { return m_pFindGroup; }
  int GetRequiredHeight() const { return m_nRequiredHeight; }
  CToolTipCtrl& GetToolTip() { return m_toolTip; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

 private:
  void BuildGroups();
  CSkinWidgetGroup* MainGroup(int index) const;
  // Row one from x = margin: each group shown (first pass) and laid out at y 4.
  void LayoutRowOne(int margin, int spacing, int gap, bool firstPass);
  void RegisterTooltips();
  void UpdateUndoTooltips();
  void DrawTabOutline(HDC dc);

  int m_nTrackFlags = 0;
  CSkinWidgetGroup* m_pFileGroup = nullptr;
  CSkinWidgetGroup* m_pTabGroup = nullptr;
  CSkinWidgetGroup* m_pFindGroup = nullptr;
  CSkinWidgetGroup* m_pUndoGroup = nullptr;
  CSkinWidgetGroup* m_pNavGroup = nullptr;
  CSkinWidget* m_pHover = nullptr;
  CToolButton* m_pCurrentTab = nullptr;
  CFont m_tabFont;
  CFont m_buttonFont;
  CToolTipCtrl m_toolTip;
  int m_nRequiredHeight = 0;
  CQndEdt_Rebar* m_pRebar = nullptr;

  DECLARE_MESSAGE_MAP()
};

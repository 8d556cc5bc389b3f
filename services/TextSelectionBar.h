// The bar shown next to the end of a text selection: "Copy" puts the selected text on the
// clipboard (when the document allows copying), "Translate" opens a menu that switches the two
// translation modes (the right task panel's translation page, the floating translation panel).
// A child window of the document view with rounded corners and a blue body, with a companion
// shadow window; the view creates, places, hides and destroys it.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CWnd.h"
#include "services/FloatTranslateWnd.h"

class CSkinWidget;
class CSkinWidgetGroup;
class IQndEdt_Tool;
class IQndEdt_ViewPage;
class CTextSelectionBar;

class CSelectionBarShadow : public CWnd {
 public:
  void SetOwnerBar(CTextSelectionBar* bar) { m_pBar = bar; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  CTextSelectionBar* m_pBar = nullptr;
};

class CTextSelectionBar : public CWnd {
 public:
  CTextSelectionBar();
  ~CTextSelectionBar() override;

  void SetPageAndTool(IQndEdt_ViewPage* page, IQndEdt_Tool* tool) {
    m_pPage = page;
    m_pTool = tool;
  }
  // The bar's size: its two buttons laid out, plus 8 each way.
  CSize BuildButtons();
  void SetOwnerView(CWnd* owner);
  // The bar's face for the system's ANSI code page.
  static const wchar_t* FaceForCodePage(unsigned codePage);
  CSkinWidget* FindButton(int id) const;
  // Hides the bar and its shadow.
  void HideAll();
  CSelectionBarShadow* GetShadow() { return &m_shadow; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnCopy();
  afx_msg void OnTranslate();
  afx_msg void OnRightPanelMode();
  afx_msg void OnFloatingMode();
  DECLARE_MESSAGE_MAP()

 private:
  void AddButtons(CSkinWidgetGroup* group, CWnd* target);

  IQndEdt_ViewPage* m_pPage = nullptr;
  IQndEdt_Tool* m_pTool = nullptr;
  CWnd* m_pOwner = nullptr;
  CSkinWidgetGroup* m_pButtons = nullptr;
  WidgetHover m_hover;
  CFont m_font;
  HRGN m_hRegion = nullptr;
  CSelectionBarShadow m_shadow;
};

// The translation page of the right task panel: the service and language lists above a band of
// five buttons (copy the source text, the translation or both, lock, zoom) and the translation in
// a scrolling view of its own, which shows a short tip after each copy. The selection tool hands
// it the selected text in translation mode; it translates 100 ms later unless it is locked.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CToolTipCtrl.h"
#include "classlib/CView.h"
#include "services/FloatTranslateWnd.h"
#include "ui/SkinWidget.h"

class IQndCore_Bitmap;
class IQndEdt_ViewPage;

// The zoom button: a light blue face while the mouse is over it.
class CTranslateZoomButton : public CSkinWidget {
 public:
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
};

class CTranslateTipWnd : public CWnd {
 public:
  CTranslateTipWnd();
  void SetText(const CString& text) { m_text = text; }
  const CString& GetText() const { return m_text; }
  CFont* GetTipFont() { return &m_font; }

 protected:
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_text;
  CFont m_font;
};

class CTranslateResultView : public CView {
  DECLARE_DYNCREATE(CTranslateResultView)

 public:
  CTranslateResultView();
  ~CTranslateResultView() override;
  void OnDraw(CDC* pDC) override;

  // A failed translation leaves the text empty.
  void Translate(int service, int from, int to, const CString& text);
  const CString& GetText() const { return m_text; }
  void ShowTip(const CString& text);
  void HideTip();
  CTranslateTipWnd* GetTip() const { return m_pTip; }
  void SetTextFont(int weight, float scale);
  int GetTextFontHeight() const { return m_nFontHeight; }
  void UpdateScrollRange();
  int GetScrollPosition() const { return m_nScrollPos; }
  int GetScrollRange() const { return m_nScrollRange; }

 protected:
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnNothing();
  DECLARE_MESSAGE_MAP()

 private:
  int MeasureTextHeight(int width);

  CFont m_font;
  int m_nFontHeight = 0;
  CString m_text;
  CTranslateTipWnd* m_pTip = nullptr;
  int m_nScrollPos = 0, m_nScrollRange = 0, m_nScrollPage = 0;
};

class CTranslateView : public CView {
  DECLARE_DYNCREATE(CTranslateView)

 public:
  CTranslateView();
  ~CTranslateView() override;
  void OnDraw(CDC* pDC) override;

  // Ignored while locked; otherwise kept and translated 100 ms later.
  void SetSourceText(IQndEdt_ViewPage* page, const CString& text);
  CSize GetMinSize();
  void SetHeaderFont(int weight, float scale);

  CTranslateResultView* GetResultView() const { return m_pResult; }
  TranslationLists& Lists() { return m_lists; }
  CSkinWidget* FindButton(int id) const { return m_pButtons ? m_pButtons->FindById(id) : nullptr; }
  BOOL IsLocked() const { return m_bLocked; }
  float GetZoom() const { return m_fZoom; }
  const CString& GetSourceText() const { return m_source; }
  // The zoom menu's command of a factor (100 % for one not in it) and the factor of a command.
  static UINT ZoomCommandOf(float factor);
  static float ZoomFactorOf(UINT command);
  // Applies a zoom command as the zoom menu does.
  void ApplyZoom(UINT command);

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
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnListChanged(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCopySource();
  afx_msg void OnCopyResult();
  afx_msg void OnCopyAll();
  afx_msg void OnLock();
  afx_msg void OnZoom();
  afx_msg void OnNothing();
  DECLARE_MESSAGE_MAP()

 private:
  CString SelectionText() const;
  void Copy(const CString& text, UINT tip);
  void LayOut(const CRect& client);

  CToolTipCtrl m_tooltip;
  TranslationLists m_lists;
  CFont m_headerFont;
  IQndCore_Bitmap* m_pArrow = nullptr;
  CRect m_arrowRect, m_header;
  CTranslateResultView* m_pResult = nullptr;  // deletes itself with its window
  CString m_source;
  IQndEdt_ViewPage* m_pPage = nullptr;
  CSkinWidgetGroup* m_pButtons = nullptr;
  WidgetHover m_hover;
  BOOL m_bLocked = FALSE;
  BOOL m_bCreated = FALSE;
  float m_fZoom = 1.0f;
};

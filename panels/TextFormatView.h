// The task panel's text page: the attributes of the content editor's text selection (face, size,
// style, script, alignment, colour) and the controls that change them. It never edits the
// document: each choice goes out through the application's text-format broadcasts, and the
// editor reports the selection's attributes back through SetTextFormat. Expanded it shows a
// sample, the face and size lists, a row of style buttons, the alignment group and a row of
// colours; collapsed a column of four icons.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CToolTipCtrl.h"
#include "classlib/CView.h"
#include "panels/PropertyPopupDlg.h"

class CMyComboBox;
class CQuandorDoc;
class CSkinWidget;
class CSkinWidgetGroup;
class CSegmentedWidgetGroup;
class IQndCore_Font;

class CQndEdt_TextFormatView : public CView, public IQndEdt_TextFormatPopupOwner {
  DECLARE_DYNCREATE(CQndEdt_TextFormatView)

 public:
  static const int kSizeCount = 21;
  static const float kSizes[kSizeCount];

  CQndEdt_TextFormatView();
  ~CQndEdt_TextFormatView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  // Shows the selection's attributes; broadcasts nothing.
  void SetTextFormat(IQndCore_Font* font, float size, int align, int italic, int bold, int underline, int strikeout,
                     int script, unsigned int argb, float charSpacing, int ignored, float lineSpacing);
  // What the collapsed column's pop-ups call.
  void SelectFontFace(int position) override;
  void SelectFontSize(int position) override;
  void SetTextColor(COLORREF color) override;
  void SetAlignState(int align) override;
  // The size the increase and decrease commands step to from a size.
  static float NextSize(float size);
  static float PreviousSize(float size);
  // "%.1f", or "%d" when the last digit is 0.
  static CString FormatSize(float size);
  // A size typed into the size box: a number of points from 1 to 1000, alone in the text; 0 for
  // anything else.
  static float ParseTypedSize(const CString& text);
  static constexpr float kMinTypedSize = 1.0f;
  static constexpr float kMaxTypedSize = 1000.0f;

  float GetCurrentSize() const { return m_fSize; }
  COLORREF GetCurrentColor() const { return m_crColor; }
  int GetAlignment() const { return m_nAlign; }
  int GetScript() const { return m_nScript; }
  CMyComboBox* GetFaceList() {
    FillFontFaces();
    return m_pFaces;
  }
  CMyComboBox* GetSizeList() const { return m_pSizes; }
  // A widget of the shown layout by command id, or null.
  CSkinWidget* FindWidget(int id) const;
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnComboHotItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnComboSelChange(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUndo();
  afx_msg void OnRedo();
  afx_msg void OnSizeUp();
  afx_msg void OnSizeDown();
  afx_msg void OnStyle(UINT id);
  afx_msg void OnAlign(UINT id);
  afx_msg void OnColor(UINT id);
  afx_msg void OnNothing(UINT id);
  afx_msg void OnPopup(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsCollapsed() const;
  void Layout();
  // The face list is filled when the page is first needed, not when it is made: the system's fonts
  // are listed then, which would hold up every document's opening for a page rarely shown.
  void FillFontFaces();
  void FillFontSizes();
  void SetSizeDisplay(float size);
  void SetColorDisplay(COLORREF color);
  void ResetPreview();
  CSkinWidget* WidgetAt(CPoint point, CSkinWidgetGroup** group) const;
  void AddTooltips(CSkinWidgetGroup* group);

  CQuandorDoc* m_pDocument = nullptr;
  CToolTipCtrl m_tooltip;
  CString m_strFace, m_strSize;
  CSkinWidgetGroup* m_pCompact = nullptr;
  CSkinWidgetGroup* m_pStyles = nullptr;
  CSegmentedWidgetGroup* m_pAligns = nullptr;
  CSkinWidgetGroup* m_pColors = nullptr;
  CRect m_rcSample, m_rcFontCaption, m_rcColorCaption, m_rcLists;
  CSkinWidget* m_pHovered = nullptr;
  CSkinWidget* m_pLastChecked = nullptr;
  CMyComboBox* m_pFaces = nullptr;
  CMyComboBox* m_pSizes = nullptr;
  bool m_bFacesFilled = false;
  CFont m_sampleFont, m_captionFont;
  CString m_strSample;
  float m_fSize = 12.0f;
  COLORREF m_crColor = 0;
  int m_bBold = 0, m_bItalic = 0, m_bUnderline = 0, m_bStrikeout = 0;
  int m_nScript = 0;
  int m_nAlign = -1;
  float m_fCharSpacing = 0.0f, m_fLineSpacing = 0.0f;
  // What the sample shows while the mouse is over a widget or a list item.
  int m_nPreviewFace = -1, m_nPreviewSize = -1;
  int m_bPreviewUnderline = 0, m_bPreviewStrikeout = 0, m_bPreviewBold = 0, m_bPreviewItalic = 0;
  COLORREF m_crPreview = 0;
  int m_bTracking = 0;
};

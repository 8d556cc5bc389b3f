// The task panel's annotation page: the line width, stroke colour and fill colour of the selected
// annotation (or of the current creation tool's kind when none is selected), with a preview of its
// look that follows the swatch under the mouse. Expanded it shows a preview, a width list and two
// rows of swatches under captions; collapsed, a column of three buttons that open property
// pop-ups. Every change goes through the annotation's handler, which records undo.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CToolTipCtrl.h"
#include "classlib/CView.h"
#include "panels/PropertyPopupDlg.h"
#include "ui/MyComboBox.h"

class CQuandorDoc;
class CSkinWidget;
class CSkinWidgetGroup;
class IQndCore_Annot;
class IQndEdt_ViewPage;
class IQndEdt_AnnotHandler;

class CQndEdt_AnnotPropertyView : public CView, public IQndEdt_AnnotPropertyPopupOwner {
  DECLARE_DYNCREATE(CQndEdt_AnnotPropertyView)

 public:
  CQndEdt_AnnotPropertyView();
  ~CQndEdt_AnnotPropertyView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  // Shows the annotation of the page (null, null: the current tool's kind); with repaint, draws anew.
  void SetAnnotProperties(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int repaint);
  void SetStrokeColor(COLORREF color) override;
  void SetFillColor(COLORREF color) override;
  void SetLineWidthIndex(int position) override;

  IQndCore_Annot* GetAnnot() const { return m_pAnnot; }
  // The kind shown: the annotation's type, or the one the current tool makes.
  int ShownType() const;
  // The type the tool of that name makes (0 for no tool or any other name).
  static int TypeOfTool(const char* name);
  // Whether the shown kind has any control here (lines, shapes, ink and text markups do).
  bool HasControls() const;
  bool IsExpandedMode() const;
  CMyComboBox& GetWidthCombo() { return m_combo; }
  CSkinWidgetGroup* GetStrokeGroup() const { return m_pStroke; }
  CSkinWidgetGroup* GetFillGroup() const { return m_pFill; }
  CSkinWidgetGroup* GetCompactGroup() const { return m_pCompact; }
  const CRect& GetPreviewRect() const { return m_rcPreview; }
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
  afx_msg LRESULT OnComboHotItem(WPARAM id, LPARAM index);
  afx_msg LRESULT OnComboSelChange(WPARAM id, LPARAM);
  afx_msg void ApplyStrokeSwatch(UINT command);
  afx_msg void ApplyFillSwatch(UINT command);
  afx_msg void OnLineWidthButton();
  afx_msg void OnStrokeColorButton();
  afx_msg void OnFillColorButton();
  afx_msg void OnUndo();
  afx_msg void OnRedo();
  DECLARE_MESSAGE_MAP()

 private:
  IQndEdt_AnnotHandler* Handler() const;
  void UpdateControls();
  void LayoutControls();
  void SyncFromAnnot();
  void RegisterTooltips(CSkinWidgetGroup* group);
  CSkinWidget* HitTestWidgets(CPoint point, CSkinWidgetGroup** group) const;
  void DrawPreview(HDC dc);
  void RunPopup(int command, int kind, COLORREF color, BOOL fill);

  int m_nTracking = 0;
  CToolTipCtrl m_tooltip;
  CQuandorDoc* m_pDocument = nullptr;
  CMyComboBox m_combo;
  CSkinWidgetGroup* m_pCompact = nullptr;
  CSkinWidgetGroup* m_pStroke = nullptr;
  CSkinWidgetGroup* m_pFill = nullptr;
  CRect m_rcPreview;
  CSkinWidget* m_pHovered = nullptr;
  CSkinWidgetGroup* m_pHoveredGroup = nullptr;
  int m_nHotWidth = -1;
  CRect m_rcWidthCaption, m_rcStrokeCaption, m_rcFillCaption;
  CFont m_font;
  IQndCore_Annot* m_pAnnot = nullptr;
  IQndEdt_ViewPage* m_pPage = nullptr;
  COLORREF m_crLastStroke = 0xFFFFFF;
  COLORREF m_crLastFill = 0xFFFFFF;
};

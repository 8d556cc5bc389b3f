// The document window: the child of an MDI view that shows one document with the navigation panel
// on the left, the page view in the middle and the task panel on the right. It creates the three
// panes, keeps the page view at least 400 pixels wide before it moves the task panel, and passes
// the page view's and the MDI view's calls on to the two panels.
#pragma once
#include "classlib/CView.h"

class CQuandorDoc;
class CQndEdt_NavPanelView;
class CQndEdt_PDFView;
class CQndEdt_RightPanelView;
class IQndCore_Annot;
class IQndEdt_ViewPage;

class CQndEdt_ShowView : public CView {
  DECLARE_DYNCREATE(CQndEdt_ShowView)

 public:
  CQndEdt_ShowView();
  ~CQndEdt_ShowView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  CQndEdt_PDFView* GetPDFView() const { return m_pPDFView; }
  CQndEdt_NavPanelView* GetNavPanel() const { return m_pNavPanel; }
  CQndEdt_RightPanelView* GetRightPanel() const { return m_pRightPanel; }

  void AddSignatureFile(const wchar_t* path, int select);
  void SetTranslateText(void* source, const wchar_t* text);
  void SetAnnotProperties(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int flag);
  void SetTextFormat(void* object, float fontSize, int fontIndex, int align, int italic, int bold, int underline,
                     int strikeout, int script, float charSpace, int color, float lineSpace);
  void OnAnnotAdded(int page, IQndCore_Annot* annot);
  void OnAnnotRemoved(int page, IQndCore_Annot* annot);
  void OnAnnotChanged(int page, IQndCore_Annot* annot);
  // Something on the shown pages was drawn anew (content: their content changed).
  void OnPagesDrawnAnew(int content);
  void ExpandNavPanel(int expand);
  int IsNavPanelExpanded();
  int IsRightPanelShown(int panelType);
  void ShowRightPanel(int show, int panelType);
  // After the document was reloaded: a new viewer for the page view, fresh panes in the panel.
  void ReloadDocument();
  void OnDraw(CDC* pDC) override;
  // The class's own operation, after the class library's view operations.
  virtual void SetImageProperties(IQndEdt_ViewPage* page, void* image, int flag);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();

  DECLARE_MESSAGE_MAP()

 private:
  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_PDFView* m_pPDFView = nullptr;
  CQndEdt_NavPanelView* m_pNavPanel = nullptr;
  CQndEdt_RightPanelView* m_pRightPanel = nullptr;
};

// The task panel at the right of a document window: its frame, shown child and expanded state.
// Its property views, signature list and find results come with the panel's own subsystem; until
// then the calls that feed them have nothing to feed.
#pragma once
#include "classlib/CView.h"

class CQuandorDoc;
class CQndEdt_PDFView;
class IQndCore_Annot;
class IQndEdt_ViewPage;

class CQndEdt_RightPanelView : public CView {
  DECLARE_DYNCREATE(CQndEdt_RightPanelView)

 public:
  static const int kPanelCount = 6;

  CQndEdt_RightPanelView();
  ~CQndEdt_RightPanelView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  CQndEdt_PDFView* m_pPDFView = nullptr;  // set directly by the document window
  int IsExpanded() const { return m_bExpanded; }

  void AddSignatureFile(const wchar_t*, int) {}
  void SetTranslateText(void*, const wchar_t*) {}
  void SetAnnotProperties(IQndEdt_ViewPage*, IQndCore_Annot*, int) {}
  void SetImageProperties(IQndEdt_ViewPage*, void*, int) {}
  void SetTextFormat(void*, float, int, int, int, int, int, int, int, float, int, float) {}
  // Types 1 to 6 give children 0 to 5; any other type -1.
  static int PanelIndexFromType(int type) { return type >= 1 && type <= kPanelCount ? type - 1 : -1; }
  int IsPanelShown(int type) const { return PanelIndexFromType(type) >= 0 && PanelIndexFromType(type) == m_nShown; }
  void ShowPanel(int index);
  // Expands the panel (310 pixels wide) and shows it, or collapses it; records "RightPanel"
  // "IsExpand".
  void SetExpanded(int expanded);
  // Shows the find results and expands the panel for a search of the text.
  void StartFind(const wchar_t* text);
  void StopFind() {}
  void OnDraw(CDC* pDC) override;

 private:
  CQuandorDoc* m_pDocument = nullptr;
  int m_bExpanded = 0;
  int m_nShown = -1;
};

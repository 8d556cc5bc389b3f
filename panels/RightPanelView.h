// The task panel at the right of a document window: a header strip with the shown child's title
// and a collapse/expand button above one of six child views. Expanded it is 310 pixels wide,
// collapsed a narrow strip; when its width changes the document view's right edge follows. The
// text, image and annotation pages, the find results, the signature list and the translation page
// are its children.
#pragma once
#include "classlib/CGdiObject.h"
#include "classlib/CView.h"
#include "ui/SkinWidget.h"

class CFloatRect;
class CQndEdt_FindResultView;
class CQndEdt_PlaceSignView;
class CQndEdt_ImagePropertyView;
class CQndEdt_AnnotPropertyView;
class CQndEdt_TextFormatView;
class CTranslateView;
class IQndCore_Font;
class CQuandorDoc;
class CQndEdt_PDFView;
class IQndCore_Annot;
class IQndEdt_ViewPage;

// The header's button: its icon shows whether the panel collapses or expands.
class CPanelCollapseButton : public CSkinWidget {
 public:
  ~CPanelCollapseButton() override;
  void Measure(int* pWidth, int* pHeight, BOOL bWithText) override;
  void Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) override;
  int m_bExpanded = 0;

 private:
  IQndCore_Bitmap* m_pCollapseIcon = nullptr;
  IQndCore_Bitmap* m_pExpandIcon = nullptr;
};

class CQndEdt_RightPanelView : public CView {
  DECLARE_DYNCREATE(CQndEdt_RightPanelView)

 public:
  static const int kPanelCount = 6;
  static constexpr int kExpandedWidth = 310;
  static constexpr int kHeaderHeight = 32;

  CQndEdt_RightPanelView();
  ~CQndEdt_RightPanelView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  CQndEdt_PDFView* m_pPDFView = nullptr;  // set directly by the document window
  int IsExpanded() const { return m_bExpanded; }
  int GetCurrentIndex() const { return m_nShown; }

  void AddSignatureFile(const wchar_t* path, int select);
  CQndEdt_PlaceSignView* GetPlaceSignView() const { return m_pSign; }
  void SetTranslateText(void* page, const wchar_t* text);
  CTranslateView* GetTranslateView() const { return m_pTranslate; }
  void SetAnnotProperties(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int repaint);
  CQndEdt_AnnotPropertyView* GetAnnotPropertyView() const { return m_pAnnotView; }
  void SetImageProperties(IQndEdt_ViewPage* page, void* image, int repaint);
  // The text page's attributes (shown only while it is visible).
  void SetTextFormat(void* font, float size, int align, int italic, int bold, int underline, int strikeout, int script,
                     int argb, float charSpacing, int charValue, float lineSpacing);
  CQndEdt_TextFormatView* GetTextFormatView() const { return m_pText; }
  // Types 1 to 6 give children 0 to 5; any other type -1.
  static int PanelIndexFromType(int type) { return type >= 1 && type <= kPanelCount ? type - 1 : -1; }
  static int PanelTypeFromIndex(int index) { return index >= 0 && index < kPanelCount ? index + 1 : -1; }
  // Whether the child of that index has nothing to show: the image page without an image, the
  // annotation page without an annotation or creation tool whose kind has controls.
  bool IsEmptyPage(int index) const;
  // The page asked for while it had nothing to show (-1: none); the panel shows it once it has.
  void SetWantedPage(int index) { m_nWanted = index; }
  int IsPanelShown(int type) const { return PanelIndexFromType(type) >= 0 && PanelIndexFromType(type) == m_nShown; }
  // Shows the child of that index; leaving the find results stops their search.
  void ShowPanel(int index);
  CQndEdt_FindResultView* GetFindResultView() const { return m_pFind; }
  CQndEdt_ImagePropertyView* GetImagePropertyView() const { return m_pImage; }
  // Makes the document view show the rectangle (page space) of the page.
  void ShowPageRect(int page, const CFloatRect& rect);
  // Lays the panel out expanded (when the stored setting or force says so) or as the collapsed
  // strip, and moves the document view's right edge to the panel.
  void SetExpanded(int force);
  // Narrows a visible panel to the collapsed strip.
  void Collapse();
  // Shows the find results and expands the panel for a search of the text.
  void StartFind(const wchar_t* text);
  void StopFind();
  CString GetPanelTitle() const;
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnToggleExpand();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateHeaderButton(int expanded);
  // The page of that index got new content: a panel showing it empty gives its place back to the
  // document view, and a panel hidden while the page the user asked for was empty comes back.
  void FollowPageContent(int index);
  void FollowWithDocumentView();
  CWnd* ChildAt(int index) const;

  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_FindResultView* m_pFind = nullptr;  // deletes itself with its window
  CQndEdt_PlaceSignView* m_pSign = nullptr;   // deletes itself with its window
  CQndEdt_ImagePropertyView* m_pImage = nullptr;  // deletes itself with its window
  CQndEdt_AnnotPropertyView* m_pAnnotView = nullptr;  // deletes itself with its window
  CQndEdt_TextFormatView* m_pText = nullptr;      // deletes itself with its window
  CTranslateView* m_pTranslate = nullptr;     // deletes itself with its window
  CSkinWidgetGroup* m_pHeader = nullptr;
  CSkinWidget* m_pHovered = nullptr;
  CRect m_rcHeader;
  CFont m_font;
  int m_bExpanded = 0;
  int m_nShown = -1;
  int m_nWanted = -1;
};

// The key handling the task panel's pages share: F11 and Esc go to the document view's key
// handling (full screen on and off), Ctrl+P to its print command; other keys do nothing here.
void ForwardTaskPanelKey(CQuandorDoc* document, UINT nChar, UINT nRepCnt, UINT nFlags);

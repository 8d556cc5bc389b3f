// The comment pane of the navigation panel: the document's annotations grouped by page, each page
// under a header "Page n" whose button folds its rows away, each annotation a row with its type's
// icon, its author and date, and its contents. The row under the mouse shows a "more" button whose
// menu deletes the annotation (through the document view). The pane draws everything itself,
// double-buffered, and scrolls by an offset that the keys and the wheel change; rows are measured
// when the list is laid out and only the visible ones are painted, so long lists stay quick. With
// nothing listed it shows an empty-state picture with "No Comment".
#pragma once
#include "classlib/CArray.h"
#include "classlib/CGdiObject.h"
#include "classlib/CView.h"

#include <vector>

class CQuandorDoc;
class CQndEdt_PDFView;
class CQndEdt_RightPanelView;
class IQndCore_Annot;
class IQndCore_Bitmap;

// One annotation's row.
class CAnnotListItem {
 public:
  explicit CAnnotListItem(IQndCore_Annot* annot) : m_pAnnot(annot) {}
  IQndCore_Annot* GetAnnot() const { return m_pAnnot; }
  // The row's height for the width: margins, the title line and the wrapped contents.
  int Measure(HDC dc, int width) const;
  void Draw(HDC dc, int offset) const;
  CRect GetMoreButtonRect() const;
  // "author, yyyy-mm-dd hh:mm:ss" of the creation date (zeros for a date that does not read).
  CString GetTitle() const;

  CRect m_rect;
  BOOL m_bPressed = FALSE, m_bHover = FALSE, m_bSelected = FALSE, m_bHot = FALSE, m_bMoreHover = FALSE,
       m_bMorePressed = FALSE;
  CFont* m_pBodyFont = nullptr;
  CFont* m_pTitleFont = nullptr;
  IQndCore_Bitmap* m_pIcon = nullptr;
  IQndCore_Bitmap* m_pMoreIcon = nullptr;

 private:
  IQndCore_Annot* m_pAnnot;
};

// One page's group: a 60-pixel header and the rows below it.
class CAnnotPageGroup {
 public:
  explicit CAnnotPageGroup(int pageIndex) : m_nPage(pageIndex) {}
  ~CAnnotPageGroup();
  int GetPage() const { return m_nPage; }
  void Layout(HDC dc, int left, int top);
  void Draw(HDC dc, int offset, const CRect& visible) const;
  CRect GetToggleRect() const;
  // Last row's bottom less the first row's top; 0 without rows.
  int GetItemsHeight() const;
  // Moves the group and its rows down by dy.
  void Offset(int dy);

  BOOL m_bExpanded = TRUE;
  int m_nWidth = 0;
  CRect m_rect;
  CFont* m_pHeaderFont = nullptr;
  IQndCore_Bitmap* m_pExpandIcon = nullptr;
  IQndCore_Bitmap* m_pCollapseIcon = nullptr;
  BOOL m_bToggleHover = FALSE, m_bTogglePressed = FALSE;
  std::vector<CAnnotListItem*> m_items;

 private:
  int m_nPage;
};

class CQndEdt_NavAnnotListView : public CView {
  DECLARE_DYNCREATE(CQndEdt_NavAnnotListView)

 public:
  CQndEdt_NavAnnotListView();
  ~CQndEdt_NavAnnotListView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  void SetViews(CQndEdt_PDFView* view, CQndEdt_RightPanelView* rightPanel) {
    m_pPDFView = view;
    m_pRightPanel = rightPanel;
  }

  void AddAnnot(int pageIndex, IQndCore_Annot* annot);
  void RemoveAnnot(int pageIndex, IQndCore_Annot* annot);
  void RefreshLayout(int pageIndex, IQndCore_Annot* annot);
  // Builds the list anew from the document.
  void Reset();

  int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
  CAnnotPageGroup* GetGroup(int index) const { return m_groups[static_cast<size_t>(index)]; }
  CAnnotListItem* GetSelected() const { return m_pSelected; }
  int GetScrollOffset() const { return m_nOffset; }
  BOOL IsFilling() const { return m_bBuilding; }
  // The lowest offset the list scrolls to.
  int LowestOffset() const;
  // Where the empty state draws its picture and its text (client coordinates).
  void GetEmptyStateRects(CRect* picture, CRect* text) const;
  // The row under a client point, with its page index; null when none.
  CAnnotListItem* HitTestItem(CPoint point, int* pageIndex) const;
  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void LoadIcons();
  void DeleteGroups();
  void BuildFromDocument();
  // The rows of the page's core list, links and pop-ups left out.
  void LoadItems(CAnnotPageGroup* group);
  void EquipItem(CAnnotListItem* item);
  void EquipGroup(CAnnotPageGroup* group);
  IQndCore_Bitmap* EnsureTypeIcon(IQndCore_Annot* annot);
  void LayoutGroups();
  CAnnotPageGroup* HitTestGroup(CPoint point) const;
  void RemoveItem(CAnnotPageGroup* group, CAnnotListItem* item);
  void ToggleGroup(size_t index, BOOL expand);
  int ContentBottom() const;
  void SetOffset(int offset);
  // Moves the view to the row's page and selects the annotation there.
  void ShowInView(int pageIndex, IQndCore_Annot* annot);

  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_PDFView* m_pPDFView = nullptr;
  CQndEdt_RightPanelView* m_pRightPanel = nullptr;  // kept, not used
  std::vector<CAnnotPageGroup*> m_groups;
  IQndCore_Bitmap* m_typeIcons[40] = {};
  CFont m_bodyFont, m_headerFont, m_titleFont;
  int m_nOffset = 0;
  CAnnotListItem* m_pHot = nullptr;
  CAnnotListItem* m_pSelected = nullptr;
  IQndCore_Bitmap* m_pExpandIcon = nullptr;
  IQndCore_Bitmap* m_pCollapseIcon = nullptr;
  IQndCore_Bitmap* m_pMoreIcon = nullptr;
  IQndCore_Bitmap* m_pEmptyPicture = nullptr;
  BOOL m_bTracking = FALSE;
  // While the list is being filled: the next page to read.
  BOOL m_bBuilding = FALSE;
  int m_nBuildPage = 0;
};

// The find results of the right task panel: a worker thread walks the pages' text and posts each
// match to the view as it finds it; each result shows a snippet of the page text from the match,
// wrapped to the panel's width with the search text in orange, in a framed box. A click on a
// result makes the document view show the match.
#pragma once
#include <vector>

#include "classlib/CGdiObject.h"
#include "classlib/CString.h"
#include "classlib/CView.h"
#include "document/FloatRect.h"

class CQuandorDoc;
class CWinThread;

// Posted by the worker: lParam is a new CFindResultItem whose ownership passes to the view. The
// worker's last one has a zero lParam and its search's number in wParam: all it found came before.
#define WM_QND_FIND_RESULT (WM_USER + 101)

struct CTextRange {
  int first = -1;
  int last = -1;
};

struct CFindResultLine {
  int first = 0;
  int last = -1;
  std::vector<CTextRange> ranges;  // relative to the line's first character
};

class CFindResultItem {
 public:
  CString snippet;
  std::vector<CFloatRect> rects;  // the match in page space
  std::vector<CFindResultLine> lines;
  CRect rect;                     // the box in list coordinates
  int textHeight = 0;
  int page = -1;
  unsigned search = 0;            // the search that found it

  // Breaks the snippet into lines no wider than wrapWidth and marks every occurrence of text in it,
  // whatever the letter case. Does nothing once laid out.
  void LayoutText(HDC dc, int wrapWidth, const CString& text);
  void Draw(HDC dc, int dy, bool hover) const;
  // The match's rectangles joined along its first line.
  CFloatRect CombinedRect() const;

 private:
  int DrawLine(HDC dc, const CFindResultLine& line, int x, int y) const;
};

class CQndEdt_FindResultView : public CView {
  DECLARE_DYNCREATE(CQndEdt_FindResultView)

 public:
  static constexpr int kSnippetLength = 30;
  static constexpr int kMargin = 12;
  static constexpr int kMinBoxHeight = 80;

  CQndEdt_FindResultView() = default;
  ~CQndEdt_FindResultView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  // Stops any running search, empties the list and searches the document for text (blanks at
  // both ends dropped).
  void StartSearch(const wchar_t* text);
  // Stops the worker, waiting for it, and empties the list.
  void StopSearch();
  // The worker runs, or what it found has not all reached the list yet.
  bool IsSearching() const;
  const std::vector<CFindResultItem*>& GetResults() const { return m_results; }
  void OnDraw(CDC* pDC) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg LRESULT OnSearchResult(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  static UINT SearchWorker(LPVOID param);
  void SearchPage(int index, const CString& text, unsigned search);
  void AddResult(CFindResultItem* result);
  void ClearResults();
  void UpdateScrollBars();
  CFindResultItem* HitTestResult(CPoint point) const;
  bool IsResultVisible(int index, int scroll, const CRect& client) const;
  void ScrollBy(int amount);

  CQuandorDoc* m_pDocument = nullptr;
  CString m_strText;
  std::vector<CFindResultItem*> m_results;
  volatile LONG m_bStop = 0;
  // Each search has its number: results that a stopped search left in the queue are dropped.
  volatile LONG m_nSearch = 0;
  // The last search whose results have all reached the list.
  volatile LONG m_nDelivered = 0;
  CWinThread* m_pWorker = nullptr;
  CFindResultItem* m_pHover = nullptr;
  CFindResultItem* m_pPressed = nullptr;
  int m_nFirstVisible = -1, m_nLastVisible = -1;
  CFont m_font;
  BOOL m_bTracking = FALSE;
};

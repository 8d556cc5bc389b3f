// CCropPageDlg: "Crop Settings", four crop margins for a set of pages. The left half is
// CCropPreviewWnd, the current page with a crop frame that is dragged by eight handles or moved
// whole; the right half holds the margin boxes with their unit, "RESET" and the page range with a
// subset. The dialog changes nothing: after IDOK the caller reads the margins (points, inward from
// the media box, in the page's unrotated space) and the 0-based page indices, and crops.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CDialog.h"
#include "classlib/CString.h"
#include "ui/LinkButton.h"
#include "ui/NumberEdit.h"

class IQndCore_Bitmap;
class IQndCore_Document;
class IQndCore_Matrix;
class IQndCore_Page;
class CCropPageDlg;

class CCropPreviewWnd : public CWnd {
 public:
  CCropPreviewWnd() = default;
  ~CCropPreviewWnd() override;

  void SetPage(IQndCore_Page* page) { m_pPage = page; }
  // Margins in points; the frame follows when the preview has been laid out.
  void SetMargins(float top, float bottom, float left, float right);
  // Created as a visible child of the parent over the rectangle (parent's client coordinates).
  BOOL CreatePreview(CCropPageDlg* parent, const RECT& rect, UINT id);

  const CRect& GetPageRect() const { return m_pageRect; }
  const CRect& GetFrame() const { return m_frame; }
  // The handle squares of the frame in index order: corners and side middles clockwise from the
  // top-left corner.
  CRect GetHandle(int index) const;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

 private:
  void Layout(int cx, int cy);
  void PlaceFrame();
  void RenderPage();
  int HandleAt(CPoint point) const;
  void SetCursorFor(int handle);

  IQndCore_Page* m_pPage = nullptr;      // borrowed
  CCropPageDlg* m_pDialog = nullptr;     // told the margins after a drag
  IQndCore_Bitmap* m_pBitmap = nullptr;  // owned; made at the first paint after a size change
  IQndCore_Matrix* m_pMatrix = nullptr;  // owned; page space to pixels from the page rectangle's corner
  CRect m_pageRect;
  CRect m_frame;
  CPoint m_lastPoint;
  int m_bDragging = 0;
  int m_nHandle = -1;  // -1 none, 0-7 a handle, 8 the whole frame
  float m_fTop = 0, m_fBottom = 0, m_fLeft = 0, m_fRight = 0;
  int m_bTracking = 0;

  DECLARE_MESSAGE_MAP()
};

// The 0-based indices a range text names on a document of count pages, in the order typed, each
// once, filtered by the subset (34055 all, 34056 even page numbers, 34057 odd ones): pieces cut
// at ",", each a page number or "first-last"; numbers outside 1 .. count are left out.
void CropPagesOfRange(const CString& text, int count, int subset, CArray<int, int>& pages);

class CCropPageDlg : public CDialogEx {
 public:
  CCropPageDlg(IQndCore_Document* pDoc, IQndCore_Page* pPage, CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Called by the preview after a drag: the margins (points) shown in the current unit.
  void SetMarginsFromPreview(float top, float bottom, float left, float right);

  CArray<int, int> m_pages;  // result
  CCropPreviewWnd m_preview;
  float m_fLeft = 0, m_fRight = 0, m_fTop = 0, m_fBottom = 0;  // result, points
  int m_nCurrentPage = -1;
  IQndCore_Document* m_pDoc;
  IQndCore_Page* m_pPage;
  CLinkButton m_resetLink;
  CNumberEdit m_topBox, m_bottomBox, m_leftBox, m_rightBox;
  int m_nUnit = 0;
  int m_nSubset = 0;

 protected:
  CString m_sizeCaption;           // the label's own text, translated
  bool m_bKeepFrame = false;  // the boxes are set from the frame or converted to another unit
  void DoDataExchange(CDataExchange* pDX) override;
  CNumberEdit& Box(int id);
  // A box's value in points, and points in the current unit.
  float PointsOf(CNumberEdit& box) const;
  float ShownOf(float points) const;
  void UpdatePreviewFromBoxes();
  // "Cropped page size:" followed by the page's size less the boxes' margins, as the page is
  // seen (turned), in the current unit.
  void UpdateSizeLabel();
  afx_msg void OnMarginEdit(UINT id);
  afx_msg void OnMarginSpin(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnReset();
  afx_msg void OnUnitChange();
  afx_msg void OnSubsetChange();
  afx_msg void OnRangeChoice();
  DECLARE_MESSAGE_MAP()
};

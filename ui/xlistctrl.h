// xlistctrl: the report-style file list of the Add Files dialog. One row per file with the shell's
// small icon and four columns (name, folder, size, modification time; the owner inserts the
// columns). It sorts by a column when its header is clicked (with sort arrows), moves the selected
// rows by drag and drop inside the list, takes files and whole folders dragged in from the shell,
// filters them by extension, refuses duplicates, and lets its owner veto or complete each added
// row through callbacks (none is called while the callback context is null).
//
// Row data: each row's item data belongs to the owner, which sets it in its item-added callback and
// frees it on LVN_DELETEITEM.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CImageList.h"
#include "classlib/CListCtrl.h"
#include "classlib/COleDropTarget.h"

#include <functional>

struct IDropTargetHelper;
class xlistctrl;

// The list's drop target: forwards the drag to the list and keeps the shell's drag-image service.
class CXListDropTarget : public COleDropTarget {
 public:
  explicit CXListDropTarget(xlistctrl* pList);
  ~CXListDropTarget() override;

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

  xlistctrl* m_pList;
  BOOL m_bEntered = FALSE;
  BOOL m_bInternalDrag = FALSE;  // a row drag of this list is running
  IDropTargetHelper* m_pHelper = nullptr;
  BOOL m_bHelperOk = FALSE;
};

class xlistctrl : public CListCtrl {
  DECLARE_DYNAMIC(xlistctrl)

 public:
  typedef bool (*AddFileCallback)(void* context, const CString& path);
  typedef void (*ItemAddedCallback)(void* context, int row, const CString& path);
  typedef void (*DroppedFilesCallback)(void* context, CStringArray& paths);
  typedef void (*DropDoneCallback)(void* context, int rowsAdded);

  xlistctrl();
  ~xlistctrl() override;

  void SetAddFileCallback(AddFileCallback pfn) { m_pfnAddFile = pfn; }
  void SetItemAddedCallback(ItemAddedCallback pfn) { m_pfnItemAdded = pfn; }
  void SetDropDoneCallback(DropDoneCallback pfn) { m_pfnDropDone = pfn; }
  void SetCallbackContext(void* context) { m_pContext = context; }
  void SetAcceptPatterns(LPCWSTR text) {
    if (text != nullptr) m_acceptPatterns = text;
  }

  // The index of the new row, or -1 when the owner, the extension tests or the duplicate test
  // refused the file.
  virtual int AddFile(const CString& path);
  virtual BOOL RegisterDropTarget();
  virtual DROPEFFECT BeginRowDrag(COleDataSource* pSource);
  virtual DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave();
  virtual BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  virtual BOOL OnDropRows(CPoint point);
  virtual BOOL OnDropFiles(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  // The files of a drop (folders searched through): 1 when at least one is acceptable, 0 when none
  // is, -1 when one has no extension (then nothing of the drop is added). With bAdd the files are
  // added.
  virtual int ProcessDroppedFiles(COleDataObject* pDataObject, BOOL bAdd);
  virtual void SetSortArrow(int nColumn, BOOL bAscending);
  using CListCtrl::SortItems;
  virtual BOOL SortItems(int nColumn, BOOL bAscending);

  BOOL MoveSelectionUp();
  BOOL MoveSelectionDown();
  // Moves the selected rows before or after row nTarget (-1: the end), keeping their order.
  BOOL MoveSelectionTo(int nTarget);
  // Row and column under a client point, both -1 off the rows.
  void HitTestSubItem(CPoint point, int* pRow, int* pColumn);

  int GetSortColumn() const { return m_nSortColumn; }
  BOOL IsSortAscending() const { return m_bSortAscending; }
  BOOL HasDropTarget() const { return m_pDropTarget != nullptr; }
  // The size column's text as a number of bytes ("1.50 MB").
  static double ParseSizeText(const CString& text);

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnDestroy();

 private:
  friend class CXListDropTarget;
  bool ExtensionAccepted(const CString& extension) const;
  // Reorders the rows by a comparison of their places before the sort.
  void SortRows(const std::function<int(int, int)>& compare);
  void CollectFolder(const CString& folder, CStringArray& out, int depth) const;
  void ClearDropHighlight();
  CRect HeaderRect() const;

  CXListDropTarget* m_pDropTarget = nullptr;
  BOOL m_bDropAcceptable = TRUE;
  int m_nSortColumn = -1;
  BOOL m_bSortAscending = FALSE;
  CImageList m_imageList;
  CString m_acceptPatterns;
  CString m_excludePatterns;
  BOOL m_bRefuseDuplicates = TRUE;
  BOOL m_bDropHighlight = FALSE;
  CRect m_dropHighlightRect;
  AddFileCallback m_pfnAddFile = nullptr;
  ItemAddedCallback m_pfnItemAdded = nullptr;
  DroppedFilesCallback m_pfnDroppedFiles = nullptr;
  DropDoneCallback m_pfnDropDone = nullptr;
  void* m_pContext = nullptr;
  ULONG_PTR m_gdiplusToken = 0;

  DECLARE_MESSAGE_MAP()
};

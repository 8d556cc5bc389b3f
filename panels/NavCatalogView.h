// The bookmarks pane of the navigation panel: the document's outline in a tree control. A click on
// a bookmark sends the panel a go-to request; the context menu deletes, renames and adds bookmarks
// and sets a bookmark's destination to the current view; bookmarks move by drag and drop. Every
// change goes at once into the core document's bookmark tree and marks the document modified.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CEdit.h"
#include "classlib/CImageList.h"
#include "classlib/CTreeCtrl.h"
#include "classlib/CView.h"

class CQuandorDoc;
class CQndEdt_PDFView;
class CBookmarkTreeCtrl;
class IQndCore_Annot;
class IQndCore_Bitmap;
class IQndEdt_Document;
class IQndEdt_UndoAction;
class IQndEdt_ViewHost;
class IQndEdt_ViewPage;
class IQndCore_Bookmark;
class IQndCore_BookmarkTree;

// Asks the user to confirm the current view position as the destination of the tree's context
// bookmark, or of a link. Modeless; OK and Cancel only hide it. Cancelled for a new link, it takes
// the link away again (its creation undone, with nothing left to redo).
class CSetDestinationDlg : public CDialogEx {
 public:
  explicit CSetDestinationDlg(CWnd* pParent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  IQndEdt_ViewHost* m_pViewHost = nullptr;  // the document view whose current place is taken
  IQndEdt_Document* m_pDocument = nullptr;  // the bookmark's document (the tree's)
  CBookmarkTreeCtrl* m_pTree = nullptr;
  IQndCore_Annot* m_pLink = nullptr;
  IQndEdt_ViewPage* m_pLinkPage = nullptr;
  IQndEdt_UndoAction* m_pCreateAction = nullptr;  // the new link's creation record; not owned
  int m_bExistingLink = 0;
  int m_nPage = -1;
  float m_fZoom = 0.0f, m_fLeft = 0.0f, m_fTop = 0.0f;

 protected:
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// The in-place rename edit: keeps inside the tree and lets Enter through inside dialogs.
class CBookmarkRenameEdit : public CEdit {
 protected:
  afx_msg LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CBookmarkTreeCtrl : public CTreeCtrl {
 public:
  CBookmarkTreeCtrl() = default;
  ~CBookmarkTreeCtrl() override;

  void SetPane(class CQndEdt_NavCatalogView* pane) { m_pPane = pane; }
  IQndCore_Bookmark* BookmarkOf(HTREEITEM item) const {
    return item ? reinterpret_cast<IQndCore_Bookmark*>(GetItemData(item)) : nullptr;
  }
  HTREEITEM GetContextItem() const { return m_hContext; }
  HTREEITEM GetPressedItem() const { return m_hPressed; }
  // Releases the bookmarks of every item (the items stay).
  void ReleaseAllBookmarks();
  // Moves source with its subtree under parent (null: top level) right after the given item, in
  // the tree and in the document. Moves under the item itself or its descendants change nothing.
  void MoveItem(HTREEITEM source, HTREEITEM parent, HTREEITEM after);
  // The context-menu commands, on the context item.
  void DeleteContextItem();
  void RenameContextItem();
  void AddItem(bool child);
  void SetDestinationOfContextItem();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // After the control's window exists: the image list that makes room for the bookmark icon, and
  // the expand, collapse and bookmark icons from the skin folder, each 20 by 20.
  void LoadIcons();
  IQndCore_Bitmap* GetBookmarkIcon() const { return m_pBookmarkIcon; }

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnDestroy();
  afx_msg void OnDelete();
  afx_msg void OnRename();
  afx_msg void OnAddItem();
  afx_msg void OnAddChild();
  afx_msg void OnSetDestination();
  afx_msg BOOL OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsInSubtree(HTREEITEM item, HTREEITEM root) const;
  void CopyChildItems(HTREEITEM from, HTREEITEM to);
  void ReleaseItemBookmarks(HTREEITEM item);
  void InvalidateRow(HTREEITEM item, int grow = 0);
  // Clears every reference into the subtree of item before it is deleted.
  void ForgetSubtree(HTREEITEM item);
  void MarkModified();
  void DrawItemIcons(HDC dc, const CRect& client);

  CQndEdt_NavCatalogView* m_pPane = nullptr;
  HTREEITEM m_hPressed = nullptr, m_hHover = nullptr, m_hDropTarget = nullptr, m_hContext = nullptr;
  BOOL m_bDragging = FALSE;
  CPoint m_ptPress;
  BOOL m_bTracking = FALSE;
  CSetDestinationDlg* m_pDestDlg = nullptr;
  IQndCore_Bitmap* m_pEmptyPicture = nullptr;  // rendered on the first empty paint
  IQndCore_Bitmap* m_pExpandedIcon = nullptr;
  IQndCore_Bitmap* m_pCollapsedIcon = nullptr;
  IQndCore_Bitmap* m_pBookmarkIcon = nullptr;
  CImageList m_images;
  CBookmarkRenameEdit m_renameEdit;
};

class CQndEdt_NavCatalogView : public CView {
  DECLARE_DYNCREATE(CQndEdt_NavCatalogView)

 public:
  CQndEdt_NavCatalogView() = default;
  ~CQndEdt_NavCatalogView() override;

  void SetDocument(CQuandorDoc* document) { m_pDocument = document; }
  CQuandorDoc* GetDocument() const { return m_pDocument; }
  void SetViews(CQndEdt_PDFView* view, CWnd* rightPanel) {
    m_pPDFView = view;
    m_pRightPanel = rightPanel;
  }
  CQndEdt_PDFView* GetPDFView() const { return m_pPDFView; }
  IQndCore_BookmarkTree* GetBookmarkTree() const { return m_pTree; }
  CBookmarkTreeCtrl& GetTreeCtrl() { return m_tree; }
  // After the document was reloaded: the tree is built again.
  void Reload();
  void OnInitialUpdate() override;
  void OnDraw(CDC*) override {}

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnFilePrint();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadTree();
  void InsertChildBookmarks(IQndCore_Bookmark* bookmark, HTREEITEM item);

  CQuandorDoc* m_pDocument = nullptr;
  CQndEdt_PDFView* m_pPDFView = nullptr;
  CWnd* m_pRightPanel = nullptr;
  CBookmarkTreeCtrl m_tree;
  IQndCore_BookmarkTree* m_pTree = nullptr;
  int m_bLoaded = 0;
};

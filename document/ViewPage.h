// The per-page object of the document view: binds a page index of the view to the document, loads
// the core's page and text page when first asked, converts coordinates through the view's page
// matrix, and keeps the page's text selection and highlight items. The view creates one per page
// on demand (CQndEdt_PDFView::GetViewPage) and destroys them with itself.
//
// The page's annotation list is the core page's, made when first asked and let go with the core
// page. The page keeps the pop-up note windows of its annotations: it creates, shows, hides,
// repositions and destroys them.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CString.h"

class CDC;
#include "document/IQndEdt_ViewPage.h"

class CQndEdt_PDFView;
class CAnnotPopupWnd;

class CQndEdt_ViewPage final : public IQndEdt_ViewPage {
 public:
  explicit CQndEdt_ViewPage(IQndEdt_Document* document);
  ~CQndEdt_ViewPage();

  int IsActive() override { return m_bActive; }
  int GetFlags() override { return m_nFlags; }
  void SetFlags(int flags) override { m_nFlags = flags; }
  int GetPageIndex() override;
  IQndCore_Page* GetCorePage() override;
  void GetPageMatrix(IQndCore_Matrix* matrix) override;
  IQndEdt_Document* GetDocument() override { return m_pDocument; }
  void GetPageSize(float* width, float* height) override;
  void GetPageRect(RECT* rect) override;
  void GetPageRectEx(RECT* rect, int selector) override;
  void DeviceToPageRect(const RECT& device, CFloatRect* page) override;
  void DeviceToPagePoint(const POINT& device, CFloatPoint* page) override;
  void PageToDeviceRect(const CFloatRect& page, RECT* device) override;
  void PageToDevicePoint(const CFloatPoint& page, POINT* device) override;
  void NoOp(int, int, int) override {}
  void CreateCaret(const CFloatPoint& start, const CFloatPoint& end) override;
  void DestroyCaret() override;
  IQndCore_TextPage* GetTextPage() override;
  void SetTextSelection(int first, int last, int unused = 1) override;
  void GetTextSelection(int* first, int* last) override;
  void ReleaseCoreObjects() override;
  void ReloadTextPage() override;
  IQndEdt_ViewHost* GetViewHost() override;
  int InvalidateTextRange(HRGN previous, HRGN present) override;
  IQndCore_StructAnalyser* GetLogicalStructure() override;
  IQndCore_AnnotList* GetAnnotList() override;
  int IsAnnotSelected(IQndCore_Annot* annot) override;
  int GetUserValue() override { return m_nUserValue; }
  void SetUserValue(int value) override { m_nUserValue = value; }
  int CreatePopup(IQndCore_Annot* annot, int show) override;
  void ShowPopup(IQndCore_Annot* annot, int show) override;
  void DestroyPopup(IQndCore_Annot* annot) override;
  void RefreshPopupColor(IQndCore_Annot* annot) override;
  int IsObjectSelected(void* coreObject) override;
  IQndCore_PageObject* GetAttachedObject() override { return m_pAttachedObject; }
  void SetAttachedObject(IQndCore_PageObject* object) override { m_pAttachedObject = object; }
  void AddHighlight(IQndEdt_HighlightItem* item) override { m_highlights.Add(item); }
  int GetHighlightCount() override { return m_highlights.GetSize(); }
  IQndEdt_HighlightItem* GetHighlight(int index) override { return m_highlights[index]; }
  int RemoveHighlight(int start, int count) override;
  void ClearHighlights() override;
  int HasHighlight(int start, int count) override;
  int Random() override;

  void SetView(CQndEdt_PDFView* view) { m_pView = view; }
  CQndEdt_PDFView* GetView() const { return m_pView; }
  void SetActive(int active) { m_bActive = active; }
  // The view's page for this object when GetCorePage found none; the object releases it.
  void SetCorePage(IQndCore_Page* page);
  // Appends the selected text when there is a selection and a text page.
  void GetSelectedText(CString& text);
  const CFloatRect& GetSearchHit() const { return m_searchHit; }
  // The topmost annotation under a device point, its kind ("Annot") in kind; null when none.
  IQndCore_Annot* HitTestAnnot(POINT point, CString* kind);
  // Draws the page's annotations in list order, each through its type's handler (which also draws
  // the selection frame), or the core when no handler serves the type.
  void DrawAnnots(CDC* dc, int unused);
  // Puts every pop-up back at its page place (after a scroll or zoom).
  void RestorePopupPositions();
  // Writes the text of every pop-up back into its annotation.
  void CommitPopupTexts();
  // The pop-up window of the annotation; null when the page keeps none.
  CAnnotPopupWnd* FindPopup(IQndCore_Annot* annot);
  // Destroys every pop-up window of the page.
  void DestroyAllPopups();
  // Lets go of the annotation list (made again on the next use).
  void ReleaseAnnotList();
  void SetSearchHit(const CFloatRect& rect) { m_searchHit = rect; }

 private:
  // A matrix filled with the page matrix (and its inverse when asked); the caller releases both.
  IQndCore_Matrix* NewPageMatrix();

  IQndEdt_Document* m_pDocument;
  CQndEdt_PDFView* m_pView = nullptr;
  IQndCore_Page* m_pCorePage = nullptr;
  int m_bActive = 0;
  IQndCore_TextPage* m_pTextPage = nullptr;
  IQndCore_AnnotList* m_pAnnotList = nullptr;
  IQndCore_StructAnalyser* m_pStructure = nullptr;
  int m_nSelFirst = -1;
  int m_nSelLast = -1;
  int m_nPrevFirst = -1;
  int m_nPrevLast = -1;
  int m_nFlags = 0;
  int m_nUserValue = 0;
  IQndCore_PageObject* m_pAttachedObject = nullptr;
  CFloatRect m_searchHit;
  CArray<IQndEdt_HighlightItem*, IQndEdt_HighlightItem*> m_highlights;
  CArray<CAnnotPopupWnd*, CAnnotPopupWnd*> m_popups;
};

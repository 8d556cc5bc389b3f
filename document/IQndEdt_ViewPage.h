// The document view's object of one page ("the page"), handed to tools, page handlers, annotation
// handlers, panels and modules. It knows its index in the view, loads the core's objects for the
// page when first asked, converts between page space (points, y upwards) and device space (view
// client pixels), and holds the page's text selection and the highlight items modules attach.
//
// Page and device coordinates convert by adding 0.5 and truncating toward zero. A text selection
// is the pair of its first and last character index, both -1 when nothing is selected.
#pragma once
#include <windows.h>

#include "document/FloatRect.h"

class IQndCore_Page;
class IQndCore_Matrix;
class IQndCore_TextPage;
class IQndCore_StructAnalyser;
class IQndCore_AnnotList;
class IQndCore_Annot;
class IQndCore_PageObject;
class IQndEdt_Document;
class IQndEdt_ViewHost;
class IQndEdt_HighlightItem;

class IQndEdt_ViewPage {
 public:
  virtual int IsActive() = 0;
  virtual int GetFlags() = 0;
  virtual void SetFlags(int flags) = 0;
  virtual int GetPageIndex() = 0;  // -1 without a view
  virtual IQndCore_Page* GetCorePage() = 0;  // loaded on first use; null without a core document
  virtual void GetPageMatrix(IQndCore_Matrix* matrix) = 0;  // page to device at the view's rotation
  virtual IQndEdt_Document* GetDocument() = 0;
  virtual void GetPageSize(float* width, float* height) = 0;  // 0 x 0 while no core page is loaded
  virtual void GetPageRect(RECT* rect) = 0;
  virtual void GetPageRectEx(RECT* rect, int selector) = 0;
  virtual void DeviceToPageRect(const RECT& device, CFloatRect* page) = 0;
  virtual void DeviceToPagePoint(const POINT& device, CFloatPoint* page) = 0;
  virtual void PageToDeviceRect(const CFloatRect& page, RECT* device) = 0;  // normalised
  virtual void PageToDevicePoint(const CFloatPoint& page, POINT* device) = 0;
  virtual void NoOp(int, int, int) = 0;
  virtual void CreateCaret(const CFloatPoint& start, const CFloatPoint& end) = 0;
  virtual void DestroyCaret() = 0;
  virtual IQndCore_TextPage* GetTextPage() = 0;  // the core page must be loaded
  virtual void SetTextSelection(int first, int last, int unused = 1) = 0;
  virtual void GetTextSelection(int* first, int* last) = 0;
  virtual void ReleaseCoreObjects() = 0;
  virtual void ReloadTextPage() = 0;
  virtual IQndEdt_ViewHost* GetViewHost() = 0;  // null without a view
  // Device regions of the previous and the present selection; 0 without a text page or when both
  // ranges are empty.
  virtual int InvalidateTextRange(HRGN previous, HRGN present) = 0;
  virtual IQndCore_StructAnalyser* GetLogicalStructure() = 0;
  virtual IQndCore_AnnotList* GetAnnotList() = 0;
  virtual int IsAnnotSelected(IQndCore_Annot* annot) = 0;
  virtual int GetUserValue() = 0;
  virtual void SetUserValue(int value) = 0;
  virtual int CreatePopup(IQndCore_Annot* annot, int show) = 0;
  virtual void ShowPopup(IQndCore_Annot* annot, int show) = 0;
  virtual void DestroyPopup(IQndCore_Annot* annot) = 0;
  virtual void RefreshPopupColor(IQndCore_Annot* annot) = 0;
  virtual int IsObjectSelected(void* coreObject) = 0;
  virtual IQndCore_PageObject* GetAttachedObject() = 0;
  virtual void SetAttachedObject(IQndCore_PageObject* object) = 0;
  virtual void AddHighlight(IQndEdt_HighlightItem* item) = 0;  // the page holds it from now on
  virtual int GetHighlightCount() = 0;
  virtual IQndEdt_HighlightItem* GetHighlight(int index) = 0;
  // Removes the first item of that range and hands it back (not released); 0 when none matches.
  virtual int RemoveHighlight(int start, int count) = 0;
  virtual void ClearHighlights() = 0;
  virtual int HasHighlight(int start, int count) = 0;
  virtual int Random() = 0;

 protected:
  ~IQndEdt_ViewPage() = default;
};

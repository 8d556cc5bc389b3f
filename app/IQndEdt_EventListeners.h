// Listeners of the application's page and view events. Both base classes give every operation an
// empty default, so a listener overrides what it needs. Page numbers are 0-based; a list of page
// indices is the caller's array, valid for the call only.
#pragma once
#include "classlib/CArray.h"

class IQndEdt_Document;
class IQndCore_Document;
class CFloatRect;

// Every operation except OnPageNotice comes in a pair, an OnBefore one and a plain one, with the
// same parameters. A listener overrides only the ones it needs.
class IQndEdt_PageEventListener {
 public:
  virtual void OnBeforePagesInserted(IQndEdt_Document*, int index, int count) {}
  virtual void OnPagesInserted(IQndEdt_Document*, int index, int count) {}
  virtual void OnBeforePagesDeleted(IQndEdt_Document*, int first, int count) {}
  virtual void OnPagesDeleted(IQndEdt_Document*, int first, int count) {}
  // sourcePages holds page indices of source. It belongs to the caller for the call only, so a
  // listener that needs them later must copy them.
  virtual void OnBeforePagesReplaced(IQndEdt_Document*, int first, IQndCore_Document* source,
                                     CArray<int, int>& sourcePages) {}
  virtual void OnPagesReplaced(IQndEdt_Document*, int first, IQndCore_Document* source,
                               CArray<int, int>& sourcePages) {}
  virtual void OnBeforePagePairEdited(IQndEdt_Document*, int, int) {}
  virtual void OnPagePairEdited(IQndEdt_Document*, int, int) {}
  virtual void OnBeforePageRotated(IQndEdt_Document*, int page, int quarterTurns) {}
  virtual void OnPageRotated(IQndEdt_Document*, int page, int quarterTurns) {}
  virtual void OnBeforePageBoxesChanged(IQndEdt_Document*, int page, const CFloatRect* first,
                                        const CFloatRect* second) {}
  virtual void OnPageBoxesChanged(IQndEdt_Document*, int page, const CFloatRect* first, const CFloatRect* second) {}
  virtual void OnBeforePagesExtracted(IQndEdt_Document*, CArray<int, int>& pages, IQndCore_Document* target) {}
  virtual void OnPagesExtracted(IQndEdt_Document*, CArray<int, int>& pages, IQndCore_Document* target) {}
  virtual void OnBeforeContentChanged(IQndEdt_Document*, int, int) {}
  virtual void OnContentChanged(IQndEdt_Document*, int, int) {}
  virtual void OnBeforePagesMoved(IQndEdt_Document*, int target, CArray<int, int>& pages) {}
  virtual void OnPagesMoved(IQndEdt_Document*, int target, CArray<int, int>& pages) {}
  virtual void OnPageNotice(IQndEdt_Document*, int, int, int, int) {}

 protected:
  // The destructor is protected and not virtual, so a listener cannot be deleted through this
  // interface, only through its own type by its owner.
  ~IQndEdt_PageEventListener() = default;
};

// Hears only of the current page and of content changes to a list of pages.
class IQndEdt_ViewEventListener {
 public:
  virtual void OnCurrentPageChanged(int page) {}
  // pages is the caller's array of 0-based page indices, valid only during the call.
  virtual void OnPagesContentChanged(IQndEdt_Document*, CArray<int, int>& pages) {}

 protected:
  ~IQndEdt_ViewEventListener() = default;
};

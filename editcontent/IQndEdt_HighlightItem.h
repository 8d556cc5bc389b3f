// An item that a module attaches to a page (IQndEdt_ViewPage::AddHighlight). The page's own use
// reads the first two operations as a range of its characters (start, count); the content editor's
// multi-selection items (CMultiSelItem) answer their kind there and name their object through
// GetObject, which is null for every other item.
#pragma once

class IQndEdt_HighlightItem {
 public:
  virtual int GetStart() = 0;
  virtual int GetCount() = 0;
  virtual void Release() = 0;
  virtual void* GetObject() { return nullptr; }

 protected:
  ~IQndEdt_HighlightItem() = default;
};

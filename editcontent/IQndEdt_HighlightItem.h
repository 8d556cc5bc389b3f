// An item that the content-editing module attaches to a page (IQndEdt_ViewPage::AddHighlight): a
// range of the page's characters.
#pragma once

class IQndEdt_HighlightItem {
 public:
  virtual int GetStart() = 0;
  virtual int GetCount() = 0;
  virtual void Release() = 0;

 protected:
  ~IQndEdt_HighlightItem() = default;
};

// The document view's object of one page. The operations here are the ones the default tool
// needs; the page's other operations join this interface with the page object itself.
#pragma once

class IQndEdt_ViewHost;

class IQndEdt_ViewPage {
 public:
  virtual IQndEdt_ViewHost* GetViewHost() = 0;  // null without a view

 protected:
  ~IQndEdt_ViewPage() = default;
};

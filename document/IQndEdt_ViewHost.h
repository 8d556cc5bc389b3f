// Services of the document view to tools and handlers. The operations here are the ones the
// default tool and the page objects need; the view's other services join this interface with the
// view itself.
#pragma once

class CWnd;

class IQndEdt_ViewHost {
 public:
  // Scrolls the view by the previous point minus the current one, so the pages follow the mouse.
  virtual void DragScroll(int x, int y, int lastX, int lastY) = 0;
  // The view's window.
  virtual CWnd* GetView() = 0;

 protected:
  ~IQndEdt_ViewHost() = default;
};

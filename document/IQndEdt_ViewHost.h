// Services of the document view to tools, page handlers, annotation handlers and content editors:
// repainting, scrolling, coordinates, menus, the clipboard, the caret's device context, the
// floating selection and translation windows, and messages to the panels of the same document
// window. CQndEdt_PDFView is its only implementation; a page object reaches it through
// IQndEdt_ViewPage::GetViewHost. Points and rectangles are the view's client pixels.
//
// Slot order is part of the contract. Other names in use: SetActivePopup is also called
// SetHostValue, RefreshContent GetViewerValue.
#pragma once
#include <windows.h>

class CAnnotPopupWnd;
class CDC;
class CMenu;
class CWnd;
class IQndCore_Annot;
class IQndEdt_ViewPage;

// A place to show: page index, kind (1 = position and zoom), left and top in page points, zoom
// (1.0 = 100 %) and a reserved value (0). The layout of six 32-bit values.
struct QndEdt_Destination {
  int page;
  int kind;
  float left;
  float top;
  float zoom;
  int reserved;
};

class IQndEdt_ViewHost {
 public:
  virtual void Invalidate() = 0;  // the whole window, erasing
  virtual void InvalidateRect(int left, int top, int right, int bottom) = 0;
  virtual void InvalidateRgn(HRGN region) = 0;
  // Scrolls and answers the distance moved (positive x: the visible area went right).
  virtual POINT ScrollBy(int dx, int dy, int flags) = 0;
  // Scrolls by the previous point minus the current one, so the pages follow the mouse; nothing
  // when the whole content fits the window.
  virtual void DragScroll(int x, int y, int lastX, int lastY) = 0;
  virtual int GetPageIndex(IQndEdt_ViewPage* page) = 0;  // -1 for a page of another view
  virtual int GetPageCount() = 0;
  // Tracks the menu at the client point with the view as owner; the command reaches the view.
  virtual int TrackPopupMenu(CMenu* menu, POINT point) = 0;
  // The first submenu of the menu resource, tracked the same way; 0 when it cannot be loaded.
  virtual int TrackResourceMenu(UINT menuId, POINT point) = 0;
  virtual void ClientToScreen(POINT* point) = 0;
  virtual void ScreenToClient(POINT* point) = 0;
  // Puts the text on the clipboard as Unicode text; an empty text only empties it.
  virtual void CopyTextToClipboard(const wchar_t* text) = 0;
  virtual CDC* GetDC() = 0;
  virtual void ReleaseDC(CDC* dc) = 0;
  // Has the core's viewer render the shown pages again (their content changed); callers
  // invalidate the view next.
  virtual int RefreshView() = 0;
  virtual int RefreshContent() = 0;
  virtual void GoToDestination(const QndEdt_Destination& destination) = 0;
  virtual void UpdateTextFormatPanel(void* object, float fontSize, int fontIndex, int align, int italic, int bold,
                                     int underline, int strikeout, int script, float charSpace, int color,
                                     float lineSpace) = 0;
  virtual void ReservedHostCall(int, int, int, int, int) = 0;
  virtual void ReservedHostValue(int, int) = 0;
  virtual float GetViewerScale() = 0;
  // The view's window: owner of context menus and dialogs; its client area is the pop-ups' parent.
  virtual CWnd* GetView() = 0;
  // The tracking rectangle the view paints: the new one replaces the old one.
  virtual void SetRubberBand(const RECT& oldRect, const RECT& newRect, int penWidth, COLORREF penColor) = 0;
  virtual void ExpandNavPanel(int expand) = 0;
  virtual int ShowRightPanelPage(int show, int panelType) = 0;  // panel type 1 to 6
  virtual int IsRightPanelPageShown(int panelType) = 0;
  virtual void SetFocus() = 0;
  virtual void UpdateImagePanel(IQndEdt_ViewPage* page, void* imageObject, int flag) = 0;
  virtual void UpdateAnnotPanel(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int flag) = 0;  // null clears
  virtual CAnnotPopupWnd* GetActivePopup() = 0;
  virtual void SetActivePopup(CAnnotPopupWnd* popup) = 0;
  virtual void TranslateText(IQndEdt_ViewPage* page, const wchar_t* text) = 0;
  // The floating bar over the page's text selection (the first value is not read).
  virtual void ShowSelectionBar(int unused, IQndEdt_ViewPage* page) = 0;
  virtual void HideSelectionBar() = 0;
  virtual void ShowTranslatePopup(IQndEdt_ViewPage* page) = 0;
  virtual void HideTranslatePopup() = 0;
  virtual void OnAnnotAdded(IQndEdt_ViewPage* page, IQndCore_Annot* annot) = 0;
  virtual void OnAnnotRemoved(IQndEdt_ViewPage* page, IQndCore_Annot* annot) = 0;
  virtual void OnAnnotChanged(IQndEdt_ViewPage* page, IQndCore_Annot* annot) = 0;
  // The place the view shows now: its current page, the viewer's zoom, and the page-space left
  // and top of the part of that page in view (what a destination set "to the current view" holds).
  virtual void GetCurrentDestination(int* page, float* zoom, float* left, float* top) = 0;

 protected:
  ~IQndEdt_ViewHost() = default;
};

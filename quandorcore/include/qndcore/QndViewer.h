// The viewer: lays the pages of a document out for one window, keeps that window's scroll
// position, zoom, rotation and page layout, and renders the pages it shows, a little at a time,
// into a bitmap of the window's size that the window copies to the screen.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

#include <cstdint>

// The layout record of IQndCore_Viewer::SetDeviceInfo: thirteen 32-bit values, in this order.
// Pixels are device pixels of the window.
struct QndCore_ViewerLayout {
  int32_t showMode;     // page layout mode to start with (as SetPageLayout's mode)
  int32_t facing;       // facing value to start with (as SetPageLayout's facing)
  int32_t rotation;     // view rotation to start with, quarter turns clockwise
  float scale;          // zoom to start with: zoom mode 1 at this scale (1.0 is 100 %)
  int32_t marginLeft;   // pixels added around the whole layout, outside everything below
  int32_t marginTop;
  int32_t marginRight;
  int32_t marginBottom;
  int32_t pageGap;      // pixels between neighbouring pages, across and down, and above the first
                        // row and below the last
  int32_t sideMargin;   // pixels left and right of the widest row
  int32_t fillColumns;  // nonzero: the continuous modes put as many pages side by side as fit the
                        // window's width (a grid of pages), whatever the facing value says
  int32_t labelHeight;  // pixels below each page inside its cell (room for a caption)
  int32_t reserved;     // 0
};

// Page layout modes (SetPageLayout, GetPageLayout).
#define QNDCORE_LAYOUT_SINGLE 0            // one page at a time
#define QNDCORE_LAYOUT_CONTINUOUS 1        // every page, one under the other
#define QNDCORE_LAYOUT_FACING 2            // one row of facing pages at a time
#define QNDCORE_LAYOUT_CONTINUOUS_FACING 3 // every page, in rows of facing pages
// The facing value is the number of pages in a row of the facing modes (values below 2 count as
// 2); the other modes show one page in a row and keep the value only to report it.

// Zoom modes (SetZoom, GetZoomMode, GetFitScale). A fit mode fits the row of the viewer's current
// page (the page the last Goto... went to) into the window and keeps fitting it when the window,
// the rotation or the layout changes.
#define QNDCORE_ZOOM_CUSTOM 1      // the scale given
#define QNDCORE_ZOOM_ACTUAL 2      // scale 1.0
#define QNDCORE_ZOOM_FIT_PAGE 3    // the whole row: width and height
#define QNDCORE_ZOOM_FIT_WIDTH 4   // the row's width
#define QNDCORE_ZOOM_FIT_HEIGHT 5  // the row's height
#define QNDCORE_ZOOM_FIT_VISIBLE 7 // the width of what the current page draws (its content's
                                   // bounding box), scrolled so that the content's left edge shows
// Scales the viewer takes: custom scales and fits are kept between these (1 % and 6400 %). The
// content of a layout stays within 2^30 pixels down; a scale that would make it larger is lowered.
#define QNDCORE_MIN_SCALE 0.01f
#define QNDCORE_MAX_SCALE 64.0f

// Destination kinds (GotoDestination).
#define QNDCORE_DEST_XYZ 1    // left and top (page points) at the window's top-left, at zoom (0: keep)
#define QNDCORE_DEST_FIT 2    // the page's top, fit page
#define QNDCORE_DEST_FITH 3   // top at the window's top, fit width
#define QNDCORE_DEST_FITV 4   // left at the window's left, fit height

// Implemented by the window that owns the viewer, which answers the viewer's questions and does
// what it asks. The viewer calls it only from within the window's own calls to the viewer
// (including RenderStep and IdleUpdate), on that thread. Operations in this order (their slots
// are the contract):
class IQndCore_ViewerEventHandler {
 public:
  // 1. The document whose pages are laid out; null shows nothing.
  virtual IQndCore_Document* GetDocument() = 0;
  // 2. The page of an index, or null (the page then shows blank). The handler keeps it: the
  //    viewer neither releases it nor keeps it past the call that asked.
  virtual IQndCore_Page* GetPage(int index) = 0;
  // 3. Asked before a page is rendered: parse it now. Nonzero when parsed.
  virtual int ParsePage(int index) = 0;
  // 4. Nonzero holds rendering: RenderStep then renders nothing (the window paints what is there).
  virtual int IsRenderingHeld() = 0;
  // 5. Milliseconds of a steady clock; RenderStep works for about 30 of them.
  virtual uint32_t GetTime() = 0;
  // 6. and 7. A page's picture begins and ends being rendered.
  virtual void OnPageRenderStart(int index) = 0;
  virtual void OnPageRenderEnd(int index) = 0;
  // 8. Paint the background of the view bitmap (the viewer then draws the pages on it).
  virtual void ClearBackground(IQndCore_Bitmap* bitmap) = 0;
  // 9. Decorate a shown page (a frame, a shadow) on the view bitmap, after every page is drawn.
  virtual int DecoratePage(IQndCore_Bitmap* bitmap, int index) = 0;
  // 10. A page came into the window (shown 1) or left it (0).
  virtual void OnPageShown(int index, int shown) = 0;
  // 11. The viewer's current page changed (navigation, or scrolling that brought another page to
  //     the window's centre).
  virtual void OnCurrentPageChanged(int index) = 0;
  // 12. Rendering has work: call RenderStep whenever the window is otherwise idle.
  virtual void StartRenderTimer() = 0;
  // 13. No more work: stop calling RenderStep.
  virtual void StopRenderTimer() = 0;
  // 14. Every shown page has its finished picture.
  virtual void OnRenderFinished() = 0;
  // 15. The layout changed on its own (pages re-read): content size and positions are new.
  virtual void OnLayoutChanged() = 0;
  // 16. The same, and the window should paint at once.
  virtual void OnLayoutChangedPaintNow() = 0;

 protected:
  ~IQndCore_ViewerEventHandler() = default;
};

// Made by DERIR_NewViewer, freed by Release. It needs a handler, the window's client size and its
// resolution before it shows anything. Coordinates:
// - client: pixels of the window's client area, (0, 0) at its top-left;
// - content: pixels of the whole layout at the present zoom, (0, 0) at its top-left; the window
//   shows content from (GetScrollX, GetScrollY). A layout smaller than the window is centred in
//   it (both ways), and its scroll position is then 0.
// Scroll positions are kept between 0 and content size minus client size. The content size counts
// the blank that MoveContent keeps beside the layout (the scroll positions then count from its
// start): what the scroll bars cover.
//
// Where callers name one operation two ways, this header keeps one name and lists the other here:
// RenderStep is also called ContinueRender; GetPageBounds is also called GetPageCellRect.
class IQndCore_Viewer {
 public:
  virtual void Release() = 0;
  // flags: 0. The handler must outlive the viewer (or be replaced first).
  virtual void SetEventHandler(IQndCore_ViewerEventHandler* handler, int flags) = 0;
  // Keeps the page under the middle of the client's top edge where it was.
  virtual void SetClientSize(int width, int height) = 0;
  // Resolution (pixels per inch; 96 when not positive) and layout record (null keeps the values:
  // mode 1, facing 1, rotation 0, scale 1.0, gap 8, side margin 18, the rest 0). Lays the pages out
  // again from the record's start values.
  virtual void SetDeviceInfo(int dpiX, int dpiY, const QndCore_ViewerLayout* layout) = 0;
  // Mode 0 to 3 (QNDCORE_LAYOUT_*; others count as 1) and facing value; lays out again.
  virtual void SetPageLayout(int mode, int facing) = 0;
  virtual void GetPageLayout(int* mode, int* facing) = 0;
  // Zoom mode (QNDCORE_ZOOM_*; 0 and unknown modes are ignored) and, for mode 1, the scale. The
  // client point (x, y) keeps the page point under it where it is; (-1, -1) stands for the middle
  // of the client's top edge. flags nonzero lays out at once; 0 only records the zoom for the next
  // UpdateLayout.
  virtual void SetZoom(int mode, float scale, int x, int y, int flags) = 0;
  virtual int GetZoomMode() = 0;
  // The scale in use (for fit modes, what the fit gave).
  virtual float GetZoomScale() = 0;
  // The scale a fit mode (3, 4, 5 or 7) would give now; 2 gives 1.0, others the scale in use.
  virtual float GetFitScale(int mode) = 0;
  virtual int GetScrollX() = 0;
  virtual int GetScrollY() = 0;
  virtual void SetScrollX(int x) = 0;
  virtual void SetScrollY(int y) = 0;
  // Positive dx shows what is further right (the scroll position grows). flags: 0, or 1 for a
  // move that follows the mouse (a drag), which changes nothing in how the move is made.
  virtual void ScrollBy(int dx, int dy, int flags) = 0;
  // Moves what the window shows by (dx, dy) client pixels (positive: to the right and down), so
  // that pages stay where they were on the screen when an edge of the window moves (a task panel
  // opening or closing beside them). Where scrolling cannot go that far, or the layout is smaller
  // than the window and would have to leave it, the layout stands off its edge: the blank beside it
  // counts in the content size, so the scroll bars reach all of the pages, and it stays while the
  // window changes size (as far as it is still needed) until the layout changes otherwise.
  virtual void MoveContent(int dx, int dy) = 0;
  virtual void GetContentSize(int* width, int* height) = 0;
  // Pages side by side in the rows of the present layout.
  virtual int GetColumnCount() = 0;
  // The page's picture: flags 0 in client coordinates, 1 in content coordinates. Nonzero when the
  // page is laid out (in the single-page modes only the shown row is); an empty rectangle else.
  virtual int GetPageRect(QndCore_Rect* rect, int index, int flags) = 0;
  // The page's cell in client coordinates: its picture grown by half the page gap on every side
  // and, below, by the label height. Neighbouring cells touch. Nonzero when laid out.
  virtual int GetPageBounds(QndCore_Rect* rect, int index) = 0;
  // Makes the page current and shows it: its top one page gap below the client's top, and
  // horizontally as it is when it shows whole across, else centred (or its left edge at the left
  // when it is wider than the window). Indices outside the document are ignored. flags 1 records
  // the view it leaves for GoBack; 0 does not.
  virtual void GotoPage(int index, int flags) = 0;
  // The page current, with the point (x, y) of its picture (pixels from the picture's top-left)
  // at the client's top-left as far as the scroll range allows. Records the view it leaves.
  virtual void GotoPagePos(int index, int x, int y) = 0;
  // A destination (QNDCORE_DEST_*; other kinds go to the page's top); left and top in page points,
  // NaN keeps that coordinate. Records the view it leaves (when it left one).
  virtual void GotoDestination(int page, int kind, float left, float top, float zoom, int reserved) = 0;
  // Previous and next views: page, place on the page and zoom, as recorded by the navigation.
  virtual int CanGoBack() = 0;
  virtual int CanGoForward() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  // The view's rotation, quarter turns clockwise on top of each page's own; lays out again.
  virtual void SetRotation(int quarterTurns) = 0;
  // The document's pages changed (count, sizes, content): reads them again, drops every picture
  // and lays out again, keeping the scroll position where it can; tells the handler (15).
  virtual void ResetLayout() = 0;
  // Lays out again with the present values (zoom recorded with flags 0, client size).
  virtual void UpdateLayout() = 0;
  // Work for when the window rests: drops pictures of pages far from the window and renders the
  // pages next to the shown ones ahead of time (asking for the render timer when there is work).
  virtual void IdleUpdate() = 0;
  // The pages' content may have changed: the shown pages are rendered again; until their new
  // pictures are done the old ones stay on screen. 1 when there is a layout, else 0.
  virtual int Refresh() = 0;
  // The bitmap of the window's client area (format 3, client size), owned by the viewer. flags 1
  // brings it up to date with the pictures rendered so far first; 0 gives it as it is. Null
  // before the viewer has a document, a client size and a layout.
  virtual IQndCore_Bitmap* GetViewBitmap(int flags) = 0;
  // Renders for about 30 ms (by the handler's clock) and answers 1 while work is left, 0 when
  // every shown page is done (the viewer has then asked to stop the render timer).
  virtual int RenderStep() = 0;

 protected:
  ~IQndCore_Viewer() = default;  // freed through Release only
};

extern "C" {
// A new viewer, or null when the core is not loaded.
QNDCORE_API IQndCore_Viewer* DERIR_NewViewer(void);
}

// The viewer: page layout, scrolling, zoom and navigation (QndViewer.cpp, QndViewerLayout.cpp), and
// the page pictures it renders in steps and composes into the view bitmap (QndViewerRender.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/QndBitmap.h"
#include "qndcore/QndCore.h"

namespace qndcore {

class BitmapSurface;
class Page;
class RenderJob;

class Viewer final : public IQndCore_Viewer {
 public:
  // A page's picture is rendered whole up to this many pixels, else the part around the window.
  static constexpr int64_t kWholePagePixels = 4000000;
  // Pictures kept at the most (pixels of all of them; pictures of shown pages are always kept).
  static constexpr int64_t kCachePixels = 16000000;
  // One RenderStep works about this long.
  static constexpr uint32_t kStepMs = 30;
  // Largest page side taken from a document (points); smaller sides are raised to kMinPageSide.
  static constexpr float kMaxPageSide = 14400.0f;
  static constexpr float kMinPageSide = 1.0f;
  // The layout's content stays below this many pixels down.
  static constexpr double kMaxContentSide = 1073741824.0;
  // Blank kept beside the layout on one side, at the most (pixels).
  static constexpr int kMaxBlank = 1 << 24;
  static constexpr size_t kMaxHistory = 64;

  Viewer();
  ~Viewer();

  void Release() override;
  void SetEventHandler(IQndCore_ViewerEventHandler* handler, int flags) override;
  void SetClientSize(int width, int height) override;
  void SetDeviceInfo(int dpiX, int dpiY, const QndCore_ViewerLayout* layout) override;
  void SetPageLayout(int mode, int facing) override;
  void GetPageLayout(int* mode, int* facing) override;
  void SetZoom(int mode, float scale, int x, int y, int flags) override;
  int GetZoomMode() override { return m_zoomMode; }
  float GetZoomScale() override { return m_scale; }
  float GetFitScale(int mode) override;
  int GetScrollX() override { return m_scrollX; }
  int GetScrollY() override { return m_scrollY; }
  void SetScrollX(int x) override;
  void SetScrollY(int y) override;
  void ScrollBy(int dx, int dy, int flags) override;
  void MoveContent(int dx, int dy) override;
  void GetContentSize(int* width, int* height) override;
  int GetColumnCount() override { return m_columns; }
  int GetPageRect(QndCore_Rect* rect, int index, int flags) override;
  int GetPageBounds(QndCore_Rect* rect, int index) override;
  void GotoPage(int index, int flags) override;
  void GotoPagePos(int index, int x, int y) override;
  void GotoDestination(int page, int kind, float left, float top, float zoom, int reserved) override;
  int CanGoBack() override { return m_back.empty() ? 0 : 1; }
  int CanGoForward() override { return m_forward.empty() ? 0 : 1; }
  void GoBack() override;
  void GoForward() override;
  void SetRotation(int quarterTurns) override;
  void ResetLayout() override;
  void UpdateLayout() override;
  void IdleUpdate() override;
  int Refresh() override;
  IQndCore_Bitmap* GetViewBitmap(int flags) override;
  int RenderStep() override;

 private:
  // Where a page sits in the content (pixels).
  struct Slot {
    bool placed = false;
    int x = 0, y = 0, w = 0, h = 0;
  };
  // A place on a page kept across a change of layout: the client point over the page point at
  // (fx, fy), fractions of the page's picture.
  struct Anchor {
    int page = -1;
    double fx = 0, fy = 0;
    int clientX = 0, clientY = 0;
  };
  // Blank kept before and after the layout along one axis (pixels).
  struct Blank {
    int lead = 0, tail = 0;
  };
  struct View {
    int page = 0;
    double fx = 0, fy = 0;  // the client's top-left over this fraction of the page's picture
    int zoomMode = QNDCORE_ZOOM_CUSTOM;
    float scale = 1.0f;
  };
  // A rendered picture of part of a page at one scale and rotation.
  struct Picture {
    int page = -1;
    float scale = 0;
    int rotation = 0;
    int pageW = 0, pageH = 0;  // the whole page's picture at that scale
    QndCore_Rect area{0, 0, 0, 0};  // the part held, in pixels of the page's picture
    Bitmap* bitmap = nullptr;  // owned
    bool complete = false;
    bool stale = false;  // rendered before the last Refresh
    uint64_t used = 0;
    ~Picture();
  };
  // The picture being rendered.
  struct Job {
    std::unique_ptr<Picture> picture;
    Page* page = nullptr;  // one reference held
    std::unique_ptr<BitmapSurface> surface;
    std::unique_ptr<RenderJob> render;
    ~Job();
  };

  // Layout (QndViewerLayout.cpp).
  void ReadPages();
  void Layout();
  // The scale the zoom mode gives now.
  float ScaleForMode(int mode);
  float LowerForContent(float scale);
  // Pages of the row that holds the page in the present mode: first and count.
  void RowOf(int page, int* first, int* count) const;
  int ColumnsFor(float scale) const;
  double PixelsX(float points, float scale) const { return points * scale * m_dpiX / 72.0; }
  double PixelsY(float points, float scale) const { return points * scale * m_dpiY / 72.0; }
  // The width of what the page draws (points as shown), and its left edge from the page's left;
  // false when the page draws nothing the viewer can measure.
  bool VisibleContent(int page, float* left, float* width);
  // Where the layout starts in the client: the blank before it when the layout and its blank are
  // as wide (high) as the client or wider, else in the middle, moved by the kept shift but never
  // past an edge.
  int OffsetX() const;
  int OffsetY() const;
  // The layout and the blank kept beside it: what the scroll range covers.
  int ExtentX() const { return m_contentW + m_blankX.lead + m_blankX.tail; }
  int ExtentY() const { return m_contentH + m_blankY.lead + m_blankY.tail; }
  Anchor AnchorAt(int clientX, int clientY) const;
  // The anchor's page point back under its client point, by scrolling; with keepPlace also along
  // an axis the content does not fill, by shifting it off the middle, and with blank beside the
  // layout as far as the kept blank reaches.
  void Restore(const Anchor& anchor, bool keepPlace, const Blank& keptX, const Blank& keptY);
  // The layout's start at the client point (x, y): off the middle where it is smaller than the
  // client and has the room, else by scrolling, with blank beside it up to the most given.
  void PlaceOrigin(long long x, long long y, const Blank& mostX, const Blank& mostY);
  void ClampScroll();
  // Zoom, layout, anchor, scroll range, shown pages, rendering: after any change of the layout.
  // Content smaller than the window goes back to the middle and the blank beside it goes, unless
  // keepPlace holds the anchor there (the window changed size under the user's own scale).
  void Relayout(const Anchor* anchor, bool keepPlace = false);
  void ShowPage(int index);
  // Scrolls across so that the page shows in the middle when it fits the window, else from its
  // left edge.
  void PlaceAcross(int index);
  View CurrentView() const;
  void Record();
  void Apply(const View& view);
  void SetCurrent(int page, bool notify);
  // Tells the handler which pages came into and left the window, and follows the current page.
  void UpdateShown(bool followCurrent);
  bool HasLayout() const;

  // Pictures (QndViewerRender.cpp).
  // The part of the page the window shows, in pixels of the page's picture; empty when none.
  QndCore_Rect ShownPart(int page) const;
  bool Covers(const Picture& picture, const QndCore_Rect& part) const;
  bool IsCurrentScale(const Picture& picture) const;
  // The page and area the next render is for; false when nothing is left to render.
  bool NextWork(int* page, QndCore_Rect* area);
  bool StartJob(int page, const QndCore_Rect& area);
  void FinishJob();
  void CancelJob();
  void DropPictures(bool all);
  void Trim();
  void Schedule();
  void Compose();
  void DrawPicture(void* cairo, const Picture& picture, const Slot& slot);

  IQndCore_ViewerEventHandler* m_handler = nullptr;
  int m_clientW = 0, m_clientH = 0;
  int m_dpiX = 96, m_dpiY = 96;
  QndCore_ViewerLayout m_record{1, 1, 0, 1.0f, 0, 0, 0, 0, 8, 18, 0, 0, 0};
  int m_mode = QNDCORE_LAYOUT_CONTINUOUS;
  int m_facing = 1;
  int m_rotation = 0;
  int m_zoomMode = QNDCORE_ZOOM_CUSTOM;
  float m_customScale = 1.0f;
  float m_scale = 1.0f;

  std::vector<float> m_widths, m_heights;  // points as shown (after the view's rotation)
  std::vector<Slot> m_slots;
  int m_columns = 1;
  int m_contentW = 0, m_contentH = 0;
  int m_scrollX = 0, m_scrollY = 0;
  // How far content smaller than the window stands off its middle, so that a page stays where it
  // was when the window narrows or widens beside it (a task panel opening); 0 after any other
  // change of the layout.
  int m_shiftX = 0, m_shiftY = 0;
  // Blank beside the layout that keeps pages where they were on the screen when the window's
  // edges moved (MoveContent); gone after any other change of the layout.
  Blank m_blankX, m_blankY;
  int m_current = 0;
  bool m_positioned = false;
  std::vector<char> m_shown;
  std::vector<View> m_back, m_forward;

  std::vector<std::unique_ptr<Picture>> m_pictures;
  std::unique_ptr<Job> m_job;
  Bitmap* m_view = nullptr;  // owned
  bool m_dirty = true;
  bool m_timer = false;
  bool m_prefetch = false;
  std::vector<int> m_ahead;  // pages rendered ahead since the window last rested
  uint64_t m_clock = 0;
};

}  // namespace qndcore

// The progressive renderer: a render context drawn in steps into a raster device, or onto a
// Windows device through bitmap bands.
#pragma once

#include <memory>

#include "render/QndBitmap.h"
#include "render/QndRenderContext.h"

namespace qndcore {

class ProgressiveRenderer final : public IQndCore_ProgressiveRenderer {
 public:
  enum Status { kReady = 0, kToBeContinued = 1, kDone = 2, kFailed = 3 };

  ProgressiveRenderer() = default;
  ~ProgressiveRenderer();

  void Release() override;
  int Start(IQndCore_RenderContext* context, IQndCore_RasterDevice* device, const QndCore_RenderOptions* options,
            IQndCore_Pause* pause, int flags) override;
#if defined(_WIN32)
  int StartOnDevice(IQndCore_RenderContext* context, IQndCore_WindowsDevice* device,
                    const QndCore_RenderOptions* options, IQndCore_Pause* pause, int flags) override;
#endif
  int Continue(IQndCore_Pause* pause) override;
  int GetStatus() override { return m_status; }

 private:
  // Drawing onto a Windows device: the page goes there in bands of rows, each rendered into a
  // bitmap and then drawn.
  struct DeviceTarget {
    void* device = nullptr;  // the IQndCore_WindowsDevice
    std::vector<RenderItem> items;
    QndCore_Rect area{0, 0, 0, 0};  // device pixels to cover
    int nextTop = 0;                // first row of the next band
    int bandRows = 0;
    Bitmap* band = nullptr;  // the current band, owned
    // On a printer the pages go as drawing commands instead of bands: what cairo records on this
    // surface reaches the device context when the surface is finished. Owned. The device
    // context's state saved before the surface changed it (0: none).
    cairo_surface_t* printing = nullptr;
    int savedState = 0;
    // Finishes the printing surface and gives the device context its state back. complete: the
    // render is done and its drawing reaches the device (otherwise nothing does); false when it
    // was not complete or the drawing failed.
    bool EndPrinting(bool complete);
    ~DeviceTarget() {
      if (band) band->Release();
#if defined(_WIN32)
      EndPrinting(false);
#endif
    }
  };

  int Step(IQndCore_Pause* pause);
  void Reset();
#if defined(_WIN32)
  // Starts the job of the next band; false when no band is left.
  bool NextBand();
  // Draws the finished band onto the device.
  void DrawBand();
  // Starts the job that draws the pages onto a printer as drawing commands; false when the
  // device cannot take them (the pages then go in bands).
  bool StartPrinting();
#endif

  int m_status = kReady;
  bool m_failed = false;
  QndCore_RenderOptions m_options{0, 0xFFFFFF, 0, 0};
  std::unique_ptr<BitmapSurface> m_surface;
  std::unique_ptr<RenderJob> m_job;
  QndCore_Rect m_clip{0, 0, 0, 0};
  std::unique_ptr<DeviceTarget> m_device;
};

}  // namespace qndcore

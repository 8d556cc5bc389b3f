/*
 * Runs a render context in steps, either into a raster device's bitmap or, on Windows, onto a
 * device. Start clears any earlier run, wraps the bitmap in a surface and builds a job clipped to
 * the device's clip, then takes the first Step. Continue resumes only while the status is
 * kToBeContinued. Step re-shows the bitmap after each slice, and when the job ends it either ends
 * printing or draws the band and starts the next.
 */
#include "render/QndProgressive.h"

#include "QndMatrixImpl.h"
#include "render/QndRasterDevice.h"
#include "QndSdk.h"

namespace qndcore {

// Defined here so that the vtable lives in the DLL (MinGW).
ProgressiveRenderer::~ProgressiveRenderer() { Reset(); }

void ProgressiveRenderer::Release() { delete this; }

// Drops the job first, then the surface it draws into, then any device target; earlier failures
// are forgotten.
void ProgressiveRenderer::Reset() {
  m_job.reset();
  m_surface.reset();
  m_device.reset();
  m_failed = false;
  m_status = kReady;
}

int ProgressiveRenderer::Start(IQndCore_RenderContext* context, IQndCore_RasterDevice* device,
                               const QndCore_RenderOptions* options, IQndCore_Pause* pause, int flags) {
  Reset();
  RasterDevice* raster = static_cast<RasterDevice*>(device);
  // The status is stored and returned in one step, so GetStatus reports kFailed afterwards.
  if (!context || !raster || !raster->GetBitmap()) return m_status = kFailed;
  m_options = OptionsOf(options);
  m_surface.reset(new BitmapSurface(raster->GetBitmap()));
  if (!m_surface->Get()) {
    m_surface.reset();
    return m_status = kFailed;
  }
  m_clip = raster->GetClip();
  m_job.reset(new RenderJob(static_cast<RenderContext*>(context)->Items(), CFX_Matrix(), m_options,
                            m_surface->Get(), CFX_Matrix(), m_clip));
  m_status = kToBeContinued;
  return Step(pause);
}

int ProgressiveRenderer::Continue(IQndCore_Pause* pause) {
  // Done, failed or never-started renderers only report their status again.
  if (m_status != kToBeContinued) return m_status;
  return Step(pause);
}

int ProgressiveRenderer::Step(IQndCore_Pause* pause) {
  while (true) {
    bool done = m_job->Continue(pause);
    // What is drawn so far shows in the bitmap after every step (callers show half-done renders).
    if (m_surface) {
      if (m_options.grayMode) ConvertToGray(m_surface->Get(), m_clip);
      m_surface->Sync();
    }
    if (!done) return m_status = kToBeContinued;
    if (m_job->Failed()) m_failed = true;
    m_job.reset();
    m_surface.reset();
#if defined(_WIN32)
    if (m_device && m_device->printing) {
      if (!m_device->EndPrinting(true)) m_failed = true;
    } else if (m_device) {
      DrawBand();
      // With another band started, the loop renders it unless the pause asks to stop; a failed
      // NextBand has set m_failed and falls through to finish.
      if (NextBand()) {
        if (pause && pause->NeedToPause()) return m_status = kToBeContinued;
        continue;
      }
    }
#endif
    m_device.reset();
    return m_status = m_failed ? kFailed : kDone;
  }
}

}  // namespace qndcore

extern "C" QNDCORE_API IQndCore_ProgressiveRenderer* DERIR_NewProgressiveRenderer(void) {
  // Null until the core is loaded.
  if (!qndcore::IsLoaded()) return nullptr;
  return new qndcore::ProgressiveRenderer;
}

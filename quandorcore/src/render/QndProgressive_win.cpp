// Progressive rendering onto a Windows device: the area the pages cover (within the device's clip)
// is rendered band by band into bitmaps, each drawn onto the device when it is finished.
#include <cairo-win32.h>

#include <algorithm>
#include <cmath>

#include "render/QndProgressive.h"
#include "render/QndRenderUtil.h"
#include "render/QndWindowsDevice_win.h"

namespace qndcore {

namespace {
// Pixels of one band bitmap.
constexpr int kMaxBandPixels = 4 * 1024 * 1024;
// Units of a device pixel in which drawing goes to a printer.
constexpr double kSubUnits = 16;
}  // namespace

int ProgressiveRenderer::StartOnDevice(IQndCore_RenderContext* context, IQndCore_WindowsDevice* device,
                                       const QndCore_RenderOptions* options, IQndCore_Pause* pause, int flags) {
  Reset();
  WindowsDevice* target = static_cast<WindowsDevice*>(device);
  if (!context || !target || !target->GetDC()) return m_status = kFailed;
  m_options = OptionsOf(options);
  std::unique_ptr<DeviceTarget> bands(new DeviceTarget);
  bands->device = target;
  bands->items = static_cast<RenderContext*>(context)->Items();
  // The union of the pages' boxes on the device, within its clip box.
  CFX_FloatRect cover;
  bool any = false;
  for (const RenderItem& item : bands->items) {
    CFX_FloatRect box = item.page->GetBBox();
    item.matrix.TransformRect(box);
    box.Normalize();
    if (any) {
      cover.Union(box);
    } else {
      cover = box;
      any = true;
    }
  }
  RECT clip;
  if (!any || ::GetClipBox(target->GetDC(), &clip) == ERROR) return m_status = kDone;
  int left = std::max<int>(clip.left, DevicePixel(std::floor(cover.left)) + target->OriginX());
  int top = std::max<int>(clip.top, DevicePixel(std::floor(cover.bottom)) + target->OriginY());
  int right = std::min<int>(clip.right, DevicePixel(std::ceil(cover.right)) + target->OriginX());
  int bottom = std::min<int>(clip.bottom, DevicePixel(std::ceil(cover.top)) + target->OriginY());
  right = std::min(right, left + kMaxBitmapSide);
  if (left >= right || top >= bottom) return m_status = kDone;
  bands->area = {left, top, right, bottom};
  m_device = std::move(bands);
  if (!StartPrinting()) {
    m_device->nextTop = top;
    m_device->bandRows = std::max(1, std::min(bottom - top, kMaxBandPixels / (right - left)));
    if (!NextBand()) return m_status = kFailed;
  }
  m_status = kToBeContinued;
  return Step(pause);
}

bool ProgressiveRenderer::StartPrinting() {
  DeviceTarget& d = *m_device;
  WindowsDevice* device = static_cast<WindowsDevice*>(d.device);
  HDC dc = device->GetDC();
  // Grey printing converts the pixels of bands.
  if (m_options.grayMode || ::GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) return false;
  // cairo keeps what is drawn and hands it to the device context as GDI drawing when the surface
  // is finished; whatever GDI cannot draw (blending, say) goes as pictures at the printer's own
  // resolution. GDI takes whole units, which cairo reaches by cutting fractions off: the device
  // context draws at a sixteenth of a unit and the surface at sixteen units a pixel, so that
  // every point lands on its nearest device pixel.
  d.savedState = ::SaveDC(dc);
  if (!d.savedState) return false;
  const XFORM sixteenth = {1.0f / kSubUnits, 0, 0, 1.0f / kSubUnits, 0, 0};
  if (!::SetGraphicsMode(dc, GM_ADVANCED) || !::SetWorldTransform(dc, &sixteenth) ||
      cairo_surface_status(d.printing = cairo_win32_printing_surface_create(dc)) != CAIRO_STATUS_SUCCESS) {
    d.EndPrinting(false);
    return false;
  }
  cairo_surface_set_device_scale(d.printing, kSubUnits, kSubUnits);
  cairo_surface_set_fallback_resolution(d.printing, ::GetDeviceCaps(dc, LOGPIXELSX) / kSubUnits,
                                        ::GetDeviceCaps(dc, LOGPIXELSY) / kSubUnits);
  CFX_Matrix offset(1, 0, 0, 1, static_cast<float>(device->OriginX()), static_cast<float>(device->OriginY()));
  m_clip = d.area;
  m_job.reset(new RenderJob(d.items, CFX_Matrix(), m_options, d.printing, offset, m_clip));
  return true;
}

bool ProgressiveRenderer::DeviceTarget::EndPrinting(bool complete) {
  HDC dc = device ? static_cast<WindowsDevice*>(device)->GetDC() : nullptr;
  // The state saved for the surface is still there unless the caller restored an earlier one
  // (a page ended while its render was stopped half-way).
  int level = dc ? ::SaveDC(dc) - 1 : 0;
  if (dc && level >= 0) ::RestoreDC(dc, -1);
  bool ours = savedState > 0 && level >= savedState;
  bool ok = true;
  if (printing) {
    // Finishing the surface draws what it holds. A render stopped half-way (a cancelled print)
    // draws nothing: what it holds goes under an empty clip.
    int hidden = complete && ours ? 0 : ::SaveDC(dc);
    if (hidden) ::IntersectClipRect(dc, 0, 0, 0, 0);
    cairo_surface_finish(printing);
    ok = complete && cairo_surface_status(printing) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(printing);
    printing = nullptr;
    if (hidden) ::RestoreDC(dc, hidden);
  }
  if (ours) ::RestoreDC(dc, savedState);
  savedState = 0;
  return ok;
}

bool ProgressiveRenderer::NextBand() {
  DeviceTarget& d = *m_device;
  if (d.band) {
    d.band->Release();
    d.band = nullptr;
  }
  if (d.nextTop >= d.area.bottom) return false;
  int rows = std::min(d.bandRows, d.area.bottom - d.nextTop);
  d.band = Bitmap::Create(Bitmap::kRgb32, d.area.right - d.area.left, rows);
  if (!d.band) {
    m_failed = true;
    return false;
  }
  // The page stands on the background colour, as it would on paper.
  d.band->Clear(0xFF000000u | (m_options.backColor & 0xFFFFFF));
  m_surface.reset(new BitmapSurface(d.band));
  WindowsDevice* device = static_cast<WindowsDevice*>(d.device);
  CFX_Matrix offset(1, 0, 0, 1, static_cast<float>(device->OriginX() - d.area.left),
                    static_cast<float>(device->OriginY() - d.nextTop));
  m_clip = {0, 0, d.band->Width(), rows};
  m_job.reset(new RenderJob(d.items, CFX_Matrix(), m_options, m_surface->Get(), offset, m_clip));
  d.nextTop += rows;
  return true;
}

void ProgressiveRenderer::DrawBand() {
  DeviceTarget& d = *m_device;
  if (!d.band) return;
  static_cast<WindowsDevice*>(d.device)->Blit(d.band, d.area.left, d.nextTop - d.band->Height());
}

}  // namespace qndcore

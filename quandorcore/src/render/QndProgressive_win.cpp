// Progressive rendering onto a Windows device: the area the pages cover (within the device's clip)
// is rendered band by band into bitmaps, each drawn onto the device when it is finished.
#include <algorithm>
#include <cmath>

#include "render/QndProgressive.h"
#include "render/QndWindowsDevice_win.h"

namespace qndcore {

namespace {
// Pixels of one band bitmap.
constexpr int kMaxBandPixels = 4 * 1024 * 1024;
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
  int left = std::max<int>(clip.left, static_cast<int>(std::floor(cover.left)) + target->OriginX());
  int top = std::max<int>(clip.top, static_cast<int>(std::floor(cover.bottom)) + target->OriginY());
  int right = std::min<int>(clip.right, static_cast<int>(std::ceil(cover.right)) + target->OriginX());
  int bottom = std::min<int>(clip.bottom, static_cast<int>(std::ceil(cover.top)) + target->OriginY());
  right = std::min(right, left + kMaxBitmapSide);
  if (left >= right || top >= bottom) return m_status = kDone;
  bands->area = {left, top, right, bottom};
  bands->nextTop = top;
  bands->bandRows = std::max(1, std::min(bottom - top, kMaxBandPixels / (right - left)));
  m_device = std::move(bands);
  if (!NextBand()) return m_status = kFailed;
  m_status = kToBeContinued;
  return Step(pause);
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

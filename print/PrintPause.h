// What the whole print module shares about rendering pages through the core: the pause object
// that bounds every step of the core's progressive renderer, and the record of one page being
// rendered, which holds the core objects of that render until it ends.
#pragma once
#include <windows.h>

#include <cstdint>

#include "qndcore/QndCore.h"

class IQndCore_AnnotList;

// A step of the progressive renderer may run for the interval; then the core is asked to pause.
class CPrintPause : public IQndCore_Pause {
 public:
  CPrintPause() = default;
  explicit CPrintPause(uint32_t interval) { Start(interval); }
  virtual ~CPrintPause();

  void Start(uint32_t interval);
  // True once more than the interval has passed since Start; the tick counter may wrap.
  int NeedToPause() override;
  // Answers for a given tick count (what NeedToPause asks GetTickCount for).
  bool NeedToPauseAt(uint32_t now) const { return now - m_start > m_interval; }

 private:
  uint32_t m_interval = 0;
  uint32_t m_start = 0;
};

// One page being rendered by the print job or the preview. The record owns every core object it
// holds but the page; destroying it releases them. An owner whose target device belongs to
// someone else empties that field first.
class CPageRenderRecord {
 public:
  CPageRenderRecord() { Clear(); }
  ~CPageRenderRecord() { ReleaseAll(); }
  CPageRenderRecord(const CPageRenderRecord&) = delete;
  CPageRenderRecord& operator=(const CPageRenderRecord&) = delete;

  // Every field but the band's corner becomes none or 0.
  void Clear();
  // Releases what is set, in order: renderer, render context, target device, annotation list,
  // raster device, band bitmap, display matrix; the band's corner becomes 0. The page and its
  // index stay.
  void ReleaseAll();

  IQndCore_WindowsDevice* TargetDevice;
  IQndCore_RenderContext* Context;
  IQndCore_ProgressiveRenderer* Renderer;
  IQndCore_AnnotList* AnnotList;
  IQndCore_RasterDevice* RasterDevice;
  IQndCore_Bitmap* BandBitmap;
  IQndCore_Page* Page;  // not owned
  int PageIndex;
  int BandLeft = 0;
  int BandTop = 0;
  IQndCore_Matrix* DisplayMatrix;
};

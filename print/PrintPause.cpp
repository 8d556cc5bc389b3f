/*
 * Implements the renderer's pause timer and the render record's reset and release. Start stamps
 * GetTickCount, and NeedToPause compares the elapsed ticks with the interval by unsigned
 * subtraction. Clear only empties the fields, while ReleaseAll releases each owned core object,
 * empties it and zeroes the band's corner.
 */
#include "print/PrintPause.h"

#include "print/PrintAnnots.h"

CPrintPause::~CPrintPause() = default;

void CPrintPause::Start(uint32_t interval) {
  m_start = ::GetTickCount();
  m_interval = interval;
}

int CPrintPause::NeedToPause() { return NeedToPauseAt(::GetTickCount()) ? 1 : 0; }

void CPageRenderRecord::Clear() {
  TargetDevice = nullptr;
  Context = nullptr;
  Renderer = nullptr;
  AnnotList = nullptr;
  RasterDevice = nullptr;
  BandBitmap = nullptr;
  Page = nullptr;
  PageIndex = 0;
  DisplayMatrix = nullptr;
}

void CPageRenderRecord::ReleaseAll() {
  if (Renderer) Renderer->Release();
  Renderer = nullptr;
  if (Context) Context->Release();
  Context = nullptr;
  if (TargetDevice) TargetDevice->Release();
  TargetDevice = nullptr;
  ReleaseAnnotList(AnnotList);
  AnnotList = nullptr;
  if (RasterDevice) RasterDevice->Release();
  RasterDevice = nullptr;
  if (BandBitmap) BandBitmap->Release();
  BandBitmap = nullptr;
  if (DisplayMatrix) DisplayMatrix->Release();
  DisplayMatrix = nullptr;
  BandLeft = 0;
  BandTop = 0;
}

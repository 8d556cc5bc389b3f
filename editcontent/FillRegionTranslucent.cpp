/*
 * Paints a region in one colour at constant opacity. A memory bitmap the size of the region's
 * bounding box is filled with the colour, then alpha-blended onto the context at the box's
 * position while the context is clipped to the region.
 */
#include "editcontent/FillRegionTranslucent.h"

void FillRegionTranslucent(HDC dc, HRGN region) {
  RECT box;
  if (dc == nullptr || region == nullptr || ::GetRgnBox(region, &box) == NULLREGION || ::IsRectEmpty(&box)) return;
  int w = box.right - box.left, h = box.bottom - box.top;
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, w, h);
  if (memory != nullptr && bitmap != nullptr) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    HBRUSH brush = ::CreateSolidBrush(0x966400);
    RECT all = {0, 0, w, h};
    ::FillRect(memory, &all, brush);
    ::DeleteObject(brush);
    ::SelectClipRgn(dc, region);
    // The whole bitmap is blended at source constant alpha 79; an AlphaFormat of 0 ignores any
    // per-pixel alpha.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 79, 0};
    ::AlphaBlend(dc, box.left, box.top, w, h, memory, 0, 0, w, h, blend);
    ::SelectClipRgn(dc, nullptr);
    ::SelectObject(memory, old);
  }
  if (bitmap) ::DeleteObject(bitmap);
  if (memory) ::DeleteDC(memory);
}

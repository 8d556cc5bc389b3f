/*
 * Tints a rectangle of a device context with a colour: a bitmap of the rectangle's size is filled
 * with the colour and alpha-blended at a constant alpha of 79, then freed. An empty or inverted
 * rectangle draws nothing.
 */
#include "app/TranslucentRect.h"

void DrawTranslucentRect(HDC dc, const RECT& rect, COLORREF color) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  RECT all = {0, 0, w, h};
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(memory, &all, brush);
  ::DeleteObject(brush);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 79, 0};
  ::AlphaBlend(dc, rect.left, rect.top, w, h, memory, 0, 0, w, h, blend);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

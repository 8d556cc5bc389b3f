// A memory device context with a bitmap compatible with a target DC, for painting without flicker:
// draw into it, then copy it to the target. Both are freed with the object.
#pragma once
#include "classlib/CDC.h"

class CMemoryDC {
 public:
  CMemoryDC(HDC target, int width, int height)
      : m_hdc(::CreateCompatibleDC(target)), m_bitmap(::CreateCompatibleBitmap(target, width, height)),
        m_old(::SelectObject(m_hdc, m_bitmap)), m_width(width), m_height(height) {}
  ~CMemoryDC() {
    ::SelectObject(m_hdc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_hdc);
  }
  operator HDC() const { return m_hdc; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Copies the rows from top down to the target at the same place.
  void CopyTo(HDC target, int top = 0) const {
    ::BitBlt(target, 0, top, m_width, m_height - top, m_hdc, 0, top, SRCCOPY);
  }

 private:
  HDC m_hdc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  int m_width, m_height;

  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;
};

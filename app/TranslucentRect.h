// A colour laid over what a device context already shows.
#pragma once
#include <windows.h>

// Fills the rectangle with the colour at a constant alpha of 79 out of 255 (alpha blending from a
// compatible bitmap filled with the colour).
void DrawTranslucentRect(HDC dc, const RECT& rect, COLORREF color);

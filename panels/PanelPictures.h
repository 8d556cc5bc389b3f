// Pictures of the panels drawn from the skin folder's small PDF files, and the empty state that
// the bookmarks and layers panes show (a picture above a grey text).
#pragma once
#include <windows.h>

#include "classlib/CString.h"

class IQndCore_Bitmap;

// The skin file (path relative to the skin folder) rendered at width x height as
// RenderPdfIconToDib renders a file; null for an empty path or a file that does not load. The
// caller frees the bitmap with Release.
IQndCore_Bitmap* RenderSkinIcon(LPCWSTR relativePath, int width, int height);

// The empty-state picture "Navagation\NoComments.pdf" at half its size in pixels at the device
// context's resolution; null when the file does not load.
IQndCore_Bitmap* RenderEmptyStatePicture(HDC dc);

// How the text under the empty-state picture is placed.
struct EmptyStateText {
  int bandHeight;     // the text's band starts 6 pixels below the picture's height and is this high
  UINT format;        // DrawText format
  bool keepCjkFace;   // under the CJK code pages the icon-title font's face stays
};

const int kEmptyStatePictureTop = 24;

// The band the text is drawn in: 6 pixels below the picture (at the picture's place without one).
RECT EmptyStateTextBand(const RECT& client, int pictureHeight, const EmptyStateText& layout);

// Draws the picture centred at y 24 (at x 0 when the client is narrower) and the text in colour
// 0x5C5C5C in a font from the icon-title font (height 20, weight 400, face "Segoe UI").
void DrawEmptyState(HDC dc, const RECT& client, IQndCore_Bitmap* picture, const CString& text,
                    const EmptyStateText& layout);

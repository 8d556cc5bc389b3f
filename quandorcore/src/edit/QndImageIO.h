// Pictures in and out of page objects: files as bitmaps of the PDF core, image objects as bitmaps,
// bitmaps to files, and the compact pixel form the objects' XML carries.
#pragma once

#include <string>

class CFX_Bitmap;
class CPDF_Image;
class IQndCore_Bitmap;

namespace qndcore {

// The picture file (BMP, PNG, JPEG, GIF, TIFF) as a 24-bit bitmap, or a 32-bit one with alpha
// when the picture has transparency; null when it cannot be read.
CFX_Bitmap* LoadBitmapFile(const wchar_t* path);
// The image's pixels with its mask as alpha (32-bit with alpha); null when it cannot be decoded.
CFX_Bitmap* ImageToBitmap(CPDF_Image* image);
// A format 2 bitmap of the interface (premultiplied) from a 32-bit straight-alpha or 24-bit
// bitmap, resampled to width x height; null when it cannot be made.
IQndCore_Bitmap* BitmapFromArgb(const CFX_Bitmap* bitmap, int width, int height);
// Writes the bitmap by the path's extension (".png", ".bmp", else JPEG) to a temporary file
// beside the path and moves it into place; false (and nothing at the path changed) on failure.
bool SaveBitmapFile(const CFX_Bitmap* bitmap, const wchar_t* path);
// Width, height and the straight RGBA pixels, deflated; and back (null for anything malformed or
// beyond maxPixels).
bool PackPixels(const CFX_Bitmap* bitmap, std::string& out);
CFX_Bitmap* UnpackPixels(const std::string& packed, size_t maxPixels);
std::string Base64Encode(const std::string& data);
bool Base64Decode(const std::string& text, std::string& out);

}  // namespace qndcore

// JPEG files that go into a PDF as their own data (a DCTDecode image): every PDF reader draws such
// a file as its decoder would, so the picture keeps its size and its exact pixels.
#pragma once

#include <string>

namespace qndcore {

struct JpegFile {
  std::string data;  // the whole file
  int width = 0;
  int height = 0;
  int components = 0;  // 1 gray, 3 RGB (YCbCr as the file says), 4 CMYK
  // Four components stored inverted, as the Adobe applications write CMYK (their APP14 marker):
  // the image's decode array turns them back.
  bool invertedCmyk = false;
  // The EXIF orientation (1 to 8): how the stored picture is turned or mirrored to show upright,
  // as image viewers show it. 1, upright, where the file says none or an unknown one.
  int orientation = 1;
};

// The facts of JPEG data that readers draw as they stand: 8-bit baseline, extended or progressive
// Huffman coding, 1, 3 or 4 components. False for anything else (lossless, hierarchical or
// arithmetic coding, 12 bits, a damaged header), which is decoded instead; the orientation is
// read in either case, as far as the header goes.
bool ReadJpegFacts(const std::string& data, JpegFile* out);

// The file at path when it is such a JPEG (see ReadJpegFacts); out's orientation is the file's
// also when it is not.
bool LoadPassThroughJpeg(const wchar_t* path, JpegFile* out);

}  // namespace qndcore

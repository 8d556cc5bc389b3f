// Helpers of the JBIG2 tests: reference pages (1-bit BMP and PBM), pages from decoder output,
// conversion of JBIG2 files to the embedded form of PDF streams, and pause objects.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "fxcodec/fx_jbig2.h"

namespace jbig2test {

// A 1-bit page, rows of (width + 7) / 8 bytes, 1 is black, bits past the width cleared.
struct Page {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  bool Empty() const { return width <= 0 || height <= 0; }
  int Stride() const { return (width + 7) / 8; }
  int Pixel(int x, int y) const { return (bits[(size_t)y * Stride() + x / 8] >> (7 - x % 8)) & 1; }
  bool operator==(const Page& o) const {
    return width == o.width && height == o.height && bits == o.bits;
  }
};

// Committed fixture bytes (densor/core/tests/jbig2/data/<name>).
std::string FixtureBytes(const std::string& name);
// Generated fixture bytes (the make-fixtures.sh output folder).
std::string GeneratedBytes(const std::string& name);

Page PageFromBmp(const std::string& bytes);
Page PageFromPbm(const std::string& bytes);
// invert: the buffer holds 1 for white (embedded output).
Page PageFromBuffer(int width, int height, int pitch, const uint8_t* buffer, bool invert);
// Number of differing pixels (INT32_MAX when the sizes differ).
int64_t CountDifferences(const Page& a, const Page& b);

// A JBIG2 file split into the embedded form of a PDF image: dictionaries, tables and segments
// associated with no page go to the global stream, the others (end of file excepted) to the page
// stream, each as header followed by data. Page size from the page-information segment.
struct Embedded {
  std::string globals;
  std::string page;
  int width = 0;
  int height = 0;
};
Embedded FileToEmbedded(const std::string& file);

// One segment of a JBIG2 stream, as laid out in the file.
struct SegmentSpan {
  uint32_t number;
  int type;
  uint32_t page;
  std::string header;
  std::string data;
};
std::vector<SegmentSpan> ParseFileSegments(const std::string& file);
std::vector<SegmentSpan> ParseSequentialSegments(const std::string& stream);

// Asks to pause every time (or every n-th time); counts the questions.
class CountingPause : public IFX_PauseQuery {
 public:
  explicit CountingPause(int every = 1) : m_Every(every) {}
  int ShouldPause() override { return (++m_Asked % m_Every) == 0; }
  int m_Every;
  int m_Asked = 0;
};

// Decodes through the codec's entries: embedded in one call, embedded progressively (pause may be
// null), file in one call, file progressively. Empty page on failure; *status gets the last code.
Page DecodeEmbedded(const std::string& globals, const std::string& page, int width, int height);
Page DecodeEmbeddedProgressive(const std::string& globals, const std::string& page, int width,
                               int height, IFX_PauseQuery* pause, int* status = nullptr,
                               int* rounds = nullptr);
Page DecodeFile(const std::string& file);
Page DecodeFileProgressive(const std::string& file, IFX_PauseQuery* pause, int* status = nullptr,
                           int* rounds = nullptr);

}  // namespace jbig2test

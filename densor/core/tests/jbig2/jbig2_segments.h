// Builders of JBIG2 segments for tests: headers, page information, region headers and files.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace jbig2test {

inline void PutBe32(std::string* s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s->push_back((char)(v >> (8 * i)));
}
inline void PutBe16(std::string* s, uint16_t v) {
  s->push_back((char)(v >> 8));
  s->push_back((char)v);
}

// A segment header (short referred-to form up to 4 segments, long form above) and its data.
inline std::string Segment(uint32_t number, int type, const std::vector<uint32_t>& refs,
                           const std::string& data, uint32_t page = 1, uint32_t length = 0xFFFFFFF0) {
  std::string s;
  PutBe32(&s, number);
  s.push_back((char)(type & 0x3F));
  if (refs.size() <= 4) {
    s.push_back((char)(refs.size() << 5));
  } else {
    PutBe32(&s, 0xE0000000u | (uint32_t)refs.size());
    s.append((refs.size() + 8) / 8, '\0');
  }
  for (uint32_t r : refs) {
    if (number > 65536)
      PutBe32(&s, r);
    else if (number > 256)
      PutBe16(&s, (uint16_t)r);
    else
      s.push_back((char)r);
  }
  s.push_back((char)page);
  PutBe32(&s, length == 0xFFFFFFF0 ? (uint32_t)data.size() : length);
  return s + data;
}

inline std::string PageInfo(uint32_t width, uint32_t height, uint8_t flags = 0,
                            uint16_t striping = 0) {
  std::string d;
  PutBe32(&d, width);
  PutBe32(&d, height);
  PutBe32(&d, 0);
  PutBe32(&d, 0);
  d.push_back((char)flags);
  PutBe16(&d, striping);
  return d;
}

inline std::string RegionInfo(uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                              uint8_t op = 0) {
  std::string d;
  PutBe32(&d, width);
  PutBe32(&d, height);
  PutBe32(&d, x);
  PutBe32(&d, y);
  d.push_back((char)op);
  return d;
}

// A sequential JBIG2 file around segments (one page).
inline std::string SequentialFile(const std::string& segments) {
  std::string f("\x97\x4A\x42\x32\x0D\x0A\x1A\x0A", 8);
  f.push_back('\x01');
  PutBe32(&f, 1);
  return f + segments;
}

}  // namespace jbig2test

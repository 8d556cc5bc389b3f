// Reference images of the JPEG 2000 tests: PNM and PGX files as opj_decompress and the fixture
// scripts write them, and the byte the adapter makes of a sample.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "test_paths.h"

namespace jpx_test {

struct Plane {
  int width = 0, height = 0, maxval = 0, channels = 0;
  std::vector<int> samples;  // interleaved
};

// PNM (P5/P6, 8 or 16 bits) or PGX as opj_decompress writes them.
inline bool ReadImage(const std::string& path, Plane& img) {
  std::string data = tolmark::test::ReadFile(path);
  if (data.size() < 3) return false;
  size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size() && (isspace((unsigned char)data[pos]) || data[pos] == '#')) {
      if (data[pos] == '#')
        while (pos < data.size() && data[pos] != '\n') pos++;
      else
        pos++;
    }
    size_t start = pos;
    while (pos < data.size() && !isspace((unsigned char)data[pos])) pos++;
    return data.substr(start, pos - start);
  };
  std::string magic = token();
  int bytes_per = 1;
  bool big_endian = true;
  if (magic == "P5" || magic == "P6") {
    img.channels = (magic == "P6") ? 3 : 1;
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    img.maxval = std::stoi(token());
    bytes_per = img.maxval > 255 ? 2 : 1;
  } else if (magic == "PG") {
    std::string endian = token();
    big_endian = (endian == "ML");
    std::string sign = token();
    int depth = std::stoi(token());
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    img.channels = 1;
    img.maxval = (1 << depth) - 1;
    bytes_per = depth > 8 ? 2 : 1;
  } else {
    return false;
  }
  pos++;
  size_t n = (size_t)img.width * img.height * img.channels;
  if (data.size() < pos + n * bytes_per) return false;
  img.samples.resize(n);
  for (size_t i = 0; i < n; i++) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + pos + i * bytes_per;
    img.samples[i] = bytes_per == 1 ? p[0] : (big_endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
  }
  return true;
}

// The byte the decoder produces for an unsigned sample of `bits` bits: the sample's nominal value
// rounded to 8 bits.
inline int Expected8(int v, int bits) {
  long long s = (long long)v << (29 - bits);
  long long r = (s + (1LL << 20)) >> 21;
  return r < 0 ? 0 : r > 255 ? 255 : (int)r;
}

}  // namespace jpx_test

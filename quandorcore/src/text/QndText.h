// UTF-8 to and from the platform's wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it
// has 32). Broken sequences become U+FFFD.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qndcore {

std::wstring Utf8ToWide(const char* text, size_t length);
std::string WideToUtf8(const wchar_t* text);
// One code point onto wide text (a surrogate pair where wchar_t has 16 bits).
void AppendCodePoint(std::wstring& out, uint32_t cp);

// UTF-16 units (from the PDF core) or wide text (from the caller) as code points.
template <typename Unit>
std::vector<uint32_t> CodePoints(const Unit* text, size_t length) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (sizeof(Unit) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
      uint32_t low = static_cast<uint32_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace qndcore

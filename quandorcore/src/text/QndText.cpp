/*
 * Converts between UTF-8 byte strings and the platform's wide strings. Utf8ToWide reads each lead
 * byte and its continuation bytes into one code point. It turns overlong forms, values past
 * U+10FFFF, surrogates and cut-off sequences into U+FFFD, moving on one byte at a time. Each
 * result goes through AppendCodePoint, which splits values above U+FFFF into a surrogate pair only
 * where wchar_t has 16 bits. WideToUtf8 goes the other way: it rejoins surrogate pairs and writes
 * bytes through AppendUtf8.
 */
#include "text/QndText.h"

namespace qndcore {

namespace {

// Picks 1 to 4 bytes by the value's range; callers pass nothing above 0x10FFFF. Example: U+00E9
// becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void AppendCodePoint(std::wstring& out, uint32_t cp) {
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    // Example: U+1F600 less 0x10000 is 0xF600, giving high 0xD800+0x3D = 0xD83D and low
    // 0xDC00+0x200 = 0xDE00.
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}


std::wstring Utf8ToWide(const char* text, size_t length) {
  std::wstring out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char c = p[i];
    size_t n;
    uint32_t cp, min;
    // n is the sequence length, cp starts with the lead byte's payload bits, and min is the
    // smallest value that needs n bytes, so overlong forms can be caught below.
    if (c < 0x80) {
      n = 1;
      cp = c;
      min = 0;
    } else if ((c & 0xE0) == 0xC0) {
      n = 2;
      cp = c & 0x1F;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0F;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
      cp = c & 0x07;
      min = 0x10000;
    } else {
      // Continuation bytes met without a lead, and leads 0xF8 to 0xFF, each become one U+FFFD.
      AppendCodePoint(out, 0xFFFD);
      ++i;
      continue;
    }
    // A sequence that would run past length fails here, before any byte beyond the input is read.
    bool ok = i + n <= length;
    for (size_t k = 1; ok && k < n; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (p[i + k] & 0x3F);
      }
    }
    // Example: C0 80 decodes to 0, below min 0x80, so it gives U+FFFD and decoding resumes at the
    // 0x80, which gives a second U+FFFD.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendCodePoint(out, 0xFFFD);
      // Skipping only the lead byte lets a valid lead inside a broken sequence be decoded on the
      // next pass.
      ++i;
      continue;
    }
    AppendCodePoint(out, cp);
    i += n;
  }
  return out;
}

std::string WideToUtf8(const wchar_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const wchar_t* p = text; *p; ++p) {
    uint32_t cp = static_cast<uint32_t>(*p);
    // p[1] is at worst the terminator, which fails the low-surrogate test.
    if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
      ++p;
    } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace qndcore

// UTF-8 to and from the platform's wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it
// has 32). Broken sequences become U+FFFD.
#pragma once
#include <cstdint>
#include <string>

namespace qndcore {

std::wstring Utf8ToWide(const char* text, size_t length);
std::string WideToUtf8(const wchar_t* text);
// One code point onto wide text (a surrogate pair where wchar_t has 16 bits).
void AppendCodePoint(std::wstring& out, uint32_t cp);

}  // namespace qndcore

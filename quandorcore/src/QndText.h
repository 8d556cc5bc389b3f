// UTF-8 to and from the platform's wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it
// has 32). Broken sequences become U+FFFD.
#pragma once
#include <string>

namespace qndcore {

std::wstring Utf8ToWide(const char* text, size_t length);
std::string WideToUtf8(const wchar_t* text);

}  // namespace qndcore

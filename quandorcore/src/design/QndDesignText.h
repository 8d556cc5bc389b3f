// Texts of page design: the placeholders of header, footer and Bates texts expanded for one page,
// and the dates they show.
#pragma once

#include <cstdint>
#include <string>

namespace qndcore::design {

// What the placeholders of one page show.
struct PageFacts {
  int64_t number = 1;  // page number
  int64_t total = 1;   // n of "1 of n"
  int64_t ordinal = 0;  // 0 on the first stamped page: added to a Bates start
  int year = 2000, month = 1, day = 1;
  // The Bates format of "<<Bates Number>>".
  int batesDigits = 6;
  int64_t batesStart = 1;
  std::wstring batesPrefix, batesSuffix;
};

// The date in one of the date formats ("m/d", "dd.mm.yyyy", "yyyy-mm-dd", ...): runs of m, d and y
// become the month, day and year (one letter unpadded, two padded to two digits, "yy" the last two
// digits of the year, "yyyy" all four); other characters stay.
std::wstring FormatDate(const std::wstring& format, int year, int month, int day);

// A Bates number: prefix, the number padded with zeros to digits digits, suffix. Empty when
// start + ordinal does not fit in 64 bits.
std::wstring FormatBates(int digits, int64_t start, int64_t ordinal, const std::wstring& prefix,
                         const std::wstring& suffix);

// The text with every known placeholder between "<<" and ">>" replaced (see QndPageDesign.h);
// unknown or unclosed ones stay as typed.
std::wstring ExpandPlaceholders(const std::wstring& text, const PageFacts& facts);

// Whether the text holds a placeholder whose expansion depends on the page.
bool HasPagePlaceholder(const std::wstring& text);

}  // namespace qndcore::design

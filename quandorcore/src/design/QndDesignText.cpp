/*
 * Expands placeholders in stamp text: each <<...>> is matched against page-number forms, Bates
 * forms and a fixed list of date formats, then replaced by its value from PageFacts or kept as
 * typed. FormatDate and FormatBates build the values and Padded adds the zero padding.
 * HasPagePlaceholder tells whether a text varies from page to page by expanding it with two sets
 * of facts.
 */
#include "design/QndDesignText.h"

#include <cwchar>
#include <limits>
#include <vector>

namespace qndcore::design {

namespace {

std::wstring Padded(int64_t value, size_t width) {
  // The magnitude is taken unsigned, so the lowest int64 value negates without overflow; the sign
  // goes before the zeros, so Padded(-7, 3) is -007.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::wstring digits = std::to_wstring(magnitude);
  while (digits.size() < width) digits.insert(digits.begin(), L'0');
  return value < 0 ? L"-" + digits : digits;
}

const wchar_t* const kDateFormats[] = {
    L"m/d",      L"m/d/yy",  L"m/d/yyyy",   L"mm/dd/yy", L"mm/dd/yyyy", L"d/m/yy",   L"d/m/yyyy",
    L"dd/mm/yy", L"dd/mm/yyyy", L"mm/yy",  L"mm/yyyy",  L"m.d.yy",     L"m.d.yyyy", L"mm.dd.yy",
    L"mm.dd.yyyy", L"mm.yy",  L"d.m.yyyy",   L"dd.mm.yy", L"dd.mm.yyyy", L"yy-mm-dd", L"yyyy-mm-dd",
};

// Only an exact match with one of the listed formats is a date placeholder.
bool IsDateFormat(const std::wstring& text) {
  for (const wchar_t* f : kDateFormats)
    if (text == f) return true;
  return false;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t sep) {
  // Always gives at least one part and keeps empty ones: a##b splits into a, the empty text and b.
  std::vector<std::wstring> parts(1);
  for (wchar_t c : text) {
    if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool ParseInt64(const std::wstring& text, int64_t* value) {
  // Twenty characters fit a sign and the 19 digits of any int64. The overflow test keeps v * 10 +
  // d within uint64, and the limit then admits -9223372036854775808 but not its positive
  // counterpart.
  if (text.empty() || text.size() > 20) return false;
  size_t i = 0;
  bool negative = text[0] == L'-';
  if (negative || text[0] == L'+') ++i;
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
    uint64_t d = static_cast<uint64_t>(text[i] - L'0');
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
  if (v > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

// The expansion of one placeholder's inside, or false when it is none.
bool ExpandOne(const std::wstring& inner, const PageFacts& f, std::wstring* out) {
  std::wstring n = std::to_wstring(f.number), t = std::to_wstring(f.total);
  if (inner == L"1") {
    *out = n;
  } else if (inner == L"1 of n") {
    *out = n + L" of " + t;
  } else if (inner == L"1/n") {
    *out = n + L"/" + t;
  } else if (inner == L"Page 1") {
    *out = L"Page " + n;
  } else if (inner == L"Page 1 of n") {
    *out = L"Page " + n + L" of " + t;
  } else if (inner == L"Bates Number") {
    *out = FormatBates(f.batesDigits, f.batesStart, f.ordinal, f.batesPrefix, f.batesSuffix);
  } else if (inner.rfind(L"Bates Number#", 0) == 0) {
    // digits#start[#prefix[#suffix]]
    std::vector<std::wstring> parts = Split(inner.substr(13), L'#');
    int64_t digits = 0, start = 0;
    // Bates Number#6#100#ABC on ordinal 2 gives ABC000102; digits outside 0 to 64, a bad number,
    // or fewer than two or more than four parts leave the placeholder as typed.
    if (parts.size() < 2 || parts.size() > 4 || !ParseInt64(parts[0], &digits) || !ParseInt64(parts[1], &start) ||
        digits < 0 || digits > 64)
      return false;
    *out = FormatBates(static_cast<int>(digits), start, f.ordinal, parts.size() > 2 ? parts[2] : L"",
                       parts.size() > 3 ? parts[3] : L"");
  } else if (IsDateFormat(inner)) {
    *out = FormatDate(inner, f.year, f.month, f.day);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::wstring FormatDate(const std::wstring& format, int year, int month, int day) {
  std::wstring out;
  for (size_t i = 0; i < format.size();) {
    wchar_t c = format[i];
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    // A run of one letter gives the number unpadded, and two or more pad it to two digits; y runs
    // shorter than four give the year modulo 100, made nonnegative, as two digits. For yyyy-mm-dd
    // with 2001, 2, 2 the result is 2001-02-02.
    if (c == L'm') {
      out += Padded(month, run >= 2 ? 2 : 1);
    } else if (c == L'd') {
      out += Padded(day, run >= 2 ? 2 : 1);
    } else if (c == L'y') {
      out += run >= 4 ? Padded(year, 4) : Padded(((year % 100) + 100) % 100, 2);
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

std::wstring FormatBates(int digits, int64_t start, int64_t ordinal, const std::wstring& prefix,
                         const std::wstring& suffix) {
  int64_t number = 0;
  // A start and ordinal whose sum overflows int64 give the empty text; digits of 0 or less pad to
  // one place.
  if (__builtin_add_overflow(start, ordinal, &number)) return std::wstring();
  return prefix + Padded(number, digits > 0 ? static_cast<size_t>(digits) : 1) + suffix;
}

std::wstring ExpandPlaceholders(const std::wstring& text, const PageFacts& facts) {
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(L"<<", i);
    if (open == std::wstring::npos) break;
    size_t close = text.find(L">>", open + 2);
    if (close == std::wstring::npos) break;
    // The innermost opening before the closing: "<<<<1>>" keeps the first two as typed.
    size_t inner = text.rfind(L"<<", close - 1);
    // Text before the chosen opening, an earlier << included, is copied unchanged; a << with no >>
    // after it ends the search, and the rest is copied.
    if (inner != std::wstring::npos && inner > open && inner + 2 <= close) open = inner;
    std::wstring value;
    out.append(text, i, open - i);
    if (ExpandOne(text.substr(open + 2, close - open - 2), facts, &value)) {
      out += value;
    } else {
      out.append(text, open, close + 2 - open);
    }
    i = close + 2;
  }
  out.append(text, i, std::wstring::npos);
  return out;
}

bool HasPagePlaceholder(const std::wstring& text) {
  PageFacts a, b;
  b.number = 2;
  b.total = 3;
  b.ordinal = 1;
  b.year = 2001;
  b.month = 2;
  b.day = 2;
  // True when the expansion differs between the default facts and a set with another number,
  // total, ordinal and date, so any placeholder that depends on these counts.
  return ExpandPlaceholders(text, a) != ExpandPlaceholders(text, b);
}

}  // namespace qndcore::design

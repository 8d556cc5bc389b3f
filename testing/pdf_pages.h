// Page lines as testing/pdf_pages.py prints them, for the eight-page test document that the core's
// fixture script makes (quandorcore/tests/document/make-fixtures.sh).
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace tolmark::test {

inline const std::vector<std::string>& EightPages() {
  static const std::vector<std::string> pages = {
      "Page 1 | 0 | 0 0 612 792 | -", "Page 2 | 0 | 0 0 612 792 | -",  "Page 3 | 90 | 0 0 612 792 | -",
      "Page 4 | 0 | 0 0 842 595 | -", "Page 5 | 0 | 0 0 842 595 | -",  "Page 6 | 180 | 0 0 612 792 | -",
      "Page 7 | 0 | 0 0 612 792 | -", "Page 8 | 0 | 0 0 612 792 | -"};
  return pages;
}

// The lines of the listed pages (numbered from 1), in list order.
inline std::vector<std::string> PickPages(std::initializer_list<int> pages) {
  std::vector<std::string> out;
  for (int p : pages) out.push_back(EightPages()[static_cast<size_t>(p - 1)]);
  return out;
}

}  // namespace tolmark::test

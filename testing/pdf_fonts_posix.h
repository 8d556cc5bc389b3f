// What poppler's pdffonts lists of a file (POSIX only: it runs the tool).
#pragma once
#include <string>

#include "run_tool.h"

namespace tolmark::test {

// The name of the first font pdffonts lists, or a text saying why there is none.
inline std::string FirstFontName(const std::string& path) {
  int status = -1;
  const std::string listing = RunTool("pdffonts '" + path + "'", &status, true);
  const size_t rule = listing.find("\n---");
  const size_t start = rule == std::string::npos ? std::string::npos : listing.find('\n', rule + 1);
  if (status != 0 || start == std::string::npos)
    return "(pdffonts lists no font: " + listing + ")";
  return listing.substr(start + 1, listing.find(' ', start + 1) - start - 1);
}

}  // namespace tolmark::test

// What poppler's pdffonts and MuPDF's mutool list of a file's fonts (POSIX only: they run the tools).
#pragma once
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"

namespace tolmark::test {

// The font names a tool lists, read from its lines by pick (empty for a line that names none),
// sorted; one naming the failure when the tool fails.
template <typename Pick>
std::vector<std::string> ListedFonts(const std::string& command, Pick pick) {
  int status = -1;
  std::istringstream listing(RunTool(command, &status));
  if (status != 0)
    return {"(" + command + " failed)"};
  std::vector<std::string> names;
  for (std::string line; std::getline(listing, line);) {
    const std::string name = pick(line);
    if (!name.empty())
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names of the fonts pdffonts lists: the first word of each line under its header's rule.
inline std::vector<std::string> FontNames(const std::string& path) {
  bool body = false;
  return ListedFonts("pdffonts '" + path + "'", [&body](const std::string& line) {
    const bool inBody = body;
    body = body || line.compare(0, 3, "---") == 0;
    return inBody ? line.substr(0, line.find(' ')) : std::string();
  });
}

// The names of the fonts mutool info lists: "<tab>N<tab>(page):<tab>Type 'Name' (font)".
inline std::vector<std::string> MuPdfFontNames(const std::string& path) {
  return ListedFonts("mutool info -F '" + path + "'", [](const std::string& line) {
    const size_t open = line.find('\'');
    const size_t close = open == std::string::npos ? open : line.find('\'', open + 1);
    const bool font = line.find("\t(") != std::string::npos && close != std::string::npos;
    return font ? line.substr(open + 1, close - open - 1) : std::string();
  });
}

}  // namespace tolmark::test

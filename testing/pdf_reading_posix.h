// How outside readers see a file: each page's text, rotation and boxes (POSIX only: they run the
// tools).
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_paths.h"

namespace tolmark::test {

// The pages of a file as testing/pdf_pages.py reads them over qpdf and pdftotext, a line each:
// "text | rotation | media box | crop box".
inline std::vector<std::string> PdfPageLines(const std::string& path, const std::string& password = "") {
  int status = -1;
  std::string out = RunTool("python3 '" + SourcePath("testing/pdf_pages.py") + "' '" + path + "'" +
                                (password.empty() ? "" : " '" + password + "'"),
                            &status, true);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tolmark::test

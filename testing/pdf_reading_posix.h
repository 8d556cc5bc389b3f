// How outside readers see a file: the objects qpdf finds in its cross-reference, the text
// pdftotext reads on its pages, and each page's text, rotation and boxes (POSIX only: they run the
// tools).
#pragma once
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "test_paths.h"

namespace tolmark::test {

// The numbers of the objects qpdf lists as in use ("N/G: ..." lines of --show-xref); {-1} when qpdf
// cannot read the file.
inline std::set<int> QpdfObjectsInUse(const std::string& path) {
  int status = -1;
  std::istringstream listing(RunTool("qpdf --show-xref '" + path + "'", &status));
  if (status != 0 && status != 3)  // 3: read with warnings
    return {-1};
  std::set<int> numbers;
  for (std::string line; std::getline(listing, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && line.find('/') != std::string::npos)
      numbers.insert(std::stoi(line));
  }
  return numbers;
}

// The text of every page as pdftotext reads it, without the blanks and page breaks around it;
// "(pdftotext failed)" when it cannot read the file.
inline std::string PdftotextText(const std::string& path) {
  int status = -1;
  std::string text = RunTool("pdftotext -q '" + path + "' -", &status);
  if (status != 0)
    return "(pdftotext failed)";
  const size_t first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
}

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

// Tests that need a small PDF file built by hand: numbered objects, a cross-reference table and a
// trailer, laid out exactly as written so that offsets are right.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace tolmark::test {

// Objects are numbered from 1 in the order given (object 1 is the catalog). trailerExtra goes
// inside the trailer dictionary after /Size and /Root (e.g. " /Encrypt 7 0 R").
inline std::string AssemblePdf(const std::vector<std::string>& objects, const std::string& trailerExtra = "") {
  std::string file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[21];
    std::snprintf(line, sizeof(line), "%010zu 00000 n \n", off);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

}  // namespace tolmark::test

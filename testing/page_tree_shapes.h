// Page trees as damaged and unusual files have them, each a small file built at test time. Every
// page is 200 by 100 points (some inherit that from the tree) and draws the same blue square; the
// root's "Count" is the number of pages that `qpdf --show-npages` reports and every reader draws.
#pragma once
#include <string>
#include <vector>

#include "pdf_file.h"

namespace tolmark::test {

struct PageTreeShape {
  const char* name;
  std::string file;
  int pages;
};

inline std::vector<PageTreeShape> PageTreeShapes() {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  const std::string square = "<< /Length 25 >>\nstream\n0 0 1 rg 20 20 60 60 re f\nendstream";
  // A page under the node numbered parent whose content is object content.
  auto page = [](int parent, int content) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 200 100] /Contents " +
           std::to_string(content) + " 0 R >>";
  };
  std::vector<PageTreeShape> shapes;
  shapes.push_back({"a page listed twice",
                    AssemblePdf({catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", page(2, 4), square}), 2});
  shapes.push_back({"a page listed twice among others",
                    AssemblePdf({catalog, "<< /Type /Pages /Kids [3 0 R 5 0 R 3 0 R] /Count 3 >>", page(2, 4), square,
                                 page(2, 4)}),
                    3});
  shapes.push_back({"a subtree listed twice",
                    AssemblePdf({catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 4 >>",
                                 "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>", page(3, 6), page(3, 6),
                                 square}),
                    4});
  {
    // 108 nodes, each the only kid of the one before; the last lists itself, and the one page
    // object is listed nowhere.
    std::vector<std::string> objects = {catalog};
    for (int n = 2; n <= 109; ++n)
      objects.push_back("<< /Type /Pages /Kids [" + std::to_string(n < 109 ? n + 1 : n) + " 0 R] /Count 1 >>");
    objects.push_back(page(2, 111));
    objects.push_back(square);
    shapes.push_back({"108 nested nodes, the last listing itself, and the page outside them", AssemblePdf(objects), 1});
  }
  // A fuzzed file's tree: "Kids" names the page itself rather than an array of pages.
  shapes.push_back({"kids that name the page instead of an array",
                    AssemblePdf({catalog, "<< /Type /Pages /Kids 3 0 R /Count 1 >>", page(2, 4), square}), 1});
  {
    // 131 nodes in a chain, deeper than the walk goes; the page inherits its size from the root.
    std::vector<std::string> objects = {catalog};
    for (int n = 2; n <= 132; ++n)
      objects.push_back("<< /Type /Pages" + std::string(n == 2 ? " /MediaBox [0 0 200 100]" : "") + " /Kids [" +
                        std::to_string(n + 1) + " 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 132 0 R /Contents 134 0 R >>");
    objects.push_back(square);
    shapes.push_back({"a tree nested deeper than the walk goes", AssemblePdf(objects), 1});
  }
  // "4 1 R" where object 4 (a content stream) has generation 0: a reference to nothing.
  shapes.push_back({"a kid of another generation than the content stream of that number",
                    AssemblePdf({catalog, "<< /Type /Pages /Kids [3 0 R 4 1 R] /Count 1 >>", page(2, 4), square}), 1});
  return shapes;
}

}  // namespace tolmark::test

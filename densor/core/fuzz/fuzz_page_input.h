// The input format of the fuzz targets that draw or parse one page: the page's resources, its
// content and further objects, separated by lines "---". The first part is the page's
// "Resources" value, the second its content stream, each later part object 5, 6, ... (a part that
// starts with "<<" and holds a line "stream" becomes a stream with the rest as data).
#pragma once

#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fxcrt/fx_stream.h"
#include "pdf_file.h"

namespace fuzz_page {

inline std::vector<std::string> Split(const std::string& input) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t sep = input.find("\n---\n", start);
    parts.push_back(input.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos)
      break;
    start = sep + 5;
  }
  return parts;
}

inline std::string Object(const std::string& part) {
  size_t stream = part.find("\nstream\n");
  if (part.compare(0, 2, "<<") != 0 || stream == std::string::npos)
    return part.empty() ? "null" : part;
  std::string dict = part.substr(0, stream);
  std::string data = part.substr(stream + 8);
  size_t close = dict.rfind(">>");
  if (close == std::string::npos)
    return "null";
  return dict.substr(0, close) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The whole file of a one-page document (200 x 200 points) made of the input. pageExtra goes
// into the page dictionary.
inline std::string File(const std::string& input, const std::string& pageExtra = "") {
  std::vector<std::string> parts = Split(input);
  std::string resources = parts[0].empty() ? "<< >>" : parts[0];
  std::string content = parts.size() > 1 ? parts[1] : "";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R" +
          pageExtra + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  for (size_t i = 2; i < parts.size() && i < 64; i++)
    objects.push_back(Object(parts[i]));
  return tolmark::test::AssemblePdf(objects);
}

// The document of a whole file (File's result, kept while the parser lives) as parser reads it;
// null when it does not parse.
inline CPDF_Document* Open(CPDF_Parser& parser, std::string& file) {
  IFX_MemoryStream* stream = FX_CreateMemoryStreamOverBuffer(reinterpret_cast<FX_LPBYTE>(&file[0]), file.size(), FALSE);
  if (!stream || parser.StartParse(stream, FALSE, TRUE) != PDFPARSE_ERROR_SUCCESS)
    return nullptr;
  return parser.GetDocument();
}

// An input's one-page document as the editor's core takes it: dict is its page dictionary, null
// when the input is larger than a megabyte, does not parse or holds no page (the core makes pages
// of page dictionaries only).
struct CorePage {
  CorePage(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
      return;
    file = File(std::string(reinterpret_cast<const char*>(data), size), "");
    doc = Open(parser, file);
    dict = doc ? doc->GetPage(0) : nullptr;
  }
  std::string file;
  CPDF_Parser parser;
  CPDF_Document* doc = nullptr;
  CPDF_Dictionary* dict = nullptr;
};

}  // namespace fuzz_page

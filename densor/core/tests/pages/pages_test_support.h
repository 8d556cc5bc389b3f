// Support of the page-layer tests: the modules a page needs, documents parsed from bytes, and
// one-page files built by hand around a content stream.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_page.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fxcodec/fx_codec.h"
#include "densor_modules.h"
#include "pdf_file.h"

namespace pages_test {

// The codec registry and the page and render modules, once per test program.
using tolmark::test::ModulesEnvironment;

// A parsed file held in memory.
class LoadedPdf {
 public:
  explicit LoadedPdf(const std::string& bytes) : m_Bytes(bytes) {
    IFX_MemoryStream* pFile = FX_CreateMemoryStreamOverBuffer(
        reinterpret_cast<FX_LPBYTE>(&m_Bytes[0]), m_Bytes.size(), FALSE);
    m_Status = m_Parser.StartParse(pFile, FALSE, TRUE);
  }
  CPDF_Document* doc() const { return m_Status == 0 ? m_Parser.GetDocument() : nullptr; }
  // The page, loaded and parsed (null when the document has no such page).
  std::unique_ptr<CPDF_Page> Page(int index, CPDF_ParseOptions* pOptions = nullptr) {
    if (!doc() || !doc()->GetPage(index))
      return nullptr;
    std::unique_ptr<CPDF_Page> page(new CPDF_Page);
    page->Load(doc(), doc()->GetPage(index), FALSE);
    page->ParseContent(pOptions);
    return page;
  }

 private:
  std::string m_Bytes;
  CPDF_Parser m_Parser;
  FX_DWORD m_Status;
};

inline std::string StreamObject(const std::string& data, const std::string& dictExtra = "") {
  return "<< /Length " + std::to_string(data.size()) + dictExtra + " >>\nstream\n" + data + "\nendstream";
}

// Objects 1 catalog, 2 page tree, 3 page (200 x 200) with the resources given, 4 the content;
// further objects are numbered from 5 in the order given.
inline std::string OnePagePdf(const std::string& content, const std::string& resources = "<< >>",
                              const std::vector<std::string>& extra = {}, const std::string& pageExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R" +
          pageExtra + " >>",
      StreamObject(content)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return tolmark::test::AssemblePdf(objects);
}

inline std::vector<CPDF_PageObject*> Objects(const CPDF_PageObjectHolder* pHolder) {
  std::vector<CPDF_PageObject*> out;
  FX_POSITION pos = pHolder->GetFirstObjectPosition();
  while (pos)
    out.push_back(pHolder->GetNextObject(pos));
  return out;
}

}  // namespace pages_test

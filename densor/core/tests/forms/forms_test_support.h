// Support of the form tests: the font tests' modules, the page tests' documents parsed from bytes,
// objects parsed from PDF text, and the appearance stream of a widget.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../fonts/font_env.h"
#include "../pages/pages_test_support.h"
#include "fpdfapi/parser/cpdf_syntax_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"

namespace forms_test {

using pages_test::LoadedPdf;

// Every test runs with the modules and fonts of the font tests.
using FormTest = FontEnvironment;

// An object of the document, as a dictionary (a stream's dictionary), or null.
inline CPDF_Dictionary* Object(const LoadedPdf& pdf, FX_DWORD objnum) {
  CPDF_Object* pObj = pdf.doc() ? pdf.doc()->GetIndirectObject(objnum) : nullptr;
  return pObj ? pObj->GetDict() : nullptr;
}

// A page loaded without parsing its content.
inline std::unique_ptr<CPDF_Page> LoadPage(const LoadedPdf& pdf, int index) {
  if (!pdf.doc() || !pdf.doc()->GetPage(index))
    return nullptr;
  std::unique_ptr<CPDF_Page> page(new CPDF_Page);
  page->Load(pdf.doc(), pdf.doc()->GetPage(index), FALSE);
  return page;
}

// A direct object from PDF text; references point into the document.
inline CPDF_Object* ParseObject(CPDF_Document* pDoc, const std::string& text) {
  IFX_MemoryStream* pFile = FX_CreateMemoryStreamOverBuffer(
      reinterpret_cast<FX_LPBYTE>(const_cast<char*>(text.data())), text.size(), FALSE);
  CPDF_SyntaxParser syntax;
  syntax.Attach(pFile, 0);
  CPDF_Object* pObj = syntax.ParseObject(pDoc, 0, 0, 0);
  syntax.Detach();
  pFile->Release();
  return pObj;
}

// The data of a stream as text.
inline std::string StreamText(const CPDF_Stream* pStream) {
  if (!pStream || !pStream->GetRawData())
    return std::string();
  return std::string(reinterpret_cast<const char*>(pStream->GetRawData()), pStream->GetRawSize());
}

// The normal appearance stream of a widget.
inline CPDF_Stream* NormalAppearance(const CPDF_Dictionary* pWidget) {
  CPDF_Dictionary* pAP = pWidget ? pWidget->GetDict("AP") : nullptr;
  return pAP ? pAP->GetStream("N") : nullptr;
}

inline int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
    n++;
  return n;
}

}  // namespace forms_test

// Support of the compression-step tests: the environment a page needs, documents parsed from
// hand-built files, and looks at what a step left.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../../../core/tests/pages/pages_test_support.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

namespace pipeline_test {

using pages_test::LoadedPdf;
using pages_test::StreamObject;
using tolmark::test::AssemblePdf;

using PipelineEnvironment = tolmark::test::ModulesWithFontsEnvironment;

// The object under the number, or null when it is deleted or missing.
inline CPDF_Dictionary* Dict(CPDF_Document* pDoc, FX_DWORD objnum) {
  CPDF_Object* pObj = pDoc->GetIndirectObject(objnum);
  return pObj ? pObj->GetDict() : nullptr;
}

inline bool Exists(CPDF_Document* pDoc, FX_DWORD objnum) {
  return pDoc->GetIndirectObject(objnum) != nullptr;
}

// The object numbers an array refers to, in order (0 for a direct element).
inline std::vector<FX_DWORD> Refs(const CPDF_Array* pArray) {
  std::vector<FX_DWORD> out;
  for (int i = 0; pArray && i < pArray->GetCount(); ++i) {
    CPDF_Object* pElement = pArray->GetElement(i);
    out.push_back(pElement && pElement->IsReference() ? pElement->AsReference()->GetRefObjNum() : 0);
  }
  return out;
}

inline std::string Data(const CPDF_Stream* pStream) {
  CPDF_StreamAccessor acc;
  if (!pStream || !acc.LoadAllData(pStream, FALSE))
    return std::string();
  return std::string(reinterpret_cast<const char*>(acc.GetData()), acc.GetSize());
}

// The dictionary reached from pDict through the keys in turn, or null where one is missing: tests
// look up what pruning left with it and assert on the result before using it.
inline CPDF_Dictionary* DictAt(CPDF_Dictionary* pDict, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    pDict = pDict ? pDict->GetDict(key) : nullptr;
  return pDict;
}

// The reference number stored under the key (not followed), or 0.
inline FX_DWORD RefAt(const CPDF_Dictionary* pDict, const char* key) {
  CPDF_Object* pObj = pDict ? pDict->GetElement(key) : nullptr;
  return pObj && pObj->IsReference() ? pObj->AsReference()->GetRefObjNum() : 0;
}

}  // namespace pipeline_test

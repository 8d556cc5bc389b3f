// An object source that serves indirect objects from PDF text, standing in for the parser.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_indirect_objects.h"
#include "syntax_reader.h"

namespace objects_test {

class FakeSource : public IPDF_ObjectSource {
 public:
  std::map<FX_DWORD, std::string> objects;
  FX_DWORD root = 0;
  FX_DWORD info = 0;
  std::string id_array;  // PDF text of the trailer's "ID", or empty
  int parses = 0;
  std::set<FX_DWORD> deleted;
  // When set, parsing this number first asks the table for the same number (as a stream whose
  // "Length" refers to itself makes a parser do).
  FX_DWORD self_referencing = 0;

  ~FakeSource() override {
    if (m_pIDArray)
      m_pIDArray->Destroy();
  }

  FX_DWORD GetRootObjNum() override { return root; }
  FX_DWORD GetInfoObjNum() override { return info; }
  CPDF_Object* ParseIndirectObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                   CPDF_ParseContext* pContext) override {
    auto it = objects.find(objnum);
    if (it == objects.end() || deleted.count(objnum))
      return nullptr;
    if (objnum == self_referencing && pObjList->GetIndirectObject(objnum))
      return nullptr;  // the table must not hand out an object that is still being parsed
    SyntaxReader reader(it->second, pObjList);
    CPDF_Object* pObj = reader.Read();
    if (pContext && (pContext->m_Flags & PDFPARSE_TYPEONLY)) {
      int type = pObj ? static_cast<int>(pObj->GetType()) : 0;
      if (pObj)
        pObj->Destroy();
      return PDF_TypeAsParseResult(type);
    }
    parses++;
    return pObj;
  }
  FX_DWORD GetLastObjNum() override { return objects.empty() ? 0 : objects.rbegin()->first; }
  CPDF_Array* GetIDArray() override {
    if (id_array.empty())
      return nullptr;
    if (!m_pIDArray) {
      SyntaxReader reader(id_array, nullptr);
      CPDF_Object* pObj = reader.Read();
      m_pIDArray = pObj ? pObj->AsArray() : nullptr;
    }
    return m_pIDArray;
  }
  CPDF_Dictionary* GetEncryptDict() override { return nullptr; }
  FX_DWORD GetPermissions(FX_BOOL) override { return 0xFFFFFFFF; }
  FX_BOOL IsOwner() override { return TRUE; }
  FX_BOOL IsFormStream(FX_DWORD objnum, FX_BOOL& bForm) override {
    bForm = FALSE;
    return objects.count(objnum) ? (objects[objnum].find("/Form") != std::string::npos ? (bForm = TRUE) : TRUE) : TRUE;
  }
  FX_BOOL DeleteIndirectObject(FX_DWORD objnum) override {
    deleted.insert(objnum);
    return TRUE;
  }
  void NoteWarning(FX_DWORD, const CFX_ByteStringView& text) override {
    warnings.push_back(std::string(reinterpret_cast<const char*>(text.raw_str()), text.GetLength()));
    if (warning_limit && warnings.size() > warning_limit)
      throw WarningFlood(warnings.size() - 1, warnings.back());
  }
  std::vector<std::string> warnings;
  // When not 0, the warning after this many stops whatever the document is doing (a walk that has
  // lost its bound warns once per step): the test fails in moments, not when memory runs out.
  size_t warning_limit = 0;
  struct WarningFlood : std::runtime_error {
    WarningFlood(size_t count, const std::string& last)
        : std::runtime_error("more than " + std::to_string(count) + " warnings, the last: " + last) {}
  };

 private:
  CPDF_Array* m_pIDArray = nullptr;
};

}  // namespace objects_test

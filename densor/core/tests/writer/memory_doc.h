// Documents built in memory for the writer's tests, and the environment the writer needs (the
// codec registry behind the module manager, for Flate).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"

namespace writer_test {

class CodecEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_pRegistry = CFX_CodecRegistry::Create();
    CPDF_ModuleManager::Create()->SetCodecRegistry(m_pRegistry);
  }
  void TearDown() override {
    CPDF_ModuleManager::Destroy();
    CFX_CodecRegistry::Destroy(m_pRegistry);
  }

 private:
  CFX_CodecRegistry* m_pRegistry = nullptr;
};

// A document without a parser: a catalog, a page tree and pages whose content draws a filled
// square; Info with a title.
class MemoryDocument : public CPDF_Document {
 public:
  explicit MemoryDocument(int pages = 1) : CPDF_Document(nullptr) {
    m_pRootDict = new CPDF_Dictionary;
    m_pRootDict->SetAtName("Type", "Catalog");
    AddIndirectObject(m_pRootDict);
    CPDF_Dictionary* pPages = new CPDF_Dictionary;
    pPages->SetAtName("Type", "Pages");
    AddIndirectObject(pPages);
    m_pRootDict->SetAtReference("Pages", this, pPages->GetObjNum());
    CPDF_Array* pKids = new CPDF_Array;
    pPages->SetAt("Kids", pKids);
    for (int i = 0; i < pages; ++i) {
      CPDF_Dictionary* pPage = new CPDF_Dictionary;
      pPage->SetAtName("Type", "Page");
      pPage->SetAtReference("Parent", this, pPages->GetObjNum());
      pPage->SetAtRect("MediaBox", CFX_FloatRect(0, 0, 200, 200));
      pPage->SetAtReference("Contents", this, AddStream("0 0 1 rg 50 50 100 100 re f\n", nullptr));
      AddIndirectObject(pPage);
      pKids->AddReference(this, pPage->GetObjNum());
    }
    pPages->SetAtInteger("Count", pages);
    m_pInfoDict = new CPDF_Dictionary;
    m_pInfoDict->SetAtString("Title", "Memory (document)");
    AddIndirectObject(m_pInfoDict);
  }

  // A new stream object; pDict (or a new one) becomes its dictionary. Its number.
  FX_DWORD AddStream(const std::string& data, CPDF_Dictionary* pDict) {
    FX_LPBYTE pData = static_cast<FX_LPBYTE>(FX_Alloc(data.size() + 1));
    memcpy(pData, data.data(), data.size());
    if (!pDict)
      pDict = new CPDF_Dictionary;
    pDict->SetAtInteger("Length", static_cast<int>(data.size()));
    return AddIndirectObject(new CPDF_Stream(pData, static_cast<FX_DWORD>(data.size()), pDict));
  }

  CPDF_Dictionary* Root() { return m_pRootDict; }
};

}  // namespace writer_test

// Transfer functions sampled into byte tables for the render data's cache.
#include "fpdfapi/fpdf_page/cpdf_countedcache.h"
#include "fpdfapi/fpdf_page/cpdf_docrenderdata.h"
#include "fpdfapi/fpdf_page/cpdf_function.h"

// Returns the cached table for pObj with one more use, or builds one. An array of three functions
// fills one 256-byte table per component; a single function fills one table that is copied into
// all three. Each input v / 255 is evaluated, scaled by 255, rounded and clamped to 0..255.
// m_bIdentity stays true only if every output equals its input, as when 128 maps to 0.502 and back
// to 128.
CPDF_TransferFunc* CPDF_DocRenderData::GetTransferFunc(CPDF_Object* pObj) {
  if (!pObj)
    return nullptr;
  CPDF_CountedObject<CPDF_TransferFunc>* pEntry = pdf_cache::EntryAt<CPDF_TransferFunc>(m_TransferFuncMap, pObj);
  if (pEntry && pEntry->m_pObj) {
    pEntry->m_nCount++;
    return pEntry->m_pObj;
  }
  CPDF_Function* pFuncs[3] = {nullptr, nullptr, nullptr};
  FX_BOOL bUniTransfer = TRUE;
  FX_BOOL bOk = TRUE;
  if (CPDF_Array* pArray = pObj->GetDirect() ? pObj->GetDirect()->AsArray() : nullptr) {
    bUniTransfer = FALSE;
    // An array with fewer than three elements yields no table.
    if (pArray->GetCount() < 3)
      return nullptr;
    for (int i = 0; i < 3; i++) {
      // Element i is loaded into pFuncs[2 - i], so the first array element fills the last table.
      pFuncs[2 - i] = CPDF_Function::Load(pArray->GetElementValue(i));
      if (!pFuncs[2 - i])
        bOk = FALSE;
    }
  } else {
    pFuncs[0] = CPDF_Function::Load(pObj);
    bOk = pFuncs[0] != nullptr;
  }
  CPDF_TransferFunc* pTransfer = nullptr;
  bool bNewEntry = !pEntry;
  if (bOk) {
    pTransfer = static_cast<CPDF_TransferFunc*>(FX_Alloc(sizeof(CPDF_TransferFunc)));
    if (bNewEntry)
      pEntry = static_cast<CPDF_CountedObject<CPDF_TransferFunc>*>(FX_Alloc(sizeof(*pEntry)));
    if (!pTransfer || !pEntry || (bNewEntry && !m_TransferFuncMap.SetAt(pObj, pEntry))) {
      FX_Free(pTransfer);
      if (bNewEntry)
        FX_Free(pEntry);
      pTransfer = nullptr;
    }
  }
  if (pTransfer) {
    pTransfer->m_pPDFDoc = m_pPDFDoc;
    pTransfer->m_bIdentity = TRUE;
    pEntry->m_pObj = pTransfer;
    pEntry->m_nCount = 1;
    FX_LPBYTE pSamples = pTransfer->m_Samples;
    FX_FLOAT output[16] = {0};
    for (int v = 0; v < 256; v++) {
      FX_FLOAT input = static_cast<FX_FLOAT>(v) / 255.0f;
      for (int c = 0; c < (bUniTransfer ? 1 : 3); c++) {
        int o = v;
        if (pFuncs[c]->CountOutputs() <= 16) {
          int nResults = 0;
          pFuncs[c]->Call(&input, 1, output, nResults);
          o = FX_Round(output[0] * 255);
          if (o != v)
            pTransfer->m_bIdentity = FALSE;
        } else if (bUniTransfer) {
          o = FX_Round(output[0] * 255);
        }
        FX_BYTE b = static_cast<FX_BYTE>(o < 0 ? 0 : o > 255 ? 255 : o);
        if (bUniTransfer) {
          pSamples[v] = pSamples[256 + v] = pSamples[512 + v] = b;
        } else {
          pSamples[c * 256 + v] = b;
        }
      }
    }
    pEntry->m_nCount++;
  }
  // The functions are needed only for sampling and are deleted on every path.
  for (CPDF_Function* pFunc : pFuncs)
    delete pFunc;
  return pTransfer;
}

// Lowers the use count, stopping at zero; the table itself stays in the map.
void CPDF_DocRenderData::ReleaseTransferFunc(CPDF_Object* pObj) {
  CPDF_CountedObject<CPDF_TransferFunc>* pEntry =
      pObj ? pdf_cache::EntryAt<CPDF_TransferFunc>(m_TransferFuncMap, pObj) : nullptr;
  if (pEntry && pEntry->m_nCount)
    pEntry->m_nCount--;
}

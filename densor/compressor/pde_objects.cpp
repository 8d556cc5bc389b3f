/*
 * Helpers over object numbers: a sorted copy of a number set, deleting an indirect object by
 * number, the number a value stands for, and the sorted list without duplicates of the numbers a
 * document holds. Both sorts use qsort.
 */
#include "pde_objects.h"

#include <stdlib.h>

#include "fpdfapi/parser/cpdf_document.h"

namespace {

// C's qsort: the library exports nothing but its six functions, and std:: algorithms instantiated
// here would be exported with them.
int CompareNumbers(const void* a, const void* b) {
  FX_DWORD x = *static_cast<const FX_DWORD*>(a);
  FX_DWORD y = *static_cast<const FX_DWORD*>(b);
  // Compares rather than subtracts, since the difference of two unsigned numbers would not give
  // the sign.
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

void CPDE_NumberSet::GetSorted(CFX_DWordArray& out) const {
  out.RemoveAll();
  // When the array cannot take the size, it is left empty.
  if (!out.SetSize(Count()))
    return;
  int i = 0;
  for (FX_DWORD objnum : m_Set)
    out[i++] = objnum;
  if (out.GetSize() > 1)
    qsort(out.GetData(), static_cast<size_t>(out.GetSize()), sizeof(FX_DWORD), CompareNumbers);
}

void DeleteObjectByNumber(CPDF_Document* pDoc, CPDF_Object* pObj) {
  if (!pDoc || !pObj)
    return;
  FX_DWORD objnum = pObj->GetObjNum();
  // Direct objects (number 0) and objects already marked deleted are left alone.
  if (objnum == 0 || objnum == PDFOBJ_DELETED_OBJNUM)
    return;
  pDoc->DeleteIndirectObject(objnum);
}

FX_DWORD PDE_ValueObjNum(const CPDF_Object* pValue) {
  if (!pValue)
    return 0;
  if (pValue->IsReference())
    return static_cast<const CPDF_Reference*>(pValue)->GetRefObjNum();
  FX_DWORD objnum = pValue->GetObjNum();
  // The deleted-object marker counts as no number.
  return objnum == PDFOBJ_DELETED_OBJNUM ? 0 : objnum;
}

void PDE_HeldObjNums(CPDF_Document* pDoc, CFX_DWordArray& objnums) {
  objnums.RemoveAll();
  if (!pDoc)
    return;
  if (IPDF_ObjectSource* pSource = pDoc->GetParser()) {
    // Numbers from the parsed file come first, then those in the document's own table; the same
    // number may appear in both.
    for (FX_DWORD objnum = pSource->GetNextObjNum(0); objnum; objnum = pSource->GetNextObjNum(objnum))
      objnums.Add(objnum);
  }
  FX_POSITION pos = pDoc->GetStartPosition();
  while (pos) {
    FX_DWORD objnum;
    CPDF_Object* pObj;
    pDoc->GetNextAssoc(pos, objnum, pObj);
    if (objnum && pObj)
      objnums.Add(objnum);
  }
  if (objnums.GetSize() < 2)
    return;
  FX_DWORD* pData = objnums.GetData();
  qsort(pData, static_cast<size_t>(objnums.GetSize()), sizeof(FX_DWORD), CompareNumbers);
  // Once sorted, duplicates sit together, and each number unlike the last one kept is moved down:
  // 3,3,5,7,7 becomes 3,5,7, with unique 3.
  int unique = 1;
  for (int i = 1; i < objnums.GetSize(); ++i) {
    if (pData[i] != pData[unique - 1])
      pData[unique++] = pData[i];
  }
  objnums.SetSize(unique);
}

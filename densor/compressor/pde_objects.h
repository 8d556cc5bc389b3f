// Small tools that the compression steps share: sets of object numbers and deleting an object.
#pragma once

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_Document;

inline void* PDE_NumKey(FX_DWORD objnum) {
  return reinterpret_cast<void*>(static_cast<FX_UINTPTR>(objnum));
}

// An unordered set of object numbers (0 is never held).
class CPDE_NumberSet {
 public:
  CPDE_NumberSet() : m_Map(64) {}
  FX_NONCOPYABLE(CPDE_NumberSet);

  // True when the number was not held before.
  bool Add(FX_DWORD objnum) {
    if (!objnum || Has(objnum))
      return false;
    return m_Map.SetAt(PDE_NumKey(objnum), PDE_NumKey(objnum)) != FALSE;
  }
  bool Has(FX_DWORD objnum) const {
    void* value = nullptr;
    return objnum && m_Map.Lookup(PDE_NumKey(objnum), value);
  }
  void Remove(FX_DWORD objnum) { m_Map.RemoveKey(PDE_NumKey(objnum)); }
  int Count() const { return m_Map.GetCount(); }
  void RemoveAll() { m_Map.RemoveAll(); }
  // The numbers in increasing order.
  void GetSorted(CFX_DWordArray& out) const;

 private:
  CFX_MapPtrToPtr m_Map;
};

// Deletes an indirect object by number: the document's table marks it deleted (references to it
// resolve to nothing from then on, the writer leaves it out). A direct object is left alone.
void DeleteObjectByNumber(CPDF_Document* pDoc, CPDF_Object* pObj);

// The highest object number of the document: of its source file's cross-reference or of the
// objects made since, whichever is higher.
FX_DWORD PDE_LastObjNum(CPDF_Document* pDoc);

// The number of the object a value stands for: a reference's target number, else the value's own
// (0 for a direct object).
FX_DWORD PDE_ValueObjNum(const CPDF_Object* pValue);

// Small tools that the compression steps share: sets of object numbers and deleting an object.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_Document;

inline void* PDE_NumKey(FX_DWORD objnum) {
  return reinterpret_cast<void*>(static_cast<FX_UINTPTR>(objnum));
}

// The hash of the compressor's standard containers. As one of the library's own types (hidden
// like all of them), it also keeps the containers' code out of the library's exports.
struct CPDE_Hash {
  size_t operator()(FX_DWORD n) const { return n; }
  size_t operator()(const void* p) const { return std::hash<const void*>()(p); }
  size_t operator()(const std::string& s) const { return std::hash<std::string>()(s); }
};

// An unordered set of object numbers (0 is never held). It grows with what it holds, and its
// memory comes from the run time's heap: sets of this kind hold an entry for every object of a
// large document and are built and dropped again in every pass.
class CPDE_NumberSet {
 public:
  CPDE_NumberSet() = default;
  FX_NONCOPYABLE(CPDE_NumberSet);

  // True when the number was not held before.
  bool Add(FX_DWORD objnum) { return objnum && m_Set.insert(objnum).second; }
  bool Has(FX_DWORD objnum) const { return objnum && m_Set.count(objnum); }
  void Remove(FX_DWORD objnum) { m_Set.erase(objnum); }
  int Count() const { return static_cast<int>(m_Set.size()); }
  void RemoveAll() { m_Set.clear(); }
  // The numbers in increasing order.
  void GetSorted(CFX_DWordArray& out) const;

 private:
  std::unordered_set<FX_DWORD, CPDE_Hash> m_Set;
};

// Lets an array that grows with the document grow by half its size at a time: automatic growth
// adds at most 1,024 units, and an array of n units filled one at a time then copies itself n /
// 1,024 times. Call it before adding.
template <class TYPE>
void PDE_GrowByHalf(CFX_ArrayTemplate<TYPE>& array) {
  const int size = array.GetSize();
  if (size >= 1024 && size == array.GetCapacity())
    array.SetSize(size, size / 2);
}

// Whether walking from the value can reach anything: a reference or a container. Walks skip
// numbers, names, strings and nulls, of which an array can hold millions.
inline bool PDE_CanLead(const CPDF_Object* pValue) {
  return pValue && (pValue->IsReference() || pValue->IsArray() || pValue->IsDictionary() || pValue->IsStream());
}

// Deletes an indirect object by number: the document's table marks it deleted (references to it
// resolve to nothing from then on, the writer leaves it out). A direct object is left alone.
void DeleteObjectByNumber(CPDF_Document* pDoc, CPDF_Object* pObj);

// The numbers under which the document holds an object, ascending: those its source file's
// cross-reference places and those loaded or made since. A walk over them costs what the file
// holds, whatever numbers it uses.
void PDE_HeldObjNums(CPDF_Document* pDoc, CFX_DWordArray& objnums);

// The number of the object a value stands for: a reference's target number, else the value's own
// (0 for a direct object).
FX_DWORD PDE_ValueObjNum(const CPDF_Object* pValue);

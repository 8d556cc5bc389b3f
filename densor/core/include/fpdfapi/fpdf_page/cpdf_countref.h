// A counted reference to a shared record: the record's use count follows its fields. Copies
// share the record; GetPrivateCopy gives a record only this reference holds (copy on write), so
// objects made earlier keep the values they were made with.
#pragma once

#include "fxcrt/fx_memory.h"

template <class ObjClass>
class CFX_CountRef {
 public:
  CFX_CountRef() : m_pObject(nullptr) {}
  CFX_CountRef(const CFX_CountRef& ref) : m_pObject(ref.m_pObject) {
    if (m_pObject)
      m_pObject->m_RefCount++;
  }
  ~CFX_CountRef() { SetNull(); }

  CFX_CountRef& operator=(const CFX_CountRef& ref) {
    if (ref.m_pObject)
      ref.m_pObject->m_RefCount++;
    SetNull();
    m_pObject = ref.m_pObject;
    return *this;
  }

  // A new record with default values that only this reference holds; null when out of memory.
  ObjClass* New() {
    SetNull();
    m_pObject = new CountedObj;
    if (m_pObject)
      m_pObject->m_RefCount = 1;
    return m_pObject;
  }
  void SetNull() {
    if (!m_pObject)
      return;
    if (--m_pObject->m_RefCount <= 0)
      delete m_pObject;
    m_pObject = nullptr;
  }

  const ObjClass* GetObject() const { return m_pObject; }
  bool IsNull() const { return !m_pObject; }
  bool NotNull() const { return m_pObject != nullptr; }
  int GetRefCount() const { return m_pObject ? m_pObject->m_RefCount : 0; }
  bool operator==(const CFX_CountRef& ref) const { return m_pObject == ref.m_pObject; }
  bool operator!=(const CFX_CountRef& ref) const { return m_pObject != ref.m_pObject; }

  // The record for changing: a null reference gets a new default record, a shared one is
  // replaced by a copy; null only when out of memory.
  ObjClass* GetPrivateCopy() {
    if (!m_pObject)
      return New();
    if (m_pObject->m_RefCount == 1)
      return m_pObject;
    CountedObj* pOld = m_pObject;
    CountedObj* pCopy = new CountedObj(*pOld);
    if (!pCopy)
      return nullptr;
    pCopy->m_RefCount = 1;
    pOld->m_RefCount--;
    m_pObject = pCopy;
    return m_pObject;
  }

 protected:
  class CountedObj : public ObjClass {
   public:
    CountedObj() = default;
    CountedObj(const CountedObj& src) : ObjClass(src), m_RefCount(0) {}
    int m_RefCount = 0;
  };
  CountedObj* m_pObject;
};

/*
 * Keeps a singly linked registry of run-time class records in registration order. Each
 * AFX_CLASSINIT static appends one record, and name lookups walk the list under the same lock.
 * IsDerivedFrom follows each record's base-class getter rather than the registry links.
 */
#include "classlib/CObject.h"

#include <cstring>
#include <mutex>

namespace {
// Head of the class registry. Records link themselves in during static initialisation; the lock
// covers lookups made while another module's initialisers still run.
CRuntimeClass*& RegistryHead() {
  // Function-local statics are built on first use, so a registration made from any translation
  // unit's static initialiser finds the head and lock already usable.
  static CRuntimeClass* head = nullptr;
  return head;
}
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  CRuntimeClass** link = &RegistryHead();
  while (*link != nullptr) {
    // A record already in the list is ignored, so registering it twice can neither duplicate it
    // nor create a cycle.
    if (*link == pNewClass) return;
    link = &(*link)->m_pNextClass;
  }
  // The next link is cleared before the record is appended, which keeps the new tail properly
  // terminated.
  pNewClass->m_pNextClass = nullptr;
  *link = pNewClass;
}

CObject* CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* c = this; c != nullptr;
       c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr) {
    if (c == pBaseClass) return true;
  }
  return false;
}

CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(RegistryLock());
  for (CRuntimeClass* c = RegistryHead(); c != nullptr; c = c->m_pNextClass) {
    // Names are compared exactly and case-sensitively. When two records share a name, the one
    // registered first is returned.
    if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
  }
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* lpszClassName) {
  CRuntimeClass* c = FromName(lpszClassName);
  return c ? c->CreateObject() : nullptr;
}

CObject::~CObject() = default;

CRuntimeClass* CObject::GetThisClass() {
  // CObject's record has neither a creator nor a base getter, so it cannot be created by name and
  // ends every base-class walk.
  static CRuntimeClass rc = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr, nullptr};
  return &rc;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

bool CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

static const AFX_CLASSINIT _afx_init_CObject(CObject::GetThisClass());

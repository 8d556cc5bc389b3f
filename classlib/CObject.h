// Run-time class records: every class library object can name its class, test whether it derives
// from another, and classes declared "dynamic-creatable" can be created from their record or name
// (the document template creates documents, frames and views this way).
#pragma once
#include "classlib/ClasslibDefs.h"

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();       // null for classes that are not dynamic-creatable
  CRuntimeClass* (*m_pfnGetBaseClass)();  // null for CObject
  CRuntimeClass* m_pNextClass;           // registry of every class, in registration order

  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

  // The registered class of that name, or null.
  static CRuntimeClass* FromName(const char* lpszClassName);
  static CObject* CreateObject(const char* lpszClassName);
};

// Adds a record to the class registry; one static instance per implemented class.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

class CObject {
 public:
  virtual ~CObject();
  virtual CRuntimeClass* GetRuntimeClass() const;
  static CRuntimeClass* GetThisClass();
  bool IsKindOf(const CRuntimeClass* pClass) const;

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static CRuntimeClass* GetThisClass(); \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, pfnNew)                                 \
  CRuntimeClass* class_name::GetThisClass() {                                                       \
    static CRuntimeClass rc = {#class_name, static_cast<int>(sizeof(class_name)), pfnNew,           \
                               &base_class_name::GetThisClass, nullptr};                            \
    return &rc;                                                                                     \
  }                                                                                                 \
  CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }         \
  static const AFX_CLASSINIT _afx_init_##class_name(class_name::GetThisClass());

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)               \
  CObject* class_name::CreateObject() { return new class_name; }      \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, &class_name::CreateObject)

// The object as a pointer to that class when its run-time class derives from it, else null.
#define DYNAMIC_DOWNCAST(class_name, object) \
  (AfxIsKindOf_(object, RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : nullptr)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

template <typename T>
inline bool AfxIsKindOf_(T* object, const CRuntimeClass* pClass) {
  return object != nullptr && object->IsKindOf(pClass);
}

/*
 * Keeps a document's objects by object number in a hash map from number to object. It owns and
 * destroys each object it holds. A lookup that misses goes to an optional object source that
 * parses the object; a second map of numbers under parse stops re-entrant parses of the same
 * number and caps how deeply parses nest. New numbers are handed out above the highest number seen
 * here or in the source. Importing clones an object of another table under a fresh number, then
 * walks the copy and clones each referenced object once, using an old-to-new number map shared
 * across the walk.
 */
#include "fpdfapi/parser/cpdf_indirect_objects.h"

namespace {

// Nested on-demand parses (an object whose parse needs another object) and the rewriting of an
// import follow chains of objects; both stop at this depth.
constexpr int kMaxNesting = 256;

// Object numbers are stored directly as pointer-sized keys (and, in m_Parsing and the import maps,
// as values too), so number 7 becomes the pointer value 7; GetNextAssoc and RewriteReferences cast
// back the same way.
inline void* NumKey(FX_DWORD objnum) {
  return reinterpret_cast<void*>(static_cast<FX_UINTPTR>(objnum));
}

}  // namespace

IPDF_ObjectSource::~IPDF_ObjectSource() = default;

CPDF_IndirectObjectTable::CPDF_IndirectObjectTable(IPDF_ObjectSource* pSource)
    : m_IndirectObjs(10), m_pSource(pSource), m_LastObjNum(0) {
  // The bucket count is set before anything is inserted; m_LastObjNum starts at the source's last
  // cross-reference number, so numbers from NewObjNum begin above the file's own.
  m_IndirectObjs.InitHashTable(1013);
  if (pSource)
    m_LastObjNum = pSource->GetLastObjNum();
}

CPDF_IndirectObjectTable::~CPDF_IndirectObjectTable() {
  // Deleted-marked objects are still in the map, so they are destroyed here like every other
  // non-null value.
  FX_POSITION pos = m_IndirectObjs.GetStartPosition();
  while (pos) {
    void* key = nullptr;
    void* value = nullptr;
    m_IndirectObjs.GetNextAssoc(pos, key, value);
    if (value)
      static_cast<CPDF_Object*>(value)->Destroy();
  }
}

void CPDF_IndirectObjectTable::GetNextAssoc(FX_POSITION& pos, FX_DWORD& objnum, CPDF_Object*& pObj) const {
  void* key = nullptr;
  void* value = nullptr;
  m_IndirectObjs.GetNextAssoc(pos, key, value);
  // Unpacks the pointer-sized key back into an object number; pos advances as the map's own
  // iteration does.
  objnum = static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(key));
  pObj = static_cast<CPDF_Object*>(value);
}

CPDF_Object* CPDF_IndirectObjectTable::GetIndirectObject(FX_DWORD objnum, CPDF_ParseContext* pContext) {
  if (objnum == 0)
    return nullptr;
  void* value = nullptr;
  if (m_IndirectObjs.Lookup(NumKey(objnum), value)) {
    CPDF_Object* pObj = static_cast<CPDF_Object*>(value);
    // A hit is final: a number marked deleted by DeleteIndirectObject answers null and is never
    // parsed again from the source.
    return (pObj && pObj->GetObjNum() != PDFOBJ_DELETED_OBJNUM) ? pObj : nullptr;
  }
  if (!m_pSource)
    return nullptr;
  // An object whose parse asks for the object itself (a stream "Length" pointing at its own
  // stream, say) gets nothing instead of recursing forever.
  if (m_Parsing.Lookup(NumKey(objnum), value) || m_Parsing.GetCount() >= kMaxNesting)
    return nullptr;
  // The mark goes in before the source is called and comes out right after, whatever the result,
  // so only a nested lookup of this same number sees it.
  if (!m_Parsing.SetAt(NumKey(objnum), NumKey(objnum)))
    return nullptr;
  CPDF_Object* pObj = m_pSource->ParseIndirectObject(this, objnum, pContext);
  m_Parsing.RemoveKey(NumKey(objnum));
  if (!pObj)
    return nullptr;
  // The result takes the requested number and starts unmodified, whatever number the source left
  // on it.
  pObj->m_bModified = 0;
  pObj->m_ObjNum = objnum;
  if (m_LastObjNum < objnum)
    m_LastObjNum = objnum;
  // A nested parse may already have stored another object under this number; that one is destroyed
  // so that the table holds one object per number.
  if (m_IndirectObjs.Lookup(NumKey(objnum), value) && value && value != pObj)
    static_cast<CPDF_Object*>(value)->Destroy();
  if (!m_IndirectObjs.SetAt(NumKey(objnum), pObj)) {
    // Nothing else owns the parsed object, so a failed insert destroys it.
    pObj->Destroy();
    return nullptr;
  }
  return pObj;
}

// Never asks the source; *ppObj is written only on a hit, and it may then be null or a
// deleted-marked object.
bool CPDF_IndirectObjectTable::Holds(FX_DWORD objnum, CPDF_Object** ppObj) const {
  void* value = nullptr;
  if (!m_IndirectObjs.Lookup(NumKey(objnum), value))
    return false;
  *ppObj = static_cast<CPDF_Object*>(value);
  return true;
}

int CPDF_IndirectObjectTable::GetIndirectType(FX_DWORD objnum) {
  void* value = nullptr;
  if (m_IndirectObjs.Lookup(NumKey(objnum), value))
    return value ? static_cast<int>(static_cast<CPDF_Object*>(value)->GetType()) : 0;
  if (!m_pSource || objnum == 0)
    return 0;
  if (m_Parsing.Lookup(NumKey(objnum), value))
    return 0;
  CPDF_ParseContext context;
  context.m_Flags = PDFPARSE_TYPEONLY;
  // Type-only probe: PDF_ParseResultType turns the source's PDFPARSE_TYPEONLY result into a type,
  // and nothing is stored; a number under parse answers 0.
  return PDF_ParseResultType(m_pSource->ParseIndirectObject(this, objnum, &context));
}

FX_DWORD CPDF_IndirectObjectTable::NewObjNum(CPDF_Object* pObj) {
  // Above what the source holds or refers to as well: a number found only by scanning the file,
  // or named by an object read so far, is not free.
  if (m_pSource && m_pSource->GetHighestObjNum() > m_LastObjNum)
    m_LastObjNum = m_pSource->GetHighestObjNum();
  FX_DWORD objnum = m_LastObjNum + 1;
  // Wrapping past the largest number to 0, or landing on the deleted marker, fails with 0, which
  // callers read as no number.
  if (objnum == 0 || objnum == PDFOBJ_DELETED_OBJNUM)
    return 0;
  if (!m_IndirectObjs.SetAt(NumKey(objnum), pObj))
    return 0;
  // m_LastObjNum advances only after the map accepted the object, so a failed insert leaves the
  // number to be tried again.
  m_LastObjNum = objnum;
  pObj->m_ObjNum = objnum;
  pObj->m_bModified = 0;
  return objnum;
}

FX_DWORD CPDF_IndirectObjectTable::AddIndirectObject(CPDF_Object* pObj) {
  if (!pObj)
    return 0;
  // An object that already carries a number keeps it and is not inserted again.
  if (pObj->m_ObjNum)
    return pObj->m_ObjNum;
  return NewObjNum(pObj);
}

bool CPDF_IndirectObjectTable::InsertIndirectObject(FX_DWORD objnum, CPDF_Object* pObj) {
  if (objnum == 0 || !pObj || objnum == PDFOBJ_DELETED_OBJNUM)
    return false;
  void* value = nullptr;
  if (m_IndirectObjs.Lookup(NumKey(objnum), value) && value) {
    // Inserting the object already held is a no-op; a different object under the number is
    // destroyed before it is replaced.
    if (value == pObj)
      return true;
    static_cast<CPDF_Object*>(value)->Destroy();
  }
  if (!m_IndirectObjs.SetAt(NumKey(objnum), pObj)) {
    m_IndirectObjs.RemoveKey(NumKey(objnum));
    return false;
  }
  pObj->m_ObjNum = objnum;
  pObj->m_bModified = 0;
  // Raising m_LastObjNum keeps NewObjNum from handing this number out again.
  if (m_LastObjNum < objnum)
    m_LastObjNum = objnum;
  return true;
}

void CPDF_IndirectObjectTable::ReleaseIndirectObject(FX_DWORD objnum) {
  void* value = nullptr;
  if (!m_IndirectObjs.Lookup(NumKey(objnum), value))
    return;
  CPDF_Object* pObj = static_cast<CPDF_Object*>(value);
  // A deleted-marked object stays in the map (the destructor frees it), so GetIndirectObject keeps
  // answering null instead of reparsing it.
  if (pObj && pObj->GetObjNum() == PDFOBJ_DELETED_OBJNUM)
    return;
  if (pObj)
    pObj->Destroy();
  m_IndirectObjs.RemoveKey(NumKey(objnum));
}

FX_BOOL CPDF_IndirectObjectTable::DeleteIndirectObject(FX_DWORD objnum) {
  void* value = nullptr;
  if (objnum && m_IndirectObjs.Lookup(NumKey(objnum), value) && value)
    static_cast<CPDF_Object*>(value)->m_ObjNum = PDFOBJ_DELETED_OBJNUM;
  if (!m_pSource)
    return FALSE;
  return m_pSource->DeleteIndirectObject(objnum);
}

CPDF_Object* CPDF_IndirectObjectTable::ImportIndirectObject(CPDF_Object* pObj, CFX_MapPtrToPtr* pObjNumMap) {
  if (!pObj || !pObjNumMap)
    return nullptr;
  return ImportObject(pObj, pObjNumMap, 0);
}

// Copies an object of another document under a new number of this table and rewrites the
// references inside the copy.
CPDF_Object* CPDF_IndirectObjectTable::ImportObject(CPDF_Object* pObj, CFX_MapPtrToPtr* pObjNumMap, int depth) {
  // For a reference, the target in the other document is copied, and the old number is taken from
  // the reference itself.
  CPDF_Object* pSource = pObj->IsReference() ? pObj->GetDirect() : pObj;
  if (!pSource)
    return nullptr;
  CFX_MapPtrToPtr visited;
  CPDF_Object* pCopy = CPDF_Object::CloneInternal(pSource, false, &visited);
  if (!pCopy)
    return nullptr;
  FX_DWORD newnum = NewObjNum(pCopy);
  if (!newnum) {
    pCopy->Destroy();
    return nullptr;
  }
  FX_DWORD oldnum = pObj->IsReference() ? static_cast<CPDF_Reference*>(pObj)->GetRefObjNum() : pSource->GetObjNum();
  if (oldnum)
    pObjNumMap->SetAt(NumKey(oldnum), NumKey(newnum));
  pSource->m_bModified = 0;
  RewriteReferences(pCopy, pObjNumMap, depth);
  return pCopy;
}

// Depth grows with each container and each followed reference; beyond kMaxNesting, a reference not
// yet mapped is pointed at number 0.
void CPDF_IndirectObjectTable::RewriteReferences(CPDF_Object* pObj, CFX_MapPtrToPtr* pObjNumMap, int depth) {
  if (!pObj)
    return;
  switch (pObj->GetType()) {
    case PDFOBJ_ARRAY: {
      CPDF_Array* pArray = static_cast<CPDF_Array*>(pObj);
      for (int i = 0; i < pArray->GetCount(); ++i)
        RewriteReferences(pArray->GetElement(i), pObjNumMap, depth + 1);
      break;
    }
    case PDFOBJ_DICTIONARY: {
      CPDF_Dictionary* pDict = static_cast<CPDF_Dictionary*>(pObj);
      FX_POSITION pos = pDict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        RewriteReferences(pDict->GetNextElement(pos, key), pObjNumMap, depth + 1);
      }
      break;
    }
    case PDFOBJ_STREAM:
      RewriteReferences(static_cast<CPDF_Stream*>(pObj)->GetDict(), pObjNumMap, depth + 1);
      break;
    case PDFOBJ_REFERENCE: {
      CPDF_Reference* pRef = static_cast<CPDF_Reference*>(pObj);
      if (pRef->GetObjList() == this)
        break;  // already rewritten (or built here)
      void* mapped = nullptr;
      // pObjNumMap is shared across the whole import, so an object referenced from several places
      // is copied only once.
      if (pObjNumMap->Lookup(NumKey(pRef->GetRefObjNum()), mapped)) {
        pRef->SetRef(this, static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(mapped)));
        break;
      }
      CPDF_Object* pTarget = depth < kMaxNesting ? pRef->GetDirect() : nullptr;
      if (!pTarget) {
        // A target that the other document cannot give: point at nothing here.
        pRef->SetRef(this, 0);
        break;
      }
      FX_DWORD oldnum = pRef->GetRefObjNum();
      CFX_MapPtrToPtr visited;
      CPDF_Object* pCopy = CPDF_Object::CloneInternal(pTarget, false, &visited);
      FX_DWORD newnum = pCopy ? NewObjNum(pCopy) : 0;
      if (!newnum) {
        if (pCopy)
          pCopy->Destroy();
        pRef->SetRef(this, 0);
        break;
      }
      // Mapped before the recursive walk, so a cycle leading back to this target stops at newnum.
      pObjNumMap->SetAt(NumKey(oldnum), NumKey(newnum));
      pTarget->m_bModified = 0;
      pRef->SetRef(this, newnum);
      RewriteReferences(pCopy, pObjNumMap, depth + 1);
      break;
    }
    default:
      break;
  }
}

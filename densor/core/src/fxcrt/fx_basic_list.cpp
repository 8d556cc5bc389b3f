// CFX_PtrList and CFX_AttachedDataList.
#include "fxcrt/fx_basic.h"

// ---------------------------------------------------------------------------------------------
// CFX_PtrList

CFX_PtrList::CFX_PtrList(int nBlockSize, IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator),
      m_pNodeHead(nullptr),
      m_pNodeTail(nullptr),
      m_nCount(0),
      m_nBlockSize(nBlockSize > 0 ? nBlockSize : 1) {}

// RemoveAll releases every node block, but the list never frees the data pointers themselves.
CFX_PtrList::~CFX_PtrList() { RemoveAll(); }

CFX_PtrList::CNode* CFX_PtrList::NewNode(CNode* pPrev, CNode* pNext) {
  // Nodes come from the m_Nodes pool, which is created with m_nBlockSize nodes per block. A failed
  // take leaves the count unchanged, and the callers then return null.
  CNode* node = m_Nodes.Take(m_nBlockSize, m_pAllocator);
  if (!node) return nullptr;
  node->pPrev = pPrev;
  node->pNext = pNext;
  node->data = nullptr;
  m_nCount++;
  return node;
}

// Only returns the node to the pool, so the caller must already have unlinked it.
void CFX_PtrList::FreeNode(CNode* pNode) {
  m_Nodes.Give(pNode);
  m_nCount--;
}

void* CFX_PtrList::GetNext(FX_POSITION& rPosition) const {
  // Returns the current node's data and moves the position on, which becomes null past the tail
  // and ends iteration. A null position returns null and stays unchanged, which callers cannot
  // tell apart from stored null data.
  CNode* node = static_cast<CNode*>(rPosition);
  if (!node) return nullptr;
  rPosition = node->pNext;
  return node->data;
}

void* CFX_PtrList::GetPrev(FX_POSITION& rPosition) const {
  CNode* node = static_cast<CNode*>(rPosition);
  if (!node) return nullptr;
  rPosition = node->pPrev;
  return node->data;
}

FX_POSITION CFX_PtrList::AddHead(void* data) {
  CNode* node = NewNode(nullptr, m_pNodeHead);
  if (!node) return nullptr;
  node->data = data;
  // On an empty list the new node is also the tail.
  if (m_pNodeHead)
    m_pNodeHead->pPrev = node;
  else
    m_pNodeTail = node;
  m_pNodeHead = node;
  return node;
}

FX_POSITION CFX_PtrList::AddTail(void* data) {
  CNode* node = NewNode(m_pNodeTail, nullptr);
  if (!node) return nullptr;
  node->data = data;
  if (m_pNodeTail)
    m_pNodeTail->pNext = node;
  else
    m_pNodeHead = node;
  m_pNodeTail = node;
  return node;
}

FX_POSITION CFX_PtrList::InsertAfter(FX_POSITION position, void* data) {
  // A null position appends at the tail instead.
  if (!position) return AddTail(data);
  CNode* old = static_cast<CNode*>(position);
  CNode* node = NewNode(old, old->pNext);
  if (!node) return nullptr;
  node->data = data;
  // Inserting after the tail makes the new node the tail.
  if (old->pNext)
    old->pNext->pPrev = node;
  else
    m_pNodeTail = node;
  old->pNext = node;
  return node;
}

void CFX_PtrList::RemoveAt(FX_POSITION position) {
  CNode* node = static_cast<CNode*>(position);
  if (!node) return;
  // Each neighbour is relinked, and a missing neighbour means the node was the head or the tail,
  // so that end pointer moves instead.
  if (node->pPrev)
    node->pPrev->pNext = node->pNext;
  else
    m_pNodeHead = node->pNext;
  if (node->pNext)
    node->pNext->pPrev = node->pPrev;
  else
    m_pNodeTail = node->pPrev;
  FreeNode(node);
}

void CFX_PtrList::RemoveAll() {
  // The whole pool is released at once rather than node by node, so the links never need to be
  // walked.
  m_nCount = 0;
  m_pNodeHead = m_pNodeTail = nullptr;
  m_Nodes.FreeAll(m_pAllocator);
}

// ---------------------------------------------------------------------------------------------
// CFX_AttachedDataList

// Out of line: the vtable is emitted here.
CFX_DestructObject::~CFX_DestructObject() {}

void CFX_AttachedDataList::FreeData(Record* pRecord) {
  // Records with no data are skipped. Self-destructing data is deleted through
  // CFX_DestructObject's virtual destructor, other data goes to the callback if there is one, and
  // otherwise it is left alone. The pointer is then cleared, so a second call does nothing.
  if (!pRecord->m_pData) return;
  if (pRecord->m_bSelfDestruct)
    delete static_cast<CFX_DestructObject*>(pRecord->m_pData);
  else if (pRecord->m_pCallback)
    pRecord->m_pCallback(pRecord->m_pData);
  pRecord->m_pData = nullptr;
}

void* CFX_AttachedDataList::GetPrivateData(void* key) const {
  // Linear search in insertion order that returns the first record with a matching key.
  for (int i = 0; i < m_DataList.GetSize(); i++) {
    Record* r = reinterpret_cast<Record*>(m_DataList.GetDataPtr(i));
    if (r->m_pKey == key) return r->m_pData;
  }
  return nullptr;
}

FX_BOOL CFX_AttachedDataList::Store(void* key, void* data, PD_CALLBACK_FREEDATA callback,
                                    FX_BOOL bSelfDestruct) {
  Record* r = nullptr;
  for (int i = 0; i < m_DataList.GetSize() && !r; i++) {
    Record* candidate = reinterpret_cast<Record*>(m_DataList.GetDataPtr(i));
    if (candidate->m_pKey == key) r = candidate;
  }
  // An existing key has its old data released before it takes the new data; otherwise a new record
  // is appended at the end.
  if (r) {
    FreeData(r);
  } else {
    r = reinterpret_cast<Record*>(m_DataList.InsertSpaceAt(m_DataList.GetSize(), 1));
    // If the append fails, the list is left unchanged and FALSE is reported.
    if (!r) return FALSE;
  }
  r->m_pKey = key;
  r->m_pData = data;
  r->m_pCallback = callback;
  r->m_bSelfDestruct = bSelfDestruct;
  return TRUE;
}

FX_BOOL CFX_AttachedDataList::SetPrivateData(void* key, void* data,
                                             PD_CALLBACK_FREEDATA callback) {
  return Store(key, data, callback, FALSE);
}

FX_BOOL CFX_AttachedDataList::SetPrivateObj(void* key, CFX_DestructObject* obj) {
  return Store(key, obj, nullptr, TRUE);
}

FX_BOOL CFX_AttachedDataList::RemovePrivateData(void* key) {
  for (int i = 0; i < m_DataList.GetSize(); i++) {
    Record* r = reinterpret_cast<Record*>(m_DataList.GetDataPtr(i));
    if (r->m_pKey == key) {
      // The data is released before the record is removed, so no record leaves the list with its
      // data still held.
      FreeData(r);
      m_DataList.RemoveAt(i, 1);
      return TRUE;
    }
  }
  return FALSE;
}

void CFX_AttachedDataList::ClearAll() {
  // Every record's data is released first, and then all the records are dropped together.
  for (int i = 0; i < m_DataList.GetSize(); i++)
    FreeData(reinterpret_cast<Record*>(m_DataList.GetDataPtr(i)));
  m_DataList.RemoveAll();
}

/*
 * Implements the list with heap nodes linked both ways, and every insert and removal keeps
 * m_pHead, m_pTail and m_nCount in step. A POSITION is the node pointer itself. It stays valid
 * until its own node is removed, and removing other nodes does not affect it.
 */
#include "classlib/CPtrList.h"

CPtrList::~CPtrList() { RemoveAll(); }

// The head, tail and RemoveHead/RemoveTail accessors need a non-empty list.
void*& CPtrList::GetHead() { return m_pHead->data; }
void*& CPtrList::GetTail() { return m_pTail->data; }

void* CPtrList::RemoveHead() {
  void* p = m_pHead->data;
  RemoveAt(m_pHead);
  return p;
}

void* CPtrList::RemoveTail() {
  void* p = m_pTail->data;
  RemoveAt(m_pTail);
  return p;
}

POSITION CPtrList::AddHead(void* p) {
  Node* n = new Node;
  n->data = p;
  n->pPrev = nullptr;
  n->pNext = m_pHead;
  // On the first insert the new node is also the tail; InsertAfter mirrors this for the head.
  if (m_pHead) m_pHead->pPrev = n; else m_pTail = n;
  m_pHead = n;
  ++m_nCount;
  return n;
}

POSITION CPtrList::AddTail(void* p) {
  Node* n = new Node;
  n->data = p;
  n->pNext = nullptr;
  n->pPrev = m_pTail;
  if (m_pTail) m_pTail->pNext = n; else m_pHead = n;
  m_pTail = n;
  ++m_nCount;
  return n;
}

// Frees only the nodes, never the data they point to.
void CPtrList::RemoveAll() {
  Node* n = m_pHead;
  while (n) {
    Node* next = n->pNext;
    delete n;
    n = next;
  }
  m_pHead = m_pTail = nullptr;
  m_nCount = 0;
}

POSITION CPtrList::GetHeadPosition() const { return m_pHead; }
POSITION CPtrList::GetTailPosition() const { return m_pTail; }

void*& CPtrList::GetNext(POSITION& pos) const {
  Node* n = N(pos);
  pos = n->pNext;
  return n->data;
}

void*& CPtrList::GetPrev(POSITION& pos) const {
  Node* n = N(pos);
  pos = n->pPrev;
  return n->data;
}

void*& CPtrList::GetAt(POSITION pos) const { return N(pos)->data; }
void CPtrList::SetAt(POSITION pos, void* p) { N(pos)->data = p; }

// Unlinks the node, moving the head or tail when it sat at an end; pos is invalid afterwards.
void CPtrList::RemoveAt(POSITION pos) {
  Node* n = N(pos);
  if (n->pPrev) n->pPrev->pNext = n->pNext; else m_pHead = n->pNext;
  if (n->pNext) n->pNext->pPrev = n->pPrev; else m_pTail = n->pPrev;
  delete n;
  --m_nCount;
}

POSITION CPtrList::InsertBefore(POSITION pos, void* p) {
  // A null position inserts at the head here, and at the tail in InsertAfter.
  if (pos == nullptr) return AddHead(p);
  Node* at = N(pos);
  Node* n = new Node;
  n->data = p;
  n->pNext = at;
  n->pPrev = at->pPrev;
  if (at->pPrev) at->pPrev->pNext = n; else m_pHead = n;
  at->pPrev = n;
  ++m_nCount;
  return n;
}

POSITION CPtrList::InsertAfter(POSITION pos, void* p) {
  if (pos == nullptr) return AddTail(p);
  Node* at = N(pos);
  Node* n = new Node;
  n->data = p;
  n->pPrev = at;
  n->pNext = at->pNext;
  if (at->pNext) at->pNext->pPrev = n; else m_pTail = n;
  at->pNext = n;
  ++m_nCount;
  return n;
}

POSITION CPtrList::Find(void* p, POSITION startAfter) const {
  // The search starts at the node after startAfter, so passing the last hit back in finds the next
  // match.
  Node* n = startAfter ? N(startAfter)->pNext : m_pHead;
  for (; n; n = n->pNext) {
    if (n->data == p) return n;
  }
  return nullptr;
}

POSITION CPtrList::FindIndex(int nIndex) const {
  // An index outside 0..count-1 gives null; otherwise the loop walks nIndex steps from the head,
  // so index 2 is the third node.
  if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
  Node* n = m_pHead;
  while (nIndex-- > 0) n = n->pNext;
  return n;
}

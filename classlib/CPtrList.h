// Doubly linked list of pointers walked with POSITION values, the way the document template,
// document manager and document keep their documents, templates and views.
#pragma once
#include "classlib/ClasslibDefs.h"

class CPtrList {
 public:
  CPtrList() = default;
  ~CPtrList();

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  void*& GetHead();
  void*& GetTail();
  void* RemoveHead();
  void* RemoveTail();
  POSITION AddHead(void* p);
  POSITION AddTail(void* p);
  void RemoveAll();

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // The element at pos; pos moves to the next (previous) element, null after the last (first).
  void*& GetNext(POSITION& pos) const;
  void*& GetPrev(POSITION& pos) const;
  void*& GetAt(POSITION pos) const;
  void SetAt(POSITION pos, void* p);
  void RemoveAt(POSITION pos);
  POSITION InsertBefore(POSITION pos, void* p);
  POSITION InsertAfter(POSITION pos, void* p);
  // First position holding p, searching after startAfter (from the head when null); null if none.
  POSITION Find(void* p, POSITION startAfter = nullptr) const;
  POSITION FindIndex(int nIndex) const;

 private:
  struct Node : __POSITION {
    Node* pNext;
    Node* pPrev;
    void* data;
  };
  static Node* N(POSITION pos) { return static_cast<Node*>(pos); }

  Node* m_pHead = nullptr;
  Node* m_pTail = nullptr;
  int m_nCount = 0;

  CPtrList(const CPtrList&) = delete;
  CPtrList& operator=(const CPtrList&) = delete;
};

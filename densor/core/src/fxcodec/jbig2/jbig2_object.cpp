/*
 * Grows the pointer list by eight slots whenever it is full; items are stored as given and never
 * freed by the list.
 */
#include "fxcodec/jbig2/jbig2_object.h"

CFX_Jbig2PtrList::CFX_Jbig2PtrList(CFX_Jbig2Allocator* allocator, uint32_t capacity)
    : CFX_Jbig2Object(allocator), m_nCapacity(0), m_ppItems(nullptr), m_nCount(0) {
  if (capacity) {
    m_ppItems = Jbig2AllocArray<void*>(allocator, capacity);
    if (m_ppItems) m_nCapacity = capacity;
  }
}

CFX_Jbig2PtrList::~CFX_Jbig2PtrList() { m_pAllocator->Free(m_ppItems); }

bool CFX_Jbig2PtrList::Add(void* item) {
  if (m_nCount == m_nCapacity) {
    // Keeps the byte count in 32 bits: with 8-byte pointers the largest request, 0x0FFFFFF8 * 8,
    // still fits.
    if (m_nCapacity > 0x0FFFFFF0) return false;
    uint32_t capacity = m_nCapacity + 8;
    void** items = static_cast<void**>(
        m_pAllocator->Realloc(m_ppItems, capacity * (uint32_t)sizeof(void*)));
    if (!items) return false;
    m_ppItems = items;
    m_nCapacity = capacity;
  }
  m_ppItems[m_nCount++] = item;
  return true;
}

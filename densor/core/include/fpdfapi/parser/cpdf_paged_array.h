// An array by object number whose memory follows the numbers in use, not the highest one: the
// entries live in pages of kPageSize, a page made on the first non-zero entry written to it. A
// file of a few hundred bytes may name object 16,000,000; its cross-reference then costs a few
// pages and a table of page pointers, not an entry for every number below.
#pragma once

#include <cstring>

#include "fxcrt/fx_basic.h"

template <typename T>
class CPDF_PagedArray {
 public:
  static constexpr int kPageBits = 10;
  static constexpr int kPageSize = 1 << kPageBits;

  // An entry that reads as its value and is written by assignment.
  class Slot {
   public:
    Slot(CPDF_PagedArray* pArray, int index) : m_pArray(pArray), m_Index(index) {}
    operator T() const { return m_pArray->Get(m_Index); }
    Slot& operator=(T value) {
      m_pArray->Set(m_Index, value);
      return *this;
    }
    Slot& operator=(const Slot& other) { return *this = static_cast<T>(other); }

   private:
    CPDF_PagedArray* m_pArray;
    int m_Index;
  };

  CPDF_PagedArray() = default;
  ~CPDF_PagedArray() { RemoveAll(); }
  CPDF_PagedArray(const CPDF_PagedArray&) = delete;
  CPDF_PagedArray& operator=(const CPDF_PagedArray&) = delete;

  int GetSize() const { return m_Size; }
  // Entries past the old size read as 0; pages past the new size go.
  bool SetSize(int size, int /*growBy*/ = 0) {
    if (size < 0)
      return false;
    const int pages = static_cast<int>((static_cast<FX_INT64>(size) + kPageSize - 1) >> kPageBits);
    for (int i = pages; i < m_Pages.GetSize(); ++i)
      FX_Free(m_Pages[i]);
    if (size < m_Size && pages > 0 && (size & (kPageSize - 1)) && m_Pages[pages - 1]) {
      // The last page kept is cleared past the new end, so that growing again reads zeros.
      const int from = size & (kPageSize - 1);
      std::memset(m_Pages[pages - 1] + from, 0, sizeof(T) * (kPageSize - from));
    }
    const int old = m_Pages.GetSize();
    if (!m_Pages.SetSize(pages, FX_MAX(64, pages / 2)))
      return false;
    for (int i = old; i < pages; ++i)
      m_Pages[i] = nullptr;
    m_Size = size;
    return true;
  }
  void RemoveAll() {
    for (int i = 0; i < m_Pages.GetSize(); ++i)
      FX_Free(m_Pages[i]);
    m_Pages.RemoveAll();
    m_Size = 0;
  }
  T operator[](int index) const { return Get(index); }
  Slot operator[](int index) { return Slot(this, index); }
  T Get(int index) const {
    const T* pPage = m_Pages[index >> kPageBits];
    return pPage ? pPage[index & (kPageSize - 1)] : T();
  }
  // False when a page cannot be had.
  bool Set(int index, T value) {
    T*& pPage = m_Pages[index >> kPageBits];
    if (!pPage) {
      if (value == T())
        return true;
      pPage = FX_AllocN<T>(kPageSize);
      if (!pPage)
        return false;
      std::memset(pPage, 0, sizeof(T) * kPageSize);
    }
    pPage[index & (kPageSize - 1)] = value;
    return true;
  }
  // The first index from index on whose page exists (every entry before it reads as 0), or the
  // size.
  int SkipEmptyPages(int index) const {
    while (index < m_Size && !m_Pages[index >> kPageBits])
      index = ((index >> kPageBits) + 1) << kPageBits;
    return index < m_Size ? index : m_Size;
  }

 private:
  CFX_ArrayTemplate<T*> m_Pages;
  int m_Size = 0;
};

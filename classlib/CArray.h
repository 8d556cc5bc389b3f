// Growable arrays: CArray<TYPE, ARG_TYPE> and its pointer and string forms. Indexes are int and
// must lie in 0 .. GetSize() - 1.
#pragma once
#include "classlib/CString.h"

#include <vector>

// A thin wrapper over std::vector that offers the int-indexed array interface. Element access does
// no bounds checking, so an out-of-range index is undefined behaviour. Growth goes through
// SetSize, which value-initialises new elements. The pointer, string and integer arrays are plain
// derived classes with no members of their own.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;
  virtual ~CArray() = default;

  int GetSize() const { return static_cast<int>(m_data.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return m_data.empty(); }
  int GetUpperBound() const { return GetSize() - 1; }
  // A negative size is clamped to zero. Growing appends value-initialised elements, so pointers
  // start null and numbers start at 0.
  void SetSize(int nNewSize) { m_data.resize(static_cast<size_t>(nNewSize < 0 ? 0 : nNewSize)); }
  void RemoveAll() { m_data.clear(); }

  const TYPE& GetAt(int i) const { return m_data[static_cast<size_t>(i)]; }
  TYPE& GetAt(int i) { return m_data[static_cast<size_t>(i)]; }
  void SetAt(int i, ARG_TYPE v) { m_data[static_cast<size_t>(i)] = v; }
  TYPE& ElementAt(int i) { return m_data[static_cast<size_t>(i)]; }
  const TYPE& operator[](int i) const { return GetAt(i); }
  TYPE& operator[](int i) { return GetAt(i); }
  const TYPE* GetData() const { return m_data.data(); }
  TYPE* GetData() { return m_data.data(); }

  int Add(ARG_TYPE v) {
    m_data.push_back(v);
    // Returns the index of the new element, the old size.
    return GetSize() - 1;
  }
  void SetAtGrow(int i, ARG_TYPE v) {
    if (i >= GetSize()) SetSize(i + 1);
    SetAt(i, v);
  }
  void InsertAt(int i, ARG_TYPE v, int nCount = 1) {
    // An index past the end first pads with default elements. With size 2, InsertAt(5, v) grows to
    // 5 and then inserts, so v sits at index 5 and the size becomes 6.
    if (i > GetSize()) SetSize(i);
    m_data.insert(m_data.begin() + i, static_cast<size_t>(nCount), v);
  }
  void RemoveAt(int i, int nCount = 1) {
    // The whole range i .. i + nCount - 1 must lie inside the array.
    m_data.erase(m_data.begin() + i, m_data.begin() + i + nCount);
  }
  void Copy(const CArray& src) { m_data = src.m_data; }
  int Append(const CArray& src) {
    int first = GetSize();
    m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    // Returns the index where the appended elements begin.
    return first;
  }

 private:
  std::vector<TYPE> m_data;
};

class CPtrArray : public CArray<void*, void*> {};
class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};

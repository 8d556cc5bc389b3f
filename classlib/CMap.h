// CMap: a map from keys to values with the class library's interface (Lookup, SetAt, operator[],
// RemoveKey). Keys need operator<.
#pragma once
#include <map>

#include "classlib/ClasslibDefs.h"

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
  bool IsEmpty() const { return m_map.empty(); }
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    auto it = m_map.find(key);
    if (it == m_map.end()) return FALSE;
    rValue = it->second;
    return TRUE;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { m_map[key] = newValue; }
  VALUE& operator[](ARG_KEY key) { return m_map[key]; }
  BOOL RemoveKey(ARG_KEY key) { return m_map.erase(key) != 0; }
  void RemoveAll() { m_map.clear(); }

 private:
  std::map<KEY, VALUE> m_map;
};

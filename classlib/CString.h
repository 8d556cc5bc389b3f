// CString (wide) and CStringA (8-bit): value strings with the class library's interface. Formatting
// follows the Windows run time: "%s" takes a string of the same width as the format.
#pragma once
#include "classlib/ClasslibDefs.h"

#include <cstdarg>
#include <string>

template <typename T>
class CStringT {
 public:
  typedef T XCHAR;
  typedef typename std::conditional<sizeof(T) == 1, wchar_t, char>::type YCHAR;

  CStringT() = default;
  CStringT(const CStringT&) = default;
  CStringT(CStringT&&) noexcept = default;
  CStringT(const T* psz);                  // null gives the empty string
  CStringT(const T* pch, int nLength);
  CStringT(T ch, int nRepeat = 1);
  CStringT(const YCHAR* psz);              // converted with the ANSI code page
  explicit CStringT(const CStringT<YCHAR>& other);
  CStringT(const std::basic_string<T>& s) : m_str(s) {}

  CStringT& operator=(const CStringT&) = default;
  CStringT& operator=(CStringT&&) noexcept = default;
  CStringT& operator=(const T* psz);
  CStringT& operator=(T ch);
  CStringT& operator=(const YCHAR* psz);

  CStringT& operator+=(const CStringT& s) { m_str += s.m_str; return *this; }
  CStringT& operator+=(const T* psz);
  CStringT& operator+=(T ch) { m_str += ch; return *this; }

  operator const T*() const { return m_str.c_str(); }
  const T* GetString() const { return m_str.c_str(); }
  const std::basic_string<T>& Str() const { return m_str; }

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  T GetAt(int i) const { return m_str[static_cast<size_t>(i)]; }
  T operator[](int i) const { return m_str[static_cast<size_t>(i)]; }
  void SetAt(int i, T ch) { m_str[static_cast<size_t>(i)] = ch; }

  int Compare(const T* psz) const;
  int CompareNoCase(const T* psz) const;  // ordinal, ignoring the case of letters

  int Find(T ch, int iStart = 0) const;
  int Find(const T* pszSub, int iStart = 0) const;
  int ReverseFind(T ch) const;
  int FindOneOf(const T* pszCharSet) const;

  CStringT Left(int nCount) const;
  CStringT Mid(int iFirst) const;
  CStringT Mid(int iFirst, int nCount) const;
  CStringT Right(int nCount) const;
  CStringT SpanIncluding(const T* pszCharSet) const;
  CStringT SpanExcluding(const T* pszCharSet) const;
  // The next token after iStart; iStart becomes -1 when none is left.
  CStringT Tokenize(const T* pszTokens, int& iStart) const;

  CStringT& MakeUpper();
  CStringT& MakeLower();
  CStringT& MakeReverse();
  int Replace(T chOld, T chNew);
  int Replace(const T* pszOld, const T* pszNew);
  int Remove(T ch);
  int Insert(int iIndex, T ch);
  int Insert(int iIndex, const T* psz);
  int Delete(int iIndex, int nCount = 1);
  CStringT& Trim();
  CStringT& Trim(T chTarget);
  CStringT& TrimLeft();
  CStringT& TrimLeft(T chTarget);
  CStringT& TrimRight();
  CStringT& TrimRight(T chTarget);

  // Buffer access: GetBuffer makes room for at least nMinBufLength characters plus the terminator;
  // ReleaseBuffer ends the string at nNewLength, or at the first zero when it is -1.
  T* GetBuffer(int nMinBufLength = 0);
  T* GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);
  void Truncate(int nNewLength);

  void Format(const T* pszFormat, ...);
  void FormatV(const T* pszFormat, va_list args);
  void AppendFormat(const T* pszFormat, ...);
  void Append(const T* psz, int nLength) { m_str.append(psz, static_cast<size_t>(nLength)); }

  // The string resource of that id from the resource module (or the given module); FALSE and the
  // empty string when it does not exist.
  BOOL LoadString(UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID);

 private:
  std::basic_string<T> m_str;
};

typedef CStringT<wchar_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;

template <>
BOOL CStringT<wchar_t>::LoadString(HINSTANCE hInstance, UINT nID);
template <>
BOOL CStringT<char>::LoadString(HINSTANCE hInstance, UINT nID);

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

template <typename T>
inline CStringT<T> operator+(const CStringT<T>& a, const CStringT<T>& b) {
  CStringT<T> r(a);
  r += b;
  return r;
}
template <typename T>
inline CStringT<T> operator+(const CStringT<T>& a, const T* b) {
  CStringT<T> r(a);
  r += b;
  return r;
}
template <typename T>
inline CStringT<T> operator+(const T* a, const CStringT<T>& b) {
  CStringT<T> r(a);
  r += b;
  return r;
}
template <typename T>
inline CStringT<T> operator+(const CStringT<T>& a, T b) {
  CStringT<T> r(a);
  r += b;
  return r;
}
template <typename T>
inline bool operator==(const CStringT<T>& a, const CStringT<T>& b) { return a.Str() == b.Str(); }
template <typename T>
inline bool operator==(const CStringT<T>& a, const T* b) { return a.Compare(b) == 0; }
template <typename T>
inline bool operator==(const T* a, const CStringT<T>& b) { return b.Compare(a) == 0; }
template <typename T>
inline bool operator!=(const CStringT<T>& a, const CStringT<T>& b) { return !(a == b); }
template <typename T>
inline bool operator!=(const CStringT<T>& a, const T* b) { return !(a == b); }
template <typename T>
inline bool operator<(const CStringT<T>& a, const CStringT<T>& b) { return a.Str() < b.Str(); }

/*
 * Implements CStringT for wide and narrow characters over a std::basic_string. Overloaded helpers
 * in the anonymous namespace pick the conversion, case mapping, space test and formatter for each
 * character type. Construction and assignment from the other character type convert through the
 * ANSI code page. Index arguments are clamped or rejected rather than causing an error, and
 * searches give -1 when nothing is found. Both specialisations are instantiated at the end, so the
 * template bodies can stay in this file.
 */
#include "classlib/CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "classlib/AfxGlobals.h"

namespace {

std::wstring Widen(const char* s) {
  std::wstring out;
  if (s == nullptr || *s == 0) return out;
  // The first call measures the text including its terminator; n <= 1 means empty or failed. For
  // "ab", n is 3, the buffer holds 3, and the final resize leaves 2.
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 1) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string Narrow(const wchar_t* s) {
  std::string out;
  if (s == nullptr || *s == 0) return out;
  int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, s, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// These overloads let the constructors from YCHAR pick the direction of conversion by argument
// type.
void Convert(const char* s, std::wstring& out) { out = Widen(s); }
void Convert(const wchar_t* s, std::string& out) { out = Narrow(s); }

// The Windows run time's own formatters: "%s" is a string of the format's width.
int FormatInto(wchar_t* buf, size_t n, const wchar_t* fmt, va_list ap) {
  // The result is negative when the output does not fit, and FormatV grows its buffer on that.
  return _vsnwprintf(buf, n, fmt, ap);
}
int FormatInto(char* buf, size_t n, const char* fmt, va_list ap) { return _vsnprintf(buf, n, fmt, ap); }

wchar_t ToUpperCh(wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); }
wchar_t ToLowerCh(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }
char ToUpperCh(char c) {
  // Narrow case mapping goes through the Win32 call, which follows the user's locale.
  CharUpperBuffA(&c, 1);
  return c;
}
char ToLowerCh(char c) {
  CharLowerBuffA(&c, 1);
  return c;
}

bool IsSpaceCh(wchar_t c) { return std::iswspace(c) != 0; }
// The narrow test knows only the ASCII space, tab, line feed, vertical tab, form feed and carriage
// return.
bool IsSpaceCh(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <typename T>
bool InSet(T c, const T* set) {
  for (; *set; ++set) {
    if (*set == c) return true;
  }
  return false;
}

}  // namespace

template <typename T>
CStringT<T>::CStringT(const T* psz) {
  // A null pointer gives an empty string.
  if (psz) m_str.assign(psz);
}

template <typename T>
CStringT<T>::CStringT(const T* pch, int nLength) {
  // A null pointer or a non-positive length gives an empty string; otherwise pch must hold nLength
  // characters.
  if (pch && nLength > 0) m_str.assign(pch, static_cast<size_t>(nLength));
}

template <typename T>
CStringT<T>::CStringT(T ch, int nRepeat) {
  if (nRepeat > 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

template <typename T>
CStringT<T>::CStringT(const YCHAR* psz) {
  Convert(psz, m_str);
}

template <typename T>
CStringT<T>::CStringT(const CStringT<YCHAR>& other) {
  Convert(other.GetString(), m_str);
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(const T* psz) {
  // Null clears the string.
  if (psz == nullptr) {
    m_str.clear();
  } else {
    std::basic_string<T> copy(psz);  // psz may point into this string
    m_str.swap(copy);
  }
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(T ch) {
  m_str.assign(1, ch);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator=(const YCHAR* psz) {
  Convert(psz, m_str);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::operator+=(const T* psz) {
  // The temporary copy lets psz point into this string.
  if (psz) m_str.append(std::basic_string<T>(psz));
  return *this;
}

template <typename T>
int CStringT<T>::Compare(const T* psz) const {
  // Null compares as the empty string.
  return m_str.compare(psz ? psz : std::basic_string<T>().c_str());
}

template <typename T>
int CStringT<T>::CompareNoCase(const T* psz) const {
  const T* a = m_str.c_str();
  // A null psz points b at a's terminator, so it compares as empty.
  const T* b = psz ? psz : a + m_str.size();
  // Compares lowercased pairs until the first difference or a shared terminator, so "abc" against
  // "ABD" gives -1 at c and d.
  for (;; ++a, ++b) {
    T ca = ToLowerCh(*a);
    T cb = ToLowerCh(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

template <typename T>
int CStringT<T>::Find(T ch, int iStart) const {
  // A start equal to the length is allowed and finds nothing.
  if (iStart < 0 || iStart > GetLength()) return -1;
  size_t p = m_str.find(ch, static_cast<size_t>(iStart));
  return p == std::basic_string<T>::npos ? -1 : static_cast<int>(p);
}

template <typename T>
int CStringT<T>::Find(const T* pszSub, int iStart) const {
  if (pszSub == nullptr || iStart < 0 || iStart > GetLength()) return -1;
  size_t p = m_str.find(pszSub, static_cast<size_t>(iStart));
  return p == std::basic_string<T>::npos ? -1 : static_cast<int>(p);
}

template <typename T>
int CStringT<T>::ReverseFind(T ch) const {
  size_t p = m_str.rfind(ch);
  return p == std::basic_string<T>::npos ? -1 : static_cast<int>(p);
}

template <typename T>
int CStringT<T>::FindOneOf(const T* pszCharSet) const {
  if (pszCharSet == nullptr) return -1;
  size_t p = m_str.find_first_of(pszCharSet);
  return p == std::basic_string<T>::npos ? -1 : static_cast<int>(p);
}

template <typename T>
CStringT<T> CStringT<T>::Left(int nCount) const {
  // The count is clamped to 0..length, so Left(10) on "abc" gives "abc" and Left(-1) gives "".
  nCount = std::max(0, std::min(nCount, GetLength()));
  return CStringT(m_str.substr(0, static_cast<size_t>(nCount)));
}

template <typename T>
CStringT<T> CStringT<T>::Mid(int iFirst) const {
  return Mid(iFirst, GetLength());
}

template <typename T>
CStringT<T> CStringT<T>::Mid(int iFirst, int nCount) const {
  // A negative first index becomes 0, and the count is cut to what remains, so "hello".Mid(3, 10)
  // gives "lo".
  iFirst = std::max(0, iFirst);
  if (iFirst >= GetLength() || nCount <= 0) return CStringT();
  nCount = std::min(nCount, GetLength() - iFirst);
  return CStringT(m_str.substr(static_cast<size_t>(iFirst), static_cast<size_t>(nCount)));
}

template <typename T>
CStringT<T> CStringT<T>::Right(int nCount) const {
  nCount = std::max(0, std::min(nCount, GetLength()));
  // The clamp keeps the start of substr in range; Right(2) on "hello" starts at 3 and gives "lo".
  return CStringT(m_str.substr(m_str.size() - static_cast<size_t>(nCount)));
}

template <typename T>
CStringT<T> CStringT<T>::SpanIncluding(const T* pszCharSet) const {
  // A null set gives the empty prefix here, while SpanExcluding with a null set gives the whole
  // string.
  size_t n = pszCharSet ? m_str.find_first_not_of(pszCharSet) : 0;
  return Left(n == std::basic_string<T>::npos ? GetLength() : static_cast<int>(n));
}

template <typename T>
CStringT<T> CStringT<T>::SpanExcluding(const T* pszCharSet) const {
  size_t n = pszCharSet ? m_str.find_first_of(pszCharSet) : std::basic_string<T>::npos;
  return Left(n == std::basic_string<T>::npos ? GetLength() : static_cast<int>(n));
}

template <typename T>
CStringT<T> CStringT<T>::Tokenize(const T* pszTokens, int& iStart) const {
  if (iStart < 0 || pszTokens == nullptr || *pszTokens == 0) {
    iStart = -1;
    return CStringT();
  }
  // Skips leading delimiters and takes the token up to the next delimiter, then moves iStart past
  // it. For "a,,b" with ",", the first call gives "a" with iStart 2, the second gives "b" with
  // iStart 4, and the third gives "" with iStart -1.
  size_t begin = m_str.find_first_not_of(pszTokens, static_cast<size_t>(iStart));
  if (begin == std::basic_string<T>::npos) {
    iStart = -1;
    return CStringT();
  }
  size_t end = m_str.find_first_of(pszTokens, begin);
  if (end == std::basic_string<T>::npos) end = m_str.size();
  iStart = static_cast<int>(std::min(end + 1, m_str.size()));
  return CStringT(m_str.substr(begin, end - begin));
}

template <typename T>
CStringT<T>& CStringT<T>::MakeUpper() {
  for (T& c : m_str) c = ToUpperCh(c);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::MakeLower() {
  for (T& c : m_str) c = ToLowerCh(c);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::MakeReverse() {
  // Reversal works on code units, so multi-unit characters are reversed unit by unit.
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

template <typename T>
int CStringT<T>::Replace(T chOld, T chNew) {
  int n = 0;
  for (T& c : m_str) {
    if (c == chOld) {
      c = chNew;
      ++n;
    }
  }
  return n;
}

template <typename T>
int CStringT<T>::Replace(const T* pszOld, const T* pszNew) {
  if (pszOld == nullptr || *pszOld == 0) return 0;
  std::basic_string<T> from(pszOld);
  std::basic_string<T> to(pszNew ? pszNew : std::basic_string<T>().c_str());
  int n = 0;
  size_t pos = 0;
  // The search resumes after the inserted text, so new text is not scanned again; replacing "a"
  // with "aa" in "aa" gives "aaaa" and a count of 2.
  while ((pos = m_str.find(from, pos)) != std::basic_string<T>::npos) {
    m_str.replace(pos, from.size(), to);
    pos += to.size();
    ++n;
  }
  return n;
}

template <typename T>
int CStringT<T>::Remove(T ch) {
  size_t before = m_str.size();
  // The count removed is the drop in length.
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return static_cast<int>(before - m_str.size());
}

template <typename T>
int CStringT<T>::Insert(int iIndex, T ch) {
  // The index is clamped to 0..length, and the new length is returned.
  iIndex = std::max(0, std::min(iIndex, GetLength()));
  m_str.insert(static_cast<size_t>(iIndex), 1, ch);
  return GetLength();
}

template <typename T>
int CStringT<T>::Insert(int iIndex, const T* psz) {
  iIndex = std::max(0, std::min(iIndex, GetLength()));
  if (psz) m_str.insert(static_cast<size_t>(iIndex), std::basic_string<T>(psz));
  return GetLength();
}

template <typename T>
int CStringT<T>::Delete(int iIndex, int nCount) {
  // A negative index is taken as 0, and the count is cut to the characters that remain.
  iIndex = std::max(0, iIndex);
  if (nCount > 0 && iIndex < GetLength()) {
    m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(std::min(nCount, GetLength() - iIndex)));
  }
  return GetLength();
}

template <typename T>
CStringT<T>& CStringT<T>::Trim() {
  return TrimRight().TrimLeft();
}

template <typename T>
CStringT<T>& CStringT<T>::Trim(T chTarget) {
  return TrimRight(chTarget).TrimLeft(chTarget);
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft() {
  size_t i = 0;
  while (i < m_str.size() && IsSpaceCh(m_str[i])) ++i;
  m_str.erase(0, i);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimLeft(T chTarget) {
  size_t i = 0;
  while (i < m_str.size() && m_str[i] == chTarget) ++i;
  m_str.erase(0, i);
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight() {
  while (!m_str.empty() && IsSpaceCh(m_str.back())) m_str.pop_back();
  return *this;
}

template <typename T>
CStringT<T>& CStringT<T>::TrimRight(T chTarget) {
  while (!m_str.empty() && m_str.back() == chTarget) m_str.pop_back();
  return *this;
}

template <typename T>
T* CStringT<T>::GetBuffer(int nMinBufLength) {
  // Grows to nMinBufLength, padding with zeros, and never shrinks. The pointer lasts until the
  // string next changes, and ReleaseBuffer sets the real length afterwards.
  if (nMinBufLength > GetLength()) m_str.resize(static_cast<size_t>(nMinBufLength));
  return &m_str[0];
}

template <typename T>
T* CStringT<T>::GetBufferSetLength(int nLength) {
  m_str.resize(static_cast<size_t>(std::max(0, nLength)));
  return &m_str[0];
}

template <typename T>
void CStringT<T>::ReleaseBuffer(int nNewLength) {
  // A negative length cuts at the first zero, so "ab" written into a 10-character buffer leaves
  // length 2. A length above the current size is ignored.
  if (nNewLength < 0) {
    size_t n = 0;
    while (n < m_str.size() && m_str[n] != 0) ++n;
    m_str.resize(n);
  } else if (static_cast<size_t>(nNewLength) <= m_str.size()) {
    m_str.resize(static_cast<size_t>(nNewLength));
  }
}

template <typename T>
void CStringT<T>::Truncate(int nNewLength) {
  // Only shrinks; a longer or negative length is ignored.
  if (nNewLength >= 0 && nNewLength < GetLength()) m_str.resize(static_cast<size_t>(nNewLength));
}

template <typename T>
void CStringT<T>::FormatV(const T* pszFormat, va_list args) {
  // Starts at 256 characters and doubles until the output fits, so a 300-character result fails at
  // 256 and fits at 512. Each try formats from a va_copy because a va_list can be read only once.
  std::vector<T> buf(256);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = FormatInto(buf.data(), buf.size(), pszFormat, copy);
    va_end(copy);
    // The count must be strictly below the buffer size to be sure the output is complete.
    if (n >= 0 && static_cast<size_t>(n) < buf.size()) {
      m_str.assign(buf.data(), static_cast<size_t>(n));
      return;
    }
    if (buf.size() >= (1u << 26)) {  // a format this large is a caller's fault; keep what fits
      // Terminating the last element lets assign stop at the first zero in the truncated output.
      buf.back() = 0;
      m_str.assign(buf.data());
      return;
    }
    buf.resize(buf.size() * 2);
  }
}

template <typename T>
void CStringT<T>::Format(const T* pszFormat, ...) {
  va_list ap;
  va_start(ap, pszFormat);
  FormatV(pszFormat, ap);
  va_end(ap);
}

template <typename T>
void CStringT<T>::AppendFormat(const T* pszFormat, ...) {
  // Formatting into a temporary and then appending keeps the existing text.
  CStringT more;
  va_list ap;
  va_start(ap, pszFormat);
  more.FormatV(pszFormat, ap);
  va_end(ap);
  *this += more;
}

namespace {
// Text of a string resource, read in place; Wine and Windows both answer the length-0 query with a
// pointer into the resource.
std::wstring LoadResourceString(HINSTANCE hInstance, UINT nID, bool& found) {
  const wchar_t* p = nullptr;
  // The resource text is not zero-terminated, so it is copied by its length n.
  int n = LoadStringW(hInstance, nID, reinterpret_cast<LPWSTR>(&p), 0);
  // found is false for a missing string or an empty one, and m_str is then cleared.
  found = n > 0 && p != nullptr;
  return found ? std::wstring(p, static_cast<size_t>(n)) : std::wstring();
}
}  // namespace

template <>
BOOL CStringT<wchar_t>::LoadString(HINSTANCE hInstance, UINT nID) {
  bool found = false;
  m_str = LoadResourceString(hInstance, nID, found);
  return found;
}

template <>
BOOL CStringT<char>::LoadString(HINSTANCE hInstance, UINT nID) {
  bool found = false;
  // The narrow version converts through the ANSI code page; found reflects the resource, not the
  // conversion.
  m_str = Narrow(LoadResourceString(hInstance, nID, found).c_str());
  return found;
}

template <typename T>
BOOL CStringT<T>::LoadString(UINT nID) {
  // Reads from the module that AfxGetResourceHandle returns.
  return LoadString(AfxGetResourceHandle(), nID);
}

// Explicit instantiation emits both specialisations here, since the member bodies are not in the
// header.
template class CStringT<wchar_t>;
template class CStringT<char>;

// Block operations shared by CFX_ByteString and CFX_WideString. Every function takes the
// string's block pointer by reference; a null block is the empty string. A block with a count
// above 1 is shared and never changed in place. Allocation failures leave the string empty.
#pragma once

#include <cstddef>
#include <type_traits>

#include "fxcrt/fx_string.h"

namespace fxcrt_string {

template <typename CharT>
using Data = CFX_StringDataTemplate<CharT>;

// A new unshared block with length = capacity = n and a terminator; null on failure or for an
// impossible size.
template <typename CharT>
Data<CharT>* AllocBlock(FX_STRSIZE n) {
  if (n <= 0) return nullptr;
  const size_t header = offsetof(Data<CharT>, m_String);
  if (static_cast<size_t>(n) > (static_cast<size_t>(FX_MAX_BLOCK_SIZE) - header) / sizeof(CharT) - 1)
    return nullptr;
  Data<CharT>* d = static_cast<Data<CharT>*>(
      FX_AllocArray(header + (static_cast<size_t>(n) + 1) * sizeof(CharT), 1, 0));
  if (!d) return nullptr;
  d->m_nRefs = 1;
  d->m_nDataLength = n;
  d->m_nAllocLength = n;
  d->m_String[n] = 0;
  return d;
}

template <typename CharT>
void Release(Data<CharT>*& d) {
  if (d && --d->m_nRefs < 1) FX_FreeFlags(d, 0);
  d = nullptr;
}

template <typename CharT>
void Retain(Data<CharT>* d) {
  if (d) d->m_nRefs++;
}

template <typename CharT>
void Reassign(Data<CharT>*& d, Data<CharT>* fresh) {
  Release(d);
  d = fresh;
}

// Shares other's block; an empty other (null or of length 0) empties this string.
template <typename CharT>
void AssignShared(Data<CharT>*& d, Data<CharT>* other) {
  if (d == other) return;
  if (!other || other->m_nDataLength == 0) {
    Release(d);
    return;
  }
  Retain(other);
  Reassign(d, other);
}

template <typename CharT>
void MoveFrom(Data<CharT>*& d, Data<CharT>*& other) {
  if (&d == &other) return;
  Release(d);
  d = other;
  other = nullptr;
}

// A new block holding first then second (either may be empty).
template <typename CharT>
Data<CharT>* Concat(FX_STRSIZE n1, const CharT* p1, FX_STRSIZE n2, const CharT* p2) {
  if (n1 < 0 || n2 < 0 || n1 > FX_MAX_BLOCK_SIZE - n2) return nullptr;
  Data<CharT>* d = AllocBlock<CharT>(n1 + n2);
  if (!d) return nullptr;
  if (n1) FXSYS_memcpy(d->m_String, p1, n1 * sizeof(CharT));
  if (n2) FXSYS_memcpy(d->m_String + n1, p2, n2 * sizeof(CharT));
  return d;
}

// Copies n units in: an unshared block large enough is reused, otherwise a new block of exactly
// n is made (the data may point into the old block).
template <typename CharT>
void AssignCopy(Data<CharT>*& d, FX_STRSIZE n, const CharT* p) {
  if (n <= 0 || !p) {
    Release(d);
    return;
  }
  if (d && d->m_nRefs <= 1 && d->m_nAllocLength >= n) {
    FXSYS_memmove(d->m_String, p, n * sizeof(CharT));
    d->m_nDataLength = n;
    d->m_String[n] = 0;
    return;
  }
  Reassign(d, Concat<CharT>(n, p, 0, nullptr));
}

// Every append: in place when the unshared block has room, else a new block of exactly
// length + n (no spare capacity).
template <typename CharT>
void ConcatInPlace(Data<CharT>*& d, FX_STRSIZE n, const CharT* p) {
  if (n <= 0 || !p) return;
  if (!d) {
    d = Concat<CharT>(n, p, 0, nullptr);
    return;
  }
  if (d->m_nRefs <= 1 && d->m_nAllocLength - d->m_nDataLength >= n) {
    FXSYS_memmove(d->m_String + d->m_nDataLength, p, n * sizeof(CharT));
    d->m_nDataLength += n;
    d->m_String[d->m_nDataLength] = 0;
    return;
  }
  Reassign(d, Concat<CharT>(d->m_nDataLength, d->m_String, n, p));
}

// A shared block is replaced by a private copy of exactly its length.
template <typename CharT>
void CopyBeforeWrite(Data<CharT>*& d) {
  if (!d || d->m_nRefs <= 1) return;
  Reassign(d, Concat<CharT>(d->m_nDataLength, d->m_String, 0, nullptr));
}

template <typename CharT>
CharT* GetBuffer(Data<CharT>*& d, FX_STRSIZE n) {
  if (n < 0) n = 0;
  if (!d) {
    if (n == 0) return nullptr;
    d = AllocBlock<CharT>(n);
    if (!d) return nullptr;
    d->m_nDataLength = 0;
    d->m_String[0] = 0;
    return d->m_String;
  }
  if (d->m_nRefs <= 1 && d->m_nAllocLength >= n) return d->m_String;
  FX_STRSIZE len = d->m_nDataLength;
  Data<CharT>* fresh = AllocBlock<CharT>(n > len ? n : len);
  if (!fresh) {
    Release(d);
    return nullptr;
  }
  FXSYS_memcpy(fresh->m_String, d->m_String, (len + 1) * sizeof(CharT));
  fresh->m_nDataLength = len;
  Reassign(d, fresh);
  return d->m_String;
}

template <typename CharT>
FX_STRSIZE TerminatedLength(const CharT* p, FX_STRSIZE limit) {
  FX_STRSIZE i = 0;
  while (i < limit && p[i]) i++;
  return i;
}

// The parameter carries the member's name so that the internal check reads as the member's.
template <typename CharT>
void ReleaseBuffer(Data<CharT>*& m_pData, FX_STRSIZE nNewLength) {
  if (!m_pData) return;
  CopyBeforeWrite(m_pData);
  if (!m_pData) return;
  if (nNewLength < 0) nNewLength = TerminatedLength(m_pData->m_String, m_pData->m_nAllocLength);
  FXSYS_assert(nNewLength <= m_pData->m_nAllocLength);
  if (nNewLength == 0) {
    Release(m_pData);
    return;
  }
  m_pData->m_nDataLength = nNewLength;
  m_pData->m_String[nNewLength] = 0;
}

template <typename CharT>
FX_STRSIZE Insert(Data<CharT>*& d, FX_STRSIZE index, CharT ch) {
  FX_STRSIZE len = d ? d->m_nDataLength : 0;
  if (index < 0) index = 0;
  if (index > len) index = len;
  CopyBeforeWrite(d);
  if (!d || d->m_nAllocLength == len) {
    Data<CharT>* fresh = AllocBlock<CharT>(len + 1);
    if (!fresh) {
      Release(d);
      return 0;
    }
    if (d) FXSYS_memcpy(fresh->m_String, d->m_String, len * sizeof(CharT));
    fresh->m_nDataLength = len;
    fresh->m_String[len] = 0;
    Reassign(d, fresh);
  }
  FXSYS_memmove(d->m_String + index + 1, d->m_String + index, (len - index + 1) * sizeof(CharT));
  d->m_String[index] = ch;
  d->m_nDataLength = len + 1;
  return len + 1;
}

// The range [first, first + count) clipped to the string: the whole string shares its block.
template <typename CharT>
void Mid(Data<CharT>* d, FX_STRSIZE first, FX_STRSIZE count, Data<CharT>*& out) {
  Release(out);
  if (!d) return;
  FX_STRSIZE len = d->m_nDataLength;
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first > len) first = len;
  if (count > len - first) count = len - first;
  if (count == 0) return;
  if (first == 0 && count == len) {
    Retain(d);
    out = d;
    return;
  }
  out = Concat<CharT>(count, d->m_String + first, 0, nullptr);
}

template <typename CharT>
void SetAt(Data<CharT>*& d, FX_STRSIZE index, CharT ch) {
  if (!d || index < 0 || index >= d->m_nDataLength) return;
  CopyBeforeWrite(d);
  if (d) d->m_String[index] = ch;
}

template <typename CharT>
bool EqualUnits(const CharT* p1, FX_STRSIZE n1, const CharT* p2, FX_STRSIZE n2) {
  if (n1 != n2) return false;
  return n1 == 0 || FXSYS_memcmp(p1, p2, n1 * sizeof(CharT)) == 0;
}

template <typename CharT>
int CompareUnits(const CharT* p1, FX_STRSIZE n1, const CharT* p2, FX_STRSIZE n2) {
  FX_STRSIZE n = n1 < n2 ? n1 : n2;
  for (FX_STRSIZE i = 0; i < n; i++) {
    if (p1[i] != p2[i]) {
      typedef typename std::make_unsigned<CharT>::type U;
      return static_cast<U>(p1[i]) < static_cast<U>(p2[i]) ? -1 : 1;
    }
  }
  return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

// Search for one unit as the run time's strchr: a zero unit ends the search, and looking for 0
// finds the first zero unit (the terminator when there is no embedded one).
template <typename CharT>
FX_STRSIZE FindUnit(const Data<CharT>* d, CharT ch, FX_STRSIZE start) {
  if (!d || start < 0 || start >= d->m_nDataLength) return -1;
  for (FX_STRSIZE i = start;; i++) {
    if (d->m_String[i] == ch) return i;
    if (d->m_String[i] == 0) return -1;
  }
}

template <typename CharT>
FX_STRSIZE FindUnits(const Data<CharT>* d, const CharT* sub, FX_STRSIZE subLen,
                     FX_STRSIZE start) {
  if (!d || subLen <= 0 || start < 0 || start > d->m_nDataLength) return -1;
  FX_STRSIZE len = d->m_nDataLength;
  for (FX_STRSIZE i = start; i + subLen <= len; i++) {
    if (d->m_String[i] == sub[0] && FXSYS_memcmp(d->m_String + i, sub, subLen * sizeof(CharT)) == 0)
      return i;
  }
  return -1;
}

}  // namespace fxcrt_string

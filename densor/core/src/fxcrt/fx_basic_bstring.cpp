// CFX_ByteString and CFX_ByteStringView.
#include "fxcrt/fx_basic.h"
#include "fxcrt/fx_string_template.h"

using namespace fxcrt_string;

namespace {

// Packs up to four bytes starting at position into a big-endian value, with bytes past the end
// counted as zero: for "ABC" at position 1 the loop gives 'B' << 24 | 'C' << 16. A position
// outside [0, len) returns 0.
FX_DWORD Tag32(FX_LPCBYTE p, FX_STRSIZE len, FX_STRSIZE position) {
  if (position < 0 || position >= len) return 0;
  FX_DWORD tag = 0;
  for (int i = 0; i < 4; i++) {
    tag <<= 8;
    if (position + i < len) tag |= p[position + i];
  }
  return tag;
}

const FX_CHAR* Chars(const CFX_ByteStringView& v) { return v.c_ptr(); }

}  // namespace

// Scans forward and returns the first match, or nullptr for null input, an empty needle or a
// needle longer than the haystack. The first byte is tested before memcmp so most positions cost
// one comparison. For haystack "xxab" and needle "ab", the result is haystack + 2.
FX_LPCBYTE FX_FindBytes(FX_LPCBYTE haystack, FX_STRSIZE haystackLen, FX_LPCBYTE needle,
                        FX_STRSIZE needleLen) {
  if (!haystack || !needle || needleLen <= 0 || haystackLen < needleLen) return nullptr;
  // Stopping at i + needleLen <= haystackLen keeps memcmp inside the haystack.
  for (FX_STRSIZE i = 0; i + needleLen <= haystackLen; i++) {
    if (haystack[i] == needle[0] && FXSYS_memcmp(haystack + i, needle, needleLen) == 0)
      return haystack + i;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CFX_ByteStringView

FX_DWORD CFX_ByteStringView::GetTag32(FX_STRSIZE position) const {
  return Tag32(m_Ptr, m_Length, position);
}

// Clamps index to [0, length] and count to the bytes left after it, so a negative count means "to
// the end". On length 5, Mid(3, 10) gives index 3 and count 2. The result points into the same
// bytes; nothing is copied.
CFX_ByteStringView CFX_ByteStringView::Mid(FX_STRSIZE index, FX_STRSIZE count) const {
  if (index < 0) index = 0;
  if (index > m_Length) index = m_Length;
  if (count < 0 || count > m_Length - index) count = m_Length - index;
  return CFX_ByteStringView(m_Ptr ? m_Ptr + index : nullptr, count);
}

bool CFX_ByteStringView::operator==(const CFX_ByteStringView& other) const {
  return EqualUnits(m_Ptr, m_Length, other.m_Ptr, other.m_Length);
}

// ---------------------------------------------------------------------------------------------
// Construction and assignment

CFX_ByteString::CFX_ByteString(const CFX_ByteString& other) : m_pData(other.m_pData) {
  // The copy shares other's block instead of duplicating the bytes; this Retain is balanced by the
  // Release in the destructor.
  Retain(m_pData);
}

CFX_ByteString::CFX_ByteString(const FX_CHAR* text, FX_STRSIZE len) : m_pData(nullptr) {
  // A negative len means text is zero-terminated and is measured with strlen. A null text then
  // gives length 0.
  if (len < 0) len = text ? static_cast<FX_STRSIZE>(FXSYS_strlen(text)) : 0;
  // Empty or null input leaves m_pData null rather than allocating a block.
  if (len > 0 && text) m_pData = Concat<FX_CHAR>(len, text, 0, nullptr);
}

// Unlike the FX_CHAR* constructor, a negative len is not measured here; it just yields an empty
// string.
CFX_ByteString::CFX_ByteString(FX_LPCBYTE bytes, FX_STRSIZE len) : m_pData(nullptr) {
  if (len > 0 && bytes)
    m_pData = Concat<FX_CHAR>(len, reinterpret_cast<const FX_CHAR*>(bytes), 0, nullptr);
}

CFX_ByteString::CFX_ByteString(FX_CHAR ch) : m_pData(Concat<FX_CHAR>(1, &ch, 0, nullptr)) {}

CFX_ByteString::CFX_ByteString(const CFX_ByteStringView& view)
    : m_pData(Concat<FX_CHAR>(view.GetLength(), Chars(view), 0, nullptr)) {}

// Joins both views into one new block. The operator+ overloads below all route through this
// constructor, so each sum is a single allocation.
CFX_ByteString::CFX_ByteString(const CFX_ByteStringView& first, const CFX_ByteStringView& second)
    : m_pData(Concat<FX_CHAR>(first.GetLength(), Chars(first), second.GetLength(),
                              Chars(second))) {}

CFX_ByteString::~CFX_ByteString() { Release(m_pData); }

CFX_ByteString& CFX_ByteString::operator=(const CFX_ByteString& other) {
  AssignShared(m_pData, other.m_pData);
  return *this;
}

CFX_ByteString& CFX_ByteString::operator=(CFX_ByteString&& other) noexcept {
  MoveFrom(m_pData, other.m_pData);
  return *this;
}

CFX_ByteString& CFX_ByteString::operator=(const FX_CHAR* text) {
  return *this = CFX_ByteStringView(text);
}

CFX_ByteString& CFX_ByteString::operator=(const CFX_ByteStringView& view) {
  AssignCopy(m_pData, view.GetLength(), Chars(view));
  return *this;
}

CFX_ByteString& CFX_ByteString::operator=(const CFX_BinaryBuffer& buffer) {
  // The buffer's bytes are copied into a block of this string's own, and the buffer keeps its
  // data.
  Load(buffer.GetBuffer(), buffer.GetSize());
  return *this;
}

void CFX_ByteString::Load(FX_LPCBYTE data, FX_STRSIZE len) {
  // Built first: the data may point into this string.
  Reassign(m_pData, len > 0 && data
                       ? Concat<FX_CHAR>(len, reinterpret_cast<const FX_CHAR*>(data), 0, nullptr)
                       : nullptr);
}

void CFX_ByteString::Empty() { Release(m_pData); }

void CFX_ByteString::SetAt(FX_STRSIZE index, FX_CHAR ch) { fxcrt_string::SetAt(m_pData, index, ch); }

// ---------------------------------------------------------------------------------------------
// Queries

bool CFX_ByteString::operator==(const CFX_ByteString& other) const {
  // The same block means equal contents without comparing bytes. This includes two empty strings
  // whose blocks are both null.
  if (m_pData == other.m_pData) return true;
  return EqualUnits(c_str(), GetLength(), other.c_str(), other.GetLength());
}

bool CFX_ByteString::Equal(const CFX_ByteStringView& view) const {
  return EqualUnits(c_str(), GetLength(), Chars(view), view.GetLength());
}

// Lengths are compared first; then each byte pair goes through FXSYS_tolower, so "PDF" equals
// "pdf".
bool CFX_ByteString::EqualNoCase(const CFX_ByteStringView& view) const {
  FX_STRSIZE len = GetLength();
  if (len != view.GetLength()) return false;
  FX_LPCBYTE p = raw_str();
  FX_LPCBYTE q = view.raw_str();
  for (FX_STRSIZE i = 0; i < len; i++)
    if (FXSYS_tolower(p[i]) != FXSYS_tolower(q[i])) return false;
  return true;
}

int CFX_ByteString::Compare(const CFX_ByteStringView& view) const {
  return CompareUnits(c_str(), GetLength(), Chars(view), view.GetLength());
}

FX_STRSIZE CFX_ByteString::Find(const CFX_ByteStringView& sub, FX_STRSIZE start) const {
  return FindUnits(m_pData, Chars(sub), sub.GetLength(), start);
}

FX_STRSIZE CFX_ByteString::Find(FX_CHAR ch, FX_STRSIZE start) const {
  return FindUnit(m_pData, ch, start);
}

FX_STRSIZE CFX_ByteString::ReverseFind(FX_CHAR ch) const {
  // Scans from the last byte down. On an empty string the start index is -1, so m_pData is never
  // read and -1 is returned.
  for (FX_STRSIZE i = GetLength() - 1; i >= 0; i--)
    if (m_pData->m_String[i] == ch) return i;
  return -1;
}

FX_DWORD CFX_ByteString::GetTag32(FX_STRSIZE position) const {
  return Tag32(raw_str(), GetLength(), position);
}

CFX_ByteString CFX_ByteString::Left(FX_STRSIZE count) const { return Mid(0, count); }

CFX_ByteString CFX_ByteString::Right(FX_STRSIZE count) const {
  // A negative count is treated as 0, which gives an empty result.
  if (count < 0) count = 0;
  FX_STRSIZE len = GetLength();
  // A count of at least the length returns a copy sharing this block. Otherwise it takes the tail:
  // on length 5, Right(2) becomes Mid(3, 2).
  return count >= len ? *this : Mid(len - count, count);
}

CFX_ByteString CFX_ByteString::Mid(FX_STRSIZE first) const {
  // The count is the length minus first, with a negative first counted as 0. So on length 5,
  // Mid(2) asks for Mid(2, 3).
  return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

CFX_ByteString CFX_ByteString::Mid(FX_STRSIZE first, FX_STRSIZE count) const {
  CFX_ByteString result;
  fxcrt_string::Mid(m_pData, first, count, result.m_pData);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Mutation

const CFX_ByteString& CFX_ByteString::operator+=(const CFX_ByteString& other) {
  ConcatInPlace(m_pData, other.GetLength(), other.c_str());
  return *this;
}

const CFX_ByteString& CFX_ByteString::operator+=(const CFX_ByteStringView& view) {
  ConcatInPlace(m_pData, view.GetLength(), Chars(view));
  return *this;
}

const CFX_ByteString& CFX_ByteString::operator+=(const FX_CHAR* text) {
  return *this += CFX_ByteStringView(text);
}

const CFX_ByteString& CFX_ByteString::operator+=(FX_CHAR ch) {
  ConcatInPlace(m_pData, 1, &ch);
  return *this;
}

FX_STRSIZE CFX_ByteString::Insert(FX_STRSIZE index, FX_CHAR ch) {
  return fxcrt_string::Insert(m_pData, index, ch);
}

FX_STRSIZE CFX_ByteString::Remove(FX_CHAR ch) {
  FX_STRSIZE len = GetLength();
  // Works in two passes. The first only counts matches, so a string without ch is never copied or
  // changed.
  FX_STRSIZE count = 0;
  for (FX_STRSIZE i = 0; i < len; i++)
    if (m_pData->m_String[i] == ch) count++;
  if (count == 0) return 0;
  // The compaction below writes in place, so the string first needs a block it does not share.
  CopyBeforeWrite(m_pData);
  if (!m_pData) return 0;
  FX_CHAR* dst = m_pData->m_String;
  for (FX_STRSIZE i = 0; i < len; i++)
    if (m_pData->m_String[i] != ch) *dst++ = m_pData->m_String[i];
  m_pData->m_nDataLength = len - count;
  // The kept bytes shrank by count, so the terminator moves to the new end.
  m_pData->m_String[len - count] = 0;
  return count;
}

FX_STRSIZE CFX_ByteString::Replace(const CFX_ByteStringView& oldText,
                                   const CFX_ByteStringView& newText) {
  FX_STRSIZE oldLen = oldText.GetLength();
  FX_STRSIZE len = GetLength();
  // An empty oldText or an empty string replaces nothing and returns 0.
  if (oldLen <= 0 || len == 0) return 0;
  FX_LPCBYTE data = raw_str();
  FX_STRSIZE count = 0;
  // Counts non-overlapping matches by skipping oldLen after each hit. "aaa" with oldText "aa"
  // counts 1, not 2.
  for (FX_LPCBYTE p = data; (p = FX_FindBytes(p, len - static_cast<FX_STRSIZE>(p - data),
                                              oldText.raw_str(), oldLen)) != nullptr;
       p += oldLen)
    count++;
  if (count == 0) return 0;
  // The size is computed in 64 bits so that a large count times the growth cannot overflow. "aaa"
  // with "aa" replaced by "b" gives 3 + (1 - 2) * 1 = 2, i.e. "ba". A result larger than
  // FX_MAX_BLOCK_SIZE empties the string, but the count is still returned.
  FX_INT64 newLen64 = len + static_cast<FX_INT64>(newText.GetLength() - oldLen) * count;
  if (newLen64 > FX_MAX_BLOCK_SIZE) {
    Empty();
    return count;
  }
  FX_STRSIZE newLen = static_cast<FX_STRSIZE>(newLen64);
  // When every byte was replaced by empty text, the string is emptied instead of allocating a
  // zero-length block.
  if (newLen == 0) {
    Empty();
    return count;
  }
  CFX_StringData* fresh = AllocBlock<FX_CHAR>(newLen);
  if (fresh) {
    FX_CHAR* out = fresh->m_String;
    // The second pass copies from the old block into the new one. The old block therefore stays in
    // use until Reassign at the end.
    FX_LPCBYTE p = data;
    for (FX_STRSIZE i = 0; i < count; i++) {
      FX_LPCBYTE hit = FX_FindBytes(p, len - static_cast<FX_STRSIZE>(p - data), oldText.raw_str(),
                                    oldLen);
      FXSYS_memcpy(out, p, hit - p);
      out += hit - p;
      if (newText.GetLength()) FXSYS_memcpy(out, newText.raw_str(), newText.GetLength());
      out += newText.GetLength();
      p = hit + oldLen;
    }
    // Copies the tail after the last match.
    FXSYS_memcpy(out, p, data + len - p);
  }
  Reassign(m_pData, fresh);
  return count;
}

void CFX_ByteString::MakeLower() {
  if (IsEmpty()) return;
  CopyBeforeWrite(m_pData);
  if (!m_pData) return;
  // Walks to the first zero byte, so bytes after an embedded zero keep their case.
  for (FX_CHAR* p = m_pData->m_String; *p; p++) *p = static_cast<FX_CHAR>(FXSYS_tolower(*p));
}

namespace {
// The six ASCII whitespace bytes that the argument-free TrimLeft and TrimRight strip.
const CFX_ByteStringView kWhitespace("\t\n\v\f\r ");

bool InTargets(FX_CHAR ch, const CFX_ByteStringView& targets) {
  return FXSYS_memchr(targets.raw_str(), static_cast<FX_BYTE>(ch), targets.GetLength()) != nullptr;
}
}  // namespace

void CFX_ByteString::TrimLeft() { TrimLeft(kWhitespace); }
void CFX_ByteString::TrimRight() { TrimRight(kWhitespace); }

// Counts leading bytes found in targets, then shifts the rest down. For "  ab", n is 2 and three
// bytes ("ab" plus the terminator) move to the front.
void CFX_ByteString::TrimLeft(const CFX_ByteStringView& targets) {
  FX_STRSIZE len = GetLength();
  if (len == 0 || targets.IsEmpty()) return;
  FX_STRSIZE n = 0;
  while (n < len && InTargets(m_pData->m_String[n], targets)) n++;
  if (n == 0) return;
  CopyBeforeWrite(m_pData);
  if (!m_pData) return;
  // The + 1 carries the terminator along. If every byte is trimmed, only the terminator moves and
  // the string becomes empty.
  FXSYS_memmove(m_pData->m_String, m_pData->m_String + n, len - n + 1);
  m_pData->m_nDataLength = len - n;
}

// Only the length and the terminator change, because trailing bytes need no shifting.
void CFX_ByteString::TrimRight(const CFX_ByteStringView& targets) {
  FX_STRSIZE len = GetLength();
  if (len == 0 || targets.IsEmpty()) return;
  FX_STRSIZE end = len;
  while (end > 0 && InTargets(m_pData->m_String[end - 1], targets)) end--;
  if (end == len) return;
  CopyBeforeWrite(m_pData);
  if (!m_pData) return;
  m_pData->m_nDataLength = end;
  m_pData->m_String[end] = 0;
}

FX_CHAR* CFX_ByteString::GetBuffer(FX_STRSIZE len) { return fxcrt_string::GetBuffer(m_pData, len); }

void CFX_ByteString::ReleaseBuffer(FX_STRSIZE len) { fxcrt_string::ReleaseBuffer(m_pData, len); }

void CFX_ByteString::FormatFloat(FX_FLOAT value) {
  FX_CHAR buf[32];
  FX_STRSIZE len = FX_FloatToString(value, buf);
  AssignCopy(m_pData, len, buf);
}

void CFX_ByteString::FormatInteger(FX_INT32 value, FX_DWORD flags) {
  FX_CHAR buf[32];
  FX_STRSIZE len = FX_IntToString(buf, value, flags);
  AssignCopy(m_pData, len, buf);
}

// ---------------------------------------------------------------------------------------------
// Concatenation

CFX_ByteString operator+(const CFX_ByteString& a, const CFX_ByteString& b) {
  // Each operator+ turns both sides into views and uses the two-view constructor.
  return CFX_ByteString(a.AsView(), b.AsView());
}
CFX_ByteString operator+(const CFX_ByteString& a, const CFX_ByteStringView& b) {
  return CFX_ByteString(a.AsView(), b);
}
CFX_ByteString operator+(const CFX_ByteStringView& a, const CFX_ByteString& b) {
  return CFX_ByteString(a, b.AsView());
}
CFX_ByteString operator+(const CFX_ByteStringView& a, const CFX_ByteStringView& b) {
  return CFX_ByteString(a, b);
}
CFX_ByteString operator+(const CFX_ByteString& a, const FX_CHAR* b) {
  return CFX_ByteString(a.AsView(), CFX_ByteStringView(b));
}
CFX_ByteString operator+(const FX_CHAR* a, const CFX_ByteString& b) {
  return CFX_ByteString(CFX_ByteStringView(a), b.AsView());
}
CFX_ByteString operator+(const CFX_ByteStringView& a, const FX_CHAR* b) {
  return CFX_ByteString(a, CFX_ByteStringView(b));
}
CFX_ByteString operator+(const FX_CHAR* a, const CFX_ByteStringView& b) {
  return CFX_ByteString(CFX_ByteStringView(a), b);
}
CFX_ByteString operator+(const CFX_ByteString& a, FX_CHAR b) {
  return CFX_ByteString(a.AsView(), CFX_ByteStringView(b));
}
CFX_ByteString operator+(FX_CHAR a, const CFX_ByteString& b) {
  return CFX_ByteString(CFX_ByteStringView(a), b.AsView());
}

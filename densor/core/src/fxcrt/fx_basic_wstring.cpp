// CFX_WideString, CFX_WideStringView, UTF-8 conversion and the character maps.
#include "fxcrt/fx_basic.h"
#include "fxcrt/fx_platform.h"
#include "fxcrt/fx_string_template.h"

using namespace fxcrt_string;

// ---------------------------------------------------------------------------------------------
// CFX_WideStringView

CFX_WideStringView CFX_WideStringView::Mid(FX_STRSIZE index, FX_STRSIZE count) const {
  // Clamps rather than fails: with a length of 5, Mid(3, 10) keeps index 3 and cuts count to 2,
  // Mid(7, 1) gives an empty view at the end, and a negative count means the rest. A null pointer
  // stays null, so a view of nothing never gets an offset added to it.
  if (index < 0) index = 0;
  if (index > m_Length) index = m_Length;
  if (count < 0 || count > m_Length - index) count = m_Length - index;
  return CFX_WideStringView(m_Ptr ? m_Ptr + index : nullptr, count);
}

bool CFX_WideStringView::operator==(const CFX_WideStringView& other) const {
  return EqualUnits(m_Ptr, m_Length, other.m_Ptr, other.m_Length);
}

// ---------------------------------------------------------------------------------------------
// Construction and assignment

CFX_WideString::CFX_WideString(const CFX_WideString& other) : m_pData(other.m_pData) {
  // The copy shares the other string's buffer instead of duplicating the characters, and Retain
  // pairs with the Release in the destructor.
  Retain(m_pData);
}

// A negative length means the text is zero-terminated and is measured. A zero length or null text
// leaves m_pData null, which is how an empty string is held.
CFX_WideString::CFX_WideString(const FX_WCHAR* text, FX_STRSIZE len) : m_pData(nullptr) {
  if (len < 0) len = FXSYS_wcslen(text);
  if (len > 0 && text) m_pData = Concat<FX_WCHAR>(len, text, 0, nullptr);
}

CFX_WideString::CFX_WideString(FX_WCHAR ch) : m_pData(Concat<FX_WCHAR>(1, &ch, 0, nullptr)) {}

CFX_WideString::CFX_WideString(const CFX_WideStringView& view)
    : m_pData(Concat<FX_WCHAR>(view.GetLength(), view.raw_str(), 0, nullptr)) {}

// Both parts are joined into one new buffer in a single Concat call; the one-part constructors
// above pass an empty second part.
CFX_WideString::CFX_WideString(const CFX_WideStringView& first, const CFX_WideStringView& second)
    : m_pData(Concat<FX_WCHAR>(first.GetLength(), first.raw_str(), second.GetLength(),
                               second.raw_str())) {}

CFX_WideString::~CFX_WideString() { Release(m_pData); }

CFX_WideString& CFX_WideString::operator=(const CFX_WideString& other) {
  AssignShared(m_pData, other.m_pData);
  return *this;
}

CFX_WideString& CFX_WideString::operator=(CFX_WideString&& other) noexcept {
  MoveFrom(m_pData, other.m_pData);
  return *this;
}

// Goes through the view overload, so a C string and a view are copied the same way.
CFX_WideString& CFX_WideString::operator=(const FX_WCHAR* text) {
  return *this = CFX_WideStringView(text);
}

CFX_WideString& CFX_WideString::operator=(const CFX_WideStringView& view) {
  AssignCopy(m_pData, view.GetLength(), view.raw_str());
  return *this;
}

void CFX_WideString::Empty() { Release(m_pData); }

void CFX_WideString::SetAt(FX_STRSIZE index, FX_WCHAR ch) { fxcrt_string::SetAt(m_pData, index, ch); }

// ---------------------------------------------------------------------------------------------
// Queries

bool CFX_WideString::operator==(const CFX_WideString& other) const {
  // The same buffer, including both being null and so both empty, is equal without comparing
  // characters.
  if (m_pData == other.m_pData) return true;
  return EqualUnits(c_str(), GetLength(), other.c_str(), other.GetLength());
}

bool CFX_WideString::Equal(const CFX_WideStringView& view) const {
  return EqualUnits(c_str(), GetLength(), view.raw_str(), view.GetLength());
}

int CFX_WideString::Compare(const CFX_WideStringView& view) const {
  return CompareUnits(c_str(), GetLength(), view.raw_str(), view.GetLength());
}

FX_STRSIZE CFX_WideString::Find(FX_WCHAR ch, FX_STRSIZE start) const {
  return FindUnit(m_pData, ch, start);
}

FX_STRSIZE CFX_WideString::Find(const CFX_WideStringView& sub, FX_STRSIZE start) const {
  return FindUnits(m_pData, sub.raw_str(), sub.GetLength(), start);
}

CFX_WideString CFX_WideString::Left(FX_STRSIZE count) const { return Mid(0, count); }

// A count of at least the whole length returns this string itself (sharing its buffer); a negative
// count is treated as 0 and gives an empty result.
CFX_WideString CFX_WideString::Right(FX_STRSIZE count) const {
  if (count < 0) count = 0;
  FX_STRSIZE len = GetLength();
  return count >= len ? *this : Mid(len - count, count);
}

CFX_WideString CFX_WideString::Mid(FX_STRSIZE first) const {
  // The count is measured from a first index clamped at 0: with a length of 5, Mid(2) asks for 3
  // characters and Mid(-2) asks for 5.
  return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

CFX_WideString CFX_WideString::Mid(FX_STRSIZE first, FX_STRSIZE count) const {
  CFX_WideString result;
  // Writes straight into the result's empty buffer, so the range handling is that of the shared
  // template.
  fxcrt_string::Mid(m_pData, first, count, result.m_pData);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Mutation

const CFX_WideString& CFX_WideString::operator+=(const CFX_WideString& other) {
  ConcatInPlace(m_pData, other.GetLength(), other.c_str());
  return *this;
}

const CFX_WideString& CFX_WideString::operator+=(const CFX_WideStringView& view) {
  ConcatInPlace(m_pData, view.GetLength(), view.raw_str());
  return *this;
}

const CFX_WideString& CFX_WideString::operator+=(const FX_WCHAR* text) {
  return *this += CFX_WideStringView(text);
}

const CFX_WideString& CFX_WideString::operator+=(FX_WCHAR ch) {
  ConcatInPlace(m_pData, 1, &ch);
  return *this;
}

FX_STRSIZE CFX_WideString::Insert(FX_STRSIZE index, FX_WCHAR ch) {
  return fxcrt_string::Insert(m_pData, index, ch);
}

FX_WCHAR* CFX_WideString::GetBuffer(FX_STRSIZE len) { return fxcrt_string::GetBuffer(m_pData, len); }

void CFX_WideString::ReleaseBuffer(FX_STRSIZE len) { fxcrt_string::ReleaseBuffer(m_pData, len); }

void CFX_WideString::Reserve(FX_STRSIZE len) {
  FX_STRSIZE current = GetLength();
  // GetBuffer grows the storage to len, and ReleaseBuffer then restores the old length, so only
  // the capacity changes and the text stays as it was.
  GetBuffer(len);
  ReleaseBuffer(current);
}

// ---------------------------------------------------------------------------------------------
// Conversions

CFX_WideString CFX_WideString::FromLocal(const FX_CHAR* text, FX_STRSIZE len) {
  return CFX_CharMap::BytesToWide(FX_DefaultCharMap(), CFX_ByteString(text, len));
}

CFX_WideString CFX_WideString::FromUTF16(const FX_WORD* units, FX_STRSIZE len) {
  // A negative length means the units end at a zero unit and are counted first. The units are then
  // copied without any check on surrogates.
  if (!units || len == 0) return CFX_WideString();
  if (len < 0) {
    len = 0;
    while (units[len]) len++;
  }
  CFX_WideString result;
  FX_WCHAR* buf = result.GetBuffer(len);
  if (!buf) return result;
  FXSYS_memcpy(buf, units, len * sizeof(FX_WCHAR));
  result.ReleaseBuffer(len);
  return result;
}

namespace {
// One code point as UTF-16 (a surrogate pair above the BMP).
void AppendCodePoint(CFX_WideTextBuffer& buf, FX_DWORD cp) {
  // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its low ten
  // bits 0x200 give 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    buf.AppendChar(static_cast<FX_WCHAR>(0xD800 + (cp >> 10)));
    buf.AppendChar(static_cast<FX_WCHAR>(0xDC00 + (cp & 0x3FF)));
  } else {
    buf.AppendChar(static_cast<FX_WCHAR>(cp));
  }
}
}  // namespace

CFX_WideString CFX_WideString::FromWChar(const wchar_t* text, FX_STRSIZE len) {
  if (!text) return CFX_WideString();
  if (len < 0) {
    len = 0;
    while (text[len]) len++;
  }
  // Where wchar_t has the width of FX_WCHAR, the units are taken over unchanged. Otherwise each
  // wchar_t holds a whole code point, which is split into surrogates as needed, and values beyond
  // U+10FFFF or inside the surrogate range become U+FFFD.
  if (sizeof(wchar_t) == sizeof(FX_WCHAR))
    return CFX_WideString(reinterpret_cast<const FX_WCHAR*>(text), len);
  CFX_WideTextBuffer buf;
  for (FX_STRSIZE i = 0; i < len; i++) {
    FX_DWORD cp = static_cast<FX_DWORD>(text[i]);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    AppendCodePoint(buf, cp);
  }
  return CFX_WideString(buf.GetWideString());
}

CFX_WideString CFX_WideString::FromUTF8(const CFX_ByteStringView& utf8) {
  CFX_WideTextBuffer buf;
  FX_LPCBYTE p = utf8.raw_str();
  FX_STRSIZE len = utf8.GetLength();
  for (FX_STRSIZE i = 0; i < len;) {
    FX_BYTE b = p[i];
    // The lead byte gives the count of continuation bytes: 0xxxxxxx gives 0, 110xxxxx gives 1,
    // 1110xxxx gives 2, 11110xxx gives 3, and a stray continuation byte or 0xF8 and above gives
    // -1. For example, 0xE2 shifted right by 4 is 14, so two bytes follow and its low four bits
    // start the value.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    FX_DWORD cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    int k = 1;
    // Takes continuation bytes only while they are present and within the input. k ends at one
    // more than the count taken, so a cut-off sequence shows up as k below extra + 1.
    for (; extra > 0 && k <= extra && i + k < len && (p[i + k] & 0xC0) == 0x80; k++)
      cp = (cp << 6) | (p[i + k] & 0x3F);
    static const FX_DWORD kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    // extra < 0 is tested first, so kMinimum is never indexed with -1. The minimum rejects
    // overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (extra < 0 || k != extra + 1 || cp < kMinimum[extra] || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      buf.AppendChar(0xFFFD);
      // One U+FFFD replaces the lead byte and the continuation bytes read after it. Because k is
      // at least 1 the loop always advances: for E2 82 'A', k stops at 2 and 'A' is decoded next.
      i += k;
      continue;
    }
    i += k;
    AppendCodePoint(buf, cp);
  }
  return CFX_WideString(buf.GetWideString());
}

CFX_ByteString CFX_WideString::UTF8Encode() const {
  CFX_ByteTextBuffer buf;
  FX_STRSIZE len = GetLength();
  const FX_WCHAR* s = c_str();
  for (FX_STRSIZE i = 0; i < len; i++) {
    FX_DWORD cp = s[i];
    // A high surrogate counts as a pair only if a low one follows within the string. For D83D DE00
    // the value is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written as F0 9F 98 80.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      i++;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A lone surrogate is written as U+FFFD, that is EF BF BD.
      cp = 0xFFFD;
    }
    FX_BYTE out[4];
    int n;
    if (cp < 0x80) {
      out[0] = static_cast<FX_BYTE>(cp);
      n = 1;
    } else if (cp < 0x800) {
      out[0] = static_cast<FX_BYTE>(0xC0 | (cp >> 6));
      out[1] = static_cast<FX_BYTE>(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      out[0] = static_cast<FX_BYTE>(0xE0 | (cp >> 12));
      out[1] = static_cast<FX_BYTE>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<FX_BYTE>(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      out[0] = static_cast<FX_BYTE>(0xF0 | (cp >> 18));
      out[1] = static_cast<FX_BYTE>(0x80 | ((cp >> 12) & 0x3F));
      out[2] = static_cast<FX_BYTE>(0x80 | ((cp >> 6) & 0x3F));
      out[3] = static_cast<FX_BYTE>(0x80 | (cp & 0x3F));
      n = 4;
    }
    buf.AppendBlock(out, n);
  }
  return CFX_ByteString(buf.GetByteString());
}

CFX_WideString CFX_CharMap::BytesToWide(const CFX_CharMap* pMap, const CFX_ByteString& bytes) {
  // With no map, or a map without a code-page function, code page 0 is passed to the platform
  // conversion.
  FX_INT32 codePage = pMap && pMap->m_GetCodePage ? pMap->m_GetCodePage() : 0;
  return FX_PlatformBytesToWide(codePage, bytes.AsView());
}

CFX_ByteString CFX_CharMap::WideToBytes(const CFX_CharMap* pMap, const CFX_WideString& wide) {
  FX_INT32 codePage = pMap && pMap->m_GetCodePage ? pMap->m_GetCodePage() : 0;
  return FX_PlatformWideToBytes(codePage, wide.AsView());
}

const CFX_CharMap* FX_DefaultCharMap() {
  // A function-local static, built on the first call; every call returns the same address.
  static const CFX_CharMap kDefault = {CFX_CharMap::BytesToWide, CFX_CharMap::WideToBytes,
                                       nullptr};
  return &kDefault;
}

// ---------------------------------------------------------------------------------------------
// Concatenation

CFX_WideString operator+(const CFX_WideString& a, const CFX_WideString& b) {
  // Each operator+ form goes through the two-view constructor, so the result is built in one
  // allocation.
  return CFX_WideString(a.AsView(), b.AsView());
}
CFX_WideString operator+(const CFX_WideString& a, const CFX_WideStringView& b) {
  return CFX_WideString(a.AsView(), b);
}
CFX_WideString operator+(const CFX_WideStringView& a, const CFX_WideString& b) {
  return CFX_WideString(a, b.AsView());
}
CFX_WideString operator+(const CFX_WideStringView& a, const CFX_WideStringView& b) {
  return CFX_WideString(a, b);
}
CFX_WideString operator+(const CFX_WideString& a, const FX_WCHAR* b) {
  return CFX_WideString(a.AsView(), CFX_WideStringView(b));
}
CFX_WideString operator+(const FX_WCHAR* a, const CFX_WideString& b) {
  return CFX_WideString(CFX_WideStringView(a), b.AsView());
}
CFX_WideString operator+(const CFX_WideString& a, FX_WCHAR b) {
  // The character is viewed as a one-unit span of the parameter, which lives until the constructor
  // returns.
  return CFX_WideString(a.AsView(), CFX_WideStringView(&b, 1));
}

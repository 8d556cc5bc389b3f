// Text types of the core: reference-counted copy-on-write strings of 8-bit units
// (CFX_ByteString, also used for binary data) and of UTF-16 units (CFX_WideString), and the
// non-owning views through which core calls take keys and text.
//
// Sharing rules: copies share one block; a block with more than one reference is never changed
// in place: every mutating call first takes a private copy. A failed allocation leaves the
// string empty. Views hold no reference and must not outlive what they point into.
#pragma once

#include "fxcrt/fx_memory.h"

class CFX_ByteString;
class CFX_WideString;
class CFX_BinaryBuffer;

// {pointer, length} over 8-bit units, passed by value.
class CFX_ByteStringView {
 public:
  CFX_ByteStringView() : m_Ptr(nullptr), m_Length(0) {}
  // Zero-terminated text; null gives the empty view.
  CFX_ByteStringView(const FX_CHAR* text)
      : m_Ptr(reinterpret_cast<FX_LPCBYTE>(text)),
        m_Length(text ? static_cast<FX_STRSIZE>(FXSYS_strlen(text)) : 0) {}
  // Text and length; -1 means up to the terminating zero.
  CFX_ByteStringView(const FX_CHAR* text, FX_STRSIZE len)
      : m_Ptr(reinterpret_cast<FX_LPCBYTE>(text)),
        m_Length(len == -1 ? (text ? static_cast<FX_STRSIZE>(FXSYS_strlen(text)) : 0) : len) {}
  CFX_ByteStringView(FX_LPCBYTE bytes, FX_STRSIZE len) : m_Ptr(bytes), m_Length(len) {}
  // One byte; the view points at the caller's variable.
  explicit CFX_ByteStringView(const FX_CHAR& ch)
      : m_Ptr(reinterpret_cast<FX_LPCBYTE>(&ch)), m_Length(1) {}
  CFX_ByteStringView(const CFX_ByteString& str);  // its data and length; empty gives null, 0

  FX_LPCBYTE raw_str() const { return m_Ptr; }
  const FX_CHAR* c_ptr() const { return reinterpret_cast<const FX_CHAR*>(m_Ptr); }
  FX_STRSIZE GetLength() const { return m_Length; }
  bool IsEmpty() const { return m_Length == 0; }
  // Byte at index, 0 outside [0, length).
  FX_BYTE GetAt(FX_STRSIZE index) const {
    return (index >= 0 && index < m_Length) ? m_Ptr[index] : 0;
  }
  FX_BYTE operator[](FX_STRSIZE index) const { return GetAt(index); }
  // The bytes from position as a big-endian 32-bit value, zero-padded at the low end.
  FX_DWORD GetTag32(FX_STRSIZE position = 0) const;
  // The bytes from index on (count -1: to the end), clipped to the view.
  CFX_ByteStringView Mid(FX_STRSIZE index, FX_STRSIZE count = -1) const;

  bool operator==(const CFX_ByteStringView& other) const;
  bool operator!=(const CFX_ByteStringView& other) const { return !(*this == other); }
  bool operator==(const FX_CHAR* text) const { return *this == CFX_ByteStringView(text); }
  bool operator!=(const FX_CHAR* text) const { return !(*this == CFX_ByteStringView(text)); }

 private:
  FX_LPCBYTE m_Ptr;
  FX_STRSIZE m_Length;
};
typedef CFX_ByteStringView CFX_ByteStringC;

// {pointer, length} over UTF-16 units, passed by value.
class CFX_WideStringView {
 public:
  CFX_WideStringView() : m_Ptr(nullptr), m_Length(0) {}
  CFX_WideStringView(const FX_WCHAR* text) : m_Ptr(text), m_Length(FXSYS_wcslen(text)) {}
  CFX_WideStringView(const FX_WCHAR* text, FX_STRSIZE len)
      : m_Ptr(text), m_Length(len == -1 ? FXSYS_wcslen(text) : len) {}
  CFX_WideStringView(const CFX_WideString& str);

  const FX_WCHAR* raw_str() const { return m_Ptr; }
  FX_STRSIZE GetLength() const { return m_Length; }
  bool IsEmpty() const { return m_Length == 0; }
  FX_WCHAR GetAt(FX_STRSIZE index) const {
    return (index >= 0 && index < m_Length) ? m_Ptr[index] : 0;
  }
  FX_WCHAR operator[](FX_STRSIZE index) const { return GetAt(index); }
  CFX_WideStringView Mid(FX_STRSIZE index, FX_STRSIZE count = -1) const;

  bool operator==(const CFX_WideStringView& other) const;
  bool operator!=(const CFX_WideStringView& other) const { return !(*this == other); }
  bool operator==(const FX_WCHAR* text) const { return *this == CFX_WideStringView(text); }
  bool operator!=(const FX_WCHAR* text) const { return !(*this == CFX_WideStringView(text)); }

 private:
  const FX_WCHAR* m_Ptr;
  FX_STRSIZE m_Length;
};
typedef CFX_WideStringView CFX_WideStringC;

// The shared block of a string: count, length, capacity, then capacity + 1 units (the unit at
// index length is always 0).
template <typename CharT>
struct CFX_StringDataTemplate {
  FX_INT32 m_nRefs;
  FX_STRSIZE m_nDataLength;
  FX_STRSIZE m_nAllocLength;
  CharT m_String[1];
};
typedef CFX_StringDataTemplate<FX_CHAR> CFX_StringData;
typedef CFX_StringDataTemplate<FX_WCHAR> CFX_WideStringData;

class CFX_ByteString {
 public:
  CFX_ByteString() : m_pData(nullptr) {}
  CFX_ByteString(const CFX_ByteString& other);
  CFX_ByteString(CFX_ByteString&& other) noexcept : m_pData(other.m_pData) {
    other.m_pData = nullptr;
  }
  // Text and length; a negative length means up to the terminating zero.
  CFX_ByteString(const FX_CHAR* text, FX_STRSIZE len = -1);
  // Bytes and length; only a positive length makes a block.
  CFX_ByteString(FX_LPCBYTE bytes, FX_STRSIZE len);
  explicit CFX_ByteString(FX_CHAR ch);
  CFX_ByteString(const CFX_ByteStringView& view);
  // The concatenation of two views.
  CFX_ByteString(const CFX_ByteStringView& first, const CFX_ByteStringView& second);
  ~CFX_ByteString();

  CFX_ByteString& operator=(const CFX_ByteString& other);
  CFX_ByteString& operator=(CFX_ByteString&& other) noexcept;
  CFX_ByteString& operator=(const FX_CHAR* text);
  CFX_ByteString& operator=(const CFX_ByteStringView& view);
  CFX_ByteString& operator=(const CFX_BinaryBuffer& buffer);

  // Replaces the content by a copy of the bytes.
  void Load(FX_LPCBYTE data, FX_STRSIZE len);
  // Releases the block.
  void Empty();

  FX_STRSIZE GetLength() const { return m_pData ? m_pData->m_nDataLength : 0; }
  bool IsEmpty() const { return GetLength() == 0; }
  // Zero-terminated data ("" when empty); valid until the next mutation.
  const FX_CHAR* c_str() const { return m_pData ? m_pData->m_String : ""; }
  FX_LPCBYTE raw_str() const { return reinterpret_cast<FX_LPCBYTE>(c_str()); }
  CFX_ByteStringView AsView() const { return CFX_ByteStringView(*this); }
  // Byte at index, 0 outside [0, length).
  FX_BYTE GetAt(FX_STRSIZE index) const {
    return (m_pData && index >= 0 && index < m_pData->m_nDataLength)
               ? static_cast<FX_BYTE>(m_pData->m_String[index])
               : 0;
  }
  FX_BYTE operator[](FX_STRSIZE index) const { return GetAt(index); }
  // Stores one byte inside [0, length) (after CopyBeforeWrite); other indexes do nothing.
  void SetAt(FX_STRSIZE index, FX_CHAR ch);

  bool operator==(const CFX_ByteString& other) const;
  bool operator==(const CFX_ByteStringView& view) const { return Equal(view); }
  bool operator==(const FX_CHAR* text) const { return Equal(CFX_ByteStringView(text)); }
  bool operator!=(const CFX_ByteString& other) const { return !(*this == other); }
  bool operator!=(const CFX_ByteStringView& view) const { return !Equal(view); }
  bool operator!=(const FX_CHAR* text) const { return !Equal(CFX_ByteStringView(text)); }
  bool operator<(const CFX_ByteString& other) const { return Compare(other) < 0; }
  bool Equal(const CFX_ByteStringView& view) const;
  // ASCII letters compared without case.
  bool EqualNoCase(const CFX_ByteStringView& view) const;
  // -1, 0 or 1; bytes compared unsigned, a prefix orders first.
  int Compare(const CFX_ByteStringView& view) const;

  // Index of the first occurrence at or after start, or -1.
  FX_STRSIZE Find(const CFX_ByteStringView& sub, FX_STRSIZE start = 0) const;
  // Byte search as the run time's strchr: a zero byte ends the search.
  FX_STRSIZE Find(FX_CHAR ch, FX_STRSIZE start = 0) const;
  FX_STRSIZE ReverseFind(FX_CHAR ch) const;
  FX_DWORD GetTag32(FX_STRSIZE position = 0) const;

  // Negative arguments count as 0; ranges are clipped. A whole-string result shares the block.
  CFX_ByteString Left(FX_STRSIZE count) const;
  CFX_ByteString Right(FX_STRSIZE count) const;
  CFX_ByteString Mid(FX_STRSIZE first) const;
  CFX_ByteString Mid(FX_STRSIZE first, FX_STRSIZE count) const;

  const CFX_ByteString& operator+=(const CFX_ByteString& other);
  const CFX_ByteString& operator+=(const CFX_ByteStringView& view);
  const CFX_ByteString& operator+=(const FX_CHAR* text);
  const CFX_ByteString& operator+=(FX_CHAR ch);

  // Index clipped to [0, length]; returns the new length.
  FX_STRSIZE Insert(FX_STRSIZE index, FX_CHAR ch);
  // Removes every occurrence; returns how many.
  FX_STRSIZE Remove(FX_CHAR ch);
  // Replaces every non-overlapping occurrence, left to right; returns the count.
  FX_STRSIZE Replace(const CFX_ByteStringView& oldText, const CFX_ByteStringView& newText);
  void MakeLower();
  void TrimLeft();
  void TrimLeft(const CFX_ByteStringView& targets);
  void TrimRight();
  void TrimRight(const CFX_ByteStringView& targets);

  // Writable storage for at least len bytes, keeping the content; null for len 0 on an empty
  // string or when the allocation fails. Finish with ReleaseBuffer.
  FX_CHAR* GetBuffer(FX_STRSIZE len);
  // Sets the length after writing (-1: up to the first zero byte); 0 releases the block.
  void ReleaseBuffer(FX_STRSIZE len = -1);

  // printf-style formatting, sized by an upper-bound estimate of the output. Supports the
  // MS size prefix "I64"; "%S"/"%ls" take UTF-16 (FX_WCHAR) texts. "%n" writes nothing.
  void Format(const FX_CHAR* format, ...);
  void FormatV(const FX_CHAR* format, va_list args);
  void FormatFloat(FX_FLOAT value);
  // Flags of FX_IntToString: 1 signed, 2 hexadecimal, 4 upper-case digits.
  void FormatInteger(FX_INT32 value, FX_DWORD flags = 0);

  // Test and diagnostic access to the shared block.
  const CFX_StringData* GetStringData() const { return m_pData; }

 private:
  CFX_StringData* m_pData;
};

CFX_ByteString operator+(const CFX_ByteString& a, const CFX_ByteString& b);
CFX_ByteString operator+(const CFX_ByteString& a, const CFX_ByteStringView& b);
CFX_ByteString operator+(const CFX_ByteStringView& a, const CFX_ByteString& b);
CFX_ByteString operator+(const CFX_ByteStringView& a, const CFX_ByteStringView& b);
CFX_ByteString operator+(const CFX_ByteString& a, const FX_CHAR* b);
CFX_ByteString operator+(const FX_CHAR* a, const CFX_ByteString& b);
CFX_ByteString operator+(const CFX_ByteStringView& a, const FX_CHAR* b);
CFX_ByteString operator+(const FX_CHAR* a, const CFX_ByteStringView& b);
CFX_ByteString operator+(const CFX_ByteString& a, FX_CHAR b);
CFX_ByteString operator+(FX_CHAR a, const CFX_ByteString& b);
inline bool operator==(const FX_CHAR* a, const CFX_ByteString& b) { return b == a; }
inline bool operator!=(const FX_CHAR* a, const CFX_ByteString& b) { return b != a; }
inline bool operator==(const CFX_ByteStringView& a, const CFX_ByteString& b) { return b == a; }
inline bool operator!=(const CFX_ByteStringView& a, const CFX_ByteString& b) { return b != a; }

inline CFX_ByteStringView::CFX_ByteStringView(const CFX_ByteString& str)
    : m_Ptr(str.IsEmpty() ? nullptr : str.raw_str()), m_Length(str.GetLength()) {}

class CFX_WideString {
 public:
  CFX_WideString() : m_pData(nullptr) {}
  CFX_WideString(const CFX_WideString& other);
  CFX_WideString(CFX_WideString&& other) noexcept : m_pData(other.m_pData) {
    other.m_pData = nullptr;
  }
  // Units and length; a negative length means up to the zero unit.
  CFX_WideString(const FX_WCHAR* text, FX_STRSIZE len = -1);
  explicit CFX_WideString(FX_WCHAR ch);
  CFX_WideString(const CFX_WideStringView& view);
  CFX_WideString(const CFX_WideStringView& first, const CFX_WideStringView& second);
  ~CFX_WideString();

  // 8-bit text in the system's ANSI code page (FX_DefaultCharMap); negative len: up to zero.
  static CFX_WideString FromLocal(const FX_CHAR* text, FX_STRSIZE len = -1);
  // 16-bit units copied unchanged; negative len: up to a zero unit.
  static CFX_WideString FromUTF16(const FX_WORD* units, FX_STRSIZE len = -1);
  // The platform's wchar_t text (UTF-16 under Windows, UTF-32 natively) as UTF-16.
  static CFX_WideString FromWChar(const wchar_t* text, FX_STRSIZE len = -1);
  // UTF-8 bytes as UTF-16; malformed sequences become U+FFFD.
  static CFX_WideString FromUTF8(const CFX_ByteStringView& utf8);
  // The text as UTF-8 (unpaired surrogates become U+FFFD).
  CFX_ByteString UTF8Encode() const;

  CFX_WideString& operator=(const CFX_WideString& other);
  CFX_WideString& operator=(CFX_WideString&& other) noexcept;
  CFX_WideString& operator=(const FX_WCHAR* text);
  CFX_WideString& operator=(const CFX_WideStringView& view);

  void Empty();
  FX_STRSIZE GetLength() const { return m_pData ? m_pData->m_nDataLength : 0; }
  bool IsEmpty() const { return GetLength() == 0; }
  const FX_WCHAR* c_str() const { return m_pData ? m_pData->m_String : u""; }
  CFX_WideStringView AsView() const { return CFX_WideStringView(*this); }
  FX_WCHAR GetAt(FX_STRSIZE index) const {
    return (m_pData && index >= 0 && index < m_pData->m_nDataLength) ? m_pData->m_String[index]
                                                                     : 0;
  }
  FX_WCHAR operator[](FX_STRSIZE index) const { return GetAt(index); }
  void SetAt(FX_STRSIZE index, FX_WCHAR ch);

  bool operator==(const CFX_WideString& other) const;
  bool operator==(const CFX_WideStringView& view) const { return Equal(view); }
  bool operator==(const FX_WCHAR* text) const { return Equal(CFX_WideStringView(text)); }
  bool operator!=(const CFX_WideString& other) const { return !(*this == other); }
  bool operator!=(const CFX_WideStringView& view) const { return !Equal(view); }
  bool operator!=(const FX_WCHAR* text) const { return !Equal(CFX_WideStringView(text)); }
  bool Equal(const CFX_WideStringView& view) const;
  int Compare(const CFX_WideStringView& view) const;

  FX_STRSIZE Find(FX_WCHAR ch, FX_STRSIZE start = 0) const;
  FX_STRSIZE Find(const CFX_WideStringView& sub, FX_STRSIZE start = 0) const;
  CFX_WideString Left(FX_STRSIZE count) const;
  CFX_WideString Right(FX_STRSIZE count) const;
  CFX_WideString Mid(FX_STRSIZE first) const;
  CFX_WideString Mid(FX_STRSIZE first, FX_STRSIZE count) const;

  const CFX_WideString& operator+=(const CFX_WideString& other);
  const CFX_WideString& operator+=(const CFX_WideStringView& view);
  const CFX_WideString& operator+=(const FX_WCHAR* text);
  const CFX_WideString& operator+=(FX_WCHAR ch);
  FX_STRSIZE Insert(FX_STRSIZE index, FX_WCHAR ch);

  FX_WCHAR* GetBuffer(FX_STRSIZE len);
  void ReleaseBuffer(FX_STRSIZE len = -1);
  // GetBuffer(len) then ReleaseBuffer(current length): room for appends without copies.
  void Reserve(FX_STRSIZE len);

  const CFX_WideStringData* GetStringData() const { return m_pData; }

 private:
  CFX_WideStringData* m_pData;
};

CFX_WideString operator+(const CFX_WideString& a, const CFX_WideString& b);
CFX_WideString operator+(const CFX_WideString& a, const CFX_WideStringView& b);
CFX_WideString operator+(const CFX_WideStringView& a, const CFX_WideString& b);
CFX_WideString operator+(const CFX_WideStringView& a, const CFX_WideStringView& b);
CFX_WideString operator+(const CFX_WideString& a, const FX_WCHAR* b);
CFX_WideString operator+(const FX_WCHAR* a, const CFX_WideString& b);
CFX_WideString operator+(const CFX_WideString& a, FX_WCHAR b);
inline bool operator==(const FX_WCHAR* a, const CFX_WideString& b) { return b == a; }
inline bool operator!=(const FX_WCHAR* a, const CFX_WideString& b) { return b != a; }

inline CFX_WideStringView::CFX_WideStringView(const CFX_WideString& str)
    : m_Ptr(str.IsEmpty() ? nullptr : str.c_str()), m_Length(str.GetLength()) {}

// Plain left-to-right search of needle in haystack; the address of the first match, or null.
FX_LPCBYTE FX_FindBytes(FX_LPCBYTE haystack, FX_STRSIZE haystackLen, FX_LPCBYTE needle,
                        FX_STRSIZE needleLen);

// A pair of conversions between 8-bit text and UTF-16, with an optional code-page routine
// (none: code page 0, the system's ANSI code page).
struct CFX_CharMap {
  static CFX_WideString BytesToWide(const CFX_CharMap* pMap, const CFX_ByteString& bytes);
  static CFX_ByteString WideToBytes(const CFX_CharMap* pMap, const CFX_WideString& wide);

  CFX_WideString (*m_GetWideString)(const CFX_CharMap* pMap, const CFX_ByteString& bytes);
  CFX_ByteString (*m_GetByteString)(const CFX_CharMap* pMap, const CFX_WideString& wide);
  FX_INT32 (*m_GetCodePage)();
};

// Conversion through the system's ANSI code page (Windows-1252 in the native build).
const CFX_CharMap* FX_DefaultCharMap();

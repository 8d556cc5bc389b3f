// Glyph names and Unicode values by the Adobe Glyph List.
#include "graphics/fx_font.h"

namespace {

struct AglName {
  const FX_CHAR* m_pName;
  FX_WORD m_Unicode;
};
struct AglCode {
  FX_WORD m_Unicode;
  FX_WORD m_NameIndex;
};

#include "agl/fx_agl_data.inc"

// Compares a table name, which ends at its terminating zero, with a view that has no terminator,
// byte by byte as unsigned values. A negative result means the entry sorts first. For example,
// entry "Ab" against name "A" matches the first byte, then finds entry[1] nonzero and returns 1.
// Entry "A" against "Ab" meets the terminator 0 against 'b' and returns -1.
int CompareName(const FX_CHAR* entry, const CFX_ByteStringView& name) {
  FX_STRSIZE len = name.GetLength();
  for (FX_STRSIZE i = 0; i < len; i++) {
    FX_BYTE a = static_cast<FX_BYTE>(entry[i]);
    FX_BYTE b = name.GetAt(i);
    if (a != b) return a < b ? -1 : 1;  // also ends the entry (a == 0)
  }
  return entry[len] ? 1 : 0;
}

}  // namespace

// Binary search, so kAglNames must be sorted in CompareName's byte order. An empty or unknown name
// yields 0.
FX_WCHAR UnicodeFromGlyphName(const CFX_ByteStringView& name) {
  if (name.IsEmpty()) return 0;
  int lo = 0, hi = static_cast<int>(FX_ArraySize(kAglNames)) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int cmp = CompareName(kAglNames[mid].m_pName, name);
    if (cmp == 0) return static_cast<FX_WCHAR>(kAglNames[mid].m_Unicode);
    if (cmp < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

// Binary search over kAglCodes, which must be sorted by Unicode value. buffer needs
// FXAGL_NAME_BUFFER bytes: longer names are cut to fit and stay terminated. An unknown value
// returns buffer holding an empty string.
const FX_CHAR* GlyphNameFromUnicode(FX_DWORD unicode, FX_CHAR* buffer) {
  buffer[0] = 0;
  int lo = 0, hi = static_cast<int>(FX_ArraySize(kAglCodes)) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    FX_DWORD code = kAglCodes[mid].m_Unicode;
    if (code == unicode) {
      const FX_CHAR* name = kAglNames[kAglCodes[mid].m_NameIndex].m_pName;
      size_t len = FXSYS_strlen(name);
      if (len >= FXAGL_NAME_BUFFER) len = FXAGL_NAME_BUFFER - 1;
      FXSYS_memcpy(buffer, name, len);
      buffer[len] = 0;
      return buffer;
    }
    if (code < unicode)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return buffer;
}

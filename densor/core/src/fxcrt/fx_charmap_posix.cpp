// Code-page conversion of the native build: the ANSI code page is taken as Windows-1252 (what
// Windows uses for Western locales); 65001 is UTF-8. Unmappable characters become '?'.
#include "fxcrt/fx_basic.h"
#include "fxcrt/fx_platform.h"

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five undefined ones map to the same code point, as
// Windows does.
const FX_WCHAR kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const FX_INT32 kUtf8CodePage = 65001;

}  // namespace

CFX_WideString FX_PlatformBytesToWide(FX_INT32 codePage, const CFX_ByteStringView& bytes) {
  if (codePage == kUtf8CodePage) return CFX_WideString::FromUTF8(bytes);
  FX_STRSIZE len = bytes.GetLength();
  if (len <= 0) return CFX_WideString();
  CFX_WideString result;
  FX_WCHAR* buf = result.GetBuffer(len);
  if (!buf) return result;
  for (FX_STRSIZE i = 0; i < len; i++) {
    FX_BYTE b = bytes[i];
    buf[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
  }
  result.ReleaseBuffer(len);
  return result;
}

CFX_ByteString FX_PlatformWideToBytes(FX_INT32 codePage, const CFX_WideStringView& wide) {
  if (codePage == kUtf8CodePage) return CFX_WideString(wide).UTF8Encode();
  FX_STRSIZE len = wide.GetLength();
  if (len <= 0) return CFX_ByteString();
  CFX_ByteString result;
  FX_CHAR* buf = result.GetBuffer(len);
  if (!buf) return result;
  for (FX_STRSIZE i = 0; i < len; i++) {
    FX_WCHAR ch = wide[i];
    FX_CHAR out = '?';
    if (ch < 0x80 || (ch >= 0xA0 && ch < 0x100)) {
      out = static_cast<FX_CHAR>(ch);
    } else {
      for (int k = 0; k < 32; k++)
        if (kCp1252High[k] == ch) out = static_cast<FX_CHAR>(0x80 + k);
    }
    buf[i] = out;
  }
  result.ReleaseBuffer(len);
  return result;
}

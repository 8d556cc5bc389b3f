// Code-page conversion of the Windows build: MultiByteToWideChar / WideCharToMultiByte with
// flags 0 and no default character.
#include <windows.h>

#include "fxcrt/fx_platform.h"

CFX_WideString FX_PlatformBytesToWide(FX_INT32 codePage, const CFX_ByteStringView& bytes) {
  // An empty source is answered here, since the conversion API fails on a zero length.
  if (bytes.IsEmpty()) return CFX_WideString();
  // The first call, with no output buffer, only measures the UTF-16 length; the second call fills
  // a buffer of exactly that size.
  int len = MultiByteToWideChar(codePage, 0, bytes.c_ptr(), bytes.GetLength(), nullptr, 0);
  if (len <= 0) return CFX_WideString();
  CFX_WideString result;
  FX_WCHAR* buf = result.GetBuffer(len);
  if (!buf) return result;
  MultiByteToWideChar(codePage, 0, bytes.c_ptr(), bytes.GetLength(),
                      reinterpret_cast<LPWSTR>(buf), len);
  // The length is set to the measured count, with no terminator counted.
  result.ReleaseBuffer(len);
  return result;
}

CFX_ByteString FX_PlatformWideToBytes(FX_INT32 codePage, const CFX_WideStringView& wide) {
  if (wide.IsEmpty()) return CFX_ByteString();
  LPCWSTR src = reinterpret_cast<LPCWSTR>(wide.raw_str());
  // The same measure-then-fill pattern, here in bytes.
  int len = WideCharToMultiByte(codePage, 0, src, wide.GetLength(), nullptr, 0, nullptr, nullptr);
  if (len <= 0) return CFX_ByteString();
  CFX_ByteString result;
  FX_CHAR* buf = result.GetBuffer(len);
  if (!buf) return result;
  WideCharToMultiByte(codePage, 0, src, wide.GetLength(), buf, len, nullptr, nullptr);
  result.ReleaseBuffer(len);
  return result;
}

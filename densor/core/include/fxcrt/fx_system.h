// Basic types, macros and thin wrappers over the C run time for the Densor core.
//
// Conventions of the core that these types carry:
// - sizes, counts, positions and file offsets are 32-bit signed (FX_STRSIZE, FX_FILESIZE);
//   files and buffers stay below 2 GiB;
// - wide text is UTF-16 in 16-bit units (FX_WCHAR = char16_t on every platform, so the
//   same code and literals (u"...") serve the Windows and the native build);
// - failures are reported by return values; internal consistency checks (FXSYS_assert) report
//   the expression, source unit and line and stop the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdarg>

#if defined(_WIN32)
#define _FX_OS_WINDOWS_ 1
#else
#define _FX_OS_POSIX_ 1
#endif

typedef int FX_BOOL;
typedef unsigned char FX_BYTE;
typedef unsigned char* FX_LPBYTE;
typedef const unsigned char* FX_LPCBYTE;
typedef uint16_t FX_WORD;
typedef uint32_t FX_DWORD;
typedef int32_t FX_INT32;
typedef uint32_t FX_UINT32;
typedef int64_t FX_INT64;
typedef uint64_t FX_UINT64;
typedef uintptr_t FX_UINTPTR;
typedef intptr_t FX_INTPTR;
typedef char FX_CHAR;
typedef char* FX_LPSTR;
typedef const char* FX_LPCSTR;
typedef char16_t FX_WCHAR;
typedef char16_t* FX_LPWSTR;
typedef const char16_t* FX_LPCWSTR;
typedef float FX_FLOAT;
typedef void* FX_LPVOID;
typedef const void* FX_LPCVOID;
typedef void* FX_POSITION;
typedef int32_t FX_STRSIZE;
typedef int32_t FX_FILESIZE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#define FX_MIN(a, b) (((a) < (b)) ? (a) : (b))
#define FX_MAX(a, b) (((a) > (b)) ? (a) : (b))
#define FX_ArraySize(a) (sizeof(a) / sizeof((a)[0]))

// Largest size of one allocation, buffer or file the core handles (2 GiB - 1).
#define FX_MAX_BLOCK_SIZE 0x7FFFFFFF

// Internal consistency check: always on, also in release builds. It guards against corrupt
// internal state and wrong pointers, never against input.
#define FXSYS_assert(expr) \
  ((expr) ? (void)0 : FX_InternalCheckFailed(#expr, __FILE__, __LINE__))

[[noreturn]] void FX_InternalCheckFailed(const char* expression, const char* file, int line);

// Diagnostic text for whoever watches the process: the debugger output under Windows
// (OutputDebugStringW); natively stderr, while a debugger traces the process or when the
// environment sets DENSOR_DEBUG_OUTPUT (not "0"). The text is UTF-8; a line break is not added.
void FXSYS_DebugOutput(const char* text);
void FXSYS_DebugPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#define FXSYS_memcpy std::memcpy
#define FXSYS_memmove std::memmove
#define FXSYS_memset std::memset
#define FXSYS_memcmp std::memcmp
#define FXSYS_memchr std::memchr
#define FXSYS_strlen std::strlen
#define FXSYS_strcmp std::strcmp
#define FXSYS_strncmp std::strncmp
#define FXSYS_strchr std::strchr
#define FXSYS_abs std::abs
#define FXSYS_fabs std::fabs
#define FXSYS_sqrt std::sqrt
#define FXSYS_floor std::floor
#define FXSYS_ceil std::ceil
#define FXSYS_pow std::pow
#define FXSYS_sin std::sin
#define FXSYS_cos std::cos
#define FXSYS_atan2 std::atan2
#define FXSYS_qsort std::qsort
#define FXSYS_snprintf std::snprintf
#define FXSYS_vsnprintf std::vsnprintf

inline void FXSYS_memset32(void* dst, FX_DWORD value, size_t bytes) {
  FX_BYTE* p = static_cast<FX_BYTE*>(dst);
  for (; bytes >= 4; bytes -= 4, p += 4) FXSYS_memcpy(p, &value, 4);
}

// Length of a zero-terminated UTF-16 text in units (0 for null).
inline FX_STRSIZE FXSYS_wcslen(const FX_WCHAR* s) {
  if (!s) return 0;
  const FX_WCHAR* p = s;
  while (*p) ++p;
  return static_cast<FX_STRSIZE>(p - s);
}

// ASCII-only classification and case mapping (the core never changes the locale).
inline bool FXSYS_IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool FXSYS_IsHexDigit(int c) {
  return FXSYS_IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int FXSYS_tolower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
inline int FXSYS_toupper(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Big-endian reads used throughout the codecs.
inline FX_DWORD FXDWORD_GET_MSBFIRST(FX_LPCBYTE p) {
  return (FX_DWORD(p[0]) << 24) | (FX_DWORD(p[1]) << 16) | (FX_DWORD(p[2]) << 8) | p[3];
}
inline FX_WORD FXWORD_GET_MSBFIRST(FX_LPCBYTE p) {
  return static_cast<FX_WORD>((p[0] << 8) | p[1]);
}

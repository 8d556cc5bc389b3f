// The Windows font description (LOGFONTA) that CPDF_Document::AddWindowsFont takes: the real one
// under Windows, a structure of the same fields elsewhere.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "fxcrt/fx_system.h"

struct tagLOGFONTA {
  FX_INT32 lfHeight;
  FX_INT32 lfWidth;
  FX_INT32 lfEscapement;
  FX_INT32 lfOrientation;
  FX_INT32 lfWeight;
  FX_BYTE lfItalic;
  FX_BYTE lfUnderline;
  FX_BYTE lfStrikeOut;
  FX_BYTE lfCharSet;
  FX_BYTE lfOutPrecision;
  FX_BYTE lfClipPrecision;
  FX_BYTE lfQuality;
  FX_BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
typedef tagLOGFONTA LOGFONTA;

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define FIXED_PITCH 1
#define FF_ROMAN 0x10
#define FF_SCRIPT 0x40
#endif

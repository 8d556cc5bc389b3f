// The base library's platform seams that are not public: text conversion through a code page.
// fx_charmap_win.cpp implements them over the Win32 conversions, fx_charmap_posix.cpp natively.
#pragma once

#include "fxcrt/fx_string.h"

// codePage 0 is the system's ANSI code page (Windows-1252 natively); 65001 is UTF-8.
CFX_WideString FX_PlatformBytesToWide(FX_INT32 codePage, const CFX_ByteStringView& bytes);
CFX_ByteString FX_PlatformWideToBytes(FX_INT32 codePage, const CFX_WideStringView& wide);

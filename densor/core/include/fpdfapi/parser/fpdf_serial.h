// Objects as PDF syntax, and names between their bytes and their escaped form.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Object;

// Appends the PDF text of an object (" null" for none). Generation numbers are written as 0.
CFX_ByteTextBuffer& operator<<(CFX_ByteTextBuffer& buf, const CPDF_Object* pObj);

// A number as a file holds it: an integer as it is, a real in the shortest text that reads back as
// the same value (a page's 841.8898 stays 841.8898; the six digits of GetString would round it).
CFX_ByteString PDF_NumberText(const CPDF_Object* pNumber);

// Delimiters, whitespace, bytes of 0x80 and above and "#" become "#" and two upper-case hex digits.
CFX_ByteString PDF_NameEncode(const CFX_ByteString& orig);
// "#" and two hex digits become the byte (a non-digit counts as 0; a "#" among the last two bytes stays).
CFX_ByteString PDF_NameDecode(const CFX_ByteStringView& orig);
CFX_ByteString PDF_NameDecode(const CFX_ByteString& orig);

// 0 below 0, 1 above 1, else the value.
FX_FLOAT FX_ClampUnit(FX_FLOAT value);

// Character classes of the PDF syntax, one letter per byte value: 'W' whitespace, 'D' delimiter,
// 'N' numeric, 'R' regular.
extern const char PDF_CharClass[256];

// The value of a hexadecimal digit (either case), -1 for any other byte.
int PDF_HexDigitValue(FX_BYTE ch);

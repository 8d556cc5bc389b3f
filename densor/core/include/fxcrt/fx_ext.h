// Number routines of the core (rounding, numbers to and from their PDF text) and the seeded
// pseudo-random generator used for file identifiers.
#pragma once

#include "fxcrt/fx_string.h"

// Halves away from zero; values outside the 32-bit range saturate.
FX_INT32 FX_Round(FX_FLOAT value);

// Toward zero; values outside the 32-bit range saturate and NaN gives 0. Numbers read from a file
// become integers through this (or FX_Round): a plain cast of an out-of-range value is undefined.
FX_INT32 FX_Truncate(double value);

// The PDF writer's number text: no exponent, at most 6 fraction digits, no trailing zeros, no
// point for whole values, "0" for zero and for magnitudes that round to 0. buf holds at least
// 32 bytes; no terminating zero is written. Returns the length.
FX_STRSIZE FX_FloatToString(FX_FLOAT value, FX_CHAR* buf);

// The shortest decimal text that reads back as the same float: whole values as integers, others
// with as few significant digits (at most 9) as give the value again; no exponent. Content that is
// written back keeps every coordinate where it was. buf holds at least 64 bytes; no terminating
// zero is written. Returns the length.
FX_STRSIZE FX_FloatToShortestString(FX_FLOAT value, FX_CHAR* buf);

// Flags: 1 signed ("-" for negatives; otherwise the value is unsigned), 2 hexadecimal,
// 4 upper-case hexadecimal digits. buf holds at least 32 bytes; no terminating zero.
FX_STRSIZE FX_IntToString(FX_CHAR* buf, FX_INT32 value, FX_DWORD flags = 0);
#define FXFORMAT_SIGNED 1
#define FXFORMAT_HEX 2
#define FXFORMAT_CAPITAL 4

// Decimal digits with "-" for negatives, followed by a terminating zero (buf: 32 bytes).
void FX_Int64ToString(FX_INT64 value, FX_CHAR* buf);

// Optional sign, integer digits, "." and at most 11 fraction digits, in float arithmetic.
// The characters are not checked: callers pass numeric tokens. Empty text gives 0.
FX_FLOAT FX_StringToFloat(const CFX_ByteStringView& text);

// With a "." in the text: *bInteger = false and *(FX_FLOAT*)pValue = FX_StringToFloat;
// otherwise an integer: *bInteger = true and *(FX_INT32*)pValue holds it when it fits 32 bits
// signed, or its 32 bits when it fits them only unsigned (4294967292 gives -4); a wider integer
// gives *bInteger = false and its value as a float.
void FX_StringToNumber(const CFX_ByteStringView& text, bool* bInteger, void* pValue);

// Optional "-", then decimal digits up to the first other character (no overflow test beyond
// wrapping; 32-bit and 64-bit results wrap like unsigned arithmetic).
FX_INT32 FX_StringToInt(const FX_CHAR* text);
FX_INT64 FX_StringToInt64(const FX_CHAR* text);

// A decimal number at the start of a word: optional signs, digits, ".", fraction digits; stops
// at the first other character.
FX_FLOAT FX_atof(const CFX_ByteStringView& text);

// Mersenne Twister variant (848 words of state, middle distance 456) with the MT19937
// constants. Create returns null when the memory manager cannot supply the context.
void* FX_Random_Create(FX_DWORD seed);
FX_DWORD FX_Random_Next(void* context);
void FX_Random_Destroy(void* context);

// Number routines and the random generator.
#include "fxcrt/fx_basic.h"

#include <cmath>

namespace {

// Round half away from zero into 64 bits, saturating.
FX_INT64 Round64(double v) {
  if (!(v == v)) return 0;
  double r = v >= 0 ? v + 0.5 : v - 0.5;
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<FX_INT64>(r);
}

// Digits of a magnitude, least significant first, copied out in order.
FX_STRSIZE WriteDigits(FX_UINT64 value, unsigned base, const char* digits, FX_CHAR* out) {
  FX_CHAR scratch[32];
  int n = 0;
  do {
    scratch[n++] = digits[value % base];
    value /= base;
  } while (value);
  for (int i = 0; i < n; i++) out[i] = scratch[n - 1 - i];
  return n;
}

}  // namespace

FX_INT32 FX_Round(FX_FLOAT value) {
  FX_INT64 r = Round64(value);
  if (r > 2147483647) return 2147483647;
  if (r < -2147483647 - 1) return -2147483647 - 1;
  return static_cast<FX_INT32>(r);
}

FX_INT32 FX_Truncate(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<FX_INT32>(value);
}

FX_STRSIZE FX_FloatToString(FX_FLOAT value, FX_CHAR* buf) {
  buf[0] = '0';
  if (value == 0 || !(value == value)) return 1;
  const bool negative = value < 0;
  const FX_FLOAT magnitude = negative ? -value : value;
  // About six significant digits and at most six fraction digits; rounding happens before the
  // digits are chosen. Magnitudes beyond 32 bits keep their integer digits (up to 63 bits).
  FX_INT64 scale = 1;
  FX_INT64 v = Round64(magnitude);
  while (v < 100000 && scale != 1000000) {
    scale *= 10;
    v = Round64(static_cast<FX_FLOAT>(scale) * magnitude);
  }
  if (v == 0) return 1;
  FX_STRSIZE len = 0;
  if (negative) buf[len++] = '-';
  len += WriteDigits(static_cast<FX_UINT64>(v / scale), 10, "0123456789", buf + len);
  FX_INT64 fraction = v % scale;
  if (fraction) {
    buf[len++] = '.';
    for (FX_INT64 unit = scale / 10; fraction; unit /= 10) {
      buf[len++] = static_cast<FX_CHAR>('0' + fraction / unit);
      fraction %= unit;
    }
  }
  return len;
}

FX_STRSIZE FX_FloatToShortestString(FX_FLOAT value, FX_CHAR* buf) {
  // Non-finite values and magnitudes beyond 2^63 keep the writer's own form.
  if (!(value == value) || value >= 9.2e18f || value <= -9.2e18f) return FX_FloatToString(value, buf);
  if (value == 0) {
    buf[0] = '0';
    return 1;
  }
  const double magnitude = value < 0 ? -static_cast<double>(value) : static_cast<double>(value);
  FX_STRSIZE len = 0;
  if (value < 0) buf[len++] = '-';
  if (magnitude == static_cast<double>(static_cast<FX_INT64>(magnitude)))
    return len + WriteDigits(static_cast<FX_UINT64>(magnitude), 10, "0123456789", buf + len);
  // A float has at most 9 significant digits to tell it from its neighbours: the fewest digits m
  // with magnitude ~ m / 10^k that convert back to the same float.
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  FX_UINT64 digits = 0;
  int k = 0;
  for (int precision = 1; precision <= 9; ++precision) {
    k = precision - 1 - exponent;
    double scale = std::pow(10.0, std::abs(k));
    double scaled = k >= 0 ? magnitude * scale : magnitude / scale;
    digits = static_cast<FX_UINT64>(scaled + 0.5);
    double back = k >= 0 ? static_cast<double>(digits) / scale : static_cast<double>(digits) * scale;
    if (static_cast<FX_FLOAT>(back) == static_cast<FX_FLOAT>(magnitude)) break;
  }
  while (k > 0 && digits % 10 == 0) {
    digits /= 10;
    --k;
  }
  FX_CHAR text[32];
  FX_STRSIZE n = WriteDigits(digits, 10, "0123456789", text);
  if (k <= 0) {
    for (int i = 0; i < n; ++i) buf[len++] = text[i];
    for (int i = 0; i < -k; ++i) buf[len++] = '0';
    return len;
  }
  if (n > k) {
    for (int i = 0; i < n - k; ++i) buf[len++] = text[i];
    buf[len++] = '.';
    for (int i = n - k; i < n; ++i) buf[len++] = text[i];
    return len;
  }
  buf[len++] = '0';
  buf[len++] = '.';
  for (int i = 0; i < k - n; ++i) buf[len++] = '0';
  for (int i = 0; i < n; ++i) buf[len++] = text[i];
  return len;
}

FX_STRSIZE FX_IntToString(FX_CHAR* buf, FX_INT32 value, FX_DWORD flags) {
  const bool isSigned = (flags & FXFORMAT_SIGNED) && value < 0;
  FX_UINT64 magnitude = isSigned ? static_cast<FX_UINT64>(-static_cast<FX_INT64>(value))
                                 : static_cast<FX_UINT64>(static_cast<FX_DWORD>(value));
  FX_STRSIZE len = 0;
  if (isSigned) buf[len++] = '-';
  if (flags & FXFORMAT_HEX) {
    const char* digits = (flags & FXFORMAT_CAPITAL) ? "0123456789ABCDEF" : "0123456789abcdef";
    return len + WriteDigits(magnitude, 16, digits, buf + len);
  }
  return len + WriteDigits(magnitude, 10, "0123456789", buf + len);
}

void FX_Int64ToString(FX_INT64 value, FX_CHAR* buf) {
  FX_STRSIZE len = 0;
  FX_UINT64 magnitude = static_cast<FX_UINT64>(value);
  if (value < 0) {
    buf[len++] = '-';
    magnitude = 0 - magnitude;
  }
  len += WriteDigits(magnitude, 10, "0123456789", buf + len);
  buf[len] = 0;
}

FX_FLOAT FX_StringToFloat(const CFX_ByteStringView& text) {
  FX_STRSIZE len = text.GetLength();
  if (len == 0) return 0;
  FX_LPCBYTE s = text.raw_str();
  FX_STRSIZE i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i++;
    while (i < len && (s[i] == '+' || s[i] == '-')) i++;
  }
  // The digits are gathered exactly and rounded to a float once: summed in float, each digit's
  // rounding added up, and a number read from content and written back came out an ulp apart
  // from the one the file holds.
  double whole = 0;
  for (; i < len && s[i] != '.'; i++) whole = whole * 10 + (s[i] - '0');
  double fraction = 0, unit = 1;
  if (i < len) {
    i++;
    for (int k = 0; k < 11 && i < len; k++, i++) {
      fraction = fraction * 10 + (s[i] - '0');
      unit *= 10;
    }
  }
  FX_FLOAT value = static_cast<FX_FLOAT>(whole + fraction / unit);
  return negative ? -value : value;
}

void FX_StringToNumber(const CFX_ByteStringView& text, bool* bInteger, void* pValue) {
  FX_LPCBYTE s = text.raw_str();
  FX_STRSIZE len = text.GetLength();
  if (s && FXSYS_memchr(s, '.', len)) {
    *bInteger = false;
    *static_cast<FX_FLOAT*>(pValue) = FX_StringToFloat(text);
    return;
  }
  FX_STRSIZE i = 0;
  bool negative = false;
  if (len > 0 && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    i++;
  }
  // 32-bit integers are kept exactly. A positive value that fits 32 bits only unsigned keeps those
  // 32 bits: writers put permission words that way (/P 4294967292 for -4). A wider magnitude
  // becomes a real, which keeps its size if not its last digits.
  FX_UINT64 magnitude = 0;
  double wide = 0;
  for (; i < len && FXSYS_IsDigit(s[i]); i++) {
    if (magnitude <= 0xFFFFFFFFull)
      magnitude = magnitude * 10 + static_cast<FX_UINT64>(s[i] - '0');
    wide = wide * 10 + (s[i] - '0');
  }
  const FX_UINT64 limit = negative ? 0x80000000ull : 0xFFFFFFFFull;
  if (magnitude > limit) {
    *bInteger = false;
    if (wide > 3.0e38)
      wide = 3.0e38;  // a 256-digit word stays inside the float range
    *static_cast<FX_FLOAT*>(pValue) = static_cast<FX_FLOAT>(negative ? -wide : wide);
    return;
  }
  *bInteger = true;
  const FX_DWORD bits = static_cast<FX_DWORD>(magnitude);
  *static_cast<FX_INT32*>(pValue) = static_cast<FX_INT32>(negative ? 0u - bits : bits);
}

namespace {
FX_UINT64 ParseDecimal(const FX_CHAR* text, bool* negative) {
  *negative = false;
  if (!text) return 0;
  if (*text == '-') {
    *negative = true;
    text++;
  }
  FX_UINT64 value = 0;
  for (; FXSYS_IsDigit(*text); text++) value = value * 10 + static_cast<FX_UINT64>(*text - '0');
  return value;
}
}  // namespace

FX_INT32 FX_StringToInt(const FX_CHAR* text) {
  bool negative;
  FX_DWORD value = static_cast<FX_DWORD>(ParseDecimal(text, &negative));
  return static_cast<FX_INT32>(negative ? 0u - value : value);
}

FX_INT64 FX_StringToInt64(const FX_CHAR* text) {
  bool negative;
  FX_UINT64 value = ParseDecimal(text, &negative);
  return static_cast<FX_INT64>(negative ? 0u - value : value);
}

FX_FLOAT FX_atof(const CFX_ByteStringView& text) {
  FX_LPCBYTE s = text.raw_str();
  FX_STRSIZE len = text.GetLength();
  FX_STRSIZE end = 0;
  while (end < len && (s[end] == '+' || s[end] == '-')) end++;
  while (end < len && FXSYS_IsDigit(s[end])) end++;
  if (end < len && s[end] == '.') {
    end++;
    while (end < len && FXSYS_IsDigit(s[end])) end++;
  }
  return FX_StringToFloat(text.Mid(0, end));
}

// ---------------------------------------------------------------------------------------------
// Random generator: Mersenne Twister with MT19937 constants, 848 words, middle distance 456.

namespace {

const int kStateWords = 848;
const int kMiddle = 456;

struct RandomContext {
  FX_INT32 index;
  FX_INT32 seeded;
  FX_DWORD state[kStateWords];
};

void Regenerate(RandomContext* ctx) {
  static const FX_DWORD kMag01[2] = {0, 0x9908B0DF};
  for (int i = 0; i < kStateWords; i++) {
    FX_DWORD y = (ctx->state[i] & 0x80000000) | (ctx->state[(i + 1) % kStateWords] & 0x7FFFFFFF);
    ctx->state[i] = ctx->state[(i + kMiddle) % kStateWords] ^ (y >> 1) ^ kMag01[y & 1];
  }
  ctx->index = 0;
}

}  // namespace

void* FX_Random_Create(FX_DWORD seed) {
  RandomContext* ctx = static_cast<RandomContext*>(FX_AllocArray(1, sizeof(RandomContext), 0));
  if (!ctx) return nullptr;
  ctx->state[0] = seed;
  for (int i = 1; i < kStateWords; i++) {
    FX_DWORD prev = ctx->state[i - 1];
    ctx->state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<FX_DWORD>(i);
  }
  ctx->index = kStateWords;
  ctx->seeded = 1;
  return ctx;
}

FX_DWORD FX_Random_Next(void* pContext) {
  FXSYS_assert(pContext != NULL);
  RandomContext* ctx = static_cast<RandomContext*>(pContext);
  if (ctx->index >= kStateWords || ctx->index < 0) {
    if (ctx->index > kStateWords && !ctx->seeded) return 0;
    Regenerate(ctx);
  }
  FX_DWORD y = ctx->state[ctx->index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680;
  y ^= (y << 15) & 0xEFC60000;
  y ^= y >> 18;
  return y;
}

void FX_Random_Destroy(void* pContext) {
  FXSYS_assert(pContext != NULL);
  FX_FreeFlags(pContext, 0);
}

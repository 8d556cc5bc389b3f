// CFX_ByteString::Format: an upper-bound estimate of the output length sizes the buffer, then
// the text is formatted into it. The formatting step is bounded by the estimate and walks the
// format itself (one conversion at a time through the run time), so the same format means the
// same thing on every platform: "I64" is the 64-bit size prefix, "%S"/"%ls" take UTF-16 texts
// and "%n" writes nothing.
#include <cstdio>
#include <cstdlib>

#include "fxcrt/fx_basic.h"

namespace {

const int kMaxWidth = 128 * 1024;
enum Modifier { kNone, kAnsi, kWide, kInt64 };

// What one conversion directive says, read from the position after its "%".
struct ConversionSpec {
  bool alternate = false;
  char flags[8] = {0};
  int width = 0;
  bool hasPrecision = false;
  int precision = 0;
  Modifier modifier = kNone;
  bool longInt = false;  // "l" before an integer conversion
  char conversion = 0;
  bool badWidth = false;
  bool badPrecision = false;
};

int ReadDecimal(const char*& p) {
  long value = 0;
  while (FXSYS_IsDigit(*p)) {
    if (value <= kMaxWidth * 10L) value = value * 10 + (*p - '0');
    p++;
  }
  return static_cast<int>(value);
}

// A va_list passed by reference (va_list itself may be an array type).
struct Args {
  va_list ap;
};

// Parses flags, width, precision and size prefix (taking "*" arguments) and leaves p on the
// conversion character. Both passes use this, so they consume the same arguments.
ConversionSpec ParseSpec(const char*& p, Args& args) {
  ConversionSpec spec;
  bool starWidth = false;
  size_t nFlags = 0;
  for (; *p; p++) {
    if (*p == '#') {
      spec.alternate = true;
    } else if (*p == '*') {
      spec.width = va_arg(args.ap, int);
      starWidth = true;
    } else if (*p == '-' || *p == '+' || *p == '0' || *p == ' ') {
      if (nFlags + 1 < sizeof(spec.flags)) spec.flags[nFlags++] = *p;
    } else {
      break;
    }
  }
  if (!starWidth || spec.width == 0) {
    if (FXSYS_IsDigit(*p)) spec.width = ReadDecimal(p);
  }
  if (spec.width < 0 || spec.width > kMaxWidth) {
    spec.badWidth = true;
    return spec;
  }
  if (*p == '.') {
    p++;
    spec.hasPrecision = true;
    if (*p == '*') {
      spec.precision = va_arg(args.ap, int);
      p++;
    } else {
      spec.precision = ReadDecimal(p);
    }
    if (static_cast<unsigned>(spec.precision) > static_cast<unsigned>(kMaxWidth)) {
      spec.badPrecision = true;
      return spec;
    }
  }
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    p += 3;
    spec.modifier = kInt64;
  } else if (*p == 'h') {
    spec.modifier = kAnsi;
    p++;
  } else if (*p == 'l') {
    spec.modifier = kWide;
    spec.longInt = true;
    p++;
  } else if (*p == 'F' || *p == 'N' || *p == 'L') {
    p++;
  }
  spec.conversion = *p;
  return spec;
}

bool IsTextConversion(const ConversionSpec& s) {
  return s.modifier != kInt64 && (s.conversion == 's' || s.conversion == 'S');
}
bool IsCharConversion(const ConversionSpec& s) {
  return s.modifier != kInt64 && (s.conversion == 'c' || s.conversion == 'C');
}
// "S", "ls", "lS" (and "C", "lc") take UTF-16; "s", "hs", "hS" take 8-bit text.
bool TakesWide(const ConversionSpec& s) {
  if (s.modifier == kWide) return true;
  if (s.modifier == kAnsi) return false;
  return s.conversion == 'S' || s.conversion == 'C';
}

// The upper bound of the output length, or -1 for a bad width / -2 for a bad precision.
int EstimateLength(const char* format, Args& args) {
  int nMaxLen = 0;
  for (const char* p = format; *p; p++) {
    if (*p != '%' || *(p = p + 1) == '%') {
      nMaxLen += static_cast<int>(FXSYS_strlen(p));
      continue;
    }
    ConversionSpec spec = ParseSpec(p, args);
    if (spec.badWidth) return -1;
    if (spec.badPrecision) return -2;
    int nItemLen = 0;
    if (IsCharConversion(spec)) {
      nItemLen = 2;
      (void)va_arg(args.ap, int);
    } else if (IsTextConversion(spec)) {
      if (TakesWide(spec)) {
        const FX_WCHAR* text = va_arg(args.ap, const FX_WCHAR*);
        nItemLen = text ? FXSYS_wcslen(text) : 6;
      } else {
        const char* text = va_arg(args.ap, const char*);
        nItemLen = text ? static_cast<int>(FXSYS_strlen(text)) : 6;
      }
      if (nItemLen < 1) nItemLen = 1;
    }
    if (nItemLen != 0) {
      if (spec.precision != 0 && nItemLen > spec.precision) nItemLen = spec.precision;
      if (nItemLen < spec.width) nItemLen = spec.width;
    } else {
      switch (spec.conversion) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
          if (spec.modifier == kInt64)
            (void)va_arg(args.ap, FX_INT64);
          else if (spec.longInt)
            (void)va_arg(args.ap, long);
          else
            (void)va_arg(args.ap, int);
          nItemLen = FX_MAX(32, spec.width + spec.precision);
          break;
        case 'a': case 'A': case 'e': case 'E': case 'g': case 'G':
          (void)va_arg(args.ap, double);
          nItemLen = FX_MAX(128, spec.width + spec.precision);
          break;
        case 'f':
          if (spec.width + spec.precision > 100) {
            (void)va_arg(args.ap, double);
            nItemLen = spec.precision + spec.width + 128;
          } else {
            char temp[512];
            double f = va_arg(args.ap, double);
            std::snprintf(temp, sizeof(temp), "%*.*f", spec.width, spec.precision + 6, f);
            nItemLen = static_cast<int>(FXSYS_strlen(temp));
          }
          break;
        case 'p':
          (void)va_arg(args.ap, void*);
          nItemLen = FX_MAX(32, spec.width + spec.precision);
          break;
        case 'n':
          (void)va_arg(args.ap, int*);
          break;
        default:
          break;
      }
    }
    nMaxLen += nItemLen;
    if (!*p) break;
  }
  return nMaxLen;
}

// Bounded output into buf (capacity bytes including the terminator).
class Output {
 public:
  Output(char* buf, size_t capacity) : m_pBuf(buf), m_Capacity(capacity), m_Length(0) {
    if (capacity) buf[0] = 0;
  }
  void Put(char ch) {
    if (m_Length + 1 < m_Capacity) {
      m_pBuf[m_Length++] = ch;
      m_pBuf[m_Length] = 0;
    }
  }
  // Formats one conversion with the run time, cut at the remaining room.
  template <typename T>
  void Printf(const char* spec, T value) {
    if (m_Length + 1 >= m_Capacity) return;
    size_t room = m_Capacity - m_Length;
    int n = std::snprintf(m_pBuf + m_Length, room, spec, value);
    if (n > 0) m_Length += FX_MIN(static_cast<size_t>(n), room - 1);
  }
  size_t Length() const { return m_Length; }

 private:
  char* m_pBuf;
  size_t m_Capacity;
  size_t m_Length;
};

// "%" + flags + width + precision + size + conversion, with "*" values written out.
void BuildSubFormat(const ConversionSpec& spec, const char* size, char conversion, char* out,
                    size_t outSize) {
  std::snprintf(out, outSize, "%%%s%s", spec.alternate ? "#" : "", spec.flags);
  size_t len = FXSYS_strlen(out);
  if (spec.width > 0) len += std::snprintf(out + len, outSize - len, "%d", spec.width);
  if (spec.hasPrecision)
    len += std::snprintf(out + len, outSize - len, ".%d", spec.precision < 0 ? 0 : spec.precision);
  std::snprintf(out + len, outSize - len, "%s%c", size, conversion);
}

void FormatInto(Output& out, const char* format, Args& args) {
  for (const char* p = format; *p; p++) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    p++;
    if (*p == '%') {
      out.Put('%');
      continue;
    }
    ConversionSpec spec = ParseSpec(p, args);
    char sub[64];
    if (IsCharConversion(spec) || IsTextConversion(spec)) {
      CFX_ByteString text;
      if (IsCharConversion(spec)) {
        int ch = va_arg(args.ap, int);
        ConversionSpec noPrecision = spec;
        noPrecision.hasPrecision = false;
        if (TakesWide(spec)) {
          FX_WCHAR unit = static_cast<FX_WCHAR>(ch);
          text = CFX_CharMap::WideToBytes(FX_DefaultCharMap(), CFX_WideString(&unit, 1));
          BuildSubFormat(noPrecision, "", 's', sub, sizeof(sub));
          out.Printf(sub, text.c_str());
        } else {
          // A zero byte is written too and then ends the text, as with the run time.
          BuildSubFormat(noPrecision, "", 'c', sub, sizeof(sub));
          out.Printf(sub, ch);
        }
      } else {
        if (TakesWide(spec)) {
          const FX_WCHAR* wide = va_arg(args.ap, const FX_WCHAR*);
          text = wide ? CFX_CharMap::WideToBytes(FX_DefaultCharMap(), CFX_WideString(wide))
                      : CFX_ByteString("(null)");
        } else {
          const char* narrow = va_arg(args.ap, const char*);
          text = narrow ? CFX_ByteString(narrow) : CFX_ByteString("(null)");
        }
        BuildSubFormat(spec, "", 's', sub, sizeof(sub));
        out.Printf(sub, text.c_str());
      }
    } else {
      switch (spec.conversion) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
          if (spec.modifier == kInt64) {
            BuildSubFormat(spec, "ll", spec.conversion, sub, sizeof(sub));
            out.Printf(sub, static_cast<long long>(va_arg(args.ap, FX_INT64)));
          } else if (spec.longInt) {
            BuildSubFormat(spec, "l", spec.conversion, sub, sizeof(sub));
            out.Printf(sub, va_arg(args.ap, long));
          } else {
            BuildSubFormat(spec, spec.modifier == kAnsi ? "h" : "", spec.conversion, sub,
                           sizeof(sub));
            out.Printf(sub, va_arg(args.ap, int));
          }
          break;
        case 'a': case 'A': case 'e': case 'E': case 'g': case 'G': case 'f':
          BuildSubFormat(spec, "", spec.conversion, sub, sizeof(sub));
          out.Printf(sub, va_arg(args.ap, double));
          break;
        case 'p':
          BuildSubFormat(spec, "", 'p', sub, sizeof(sub));
          out.Printf(sub, va_arg(args.ap, void*));
          break;
        case 'n':
          (void)va_arg(args.ap, int*);
          break;
        default:
          break;
      }
    }
    if (!*p) break;
  }
}

}  // namespace

void CFX_ByteString::Format(const FX_CHAR* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CFX_ByteString::FormatV(const FX_CHAR* format, va_list args) {
  if (!format) {
    Empty();
    return;
  }
  Args estimateArgs;
  va_copy(estimateArgs.ap, args);
  int estimate = EstimateLength(format, estimateArgs);
  va_end(estimateArgs.ap);
  if (estimate == -1) {
    format = "Bad width";
    estimate = 10;
  } else if (estimate == -2) {
    format = "Bad precision";
    estimate = 14;
  }
  // Formatted into a block of its own: the arguments may point into this string.
  CFX_ByteString result;
  FX_CHAR* buf = result.GetBuffer(estimate);
  if (!buf) {
    Empty();
    return;
  }
  Output out(buf, static_cast<size_t>(estimate) + 1);
  Args formatArgs;
  va_copy(formatArgs.ap, args);
  FormatInto(out, format, formatArgs);
  va_end(formatArgs.ap);
  result.ReleaseBuffer(-1);
  *this = std::move(result);
}

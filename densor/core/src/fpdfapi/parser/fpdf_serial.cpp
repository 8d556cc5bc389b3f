/*
 * Turns in-memory PDF objects back into PDF syntax, and supplies the name, number and hex helpers
 * that this syntax needs. The stream operator hands an object to WriteObject. WriteObject recurses
 * through arrays, dictionaries and stream dictionaries with a depth count, and writes any
 * contained object that has an object number as a reference instead of its body. Names go through
 * PDF_NameEncode, which escapes bytes as #XX, and PDF_NameDecode reverses this with
 * PDF_HexDigitValue. Numbers go through PDF_NumberText, which prefers the double kept by
 * GetWritten over the stored float.
 */
#include "fpdfapi/parser/fpdf_serial.h"

#include <charconv>

#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fxcrt/fx_ext.h"

// clang-format off
const char PDF_CharClass[256] = {
  // 0x00: NUL is whitespace, as are TAB, LF, FF and CR.
  'W','R','R','R','R','R','R','R','R','W','W','R','W','W','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  // 0x20: space ! " # $ % & ' ( ) * + , - . /
  'W','R','R','R','R','D','R','R','D','D','R','N','R','N','N','D',
  // 0x30: 0-9 : ; < = > ?
  'N','N','N','N','N','N','N','N','N','N','R','R','D','R','D','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  // 0x50: ... [ \ ] ^ _
  'R','R','R','R','R','R','R','R','R','R','R','D','R','D','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  // 0x70: ... { | } ~ DEL
  'R','R','R','R','R','R','R','R','R','R','R','D','R','D','R','R',
  // 0x80 is whitespace.
  'W','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','R',
  // 0xFF is whitespace.
  'R','R','R','R','R','R','R','R','R','R','R','R','R','R','R','W',
};
// clang-format on

namespace {

// Arrays and dictionaries nest only as deep as the parser allows; objects built in memory could
// nest deeper, so writing stops descending here (the rest is written as null).
constexpr int kMaxWriteDepth = 512;

// Every byte outside "!" to "~" is escaped, not only whitespace: a raw control byte (a vertical tab
// in a Type 3 glyph name) is a separator to other readers, which would split the name there.
bool NameByteNeedsEscape(FX_BYTE ch) {
  // Example: a space (0x20) or a '#' is escaped and 'A' is kept; printable bytes that the table
  // classes 'D' are escaped as well.
  return ch < 0x21 || ch > 0x7E || PDF_CharClass[ch] == 'D' || ch == '#';
}

// The generation is always written as 0, and the trailing space keeps the R apart from whatever
// token follows.
void AppendReference(CFX_ByteTextBuffer& buf, FX_DWORD objnum) {
  buf << " " << objnum << " 0 R ";
}

// The top-level object is written in full even if it has an object number, but every child that
// has one becomes "N 0 R". A null pointer, a depth past kMaxWriteDepth or an unknown type each
// write null. Strings and names get no leading space, unlike the other types.
void WriteObject(CFX_ByteTextBuffer& buf, const CPDF_Object* pObj, int depth) {
  if (!pObj || depth > kMaxWriteDepth) {
    buf << " null";
    return;
  }
  switch (pObj->GetType()) {
    case PDFOBJ_NULL:
      buf << " null";
      break;
    case PDFOBJ_BOOLEAN:
      buf << " " << pObj->GetString();
      break;
    case PDFOBJ_NUMBER:
      buf << " " << PDF_NumberText(pObj);
      break;
    case PDFOBJ_STRING: {
      const CPDF_String* pString = static_cast<const CPDF_String*>(pObj);
      buf << PDF_EncodeString(pString->GetString(), pString->IsHex());
      break;
    }
    case PDFOBJ_NAME:
      buf << "/" << PDF_NameEncode(static_cast<const CPDF_Name*>(pObj)->GetString());
      break;
    case PDFOBJ_REFERENCE:
      AppendReference(buf, static_cast<const CPDF_Reference*>(pObj)->GetRefObjNum());
      break;
    case PDFOBJ_ARRAY: {
      const CPDF_Array* pArray = static_cast<const CPDF_Array*>(pObj);
      buf << "[";
      for (int i = 0; i < pArray->GetCount(); ++i) {
        const CPDF_Object* pElement = pArray->GetElement(i);
        // Array elements use the same reference form as AppendReference but without the trailing
        // space.
        if (pElement && pElement->GetObjNum())
          buf << " " << pElement->GetObjNum() << " 0 R";
        else
          WriteObject(buf, pElement, depth + 1);
      }
      buf << "]";
      break;
    }
    case PDFOBJ_DICTIONARY: {
      const CPDF_Dictionary* pDict = static_cast<const CPDF_Dictionary*>(pObj);
      buf << "<<";
      FX_POSITION pos = pDict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        const CPDF_Object* pValue = pDict->GetNextElement(pos, key);
        buf << "/" << PDF_NameEncode(key);
        // A dictionary value with an object number is written by reference, not inlined.
        if (pValue && pValue->GetObjNum())
          AppendReference(buf, pValue->GetObjNum());
        else
          WriteObject(buf, pValue, depth + 1);
      }
      buf << ">>";
      break;
    }
    case PDFOBJ_STREAM: {
      const CPDF_Stream* pStream = static_cast<const CPDF_Stream*>(pObj);
      // The stream's dictionary goes first, then the data loaded by CPDF_StreamAccessor between
      // "stream" and "endstream", each framed with CRLF.
      WriteObject(buf, pStream->GetDict(), depth + 1);
      buf << "stream\r\n";
      CPDF_StreamAccessor acc;
      acc.LoadAllData(pStream, TRUE);
      if (acc.GetSize())
        buf.AppendBlock(acc.GetData(), static_cast<FX_STRSIZE>(acc.GetSize()));
      buf << "\r\nendstream";
      break;
    }
    default:
      buf << " null";
      break;
  }
}

}  // namespace

// Starts the depth at 0, so nesting levels 0 through kMaxWriteDepth are written and deeper ones
// become null.
CFX_ByteTextBuffer& operator<<(CFX_ByteTextBuffer& buf, const CPDF_Object* pObj) {
  WriteObject(buf, pObj, 0);
  return buf;
}

// Counts escapes first, so a name needing none is returned unchanged without a new buffer. Each
// escaped byte grows from 1 to 3 bytes. Example: "A B" has one escape, so the buffer is 3 + 2 = 5
// bytes and the result is "A#20B".
CFX_ByteString PDF_NameEncode(const CFX_ByteString& orig) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  FX_STRSIZE len = orig.GetLength();
  FX_STRSIZE escaped = 0;
  for (FX_STRSIZE i = 0; i < len; ++i) {
    if (NameByteNeedsEscape(orig.GetAt(i)))
      escaped++;
  }
  if (!escaped)
    return orig;
  CFX_ByteString result;
  FX_CHAR* dest = result.GetBuffer(len + escaped * 2);
  // A failed allocation yields an empty string.
  if (!dest)
    return CFX_ByteString();
  FX_STRSIZE out = 0;
  for (FX_STRSIZE i = 0; i < len; ++i) {
    FX_BYTE ch = orig.GetAt(i);
    if (NameByteNeedsEscape(ch)) {
      dest[out++] = '#';
      // High nibble then low nibble, in upper-case hex: 0x0B becomes "#0B".
      dest[out++] = kHexDigits[ch >> 4];
      dest[out++] = kHexDigits[ch & 15];
    } else {
      dest[out++] = static_cast<FX_CHAR>(ch);
    }
  }
  result.ReleaseBuffer(out);
  return result;
}

CFX_ByteString PDF_NameDecode(const CFX_ByteStringView& orig) {
  FX_STRSIZE len = orig.GetLength();
  FX_LPCBYTE src = orig.raw_str();
  // Empty, null or #-free input is returned as a copy without any decoding.
  if (!len || !src || !FXSYS_memchr(src, '#', len))
    return CFX_ByteString(orig);
  CFX_ByteString result;
  // Decoding only shrinks, so len bytes always suffice.
  FX_CHAR* dest = result.GetBuffer(len);
  if (!dest)
    return CFX_ByteString();
  FX_STRSIZE out = 0;
  for (FX_STRSIZE i = 0; i < len; ++i) {
    // A '#' needs two bytes after it, so a trailing "#" or "#4" is copied literally. Example:
    // "A#41" gives "AA", and "#zz" gives a NUL byte.
    if (src[i] == '#' && i + 2 < len) {
      // A non-digit counts as 0.
      const int hi = PDF_HexDigitValue(src[i + 1]), lo = PDF_HexDigitValue(src[i + 2]);
      dest[out++] = static_cast<FX_CHAR>((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
      i += 2;
    } else {
      dest[out++] = static_cast<FX_CHAR>(src[i]);
    }
  }
  result.ReleaseBuffer(out);
  return result;
}

CFX_ByteString PDF_NameDecode(const CFX_ByteString& orig) {
  // Skips the view conversion when there is no '#' to decode.
  if (orig.Find('#') < 0)
    return orig;
  return PDF_NameDecode(orig.AsView());
}

// Clamps to [0, 1]; a NaN fails both tests and comes back unchanged.
FX_FLOAT FX_ClampUnit(FX_FLOAT value) {
  if (value < 0)
    return 0;
  if (value > 1)
    return 1;
  return value;
}

// Returns 0 to 15 for a hex digit of either case and -1 otherwise; callers must check for -1.
int PDF_HexDigitValue(FX_BYTE ch) {
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  if (ch >= 'a' && ch <= 'f')
    return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F')
    return ch - 'A' + 10;
  return -1;
}

// Integers and non-numbers use GetString, and a null pointer gives an empty string. A reference
// that resolves to a number yields the number's own text.
CFX_ByteString PDF_NumberText(const CPDF_Object* pObj) {
  const CPDF_Object* pDirect = pObj ? pObj->GetDirect() : nullptr;
  if (!pDirect || !pDirect->IsNumber())
    return pObj ? pObj->GetString() : CFX_ByteString();
  const CPDF_Number* pNumber = static_cast<const CPDF_Number*>(pDirect);
  if (pNumber->IsInteger())
    return pNumber->GetString();
  // A real read from the file goes back as it was written there (its shortest form).
  double written = pNumber->GetWritten();
  // written == written rejects NaN, and the ±1e15 bound keeps infinities and long integer parts
  // out. to_chars without a precision gives the shortest fixed text that reads back to the same
  // double, e.g. 0.1 gives "0.1". -0.0 is mapped to 0.0 so that it prints as "0".
  if (written == written && written > -1e15 && written < 1e15) {
    char exact[64];
    std::to_chars_result r = std::to_chars(exact, exact + sizeof(exact), written == 0 ? 0.0 : written, std::chars_format::fixed);
    // A value too small for 64 fixed characters, such as 1e-70, fails here and falls through.
    if (r.ec == std::errc())
      return CFX_ByteString(exact, static_cast<FX_STRSIZE>(r.ptr - exact));
  }
  FX_CHAR text[64];
  // The fallback formats the stored float, not the written double.
  FX_STRSIZE len = FX_FloatToShortestString(pNumber->GetNumber(), text);
  return CFX_ByteString(text, len);
}

// The content scanner and the inline-image data helpers.
#include <algorithm>

#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/fpdf_page/cpdf_streamcontentparser.h"
#include "fpdfapi/fpdf_page/fpdf_page_limits.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_jpeg.h"
#include "fxcodec/fx_codec_linedecoder.h"

namespace {

// Literal and hexadecimal strings of content are cut to this length.
constexpr FX_DWORD kMaxStringLength = 32767;

// These four tests look the byte up in PDF_CharClass; a byte whose class is none of these letters
// passes none of them.
bool IsWhite(FX_BYTE ch) {
  return PDF_CharClass[ch] == 'W';
}
bool IsDelimiter(FX_BYTE ch) {
  return PDF_CharClass[ch] == 'D';
}
bool IsNumeric(FX_BYTE ch) {
  return PDF_CharClass[ch] == 'N';
}
bool IsRegular(FX_BYTE ch) {
  return PDF_CharClass[ch] == 'R';
}

const struct AbbrPair {
  const char* abbr;
  const char* full;
} kInlineKeyAbbr[] = {
    {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"D", "Decode"}, {"DP", "DecodeParms"}, {"F", "Filter"},
    {"H", "Height"},             {"IM", "ImageMask"},  {"I", "Interpolate"}, {"W", "Width"},
};

const AbbrPair kInlineValueAbbr[] = {
    {"G", "DeviceGray"},     {"RGB", "DeviceRGB"},     {"CMYK", "DeviceCMYK"},   {"I", "Indexed"},
    {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"}, {"LZW", "LZWDecode"},     {"Fl", "FlateDecode"},
    {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"},
};

// Linear search by exact match; a name found in neither column gives an empty view, which callers
// read as no mapping.
template <size_t N>
CFX_ByteStringView FindAbbr(const AbbrPair (&table)[N], const CFX_ByteStringView& name, bool bToFull) {
  for (const AbbrPair& pair : table) {
    if (name == (bToFull ? pair.abbr : pair.full))
      return bToFull ? pair.full : pair.abbr;
  }
  return CFX_ByteStringView();
}

void ReplaceAbbr(CPDF_Object* pObj, bool bToFull, int depth);

// Every name value, under any key, goes through the value table, and other values are recursed
// into. A key is renamed only when its other form is absent, so with both W and Width present, W
// stays. Each collected key is a heap copy, freed after renaming.
void ReplaceAbbrInDictionary(CPDF_Dictionary* pDict, bool bToFull, int depth) {
  CFX_PtrArray renames;
  FX_POSITION pos = pDict->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pValue = pDict->GetNextElement(pos, key);
    CFX_ByteStringView other = FindAbbr(kInlineKeyAbbr, key.AsView(), bToFull);
    if (!other.IsEmpty()) {
      // Renaming while iterating would skip entries: collect the pairs first.
      CFX_ByteString* pPair = FX_New<CFX_ByteString>(key);
      if (pPair && !renames.Add(pPair))
        FX_Delete(pPair);
    }
    if (pValue && pValue->IsName()) {
      CFX_ByteStringView value = FindAbbr(kInlineValueAbbr, pValue->GetConstString(), bToFull);
      if (!value.IsEmpty())
        static_cast<CPDF_Name*>(pValue)->SetString(CFX_ByteString(value));
    } else if (pValue) {
      ReplaceAbbr(pValue, bToFull, depth + 1);
    }
  }
  for (int i = 0; i < renames.GetSize(); i++) {
    CFX_ByteString* pKey = static_cast<CFX_ByteString*>(renames[i]);
    CFX_ByteStringView other = FindAbbr(kInlineKeyAbbr, pKey->AsView(), bToFull);
    if (!pDict->KeyExist(other))
      pDict->ReplaceKey(pKey->AsView(), other);
    FX_Delete(pKey);
  }
}

// Elements change in place, so when expanding, [/AHx /Fl] becomes [/ASCIIHexDecode /FlateDecode].
void ReplaceAbbrInArray(CPDF_Array* pArray, bool bToFull, int depth) {
  for (int i = 0; i < pArray->GetCount(); i++) {
    CPDF_Object* pElement = pArray->GetElement(i);
    if (pElement && pElement->IsName()) {
      CFX_ByteStringView value = FindAbbr(kInlineValueAbbr, pElement->GetConstString(), bToFull);
      if (!value.IsEmpty())
        static_cast<CPDF_Name*>(pElement)->SetString(CFX_ByteString(value));
    } else if (pElement) {
      ReplaceAbbr(pElement, bToFull, depth + 1);
    }
  }
}

// Depth starts at 0 at the top; beyond kMaxContentObjectDepth, objects are left as they are.
void ReplaceAbbr(CPDF_Object* pObj, bool bToFull, int depth) {
  if (!pObj || depth > fpdf_page_limits::kMaxContentObjectDepth)
    return;
  if (CPDF_Dictionary* pDict = pObj->AsDictionary())
    ReplaceAbbrInDictionary(pDict, bToFull, depth);
  else if (CPDF_Array* pArray = pObj->AsArray())
    ReplaceAbbrInArray(pArray, bToFull, depth);
}

CFX_JpegCodec* JpegCodec() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  return pManager ? pManager->GetJpegCodec() : nullptr;
}

}  // namespace

void PDF_ExpandInlineAbbreviations(CPDF_Object* pObj) {
  ReplaceAbbr(pObj, true, 0);
}

void PDF_AbbreviateInline(CPDF_Object* pObj) {
  ReplaceAbbr(pObj, false, 0);
}

// Owns pDecoder and deletes it on every path once it is non-null. The row size is width times
// components times bits, rounded up to bytes: 100 pixels of 3 components at 8 bits give (2400 + 7)
// / 8 = 300. The check keeps pitch times height below 0x40000000. Returns the decoder's source
// offset, or -1 with dest_buf null.
FX_INT32 PDF_DecodeAllScanlines(CFX_LineDecoder* pDecoder, FX_LPBYTE& dest_buf, FX_DWORD& dest_size) {
  dest_buf = nullptr;
  dest_size = 0;
  if (!pDecoder)
    return -1;
  FX_INT64 pitch64 = (static_cast<FX_INT64>(pDecoder->GetWidth()) * pDecoder->GetComponentCount() *
                          pDecoder->GetBitsPerComponent() +
                      7) /
                     8;
  int height = pDecoder->GetHeight();
  if (height <= 0 || pitch64 < 0 || 0x40000000 / height < pitch64) {
    delete pDecoder;
    return -1;
  }
  FX_DWORD pitch = static_cast<FX_DWORD>(pitch64);
  dest_buf = FX_AllocN<FX_BYTE>(static_cast<size_t>(pitch) * height > 0 ? static_cast<size_t>(pitch) * height : 1);
  if (!dest_buf) {
    delete pDecoder;
    return -1;
  }
  dest_size = pitch * height;
  // Copying stops at the first scanline the decoder cannot give, but dest_size still counts every
  // row.
  for (int row = 0; row < height; row++) {
    FX_LPBYTE pLine = pDecoder->GetScanline(row);
    if (!pLine)
      break;
    FXSYS_memcpy(dest_buf + row * pitch, pLine, pitch);
  }
  FX_INT32 srcoff = pDecoder->GetSourceOffset();
  delete pDecoder;
  return srcoff;
}

// Both full and short filter names are accepted. Fax and DCT data return where their scanline
// decoder stopped. The others return the bytes used, and 0xFFFFFFFF means failure. An unknown
// filter gives -1 and no output.
FX_INT32 PDF_DecodeInlineStream(FX_LPCBYTE src_buf, FX_DWORD limit, int width, int height,
                                const CFX_ByteString& decoder, CPDF_Dictionary* pParam, FX_LPBYTE& dest_buf,
                                FX_DWORD& dest_size) {
  FX_DWORD used = 0xFFFFFFFFu;
  if (decoder == "CCITTFaxDecode" || decoder == "CCF") {
    CFX_LineDecoder* pDecoder = FPDFAPI_CreateFaxDecoder(src_buf, limit, width, height, pParam);
    return PDF_DecodeAllScanlines(pDecoder, dest_buf, dest_size);
  }
  // For Flate, dest_size enters as the expected size (ReadInlineStream fills it) and is used as an
  // estimate; LZW gets 0.
  if (decoder == "ASCII85Decode" || decoder == "A85")
    used = A85Decode(src_buf, limit, dest_buf, dest_size);
  else if (decoder == "ASCIIHexDecode" || decoder == "AHx")
    used = HexDecode(src_buf, limit, dest_buf, dest_size);
  else if (decoder == "FlateDecode" || decoder == "Fl")
    used = FPDFAPI_FlateOrLZWDecode(FALSE, src_buf, limit, pParam, dest_size, dest_buf, dest_size);
  else if (decoder == "LZWDecode" || decoder == "LZW")
    used = FPDFAPI_FlateOrLZWDecode(TRUE, src_buf, limit, pParam, 0, dest_buf, dest_size);
  else if (decoder == "DCTDecode" || decoder == "DCT") {
    CFX_JpegCodec* pJpeg = JpegCodec();
    CFX_LineDecoder* pDecoder =
        pJpeg ? pJpeg->CreateDecoder(src_buf, limit, width, height, 0, pParam ? pParam->GetInteger("ColorTransform", 1) : 1)
              : nullptr;
    return PDF_DecodeAllScanlines(pDecoder, dest_buf, dest_size);
  } else if (decoder == "RunLengthDecode" || decoder == "RL")
    used = RunLengthDecode(src_buf, limit, dest_buf, dest_size);
  else {
    dest_buf = nullptr;
    dest_size = 0;
    return -1;
  }
  // Values above the FX_INT32 range are rejected as well, so the returned count is never negative.
  if (used == 0xFFFFFFFFu || used > 0x7FFFFFFF)
    return -1;
  return static_cast<FX_INT32>(used);
}

// ---------------------------------------------------------------------------------------------

CPDF_ContentSyntax::CPDF_ContentSyntax(FX_LPCBYTE pData, FX_DWORD dwSize)
    : m_pData(pData),
      m_Size(dwSize),
      m_Pos(0),
      m_WordSize(0),
      m_pLastObj(nullptr),
      m_pStreamEnds(nullptr),
      m_nStreamEnds(0),
      m_DataOffset(0) {
  m_WordBuffer[0] = 0;
}

// Stream ends are offsets in the joined data, and m_DataOffset is where this scanner's data starts
// in it. With ends 100 and 250, m_DataOffset 80 and m_Pos 15, the position is 95, the next end is
// 100 and the limit is 20. At exactly 100, upper_bound passes that end, so a word that starts at a
// join is not cut to nothing.
FX_DWORD CPDF_ContentSyntax::WordLimit() const {
  if (!m_nStreamEnds)
    return m_Size;
  // The first stream end after the current position; ends before the data cannot be met.
  const FX_DWORD* pEnd = std::upper_bound(m_pStreamEnds, m_pStreamEnds + m_nStreamEnds, m_DataOffset + m_Pos);
  if (pEnd == m_pStreamEnds + m_nStreamEnds)
    return m_Size;
  FX_DWORD limit = *pEnd - m_DataOffset;
  return limit < m_Size ? limit : m_Size;
}

CPDF_ContentSyntax::~CPDF_ContentSyntax() {
  if (m_pLastObj)
    m_pLastObj->Release();
}

// Comments run to the line end even across joins, because only words are bounded. A delimiter
// other than / leads to a whole object in m_pLastObj, which is released at the next call.
// Otherwise one word is read: all numeric bytes make a Number, a leading / makes a Name, and true,
// false and null become objects.
CPDF_ContentSyntax::ElementType CPDF_ContentSyntax::ParseNextElement() {
  if (m_pLastObj) {
    m_pLastObj->Release();
    m_pLastObj = nullptr;
  }
  m_WordSize = 0;
  m_WordBuffer[0] = 0;
  m_bBroken = false;
  while (true) {
    while (PositionIsInBounds() && IsWhite(m_pData[m_Pos]))
      m_Pos++;
    if (!PositionIsInBounds())
      return EndOfData;
    if (m_pData[m_Pos] != '%')
      break;
    while (PositionIsInBounds() && m_pData[m_Pos] != '\r' && m_pData[m_Pos] != '\n')
      m_Pos++;
  }
  FX_BYTE ch = m_pData[m_Pos];
  if (IsDelimiter(ch) && ch != '/') {
    m_pLastObj = ReadNextObject(FALSE, FALSE);
    return Others;
  }
  bool bIsNumber = true;
  const FX_DWORD limit = WordLimit();
  while (m_Pos < limit) {
    ch = m_pData[m_Pos];
    if (m_WordSize && (IsWhite(ch) || IsDelimiter(ch)))
      break;
    if (!IsNumeric(ch))
      bIsNumber = false;
    // Bytes past the 256th are consumed but not stored, so an overlong word is cut short rather
    // than split in two.
    if (m_WordSize < 256)
      m_WordBuffer[m_WordSize++] = ch;
    m_Pos++;
    if (m_WordSize == 1 && ch == '/')
      continue;
  }
  m_WordBuffer[m_WordSize] = 0;
  if (bIsNumber)
    return Number;
  if (m_WordBuffer[0] == '/')
    return Name;
  if (m_WordSize == 4 && FXSYS_memcmp(m_WordBuffer, "true", 4) == 0) {
    m_pLastObj = new CPDF_Boolean(TRUE);
    return Others;
  }
  if (m_WordSize == 5 && FXSYS_memcmp(m_WordBuffer, "false", 5) == 0) {
    m_pLastObj = new CPDF_Boolean(FALSE);
    return Others;
  }
  if (m_WordSize == 4 && FXSYS_memcmp(m_WordBuffer, "null", 4) == 0) {
    m_pLastObj = new CPDF_Null;
    return Others;
  }
  return Keyword;
}

// Unlike ParseNextElement, a / name takes only regular and numeric bytes here. << and >> come back
// as two-byte words and other delimiters as single bytes. m_WordSize 0 means the data ended.
void CPDF_ContentSyntax::GetNextWord(FX_BOOL& bIsNumber) {
  m_WordSize = 0;
  bIsNumber = TRUE;
  while (true) {
    while (PositionIsInBounds() && IsWhite(m_pData[m_Pos]))
      m_Pos++;
    if (!PositionIsInBounds()) {
      m_WordBuffer[0] = 0;
      return;
    }
    if (m_pData[m_Pos] != '%')
      break;
    while (PositionIsInBounds() && m_pData[m_Pos] != '\r' && m_pData[m_Pos] != '\n')
      m_Pos++;
  }
  const FX_DWORD limit = WordLimit();
  FX_BYTE ch = m_pData[m_Pos++];
  if (IsDelimiter(ch)) {
    bIsNumber = FALSE;
    m_WordBuffer[m_WordSize++] = ch;
    if (ch == '/') {
      while (m_Pos < limit) {
        ch = m_pData[m_Pos];
        if (!IsRegular(ch) && !IsNumeric(ch))
          break;
        if (m_WordSize < 256)
          m_WordBuffer[m_WordSize++] = ch;
        m_Pos++;
      }
    } else if ((ch == '<' || ch == '>') && PositionIsInBounds() && m_pData[m_Pos] == ch) {
      m_WordBuffer[m_WordSize++] = ch;
      m_Pos++;
    }
    m_WordBuffer[m_WordSize] = 0;
    return;
  }
  // The first byte is stored before the limit is tested, so a word holds at least one byte even at
  // a join.
  while (true) {
    if (m_WordSize < 256)
      m_WordBuffer[m_WordSize++] = ch;
    if (!IsNumeric(ch))
      bIsNumber = FALSE;
    if (m_Pos >= limit)
      break;
    ch = m_pData[m_Pos];
    if (IsDelimiter(ch) || IsWhite(ch))
      break;
    m_Pos++;
  }
  m_WordBuffer[m_WordSize] = 0;
}

// Reads after ( up to the matching ), keeping balanced inner parentheses. Joins are ignored, so an
// open string runs on into the next stream. status is 0 for text, 1 after a backslash, 2 and 3
// after one and two octal digits, and 4 after backslash-CR, where a following LF is also dropped.
CFX_ByteString CPDF_ContentSyntax::ReadString() {
  CFX_ByteTextBuffer buf;
  int parlevel = 0;
  int status = 0, iEscCode = 0;
  while (PositionIsInBounds()) {
    FX_BYTE ch = m_pData[m_Pos++];
    switch (status) {
      case 0:
        if (ch == ')') {
          if (parlevel == 0) {
            CFX_ByteString result(buf.GetByteString());
            return result.GetLength() > static_cast<FX_STRSIZE>(kMaxStringLength) ? result.Left(kMaxStringLength)
                                                                                   : result;
          }
          parlevel--;
          buf.AppendByte(')');
        } else if (ch == '(') {
          parlevel++;
          buf.AppendByte('(');
        } else if (ch == '\\') {
          status = 1;
        } else {
          buf.AppendByte(ch);
        }
        break;
      case 1:
        // Up to three octal digits make one byte: \101 is 1*64 + 0*8 + 1 = 65. A shorter run ends
        // at a non-octal byte, which is stepped back over and read again; \777 = 511 keeps only
        // its low eight bits.
        if (ch >= '0' && ch <= '7') {
          iEscCode = ch - '0';
          status = 2;
          break;
        }
        if (ch == 'n')
          buf.AppendByte('\n');
        else if (ch == 'r')
          buf.AppendByte('\r');
        else if (ch == 't')
          buf.AppendByte('\t');
        else if (ch == 'b')
          buf.AppendByte('\b');
        else if (ch == 'f')
          buf.AppendByte('\f');
        else if (ch == '\r') {
          status = 4;
          break;
        } else if (ch == '\n') {
        } else {
          buf.AppendByte(ch);
        }
        status = 0;
        break;
      case 2:
        if (ch >= '0' && ch <= '7') {
          iEscCode = iEscCode * 8 + ch - '0';
          status = 3;
        } else {
          buf.AppendByte(static_cast<FX_BYTE>(iEscCode));
          status = 0;
          m_Pos--;
        }
        break;
      case 3:
        if (ch >= '0' && ch <= '7') {
          iEscCode = iEscCode * 8 + ch - '0';
          buf.AppendByte(static_cast<FX_BYTE>(iEscCode));
          status = 0;
        } else {
          buf.AppendByte(static_cast<FX_BYTE>(iEscCode));
          status = 0;
          m_Pos--;
        }
        break;
      case 4:
        status = 0;
        if (ch != '\n')
          m_Pos--;
        break;
    }
    // The buffer is emptied once it passes twice the cap, which bounds the memory an unclosed
    // string takes.
    if (buf.GetSize() > static_cast<FX_STRSIZE>(kMaxStringLength) * 2)
      buf.Clear();
  }
  if (status == 2 || status == 3)
    buf.AppendByte(static_cast<FX_BYTE>(iEscCode));
  CFX_ByteString result(buf.GetByteString());
  return result.GetLength() > static_cast<FX_STRSIZE>(kMaxStringLength) ? result.Left(kMaxStringLength) : result;
}

// Reads after < up to >. Bytes that are not hex digits are skipped, and each two digits make one
// byte. A lone last digit is the high half, so <4> gives 0x40. Output stops growing at
// kMaxStringLength bytes.
CFX_ByteString CPDF_ContentSyntax::ReadHexString() {
  CFX_ByteTextBuffer buf;
  bool bFirst = true;
  int code = 0;
  while (PositionIsInBounds()) {
    FX_BYTE ch = m_pData[m_Pos++];
    if (ch == '>')
      break;
    int digit = PDF_HexDigitValue(ch);
    if (digit < 0)
      continue;
    if (bFirst) {
      code = digit * 16;
    } else {
      code += digit;
      if (buf.GetSize() < static_cast<FX_STRSIZE>(kMaxStringLength))
        buf.AppendByte(static_cast<FX_BYTE>(code));
    }
    bFirst = !bFirst;
  }
  if (!bFirst && buf.GetSize() < static_cast<FX_STRSIZE>(kMaxStringLength))
    buf.AppendByte(static_cast<FX_BYTE>(code));
  return CFX_ByteString(buf.GetByteString());
}

// m_bBroken then reports only on this object: it is set when a dictionary or array was cut off or
// nested too deep.
CPDF_Object* CPDF_ContentSyntax::ReadNextObject(FX_BOOL bAllowNestedArray, FX_BOOL bInArray) {
  m_bBroken = false;
  return ReadObject(bAllowNestedArray, bInArray, 0);
}

// Returns null for a keyword, an unmatched ] or >, or the data's end. The word stays in
// m_WordBuffer so the caller can tell which.
CPDF_Object* CPDF_ContentSyntax::ReadObject(FX_BOOL bAllowNestedArray, FX_BOOL bInArray, int depth) {
  // Deeper operands count as broken content: the enclosing arrays and dictionaries end as at the
  // end of the data (an unconsumed word would have them ask again for ever).
  if (depth > fpdf_page_limits::kMaxContentObjectDepth) {
    m_WordSize = 0;
    m_WordBuffer[0] = 0;
    m_bBroken = true;
    return nullptr;
  }
  FX_BOOL bIsNumber;
  GetNextWord(bIsNumber);
  if (m_WordSize == 0)
    return nullptr;
  if (bIsNumber) {
    m_WordBuffer[m_WordSize] = 0;
    return CPDF_Number::Create(CFX_ByteStringView(m_WordBuffer, static_cast<FX_STRSIZE>(m_WordSize)));
  }
  FX_BYTE type = m_WordBuffer[0];
  if (type == '/') {
    return new CPDF_Name(
        PDF_NameDecode(CFX_ByteStringView(m_WordBuffer + 1, static_cast<FX_STRSIZE>(m_WordSize - 1))));
  }
  if (type == '(')
    return new CPDF_String(ReadString());
  if (type == '<') {
    if (m_WordSize == 1)
      return new CPDF_String(ReadHexString(), TRUE);
    // Each key must be a / word, and only >> closes the dictionary. A bare / key decodes as empty,
    // and its value is read and dropped.
    CPDF_Dictionary* pDict = new CPDF_Dictionary;
    if (!pDict)
      return nullptr;
    while (true) {
      GetNextWord(bIsNumber);
      if (m_WordSize == 2 && m_WordBuffer[0] == '>')
        break;
      // Content that is no key (or the data's end) breaks the dictionary off; other readers
      // may take it in (poppler reads on to the end of the data).
      if (m_WordSize == 0 || m_WordBuffer[0] != '/') {
        pDict->Release();
        m_bBroken = true;
        return nullptr;
      }
      CFX_ByteString key =
          PDF_NameDecode(CFX_ByteStringView(m_WordBuffer + 1, static_cast<FX_STRSIZE>(m_WordSize - 1)));
      CPDF_Object* pObj = ReadObject(TRUE, FALSE, depth + 1);
      if (!pObj) {
        pDict->Release();
        m_bBroken = true;
        return nullptr;
      }
      if (key.IsEmpty())
        pObj->Release();
      else
        pDict->SetAt(key.AsView(), pObj);
    }
    return pDict;
  }
  if (type == '[') {
    // Here an inner [ gives null, and the loop below drops it. The inner elements then join the
    // outer array, and the inner ] closes it.
    if (!bAllowNestedArray && bInArray)
      return nullptr;
    CPDF_Array* pArray = new CPDF_Array;
    if (!pArray)
      return nullptr;
    while (true) {
      CPDF_Object* pObj = ReadObject(bAllowNestedArray, TRUE, depth + 1);
      if (pObj) {
        pArray->Add(pObj);
        continue;
      }
      // The data's end leaves it open. (Operators before its "]" are taken in, as other readers
      // take them.)
      if (m_WordSize == 0 || m_WordBuffer[0] == ']') {
        if (m_WordSize == 0)
          m_bBroken = true;
        break;
      }
    }
    return pArray;
  }
  if (m_WordSize == 4 && FXSYS_memcmp(m_WordBuffer, "true", 4) == 0)
    return new CPDF_Boolean(TRUE);
  if (m_WordSize == 5 && FXSYS_memcmp(m_WordBuffer, "false", 5) == 0)
    return new CPDF_Boolean(FALSE);
  if (m_WordSize == 4 && FXSYS_memcmp(m_WordBuffer, "null", 4) == 0)
    return new CPDF_Null;
  return nullptr;
}

// Only the first filter of an array is used, with the first DecodeParms entry to match. Without a
// colour space, the image is one component at one bit. With one, BitsPerComponent is used, and the
// component count comes from the colour space, or is 3 if it fails to load.
CPDF_Stream* CPDF_ContentSyntax::ReadInlineStream(CPDF_Document* pDoc, CPDF_Dictionary* pDict, CPDF_Object* pCSObj,
                                                  FX_BOOL bDecode) {
  if (!PositionIsInBounds())
    return nullptr;
  // Only the one white byte that ends ID is skipped; any further white space is data.
  if (IsWhite(m_pData[m_Pos]))
    m_Pos++;
  CFX_ByteString decoder;
  CPDF_Dictionary* pParam = nullptr;
  CPDF_Object* pFilter = pDict->GetElementValue("Filter");
  if (pFilter) {
    if (CPDF_Array* pArray = pFilter->AsArray()) {
      decoder = pArray->GetStringAt(0);
      CPDF_Array* pParams = pDict->GetArray("DecodeParms");
      if (pParams)
        pParam = pParams->GetDictAt(0);
    } else {
      decoder = pFilter->GetString();
      pParam = pDict->GetDict("DecodeParms");
    }
  }
  FX_DWORD width = static_cast<FX_DWORD>(pDict->GetInteger("Width"));
  FX_DWORD height = static_cast<FX_DWORD>(pDict->GetInteger("Height"));
  FX_UINT64 bpc = 1;
  FX_UINT64 nComponents = 1;
  if (pCSObj) {
    bpc = static_cast<FX_DWORD>(pDict->GetInteger("BitsPerComponent"));
    nComponents = 3;
    if (CPDF_ColorSpace* pCS = pDoc ? pDoc->LoadColorSpace(pCSObj, nullptr) : nullptr) {
      nComponents = static_cast<FX_DWORD>(pCS->CountComponents());
      if (pCS->GetArray())
        pDoc->ReleaseColorSpace(pCS->GetArray());
    }
  }
  // 10 pixels at 8 bits and 3 components give 240 bits, so 30 bytes a row and 120 bytes for 4
  // rows. Sizes beyond 32 bits return null.
  FX_UINT64 bitsPerRow = bpc * width * nComponents;
  if (bitsPerRow > 0x7FFFFFF8u || bpc > 0xFFFFFFFFu || width > 0x7FFFFFFFu)
    return nullptr;
  // Decoders of scan lines tell where they stopped reading, which may be short of the data's end.
  m_bInlineEndNear = decoder == "DCTDecode" || decoder == "DCT" || decoder == "CCITTFaxDecode" || decoder == "CCF";
  FX_UINT64 expected64 = static_cast<FX_UINT64>(height) * ((bitsPerRow + 7) / 8);
  if (expected64 > 0xFFFFFFFFu)
    return nullptr;
  FX_DWORD dwOrigSize = static_cast<FX_DWORD>(expected64);
  FX_LPBYTE pData = nullptr;
  FX_DWORD dwStreamSize;
  if (decoder.IsEmpty()) {
    FX_DWORD left = m_Size - m_Pos;
    dwStreamSize = dwOrigSize < left ? dwOrigSize : left;
    pData = FX_AllocN<FX_BYTE>(dwStreamSize ? dwStreamSize : 1);
    if (!pData)
      return nullptr;
    FXSYS_memcpy(pData, m_pData + m_Pos, dwStreamSize);
    m_Pos += dwStreamSize;
    m_InlineDataEnd = m_Pos;
  } else {
    FX_DWORD dwDestSize = dwOrigSize;
    FX_INT32 used = PDF_DecodeInlineStream(m_pData + m_Pos, m_Size - m_Pos, static_cast<int>(width),
                                           static_cast<int>(height > 0x7FFFFFFF ? 0x7FFFFFFF : height), decoder,
                                           pParam, pData, dwDestSize);
    if (used < 0) {
      FX_Free(pData);
      return nullptr;
    }
    // With bDecode the stream holds decoded bytes, and the filter that was used is removed, so the
    // dictionary matches the stored data.
    if (bDecode) {
      m_Pos += static_cast<FX_DWORD>(used) < m_Size - m_Pos ? static_cast<FX_DWORD>(used) : m_Size - m_Pos;
      m_InlineDataEnd = m_Pos;
      dwStreamSize = dwDestSize;
      if (CPDF_Array* pArray = pFilter->AsArray()) {
        pArray->RemoveAt(0);
        if (CPDF_Array* pParams = pDict->GetArray("DecodeParms"))
          pParams->RemoveAt(0);
      } else {
        pDict->RemoveAt("Filter");
        pDict->RemoveAt("DecodeParms");
      }
    } else {
      // Without bDecode the encoded bytes are kept. After skipping the bytes used, elements are
      // read up to the keyword EI, and the position is set back before it. The copy therefore runs
      // up to EI, including any white space before it.
      FX_Free(pData);
      pData = nullptr;
      FX_DWORD dwSavePos = m_Pos;
      m_Pos += static_cast<FX_DWORD>(used) < m_Size - m_Pos ? static_cast<FX_DWORD>(used) : m_Size - m_Pos;
      m_InlineDataEnd = m_Pos;
      while (true) {
        FX_DWORD dwPrevPos = m_Pos;
        ElementType type = ParseNextElement();
        if (type == EndOfData)
          break;
        if (type == Keyword && m_WordSize == 2 && m_WordBuffer[0] == 'E' && m_WordBuffer[1] == 'I') {
          m_Pos = dwPrevPos;
          break;
        }
      }
      if (m_pLastObj) {
        m_pLastObj->Release();
        m_pLastObj = nullptr;
      }
      dwStreamSize = m_Pos - dwSavePos;
      pData = FX_AllocN<FX_BYTE>(dwStreamSize ? dwStreamSize : 1);
      if (!pData)
        return nullptr;
      FXSYS_memcpy(pData, m_pData + dwSavePos, dwStreamSize);
    }
  }
  pDict->SetAtInteger("Length", static_cast<int>(dwStreamSize));
  CPDF_Stream* pStream = new CPDF_Stream(pData, dwStreamSize, pDict);
  if (!pStream)
    FX_Free(pData);
  return pStream;
}

// Tells whether the EI at eiAt ends this image. Unless the filter is DCT or CCITT, only white
// space may lie between the data's end and EI. For those two filters, the first EI standing as a
// word after the data's end must be the one at eiAt.
bool CPDF_ContentSyntax::InlineImageEndsAt(FX_DWORD eiAt) const {
  FX_DWORD pos = m_InlineDataEnd;
  if (!m_bInlineEndNear) {
    while (pos < m_Size && IsWhite(m_pData[pos]))
      pos++;
    return pos == eiAt;
  }
  // The first "EI" that stands as a word from there on: after white space (or right at the data's
  // end), before white space, a delimiter or the end.
  for (; pos + 2 <= m_Size; pos++) {
    if (m_pData[pos] != 'E' || m_pData[pos + 1] != 'I')
      continue;
    if (pos > m_InlineDataEnd && !IsWhite(m_pData[pos - 1]))
      continue;
    if (pos + 2 < m_Size && !IsWhite(m_pData[pos + 2]) && !IsDelimiter(m_pData[pos + 2]))
      continue;
    return pos == eiAt;
  }
  return false;
}

// Steps over runs of numbers and white space, each closed by m, l, c, v, y or re standing as a
// word. It stops at the start of the first run not closed that way. On 10 20 m 30 40 l S it stops
// right after l.
void CPDF_ContentSyntax::SkipPathObject() {
  FX_DWORD dwSavePos = m_Pos;
  while (true) {
    FX_DWORD dwBeforeRun = m_Pos;
    while (PositionIsInBounds()) {
      FX_BYTE ch = m_pData[m_Pos];
      if (IsWhite(ch)) {
        m_Pos++;
        continue;
      }
      if (!IsNumeric(ch))
        break;
      while (PositionIsInBounds() && IsNumeric(m_pData[m_Pos]))
        m_Pos++;
    }
    // When the data ends inside a run, the position goes back to that run's start.
    if (!PositionIsInBounds()) {
      m_Pos = dwBeforeRun == dwSavePos ? dwSavePos : dwBeforeRun;
      return;
    }
    FX_DWORD opStart = m_Pos;
    while (PositionIsInBounds() && IsRegular(m_pData[m_Pos]))
      m_Pos++;
    FX_DWORD opLen = m_Pos - opStart;
    // strchr also matches the terminating NUL, so a zero byte is ruled out on its own.
    bool bPathOp = (opLen == 1 && FXSYS_strchr("mlcvy", m_pData[opStart]) && m_pData[opStart]) ||
                   (opLen == 2 && m_pData[opStart] == 'r' && m_pData[opStart + 1] == 'e');
    bool bEnds = !PositionIsInBounds() || IsWhite(m_pData[m_Pos]) || IsDelimiter(m_pData[m_Pos]);
    if (!bPathOp || !bEnds) {
      m_Pos = dwBeforeRun;
      return;
    }
  }
}

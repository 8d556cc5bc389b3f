/*
 * Decodes PDF stream data and text. PDF_DataDecode reads a stream dictionary's Filter and
 * DecodeParms and runs each filter in turn: flate and LZW through the registered flate codec,
 * run-length, ASCII85 and hex here. Each output feeds the next filter and intermediate buffers are
 * freed; it stops at an image filter or unknown name and leaves that step to the caller's image
 * decoder. The decoders defined here allocate with FX_Alloc and return how many source bytes they
 * consumed, or 0xFFFFFFFF on failure. PDF_DecodeText turns bytes into wide text, and
 * PDF_EncodeString writes bytes as a literal or hex string.
 */
#include "fpdfapi/parser/fpdf_parser_decode.h"

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "fxcodec/fx_codec_basic.h"
#include "fxcodec/fx_codec_fax.h"
#include "fxcodec/fx_codec_flate.h"

// PDFDocEncoding (PDF 1.7 Annex D); undefined codes map to 0.
extern const FX_WORD PDFDocEncoding[256];
// PDF_DecodeText indexes this table by each raw byte when there is neither a byte order mark nor a
// char map.
const FX_WORD PDFDocEncoding[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,
    0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x0000,
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000,
    0x20AC, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x0000, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

namespace {

// Pairs a filter's full name with the short name accepted in its place.
struct FilterName {
  const char* full;
  const char* abbreviation;
};

const FilterName kFilterNames[] = {
    {"FlateDecode", "Fl"},          {"LZWDecode", "LZW"},           {"ASCII85Decode", "A85"},
    {"ASCIIHexDecode", "AHx"},      {"RunLengthDecode", "RL"},      {"DCTDecode", "DCT"},
    {"CCITTFaxDecode", "CCF"},
};


// The flate module of the installed codec registry, or null.
CFX_FlateCodec* FlateCodec() {
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  return pManager ? pManager->GetFlateCodec() : nullptr;
}

// Predictor parameters with their defaults; false when CheckFlateParams rejects them.
bool ReadFlateParams(const CPDF_Dictionary* pParams, int* predictor, int* Colors, int* BitsPerComponent,
                     int* Columns);

// A parameter entry that is a stream yields the stream's dictionary; any other non-dictionary
// yields null.
const CPDF_Dictionary* ParamsAsDict(CPDF_Object* pParam) {
  if (!pParam)
    return nullptr;
  return pParam->GetDict();
}

}  // namespace

// Accepts either spelling, so "AHx" gives "ASCIIHexDecode". Matching is case-sensitive, and names
// not in kFilterNames, such as "Crypt", give an empty view.
CFX_ByteStringView PDF_FullFilterName(const CFX_ByteStringView& name) {
  for (const FilterName& f : kFilterNames) {
    if (name == CFX_ByteStringView(f.full) || name == CFX_ByteStringView(f.abbreviation))
      return CFX_ByteStringView(f.full);
  }
  return CFX_ByteStringView();
}

// Rejects negative values and a total bit count per row that does not fit. Columns 0x10000000 with
// Colors 8 gives 0x80000000 and is rejected before BitsPerComponent is applied.
FX_BOOL CheckFlateParams(int Colors, int BitsPerComponent, int Columns) {
  if (Colors < 0 || BitsPerComponent < 0 || Columns < 0)
    return FALSE;
  int64_t check = static_cast<int64_t>(Columns) * Colors;
  if (check > 0x7FFFFFFF)
    return FALSE;
  check *= BitsPerComponent;
  if (check > 0x7FFFFFFF || check > 0x7FFFFFF8)
    return FALSE;
  return TRUE;
}

// The output size is computed first, capped at PDF_RUNLENGTH_MAX_OUTPUT, and at least 1 byte is
// allocated so an empty result still has a buffer.
FX_DWORD RunLengthDecode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size) {
  dest_buf = nullptr;
  dest_size = 0;
  FX_DWORD total = 0;
  if (!FXCODEC_RunLengthDecodedSize(src_buf, src_size, PDF_RUNLENGTH_MAX_OUTPUT, &total))
    return 0xFFFFFFFF;
  dest_buf = static_cast<FX_LPBYTE>(FX_Alloc(total ? total : 1));
  if (!dest_buf)
    return 0xFFFFFFFF;
  dest_size = total;
  FX_DWORD out = 0;
  FX_DWORD i = 0;
  while (i < src_size) {
    FX_BYTE b = src_buf[i];
    // A byte n below 128 copies the next n + 1 bytes: 02 followed by "abc" gives "abc" and moves i
    // by 4. A run cut short by the end of input is filled with zeros.
    if (b < 128) {
      FX_DWORD count = b + 1u;
      FX_DWORD avail = src_size - i - 1;
      FX_DWORD copy = count < avail ? count : avail;
      FXSYS_memcpy(dest_buf + out, src_buf + i + 1, copy);
      if (copy < count)
        FXSYS_memset(dest_buf + out + copy, 0, count - copy);
      out += count;
      i += count + 1;
    } else if (b > 128) {
      FX_DWORD count = 257u - b;
      FX_BYTE value = i + 1 < src_size ? src_buf[i + 1] : 0;
      FXSYS_memset(dest_buf + out, value, count);
      out += count;
      i += 2;
    } else {
      // Byte 128 ends the data, and the count returned includes that marker.
      return i + 1;
    }
  }
  return src_size;
}

FX_DWORD A85Decode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size) {
  dest_buf = nullptr;
  dest_size = 0;
  if (src_size == 0)
    return 0;
  // A first pass finds how far valid characters run, to size the buffer: each 'z' counts 4 bytes
  // and every other character 1, which is an upper bound since 5 digits make 4 bytes.
  FX_DWORD zcount = 0;
  FX_DWORD pos = 0;
  while (pos < src_size) {
    FX_BYTE ch = src_buf[pos];
    if (ch == '\t' || ch == '\n' || ch == '\r' || (ch >= ' ' && ch <= 'u')) {
      pos++;
    } else if (ch == 'z') {
      zcount++;
      pos++;
    } else {
      break;
    }
  }
  // Empty input, or input whose first byte is already invalid, gives 0 consumed and no buffer.
  if (pos == 0)
    return 0;
  if (zcount > 0x3FFFFFFF)
    return 0xFFFFFFFF;
  uint64_t space = static_cast<uint64_t>(zcount) * 4 + (pos - zcount);
  if (space > 0xFFFFFFFF)
    return 0xFFFFFFFF;
  dest_buf = static_cast<FX_LPBYTE>(FX_Alloc(space ? static_cast<size_t>(space) : 1));
  if (!dest_buf)
    return 0xFFFFFFFF;
  FX_DWORD state = 0;
  uint32_t res = 0;
  FX_DWORD out = 0;
  pos = 0;
  while (pos < src_size) {
    FX_BYTE ch = src_buf[pos++];
    if (ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ')
      continue;
    if (ch == 'z') {
      FXSYS_memset(dest_buf + out, 0, 4);
      out += 4;
      state = 0;
      res = 0;
      continue;
    }
    // Any other byte, such as the '~' of the end marker, stops decoding; a '>' right after it is
    // consumed too, so the returned count covers the whole marker.
    if (ch < '!' || ch > 'u') {
      if (pos < src_size && src_buf[pos] == '>')
        pos++;
      break;
    }
    // Digits '!' to 'u' stand for 0 to 84, and five of them form four bytes, most significant
    // first.
    res = res * 85 + (ch - 33);
    state++;
    if (state == 5) {
      for (int i = 0; i < 4; ++i)
        dest_buf[out++] = static_cast<FX_BYTE>(res >> ((3 - i) * 8));
      state = 0;
      res = 0;
    }
  }
  // A final group of k digits is padded with the value 84 and gives k - 1 bytes: 3 digits give 2
  // bytes, and a single digit gives none.
  if (state) {
    for (FX_DWORD i = state; i < 5; ++i)
      res = res * 85 + 84;
    for (FX_DWORD i = 0; i + 1 < state; ++i)
      dest_buf[out++] = static_cast<FX_BYTE>(res >> ((3 - i) * 8));
  }
  dest_size = out;
  return pos;
}

FX_DWORD HexDecode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size) {
  dest_buf = nullptr;
  dest_size = 0;
  FX_DWORD end = 0;
  while (end < src_size && src_buf[end] != '>')
    end++;
  // The buffer is sized from the bytes before the first '>', at most one output byte per two input
  // bytes plus one.
  dest_buf = static_cast<FX_LPBYTE>(FX_Alloc(end / 2 + 1));
  if (!dest_buf)
    return 0xFFFFFFFF;
  bool first = true;
  FX_DWORD i = 0;
  for (; i < src_size; ++i) {
    FX_BYTE ch = src_buf[i];
    if (ch == '>') {
      ++i;
      break;
    }
    int digit = PDF_HexDigitValue(ch);
    // Characters that are not hex digits, such as whitespace, are skipped without breaking a digit
    // pair.
    if (digit < 0)
      continue;
    if (first)
      dest_buf[dest_size] = static_cast<FX_BYTE>(digit * 16);
    else
      dest_buf[dest_size++] += static_cast<FX_BYTE>(digit);
    first = !first;
  }
  // An odd number of digits keeps the last as a high nibble with a zero low nibble: "ABC>" gives
  // AB C0.
  if (!first)
    dest_size++;
  return i;
}

namespace {

// Without a params dictionary, all four values are 0 and nothing is checked. With one, Predictor
// defaults to 0, Colors to 1, BitsPerComponent to 8 and Columns to 1.
bool ReadFlateParams(const CPDF_Dictionary* pParams, int* predictor, int* Colors, int* BitsPerComponent,
                     int* Columns) {
  *predictor = *Colors = *BitsPerComponent = *Columns = 0;
  if (!pParams)
    return true;
  *predictor = pParams->GetInteger("Predictor");
  *Colors = pParams->GetInteger("Colors", 1);
  *BitsPerComponent = pParams->GetInteger("BitsPerComponent", 8);
  *Columns = pParams->GetInteger("Columns", 1);
  return CheckFlateParams(*Colors, *BitsPerComponent, *Columns) != 0;
}

}  // namespace

FX_DWORD FPDFAPI_FlateOrLZWDecode(FX_BOOL bLZW, FX_LPCBYTE src_buf, FX_DWORD src_size,
                                  const CPDF_Dictionary* pParams, FX_DWORD estimated_size, FX_LPBYTE& dest_buf,
                                  FX_DWORD& dest_size) {
  dest_buf = nullptr;
  dest_size = 0;
  int predictor, Colors, BitsPerComponent, Columns;
  if (!ReadFlateParams(pParams, &predictor, &Colors, &BitsPerComponent, &Columns))
    return 0xFFFFFFFF;
  // EarlyChange defaults to 1 when the entry or the whole dictionary is absent.
  int EarlyChange = pParams ? pParams->GetInteger("EarlyChange", 1) : 1;
  CFX_FlateCodec* pCodec = FlateCodec();
  if (!pCodec)
    return 0xFFFFFFFF;
  return pCodec->FlateOrLZWDecode(bLZW != 0, src_buf, src_size, EarlyChange, predictor, Colors, BitsPerComponent,
                                  Columns, estimated_size, &dest_buf, &dest_size);
}

CFX_LineDecoder* FPDFAPI_CreateFlateDecoder(FX_LPCBYTE src_buf, FX_DWORD src_size, int width, int height,
                                            int nComps, int bpc, const CPDF_Dictionary* pParams) {
  int predictor, Colors, BitsPerComponent, Columns;
  if (!ReadFlateParams(pParams, &predictor, &Colors, &BitsPerComponent, &Columns))
    return nullptr;
  CFX_FlateCodec* pCodec = FlateCodec();
  if (!pCodec)
    return nullptr;
  return pCodec->CreateDecoder(src_buf, src_size, width, height, nComps, bpc, predictor, Colors,
                               BitsPerComponent, Columns);
}

CFX_LineDecoder* FPDFAPI_CreateFaxDecoder(FX_LPCBYTE src_buf, FX_DWORD src_size, int width, int height,
                                          const CPDF_Dictionary* pParams) {
  // Defaults apply when there is no dictionary: 1728 columns, everything else 0, and no range
  // check.
  int K = 0, EndOfLine = 0, ByteAlign = 0, BlackIs1 = 0, Columns = 1728, Rows = 0;
  if (pParams) {
    K = pParams->GetInteger("K");
    EndOfLine = pParams->GetInteger("EndOfLine");
    ByteAlign = pParams->GetInteger("EncodedByteAlign");
    BlackIs1 = pParams->GetInteger("BlackIs1");
    Columns = pParams->GetInteger("Columns", 1728);
    Rows = pParams->GetInteger("Rows");
    // Rows above 65535 are treated as 0, while Columns outside 1 to 65535 or negative Rows reject
    // the decoder.
    if (Rows > 65535)
      Rows = 0;
    if (Columns <= 0 || Rows < 0 || Columns > 65535)
      return nullptr;
  }
  CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
  CFX_FaxCodec* pCodec = pManager ? pManager->GetFaxCodec() : nullptr;
  if (!pCodec)
    return nullptr;
  return pCodec->CreateDecoder(src_buf, src_size, width, height, K, EndOfLine, ByteAlign, BlackIs1, Columns,
                               Rows);
}

FX_BOOL FPDFAPI_FlateEncode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size) {
  // Outputs are cleared first, so a missing codec returns FALSE with a null buffer and size 0.
  dest_buf = nullptr;
  dest_size = 0;
  CFX_FlateCodec* pCodec = FlateCodec();
  if (!pCodec)
    return FALSE;
  return pCodec->Encode(src_buf, src_size, &dest_buf, &dest_size);
}

FX_BOOL FPDFAPI_FlateRecompress(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size) {
  dest_buf = nullptr;
  dest_size = 0;
  CFX_FlateCodec* pCodec = FlateCodec();
  if (!pCodec)
    return FALSE;
  return pCodec->Recompress(src_buf, src_size, &dest_buf, &dest_size);
}

FX_BOOL FPDFAPI_FlateEncodeWithPredictor(FX_LPCBYTE src_buf, FX_DWORD src_size, int predictor, int Colors,
                                         int BitsPerComponent, int Columns, FX_LPBYTE& dest_buf,
                                         FX_DWORD& dest_size) {
  dest_buf = nullptr;
  dest_size = 0;
  CFX_FlateCodec* pCodec = FlateCodec();
  if (!pCodec)
    return FALSE;
  return pCodec->EncodeWithPredictor(src_buf, src_size, predictor, Colors, BitsPerComponent, Columns, &dest_buf,
                                     &dest_size);
}

FX_BOOL PDF_DataDecode(FX_LPCBYTE src_buf, FX_DWORD src_size, const CPDF_Dictionary* pDict,
                       FX_LPBYTE& dest_buf, FX_DWORD& dest_size, CFX_ByteString& ImageEncoding,
                       CPDF_Dictionary*& pImageParams, FX_DWORD estimated_size, FX_BOOL bImageAcc) {
  dest_buf = nullptr;
  dest_size = 0;
  ImageEncoding.Empty();
  pImageParams = nullptr;
  if (!pDict)
    return FALSE;
  CPDF_Object* pFilter = pDict->GetElementValue("Filter");
  // Filter must resolve to a name or an array; anything else, or a missing Filter, fails.
  if (!pFilter || (!pFilter->IsArray() && !pFilter->IsName()))
    return FALSE;
  CPDF_Object* pParams = pDict->GetElementValue("DecodeParms");
  CFX_ArrayTemplate<CPDF_Object*> names;
  CFX_ArrayTemplate<CPDF_Object*> params;
  if (pFilter->IsArray()) {
    CPDF_Array* pFilters = pFilter->AsArray();
    // DecodeParms entries pair with filters by index; when Filter is an array but DecodeParms is
    // not, every filter gets null parameters.
    CPDF_Array* pParamArray = pParams ? pParams->AsArray() : nullptr;
    for (int i = 0; i < pFilters->GetCount(); ++i) {
      if (!names.Add(pFilters->GetElementValue(i)) ||
          !params.Add(pParamArray ? pParamArray->GetElementValue(i) : nullptr)) {
        return FALSE;
      }
    }
  } else {
    if (!names.Add(pFilter) || !params.Add(pParams))
      return FALSE;
  }
  // The caller's buffer is never freed; only buffers produced by earlier filters in the chain are.
  FX_LPBYTE current = const_cast<FX_LPBYTE>(src_buf);
  FX_DWORD current_size = src_size;
  const int count = names.GetSize();
  for (int i = 0; i < count; ++i) {
    CFX_ByteString name = names[i] ? names[i]->GetString() : CFX_ByteString();
    const CPDF_Dictionary* pParam = ParamsAsDict(params[i]);
    const bool last = i == count - 1;
    // Only the last filter receives the caller's size estimate.
    const FX_DWORD estimate = last ? estimated_size : 0;
    CFX_ByteStringView full = PDF_FullFilterName(name.AsView());
    FX_LPBYTE out = nullptr;
    FX_DWORD out_size = 0;
    FX_DWORD result;
    if (full == CFX_ByteStringView("FlateDecode") || full == CFX_ByteStringView("RunLengthDecode")) {
      // With bImageAcc, a final flate or run-length step is left undone and reported as the image
      // encoding. dest_buf is src_buf itself when no earlier filter ran.
      if (bImageAcc && last) {
        ImageEncoding = CFX_ByteString(full);
        pImageParams = const_cast<CPDF_Dictionary*>(pParam);
        dest_buf = current;
        dest_size = current_size;
        return TRUE;
      }
      if (full == CFX_ByteStringView("FlateDecode"))
        result = FPDFAPI_FlateOrLZWDecode(FALSE, current, current_size, pParam, estimate, out, out_size);
      else
        result = RunLengthDecode(current, current_size, out, out_size);
    } else if (full == CFX_ByteStringView("LZWDecode")) {
      result = FPDFAPI_FlateOrLZWDecode(TRUE, current, current_size, pParam, estimate, out, out_size);
    } else if (full == CFX_ByteStringView("ASCII85Decode")) {
      result = A85Decode(current, current_size, out, out_size);
    } else if (full == CFX_ByteStringView("ASCIIHexDecode")) {
      result = HexDecode(current, current_size, out, out_size);
    } else if (name == "Crypt") {
      continue;
    } else {
      // An image filter, or a name we don't know: the caller's image decoder takes over.
      ImageEncoding = full.IsEmpty() ? name : CFX_ByteString(full);
      pImageParams = const_cast<CPDF_Dictionary*>(pParam);
      dest_buf = current;
      dest_size = current_size;
      return TRUE;
    }
    if (current != src_buf)
      FX_Free(current);
    // Both the intermediate input, already freed unless it was src_buf, and any partial output are
    // gone before returning FALSE.
    if (result == 0xFFFFFFFF) {
      FX_Free(out);
      return FALSE;
    }
    if (!out) {
      // A decoder that consumed nothing yields no bytes; keep a valid empty buffer.
      out = static_cast<FX_LPBYTE>(FX_Alloc(1));
      out_size = 0;
      if (!out)
        return FALSE;
    }
    current = out;
    current_size = out_size;
  }
  dest_buf = current;
  dest_size = current_size;
  return TRUE;
}

CFX_WideString PDF_DecodeText(FX_LPCBYTE src_data, FX_DWORD src_len, const CFX_CharMap* pCharMap) {
  CFX_WideString result;
  if (!src_data)
    return result;
  if (src_len >= 2 && ((src_data[0] == 0xFE && src_data[1] == 0xFF) || (src_data[0] == 0xFF && src_data[1] == 0xFE))) {
    // FE FF means big-endian; FF FE means little-endian unless the third byte is 0, in which case
    // big-endian is used.
    bool big_endian = src_data[0] == 0xFE || (src_len > 2 && src_data[2] == 0);
    // A trailing odd byte is ignored, and a BOM with no full code unit after it gives empty text.
    FX_DWORD units = (src_len - 2) / 2;
    if (units == 0 || units > 0x3FFFFFFF)
      return result;
    FX_WCHAR* dest = result.GetBuffer(static_cast<FX_STRSIZE>(units));
    if (!dest)
      return result;
    FX_LPCBYTE p = src_data + 2;
    FX_STRSIZE out = 0;
    bool escape = false;
    for (FX_DWORD i = 0; i < units; ++i, p += 2) {
      FX_WCHAR unit = big_endian ? static_cast<FX_WCHAR>((p[0] << 8) | p[1]) : static_cast<FX_WCHAR>((p[1] << 8) | p[0]);
      // Units between a pair of 0x1B units are dropped along with both markers: 1B, 'e', 'n', 1B,
      // 'A' gives "A".
      if (unit == 0x1B) {
        escape = !escape;
        continue;
      }
      if (escape)
        continue;
      dest[out++] = unit;
    }
    result.ReleaseBuffer(out);
    return result;
  }
  // Without a BOM, a caller's char map takes precedence over the PDFDocEncoding table.
  if (pCharMap) {
    return CFX_CharMap::BytesToWide(pCharMap, CFX_ByteString(src_data, static_cast<FX_STRSIZE>(src_len)));
  }
  // Each byte becomes one wide character from PDFDocEncoding, so the output length equals src_len.
  FX_WCHAR* dest = result.GetBuffer(static_cast<FX_STRSIZE>(src_len));
  if (!dest)
    return result;
  for (FX_DWORD i = 0; i < src_len; ++i)
    dest[i] = static_cast<FX_WCHAR>(PDFDocEncoding[src_data[i]]);
  result.ReleaseBuffer(static_cast<FX_STRSIZE>(src_len));
  return result;
}

CFX_WideString PDF_DecodeText(const CFX_ByteString& bstr, const CFX_CharMap* pCharMap) {
  // Empty input returns at once, so the pointer overload never sees an empty string.
  if (bstr.IsEmpty())
    return CFX_WideString();
  return PDF_DecodeText(bstr.raw_str(), static_cast<FX_DWORD>(bstr.GetLength()), pCharMap);
}

CFX_ByteString PDF_EncodeString(const CFX_ByteString& src, FX_BOOL bHex) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  CFX_ByteTextBuffer result;
  FX_STRSIZE len = src.GetLength();
  // Hex output uses two uppercase digits per byte: bytes 0x0A, 0xFF give "<0AFF>".
  if (bHex) {
    result.AppendChar('<');
    for (FX_STRSIZE i = 0; i < len; ++i) {
      FX_BYTE b = src.GetAt(i);
      result.AppendChar(kHexDigits[b >> 4]);
      result.AppendChar(kHexDigits[b & 15]);
    }
    result.AppendChar('>');
  } else {
    result.AppendChar('(');
    for (FX_STRSIZE i = 0; i < len; ++i) {
      FX_BYTE b = src.GetAt(i);
      // Newline and carriage return become the two-character escapes \n and \r, so the literal
      // stays on one line.
      if (b == '\n') {
        result << "\\n";
        continue;
      }
      if (b == '\r') {
        result << "\\r";
        continue;
      }
      // Parentheses and backslashes are prefixed with a backslash, so "a(b" becomes "(a\(b)"; all
      // other bytes are written unchanged.
      if (b == '(' || b == ')' || b == '\\')
        result.AppendChar('\\');
      result.AppendChar(static_cast<FX_CHAR>(b));
    }
    result.AppendChar(')');
  }
  return CFX_ByteString(result.GetByteString());
}

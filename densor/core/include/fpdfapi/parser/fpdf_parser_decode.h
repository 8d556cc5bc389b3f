// Stream filters: a stream's filter chain over a whole buffer, the one-shot decoders, the
// adapters from parameter dictionaries to the codec modules, and PDF text strings.
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_LineDecoder;
class CPDF_Dictionary;
class CPDF_Object;

// Runs the "Filter" chain of pDict over src. On success *dest_buf is src itself (nothing decoded)
// or a new buffer for the caller to free; an image filter (DCT, CCITT fax, JBIG2, JPX, or any name
// not known here) stops the chain and comes back in ImageEncoding with its parameters, as does a
// last Flate or RunLength filter when bImageAcc is set. estimated_size goes to the last filter.
FX_BOOL PDF_DataDecode(FX_LPCBYTE src_buf, FX_DWORD src_size, const CPDF_Dictionary* pDict,
                       FX_LPBYTE& dest_buf, FX_DWORD& dest_size, CFX_ByteString& ImageEncoding,
                       CPDF_Dictionary*& pImageParams, FX_DWORD estimated_size, FX_BOOL bImageAcc);

// One-shot decoders: source bytes consumed, or 0xFFFFFFFF on failure. dest_buf is new (FX_Free).
FX_DWORD RunLengthDecode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size);
FX_DWORD A85Decode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size);
FX_DWORD HexDecode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size);

// Output limit of RunLengthDecode: 20,971,520 bytes.
#define PDF_RUNLENGTH_MAX_OUTPUT 0x1400000u

FX_DWORD FPDFAPI_FlateOrLZWDecode(FX_BOOL bLZW, FX_LPCBYTE src_buf, FX_DWORD src_size,
                                  const CPDF_Dictionary* pParams, FX_DWORD estimated_size, FX_LPBYTE& dest_buf,
                                  FX_DWORD& dest_size);
CFX_LineDecoder* FPDFAPI_CreateFlateDecoder(FX_LPCBYTE src_buf, FX_DWORD src_size, int width, int height,
                                            int nComps, int bpc, const CPDF_Dictionary* pParams);
CFX_LineDecoder* FPDFAPI_CreateFaxDecoder(FX_LPCBYTE src_buf, FX_DWORD src_size, int width, int height,
                                          const CPDF_Dictionary* pParams);
// 1 with a new buffer, 0 when it cannot be made (or no codec registry is installed).
FX_BOOL FPDFAPI_FlateEncode(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size);
// Flate data coded again at the strongest setting: 1 with a new buffer holding the shorter of the
// data and its new coding, only when the data inflates to its proper end.
FX_BOOL FPDFAPI_FlateRecompress(FX_LPCBYTE src_buf, FX_DWORD src_size, FX_LPBYTE& dest_buf, FX_DWORD& dest_size);
FX_BOOL FPDFAPI_FlateEncodeWithPredictor(FX_LPCBYTE src_buf, FX_DWORD src_size, int predictor, int Colors,
                                         int BitsPerComponent, int Columns, FX_LPBYTE& dest_buf,
                                         FX_DWORD& dest_size);
// False when a value is negative or the row size overflows.
FX_BOOL CheckFlateParams(int Colors, int BitsPerComponent, int Columns);

// PDF text string (UTF-16 with a byte-order mark, PDFDocEncoding, or a character map) to text.
CFX_WideString PDF_DecodeText(FX_LPCBYTE src_data, FX_DWORD src_len, const CFX_CharMap* pCharMap = nullptr);
CFX_WideString PDF_DecodeText(const CFX_ByteString& bstr, const CFX_CharMap* pCharMap = nullptr);
// A literal "(...)" with escapes, or "<...>" in upper-case hexadecimal.
CFX_ByteString PDF_EncodeString(const CFX_ByteString& src, FX_BOOL bHex = FALSE);

// Whole names of the abbreviated filter names; the full name itself; empty for other names.
CFX_ByteStringView PDF_FullFilterName(const CFX_ByteStringView& name);

// CPDF_StreamAccessor: a stream's bytes, raw or decoded through its filter chain.
#pragma once

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_StreamAccessor {
 public:
  CPDF_StreamAccessor();
  ~CPDF_StreamAccessor();
  CPDF_StreamAccessor(const CPDF_StreamAccessor&) = delete;
  CPDF_StreamAccessor& operator=(const CPDF_StreamAccessor&) = delete;

  // Loads the stream's bytes: borrowed from a memory-held stream when nothing needs decoding,
  // else read and, unless bRawAccess, decoded. With bImageAccess an image filter (and a last
  // "FlateDecode" or "RunLengthDecode") is left for the caller: GetImageDecoder names it.
  // Data whose filters fail to decode is not loaded: the accessor stays empty and returns false.
  // Anything but a stream leaves the accessor unchanged.
  FX_BOOL LoadAllData(const CPDF_Stream* pStream, FX_BOOL bRawAccess = FALSE, FX_DWORD estimated_size = 0,
                      FX_BOOL bImageAccess = FALSE);

  const CPDF_Stream* GetStream() const { return m_pStream; }
  CPDF_Dictionary* GetDict() const { return m_pStream ? m_pStream->GetDict() : nullptr; }
  FX_LPCBYTE GetData() const;
  FX_DWORD GetSize() const;
  // The bytes for the caller to free with FX_Free: owned ones are handed over, borrowed ones copied.
  FX_LPBYTE DetachData();
  const CFX_ByteString& GetImageDecoder() const { return m_ImageDecoder; }
  const CPDF_Dictionary* GetImageParam() const { return m_pImageParam; }

 private:
  FX_LPBYTE m_pData = nullptr;
  FX_DWORD m_dwSize = 0;
  FX_BOOL m_bNewBuf = FALSE;
  CFX_ByteString m_ImageDecoder;
  CPDF_Dictionary* m_pImageParam = nullptr;
  const CPDF_Stream* m_pStream = nullptr;
  FX_LPBYTE m_pSrcData = nullptr;
};

// Reading a stream's data block by block, so that the whole stream is never held at once.
//
// The data runs through a chain of progressive filters: a decrypting filter first when the stream
// holds a crypto handler of its own, then, unless raw data is asked for, one decoder per entry of
// "Filter". Each filter keeps its state between blocks and hands its output to the next.
//
// Contract of CPDF_ChainFilter: PushInput feeds a block (ignored once the filter has seen the
// end of its data); Finish flushes what is pending and ends the filter and the rest of the chain.
// A filter owns the filter after it; deleting a filter deletes the rest of its chain. Filters
// never report errors: corrupt input ends a filter's data, and what was decoded up to there is
// what comes out.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Dictionary;
class CPDF_Stream;

// Size of the reader's source blocks and the step of every intermediate buffer.
#define PDF_STREAMREADER_BLOCK 20480

class CPDF_ChainFilter : public CFX_Object {
 public:
  CPDF_ChainFilter();
  // Out of line so that MinGW emits the vtable in one place. Deletes the rest of the chain.
  virtual ~CPDF_ChainFilter();
  FX_NONCOPYABLE(CPDF_ChainFilter);

  void PushInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out);
  void Finish(CFX_BinaryBuffer& out);
  // Appends a filter at the end of the chain (taking ownership).
  void AppendFilter(CPDF_ChainFilter* pFilter);

  bool IsEOF() const { return m_bEOF != 0; }
  // Source bytes accepted so far, less those left unused when the end was found.
  FX_DWORD GetSrcPos() const { return m_SrcPos; }

 protected:
  virtual void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) = 0;
  virtual void OnFinish(CFX_BinaryBuffer& out) = 0;
  // The filter's data ended with left_input bytes of the current block unused.
  void ReportEOF(FX_DWORD left_input);

  int m_bEOF;
  FX_DWORD m_SrcPos;
  CPDF_ChainFilter* m_pNext;
};

// A filter for one "Filter" name (full or abbreviated, matched on its first four characters) and
// its parameters (may be null); width and height stand in for missing CCITT Columns and Rows.
// Null for names that make no filter here.
CPDF_ChainFilter* PDF_CreateChainFilter(const CFX_ByteString& name, const CPDF_Dictionary* pParam, int width,
                                        int height);
// The decoders of a stream dictionary's "Filter" and "DecodeParms"; null without "Filter".
CPDF_ChainFilter* PDF_CreateChainFromDict(const CPDF_Dictionary* pDict);

// Undoes the PNG filter of one row in place: row[0] is the filter tag, row_size bytes follow;
// prev is the row above (without its tag), or null for the first row.
void PNG_PredictLine(FX_LPBYTE row, FX_LPCBYTE prev, FX_DWORD row_size, int bytes_per_pixel);

class CPDF_StreamReader : public CFX_Object {
 public:
  // Made by CPDF_Stream::GetStreamReader; the stream must outlive the reader.
  CPDF_StreamReader(const CPDF_Stream* pStream, CPDF_ChainFilter* pChain);
  ~CPDF_StreamReader();
  FX_NONCOPYABLE(CPDF_StreamReader);

  // Up to size bytes of the (decoded) data into buffer; 0 at the end or when a raw read fails.
  FX_DWORD ReadBlock(FX_LPBYTE buffer, FX_DWORD size);

 private:
  FX_DWORD TakeLeftover(FX_LPBYTE buffer, FX_DWORD size);

  const CPDF_Stream* m_pStream;
  CPDF_ChainFilter* m_pChain;
  CFX_BinaryBuffer* m_pLeftover;
  FX_DWORD m_LeftoverOffset;
  FX_DWORD m_SrcOffset;
  bool m_bChainDone;
  FX_BYTE m_SrcBlock[PDF_STREAMREADER_BLOCK];
};

// The progressive stream reader and its chain filters.
#include "fpdfapi/parser/cpdf_streamreader.h"

#include <string.h>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "fxcodec/codec/fx_codec_fax_int.h"
#include "fxcodec/codec/fx_codec_flate_int.h"
#include "fxcodec/fx_codec_flate.h"
#include "fxcodec/fx_codec_jpeg.h"

namespace {

// The starting and growth size for the intermediate output buffers.
constexpr FX_STRSIZE kBlock = PDF_STREAMREADER_BLOCK;

// The same widest fax line as the fax codec accepts.
constexpr int kMaxFaxColumns = 1 << 20;

// Whitespace for the hex and ASCII85 filters. Besides the usual PDF whitespace bytes, it also
// takes 0x80 and 0xFF.
bool IsFilterWhitespace(FX_BYTE c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 0x80 || c == 0xFF;
}

}  // namespace

// Filters form a singly linked list. PushInput passes each filter's output to the next one, and
// m_bEOF makes a filter ignore any further input.
CPDF_ChainFilter::CPDF_ChainFilter() : m_bEOF(0), m_SrcPos(0), m_pNext(nullptr) {}

CPDF_ChainFilter::~CPDF_ChainFilter() {
  // Deleting the head frees the whole chain, one filter after another.
  delete m_pNext;
}

// Appends at the tail, and the chain takes ownership of pFilter. An appended chain keeps its own
// tail after it.
void CPDF_ChainFilter::AppendFilter(CPDF_ChainFilter* pFilter) {
  CPDF_ChainFilter* last = this;
  while (last->m_pNext)
    last = last->m_pNext;
  last->m_pNext = pFilter;
}

// Only the first report counts. The unused input is taken off m_SrcPos, with a floor of 0. For
// example, if 100 bytes were pushed and 30 are reported unused, m_SrcPos becomes 70.
void CPDF_ChainFilter::ReportEOF(FX_DWORD left_input) {
  if (m_bEOF)
    return;
  m_bEOF = 1;
  m_SrcPos -= left_input < m_SrcPos ? left_input : m_SrcPos;
}

void CPDF_ChainFilter::PushInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) {
  if (m_bEOF)
    return;
  // Input is counted before decoding, so ReportEOF can later subtract the part that was not
  // consumed.
  m_SrcPos += size;
  if (!m_pNext) {
    OnInput(data, size, out);
    return;
  }
  CFX_BinaryBuffer temp;
  temp.EstimateSize(kBlock, kBlock);
  OnInput(data, size, temp);
  // Output is passed on even when it is empty, and a filter that has ended drops it.
  m_pNext->PushInput(temp.GetBuffer(), static_cast<FX_DWORD>(temp.GetSize()), out);
}

// Flushes from head to tail: each filter's OnFinish output reaches the next filter before that
// filter's own Finish runs.
void CPDF_ChainFilter::Finish(CFX_BinaryBuffer& out) {
  if (!m_pNext) {
    OnFinish(out);
  } else {
    CFX_BinaryBuffer temp;
    temp.EstimateSize(kBlock, kBlock);
    OnFinish(temp);
    if (temp.GetSize())
      m_pNext->PushInput(temp.GetBuffer(), static_cast<FX_DWORD>(temp.GetSize()), out);
    m_pNext->Finish(out);
  }
  m_bEOF = 1;
}

namespace {

class CPDF_DecryptChainFilter final : public CPDF_ChainFilter {
 public:
  // Decryption context is created lazily on the first input. The destructor ends any context that
  // is still open into a scratch buffer, and that output is thrown away.
  CPDF_DecryptChainFilter(CPDF_CryptoHandler* handler, FX_DWORD objnum, FX_DWORD gennum)
      : m_pCryptoHandler(handler), m_ObjNum(objnum), m_GenNum(gennum) {}
  ~CPDF_DecryptChainFilter() override {
    if (m_pContext) {
      CFX_BinaryBuffer scratch;
      m_pCryptoHandler->EndDecrypt(m_pContext, scratch);
    }
  }

 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    if (!m_pContext)
      m_pContext = m_pCryptoHandler->BeginDecrypt(m_ObjNum, m_GenNum);
    if (m_pContext)
      m_pCryptoHandler->DecryptChunk(m_pContext, data, size, out);
  }
  void OnFinish(CFX_BinaryBuffer& out) override {
    m_bEOF = 1;
    if (m_pContext) {
      // EndDecrypt may still produce the final bytes, so it writes into the real output.
      m_pCryptoHandler->EndDecrypt(m_pContext, out);
      m_pContext = nullptr;
    }
  }

 private:
  CPDF_CryptoHandler* m_pCryptoHandler;
  FX_LPVOID m_pContext = nullptr;
  FX_DWORD m_ObjNum;
  FX_DWORD m_GenNum;
};

// Inflates each pushed block through m_Block until the decompressor stops returning 0. A result of
// -5 waits for more input. Any other result ends the data and reports the input that was not
// consumed as unused.
class CPDF_FlateChainFilter final : public CPDF_ChainFilter {
 public:
  ~CPDF_FlateChainFilter() override {
    if (m_pContext)
      FlateInflate_Destroy(m_pContext);
  }

 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    if (!m_pContext) {
      m_pContext = FlateInflate_Create(FlateInflate_Alloc, FlateInflate_Free);
      if (!m_pContext) {
        // Without a decompressor, the whole block is reported as unused.
        ReportEOF(size);
        return;
      }
    }
    FlateInflate_SetInput(m_pContext, data, size);
    for (;;) {
      int ret = FlateInflate_Decompress(m_pContext, m_Block, sizeof(m_Block));
      // The bytes produced are the block size minus the output space still free.
      FX_DWORD produced = sizeof(m_Block) - FlateInflate_GetAvailOut(m_pContext);
      if (produced)
        out.AppendBlock(m_Block, static_cast<FX_STRSIZE>(produced));
      if (ret == 0)
        continue;
      if (ret == -5)  // no progress possible: wait for more input
        return;
      // The end of the stream, or an error: what came out so far stands.
      ReportEOF(FlateInflate_GetAvailIn(m_pContext));
      return;
    }
  }
  void OnFinish(CFX_BinaryBuffer&) override {}

 private:
  void* m_pContext = nullptr;
  FX_BYTE m_Block[PDF_STREAMREADER_BLOCK];
};

// Decodes LZW codes packed most significant bit first. Codes start at 9 bits and grow to 12 as the
// table fills. EarlyChange 1 makes each width increase one code sooner.
class CPDF_LzwChainFilter final : public CPDF_ChainFilter {
 public:
  explicit CPDF_LzwChainFilter(bool early_change) : m_EarlyChange(early_change ? 1 : 0) {}

 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    for (FX_DWORD i = 0; i < size; ++i) {
      // After each byte is added, the bits left below m_CodeLen are fewer than m_CodeLen + 8, so
      // they fit in 32 bits.
      m_PendingBits = (m_PendingBits << 8) | data[i];
      m_nPendingBits += 8;
      while (m_nPendingBits >= m_CodeLen) {
        m_nPendingBits -= m_CodeLen;
        // With 9-bit codes and 16 bits pending, the code is the top 9 bits, and the low 7 bits
        // stay pending.
        const FX_DWORD code = (m_PendingBits >> m_nPendingBits) & ((1u << m_CodeLen) - 1);
        m_PendingBits &= (1u << m_nPendingBits) - 1;
        if (!DecodeCode(code, out)) {
          // The rest of the block is reported as unused.
          ReportEOF(size - i - 1);
          return;
        }
      }
    }
  }
  void OnFinish(CFX_BinaryBuffer&) override {}

 private:
  // False when the code ends the data.
  bool DecodeCode(FX_DWORD code, CFX_BinaryBuffer& out) {
    // Codes below 256 are literals. 256 clears the table, and 257 ends the data. The first
    // non-literal code after a clear also ends it, because m_OldCode is -1.
    if (code < 256) {
      out.AppendByte(static_cast<FX_BYTE>(code));
      if (m_OldCode != -1)
        AddCode(static_cast<FX_DWORD>(m_OldCode), static_cast<FX_BYTE>(code));
      m_LastChar = static_cast<FX_BYTE>(code);
      m_OldCode = static_cast<int>(code);
      return true;
    }
    if (code == 256) {
      m_CodeLen = 9;
      m_nCodes = 0;
      m_OldCode = -1;
      return true;
    }
    if (code == 257 || m_OldCode == -1)
      return false;
    m_StackLen = 0;
    // This code is not in the table yet, so it is the previous string plus that string's first
    // character.
    if (code >= m_nCodes + 258) {
      // The code being defined: the previous string followed by its own first character.
      DecodeString(static_cast<FX_DWORD>(m_OldCode));
      if (m_StackLen < kStackSize) {
        memmove(m_Stack + 1, m_Stack, m_StackLen);
        // After the shift, the previous string's first character sits at index m_StackLen, and it
        // is placed at index 0 so that it comes out last.
        m_Stack[0] = m_StackLen ? m_Stack[m_StackLen] : 0;
        m_StackLen++;
      }
    } else {
      DecodeString(code);
    }
    // The stack holds the string last character first.
    for (FX_DWORD k = m_StackLen; k > 0; --k)
      out.AppendByte(m_Stack[k - 1]);
    // The top of the stack is the string's first character, which becomes the new entry's final
    // byte.
    m_LastChar = m_StackLen ? m_Stack[m_StackLen - 1] : 0;
    if (m_OldCode > 255 && static_cast<FX_DWORD>(m_OldCode) >= m_nCodes + 258)
      return false;
    AddCode(static_cast<FX_DWORD>(m_OldCode), m_LastChar);
    m_OldCode = static_cast<int>(code);
    return true;
  }

  // Pushes the string of code, last character first, following prefixes.
  void DecodeString(FX_DWORD code) {
    while (code >= 258 && code - 258 < m_nCodes && m_StackLen < kStackSize) {
      const FX_DWORD entry = m_CodeTable[code - 258];
      m_Stack[m_StackLen++] = static_cast<FX_BYTE>(entry);
      code = entry >> 16;
    }
    if (m_StackLen < kStackSize)
      m_Stack[m_StackLen++] = static_cast<FX_BYTE>(code);
  }

  void AddCode(FX_DWORD prefix, FX_BYTE ch) {
    // The table stops growing once m_nCodes + m_EarlyChange reaches 4094.
    if (m_nCodes + m_EarlyChange >= 4094)
      return;
    m_CodeTable[m_nCodes++] = (prefix << 16) | ch;
    const FX_DWORD n = m_nCodes + m_EarlyChange;
    // With EarlyChange 1, the width becomes 10 bits once 253 entries exist, that is codes up to
    // 510. With EarlyChange 0, it changes at 254 entries.
    if (n == 254)
      m_CodeLen = 10;
    else if (n == 766)
      m_CodeLen = 11;
    else if (n == 1790)
      m_CodeLen = 12;
  }

  static constexpr FX_DWORD kStackSize = 4000;
  FX_DWORD m_EarlyChange;
  FX_DWORD m_CodeTable[5021] = {};
  FX_DWORD m_nCodes = 0;
  FX_DWORD m_CodeLen = 9;
  int m_OldCode = -1;
  FX_BYTE m_LastChar = 0;
  FX_DWORD m_nPendingBits = 0;
  FX_DWORD m_PendingBits = 0;
  FX_BYTE m_Stack[kStackSize];
  FX_DWORD m_StackLen = 0;
};

class CPDF_PredictorChainFilter final : public CPDF_ChainFilter {
 public:
  // A predictor below 10 selects TIFF. Any larger value selects PNG, where each row starts with a
  // byte giving the row's filter type.
  CPDF_PredictorChainFilter(int predictor, int colors, int bpc, int columns) : m_Colors(colors), m_Bpc(bpc) {
    m_bTiff = predictor < 10;
    // Bytes per whole pixel, rounded up. For example, 3 colors at 8 bits give 3, and 1 color at 1
    // bit gives 1.
    m_Bpp = (bpc * colors + 7) / 8;
    m_PixelRowSize = FlatePredictorRowSize(colors, bpc, columns);
    // PNG rows carry one more byte for the filter type.
    m_RowSize = m_PixelRowSize + (m_bTiff ? 0 : 1);
  }
  ~CPDF_PredictorChainFilter() override {
    FX_Free(m_pCurRow);
    FX_Free(m_pPrevRow);
  }
  // A zero row size makes the factory drop the predictor and use the decoder without it.
  bool IsValid() const { return m_PixelRowSize > 0; }

 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    // Row buffers are allocated on the first input. Only PNG needs the previous row.
    if (!m_pCurRow) {
      m_pCurRow = static_cast<FX_LPBYTE>(FX_Alloc(m_RowSize));
      if (!m_bTiff)
        m_pPrevRow = static_cast<FX_LPBYTE>(FX_Alloc(m_RowSize));
      if (!m_pCurRow || (!m_bTiff && !m_pPrevRow)) {
        ReportEOF(size);
        return;
      }
    }
    while (size) {
      // Bytes fill the current row, and each row is emitted as soon as it is full. A partial row
      // carries over to the next call.
      FX_DWORD n = m_RowSize - m_Received < size ? m_RowSize - m_Received : size;
      memcpy(m_pCurRow + m_Received, data, n);
      m_Received += n;
      data += n;
      size -= n;
      if (m_Received == m_RowSize)
        EmitRow(m_RowSize, out);
    }
  }
  // A last short row comes out as far as it goes.
  void OnFinish(CFX_BinaryBuffer& out) override {
    // A PNG row needs more than its tag byte before it is worth emitting.
    if (m_pCurRow && m_Received > (m_bTiff ? 0u : 1u))
      EmitRow(m_Received, out);
  }

 private:
  void EmitRow(FX_DWORD received, CFX_BinaryBuffer& out) {
    if (m_bTiff) {
      // Samples of any size (1 to 16 bits) add to the sample before them, not bytes.
      TIFFPredictLine(m_pCurRow, received, m_Colors, m_Bpc);
      out.AppendBlock(m_pCurRow, static_cast<FX_STRSIZE>(received));
    } else {
      // The first row is given no previous row. The previous row's pixel bytes start after its tag
      // byte. The buffers are then swapped, so the decoded row becomes the reference for the next
      // row.
      PNG_PredictLine(m_pCurRow, m_nRows ? m_pPrevRow + 1 : nullptr, received - 1, m_Bpp);
      out.AppendBlock(m_pCurRow + 1, static_cast<FX_STRSIZE>(received - 1));
      FX_LPBYTE t = m_pPrevRow;
      m_pPrevRow = m_pCurRow;
      m_pCurRow = t;
    }
    m_Received = 0;
    // m_nRows counts emitted rows, and only its zero or non-zero state is read.
    m_nRows++;
  }

  int m_Colors;
  int m_Bpc;
  bool m_bTiff;
  FX_DWORD m_RowSize;
  FX_DWORD m_PixelRowSize;
  int m_Bpp;
  FX_LPBYTE m_pCurRow = nullptr;
  FX_LPBYTE m_pPrevRow = nullptr;
  FX_DWORD m_Received = 0;
  FX_DWORD m_nRows = 0;
};

// Two hex digits make one byte, with the first digit as the high nibble. Whitespace is skipped.
// Any byte that is not a hex digit, '>' included, ends the data. A digit still waiting then comes
// out with a zero low nibble, so "4>" gives 0x40. m_bFirst is true while a first digit is held.
class CPDF_HexChainFilter final : public CPDF_ChainFilter {
 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    for (FX_DWORD i = 0; i < size; ++i) {
      const FX_BYTE c = data[i];
      if (IsFilterWhitespace(c))
        continue;
      const int digit = PDF_HexDigitValue(c);
      if (digit < 0) {
        if (m_bFirst)
          out.AppendByte(static_cast<FX_BYTE>(m_FirstDigit << 4));
        ReportEOF(size - i - 1);
        return;
      }
      if (m_bFirst) {
        out.AppendByte(static_cast<FX_BYTE>(m_FirstDigit * 16 + digit));
        m_bFirst = false;
      } else {
        m_FirstDigit = digit;
        m_bFirst = true;
      }
    }
  }
  void OnFinish(CFX_BinaryBuffer&) override {}

 private:
  bool m_bFirst = false;
  int m_FirstDigit = 0;
};

class CPDF_A85ChainFilter final : public CPDF_ChainFilter {
 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    for (FX_DWORD i = 0; i < size; ++i) {
      const FX_BYTE c = data[i];
      if (IsFilterWhitespace(c))
        continue;
      // State 0 is between groups, state 1 is inside a five-digit group, and state 2 follows '~'
      // and waits for '>'.
      switch (m_State) {
        case 0:
          if (c >= '!' && c <= 'u') {
            m_CharCount = 1;
            m_CurDword = c - '!';
            m_State = 1;
          } else if (c == 'z') {
            // 'z' between groups stands for four zero bytes.
            const FX_BYTE zeros[4] = {0, 0, 0, 0};
            out.AppendBlock(zeros, 4);
          } else if (c == '~') {
            m_State = 2;
          }
          break;
        case 1:
          if (c >= '!' && c <= 'u') {
            // Each group is a base-85 number over '!' to 'u'. Five digits make four bytes.
            m_CurDword = m_CurDword * 85 + (c - '!');
            if (++m_CharCount == 5) {
              WriteBytes(out, 4);
              m_State = 0;
            }
          } else if (c == '~') {
            // A partial group: padded with the highest digit, n - 1 bytes out.
            if (m_CharCount > 1) {
              const int written = m_CharCount - 1;
              // For example, a group of two digits is padded with three digits of 84 and gives one
              // byte.
              for (int k = m_CharCount; k < 5; ++k)
                m_CurDword = m_CurDword * 85 + 84;
              WriteBytes(out, written);
            }
            m_State = 2;
          }
          break;
        case 2:
          if (c == '>') {
            ReportEOF(size - i - 1);
            return;
          }
          break;
      }
    }
  }
  void OnFinish(CFX_BinaryBuffer&) override {}

 private:
  // Bytes come out from the top of the value downwards.
  void WriteBytes(CFX_BinaryBuffer& out, int count) {
    for (int k = 0; k < count; ++k)
      out.AppendByte(static_cast<FX_BYTE>(m_CurDword >> (24 - 8 * k)));
  }

  int m_State = 0;
  int m_CharCount = 0;
  FX_DWORD m_CurDword = 0;
};

class CPDF_RunLenChainFilter final : public CPDF_ChainFilter {
 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    for (FX_DWORD i = 0; i < size; ++i) {
      const FX_BYTE c = data[i];
      // A length byte below 128 copies the next c + 1 bytes as they are. 128 ends the data. A byte
      // above 128 repeats the next byte 257 - c times, so 0xFE gives three copies and 129 gives
      // the maximum of 128.
      switch (m_State) {
        case 0:
          if (c < 128) {
            m_Count = c + 1;
            m_State = 1;
          } else if (c == 128) {
            ReportEOF(size - i - 1);
            return;
          } else {
            m_Count = 257 - c;
            m_State = 2;
          }
          break;
        case 1:
          out.AppendByte(c);
          if (--m_Count == 0)
            m_State = 0;
          break;
        case 2: {
          FX_BYTE run[128];
          memset(run, c, static_cast<size_t>(m_Count));
          out.AppendBlock(run, m_Count);
          m_State = 0;
          break;
        }
      }
    }
  }
  void OnFinish(CFX_BinaryBuffer&) override {}

 private:
  int m_State = 0;
  int m_Count = 0;
};

// Buffers input and resumes a progressive JPEG decode on each block. It reads the header first,
// then outputs scanlines of m_Width * m_nComps bytes until m_Height rows are done.
class CPDF_DctChainFilter final : public CPDF_ChainFilter {
 public:
  ~CPDF_DctChainFilter() override {
    if (m_pContext && Jpeg())
      Jpeg()->FinishProgressive(m_pContext);
    FX_Free(m_pScanline);
  }

 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    // Without a JPEG codec the block is reported as unused, and the filter ends.
    if (!Jpeg()) {
      ReportEOF(size);
      return;
    }
    if (!m_pContext) {
      m_pContext = Jpeg()->StartProgressive();
      if (!m_pContext) {
        ReportEOF(size);
        return;
      }
    }
    m_Input.AppendBlock(data, static_cast<FX_STRSIZE>(size));
    Decode(out);
  }
  // Data that lacks its final EOI still gives its last rows.
  void OnFinish(CFX_BinaryBuffer& out) override {
    // A filter that has already ended gets no EOI marker.
    if (!m_pContext || m_bEOF || !Jpeg())
      return;
    static const FX_BYTE kEOI[2] = {0xFF, 0xD9};
    m_Input.AppendBlock(kEOI, 2);
    Decode(out);
  }

 private:
  static CFX_JpegCodec* Jpeg() {
    CPDF_ModuleManager* manager = CPDF_ModuleManager::Get();
    return manager ? manager->GetJpegCodec() : nullptr;
  }

  void Decode(CFX_BinaryBuffer& out) {
    CFX_JpegCodec* jpeg = Jpeg();

    // The whole buffer is fed on every pass. KeepRest cuts it down to the part the codec has not
    // consumed.
    jpeg->InputData(m_pContext, m_Input.GetBuffer(), static_cast<FX_DWORD>(m_Input.GetSize()));
    if (!m_bHeaderRead) {
      int comps = 0;
      int ret = jpeg->ReadHeader(m_pContext, &m_Width, &m_Height, &comps, nullptr);
      if (ret == FXJPEG_HEADER_ERROR)
        return EndWithRest();
      if (ret == FXJPEG_HEADER_NEED_MORE)
        return KeepRest();
      m_nComps = comps;
      m_bHeaderRead = true;
    }
    if (!m_bStarted) {
      int ret = jpeg->StartScanline(m_pContext, 1);
      if (ret == FXJPEG_START_ERROR)
        return EndWithRest();
      if (ret == FXJPEG_START_NEED_MORE)
        return KeepRest();
      m_bStarted = true;
      m_RowSize = m_Width * m_nComps;
      m_pScanline = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(m_RowSize) + 4));
      if (!m_pScanline)
        return EndWithRest();
    }
    // A scanline that cannot be read yet keeps the remaining input and waits. After the last row
    // the data ends.
    while (m_RowsDone < m_Height) {
      if (!jpeg->ReadScanline(m_pContext, m_pScanline))
        return KeepRest();
      out.AppendBlock(m_pScanline, m_RowSize);
      m_RowsDone++;
    }
    EndWithRest();
  }

  // The codec's unconsumed input is what this filter leaves unused.
  void EndWithRest() {
    const FX_BYTE* rest = nullptr;
    ReportEOF(Jpeg()->GetAvailableInput(m_pContext, &rest));
  }

  // The codec's unconsumed input waits for the next block.
  void KeepRest() {
    const FX_BYTE* rest = nullptr;
    const FX_DWORD left = Jpeg()->GetAvailableInput(m_pContext, &rest);
    // The unconsumed tail is moved to the front, and the buffer is cut back to that length.
    if (left && rest && rest != m_Input.GetBuffer())
      memmove(m_Input.GetBuffer(), rest, left);
    m_Input.Clear();
    m_Input.AppendBlock(nullptr, static_cast<FX_STRSIZE>(left));
  }

  FXJPEG_Progressive* m_pContext = nullptr;
  CFX_BinaryBuffer m_Input;
  int m_Width = 0;
  int m_Height = 0;
  int m_nComps = 0;
  FX_STRSIZE m_RowSize = 0;
  FX_LPBYTE m_pScanline = nullptr;
  int m_RowsDone = 0;
  bool m_bHeaderRead = false;
  bool m_bStarted = false;
};

class CPDF_FaxChainFilter final : public CPDF_ChainFilter {
 public:
  // K below 0 means 2D rows only, K of 0 means 1D rows only, and K above 0 mixes them with one tag
  // bit per row. m_Pitch is bytes per row, for example 216 for 1,728 columns.
  CPDF_FaxChainFilter(int K, bool end_of_line, bool byte_align, bool black_is_1, int rows, int columns)
      : m_Encoding(K), m_bEndOfLine(end_of_line), m_bByteAlign(byte_align), m_bBlack(black_is_1), m_nRows(rows),
        m_nColumns(columns), m_Pitch((columns + 7) / 8) {}
  ~CPDF_FaxChainFilter() override {
    FX_Free(m_pScanline);
    FX_Free(m_pRefBuf);
  }
  bool Init() {
    m_pScanline = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(m_Pitch)));
    m_pRefBuf = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(m_Pitch)));
    if (!m_pScanline || !m_pRefBuf)
      return false;
    // The reference row starts as all 0xFF bytes, the same value each scanline starts from before
    // it is decoded.
    memset(m_pRefBuf, 0xFF, static_cast<size_t>(m_Pitch));
    return true;
  }

 protected:
  void OnInput(FX_LPCBYTE data, FX_DWORD size, CFX_BinaryBuffer& out) override {
    m_Input.AppendBlock(data, static_cast<FX_STRSIZE>(size));
    DecodeRows(false, out);
  }
  void OnFinish(CFX_BinaryBuffer& out) override { DecodeRows(true, out); }

 private:
  void DecodeRows(bool finishing, CFX_BinaryBuffer& out) {
    const FX_LPCBYTE src = m_Input.GetBuffer();
    const FX_DWORD bytes = static_cast<FX_DWORD>(m_Input.GetSize());
    // A buffer over 0x0FFFFFFF bytes is capped at 0x7FFFFFF8 bits, so that the bit count fits in
    // an int.
    const int bitsize = bytes > 0x0FFFFFFF ? 0x7FFFFFF8 : static_cast<int>(bytes * 8);
    const int last_one = src ? LastOneBit(src, bytes, bitsize) : -1;
    int bitpos = m_BitPos;
    // Before finishing, a row is started only while at least 256 bits are buffered. Once
    // finishing, every remaining bit is used.
    while (!m_bEOF && (finishing ? bitpos < bitsize : bitsize - bitpos >= 256)) {
      const int row_start = bitpos;
      memset(m_pScanline, 0xFF, static_cast<size_t>(m_Pitch));
      FaxSkipEndOfLine(src, &bitpos, bitsize, last_one);
      if (m_Encoding < 0) {
        FaxDecodeLine2D(m_pScanline, m_pRefBuf, m_nColumns, src, &bitpos, bitsize);
      } else if (m_Encoding == 0) {
        FaxDecodeLine1D(m_pScanline, m_nColumns, src, &bitpos, bitsize, last_one);
      } else if (bitpos < bitsize) {
        // With K above 0, a leading 1 bit selects a 1D row and a 0 bit selects a 2D row.
        const bool one_dimensional = (src[bitpos >> 3] >> (7 - (bitpos & 7))) & 1;
        bitpos++;
        if (one_dimensional)
          FaxDecodeLine1D(m_pScanline, m_nColumns, src, &bitpos, bitsize, last_one);
        else
          FaxDecodeLine2D(m_pScanline, m_pRefBuf, m_nColumns, src, &bitpos, bitsize);
      }
      if (m_bEndOfLine)
        FaxSkipEndOfLine(src, &bitpos, bitsize, last_one);
      if (m_bByteAlign)
        bitpos = (bitpos + 7) & ~7;
      // A row that reaches the end of the buffered bits is rewound to its start and decoded again
      // when more data arrives.
      if (!finishing && bitpos >= bitsize) {
        // The row may go on in the next block.
        bitpos = row_start;
        break;
      }
      // The reference row is kept only when 2D rows can occur.
      if (m_Encoding != 0)
        memcpy(m_pRefBuf, m_pScanline, static_cast<size_t>(m_Pitch));
      if (m_bBlack) {
        for (int i = 0; i < m_Pitch; ++i)
          m_pScanline[i] = static_cast<FX_BYTE>(~m_pScanline[i]);
      }
      out.AppendBlock(m_pScanline, m_Pitch);
      // Reaching Rows ends the data, and the input past the last whole byte used is reported as
      // unused. A Rows of zero or less never matches, so decoding runs until the input ends.
      if (++m_nRowsDone == m_nRows) {
        const FX_DWORD used = static_cast<FX_DWORD>((bitpos + 7) / 8);
        ReportEOF(bytes > used ? bytes - used : 0);
        return;
      }
    }
    // Keep the bytes from the one holding the position on.
    const FX_DWORD consumed = static_cast<FX_DWORD>(bitpos / 8);
    if (consumed) {
      memmove(m_Input.GetBuffer(), src + consumed, bytes - consumed);
      m_Input.Clear();
      m_Input.AppendBlock(nullptr, static_cast<FX_STRSIZE>(bytes - consumed));
    }
    m_BitPos = bitpos & 7;
  }

  int m_Encoding;
  bool m_bEndOfLine;
  bool m_bByteAlign;
  bool m_bBlack;
  int m_nRows;
  int m_nColumns;
  int m_Pitch;
  int m_nRowsDone = 0;
  FX_LPBYTE m_pScanline = nullptr;
  FX_LPBYTE m_pRefBuf = nullptr;
  CFX_BinaryBuffer m_Input;
  int m_BitPos = 0;
};

// The first four bytes of a name as a big-endian number, shorter names padded with zero bytes.
FX_DWORD NameTag(const CFX_ByteString& name) {
  FX_DWORD tag = 0;
  const FX_LPCBYTE p = reinterpret_cast<FX_LPCBYTE>(name.c_str());
  for (int i = 0; i < 4; ++i)
    tag = (tag << 8) | (i < name.GetLength() ? p[i] : 0);
  return tag;
}

// Packs character literals in the same way as NameTag, so names and tags compare as numbers.
constexpr FX_DWORD Tag(char a, char b, char c, char d) {
  return (static_cast<FX_DWORD>(static_cast<FX_BYTE>(a)) << 24) | (static_cast<FX_DWORD>(static_cast<FX_BYTE>(b)) << 16) |
         (static_cast<FX_DWORD>(static_cast<FX_BYTE>(c)) << 8) | static_cast<FX_BYTE>(d);
}

int ParamInt(const CPDF_Dictionary* pParam, const char* key, int def) {
  // Falls back to def when there is no parameter dictionary.
  return pParam ? pParam->GetInteger(key, def) : def;
}

}  // namespace

// row[0] is the row's filter-type byte. row_size counts only the pixel bytes after it.
void PNG_PredictLine(FX_LPBYTE row, FX_LPCBYTE prev, FX_DWORD row_size, int bytes_per_pixel) {
  // Each byte is decoded from its own raw value and bytes already decoded, so the row's pixel
  // bytes can be their own destination.
  PNGPredictLine(row + 1, row, prev, row_size, bytes_per_pixel);
}

// Matches on the first four bytes of the name, so "FlateDecode" and its abbreviation "Fl" map to
// different tags but the same filter. Unknown names give nullptr.
CPDF_ChainFilter* PDF_CreateChainFilter(const CFX_ByteString& name, const CPDF_Dictionary* pParam, int width,
                                        int height) {
  const FX_DWORD tag = NameTag(name);
  if (tag == Tag('F', 'l', 'a', 't') || tag == Tag('F', 'l', 0, 0) || tag == Tag('L', 'Z', 'W', 'D') ||
      tag == Tag('L', 'Z', 'W', 0)) {
    const bool lzw = tag == Tag('L', 'Z', 'W', 'D') || tag == Tag('L', 'Z', 'W', 0);
    CPDF_ChainFilter* filter = lzw ? static_cast<CPDF_ChainFilter*>(
                                         new CPDF_LzwChainFilter(ParamInt(pParam, "EarlyChange", 1) != 0))
                                   : new CPDF_FlateChainFilter;
    if (!filter)
      return nullptr;
    // Predictor 1 or below means no predictor stage.
    const int predictor = ParamInt(pParam, "Predictor", 1);
    if (predictor > 1) {
      CPDF_PredictorChainFilter* pred =
          new CPDF_PredictorChainFilter(predictor, ParamInt(pParam, "Colors", 1), ParamInt(pParam, "BitsPerComponent", 8),
                                        ParamInt(pParam, "Columns", 1));
      if (pred && pred->IsValid())
        filter->AppendFilter(pred);
      else
        delete pred;
    }
    return filter;
  }
  // The tag "ASCI" covers both ASCII filters. Only the exact name "ASCIIHexDecode" selects hex;
  // any other name with this tag gets ASCII85.
  if (tag == Tag('A', 'S', 'C', 'I')) {
    if (name == "ASCIIHexDecode")
      return new CPDF_HexChainFilter;
    return new CPDF_A85ChainFilter;
  }
  if (tag == Tag('A', 'H', 'x', 0))
    return new CPDF_HexChainFilter;
  if (tag == Tag('A', '8', '5', 0))
    return new CPDF_A85ChainFilter;
  // The abbreviations RL, DCT and CCF as well, like the whole-buffer filters.
  if (tag == Tag('R', 'u', 'n', 'L') || tag == Tag('R', 'L', 0, 0))
    return new CPDF_RunLenChainFilter;
  if (tag == Tag('D', 'C', 'T', 'D') || tag == Tag('D', 'C', 'T', 0))
    return new CPDF_DctChainFilter;
  if (tag == Tag('C', 'C', 'I', 'T') || tag == Tag('C', 'C', 'F', 0)) {
    // Without parameters, columns default to 1,728 and rows come from the image height. Inside
    // parameters, a Columns of 0 falls back to the width, and a Rows of 0 falls back to the
    // height.
    int K = 0, columns = 1728, rows = height;
    bool eol = false, align = false, black = false;
    if (pParam) {
      K = pParam->GetInteger("K");
      eol = pParam->GetBoolean("EndOfLine") != 0;
      align = pParam->GetBoolean("EncodedByteAlign") != 0;
      black = pParam->GetBoolean("BlackIs1") != 0;
      columns = pParam->GetInteger("Columns", 1728);
      rows = pParam->GetInteger("Rows");
      if (columns == 0)
        columns = width;
      if (rows == 0)
        rows = height;
    }
    // Checked before any row buffer is allocated.
    if (columns <= 0 || columns > kMaxFaxColumns)
      return nullptr;
    CPDF_FaxChainFilter* fax = new CPDF_FaxChainFilter(K, eol, align, black, rows, columns);
    if (fax && !fax->Init()) {
      delete fax;
      return nullptr;
    }
    return fax;
  }
  return nullptr;
}

// Builds the chain in Filter order and matches DecodeParms array entries by index. Unknown filters
// are skipped, so the filters that are known still run.
CPDF_ChainFilter* PDF_CreateChainFromDict(const CPDF_Dictionary* pDict) {
  if (!pDict)
    return nullptr;
  CPDF_Object* filters = pDict->GetElementValue("Filter");
  if (!filters)
    return nullptr;
  CPDF_Object* params = pDict->GetElementValue("DecodeParms");
  const int width = pDict->GetInteger("Width");
  const int height = pDict->GetInteger("Height");
  CPDF_ChainFilter* chain = nullptr;
  auto append = [&chain](CPDF_ChainFilter* filter) {
    if (!filter)
      return;
    if (chain)
      chain->AppendFilter(filter);
    else
      chain = filter;
  };
  if (CPDF_Array* names = filters->AsArray()) {
    CPDF_Array* param_array = params ? params->AsArray() : nullptr;
    for (int i = 0; i < names->GetCount(); ++i) {
      const CPDF_Dictionary* param = param_array ? param_array->GetDictAt(i) : nullptr;
      append(PDF_CreateChainFilter(names->GetStringAt(i), param, width, height));
    }
  } else {
    const CPDF_Dictionary* param = params ? params->AsDictionary() : nullptr;
    append(PDF_CreateChainFilter(filters->GetString(), param, width, height));
  }
  return chain;
}

CPDF_StreamReader* CPDF_Stream::GetStreamReader(FX_BOOL bRaw) const {
  CPDF_ChainFilter* chain = nullptr;
  // Decryption always comes first, ahead of any decoders.
  if (m_pCryptoHandler) {
    // Streams keep no generation number of their own: generation 0.
    chain = new CPDF_DecryptChainFilter(m_pCryptoHandler, GetObjNum(), 0);
  }
  if (!bRaw) {
    CPDF_ChainFilter* decoders = PDF_CreateChainFromDict(m_pDict);
    if (chain && decoders)
      chain->AppendFilter(decoders);
    else if (decoders)
      chain = decoders;
  }
  // The reader owns the chain and deletes it.
  CPDF_StreamReader* reader = new CPDF_StreamReader(this, chain);
  if (!reader)
    delete chain;
  return reader;
}

CPDF_StreamReader::CPDF_StreamReader(const CPDF_Stream* pStream, CPDF_ChainFilter* pChain)
    : m_pStream(pStream), m_pChain(pChain), m_pLeftover(nullptr), m_LeftoverOffset(0), m_SrcOffset(0),
      m_bChainDone(false) {}

CPDF_StreamReader::~CPDF_StreamReader() {
  delete m_pChain;
  FX_Delete(m_pLeftover);
}

// Copies up to size bytes of decoded output not yet read. The buffer is released once it is
// drained.
FX_DWORD CPDF_StreamReader::TakeLeftover(FX_LPBYTE buffer, FX_DWORD size) {
  if (!m_pLeftover)
    return 0;
  const FX_DWORD available = static_cast<FX_DWORD>(m_pLeftover->GetSize()) - m_LeftoverOffset;
  const FX_DWORD n = available < size ? available : size;
  memcpy(buffer, m_pLeftover->GetBuffer() + m_LeftoverOffset, n);
  m_LeftoverOffset += n;
  if (m_LeftoverOffset >= static_cast<FX_DWORD>(m_pLeftover->GetSize())) {
    FX_Delete(m_pLeftover);
    m_pLeftover = nullptr;
    m_LeftoverOffset = 0;
  }
  return n;
}

// Without a chain, raw bytes are copied straight through. With a chain, any leftover output is
// served first. Raw blocks are then pushed until enough output exists or the source ends, and the
// excess is kept for the next call. A return of 0 means the end has been reached.
FX_DWORD CPDF_StreamReader::ReadBlock(FX_LPBYTE buffer, FX_DWORD size) {
  const FX_DWORD raw_size = m_pStream->GetRawSize();
  if (!m_pChain) {
    if (m_SrcOffset >= raw_size)
      return 0;
    const FX_DWORD n = raw_size - m_SrcOffset < size ? raw_size - m_SrcOffset : size;
    if (!m_pStream->ReadRawData(m_SrcOffset, buffer, n))
      return 0;
    m_SrcOffset += n;
    return n;
  }
  const FX_DWORD copied = TakeLeftover(buffer, size);
  // After Finish, the leftover output is all that remains.
  if (copied == size || m_bChainDone)
    return copied;
  // A copied count below size means TakeLeftover has already released the old buffer.
  m_pLeftover = FX_New<CFX_BinaryBuffer>();
  if (!m_pLeftover)
    return copied;
  m_pLeftover->EstimateSize(kBlock, kBlock);
  m_LeftoverOffset = 0;
  const FX_DWORD wanted = size - copied;
  for (;;) {
    if (m_SrcOffset >= raw_size) {
      m_pChain->Finish(*m_pLeftover);
      m_bChainDone = true;
      break;
    }
    const FX_DWORD n = raw_size - m_SrcOffset < sizeof(m_SrcBlock) ? raw_size - m_SrcOffset
                                                                     : static_cast<FX_DWORD>(sizeof(m_SrcBlock));
    if (!m_pStream->ReadRawData(m_SrcOffset, m_SrcBlock, n))
      return 0;
    m_SrcOffset += n;
    m_pChain->PushInput(m_SrcBlock, n, *m_pLeftover);
    // The raw bytes after the end of the first filter's data are not read.
    if (m_pChain->IsEOF()) {
      // The first filter's data ended: flush the rest of the chain now.
      m_pChain->Finish(*m_pLeftover);
      m_bChainDone = true;
      break;
    }
    // Stops as soon as the call can be satisfied, and keeps the rest buffered.
    if (static_cast<FX_DWORD>(m_pLeftover->GetSize()) >= wanted)
      break;
  }
  return copied + TakeLeftover(buffer + copied, wanted);
}

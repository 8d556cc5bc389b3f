// The GIF module and its progressive decoder.
#include "fxcodec/fx_codec_gif.h"

#include <string.h>

#include "fx_codec_input.h"
#include "fxcrt/fx_basic.h"

namespace {

// States of the ScanBlocks block machine. kTrailer is also the resting state once the scan reaches
// the trailer, and again after a frame's data is decoded.
enum GifState {
  kBlock = 1,
  kTrailer = 2,
  kExtensionLabel = 3,
  kComment = 5,
  kGraphicControl = 6,
  kPlainText = 7,
  kOtherExtension = 8,
  kImageDescriptor = 9,
  kImageData = 10,
};

// Messages stored through FXCODEC_SetLastError and read back by GetLastError.
constexpr char kNotGif[] = "Not A Gif Image";
constexpr char kOutOfMemory[] = "Out Of Memory";
constexpr char kNoHeader[] = "No Image Header Info";
constexpr char kOutOfLSD[] = "Image Data Out Of LSD, The File May Be Corrupt";
constexpr char kBadRecordPosition[] = "Error Read Record Position Data";
constexpr char kDecodeError[] = "Decode Image Data Error";
constexpr char kCodeLength[] = "Code Length Out Of Range";
constexpr char kCodeRange[] = "Decode Error, Out Of Range";

// 4096 entries cover every 12-bit code; kNoCode marks that no code has been read since the last
// clear.
constexpr int kTableSize = 4096;
constexpr uint16_t kNoCode = 0xFFFF;

// Filled from the 6-byte graphic control record read in ScanBlocks. The sixth byte is consumed but
// not stored.
struct GraphicControl {
  uint8_t m_BlockSize;
  uint8_t m_Flags;  // bit 0 transparent colour, bit 1 user input, bits 2-4 disposal
  uint16_t m_Delay;
  uint8_t m_TransIndex;
};

// The 13 header bytes are kept raw; the text is every data sub-block appended in order.
struct PlainText {
  GraphicControl* m_pGCE;
  uint8_t m_Header[13];
  CFX_ByteString m_Text;
};

// Owns m_pGCE; m_DataPosition is where the frame's first LZW sub-block lies in the whole file.
struct Frame {
  GraphicControl* m_pGCE;
  uint8_t* m_pLocalPalette;  // client memory
  uint16_t m_Left, m_Top, m_Width, m_Height;
  uint8_t m_Flags;  // bit 7 local table, bit 6 interlace, bit 5 sort, bits 0-2 size
  uint8_t m_CodeSize;
  uint32_t m_DataPosition;
};

// The LZW decompressor of GIF image data (codes least significant bit first).
class LzwDecompressor {
 public:
  // kNeedInput means the current input ran out, possibly in the middle of a code. The bit buffer
  // keeps the partial code, so decoding resumes after the next SetInput.
  enum { kError = 0, kEnd = 1, kNeedInput = 2, kOutputFull = 3 };

  // False when the code size cannot be used.
  bool Reset(uint8_t min_code_size) {
    // A minimum code size of 12 would start codes at 13 bits, beyond the 12-bit table.
    if (min_code_size > 11)
      return false;
    m_MinCodeSize = min_code_size;
    // Minimum size 8 gives clear 256, end 257, first free code 258 and 9-bit codes.
    m_ClearCode = 1u << min_code_size;
    m_EndCode = m_ClearCode + 1;
    ClearTable();
    m_StackLeft = 0;
    m_BitBuffer = 0;
    m_nBits = 0;
    m_pInput = nullptr;
    m_InputLeft = 0;
    return true;
  }

  void SetInput(const uint8_t* data, uint32_t size) {
    m_pInput = data;
    m_InputLeft = size;
  }

  // Writes up to room bytes into dest, *written receives the count. On kError, *message says why.
  int Decode(uint8_t* dest, uint32_t room, uint32_t* written, const char** message) {
    uint32_t out = 0;
    *written = 0;
    // Bytes left on the stack from the previous call go out first. If they still do not fit, no
    // new code is read.
    if (Flush(dest, room, &out)) {
      *written = out;
      return kOutputFull;
    }
    for (;;) {
      if (m_CodeSize > 12) {
        *message = kCodeLength;
        return kError;
      }
      while (m_nBits < m_CodeSize) {
        if (!m_InputLeft) {
          *written = out;
          return kNeedInput;
        }
        // Codes are packed least significant bit first, so each new byte goes above the bits
        // already held. With 3 bits held, the byte is shifted left by 3 and 11 bits are then held.
        m_BitBuffer |= static_cast<uint32_t>(*m_pInput++) << m_nBits;
        m_InputLeft--;
        m_nBits += 8;
      }
      // Takes the low m_CodeSize bits: size 9 uses the mask 0x1FF.
      uint32_t code = m_BitBuffer & ((1u << m_CodeSize) - 1);
      m_BitBuffer >>= m_CodeSize;
      m_nBits -= m_CodeSize;

      if (code == m_ClearCode) {
        ClearTable();
        continue;
      }
      if (code == m_EndCode) {
        *written = out;
        return kEnd;
      }
      // The first code after a clear has no previous string to extend; it is output and no entry
      // is added.
      if (m_PrevCode == kNoCode) {
        PushString(code);
      } else if (m_NextCode < kTableSize) {
        // The code being defined by this very step: its entry (previous string plus the previous
        // string's first byte, still in m_FirstChar) is added first, so PushString can then
        // resolve it.
        if (code == m_NextCode) {
          AddEntry(m_PrevCode, m_FirstChar);
          PushString(code);
        } else if (code > m_NextCode) {
          *message = kCodeRange;
          return kError;
        } else {
          // For a known code the string is pushed first, so m_FirstChar becomes this string's
          // first byte; the new entry is then the previous string plus that byte. Swapping the two
          // steps would add the wrong byte.
          PushString(code);
          AddEntry(m_PrevCode, m_FirstChar);
        }
      } else {
        // A full table is frozen: codes keep their strings until the encoder clears it.
        PushString(code);
      }
      m_PrevCode = static_cast<uint16_t>(code);
      if (Flush(dest, room, &out)) {
        *written = out;
        return kOutputFull;
      }
    }
  }

 private:
  void ClearTable() {
    m_CodeSize = m_MinCodeSize + 1;
    m_NextCode = m_EndCode + 1;
    m_PrevCode = kNoCode;
  }

  // The code size grows when the next free code reaches a power of two. With minimum size 8,
  // reaching 512 moves codes from 9 to 10 bits. At 12 bits the size stays put, so a full table of
  // 4096 codes keeps 12-bit codes.
  void AddEntry(uint16_t prefix, uint8_t suffix) {
    m_Prefix[m_NextCode] = prefix;
    m_Suffix[m_NextCode] = suffix;
    m_NextCode++;
    if (m_NextCode == (1u << m_CodeSize) && m_CodeSize < 12)
      m_CodeSize++;
  }

  // Pushes the string of code onto the stack (last byte first); its root becomes the first char.
  void PushString(uint32_t code) {
    // Follows prefixes from the code down to a root at or below the end code, pushing suffixes as
    // it goes. The stack limit of 4096 caps the length of any one string.
    while (code > m_EndCode && code < m_NextCode && m_StackLeft < kTableSize) {
      m_Stack[m_StackLeft++] = m_Suffix[code];
      code = m_Prefix[code];
    }
    m_FirstChar = static_cast<uint8_t>(code);
    if (m_StackLeft < kTableSize)
      m_Stack[m_StackLeft++] = m_FirstChar;
  }

  // Outputs pending bytes in string order; true when dest filled up before they were all out.
  bool Flush(uint8_t* dest, uint32_t room, uint32_t* out) {
    // Pops the stack, so the root (pushed last) comes out first and the string appears in order.
    while (m_StackLeft && *out < room)
      dest[(*out)++] = m_Stack[--m_StackLeft];
    return m_StackLeft != 0;
  }

  uint8_t m_MinCodeSize = 0;
  uint32_t m_CodeSize = 0;
  uint32_t m_ClearCode = 0;
  uint32_t m_EndCode = 0;
  uint32_t m_NextCode = 0;
  uint16_t m_PrevCode = kNoCode;
  uint8_t m_FirstChar = 0;
  uint16_t m_Prefix[kTableSize];
  uint8_t m_Suffix[kTableSize];
  uint8_t m_Stack[kTableSize];
  uint32_t m_StackLeft = 0;
  const uint8_t* m_pInput = nullptr;
  uint32_t m_InputLeft = 0;
  uint32_t m_BitBuffer = 0;
  uint32_t m_nBits = 0;
};

}  // namespace

// One context per Start call, holding the input window, the parsed screen header, the frames found
// so far and the state of the frame being decoded. Start builds it in FX_Alloc memory, and Finish
// runs the destructor and releases it.
struct FXGIF_Context {
  CFX_GifCodec* m_pModule;
  void* m_pClient;
  void* (*m_AllocFunc)(size_t);
  void (*m_FreeFunc)(void*);

  // Throughout this file a null Take means not enough input yet. The record's reader then sets
  // m_Offset back to where the record began, so the whole record is read again once more data
  // arrives.
  FXCODEC_InputPiece m_Input;
  int m_State = 0;
  bool m_bHeaderRead = false;

  int m_ScreenWidth = 0;
  int m_ScreenHeight = 0;
  uint8_t* m_pGlobalPalette = nullptr;
  int m_GlobalPalNum = 0;
  int m_SortFlag = 0;
  int m_ColorResolution = 0;
  int m_BgIndex = 0;
  int m_PixelAspect = 0;
  LzwDecompressor* m_pLzw = nullptr;
  CFX_ArrayTemplate<Frame*> m_Frames;
  CFX_ByteString m_Comment;
  // A graphic control waiting for the next image descriptor or plain-text record, which takes it
  // over.
  GraphicControl* m_pPendingGCE = nullptr;
  CFX_ArrayTemplate<PlainText*> m_PlainTexts;
  PlainText* m_pCurrentText = nullptr;  // a plain-text extension whose sub-blocks are being read

  // Frame decoding.
  int m_DecodingFrame = -1;
  // One row of frame-width bytes, filled by LZW output and handed to the row callback when full.
  uint8_t* m_pRowBuf = nullptr;
  uint32_t m_RowFilled = 0;
  // Row index within the frame; in interlaced frames it jumps by pass.
  int m_RowNumber = 0;
  int m_Pass = 0;
  bool m_bRowsDone = false;

  // Returns 0, the error code, so callers can write return Error(...).
  int Error(const char* msg) {
    FXCODEC_SetLastError(m_pModule->m_szLastError, msg);
    return 0;
  }

  ~FXGIF_Context() {
    FX_Free(m_pGlobalPalette);
    FX_Delete(m_pLzw);
    for (int i = 0; i < m_Frames.GetSize(); ++i) {
      FX_Free(m_Frames[i]->m_pGCE);
      FX_Free(m_Frames[i]);
    }
    for (int i = 0; i < m_PlainTexts.GetSize(); ++i) {
      FX_Free(m_PlainTexts[i]->m_pGCE);
      FX_Delete(m_PlainTexts[i]);
    }
    if (m_pCurrentText) {
      FX_Free(m_pCurrentText->m_pGCE);
      FX_Delete(m_pCurrentText);
    }
    FX_Free(m_pPendingGCE);
    FX_Free(m_pRowBuf);
  }

  int ReadHeader();
  int ScanBlocks();
  int ReadImageDescriptor();
  // Reads one data sub-block: 1 with *data and *size set (size 0 for the terminator), 2 when it
  // is not all in.
  int ReadSubBlock(const uint8_t** data, uint32_t* size);
  int StartFrame(int frame);
  int DecodeFrameData();
  void EmitRow();
};

// Returns 2 when the 13-byte header or the global palette is not all in, 0 on error, and 1 once
// the header is parsed. The palette count is 2 shifted by the low three flag bits: 7 gives 256
// entries, or 768 bytes.
int FXGIF_Context::ReadHeader() {
  const uint32_t start = m_Input.m_Offset;
  const uint8_t* head = m_Input.Take(13);
  if (!head)
    return 2;
  if (memcmp(head, "GIF", 3) != 0 || head[3] != '8' || head[5] != 'a') {
    m_Input.m_Offset = start;
    return Error(kNotGif);
  }
  const int width = FXCODEC_GetU16LE(head + 6);
  const int height = FXCODEC_GetU16LE(head + 8);
  const uint8_t flags = head[10];
  const uint8_t* palette = nullptr;
  int pal_num = 0;
  if (flags & 0x80) {
    pal_num = 2 << (flags & 7);
    palette = m_Input.Take(static_cast<uint32_t>(pal_num) * 3);
    if (!palette) {
      m_Input.m_Offset = start;
      return 2;
    }
    FX_Free(m_pGlobalPalette);
    m_pGlobalPalette = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(pal_num) * 3));
    if (!m_pGlobalPalette)
      return Error(kOutOfMemory);
    memcpy(m_pGlobalPalette, palette, static_cast<size_t>(pal_num) * 3);
  }
  m_ScreenWidth = width;
  m_ScreenHeight = height;
  m_GlobalPalNum = pal_num;
  m_ColorResolution = (flags >> 4) & 7;
  m_SortFlag = (flags >> 3) & 1;
  m_BgIndex = head[11];
  m_PixelAspect = head[12];
  m_bHeaderRead = true;
  m_State = kBlock;
  return 1;
}

// On a short read, the length byte is given back by rewinding, so the sub-block is retried whole.
int FXGIF_Context::ReadSubBlock(const uint8_t** data, uint32_t* size) {
  const uint32_t start = m_Input.m_Offset;
  const uint8_t* len = m_Input.Take(1);
  if (!len)
    return 2;
  *size = *len;
  *data = m_Input.Take(*len);
  if (!*data) {
    m_Input.m_Offset = start;
    return 2;
  }
  return 1;
}

// The frame must lie inside the logical screen. The sums are done in int, so 16-bit values cannot
// wrap. The local palette is copied into memory that the client's callback supplies, or dropped
// when the callback gives none. The data position recorded is the client's piece position plus the
// offset just past the code-size byte, where the first sub-block starts.
int FXGIF_Context::ReadImageDescriptor() {
  const uint32_t start = m_Input.m_Offset;
  const uint8_t* desc = m_Input.Take(9);
  if (!desc)
    return 2;
  if (m_ScreenWidth <= 0 || m_ScreenHeight <= 0)
    return Error(kNoHeader);
  const uint16_t left = FXCODEC_GetU16LE(desc);
  const uint16_t top = FXCODEC_GetU16LE(desc + 2);
  const uint16_t width = FXCODEC_GetU16LE(desc + 4);
  const uint16_t height = FXCODEC_GetU16LE(desc + 6);
  const uint8_t flags = desc[8];
  if (left + width > m_ScreenWidth || top + height > m_ScreenHeight)
    return Error(kOutOfLSD);
  const uint32_t pal_size = (flags & 0x80) ? 3u * (2u << (flags & 7)) : 0;
  const uint8_t* palette = pal_size ? m_Input.Take(pal_size) : nullptr;
  const uint8_t* code_size = (pal_size && !palette) ? nullptr : m_Input.Take(1);
  if (!code_size) {
    m_Input.m_Offset = start;
    return 2;
  }
  Frame* frame = FX_New<Frame>();
  if (!frame)
    return Error(kOutOfMemory);
  memset(frame, 0, sizeof(*frame));
  if (palette) {
    uint8_t* local = m_pModule->m_LocalPaletteCallback
                         ? m_pModule->m_LocalPaletteCallback(m_pClient, m_Frames.GetSize(), pal_size)
                         : nullptr;
    if (local)
      memcpy(local, palette, pal_size);
    frame->m_pLocalPalette = local;
  }
  frame->m_Left = left;
  frame->m_Top = top;
  frame->m_Width = width;
  frame->m_Height = height;
  frame->m_Flags = flags;
  frame->m_CodeSize = *code_size;
  uint32_t piece_position = 0;
  if (m_pModule->m_RecordPositionCallback)
    m_pModule->m_RecordPositionCallback(m_pClient, &piece_position);
  frame->m_DataPosition = piece_position + m_Input.m_Offset;
  frame->m_pGCE = m_pPendingGCE;
  m_pPendingGCE = nullptr;
  if (!m_Frames.Add(frame)) {
    FX_Free(frame->m_pGCE);
    FX_Free(frame);
    return Error(kOutOfMemory);
  }
  m_State = kImageData;
  return 1;
}

// Each pass consumes one record and sets the next state, so a return of 2 resumes in the same
// state once input arrives. Image data is only skipped here; frames are decoded later through
// LoadFrame. Returns 1 at the trailer, 2 when input runs short, and 0 on error.
int FXGIF_Context::ScanBlocks() {
  for (;;) {
    switch (m_State) {
      case kTrailer:
        return 1;
      case kBlock: {
        const uint8_t* b = m_Input.Take(1);
        if (!b)
          return 2;
        // Any other byte leaves the state at kBlock and is skipped.
        if (*b == 0x21)
          m_State = kExtensionLabel;
        else if (*b == 0x2C)
          m_State = kImageDescriptor;
        else if (*b == 0x3B)
          m_State = kTrailer;
        break;
      }
      case kExtensionLabel: {
        const uint8_t* label = m_Input.Take(1);
        if (!label)
          return 2;
        if (*label == 0x01) {
          m_State = kPlainText;
        } else if (*label == 0xF9) {
          m_State = kGraphicControl;
        } else if (*label == 0xFE) {
          m_Comment.Empty();
          m_State = kComment;
        } else {
          m_State = kOtherExtension;
        }
        break;
      }
      case kGraphicControl: {
        const uint8_t* gce = m_Input.Take(6);
        if (!gce)
          return 2;
        // An existing pending control is reused, so a second one before any image overwrites the
        // first.
        if (!m_pPendingGCE) {
          m_pPendingGCE = FX_New<GraphicControl>();
          if (!m_pPendingGCE)
            return Error(kOutOfMemory);
        }
        m_pPendingGCE->m_BlockSize = gce[0];
        m_pPendingGCE->m_Flags = gce[1];
        m_pPendingGCE->m_Delay = FXCODEC_GetU16LE(gce + 2);
        m_pPendingGCE->m_TransIndex = gce[4];
        m_State = kBlock;
        break;
      }
      case kPlainText: {
        // The header is read only once. Each loop pass then appends one sub-block, and a return of
        // 2 keeps m_pCurrentText so that resuming reads only the remaining sub-blocks.
        if (!m_pCurrentText) {
          const uint8_t* header = m_Input.Take(13);
          if (!header)
            return 2;
          m_pCurrentText = FX_New<PlainText>();
          if (!m_pCurrentText)
            return Error(kOutOfMemory);
          memcpy(m_pCurrentText->m_Header, header, 13);
          m_pCurrentText->m_pGCE = m_pPendingGCE;
          m_pPendingGCE = nullptr;
        }
        const uint8_t* data;
        uint32_t size;
        if (ReadSubBlock(&data, &size) == 2)
          return 2;
        if (size) {
          m_pCurrentText->m_Text += CFX_ByteStringView(data, static_cast<FX_STRSIZE>(size));
          break;
        }
        // The zero-length terminator completes the text record.
        if (!m_PlainTexts.Add(m_pCurrentText)) {
          FX_Free(m_pCurrentText->m_pGCE);
          FX_Delete(m_pCurrentText);
          m_pCurrentText = nullptr;
          return Error(kOutOfMemory);
        }
        m_pCurrentText = nullptr;
        m_State = kBlock;
        break;
      }
      case kComment:
      case kOtherExtension:
      // Comments, unknown extensions and image data are all sub-blocks up to a zero-length
      // terminator, and only comments keep their bytes. The comment is emptied at each new comment
      // record, so the last comment wins.
      case kImageData: {
        const uint8_t* data;
        uint32_t size;
        if (ReadSubBlock(&data, &size) == 2)
          return 2;
        if (size) {
          if (m_State == kComment)
            m_Comment += CFX_ByteStringView(data, static_cast<FX_STRSIZE>(size));
          break;
        }
        m_State = kBlock;
        break;
      }
      case kImageDescriptor: {
        int ret = ReadImageDescriptor();
        if (ret != 1)
          return ret;
        break;
      }
      default:
        return Error(kNoHeader);
    }
  }
}

// Prepares the row buffer (at least 1 byte) and reports the frame to the client. The rectangle's
// right and bottom edges are exclusive (left + width). From control flags 0x09 it takes
// transparency on, user input 0 and disposal 2. The client must accept the frame; otherwise, or
// when the code size is unusable, decoding does not start. The LZW decompressor is kept across
// frames and reset for each one.
int FXGIF_Context::StartFrame(int index) {
  Frame* frame = m_Frames[index];
  FX_Free(m_pRowBuf);
  m_pRowBuf = static_cast<uint8_t*>(FX_Alloc(frame->m_Width ? frame->m_Width : 1));
  if (!m_pRowBuf)
    return Error(kOutOfMemory);
  memset(m_pRowBuf, 0, frame->m_Width ? frame->m_Width : 1);
  const int rect[4] = {frame->m_Left, frame->m_Top, frame->m_Left + frame->m_Width, frame->m_Top + frame->m_Height};
  const int pal_num = (frame->m_Flags & 0x80) ? (2 << (frame->m_Flags & 7)) : 0;
  int delay = 0, user_input = 0, trans_index = -1, disposal = 0;
  if (frame->m_pGCE) {
    delay = frame->m_pGCE->m_Delay;
    user_input = (frame->m_pGCE->m_Flags >> 1) & 1;
    if (frame->m_pGCE->m_Flags & 1)
      trans_index = frame->m_pGCE->m_TransIndex;
    disposal = (frame->m_pGCE->m_Flags >> 2) & 7;
  }
  const int interlace = (frame->m_Flags >> 6) & 1;
  if (!m_pModule->m_FramePositionCallback ||
      !m_pModule->m_FramePositionCallback(m_pClient, frame->m_DataPosition, rect, pal_num, frame->m_pLocalPalette,
                                          delay, user_input, trans_index, disposal, interlace)) {
    FX_Free(m_pRowBuf);
    m_pRowBuf = nullptr;
    return Error(kBadRecordPosition);
  }
  if (!m_pLzw) {
    m_pLzw = FX_New<LzwDecompressor>();
    if (!m_pLzw) {
      FX_Free(m_pRowBuf);
      m_pRowBuf = nullptr;
      return Error(kOutOfMemory);
    }
  }
  if (!m_pLzw->Reset(frame->m_CodeSize)) {
    FX_Free(m_pRowBuf);
    m_pRowBuf = nullptr;
    return Error(kCodeLength);
  }
  m_DecodingFrame = index;
  m_RowFilled = 0;
  m_RowNumber = 0;
  m_Pass = 0;
  // A frame with no rows sends all of its decoded bytes to the scratch area.
  m_bRowsDone = frame->m_Width == 0 || frame->m_Height == 0;
  return 1;
}

// Hands the full row buffer over and moves to the next row (interlaced: by pass).
void FXGIF_Context::EmitRow() {
  static const int kStep[4] = {8, 8, 4, 2};
  static const int kStart[4] = {0, 4, 2, 1};
  const Frame* frame = m_Frames[m_DecodingFrame];
  // Once the last row has gone out, further calls do nothing.
  if (m_bRowsDone)
    return;
  if (m_pModule->m_RowCallback)
    m_pModule->m_RowCallback(m_pClient, m_RowNumber, m_pRowBuf);
  m_RowFilled = 0;
  if (!(frame->m_Flags & 0x40)) {
    if (++m_RowNumber >= frame->m_Height)
      m_bRowsDone = true;
    return;
  }
  // Interlaced passes start at rows 0, 4, 2 and 1, stepping by 8, 8, 4 and 2. With height 5 the
  // rows go out in the order 0, 4, 2, 1, 3, and then decoding is done.
  m_RowNumber += kStep[m_Pass];
  while (m_RowNumber >= frame->m_Height) {
    if (++m_Pass >= 4) {
      m_bRowsDone = true;
      return;
    }
    m_RowNumber = kStart[m_Pass];
  }
}

// Reads sub-blocks from wherever m_Input stands; nothing here seeks to m_DataPosition. Returns 2
// when a sub-block is not all in; decoding state is kept, so the next call continues.
int FXGIF_Context::DecodeFrameData() {
  const Frame* frame = m_Frames[m_DecodingFrame];
  const uint32_t width = frame->m_Width;
  for (;;) {
    const uint8_t* data;
    uint32_t size;
    if (ReadSubBlock(&data, &size) == 2)
      return 2;
    bool end = size == 0;
    if (!end) {
      m_pLzw->SetInput(data, size);
      for (;;) {
        // Rows past the frame's last are decoded into scratch room and dropped.
        uint8_t scratch[256];
        uint8_t* dest = m_bRowsDone ? scratch : m_pRowBuf + m_RowFilled;
        uint32_t room = m_bRowsDone ? sizeof(scratch) : width - m_RowFilled;
        uint32_t written = 0;
        const char* message = kDecodeError;
        int ret = m_pLzw->Decode(dest, room, &written, &message);
        if (!m_bRowsDone) {
          m_RowFilled += written;
          // A full row goes out at once; EmitRow sets the fill count back to zero.
          if (m_RowFilled == width)
            EmitRow();
        }
        // Bytes decoded before the error have already been counted or emitted.
        if (ret == LzwDecompressor::kError) {
          FX_Free(m_pRowBuf);
          m_pRowBuf = nullptr;
          m_DecodingFrame = -1;
          return Error(message);
        }
        // The sub-block is used up, so the next one is read. kOutputFull simply loops again with
        // fresh room.
        if (ret == LzwDecompressor::kNeedInput)
          break;
        if (ret == LzwDecompressor::kEnd) {
          end = true;
          break;
        }
      }
    }
    if (end) {
      // The end code (or the data's terminator) hands over a partly decoded last row.
      if (m_RowFilled && !m_bRowsDone)
        EmitRow();
      FX_Free(m_pRowBuf);
      m_pRowBuf = nullptr;
      m_DecodingFrame = -1;
      // Leaving the state at kTrailer lets LoadFrame start another frame.
      m_State = kTrailer;
      return 1;
    }
  }
}

CFX_GifCodec::CFX_GifCodec() {
  memset(m_szLastError, 0, sizeof(m_szLastError));
}

CFX_GifCodec::~CFX_GifCodec() = default;

const char* CFX_GifCodec::GetLastError() {
  return m_szLastError;
}

// The context is constructed in place in FX_Alloc memory; the client pointer is passed to every
// callback.
FXGIF_Context* CFX_GifCodec::Start(void* client) {
  void* block = FX_Alloc(sizeof(FXGIF_Context));
  if (!block)
    return nullptr;
  FXGIF_Context* ctx = new (block) FXGIF_Context;
  ctx->m_pModule = this;
  ctx->m_pClient = client;
  ctx->m_AllocFunc = FXCODEC_ContextAlloc;
  ctx->m_FreeFunc = FXCODEC_ContextFree;
  return ctx;
}

void CFX_GifCodec::Finish(FXGIF_Context* ctx) {
  if (!ctx)
    return;
  // The free routine is read before the destructor runs, because the context's memory is released
  // after destruction.
  void (*free_func)(void*) = ctx->m_FreeFunc;
  ctx->~FXGIF_Context();
  free_func(ctx);
}

uint32_t CFX_GifCodec::GetAvailableInput(FXGIF_Context* ctx, const uint8_t** avail_buf) {
  return ctx->m_Input.Available(avail_buf);
}

void CFX_GifCodec::InputData(FXGIF_Context* ctx, const uint8_t* data, uint32_t size) {
  ctx->m_Input.Set(data, size);
}

int CFX_GifCodec::ReadHeader(FXGIF_Context* ctx, int* width, int* height, int* pal_num, const uint8_t** palette,
                             int* bg_index, CFX_ImageAttribute* pAttribute) {
  // The header is parsed only once; later calls return the cached values.
  if (!ctx->m_bHeaderRead) {
    int ret = ctx->ReadHeader();
    if (ret != 1)
      return ret;
  }
  *width = ctx->m_ScreenWidth;
  *height = ctx->m_ScreenHeight;
  *pal_num = ctx->m_GlobalPalNum;
  *palette = ctx->m_pGlobalPalette;
  *bg_index = ctx->m_BgIndex;
  if (pAttribute)
    pAttribute->m_nGifPixelAspect = ctx->m_PixelAspect;
  return 1;
}

// The header must be read first; *frame_num is set only when the scan has reached the trailer.
int CFX_GifCodec::LoadFrameInfo(FXGIF_Context* ctx, int* frame_num) {
  if (!ctx->m_bHeaderRead)
    return ctx->Error(kNoHeader);
  int ret = ctx->ScanBlocks();
  if (ret == 1)
    *frame_num = ctx->m_Frames.GetSize();
  return ret;
}

namespace {

// The comment's author-and-time record: length L, L bytes of author, the byte 20, 20 bytes of time.
void ReadCommentRecord(const CFX_ByteString& comment, CFX_ImageAttribute* pAttribute) {
  // Needs more than 21 bytes. Comment bytes 3, 'a', 'b', 'c', 20, followed by 20 time bytes, make
  // a length of 25: the author becomes "abc" and the 20 time bytes are copied. The time is copied
  // only when the byte after the author is 20 and 20 bytes follow it.
  const FX_STRSIZE length = comment.GetLength();
  if (length <= 21)
    return;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(comment.c_str());
  const FX_STRSIZE author_len = p[0];
  if (1 + author_len > length)
    return;
  if (author_len)
    pAttribute->m_strAuthor = CFX_ByteString(p + 1, author_len);
  else
    pAttribute->m_strAuthor.Empty();
  if (1 + author_len + 1 + 20 <= length && p[1 + author_len] == 20)
    memcpy(pAttribute->m_strTime, p + 2 + author_len, 20);
}

}  // namespace

// Asking for a frame other than the one in progress restarts decoding at that frame, which is
// allowed only while the state is kTrailer. Asking again for the same frame continues it after a
// return of 2. The attributes are filled in only when the frame finishes.
int CFX_GifCodec::LoadFrame(FXGIF_Context* ctx, int frame, CFX_ImageAttribute* pAttribute) {
  if (frame < 0 || frame >= ctx->m_Frames.GetSize())
    return 0;
  if (ctx->m_DecodingFrame != frame) {
    if (ctx->m_State != kTrailer)
      return 0;
    int ret = ctx->StartFrame(frame);
    if (ret != 1)
      return ret;
  }
  int ret = ctx->DecodeFrameData();
  if (ret == 1 && pAttribute) {
    pAttribute->m_nGifLeft = ctx->m_Frames[frame]->m_Left;
    pAttribute->m_nGifTop = ctx->m_Frames[frame]->m_Top;
    pAttribute->m_nGifPixelAspect = ctx->m_PixelAspect;
    ReadCommentRecord(ctx->m_Comment, pAttribute);
  }
  return ret;
}

CFX_CodecModule* CFX_CodecRegistry::NewGifModule() {
  return new CFX_GifCodec;
}

CFX_GifCodec* CFX_CodecRegistry::GetGifModule() const {
  // The cast relies on the GIF slot holding an object made by NewGifModule.
  return static_cast<CFX_GifCodec*>(m_Modules[FXCODEC_SLOT_GIF]);
}

// The BMP module and its progressive decoder.
#include "fxcodec/fx_codec_bmp.h"

#include <string.h>

#include "fx_codec_input.h"
#include "fxcrt/fx_basic.h"

namespace {

// Order in which a context moves through ReadHeader and LoadImage: headers, then palette or masks,
// then a wait for the client to reposition to the pixel data, then pixel rows. The done state ends
// all work.
enum BmpState { kDone = 0, kHeaders = 1, kPalette = 2, kSeekData = 3, kPixels = 4 };
// Values of the info header's compression field; ReadHeaders refuses anything above kBitfields.
enum BmpCompression { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitfields = 3 };

// Messages copied into the module's last-error buffer by FXBMP_Context::Error.
constexpr char kNotBmp[] = "Not A Bmp Image";
constexpr char kUnsupported[] = "Unsupported Bmp File";
constexpr char kCorrupt[] = "The Bmp File Is Corrupt";
constexpr char kBitfieldCorrupt[] = "The Bitfield Bmp File Is Corrupt";
constexpr char kBadOffset[] = "The Bmp File Is Corrupt, Unexpected Stream Offset";
constexpr char kCorruptOrUnsupported[] = "The Bmp File Is Corrupt Or Not Supported";
constexpr char kUncontrolled[] = "Any Uncontrol Error";
constexpr char kOutOfMemory[] = "Out Of Memory";

// Rows wider than this many bytes (4 million pixels of 32 bits) are refused before anything is
// allocated.
constexpr uint64_t kMaxRowBytes = 0x1000000;

// Counts the set bits among the low 16 of v, clearing the lowest set bit on each pass; 0x03E0
// gives 5.
int CountBits(uint32_t v) {
  int n = 0;
  for (v &= 0xFFFF; v; v &= v - 1)
    n++;
  return n;
}

// v shifted left by n bits, or right for a negative n.
uint8_t ShiftToByte(uint32_t v, int n) {
  if (n >= 0)
    return static_cast<uint8_t>(n >= 32 ? 0 : v << n);
  return static_cast<uint8_t>(-n >= 32 ? 0 : v >> -n);
}

// Gives the bytes in a row padded to a 4-byte boundary: 24 bits by 3 pixels is 72 bits, and (72 +
// 31) / 32 = 3 words, or 12 bytes. The sum is done in 64 bits so huge widths cannot wrap before
// the kMaxRowBytes check.
uint64_t RowBytes(uint32_t bits, uint32_t width) {
  return (static_cast<uint64_t>(bits) * width + 31) / 32 * 4;
}

}  // namespace

// Per-image decoding state shared by the header, palette and pixel steps. Each step returns 0
// after recording an error, 1 when it finished and advanced m_State, and 2 when the buffered input
// fell short, in which case the same step runs again on the next call.
struct FXBMP_Context {
  CFX_BmpCodec* m_pModule;
  void* m_pClient;
  void* (*m_AllocFunc)(size_t);
  void (*m_FreeFunc)(void*);

  // Holds the caller's current input chunk; steps pull fixed-size pieces from it with Take.
  FXCODEC_InputPiece m_Input;
  int m_State = kHeaders;

  uint16_t m_FileType = 0;
  uint32_t m_FileSize = 0;
  uint32_t m_DataOffset = 0;
  uint32_t m_InfoSize = 0;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  bool m_bTopDown = false;
  uint32_t m_Compression = kRGB;
  uint32_t m_BitCount = 0;
  uint32_t m_ColorUsed = 0;
  // 1 for palette indices, 3 for 16 and 24 bits, 4 for 32 bits; reported to the caller as the
  // output layout.
  int m_Components = 0;
  uint32_t m_SrcRowBytes = 0;
  uint32_t m_OutRowBytes = 0;
  // One output row, reused for every row handed to the row callback.
  uint8_t* m_pOutRow = nullptr;
  uint32_t* m_pPalette = nullptr;
  int m_PalNum = 0;
  bool m_bOS2 = false;
  uint32_t m_MaskRed = 0, m_MaskGreen = 0, m_MaskBlue = 0;
  int32_t m_XPelsPerMeter = 0, m_YPelsPerMeter = 0;
  // Rows delivered so far, in file order; m_Col is the next output byte within an RLE row.
  int m_Row = 0;
  uint32_t m_Col = 0;
  // Bytes of a long info header that follow the fields read here.
  uint32_t m_InfoSkip = 0;

  // Always returns 0, so a step can end with return Error(...).
  int Error(const char* msg) {
    FXCODEC_SetLastError(m_pModule->m_szLastError, msg);
    return 0;
  }

  int ReadHeaders();
  int ReadPaletteOrMasks();
  int DecodeRows();
  int DecodeRLE(bool rle4);
  void DeliverRow();
  void ConvertRow(const uint8_t* src);
};

// Parses the 14-byte file header plus the info header size. It then reads either a 12-byte OS/2
// core header or the next 36 bytes of a longer one, and sizes the output row from the result.
int FXBMP_Context::ReadHeaders() {
  const uint32_t start = m_Input.m_Offset;
  const uint8_t* file = m_Input.Take(18);
  if (!file)
    return 2;
  m_FileType = FXCODEC_GetU16LE(file);
  if (m_FileType != 0x4D42)
    return Error(kNotBmp);
  m_FileSize = FXCODEC_GetU32LE(file + 2);
  m_DataOffset = FXCODEC_GetU32LE(file + 10);
  m_InfoSize = FXCODEC_GetU32LE(file + 14);
  uint32_t planes = 1;
  if (m_InfoSize == 12) {
    const uint8_t* info = m_Input.Take(8);
    if (!info) {
      // Rewinds to the start so the next call re-reads the file header together with the info
      // header.
      m_Input.m_Offset = start;
      return 2;
    }
    m_Width = FXCODEC_GetU16LE(info);
    m_Height = FXCODEC_GetU16LE(info + 2);
    m_BitCount = FXCODEC_GetU16LE(info + 6);
    m_Compression = kRGB;
    m_bTopDown = false;
    m_bOS2 = true;
  } else if (m_InfoSize >= 40) {
    const uint8_t* info = m_Input.Take(36);
    if (!info) {
      m_Input.m_Offset = start;
      return 2;
    }
    m_Width = static_cast<int32_t>(FXCODEC_GetU32LE(info));
    int32_t height = static_cast<int32_t>(FXCODEC_GetU32LE(info + 4));
    planes = FXCODEC_GetU16LE(info + 8);
    m_BitCount = FXCODEC_GetU16LE(info + 10);
    m_Compression = FXCODEC_GetU32LE(info + 12);
    m_XPelsPerMeter = static_cast<int32_t>(FXCODEC_GetU32LE(info + 20));
    m_YPelsPerMeter = static_cast<int32_t>(FXCODEC_GetU32LE(info + 24));
    m_ColorUsed = FXCODEC_GetU32LE(info + 28);
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (height == INT32_MIN)
      return Error(kCorrupt);
    // A negative height marks rows stored top to bottom; its magnitude is the row count.
    m_bTopDown = height < 0;
    m_Height = height < 0 ? -height : height;
    m_bOS2 = false;
    // Longer headers are accepted only with no compression, one plane and no explicit colour
    // count.
    if (m_InfoSize > 40 && (m_Compression != kRGB || planes != 1 || m_ColorUsed != 0))
      return Error(kUnsupported);
    // Left for ReadPaletteOrMasks to skip, e.g. 84 bytes for a 124-byte header.
    m_InfoSkip = m_InfoSize - 40;
  } else {
    return Error(kUnsupported);
  }

  switch (m_BitCount) {
    case 1: case 4: case 8: case 16: case 24:
      // A palette cannot hold more entries than the bit depth can index, e.g. 256 at 8 bits.
      if (m_BitCount < 32 && m_ColorUsed > (1u << m_BitCount))
        return Error(kCorrupt);
      break;
    case 32:
      break;
    default:
      return Error(kCorrupt);
  }
  if (m_Width <= 0 || m_Compression > kBitfields)
    return Error(kCorrupt);

  uint64_t src_row = RowBytes(m_BitCount, static_cast<uint32_t>(m_Width));
  uint64_t out_row;
  // Indexed pixels widen to one byte each, and 16 and 24 bits to three bytes. With width 10 at 4
  // bits, the source row is (40 + 31) / 32 * 4 = 8 bytes and the output row is (80 + 31) / 32 * 4
  // = 12 bytes.
  if (m_BitCount <= 8) {
    m_Components = 1;
    out_row = RowBytes(8, static_cast<uint32_t>(m_Width));
  } else if (m_BitCount <= 24) {
    m_Components = 3;
    out_row = RowBytes(24, static_cast<uint32_t>(m_Width));
  } else {
    m_Components = 4;
    out_row = src_row;
  }
  if (src_row > kMaxRowBytes || out_row > kMaxRowBytes)
    return Error(kCorrupt);
  m_SrcRowBytes = static_cast<uint32_t>(src_row);
  m_OutRowBytes = static_cast<uint32_t>(out_row);
  // Frees any buffer left by an earlier pass through this step before allocating again.
  FX_Free(m_pOutRow);
  m_pOutRow = static_cast<uint8_t*>(FX_Alloc(m_OutRowBytes));
  if (!m_pOutRow)
    return Error(kOutOfMemory);
  // Zeroed because RLE rows write only the pixels their codes cover.
  memset(m_pOutRow, 0, m_OutRowBytes);
  m_State = kPalette;
  return 1;
}

// Skips the rest of a long info header, then reads the three bit-field masks, or sets fixed 5-5-5
// masks for plain 16-bit data, or reads the palette for depths below 16. Finally it raises the
// data offset to at least the end of what was read.
int FXBMP_Context::ReadPaletteOrMasks() {
  // The rest of a long info header.
  while (m_InfoSkip) {
    // Consumes whatever is buffered, up to the count still owed, so the skip survives being split
    // across input chunks.
    uint32_t n = m_Input.Left() < m_InfoSkip ? m_Input.Left() : m_InfoSkip;
    if (!n)
      return 2;
    m_Input.Take(n);
    m_InfoSkip -= n;
  }
  // 14 bytes of file header plus the info header: the smallest offset at which pixel data can
  // start.
  uint64_t min_offset = 14 + static_cast<uint64_t>(m_InfoSize);
  if (m_Compression == kBitfields) {
    if (m_BitCount != 16 && m_BitCount != 32)
      return Error(kCorrupt);
    const uint8_t* masks = m_Input.Take(12);
    if (!masks)
      return 2;
    m_MaskRed = FXCODEC_GetU32LE(masks);
    m_MaskGreen = FXCODEC_GetU32LE(masks + 4);
    m_MaskBlue = FXCODEC_GetU32LE(masks + 8);
    // Masks that share any bit are refused.
    if ((m_MaskRed & m_MaskGreen) || (m_MaskRed & m_MaskBlue) || (m_MaskGreen & m_MaskBlue))
      return Error(kBitfieldCorrupt);
    min_offset += 12;
  } else if (m_BitCount == 16) {
    m_MaskRed = 0x7C00;
    m_MaskGreen = 0x03E0;
    m_MaskBlue = 0x001F;
  } else if (m_BitCount < 16) {
    // Without an explicit count the palette is full size, e.g. 16 entries at 4 bits. OS/2 entries
    // are 3 bytes; others are 4, and the fourth byte is ignored.
    uint32_t entries = m_ColorUsed ? m_ColorUsed : (1u << m_BitCount);
    uint32_t entry_size = m_bOS2 ? 3 : 4;
    const uint8_t* pal = m_Input.Take(entries * entry_size);
    if (!pal)
      return 2;
    FX_Free(m_pPalette);
    m_pPalette = FX_AllocN<uint32_t>(entries);
    if (!m_pPalette)
      return Error(kOutOfMemory);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = pal + i * entry_size;
      // The stored blue, green and red bytes are packed as 0xRRGGBB.
      m_pPalette[i] = (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
    }
    m_PalNum = static_cast<int>(entries);
    min_offset += static_cast<uint64_t>(entries) * entry_size;
  }
  // A data offset pointing inside the headers is moved to just past them.
  if (m_DataOffset < min_offset)
    m_DataOffset = static_cast<uint32_t>(min_offset);
  m_State = kSeekData;
  return 1;
}

void FXBMP_Context::DeliverRow() {
  // Bottom-up files store the last image row first, so with height 10 the first row read is
  // reported as row 9.
  int row_number = m_bTopDown ? m_Row : m_Height - 1 - m_Row;
  if (m_pModule->m_RowCallback)
    m_pModule->m_RowCallback(m_pClient, row_number, m_pOutRow);
}

// Expands one stored row into m_pOutRow. At 1 and 4 bits it writes one palette index per byte,
// most significant bits first; at 16 bits it writes blue, green and red bytes.
void FXBMP_Context::ConvertRow(const uint8_t* src) {
  const uint32_t width = static_cast<uint32_t>(m_Width);
  switch (m_BitCount) {
    case 1:
      for (uint32_t x = 0; x < width; ++x)
        m_pOutRow[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    case 4:
      for (uint32_t x = 0; x < width; ++x)
        m_pOutRow[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
      break;
    case 16: {
      // Masks are taken as adjacent fields with blue lowest. With 5-5-5, blue 0x1F shifts left 3,
      // green 0x03E0 shifts right 2 and red 0x7C00 shifts right 7, each landing in the top five
      // bits of a byte.
      const int nb = CountBits(m_MaskBlue), ng = CountBits(m_MaskGreen), nr = CountBits(m_MaskRed);
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t v = FXCODEC_GetU16LE(src + x * 2);
        m_pOutRow[x * 3] = ShiftToByte(v & m_MaskBlue, 8 - nb);
        m_pOutRow[x * 3 + 1] = ShiftToByte(v & m_MaskGreen, 8 - nb - ng);
        m_pOutRow[x * 3 + 2] = ShiftToByte(v & m_MaskRed, 8 - nb - ng - nr);
      }
      break;
    }
    default:
      // 8, 24 and 32 bits: the stored row as it is (32-bit bit-field masks are not applied).
      memcpy(m_pOutRow, src, m_SrcRowBytes);
      break;
  }
}

// Reads whole padded rows. On a short buffer it returns 2 with m_Row unchanged, so the next call
// resumes at the same row.
int FXBMP_Context::DecodeRows() {
  while (m_Row < m_Height) {
    const uint8_t* src = m_Input.Take(m_SrcRowBytes);
    if (!src)
      return 2;
    ConvertRow(src);
    DeliverRow();
    m_Row++;
  }
  m_State = kDone;
  return 1;
}

// Decodes RLE pairs into m_pOutRow. A nonzero count repeats a value; a zero count starts an escape
// for end of line, end of bitmap, a delta move or an absolute run. Plain runs resume pair by pair,
// while escapes needing more bytes rewind to unit_start so the whole escape is read again.
int FXBMP_Context::DecodeRLE(bool rle4) {
  for (;;) {
    const uint32_t unit_start = m_Input.m_Offset;
    const uint8_t* pair = m_Input.Take(2);
    if (!pair)
      return 2;
    const uint32_t count = pair[0];
    const uint32_t value = pair[1];
    if (count) {
      // A run of one value (RLE4: two alternating nibbles).
      uint32_t n = count;
      if (rle4) {
        // A run reaching the end of the output row is clipped to stop one byte short of it, after
        // checking that the packed source width is not exceeded.
        if (m_Col + n >= m_OutRowBytes) {
          if (m_Col / 2 + (n + 1) / 2 > m_SrcRowBytes || m_Col + 1 > m_OutRowBytes)
            return Error(kCorrupt);
          n = m_OutRowBytes - m_Col - 1;
        }
        for (uint32_t i = 0; i < n; ++i)
          m_pOutRow[m_Col++] = static_cast<uint8_t>((i & 1) ? (value & 0x0F) : (value >> 4));
      } else {
        if (m_Col + n > m_SrcRowBytes || m_Col + n > m_OutRowBytes)
          return Error(kCorrupt);
        memset(m_pOutRow + m_Col, static_cast<int>(value), n);
        m_Col += n;
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        // More end-of-line codes than rows is treated as corrupt.
        if (m_Row >= m_Height)
          return Error(kCorrupt);
        DeliverRow();
        memset(m_pOutRow, 0, m_OutRowBytes);
        m_Row++;
        m_Col = 0;
        break;
      case 1:  // end of bitmap
        // The row in progress is delivered even if it is incomplete.
        if (m_Row < m_Height)
          DeliverRow();
        m_State = kDone;
        return 1;
      case 2: {  // delta
        const uint8_t* delta = m_Input.Take(2);
        if (!delta) {
          m_Input.m_Offset = unit_start;
          return 2;
        }
        uint32_t col = m_Col + delta[0];
        int64_t target = static_cast<int64_t>(m_Row) + delta[1];
        // The delta bytes move right and down; the target must stay inside the row and the image.
        if (col >= m_OutRowBytes || target >= m_Height)
          return Error(kCorruptOrUnsupported);
        // Rows passed over are delivered, starting with the current one, and the rest go out as
        // zeros.
        while (m_Row < target) {
          DeliverRow();
          memset(m_pOutRow, 0, m_OutRowBytes);
          m_Row++;
        }
        m_Col = col;
        break;
      }
      default: {  // an absolute run of `value` pixels, padded to an even number of bytes
        uint32_t n = value;
        // RLE4 packs two pixels per byte, and the run is padded to an even byte count: 5 pixels
        // need 3 bytes, and 4 are consumed.
        uint32_t bytes = rle4 ? (n + 1) / 2 : n;
        const uint8_t* run = m_Input.Take((bytes + 1) & ~1u);
        if (!run) {
          m_Input.m_Offset = unit_start;
          return 2;
        }
        if (rle4) {
          if (m_Col + n >= m_OutRowBytes) {
            if (m_Col / 2 + bytes > m_SrcRowBytes || m_Col + 1 > m_OutRowBytes)
              return Error(kCorrupt);
            n = m_OutRowBytes - m_Col - 1;
          }
          for (uint32_t i = 0; i < n; ++i)
            m_pOutRow[m_Col++] = static_cast<uint8_t>((i & 1) ? (run[i / 2] & 0x0F) : (run[i / 2] >> 4));
        } else {
          if (m_Col + n > m_SrcRowBytes || m_Col + n > m_OutRowBytes)
            return Error(kCorrupt);
          memcpy(m_pOutRow + m_Col, run, n);
          m_Col += n;
        }
        break;
      }
    }
  }
}

CFX_BmpCodec::CFX_BmpCodec() {
  memset(m_szLastError, 0, sizeof(m_szLastError));
}

CFX_BmpCodec::~CFX_BmpCodec() = default;

const char* CFX_BmpCodec::GetLastError() {
  return m_szLastError;
}

// Builds the context in FX_Alloc memory with placement new; Finish tears it down.
FXBMP_Context* CFX_BmpCodec::Start(void* client) {
  void* block = FX_Alloc(sizeof(FXBMP_Context));
  if (!block)
    return nullptr;
  FXBMP_Context* ctx = new (block) FXBMP_Context;
  ctx->m_pModule = this;
  ctx->m_pClient = client;
  ctx->m_AllocFunc = FXCODEC_ContextAlloc;
  ctx->m_FreeFunc = FXCODEC_ContextFree;
  return ctx;
}

void CFX_BmpCodec::Finish(FXBMP_Context* ctx) {
  if (!ctx)
    return;
  FX_Free(ctx->m_pOutRow);
  FX_Free(ctx->m_pPalette);
  // Copied out first because it lives in the context that is destroyed on the next line.
  void (*free_func)(void*) = ctx->m_FreeFunc;
  ctx->~FXBMP_Context();
  free_func(ctx);
}

uint32_t CFX_BmpCodec::GetAvailableInput(FXBMP_Context* ctx, const uint8_t** avail_buf) {
  return ctx->m_Input.Available(avail_buf);
}

void CFX_BmpCodec::InputData(FXBMP_Context* ctx, const uint8_t* data, uint32_t size) {
  ctx->m_Input.Set(data, size);
}

// Drives the header and palette steps, resuming whichever is pending, and reports the image only
// once both are complete. A 2 from either step passes straight back, so the caller can supply more
// input and call again.
int CFX_BmpCodec::ReadHeader(FXBMP_Context* ctx, int* width, int* height, int* top_down, int* components,
                             int* pal_num, const uint32_t** palette, CFX_ImageAttribute* pAttribute) {
  if (ctx->m_State == kHeaders) {
    int ret = ctx->ReadHeaders();
    if (ret != 1)
      return ret;
  }
  if (ctx->m_State == kPalette) {
    int ret = ctx->ReadPaletteOrMasks();
    if (ret != 1)
      return ret;
  }
  if (ctx->m_State != kSeekData)
    return ctx->Error(kUncontrolled);
  *width = ctx->m_Width;
  *height = ctx->m_Height;
  *top_down = ctx->m_bTopDown ? 1 : 0;
  *components = ctx->m_Components;
  *pal_num = ctx->m_PalNum;
  *palette = ctx->m_pPalette;
  if (pAttribute) {
    // The pels-per-meter fields are passed through unconverted, tagged with unit code 3.
    pAttribute->m_wDPIUnit = 3;
    pAttribute->m_nXDPI = ctx->m_XPelsPerMeter;
    pAttribute->m_nYDPI = ctx->m_YPelsPerMeter;
    pAttribute->m_nBmpCompressType = static_cast<int32_t>(ctx->m_Compression);
  }
  return 1;
}

// On the first call it asks the client to move its input to the pixel data offset; a missing
// callback or a refusal ends the context. Later calls continue a pixel step that returned 2.
int CFX_BmpCodec::LoadImage(FXBMP_Context* ctx) {
  if (ctx->m_State == kSeekData) {
    if (!m_ImagePositionCallback || !m_ImagePositionCallback(ctx->m_pClient, ctx->m_DataOffset)) {
      ctx->m_State = kDone;
      return ctx->Error(kBadOffset);
    }
    ctx->m_Row = 0;
    ctx->m_Col = 0;
    ctx->m_State = kPixels;
  }
  if (ctx->m_State != kPixels)
    return ctx->Error(kUncontrolled);
  switch (ctx->m_Compression) {
    case kRGB:
    case kBitfields:
      return ctx->DecodeRows();
    case kRLE8:
      return ctx->DecodeRLE(false);
    case kRLE4:
      return ctx->DecodeRLE(true);
    default:
      return ctx->Error(kUncontrolled);
  }
}

CFX_CodecModule* CFX_CodecRegistry::NewBmpModule() {
  return new CFX_BmpCodec;
}

CFX_BmpCodec* CFX_CodecRegistry::GetBmpModule() const {
  return static_cast<CFX_BmpCodec*>(m_Modules[FXCODEC_SLOT_BMP]);
}

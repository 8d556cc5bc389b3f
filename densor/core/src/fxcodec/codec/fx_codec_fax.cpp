/*
 * Decodes CCITT fax bit streams row by row and encodes 1-bit bitmaps as two-dimensional rows.
 * Lines are packed most significant bit first with 1 meaning white: decoders start each line all
 * white and clear black spans. Every two-dimensional row is coded against the previous line as its
 * reference, and the first reference is all white. CFX_FaxLineDecoder's ReadNextLine advances a
 * bit position through the whole source and picks one- or two-dimensional decoding per line from
 * K, while FaxDecodeG4Image decodes a whole image into a caller's buffer. Encode compares each row
 * with the previous one through FaxEncodeRow and collects the codes in a FaxBitWriter.
 */
#include "fxcodec/fx_codec_fax.h"

#include <string.h>

#include "fx_codec_fax_int.h"
#include "fx_codec_fax_tables.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcrt/fx_basic.h"

namespace {

// Widest line the decoder accepts: far beyond any fax page, small enough that line buffers and
// bit positions stay modest whatever a file claims.
constexpr int kMaxFaxColumns = 1 << 20;

// Bit positions are ints; longer sources are read only as far as an int can count bits.
int BitSize(uint32_t size) {
  // 0x0FFFFFFF bytes is exactly 0x7FFFFFF8 bits, the same value used as the cap for anything
  // larger.
  return size > 0x0FFFFFFFu ? 0x7FFFFFF8 : static_cast<int>(size * 8);
}

inline int GetBit(const uint8_t* buf, int pos) {
  // Bit 0 of a line is the top bit of byte 0.
  return (buf[pos >> 3] >> (7 - (pos & 7))) & 1;
}

// First position in [start, max) whose bit equals `bit`, or max.
int FaxFindBit(const uint8_t* line, int max, int start, int bit) {
  if (start < 0)
    start = 0;
  int pos = start;
  // Steps bit by bit to a byte boundary, then skips whole bytes holding only the other colour,
  // then finishes bit by bit. Looking for a 0, it skips 0xFF bytes and finds bit 4 in 0xF3.
  while (pos < max && (pos & 7)) {
    if (GetBit(line, pos) == bit)
      return pos;
    pos++;
  }
  const uint8_t skip = bit ? 0x00 : 0xFF;
  while (pos + 8 <= max) {
    uint8_t b = line[pos >> 3];
    if (b != skip) {
      uint8_t want = bit ? b : static_cast<uint8_t>(~b);
      int i = 0;
      while (!(want & (0x80 >> i)))
        i++;
      return pos + i;
    }
    pos += 8;
  }
  while (pos < max) {
    if (GetBit(line, pos) == bit)
      return pos;
    pos++;
  }
  return max;
}

// Clears bits [start, end) of a line (black), clamped to the columns.
void FaxFillBlack(uint8_t* line, int columns, int start, int end) {
  if (start < 0)
    start = 0;
  if (end > columns)
    end = columns;
  if (start >= end)
    return;
  // Clears the partial first and last bytes bit by bit and the whole bytes between with memset.
  // Start 3 and end 20 clear bits 3 to 7 of byte 0, all of byte 1 and bits 16 to 19 of byte 2.
  int first_byte = start >> 3;
  int last_byte = (end - 1) >> 3;
  if (first_byte == last_byte) {
    for (int i = start; i < end; ++i)
      line[i >> 3] &= static_cast<uint8_t>(~(0x80 >> (i & 7)));
    return;
  }
  for (int i = start; i < (first_byte + 1) * 8; ++i)
    line[i >> 3] &= static_cast<uint8_t>(~(0x80 >> (i & 7)));
  if (last_byte > first_byte + 1)
    memset(line + first_byte + 1, 0, last_byte - first_byte - 1);
  for (int i = last_byte * 8; i < end; ++i)
    line[i >> 3] &= static_cast<uint8_t>(~(0x80 >> (i & 7)));
}

// One code of a colour's table; the run length, or -1 when no code matches or the bits run out.
int FaxReadRun(const int16_t* table, const uint8_t* src, int* bitpos, int bitsize) {
  int code = 0;
  // The table is indexed by the code bits under a leading marker 1 bit, so codes of different
  // lengths never collide: the 2-bit code 01 looks up entry 0b101 = 5. A negative entry means no
  // code of that length.
  for (int length = 1; length <= kFaxMaxCodeLength; ++length) {
    if (*bitpos >= bitsize)
      return -1;
    code = (code << 1) | GetBit(src, (*bitpos)++);
    int run = table[(1 << length) | code];
    if (run >= 0)
      return run;
  }
  return -1;
}

// A whole run: make-up codes until a terminating code. -1 when a code does not match.
int FaxGetRun(const int16_t* table, const uint8_t* src, int* bitpos, int bitsize) {
  int total = 0;
  while (true) {
    int run = FaxReadRun(table, src, bitpos, bitsize);
    if (run < 0)
      return -1;
    // Runs longer than any line come only from damaged data; keep the sum from overflowing.
    if (total < 0x40000000)
      total += run;
    // Runs of 64 and more are make-up codes that add to the total, and the first run below 64 ends
    // the run: a make-up 128 followed by 12 gives 140.
    if (run < 64)
      return total;
  }
}

// The reference line's changing elements b1 and b2 for a0 and the colour being coded (1 white).
void FaxG4FindB1B2(const uint8_t* ref, int columns, int a0, int a0color, int* b1, int* b2) {
  // Colour at a0 on the reference line, with the position before the line counted as white. b1
  // must be a change to the colour opposite the one being coded, so if the first change found goes
  // the other way the search runs once more. b2 is the next change after b1, and both become
  // columns when the reference line runs out.
  int first_bit = (a0 < 0) ? 1 : GetBit(ref, a0 < columns ? a0 : columns - 1);
  *b1 = FaxFindBit(ref, columns, a0 + 1, !first_bit);
  if (*b1 >= columns) {
    *b1 = *b2 = columns;
    return;
  }
  if (first_bit != a0color) {
    *b1 = FaxFindBit(ref, columns, *b1 + 1, first_bit);
    if (*b1 >= columns) {
      *b1 = *b2 = columns;
      return;
    }
  }
  *b2 = FaxFindBit(ref, columns, *b1 + 1, !GetBit(ref, *b1));
}

}  // namespace

// Two-dimensional row (also the Group 4 row) against the reference line; the line starts white.
void FaxDecodeLine2D(uint8_t* line, const uint8_t* ref, int columns, const uint8_t* src, int* bitpos,
                     int bitsize) {
  // a0 starts one before the line, and each mode code moves a0 and may flip the colour until the
  // columns are filled or the bits run out.
  int a0 = -1;
  int color = 1;
  while (*bitpos < bitsize && a0 < columns) {
    const int start = *bitpos;
    int mode = 0;  // bits read so far, as a value
    int nbits = 0;
    int vertical = 0x7F;  // offset of a vertical mode, 0x7F for none
    bool pass = false, horizontal = false, extension = false, eol = false;
    bool done = false;
    while (!done) {
      if (*bitpos >= bitsize)
        return;
      // Mode codes are matched by bit count and value: 1 is vertical 0, 011 and 010 are vertical
      // +1 and -1, 001 is horizontal and 0001 is pass. Six- and seven-bit codes give vertical ±2
      // and ±3, 0000001 is an extension, and seven zeros begin an EOL.
      mode = (mode << 1) | GetBit(src, (*bitpos)++);
      nbits++;
      switch (nbits) {
        case 1:
          if (mode == 1) vertical = 0, done = true;
          break;
        case 3:
          if (mode == 3) vertical = 1, done = true;
          else if (mode == 2) vertical = -1, done = true;
          else if (mode == 1) horizontal = true, done = true;
          break;
        case 4:
          if (mode == 1) pass = true, done = true;
          break;
        case 6:
          if (mode == 3) vertical = 2, done = true;
          else if (mode == 2) vertical = -2, done = true;
          break;
        case 7:
          if (mode == 3) vertical = 3, done = true;
          else if (mode == 2) vertical = -3, done = true;
          else if (mode == 1) extension = true, done = true;
          else eol = true, done = true;
          break;
        default:
          break;
      }
    }
    if (eol) {
      *bitpos = start + 12;
      return;
    }
    if (extension) {
      *bitpos += 3;
      continue;
    }
    int b1, b2;
    FaxG4FindB1B2(ref, columns, a0, color, &b1, &b2);
    // Pass mode moves a0 to b2 without changing colour, painting black only when the current
    // colour is black.
    if (pass) {
      if (!color)
        FaxFillBlack(line, columns, a0, b2);
      a0 = b2;
      continue;
    }
    if (horizontal) {
      const int16_t* first = color ? FaxWhiteDecodeTable() : FaxBlackDecodeTable();
      const int16_t* second = color ? FaxBlackDecodeTable() : FaxWhiteDecodeTable();
      int run1 = FaxGetRun(first, src, bitpos, bitsize);
      int run2 = FaxGetRun(second, src, bitpos, bitsize);
      // Horizontal mode carries two runs, the current colour's first. Only the black one is
      // painted, and the colour afterwards is the same as before.
      int a1 = (a0 < 0 ? 0 : a0) + run1;
      int a2 = a1 + run2;
      if (!color)
        FaxFillBlack(line, columns, a0, a1);
      else
        FaxFillBlack(line, columns, a1, a2);
      a0 = a2;
      continue;
    }
    // Vertical modes place a1 relative to b1, so vertical -2 with b1 at 40 puts a1 at 38; the
    // colour then flips.
    int a1 = b1 + vertical;
    if (!color)
      FaxFillBlack(line, columns, a0, a1);
    color = !color;
    a0 = a1;
  }
}

// One-dimensional (modified Huffman) row; the line starts white.
void FaxDecodeLine1D(uint8_t* line, int columns, const uint8_t* src, int* bitpos, int bitsize,
                     int last_one_bit) {
  // Alternating runs start white, and a run ending at or beyond the columns finishes the row.
  int a0 = 0;
  int color = 1;
  while (*bitpos < bitsize) {
    int run = FaxGetRun(color ? FaxWhiteDecodeTable() : FaxBlackDecodeTable(), src, bitpos, bitsize);
    if (run < 0) {
      // Resynchronise just after the next 1 bit (the end of an EOL) and end the row.
      if (*bitpos > last_one_bit) {
        *bitpos = bitsize;
        return;
      }
      while (*bitpos < bitsize && !GetBit(src, *bitpos))
        (*bitpos)++;
      if (*bitpos < bitsize)
        (*bitpos)++;
      return;
    }
    int a1 = a0 + run;
    if (!color)
      FaxFillBlack(line, columns, a0, a1);
    color = !color;
    a0 = a1;
    if (a0 >= columns)
      return;
  }
}

// Consumes an EOL (eleven or more 0 bits and a 1 bit) at the position, if there is one.
// 0 only when the data has no 1 bit left.
int FaxSkipEndOfLine(const uint8_t* src, int* bitpos, int bitsize, int last_one_bit) {
  // Counts zero bits from the position. Eleven or more followed by a 1 count as an EOL, and the
  // position moves past the 1; otherwise it stays put. The return is still 1 when nothing was
  // consumed.
  if (*bitpos > last_one_bit)
    return 0;
  int pos = *bitpos;
  while (pos < bitsize && !GetBit(src, pos))
    pos++;
  if (pos - *bitpos >= 11)
    *bitpos = pos + 1;
  return 1;
}

// Position of the last 1 bit in the source, or -1.
int LastOneBit(const uint8_t* src, uint32_t size, int bitsize) {
  // Scans whole bytes backward: if the last nonzero byte is 0x10 at index 2, the result is bit 3
  // of that byte, position 19.
  int nbytes = bitsize / 8;
  if (static_cast<uint32_t>(nbytes) > size)
    nbytes = static_cast<int>(size);
  for (int i = nbytes - 1; i >= 0; --i) {
    if (src[i]) {
      int bit = 7;
      while (!(src[i] & (0x80 >> bit)))
        bit--;
      return i * 8 + bit;
    }
  }
  return -1;
}

namespace {

class CFX_FaxLineDecoder final : public CFX_LineDecoder {
 public:
  ~CFX_FaxLineDecoder() override {
    FX_Free(m_pLine);
    FX_Free(m_pRefLine);
  }

  // Columns and Rows, when nonzero, override width and height. The pitch rounds up to a multiple
  // of 4 bytes, so 100 columns give 16. After a false return the destructor frees whichever buffer
  // was allocated.
  bool Create(const uint8_t* src, uint32_t size, int width, int height, int K, int EndOfLine,
              int EncodedByteAlign, int BlackIs1, int Columns, int Rows) {
    m_Encoding = K;
    m_bEndOfLine = EndOfLine != 0;
    m_bByteAlign = EncodedByteAlign != 0;
    m_bBlack = BlackIs1 != 0;
    m_pSrc = src;
    m_SrcSize = src ? size : 0;
    m_BitSize = BitSize(m_SrcSize);
    m_LastOneBit = src ? LastOneBit(src, m_SrcSize, m_BitSize) : -1;
    m_OutputWidth = m_SrcWidth = Columns ? Columns : width;
    m_OutputHeight = m_SrcHeight = Rows ? Rows : height;
    if (m_OutputWidth <= 0 || m_OutputWidth > kMaxFaxColumns || m_OutputHeight <= 0)
      return false;
    m_nComps = 1;
    m_bpc = 1;
    m_Pitch = ((m_OutputWidth + 31) / 32) * 4;
    m_pLine = static_cast<uint8_t*>(FX_Alloc(m_Pitch));
    m_pRefLine = static_cast<uint8_t*>(FX_Alloc(m_Pitch));
    return m_pLine && m_pRefLine;
  }

  int GetSourceOffset() override {
    // Bytes touched so far, rounding a partial byte up and capped at the source size.
    uint32_t bytes = static_cast<uint32_t>((static_cast<int64_t>(m_BitPos) + 7) / 8);
    return static_cast<int>(bytes < m_SrcSize ? bytes : m_SrcSize);
  }

 protected:
  int RewindSource() override {
    // Restarts at the first line with an all-white reference, as the first two-dimensional row
    // needs.
    memset(m_pRefLine, 0xFF, m_Pitch);
    m_BitPos = 0;
    return 1;
  }

  uint8_t* ReadNextLine() override {
    // A leading EOL is skipped first; running out of bits after that ends the image with nullptr.
    FaxSkipEndOfLine(m_pSrc, &m_BitPos, m_BitSize, m_LastOneBit);
    if (m_BitPos >= m_BitSize)
      return nullptr;
    memset(m_pLine, 0xFF, m_Pitch);
    // A negative K decodes every line two-dimensionally. A positive K reads a one-bit tag per line
    // and decodes one-dimensionally when it is 1. Zero means one-dimensional only, and only the K
    // ≠ 0 paths update the reference line.
    if (m_Encoding < 0) {
      FaxDecodeLine2D(m_pLine, m_pRefLine, m_OutputWidth, m_pSrc, &m_BitPos, m_BitSize);
      memcpy(m_pRefLine, m_pLine, m_Pitch);
    } else if (m_Encoding > 0) {
      int one_dimensional = GetBit(m_pSrc, m_BitPos++);
      if (one_dimensional)
        FaxDecodeLine1D(m_pLine, m_OutputWidth, m_pSrc, &m_BitPos, m_BitSize, m_LastOneBit);
      else
        FaxDecodeLine2D(m_pLine, m_pRefLine, m_OutputWidth, m_pSrc, &m_BitPos, m_BitSize);
      memcpy(m_pRefLine, m_pLine, m_Pitch);
    } else {
      FaxDecodeLine1D(m_pLine, m_OutputWidth, m_pSrc, &m_BitPos, m_BitSize, m_LastOneBit);
    }
    if (m_bEndOfLine)
      FaxSkipEndOfLine(m_pSrc, &m_BitPos, m_BitSize, m_LastOneBit);
    // With byte alignment, the bits up to the next byte boundary are skipped only when all of them
    // are zero.
    if (m_bByteAlign && (m_BitPos & 7) && m_BitPos < m_BitSize) {
      int next = (m_BitPos + 7) & ~7;
      int pos = m_BitPos;
      while (pos < next && pos < m_BitSize && !GetBit(m_pSrc, pos))
        pos++;
      if (pos == next || pos >= m_BitSize)
        m_BitPos = next;
      else
        m_bByteAlign = false;  // the data is not aligned after all; stays off for good
    }
    // The decoders build 1 as white, so BlackIs1 inverts the whole line, padding included.
    if (m_bBlack) {
      for (int i = 0; i < m_Pitch; ++i)
        m_pLine[i] = static_cast<uint8_t>(~m_pLine[i]);
    }
    return m_pLine;
  }

 private:
  int m_Encoding = 0;
  bool m_bEndOfLine = false;
  bool m_bByteAlign = false;
  bool m_bBlack = false;
  const uint8_t* m_pSrc = nullptr;
  uint32_t m_SrcSize = 0;
  int m_BitSize = 0;
  int m_LastOneBit = -1;
  int m_BitPos = 0;
  uint8_t* m_pLine = nullptr;
  uint8_t* m_pRefLine = nullptr;
};

// Growable bit sink for the encoder, most significant bit first.
class FaxBitWriter {
 public:
  ~FaxBitWriter() { FX_Free(m_pBuf); }

  // Writes the low length bits of code, highest first: Put(0x1, 4) emits 0001.
  bool Put(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      if (!PutBit((code >> i) & 1))
        return false;
    }
    return true;
  }

  bool PutBit(int bit) {
    // Caps the stream just below 2^32 bits so the bit counter cannot wrap.
    if (m_nBits >= 0xFFFFFF00u)
      return false;
    uint32_t byte = m_nBits >> 3;
    if (byte >= m_Capacity) {
      // Grows in steps of 10,240 bytes; the output of any row is bounded by the checks in Encode.
      uint32_t capacity = m_Capacity + 10240;
      uint8_t* p = static_cast<uint8_t*>(FX_Realloc(m_pBuf, capacity));
      if (!p)
        return false;
      memset(p + m_Capacity, 0, capacity - m_Capacity);
      m_pBuf = p;
      m_Capacity = capacity;
    }
    if (bit)
      m_pBuf[byte] |= static_cast<uint8_t>(0x80 >> (m_nBits & 7));
    m_nBits++;
    return true;
  }

  // Hands the buffer over to the caller, who then owns it. When nothing was written, a one-byte
  // buffer is returned with size 0, so success still yields a pointer.
  uint8_t* Detach(uint32_t* size) {
    *size = (m_nBits + 7) / 8;
    uint8_t* p = m_pBuf;
    if (!p)
      p = static_cast<uint8_t*>(FX_Alloc(1));
    m_pBuf = nullptr;
    return p;
  }

 private:
  uint8_t* m_pBuf = nullptr;
  uint32_t m_Capacity = 0;
  uint32_t m_nBits = 0;
};

// Writes a run as make-up codes followed by a terminating code. codes[103] stands for 2560 and
// codes[64 + k - 1] for k times 64, so 2700 becomes 2560, then 128, then 12.
bool FaxPutRun(FaxBitWriter* out, int run, int color) {
  const FaxRunCode* codes = color ? kFaxWhiteCodes : kFaxBlackCodes;
  while (run >= 2560) {
    const FaxRunCode& c = codes[103];
    if (!out->Put(c.code, c.length))
      return false;
    run -= 2560;
  }
  if (run >= 64) {
    const FaxRunCode& c = codes[64 + run / 64 - 1];
    if (!out->Put(c.code, c.length))
      return false;
    run %= 64;
  }
  const FaxRunCode& c = codes[run];
  return out->Put(c.code, c.length);
}

// Encodes one row against the reference using only pass, horizontal and vertical modes, matching
// what FaxDecodeLine2D reads. a0 starts one before the line, and the row is done once a0 reaches
// the width.
bool FaxEncodeRow(FaxBitWriter* out, const uint8_t* row, const uint8_t* ref, int width) {
  static const uint8_t kVerticalCodes[7][2] = {
      // {code, length} for a1 - b1 = -3 .. 3
      {0x02, 7}, {0x02, 6}, {0x02, 3}, {0x01, 1}, {0x03, 3}, {0x03, 6}, {0x03, 7}};
  int a0 = -1;
  int color = 1;
  while (a0 < width) {
    int a1 = FaxFindBit(row, width, a0 + 1, !color);
    int b1, b2;
    FaxG4FindB1B2(ref, width, a0, color, &b1, &b2);
    // b2 left of a1 means the reference run ends before this row changes colour, which is coded as
    // pass mode.
    if (b2 < a1) {
      if (!out->Put(0x1, 4))
        return false;
      a0 = b2;
      continue;
    }
    int delta = a1 - b1;
    // Differences beyond three columns cannot be coded vertically, so horizontal mode sends the
    // run up to a1 and the following run up to a2.
    if (delta < -3 || delta > 3) {
      int a2 = FaxFindBit(row, width, a1 + 1, color);
      if (!out->Put(0x1, 3) || !FaxPutRun(out, a1 - (a0 < 0 ? 0 : a0), color) ||
          !FaxPutRun(out, a2 - a1, !color)) {
        return false;
      }
      a0 = a2;
      continue;
    }
    if (!out->Put(kVerticalCodes[delta + 3][0], kVerticalCodes[delta + 3][1]))
      return false;
    color = !color;
    a0 = a1;
  }
  return true;
}

}  // namespace

CFX_FaxCodec::~CFX_FaxCodec() = default;

CFX_LineDecoder* CFX_FaxCodec::CreateDecoder(const uint8_t* src_buf, uint32_t src_size, int width, int height,
                                             int K, int EndOfLine, int EncodedByteAlign, int BlackIs1,
                                             int Columns, int Rows) {
  CFX_FaxLineDecoder* decoder = new CFX_FaxLineDecoder;
  if (!decoder)
    return nullptr;
  if (!decoder->Create(src_buf, src_size, width, height, K, EndOfLine, EncodedByteAlign, BlackIs1, Columns,
                       Rows)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

int CFX_FaxCodec::Encode(const uint8_t* src_buf, int width, int height, int pitch, uint8_t** dest_buf,
                         uint32_t* dest_size) {
  *dest_buf = nullptr;
  *dest_size = 0;
  // The pitch must hold one bit per column, e.g. 10 columns need 2 bytes.
  if (!src_buf || width <= 0 || width > kMaxFaxColumns || height <= 0 || pitch < (width + 7) / 8)
    return 0;
  uint8_t* ref = static_cast<uint8_t*>(FX_Alloc(pitch));
  if (!ref)
    return 0;
  // The first row is coded against an all-white line, and each row then becomes the reference for
  // the next.
  memset(ref, 0xFF, pitch);
  FaxBitWriter out;
  bool ok = true;
  for (int row = 0; row < height && ok; ++row) {
    const uint8_t* line = src_buf + static_cast<size_t>(row) * static_cast<size_t>(pitch);
    ok = FaxEncodeRow(&out, line, ref, width);
    memcpy(ref, line, pitch);
  }
  FX_Free(ref);
  // On failure the writer's destructor frees its buffer, and the outputs stay null and 0.
  if (!ok)
    return 0;
  *dest_buf = out.Detach(dest_size);
  return *dest_buf ? 1 : 0;
}

// Decodes height two-dimensional rows into dest_buf starting at *bitpos and leaves *bitpos just
// past the bits used. A pitch of 0 means rows packed to whole bytes.
void FaxDecodeG4Image(CFX_FaxCodec* module, const uint8_t* src_buf, uint32_t src_size, int* bitpos,
                      uint8_t* dest_buf, int width, int height, int pitch) {
  if (!src_buf || !dest_buf || !bitpos || *bitpos < 0 || width <= 0 || width > kMaxFaxColumns ||
      height <= 0) {
    return;
  }
  if (pitch == 0)
    pitch = (width + 7) / 8;
  if (pitch < (width + 7) / 8)
    return;
  uint8_t* ref = static_cast<uint8_t*>(FX_Alloc(pitch));
  if (!ref)
    return;
  memset(ref, 0xFF, pitch);
  const int bitsize = BitSize(src_size);
  for (int row = 0; row < height; ++row) {
    uint8_t* line = dest_buf + static_cast<size_t>(row) * static_cast<size_t>(pitch);
    memset(line, 0xFF, pitch);
    FaxDecodeLine2D(line, ref, width, src_buf, bitpos, bitsize);
    memcpy(ref, line, pitch);
  }
  FX_Free(ref);
}

CFX_CodecModule* CFX_CodecRegistry::NewFaxModule() {
  return new CFX_FaxCodec;
}

CFX_FaxCodec* CFX_CodecRegistry::GetFaxModule() const {
  return static_cast<CFX_FaxCodec*>(m_Modules[FXCODEC_SLOT_FAX]);
}

/*
 * Provides the basic PDF filters: RunLength and ASCII85 encoders, a line-by-line RunLength
 * decoder, and registry hooks that create and fetch the basic codec module. Each encoder is a walk
 * over the input that writes into a ByteSink. EncodeTwoPass runs the walk once to count and once
 * to fill an exactly sized buffer. The decoder checks in Create, through
 * FXCODEC_RunLengthDecodedSize, that the runs cover the whole image. It then unpacks one scanline
 * per ReadNextLine call, carrying over in m_Operator any run that crosses a line end.
 */
#include "fxcodec/fx_codec_basic.h"

#include <string.h>

#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcrt/fx_basic.h"

namespace {

// Output of the encoders: counts on the first pass (no buffer), writes on the second.
class ByteSink {
 public:
  // A null buffer makes the sink count only.
  explicit ByteSink(uint8_t* buf) : m_pBuf(buf) {}
  void Put(uint8_t b) {
    if (m_pBuf)
      m_pBuf[m_Size] = b;
    m_Size++;
  }
  void Put(const uint8_t* data, uint64_t count) {
    if (m_pBuf)
      memcpy(m_pBuf + m_Size, data, static_cast<size_t>(count));
    m_Size += count;
  }
  uint64_t Size() const { return m_Size; }

 private:
  uint8_t* m_pBuf;
  // Bytes put so far, which is also the next write position.
  uint64_t m_Size = 0;
};

// Emits RunLength data. A length byte n below 128 is followed by n+1 literal bytes, n above 128 by
// one byte repeated 257-n times, and 128 ends the data. Runs are capped at 128 bytes. Example:
// "AAB" gives FF 41 00 42 80, and empty input gives just 80.
void RunLengthWalk(const uint8_t* src, uint32_t size, ByteSink* out) {
  if (size) {
    uint32_t run = 1;
    bool repeat = false;
    uint8_t prev = src[0];
    uint32_t literal_start = 0;
    for (uint32_t i = 1; i < size; ++i) {
      uint8_t c = src[i];
      // A full run is flushed before c is examined; c then starts a new literal run.
      if (run == 128) {
        if (repeat) {
          out->Put(129);
          out->Put(prev);
        } else {
          out->Put(127);
          out->Put(src + literal_start, 128);
        }
        run = 1;
        repeat = false;
        literal_start = i;
      } else if (!repeat) {
        if (c == prev) {
          // Everything before the previous byte stays a literal; the pair starts a repeat.
          if (run > 1) {
            out->Put(static_cast<uint8_t>(run - 2));
            out->Put(src + literal_start, run - 1);
          }
          repeat = true;
          run = 2;
        } else {
          run++;
        }
      } else if (c == prev) {
        run++;
      } else {
        // A repeat of run bytes gets the length byte 257 - run, e.g. 3 repeats give 254.
        out->Put(static_cast<uint8_t>(257 - run));
        out->Put(prev);
        run = 1;
        repeat = false;
        literal_start = i;
      }
      prev = c;
    }
    // Flushes whatever run is still open, then the 128 end marker follows.
    if (repeat) {
      out->Put(static_cast<uint8_t>(257 - run));
      out->Put(prev);
    } else {
      out->Put(static_cast<uint8_t>(run - 1));
      out->Put(src + literal_start, run);
    }
  }
  out->Put(128);
}

// Emits ASCII85. Each big-endian 4-byte group becomes five base-85 digits starting from '!', or
// 'z' if the group is all zero. A tail of 1 to 3 bytes is zero-padded to a group, and only rest+1
// digits are kept, so one byte gives two digits. The output ends with "~>".
void A85Walk(const uint8_t* src, uint32_t size, ByteSink* out) {
  uint32_t line = 0;
  uint32_t pos = 0;
  while (size - pos >= 4) {
    uint32_t v = (static_cast<uint32_t>(src[pos]) << 24) | (static_cast<uint32_t>(src[pos + 1]) << 16) |
                 (static_cast<uint32_t>(src[pos + 2]) << 8) | src[pos + 3];
    pos += 4;
    if (v == 0) {
      out->Put('z');
      line++;
    } else {
      uint8_t digits[5];
      for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<uint8_t>('!' + v % 85);
        v /= 85;
      }
      out->Put(digits, 5);
      line += 5;
    }
    // The break comes after the group that pushes the count past 74, so a line holds up to 79
    // characters; the tail is not counted.
    if (line > 74) {
      out->Put('\r');
      out->Put('\n');
      line = 0;
    }
  }
  uint32_t rest = size - pos;
  if (rest) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i)
      v = (v << 8) | (i < rest ? src[pos + i] : 0);
    uint8_t digits[5];
    for (int i = 4; i >= 0; --i) {
      digits[i] = static_cast<uint8_t>('!' + v % 85);
      v /= 85;
    }
    out->Put(digits, rest + 1);
  }
  out->Put('~');
  out->Put('>');
}

typedef void (*EncodeWalk)(const uint8_t*, uint32_t, ByteSink*);

// Clears the outputs first, so they are null and 0 on every failure. A null src is accepted only
// with size 0. The walks are deterministic, so the counting pass gives the exact size that the
// writing pass fills. Results over 0x7FFFFFF0 bytes are refused. Every walk puts at least a
// terminator, so the allocation is never zero-sized.
int EncodeTwoPass(EncodeWalk walk, const uint8_t* src, uint32_t size, uint8_t** dest, uint32_t* dest_size) {
  *dest = nullptr;
  *dest_size = 0;
  if (!src && size)
    return 0;
  ByteSink counter(nullptr);
  walk(src, size, &counter);
  if (counter.Size() > 0x7FFFFFF0u)
    return 0;
  uint8_t* buf = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(counter.Size())));
  if (!buf)
    return 0;
  ByteSink writer(buf);
  walk(src, size, &writer);
  *dest = buf;
  *dest_size = static_cast<uint32_t>(writer.Size());
  return 1;
}

class CFX_RunLengthLineDecoder final : public CFX_LineDecoder {
 public:
  ~CFX_RunLengthLineDecoder() override { FX_Free(m_pScanline); }

  // Fails on a zero line size, a non-positive height, an oversize pitch, a failed allocation, or
  // runs that decode to fewer bytes than the image needs. A null src is treated as empty.
  bool Create(const uint8_t* src, uint32_t size, int width, int height, int nComps, int bpc) {
    m_pSrc = src;
    m_SrcSize = src ? size : 0;
    m_OutputWidth = m_SrcWidth = width;
    m_OutputHeight = m_SrcHeight = height;
    m_nComps = nComps;
    m_bpc = bpc;
    m_LineBytes = FXCODEC_LineBytes(width, nComps, bpc);
    if (!m_LineBytes || height <= 0)
      return false;
    uint64_t bits = static_cast<uint64_t>(width) * nComps * bpc;
    // The pitch rounds a row up to whole 32-bit words: width 3 with one 8-bit component is 24
    // bits, giving a pitch of 4 bytes.
    uint64_t pitch = (bits + 31) / 32 * 4;
    if (pitch > 0x7FFFFFF0u)
      return false;
    m_Pitch = static_cast<int>(pitch);
    m_pScanline = static_cast<uint8_t*>(FX_Alloc(m_Pitch));
    if (!m_pScanline)
      return false;
    memset(m_pScanline, 0, m_Pitch);
    // The runs must cover the whole image.
    uint64_t needed = (bits * static_cast<uint64_t>(height) + 7) / 8;
    uint32_t decodable = 0;
    // A limit of 0xFFFFFFFF only guards against the sum wrapping.
    if (!FXCODEC_RunLengthDecodedSize(m_pSrc, m_SrcSize, 0xFFFFFFFFu, &decodable))
      return false;
    return needed <= decodable;
  }

  // The index of the next unread source byte; inside a run it points at the run's data, past its
  // length byte.
  int GetSourceOffset() override { return static_cast<int>(m_SrcOffset); }

 protected:
  // Resetting the offset to 0 makes the next ReadNextLine read the first length byte again.
  int RewindSource() override {
    memset(m_pScanline, 0, m_Pitch);
    m_SrcOffset = 0;
    m_bEOD = false;
    m_Operator = 0;
    return 1;
  }

  // Fills one line of m_LineBytes, starting with any run left over from the previous call. Bytes
  // not covered when the data ends stay zero. Returns null only after an end has been recorded and
  // only when this is not the first line.
  uint8_t* ReadNextLine() override {
    if (m_SrcOffset == 0) {
      // The first call reads the first length byte; with no source, it acts as the end marker 128.
      m_Operator = m_SrcSize ? m_pSrc[m_SrcOffset++] : 128;
    } else if (m_bEOD) {
      return nullptr;
    }
    memset(m_pScanline, 0, m_Pitch);
    uint32_t col = 0;
    bool complete = false;
    while (m_SrcOffset < m_SrcSize && !complete) {
      uint32_t used;
      if (m_Operator < 128) {
        uint32_t copy = m_Operator + 1;
        // Clipping to the line marks the line complete, and UpdateOperator keeps the rest of the
        // run.
        if (copy >= m_LineBytes - col) {
          copy = m_LineBytes - col;
          complete = true;
        }
        // Clipping to the source marks the end of data, even when a run ends exactly at the last
        // byte.
        if (m_SrcOffset + copy >= m_SrcSize) {
          copy = m_SrcSize - m_SrcOffset;
          m_bEOD = true;
        }
        memcpy(m_pScanline + col, m_pSrc + m_SrcOffset, copy);
        used = copy;
      } else if (m_Operator > 128) {
        uint32_t fill = 257 - m_Operator;
        if (fill >= m_LineBytes - col) {
          fill = m_LineBytes - col;
          complete = true;
        }
        // A repeat whose value byte is missing fills zeros.
        uint8_t value = m_SrcOffset < m_SrcSize ? m_pSrc[m_SrcOffset] : 0;
        memset(m_pScanline + col, value, fill);
        used = fill;
      } else {
        // Length byte 128 ends the data.
        m_bEOD = true;
        break;
      }
      if (used)
        UpdateOperator(used);
      col += used;
      if (col >= m_LineBytes)
        complete = true;
    }
    return m_pScanline;
  }

 private:
  // An offset at or past the end reads as 128, the end marker.
  void ReadOperator() {
    m_Operator = m_SrcOffset < m_SrcSize ? m_pSrc[m_SrcOffset++] : 128;
  }

  // A run that did not fit on the line continues on the next one.
  void UpdateOperator(uint32_t used) {
    // For a literal, m_Operator is one less than the bytes left. Example: op 9 (10 bytes) with 4
    // taken leaves op 5, which is 6 bytes.
    if (m_Operator < 128) {
      if (used == m_Operator + 1) {
        m_SrcOffset += used;
        ReadOperator();
        return;
      }
      m_Operator -= used;
      m_SrcOffset += used;
      if (m_SrcOffset >= m_SrcSize)
        m_Operator = 128;
      return;
    }
    // Example: op 251 (6 repeats) with 4 taken becomes 255 (2 repeats). The value byte is not
    // consumed, so the next line reuses it. A finished repeat instead skips its single value byte.
    uint32_t count = 257 - m_Operator;
    if (used == count) {
      m_SrcOffset++;
      ReadOperator();
      return;
    }
    // 256 stands for a repeat of one byte, which no length byte can say.
    m_Operator = 257 - (count - used);
  }

  const uint8_t* m_pSrc = nullptr;
  uint32_t m_SrcSize = 0;
  uint32_t m_LineBytes = 0;
  uint32_t m_SrcOffset = 0;
  // Set when the source runs out or a 128 is read.
  bool m_bEOD = false;
  // The current length byte, or the rest of a split run in the same form; 128 means no more runs.
  uint32_t m_Operator = 0;
  // Holds m_Pitch bytes and is owned by the decoder.
  uint8_t* m_pScanline = nullptr;
};

}  // namespace

// Sums the decoded lengths of the runs up to a 128 byte or the end of the source; a run cut short
// by the end still counts in full. Fails if the sum would wrap or reach limit, and in that case
// leaves *total unset. Example: FF 41 00 42 80 gives 2 + 1 = 3.
bool FXCODEC_RunLengthDecodedSize(const uint8_t* src_buf, uint32_t src_size, uint32_t limit, uint32_t* total) {
  uint32_t sum = 0;
  uint32_t i = 0;
  while (i < src_size) {
    uint8_t b = src_buf[i];
    uint32_t add;
    if (b < 128) {
      add = b + 1u;
      // The index jumps past the length byte and its n+1 data bytes, stopping at src_size rather
      // than wrapping.
      i = (src_size - i > b + 2u) ? i + b + 2u : src_size;
    } else if (b > 128) {
      add = 257u - b;
      i = (src_size - i > 2u) ? i + 2u : src_size;
    } else {
      break;
    }
    if (sum + add < sum || sum + add >= limit)
      return false;
    sum += add;
  }
  *total = sum;
  return true;
}

CFX_BasicCodec::~CFX_BasicCodec() = default;

// Returns 1 with a new buffer in dest_buf, or 0 with dest_buf null.
int CFX_BasicCodec::RunLengthEncode(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf,
                                    uint32_t* dest_size) {
  return EncodeTwoPass(RunLengthWalk, src_buf, src_size, dest_buf, dest_size);
}

int CFX_BasicCodec::A85Encode(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf,
                              uint32_t* dest_size) {
  return EncodeTwoPass(A85Walk, src_buf, src_size, dest_buf, dest_size);
}

CFX_LineDecoder* CFX_BasicCodec::CreateRunLengthDecoder(const uint8_t* src_buf, uint32_t src_size, int width,
                                                        int height, int nComps, int bpc) {
  // On success the caller gets the only pointer to the decoder; a failed Create deletes it.
  CFX_RunLengthLineDecoder* decoder = new CFX_RunLengthLineDecoder;
  if (!decoder)
    return nullptr;
  if (!decoder->Create(src_buf, src_size, width, height, nComps, bpc)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

CFX_CodecModule* CFX_CodecRegistry::NewBasicModule() {
  return new CFX_BasicCodec;
}

// The cast holds only if the slot holds a CFX_BasicCodec, such as one made by NewBasicModule.
CFX_BasicCodec* CFX_CodecRegistry::GetBasicModule() const {
  return static_cast<CFX_BasicCodec*>(m_Modules[FXCODEC_SLOT_BASIC]);
}

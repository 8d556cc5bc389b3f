/*
 * Wraps zlib for the codec module in three ways. FlateUncompress inflates a whole buffer into a
 * chain of chunks and joins them into one buffer. CFX_FlateLineDecoder inflates on demand, one
 * image line per call, and undoes TIFF or PNG prediction using the row above. The encoders deflate
 * at zlib's strongest setting, optionally after predictor encoding; Recompress inflates and then
 * deflates again, keeping whichever result is shorter. Incremental deflate and inflate streams are
 * handed out as opaque void* handles, and only FlateInflate_Create uses the caller's allocators
 * instead of the core ones.
 */
#include "fxcodec/fx_codec_flate.h"

#include <stddef.h>
#include <string.h>

#include <zlib.h>

#include "fx_codec_flate_int.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "fxcrt/fx_basic.h"

// zlib's allocation hook. It refuses any count and size whose product would pass 32 bits: count
// 0x10000 with size 0x10000 gives 2^32, which is over the limit, so it returns null and zlib
// reports Z_MEM_ERROR.
void* FlateInflate_Alloc(void* opaque, unsigned int count, unsigned int size) {
  if (size && count > 0xFFFFFFFFu / size)
    return nullptr;
  return FX_AllocArray(count, size, 0);
}

// zlib's free hook; opaque is not used, and memory goes back through the core allocator.
void FlateInflate_Free(void* opaque, void* address) {
  FX_Free(address);
}

namespace {

// zlib's stream record with the routines that allocated it.
struct FlateStream {
  // Kept first, so the record's address is also where zlib's stream fields start.
  z_stream zs;
  // Kept so that FlateInflate_Destroy can free the record with the same routine pair that
  // allocated it.
  FX_InflateAlloc alloc;
  FX_InflateFree free;
};

// Everything this library deflates is written once and read many times: zlib's strongest setting
// (best level, the most memory for finding matches) is worth its time.
int DeflateInitStrongest(z_stream* zs) {
  return deflateInit2(zs, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
}

// A zlib stream over the core allocator, set up for inflating or for deflating at the strongest
// setting.
z_stream* NewZStream(bool deflating) {
  z_stream* zs = static_cast<z_stream*>(FX_Alloc(sizeof(z_stream)));
  if (!zs)
    return nullptr;
  // zlib reads zalloc, zfree and opaque before it initialises; zeroing the record leaves opaque
  // and the input pointers null.
  memset(zs, 0, sizeof(z_stream));
  zs->zalloc = FlateInflate_Alloc;
  zs->zfree = FlateInflate_Free;
  int result = deflating ? DeflateInitStrongest(zs) : inflateInit(zs);
  // A failed init leaves nothing for an End call to release, so only the record itself is freed.
  if (result != Z_OK) {
    FX_Free(zs);
    return nullptr;
  }
  return zs;
}

z_stream* NewInflate() {
  return NewZStream(false);
}

void EndInflate(z_stream* zs) {
  // Null is accepted, so the destructor and RewindSource can end a stream that was never created.
  if (!zs)
    return;
  inflateEnd(zs);
  FX_Free(zs);
}

// Inflates into [dest, dest + size); returns the bytes written, *result gets zlib's result.
uint32_t InflateInto(z_stream* zs, uint8_t* dest, uint32_t size, int* result) {
  // Input position and remaining input stay in zs between calls, so each call continues where the
  // last one stopped. The count written is the room given minus the room left: size 100 with
  // avail_out 30 afterwards gives 70.
  zs->next_out = dest;
  zs->avail_out = size;
  *result = inflate(zs, Z_SYNC_FLUSH);
  uint32_t written = size - zs->avail_out;
  return written;
}

// A singly linked chunk of inflated output.
struct OutChunk {
  OutChunk* next;
  uint32_t size;
  // Bytes of data already filled; used never exceeds size, and a chunk with used < size is the
  // last one.
  uint32_t used;
  // The allocation extends this array to size bytes; see NewChunk.
  uint8_t data[1];
};

void FreeChunks(OutChunk* chunk) {
  while (chunk) {
    OutChunk* next = chunk->next;
    FX_Free(chunk);
    chunk = next;
  }
}

OutChunk* NewChunk(uint32_t size) {
  // One block holds the header fields followed by size bytes of data, laid over the trailing
  // array.
  OutChunk* chunk = static_cast<OutChunk*>(FX_Alloc(offsetof(OutChunk, data) + static_cast<size_t>(size)));
  if (chunk) {
    chunk->next = nullptr;
    chunk->size = size;
    chunk->used = 0;
  }
  return chunk;
}

// Whole-buffer inflate. Output goes into chunks (the first sized by the estimate, later ones by the
// growth step) and is gathered into one buffer with a terminating zero. Data that ends early or
// turns bad yields what came before; bad data that yields nothing, an allocation failure or output
// beyond the decoder limit fails. *ended (when asked) tells whether the data reached its proper end.
bool FlateUncompress(const uint8_t* src, uint32_t src_size, uint32_t estimated, uint8_t** dest,
                     uint32_t* dest_size, uint32_t* consumed, bool* ended = nullptr) {
  *dest = nullptr;
  *dest_size = 0;
  *consumed = 0;
  if (ended)
    *ended = false;
  // Without an estimate, the first chunk is twice the source: 4000 source bytes give 8000, with a
  // step of 10240. 50000 source bytes give 100000, with a step of 50000. Doubling a source above
  // 0x7FFFFFFF would wrap, so 0xFFFFFFFF is used instead, which the cap below then lowers.
  uint32_t first = estimated ? estimated : (src_size > 0x7FFFFFFF ? 0xFFFFFFFFu : src_size * 2);
  uint32_t step = estimated ? 10240 : (src_size > 10240 ? src_size : 10240);
  // When the first chunk is over the cap, the step is capped with it; a step can otherwise exceed
  // the cap only when the source is that large.
  if (first > 10000000)
    first = step = 10000000;
  if (step > 10000000)
    step = 10000000;
  // An empty source with no estimate would give a zero-sized chunk, which inflate could never
  // write into.
  if (first == 0)
    first = 1;
  z_stream* zs = NewInflate();
  if (!zs)
    return false;
  zs->next_in = const_cast<Bytef*>(src);
  zs->avail_in = src_size;
  OutChunk* head = NewChunk(first);
  OutChunk* tail = head;
  uint64_t total = 0;
  bool ok = head != nullptr;
  int result = Z_OK;
  // The output limit is checked only when a new chunk is needed, so total may pass it by up to one
  // chunk; the check after the loop catches that.
  while (ok) {
    if (tail->used == tail->size) {
      if (total >= FXCODEC_MAX_DECODED_SIZE) {
        ok = false;
        break;
      }
      OutChunk* chunk = NewChunk(step);
      if (!chunk) {
        ok = false;
        break;
      }
      tail->next = chunk;
      tail = chunk;
    }
    uint32_t written = InflateInto(zs, tail->data + tail->used, tail->size - tail->used, &result);
    tail->used += written;
    total += written;
    // The loop goes on only while zlib says Z_OK and fills the chunk completely. A partly filled
    // chunk means input ran out, and any other result (end, data error, buffer error) stops the
    // loop.
    if (result != Z_OK || tail->used < tail->size)
      break;
  }
  // Only a memory error or oversized output fails here; a data error keeps whatever inflated
  // before it.
  if (ok && (result == Z_MEM_ERROR || total > FXCODEC_MAX_DECODED_SIZE))
    ok = false;
  // Nothing decoded and no proper end: the data is not flate data at all.
  if (ok && total == 0 && result != Z_STREAM_END)
    ok = false;
  *consumed = static_cast<uint32_t>(zs->total_in);
  if (ended)
    *ended = result == Z_STREAM_END;
  // total_in was read into *consumed first, because ending the stream frees its state.
  EndInflate(zs);
  if (!ok) {
    FreeChunks(head);
    return false;
  }
  // One extra byte for the terminating zero, which *dest_size does not count.
  uint8_t* out = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(total) + 1));
  if (!out) {
    FreeChunks(head);
    return false;
  }
  uint8_t* p = out;
  for (OutChunk* chunk = head; chunk; chunk = chunk->next) {
    memcpy(p, chunk->data, chunk->used);
    p += chunk->used;
  }
  out[total] = 0;
  FreeChunks(head);
  *dest = out;
  *dest_size = static_cast<uint32_t>(total);
  return true;
}

// A line decoder that inflates its source only as lines are asked for. Until RewindSource creates
// the zlib stream, m_pFlate is null and every line comes out as zeros. When predictor rows and
// image lines differ in size, rows are decoded into m_pPredictBuffer and split across lines, with
// m_LeftOver tracking what is still unused.
class CFX_FlateLineDecoder final : public CFX_LineDecoder {
 public:
  ~CFX_FlateLineDecoder() override {
    EndInflate(m_pFlate);
    FX_Free(m_pScanline);
    FX_Free(m_pLastLine);
    FX_Free(m_pPredictBuffer);
    FX_Free(m_pPredictRaw);
  }

  // A false return may leave some buffers allocated; the destructor frees them, and CreateDecoder
  // deletes a decoder whose Create failed.
  bool Create(const uint8_t* src, uint32_t size, int width, int height, int nComps, int bpc, int predictor,
              int Colors, int BitsPerComponent, int Columns) {
    m_pSrc = src;
    // A null source counts as empty, so zlib is never given a null pointer together with a nonzero
    // length.
    m_SrcSize = src ? size : 0;
    m_OutputWidth = m_SrcWidth = width;
    m_OutputHeight = m_SrcHeight = height;
    m_nComps = nComps;
    m_bpc = bpc;
    uint32_t pitch = FXCODEC_LineBytes(width, nComps, bpc);
    if (!pitch || height <= 0)
      return false;
    m_Pitch = static_cast<int>(pitch);
    m_Predictor = FlatePredictorFromValue(predictor);
    if (m_Predictor != kPredictorNone) {
      // The product is taken in 64 bits so large parameters cannot wrap. Any zero among the three
      // falls back to the image's own layout (components, bits, width); negative values do not,
      // and are left for FlatePredictorRowSize to reject.
      if (static_cast<int64_t>(Colors) * BitsPerComponent * Columns == 0) {
        Colors = nComps;
        BitsPerComponent = bpc;
        Columns = width;
      }
      m_Colors = Colors;
      m_BitsPerComponent = BitsPerComponent;
      m_Columns = Columns;
      m_PredictRowSize = FlatePredictorRowSize(Colors, BitsPerComponent, Columns);
      if (!m_PredictRowSize)
        return false;
      m_pLastLine = static_cast<uint8_t*>(FX_Alloc(m_PredictRowSize));
      m_pPredictBuffer = static_cast<uint8_t*>(FX_Alloc(m_PredictRowSize));
      // One byte more than a row, for the PNG filter-type byte that starts each raw row.
      m_pPredictRaw = static_cast<uint8_t*>(FX_Alloc(m_PredictRowSize + 1));
      if (!m_pLastLine || !m_pPredictBuffer || !m_pPredictRaw)
        return false;
    }
    m_pScanline = static_cast<uint8_t*>(FX_Alloc(m_Pitch));
    return m_pScanline != nullptr;
  }

  // Bytes of source consumed so far; 0 before the first rewind.
  int GetSourceOffset() override { return m_pFlate ? static_cast<int>(m_pFlate->total_in) : 0; }

  // Deletes the decoder; the same as deleting it through the base.
  virtual void Release() { delete this; }

 protected:
  // Restarts decoding at the start of the source with a fresh stream. It zeroes the row above, so
  // the first PNG row predicts against zeros, and it clears both the leftover and the memory-error
  // flag. Returns 1, or 0 when the stream cannot be made.
  int RewindSource() override {
    EndInflate(m_pFlate);
    m_pFlate = NewInflate();
    if (!m_pFlate)
      return 0;
    m_pFlate->next_in = const_cast<Bytef*>(m_pSrc);
    m_pFlate->avail_in = m_SrcSize;
    if (m_pLastLine)
      memset(m_pLastLine, 0, m_PredictRowSize);
    m_LeftOver = 0;
    m_bMemoryError = false;
    return 1;
  }

  // Returns null only after a zlib memory error. Data that ends early still yields lines,
  // zero-filled past the end.
  uint8_t* ReadNextLine() override {
    if (m_Predictor == kPredictorNone) {
      Inflate(m_pScanline, m_Pitch);
      return m_bMemoryError ? nullptr : m_pScanline;
    }
    // When predictor rows are exactly one line long, each line is one predicted row, and no
    // splitting is needed.
    if (m_PredictRowSize == static_cast<uint32_t>(m_Pitch)) {
      ReadPredictedRow(m_pScanline);
      return m_bMemoryError ? nullptr : m_pScanline;
    }
    // Lines and predictor rows differ in size: assemble the line from predicted rows.
    uint32_t filled = 0;
    const uint32_t pitch = static_cast<uint32_t>(m_Pitch);
    if (m_LeftOver) {
      uint32_t take = m_LeftOver < pitch ? m_LeftOver : pitch;
      memcpy(m_pScanline, m_pPredictBuffer + m_PredictRowSize - m_LeftOver, take);
      m_LeftOver -= take;
      filled = take;
    }
    while (filled < pitch) {
      ReadPredictedRow(m_pPredictBuffer);
      uint32_t take = pitch - filled < m_PredictRowSize ? pitch - filled : m_PredictRowSize;
      memcpy(m_pScanline + filled, m_pPredictBuffer, take);
      filled += take;
      // Only the row read last can leave bytes over, so m_LeftOver always refers to the tail of
      // m_pPredictBuffer.
      m_LeftOver = m_PredictRowSize - take;
    }
    return m_bMemoryError ? nullptr : m_pScanline;
  }

 private:
  // Fills dest with size inflated bytes, zeros past the end of the stream. zlib running out of
  // memory is no end of data: it fails the line.
  void Inflate(uint8_t* dest, uint32_t size) {
    int result = Z_OK;
    // A null stream (before a rewind, or after one that failed) writes nothing, so the whole
    // destination is zero-filled.
    uint32_t written = m_pFlate ? InflateInto(m_pFlate, dest, size, &result) : 0;
    if (result == Z_MEM_ERROR)
      m_bMemoryError = true;
    if (written < size)
      memset(dest + written, 0, size - written);
  }

  // One predicted row of m_PredictRowSize bytes into dest; the row becomes the row above.
  void ReadPredictedRow(uint8_t* dest) {
    if (m_Predictor == kPredictorPng) {
      // Bytes per pixel round up to whole bytes: 3 colours at 8 bits give 3, and 1 colour at 4
      // bits gives 1.
      Inflate(m_pPredictRaw, m_PredictRowSize + 1);
      PNGPredictLine(dest, m_pPredictRaw, m_pLastLine, m_PredictRowSize,
                     (m_Colors * m_BitsPerComponent + 7) / 8);
    } else {
      Inflate(dest, m_PredictRowSize);
      TIFFPredictLine(dest, m_PredictRowSize, m_Colors, m_BitsPerComponent);
    }
    // The decoded row becomes the row above for the next PNG row. It is copied for TIFF too,
    // although TIFF decoding does not read it.
    memcpy(m_pLastLine, dest, m_PredictRowSize);
  }

  z_stream* m_pFlate = nullptr;
  const uint8_t* m_pSrc = nullptr;
  uint32_t m_SrcSize = 0;
  uint8_t* m_pScanline = nullptr;
  uint8_t* m_pLastLine = nullptr;
  uint8_t* m_pPredictBuffer = nullptr;
  uint8_t* m_pPredictRaw = nullptr;
  FlatePredictorKind m_Predictor = kPredictorNone;
  int m_Colors = 0;
  int m_BitsPerComponent = 0;
  int m_Columns = 0;
  uint32_t m_PredictRowSize = 0;
  // Count of bytes at the end of m_pPredictBuffer not yet copied into a line.
  uint32_t m_LeftOver = 0;
  // Stays set until the next RewindSource, so every later line also returns null.
  bool m_bMemoryError = false;
};

}  // namespace

CFX_FlateCodec::~CFX_FlateCodec() = default;

// The caller owns the returned decoder; it is null when the parameters give no usable line or
// predictor row.
CFX_LineDecoder* CFX_FlateCodec::CreateDecoder(const uint8_t* src_buf, uint32_t src_size, int width, int height,
                                               int nComps, int bpc, int predictor, int Colors,
                                               int BitsPerComponent, int Columns) {
  CFX_FlateLineDecoder* decoder = new CFX_FlateLineDecoder;
  if (!decoder)
    return nullptr;
  if (!decoder->Create(src_buf, src_size, width, height, nComps, bpc, predictor, Colors, BitsPerComponent,
                       Columns)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

// Returns the source bytes consumed, or 0xFFFFFFFF on failure with *dest_buf left null. The
// predictor parameters are checked before any decoding, so bad ones cost no work.
uint32_t CFX_FlateCodec::FlateOrLZWDecode(bool bLZW, const uint8_t* src_buf, uint32_t src_size,
                                          int EarlyChange, int predictor, int Colors, int BitsPerComponent,
                                          int Columns, uint32_t estimated_size, uint8_t** dest_buf,
                                          uint32_t* dest_size) {
  *dest_buf = nullptr;
  *dest_size = 0;
  if (!src_buf && src_size)
    return 0xFFFFFFFF;
  FlatePredictorKind kind = FlatePredictorFromValue(predictor);
  if (kind != kPredictorNone && !FlatePredictorRowSize(Colors, BitsPerComponent, Columns))
    return 0xFFFFFFFF;
  uint32_t consumed = 0;
  if (bLZW) {
    uint32_t count = 0;
    uint32_t bits = 0;
    // The first LZW pass only counts output, up to the decoder limit; empty output counts as
    // failure.
    if (!LZWDecodePass(src_buf, src_size, EarlyChange != 0, nullptr, FXCODEC_MAX_DECODED_SIZE, &count, &bits) ||
        count == 0) {
      return 0xFFFFFFFF;
    }
    uint8_t* out = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(count) + 1));
    if (!out)
      return 0xFFFFFFFF;
    out[count] = 0;
    uint32_t written = 0;
    // The second pass decodes into a buffer of exactly the counted size and must produce the same
    // count.
    if (!LZWDecodePass(src_buf, src_size, EarlyChange != 0, out, count, &written, &bits) || written != count) {
      FX_Free(out);
      return 0xFFFFFFFF;
    }
    *dest_buf = out;
    *dest_size = written;
    // Bits read are rounded up to whole bytes: 17 bits gives 3.
    consumed = static_cast<uint32_t>((static_cast<uint64_t>(bits) + 7) / 8);
  } else if (!FlateUncompress(src_buf, src_size, estimated_size, dest_buf, dest_size, &consumed)) {
    return 0xFFFFFFFF;
  }
  if (kind == kPredictorTiff) {
    // TIFF decoding works in place on the whole output. PNG decoding may replace *dest_buf, which
    // is why it takes the pointer's address.
    TIFFPredictorDecode(*dest_buf, *dest_size, Colors, BitsPerComponent, Columns);
  } else if (kind == kPredictorPng && !PNGPredictorDecode(dest_buf, dest_size, Colors, BitsPerComponent, Columns)) {
    // Data whose predictor could not be undone is not the decoded data: fail rather than hand it on.
    FX_Free(*dest_buf);
    *dest_buf = nullptr;
    *dest_size = 0;
    return 0xFFFFFFFF;
  }
  return consumed;
}

// Deflates in one Z_FINISH call, so the whole result must fit in the room reserved up front. The
// room is the larger of source + source/1000 + 12 and zlib's compressBound. Sizes over 0x7FFFFFF0
// are refused. Any result other than Z_STREAM_END frees the output and returns 0; success returns
// 1 and hands the buffer to the caller.
int CFX_FlateCodec::Encode(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf, uint32_t* dest_size) {
  *dest_buf = nullptr;
  *dest_size = 0;
  if (!src_buf && src_size)
    return 0;
  uint64_t room = static_cast<uint64_t>(src_size) + src_size / 1000 + 12;
  uint64_t bound = compressBound(src_size);
  if (bound > room)
    room = bound;
  if (room > 0x7FFFFFF0u)
    return 0;
  uint8_t* out = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(room)));
  if (!out)
    return 0;
  z_stream zs;
  memset(&zs, 0, sizeof(zs));
  zs.zalloc = FlateInflate_Alloc;
  zs.zfree = FlateInflate_Free;
  if (DeflateInitStrongest(&zs) != Z_OK) {
    FX_Free(out);
    return 0;
  }
  zs.next_in = const_cast<Bytef*>(src_buf);
  zs.avail_in = src_size;
  zs.next_out = out;
  zs.avail_out = static_cast<uInt>(room);
  int result = deflate(&zs, Z_FINISH);
  uint32_t written = static_cast<uint32_t>(zs.total_out);
  deflateEnd(&zs);
  if (result != Z_STREAM_END) {
    FX_Free(out);
    return 0;
  }
  *dest_buf = out;
  *dest_size = written;
  return 1;
}

// Inflates with source-based sizing (estimate 0) and deflates again only when the data reached its
// proper end. When the result is not shorter, a copy of the source is returned instead, so on
// success the caller always owns a new buffer.
int CFX_FlateCodec::Recompress(const uint8_t* src_buf, uint32_t src_size, uint8_t** dest_buf, uint32_t* dest_size) {
  *dest_buf = nullptr;
  *dest_size = 0;
  if (!src_buf || !src_size)
    return 0;
  uint8_t* plain = nullptr;
  uint32_t plain_size = 0;
  uint32_t consumed = 0;
  bool ended = false;
  // Only data that inflates to its proper end: of broken data, readers differ in what they show.
  if (!FlateUncompress(src_buf, src_size, 0, &plain, &plain_size, &consumed, &ended))
    return 0;
  uint8_t* coded = nullptr;
  uint32_t coded_size = 0;
  // Data that inflated without reaching its end gives 0 here, and the whole call fails.
  int ok = ended ? Encode(plain, plain_size, &coded, &coded_size) : 0;
  FX_Free(plain);
  if (!ok)
    return 0;
  if (coded_size >= src_size) {
    // The source as it is was already the shorter.
    uint8_t* copy = static_cast<uint8_t*>(FX_Alloc(src_size));
    if (copy)
      memcpy(copy, src_buf, src_size);
    FX_Free(coded);
    coded = copy;
    coded_size = src_size;
    if (!coded)
      return 0;
  }
  *dest_buf = coded;
  *dest_size = coded_size;
  return 1;
}

// With no predictor this is plain Encode. The TIFF form encodes a copy in place, so the caller's
// source stays unchanged. At least 1 byte is allocated, so an empty source never asks for a
// zero-sized block.
int CFX_FlateCodec::EncodeWithPredictor(const uint8_t* src_buf, uint32_t src_size, int predictor, int Colors,
                                        int BitsPerComponent, int Columns, uint8_t** dest_buf,
                                        uint32_t* dest_size) {
  FlatePredictorKind kind = FlatePredictorFromValue(predictor);
  if (kind == kPredictorNone)
    return Encode(src_buf, src_size, dest_buf, dest_size);
  *dest_buf = nullptr;
  *dest_size = 0;
  if (!FlatePredictorRowSize(Colors, BitsPerComponent, Columns) || (!src_buf && src_size))
    return 0;
  uint8_t* predicted;
  uint32_t predicted_size;
  if (kind == kPredictorPng) {
    predicted = PNGPredictorEncode(src_buf, src_size, predictor, Colors, BitsPerComponent, Columns,
                                   &predicted_size);
  } else {
    predicted = static_cast<uint8_t*>(FX_Alloc(src_size ? src_size : 1));
    predicted_size = src_size;
    if (predicted) {
      memcpy(predicted, src_buf, src_size);
      TIFFPredictorEncode(predicted, src_size, Colors, BitsPerComponent, Columns);
    }
  }
  if (!predicted)
    return 0;
  int result = Encode(predicted, predicted_size, dest_buf, dest_size);
  FX_Free(predicted);
  return result;
}

// The caller feeds it with SetDeflateInput, drains it with Deflate, and must release it with
// EndDeflateStream.
void* CFX_FlateCodec::CreateDeflateStream() {
  return NewZStream(true);
}

void CFX_FlateCodec::SetDeflateInput(void* stream, const uint8_t* data, uint32_t size) {
  z_stream* zs = static_cast<z_stream*>(stream);
  zs->next_in = const_cast<Bytef*>(data);
  zs->avail_in = size;
}

// *size gives the room in out and comes back as the bytes written. Returns zlib's result; with
// finish, Z_STREAM_END means everything is out, and Z_OK means more room is needed.
int CFX_FlateCodec::Deflate(void* stream, uint8_t* out, uint32_t* size, bool finish) {
  z_stream* zs = static_cast<z_stream*>(stream);
  zs->next_out = out;
  zs->avail_out = *size;
  int result = deflate(zs, finish ? Z_FINISH : Z_NO_FLUSH);
  *size -= zs->avail_out;
  return result;
}

uint32_t CFX_FlateCodec::GetDeflateAvailOut(void* stream) {
  return static_cast<z_stream*>(stream)->avail_out;
}

void CFX_FlateCodec::EndDeflateStream(void* stream) {
  z_stream* zs = static_cast<z_stream*>(stream);
  if (!zs)
    return;
  deflateEnd(zs);
  FX_Free(zs);
}

void* FlateInflate_Create(FX_InflateAlloc alloc_func, FX_InflateFree free_func) {
  if (!alloc_func || !free_func)
    return nullptr;
  // The record itself comes from the caller's allocator, and zlib's internal state is allocated
  // through the same pair.
  FlateStream* stream = static_cast<FlateStream*>(alloc_func(nullptr, 1, sizeof(FlateStream)));
  if (!stream)
    return nullptr;
  memset(stream, 0, sizeof(FlateStream));
  stream->alloc = alloc_func;
  stream->free = free_func;
  stream->zs.zalloc = alloc_func;
  stream->zs.zfree = free_func;
  // A failed init frees the record through the caller's free, matching how it was allocated.
  if (inflateInit(&stream->zs) != Z_OK) {
    free_func(nullptr, stream);
    return nullptr;
  }
  return stream;
}

void FlateInflate_SetInput(void* stream, const uint8_t* data, uint32_t size) {
  FlateStream* s = static_cast<FlateStream*>(stream);
  s->zs.next_in = const_cast<Bytef*>(data);
  s->zs.avail_in = size;
}

int FlateInflate_Decompress(void* stream, uint8_t* dest, uint32_t size) {
  FlateStream* s = static_cast<FlateStream*>(stream);
  int result = Z_OK;
  // Output short of size is zero-padded; zlib's result is passed back unchanged.
  uint32_t written = InflateInto(&s->zs, dest, size, &result);
  if (written < size)
    memset(dest + written, 0, size - written);
  return result;
}

uint32_t FlateInflate_GetAvailIn(void* stream) {
  return static_cast<FlateStream*>(stream)->zs.avail_in;
}

uint32_t FlateInflate_GetAvailOut(void* stream) {
  return static_cast<FlateStream*>(stream)->zs.avail_out;
}

void FlateInflate_Destroy(void* stream) {
  FlateStream* s = static_cast<FlateStream*>(stream);
  if (!s)
    return;
  // inflateEnd frees zlib's state through the stored routines before the record holding that state
  // is freed.
  inflateEnd(&s->zs);
  s->free(nullptr, s);
}

CFX_CodecModule* CFX_CodecRegistry::NewFlateModule() {
  return new CFX_FlateCodec;
}

CFX_FlateCodec* CFX_CodecRegistry::GetFlateModule() const {
  // The cast relies on the flate slot holding an object made by NewFlateModule.
  return static_cast<CFX_FlateCodec*>(m_Modules[FXCODEC_SLOT_FLATE]);
}

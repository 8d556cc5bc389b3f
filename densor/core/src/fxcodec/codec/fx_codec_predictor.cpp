// PNG and TIFF predictors, both ways.
#include <stdlib.h>
#include <string.h>

#include "fx_codec_flate_int.h"
#include "fxcrt/fx_basic.h"

namespace {

// Returns whichever of a (left), b (up) and c (upper-left) lies closest to a+b-c, preferring a and
// then b on ties. For example, a=10, b=20, c=15 gives p=15, pa=5, pb=5 and pc=0, so the result is
// c=15.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = abs(p - a);
  int pb = abs(p - b);
  int pc = abs(p - c);
  if (pa <= pb && pa <= pc)
    return static_cast<uint8_t>(a);
  if (pb <= pc)
    return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Whole bytes per pixel, rounded up, used as the distance back to the "left" byte. For example, 3
// colours at 8 bits give 3, and 1 colour at 1 bit gives (1+7)/8=1.
int BytesPerPixel(int Colors, int BitsPerComponent) {
  return (Colors * BitsPerComponent + 7) / 8;
}

// Filter type (0 to 4) and bytes of one row, from unfiltered rows; prev is the row above or null.
void PNGFilterRow(uint8_t* dest, const uint8_t* row, const uint8_t* prev, uint32_t count, int type, int bpp) {
  for (uint32_t i = 0; i < count; ++i) {
    // The neighbours come from the unfiltered input, because the filter is defined on original
    // values. A neighbour outside the row (the first bpp bytes) or above the first row (prev null)
    // counts as zero.
    int left = i >= static_cast<uint32_t>(bpp) ? row[i - bpp] : 0;
    int up = prev ? prev[i] : 0;
    int upper_left = (prev && i >= static_cast<uint32_t>(bpp)) ? prev[i - bpp] : 0;
    int predicted;
    switch (type) {
      case 1:
        predicted = left;
        break;
      case 2:
        predicted = up;
        break;
      case 3:
        // The sum is taken in int, so 255+255 does not wrap before halving, and the result rounds
        // down.
        predicted = (left + up) / 2;
        break;
      case 4:
        predicted = Paeth(left, up, upper_left);
        break;
      // Type 0 and any unknown type leave the bytes unchanged.
      default:
        predicted = 0;
        break;
    }
    // The difference wraps modulo 256. For example, row 5 with prediction 10 stores 251.
    dest[i] = static_cast<uint8_t>(row[i] - predicted);
  }
}

}  // namespace

// Predictor 2 selects TIFF differencing, and every value from 10 up selects PNG, whose rows carry
// their own filter tag. 1 and anything else selects none.
FlatePredictorKind FlatePredictorFromValue(int predictor) {
  if (predictor == 2)
    return kPredictorTiff;
  if (predictor >= 10)
    return kPredictorPng;
  return kPredictorNone;
}

// Bytes in one unfiltered row, with the bit product taken in 64 bits. For example, 3 colours × 8
// bits × 100 columns = 2400 bits = 300 bytes. A result of 0 means bad or oversized parameters, and
// every caller here then does nothing.
uint32_t FlatePredictorRowSize(int Colors, int BitsPerComponent, int Columns) {
  if (Colors <= 0 || BitsPerComponent <= 0 || Columns <= 0)
    return 0;
  uint64_t bits = static_cast<uint64_t>(Colors) * BitsPerComponent * Columns;
  uint64_t bytes = (bits + 7) / 8;
  // Leaves room for the filter byte and keeps every row computation inside 32 bits.
  if (bytes >= 0x7FFFFFF0u || BitsPerComponent > 32 || Colors > 0xFFFF)
    return 0;
  return static_cast<uint32_t>(bytes);
}

// Reconstructs one PNG row: raw[0] is the filter tag and raw[1..row_size] the filtered bytes. prev
// is the previous reconstructed row, or null for the first row. Unknown tags, including 0, copy
// the bytes through.
void PNGPredictLine(uint8_t* dest, const uint8_t* raw, const uint8_t* prev, uint32_t row_size,
                    int bytes_per_pixel) {
  uint8_t tag = raw[0];
  const uint8_t* src = raw + 1;
  const uint32_t bpp = static_cast<uint32_t>(bytes_per_pixel);
  for (uint32_t i = 0; i < row_size; ++i) {
    // Left comes from dest, i.e. bytes this loop has already reconstructed, mirroring the encoder,
    // which reads the original row.
    int left = i >= bpp ? dest[i - bpp] : 0;
    int up = prev ? prev[i] : 0;
    int upper_left = (prev && i >= bpp) ? prev[i - bpp] : 0;
    int value = src[i];
    switch (tag) {
      case 1:
        value += left;
        break;
      case 2:
        value += up;
        break;
      case 3:
        value += (left + up) / 2;
        break;
      case 4:
        value += Paeth(left, up, upper_left);
        break;
      default:
        break;
    }
    dest[i] = static_cast<uint8_t>(value);
  }
}

// Undoes horizontal differencing in place, left to right, so each sample adds its already restored
// left neighbour. Bit depths other than 1, 2, 4, 8 and 16 are left untouched.
void TIFFPredictLine(uint8_t* row, uint32_t row_size, int Colors, int BitsPerComponent) {
  switch (BitsPerComponent) {
    // At 1 bit, addition modulo 2 is XOR, run over every bit regardless of Colors. For example,
    // differences 1,0,1 restore to 1,1,0.
    case 1: {
      uint32_t bits = row_size * 8;
      for (uint32_t i = 1; i < bits; ++i) {
        int before = (row[(i - 1) / 8] >> (7 - (i - 1) % 8)) & 1;
        if (before)
          row[i / 8] ^= static_cast<uint8_t>(0x80 >> (i % 8));
      }
      break;
    }
    case 8:
      // Each byte adds the byte Colors earlier, the same component of the previous pixel. The
      // first pixel stays as stored.
      for (uint32_t i = static_cast<uint32_t>(Colors); i < row_size; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - Colors]);
      break;
    case 16: {
      const uint32_t step = 2u * static_cast<uint32_t>(Colors);
      // Samples are big-endian pairs, step bytes apart per pixel. The loop stops before an
      // incomplete trailing pair. For example, 0x0002 following 0xFFFF restores to 0x0001.
      for (uint32_t i = step; i + 1 < row_size; i += 2) {
        unsigned value = (row[i] << 8) | row[i + 1];
        unsigned before = (row[i - step] << 8) | row[i - step + 1];
        value = (value + before) & 0xFFFF;
        row[i] = static_cast<uint8_t>(value >> 8);
        row[i + 1] = static_cast<uint8_t>(value);
      }
      break;
    }
    case 2:
    case 4: {
      const int bpc = BitsPerComponent;
      const unsigned mask = (1u << bpc) - 1;
      // Samples are packed most significant first. For example, with bpc=4 and s=3, bit=12 gives
      // byte 1, shift 0 (low nibble), while prev_bit=8 reads byte 1 at shift 4 (high nibble).
      uint32_t samples = row_size * 8 / bpc;
      for (uint32_t s = 1; s < samples; ++s) {
        uint32_t bit = s * bpc;
        uint32_t prev_bit = bit - bpc;
        unsigned prev = (row[prev_bit / 8] >> (8 - bpc - prev_bit % 8)) & mask;
        int shift = 8 - bpc - static_cast<int>(bit % 8);
        unsigned value = (row[bit / 8] >> shift) & mask;
        value = (value + prev) & mask;
        row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(mask << shift)) | (value << shift));
      }
      break;
    }
    default:
      break;
  }
}

// Each input row is one tag byte followed by row_size bytes. On success the old *data is freed and
// replaced by a new buffer of unfiltered bytes. Zero row size or empty input returns true with
// *data untouched, and allocation failure returns false with *data untouched.
bool PNGPredictorDecode(uint8_t** data, uint32_t* size, int Colors, int BitsPerComponent, int Columns) {
  const uint32_t row_size = FlatePredictorRowSize(Colors, BitsPerComponent, Columns);
  if (!row_size || !*size)
    return true;
  const int bpp = BytesPerPixel(Colors, BitsPerComponent);
  const uint32_t raw_row = row_size + 1;
  // A trailing partial row counts as a row and yields its bytes minus the tag. For example,
  // row_size 4, raw_row 5 and size 12 give rows 3, rest 2 and out_size 12-3=9, i.e. 4+4+1.
  const uint32_t rows = *size / raw_row + (*size % raw_row ? 1 : 0);
  const uint32_t rest = *size % raw_row;
  uint32_t out_size = rows * row_size;  // at most *size
  if (rest)
    out_size -= raw_row - rest;
  // One extra byte holds the zero written after the output.
  uint8_t* out = static_cast<uint8_t*>(FX_Alloc(out_size + 1));
  // One raw row, then room to decode a short last row in full.
  uint8_t* row_buf = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(raw_row) + row_size));
  if (!out || !row_buf) {
    FX_Free(out);
    FX_Free(row_buf);
    return false;
  }
  uint8_t* short_row = row_buf + raw_row;
  const uint8_t* src = *data;
  uint8_t* dest = out;
  for (uint32_t r = 0; r < rows; ++r) {
    uint32_t avail = *size - r * raw_row;
    // The data bytes of this row. A final fragment holding only its tag byte gives count 0 and
    // writes nothing.
    uint32_t count = avail < raw_row ? avail - 1 : row_size;
    // Only the last row can be short, so every prev is a complete decoded row inside out.
    const uint8_t* prev = r ? dest - row_size : nullptr;
    if (count == row_size) {
      PNGPredictLine(dest, src, prev, row_size, bpp);
    } else if (count) {
      memset(row_buf, 0, raw_row);
      memcpy(row_buf, src, count + 1);
      PNGPredictLine(short_row, row_buf, prev, row_size, bpp);
      memcpy(dest, short_row, count);
    }
    src += raw_row;
    dest += count;
  }
  out[out_size] = 0;
  FX_Free(row_buf);
  FX_Free(*data);
  *data = out;
  *size = out_size;
  return true;
}

// Decodes in place row by row. A short last row is passed with its own length.
void TIFFPredictorDecode(uint8_t* data, uint32_t size, int Colors, int BitsPerComponent, int Columns) {
  const uint32_t row_size = FlatePredictorRowSize(Colors, BitsPerComponent, Columns);
  if (!row_size)
    return;
  for (uint32_t pos = 0; pos < size; pos += row_size) {
    uint32_t count = size - pos < row_size ? size - pos : row_size;
    TIFFPredictLine(data + pos, count, Colors, BitsPerComponent);
  }
}

// Filters every row with the same type, 1 to 4 for predictors 11 to 14 and 0 otherwise, each row
// prefixed by its tag byte. Null with *out_size 0 means bad parameters, an oversized result or
// allocation failure.
uint8_t* PNGPredictorEncode(const uint8_t* src, uint32_t size, int predictor, int Colors,
                            int BitsPerComponent, int Columns, uint32_t* out_size) {
  *out_size = 0;
  const uint32_t row_size = FlatePredictorRowSize(Colors, BitsPerComponent, Columns);
  if (!row_size)
    return nullptr;
  const int bpp = BytesPerPixel(Colors, BitsPerComponent);
  // A short last row keeps its own length. For example, size 10 and row_size 4 give rows 3 and
  // total 15-2=13, i.e. 5+5+3.
  const uint32_t rows = size / row_size + (size % row_size ? 1 : 0);
  uint64_t total = static_cast<uint64_t>(rows) * (row_size + 1);
  if (size % row_size)
    total -= row_size - size % row_size;
  if (total > 0x7FFFFFF0u)
    return nullptr;
  // One byte beyond total is allocated but not written here.
  uint8_t* out = static_cast<uint8_t*>(FX_Alloc(static_cast<size_t>(total) + 1));
  if (!out)
    return nullptr;
  const int type = (predictor >= 11 && predictor <= 14) ? predictor - 10 : 0;
  uint8_t* dest = out;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = src + static_cast<size_t>(r) * row_size;
    uint32_t count = size - r * row_size < row_size ? size - r * row_size : row_size;
    // The filters are computed against the previous row of the input, not the filtered output.
    const uint8_t* prev = r ? row - row_size : nullptr;
    *dest++ = static_cast<uint8_t>(type);
    PNGFilterRow(dest, row, prev, count, type, bpp);
    dest += count;
  }
  *out_size = static_cast<uint32_t>(total);
  return out;
}

// The in-place inverse of TIFFPredictLine. Each row runs right to left, so every sample subtracts
// a left neighbour that is still unchanged.
void TIFFPredictorEncode(uint8_t* data, uint32_t size, int Colors, int BitsPerComponent, int Columns) {
  const uint32_t row_size = FlatePredictorRowSize(Colors, BitsPerComponent, Columns);
  if (!row_size)
    return;
  for (uint32_t pos = 0; pos < size; pos += row_size) {
    uint32_t count = size - pos < row_size ? size - pos : row_size;
    uint8_t* row = data + pos;
    switch (BitsPerComponent) {
      case 8:
        // i runs from count-1 down to Colors, leaving the first pixel as is.
        for (uint32_t i = count; i-- > static_cast<uint32_t>(Colors);)
          row[i] = static_cast<uint8_t>(row[i] - row[i - Colors]);
        break;
      case 16: {
        const uint32_t step = 2u * static_cast<uint32_t>(Colors);
        // last is count rounded down to even, and at runs from last-2 down to step. For example,
        // count 7 and Colors 1 give step 2 and at = 4, then 2.
        uint32_t last = count & ~1u;
        for (uint32_t i = last; i >= step + 2; i -= 2) {
          uint32_t at = i - 2;
          unsigned value = (row[at] << 8) | row[at + 1];
          unsigned before = (row[at - step] << 8) | row[at - step + 1];
          value = (value - before) & 0xFFFF;
          row[at] = static_cast<uint8_t>(value >> 8);
          row[at + 1] = static_cast<uint8_t>(value);
        }
        break;
      }
      // The 1-bit case shares the packed path with mask 1, where subtraction modulo 2 equals the
      // decoder's XOR.
      case 1:
      case 2:
      case 4: {
        const int bpc = BitsPerComponent;
        const unsigned mask = (1u << bpc) - 1;
        uint32_t samples = count * 8 / bpc;
        // s runs from samples-1 down to 1, so sample 0 stays as stored.
        for (uint32_t s = samples; s-- > 1;) {
          uint32_t bit = s * bpc;
          uint32_t prev_bit = bit - bpc;
          unsigned prev = (row[prev_bit / 8] >> (8 - bpc - prev_bit % 8)) & mask;
          int shift = 8 - bpc - static_cast<int>(bit % 8);
          unsigned value = (row[bit / 8] >> shift) & mask;
          value = (value - prev) & mask;
          row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(mask << shift)) | (value << shift));
        }
        break;
      }
      default:
        break;
    }
  }
}

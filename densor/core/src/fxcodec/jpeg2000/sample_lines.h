// Sample lines and the arena their storage comes from, and the inverse colour transforms.
#pragma once

#include "fxcodec/jpeg2000/kdu_messages.h"

class sample_allocator {
 public:
  ~sample_allocator() { kd_free(block); }
  void restart() {
    pre_creation_phase = true;
    bytes_reserved = 0;
    bytes_used = 0;
  }
  size_t reserve(size_t bytes) {
    size_t off = bytes_reserved;
    bytes_reserved += bytes;
    return off;
  }
  // Ends the reservation phase: one block holds every line of the tile.
  void finalize();
  kdu_byte* take(size_t bytes);
  bool pre_creation_phase = true;
  size_t bytes_reserved = 0;
  size_t bytes_used = 0;

 private:
  kdu_byte* block = nullptr;
  size_t block_size = 0;
};

class sample_line {
 public:
  void pre_create(sample_allocator* alloc, int width, bool absolute, bool use16);
  void create();
  bool is_absolute() const { return absolute; }
  bool is_16bit() const { return use16; }
  int get_width() const { return width; }
  kdu_int16* get_buf16() const { return buf16; }
  kdu_int32* get_buf32() const { return buf32; }
  // A 32-bit line that is not absolute holds reals.
  float* get_buf_real() const { return reinterpret_cast<float*>(buf32); }
  static size_t bytes_for(int width, bool use16) {
    size_t raw = use16 ? 2 * (size_t)width + 16 : 4 * (size_t)width + 32;
    return ((raw + 7) & ~(size_t)7) + 8;
  }

 private:
  sample_allocator* allocator = nullptr;
  int width = 0;
  bool absolute = false, use16 = true, pre_created = false, active = false;
  kdu_int16* buf16 = nullptr;
  kdu_int32* buf32 = nullptr;
};

// Converts n samples (n < 0: the whole width of c1) of three lines from YCbCr (or the reversible
// colour differences) to RGB in place.
void inverse_colour_transform(sample_line& c1, sample_line& c2, sample_line& c3, int n = -1);
// The same on raw arrays; used for 16-bit fixed-point lines by the JP2 colour conversion too.
void inverse_ict16(kdu_int16* y, kdu_int16* cb, kdu_int16* cr, int n);
void inverse_ict32(kdu_int32* y, kdu_int32* cb, kdu_int32* cr, int n);
void inverse_ict_real(float* y, float* cb, float* cr, int n);

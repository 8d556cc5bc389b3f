// The colour transforms are element-wise loops; let GCC vectorise them fully.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#include "fxcodec/jpeg2000/sample_lines.h"

#include <cassert>

// Grows the block only when the reserved total exceeds its size; a smaller total reuses the old
// block. Old contents are not carried over, and bytes_used restarts at zero so take hands out
// pieces from the start again.
void sample_allocator::finalize() {
  assert(pre_creation_phase);
  if (bytes_reserved > block_size) {
    kdu_byte* nb = static_cast<kdu_byte*>(kd_alloc(bytes_reserved));
    kd_free(block);
    block = nb;
    block_size = bytes_reserved;
  }
  pre_creation_phase = false;
  bytes_used = 0;
}

// A bump allocator: each piece follows the previous one, and the reserved total must cover every
// take.
kdu_byte* sample_allocator::take(size_t bytes) {
  assert(!pre_creation_phase);
  assert(bytes_used + bytes <= bytes_reserved);
  kdu_byte* p = block + bytes_used;
  bytes_used += bytes;
  return p;
}

// Only reserves space; the buffer is set by create, which may run only after the allocator's
// finalize.
void sample_line::pre_create(sample_allocator* alloc, int w, bool abs, bool sixteen) {
  assert((!pre_created) && (this->allocator == NULL));
  assert(alloc->pre_creation_phase);
  allocator = alloc;
  width = w;
  absolute = abs;
  use16 = sixteen;
  pre_created = true;
  alloc->reserve(bytes_for(w, sixteen));
}

void sample_line::create() {
  assert(allocator && !allocator->pre_creation_phase && !active);
  // The same count as bytes_for: 8*floor((w+11)/4) is 2w+16 rounded up to a multiple of 8, and
  // 8*floor((w+9)/2) is 4w+32 rounded up. For example, w=5 in 16 bits gives 40 either way. The
  // samples start 8 bytes into the piece.
  size_t bytes = use16 ? 8 * (((size_t)width + 11) / 4) + 8 : 8 * (((size_t)width + 9) / 2) + 8;
  kdu_byte* piece = allocator->take(bytes);
  if (use16)
    buf16 = reinterpret_cast<kdu_int16*>(piece + 8);
  else
    buf32 = reinterpret_cast<kdu_int32*>(piece + 8);
  active = true;
}

void inverse_ict16(kdu_int16* y, kdu_int16* cb, kdu_int16* cr, int n) {
  for (int i = 0; i < n; i++) {
    // The coefficients are those of inverse_ict_real times 2^14 (1.402*16384 ≈ 22970), and adding
    // 8192 rounds the shift. For example, y=1000 and r=100 give R=1140.
    kdu_int32 yy = (kdu_int32)y[i] * 16384, b = cb[i], r = cr[i];
    kdu_int32 R = (yy + 22970 * r + 8192) >> 14;
    kdu_int32 G = (yy - 5638 * b - 11700 * r + 8192) >> 14;
    kdu_int32 B = (yy + 29032 * b + 8192) >> 14;
    y[i] = (kdu_int16)R;
    cb[i] = (kdu_int16)G;
    cr[i] = (kdu_int16)B;
  }
}

void inverse_ict32(kdu_int32* y, kdu_int32* cb, kdu_int32* cr, int n) {
  for (int i = 0; i < n; i++) {
    kdu_long yy = (kdu_long)y[i] * 16384, b = cb[i], r = cr[i];
    y[i] = (kdu_int32)((yy + 22970 * r + 8192) >> 14);
    cb[i] = (kdu_int32)((yy - 5638 * b - 11700 * r + 8192) >> 14);
    cr[i] = (kdu_int32)((yy + 29032 * b + 8192) >> 14);
  }
}

void inverse_ict_real(float* y, float* cb, float* cr, int n) {
  for (int i = 0; i < n; i++) {
    const float yy = y[i], b = cb[i], r = cr[i];
    y[i] = yy + 1.402f * r;
    cb[i] = yy - 0.344136f * b - 0.714136f * r;
    cr[i] = yy + 1.772f * b;
  }
}

// The results replace the inputs in order: c1 becomes R, c2 G and c3 B.
void inverse_colour_transform(sample_line& c1, sample_line& c2, sample_line& c3, int n) {
  if (n < 0) n = c1.get_width();
  assert((c1.get_width() >= n) && (c2.get_width() >= n) && (c3.get_width() >= n));
  assert((c1.is_absolute() == c2.is_absolute()) && (c1.is_absolute() == c3.is_absolute()));
  if (c1.is_16bit()) {
    kdu_int16 *sp1 = c1.get_buf16(), *sp2 = c2.get_buf16(), *sp3 = c3.get_buf16();
    assert((sp1 != NULL) && (sp2 != NULL) && (sp3 != NULL));
    if (c1.is_absolute()) {
      for (int i = 0; i < n; i++) {
        // Reversible example: Y=100, Cb=10 and Cr=-2 give g=100-(8>>2)=98, r=96 and b=108.
        kdu_int16 g = (kdu_int16)(sp1[i] - ((sp2[i] + sp3[i]) >> 2));
        kdu_int16 r = (kdu_int16)(g + sp3[i]);
        kdu_int16 b = (kdu_int16)(g + sp2[i]);
        sp1[i] = r;
        sp2[i] = g;
        sp3[i] = b;
      }
    } else {
      inverse_ict16(sp1, sp2, sp3, n);
    }
  } else {
    kdu_int32 *sp1 = c1.get_buf32(), *sp2 = c2.get_buf32(), *sp3 = c3.get_buf32();
    assert((sp1 != NULL) && (sp2 != NULL) && (sp3 != NULL));
    if (c1.is_absolute()) {
      for (int i = 0; i < n; i++) {
        // The sums are formed in 64 bits so that two large 32-bit samples do not overflow before
        // the shift.
        kdu_long g = sp1[i] - (((kdu_long)sp2[i] + sp3[i]) >> 2);
        kdu_long r = g + sp3[i], b = g + sp2[i];
        sp1[i] = (kdu_int32)r;
        sp2[i] = (kdu_int32)g;
        sp3[i] = (kdu_int32)b;
      }
    } else {
      // 32-bit lines that are not absolute hold floats.
      inverse_ict_real(c1.get_buf_real(), c2.get_buf_real(), c3.get_buf_real(), n);
    }
  }
}

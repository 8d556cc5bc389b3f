// Line conversions and colour transforms are element-wise loops; let GCC vectorise them fully.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#include "fxcodec/jpeg2000/region_decompressor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fxcodec/jpeg2000/block_jobs.h"
#include "fxcodec/jpeg2000/codestream.h"
#include "fxcodec/jpeg2000/synthesis.h"

namespace {
[[noreturn]] void region_error(const char* text) { kdu_raise(text, KDU_REGION_ERROR); }

// A row of samples with 13 (or 29) fraction bits as unsigned 8-bit values, rounded and clamped.
void to_bytes(const kdu_int32* src, int n, bool frac29, kdu_byte* out) {
  if (frac29) {
    for (int x = 0; x < n; x++) {
      kdu_long v = ((kdu_long)src[x] + (1 << 28) + (1 << 20)) >> 21;
      out[x] = (kdu_byte)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return;
  }
  for (int x = 0; x < n; x++) {
    kdu_int32 v = (src[x] + 4112) >> 5;
    out[x] = (kdu_byte)(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

// The quarter-step rule of rational expansion: with phase a in 0..num, the current sample when
// a <= num/4, 3/4 current + 1/4 previous when a <= num/2, their average when a < 3num/4, else 3/4
// previous + 1/4 current. In 64 bits: 29-bit fractions times 3 pass 32 bits.
inline kdu_int32 quarter_blend(kdu_int32 cur, kdu_int32 prev, int a, int num) {
  if (4 * a <= num) return cur;
  if (2 * a <= num) return (kdu_int32)((3 * (kdu_long)cur + prev + 2) >> 2);
  if (4 * a < 3 * num) return (kdu_int32)(((kdu_long)cur + prev) >> 1);
  return (kdu_int32)((3 * (kdu_long)prev + cur + 2) >> 2);
}

void blend_lines(const kdu_int32* prev, const kdu_int32* cur, int phase, int num, int n, kdu_int32* out) {
  const int a = phase < 0 ? 0 : phase > num ? num : phase;
  for (int x = 0; x < n; x++) out[x] = quarter_blend(cur[x], prev[x], a, num);
}

// A real sample (nominal range -0.5 to 0.5) with fb fraction bits, rounded half away from zero;
// far out-of-range values (ringing of damaged data) saturate instead of overflowing.
inline kdu_int32 real_to_fixed(float v, int fb) {
  const float limit = 3.99f;
  v = v > limit ? limit : (v < -limit ? -limit : v);
  const float scaled = v * (float)(1 << fb);
  return (kdu_int32)(scaled + (scaled >= 0 ? 0.5f : -0.5f));
}

// A component's line straight to unsigned 8-bit samples: what expanding it into a channel line
// (no expansion, no palette) and converting that to bytes gives, in one pass. P is the component's
// bit depth; 16-bit lines convert with 13 fraction bits, 32-bit lines with 29. The loops are written
// so that they vectorise: a clamp first keeps every sum within its type.
#if defined(__GNUC__) && !defined(__clang__)
// The float comparisons may not raise exceptions here, so that they may become selections.
__attribute__((optimize("no-trapping-math"), noinline))
#endif
void line_to_bytes(const void* line, bool use16, bool reversible, int P, int n, kdu_byte* out) {
  if (use16) {
    const kdu_int16* s = static_cast<const kdu_int16*>(line);
    if (reversible && P == 8) {
      // (32 s + 4112) >> 5 is s + 128.
      for (int x = 0; x < n; x++) {
        kdu_int16 v = s[x] < -128 ? (kdu_int16)-128 : s[x] > 127 ? (kdu_int16)127 : s[x];
        out[x] = (kdu_byte)(v + 128);
      }
    } else if (!reversible || P == 13) {
      for (int x = 0; x < n; x++) {
        kdu_int32 v = (s[x] + 4112) >> 5;
        out[x] = (kdu_byte)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    } else if (P < 13) {
      const int up = 13 - P;
      for (int x = 0; x < n; x++) {
        kdu_int32 v = ((kdu_int32)((kdu_uint32)(kdu_int32)s[x] << up) + 4112) >> 5;
        out[x] = (kdu_byte)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    } else {
      const int down = P - 13;
      for (int x = 0; x < n; x++) {
        kdu_int32 v = (((kdu_int32)s[x] >> down) + 4112) >> 5;
        out[x] = (kdu_byte)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    return;
  }
  if (!reversible) {
    // Samples beyond the nominal range by more than half of it give 0 or 255 whatever their size,
    // so they are clamped to it first (real_to_fixed's wider clamp gives the same bytes), and the
    // arithmetic stays in 32 bits. Each selection on its own line, so that the loop vectorises.
    const float* s = static_cast<const float*>(line);
    int x = 0;
#if defined(__SSE2__)
    // Sixteen at a time; the packs saturate exactly as the clamp to 0..255 does.
    const __m128 one = _mm_set1_ps(1.0f), minus_one = _mm_set1_ps(-1.0f);
    const __m128 scale = _mm_set1_ps((float)(1 << 29)), halves = _mm_set1_ps(0.5f), sign = _mm_set1_ps(-0.0f);
    const __m128i offset = _mm_set1_epi32((1 << 28) + (1 << 20));
    for (; x + 16 <= n; x += 16) {
      __m128i q[4];
      for (int k = 0; k < 4; k++) {
        __m128 v = _mm_min_ps(_mm_loadu_ps(s + x + 4 * k), one);  // v < 1 ? v : 1, as below
        v = _mm_max_ps(v, minus_one);
        const __m128 scaled = _mm_mul_ps(v, scale);
        // +-0.5 by the sign: -0.0 takes -0.5 here, which truncates to 0 all the same.
        const __m128 rounded = _mm_add_ps(scaled, _mm_or_ps(_mm_and_ps(scaled, sign), halves));
        q[k] = _mm_srai_epi32(_mm_add_epi32(_mm_cvttps_epi32(rounded), offset), 21);
      }
      const __m128i words = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), words);
    }
#endif
    for (; x < n; x++) {
      float v = s[x];
      v = v < 1.0f ? v : 1.0f;
      v = v > -1.0f ? v : -1.0f;
      const float scaled = v * (float)(1 << 29);
      const float half = scaled >= 0 ? 0.5f : -0.5f;
      const kdu_int32 b = ((kdu_int32)(scaled + half) + (1 << 28) + (1 << 20)) >> 21;
      out[x] = (kdu_byte)(b < 0 ? 0 : b > 255 ? 255 : b);
    }
    return;
  }
  // 29 fraction bits; values beyond +-2^29 give 0 or 255 and are clamped first.
  const kdu_int32* s = static_cast<const kdu_int32*>(line);
  const int up = P <= 29 ? 29 - P : 0, down = P > 29 ? P - 29 : 0;
  const kdu_int32 lim = (kdu_int32)1 << (29 - up);  // 2^29 after the shift up
  for (int x = 0; x < n; x++) {
    kdu_int32 v = s[x] >> down;
    v = v < -lim ? -lim : v > lim ? lim : v;
    v = ((kdu_int32)((kdu_uint32)v << up) + (1 << 28) + (1 << 20)) >> 21;  // v may be negative
    out[x] = (kdu_byte)(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

}  // namespace

struct kdrd_component {
  int comp_idx;
  int bit_depth;
  bool is_signed;
  kdu_coords sub_sampling;
  kdu_coords num, den;
  int vphase, hphase0;
  int index_bits;
  bool use16;
  bool reversible;
  kdu_pull_ifc* engine;
  kdu_dims dims;
  int rows_left;
  bool line_valid;
  bool needed;
  void* line;     // engine output, 16-bit or 32-bit
  kdu_int16* indices;
  kdu_byte* cache;  // a launched tile's next line, or null: lines come from the engine
  size_t cache_row_bytes;
};

// One tile-component of a tile launched ahead: its engine pulls every line into `lines` on a
// worker's thread.
struct kdrd_comp_task {
  kdu_pull_ifc* engine = nullptr;  // owned by the tile task's component record
  sample_allocator allocator;
  block_scratch scratch;
  kdu_byte* lines = nullptr;
  size_t row_bytes = 0;
  int rows = 0;
  block_job job;
};

struct kdrd_tile_view {
  cs_tile* tile = nullptr;
  bool is_last_in_row = false;
  bool apply_ct = false;
  kdu_dims render_dims;
};

// A tile opened, gathered and handed to the workers before its turn; everything it holds was
// allocated on the caller's thread, and the code-stream has already let the tile go.
struct kdrd_tile_task {
  bool usable;  // false: the tile has fewer DWT levels than are discarded
  bool submitted;
  kdrd_tile_view view;
  kdrd_component* comps;  // the components as set up for this tile, with its engines
  kdrd_comp_task* comp_tasks;
  int num_comp_tasks;
  block_batch batch;
};

struct kdrd_channel {
  kdrd_component* source;
  kdu_int16* palette;
  int native_precision;
  bool native_signed;
  bool frac29;
  kdu_int32* current;   // the component's latest line, expanded horizontally
  kdu_int32* previous;  // the line before it (the first line stands for its own predecessor)
  kdu_int32* mix;       // the row written out when it is neither: blended, or colour-converted
  kdu_int32* working;   // the row written out: current or mix
};

// ---------------------------------------------------------------------------------------------
// kdu_channel_mapping

void kdu_channel_mapping::reset() {
  if (palette)
    for (int c = 0; c < capacity; c++) kd_free(palette[c]);
  kd_free(channel_components);
  kd_free(channel_precision);
  kd_free(channel_signed);
  kd_free(palette);
  channel_components = nullptr;
  channel_precision = nullptr;
  channel_signed = nullptr;
  palette = nullptr;
  capacity = 0;
  num_channels = colour_channel_count = 0;
  index_bits = 0;
  kd_delete(to_srgb);
  to_srgb = nullptr;
}

void kdu_channel_mapping::resize_channels(int n) {
  if (n > capacity) {
    int* cc = nullptr;
    int* cp = nullptr;
    bool* cs = nullptr;
    kdu_int16** pl = nullptr;
    try {
      cc = kd_new_array<int>((size_t)n);
      cp = kd_new_array<int>((size_t)n);
      cs = kd_new_array<bool>((size_t)n);
      pl = kd_new_array<kdu_int16*>((size_t)n);
    } catch (...) {
      // Out of memory part-way: the arrays already had go back before the error travels on.
      kd_free(cc);
      kd_free(cp);
      kd_free(cs);
      kd_free(pl);
      throw;
    }
    for (int i = 0; i < n; i++) {
      bool old = i < num_channels;
      cc[i] = old ? channel_components[i] : -1;
      cp[i] = old ? channel_precision[i] : 8;
      cs[i] = old ? channel_signed[i] : false;
      pl[i] = (i < capacity) ? palette[i] : nullptr;
    }
    kd_free(channel_components);
    kd_free(channel_precision);
    kd_free(channel_signed);
    kd_free(palette);
    channel_components = cc;
    channel_precision = cp;
    channel_signed = cs;
    palette = pl;
    capacity = n;
  }
  for (int i = num_channels; i < n; i++) {
    channel_components[i] = -1;
    channel_precision[i] = 8;
    channel_signed[i] = false;
  }
  num_channels = n;
}

bool kdu_channel_mapping::configure(kdu_codestream& cs) {
  reset();
  int n = cs.num_components() < 3 ? 1 : 3;
  resize_channels(n);
  for (int i = 0; i < n; i++) {
    channel_components[i] = i;
    channel_precision[i] = cs.component_bit_depth(i);
    channel_signed[i] = cs.component_signed(i);
  }
  for (int i = 1; i < n; i++)
    if (cs.component_subsampling(i) != cs.component_subsampling(0)) {
      n = 1;
      num_channels = 1;
      break;
    }
  colour_channel_count = num_channels;
  return true;
}

bool kdu_channel_mapping::configure(jp2_source* jp2, bool ignore_alpha) {
  reset();
  to_srgb = kd_new<jp2_colour_to_srgb>(jp2->access_colour());
  if (to_srgb->num_colours == 0) {
    reset();
    region_error("Cannot perform colour conversion from the colour description embedded in a JP2 (or "
                 "JP2-compatible) data source, to the sRGB colour space.  This should not happen with truly "
                 "JP2-compatible descriptions.");
  }
  jp2_channels& ch = jp2->access_channels();
  int n = ch.get_colour_count();
  if (n <= 0)
    region_error("JP2 object supplied to `kdu_channel_mapping::configure' has no colour channels!");
  resize_channels(n);
  colour_channel_count = n;
  jp2_dimensions& dims = jp2->access_dimensions();
  jp2_palette& pal = jp2->access_palette();
  for (int i = 0; i < n; i++) {
    int comp, lut, stream;
    if (!ch.get_colour_source(i, comp, lut, stream) || stream != 0) {
      reset();
      region_error("Cannot perform colour conversion from the colour description embedded in a JP2 (or "
                   "JP2-compatible) data source, to the sRGB colour space.  This should not happen with "
                   "truly JP2-compatible descriptions.");
    }
    channel_components[i] = comp;
    if (lut < 0) {
      channel_precision[i] = dims.get_depth(comp);
      channel_signed[i] = dims.is_signed(comp);
    } else {
      int E = pal.get_entry_count();
      int bits = 1;
      if (E >= 3) {
        bits = 2;
        while ((1 << bits) < E) bits++;
      }
      index_bits = bits;
      kdu_int16* p = kd_new_array<kdu_int16>((size_t)1 << bits);
      pal.fill_lut(lut, p);
      for (int e = E; e < (1 << bits); e++) p[e] = p[E - 1];
      kd_free(palette[i]);
      palette[i] = p;
      channel_precision[i] = pal.get_lut_depth(lut);
      channel_signed[i] = pal.is_lut_signed(lut);
    }
  }
  (void)ignore_alpha;
  return true;
}

// ---------------------------------------------------------------------------------------------
// kdu_region_decompressor

kdu_region_decompressor::~kdu_region_decompressor() {
  render_failed = true;
  end_render();
  free_all();
}

void kdu_region_decompressor::free_all() {
  kd_free(components);
  components = nullptr;
  kd_free(channels);
  channels = nullptr;
  kd_free(line_block);
  line_block = nullptr;
  line_block_size = 0;
  kd_free(channel_bufs_copy);
  channel_bufs_copy = nullptr;
  num_components = num_channels = 0;
}

kdrd_component* kdu_region_decompressor::add_component(int comp_idx) {
  for (int i = 0; i < num_components; i++)
    if (components[i].comp_idx == comp_idx) return components + i;
  kdrd_component* c = components + num_components++;
  memset(static_cast<void*>(c), 0, sizeof(kdrd_component));
  c->comp_idx = comp_idx;
  return c;
}

kdu_dims kdu_region_decompressor::get_rendered_image_dims(kdu_codestream& cs, kdu_channel_mapping* mapping,
                                                         int single_component, int discard_levels,
                                                         kdu_coords exp_num, kdu_coords exp_den) {
  int ref = mapping ? mapping->channel_components[0] : (single_component < 0 ? 0 : single_component);
  cs.apply_input_restrictions(0, 0, discard_levels, 0, nullptr);
  kdu_coords s = cs.component_subsampling(ref);
  kdu_long ny = (kdu_long)s.y * exp_num.y, dy = (kdu_long)s.y * exp_den.y;
  kdu_long nx = (kdu_long)s.x * exp_num.x, dx = (kdu_long)s.x * exp_den.x;
  if (ny % dy == 0) {
    ny /= dy;
    dy = 1;
  }
  if (nx % dx == 0) {
    nx /= dx;
    dx = 1;
  }
  kdu_dims rd = cs.component_dims(ref);
  auto map_start = [](kdu_long p, kdu_long n, kdu_long d) { return kd_ceil_div(p * n - (n - 1) / 2, d); };
  kdu_dims r;
  r.pos.y = map_start(rd.pos.y, ny, dy);
  r.pos.x = map_start(rd.pos.x, nx, dx);
  r.size.y = map_start((kdu_long)rd.pos.y + rd.size.y, ny, dy) - r.pos.y;
  r.size.x = map_start((kdu_long)rd.pos.x + rd.size.x, nx, dx) - r.pos.x;
  return r;
}

bool kdu_region_decompressor::start(kdu_codestream cs, kdu_channel_mapping* mapping, int single_component,
                                    int discard_levels, int max_layers, kdu_dims region, kdu_coords num,
                                    kdu_coords den, bool high_prec) {
  codestream = cs;
  high_precision = high_prec;
  levels_discarded = discard_levels;
  layer_limit = max_layers;
  render_failed = false;
  tile_open = false;
  try {
    do_start(mapping, single_component, region, num, den);
  } catch (kdu_exception&) {
    render_failed = true;
    end_render();
    return false;
  }
  return true;
}

void kdu_region_decompressor::do_start(kdu_channel_mapping* mapping, int single_component, kdu_dims region,
                                       kdu_coords exp_num, kdu_coords exp_den) {
  free_all();
  int ncs = codestream.num_components();
  int max_records = ncs + 4;
  components = kd_new_array<kdrd_component>((size_t)max_records);
  if (mapping) {
    if (mapping->num_channels <= 0)
      region_error("The `kdu_channel_mapping' object supplied to `kdu_region_decompressor::start' does not "
                   "define any channels at all.");
    if (mapping->colour_channel_count > mapping->num_channels)
      region_error("The `kdu_channel_mapping' object supplied to `kdu_region_decompressor::start' specifies "
                   "more colour channels than the total number of channels.");
    num_channels = mapping->num_channels;
    colour_channels = mapping->colour_channel_count;
    channels = kd_new_array<kdrd_channel>((size_t)num_channels);
    memset(static_cast<void*>(channels), 0, sizeof(kdrd_channel) * num_channels);
    if (ncs > 2)
      for (int c = 0; c < 3; c++) add_component(c);
    to_srgb = (mapping->to_srgb && mapping->to_srgb->changes_anything()) ? mapping->to_srgb : nullptr;
    for (int i = 0; i < num_channels; i++) {
      int comp = mapping->channel_components[i];
      if (comp < 0 || comp >= ncs)
        region_error("The `kdu_channel_mapping' object supplied to `kdu_region_decompressor::start' refers "
                     "to a non-existent image component.");
      kdrd_channel& ch = channels[i];
      ch.source = add_component(comp);
      if (mapping->index_bits > 0 && mapping->palette[i]) {
        ch.palette = mapping->palette[i];
        ch.source->index_bits = mapping->index_bits;
      }
      ch.native_precision = mapping->channel_precision[i];
      ch.native_signed = mapping->channel_signed[i];
    }
  } else {
    num_channels = 1;
    colour_channels = 1;
    channels = kd_new_array<kdrd_channel>(1);
    memset(static_cast<void*>(channels), 0, sizeof(kdrd_channel));
    channels[0].source = add_component(single_component < 0 ? 0 : single_component);
    to_srgb = nullptr;
  }
  if (exp_den.y < 1 || exp_den.x < 1)
    region_error("Invalid expansion ratio supplied to `kdu_region_decompressor::start'.  The numerator and "
                 "denominator terms expressed by the `expand_numerator' and `expand_denominator' arguments "
                 "must be strictly positive.");
  if (exp_num.y < exp_den.y || exp_num.x < exp_den.x)
    region_error("Invalid expansion factors supplied to `kdu_region_decompressor::start'.  The ratio between "
                 "`expand_numerator' and `expand_denominator' must be no less than 1.");
  kdrd_component* ref = channels[0].source;
  codestream.apply_input_restrictions(0, 0, levels_discarded, layer_limit, nullptr);
  // On the canvas, the reference grid is the canvas reduced by the discarded levels.
  kdu_coords ref_sub = canvas_rendering ? kdu_coords(1 << levels_discarded, 1 << levels_discarded)
                                        : codestream.component_subsampling(ref->comp_idx);
  canvas_num = exp_num;
  canvas_den = exp_den;
  if (canvas_num.y % canvas_den.y == 0) {
    canvas_num.y /= canvas_den.y;
    canvas_den.y = 1;
  }
  if (canvas_num.x % canvas_den.x == 0) {
    canvas_num.x /= canvas_den.x;
    canvas_den.x = 1;
  }
  max_subsampling = kdu_coords(1, 1);
  for (int i = 0; i < num_components; i++) {
    kdrd_component* c = components + i;
    c->bit_depth = codestream.component_bit_depth(c->comp_idx);
    c->is_signed = codestream.component_signed(c->comp_idx);
    c->sub_sampling = codestream.component_subsampling(c->comp_idx);
    kdu_long ny = (kdu_long)c->sub_sampling.y * exp_num.y, dy = (kdu_long)ref_sub.y * exp_den.y;
    kdu_long nx = (kdu_long)c->sub_sampling.x * exp_num.x, dx = (kdu_long)ref_sub.x * exp_den.x;
    if (ny > 0x7FFFFFFF || dy > 0x7FFFFFFF || nx > 0x7FFFFFFF || dx > 0x7FFFFFFF)
      region_error("Unable to represent all component expansion factors as rational numbers whose numerator "
                   "and denominator can both be expressed as 32-bit signed integers.  This is a very unusual "
                   "condition.");
    if (ny % dy == 0) {
      ny /= dy;
      dy = 1;
    }
    if (nx % dx == 0) {
      nx /= dx;
      dx = 1;
    }
    if (ny < dy || nx < dx)
      region_error("Invalid expansion factors supplied to `kdu_region_decompressor::start'.  The "
                   "`expand_numerator' and `expand_denominator' coefficients must be chosen for the reference "
                   "image component, such that all image components involved in the rendering process are "
                   "guaranteed to have an expansion factor which is no less than 1.");
    c->num = kdu_coords((int)ny, (int)nx);
    c->den = kdu_coords((int)dy, (int)dx);
    if (c->sub_sampling.y > max_subsampling.y) max_subsampling.y = c->sub_sampling.y;
    if (c->sub_sampling.x > max_subsampling.x) max_subsampling.x = c->sub_sampling.x;
  }
  for (int i = 0; i < num_channels; i++)
    if (channels[i].native_precision <= 0) {
      channels[i].native_precision = channels[i].source->bit_depth;
      channels[i].native_signed = channels[i].source->is_signed;
    }
  full_render_dims = rendered_rect(canvas_rendering ? codestream.component_dims(-1)
                                                    : codestream.component_dims(ref->comp_idx),
                                   ref);
  if (region.pos.y < full_render_dims.pos.y || region.pos.x < full_render_dims.pos.x ||
      (kdu_long)region.pos.y + region.size.y > (kdu_long)full_render_dims.pos.y + full_render_dims.size.y ||
      (kdu_long)region.pos.x + region.size.x > (kdu_long)full_render_dims.pos.x + full_render_dims.size.x)
    region_error("The `region' passed into `kdu_region_decompressor::start' does not lie fully within the "
                 "region occupied by the full image on the rendering canvas.  The error is probably connected "
                 "with a misunderstanding of the way in which codestream dimensions are mapped to rendering "
                 "coordinates through the rational upsampling process offered by the "
                 "`kdu_region_decompressor' object.  It is best to use "
                 "`kdu_region_decompressor::get_rendered_image_dims' to find the full image dimensions on the "
                 "rendering canvas.");
  render_dims = region;
  // The reference component's (or canvas's) part of the region, widened by a margin, restricts the
  // code-stream.
  const kdu_coords rn = canvas_rendering ? canvas_num : ref->num, rdn = canvas_rendering ? canvas_den : ref->den;
  int my = 2 * max_subsampling.y / ref_sub.y, mx = 2 * max_subsampling.x / ref_sub.x;
  kdu_dims cr;
  cr.pos.y = kd_floor_div((kdu_long)region.pos.y * rdn.y, rn.y) - my;
  cr.pos.x = kd_floor_div((kdu_long)region.pos.x * rdn.x, rn.x) - mx;
  cr.size.y = kd_ceil_div(((kdu_long)region.pos.y + region.size.y) * rdn.y, rn.y) + my - cr.pos.y;
  cr.size.x = kd_ceil_div(((kdu_long)region.pos.x + region.size.x) * rdn.x, rn.x) + mx - cr.pos.x;
  kdu_dims canvas = codestream.region_on_canvas(canvas_rendering ? -1 : ref->comp_idx, cr);
  codestream.apply_input_restrictions(0, 0, levels_discarded, layer_limit, &canvas);
  valid_tiles = codestream.valid_tiles();
  next_tile_idx = valid_tiles.pos;
  tile_open = false;
  requested_region_ = region;
  // A thread pays for its start only with enough samples to decode: a share of 32768 at least.
  // So does a hand-over: tiles with fewer samples than that are all decoded on one thread.
  const kdu_long work = region.area() * num_components / 32768;
  int threads = work < max_threads ? (int)work : max_threads;
  const kdu_dims& tp = codestream.state->tile_partition;
  if (valid_tiles.area() > 1 && tp.area() < 32768 && tp.area() * num_components < 32768) threads = 1;
  if (threads > 1 && !workers) workers = block_workers::create(threads);
  // Several tiles: whole tiles are decoded side by side, a few ahead of the one being rendered,
  // each into caches of its components' lines, as long as those stay small. One tile: its
  // code-blocks are decoded side by side instead.
  drop_launched();
  if (workers && valid_tiles.area() > 1) {
    const kdu_long budget = (kdu_long)96 << 20;
    if (tp.area() <= budget / 4 / (4 * (kdu_long)num_components)) {
      const kdu_long tile_bytes = tp.area() * num_components * 4;
      kdu_long n = threads + 1;
      if (n > valid_tiles.area()) n = valid_tiles.area();
      if (n * tile_bytes > budget) n = budget / tile_bytes;
      if (n >= 2) {
        launched = kd_new_array<kdrd_tile_task*>((size_t)n);
        for (kdu_long i = 0; i < n; i++) launched[i] = nullptr;
        tiles_ahead = (int)n;
        launched_head = launched_count = 0;
      }
    }
  }
}

kdu_dims kdu_region_decompressor::rendered_rect(const kdu_dims& d, const kdrd_component* ref) const {
  kdu_dims rect = d;
  kdu_coords n = ref->num, dn = ref->den;
  bool centred = true;
  if (canvas_rendering) {
    // Canvas rectangle reduced by the discarded levels, then expanded without centring.
    const kdu_long s = (kdu_long)1 << levels_discarded;
    rect.pos.y = kd_ceil_div(d.pos.y, s);
    rect.pos.x = kd_ceil_div(d.pos.x, s);
    rect.size.y = kd_ceil_div((kdu_long)d.pos.y + d.size.y, s) - rect.pos.y;
    rect.size.x = kd_ceil_div((kdu_long)d.pos.x + d.size.x, s) - rect.pos.x;
    n = canvas_num;
    dn = canvas_den;
    centred = false;
  }
  auto map_start = [centred](kdu_long p, kdu_long num, kdu_long den) {
    return kd_ceil_div(p * num - (centred ? (num - 1) / 2 : 0), den);
  };
  kdu_dims r;
  r.pos.y = map_start(rect.pos.y, n.y, dn.y);
  r.pos.x = map_start(rect.pos.x, n.x, dn.x);
  r.size.y = map_start((kdu_long)rect.pos.y + rect.size.y, n.y, dn.y) - r.pos.y;
  r.size.x = map_start((kdu_long)rect.pos.x + rect.size.x, n.x, dn.x) - r.pos.x;
  return r;
}

bool kdu_region_decompressor::next_tile(kdu_coords& idx, kdu_coords& cursor) const {
  if (valid_tiles.is_empty()) return false;
  if (cursor.y >= valid_tiles.pos.y + valid_tiles.size.y) return false;
  idx = cursor;
  if (++cursor.x >= valid_tiles.pos.x + valid_tiles.size.x) {
    cursor.x = valid_tiles.pos.x;
    cursor.y++;
  }
  return true;
}

bool kdu_region_decompressor::setup_tile(kdu_coords idx, kdrd_component* comps, kdrd_comp_task* tasks,
                                         kdrd_tile_view& view) {
  cs_tile* t = codestream.open_tile(idx);
  view.tile = t;
  view.is_last_in_row = (idx.x == valid_tiles.pos.x + valid_tiles.size.x - 1);
  if (codestream.min_dwt_levels() < levels_discarded) {
    t->close();
    view.tile = nullptr;
    return false;
  }
  const bool ct = t->use_ycc && num_components >= 3 && codestream.state->first_apparent_component == 0;
  view.apply_ct = ct;
  for (int i = 0; i < num_components; i++) comps[i].needed = false;
  for (int i = 0; i < num_channels; i++) comps[channels[i].source - components].needed = true;
  if (ct) {
    bool any = false;
    for (int i = 0; i < 3; i++) any |= comps[i].needed;
    if (any)
      for (int i = 0; i < 3; i++) comps[i].needed = true;
  }
  bool shared16 = false;
  for (int i = 0; i < num_components; i++) {
    kdrd_component* c = comps + i;
    if (!c->needed) continue;
    cs_tile_component* tc = t->comps + codestream.state->first_apparent_component + c->comp_idx;
    if (ct && i < 3 && c->index_bits > 0)
      region_error("It is illegal for a JP2 file to identify a code-stream component as index to a Palette "
                   "lookup table, if the component is also part of a code-stream colour transform (RCT or "
                   "ICT).");
    c->reversible = tc->reversible;
    // Irreversible components take 32-bit lines of reals with high precision, 16-bit fixed point
    // otherwise. Reversible ones take 32-bit lines when their samples are too deep for 16 bits,
    // else 16-bit lines, which hold them exactly (so high precision would change nothing but the
    // speed). A palette index takes 16-bit lines where its samples fit them; the colour conversion
    // takes any line (the channel line brings it to 13 fraction bits).
    const bool deep = tc->reversible && tc->precision + tc->extra_bits > 16;
    c->use16 = tc->reversible ? !deep : !high_precision;
    if (c->index_bits > 0 && !deep) c->use16 = true;
    if (ct && i < 3 && c->use16) shared16 = true;
  }
  if (ct && shared16)
    for (int i = 0; i < 3; i++) comps[i].use16 = true;
  if (!tasks) allocator.restart();
  kdrd_component* ref = comps + (channels[0].source - components);
  // The tile's part of the rendering canvas, intersected with the region.
  if (canvas_rendering) {
    view.render_dims = rendered_rect(t->dims, ref).intersection(requested_region_);
  } else {
    cs_tile_component* rtc = t->comps + codestream.state->first_apparent_component + ref->comp_idx;
    view.render_dims = rendered_rect(rtc->resolutions[rtc->apparent_dwt_levels].dims, ref).intersection(requested_region_);
  }
  for (int i = 0; i < num_components; i++) {
    kdrd_component* c = comps + i;
    if (!c->needed) continue;
    cs_tile_component* tc = t->comps + codestream.state->first_apparent_component + c->comp_idx;
    if (tc->apparent_dwt_levels < 0)
      kdu_raise("Attempting to access a non-existent resolution level within some tile-component.  Problem "
                "caused by trying to discard more resolution levels than the number of DWT levels used to "
                "compress a tile-component.");
    cs_resolution* top = tc->resolutions + tc->apparent_dwt_levels;
    c->dims = top->dims;
    c->rows_left = c->dims.size.y;
    if (tasks) {
      // Each component's engine gets its own arena, so that the engines can run side by side.
      sample_allocator& a = tasks[i].allocator;
      a.restart();
      block_source blocks;
      blocks.scratch = &tasks[i].scratch;
      c->engine = create_tile_component_engine(top, &a, c->use16, blocks);
      a.finalize();
    } else {
      block_source blocks;
      blocks.workers = workers;
      c->engine = create_tile_component_engine(top, &allocator, c->use16, blocks);
    }
    // Registration offsets align the components with each other, relative to the reference
    // component, whose own samples stay where they are (on the canvas too).
    kdu_coords reg = codestream.component_registration(c->comp_idx, c->den);
    kdu_coords reg_ref = codestream.component_registration(ref->comp_idx, ref->den);
    // On the canvas a sample covers its own cell: no centring for whole-number factors.
    int ky = (c->den.y == 1) ? (canvas_rendering ? 0 : (c->num.y - 1) / 2) : c->num.y - (c->num.y + 4) / 8;
    int kx = (c->den.x == 1) ? (canvas_rendering ? 0 : (c->num.x - 1) / 2) : c->num.x - (c->num.x + 4) / 8;
    c->vphase = (int)((kdu_long)c->num.y * (c->dims.pos.y + 1) - (kdu_long)view.render_dims.pos.y * c->den.y - ky +
                      (reg.y - reg_ref.y));
    c->hphase0 = (int)((kdu_long)c->num.x * (c->dims.pos.x + 1) - (kdu_long)view.render_dims.pos.x * c->den.x -
                       kx + (reg.x - reg_ref.x));
    c->line_valid = false;
    c->cache = nullptr;
  }
  if (ct) {
    kdrd_component* c0 = comps;
    for (int i = 1; i < 3; i++)
      if (comps[i].num != c0->num || comps[i].den != c0->den || comps[i].vphase != c0->vphase ||
          comps[i].hphase0 != c0->hphase0 || comps[i].dims.size != c0->dims.size)
        region_error("The code-stream incorrectly identifies the use of a colour transform when the components "
                     "have different sub-sampling or alignment properties.");
  }
  if (!tasks) allocator.finalize();
  return true;
}

bool kdu_region_decompressor::open_tile() {
  if (tiles_ahead > 0) return open_launched_tile();
  kdu_coords idx;
  if (!next_tile(idx, next_tile_idx)) return false;
  kdrd_tile_view view;
  const bool usable = setup_tile(idx, components, nullptr, view);
  tile = view.tile;
  tile_is_last_in_row = view.is_last_in_row;
  if (!usable) return false;
  tile_open = true;
  apply_colour_transform = view.apply_ct;
  tile_render_dims = view.render_dims;
  finish_open();
  return true;
}

void kdu_region_decompressor::finish_open() {
  size_t line_bytes = 0;
  for (int i = 0; i < num_components; i++)
    if (components[i].needed) line_bytes += ((size_t)components[i].dims.size.x + 16) * 6 + 32;
  const int rw_max = tile_render_dims.size.x;
  line_bytes += (size_t)num_channels * 3 * (((size_t)rw_max + 16) * 4 + 16) + 3 * ((size_t)rw_max + 32);
  if (line_bytes > line_block_size) {
    kdu_byte* nb = static_cast<kdu_byte*>(kd_alloc(line_bytes));
    kd_free(line_block);
    line_block = nb;
    line_block_size = line_bytes;
  }
  kdu_byte* p = line_block;
  auto take = [&p](size_t bytes) {
    kdu_byte* r = p;
    p += (bytes + 15) & ~(size_t)15;
    return r;
  };
  for (int i = 0; i < num_components; i++) {
    kdrd_component* c = components + i;
    if (!c->needed) continue;
    c->line = take(((size_t)c->dims.size.x + 16) * 4);
    c->indices = reinterpret_cast<kdu_int16*>(take(((size_t)c->dims.size.x + 16) * 2));
  }
  rw_max_ = rw_max;
  row_bytes = take(3 * ((size_t)rw_max + 16));
  for (int i = 0; i < num_channels; i++) {
    kdrd_channel* ch = channels + i;
    ch->current = reinterpret_cast<kdu_int32*>(take(((size_t)rw_max + 16) * 4));
    ch->previous = reinterpret_cast<kdu_int32*>(take(((size_t)rw_max + 16) * 4));
    ch->mix = reinterpret_cast<kdu_int32*>(take(((size_t)rw_max + 16) * 4));
    // Lines under colour conversion carry 13 fraction bits, whatever the component's line width.
    ch->frac29 = !ch->source->use16 && !(to_srgb && i < (colour_channels >= 3 ? 3 : 1));
  }
  tile_row = tile_render_dims.pos.y;
  // The first line of every component is current from the start, and stands for the line above it.
  for (int i = 0; i < num_components; i++) {
    kdrd_component* c = components + i;
    if (!c->needed) continue;
    if (apply_colour_transform && i < 3) continue;
    load_line(c);
  }
  if (apply_colour_transform) {
    for (int i = 0; i < 3; i++) load_line(components + i);
    apply_ct();
  }
  // Rows go from the components' lines straight to bytes when no channel needs a line of its own:
  // no palette, no colour conversion, no expansion, and every component's samples start where the
  // tile's rendered part starts.
  direct_rows = !to_srgb;
  for (int i = 0; i < num_channels; i++) {
    const kdrd_channel* ch = channels + i;
    const kdrd_component* c = ch->source;
    if (ch->palette || c->num != kdu_coords(1, 1) || c->den != kdu_coords(1, 1) || c->hphase0 != 1 ||
        tile_render_dims.size.x > c->dims.size.x)
      direct_rows = false;
  }
  for (int i = 0; i < num_channels && !direct_rows; i++) {
    kdrd_channel* ch = channels + i;
    make_channel_line(ch, 0);
    memcpy(ch->previous, ch->current, sizeof(kdu_int32) * (size_t)(rw_max > 0 ? rw_max : 0));
  }
  // Blending rows (vertical denominator above 1) needs the line above the first row too: lines
  // are pulled while the phase leaves more than one behind it, as the horizontal expansion skips
  // samples.
  step_lines(true);
}

// ---------------------------------------------------------------------------------------------
// Tiles launched ahead

namespace {

// Pulls every line of one tile-component into its cache, on whichever thread runs the job.
void run_comp_task(void* arg, const block_scratch& scratch) {
  kdrd_comp_task* t = static_cast<kdrd_comp_task*>(arg);
  t->scratch = scratch;
  for (int r = 0; r < t->rows; r++) t->engine->pull(t->lines + (size_t)r * t->row_bytes);
}

}  // namespace

void kdu_region_decompressor::destroy_task(kdrd_tile_task* task) {
  if (!task) return;
  if (task->submitted) workers->wait(&task->batch);
  for (int i = 0; i < task->num_comp_tasks; i++) {
    kd_delete(task->comps[i].engine);
    kd_free(task->comp_tasks[i].lines);
    task->comp_tasks[i].~kdrd_comp_task();
  }
  kd_free(task->comp_tasks);
  kd_free(task->comps);
  kd_free(task);
}

void kdu_region_decompressor::drop_launched() {
  // Tiles launched ahead may still be decoding.
  for (; launched_count > 0; launched_count--) {
    destroy_task(launched[launched_head]);
    launched[launched_head] = nullptr;
    launched_head = (launched_head + 1) % tiles_ahead;
  }
  kd_free(launched);
  launched = nullptr;
  tiles_ahead = 0;
  launched_head = 0;
}

void kdu_region_decompressor::launch_tiles() {
  while (launched_count < tiles_ahead - (active_task ? 1 : 0)) {
    kdu_coords idx;
    if (!next_tile(idx, next_tile_idx)) return;
    kdrd_tile_task* task = static_cast<kdrd_tile_task*>(kd_alloc(sizeof(kdrd_tile_task)));
    memset(static_cast<void*>(task), 0, sizeof(kdrd_tile_task));
    try {
      task->comps = kd_new_array<kdrd_component>((size_t)num_components);
      memcpy(static_cast<void*>(task->comps), components, sizeof(kdrd_component) * (size_t)num_components);
      for (int i = 0; i < num_components; i++) task->comps[i].engine = nullptr;
      task->comp_tasks = kd_new_array<kdrd_comp_task>((size_t)num_components);
      for (int i = 0; i < num_components; i++) new (&task->comp_tasks[i]) kdrd_comp_task();
      task->num_comp_tasks = num_components;
      kdrd_tile_view view;
      task->usable = setup_tile(idx, task->comps, task->comp_tasks, view);
      task->view = view;
      if (task->usable) {
        // Every code-block's data has been copied out: the code-stream can let the tile go.
        view.tile->close();
        task->view.tile = nullptr;
        block_job* first = nullptr;
        block_job* last = nullptr;
        int njobs = 0;
        for (int i = 0; i < num_components; i++) {
          kdrd_component* c = task->comps + i;
          if (!c->needed) continue;
          kdrd_comp_task& ct = task->comp_tasks[i];
          ct.engine = c->engine;
          ct.rows = c->dims.size.y;
          ct.row_bytes = (size_t)c->dims.size.x * (c->use16 ? 2 : 4);
          if (ct.rows <= 0 || ct.row_bytes == 0) continue;
          ct.lines = static_cast<kdu_byte*>(kd_alloc_array((size_t)ct.rows, ct.row_bytes));
          ct.job = block_job();
          ct.job.task = run_comp_task;
          ct.job.task_arg = &ct;
          ct.job.batch = &task->batch;
          if (last)
            last->next = &ct.job;
          else
            first = &ct.job;
          last = &ct.job;
          njobs++;
        }
        if (njobs > 0) {
          workers->submit(first, njobs, &task->batch);
          task->submitted = true;
        }
      }
    } catch (...) {
      destroy_task(task);
      throw;
    }
    launched[(launched_head + launched_count) % tiles_ahead] = task;
    launched_count++;
  }
}

bool kdu_region_decompressor::open_launched_tile() {
  launch_tiles();
  if (launched_count == 0) return false;
  kdrd_tile_task* task = launched[launched_head];
  launched[launched_head] = nullptr;
  launched_head = (launched_head + 1) % tiles_ahead;
  launched_count--;
  active_task = task;
  // The next tiles start before this one is waited for.
  launch_tiles();
  tile = nullptr;
  tile_is_last_in_row = task->view.is_last_in_row;
  if (!task->usable) return false;
  if (task->submitted) {
    workers->wait(&task->batch);
    task->submitted = false;
  }
  tile_open = true;
  apply_colour_transform = task->view.apply_ct;
  tile_render_dims = task->view.render_dims;
  for (int i = 0; i < num_components; i++) {
    kdrd_component* c = components + i;
    const kdrd_component* tc = task->comps + i;
    c->needed = tc->needed;
    if (!c->needed) continue;
    c->reversible = tc->reversible;
    c->use16 = tc->use16;
    c->dims = tc->dims;
    c->cache = task->comp_tasks[i].lines;
    c->cache_row_bytes = task->comp_tasks[i].row_bytes;
    // A component without samples across has no cache: like its engine, it gives no line.
    c->rows_left = c->cache ? tc->rows_left : 0;
    c->vphase = tc->vphase;
    c->hphase0 = tc->hphase0;
    c->line_valid = false;
    c->engine = nullptr;  // the task keeps its engines
  }
  finish_open();
  return true;
}

void kdu_region_decompressor::advance(int comp) {
  const int first = (apply_colour_transform && comp < 3) ? 0 : comp;
  const int last = (apply_colour_transform && comp < 3) ? 2 : comp;
  for (int i = first; i <= last; i++) load_line(components + i);
  if (first != last) apply_ct();
  for (int k = 0; k < num_channels && !direct_rows; k++) {
    kdrd_channel* ch = channels + k;
    const int src = (int)(ch->source - components);
    if (src < first || src > last) continue;
    kdu_int32* t = ch->previous;
    ch->previous = ch->current;
    ch->current = t;
    make_channel_line(ch, 0);
  }
}

void kdu_region_decompressor::step_lines(bool at_start) {
  // Components 0 to 2 under the colour transform share one phase (checked when the tile opened):
  // component 0 steps them together.
  for (int i = 0; i < num_components; i++) {
    kdrd_component* c = components + i;
    if (!c->needed || (apply_colour_transform && i > 0 && i < 3)) continue;
    const int group = (apply_colour_transform && i == 0) ? 3 : 1;
    if (!at_start)
      for (int g = 0; g < group; g++) components[i + g].vphase -= c->den.y;
    // At the start, the lines above the region's first row (which may lie inside the tile) go;
    // blending rows keeps one of them.
    const int limit = at_start && c->den.y > 1 ? -c->num.y : 0;
    while (c->vphase <= limit) {
      for (int g = 0; g < group; g++) components[i + g].vphase += c->num.y;
      advance(i);
    }
  }
}

void kdu_region_decompressor::load_line(kdrd_component* c) {
  int w = c->dims.size.x;
  if (c->rows_left > 0) {
    if (c->cache) {
      // A launched tile's lines are read where its engine left them.
      c->line = c->cache;
      c->cache += c->cache_row_bytes;
    } else {
      c->engine->pull(c->line);
    }
    c->rows_left--;
  } else if (!c->line_valid) {
    memset(c->line, 0, (size_t)w * (c->use16 ? 2 : 4));
  }
  c->line_valid = true;
  if (c->index_bits > 0) {
    int bits = c->index_bits;
    int lim = (1 << bits) - 1;
    kdu_int16* idx = c->indices;
    if (!c->reversible) {
      const kdu_int16* s = static_cast<const kdu_int16*>(c->line);
      int add = (c->is_signed ? 0 : 4096) + ((1 << (12 - bits)) > 0 ? (1 << (12 - bits)) : 0);
      int shift = 13 - bits;
      for (int x = 0; x < w; x++) {
        int v = (shift >= 0) ? ((s[x] + add) >> shift) : ((s[x] + add) << -shift);
        idx[x] = (kdu_int16)(v < 0 ? 0 : v > lim ? lim : v);
      }
    } else {
      kdu_long add = c->is_signed ? 0 : ((kdu_long)1 << (c->bit_depth - 1));
      for (int x = 0; x < w; x++) {
        kdu_long v = (c->use16 ? static_cast<const kdu_int16*>(c->line)[x] : static_cast<const kdu_int32*>(c->line)[x]) + add;
        idx[x] = (kdu_int16)(v < 0 ? 0 : v > lim ? lim : v);
      }
    }
  }
}

void kdu_region_decompressor::apply_ct() {
  kdrd_component* c = components;
  int w = c->dims.size.x;
  if (c[0].use16) {
    kdu_int16 *a = static_cast<kdu_int16*>(c[0].line), *b = static_cast<kdu_int16*>(c[1].line),
              *d = static_cast<kdu_int16*>(c[2].line);
    if (c[0].reversible) {
      for (int i = 0; i < w; i++) {
        kdu_int16 g = (kdu_int16)(a[i] - ((b[i] + d[i]) >> 2));
        kdu_int16 r = (kdu_int16)(g + d[i]), bl = (kdu_int16)(g + b[i]);
        a[i] = r;
        b[i] = g;
        d[i] = bl;
      }
    } else {
      inverse_ict16(a, b, d, w);
    }
  } else {
    kdu_int32 *a = static_cast<kdu_int32*>(c[0].line), *b = static_cast<kdu_int32*>(c[1].line),
              *d = static_cast<kdu_int32*>(c[2].line);
    if (c[0].reversible) {
      for (int i = 0; i < w; i++) {
        kdu_long g = a[i] - (((kdu_long)b[i] + d[i]) >> 2);
        kdu_long r = g + d[i], bl = g + b[i];
        a[i] = (kdu_int32)r;
        b[i] = (kdu_int32)g;
        d[i] = (kdu_int32)bl;
      }
    } else {
      inverse_ict_real(reinterpret_cast<float*>(a), reinterpret_cast<float*>(b), reinterpret_cast<float*>(d), w);
    }
  }
}

// Expands the source component's current line horizontally into the channel's current line, in
// 13 (or, for 32-bit lines, 29) fraction bits.
void kdu_region_decompressor::make_channel_line(kdrd_channel* ch, int) {
  kdrd_component* c = ch->source;
  int W = tile_render_dims.size.x;
  int cw = c->dims.size.x;
  kdu_int32* out = ch->current;
  if (cw <= 0) {
    memset(out, 0, sizeof(kdu_int32) * (W > 0 ? W : 0));
    return;
  }
  int P = c->bit_depth;
  auto sample = [&](int k) -> kdu_int32 {
    if (k < 0) k = 0;
    if (k >= cw) k = cw - 1;
    if (ch->palette) return ch->palette[c->indices[k]];
    if (c->use16) {
      kdu_int32 v = static_cast<const kdu_int16*>(c->line)[k];
      if (!c->reversible) return v;
      return P <= 13 ? v * (1 << (13 - P)) : v >> (P - 13);
    }
    const int fb = ch->frac29 ? 29 : 13;
    if (!c->reversible) return real_to_fixed(static_cast<const float*>(c->line)[k], fb);
    kdu_int32 v = static_cast<const kdu_int32*>(c->line)[k];
    return P <= fb ? (kdu_int32)((kdu_uint32)v << (fb - P)) : v >> (P - fb);
  };
  if (c->num.x == 1 && c->den.x == 1 && c->hphase0 == 1 && W <= cw) {
    if (ch->palette) {
      for (int x = 0; x < W; x++) out[x] = ch->palette[c->indices[x]];
    } else if (c->use16 && !c->reversible) {
      const kdu_int16* s = static_cast<const kdu_int16*>(c->line);
      for (int x = 0; x < W; x++) out[x] = s[x];
    } else if (c->use16) {
      const kdu_int16* s = static_cast<const kdu_int16*>(c->line);
      if (P <= 13) {
        int sh = 13 - P;
        for (int x = 0; x < W; x++) out[x] = (kdu_int32)s[x] * (1 << sh);
      } else {
        int sh = P - 13;
        for (int x = 0; x < W; x++) out[x] = s[x] >> sh;
      }
    } else if (!c->reversible) {
      const float* s = static_cast<const float*>(c->line);
      const int fb = ch->frac29 ? 29 : 13;
      for (int x = 0; x < W; x++) out[x] = real_to_fixed(s[x], fb);
    } else {
      for (int x = 0; x < W; x++) out[x] = sample(x);
    }
    return;
  }
  int num = c->num.x, den = c->den.x;
  int ph = c->hphase0;
  int k = 0;
  if (den == 1) {
    while (ph <= 0) {
      k++;
      ph += num;
    }
    for (int x = 0; x < W; x++) {
      out[x] = sample(k);
      ph -= den;
      if (ph <= 0) {
        k++;
        ph += num;
      }
    }
  } else {
    while (ph <= -num) {
      k++;
      ph += num;
    }
    for (int x = 0; x < W; x++) {
      int a = ph < 0 ? 0 : ph > num ? num : ph;
      out[x] = quarter_blend(sample(k), sample(k - 1), a, num);
      ph -= den;
      while (ph <= 0) {
        k++;
        ph += num;
      }
    }
  }
}

void kdu_region_decompressor::release_tile_state() {
  for (int i = 0; i < num_components; i++) {
    kd_delete(components[i].engine);
    components[i].engine = nullptr;
    components[i].cache = nullptr;
    components[i].line_valid = false;
  }
  destroy_task(active_task);
  active_task = nullptr;
}

void kdu_region_decompressor::close_tile() {
  release_tile_state();
  if (tile) tile->close();
  tile = nullptr;
  tile_open = false;
}

bool kdu_region_decompressor::end_render() {
  bool ok = !render_failed;
  if (!render_failed && tile_open) {
    try {
      close_tile();
    } catch (kdu_exception&) {
      ok = false;
    }
  }
  release_tile_state();
  drop_launched();
  kd_delete(workers);
  workers = nullptr;
  tile = nullptr;
  tile_open = false;
  render_failed = false;
  return ok;
}

bool kdu_region_decompressor::process(kdu_byte** channel_bufs, bool expand_monochrome, int pixel_gap,
                                      kdu_coords buffer_origin, int row_gap, int suggested_increment,
                                      int max_region_pixels, kdu_dims& incomplete_region, kdu_dims& new_region,
                                      int precision_bits, bool measure_row_gap_in_pixels) {
  new_region.pos = incomplete_region.pos;
  new_region.size = kdu_coords(0, 0);
  if (render_failed || incomplete_region.is_empty()) return false;
  try {
    int nbufs = num_channels + ((expand_monochrome && colour_channels == 1) ? 2 : 0);
    if (!channel_bufs_copy) channel_bufs_copy = kd_new_array<kdu_byte*>((size_t)num_channels + 2);
    for (int i = 0; i < nbufs; i++) channel_bufs_copy[i] = channel_bufs[i];
    if (!tile_open && !open_tile()) return false;
    kdu_dims isect = tile_render_dims.intersection(incomplete_region);
    int tile_bottom = tile_render_dims.pos.y + tile_render_dims.size.y;
    // The incomplete region's top moves only with the rightmost tile of a row: a tile to its left
    // that has already delivered some of its rows starts below them.
    if (!isect.is_empty() && tile_row > isect.pos.y) {
      int bottom = isect.pos.y + isect.size.y;
      isect.pos.y = tile_row < bottom ? tile_row : bottom;
      isect.size.y = bottom - isect.pos.y;
      if (isect.size.y <= 0) {
        // Nothing of this tile is wanted any more; it is done.
        close_tile();
        return true;
      }
    }
    if (isect.is_empty()) {
      if (tile_is_last_in_row && tile_render_dims.size.x > 0) {
        int top = incomplete_region.pos.y;
        int lim = top + incomplete_region.size.y;
        if (tile_bottom > top) {
          int newtop = tile_bottom < lim ? tile_bottom : lim;
          incomplete_region.size.y = lim - newtop;
          incomplete_region.pos.y = newtop;
        }
      }
      close_tile();
      return true;
    }
    int width = isect.size.x;
    int rows;
    if (suggested_increment > 0 || row_gap > 0) {
      kdrd_component* ref = channels[0].source;
      kdu_long r = ((kdu_long)ref->num.y * ref->num.x * (suggested_increment > 0 ? suggested_increment : 0)) /
                   ((kdu_long)ref->den.y * ref->den.x * width);
      rows = (int)(r + 1 > 0x7FFFFFFF ? 0x7FFFFFFF : r + 1);
    } else {
      rows = isect.size.y;
    }
    if (row_gap <= 0) {
      int lim = width > 0 ? max_region_pixels / width : 0;
      if (lim == 0)
        region_error("Channel buffers supplied to `kdr_region_decompressor::process' are too small to "
                     "accommodate even a single line of the new region to be decompressed.  You should be "
                     "careful to ensure that the buffers are at least as large as the width indicated by the "
                     "`incomplete_region' argument passed to the `process' function.  Also, be sure to "
                     "identify the buffer sizes correctly through the `max_region_pixels' argument supplied "
                     "to that function.");
      if (rows > lim) rows = lim;
    }
    int isect_bottom = isect.pos.y + isect.size.y;
    new_region = isect;
    new_region.size.y = 0;
    kdu_long rg = row_gap;
    if (row_gap > 0 && measure_row_gap_in_pixels) rg *= pixel_gap;
    if (row_gap <= 0) rg = (kdu_long)pixel_gap * width;
    kdu_byte* ptrs[8];
    kdu_byte** bufp = nbufs <= 8 ? ptrs : kd_new_array<kdu_byte*>((size_t)nbufs);
    kdu_long first_off = (row_gap > 0)
                             ? ((kdu_long)(isect.pos.y - buffer_origin.y) * rg +
                                (kdu_long)(isect.pos.x - buffer_origin.x) * pixel_gap)
                             : 0;
    for (int i = 0; i < nbufs; i++) bufp[i] = channel_bufs_copy[i] + first_off;
    int xoff = isect.pos.x - tile_render_dims.pos.x;
    const bool direct = direct_rows && precision_bits == 8 && !expand_monochrome;
    // Channel ci's part of the row as unsigned 8-bit samples.
    auto row_to_bytes = [&](int ci, kdu_byte* out) {
      const kdrd_channel* ch = channels + ci;
      if (direct) {
        const kdrd_component* c = ch->source;
        line_to_bytes(static_cast<const kdu_byte*>(c->line) + (size_t)xoff * (c->use16 ? 2 : 4), c->use16,
                      c->reversible, c->bit_depth, width, out);
      } else {
        to_bytes(ch->working + xoff, width, ch->frac29, out);
      }
    };
    int done_rows = 0;
    while (tile_row < isect_bottom && done_rows < rows) {
      bool in_isect = tile_row >= isect.pos.y;
      // The row each channel writes: its current line, or with a vertical denominator above 1 its
      // previous and current lines blended by the vertical phase; colour conversion works on a copy,
      // since the line may serve the next row too.
      kdu_int32* work[3];
      const int W = tile_render_dims.size.x;
      for (int i = 0; i < num_channels && !direct; i++) {
        kdrd_channel* ch = channels + i;
        kdrd_component* c = ch->source;
        ch->working = ch->current;
        if (c->den.y > 1) {
          blend_lines(ch->previous, ch->current, c->vphase, c->num.y, W, ch->mix);
          ch->working = ch->mix;
        }
      }
      if (to_srgb && !direct) {
        int nc = colour_channels >= 3 ? 3 : 1;
        for (int i = 0; i < nc && i < num_channels; i++) {
          kdrd_channel* ch = channels + i;
          if (ch->working != ch->mix) memcpy(ch->mix, ch->working, sizeof(kdu_int32) * (size_t)W);
          ch->working = ch->mix;
          work[i] = ch->mix;
        }
        if (nc == 3 && num_channels >= 3)
          to_srgb->map_rgb_lines(work[0], work[1], work[2], W);
        else
          to_srgb->map_grey_line(work[0], W);
      }
      bool fused = in_isect && nbufs == 3 && pixel_gap == 3 && !expand_monochrome &&
                   (precision_bits == 8 || (precision_bits <= 0 && channels[0].native_precision == 8));
      for (int b = 0; fused && b < 3; b++)
        if (precision_bits <= 0 && channels[b].native_signed) fused = false;
      if (fused) {
        // Three 8-bit channels into interleaved pixels: convert each row, then write every pixel once.
        for (int b = 0; b < 3; b++) row_to_bytes(b, row_bytes + (size_t)b * (rw_max_ + 16));
        const kdu_byte* t0 = row_bytes;
        const kdu_byte* t1 = row_bytes + (rw_max_ + 16);
        const kdu_byte* t2 = row_bytes + 2 * (size_t)(rw_max_ + 16);
        kdu_byte *d0 = bufp[0], *d1 = bufp[1], *d2 = bufp[2];
        // With the channels in adjacent bytes (offsets 0, 1, 2 in any order), four pixels go out
        // as three 32-bit words.
        kdu_byte* base = d0 < d1 ? (d0 < d2 ? d0 : d2) : (d1 < d2 ? d1 : d2);
        const kdu_byte* by_pos[3] = {nullptr, nullptr, nullptr};
        bool adjacent = true;
        const kdu_byte* tl[3] = {t0, t1, t2};
        kdu_byte* dl[3] = {d0, d1, d2};
        for (int b = 0; b < 3; b++) {
          ptrdiff_t off = dl[b] - base;
          if (off < 0 || off > 2 || by_pos[off]) adjacent = false;
          else by_pos[off] = tl[b];
        }
        int x = 0;
        if (adjacent) {
          const kdu_byte *p0 = by_pos[0], *p1 = by_pos[1], *p2 = by_pos[2];
          for (; x + 4 <= width; x += 4) {
            kdu_uint32 w0 = p0[x] | (p1[x] << 8) | (p2[x] << 16) | ((kdu_uint32)p0[x + 1] << 24);
            kdu_uint32 w1 = p1[x + 1] | (p2[x + 1] << 8) | (p0[x + 2] << 16) | ((kdu_uint32)p1[x + 2] << 24);
            kdu_uint32 w2 = p2[x + 2] | (p0[x + 3] << 8) | (p1[x + 3] << 16) | ((kdu_uint32)p2[x + 3] << 24);
            kdu_byte* q = base + 3 * (size_t)x;
            kdu_byte wb[12] = {(kdu_byte)w0, (kdu_byte)(w0 >> 8), (kdu_byte)(w0 >> 16), (kdu_byte)(w0 >> 24),
                               (kdu_byte)w1, (kdu_byte)(w1 >> 8), (kdu_byte)(w1 >> 16), (kdu_byte)(w1 >> 24),
                               (kdu_byte)w2, (kdu_byte)(w2 >> 8), (kdu_byte)(w2 >> 16), (kdu_byte)(w2 >> 24)};
            memcpy(q, wb, 12);
          }
        }
        for (; x < width; x++) {
          d0[3 * x] = t0[x];
          d1[3 * x] = t1[x];
          d2[3 * x] = t2[x];
        }
        for (int b = 0; b < 3; b++) bufp[b] += rg;
      }
      if (in_isect) {
        for (int b = 0; b < nbufs && !fused; b++) {
          int ci = b;
          if (expand_monochrome && colour_channels == 1) ci = (b < 3) ? 0 : b - 2;
          kdrd_channel* ch = channels + ci;
          const kdu_int32* src = ch->working + xoff;
          kdu_byte* dst = bufp[b];
          int P = precision_bits > 0 ? precision_bits : ch->native_precision;
          bool leave_signed = precision_bits <= 0 && ch->native_signed;
          int fb = ch->frac29 ? 29 : 13;
          if (P == 8 && !leave_signed) {
            // The common case: convert the row in one pass, then place it with the pixel gap.
            kdu_byte* tmp = row_bytes;
            row_to_bytes(ci, tmp);
            if (pixel_gap == 1) {
              memcpy(dst, tmp, width);
            } else if (pixel_gap == 3) {
              for (int x = 0; x < width; x++) dst[3 * x] = tmp[x];
            } else {
              for (int x = 0; x < width; x++) dst[(size_t)x * pixel_gap] = tmp[x];
            }
          } else if (P <= 8) {
            kdu_long half = (kdu_long)1 << (fb - 1);
            int sh = fb - P;
            kdu_long lim = ((kdu_long)1 << P) - 1;
            for (int x = 0; x < width; x++) {
              kdu_long v = ((kdu_long)src[x] + half + ((kdu_long)1 << (sh - 1))) >> sh;
              if (v < 0) v = 0;
              if (v > lim) v = lim;
              if (leave_signed) v -= (kdu_long)1 << (P - 1);
              dst[(size_t)x * pixel_gap] = (kdu_byte)v;
            }
          } else {
            int down = fb - P > 0 ? fb - P : 0, up = P - fb > 0 ? P - fb : 0;
            kdu_long half = (kdu_long)1 << (fb - 1);
            for (int x = 0; x < width; x++) {
              kdu_long v = ((kdu_long)src[x] + (ch->native_signed && precision_bits <= 0 ? 0 : half) +
                            (((kdu_long)1 << down) >> 1)) >> down;
              kdu_long lo = leave_signed ? (-128 >> up) : 0, hi = leave_signed ? (127 >> up) : (255 >> up);
              if (v < lo) v = lo;
              if (v > hi) v = hi;
              dst[(size_t)x * pixel_gap] = (kdu_byte)(v * (1 << up));
            }
          }
          bufp[b] += rg;
        }
        new_region.size.y++;
        done_rows++;
        if (isect.pos.x + isect.size.x == incomplete_region.pos.x + incomplete_region.size.x &&
            tile_row == incomplete_region.pos.y) {
          incomplete_region.pos.y++;
          incomplete_region.size.y--;
        }
      }
      tile_row++;
      // Step the vertical phases: components whose next line is due get it now.
      if (tile_row < tile_bottom) step_lines(false);
    }
    if (bufp != ptrs) kd_free(bufp);
    if (tile_row >= tile_bottom || tile_row >= isect_bottom) {
      if (tile_row >= tile_bottom) close_tile();
    }
    return true;
  } catch (kdu_exception&) {
    render_failed = true;
    return false;
  }
}

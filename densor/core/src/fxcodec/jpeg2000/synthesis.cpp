// The lifting loops are plain element-wise arithmetic; let GCC vectorise them fully.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#include "fxcodec/jpeg2000/synthesis.h"

#include <cassert>
#include <cmath>

#include "fxcodec/jpeg2000/codestream.h"

kdu_pull_ifc::~kdu_pull_ifc() = default;

// ---------------------------------------------------------------------------------------------
// kdu_kernels

namespace {

// Runs the analysis lifting steps on a long signal and reads one interior output.
double analysis_response(const kdu_kernels& k, bool alternating, bool odd_output) {
  // Each lifting step widens a sample's reach by one position, so with at most four steps the
  // central samples read here never see the untouched ends. A constant input gives the low
  // output's gain at the even centre, and an alternating input gives the high output's gain at the
  // odd one.
  const int N = 64;
  double x[N];
  for (int n = 0; n < N; n++) x[n] = alternating ? ((n & 1) ? -1.0 : 1.0) : 1.0;
  for (int s = 0; s < k.num_steps; s++) {
    // Step 0 updates odd positions and step 1 even ones, alternating from there.
    int parity = (s & 1) ? 0 : 1;  // even steps update the odd samples
    double y[N];
    memcpy(y, x, sizeof(x));
    for (int n = 1; n < N - 1; n++)
      if ((n & 1) == parity) y[n] = x[n] + k.lambda[s] * (x[n - 1] + x[n + 1]);
    memcpy(x, y, sizeof(x));
  }
  return x[odd_output ? N / 2 + 1 : N / 2];
}

}  // namespace

kdu_kernels::kdu_kernels(int kernel_id, bool rev) : reversible(rev) {
  if (kernel_id == Ckernels_W9X7) {
    if (rev) kdu_raise("The W9X7 kernel may not be used for reversible compression!");
    num_steps = 4;
    // The four lifting factors are set from their exact float bit patterns.
    uint32_t bits[4] = {0xBFCB0673u, 0xBD5901AEu, 0x3F620676u, 0x3EE31355u};
    for (int s = 0; s < 4; s++) memcpy(&lambda[s], &bits[s], 4);
  } else if (kernel_id == Ckernels_W5X3) {
    // lift uses lambda times 2^rev_downshift as its integer factor: -0.5*2 = -1 and 0.25*4 = 1,
    // the two cases lift handles with dedicated loops.
    num_steps = 2;
    lambda[0] = -0.5f;
    lambda[1] = 0.25f;
    rev_downshift[0] = 1;
    rev_downshift[1] = 2;
  } else {
    kdu_raise("Illegal DWT kernel ID used to construct a `kdu_kernels' object.");
  }
  // For irreversible kernels, low_scale makes the low output's gain on a constant signal 1, and
  // high_scale makes the high output's gain on an alternating signal 1. The odd-centre response is
  // negated first.
  if (!rev) {
    low_scale = 1.0 / analysis_response(*this, false, false);
    high_scale = 1.0 / -analysis_response(*this, true, true);
  }
}

void kdu_kernels::synthesis_bounds(double bl, double bh, double& max_step, double& out_bound) const {
  // Each position's value as a combination of the inputs (even inputs low, odd inputs high).
  const int N = 24;
  // thread_local keeps calls on different threads apart without a 24x24 table on the stack each
  // call. Row i holds the weight of every input j in position i.
  static thread_local double c[N][N];
  for (int i = 0; i < N; i++)
    for (int j = 0; j < N; j++) c[i][j] = (i == j) ? 1.0 : 0.0;
  max_step = 0;
  out_bound = 0;
  // Synthesis undoes analysis: the steps run from last to first with lambda subtracted instead of
  // added.
  for (int s = num_steps - 1; s >= 0; s--) {
    int parity = (s & 1) ? 0 : 1;
    for (int i = 1; i < N - 1; i++) {
      if ((i & 1) != parity) continue;
      for (int j = 0; j < N; j++) c[i][j] -= lambda[s] * (c[i - 1][j] + c[i + 1][j]);
    }
    double m = 0;
    // Only the four central positions are measured, two of each parity and far from the untouched
    // rows 0 and N-1. Each input weight is scaled by its band's bound: bl for even (low) inputs,
    // bh for odd (high) ones.
    for (int i = N / 2 - 2; i < N / 2 + 2; i++) {
      double b = 0;
      for (int j = 0; j < N; j++) b += std::fabs(c[i][j]) * ((j & 1) ? bh : bl);
      if (b > m) m = b;
    }
    // max_step keeps the largest bound over all steps, and out_bound the bound after the final
    // step, that is, of the synthesised output.
    if (m > max_step) max_step = m;
    out_bound = m;
  }
}

// ---------------------------------------------------------------------------------------------
// subband_decoder

void subband_dequantiser::clear(int w, int h, void* dst) const {
  // Floats and 32-bit integers both take 4 bytes, and rows are stride samples apart in dst.
  const size_t elem = use16 ? 2 : 4;
  kdu_byte* d = static_cast<kdu_byte*>(dst);
  for (int r = 0; r < h; r++, d += (size_t)stride * elem) memset(d, 0, (size_t)w * elem);
}

void subband_dequantiser::write(kdu_int32* src, int w, int h, void* dst) const {
  // Magnitudes are sign-magnitude with the top bit at bit 30. roi_mask holds the top K_max
  // magnitude bits; for example, K_max=3 gives bits 30 to 28. A nonzero sample with none of those
  // bits set is shifted up by K_max_prime-K_max. K_max of 0, 31 or more, or negative leaves the
  // mask empty, so every nonzero sample is shifted.
  const int shift_roi = K_max_prime - K_max;
  const kdu_int32 roi_mask =
      (K_max < 31 && K_max >= 0) ? (kdu_int32)(0x7FFFFFFFu << (31 - K_max)) & 0x7FFFFFFF : 0;
  for (int r = 0; r < h; r++, src += w) {
    if (shift_roi > 0) {
      for (int x = 0; x < w; x++) {
        kdu_int32 v = src[x];
        kdu_int32 m = v & 0x7FFFFFFF;
        if (m != 0 && !(m & roi_mask))
          src[x] = (kdu_int32)(((kdu_uint32)v & 0x80000000u) | (((kdu_uint32)m << shift_roi) & 0x7FFFFFFFu));
      }
    }
    if (reversible) {
      // The constructor refused magnitudes deeper than 31 bits, so the shift is never negative.
      int shift = 31 - K_max;
      if (use16) {
        kdu_int16* d = static_cast<kdu_int16*>(dst) + (size_t)r * stride;
        for (int x = 0; x < w; x++) {
          kdu_int32 v = src[x];
          // For example, K_max=8 puts the magnitude in bits 30 to 23, so shifting by 23 leaves the
          // 8-bit integer.
          kdu_int32 m = (v & 0x7FFFFFFF) >> shift;
          d[x] = (kdu_int16)(v < 0 ? -m : m);
        }
      } else {
        kdu_int32* d = static_cast<kdu_int32*>(dst) + (size_t)r * stride;
        for (int x = 0; x < w; x++) {
          kdu_int32 v = src[x];
          kdu_int32 m = (v & 0x7FFFFFFF) >> shift;
          d[x] = v < 0 ? -m : m;
        }
      }
    } else if (!use16) {
      float* d = static_cast<float*>(dst) + (size_t)r * stride;
      const float step = real_step;
      for (int x = 0; x < w; x++) {
        kdu_int32 v = src[x];
        // real_step already holds the factor 2^(K_max-31) that brings bit 30 to the nominal scale.
        float m = (float)(v & 0x7FFFFFFF) * step;
        d[x] = v < 0 ? -m : m;
      }
    } else {
      kdu_int16* d = static_cast<kdu_int16*>(dst) + (size_t)r * stride;
      kdu_long f = F;
      for (int x = 0; x < w; x++) {
        kdu_int32 v = src[x];
        kdu_int32 m = v & 0x7FFFFFFF;
        kdu_int32 sv = v < 0 ? -m : m;
        // The magnitude is rounded to its top 16 bits, multiplied by F and rounded down 16 more
        // bits. Overall this is sv*F/2^32 = sv*delta*n*2^13*2^(K_max-31), a value with 13 fraction
        // bits, which is then clamped to the 16-bit range.
        kdu_long q = (((kdu_long)sv + 0x8000) >> 16) * f;
        kdu_long val = (q + 0x8000) >> 16;
        if (val > 32767) val = 32767;
        if (val < -32768) val = -32768;
        d[x] = (kdu_int16)val;
      }
    }
  }
}

void run_block_job(const block_job& job, const block_scratch& scratch) {
  // A job with its own task runs only that task. A job with no coding passes yields zeros.
  // Otherwise the block is decoded into the scratch samples and dequantised into dst.
  if (job.task) {
    job.task(job.task_arg, scratch);
    return;
  }
  if (job.coding.num_passes <= 0) {
    job.dequantiser->clear(job.width, job.height, job.dst);
    return;
  }
  block_decoder::decode(job.coding, scratch.samples, scratch.contexts);
  job.dequantiser->write(scratch.samples, job.width, job.height, job.dst);
}

subband_decoder::subband_decoder(cs_subband* b, sample_allocator*, bool sixteen, double n,
                                 const block_source& blocks)
    : band(b), workers(blocks.scratch ? nullptr : blocks.workers), scratch(blocks.scratch) {
  cs_tile_component* tc = b->resolution->tile_comp;
  dq.use16 = sixteen;
  dq.reversible = tc->reversible;
  dq.K_max = b->K_max;
  dq.K_max_prime = b->K_max_prime;
  assert(dq.K_max_prime >= dq.K_max);
  subband_cols = b->dims.size.x;
  subband_rows = b->dims.size.y;
  blocks_across = b->block_indices.size.x;
  dq.stride = subband_cols;
  rows_left = subband_rows;
  rows_submitted = 0;
  next_block_row = b->block_indices.pos.y;
  max_block_height = b->block_size.y;
  if (max_block_height > subband_rows) max_block_height = subband_rows;
  if (dq.reversible) {
    // Magnitudes deeper than 31 bits cannot be represented, whatever the line width; a code-stream
    // can ask for that even for a shallow component.
    if (dq.K_max > 31) kdu_raise("Insufficient implementation precision available for true reversible processing!");
  } else if (!sixteen) {
    // Reals: the magnitude (aligned at bit 30) times the step size, in nominal units.
    dq.real_step = (float)((double)b->delta * n * std::ldexp(1.0, dq.K_max - 31));
  } else {
    // The same scale as the real step, times 2^13 for the 13 fraction bits of 16-bit lines and
    // 2^32 for the two 16-bit shifts in write to undo. It is rounded and capped at the largest
    // 32-bit value.
    double f = (double)b->delta * n * 8192.0 * std::ldexp(1.0, dq.K_max - 31) * 4294967296.0;
    f = floor(f + 0.5);
    if (f > 2147483647.0) f = 2147483647.0;
    dq.F = (kdu_int32)f;
  }
  if (subband_cols > 0 && subband_rows > 0) {
    size_t elem = sixteen ? 2 : 4;
    try {
      // With workers there are two slots, so one row of code-blocks decodes while the other is
      // read; otherwise there is one. Each buffer holds a band-wide row of blocks at most
      // max_block_height tall.
      for (int i = 0; i < (workers ? 2 : 1); i++)
        slots[i].buffer = kd_alloc_array((size_t)subband_cols * max_block_height, elem);
      if (scratch) {
        // Every row of code-blocks now, each decoded into the one buffer when it is pulled.
        const int n = b->block_indices.size.y;
        gathered = kd_new_array<row_slot>((size_t)n);
        for (int i = 0; i < n; i++) new (&gathered[i]) row_slot();
        num_gathered = n;
        // Every gathered row's jobs write into slots[0].buffer. pull runs them one row at a time,
        // only after the previous row was read to its end.
        for (int i = 0; i < n && rows_submitted < subband_rows; i++) gather_row(gathered[i], slots[0].buffer);
      }
    } catch (...) {
      // The partial allocations are freed before the error passes on, since the destructor does
      // not run for a constructor that throws.
      release_slots();
      throw;
    }
  }
}

void subband_decoder::release_slots() {
  auto release = [](row_slot& s) {
    kd_free(s.buffer);
    kd_free(s.jobs);
    kd_free(s.bytes);
    kd_free(s.pass_lengths);
    s = row_slot();
  };
  for (row_slot& s : slots) release(s);
  for (int i = 0; i < num_gathered; i++) release(gathered[i]);
  kd_free(gathered);
  gathered = nullptr;
  num_gathered = 0;
}

subband_decoder::~subband_decoder() {
  // Jobs still out write into the slots.
  if (workers)
    for (row_slot& s : slots)
      if (s.submitted) workers->wait(&s.batch);
  release_slots();
}

void subband_decoder::gather_row(row_slot& slot, void* buffer) {
  cs_subband* b = band;
  // The rows of this block row are clipped to the band and to the rows not yet submitted. For
  // example, with block origin 0, height 64 and band rows 10 to 109, row 0 covers rows 10 to 63
  // (54 rows) and row 1 covers 64 to 109 (46).
  int cy0 = (int)(b->block_origin.y + (kdu_long)next_block_row * b->block_size.y);
  int by0 = cy0 > b->dims.pos.y ? cy0 : b->dims.pos.y;
  int by1 = (int)((kdu_long)cy0 + b->block_size.y);
  int lim = b->dims.pos.y + b->dims.size.y;
  if (by1 > lim) by1 = lim;
  int height = by1 - by0;
  if (height > subband_rows - rows_submitted) height = subband_rows - rows_submitted;
  assert((height > 0) && (b->block_indices.size.y > 0));
  const int nblocks = b->block_indices.size.x;
  // The jobs array is replaced only when it is too small; its old contents are dropped, since
  // every job is rebuilt below.
  if (slot.max_jobs < nblocks) {
    kd_free(slot.jobs);
    slot.jobs = nullptr;
    slot.max_jobs = 0;
    slot.jobs = kd_new_array<block_job>((size_t)nblocks);
    slot.max_jobs = nblocks;
  }
  const size_t elem = dq.use16 ? 2 : 4;
  // The coded data are gathered first and the jobs pointed at them afterwards: the arrays may
  // grow on the way.
  size_t used_bytes = 0, used_lengths = 0;
  for (int j = 0; j < nblocks; j++) {
    kdu_coords idx(next_block_row, b->block_indices.pos.x + j);
    cs_block* blk = b->open_block(idx);
    // A block that starts left of the band writes from column 0.
    int offset = (int)(b->block_origin.x + (kdu_long)idx.x * b->block_size.x) - b->dims.pos.x;
    if (offset < 0) offset = 0;
    assert((blk->size.x + offset) <= subband_cols);
    block_job& job = slot.jobs[j];
    job = block_job();
    job.width = blk->size.x;
    job.height = height;
    job.dst = static_cast<kdu_byte*>(buffer) + (size_t)offset * elem;
    job.dequantiser = &dq;
    job.batch = &slot.batch;
    job.next = (j + 1 < nblocks) ? &slot.jobs[j + 1] : nullptr;
    // A block of another height than the row's leaves zeros.
    if (blk->num_passes > 0 && blk->size.y == height) {
      block_coding& c = job.coding;
      c.size = blk->size;
      c.orientation = blk->orientation;
      c.modes = blk->modes;
      c.K_max_prime = blk->K_max_prime;
      c.missing_msbs = blk->missing_msbs;
      c.num_passes = blk->num_passes;
      size_t nbytes = 0;
      for (int p = 0; p < blk->num_passes; p++) nbytes += (size_t)blk->pass_lengths[p];
      // Each block's data is followed by two extra bytes. A short array is replaced by one twice
      // the needed size, with what has been gathered so far copied over.
      if (used_bytes + nbytes + 2 > slot.max_bytes) {
        size_t n = (used_bytes + nbytes + 2) * 2;
        kdu_byte* nb = static_cast<kdu_byte*>(kd_alloc(n));
        if (used_bytes) memcpy(nb, slot.bytes, used_bytes);
        kd_free(slot.bytes);
        slot.bytes = nb;
        slot.max_bytes = n;
      }
      if (used_lengths + blk->num_passes > slot.max_pass_lengths) {
        size_t n = (used_lengths + blk->num_passes) * 2;
        int* nl = kd_new_array<int>(n);
        if (used_lengths) memcpy(nl, slot.pass_lengths, used_lengths * sizeof(int));
        kd_free(slot.pass_lengths);
        slot.pass_lengths = nl;
        slot.max_pass_lengths = n;
      }
      memcpy(slot.bytes + used_bytes, blk->byte_buffer, nbytes);
      memcpy(slot.pass_lengths + used_lengths, blk->pass_lengths, sizeof(int) * (size_t)blk->num_passes);
      // Offsets for now.
      c.bytes = reinterpret_cast<kdu_byte*>(used_bytes);
      c.pass_lengths = reinterpret_cast<const int*>(used_lengths);
      used_bytes += nbytes + 2;
      used_lengths += (size_t)blk->num_passes;
    }
    b->close_block(blk);
  }
  for (int j = 0; j < nblocks; j++) {
    block_coding& c = slot.jobs[j].coding;
    if (c.num_passes <= 0) continue;
    // The offsets are turned into pointers only now that slot.bytes and slot.pass_lengths can no
    // longer move.
    c.bytes = slot.bytes + reinterpret_cast<size_t>(c.bytes);
    c.pass_lengths = slot.pass_lengths + reinterpret_cast<size_t>(c.pass_lengths);
  }
  next_block_row++;
  rows_submitted += height;
  slot.height = height;
}

void subband_decoder::submit_row(row_slot& slot) {
  gather_row(slot, slot.buffer);
  const int nblocks = band->block_indices.size.x;
  slot.submitted = true;
  if (workers) {
    workers->submit(slot.jobs, nblocks, &slot.batch);
  } else {
    // Without workers the row decodes at once on this thread, using the code-stream's own block
    // buffers.
    cs_block& own = band->resolution->tile_comp->tile->codestream->block;
    own.ensure_decoder_buffers();
    const block_scratch s{own.sample_buffer, own.context_buffer};
    for (int j = 0; j < nblocks; j++) run_block_job(slot.jobs[j], s);
  }
}

void subband_decoder::pull(void* line) {
  // Past the band's last row, or for an empty band, the caller's line is left unchanged.
  if (rows_left <= 0 || subband_cols <= 0) return;
  // Gathered mode: on the first pull, or once slot 0's buffer is read to its end, the next
  // gathered row is decoded into that buffer with the caller's scratch.
  if (scratch && (current < 0 || next_buffered_row >= slots[0].height)) {
    const row_slot& row = gathered[next_gathered++];
    for (int j = 0; j < blocks_across; j++) run_block_job(row.jobs[j], *scratch);
    slots[0].height = row.height;
    current = 0;
    next_buffered_row = 0;
  } else if (!scratch && (current < 0 || next_buffered_row >= slots[current].height)) {
    // With workers the slots alternate; without them, slot 0 is refilled each time. For example,
    // the first pull submits slot 0, then slot 1, and waits for slot 0. When slot 0 runs out, slot
    // 1 is already submitted, so slot 0 takes the following row while slot 1 is awaited.
    const int k = (workers && current >= 0) ? 1 - current : 0;
    if (current >= 0) slots[current].submitted = false;  // read to its end
    if (!slots[k].submitted) submit_row(slots[k]);
    current = k;
    next_buffered_row = 0;
    if (workers) {
      // The next row of code-blocks is decoded while this one is used.
      if (rows_submitted < subband_rows) submit_row(slots[1 - k]);
      workers->wait(&slots[k].batch);
    }
  }
  size_t elem = dq.use16 ? 2 : 4;
  const kdu_byte* src = static_cast<const kdu_byte*>(slots[current].buffer) + (size_t)next_buffered_row * subband_cols * elem;
  memcpy(line, src, subband_cols * elem);
  next_buffered_row++;
  rows_left--;
}

// ---------------------------------------------------------------------------------------------
// dwt_synthesis_stage

dwt_synthesis_stage::dwt_synthesis_stage(cs_resolution* res, sample_allocator* alloc, bool sixteen,
                                         double n, const block_source& blocks)
    : kernels(res->tile_comp->kernel_id, res->tile_comp->reversible), use16(sixteen) {
  reversible = res->tile_comp->reversible;
  real = !use16 && !reversible;
  assert(kernels.num_steps <= 4 && "L_max <= 4");
  y0 = res->dims.pos.y;
  x0 = res->dims.pos.x;
  y1 = y0 + res->dims.size.y;
  x1 = x0 + res->dims.size.x;
  width = x1 - x0;
  // The next lower resolution is the record just before this one, and its image becomes the LL
  // input.
  cs_resolution* lower = res - 1;
  // This resolution's three bands are stored in the order HL, LH, HH.
  cs_subband* hl = res->bands + 0;
  cs_subband* lh = res->bands + 1;
  cs_subband* hh = res->bands + 2;
  low_width = lh->dims.size.x;   // LL and LH share the low columns
  high_width = hh->dims.size.x;  // HL and HH share the high columns
  unit_width = (width == 1);
  unit_height = (y1 - y0 == 1);
  // A transform in each direction divides a band's factor by the kernel scale of the half the band
  // came from in that direction: low_scale for L, high_scale for H. A direction of one sample has
  // no transform and keeps n.
  double f[4] = {n, n, n, n};  // LL, HL, LH, HH
  if (!reversible) {
    if (!unit_height) {
      f[0] /= kernels.low_scale;
      f[1] /= kernels.low_scale;
      f[2] /= kernels.high_scale;
      f[3] /= kernels.high_scale;
    }
    if (!unit_width) {
      f[0] /= kernels.low_scale;
      f[2] /= kernels.low_scale;
      f[1] /= kernels.high_scale;
      f[3] /= kernels.high_scale;
    }
  }
  // Estimate the intermediate magnitudes and choose the normalising downshift (fixed point only:
  // reals have the range).
  if (!reversible && !real && width > 0 && y1 > y0) {
    // Every signal between stages (the lower level's image, a subband, a horizontally synthesised
    // row) is taken to stay within its normalisation times the nominal range; the estimate is the
    // largest value any lifting step can then produce, in units of the nominal range.
    double mh_even = 0, mh_odd = 0, mv = 0, ob;
    if (!unit_width) {
      kernels.synthesis_bounds(f[0], f[1], mh_even, ob);
      kernels.synthesis_bounds(f[2], f[3], mh_odd, ob);
    }
    if (!unit_height) kernels.synthesis_bounds(n / kernels.low_scale, n / kernels.high_scale, mv, ob);
    double est = mh_even;
    if (mh_odd > est) est = mh_odd;
    if (mv > est) est = mv;
    for (double v : f)
      if (v > est) est = v;
    // Samples within half their nominal range keep every lifting value below est / 2, so an
    // estimate of at most 8 keeps them inside the 16-bit range of +-4 (13 fraction bits).
    while (est > 8.0 && downshift < 15) {
      est *= 0.5;
      downshift++;
      for (double& v : f) v *= 0.5;
    }
  }
  // Sources; when one cannot be built, those already built go with the error.
  try {
    // Lower levels are further stages; the bottom one reads level 0's single LL band directly.
    if (lower->res_level >= 1)
      sources[0] = kd_new<dwt_synthesis_stage>(lower, alloc, use16, f[0], blocks);
    else
      sources[0] = kd_new<subband_decoder>(lower->bands + 0, alloc, use16, f[0], blocks);
    sources[1] = kd_new<subband_decoder>(hl, alloc, use16, f[1], blocks);
    sources[2] = kd_new<subband_decoder>(lh, alloc, use16, f[2], blocks);
    sources[3] = kd_new<subband_decoder>(hh, alloc, use16, f[3], blocks);
  } catch (...) {
    for (auto*& src : sources) {
      kd_delete(src);
      src = nullptr;
    }
    throw;
  }
  // Fixed-point lifting coefficients.
  for (int s = 0; s < kernels.num_steps; s++) {
    double lam = kernels.lambda[s];
    int i = 0;
    double c = lam;
    while (c >= 0.5) {
      c -= 1;
      i++;
    }
    while (c < -0.5) {
      c += 1;
      i--;
    }
    int k = 0;
    if (i == 0 && c != 0)
      while (std::fabs(c) < 0.25 && k < 15) {
        c *= 2;
        k++;
      }
    irr_i[s] = i;
    irr_k[s] = k;
    irr_f[s] = (int)floor(c * 65536.0 + 0.5);
    irr_o[s] = (c != 0) ? (int)floor(0.5 / c + 0.5) : 0;
  }
  if (width > 0 && y1 > y0) {
    low_line.pre_create(alloc, low_width + 8, reversible, use16);
    high_line.pre_create(alloc, high_width + 8, reversible, use16);
    // Eight rows suffice: with at most four lifting steps, an arrival touches rows from five above
    // the new one down to the new one itself. Row c sits at ring index c & 7.
    int nring = unit_height ? 1 : 8;
    for (int r = 0; r < nring; r++) ring[r].pre_create(alloc, width, reversible, use16);
  }
  // Rows arrive at next_in and leave at next_out. Every row below finalized has had all its
  // lifting steps.
  next_in = y0;
  next_out = y0;
  finalized = y0;
}

dwt_synthesis_stage::~dwt_synthesis_stage() {
  for (auto* s : sources) kd_delete(s);
}

namespace {

// One lifting step over n samples: dst[i] -= lambda * (a[i] + b[i]), in the stage's arithmetic.
inline kdu_int32 mul_wrap(kdu_int32 a, kdu_int32 b) { return (kdu_int32)((kdu_uint32)a * (kdu_uint32)b); }

template <class T>
void lift(T* dst, const T* a, const T* b, int n, bool rev, int lam_int, int down, int ii, int f, int o, int k);

// 32-bit lines carry deep reversible components; their sums are formed in 64 bits.
template <>
void lift<kdu_int32>(kdu_int32* dst, const kdu_int32* a, const kdu_int32* b, int n, bool rev, int lam_int,
                     int down, int ii, int f, int o, int k) {
  kdu_long rnd = ((kdu_long)1 << down) >> 1;
  for (int x = 0; x < n; x++) {
    kdu_long s = (kdu_long)a[x] + b[x];
    kdu_long v;
    if (rev)
      v = dst[x] - ((lam_int * s + rnd) >> down);
    else
      v = dst[x] - (ii * s + (((s + o) * f) >> 16));
    dst[x] = (kdu_int32)v;
  }
}

template <class T>
void lift(T* dst, const T* a, const T* b, int n, bool rev, int lam_int, int down, int ii, int f, int o, int k) {
  // Reversible lifting subtracts floor((lam_int*(a+b) + rnd) / 2^down). Two cases have their own
  // loops: lam_int -1 with down 1 adds floor((a+b)/2), and lam_int 1 with down 2 subtracts
  // floor((a+b+2)/4).
  if (rev) {
    int rnd = (1 << down) >> 1;
    if (lam_int == -1 && down == 1) {
      for (int x = 0; x < n; x++) dst[x] = (T)(dst[x] + (((kdu_int32)a[x] + b[x]) >> 1));
    } else if (lam_int == 1 && down == 2) {
      for (int x = 0; x < n; x++) dst[x] = (T)(dst[x] - (((kdu_int32)a[x] + b[x] + 2) >> 2));
    } else {
      for (int x = 0; x < n; x++) dst[x] = (T)(dst[x] - ((lam_int * ((kdu_int32)a[x] + b[x]) + rnd) >> down));
    }
  } else if (k == 0) {
    for (int x = 0; x < n; x++) {
      kdu_int32 s = (kdu_int32)a[x] + b[x];
      dst[x] = (T)(dst[x] - (ii * s + (mul_wrap(s + o, f) >> 16)));
    }
  } else {
    // When the remainder was scaled by 2^k, each neighbour is multiplied separately, the products
    // are summed, and the 2^k is removed with rounding.
    int rnd = 1 << (k - 1);
    for (int x = 0; x < n; x++) {
      kdu_int32 t = (mul_wrap((kdu_int32)a[x] + o, f) >> 16) + (mul_wrap((kdu_int32)b[x] + o, f) >> 16);
      dst[x] = (T)(dst[x] - ((t + rnd) >> k));
    }
  }
}

// Lifting step s of the kernel in the line's arithmetic: integers or fixed point through lift, reals
// directly.
template <class T>
inline void lift_step(T* dst, const T* a, const T* b, int n, const kdu_kernels& k, int s, bool rev,
                      const int* irr_i, const int* irr_f, const int* irr_o, const int* irr_k) {
  // The reversible integer factor is lambda*2^rev_downshift, for example 0.25*4 = 1.
  lift<T>(dst, a, b, n, rev, (int)lrint(k.lambda[s] * (1 << k.rev_downshift[s])), k.rev_downshift[s], irr_i[s],
          irr_f[s], irr_o[s], irr_k[s]);
}
inline void lift_step(float* dst, const float* a, const float* b, int n, const kdu_kernels& k, int s, bool,
                      const int*, const int*, const int*, const int*) {
  const float lambda = k.lambda[s];
  for (int x = 0; x < n; x++) dst[x] -= lambda * (a[x] + b[x]);
}

// A reversible sample halved with flooring; reals never take this path.
template <class T>
inline T halve(T v) {
  return (T)(v >> 1);
}
inline float halve(float v) { return v; }

template <class T>
T* line_buf(sample_line& l);
template <>
kdu_int16* line_buf<kdu_int16>(sample_line& l) {
  return l.get_buf16();
}
template <>
kdu_int32* line_buf<kdu_int32>(sample_line& l) {
  return l.get_buf32();
}
template <>
float* line_buf<float>(sample_line& l) {
  return l.get_buf_real();
}

}  // namespace

template <class T>
void dwt_synthesis_stage::horizontal(int y, T* dst) {
  // Even rows take their low and high halves from LL and HL, and odd rows from LH and HH.
  bool odd_row = (y & 1) != 0;
  kdu_pull_ifc* lo_src = odd_row ? sources[2] : sources[0];
  kdu_pull_ifc* hi_src = odd_row ? sources[3] : sources[1];
  T* lo = line_buf<T>(low_line) + 4;
  T* hi = line_buf<T>(high_line) + 4;
  // The half lines are 8 samples wider and used from 4 samples in, leaving room for extension.
  if (low_width > 0) lo_src->pull(lo);
  if (high_width > 0) hi_src->pull(hi);
  bool x0_odd = (x0 & 1) != 0;
  // A single column has no horizontal transform. A sample at an odd position comes from the high
  // half and, when reversible, is halved.
  if (unit_width) {
    T v = x0_odd ? hi[0] : lo[0];
    if (reversible && x0_odd) v = halve(v);
    dst[0] = v;
    return;
  }
  // The steps run from last to first. Before each one, the other half is extended by one copied
  // sample at each end, so updates at the edges read an existing neighbour.
  for (int s = kernels.num_steps - 1; s >= 0; s--) {
    bool update_odd = (s & 1) == 0;
    T* u = update_odd ? hi : lo;
    T* o = update_odd ? lo : hi;
    int nu = update_odd ? high_width : low_width;
    int no = update_odd ? low_width : high_width;
    if (nu <= 0) continue;
    o[-1] = o[0];
    o[no] = o[no - 1];
    // When the updated samples share x0's parity, u[j] lies between o[j-1] and o[j]; otherwise it
    // lies between o[j] and o[j+1]. For example, with x0 even and the high half updated, hi[j] at
    // x0+2j+1 reads lo[j] and lo[j+1].
    bool u_on_x0_parity = update_odd ? x0_odd : !x0_odd;
    int off = u_on_x0_parity ? -1 : 0;
    lift_step(u, o + off, o + off + 1, nu, kernels, s, reversible, irr_i, irr_f, irr_o, irr_k);
  }
  // Interleave.
  T* first = x0_odd ? hi : lo;
  T* second = x0_odd ? lo : hi;
  int pairs = width / 2;
  for (int j = 0; j < pairs; j++) {
    dst[2 * j] = first[j];
    dst[2 * j + 1] = second[j];
  }
  if (width & 1) dst[width - 1] = first[pairs];
}

template <class T>
void dwt_synthesis_stage::arrive(int y) {
  // Row y has arrived (or, past the last row, a virtual arrival that flushes the pipeline): every
  // lifting step can now update the one row whose neighbours are complete at its level.
  int S = kernels.num_steps;
  // Step k updates row y-(S-k) when that row's parity is the step's. Neighbours outside y0 to y1-1
  // are replaced by the row on the other side. For example, with S=2 and y=7, step 1 updates even
  // row 6, then step 0 updates odd row 5.
  for (int k = S - 1; k >= 0; k--) {
    int c = y - (S - k);
    if (c < y0 || c >= y1) continue;
    bool update_odd = (k & 1) == 0;
    if (((c & 1) != 0) != update_odd) continue;
    T* dst = line_buf<T>(ring[c & 7]);
    T* a = line_buf<T>(ring[((c - 1 >= y0) ? c - 1 : c + 1) & 7]);
    T* b = line_buf<T>(ring[((c + 1 < y1) ? c + 1 : c - 1) & 7]);
    lift_step(dst, a, b, width, kernels, k, reversible, irr_i, irr_f, irr_o, irr_k);
  }
  // For example, with S=2 and y=7, rows up to 5 are final.
  finalized = y - S + 1;
}

template <class T>
void dwt_synthesis_stage::pull_impl(T* out) {
  if (next_out >= y1 || width <= 0) return;
  // Lines take their storage on the first pull, so the allocator must be finalized before any
  // pull.
  if (!lines_created) {
    low_line.create();
    high_line.create();
    int nring = unit_height ? 1 : 8;
    for (int r = 0; r < nring; r++) ring[r].create();
    lines_created = true;
  }
  T* src;
  if (unit_height) {
    src = line_buf<T>(ring[0]);
    horizontal<T>(y0, src);
    // A lone reversible row at an odd position comes from the LH and HH bands and is halved.
    if (reversible && (y0 & 1))
      for (int x = 0; x < width; x++) src[x] = halve(src[x]);
  } else {
    // Rows are transformed horizontally and arrive until next_out is final. Past y1 only virtual
    // arrivals are made, which finish the last rows.
    while (finalized <= next_out) {
      if (next_in < y1) horizontal<T>(next_in, line_buf<T>(ring[next_in & 7]));
      arrive<T>(next_in);
      next_in++;
    }
    src = line_buf<T>(ring[next_out & 7]);
  }
  if (downshift > 0) {
    int d = downshift;
    for (int x = 0; x < width; x++) out[x] = (T)((kdu_int32)src[x] * (1 << d));  // fixed point only
  } else {
    memcpy(out, src, sizeof(T) * width);
  }
  next_out++;
}

// 16-bit lines are handled as kdu_int16, irreversible 32-bit lines as reals, and reversible 32-bit
// lines as 32-bit integers.
void dwt_synthesis_stage::pull(void* buf) {
  if (use16)
    pull_impl<kdu_int16>(static_cast<kdu_int16*>(buf));
  else if (real)
    pull_impl<float>(static_cast<float*>(buf));
  else
    pull_impl<kdu_int32>(static_cast<kdu_int32*>(buf));
}

// The top stage gets a factor of 1, and each stage passes scaled factors down to its bands. A
// tile-component with no DWT levels is just its LL band.
kdu_pull_ifc* create_tile_component_engine(cs_resolution* top, sample_allocator* alloc, bool use16,
                                           const block_source& blocks) {
  if (top->res_level == 0) return kd_new<subband_decoder>(top->bands + 0, alloc, use16, 1.0, blocks);
  return kd_new<dwt_synthesis_stage>(top, alloc, use16, 1.0, blocks);
}

// Inverse wavelet synthesis, kernels and dequantisation: the pull pipeline that turns code-blocks
// into lines of image-component samples.
#pragma once

#include "fxcodec/jpeg2000/block_jobs.h"
#include "fxcodec/jpeg2000/sample_lines.h"

class kdu_kernels {
 public:
  kdu_kernels(int kernel_id, bool reversible);
  int num_steps = 0;
  float lambda[4] = {0, 0, 0, 0};
  int rev_downshift[4] = {0, 0, 0, 0};
  double low_scale = 1.0, high_scale = 1.0;
  bool reversible;
  // Bounds of one level of synthesis: inputs bounded by bl (low) and bh (high); returns the largest
  // intermediate magnitude after any lifting step and the bound of the output.
  void synthesis_bounds(double bl, double bh, double& max_step, double& out_bound) const;
};

class kdu_pull_ifc {
 public:
  virtual ~kdu_pull_ifc();
  // Fills the next row into `buf` (16-bit or 32-bit samples, as the engine was built); the row has
  // the source's width. Irreversible engines built for 32-bit lines deliver reals (floats) in
  // nominal units (-0.5 to 0.5), with no fixed-point rounding anywhere in dequantisation or
  // synthesis.
  virtual void pull(void* buf) = 0;
};

struct cs_resolution;
struct cs_subband;

// Undoes the ROI up-shift of a decoded code-block and dequantises it into a subband's row buffer.
class subband_dequantiser {
 public:
  // Writes `width` x `height` samples of block_decoder's output (rows of `width`) at `dst`, whose
  // rows are `stride` samples apart. `samples` is modified (the ROI shift is done in place).
  void write(kdu_int32* samples, int width, int height, void* dst) const;
  // Zeros at `dst`, as write does for a block without data.
  void clear(int width, int height, void* dst) const;
  bool use16 = true, reversible = true;
  int K_max = 0, K_max_prime = 0;
  kdu_int32 F = 0;        // irreversible dequantisation multiplier, 16-bit lines
  float real_step = 0;    // the same for real (32-bit irreversible) lines: step size times normalisation
  int stride = 0;
};

// How the code-blocks of an engine are decoded. Workers (or neither): the subband decoders open
// their code-blocks from the code-stream row by row as they are pulled, and decode them on the
// workers' threads (or at once on the caller's). Gathered: every code-block's coded data is copied
// out of the code-stream while the engine is built, so that the engine, once built, never touches
// the code-stream or the allocator and can be pulled on any one thread; it decodes its blocks with
// the scratch the puller puts in `scratch`.
struct block_source {
  block_workers* workers = nullptr;
  block_scratch* scratch = nullptr;  // set: gathered
};

class subband_decoder : public kdu_pull_ifc {
 public:
  // With workers, the rows of code-blocks are decoded on their threads, one row ahead.
  subband_decoder(cs_subband* band, sample_allocator* alloc, bool use16, double normalization,
                  const block_source& blocks);
  ~subband_decoder() override;
  void pull(void* buf) override;

 private:
  // One row of code-blocks: its samples (rows of subband_cols), and its blocks' coded data, which
  // the jobs read after the code-stream has taken its blocks back.
  struct row_slot {
    void* buffer = nullptr;
    int height = 0;
    bool submitted = false;
    block_batch batch;
    block_job* jobs = nullptr;
    int max_jobs = 0;
    kdu_byte* bytes = nullptr;
    size_t max_bytes = 0;
    int* pass_lengths = nullptr;
    size_t max_pass_lengths = 0;
  };
  // Opens the next row of code-blocks and copies their coded data into `slot`, with jobs that
  // write into `buffer`.
  void gather_row(row_slot& slot, void* buffer);
  // Opens the next row of code-blocks into `slot` and hands its blocks out (or decodes them now,
  // without workers).
  void submit_row(row_slot& slot);
  void release_slots();
  cs_subband* band;
  block_workers* workers;
  block_scratch* scratch;  // gathered: every row of code-blocks is in `gathered`
  row_slot* gathered = nullptr;
  int num_gathered = 0, next_gathered = 0;
  subband_dequantiser dq;
  int subband_cols, subband_rows;
  int blocks_across;
  int rows_left;        // rows not yet pulled
  int rows_submitted;   // rows of the rows of code-blocks opened so far
  int next_block_row;   // the next row of code-blocks to open
  int max_block_height;
  row_slot slots[2];    // without workers only the first is used
  int current = -1;     // the slot rows are pulled from
  int next_buffered_row = 0;
};

class dwt_synthesis_stage : public kdu_pull_ifc {
 public:
  dwt_synthesis_stage(cs_resolution* res, sample_allocator* alloc, bool use16, double normalization,
                      const block_source& blocks);
  ~dwt_synthesis_stage() override;
  void pull(void* buf) override;

 private:
  template <class T>
  void horizontal(int y, T* dst);
  template <class T>
  void arrive(int y);
  template <class T>
  void pull_impl(T* out);
  kdu_kernels kernels;
  bool use16, reversible;
  bool real;  // irreversible on 32-bit lines: floats
  int y0, y1, x0, x1;  // output rows and columns [y0, y1) x [x0, x1)
  int width;
  int low_width, high_width;
  bool unit_width, unit_height;
  int downshift = 0;
  kdu_pull_ifc* sources[4] = {nullptr, nullptr, nullptr, nullptr};  // LL, HL, LH, HH
  sample_line low_line, high_line;  // halves of one row, with room for extension
  sample_line ring[8];
  bool lines_created = false;
  int next_in;   // next input row to push
  int next_out;  // next output row
  int finalized;  // rows below this are complete
  // Fixed-point forms of the irreversible lifting steps.
  int irr_i[4], irr_f[4], irr_o[4], irr_k[4];
};

// Builds the engine of one tile-component: a synthesis stage per resolution above the lowest, or a
// single subband decoder when there are no DWT levels.
kdu_pull_ifc* create_tile_component_engine(cs_resolution* top, sample_allocator* alloc, bool use16,
                                           const block_source& blocks);

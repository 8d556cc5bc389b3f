// Tiles, tile-parts and precincts: the tile hierarchy on the canvas, tile-part headers, and the
// demand-driven hand-over of code-blocks to the block decoder.
#include <cmath>

#include "fxcodec/jpeg2000/block_decoder.h"
#include "fxcodec/jpeg2000/codestream.h"

namespace {

// Tests for a positive power of two: clearing the lowest set bit leaves zero only when a single
// bit was set, e.g. 8 & 7 = 0 but 6 & 5 = 4.
bool is_power_of_2(int v) { return v > 0 && (v & (v - 1)) == 0; }
// Returns the smallest k with 2^k >= v, the ceiling of log2; any v <= 1 gives 0, 4 gives 2 and 5
// gives 3.
int log2_of(int v) {
  int k = 0;
  while ((1 << k) < v) k++;
  return k;
}

// First cell index and cell count of a partition covering [p, p + n) in one direction.
void partition_range(int origin, int size, int p, int n, int& first, int& count) {
  // An empty extent still gets the cell holding p as `first`, with a count of zero.
  if (n <= 0) {
    first = kd_floor_div((kdu_long)p - origin, size);
    count = 0;
    return;
  }
  // The first cell is the floor of the start offset and the end is the ceiling of the end offset,
  // so partial cells at both ends count; e.g. origin 0, size 64, p 100, n 50 gives first
  // floor(100/64) = 1 and end ceil(150/64) = 3, so count 2.
  first = kd_floor_div((kdu_long)p - origin, size);
  count = kd_ceil_div((kdu_long)p + n - origin, size) - first;
}

// Maps a rectangle to the rows and columns of partition cells that touch it.
kdu_dims partition_indices(kdu_coords origin, kdu_coords size, const kdu_dims& dims) {
  kdu_dims r;
  partition_range(origin.y, size.y, dims.pos.y, dims.size.y, r.pos.y, r.size.y);
  partition_range(origin.x, size.x, dims.pos.x, dims.size.x, r.pos.x, r.size.x);
  // If either direction is empty both sizes are zeroed, so callers can test the area alone.
  if (r.size.y <= 0 || r.size.x <= 0) r.size = kdu_coords(0, 0);
  return r;
}

// Both checks raise, so a partition that returns from here has origins of 0 or 1 and power-of-2
// cell sizes, which the shift-based precinct lookup in open_block relies on.
void validate_partition(kdu_coords origin, kdu_coords size) {
  if ((origin.y != 0 && origin.y != 1) || (origin.x != 0 && origin.x != 1))
    kdu_raise("Coding partitions (code-blocks and precinct partitions) must have origin coordinates "
              "equal to 1 or 0 only!");
  if (!is_power_of_2(size.y) || !is_power_of_2(size.x))
    kdu_raise("Coding partitions (namely, code-block and precinct partitions) must have exact "
              "power-of-2 dimensions!");
}

// The rectangle of a subband covering a rectangle of its resolution (ceiling halving).
kdu_dims band_of(const kdu_dims& res, int orientation) {
  // Orientation bit 1 selects the high-pass half horizontally and bit 2 vertically; a high-pass
  // band takes the odd coordinates, so resolution columns [5, 10) give a high band of [ceil(4/2),
  // ceil(9/2)) = [2, 5) and a low band of [3, 5).
  int hy = (orientation & 2) ? 1 : 0, hx = (orientation & 1) ? 1 : 0;
  kdu_long y0 = res.pos.y, x0 = res.pos.x;
  kdu_long y1 = y0 + res.size.y, x1 = x0 + res.size.x;
  kdu_dims d;
  d.pos.y = kd_ceil_div(y0 - hy, 2);
  d.pos.x = kd_ceil_div(x0 - hx, 2);
  d.size.y = kd_ceil_div(y1 - hy, 2) - d.pos.y;
  d.size.x = kd_ceil_div(x1 - hx, 2) - d.pos.x;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// cs_block

cs_block::~cs_block() {
  // byte_buffer points one byte past the start of its allocation (see ensure_bytes), so the block
  // freed is byte_buffer - 1.
  if (byte_buffer) kd_free(byte_buffer - 1);
  kd_free(pass_lengths);
  kd_free(pass_slopes);
  kd_free(sample_buffer);
  kd_free(context_buffer);
}

void cs_block::ensure_decoder_buffers() {
  // Allocated once on first use at fixed sizes taken from block_decoder and kept for reuse until
  // the block is destroyed.
  if (!sample_buffer) sample_buffer = kd_new_array<kdu_int32>(block_decoder::kSampleWords);
  if (!context_buffer) context_buffer = kd_new_array<kdu_int32>(block_decoder::kContextWords);
}

// The buffers only grow; their content is kept, since retrieval may grow them part way through.
void cs_block::ensure_bytes(int n) {
  // Never shrinks; a request not above max_bytes keeps the current buffer.
  if (n <= max_bytes) return;
  // Allocates one byte more than asked and keeps the pointer one past the start, so
  // byte_buffer[-1] is addressable; the old contents move to the same offset.
  kdu_byte* nb = static_cast<kdu_byte*>(kd_alloc((size_t)n + 1));
  if (byte_buffer) {
    memcpy(nb + 1, byte_buffer, (size_t)max_bytes);
    kd_free(byte_buffer - 1);
  }
  byte_buffer = nb + 1;
  max_bytes = n;
}

void cs_block::ensure_passes(int n) {
  if (n <= max_passes) return;
  int* pl = kd_new_array<int>((size_t)n);
  // If the slope array cannot be had, pl is released and the failure goes through kd_alloc's own
  // handling of a request that cannot be met.
  kdu_uint16* ps = static_cast<kdu_uint16*>(kd_alloc_or_null(sizeof(kdu_uint16) * (size_t)n));
  if (!ps) {
    kd_free(pl);
    kd_alloc(SIZE_MAX);
  }
  // The old values are copied, since growth can happen while passes are still being retrieved.
  if (max_passes > 0) {
    memcpy(pl, pass_lengths, sizeof(int) * (size_t)max_passes);
    memcpy(ps, pass_slopes, sizeof(kdu_uint16) * (size_t)max_passes);
  }
  kd_free(pass_lengths);
  kd_free(pass_slopes);
  pass_lengths = pl;
  pass_slopes = ps;
  max_passes = n;
}

// ---------------------------------------------------------------------------------------------
// Tile creation and initialisation

cs_tile* codestream_state::create_tile(kdu_coords idx) {
  // Tiles are numbered in raster order across the tile grid.
  int tnum = idx.y * tile_grid.x + idx.x;
  kd_tile_ref& ref = tile_refs[tnum];
  kdu_dims dims;
  // Computed in kdu_long, so origin plus index times tile size cannot overflow before the cast
  // back to int.
  dims.pos.y = (int)((kdu_long)tile_partition.pos.y + (kdu_long)idx.y * tile_partition.size.y);
  dims.pos.x = (int)((kdu_long)tile_partition.pos.x + (kdu_long)idx.x * tile_partition.size.x);
  dims.size = tile_partition.size;
  // The nominal tile cell is clipped to the image; a tile that misses the region of interest is
  // marked discarded and never built, and its tile-parts are skipped later.
  dims = dims.intersection(image);
  if (!dims.intersects(region)) {
    ref.discarded = true;
    return nullptr;
  }
  // Raw zeroed memory with only the packet sequence constructed in place; release destroys that
  // member explicitly and frees the raw block.
  cs_tile* t = static_cast<cs_tile*>(kd_alloc(sizeof(cs_tile)));
  memset(static_cast<void*>(t), 0, sizeof(cs_tile));
  new (&t->sequence) cs_packet_sequence();
  t->codestream = this;
  t->tnum = tnum;
  t->t_idx = idx;
  t->dims = dims;
  t->next_sot_address = -1;
  ref.tile = t;
  // initialize reads this tile's first tile-part header, so the tile arrives with its parameters
  // and its data ready to read.
  t->initialize();
  return t;
}

void cs_tile::initialize() {
  codestream_state* cs = codestream;
  // The tile-part header is read first so that its marker segments reach siz before the COD, QCD
  // and RGN relations below are looked up; its result is only used at the end to decide
  // finished_reading.
  bool header_ok = codestream->read_tile_part_header(this);
  kdu_params* cod_head = cs->siz->cluster("COD");
  kdu_params* qcd_head = cs->siz->cluster("QCD");
  kdu_params* rgn_head = cs->siz->cluster("RGN");
  // Component index -1 selects the tile-wide COD; the per-component lookups further down pass c.
  kdu_params* cod = cod_head->relation(tnum, -1, 0, true);
  cod->get(Cuse_sop, 0, 0, use_sop);
  cod->get(Cuse_eph, 0, 0, use_eph);
  cod->get(Cycc, 0, 0, use_ycc);
  bool align_y = false, align_x = false;
  cod->get(Calign_blk_last, 0, 0, align_y);
  cod->get(Calign_blk_last, 0, 1, align_x);
  // Each direction of the coding origin is 1 when Calign_blk_last is set for it, otherwise 0.
  coding_origin = kdu_coords(align_y ? 1 : 0, align_x ? 1 : 0);
  num_layers = 0;
  cod->get(Clayers, 0, 0, num_layers);
  if (num_layers > cs->max_tile_layers) cs->max_tile_layers = num_layers;
  // Only layers that both exist in this tile and lie within the code-stream's max_layers are
  // relevant; e.g. 10 tile layers with max_layers 3 gives 3.
  max_relevant_layers = num_layers < cs->max_layers ? num_layers : cs->max_layers;
  num_components = cs->num_components;
  comps = kd_new_array<cs_tile_component>((size_t)num_components);
  // Zeroed so that release can tell, through a null resolutions pointer, a component that was
  // never set up.
  memset(static_cast<void*>(comps), 0, sizeof(cs_tile_component) * num_components);
  max_dwt_levels = 0;
  bool warned_short_qcd = false;
  for (int c = 0; c < num_components; c++) {
    cs_tile_component* tc = comps + c;
    tc->tile = this;
    tc->cnum = c;
    tc->sub_sampling = cs->sub_sampling[c];
    tc->precision = cs->precision[c];
    tc->is_signed = cs->is_signed[c];
    // Component coordinates are tile canvas coordinates divided by the sub-sampling and rounded
    // up, e.g. tile columns [5, 17) with sub-sampling 2 give [3, 9), six columns.
    kdu_long y0 = kd_ceil_div(dims.pos.y, tc->sub_sampling.y);
    kdu_long x0 = kd_ceil_div(dims.pos.x, tc->sub_sampling.x);
    kdu_long y1 = kd_ceil_div((kdu_long)dims.pos.y + dims.size.y, tc->sub_sampling.y);
    kdu_long x1 = kd_ceil_div((kdu_long)dims.pos.x + dims.size.x, tc->sub_sampling.x);
    tc->dims.pos = kdu_coords((int)y0, (int)x0);
    tc->dims.size = kdu_coords((int)(y1 - y0), (int)(x1 - x0));
    kdu_params* ccod = cod_head->relation(tnum, c, 0, true);
    ccod->get(Clevels, 0, 0, tc->dwt_levels);
    ccod->get(Creversible, 0, 0, tc->reversible);
    ccod->get(Ckernels, 0, 0, tc->kernel_id);
    ccod->get(Cuse_precincts, 0, 0, tc->use_precincts);
    ccod->get(Cblk, 0, 0, tc->blk.y);
    ccod->get(Cblk, 0, 1, tc->blk.x);
    ccod->get(Cmodes, 0, 0, tc->modes);
    if (tc->dwt_levels < cs->min_dwt_levels) cs->min_dwt_levels = tc->dwt_levels;
    if (tc->dwt_levels > max_dwt_levels) max_dwt_levels = tc->dwt_levels;
    // Resolutions discarded by the caller lower the apparent level count, which limits the
    // resolutions counted for needed_packets below.
    tc->apparent_dwt_levels = tc->dwt_levels - cs->discard_levels;
    tc->extra_bits = tc->reversible ? (use_ycc ? 5 : 4) : 7;
    kdu_params* qcd = qcd_head->relation(tnum, c, 0, true);
    kdu_params* rgn = rgn_head->relation(tnum, c, 0, true);
    bool derived = false;
    float step0 = 0;
    // The irreversible path needs Qderived to be readable and, for derived quantisation, the
    // single LL step at index 0; anything less raises.
    if (!tc->reversible &&
        (!qcd->get(Qderived, 0, 0, derived) || (derived && !qcd->get(Qabs_steps, 0, 0, step0))))
      kdu_raise("Tile-components which are compressed using the irreversible processing path must have "
                "quantization parameters specified in the QCD/QCC marker segments, either explicitly, "
                "or through the implicit derivation from the quantization parameters for the LL "
                "subband, as explained in the JPEG2000 standard, ISO/IEC 15444-3.  The present set of "
                "code-stream parameters is not legal.");
    int guard = 0, rshift = 0;
    qcd->get(Qguard, 0, 0, guard);
    // A missing RGN relation or Rshift value means no ROI shift.
    if (!rgn || !rgn->get(Rshift, 0, 0, rshift)) rshift = 0;

    // Profile checks; each is reported once per code-stream (the profile then becomes 3).
    if (cs->profile == 0) {
      // A 64x32 block, say, fails because the dimensions differ; 16x16 fails because neither 32
      // nor 64 matches.
      if (tc->blk.y != tc->blk.x || (tc->blk.x != 32 && tc->blk.x != 64))
        cs->warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-0 "
                         "code-streams must have nominally square code-block dimensions, measuring "
                         "32x32 or 64x64.  You should set \"Sprofile\" to 1 or 2.");
      else if (tc->modes & 0x0B)
        cs->warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-0 "
                         "code-streams may not use the BYPASS, RESET or CAUSAL block coder mode "
                         "switches.  You should set \"Sprofile\" to 1 or 2.");
    }
    if (cs->profile == 1 && (tc->blk.y > 64 || tc->blk.x > 64))
      cs->warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-1 "
                       "code-streams may not have code-block dimensions larger than 64.  You should set "
                       "\"Sprofile\" to 2.");
    if (cs->profile < 2 && (coding_origin.y || coding_origin.x))
      cs->warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-0 and "
                       "Profile-1 code-streams must have their coding origin (anchor point) set to 0.  A "
                       "non-zero coding origin might be permitted in unrestricted Part 1 code-streams, "
                       "or it may end up being legal only in JPEG2000 Part 2.");
    if (cs->profile < 2 && rshift > 37)
      cs->warn_profile("Profile violation detected (code-stream is technically illegal).  The "
                       "\"Rshift\" attribute may not exceed 37, except in Profile-2 (the unrestricted "
                       "profile).");

    // Resolutions, from the highest down.
    int L = tc->dwt_levels;
    // L + 1 resolutions, indexed 0 (lowest) to L (full size); the loop walks from L down so rdims
    // can be halved after each step.
    tc->resolutions = kd_new_array<cs_resolution>((size_t)L + 1);
    memset(static_cast<void*>(tc->resolutions), 0, sizeof(cs_resolution) * (L + 1));
    kdu_dims rdims = tc->dims;
    for (int r = L; r >= 0; r--) {
      cs_resolution* res = tc->resolutions + r;
      res->tile_comp = tc;
      res->res_level = r;
      // Resolution r > 0 is synthesised by DWT level L - r + 1, while r = 0 shares level L with r
      // = 1; e.g. L = 3 maps r = 3, 2, 1, 0 to levels 1, 2, 3, 3.
      res->dwt_level = (r == 0) ? L : L - r + 1;
      res->dims = rdims;
      if (tc->use_precincts) {
        // Cprecincts lists sizes from the highest resolution down, hence the index L - r.
        ccod->get(Cprecincts, L - r, 0, res->precinct_size.y);
        ccod->get(Cprecincts, L - r, 1, res->precinct_size.x);
      } else {
        // Without precincts a single large power-of-2 cell size is used, which still passes
        // validate_partition.
        res->precinct_size = kdu_coords(32768, 32768);
      }
      res->precinct_origin = coding_origin;
      validate_partition(res->precinct_origin, res->precinct_size);
      // Scaled back by the sub-sampling so the 128 limit is checked at canvas size; only the first
      // four components are tested.
      if (r == 0 && cs->profile < 2 && c < 4 &&
          ((kdu_long)rdims.size.y * tc->sub_sampling.y > 128 ||
           (kdu_long)rdims.size.x * tc->sub_sampling.x > 128))
        cs->warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-0 "
                         "and Profile-1 code-streams must have sufficient DWT levels to permit "
                         "extraction of a low resolution image which is no larger than 128x128.   Try "
                         "setting a larger value for \"Clevels\" or else set \"Sprofile\" to 2.");
      // The precinct grid of this resolution; its area is the number of precinct refs allocated
      // below.
      res->precinct_indices = partition_indices(res->precinct_origin, res->precinct_size, rdims);
      kdu_long nprec = (kdu_long)res->precinct_indices.size.y * res->precinct_indices.size.x;
      if (cs->profile == 0 && nprec > 1 && rdims.size.y <= 128 && rdims.size.x <= 128)
        cs->warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-0 "
                         "code-streams may have multiple precincts only in those tile-component "
                         "resolutions whose dimensions are greater than 128x128.");
      // One ref per precinct, zeroed; precincts themselves are built on demand by
      // cs_tile_get_precinct.
      res->precinct_refs = kd_new_array<cs_precinct_ref>((size_t)nprec);
      memset(static_cast<void*>(res->precinct_refs), 0, sizeof(cs_precinct_ref) * (size_t)nprec);

      // Subbands.
      res->num_bands = (r == 0) ? 1 : 3;
      for (int bi = 0; bi < res->num_bands; bi++) {
        cs_subband* b = res->bands + bi;
        b->resolution = res;
        // bi 0, 1 and 2 become orientations 1, 2 and 3, whose bits band_of reads.
        b->orientation = (r == 0) ? 0 : bi + 1;
        b->dims = (r == 0) ? rdims : band_of(rdims, b->orientation);
        b->region = b->dims;
        // Index of this band in the QCD/QCC value lists: 0 for LL, then 3 per DWT level from the
        // lowest resolution up; e.g. with L = 2, resolution 1 (level 2) uses 1 to 3 and resolution
        // 2 (level 1) uses 4 to 6.
        int n = (r == 0) ? 0 : 3 * (L - res->dwt_level) + b->orientation;
        // A QCD/QCC segment with fewer values than sub-bands (some writers stop early): the
        // missing sub-bands take the last value given, as lenient readers do.
        auto short_qcd = [&]() {
          // warned_short_qcd lives outside the component loop, so the warning appears at most once
          // per tile.
          if (!warned_short_qcd)
            kdu_warn("QCD/QCC marker segment gives fewer quantization values than there are sub-bands; the "
                     "last value given serves the rest.");
          warned_short_qcd = true;
        };
        if (tc->reversible) {
          int eps = 0;
          // Walks back from n to the last index that has a value; e.g. n = 5 with values only at 0
          // to 3 takes index 3 and warns, while no value at all raises.
          int k = n;
          while (k >= 0 && !qcd->get(Qabs_ranges, k, 0, eps)) k--;
          if (k < 0)
            kdu_raise("Reversible tile-components must have quantization ranges for every subband in "
                      "their QCD/QCC marker segments.");
          if (k < n) short_qcd();
          b->epsilon = eps;
          // For reversible bands delta is 2^-precision, e.g. 1/256 for 8-bit samples.
          b->delta = (float)std::ldexp(1.0, -tc->precision);
        } else {
          double delta;
          if (derived) {
            // The LL step is scaled by 2^(L - dwt_level): with L = 3, resolutions 0 and 1 use
            // step0 itself and resolution 3 uses step0 * 4.
            delta = std::ldexp((double)step0, L - res->dwt_level);
          } else {
            float s = 0;
            int k = n;
            while (k >= 0 && !qcd->get(Qabs_steps, k, 0, s)) k--;
            // The warning applies only when a value was found before n; finding none raises below.
            if (k < n && k >= 0) short_qcd();
            if (k < 0)
              kdu_raise("Tile-components which are compressed using the irreversible processing path "
                        "must have quantization parameters specified in the QCD/QCC marker segments, "
                        "either explicitly, or through the implicit derivation from the quantization "
                        "parameters for the LL subband, as explained in the JPEG2000 standard, ISO/IEC "
                        "15444-3.  The present set of code-stream parameters is not legal.");
            delta = s;
          }
          // A zero, negative or NaN step falls back to 1/256, so the doubling loop below always
          // ends.
          if (!(delta > 0)) delta = 1.0 / 256;
          // epsilon counts doublings until the step reaches 1, capped at 256; e.g. 0.1 goes 0.2,
          // 0.4, 0.8, 1.6, giving 4, and a step of 1 or more gives 0.
          int eps = 0;
          double d = delta;
          while (d < 1.0 && eps < 256) {
            d *= 2;
            eps++;
          }
          b->epsilon = eps;
          b->delta = (float)delta;
        }
        // K_max is guard bits plus epsilon minus 1, and K_max_prime adds the ROI shift;
        // subband_dequantiser and the block decoder take these from the band.
        b->K_max = guard + b->epsilon - 1;
        b->K_max_prime = b->K_max + rshift;
        // Code-block partition.
        kdu_coords cell = tc->blk;
        // Above resolution 0 the band has half the resolution's size, so the block size is doubled
        // into resolution units before it is clipped to the precinct, then halved back at the end.
        if (r > 0) cell = kdu_coords(cell.y * 2, cell.x * 2);
        kdu_coords eff(cell.y < res->precinct_size.y ? cell.y : res->precinct_size.y,
                       cell.x < res->precinct_size.x ? cell.x : res->precinct_size.x);
        if (eff.y <= 0 || eff.x <= 0) kdu_raise("Block dimensions error!");
        // E.g. 64x64 blocks in 256x256 precincts at r > 0: cell 128, eff 128, two blocks per
        // precinct each way, and band blocks of 64.
        b->blocks_per_precinct = kdu_coords(res->precinct_size.y / eff.y, res->precinct_size.x / eff.x);
        // The log2 form lets open_block find a block's precinct with a shift; the exact power-of-2
        // sizes make it exact.
        b->log2_blocks_per_precinct =
            kdu_coords(log2_of(b->blocks_per_precinct.y), log2_of(b->blocks_per_precinct.x));
        kdu_coords origin = coding_origin;
        if (r > 0) {
          if (eff.y < 2 || eff.x < 2)
            kdu_raise("Precinct partition dimensions must be >= 2 in all but the lowest resolution "
                      "level!");
          // High-pass directions anchor their blocks at origin 0 whatever the coding origin.
          if (b->orientation & 2) origin.y = 0;
          if (b->orientation & 1) origin.x = 0;
          eff = kdu_coords(eff.y / 2, eff.x / 2);
        }
        b->block_origin = origin;
        b->block_size = eff;
        validate_partition(origin, eff);
        b->block_indices = partition_indices(origin, eff, b->dims);
      }
      // Next lower resolution by ceiling halving of start and end; the end comes from res->dims
      // because rdims.pos has just been overwritten.
      rdims.pos.y = kd_ceil_div(rdims.pos.y, 2);
      rdims.pos.x = kd_ceil_div(rdims.pos.x, 2);
      kdu_long ly = kd_ceil_div((kdu_long)res->dims.pos.y + res->dims.size.y, 2);
      kdu_long lx = kd_ceil_div((kdu_long)res->dims.pos.x + res->dims.size.x, 2);
      rdims.size.y = (int)(ly - rdims.pos.y);
      rdims.size.x = (int)(lx - rdims.pos.x);
    }
  }
  // The colour transform needs at least three components, and the first three must agree in
  // reversibility and sub-sampling.
  if (use_ycc) {
    if (num_components < 3 || comps[0].reversible != comps[1].reversible ||
        comps[0].reversible != comps[2].reversible || comps[0].sub_sampling != comps[1].sub_sampling ||
        comps[0].sub_sampling != comps[2].sub_sampling)
      kdu_raise("Illegal colour transform specified when image has insufficient or incompatible colour "
                "components.");
  }
  // Packets the caller's view needs: every precinct of every apparent resolution, for the layers read.
  needed_packets = 0;
  // Counts one packet per precinct and relevant layer over the apparent components and
  // resolutions; reading stops once that many have been read.
  for (int c = cs->first_apparent_component; c < cs->first_apparent_component + cs->num_apparent_components;
       c++) {
    cs_tile_component* tc = comps + c;
    for (int r = 0; r <= tc->apparent_dwt_levels; r++) {
      cs_resolution* res = tc->resolutions + r;
      needed_packets += (kdu_long)res->precinct_indices.size.y * res->precinct_indices.size.x *
                        max_relevant_layers;
    }
  }
  // The packet sequence is set up only after every resolution and its precinct grid exist.
  sequence.init(this);
  initialized = true;
  // A failed header read or a tile with nothing needed is finished at once.
  if (!header_ok || needed_packets == 0) finished_reading = true;
}

void cs_tile::open() {
  // Each open is paired with one close; num_open_tiles tracks the pairs.
  if (is_open) kdu_raise("You must close a tile before you can re-open it.");
  is_open = true;
  codestream->num_open_tiles++;
}

// After close the tile memory is freed by release, so no pointer to it may be used again.
void cs_tile::close() {
  if (is_open) codestream->num_open_tiles--;
  is_open = false;
  closed = true;
  kd_tile_ref& ref = codestream->tile_refs[tnum];
  ref.tile = nullptr;
  // Lets read_tile_part_header skip the rest of this tile without recreating it.
  ref.discarded = true;  // later tile-parts of this tile are skipped
  release();
}

// Frees everything the tile owns, returning the code buffers of live precincts to the buffer
// server, and finally the tile itself; the caller's pointer is dangling afterwards.
void cs_tile::release() {
  if (codestream->active_tile == this) codestream->active_tile = nullptr;
  code_buffer_server* server = codestream->buffer_server;
  if (comps) {
    for (int c = 0; c < num_components; c++) {
      cs_tile_component* tc = comps + c;
      if (!tc->resolutions) continue;
      // dwt_levels + 1 resolutions, matching the allocation in initialize.
      for (int r = 0; r <= tc->dwt_levels; r++) {
        cs_resolution* res = tc->resolutions + r;
        if (!res->precinct_refs) continue;
        int n = res->precinct_indices.size.y * res->precinct_indices.size.x;
        for (int p = 0; p < n; p++)
          if (res->precinct_refs[p].state == KD_PRECINCT_LIVE) res->precinct_refs[p].precinct->release_data(server);
        kd_free(res->precinct_refs);
      }
      kd_free(tc->resolutions);
    }
    kd_free(comps);
  }
  kd_delete(ppt_store);
  kd_delete(packed_headers);
  sequence.~cs_packet_sequence();
  kd_free(this);
}

// ---------------------------------------------------------------------------------------------
// Tile-part headers

bool codestream_state::read_tile_part_header(cs_tile* wanted) {
  // Reads tile-part headers in stream order until one belongs to `wanted`, returning true with
  // `wanted` active; on the way it reads the data of other tiles' tile-parts and creates tiles it
  // meets.
  if (wanted->finished_reading) return false;
  for (;;) {
    // Packets of the current tile-part are read out before moving on, since the next header
    // follows them in the stream.
    if (active_tile) {
      cs_tile* a = active_tile;
      a->read_packets();
      if (active_tile == a) active_tile = nullptr;
    }
    // Positioning at the next SOT.
    if (marker->code != KDU_SOT) {
      if (pending_sot_address >= 0) {
        input->seek(pending_sot_address);
        pending_sot_address = -1;
      } else if (last_tpart_open_ended) {
        // The last tile-part ran to the end of the code-stream: nothing follows it.
        wanted->finished_reading = true;
        return false;
      }
      marker->read_marker(false, false);
    }
    // A zero code on exhausted input is treated as the end of the code-stream.
    if (marker->code == 0 && input->is_exhausted()) {
      wanted->finished_reading = true;
      return false;
    }
    if (marker->code != KDU_SOT) {
      codestream_error_message e;
      e << "Invalid marker code found in code-stream!\n" << "\tExpected SOT marker and got ";
      describe_marker_code(marker->code, e);
      e << ".";
      e.raise();
    }
    // The SOT body holds Isot (2 bytes), Psot (4), TPsot (1) and TNsot (1).
    if (marker->length < 8) kdu_raise("Main code-stream header appears corrupt!");
    const kdu_byte* b = marker->body;
    int isot = (b[0] << 8) | b[1];
    kdu_long psot = ((kdu_long)b[2] << 24) | (b[3] << 16) | (b[4] << 8) | b[5];
    int tpsot = b[6];
    int tnsot = b[7];
    int num_tiles = tile_grid.y * tile_grid.x;
    if (isot >= num_tiles)
      kdu_raise("Corrupt SOT marker segment found in codestream: tile-number lies outside the range of "
                "available tiles derived from the SIZ marker segment.");
    // The SOT starts 12 bytes before the current address (marker, length and 8-byte body), and
    // Psot counts from there, e.g. an SOT at 1000 with Psot 5000 puts the next one at 6000.
    kdu_long sot_address = input->get_address() - 12;
    // A pending address at or before this SOT is stale and is dropped.
    if (pending_sot_address <= sot_address) pending_sot_address = -1;
    if (pending_sot_address < 0 && psot != 0) pending_sot_address = sot_address + psot;
    last_tpart_open_ended = (psot == 0);
    kd_tile_ref& ref = tile_refs[isot];
    // Parts of discarded or finished tiles are skipped; the PPM store drops their packed headers
    // too, to stay in step with the tile-parts.
    if (ref.discarded || (ref.tile && ref.tile->finished_reading)) {
      // Skip the tile-part; its packed headers go with it.
      if (ppm_store) ppm_store->skip_tile_part();
      marker->clear();
      // A skipped open-ended part is the last one, so nothing more can follow for `wanted`.
      if (psot == 0) {
        wanted->finished_reading = true;
        return false;
      }
      continue;
    }
    // The SOT is still current, so create_tile's initialize reads this same tile-part through a
    // nested call; if the tile falls outside the region it is marked discarded and the next pass
    // skips it.
    if (!ref.tile) {
      create_tile(kdu_coords(isot / tile_grid.x, isot % tile_grid.x));
      if (wanted->finished_reading) return false;
      continue;
    }
    cs_tile* u = ref.tile;
    // Another tile's open-ended part ends the stream, so `wanted` gets nothing more.
    if (u != wanted && psot == 0) {
      wanted->finished_reading = true;
      return false;
    }
    // Read U's tile-part header.
    if (tnsot != 0) {
      // Non-zero TNsot values must agree across a tile's parts.
      if (u->num_tparts != 0 && u->num_tparts != tnsot) {
        codestream_error_message e;
        e << "The number of tile-parts for tile number " << isot
          << " is identified by different non-zero values in different SOT markers for the tile!";
        e.raise();
      }
      u->num_tparts = tnsot;
    }
    for (;;) {
      // Running out of input inside a header finishes the tile whose header it was.
      if (!marker->read_marker(false, false)) {
        if (input->is_exhausted()) {
          u->finished_reading = true;
          if (u == wanted) return false;
          break;
        }
        kdu_raise("Found non-marker code while looking for SOD marker to terminate a tile-part header.  "
                  "Chances are that a marker segment length field is incorrect!");
      }
      int code = marker->code;
      if (code == KDU_SOD) break;
      if (code == KDU_PPT) {
        if (profile == 0)
          warn_profile("Profile violation detected (code-stream is technically illegal).  PPT marker "
                       "segments may not appear within a Profile-0 code-stream.  You should set "
                       "\"Sprofile\" to 1 or 2.");
        if (!u->ppt_store) u->ppt_store = kd_new<packed_header_store>(false);
        u->ppt_store->add_segment(code, marker->length, marker->body);
      } else if (code == KDU_PLT) {
        // Packet lengths serve random access only; whole tiles are read in sequence.
      } else {
        // Other segments go to siz with the tile number and tile-part index, for the relations
        // looked up in initialize.
        siz->accept_marker_segment(code, marker->length, marker->body, isot, tpsot);
      }
    }
    // A tile finished by exhaustion goes back round, where the exhausted input ends the call.
    if (u->finished_reading) continue;
    // PPT data of this tile-part moves into the tile's packed header input straight away, and the
    // PPT store is discarded.
    if (u->ppt_store) {
      if (ppm_store) kdu_raise("Use of both PPM and PPT marker segments is illegal!");
      if (!u->packed_headers) u->packed_headers = kd_new<packed_header_input>(buffer_server);
      u->ppt_store->transfer_tile_part(u->packed_headers);
      kd_delete(u->ppt_store);
      u->ppt_store = nullptr;
    } else if (ppm_store) {
      if (!u->packed_headers) u->packed_headers = kd_new<packed_header_input>(buffer_server);
      ppm_store->transfer_tile_part(u->packed_headers);
    }
    // Clearing the marker makes the next call seek to pending_sot_address rather than reread this
    // SOT.
    marker->clear();
    u->tparts_seen++;
    // Once active, the tile's packets are next in the stream; if it is not `wanted`, the next pass
    // reads them out at the top of the loop.
    active_tile = u;
    if (u == wanted) return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Precincts and code-blocks

static cs_precinct* make_precinct(cs_resolution* res, int raster_idx) {
  cs_tile_component* tc = res->tile_comp;
  int cols = res->precinct_indices.size.x;
  // The raster index gives row and column in the precinct grid; adding the grid position gives the
  // absolute index used to place the cell, which is then clipped to the resolution.
  kdu_coords rel(raster_idx / cols, raster_idx % cols);
  kdu_coords abs(rel.y + res->precinct_indices.pos.y, rel.x + res->precinct_indices.pos.x);
  kdu_dims cell;
  cell.pos.y = (int)(res->precinct_origin.y + (kdu_long)abs.y * res->precinct_size.y);
  cell.pos.x = (int)(res->precinct_origin.x + (kdu_long)abs.x * res->precinct_size.x);
  cell.size = res->precinct_size;
  cell = cell.intersection(res->dims);
  // Count the records: leaves and every upper tag-tree level, for each band.
  kdu_long total = 0;
  kdu_dims band_blocks[4];
  for (int b = 0; b < res->num_bands; b++) {
    cs_subband* band = res->bands + b;
    kdu_dims bd = (res->res_level == 0) ? cell : band_of(cell, band->orientation);
    bd = bd.intersection(band->dims);
    kdu_dims bi = partition_indices(band->block_origin, band->block_size, bd);
    // A band that the clipped cell misses gets no blocks.
    if (bd.is_empty()) bi.size = kdu_coords(0, 0);
    band_blocks[b] = bi;
    kdu_long h = bi.size.y, w = bi.size.x;
    if (h > 0 && w > 0) {
      for (;;) {
        total += h * w;
        if (h == 1 && w == 1) break;
        h = (h + 1) / 2;
        w = (w + 1) / 2;
      }
    }
  }
  cs_precinct* p = static_cast<cs_precinct*>(kd_alloc_or_null(sizeof(cs_precinct)));
  // A total too large for size_t is requested as SIZE_MAX, so the allocation fails rather than
  // wrapping.
  cs_block_state* recs = total ? static_cast<cs_block_state*>(kd_alloc_or_null(
                                     total <= (kdu_long)(SIZE_MAX / sizeof(cs_block_state))
                                         ? (size_t)total * sizeof(cs_block_state)
                                         : SIZE_MAX))
                               : nullptr;
  // Either failure frees what was obtained and raises.
  if (!p || (total && !recs)) {
    kd_free(p);
    kd_free(recs);
    kdu_raise("Heap exhausted.  Unable to allocate sufficient memory for code-block state information.");
  }
  memset(static_cast<void*>(p), 0, sizeof(cs_precinct));
  if (total) memset(static_cast<void*>(recs), 0, sizeof(cs_block_state) * (size_t)total);
  p->resolution = res;
  p->idx = rel;
  p->records = recs;
  p->num_records = (int)total;
  p->required_layers = tc->tile->max_relevant_layers;
  // Records are laid out per band: the leaves row by row, then each parent level, with the 1x1
  // root last; `next` moves past the root to the next band.
  cs_block_state* next = recs;
  for (int b = 0; b < res->num_bands; b++) {
    cs_precinct_band& pb = p->bands[b];
    pb.block_indices = band_blocks[b];
    int h = band_blocks[b].size.y, w = band_blocks[b].size.x;
    pb.num_blocks = h * w;
    pb.blocks = (h > 0 && w > 0) ? next : nullptr;
    if (!pb.blocks) continue;
    cs_block_state* level = next;
    for (;;) {
      int ph = (h + 1) / 2, pw = (w + 1) / 2;
      cs_block_state* parent_level = level + h * w;
      bool root = (h == 1 && w == 1);
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          cs_block_state* rec = level + y * w + x;
          rec->modes = (kdu_byte)tc->modes;
          // A record's parent sits at the halved coordinates in the next level; the root has none.
          rec->parent = root ? nullptr : parent_level + (y >> 1) * pw + (x >> 1);
        }
      if (root) {
        next = level + 1;
        break;
      }
      level = parent_level;
      h = ph;
      w = pw;
    }
    // Only leaves count as outstanding; close_block counts them down.
    p->num_outstanding_blocks += pb.num_blocks;
  }
  return p;
}

// Precincts are built on first demand; a released one returns null and callers skip it.
cs_precinct* cs_tile_get_precinct(cs_resolution* res, int raster_idx) {
  cs_precinct_ref& ref = res->precinct_refs[raster_idx];
  if (ref.state == KD_PRECINCT_LIVE) return ref.precinct;
  if (ref.state == KD_PRECINCT_RELEASED) return nullptr;
  ref.precinct = make_precinct(res, raster_idx);
  ref.state = KD_PRECINCT_LIVE;
  return ref.precinct;
}

// Returns every record's buffer chain to the server, frees the records and marks the ref released
// so the precinct is never rebuilt, then frees itself.
void cs_precinct::release_data(code_buffer_server* server) {
  for (int i = 0; i < num_records; i++)
    if (records[i].first_buf) server->release_chain(records[i].first_buf);
  kd_free(records);
  cs_resolution* res = resolution;
  int raster = idx.y * res->precinct_indices.size.x + idx.x;
  res->precinct_refs[raster].precinct = nullptr;
  res->precinct_refs[raster].state = KD_PRECINCT_RELEASED;
  kd_free(this);
}

// Accounts for one packet read for a precinct; may release it or finish the tile.
void cs_tile_account_packet(cs_tile* tile, cs_precinct* p) {
  // The packet's layer is its order of arrival for this precinct; only the first
  // max_relevant_layers count toward needed_packets.
  p->num_packets_accounted++;
  tile->sequenced_packets++;
  int layer = p->num_packets_accounted - 1;
  if (layer < tile->max_relevant_layers && ++tile->needed_packets_read >= tile->needed_packets)
    tile->finished_reading = true;
  // After all of the tile's layers have arrived the precinct is complete; it is released now if no
  // block is still unopened or open, otherwise by the last close_block.
  if (p->num_packets_accounted >= tile->num_layers) {
    p->complete = true;
    if (p->num_outstanding_blocks == 0) p->release_data(tile->codestream->buffer_server);
  }
}

// Reads packets while this tile stays active and unfinished, stopping when the tile-part's
// sequence runs out or a read fails; returns whether any packet was read.
bool cs_tile::read_packets() {
  bool any = false;
  while (codestream->active_tile == this && !finished_reading) {
    cs_resolution* res;
    int p;
    if (!sequence.next_in_sequence(res, p)) break;
    cs_precinct* prec = cs_tile_get_precinct(res, p);
    if (!prec) continue;
    if (!prec->read_packet()) break;
    cs_tile_account_packet(this, prec);
    any = true;
  }
  return any;
}

cs_block* cs_subband::open_block(kdu_coords idx) {
  cs_resolution* res = resolution;
  cs_tile* tile = res->tile_comp->tile;
  codestream_state* cs = tile->codestream;
  // A block index shifted right by the log2 blocks-per-precinct gives its precinct, e.g. block (5,
  // 3) with one bit each way falls in precinct (2, 1) before the grid offset is removed.
  kdu_coords pidx(idx.y >> log2_blocks_per_precinct.y, idx.x >> log2_blocks_per_precinct.x);
  pidx.y -= res->precinct_indices.pos.y;
  pidx.x -= res->precinct_indices.pos.x;
  int raster = pidx.y * res->precinct_indices.size.x + pidx.x;
  cs_precinct* prec = cs_tile_get_precinct(res, raster);
  // A released precinct or one with every block already opened means a block is being opened a
  // second time.
  if (!prec || prec->num_outstanding_blocks <= 0)
    kdu_raise("You are permitted to open each code-block only once from an open tile before closing that "
              "tile.  If the codestream object is marked as persistent, you may re-open code-blocks only "
              "after re-opening their containing tiles.");
  // Resolution 0 keeps its LL band in slot 0; detail bands use orientation - 1.
  int band_slot = (res->res_level == 0) ? 0 : orientation - 1;
  cs_precinct_band& pb = prec->bands[band_slot];
  kdu_coords rel(idx.y - pb.block_indices.pos.y, idx.x - pb.block_indices.pos.x);
  cs_block_state* state = pb.blocks + rel.y * pb.block_indices.size.x + rel.x;
  // 255 passes is the mark close_block leaves on a block already opened and closed.
  if (state->num_passes == 255)
    kdu_raise("You are permitted to open each code-block only once from an open tile before closing that "
              "tile.  If the codestream object is marked as persistent, you may re-open code-blocks only "
              "after re-opening their containing tiles.");
  // Read packets until this precinct has the layers it needs.
  while (!tile->finished_reading && prec->num_packets_accounted < prec->required_layers) {
    // When the tile is not active its next tile-part header is read; failing that ends reading and
    // the block is built from what arrived.
    if (cs->active_tile != tile) {
      if (!cs->read_tile_part_header(tile)) {
        tile->finished_reading = true;
        break;
      }
      continue;
    }
    cs_resolution* r2;
    int p2;
    // The current tile-part has no more packets, so dropping active_tile makes the next pass read
    // the next header.
    if (!tile->sequence.next_in_sequence(r2, p2)) {
      cs->active_tile = nullptr;
      continue;
    }
    cs_precinct* q = cs_tile_get_precinct(r2, p2);
    if (!q) continue;
    if (!q->read_packet()) continue;
    cs_tile_account_packet(tile, q);
  }
  // The code-stream has one shared cs_block, and block_out records that it is handed out.
  cs_block* blk = &cs->block;
  kdu_dims cell;
  cell.pos.y = (int)(block_origin.y + (kdu_long)idx.y * block_size.y);
  cell.pos.x = (int)(block_origin.x + (kdu_long)idx.x * block_size.x);
  cell.size = block_size;
  cell = cell.intersection(dims);
  blk->size = cell.size;
  blk->region.pos = kdu_coords(0, 0);
  blk->region.size = cell.size;
  blk->orientation = orientation;
  blk->modes = res->tile_comp->modes;
  blk->K_max_prime = K_max_prime;
  // Only the layers this precinct requires are retrieved into the block.
  state->retrieve_data(blk, prec->required_layers);
  blk_state = state;
  blk_precinct = prec;
  cs->block_out = true;
  return blk;
}

// Returns the block's coded data to the buffer server, marks its state with 255 passes, and
// releases the precinct when it is complete and this was its last outstanding block.
void cs_subband::close_block(cs_block* blk) {
  codestream_state* cs = resolution->tile_comp->tile->codestream;
  cs->block_out = false;
  cs_block_state* state = blk_state;
  cs_precinct* prec = blk_precinct;
  blk_state = nullptr;
  blk_precinct = nullptr;
  // With nothing open only block_out is cleared.
  if (!state) return;
  if (state->first_buf) cs->buffer_server->release_chain(state->first_buf);
  state->first_buf = state->current_buf = nullptr;
  state->num_passes = 255;
  if (--prec->num_outstanding_blocks <= 0 && prec->complete) prec->release_data(cs->buffer_server);
}

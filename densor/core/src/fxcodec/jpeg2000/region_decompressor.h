// The region decompressor: renders a region of a code-stream into 8-bit channel buffers in
// caller-driven increments, with the channel mapping that says which component feeds each channel.
#pragma once

#include "fxcodec/jpeg2000/jp2.h"
#include "fxcodec/jpeg2000/kdu_codestream.h"
#include "fxcodec/jpeg2000/sample_lines.h"

class block_workers;
class kdu_pull_ifc;
struct cs_tile;

class kdu_channel_mapping {
 public:
  ~kdu_channel_mapping() { reset(); }
  void reset();
  void resize_channels(int n);
  bool configure(kdu_codestream& codestream);
  bool configure(jp2_source* jp2, bool ignore_alpha);

  int num_channels = 0;
  int colour_channel_count = 0;
  int* channel_components = nullptr;
  int* channel_precision = nullptr;
  bool* channel_signed = nullptr;
  kdu_int16** palette = nullptr;
  int index_bits = 0;
  jp2_colour_to_srgb* to_srgb = nullptr;

 private:
  int capacity = 0;
};

struct kdrd_component;
struct kdrd_channel;
struct kdrd_comp_task;
struct kdrd_tile_task;
struct kdrd_tile_view;

class kdu_region_decompressor {
 public:
  kdu_region_decompressor() = default;
  virtual ~kdu_region_decompressor();
  bool start(kdu_codestream codestream, kdu_channel_mapping* mapping, int single_component,
             int discard_levels, int max_layers, kdu_dims region, kdu_coords expand_numerator,
             kdu_coords expand_denominator, bool high_precision);
  bool process(kdu_byte** channel_bufs, bool expand_monochrome, int pixel_gap, kdu_coords buffer_origin,
               int row_gap, int suggested_increment, int max_region_pixels, kdu_dims& incomplete_region,
               kdu_dims& new_region, int precision_bits, bool measure_row_gap_in_pixels = true);
  bool end_render();
  // Set before start: the rendering canvas is the code-stream's canvas itself (reduced by the
  // discarded levels and expanded by the expansion factors), not the grid of channel 0's component.
  // Every component is expanded by its own sub-sampling, each sample over its own cell of the
  // canvas without centring, and the region may be the whole image: where a component's samples
  // start after the image's edge, its first sample stands in for the cells before it.
  void set_canvas_rendering(bool on) { canvas_rendering = on; }
  // Set before start: the most threads that decode (1, the default: only the caller's). A region
  // of several tiles decodes a few whole tiles side by side; one tile, its code-blocks. Fewer are
  // used when the region holds too little work for them; any number gives the same samples.
  void set_threads(int n) { max_threads = n < 1 ? 1 : n; }
  // The whole image on the rendering canvas, for the reference component of `mapping` (or the single
  // component) and the given expansion.
  static kdu_dims get_rendered_image_dims(kdu_codestream& codestream, kdu_channel_mapping* mapping,
                                          int single_component, int discard_levels,
                                          kdu_coords expand_numerator, kdu_coords expand_denominator);

 protected:
  bool render_failed = false;

 private:
  void do_start(kdu_channel_mapping* mapping, int single_component, kdu_dims region, kdu_coords num,
                kdu_coords den);
  // The next tile of the region in raster order from `cursor`, which moves on; false at the end.
  bool next_tile(kdu_coords& idx, kdu_coords& cursor) const;
  // Opens tile idx in the code-stream and sets up its component records `comps` (copies of
  // `components`) with their engines: built on the workers' block jobs when tasks is null, else
  // gathered, each with the arena and scratch of its task. False when the tile has fewer DWT
  // levels than are discarded.
  bool setup_tile(kdu_coords idx, kdrd_component* comps, kdrd_comp_task* tasks, kdrd_tile_view& view);
  bool open_tile();
  // The rest of opening a tile whose components are set up: line buffers and the first lines.
  void finish_open();
  // Launches tiles until tiles_ahead are out (counting the open one).
  void launch_tiles();
  bool open_launched_tile();
  // Waits for a launched tile's jobs and frees all it holds.
  void destroy_task(kdrd_tile_task* task);
  // Destroys every tile launched and not yet opened, and leaves tile launching off.
  void drop_launched();
  void close_tile();
  void release_tile_state();
  kdrd_component* add_component(int comp_idx);
  void load_line(kdrd_component* comp);
  // Pulls the next line of component comp (of components 0 to 2 together under the colour
  // transform); each channel it feeds keeps its line as the previous one and expands the new one.
  void advance(int comp);
  // Steps every component's vertical phase by its denominator (not at_start) and pulls the lines
  // that fall due; at_start, pulls the lines above the first row, for denominators above 1 all but
  // the one next to it.
  void step_lines(bool at_start);
  void make_channel_line(kdrd_channel* ch, int left_offset);
  void free_all();

  kdu_codestream codestream;
  int max_threads = 1;
  block_workers* workers = nullptr;  // from start to end_render, when threads are used
  // Above 0: tiles are launched ahead, at most this many at a time (counting the open one).
  int tiles_ahead = 0;
  kdrd_tile_task** launched = nullptr;  // a ring of the tiles launched, oldest first
  int launched_head = 0, launched_count = 0;
  kdrd_tile_task* active_task = nullptr;  // the launched tile that is open
  bool high_precision = false;
  bool canvas_rendering = false;
  kdu_coords canvas_num, canvas_den;  // expansion of the canvas in canvas rendering
  // The rendering canvas of a rectangle: of the reference component, or of the canvas itself.
  kdu_dims rendered_rect(const kdu_dims& rect, const kdrd_component* ref) const;
  int levels_discarded = 0;
  int layer_limit = 0;
  int num_components = 0;
  kdrd_component* components = nullptr;
  int num_channels = 0;
  kdrd_channel* channels = nullptr;
  const jp2_colour_to_srgb* to_srgb = nullptr;
  int colour_channels = 0;
  kdu_dims valid_tiles;
  kdu_coords next_tile_idx;
  bool tile_open = false;
  cs_tile* tile = nullptr;
  bool apply_colour_transform = false;
  bool direct_rows = false;  // the open tile's rows convert from the components' lines directly
  kdu_dims full_render_dims, render_dims;
  kdu_coords max_subsampling;
  sample_allocator allocator;
  kdu_byte* line_block = nullptr;
  size_t line_block_size = 0;
  kdu_byte** channel_bufs_copy = nullptr;
  void apply_ct();
  int tile_row = 0;  // next row of the tile's rendered part to produce
  kdu_dims tile_render_dims;
  kdu_dims requested_region_;
  bool tile_is_last_in_row = false;
  kdu_byte* row_bytes = nullptr;
  int rw_max_ = 0;
};

// The decoder's handle on one JPEG 2000 code-stream, opened for input only.
#pragma once

#include "fxcodec/jpeg2000/kdu_compressed.h"

struct codestream_state;
struct cs_tile;

class kdu_codestream {
 public:
  bool exists() const { return state != nullptr; }
  // Reads SOC, SIZ and the main header; errors throw kdu_exception (the handle may then be released).
  void open_input(kdu_compressed_source* source);
  void release();
  void apply_input_restrictions(int first_component, int max_components, int discard_levels,
                                int max_layers, const kdu_dims* region);
  int num_components() const;
  kdu_dims component_dims(int comp_idx) const;
  kdu_coords component_subsampling(int comp_idx) const;
  int component_bit_depth(int comp_idx) const;
  bool component_signed(int comp_idx) const;
  int min_dwt_levels();
  kdu_coords component_registration(int comp_idx, kdu_coords scale) const;
  kdu_dims valid_tiles() const;
  kdu_dims region_on_canvas(int comp_idx, kdu_dims comp_region) const;
  cs_tile* open_tile(kdu_coords tile_idx);

  codestream_state* state = nullptr;
};

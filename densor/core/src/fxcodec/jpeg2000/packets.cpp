// Packet sequence and packet parsing: progression orders and POC, packet headers with tag trees,
// code-block contributions stored in code-buffer chains, and their retrieval for the block decoder.
#include "fxcodec/jpeg2000/codestream.h"

// ---------------------------------------------------------------------------------------------
// cs_packet_sequence

cs_packet_sequence::~cs_packet_sequence() {
  // Releases the four per-component grid arrays that init allocates.
  kd_free(comp_start_y);
  kd_free(comp_start_x);
  kd_free(comp_step_y);
  kd_free(comp_step_x);
}

// Binds the sequence to a tile, records whether every component's sub-sampling is a power of 2,
// decides where the progression changes come from, and sizes the per-component grid arrays before
// compute_grid fills them.
void cs_packet_sequence::init(cs_tile* t) {
  tile = t;
  max_dwt_levels = t->max_dwt_levels;
  pow2_subsampling = true;
  for (int c = 0; c < t->num_components; c++) {
    kdu_coords s = t->comps[c].sub_sampling;
    // A power of 2 has a single set bit, so s & (s - 1) is zero: 4 & 3 = 0 keeps the flag, while 6
    // & 5 = 4 clears it; 1 & 0 = 0 also counts.
    if ((s.y & (s.y - 1)) || (s.x & (s.x - 1))) pow2_subsampling = false;
  }
  kdu_params* poc_head = t->codestream->siz->cluster("POC");
  int dummy;
  // A tile-level POC object with at least one Porder record takes precedence over the head
  // object's records; with neither, uses_poc is left as it was.
  kdu_params* tile_poc = poc_head ? poc_head->exact_relation(t->tnum, -1, 0) : nullptr;
  if (tile_poc && tile_poc->get(Porder, 0, 0, dummy, false)) {
    uses_poc = true;
    poc_from_tile = true;
  } else if (poc_head && poc_head->get(Porder, 0, 0, dummy, false)) {
    uses_poc = true;
    poc_from_tile = false;
  }
  comp_start_y = kd_new_array<kdu_long>(t->num_components);
  comp_start_x = kd_new_array<kdu_long>(t->num_components);
  comp_step_y = kd_new_array<kdu_long>(t->num_components);
  comp_step_x = kd_new_array<kdu_long>(t->num_components);
  compute_grid();
}

// For each component, finds the finest precinct spacing on the canvas over all its resolutions and
// the first grid point at or before the tile's origin. Example: precinct height 64 at resolution 0
// of 5 levels gives 64 << 5 = 2048, but at resolution 5 gives 64, so the step is 64. With origin 0
// and tile position 100, the start is floor(100 / 64) * 64 = 64.
void cs_packet_sequence::compute_grid() {
  cs_tile* t = tile;
  limit_y = (kdu_long)t->dims.pos.y + t->dims.size.y;
  limit_x = (kdu_long)t->dims.pos.x + t->dims.size.x;
  grid_step_y = grid_step_x = -1;
  for (int c = 0; c < t->num_components; c++) {
    cs_tile_component* tc = t->comps + c;
    kdu_long sy = -1, sx = -1;
    for (int r = 0; r <= tc->dwt_levels; r++) {
      cs_resolution* res = tc->resolutions + r;
      int shift = tc->dwt_levels - r;
      // Caps the shift so the 64-bit left shift cannot run past the type's width.
      if (shift > 40) shift = 40;
      kdu_long vy = ((kdu_long)res->precinct_size.y << shift) * tc->sub_sampling.y;
      kdu_long vx = ((kdu_long)res->precinct_size.x << shift) * tc->sub_sampling.x;
      if (sy < 0 || vy < sy) sy = vy;
      if (sx < 0 || vx < sx) sx = vx;
    }
    comp_step_y[c] = sy;
    comp_step_x[c] = sx;
    kdu_long oy = t->coding_origin.y, ox = t->coding_origin.x;
    comp_start_y[c] = oy + kd_floor_div((kdu_long)t->dims.pos.y - oy, sy) * sy;
    comp_start_x[c] = ox + kd_floor_div((kdu_long)t->dims.pos.x - ox, sx) * sx;
    // The strict comparison lets the first component with the smallest step supply the shared grid
    // start.
    if (grid_step_y < 0 || sy < grid_step_y) {
      grid_step_y = sy;
      grid_start_y = comp_start_y[c];
    }
    if (grid_step_x < 0 || sx < grid_step_x) {
      grid_step_x = sx;
      grid_start_x = comp_start_x[c];
    }
  }
}

// Loads the next progression into prog and resets the loop cursors. Without POC there is exactly
// one progression, taken from COD, and the done flag makes the second call return false. With POC,
// the next Porder record of the current instance is read, and poc_record and poc_inst advance as
// records run out.
bool cs_packet_sequence::next_progression() {
  cs_tile* t = tile;
  if (!uses_poc) {
    if (done) return false;
    done = true;
    kdu_params* cod = t->codestream->siz->cluster("COD")->relation(t->tnum, -1, 0, true);
    int order = 0;
    cod->get(Corder, 0, 0, order);
    // Starts at resolution and component 0 and spans all layers, resolution levels and components
    // in the COD order.
    prog = {0, 0, t->num_layers, max_dwt_levels + 1, t->num_components, order};
  } else {
    kdu_params* head = t->codestream->siz->cluster("POC");
    for (;;) {
      // A tile POC is read one instance at a time, in step with its tile-part headers. For the
      // main header only the head object counts, so any later instance gives null and ends the
      // sequence.
      kdu_params* obj = poc_from_tile ? head->exact_relation(t->tnum, -1, poc_inst) : head;
      if (!poc_from_tile && poc_inst > 0) obj = nullptr;
      if (!obj) return false;
      int v[6];
      bool ok = true;
      // A record is used only if all six of its fields can be read; a failure on any field means
      // this instance has no record at poc_record.
      for (int f = 0; f < 6 && ok; f++) ok = obj->get(Porder, poc_record, f, v[f], false, false);
      if (!ok) {
        int dummy;
        // An instance with no records at all, or with no record 0, ends the sequence. An instance
        // that has only run out of records moves on to the next one.
        if (poc_record == 0 || !obj->get(Porder, 0, 0, dummy, false, false)) return false;
        // This segment is used up; the next tile-part's segment follows once its header is read.
        poc_inst++;
        poc_record = 0;
        continue;
      }
      if (!first_poc_checked) {
        first_poc_checked = true;
        if (t->codestream->profile == 0 && (v[0] != 0 || v[1] != 0))
          t->codestream->warn_profile(
              "Profile violation detected (code-stream is technically illegal).  In a Profile-0 "
              "code-stream, the first progression order change found in the first POC marker segment "
              "of the main or any tile header may not describe a progression which starts from "
              "resolution or component indices other than 0.");
      }
      // Advances before the break so that the next call reads the following record.
      poc_record++;
      prog = {v[0], v[1], v[2], v[3], v[4], v[5]};
      break;
    }
  }
  // POC values may exceed what the tile has; they are clamped to its layers, components and
  // resolution levels.
  if (prog.layer_lim > t->num_layers) prog.layer_lim = t->num_layers;
  if (prog.comp_lim > t->num_components) prog.comp_lim = t->num_components;
  if (prog.res_lim > max_dwt_levels + 1) prog.res_lim = max_dwt_levels + 1;
  if ((prog.order == Corder_RPCL || prog.order == Corder_PCRL) && !pow2_subsampling)
    kdu_raise("Attempting to use a spatially progressive packet sequence where position order dominates "
              "component order. This is illegal when the component sub-sampling factors are not exact "
              "powers of 2!");
  // Places the cursors at the start of the progression. CPRL begins on its first component's own
  // grid, and an out-of-range component falls back to component 0 for indexing. The other orders
  // begin on the shared grid.
  layer = 0;
  res = prog.res_min;
  comp = prog.comp_min;
  pidx = 0;
  if (prog.order == Corder_CPRL) {
    int c = comp < t->num_components ? comp : 0;
    py = comp_start_y[c];
    px = comp_start_x[c];
  } else {
    py = grid_start_y;
    px = grid_start_x;
  }
  // Each progression rescans every resolution's precincts from the first one in raster order.
  for (int c = 0; c < t->num_components; c++)
    for (int r = 0; r <= t->comps[c].dwt_levels; r++) t->comps[c].resolutions[r].seq_cursor = 0;
  return true;
}

// Yields the next precinct whose packet is due, moving through progressions until one of them
// produces a result. Once the tile is finished, it returns false at once.
bool cs_packet_sequence::next_in_sequence(cs_resolution*& out_res, int& out_p) {
  if (tile->finished_reading) return false;
  for (;;) {
    if (!have_prog) {
      if (!next_progression()) return false;
      have_prog = true;
    }
    bool found = (prog.order == Corder_LRCP || prog.order == Corder_RLCP)
                     ? next_layer_major(out_res, out_p)
                     : next_position_major(out_res, out_p);
    if (found) return true;
    // The current progression is used up, so the next pass of the loop fetches another one.
    have_prog = false;
  }
}

// Handles LRCP and RLCP. The nested-loop indices live in the members layer, res, comp and pidx, so
// each call resumes exactly where the last one stopped. A precinct is due when it is empty, or
// when it is live, incomplete and has accounted for exactly `layer` packets.
bool cs_packet_sequence::next_layer_major(cs_resolution*& out_res, int& out_p) {
  cs_tile* t = tile;
  for (;;) {
    if (layer < prog.layer_lim && res < prog.res_lim && comp < prog.comp_lim && comp >= 0 && res >= 0) {
      cs_tile_component* tc = t->comps + comp;
      if (res <= tc->dwt_levels) {
        cs_resolution* rs = tc->resolutions + res;
        int n = rs->precinct_indices.size.y * rs->precinct_indices.size.x;
        // pidx stays on a precinct when it is returned, so the next call tests it again; it is
        // passed over only once its state or packet count has changed.
        for (; pidx < n; pidx++) {
          cs_precinct_ref& ref = rs->precinct_refs[pidx];
          if (ref.state == KD_PRECINCT_EMPTY ||
              (ref.state == KD_PRECINCT_LIVE && !ref.precinct->complete &&
               ref.precinct->num_packets_accounted == layer)) {
            out_res = rs;
            out_p = pidx;
            return true;
          }
        }
      }
    }
    // The component index is innermost. LRCP then steps the resolution and then the layer, while
    // RLCP steps the layer and then the resolution.
    pidx = 0;
    if (++comp < prog.comp_lim) continue;
    comp = prog.comp_min;
    if (prog.order == Corder_LRCP) {
      if (++res < prog.res_lim) continue;
      res = prog.res_min;
      if (++layer < prog.layer_lim) continue;
    } else {
      if (++layer < prog.layer_lim) continue;
      layer = 0;
      if (++res < prog.res_lim) continue;
    }
    return false;
  }
}

// Tests whether the next unfinished precinct of component c, resolution r, in raster order, sits
// at the current position (py, px). Its canvas origin is the coding origin plus its index times
// the projected precinct size. Example: precinct 64 with a shift of 2 and sub-sampling 1 gives a
// spacing of 256, so index row 1 lies at origin + 256.
bool cs_packet_sequence::check_position(int c, int r, int& out_p, cs_resolution*& out_res) {
  cs_tile* t = tile;
  if (c < 0 || c >= t->num_components || c < prog.comp_min || c >= prog.comp_lim) return false;
  if (r < prog.res_min || r >= prog.res_lim) return false;
  cs_tile_component* tc = t->comps + c;
  if (r > tc->dwt_levels) return false;
  cs_resolution* rs = tc->resolutions + r;
  int cols = rs->precinct_indices.size.x;
  int n = rs->precinct_indices.size.y * cols;
  int shift = tc->dwt_levels - r;
  kdu_long sy = ((kdu_long)rs->precinct_size.y << shift) * tc->sub_sampling.y;
  kdu_long sx = ((kdu_long)rs->precinct_size.x << shift) * tc->sub_sampling.x;
  kdu_long gy = (prog.order == Corder_CPRL) ? comp_start_y[c] : grid_start_y;
  kdu_long gx = (prog.order == Corder_CPRL) ? comp_start_x[c] : grid_start_x;
  // seq_cursor moves only past precincts that have nothing more due, so later calls never rescan
  // them.
  while (rs->seq_cursor < n) {
    int cur = rs->seq_cursor;
    kdu_long oy = t->coding_origin.y + (kdu_long)(rs->precinct_indices.pos.y + cur / cols) * sy;
    kdu_long ox = t->coding_origin.x + (kdu_long)(rs->precinct_indices.pos.x + cur % cols) * sx;
    // An origin before the grid start, as for a precinct straddling the tile's top or left edge,
    // matches any position and so is taken at the first one visited. Any other mismatch returns
    // false without advancing, because later precincts in raster order lie further on.
    if (!((oy == py || oy < gy) && (ox == px || ox < gx))) return false;
    cs_precinct_ref& ref = rs->precinct_refs[cur];
    if (ref.state == KD_PRECINCT_EMPTY ||
        (ref.state == KD_PRECINCT_LIVE && !ref.precinct->complete &&
         ref.precinct->num_packets_accounted < prog.layer_lim)) {
      out_p = cur;
      out_res = rs;
      return true;
    }
    rs->seq_cursor++;
  }
  return false;
}

// Handles RPCL, PCRL and CPRL by walking positions from the grid start in grid steps (component
// steps for CPRL) up to the tile's limits. At each position it offers the matching precinct of the
// current component and resolution.
bool cs_packet_sequence::next_position_major(cs_resolution*& out_res, int& out_p) {
  cs_tile* t = tile;
  for (;;) {
    if (check_position(comp, res, out_p, out_res)) return true;
    switch (prog.order) {
      case Corder_RPCL:
        if (++comp < prog.comp_lim) continue;
        comp = prog.comp_min;
        // A position matches only precincts whose origin equals it exactly, so the smallest step
        // over all components makes sure every precinct origin is visited.
        if ((px += grid_step_x) < limit_x) continue;
        px = grid_start_x;
        if ((py += grid_step_y) < limit_y) continue;
        py = grid_start_y;
        if (++res < prog.res_lim) continue;
        return false;
      case Corder_PCRL:
        if (++res < prog.res_lim) continue;
        res = prog.res_min;
        if (++comp < prog.comp_lim) continue;
        comp = prog.comp_min;
        if ((px += grid_step_x) < limit_x) continue;
        px = grid_start_x;
        if ((py += grid_step_y) < limit_y) continue;
        return false;
      default: {  // CPRL
        if (++res < prog.res_lim) continue;
        res = prog.res_min;
        int c = (comp >= 0 && comp < t->num_components) ? comp : 0;
        if ((px += comp_step_x[c]) < limit_x) continue;
        px = comp_start_x[c];
        if ((py += comp_step_y[c]) < limit_y) continue;
        // CPRL moves on to the next component with that component's own grid start and spacing.
        if (++comp < prog.comp_lim && comp < t->num_components) {
          py = comp_start_y[comp];
          px = comp_start_x[comp];
          continue;
        }
        return false;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reading one packet

bool cs_precinct::read_packet() {
  // Reads the packet for layer next_layer_idx of this precinct. Any marker found first is checked:
  // SOT ends the tile-part, and a SOP must carry the expected sequence number. Header bits come
  // from the packed PPM/PPT stream when one exists and from the main input otherwise, while body
  // bytes always come from the main input.
  cs_tile* tile = resolution->tile_comp->tile;
  codestream_state* cs = tile->codestream;
  // A negative layer index means this precinct takes no more packets.
  if (next_layer_idx < 0) return false;
  compressed_input* in = cs->input;
  marker_reader* mk = cs->marker;
  if (mk->read_marker(true, false)) {
    if (mk->code == KDU_SOT) {
      cs->active_tile = nullptr;
      return false;
    }
    if (mk->code == KDU_SOP && tile->use_sop) {
      // The SOP body holds a big-endian 16-bit count. A shorter body gives -1, which never equals
      // the expected value in 0..65535, so it is reported. Example: 65537 packets sequenced so far
      // means 1 is expected.
      int nsop = mk->length >= 2 ? ((mk->body[0] << 8) | mk->body[1]) : -1;
      int expected = tile->sequenced_packets & 0xFFFF;
      if (nsop != expected) {
        codestream_error_message e;
        e << "Out-of-sequence SOP marker found while attempting to read a packet from the "
             "code-stream!\n"
          << "\tFound sequence number " << nsop << ", but expected " << expected << ".\n"
          << "Use the resilient option if you would like to try to recover from this error.";
        e.raise();
      }
      mk->clear();
    } else {
      codestream_error_message e;
      e << "Illegal marker code found while attempting to read a packet from the code-stream!\n"
        << "\tIllegal marker code is ";
      describe_marker_code(mk->code, e);
      e << ".\n" << "Use the resilient option if you would like to try to recover from this error.";
      e.raise();
    }
  }
  if (in->is_exhausted()) {
    tile->finished_reading = true;
    return false;
  }
  bool packed = tile->packed_headers != nullptr;
  codestream_input* hsrc = packed ? static_cast<codestream_input*>(tile->packed_headers) : in;
  code_buffer_server* server = cs->buffer_server;
  kd_header_in head(hsrc);
  kdu_long total = 0;
  // Every exit below turns the watch off again, whether after an exception or after a normal
  // return.
  in->enable_marker_watch();
  try {
    // A leading zero bit marks an empty packet: no code-block contributes, but the header is still
    // finished.
    if (head.get_bit()) {
      for (int b = 0; b < resolution->num_bands; b++) {
        cs_precinct_band& pb = bands[b];
        for (int i = 0; i < pb.num_blocks; i++)
          total += pb.blocks[i].parse_packet_header(head, server, next_layer_idx);
      }
    }
    head.finish();
    if (tile->use_eph) {
      kdu_byte b0, b1;
      // Running out of bytes before the EPH takes the same path as running out of header data.
      if (!hsrc->get_byte(b0) || !hsrc->get_byte(b1)) throw &head;
      int code = (b0 << 8) | b1;
      if (code != KDU_EPH) {
        codestream_error_message e;
        e << "Expected to find EPH marker following packet header.  Found ";
        describe_marker_code(code, e);
        e << " instead.";
        e.raise();
      }
    }
  } catch (kd_header_in*) {
    // Running out of packed header data is fatal. Running out on the main input simply ends the
    // tile's data.
    in->disable_marker_watch();
    if (packed)
      kdu_raise("Exhausted PPM/PPT marker segment data while attempting to parse a packet header!");
    tile->finished_reading = true;
    return false;
  } catch (kd_header_code& hc) {
    in->disable_marker_watch();
    // Codes 21 and 74 come from the inclusion and MSB tag trees; any other code, such as 13 for
    // oversized counts, gets the dynamic-range message.
    if (hc.code == 21)
      kdu_raise("Illegal inclusion tag tree encountered while decoding a packet header.  This problem "
                "can arise if empty packets are used (i.e., packets whose first header bit is 0) and the "
                "value coded by the inclusion tag tree in a subsequent packet is not exactly equal to the "
                "index of the quality layer in which each code-block makes its first contribution.  Such "
                "an error may arise from a mis-interpretation of the standard.  The problem may also "
                "occur as a result of a corrupted code-stream.  Try re-opening the image with the "
                "resilient mode enabled.");
    if (hc.code == 74)
      kdu_raise("Illegal number of missing MSB's signalled in corrupted tag tree.  The value may not "
                "exceed 74 in any practical code-stream or any legal code-stream which is consistent "
                "with profile 0 or profile 1.  Try re-opening the image with the resilient mode "
                "enabled.");
    kdu_raise("Packet header contains a representation which is not strictly illegal, but unreasonably "
              "large so that it exceeds the dynamic range available for our internal representation!  "
              "The problem is most likely due to a corrupt or incorrectly constructed code-stream.  Try "
              "re-opening the image with the resilient mode enabled.");
  } catch (kd_marker_exception& m) {
    // A tile-part or packet marker inside the header: this tile-part holds no more packets.
    in->disable_marker_watch();
    // SOT hands control back at the tile-part boundary, while any other marker ends reading for
    // the tile.
    if (m.code == KDU_SOT)
      cs->active_tile = nullptr;
    else
      tile->finished_reading = true;
    return false;
  }
  // Body bytes follow in the same band and block order as the header, and only blocks with pending
  // bytes read any.
  if (total > 0) {
    try {
      for (int b = 0; b < resolution->num_bands; b++) {
        cs_precinct_band& pb = bands[b];
        for (int i = 0; i < pb.num_blocks; i++)
          if (pb.blocks[i].pending_bytes) pb.blocks[i].read_body_bytes(in, server);
      }
    } catch (kd_marker_exception&) {
      // The body was cut short by the next tile-part or packet; what was read stays.
      for (int b = 0; b < resolution->num_bands; b++)
        for (int i = 0; i < bands[b].num_blocks; i++) bands[b].blocks[i].pending_bytes = 0;
    }
  }
  in->disable_marker_watch();
  next_layer_idx++;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Packet header decoding for one code-block

void cs_block_state::append_byte(code_buffer_server* server, kdu_byte b) {
  // The chain grows by one server buffer each time the current one is full.
  if (buf_pos == KD_CODE_BUFFER_LEN) {
    code_buffer* nb = server->get();
    current_buf->next = nb;
    current_buf = nb;
    buf_pos = 0;
  }
  current_buf->buf[buf_pos++] = b;
}

// Decodes one block's part of a packet header. When a block is not yet included, the inclusion tag
// tree runs root first along its parent path, followed by the missing-MSB tree; afterwards a
// single bit decides inclusion. The chain record written for each layer is 2 bytes of layer index,
// then 3 bytes per codeword segment: a 15-bit length whose top bit flags another segment, and a
// pass count. num_passes 255 marks a discarded block, which is parsed but stores nothing.
kdu_int32 cs_block_state::parse_packet_header(kd_header_in& head, code_buffer_server* server,
                                              int layer_idx) {
  pending_bytes = 0;
  bool discarded = (num_passes == 255);
  if (included) {
    if (!head.get_bit()) return 0;
  } else {
    cs_block_state* path[40];
    int n = 0;
    for (cs_block_state* node = this; node && n < 40; node = node->parent) path[n++] = node;
    // The inclusion tree is decoded only far enough to tell whether its value is at most
    // layer_idx.
    int threshold = layer_idx + 1;
    int parent_w = 0;
    for (int i = n - 1; i >= 0; i--) {
      cs_block_state* node = path[i];
      // A child's value can be no less than its parent's, so its lower bound starts there.
      if (node->layer_wbar < parent_w) node->layer_w = node->layer_wbar = (kdu_uint16)parent_w;
      // Each 0 bit raises the value and each 1 bit fixes it. Example: bits 0, 0, 1 from 0 give w =
      // 2, wbar = 3. With layer 0, a single 0 bit leaves w = wbar = 1, which is only a bound.
      while (node->layer_w == node->layer_wbar && node->layer_w < threshold) {
        node->layer_wbar = (kdu_uint16)(node->layer_w + 1);
        if (!head.get_bit()) node->layer_w++;
      }
      parent_w = node->layer_w;
    }
    if (layer_w == layer_wbar) return 0;  // only a bound: not included yet
    if (layer_w != layer_idx) throw kd_header_code{21};
    parent_w = 0;
    for (int i = n - 1; i >= 0; i--) {
      cs_block_state* node = path[i];
      if (node->msbs_wbar < parent_w) node->msbs_w = node->msbs_wbar = (kdu_byte)parent_w;
      // The MSB tree has no threshold and is always decoded down to an exact value.
      while (node->msbs_w == node->msbs_wbar) {
        node->msbs_wbar = (kdu_byte)(node->msbs_w + 1);
        if (!head.get_bit()) {
          if (node->msbs_w >= 74) throw kd_header_code{74};
          node->msbs_w++;
        }
      }
      parent_w = node->msbs_w;
    }
    included = true;
    msbs_wbar = 3;  // Lblock
    stored_bytes = 0;
    if (!discarded) {
      first_buf = current_buf = server->get();
      buf_pos = 0;
    }
  }
  if (!discarded) {
    append_byte(server, (kdu_byte)(layer_idx >> 8));
    append_byte(server, (kdu_byte)layer_idx);
  }
  // Pass-count codeword: 0 gives 1; 10 gives 2; 11 plus 2 bits gives 3-5; 1111 plus 5 bits gives
  // 6-36; beyond that, 7 more bits give 37-164. Example: 1, 1, then 11 gives 6, so 5 more bits
  // follow, and 00000 keeps it at 6.
  int new_passes = 1 + head.get_bit();
  if (new_passes > 1) new_passes += head.get_bit();
  if (new_passes > 2) new_passes += head.get_bits(2);
  if (new_passes > 5) new_passes += head.get_bits(5);
  if (new_passes > 36) new_passes += head.get_bits(7);
  // Each leading 1 bit raises Lblock by one.
  while (head.get_bit()) {
    if (msbs_wbar == 255) throw kd_header_code{13};
    msbs_wbar++;
  }
  int g = passes_seen;
  int remaining = new_passes;
  // Splits the new passes into codeword segments. With RESTART, every pass is a segment. With
  // BYPASS, the first 10 passes form one segment and then segments alternate 2, 1, 2, ..., as at
  // passes 10-11, 12, 13-14. Otherwise all the new passes share one segment.
  while (remaining > 0) {
    int k;
    if (modes & Cmodes_RESTART)
      k = 1;
    else if (modes & Cmodes_BYPASS) {
      if (g < 10)
        k = 10 - g;
      else
        k = ((g - 10) % 3 == 0) ? 2 : 1;
      if (k > remaining) k = remaining;
    } else {
      k = remaining;
    }
    int nbits = msbs_wbar;
    // The length field has Lblock + floor(log2 k) bits. Example: Lblock 3 with k = 10 gives 3 + 3
    // = 6 bits.
    for (int v = k; v > 1; v >>= 1) nbits++;
    kdu_int32 len = 0;
    for (int i = 0; i < nbits; i++) {
      len = (len << 1) | head.get_bit();
      // Lengths must fit the 15 bits of a chain word, and the block's bytes in one packet must
      // stay below 65536.
      if (len >= 0x8000) throw kd_header_code{13};
    }
    if (pending_bytes + len >= 0x10000) throw kd_header_code{13};
    pending_bytes += len;
    remaining -= k;
    if (!discarded) {
      int word = len | (remaining > 0 ? 0x8000 : 0);
      append_byte(server, (kdu_byte)(word >> 8));
      append_byte(server, (kdu_byte)word);
      append_byte(server, (kdu_byte)k);
    }
    g += k;
  }
  // passes_seen carries the BYPASS segment pattern across layers and saturates at 0xFFFF.
  passes_seen = (kdu_uint16)(g > 0xFFFF ? 0xFFFF : g);
  if (!discarded) {
    int total = num_passes + new_passes;
    // Capped at 254, so that 255 keeps its discarded meaning.
    num_passes = (kdu_byte)(total > 254 ? 254 : total);
  }
  return pending_bytes;
}

// Moves a block's pending body bytes into its chain, or reads and drops them for a discarded
// block. A short or failed read stops early, and stored_bytes counts only the bytes actually kept.
void cs_block_state::read_body_bytes(codestream_input* in, code_buffer_server* server) {
  int n = pending_bytes;
  pending_bytes = 0;
  if (num_passes == 255) {
    kdu_byte scratch[KD_CODE_BUFFER_LEN];
    while (n > 0) {
      int k = n < KD_CODE_BUFFER_LEN ? n : KD_CODE_BUFFER_LEN;
      int got = in->read(scratch, k);
      if (got <= 0) break;
      n -= got;
    }
    return;
  }
  while (n > 0) {
    if (buf_pos == KD_CODE_BUFFER_LEN) {
      code_buffer* nb = server->get();
      current_buf->next = nb;
      current_buf = nb;
      buf_pos = 0;
    }
    int room = KD_CODE_BUFFER_LEN - buf_pos;
    int k = n < room ? n : room;
    int got = in->read(current_buf->buf + buf_pos, k);
    if (got <= 0) break;
    buf_pos = (kdu_byte)(buf_pos + got);
    stored_bytes += got;
    n -= got;
    // Fewer bytes than asked for means the input has run dry.
    if (got < k) break;
  }
}

namespace {
// Reads a code-block's chain from its start up to the write position.
struct chain_reader {
  // end_buf and end_pos mark the writer's position; reading stops there.
  code_buffer* buf;
  int pos;
  code_buffer* end_buf;
  int end_pos;
  bool get(kdu_byte& b) {
    if (!buf) return false;
    if (buf == end_buf && pos >= end_pos) return false;
    if (pos == KD_CODE_BUFFER_LEN) {
      buf = buf->next;
      pos = 0;
      if (!buf || (buf == end_buf && pos >= end_pos)) return false;
    }
    b = buf->buf[pos++];
    return true;
  }
  // Copies n bytes; returns the count copied.
  int copy(kdu_byte* dst, int n) {
    int done = 0;
    while (done < n && buf) {
      if (pos == KD_CODE_BUFFER_LEN) {
        if (buf == end_buf) break;
        buf = buf->next;
        pos = 0;
        continue;
      }
      int lim = (buf == end_buf) ? end_pos : KD_CODE_BUFFER_LEN;
      int k = lim - pos;
      if (k <= 0) break;
      if (k > n - done) k = n - done;
      memcpy(dst + done, buf->buf + pos, k);
      pos += k;
      done += k;
    }
    return done;
  }
};
}  // namespace

// Rebuilds the block's byte buffer and per-pass arrays from the chain, for layers below
// max_layers. A segment's length goes on its first pass, and its other passes get 0. A layer's
// last pass gets slope 0xFFFF - layer_idx, and its other passes get 0. Example: layer 2 with one
// segment of 120 bytes over 3 passes gives lengths 120, 0, 0 and slopes 0, 0, 65533.
void cs_block_state::retrieve_data(cs_block* block, int max_layers) {
  block->missing_msbs = msbs_w;
  block->num_passes = 0;
  // missing_msbs is reported even when the block has no usable data.
  if (!included || !first_buf || num_passes == 255) return;
  // Reserves two bytes beyond the stored data, growing with 4096 bytes of slack.
  if (block->max_bytes < stored_bytes + 2) block->ensure_bytes(stored_bytes + 4096);
  if (block->max_passes < num_passes) block->ensure_passes(num_passes + 32);
  chain_reader rd{first_buf, 0, current_buf, buf_pos};
  int passes = 0, bytes = 0;
  int seg_lens[256];
  int seg_passes[256];
  for (;;) {
    kdu_byte h, l;
    if (!rd.get(h) || !rd.get(l)) break;
    int layer_idx = (h << 8) | l;
    // Layers are recorded in ascending order, so the first one at or beyond the limit ends the
    // rebuild.
    if (layer_idx >= max_layers) break;
    int nseg = 0;
    bool more = true;
    bool ok = true;
    while (more) {
      kdu_byte a, b, k;
      if (!rd.get(a) || !rd.get(b) || !rd.get(k)) {
        ok = false;
        break;
      }
      more = (a & 0x80) != 0;
      // Segments beyond 256 are still read past but not kept.
      if (nseg < 256) {
        seg_lens[nseg] = ((a & 0x7F) << 8) | b;
        seg_passes[nseg] = k;
        nseg++;
      }
    }
    if (!ok) break;
    int layer_passes = 0;
    for (int s = 0; s < nseg; s++) layer_passes += seg_passes[s];
    if (passes + layer_passes > block->max_passes) block->ensure_passes(passes + layer_passes + 32);
    bool stop = false;
    int pass_in_layer = 0;
    for (int s = 0; s < nseg && !stop; s++) {
      int len = seg_lens[s];
      if (bytes + len > block->max_bytes - 2) block->ensure_bytes(bytes + len + 4096);
      int got = rd.copy(block->byte_buffer + bytes, len);
      // A segment cut short, as when a body ended early, stops the rebuild; passes from earlier
      // complete segments stay counted.
      if (got < len) {
        stop = true;
        break;
      }
      bytes += len;
      for (int k = 0; k < seg_passes[s]; k++, pass_in_layer++) {
        block->pass_lengths[passes] = (k == 0) ? len : 0;
        block->pass_slopes[passes] =
            (pass_in_layer == layer_passes - 1) ? (kdu_uint16)(0xFFFF - layer_idx) : (kdu_uint16)0;
        passes++;
      }
    }
    if (stop) break;
  }
  block->num_passes = passes;
}

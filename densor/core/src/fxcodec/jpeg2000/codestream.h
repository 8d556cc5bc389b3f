// Code-stream internals: byte input with marker detection, marker reader, code buffers, the
// packed-header stores, the tile/precinct/code-block hierarchy and the packet machinery.
#pragma once

#include "fxcodec/jpeg2000/kdu_compressed.h"
#include "fxcodec/jpeg2000/kdu_params.h"

struct codestream_state;
struct cs_tile;
struct cs_tile_component;
struct cs_resolution;
struct cs_subband;
struct cs_precinct;

// ---------------------------------------------------------------------------------------------
// Code buffers: 28 data bytes each, served from blocks of 200 and recycled through a free list.

struct code_buffer {
  // Links a buffer to the next one in a data chain, and also serves as the free-list link once the
  // buffer is released.
  code_buffer* next;
  kdu_byte buf[28];
};
// Must equal the size of buf. packed_header_input starts write_pos at this value, so a fresh write
// cursor looks like a full buffer.
constexpr int KD_CODE_BUFFER_LEN = 28;

class code_buffer_server {
 public:
  code_buffer_server() = default;
  ~code_buffer_server();
  code_buffer* get();
  // Pushes the buffer onto the front of the free list and overwrites its next field, so any chain
  // link it held is lost. Each buffer must be released exactly once and not used afterwards, since
  // it now sits in the free list.
  void release(code_buffer* buf) {
    buf->next = free_list;
    free_list = buf;
    buffers_in_use--;
  }
  // Saves next before each release because release overwrites that field with the free-list link.
  // A null chain does nothing.
  void release_chain(code_buffer* buf) {
    while (buf) {
      code_buffer* n = buf->next;
      release(buf);
      buf = n;
    }
  }
  int ref_count = 1;
  kdu_long structure_bytes = 0;
  kdu_long cache_threshold = 0;
  kdu_long buffers_in_use = 0;
  kdu_long peak_buffers_in_use = 0;
  kdu_long total_buffers = 0;

 private:
  // Buffers are allocated 200 at a time inside these blocks, and the blocks are chained through
  // next.
  struct block {
    block* next;
    code_buffer bufs[200];
  };
  block* blocks = nullptr;
  code_buffer* free_list = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Byte input. A marker code met inside packet data is thrown as this object.

struct kd_marker_exception {
  kdu_uint16 code;
};

// A buffered byte source used for both compressed data and packed headers. The subclass's load()
// refills the range from buffer to end, and get_byte hands out bytes from next. It can optionally
// watch for marker codes.
class codestream_input {
 public:
  virtual ~codestream_input();
  virtual kdu_long skip(kdu_long count);
  // Fails once the input is exhausted, or when load() has nothing more. While markers are watched,
  // a byte above 0x8F that comes straight after 0xFF is a marker code, not packet data, and goes
  // to process_unexpected_marker. So FF 91 triggers it, while FF 7F is passed on as ordinary data.
  bool get_byte(kdu_byte& b) {
    if (exhausted) return false;
    if (next == end && !load()) return false;
    b = *next++;
    if (watch_markers) {
      if (last_was_ff && b > 0x8F) process_unexpected_marker(b);
      last_was_ff = (b == 0xFF);
    }
    return true;
  }
  // The high byte goes to the lower address, so 0xFF91 is read back as FF then 91. When next is at
  // the buffer start, this relies on the spare bytes in storage before buffer. It also clears
  // exhausted so the bytes can be read again.
  void put_back(kdu_uint16 code) {
    // Two bytes go back in front of `next`; room for them is kept before the buffer.
    *--next = (kdu_byte)code;
    *--next = (kdu_byte)(code >> 8);
    exhausted = false;
  }
  // Works like put_back for a single byte; it uses one spare byte when next sits at buffer.
  void put_back_byte(kdu_byte b) {
    *--next = b;
    exhausted = false;
  }
  int read(kdu_byte* buf, int count);
  bool is_exhausted() const { return exhausted; }
  // After this, get_byte returns false without calling load(), until put_back or put_back_byte
  // clears the flag.
  void set_exhausted() {
    exhausted = true;
    if (exhausted) last_was_ff = false;
  }
  // Forgets any 0xFF seen before watching began, so that byte cannot pair with the first watched
  // byte and look like a marker.
  void enable_marker_watch() {
    watch_markers = true;
    last_was_ff = false;
  }
  void disable_marker_watch() {
    watch_markers = false;
    if (exhausted) last_was_ff = false;
  }

 protected:
  // Called only when next has reached end. It must point buffer, next and end at new data, or
  // return false when the source has none left.
  virtual bool load() = 0;
  void process_unexpected_marker(kdu_byte b);
  // Six spare bytes come before the 512-byte buffer, so put_back and put_back_byte can move next
  // below buffer.
  kdu_byte storage[6 + 512];
  kdu_byte* buffer = storage + 6;
  kdu_byte* next = storage + 6;
  kdu_byte* end = storage + 6;
  bool exhausted = false;
  bool watch_markers = false;
  bool last_was_ff = false;
  bool reject_all_markers = false;
};

class compressed_input : public codestream_input {
 public:
  explicit compressed_input(kdu_compressed_source* src);
  kdu_long skip(kdu_long count) override;
  void seek(kdu_long address);
  // Counts from the address of buffer[0], so pushed-back bytes before buffer give a smaller
  // address. With buffer_address 1000 and next two bytes before buffer, the result is 998.
  kdu_long get_address() const { return buffer_address + (next - buffer); }
  kdu_long bytes_consumed();
  bool seekable() const { return can_seek; }

 protected:
  bool load() override;

 private:
  kdu_compressed_source* source;
  kdu_long buffer_address = 0;  // source address of buffer[0]
  kdu_long limit_address = 0x3FFFFFFF;
  kdu_long highest_address = 0;
  bool can_seek = false;
};

class marker_reader {
 public:
  // Reads marker segments from the given input; code, length and body describe the last one read.
  marker_reader(codestream_input* in, codestream_state* cs) : input(in), codestream(cs) {}
  // body is released with kd_free, so it must come from the matching allocator.
  ~marker_reader() { kd_free(body); }
  bool read_marker(bool ignore_low_codes, bool search);
  // body is kept rather than freed, so its storage stays available.
  void clear() {
    code = 0;
    length = 0;
  }
  int code = 0;
  int length = 0;
  kdu_byte* body = nullptr;

 private:
  codestream_input* input;
  codestream_state* codestream;
  int capacity = 0;
  bool reserved_warned = false;
};

// ---------------------------------------------------------------------------------------------
// Packed packet headers (PPM, PPT) and tile-part lengths (TLM).

struct kd_segment_copy {
  // A copied marker segment; next chains the copies into a list.
  int code;
  int length;
  kdu_byte* body;
  int pos;
  int z;
  kd_segment_copy* next;
};

class packed_header_input;

// Keeps packed packet-header segments, copied in by add_segment, in a list starting at head.
// is_ppm tells main-header PPM data apart from tile-part PPT data.
class packed_header_store {
 public:
  explicit packed_header_store(bool ppm) : is_ppm(ppm) {}
  ~packed_header_store();
  void add_segment(int code, int length, const kdu_byte* body);
  void transfer_tile_part(packed_header_input* dest);
  void skip_tile_part();
  bool is_ppm;

 private:
  bool read_byte(kdu_byte& b);
  kd_segment_copy* head = nullptr;
};

// Serves packed packet headers as a codestream_input, so kd_header_in can parse them the same way
// as in-stream headers. The bytes sit in a chain of code buffers taken from server, starting at
// first. Reading happens at read_buf/read_pos and writing at write_buf/write_pos.
class packed_header_input : public codestream_input {
 public:
  explicit packed_header_input(code_buffer_server* server) : server(server) {}
  ~packed_header_input() override;
  void append(const kdu_byte* data, int num_bytes);

 protected:
  bool load() override;

 private:
  code_buffer_server* server;
  code_buffer* first = nullptr;
  code_buffer* read_buf = nullptr;
  int read_pos = 0;
  code_buffer* write_buf = nullptr;
  int write_pos = KD_CODE_BUFFER_LEN;
};

// One node in a tile's list of tile-part start addresses.
struct kd_tpart_address {
  kdu_long address;
  kd_tpart_address* next;
};

// The per-tile entry in codestream_state. tpart_tail lets a node be appended without walking the
// list, and tile stays null until the tile is created.
struct kd_tile_ref {
  kd_tpart_address* tpart_head = nullptr;
  kd_tpart_address* tpart_tail = nullptr;
  cs_tile* tile = nullptr;
  bool discarded = false;
  bool tpart_list_closed = false;
};

// Holds copied TLM segments until translate turns them into per-tile address lists, starting from
// the first SOT address. List nodes come from 32-node blocks, with a free list for reuse.
class tile_part_address_table {
 public:
  ~tile_part_address_table();
  void add_segment(int length, const kdu_byte* body);
  void translate(kdu_long first_sot_address, int num_tiles, kd_tile_ref* refs);
  void append_address(kd_tile_ref& ref, kdu_long address);
  bool translated = false;

 private:
  kd_segment_copy* head = nullptr;
  struct node_block {
    node_block* next;
    kd_tpart_address nodes[32];
  };
  node_block* blocks = nullptr;
  kd_tpart_address* free_nodes = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The code-block record the code-stream lends out; the subband decoder takes from it what the
// block decoder needs.

struct cs_block {
  kdu_coords size;
  kdu_dims region;
  int orientation = 0;
  int modes = 0;
  int K_max_prime = 0;
  int missing_msbs = 0;
  int num_passes = 0;
  int* pass_lengths = nullptr;
  kdu_uint16* pass_slopes = nullptr;
  int max_passes = 0;
  kdu_byte* byte_buffer = nullptr;  // first data byte; one spare byte sits in front
  int max_bytes = 0;
  // The block decoder's sample and context words when blocks are decoded on the caller's thread
  // (workers have their own).
  kdu_int32* sample_buffer = nullptr;
  kdu_int32* context_buffer = nullptr;
  ~cs_block();
  void ensure_decoder_buffers();
  void ensure_bytes(int n);
  void ensure_passes(int n);
};

// ---------------------------------------------------------------------------------------------
// Per code-block state and tag-tree nodes (one record each).

struct cs_block_state {
  code_buffer* first_buf;
  code_buffer* current_buf;
  cs_block_state* parent;
  kdu_int32 stored_bytes;
  kdu_int32 pending_bytes;
  kdu_uint16 layer_w;
  kdu_uint16 layer_wbar;
  kdu_byte buf_pos;
  kdu_byte modes;
  kdu_byte msbs_w;
  kdu_byte msbs_wbar;  // after first inclusion: Lblock
  kdu_byte num_passes;  // 255: discarded
  kdu_uint16 passes_seen;
  bool included;

  // Reads header bits through kd_header_in, whose get_bit throws the kd_header_in pointer when the
  // input runs dry, so callers must be ready to catch it.
  kdu_int32 parse_packet_header(class kd_header_in& head, code_buffer_server* server, int layer_idx);
  void read_body_bytes(codestream_input* in, code_buffer_server* server);
  void retrieve_data(cs_block* block, int max_layers);
  void append_byte(code_buffer_server* server, kdu_byte b);
};

struct cs_precinct_band {
  kdu_dims block_indices;
  cs_block_state* blocks;  // leaves then upper tag-tree levels
  int num_blocks;
};

struct cs_precinct {
  cs_resolution* resolution;
  kdu_coords idx;  // relative to the resolution's first precinct
  int next_layer_idx;
  int num_packets_accounted;
  int required_layers;
  int num_outstanding_blocks;
  bool complete;
  cs_precinct_band bands[4];
  cs_block_state* records;
  int num_records;

  bool read_packet();
  void release_data(code_buffer_server* server);
};

// RELEASED has bit 0 set, just like LIVE, so testing bit 0 alone cannot tell the two apart.
enum kd_precinct_state : kdu_byte { KD_PRECINCT_EMPTY = 0, KD_PRECINCT_LIVE = 1, KD_PRECINCT_RELEASED = 3 };

struct cs_precinct_ref {
  cs_precinct* precinct;
  kd_precinct_state state;
};

struct cs_subband {
  cs_resolution* resolution;
  int orientation;  // 0 LL, 1 HL, 2 LH, 3 HH
  kdu_dims dims;
  kdu_dims region;
  int epsilon, K_max, K_max_prime;
  float delta;
  kdu_coords block_origin;
  kdu_coords block_size;
  kdu_dims block_indices;
  kdu_coords blocks_per_precinct;
  // Holds the exponents of blocks_per_precinct: 4 by 2 blocks per precinct gives 2 by 1.
  kdu_coords log2_blocks_per_precinct;

  cs_block* open_block(kdu_coords idx);
  void close_block(cs_block* block);
  cs_block_state* blk_state;
  cs_precinct* blk_precinct;
};

struct cs_resolution {
  cs_tile_component* tile_comp;
  int res_level;
  int dwt_level;
  kdu_dims dims;
  kdu_coords precinct_size;
  kdu_coords precinct_origin;
  kdu_dims precinct_indices;
  cs_precinct_ref* precinct_refs;
  int num_bands;
  cs_subband bands[4];  // bands[0] is LL at level 0; HL, LH, HH are bands[0..2] above it
  int seq_cursor;  // raster index of the next precinct in position progressions
};

struct cs_tile_component {
  cs_tile* tile;
  int cnum;
  kdu_coords sub_sampling;
  kdu_dims dims;
  int dwt_levels;
  int apparent_dwt_levels;
  bool reversible;
  int kernel_id;
  kdu_coords blk;
  int modes;
  bool use_precincts;
  int extra_bits;
  int precision;
  bool is_signed;
  cs_resolution* resolutions;  // dwt_levels + 1 of them
};

// The bounds of one progression: the first resolution and component, the limits on layer,
// resolution and component, and the progression order.
struct kd_progression {
  int res_min, comp_min, layer_lim, res_lim, comp_lim, order;
};

// Walks a tile's packets in order: call init once, then next_in_sequence until it returns false.
// The counters layer, res, comp, pidx, py and px keep the place between calls. The grid values and
// the per-component start and step arrays serve the position-major orders.
class cs_packet_sequence {
 public:
  void init(cs_tile* tile);
  // The precinct (resolution and raster index) of the next packet, or false.
  bool next_in_sequence(cs_resolution*& res, int& precinct_raster);

 private:
  bool next_progression();
  bool next_layer_major(cs_resolution*& res, int& p);
  bool next_position_major(cs_resolution*& res, int& p);
  bool check_position(int c, int r, int& p, cs_resolution*& res);
  void compute_grid();
  cs_tile* tile = nullptr;
  kd_progression prog = {};
  bool have_prog = false;
  int poc_record = 0;
  int poc_inst = 0;
  bool uses_poc = false;
  bool poc_from_tile = false;
  int layer = 0, res = 0, comp = 0, pidx = 0;
  kdu_long py = 0, px = 0;
  kdu_long grid_start_y = 0, grid_start_x = 0, grid_step_y = 0, grid_step_x = 0;
  kdu_long* comp_start_y = nullptr;
  kdu_long* comp_start_x = nullptr;
  kdu_long* comp_step_y = nullptr;
  kdu_long* comp_step_x = nullptr;
  kdu_long limit_y = 0, limit_x = 0;
  bool done = false;
  bool first_poc_checked = false;
 public:
  ~cs_packet_sequence();
 private:
  bool pow2_subsampling = true;
  int max_dwt_levels = 0;
};

class kd_header_in;

struct cs_tile {
  codestream_state* codestream;
  int tnum;
  kdu_coords t_idx;
  kdu_dims dims;
  int num_components;
  int num_layers;  // Clayers
  int max_relevant_layers;
  int max_dwt_levels;
  bool use_sop, use_eph, use_ycc;
  kdu_coords coding_origin;
  cs_tile_component* comps;
  int sequenced_packets;  // packets read so far; the expected SOP number
  int num_tparts;
  int tparts_seen;
  cs_packet_sequence sequence;
  packed_header_store* ppt_store;
  packed_header_input* packed_headers;
  kdu_long next_sot_address;  // -1 unknown
  kdu_long needed_packets;
  kdu_long needed_packets_read;
  bool initialized, is_open, closed, finished_reading;

  void initialize();
  void open();
  void close();
  void release();
  bool read_packets();  // reads the active tile-part's packets until none can be read
};

// ---------------------------------------------------------------------------------------------

struct kd_comment {
  char* text;
  int num_bytes;
  kd_comment* next;
};

struct codestream_state {
  compressed_input* input = nullptr;
  marker_reader* marker = nullptr;
  siz_params* siz = nullptr;
  code_buffer_server* buffer_server = nullptr;
  packed_header_store* ppm_store = nullptr;
  tile_part_address_table* tpart_addresses = nullptr;
  kd_comment* comments = nullptr;
  int profile = 2;
  int num_components = 0;
  kdu_coords* sub_sampling = nullptr;
  int* precision = nullptr;
  bool* is_signed = nullptr;
  float* crg_y = nullptr;
  float* crg_x = nullptr;
  kdu_dims image;
  kdu_dims tile_partition;
  kdu_coords tile_grid;  // rows, cols
  kd_tile_ref* tile_refs = nullptr;
  int first_apparent_component = 0;
  int num_apparent_components = 0;
  int discard_levels = 0;
  int max_layers = 0xFFFF;
  kdu_dims region;
  int min_dwt_levels = 100;
  int max_tile_layers = 1;
  bool tiles_accessed = false;
  bool tlm_seen = false;
  int num_open_tiles = 0;
  cs_tile* active_tile = nullptr;
  cs_block block;
  bool block_out = false;
  kdu_long pending_sot_address = -1;  // where the next SOT is expected; -1 when unknown
  bool last_tpart_open_ended = false;

  ~codestream_state();
  void construct_geometry();
  void read_main_header();
  cs_tile* create_tile(kdu_coords idx);
  bool read_tile_part_header(cs_tile* wanted);
  void warn_profile(const char* text);
};

cs_precinct* cs_tile_get_precinct(cs_resolution* res, int raster_idx);
void cs_tile_account_packet(cs_tile* tile, cs_precinct* p);

// Reads bits of packet headers with bit-stuffing; throws itself when its source runs dry.
class kd_header_in {
 public:
  explicit kd_header_in(codestream_input* src) : source(src) {}
  // Takes a new byte when the current one is used up. After a 0xFF byte, the next byte gives only
  // 7 bits, because its top bit is a stuffed zero; with bytes FF 4A, the second byte yields bits 6
  // down to 0 of 0x4A. At the end of input it throws its own pointer.
  int get_bit() {
    if (bits_left == 0) {
      if (!source->get_byte(byte)) throw this;
      bits_left = (last_byte == 0xFF) ? 7 : 8;
      last_byte = byte;
    }
    bits_left--;
    return (byte >> bits_left) & 1;
  }
  // Bits come most significant first: reading 1, 0, 1 with n = 3 gives 5, and n = 0 gives 0.
  int get_bits(int n) {
    int v = 0;
    while (n--) v = (v << 1) | get_bit();
    return v;
  }
  // A header that ends on a 0xFF byte is followed by a stuffed byte. Consuming it here keeps that
  // byte out of the packet body. Throws like get_bit if the byte is missing.
  void finish() {
    if (last_byte == 0xFF && bits_left == 0) {
      if (!source->get_byte(byte)) throw this;
      last_byte = byte;
    }
  }
  codestream_input* source;

 private:
  kdu_byte byte = 0;
  kdu_byte last_byte = 0;
  int bits_left = 0;
};

// Thrown (as the 16-bit code) by packet-header decoding for values beyond our representation.
struct kd_header_code {
  kdu_uint16 code;
};

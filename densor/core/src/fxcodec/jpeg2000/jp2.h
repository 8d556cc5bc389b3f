// The JP2 file format, far enough to decode one image: box reading, the JP2 header box and its
// sub-boxes, colour descriptions with embedded ICC profiles, and conversion to sRGB.
#pragma once

#include "fxcodec/jpeg2000/kdu_compressed.h"
#include "fxcodec/jpeg2000/kdu_messages.h"

// Errors in the JP2 file structure, as distinct from errors inside the code-stream.
[[noreturn]] inline void jp2_error(const char* text) { kdu_raise(text, KDU_JP2_ERROR); }

kdu_uint32 jp2_4cc_from_string(const char* s);

extern const kdu_uint32 jp2_signature_4cc, jp2_file_type_4cc, jp2_header_4cc, jp2_image_header_4cc,
    jp2_bits_per_component_4cc, jp2_colour_4cc, jp2_palette_4cc, jp2_component_mapping_4cc,
    jp2_channel_definition_4cc, jp2_resolution_4cc, jp2_capture_resolution_4cc,
    jp2_display_resolution_4cc, jp2_codestream_4cc, jp2_placeholder_4cc, jp2_opacity_4cc;

struct jp2_locator {
  kdu_int32 file_pos = 0;
  kdu_int32 bin_id = -1;
  kdu_int32 bin_pos = 0;
};

class jp2_family_src {
 public:
  virtual ~jp2_family_src();
  void open(kdu_compressed_source* src);
  void close();
  virtual void acquire_lock() {}
  virtual void release_lock() {}
  kdu_compressed_source* source = nullptr;
  bool seekable = false;
  kdu_long source_pos = -1;
  int open_counter = 0;
};

class jp2_input_box : public kdu_compressed_source {
 public:
  ~jp2_input_box() override;
  bool close() override;
  int capabilities() override { return capabilities_; }
  int read_bytes(kdu_byte* buf, int num_bytes) override;
  bool seek_to(kdu_long offset) override;
  kdu_long current_pos() override { return pos - contents_start; }
  bool open(jp2_input_box* super_box);
  virtual bool open(jp2_family_src* family, jp2_locator locator);
  bool open_next();
  void transplant(jp2_input_box& donor);
  bool read_word4(kdu_uint32& v);
  bool read_word2(kdu_uint16& v);
  bool read_byte(kdu_byte& v) { return read_bytes(&v, 1) == 1; }
  kdu_uint32 get_box_type() const { return box_type; }
  kdu_long bytes_left() const { return open_ended ? -1 : contents_end - pos; }
  bool is_open() const { return is_open_; }

 protected:
  bool read_box_header(kdu_long start, bool top_level);
  jp2_family_src* family = nullptr;
  jp2_input_box* parent_box = nullptr;
  jp2_locator locator;
  kdu_uint32 box_type = 0;
  kdu_long box_length = 0;
  int header_length = 0;
  kdu_long contents_start = 0, contents_end = 0, pos = 0;
  kdu_long next_box_pos = -1;  // where open_next continues; -1 when it cannot
  bool open_ended = false;
  bool is_open_ = false;
  bool locked = false;
  int capabilities_ = 0;
};

struct jp2_dimensions {
  int height = 0, width = 0, num_components = 0;
  int* depths = nullptr;
  int compression = 0;
  bool unkc = false, ipr = false;
  bool initialized = false;
  bool bpcc_needed = false;
  ~jp2_dimensions() { kd_free(depths); }
  int get_depth(int c) const { return depths[c] < 0 ? -depths[c] : depths[c]; }
  bool is_signed(int c) const { return depths[c] < 0; }
};

struct jp2_palette {
  int num_entries = 0, lut_count = 0;
  int* lut_depths = nullptr;
  kdu_int32** lut_entries = nullptr;
  bool initialized = false;
  ~jp2_palette();
  int get_entry_count() const { return num_entries; }
  int get_lut_count() const { return lut_count; }
  int get_lut_depth(int l) const { return lut_depths[l] < 0 ? -lut_depths[l] : lut_depths[l]; }
  bool is_lut_signed(int l) const { return lut_depths[l] < 0; }
  void fill_lut(int l, kdu_int16* out) const;
};

struct j2_cmap_channel {
  int component, lut, bit_depth;
  bool is_signed;
};

struct j2_component_map {
  j2_cmap_channel* channels = nullptr;
  int num_channels = 0;
  bool cmap_box_read = false;
  ~j2_component_map() { kd_free(channels); }
};

struct jp2_channel_colour {
  int cmap_channel[3];
  int codestream_idx[3];
  int component[3];
  int lut[3];
  int bit_depth;
  bool is_signed;
  kdu_int32 chroma_key;
};

struct jp2_channels {
  int num_colours = 0;
  jp2_channel_colour* colours = nullptr;
  bool whole_image[3] = {false, false, false};
  bool cdef_read = false;
  ~jp2_channels() { kd_free(colours); }
  int get_colour_count() const { return num_colours; }
  bool get_colour_source(int i, int& component, int& lut, int& codestream_idx) const;
  void grow(int n);
};

struct jp2_resolution_info {
  float display_aspect = 0, capture_aspect = 0;
  float display_res = 0, capture_res = 0;
  bool display_set = false, capture_set = false;
  bool read = false;
  float get_res(bool for_display) const { return for_display ? display_res : capture_res; }
};

class jp2_embedded_icc {
 public:
  ~jp2_embedded_icc() { kd_free(data); }
  // Takes ownership of the bytes. A profile that cannot be read (cut short, unknown signatures,
  // malformed tags) is not an error of the file: it is reported as a warning and left unusable,
  // and the image's colours stay as decoded, as other readers leave them.
  void init(kdu_byte* bytes, int box_bytes);
  // Whether the profile can be read and describes a space the conversion handles: one colour with
  // a tone curve, or three through tone curves and an invertible colorant matrix with an XYZ
  // connection space.
  bool usable() const { return readable && !uses_luts && xyz_pcs && (input_class || display_class); }
  bool readable = false;
  bool sample_tone_curve(int channel, float* values, int bits) const;
  bool get_colorant(int c, double xyz[3]) const;
  kdu_byte* data = nullptr;
  int length = 0;
  int num_colours = 0;
  bool xyz_pcs = false, input_class = false, display_class = false, output_class = false;
  int tag_count = 0;
  int trc_offsets[3] = {0, 0, 0};
  int primary_offsets[3] = {0, 0, 0};
  bool uses_luts = false;

 private:
  kdu_uint32 word(int off) const;
  bool read(int box_bytes);
};

class jp2_colour {
 public:
  ~jp2_colour();
  bool read_colr(jp2_input_box& box);  // false: the box was skipped without being accepted
  void finalize(jp2_channels& channels);
  int get_space_code() const { return space_code; }
  int space_code = -1;
  int num_colours = 0;
  int precedence = 0, approx = 0;
  jp2_embedded_icc* icc = nullptr;
  kdu_byte vendor_id[16] = {};
  kdu_byte* vendor_data = nullptr;
  int vendor_bytes = 0;
  int ep_precision[3] = {-1, -1, -1};
  int ep_range[3] = {-1, -1, -1};
  int ep_offset[3] = {-1, -1, -1};
  kdu_uint32 ep_illuminant = 0;
  kdu_uint16 ep_temperature = 0;
  bool accepted = false;
};

struct jp2_header_state {
  jp2_dimensions dimensions;
  jp2_colour colour;
  jp2_palette palette;
  j2_component_map component_map;
  jp2_channels channels;
  jp2_resolution_info resolution;
};

class jp2_source : public jp2_input_box {
 public:
  ~jp2_source() override;
  bool open(jp2_family_src* family, jp2_locator locator) override;
  bool read_header();
  void close_source();
  jp2_dimensions& access_dimensions() { return header->dimensions; }
  jp2_colour& access_colour() { return header->colour; }
  jp2_palette& access_palette() { return header->palette; }
  jp2_channels& access_channels() { return header->channels; }
  jp2_resolution_info& access_resolution() { return header->resolution; }
  bool header_complete() const { return header_done; }

 private:
  void read_jp2h(jp2_input_box& box);
  void finish_header();
  bool signature_seen = false, ftyp_seen = false, jp2h_seen = false, header_done = false;
  kdu_long header_bytes = 0;
  jp2_family_src* header_family = nullptr;
  int header_open_counter = -1;
  jp2_header_state* header = nullptr;
};

// Conversion of decoded colour to sRGB: fixed-point tables and matrices built from a JP2 colour
// description. Samples are 16-bit values with 13 fraction bits (nominal range -4096..4095).
class jp2_colour_to_srgb {
 public:
  explicit jp2_colour_to_srgb(const jp2_colour& colour);
  ~jp2_colour_to_srgb();
  int num_colours = 0;  // 0: cannot convert
  bool changes_anything() const;
  bool map_grey_line(kdu_int32* line, int width) const;
  bool map_rgb_lines(kdu_int32* l0, kdu_int32* l1, kdu_int32* l2, int width) const;
  bool use_ict = false, use_matrix = false, identity_curves = true, skip_primary_matrix = true;
  float offsets[3] = {0, 0, 0};
  kdu_int32 ioffsets[3] = {0, 0, 0};
  float ycc_matrix[9];
  kdu_int32 iycc_matrix[9];
  float primary_matrix[9];
  kdu_int32 iprimary_matrix[9];
  kdu_int16* tone_curves[3] = {nullptr, nullptr, nullptr};
  kdu_int16* srgb_curve = nullptr;
  kdu_int16* lum_curve = nullptr;
};

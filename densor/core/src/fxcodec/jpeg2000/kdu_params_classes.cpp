// The marker-segment classes of the parameter database: attribute declarations and the parsing of
// SIZ, COD/COC, QCD/QCC, RGN, POC and CRG segments.
#include <cmath>

#include "fxcodec/jpeg2000/kdu_params.h"

// Each text spells its own name, so a look-up by identity or by content finds the same attribute.
const char Sprofile[] = "Sprofile", Ssize[] = "Ssize", Sorigin[] = "Sorigin", Stiles[] = "Stiles",
           Stile_origin[] = "Stile_origin", Scomponents[] = "Scomponents", Ssigned[] = "Ssigned",
           Sprecision[] = "Sprecision", Ssampling[] = "Ssampling", Sdims[] = "Sdims";
const char Cycc[] = "Cycc", Clayers[] = "Clayers", Cuse_sop[] = "Cuse_sop", Cuse_eph[] = "Cuse_eph",
           Corder[] = "Corder", Calign_blk_last[] = "Calign_blk_last", Clevels[] = "Clevels",
           Creversible[] = "Creversible", Ckernels[] = "Ckernels", Cuse_precincts[] = "Cuse_precincts",
           Cprecincts[] = "Cprecincts", Cblk[] = "Cblk", Cmodes[] = "Cmodes", Cweight[] = "Cweight",
           Clev_weights[] = "Clev_weights", Cband_weights[] = "Cband_weights";
const char Qguard[] = "Qguard", Qderived[] = "Qderived", Qstep[] = "Qstep", Qabs_steps[] = "Qabs_steps",
           Qabs_ranges[] = "Qabs_ranges";
const char Rshift[] = "Rshift", Rlevels[] = "Rlevels", Rweight[] = "Rweight";
const char Porder[] = "Porder";
const char CRGoffset[] = "CRGoffset";
const char ORGtparts[] = "ORGtparts", ORGgen_plt[] = "ORGgen_plt", ORGgen_tlm[] = "ORGgen_tlm";

namespace {

// Thrown by the field reader when a field would pass the end of the segment body.
struct kd_field_overrun {
  // Offset from the segment start at which the failed read began; the catch sites ignore it.
  int pos;
};

class field_reader {
 public:
  field_reader(const kdu_byte* bytes, int num_bytes) : start(bytes), p(bytes), end(bytes + num_bytes) {}
  // Reads n bytes big-endian: 0x01 0x02 with n 2 gives 258. The check runs before anything is
  // consumed, and n stays at most 4 to fit the 32-bit result.
  kdu_uint32 get(int n) {
    if (end - p < n) throw kd_field_overrun{(int)(p - start)};
    kdu_uint32 v = 0;
    while (n--) v = (v << 8) | *p++;
    return v;
  }
  int remaining() const { return (int)(end - p); }

 private:
  const kdu_byte* start;
  const kdu_byte* p;
  const kdu_byte* end;
};

// e.raise() must not return, as the [[noreturn]] mark asserts to every caller.
[[noreturn]] void raise_too_small(const char* family) {
  codestream_error_message e;
  e << "Malformed " << family << " marker segment encountered. Marker segment is too small.";
  e.raise();
}

// Any leftover byte is an error: a SIZ segment with 3 components must be exactly 2+32+2+3*3 = 45
// bytes long.
void check_consumed(const field_reader& in, const char* family) {
  if (in.remaining() > 0) {
    codestream_error_message e;
    e << "Malformed " << family << " marker segment encountered. The final " << in.remaining()
      << " bytes were not consumed!";
    e.raise();
  }
}

// Falls back to 2 when there is no SIZ cluster or Sprofile is unset; 2 is also what Rsiz 0 maps
// to.
int read_profile(kdu_params* obj) {
  kdu_params* siz = obj->cluster("SIZ");
  int profile = 2;
  if (siz && !siz->get(Sprofile, 0, 0, profile)) profile = 2;
  return profile;
}

void profile_tile_warning(kdu_params* obj, const char* family) {
  // Only tile-level objects of a Profile-0 code-stream warn; main-header segments never do.
  if (obj->get_tile_idx() < 0 || read_profile(obj) != 0) return;
  codestream_warning_message w;
  w << "Profile violation detected (code-stream is technically illegal).  " << family
    << " marker segments may only appear in the main header of a Profile-0 code-stream.  You should "
       "set \"Sprofile\" to 1 or 2.  Problem detected in tile "
    << obj->get_tile_idx() << ".";
}

// COC, QCC and RGN address a component with one byte, or two when there are more than 256.
bool component_claim(const kdu_params* head, int num_bytes, const kdu_byte* bytes, int& comp_idx) {
  // Two bytes are required even for a one-byte index, because a style byte follows. With 300
  // components, bytes 0x01 0x2C give index 300; up to 256 components use one byte.
  if (num_bytes < 2) return false;
  comp_idx = (head->get_num_comps() < 257) ? bytes[0] : ((bytes[0] << 8) | bytes[1]);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

siz_params::siz_params() : kdu_params("SIZ", false, false, false) {
  define_attribute(Sprofile, "Restricted profile", "I");
  define_attribute(Ssize, "Canvas dimensions", "II");
  define_attribute(Sorigin, "Image origin on canvas", "II");
  define_attribute(Stiles, "Tile partition size", "II");
  define_attribute(Stile_origin, "Tile partition origin", "II");
  define_attribute(Scomponents, "Number of image components", "I");
  // Per-component attributes take one record per component.
  define_attribute(Ssigned, "Signed samples", "B", MULTI_RECORD | CAN_EXTRAPOLATE);
  define_attribute(Sprecision, "Bits per sample", "I", MULTI_RECORD | CAN_EXTRAPOLATE);
  define_attribute(Ssampling, "Component sub-sampling", "II", MULTI_RECORD | CAN_EXTRAPOLATE);
  define_attribute(Sdims, "Component dimensions", "II", MULTI_RECORD | CAN_EXTRAPOLATE);
}

bool siz_params::claims_marker_segment(int code, int, const kdu_byte*, int& comp_idx) {
  // SIZ always belongs to the main header.
  comp_idx = -1;
  return code == KDU_SIZ;
}

bool siz_params::parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) {
  // Only the first tile-part is accepted.
  if (code != KDU_SIZ || tpart_idx != 0) return false;
  field_reader in(bytes, num_bytes);
  try {
    int rsiz = (int)in.get(2);
    // Bit 15 announces Part-2 extensions and bit 14 the block coder of Part 15: neither decodes
    // here. Other values name Part-1 profiles (digital cinema, broadcast, ...), whose code-streams
    // use only Part-1 tools: they decode as unrestricted code-streams, with a warning.
    if (rsiz & 0xC000) kdu_raise("Non-Part1 SIZ marker segment encountered!");
    // After this step rsiz is 0, 1 or 2, and the Sprofile stored below maps 0 to 2, 1 to 0 and 2
    // to 1.
    if (rsiz > 2) {
      kdu_warn("The SIZ marker segment names a Part-1 profile (Rsiz above 2) whose restrictions are not "
               "checked here; the code-stream is decoded as an unrestricted one.");
      rsiz = 0;
    }
    set(Sprofile, 0, 0, rsiz == 0 ? 2 : rsiz - 1);
    // The segment stores each pair X first, then Y; the sets below put Y in field 0 and X in field
    // 1.
    kdu_uint32 v[8];
    for (auto& x : v) x = in.get(4);
    // Canvas coordinates are signed 32-bit values throughout the decoder.
    for (auto x : v)
      if (x > 0x7FFFFFFFu)
        kdu_raise("Malformed SIZ marker segment encountered. Canvas coordinates must be less than "
                  "2^31.");
    set(Ssize, 0, 1, (int)v[0]);
    set(Ssize, 0, 0, (int)v[1]);
    set(Sorigin, 0, 1, (int)v[2]);
    set(Sorigin, 0, 0, (int)v[3]);
    set(Stiles, 0, 1, (int)v[4]);
    set(Stiles, 0, 0, (int)v[5]);
    set(Stile_origin, 0, 1, (int)v[6]);
    set(Stile_origin, 0, 0, (int)v[7]);
    // The component count decides how many 3-byte component records follow.
    int csiz = (int)in.get(2);
    if (csiz < 1 || csiz > 16384)
      kdu_raise("Malformed SIZ marker segment encountered. The number of image components must lie "
                "in the range 1 to 16384.");
    set(Scomponents, 0, 0, csiz);
    for (int c = 0; c < csiz; c++) {
      // Low 7 bits hold precision minus one and bit 7 the sign: 0x87 gives a signed 8-bit
      // component.
      int ssiz = (int)in.get(1);
      // Sample precisions beyond 38 bits (the standard's limit) would overflow every shift below.
      if ((ssiz & 0x7F) > 37)
        kdu_raise("Malformed SIZ marker segment encountered. Component precisions may not exceed 38 "
                  "bits.");
      set(Ssigned, c, 0, (ssiz & 0x80) != 0);
      set(Sprecision, c, 0, (ssiz & 0x7F) + 1);
      // X sub-sampling precedes Y in the segment; zero factors pass here and are rejected by
      // finalize.
      int xr = (int)in.get(1);
      int yr = (int)in.get(1);
      set(Ssampling, c, 0, yr);
      set(Ssampling, c, 1, xr);
    }
  } catch (kd_field_overrun&) {
    raise_too_small("SIZ");
  }
  // Runs after the try block, so an overrun has already raised before the leftover check.
  check_consumed(in, "SIZ");
  return true;
}

// Derives each component's dimensions from the canvas and sub-sampling, then checks the tile
// origin; it needs Scomponents and the sampling records set first.
void siz_params::finalize() {
  int nc = 0;
  get(Scomponents, 0, 0, nc);
  int ysz = 0, xsz = 0, yo = 0, xo = 0, yt = 0, xt = 0, yto = 0, xto = 0;
  get(Ssize, 0, 0, ysz);
  get(Ssize, 0, 1, xsz);
  get(Sorigin, 0, 0, yo);
  get(Sorigin, 0, 1, xo);
  get(Stiles, 0, 0, yt);
  get(Stiles, 0, 1, xt);
  get(Stile_origin, 0, 0, yto);
  get(Stile_origin, 0, 1, xto);
  // Dimensions are ceil(size/s) - ceil(origin/s): ysz 1000, yo 1, sy 2 gives 500 - 1 = 499 rows.
  for (int c = 0; c < nc; c++) {
    int sy = 0, sx = 0;
    get(Ssampling, c, 0, sy);
    get(Ssampling, c, 1, sx);
    if (sy <= 0 || sx <= 0) kdu_raise("Image component sub-sampling factors must be strictly positive!");
    set(Sdims, c, 0, kd_ceil_div(ysz, sy) - kd_ceil_div(yo, sy));
    set(Sdims, c, 1, kd_ceil_div(xsz, sx) - kd_ceil_div(xo, sx));
  }
  // The image origin must fall inside the first tile, computed in kdu_long so origin plus size up
  // to 2^31-1 each cannot overflow: xto 0, xt 512, xo 600 fails.
  if (!(xto <= xo && (kdu_long)xo < (kdu_long)xto + xt && yto <= yo && (kdu_long)yo < (kdu_long)yto + yt)) {
    codestream_error_message e;
    e << "Problems trying to finalize SIZ information. Illegal tile origin coordinates.  The first "
         "tile must have a non-empty intersection with the image region on the canvas. Available "
         "information is as follows:\n\n";
    // Appends the database's current attribute values to the error text.
    textualize(e);
    e << "\n";
    e.raise();
  }
}

// ---------------------------------------------------------------------------------------------

cod_params::cod_params() : kdu_params("COD", true, true, false) {
  // ALL_COMPONENTS attributes are set only from COD; a COC changes Cuse_precincts and the fields
  // after the style byte.
  define_attribute(Cycc, "Colour transform", "B", ALL_COMPONENTS);
  define_attribute(Clayers, "Quality layers", "I", ALL_COMPONENTS);
  define_attribute(Cuse_sop, "SOP markers", "B", ALL_COMPONENTS);
  define_attribute(Cuse_eph, "EPH markers", "B", ALL_COMPONENTS);
  define_attribute(Corder, "Progression order", "(LRCP=0,RLCP=1,RPCL=2,PCRL=3,CPRL=4)", ALL_COMPONENTS);
  define_attribute(Calign_blk_last, "Coding origin", "BB", ALL_COMPONENTS);
  define_attribute(Clevels, "DWT levels", "I");
  define_attribute(Creversible, "Reversible", "B");
  define_attribute(Ckernels, "DWT kernels", "(W9X7=0,W5X3=1)");
  define_attribute(Cuse_precincts, "Explicit precincts", "B");
  define_attribute(Cprecincts, "Precinct dimensions", "II", MULTI_RECORD | CAN_EXTRAPOLATE);
  define_attribute(Cblk, "Code-block dimensions", "II");
  define_attribute(Cmodes, "Block coder modes", "[BYPASS=1|RESET=2|RESTART=4|CAUSAL=8|ERTERM=16|SEGMARK=32]");
  define_attribute(Cweight, "Weight", "F");
  define_attribute(Clev_weights, "Level weights", "F", MULTI_RECORD | CAN_EXTRAPOLATE);
  define_attribute(Cband_weights, "Band weights", "F", MULTI_RECORD | CAN_EXTRAPOLATE);
}

// COD covers all components, while COC takes its component from the segment body.
bool cod_params::claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) {
  if (code == KDU_COD) {
    comp_idx = -1;
    return true;
  }
  return code == KDU_COC && component_claim(this, num_bytes, bytes, comp_idx);
}

bool cod_params::parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) {
  if (tpart_idx != 0) return false;
  field_reader in(bytes, num_bytes);
  // An object for all components takes only COD; a component object takes only a COC whose index
  // matches its own.
  if (comp_idx < 0) {
    if (code != KDU_COD) return false;
    try {
      // Bit 0 explicit precincts, bit 1 SOP, bit 2 EPH, bits 3 and 4 the coding origin (bit 3 to
      // field 1, bit 4 to field 0); higher bits are rejected.
      int scod = (int)in.get(1);
      if (scod & ~0x1F) kdu_raise("Malformed COD marker segment encountered. Invalid \"Scod\" value!");
      set(Cuse_precincts, 0, 0, (scod & 1) != 0);
      set(Cuse_sop, 0, 0, (scod & 2) != 0);
      set(Cuse_eph, 0, 0, (scod & 4) != 0);
      set(Calign_blk_last, 0, 1, (scod & 8) != 0);
      set(Calign_blk_last, 0, 0, (scod & 16) != 0);
      set(Corder, 0, 0, (int)in.get(1));
      set(Clayers, 0, 0, (int)in.get(2));
      set(Cycc, 0, 0, (int)in.get(1));
    } catch (kd_field_overrun&) {
      raise_too_small("COD");
    }
  } else {
    if (code != KDU_COC) return false;
    try {
      // Same index width as component_claim, so claim and parse agree on the component.
      int c = (int)in.get(num_comps < 257 ? 1 : 2);
      if (c != comp_idx) return false;
      int scoc = (int)in.get(1);
      // Scoc defines only the precinct bit.
      if (scoc & ~1) kdu_raise("Malformed COC marker segment. Invalid \"Scoc\" value!");
      set(Cuse_precincts, 0, 0, (scoc & 1) != 0);
    } catch (kd_field_overrun&) {
      raise_too_small("COC");
    }
  }
  profile_tile_warning(this, "COD/COC");
  try {
    int levels = (int)in.get(1);
    // More than 32 levels cannot describe any real image and would overflow the geometry.
    if (levels > 32) kdu_raise("Malformed COD/COC marker segment encountered. Too many DWT levels.");
    set(Clevels, 0, 0, levels);
    // Exponents are stored minus 2: xcb 4 gives 1 << 6 = 64 samples. 4 plus 4 (64 by 64, 4096
    // samples) passes, and 5 plus 4 is rejected.
    int xcb = (int)in.get(1);
    int ycb = (int)in.get(1);
    // Code-block exponents: each side 4 to 1024 samples and no more than 4096 samples per block.
    if (xcb > 8 || ycb > 8 || xcb + ycb > 8)
      kdu_raise("Malformed COD/COC marker segment encountered. Illegal code-block dimensions: each "
                "side must lie between 4 and 1024 samples and a block may hold at most 4096 samples.");
    set(Cblk, 0, 1, 1 << (xcb + 2));
    set(Cblk, 0, 0, 1 << (ycb + 2));
    set(Cmodes, 0, 0, (int)in.get(1));
    // 0 selects the W9X7 kernels and 1 the reversible W5X3 kernels.
    int xform = (int)in.get(1);
    if (xform > 2) kdu_raise("Illegal DWT kernel identifier found in COD/COC marker segment.");
    set(Creversible, 0, 0, xform == 1);
    set(Ckernels, 0, 0, xform == 0 ? (int)Ckernels_W9X7 : (int)Ckernels_W5X3);
    bool use_precincts = false;
    get(Cuse_precincts, 0, 0, use_precincts, false);
    if (use_precincts) {
      // levels+1 bytes, lowest resolution first, so k 0 goes to record levels; high nibble is the
      // Y exponent (field 0), low nibble X (field 1): 0x87 gives 256 by 128.
      for (int k = 0; k <= levels; k++) {
        int b = (int)in.get(1);
        set(Cprecincts, levels - k, 0, 1 << (b >> 4));
        set(Cprecincts, levels - k, 1, 1 << (b & 0x0F));
      }
    }
  } catch (kd_field_overrun&) {
    raise_too_small("COD/COC");
  }
  check_consumed(in, "COD/COC");
  return true;
}

// ---------------------------------------------------------------------------------------------

qcd_params::qcd_params() : kdu_params("QCD", true, true, false) {
  define_attribute(Qguard, "Guard bits", "I");
  define_attribute(Qderived, "Derived quantization", "B");
  define_attribute(Qstep, "Base step size", "F");
  define_attribute(Qabs_steps, "Absolute step sizes", "F", MULTI_RECORD);
  define_attribute(Qabs_ranges, "Absolute ranges", "I", MULTI_RECORD);
}

bool qcd_params::claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) {
  if (code == KDU_QCD) {
    comp_idx = -1;
    return true;
  }
  return code == KDU_QCC && component_claim(this, num_bytes, bytes, comp_idx);
}

bool qcd_params::parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) {
  if (tpart_idx != 0) return false;
  field_reader in(bytes, num_bytes);
  try {
    if (comp_idx < 0) {
      if (code != KDU_QCD) return false;
    } else {
      if (code != KDU_QCC) return false;
      int c = (int)in.get(num_comps < 257 ? 1 : 2);
      if (c != comp_idx) return false;
    }
    profile_tile_warning(this, "QCD/QCC");
    // Top 3 bits are guard bits, low 5 the style: 0x42 gives 2 guard bits and style 2.
    int sqcd = (int)in.get(1);
    set(Qguard, 0, 0, sqcd >> 5);
    int style = sqcd & 0x1F;
    if (style == 0) {
      int n = 0;
      while (in.remaining() > 0) set(Qabs_ranges, n++, 0, (int)(in.get(1) >> 3));
      if (n == 0) raise_too_small("QCD/QCC");
    } else if (style == 1 || style == 2) {
      set(Qderived, 0, 0, style == 1);
      int n = 0;
      // Style 1 derives steps and style 2 lists them, 16 bits each with a 5-bit exponent and an
      // 11-bit mantissa: 0x4800 gives (1+0)/2^9 = 1/512. An odd trailing byte is left for
      // check_consumed.
      while (in.remaining() >= 2) {
        int v = (int)in.get(2);
        float step = (float)((1.0 + (v & 0x7FF) / 2048.0) / std::ldexp(1.0, v >> 11));
        set(Qabs_steps, n++, 0, step);
      }
      if (n == 0) raise_too_small("QCD/QCC");
    } else {
      kdu_raise("Undefined style byte found in QCD/QCC marker segment!");
    }
  } catch (kd_field_overrun&) {
    raise_too_small("QCD/QCC");
  }
  check_consumed(in, "QCD/QCC");
  return true;
}

// ---------------------------------------------------------------------------------------------

rgn_params::rgn_params() : kdu_params("RGN", true, true, false) {
  define_attribute(Rshift, "ROI up-shift", "I");
  define_attribute(Rlevels, "ROI levels", "I");
  define_attribute(Rweight, "ROI weight", "F");
}

bool rgn_params::claims_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int& comp_idx) {
  return code == KDU_RGN && component_claim(this, num_bytes, bytes, comp_idx);
}

bool rgn_params::parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) {
  // RGN exists only per component.
  if (code != KDU_RGN || tpart_idx != 0 || comp_idx < 0) return false;
  field_reader in(bytes, num_bytes);
  try {
    int c = (int)in.get(num_comps < 257 ? 1 : 2);
    if (c != comp_idx) return false;
    // The style byte must be 0.
    if (in.get(1) != 0) kdu_raise("Encountered non-Part1 RGN marker segment!");
    set(Rshift, 0, 0, (int)in.get(1));
  } catch (kd_field_overrun&) {
    raise_too_small("RGN");
  }
  check_consumed(in, "RGN");
  return true;
}

// ---------------------------------------------------------------------------------------------

poc_params::poc_params() : kdu_params("POC", true, false, true) {
  // Six fields per record: resolution start, component start, layer end, resolution end, component
  // end, progression order.
  define_attribute(Porder, "Progression order changes", "IIIII(LRCP=0,RLCP=1,RPCL=2,PCRL=3,CPRL=4)",
                   MULTI_RECORD);
}

bool poc_params::claims_marker_segment(int code, int, const kdu_byte*, int& comp_idx) {
  comp_idx = -1;
  return code == KDU_POC;
}

bool poc_params::parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int) {
  if (code != KDU_POC) return false;
  int ncomps = 0;
  kdu_params* siz = cluster("SIZ");
  // The component count from SIZ fixes the index width; without it the segment is not taken.
  if (!siz || !siz->get(Scomponents, 0, 0, ncomps)) return false;
  int csize = (ncomps <= 256) ? 1 : 2;
  int rec_size = 5 + 2 * csize;
  // Records are 7 bytes, or 9 with two-byte indices: 15 bytes with one-byte indices gives n 2 and
  // 1 leftover byte, which check_consumed rejects.
  int n = num_bytes / rec_size;
  field_reader in(bytes, num_bytes);
  try {
    if (n < 1) raise_too_small("POC");
    for (int i = 0; i < n; i++) {
      set(Porder, i, 0, (int)in.get(1));
      set(Porder, i, 1, (int)in.get(csize));
      set(Porder, i, 2, (int)in.get(2));
      set(Porder, i, 3, (int)in.get(1));
      int ce = (int)in.get(csize);
      // In the one-byte form a component end of 0 means 256.
      if (csize == 1 && ce == 0) ce = 256;
      set(Porder, i, 4, ce);
      set(Porder, i, 5, (int)in.get(1));
    }
  } catch (kd_field_overrun&) {
    raise_too_small("POC");
  }
  check_consumed(in, "POC");
  return true;
}

// ---------------------------------------------------------------------------------------------

org_params::org_params() : kdu_params("ORG", true, false, true) {
  // ORG keeps the default claim and parse, so it never takes a marker segment.
  define_attribute(ORGtparts, "Tile-part division", "[R=1|L=2|C=4]", ALL_COMPONENTS);
  define_attribute(ORGgen_plt, "Generate PLT", "B", ALL_COMPONENTS);
  define_attribute(ORGgen_tlm, "Generate TLM", "I", ALL_COMPONENTS);
}

crg_params::crg_params() : kdu_params("CRG", false, false, false) {
  define_attribute(CRGoffset, "Component registration offsets", "FF", MULTI_RECORD | CAN_EXTRAPOLATE);
}

bool crg_params::claims_marker_segment(int code, int, const kdu_byte*, int& comp_idx) {
  comp_idx = -1;
  return code == KDU_CRG;
}

bool crg_params::parse_marker_segment(int code, int num_bytes, const kdu_byte* bytes, int tpart_idx) {
  // Only the main header and the first tile-part are accepted.
  if (code != KDU_CRG || tpart_idx != 0 || tile_idx >= 0) return false;
  int ncomps = 0;
  kdu_params* siz = cluster("SIZ");
  if (!siz || !siz->get(Scomponents, 0, 0, ncomps)) return false;
  field_reader in(bytes, num_bytes);
  try {
    // Two 16-bit values per component, X then Y, in units of 1/65536: 32768 gives 0.5.
    for (int c = 0; c < ncomps; c++) {
      int x = (int)in.get(2);
      int y = (int)in.get(2);
      set(CRGoffset, c, 1, (float)(x / 65536.0));
      set(CRGoffset, c, 0, (float)(y / 65536.0));
    }
  } catch (kd_field_overrun&) {
    raise_too_small("CRG");
  }
  check_consumed(in, "CRG");
  return true;
}

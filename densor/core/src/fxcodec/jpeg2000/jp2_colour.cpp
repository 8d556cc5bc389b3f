// JP2 colour descriptions, embedded ICC profiles and conversion to sRGB.
#include <cmath>

#include "fxcodec/jpeg2000/jp2.h"
#include "fxcodec/jpeg2000/sample_lines.h"

namespace {

// Message shared by every truncation error in read_colr's ICC and vendor branches.
const char kColrTruncated[] =
    "JP2-family data source terminated unexpectedly inside the colour description (colr) box.";

// Colour count for an enumerated colour space code, or -1 for a code not listed here; read_colr
// then closes the box and returns false without accepting it.
int enum_space_colours(kdu_uint32 cs) {
  switch (cs) {
    case 0: case 15: case 17: return 1;
    case 1: case 3: case 4: case 9: case 11: case 14: case 16: case 18: case 19: case 20: case 21:
    case 22: case 23: case 24: return 3;
    case 12: case 13: return 4;
    default: return -1;
  }
}

// Illuminant words of the Lab EP parameters. read_colr compares the whole word with the first
// three, but tests kCT as a bit mask, because that word carries a colour temperature in its low 16
// bits.
const kdu_uint32 kD50 = 0x00443530, kD65 = 0x00443635, kD75 = 0x00443735, kCT = 0x43540000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// jp2_embedded_icc

kdu_uint32 jp2_embedded_icc::word(int off) const {
  // Big-endian 32-bit word at byte offset off. There is no bounds check, so read tests each offset
  // against box_bytes or length before calling it.
  return ((kdu_uint32)data[off] << 24) | (data[off + 1] << 16) | (data[off + 2] << 8) | data[off + 3];
}

// The bytes are kept whether or not read accepts them; readable alone tells later users whether
// the parsed fields may be used.
void jp2_embedded_icc::init(kdu_byte* bytes, int box_bytes) {
  data = bytes;
  readable = read(box_bytes);
}

namespace {

// Always returns false, so each rejection in read is a single return statement and the profile
// ends up marked unreadable.
bool unusable_profile(const char* text) {
  kdu_warn(text);
  kdu_warn("The embedded ICC profile is not used: the colours stay as decoded.");
  return false;
}

}  // namespace

// Checks the 128-byte header and the tag table after the count word at offset 128. It records the
// class, colour count, PCS and the offsets of the tone curve and colorant tags. It returns false,
// after two warnings, at the first check that fails; fields set before that keep their values.
bool jp2_embedded_icc::read(int box_bytes) {
  if (box_bytes < 132 || word(0) < 132)
    return unusable_profile("Embedded ICC profile in JP2 colour description box does not have a complete header.");
  kdu_uint32 declared = word(0);
  // A profile claiming more bytes than its box holds would be read past the box: reject it.
  if (declared > (kdu_uint32)box_bytes)
    return unusable_profile(
        "Embedded ICC profile in JP2 colour description box declares a size larger than the box that holds it.");
  length = (int)declared;
  kdu_uint32 cls = word(12);
  // Only the scanner, monitor and printer signatures set a flag. Any other class leaves all three
  // false, and sample_tone_curve then refuses every curve.
  input_class = (cls == jp2_4cc_from_string("scnr"));
  display_class = (cls == jp2_4cc_from_string("mntr"));
  output_class = (cls == jp2_4cc_from_string("prtr"));
  kdu_uint32 space = word(16);
  static const char* three[] = {"XYZ ", "Lab ", "Luv ", "YCbr", "Yxy ", "RGB ", "HSV ", "HLS ", "CMY "};
  num_colours = 0;
  for (const char* s : three)
    if (space == jp2_4cc_from_string(s)) num_colours = 3;
  if (space == jp2_4cc_from_string("GRAY")) num_colours = 1;
  if (space == jp2_4cc_from_string("CMYK")) num_colours = 4;
  // The low three bytes match and the top byte is a count digit: '2'..'9' and 'A'..'F' give 2..15,
  // so 'A' gives 10. Any other byte leaves num_colours at 0, and the profile is rejected below.
  if ((space & 0x00FFFFFF) == 0x00434C52) {  // "xCLR"
    int c = (int)(space >> 24);
    int v = (c >= '2' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 0;
    if (v >= 2) num_colours = v;
  }
  if (num_colours == 0)
    return unusable_profile(
        "Unknown colour space signature found in embedded ICC profile within a JP2-family data source's colour "
        "description (colr) box.");
  kdu_uint32 pcs = word(20);
  if (pcs == jp2_4cc_from_string("XYZ "))
    xyz_pcs = true;
  else if (pcs == jp2_4cc_from_string("Lab "))
    xyz_pcs = false;
  else
    return unusable_profile(
        "Unknown PCS signature found in embedded ICC profile within a JP2-family data source's colour description "
        "(colr) box.");
  // Each tag entry is 12 bytes (signature, offset, size) starting at 132. The 64-bit product keeps
  // a huge count from wrapping; for example, 3 tags need a length of at least 168.
  kdu_uint32 count = word(128);
  if ((kdu_long)count * 12 + 132 > length)
    return unusable_profile("Embedded ICC profile in JP2 colour description box appears to have been truncated!");
  tag_count = (int)count;
  kdu_long prev_end = 0;
  for (int t = 0; t < tag_count; t++) {
    int e = 132 + 12 * t;
    kdu_uint32 sig = word(e), off = word(e + 4), size = word(e + 8);
    int trc = -1, prim = -1;
    // kTRC, the grey curve, shares slot 0 with rTRC. Other signatures fill no slot but still move
    // prev_end.
    if (sig == jp2_4cc_from_string("kTRC") || sig == jp2_4cc_from_string("rTRC")) trc = 0;
    if (sig == jp2_4cc_from_string("gTRC")) trc = 1;
    if (sig == jp2_4cc_from_string("bTRC")) trc = 2;
    if (sig == jp2_4cc_from_string("rXYZ")) prim = 0;
    if (sig == jp2_4cc_from_string("gXYZ")) prim = 1;
    if (sig == jp2_4cc_from_string("bXYZ")) prim = 2;
    if (prim >= 0 && (kdu_long)off + size > length) off = (kdu_uint32)prev_end;
    if (trc >= 0) {
      if ((kdu_long)off + size > length)
        return unusable_profile("Illegal tag offset or length value supplied in the JP2 embedded icc profile.");
      // A curv element holds a type signature, 4 reserved bytes and a 32-bit count at +8, followed
      // by count 16-bit entries. Its size must therefore be exactly 12 + 2n; for example, n = 256
      // needs 524 bytes.
      if (size <= 11 || word((int)off) != jp2_4cc_from_string("curv"))
        return unusable_profile(
            "Did not find a valid `curv' data type in the embedded ICC profile's tone reproduction curve tag.");
      kdu_uint32 n = word((int)off + 8);
      if ((kdu_long)size != 12 + 2 * (kdu_long)n)
        return unusable_profile(
            "The `curv' data type used to represent an embedded ICC profile's tone reproduction curve appears to "
            "have been truncated.");
      // The stored offset points at the count word, which sample_tone_curve reads first.
      trc_offsets[trc] = (int)off + 8;
    } else if (prim >= 0) {
      // Colorant data must also lie past the 132 bytes of header and tag count.
      if ((kdu_long)off + size > length || off < 132)
        return unusable_profile("Illegal tag offset or length value supplied in JP2 embedded icc profile.");
      // An XYZ element is a signature, 4 reserved bytes and at least one set of three 4-byte
      // numbers, so it needs 20 bytes.
      if (size <= 19 || word((int)off) != jp2_4cc_from_string("XYZ "))
        return unusable_profile(
            "Did not find a valid `XYZ ' data type in the embedded ICC profile's colorant description tag.");
      // The offset points at the X value, where get_colorant starts reading.
      primary_offsets[prim] = (int)off + 8;
    }
    prev_end = (kdu_long)off + size;
  }
  // A grey profile needs only curve 0. Profiles with more than three colours have only their first
  // three curves checked.
  int nc = num_colours < 3 ? num_colours : 3;
  for (int c = 0; c < nc; c++) {
    // A zero offset marks a curve that no tag supplied. An input profile then switches to
    // uses_luts, which sample_tone_curve refuses. A display profile is rejected. Any other class
    // passes with the slot left empty.
    if (trc_offsets[c] == 0) {
      if (input_class)
        uses_luts = true;
      else if (display_class)
        return unusable_profile(
            "Embedded ICC profile in JP2 colour description box specifies a display profile, but does not contain a "
            "complete set of tone reproduction curves!  This condition is not compatible with any legal ICC profile.");
    }
  }
  if (num_colours == 3)
    for (int c = 0; c < 3; c++)
      if (primary_offsets[c] == 0) {
        if (input_class)
          uses_luts = true;
        else if (display_class)
          return unusable_profile(
              "Embedded ICC profile in JP2 colour description box specifies a 3 colour display profile, but does not "
              "contain a complete set of primary colorant specifications.");
      }
  return true;
}

// Fills values[0..2^bits-1] with curve c sampled at evenly spaced inputs from 0 to 1. It returns
// false unless the profile is an input or display profile, uses the XYZ PCS, has no LUTs, has 1 or
// 3 colours and has that curve. values must hold 2^bits floats, and bits must be at least 1 so
// that N - 1 is not zero.
bool jp2_embedded_icc::sample_tone_curve(int c, float* values, int bits) const {
  if (num_colours != 1 && num_colours != 3) return false;
  if (!(input_class || display_class) || uses_luts || !xyz_pcs) return false;
  if (c < 0 || c > 2 || trc_offsets[c] == 0) return false;
  int N = 1 << bits;
  int off = trc_offsets[c];
  kdu_uint32 count = word(off);
  const kdu_byte* e = data + off + 4;
  // An empty curv table is the identity.
  if (count == 0) {
    for (int i = 0; i < N; i++) values[i] = (float)i / (N - 1);
  } else if (count == 1) {
    // A single entry is a u8Fixed8 gamma; for example, the entry 563 gives 563/256, about 2.2.
    double gamma = ((e[0] << 8) | e[1]) / 256.0;
    for (int i = 0; i < N; i++) values[i] = (float)pow((double)i / (N - 1), gamma);
  } else {
    // Linear interpolation between table entries. For example, with count = 256 and N = 8192, step
    // = 255/8191. At i = 8191, pos = 255, k is clamped to 254 and frac = 1, giving exactly the
    // last entry. The clamp keeps k + 1 inside the table.
    double step = (double)(count - 1) / (N - 1);
    for (int i = 0; i < N; i++) {
      double pos = i * step;
      int k = (int)pos;
      if (k >= (int)count - 1) k = count - 2;
      double frac = pos - k;
      double a = ((e[2 * k] << 8) | e[2 * k + 1]) / 65535.0;
      double b = ((e[2 * k + 2] << 8) | e[2 * k + 3]) / 65535.0;
      values[i] = (float)(a + (b - a) * frac);
    }
  }
  return true;
}

bool jp2_embedded_icc::get_colorant(int c, double xyz[3]) const {
  // c must be 0..2; there is no range check.
  if (primary_offsets[c] == 0) return false;
  // Colorant numbers are signed s15Fixed16, so the word is made signed before scaling; for
  // example, 63190 gives about 0.9642.
  for (int k = 0; k < 3; k++) xyz[k] = (kdu_int32)word(primary_offsets[c] + 4 * k) / 65536.0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// jp2_colour

jp2_colour::~jp2_colour() {
  // Releases the profile object and the vendor bytes that read_colr allocated into this object.
  kd_delete(icc);
  kd_free(vendor_data);
}

// Reads the method, precedence and approximation bytes, then the payload for method 1
// (enumerated), 2 or 3 (ICC) or 4 (vendor). Malformed fields raise jp2_error. An enumerated code
// that is not listed returns false with accepted left unset. Every other path sets accepted and
// requires the box to close cleanly.
bool jp2_colour::read_colr(jp2_input_box& box) {
  kdu_byte meth, prec, appr;
  if (!box.read_byte(meth) || !box.read_byte(prec) || !box.read_byte(appr) || meth < 1 || meth > 4 || appr > 4)
    jp2_error("Malformed colour description (colr) box found in JP2-family data source.  Insufficient "
              "fields, or illegal `approx' or `meth' field found in box.");
  // Precedence is a signed byte.
  precedence = (signed char)prec;
  approx = appr;
  if (meth == 1) {
    kdu_uint32 cs;
    if (!box.read_word4(cs))
      jp2_error("Malformed colour description (colr) box found in JP2-family data source.  Box appears to "
                "terminate prematurely.");
    int n = enum_space_colours(cs);
    if (n < 0) {
      box.close();
      return false;
    }
    space_code = (int)cs;
    num_colours = n;
    // Codes 14 and 19 may carry EP parameters: 7 words for 14 and 6 for 19. Either none or all
    // must be present, and a partial set is an error. When none are present, the ep fields keep
    // their values for finalize to fill.
    if (cs == 14 || cs == 19) {
      kdu_uint32 w[7];
      int nw = (cs == 14) ? 7 : 6;
      int got = 0;
      while (got < nw && box.read_word4(w[got])) got++;
      if (got != 0 && got != nw)
        jp2_error("JP2-family data source terminated unexpectedly; unable to read all EP parameter fields "
                  "for CIELab or CIEJab enumerated colour space.");
      if (got == nw) {
        ep_range[0] = (int)w[0];
        ep_offset[0] = (int)w[1];
        ep_range[1] = (int)w[2];
        ep_offset[1] = (int)w[3];
        ep_range[2] = (int)w[4];
        ep_offset[2] = (int)w[5];
        if (cs == 14) {
          kdu_uint32 il = w[6];
          // When the CT bits are set, the temperature is taken from the low 16 bits. Otherwise it
          // comes from the named illuminant, or is 0 for any other word.
          if ((il & kCT) == kCT) {
            ep_illuminant = kCT;
            ep_temperature = (kdu_uint16)(il & 0xFFFF);
          } else {
            ep_illuminant = il;
            ep_temperature = il == kD50 ? 5000 : il == kD65 ? 6500 : il == kD75 ? 7500 : 0;
          }
        }
      }
    }
  } else if (meth == 2 || meth == 3) {
    kdu_long left = box.bytes_left();
    // A negative count means the box length is not known. The upper bound keeps the int casts and
    // the extra allocated byte in range.
    if (left < 0 || left > 0x7FFFFFF)
      jp2_error(kColrTruncated);
    kdu_byte* buf = static_cast<kdu_byte*>(kd_alloc((size_t)left + 1));
    if (box.read_bytes(buf, (int)left) < left) {
      kd_free(buf);
      jp2_error(kColrTruncated);
    }
    // A profile that read rejects is not an error here: readable stays false and the box still
    // counts as accepted.
    icc = kd_new<jp2_embedded_icc>();
    icc->init(buf, (int)left);
    // An unreadable profile says nothing of the colours: the channel definitions count them.
    num_colours = icc->readable ? icc->num_colours : 0;
    // Codes 100 to 102 select the ICC case in jp2_colour_to_srgb. Method 2 gives 100 only when the
    // profile has one colour; an unreadable profile (0 colours) gets 101.
    space_code = (meth == 2) ? (num_colours == 1 ? 100 : 101) : 102;
  } else {
    // The vendor method stores a 16-byte identifier and, when the remaining count is within
    // bounds, the rest of the box, without interpreting either.
    space_code = 200;
    num_colours = 0;
    if (box.read_bytes(vendor_id, 16) < 16)
      jp2_error(kColrTruncated);
    kdu_long left = box.bytes_left();
    if (left > 0 && left < 0x7FFFFFF) {
      vendor_data = static_cast<kdu_byte*>(kd_alloc((size_t)left));
      vendor_bytes = box.read_bytes(vendor_data, (int)left);
    }
  }
  accepted = true;
  // The box must be consumed exactly; a close that reports leftover data is an error.
  if (!box.close())
    jp2_error("Malformed JP2 colour description (colr) box found in JP2-family data source.  The box appears "
              "to be too large.");
  return true;
}

// Must run once the channel definitions are known. It supplies the colour count when the colr box
// gave none and, for codes 14 and 19, takes precisions from the channels and defaults any EP
// parameters the box lacked.
void jp2_colour::finalize(jp2_channels& channels) {
  if (!accepted)
    jp2_error("No colour description found in JP2-family data source, or provided for generating a "
              "JP2-family file!");
  // A zero count comes from an unreadable ICC profile or a vendor description.
  if (num_colours == 0) num_colours = channels.num_colours;
  if (space_code == 14 || space_code == 19) {
    for (int c = 0; c < 3 && c < channels.num_colours; c++) {
      int depth = channels.colours[c].bit_depth;
      // A negative ep_precision means no precision was set; any value that was set must equal the
      // channel's bit depth.
      if (ep_precision[c] >= 0 && ep_precision[c] != depth)
        jp2_error("The sample precisions specified when initializing a `jp2_colour' object to represent a CIE "
                  "Lab or Jab colour space do not agree with the actual precisions of the relevant codestream "
                  "image components or palette lookup tables.");
      ep_precision[c] = depth;
    }
    // A negative ep_range[0] means no EP parameters were read. Missing precisions count as 8. For
    // example, with pa = pb = 8 the a offset is 128 and the b offset is 64 + 32 = 96.
    if (ep_range[0] < 0) {
      int pa = ep_precision[1] > 0 ? ep_precision[1] : 8, pb = ep_precision[2] > 0 ? ep_precision[2] : 8;
      if (space_code == 14) {
        ep_range[0] = 100;
        ep_range[1] = 170;
        ep_range[2] = 200;
        ep_offset[0] = 0;
        ep_offset[1] = 1 << (pa - 1);
        int d = (1 << pb) / 4;
        ep_offset[2] = d + d / 2;
        // Lab without any illuminant defaults to kD50.
        if (ep_illuminant == 0 && ep_temperature == 0) {
          ep_illuminant = kD50;
          ep_temperature = 5000;
        }
      } else {
        ep_range[0] = 0;
        ep_range[1] = ep_range[2] = 255;
        ep_offset[0] = 0;
        ep_offset[1] = 1 << (pa - 1);
        ep_offset[2] = 1 << (pb - 1);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// jp2_colour_to_srgb

namespace {

// Row-major 3×3: element (i, j) is m[3i + j].
struct mat3 {
  double m[9];
};

// Returns the product a·b.
mat3 mul(const mat3& a, const mat3& b) {
  mat3 r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double s = 0;
      for (int k = 0; k < 3; k++) s += a.m[3 * i + k] * b.m[3 * k + j];
      r.m[3 * i + j] = s;
    }
  return r;
}

// Inverse by adjugate over determinant. A zero determinant is replaced by 1e-30, which gives huge
// entries instead of a division by zero.
mat3 inverse(const mat3& a) {
  const double* m = a.m;
  double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
  mat3 r;
  if (det == 0) det = 1e-30;
  r.m[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  r.m[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r.m[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r.m[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  r.m[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  r.m[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  r.m[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  r.m[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  r.m[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  return r;
}

// Linear RGB with primaries (x, y) and the given white to XYZ, white at Y = 1.
mat3 rgb_to_xyz(const double prim[6], double wx, double wy) {
  // Column c is primary c's XYZ at Y = 1, computed from its chromaticity.
  mat3 p;
  for (int c = 0; c < 3; c++) {
    double x = prim[2 * c], y = prim[2 * c + 1];
    p.m[0 + c] = x / y;
    p.m[3 + c] = 1.0;
    p.m[6 + c] = (1 - x - y) / y;
  }
  double W[3] = {wx / wy, 1.0, (1 - wx - wy) / wy};
  // s solves p·s = W. Scaling each column by s makes the columns sum to the white point, so RGB
  // (1, 1, 1) maps to the white with Y = 1.
  mat3 inv = inverse(p);
  double s[3];
  for (int i = 0; i < 3; i++) s[i] = inv.m[3 * i] * W[0] + inv.m[3 * i + 1] * W[1] + inv.m[3 * i + 2] * W[2];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p.m[3 * r + c] *= s[c];
  return p;
}

// Chromaticity pairs (x, y) for red, green and blue. The constructor builds srgb_to_xyz from P1
// with the 0.3127/0.329 white.
const double P1[6] = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
const double P2[6] = {0.63, 0.34, 0.31, 0.595, 0.155, 0.07};
const double P3[6] = {0.67, 0.33, 0.21, 0.71, 0.15, 0.06};
const double P4[6] = {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001};
// Chromatic adaptation from the D50 white of ICC profiles (and Lab, ROMM-RGB) to sRGB's D65: the
// Bradford transform, as ICC colour management applies it. A cruder matrix that only maps the white
// point shifted saturated colours by up to a sixth of the range.
const mat3 kD50toD65 = {{0.9555766, -0.0230393, 0.0631636, -0.0282895, 1.0099416, 0.0210077, 0.0122982,
                         -0.0204830, 1.3299098}};

// Encodes a linear value in 0..1: below the breakpoint t it uses a straight line of slope k, and
// above it 1.055·v^(1/2.4) − 0.055. Negative inputs take the linear branch.
double srgb_encode(double v) {
  const double t = pow(0.08937034529451593, 2.4);
  const double k = 0.055 / (1.4 * t);
  if (v <= t) return v * k;
  return 1.055 * pow(v, 1 / 2.4) - 0.055;
}

// Rounds half up and saturates to the int16 range.
kdu_int16 clamp16(double v) {
  double r = floor(v + 0.5);
  if (r > 32767) r = 32767;
  if (r < -32768) r = -32768;
  return (kdu_int16)r;
}
// Both helpers use 13-bit fixed point with 1.0 = 8191. as_encoded centres the value: e = 0 gives
// −4095, e = 0.5 gives 0 and e = 1 gives 4096.
kdu_int16 as_value(double v) { return clamp16(v * 8191); }
kdu_int16 as_encoded(double e) { return clamp16((e - 0.5) * 8191); }

// Every table has 8192 entries, and entry j stands for the input j/8191.
kdu_int16* new_table() { return kd_new_array<kdu_int16>(8192); }

// The same cofactor expansion as in inverse.
double determinant(const mat3& a) {
  const double* m = a.m;
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Colorants (columns, XYZ) of an RGB profile that describe a colour space: far from singular, with
// a white of about unit luminance and positive X and Z.
bool usable_colorants(const mat3& col) {
  // The row sums are the XYZ of the white, with every channel at 1. For example, D50 colorants sum
  // to about (0.964, 1.0, 0.825) and pass.
  const double wx = col.m[0] + col.m[1] + col.m[2], wy = col.m[3] + col.m[4] + col.m[5];
  const double wz = col.m[6] + col.m[7] + col.m[8];
  return std::fabs(determinant(col)) > 1e-3 && wy > 0.5 && wy < 2.0 && wx > 0 && wz > 0;
}

}  // namespace

jp2_colour_to_srgb::~jp2_colour_to_srgb() {
  for (auto* t : tone_curves) kd_free(t);
  kd_free(srgb_curve);
  kd_free(lum_curve);
}

// Builds up to three stages from the colour description: optional decorrelation (ICT, or
// ycc_matrix with offsets), tone curves to linear values, and primary_matrix to linear sRGB
// followed by srgb_curve. Grey uses lum_curve instead. Setting num_colours to 0 makes both map
// functions refuse their lines.
jp2_colour_to_srgb::jp2_colour_to_srgb(const jp2_colour& colour) {
  int code = colour.space_code;
  // More than three colours are treated as three.
  num_colours = colour.num_colours >= 3 ? 3 : 1;
  mat3 ident = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  mat3 ycc = ident, prim = ident;
  double off[3] = {0, 0, 0};
  auto set_ycc = [&](double o0, double o1, double o2, const double r[9]) {
    use_matrix = true;
    off[0] = o0;
    off[1] = o1;
    off[2] = o2;
    for (int i = 0; i < 9; i++) ycc.m[i] = r[i];
  };
  static const double A[9] = {1.1689497, 0, 1.6022857, 1.1428572, -0.3932986, -0.8161557, 1.1428572, 2.0251429, 0};
  static const double C[9] = {1.4019346, 0, 1.8874528, 1.3462574, -0.4462927, -0.9614112, 1.2968487, 2.2980158, 0};
  static const double D[9] = {1.1689497, 0, 1.8006858, 1.1428572, -0.2575389, -0.5448532, 1.1428572, 2.0880001, 0};
  static const double E[9] = {1, 0, 2.8039999, 1, -0.6882726, -1.4282726, 1, 3.5439999, 0};
  const mat3 srgb_to_xyz = rgb_to_xyz(P1, 0.3127, 0.329);
  const mat3 xyz_to_srgb = inverse(srgb_to_xyz);
  // gamma and beta define a power curve with a linear toe. x0 is the breakpoint where a straight
  // line of slope s joins the power part. For example, gamma 1.8 with beta 0 gives x0 = 0 and s =
  // 1, a pure power curve.
  auto transfer = [&](double gamma, double beta, const double* P, bool romm) {
    identity_curves = false;
    double F = 1 / gamma;
    double x0 = F * beta / (1 - F);
    double s = (x0 > 0) ? pow(x0 / ((1 + beta) * F), 1 / F) / x0 : 1.0;
    auto lin = [&](double x) {
      if (x < x0) return x * s;
      return pow((x + beta) / (1 + beta), gamma);
    };
    // These primaries are defined with a D50 white, so the product adapts them to sRGB's D65 white
    // before the sRGB matrix.
    if (romm) {
      mat3 mp = rgb_to_xyz(P, 0.3457, 0.3585);
      prim = mul(xyz_to_srgb, mul(kD50toD65, mp));
      skip_primary_matrix = false;
    } else {
      prim = mul(xyz_to_srgb, rgb_to_xyz(P, 0.3127, 0.329));
      // When the primaries give a matrix within 0.01 of the identity, as P1 does, the matrix is
      // dropped. Tone curve 0 then maps straight to encoded sRGB, and map_rgb_lines does one
      // lookup per sample.
      skip_primary_matrix = true;
      for (int i = 0; i < 9; i++)
        if (fabs(prim.m[i] - ident.m[i]) > 0.01) skip_primary_matrix = false;
    }
    // Only table 0 is filled; map_rgb_lines uses it for every channel whose own table is null.
    tone_curves[0] = new_table();
    if (skip_primary_matrix) {
      for (int j = 0; j < 8192; j++) tone_curves[0][j] = as_encoded(srgb_encode(lin(j / 8191.0)));
    } else {
      srgb_curve = new_table();
      for (int j = 0; j < 8192; j++) {
        tone_curves[0][j] = as_value(lin(j / 8191.0));
        srgb_curve[j] = as_encoded(srgb_encode(j / 8191.0));
      }
    }
  };
  switch (code) {
    case 0:
    case 15:
      num_colours = 1;
      lum_curve = new_table();
      // A bilevel threshold: code 0 gives 4095 for the lower half of inputs and −4096 for the
      // upper half, and code 15 does the reverse.
      for (int j = 0; j < 8192; j++) {
        bool white_low = (code == 0);
        lum_curve[j] = (kdu_int16)(((j < 4096) == white_low) ? 4095 : -4096);
      }
      break;
    case 1:
      // set_ycc runs before transfer, so both the matrix stage and the curve stage apply.
      set_ycc(0.009765625, 0, 0, A);
      transfer(2.2222222222222223, 0.099, P1, false);
      break;
    case 3:
      // The ICT takes the place of a matrix.
      use_ict = true;
      transfer(2.2222222222222223, 0.099, P2, false);
      break;
    case 4:
      set_ycc(0.009765625, 0, 0, A);
      transfer(2.2222222222222223, 0.099, P2, false);
      break;
    case 9:
      set_ycc(0.14335, -0.1094, -0.0352, C);
      transfer(2.2222222222222223, 0.099, P1, false);
      break;
    // These codes set no stage, so changes_anything stays false unless other fields default
    // otherwise.
    case 11:
    case 12:
    case 16:
    case 17:
      break;
    case 13:
    case 18:
      use_ict = true;
      break;
    case 20: {
      // Gain 2 with offset −0.125: ioffsets becomes −1024 and iycc_matrix 8192 on the diagonal, so
      // each sample s becomes 2·(s − 1024).
      static const double G[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
      set_ycc(-0.125, -0.125, -0.125, G);
      break;
    }
    case 21:
      transfer(1.8, 0, P4, true);
      break;
    case 22:
    case 23:
      set_ycc(0.009765625, 0, 0, D);
      transfer(2.2222222222222223, 0.099, P3, false);
      break;
    case 24:
      set_ycc(0, 0, 0, E);
      break;
    case 14: {
      // Only D50 or D65, named or given as a colour temperature, are handled. Anything else sets
      // num_colours to 0 and both map functions refuse.
      bool d50 = colour.ep_illuminant == kD50 || (colour.ep_illuminant == kCT && colour.ep_temperature == 5000);
      bool d65 = colour.ep_illuminant == kD65 || (colour.ep_illuminant == kCT && colour.ep_temperature == 6500);
      bool ok = (d50 || d65);
      for (int c = 0; c < 3; c++)
        if (colour.ep_range[c] <= 0 || colour.ep_precision[c] <= 0 || colour.ep_precision[c] > 30) ok = false;
      if (!ok) {
        num_colours = 0;
        break;
      }
      // Lab is folded into offsets and a matrix giving (tY, tX, tZ) from (L, a, b) in nominal units.
      double scale[3], offs[3];
      for (int c = 0; c < 3; c++) {
        double range = (double)((1u << colour.ep_precision[c]) - 1);
        // A sample v in 0..2^p-1 is (s + 0.5) * 2^p with s nominal in -0.5..0.5.
        double full = (double)(1u << colour.ep_precision[c]);
        // For example, with p = 8, range 100 and offset 0: scale = 100·256/255 ≈ 100.39 and offs ≈
        // 50.20.
        scale[c] = colour.ep_range[c] * full / range;
        offs[c] = colour.ep_range[c] * (full / 2 - colour.ep_offset[c]) / range;
      }
      // tY = L/100, tX = tY + a/431, tZ = tY - b/172.4; curves map t (as value) to f(t).
      use_matrix = true;
      double lab[9] = {scale[0] / 100, 0, 0, scale[0] / 100, scale[1] / 431, 0, scale[0] / 100, 0, -scale[2] / 172.4};
      double o[3] = {offs[0] / 100, offs[0] / 100 + offs[1] / 431, offs[0] / 100 - offs[2] / 172.4};
      // The rows give (tY, tX, tZ) from (L, a, b); the constant part, expressed as the curve index
      // t * 8191 - 4096, is folded into offsets on the inputs.
      mat3 lm;
      for (int i = 0; i < 9; i++) lm.m[i] = lab[i];
      mat3 li = inverse(lm);
      double oc[3];
      for (int k = 0; k < 3; k++) oc[k] = o[k] * 8191 - 4096;
      // off = lab⁻¹·oc/8192, so lab·(x + off·8192) = lab·x + oc. map_rgb_lines computes exactly
      // that with ioffsets and iycc_matrix, giving sample values whose index s + 4096 is t·8191.
      for (int c = 0; c < 3; c++) off[c] = (li.m[3 * c] * oc[0] + li.m[3 * c + 1] * oc[1] + li.m[3 * c + 2] * oc[2]) / 8192;
      for (int i = 0; i < 9; i++) ycc.m[i] = lab[i];
      identity_curves = false;
      skip_primary_matrix = false;
      // The white's X and Z, with Y = 1, for D50 or D65 scale the X and Z curves.
      double Xw = d50 ? 0.9642956764295677 : 0.9504559270516716;
      double Zw = d50 ? 0.8251046025104602 : 1.0890577507598784;
      tone_curves[0] = new_table();
      tone_curves[1] = new_table();
      tone_curves[2] = new_table();
      // The inverse of CIE f: a cube above 0.08, and below it a line through the same point, since
      // at t = 0.08 both give (0.24/1.16)³.
      auto f = [](double t) {
        if (t >= 0.08) return pow((t + 0.16) / 1.16, 3);
        return t * pow(0.20689655172413793, 3) / 0.08;
      };
      // Curve input s (13-bit value) stands for t = s / 8191 (the Y row carries t directly).
      for (int j = 0; j < 8192; j++) {
        double t = j / 8191.0;
        tone_curves[0][j] = as_value(f(t));  // Y
        tone_curves[1][j] = as_value(Xw * f(t));
        tone_curves[2][j] = as_value(Zw * f(t));
      }
      mat3 toxyz = {{0, 1, 0, 1, 0, 0, 0, 0, 1}};  // (Y, X, Z) -> (X, Y, Z)
      prim = mul(xyz_to_srgb, toxyz);
      // For D50 the product is rebuilt with adaptation to D65.
      if (d50) prim = mul(xyz_to_srgb, mul(kD50toD65, toxyz));
      srgb_curve = new_table();
      for (int j = 0; j < 8192; j++) srgb_curve[j] = as_encoded(srgb_encode(j / 8191.0));
      break;
    }
    case 100:
    case 101:
    case 102: {
      // A profile that cannot be used leaves the colours as decoded (pass_through), as other
      // readers do; so do colour counts other than 1 and 3 (CMYK profiles, say).
      const jp2_embedded_icc* icc = colour.icc;
      // break leaves every stage unset, so the samples pass through.
      if (!icc || !icc->usable() || (icc->num_colours != 1 && icc->num_colours != 3))
        break;
      float* vals = kd_new_array<float>(8192);
      if (icc->num_colours == 1) {
        // For grey, one table takes the curve to linear and then straight to encoded sRGB. If
        // sampling fails, lum_curve stays null and map_grey_line leaves the line unchanged.
        if (icc->sample_tone_curve(0, vals, 13)) {
          lum_curve = new_table();
          for (int j = 0; j < 8192; j++) lum_curve[j] = as_encoded(srgb_encode(vals[j]));
        }
        kd_free(vals);
        break;
      }
      mat3 col;
      bool ok = true;
      for (int c = 0; c < 3 && ok; c++) {
        double xyz[3];
        ok = icc->get_colorant(c, xyz);
        // Colorants are stored as columns, so col maps RGB to XYZ.
        for (int k = 0; k < 3 && ok; k++) col.m[3 * k + c] = xyz[k];
      }
      // The colorants must span a colour space with a plausible white (their sum): degenerate
      // primaries would paint the whole image in one colour.
      ok = ok && usable_colorants(col);
      for (int c = 0; c < 3 && ok; c++) {
        tone_curves[c] = new_table();
        // Each table is allocated before its curve is sampled, so the cleanup below must free
        // every slot.
        ok = icc->sample_tone_curve(c, vals, 13);
        for (int j = 0; ok && j < 8192; j++) tone_curves[c][j] = as_value(vals[j]);
      }
      kd_free(vals);
      if (!ok) {
        // Slots are nulled after freeing so the destructor does not free them again.
        for (auto*& t : tone_curves) {
          kd_free(t);
          t = nullptr;
        }
        break;
      }
      identity_curves = false;
      skip_primary_matrix = false;
      // ICC PCS values are D50-based, hence the adaptation to D65.
      prim = mul(xyz_to_srgb, mul(kD50toD65, col));
      srgb_curve = new_table();
      for (int j = 0; j < 8192; j++) srgb_curve[j] = as_encoded(srgb_encode(j / 8191.0));
      break;
    }
    case 200:
      // A vendor's colour description is known only to that vendor; the colours stay as decoded, as
      // lenient readers leave them (the standard has a reader ignore such a box).
      kdu_warn("The vendor colour description (colr method 4) is not known here: the colours stay as decoded.");
      break;
    default:
      num_colours = 0;
      break;
  }
  for (int c = 0; c < 3; c++) {
    offsets[c] = (float)off[c];
    // Offsets are in 13-bit units (1.0 = 8192) and matrices in 12-bit units (1.0 = 4096), matching
    // the >> 12 in map_rgb_lines. For example, an offset of 0.009765625 becomes 80.
    ioffsets[c] = (kdu_int32)floor(off[c] * 8192 + 0.5);
  }
  for (int i = 0; i < 9; i++) {
    ycc_matrix[i] = (float)ycc.m[i];
    iycc_matrix[i] = (kdu_int32)floor(ycc.m[i] * 4096 + 0.5);
    primary_matrix[i] = (float)prim.m[i];
    iprimary_matrix[i] = (kdu_int32)floor(prim.m[i] * 4096 + 0.5);
  }
}

bool jp2_colour_to_srgb::changes_anything() const {
  // True when any stage would alter samples.
  return use_ict || use_matrix || !identity_curves || lum_curve != nullptr;
}

// Maps a grey line in place. Samples from −4096 to 4095 index the table at s + 4096, and larger
// ones clamp to the last entry. Below −4096 the lookup is mirrored: s = −4097 gives −lum_curve[1]
// − 8192. Returns false unless the description has one colour, and returns true unchanged when
// there is no lum_curve.
bool jp2_colour_to_srgb::map_grey_line(kdu_int32* line, int width) const {
  if (num_colours != 1) return false;
  if (!lum_curve) return true;
  for (int i = 0; i < width; i++) {
    kdu_int32 s = line[i];
    if (s >= -4096) {
      kdu_int32 k = s + 4096;
      line[i] = lum_curve[k > 8191 ? 8191 : k];
    } else {
      kdu_int32 k = -s - 4096;
      line[i] = -lum_curve[k > 8191 ? 8191 : k] - 8192;
    }
  }
  return true;
}

// Maps three lines in place: decorrelation first, then the curves, then either nothing more
// (skip_primary_matrix) or the primary matrix and srgb_curve. Returns false unless the description
// has three colours.
bool jp2_colour_to_srgb::map_rgb_lines(kdu_int32* l0, kdu_int32* l1, kdu_int32* l2, int width) const {
  if (num_colours != 3) return false;
  if (use_ict) {
    inverse_ict32(l0, l1, l2, width);
  } else if (use_matrix) {
    const kdu_int32* m = iycc_matrix;
    for (int i = 0; i < width; i++) {
      // Offsets are added before the 64-bit multiply, and + 2048 rounds the >> 12.
      kdu_long y = (kdu_long)l0[i] + ioffsets[0], cb = (kdu_long)l1[i] + ioffsets[1], cr = (kdu_long)l2[i] + ioffsets[2];
      l0[i] = (kdu_int32)((m[0] * y + m[1] * cb + m[2] * cr + 2048) >> 12);
      l1[i] = (kdu_int32)((m[3] * y + m[4] * cb + m[5] * cr + 2048) >> 12);
      l2[i] = (kdu_int32)((m[6] * y + m[7] * cb + m[8] * cr + 2048) >> 12);
    }
  }
  if (identity_curves) return true;
  kdu_int32* lines[3] = {l0, l1, l2};
  if (skip_primary_matrix) {
    for (int c = 0; c < 3; c++) {
      // A null table for a channel falls back to table 0.
      const kdu_int16* curve = tone_curves[c] ? tone_curves[c] : tone_curves[0];
      kdu_int32* l = lines[c];
      for (int i = 0; i < width; i++) {
        kdu_int32 s = l[i];
        if (s >= -4096) {
          kdu_int32 k = s + 4096;
          l[i] = curve[k > 8191 ? 8191 : k];
        } else {
          kdu_int32 k = -s - 4096;
          l[i] = -curve[k > 8191 ? 8191 : k] - 8192;
        }
      }
    }
    return true;
  }
  const kdu_int32* pm = iprimary_matrix;
  for (int i = 0; i < width; i++) {
    kdu_long lin[3];
    for (int c = 0; c < 3; c++) {
      const kdu_int16* curve = tone_curves[c] ? tone_curves[c] : tone_curves[0];
      kdu_int32 s = lines[c][i];
      if (s >= -4096) {
        kdu_int32 k = s + 4096;
        lin[c] = curve[k > 8191 ? 8191 : k];
      } else {
        kdu_int32 k = -s - 4096;
        // Below −4096 the linear value is negated without the −8192 shift, so the matrix sees a
        // mirror image of the positive side.
        lin[c] = -curve[k > 8191 ? 8191 : k];
      }
    }
    for (int c = 0; c < 3; c++) {
      // u indexes srgb_curve. Negative results are mirrored back as in the curve stage, and large
      // ones clamp to the last entry.
      kdu_long t = pm[3 * c] * lin[0] + pm[3 * c + 1] * lin[1] + pm[3 * c + 2] * lin[2] + 2048;
      kdu_long u = t >> 12;
      if (t >= 0)
        lines[c][i] = srgb_curve[u > 8191 ? 8191 : u];
      else
        lines[c][i] = -srgb_curve[-u > 8191 ? 8191 : -u] - 8192;
    }
  }
  return true;
}

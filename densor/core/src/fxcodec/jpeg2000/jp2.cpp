// JP2 boxes and the JP2 header.
#include "fxcodec/jpeg2000/jp2.h"

#include <cassert>

// Packs exactly four characters big-endian, with the first in the top byte: "ftyp" gives
// 0x66747970. Each char is cast to kdu_byte first, so values above 0x7F do not sign-extend into
// the higher bytes.
kdu_uint32 jp2_4cc_from_string(const char* s) {
  assert(s[0] && s[1] && s[2] && s[3] && !s[4]);
  return ((kdu_uint32)(kdu_byte)s[0] << 24) | ((kdu_uint32)(kdu_byte)s[1] << 16) |
         ((kdu_uint32)(kdu_byte)s[2] << 8) | (kdu_uint32)(kdu_byte)s[3];
}

// These box types are set at program start by function calls, not as constant expressions.
const kdu_uint32 jp2_signature_4cc = jp2_4cc_from_string("jP  ");
const kdu_uint32 jp2_file_type_4cc = jp2_4cc_from_string("ftyp");
const kdu_uint32 jp2_header_4cc = jp2_4cc_from_string("jp2h");
const kdu_uint32 jp2_image_header_4cc = jp2_4cc_from_string("ihdr");
const kdu_uint32 jp2_bits_per_component_4cc = jp2_4cc_from_string("bpcc");
const kdu_uint32 jp2_colour_4cc = jp2_4cc_from_string("colr");
const kdu_uint32 jp2_palette_4cc = jp2_4cc_from_string("pclr");
const kdu_uint32 jp2_component_mapping_4cc = jp2_4cc_from_string("cmap");
const kdu_uint32 jp2_channel_definition_4cc = jp2_4cc_from_string("cdef");
const kdu_uint32 jp2_resolution_4cc = jp2_4cc_from_string("res ");
const kdu_uint32 jp2_capture_resolution_4cc = jp2_4cc_from_string("resc");
const kdu_uint32 jp2_display_resolution_4cc = jp2_4cc_from_string("resd");
const kdu_uint32 jp2_codestream_4cc = jp2_4cc_from_string("jp2c");
const kdu_uint32 jp2_placeholder_4cc = jp2_4cc_from_string("phld");
const kdu_uint32 jp2_opacity_4cc = jp2_4cc_from_string("opct");

// ---------------------------------------------------------------------------------------------
// jp2_family_src

jp2_family_src::~jp2_family_src() = default;

// Refuses a second open and requires a source that supports sequential reading. It also bumps
// open_counter, so jp2_source::open can tell a reopened family from the one its header came from.
// A source_pos of -1 marks the position as unknown, so the first box header read seeks.
void jp2_family_src::open(kdu_compressed_source* src) {
  if (source) jp2_error("Attempting to open a `jp2_family_src' object which is already open.");
  open_counter++;
  int caps = src->capabilities();
  if (!(caps & KDU_SOURCE_CAP_SEQUENTIAL))
    jp2_error("The `kdu_compressed_source' object supplied to `jp2_family_src::open' must support "
              "sequential reading.");
  source = src;
  seekable = (caps & KDU_SOURCE_CAP_SEEKABLE) != 0;
  source_pos = -1;
}

// Only drops the source pointer and forgets the position; open_counter is kept, so a later reopen
// is still detected.
void jp2_family_src::close() {
  source = nullptr;
  source_pos = -1;
}

// ---------------------------------------------------------------------------------------------
// jp2_input_box

jp2_input_box::~jp2_input_box() = default;

// Reads the box header at start into box_type, the header and box lengths and the contents range.
// It returns false on a short read or a failed seek. For example, LBox 20 at start 100 gives
// contents from 108 to 120. LBox 0 makes the box open-ended, and LBox 1 reads an 8-byte extended
// length and gives a 16-byte header.
bool jp2_input_box::read_box_header(kdu_long start, bool top_level) {
  box_type = 0;
  box_length = 0;
  header_length = 8;
  open_ended = false;
  pos = start;
  contents_start = contents_end = start;
  kdu_byte h[16];
  // Seeks only when the shared source is not already at start, so consecutive boxes can be read in
  // sequence without seeking.
  if (family->source_pos != start) {
    if (!family->source->seek_to(start)) return false;
  }
  family->source_pos = start;
  int n = family->source->read_bytes(h, 8);
  // source_pos advances only by the bytes actually read, so it stays correct after a short read.
  if (n > 0) family->source_pos += n;
  if (n < 8) return false;
  kdu_uint32 lbox = ((kdu_uint32)h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
  box_type = ((kdu_uint32)h[4] << 24) | (h[5] << 16) | (h[6] << 8) | h[7];
  kdu_long length = lbox;
  if (box_type == jp2_placeholder_4cc && (lbox == 1 || lbox < 28))
    jp2_error("Illegal placeholder box encountered.  Placeholders must not use the extended length "
              "field and must have a length of at least 28 bytes!");
  if (lbox == 1) {
    n = family->source->read_bytes(h + 8, 8);
    if (n > 0) family->source_pos += n;
    if (n < 8) return false;
    header_length = 16;
    // Only the low 32 bits of the extended length are used, and the value is capped so it stays a
    // positive 32-bit length.
    length = ((kdu_uint32)h[12] << 24) | (h[13] << 16) | (h[14] << 8) | h[15];
    // Lengths are signed 32-bit values throughout.
    if (length > 0x7FFFFFFF) length = 0x7FFFFFFF;
  }
  contents_start = start + header_length;
  pos = contents_start;
  // An open-ended box runs to the end of the data. Its end is set to 2^31-1 until a short
  // read_bytes, or a failed sub-box header read in an open-ended parent, finds the real end.
  if (lbox == 0) {
    open_ended = true;
    contents_end = 2147483647;
  } else {
    // For example, LBox 5 cannot even hold its own 8-byte header.
    if (length < header_length) jp2_error("Illegal box length field encountered in JP2 file.");
    contents_end = start + length;
  }
  if (length > 0x7FFFFFFF) length = 0x7FFFFFFF;
  box_length = open_ended ? 0 : length;
  (void)top_level;
  return true;
}

// Opens a top-level box at the locator's file position. next_box_pos is set to -1, so open_next is
// refused until close records where this box ends.
bool jp2_input_box::open(jp2_family_src* fam, jp2_locator loc) {
  if (is_open_) jp2_error("Attempting to call `jp2_input_box::open' without first closing the box.");
  family = fam;
  parent_box = nullptr;
  locator = loc;
  if (!read_box_header(loc.file_pos, true)) {
    box_type = 0;
    return false;
  }
  if (box_type == 0)
    jp2_error("Unable to open the box identified by the `jp2_locator' object supplied to "
              "`jp2_input_box::open'.  The server is deliberately preventing access to the the box or "
              "any stream equivalent.");
  is_open_ = true;
  locked = false;
  capabilities_ = KDU_SOURCE_CAP_SEQUENTIAL | (family->seekable ? KDU_SOURCE_CAP_SEEKABLE : 0);
  next_box_pos = -1;
  return true;
}

// Opens the first sub-box at the parent's read position, skipping boxes of type 0. The child's end
// is clamped to the parent's, and an open-ended child inside a bounded parent becomes bounded at
// the parent's end. The parent stays locked, allowing no reads or other sub-boxes, until the child
// closes.
bool jp2_input_box::open(jp2_input_box* super) {
  if (is_open_ || !super->is_open_ || super->locked)
    jp2_error("Attempting to open a sub-box of a box which is not itself open, or which has already been "
              "locked by another open sub-box which has not yet been closed.");
  family = super->family;
  for (;;) {
    // A bounded parent with fewer than 8 bytes left cannot hold another box header.
    if (!super->open_ended && super->contents_end - super->pos < 8) return false;
    if (!read_box_header(super->pos, false)) {
      // For an open-ended parent, a missing header marks where its data really ends.
      if (super->open_ended) super->contents_end = super->pos;
      return false;
    }
    if (!super->open_ended && contents_end > super->contents_end) contents_end = super->contents_end;
    if (open_ended && !super->open_ended) {
      open_ended = false;
      contents_end = super->contents_end;
    }
    if (box_type == 0) {
      // Boxes of type 0 are skipped.
      if (open_ended) return false;
      super->pos = contents_end;
      continue;
    }
    break;
  }
  parent_box = super;
  super->locked = true;
  is_open_ = true;
  locked = false;
  capabilities_ = KDU_SOURCE_CAP_SEQUENTIAL | (family->seekable ? KDU_SOURCE_CAP_SEEKABLE : 0);
  next_box_pos = -1;
  return true;
}

// Opens the box that follows the last closed one, at next_box_pos. A value of 0x7FFFFFFF there
// means that box was open-ended, so nothing follows it. Type-0 boxes are skipped, as in the
// sub-box form of open.
bool jp2_input_box::open_next() {
  if (is_open_ || next_box_pos < 0 || !family)
    jp2_error("You may not use `jp2_input_box::open_next' unless the object has been previously used to "
              "open and then close a box within the source.");
  if (next_box_pos == 0x7FFFFFFF) return false;
  jp2_locator loc = locator;
  loc.file_pos = (kdu_int32)next_box_pos;
  for (;;) {
    if (!read_box_header(next_box_pos, true)) {
      box_type = 0;
      return false;
    }
    if (box_type == 0) {
      if (open_ended) return false;
      next_box_pos = contents_end;
      continue;
    }
    break;
  }
  locator = loc;
  is_open_ = true;
  locked = false;
  capabilities_ = KDU_SOURCE_CAP_SEQUENTIAL | (family->seekable ? KDU_SOURCE_CAP_SEEKABLE : 0);
  return true;
}

// Returns true when the box is not open, is open-ended, or was read to its end; false means unread
// bytes remain, which the box readers treat as a box that is too long. It also moves pos to the
// end, records next_box_pos for open_next, unlocks the parent and moves the parent's read position
// past this box.
bool jp2_input_box::close() {
  if (!is_open_) return true;
  is_open_ = false;
  bool all_read = open_ended || pos >= contents_end;
  if (!open_ended) pos = contents_end;
  next_box_pos = open_ended ? 0x7FFFFFFF : contents_end;
  if (parent_box) {
    parent_box->locked = false;
    if (open_ended) {
      // The open-ended child ran to the end of the data, so the parent ends there too.
      parent_box->contents_end = contents_end;
      parent_box->pos = contents_end;
    } else {
      parent_box->pos = contents_end;
    }
    parent_box = nullptr;
  }
  return all_read;
}

// Clamps the request to the bytes left in the box: with pos 115, end 120 and a request for 10, it
// reads 5. It then brings the shared source to pos, by seeking when possible, or otherwise by
// reading and discarding forward; moving backwards on a non-seekable source is an error. A short
// read on an open-ended box fixes its end at the new pos.
int jp2_input_box::read_bytes(kdu_byte* buf, int num_bytes) {
  if (!is_open_ || locked)
    jp2_error("Illegal attempt to read from a JP2 box which is either not open or else has an open "
              "sub-box.");
  kdu_long avail = contents_end - pos;
  if (num_bytes > avail) num_bytes = (int)(avail > 0 ? avail : 0);
  if (num_bytes <= 0) return 0;
  if (family->source_pos != pos) {
    if (family->seekable) {
      if (!family->source->seek_to(pos)) return 0;
    } else {
      if (family->source_pos > pos)
        jp2_error("Non-seekable JP2 sources must be read sequentially.  You are attempting to read from "
                  "multiple boxes simultaneously.");
      kdu_byte skipbuf[256];
      while (family->source_pos < pos) {
        kdu_long k = pos - family->source_pos;
        int got = family->source->read_bytes(skipbuf, k > 256 ? 256 : (int)k);
        if (got <= 0) return 0;
        family->source_pos += got;
      }
    }
    family->source_pos = pos;
  }
  int got = family->source->read_bytes(buf, num_bytes);
  if (got < 0) got = 0;
  pos += got;
  family->source_pos = pos;
  if (got < num_bytes && open_ended) contents_end = pos;
  return got;
}

// Offsets count from the start of the contents and are clamped to the contents. The source is not
// moved here; read_bytes repositions it on the next read.
bool jp2_input_box::seek_to(kdu_long offset) {
  if (!is_open_ || locked)
    jp2_error("Attempting to seek inside a JP2 box which is not open, or is sharing its read pointer with "
              "an open sub-box.");
  if (!family->seekable) return false;
  kdu_long p = contents_start + (offset < 0 ? 0 : offset);
  if (p > contents_end) p = contents_end;
  pos = p;
  return true;
}

// Reads a big-endian word. On a short read v is unchanged, but the bytes that were read are still
// consumed.
bool jp2_input_box::read_word4(kdu_uint32& v) {
  kdu_byte b[4];
  if (read_bytes(b, 4) < 4) return false;
  v = ((kdu_uint32)b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  return true;
}

bool jp2_input_box::read_word2(kdu_uint16& v) {
  kdu_byte b[2];
  if (read_bytes(b, 2) < 2) return false;
  v = (kdu_uint16)((b[0] << 8) | b[1]);
  return true;
}

// Moves the donor's open state into this box. The donor is closed without unlocking its parent, so
// the parent stays locked until this box closes.
void jp2_input_box::transplant(jp2_input_box& donor) {
  if (is_open_ || !donor.is_open_)
    jp2_error("Attempting to invoke `jp2_input_box::transplant' on a box which is currently open, or using "
              "a donor which is not currently open.");
  family = donor.family;
  parent_box = donor.parent_box;
  locator = donor.locator;
  box_type = donor.box_type;
  box_length = donor.box_length;
  header_length = donor.header_length;
  contents_start = donor.contents_start;
  contents_end = donor.contents_end;
  pos = donor.pos;
  open_ended = donor.open_ended;
  is_open_ = true;
  locked = false;
  capabilities_ = donor.capabilities_;
  donor.is_open_ = false;
  donor.parent_box = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Header objects

jp2_palette::~jp2_palette() {
  // Frees each lookup table before the arrays themselves; the loop runs only when the table array
  // exists.
  if (lut_entries)
    for (int l = 0; l < lut_count; l++) kd_free(lut_entries[l]);
  kd_free(lut_entries);
  kd_free(lut_depths);
}

// Entries are stored left-aligned in 32 bits (see read_pclr). Shifting right by 19 with rounding
// keeps 13 bits, so the full range -2^31 to 2^31-1 maps to -4096 to 4096. out must hold
// num_entries values.
void jp2_palette::fill_lut(int l, kdu_int16* out) const {
  for (int e = 0; e < num_entries; e++) out[e] = (kdu_int16)(((kdu_long)lut_entries[l][e] + (1 << 18)) >> 19);
}

// Only grows, never shrinks. Old entries are copied; new ones get -1 in every mapping field and in
// bit_depth, marking them as not yet set.
void jp2_channels::grow(int n) {
  if (n <= num_colours) return;
  jp2_channel_colour* nc = kd_new_array<jp2_channel_colour>((size_t)n);
  if (num_colours) memcpy(nc, colours, sizeof(jp2_channel_colour) * num_colours);
  for (int i = num_colours; i < n; i++) {
    for (int f = 0; f < 3; f++) {
      nc[i].cmap_channel[f] = -1;
      nc[i].codestream_idx[f] = -1;
      nc[i].component[f] = -1;
      nc[i].lut[f] = -1;
    }
    nc[i].bit_depth = -1;
    nc[i].is_signed = false;
    nc[i].chroma_key = 0;
  }
  kd_free(colours);
  colours = nc;
  num_colours = n;
}

// Looks only at field 0 of colour i, and returns false while that colour is not yet tied to a
// codestream.
bool jp2_channels::get_colour_source(int i, int& component, int& lut, int& codestream_idx) const {
  if (colours[i].codestream_idx[0] < 0) return false;
  component = colours[i].component[0];
  lut = colours[i].lut[0];
  codestream_idx = colours[i].codestream_idx[0];
  return true;
}

// ---------------------------------------------------------------------------------------------
// jp2_source

jp2_source::~jp2_source() { kd_delete(header); }

// Drops the parsed header and every progress flag, so a later read_header starts again from the
// signature box.
void jp2_source::close_source() {
  jp2_input_box::close();
  kd_delete(header);
  header = nullptr;
  signature_seen = ftyp_seen = jp2h_seen = header_done = false;
}

// The parsed header is kept only for the same family object and the same open of it, as counted by
// open_counter; anything else clears it before the box is opened.
bool jp2_source::open(jp2_family_src* fam, jp2_locator loc) {
  if (fam != header_family || fam->open_counter != header_open_counter) {
    kd_delete(header);
    header = nullptr;
    signature_seen = ftyp_seen = jp2h_seen = header_done = false;
    header_bytes = 0;
  }
  return jp2_input_box::open(fam, loc);
}

// Reads the boxes before the codestream, and can resume on a later call. On the first call it
// checks that the open box is the signature box holding exactly one word of the expected value. It
// then walks the top-level boxes with open_next: the first ftyp is skimmed, the first jp2h is
// parsed and other boxes are skipped. The first jp2c stops the walk and is left open. Returns
// false if the boxes run out first.
bool jp2_source::read_header() {
  if (header_done) return true;
  if (!signature_seen) {
    if (!is_open_)
      jp2_error("Unable to open JP2 file.  Perhaps the file contains no box headers, or perhaps you forgot "
                "to call or check the return value from `jp2_source::open' before invoking "
                "`jp2_source::read_header'.");
    if (box_type != jp2_signature_4cc) {
      codestream_error_message e(KDU_JP2_ERROR);
      e << "Source supplied to `jp2_source::open' does not contain a valid JP2 header." << "sig: "
        << jp2_signature_4cc << "box type: " << box_type;
      e.raise();
    }
    kdu_uint32 sig;
    if (!read_word4(sig) || sig != 0x0D0A870A || bytes_left() != 0)
      jp2_error("JP2 source does not commence with a valid signature box.");
    // The whole size of the signature box, header included, added to header_bytes.
    kdu_long len = contents_end - contents_start + header_length;
    jp2_input_box::close();
    header_bytes += len;
    signature_seen = true;
    header_family = family;
    header_open_counter = family->open_counter;
    header = kd_new<jp2_header_state>();
  }
  for (;;) {
    if (!is_open_ && !open_next()) return false;
    kdu_uint32 t = box_type;
    if (t == jp2_file_type_4cc && !ftyp_seen) {
      kdu_uint32 w;
      // Skips two words, then the loop consumes every remaining word, so close can confirm nothing
      // is left over.
      read_word4(w);
      read_word4(w);
      while (read_word4(w)) {
      }
      if (!jp2_input_box::close()) jp2_error("JP2 source contains a malformed file type box.");
      ftyp_seen = true;
    } else if (t == jp2_header_4cc && !jp2h_seen) {
      read_jp2h(*this);
      jp2h_seen = true;
    } else if (t == jp2_codestream_4cc) {
      if (!ftyp_seen || !jp2h_seen)
        jp2_error("A contiguous codestream box has been encountered within the JP2 source without first "
                  "finding both the file-type box and the image header box.");
      break;
    } else {
      jp2_input_box::close();
    }
  }
  header_done = true;
  return true;
}

namespace {

// Reads height, width, component count and one shared depth byte. A depth byte of 255 means the
// depths vary and come from a bpcc box, so each is left at 0 for now. Otherwise the low 7 bits
// plus one give the precision and bit 7 marks signed: 0x87 gives -8 and 0x07 gives 8.
void read_ihdr(jp2_input_box& box, jp2_dimensions& d) {
  if (d.initialized)
    jp2_error("Attempting to read a JP2 image header box (ihdr) into a `jp2_dimensions' object which has "
              "previously been initialized!");
  kdu_uint32 height, width;
  kdu_uint16 nc;
  kdu_byte bpc, c, unkc, ipr;
  if (!box.read_word4(height) || !box.read_word4(width) || !box.read_word2(nc) || !box.read_byte(bpc) ||
      !box.read_byte(c) || !box.read_byte(unkc) || !box.read_byte(ipr))
    jp2_error("Malformed image header box (ihdr) found in JP2-family data source.  Not all fields were "
              "present.");
  if (!box.close())
    jp2_error("Malformed image header box (ihdr) found in JP2-family data source.  The box appears to be "
              "too long.");
  // Rejects compression types above 9, component counts outside 1 to 16384, flags above 1 and
  // precisions above 38.
  if (c > 9 || nc < 1 || nc > 16384 || unkc > 1 || ipr > 1 || (bpc != 255 && (bpc & 0x7F) > 37))
    jp2_error("Malformed image header box (ihdr) found in JP2-family data source.  The box contains fields "
              "which do not conform to their legal range.");
  if (height >= 0x80000000u || width >= 0x80000000u)
    jp2_error("Sorry: Cannot process JP2-family data sources whose image header box contains height or "
              "width values larger than 2^{31}-1.");
  d.height = (int)height;
  d.width = (int)width;
  d.num_components = nc;
  d.compression = c;
  d.unkc = unkc != 0;
  d.ipr = ipr != 0;
  d.depths = kd_new_array<int>(nc);
  for (int i = 0; i < nc; i++) {
    if (bpc == 255)
      d.depths[i] = 0;
    else {
      int p = (bpc & 0x7F) + 1;
      d.depths[i] = (bpc & 0x80) ? -p : p;
    }
  }
  d.initialized = true;
}

// Reads one depth byte per component, encoded as in ihdr: 0x0B gives unsigned 12 bits and 0x8F
// gives signed 16 bits, stored as -16.
void read_bpcc(jp2_input_box& box, jp2_dimensions& d) {
  for (int i = 0; i < d.num_components; i++) {
    kdu_byte b;
    if (!box.read_byte(b))
      jp2_error("Malformed bits per component (bpcc) box found in JP2-family data source.  The box "
                "contains insufficient bit-depth specifiers.");
    if ((b & 0x7F) > 37)
      jp2_error("Malformed bits per component (bpcc) box found in JP2-family data source.  The box "
                "contains an illegal bit-depth specifier.  Bit depths may not exceed 38 bits per sample.");
    int p = (b & 0x7F) + 1;
    d.depths[i] = (b & 0x80) ? -p : p;
  }
  if (!box.close())
    jp2_error("Malformed bits per component (bpcc) box found in JP2-family data source.  The box appears "
              "to be too long.");
}

// Reads the entry count (1 to 1024), the column count and one depth byte per column. The entries
// follow, entry by entry and column by column, each taking ceil(precision/8) bytes, at most 5
// since precision is at most 38. Each value is left-aligned in 32 bits, keeping only the top 32
// bits of wider values. Unsigned columns are shifted down by 2^31 so they centre on zero: unsigned
// 8-bit 255 becomes 0x7F000000 and 0 becomes -2^31. The recorded depths are then capped to ±32.
void read_pclr(jp2_input_box& box, jp2_palette& p) {
  if (p.initialized)
    jp2_error("Attempting to read a JP2 palette box (pclr) into a `jp2_palette' object which has already "
              "been initialized.");
  kdu_uint16 ne;
  kdu_byte npc;
  if (!box.read_word2(ne) || ne < 1 || ne > 1024 || !box.read_byte(npc) || npc == 0)
    jp2_error("Malformed palette (pclr) box found in JP2-family data source.  Insufficient or illegal "
              "fields encountered.");
  p.num_entries = ne;
  p.lut_count = npc;
  p.initialized = true;
  p.lut_depths = kd_new_array<int>(npc);
  p.lut_entries = kd_new_array<kdu_int32*>(npc);
  for (int l = 0; l < npc; l++) p.lut_entries[l] = nullptr;
  for (int l = 0; l < npc; l++) {
    kdu_byte b;
    if (!box.read_byte(b))
      jp2_error("Malformed palette (pclr) box found in JP2-family data source.  The box contains "
                "insufficient bit-depth specifiers.");
    if ((b & 0x7F) > 37)
      jp2_error("Malformed palette (pclr) box found in JP2-family data. source.  The box contains an "
                "illegal bit-depth specifier.  Bit depths may not exceed 38 bits per sample.");
    int prec = (b & 0x7F) + 1;
    p.lut_depths[l] = (b & 0x80) ? -prec : prec;
    p.lut_entries[l] = kd_new_array<kdu_int32>(ne);
  }
  for (int e = 0; e < ne; e++)
    for (int l = 0; l < npc; l++) {
      int prec = p.lut_depths[l] < 0 ? -p.lut_depths[l] : p.lut_depths[l];
      int nbytes = (prec + 7) >> 3;
      kdu_byte buf[5];
      if (box.read_bytes(buf, nbytes) < nbytes)
        jp2_error("Malformed palette (pclr) box found in JP2-family data source.  The box contains "
                  "insufficient palette entries.");
      kdu_long v = 0;
      for (int k = 0; k < nbytes; k++) v = (v << 8) | buf[k];
      int bits = nbytes * 8;
      if (bits > 32) {
        v >>= (bits - 32);
        bits = 32;
      }
      int eff_prec = prec > 32 ? 32 : prec;
      kdu_uint32 u = (kdu_uint32)v;
      if (eff_prec < 32) u &= (1u << eff_prec) - 1;
      kdu_uint32 aligned = u << (32 - eff_prec);
      if (p.lut_depths[l] > 0) aligned -= 0x80000000u;
      p.lut_entries[l][e] = (kdu_int32)aligned;
    }
  for (int l = 0; l < npc; l++) {
    if (p.lut_depths[l] > 32) p.lut_depths[l] = 32;
    if (p.lut_depths[l] < -32) p.lut_depths[l] = -32;
  }
  if (!box.close())
    jp2_error("Malformed palette (pclr) box encountered in JP2-family data source.  Box appears to be too "
              "long.");
}

// The body must be a whole number of 4-byte entries, with at least one. Each entry holds a 2-byte
// component index, a map type (0 for direct, 1 for through a palette) and a palette column. Direct
// channels get lut -1; depths and signs are filled in later by finish_header.
void read_cmap(jp2_input_box& box, j2_component_map& m) {
  if (m.cmap_box_read)
    jp2_error("Attempting to initialize a `j2_component_map' object multiple times.  Problem encountered "
              "while parsing a JP2 Component Mapping (cmap) box!");
  kdu_long left = box.bytes_left();
  if (left <= 0 || (left & 3))
    jp2_error("Malformed component mapping (cmap) box encountered in JP2-family data source.  The body of "
              "any such box must contain exactly four bytes for each cmap-channel and there must be at "
              "least one cmap-channel.");
  int n = (int)(left >> 2);
  m.channels = kd_new_array<j2_cmap_channel>((size_t)n);
  m.num_channels = n;
  for (int i = 0; i < n; i++) {
    kdu_uint16 cmp;
    kdu_byte mtyp, pcol;
    if (!box.read_word2(cmp) || !box.read_byte(mtyp) || !box.read_byte(pcol) || mtyp > 1)
      jp2_error("Malformed component mapping (cmap) box encountered in JP2-family data source.  Invalid or "
                "truncated mapping specs.");
    m.channels[i].component = cmp;
    m.channels[i].lut = (mtyp == 1) ? pcol : -1;
    m.channels[i].bit_depth = 0;
    m.channels[i].is_signed = false;
  }
  m.cmap_box_read = true;
  // The length check above means the loop reads the whole body, so the result of close is not
  // needed.
  box.close();
}

// Each of the N entries gives a channel, a type and an association. A type or association of 65535
// leaves the channel unassigned, and association k goes to colour k-1. Association 0 means the
// whole image: it is stored under colour 0 with whole_image set, and finish_header copies it to
// every colour. cdef_read is set before parsing, so a second cdef box is rejected.
void read_cdef(jp2_input_box& box, jp2_channels& ch) {
  if (ch.cdef_read)
    jp2_error("Attempting to read a JP2 channel definitions (cdef) or JPX opacity (opct) box into a "
              "`j2_channels' object which has already been initialized.");
  ch.cdef_read = true;
  kdu_uint16 n;
  if (!box.read_word2(n) || n == 0)
    jp2_error("Malformed channel definition (cdef) box found in JP2-family data source.  Missing or "
              "invalid fields.");
  for (int i = 0; i < n; i++) {
    kdu_uint16 cn, typ, asoc;
    if (!box.read_word2(cn) || !box.read_word2(typ) || !box.read_word2(asoc) || (typ > 2 && typ != 65535))
      jp2_error("Malformed channel definition (cdef) box found in JP2-family data source.  Missing or "
                "invalid channel association information.");
    if (typ == 65535 || asoc == 65535) continue;
    int colour = (asoc == 0) ? 0 : asoc - 1;
    if (asoc == 0) ch.whole_image[typ] = true;
    ch.grow(colour + 1);
    // Two entries for the same colour and type are rejected.
    if (ch.colours[colour].cmap_channel[typ] >= 0)
      jp2_error("Malformed channel definition (cdef) box found in JP2-family data source.  The box appears "
                "to provide multiple channels with the same Assoc/Typ values.");
    ch.colours[colour].cmap_channel[typ] = cn;
  }
  if (!box.close())
    jp2_error("Malformed channel definition (cdef) box found in JP2-family data source.  The box appears "
              "to be too long.");
}

// Each resolution is a numerator over a denominator, times ten to a signed exponent byte; a
// vertical value of 300/1 with exponent 2 gives 30000. aspect is horizontal over vertical.
// Whichever of capture or display is read also supplies the other's aspect, until that one has a
// box of its own.
void read_resolution_sub(jp2_input_box& box, jp2_resolution_info& r, bool display) {
  kdu_uint16 vrn, vrd, hrn, hrd;
  kdu_byte vre, hre;
  if (!box.read_word2(vrn) || !box.read_word2(vrd) || !box.read_word2(hrn) || !box.read_word2(hrd) ||
      !box.read_byte(vre) || !box.read_byte(hre) || !vrn || !vrd || !hrn || !hrd)
    jp2_error("Malformed capture or display resolution sub-box found in JP2-family data source.  "
              "Insufficient or illegal data fields.");
  double v = (double)vrn / vrd, h = (double)hrn / hrd;
  int ve = (signed char)vre, he = (signed char)hre;
  for (; ve > 0; ve--) v *= 10;
  for (; ve < 0; ve++) v *= 0.1f;
  for (; he > 0; he--) h *= 10;
  for (; he < 0; he++) h *= 0.1f;
  float aspect = (float)(h / v);
  if (!display) {
    r.capture_aspect = aspect;
    r.capture_res = (float)v;
    r.capture_set = true;
    if (!r.display_set) r.display_aspect = aspect;
  } else {
    r.display_aspect = aspect;
    r.display_res = (float)v;
    r.display_set = true;
    if (!r.capture_set) r.capture_aspect = aspect;
  }
  if (!box.close())
    jp2_error("Malformed capture or display resolution sub-box found in JP2-family data source.  Box "
              "appears to be too long.");
}

// Only the capture and display sub-boxes are used, and any other sub-box is skipped. At least one
// of the two must be present.
void read_res(jp2_input_box& box, jp2_resolution_info& r) {
  if (r.read)
    jp2_error("JP2-family data source contains multiple instances of the resolution (res) box within the "
              "same JP2 header box or compositing layer header box!");
  r.read = true;
  jp2_input_box sub;
  bool any = false;
  while (sub.open(&box)) {
    if (sub.get_box_type() == jp2_capture_resolution_4cc) {
      read_resolution_sub(sub, r, false);
      any = true;
    } else if (sub.get_box_type() == jp2_display_resolution_4cc) {
      read_resolution_sub(sub, r, true);
      any = true;
    } else {
      sub.close();
    }
  }
  if (!any)
    jp2_error("The JP2 resolution box must contain at least one of the capture or display resolution "
              "sub-boxes.");
  if (!box.close())
    jp2_error("Malformed resolution box found in JP2-family data source.  Box appears to be too long.");
}

}  // namespace

// Passes each sub-box of jp2h to its reader, then checks and combines the results in
// finish_header. A bpcc box met before ihdr must be empty, and colr boxes after an accepted one
// are skipped.
void jp2_source::read_jp2h(jp2_input_box& jp2h) {
  jp2_header_state* h = header;
  jp2_input_box sub;
  while (sub.open(&jp2h)) {
    kdu_uint32 t = sub.get_box_type();
    if (t == jp2_image_header_4cc)
      read_ihdr(sub, h->dimensions);
    else if (t == jp2_bits_per_component_4cc) {
      if (!h->dimensions.initialized) {
        kdu_byte b;
        if (sub.read_byte(b))
          jp2_error("Malformed bits per component (bpcc) box found in JP2-family data source.  The box "
                    "appears to be too long.");
        sub.close();
      } else {
        read_bpcc(sub, h->dimensions);
      }
    } else if (t == jp2_colour_4cc) {
      if (!h->colour.accepted)
        h->colour.read_colr(sub);
      else
        sub.close();
    } else if (t == jp2_palette_4cc)
      read_pclr(sub, h->palette);
    else if (t == jp2_component_mapping_4cc)
      read_cmap(sub, h->component_map);
    else if (t == jp2_channel_definition_4cc)
      read_cdef(sub, h->channels);
    else if (t == jp2_resolution_4cc)
      read_res(sub, h->resolution);
    else
      sub.close();
  }
  finish_header();
  if (!jp2h.close())
    jp2_error("Encountered a JP2 Header box having data which does not belong to any defined sub-box.");
}

// Validates the ihdr and palette values, and defaults both aspect ratios to 1 when no resolution
// box was seen. It then builds the component map and resolves each colour's channels to
// components, palette tables and depths, before handing the channels to col.finalize.
void jp2_source::finish_header() {
  jp2_header_state* h = header;
  jp2_dimensions& d = h->dimensions;
  bool dims_ok = d.initialized && d.num_components >= 1 && d.num_components <= 16384;
  for (int c = 0; dims_ok && c < d.num_components; c++)
    if (d.depths[c] == 0 || d.depths[c] > 38 || d.depths[c] < -38) dims_ok = false;
  if (!dims_ok)
    jp2_error("Incomplete or invalid dimensional information provided when initializing a `jp2_dimensions' "
              "object.");
  if (d.compression < 0 || d.compression > 9)
    jp2_error("Invalid compression type value provided when initializing a `jp2_dimensions' object.");
  jp2_palette& p = h->palette;
  if (p.initialized) {
    bool ok = p.lut_count >= 1 && p.lut_count <= 255 && p.num_entries >= 1 && p.num_entries <= 1024;
    for (int l = 0; ok && l < p.lut_count; l++)
      if (p.lut_depths[l] == 0 || p.lut_depths[l] > 32 || p.lut_depths[l] < -32) ok = false;
    if (!ok)
      jp2_error("Incomplete or invalid information provided when initializing a `jp2_palette' object.");
  }
  jp2_resolution_info& r = h->resolution;
  if (!r.display_set && !r.capture_set) r.display_aspect = r.capture_aspect = 1;
  // Component map.
  j2_component_map& m = h->component_map;
  // A palette without a component mapping box does not say which component indexes it: it is
  // ignored and the components are shown as they are, as lenient readers do.
  const bool palette_ignored = p.initialized && !m.cmap_box_read;
  if (palette_ignored)
    kdu_warn("JP2-family data source contains a Palette (pclr) box without a Component Mapping (cmap) box; the "
             "palette is ignored and the image components are used as they are.");
  // With no palette in use, channel c shows component c directly, with its depth and sign taken
  // from ihdr or bpcc.
  if (!p.initialized || palette_ignored) {
    if (m.cmap_box_read)
      jp2_error("JP2-family data source appears to contain a Component Mapping (cmap) box without any "
                "matching Palette (pclr) box.  Palette and Component Mapping boxes must be in one-to-one "
                "correspondence.");
    m.channels = kd_new_array<j2_cmap_channel>((size_t)d.num_components);
    m.num_channels = d.num_components;
    for (int c = 0; c < d.num_components; c++) {
      m.channels[c].component = c;
      m.channels[c].lut = -1;
      m.channels[c].bit_depth = d.get_depth(c);
      m.channels[c].is_signed = d.is_signed(c);
    }
  } else {
    // Every mapping must name an existing component and palette column. A channel that goes
    // through a palette takes the palette column's depth and sign; a direct channel takes the
    // component's.
    for (int i = 0; i < m.num_channels; i++) {
      j2_cmap_channel& ch = m.channels[i];
      if (ch.component >= d.num_components || ch.lut >= p.lut_count)
        jp2_error("JP2-family data source appears to contain an illegal Component Mapping (cmap) box, one "
                  "of whose channels refers to a non-existent image component or palette lookup table.");
      if (ch.lut >= 0) {
        ch.bit_depth = p.get_lut_depth(ch.lut);
        ch.is_signed = p.is_lut_signed(ch.lut);
      } else {
        ch.bit_depth = d.get_depth(ch.component);
        ch.is_signed = d.is_signed(ch.component);
      }
    }
  }
  // Channels, first step.
  jp2_channels& chan = h->channels;
  jp2_colour& col = h->colour;
  // The colour count comes from the colour description, or else from the channels already seen in
  // cdef.
  int ncol = col.num_colours;
  if (ncol == 0) ncol = chan.num_colours;
  // A profile too damaged to say how many colours it has: the mapped channels tell (3 or 1).
  // So does a vendor colour description, which names no colour count of its own.
  if (ncol == 0 && ((col.icc && !col.icc->readable) || col.space_code == 200)) ncol = m.num_channels >= 3 ? 3 : 1;
  // Without the palette, fewer components than the colour space has colours are shown as grey.
  if (palette_ignored && !chan.cdef_read && m.num_channels < ncol) ncol = 1;
  // Checked only once a colour description has been accepted; until then the channel count stands.
  if (chan.num_colours > ncol && col.accepted)
    jp2_error("A `jp2_channels' object indicates the presence of more colour channels than the number which "
              "is associated with the specified colour space.  This may happen while reading a JP2-family "
              "data source which contains an illegal channel definitions (cdef) box, or it may happen while "
              "writing a JP2-family file if the `jp2_channels' object has been incorrectly initialized.");
  if (ncol > 0) chan.grow(ncol);
  // Without a cdef box, colour i is shown by mapped channel i.
  if (!chan.cdef_read) {
    for (int i = 0; i < chan.num_colours; i++) chan.colours[i].cmap_channel[0] = i;
  } else {
    // A whole-image association, stored under colour 0, is copied to every other colour. A colour
    // that already has its own channel of that type is an error.
    for (int f = 0; f < 3; f++) {
      if (!chan.whole_image[f]) continue;
      int src = chan.colours[0].cmap_channel[f];
      for (int i = 1; i < chan.num_colours; i++) {
        if (chan.colours[i].cmap_channel[f] >= 0)
          jp2_error("Malformed channel definition (cdef) box found in JP2-family data source.  The box "
                    "appears to provide multiple channels with the same Assoc/Typ values.");
        chan.colours[i].cmap_channel[f] = src;
      }
    }
  }
  // Every colour must end up with a channel in field 0.
  for (int i = 0; i < chan.num_colours; i++)
    if (chan.colours[i].cmap_channel[0] < 0)
      jp2_error("Incomplete set of colour channel definitions found in a `jp2_channels' object.  This is "
                "likely due to a malformed channel definitions (cdef) box in the JP2-family data source.");
  // Channels, second step.
  for (int i = 0; i < chan.num_colours; i++) {
    // Turns each mapped-channel index into a component and a palette table. codestream_idx is set
    // to 0, since only codestream 0 is referred to here. Indexes outside the map leave the entry
    // unset. Depth and sign come from the field-0 channel.
    jp2_channel_colour& cc = chan.colours[i];
    for (int f = 0; f < 3; f++) {
      int k = cc.cmap_channel[f];
      if (k < 0 || k >= m.num_channels) continue;
      cc.component[f] = m.channels[k].component;
      cc.lut[f] = m.channels[k].lut;
      cc.codestream_idx[f] = 0;
    }
    int k = cc.cmap_channel[0];
    if (k >= 0 && k < m.num_channels) {
      cc.bit_depth = m.channels[k].bit_depth;
      cc.is_signed = m.channels[k].is_signed;
    }
  }
  col.finalize(chan);
}

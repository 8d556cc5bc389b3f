// Code-stream core: byte input, marker reader, code buffers, packed headers and tile-part lengths,
// the main header and the codestream handle.
#include "fxcodec/jpeg2000/codestream.h"

#include <cmath>
#include <initializer_list>

#include "fxcodec/jpeg2000/kdu_codestream.h"

kdu_compressed_source::~kdu_compressed_source() = default;

// ---------------------------------------------------------------------------------------------
// code_buffer_server

code_buffer_server::~code_buffer_server() {
  if (buffers_in_use != 0)
    kdu_warn("The compressed data buffer server is being destroyed before all allocated buffers have "
             "been returned.  The problem is most likely connected with a bug in the code-block "
             "destruction code.");
  // Every buffer lives inside one of these blocks, so freeing the block list releases all buffers
  // at once; buffers are never freed one by one.
  while (blocks) {
    block* n = blocks->next;
    kd_free(blocks);
    blocks = n;
  }
}

code_buffer* code_buffer_server::get() {
  // The free list is refilled 200 buffers at a time from one new block, which is chained on blocks
  // so the destructor can free it. Buffers are pushed in index order, so the following calls hand
  // them out from the block's last buffer downward.
  if (!free_list) {
    block* b = static_cast<block*>(kd_alloc(sizeof(block)));
    b->next = blocks;
    blocks = b;
    for (int i = 0; i < 200; i++) {
      b->bufs[i].next = free_list;
      free_list = &b->bufs[i];
    }
    total_buffers += 200;
  }
  code_buffer* buf = free_list;
  free_list = buf->next;
  buf->next = nullptr;
  // buffers_in_use is only raised here; the destructor's warning expects it back at zero, and
  // peak_buffers_in_use keeps the high-water mark.
  if (++buffers_in_use > peak_buffers_in_use) peak_buffers_in_use = buffers_in_use;
  return buf;
}

// ---------------------------------------------------------------------------------------------
// codestream_input

codestream_input::~codestream_input() = default;

void codestream_input::process_unexpected_marker(kdu_byte b) {
  // Marker watching is off while the length bytes below are read and is turned back on before
  // returning.
  watch_markers = false;
  if (exhausted) last_was_ff = false;
  // With reject_all_markers set, any marker code ends the data: the two bytes are put back so they
  // are read again, and the exception carries the code.
  if (reject_all_markers) {
    put_back((kdu_uint16)(0xFF00 | b));
    throw kd_marker_exception{(kdu_uint16)(0xFF00 | b)};
  }
  // Only SOP and SOT are tested, and each counts as a real marker only with its fixed length field
  // (4 for SOP, 10 for SOT, e.g. FF 90 00 0A). Any other length leaves the bytes in the data.
  if (b == 0x91 || b == 0x90) {
    kdu_byte l0, l1;
    bool got0 = get_byte(l0);
    bool got1 = got0 && get_byte(l1);
    if (got1) {
      int len = (l0 << 8) | l1;
      // The length bytes are put back whether or not the code is accepted, so the following reads
      // see them again.
      put_back((kdu_uint16)len);
      if ((b == 0x91 && len == 4) || (b == 0x90 && len == 10)) {
        put_back((kdu_uint16)(0xFF00 | b));
        throw kd_marker_exception{(kdu_uint16)(0xFF00 | b)};
      }
    } else if (got0) {
      // Only one length byte was there: the failed read may have marked the input exhausted, so
      // exhausted is cleared to let the byte put back still be read.
      put_back_byte(l0);
      exhausted = false;
    } else {
      exhausted = false;
    }
  }
  watch_markers = true;
  // Cleared so that the 0xFF just handled is not taken as the start of another marker.
  last_was_ff = false;
}

// Copies up to count bytes and returns how many, stopping early at exhaustion. With watching off,
// whole buffered runs go by memcpy. With it on, runs free of 0xFF go by memcpy, and each 0xFF byte
// goes through get_byte, which can react to markers. So does the byte after a 0xFF when
// last_was_ff is set.
int codestream_input::read(kdu_byte* buf, int count) {
  int done = 0;
  while (done < count) {
    if (exhausted) break;
    if (next == end && !load()) break;
    int n = (int)(end - next);
    if (n > count - done) n = count - done;
    if (!watch_markers) {
      memcpy(buf + done, next, n);
      next += n;
      done += n;
    } else {
      // Byte by byte only around 0xFF bytes, where a marker could begin.
      while (n > 0) {
        // When the previous byte was 0xFF, the next byte must go through get_byte, so the plain
        // run is empty.
        const kdu_byte* ff = last_was_ff ? next : static_cast<const kdu_byte*>(memchr(next, 0xFF, n));
        int plain = ff ? (int)(ff - next) : n;
        if (plain > 0) {
          memcpy(buf + done, next, plain);
          next += plain;
          done += plain;
          n -= plain;
          last_was_ff = false;
        }
        if (n > 0) {
          kdu_byte b;
          // get_byte failing ends the read at once with the partial count.
          if (!get_byte(b)) return done;
          buf[done++] = b;
          // get_byte may have loaded a new buffer, so the count still available is taken again.
          n = (int)(end - next);
          if (n > count - done) n = count - done;
          // A marker met by get_byte can switch watching off; the outer loop then finishes with
          // plain copies.
          if (!watch_markers) break;
        }
      }
    }
  }
  return done;
}

kdu_long codestream_input::skip(kdu_long count) {
  kdu_long done = 0;
  kdu_byte b;
  while (done < count && get_byte(b)) done++;
  return done;
}

// ---------------------------------------------------------------------------------------------
// compressed_input

compressed_input::compressed_input(kdu_compressed_source* src) : source(src) {
  // Seekable sources let skip jump with seek instead of reading bytes.
  can_seek = (src->capabilities() & KDU_SOURCE_CAP_SEEKABLE) != 0;
}

bool compressed_input::load() {
  // buffer_address moves past the bytes just held, so it again names the source address of
  // buffer[0].
  buffer_address += (end - buffer);
  next = end = buffer;
  kdu_long room = limit_address - buffer_address;
  if (room <= 0) {
    exhausted = true;
    return false;
  }
  // At most 512 bytes are read, and never past limit_address. For example, buffer_address 1000
  // with limit_address 1100 asks for only 100.
  int want = room < 512 ? (int)room : 512;
  int n = source->read_bytes(buffer, want);
  // A short source ends the input; last_was_ff is cleared so no 0xFF waits on a byte that will
  // never come.
  if (n <= 0) {
    exhausted = true;
    last_was_ff = false;
    return false;
  }
  end = buffer + n;
  return true;
}

void compressed_input::seek(kdu_long address) {
  kdu_long cur = get_address();
  if (address == cur) return;
  // highest_address keeps the furthest byte read before any jump back, so bytes_consumed still
  // counts bytes read beyond the new position.
  if (cur - 1 > highest_address) highest_address = cur - 1;
  // A target at or past the limit leaves an empty window marked exhausted, without reading.
  if (address >= limit_address) {
    buffer_address += (end - buffer);
    next = end = buffer;
    exhausted = true;
    return;
  }
  exhausted = false;
  last_was_ff = false;
  // A target inside the buffered window is reached by moving next alone, with no source seek.
  if (address >= buffer_address && address < buffer_address + (end - buffer)) {
    next = buffer + (address - buffer_address);
    return;
  }
  if (!source->seek_to(address))
    kdu_raise("Attempting to seek inside a compressed data source which does not appear to support "
              "seeking.  The source may have been implemented incorrectly.");
  buffer_address = address;
  next = end = buffer;
  kdu_long room = limit_address - address;
  // The refill follows load: at most 512 bytes, never past limit_address.
  int want = room < 512 ? (int)room : 512;
  int n = source->read_bytes(buffer, want);
  if (n <= 0)
    exhausted = true;
  else
    end = buffer + n;
}

kdu_long compressed_input::skip(kdu_long count) {
  // Without seeking, bytes are read and dropped. Otherwise the result is how far seek really
  // moved, which is less than count when the limit cuts it short.
  if (!can_seek) return codestream_input::skip(count);
  kdu_long from = get_address();
  seek(from + count);
  return get_address() - from;
}

kdu_long compressed_input::bytes_consumed() {
  // get_address names the next byte, so cur is the last one read. The result is one past the
  // furthest byte ever read: after reading addresses 0 to 11 it is 12, even if seek moved back
  // since.
  kdu_long cur = get_address() - 1;
  if (cur > highest_address) highest_address = cur;
  return highest_address + 1;
}

// ---------------------------------------------------------------------------------------------
// marker_reader

bool marker_reader::read_marker(bool ignore_low_codes, bool search) {
  // Watching is turned off so this reader sees every 0xFF pair itself.
  input->disable_marker_watch();
  kdu_byte b;
  for (;;) {
    if (!input->get_byte(b)) break;
    if (b != 0xFF) {
      // In search mode, each byte before a 0xFF is skipped. Otherwise a non-0xFF byte means no
      // marker is here; it is put back and the call fails.
      if (search) continue;
      input->put_back_byte(b);
      break;
    }
    kdu_byte b2;
  candidate:
    if (!input->get_byte(b2)) break;
    code = 0xFF00 | b2;
    // With ignore_low_codes, codes 0xFF00 to 0xFF8F are not taken as markers.
    bool is_marker = !(ignore_low_codes && b2 <= 0x8F);
    int seg_length = -1;
    // SOP and SOT are accepted only with their fixed lengths (4 and 10). Otherwise the pair counts
    // as data and the length bytes are put back, so a stray 0xFF90 or 0xFF91 is passed over with a
    // warning.
    if (is_marker && (code == KDU_SOP || code == KDU_SOT)) {
      kdu_byte l0, l1;
      if (!input->get_byte(l0)) break;
      if (!input->get_byte(l1)) {
        input->put_back_byte(l0);
        break;
      }
      int len = (l0 << 8) | l1;
      if ((code == KDU_SOP && len != 4) || (code == KDU_SOT && len != 10)) {
        input->put_back((kdu_uint16)len);
        kdu_warn(code == KDU_SOP ? "Skipping over corrupt SOP marker code!"
                                 : "Skipping over corrupt SOT marker code!");
        is_marker = false;
      } else {
        seg_length = len;
      }
    }
    // EOC ends the code-stream: the input is marked exhausted and the call returns false.
    if (is_marker && code == KDU_EOC) {
      input->set_exhausted();
      break;
    }
    // Codes 0xFF30 to 0xFF3F carry no segment and are skipped, with only one warning per reader.
    if (is_marker && code >= 0xFF30 && code <= 0xFF3F) {
      if (!reserved_warned)
        kdu_warn("Encountered one or more marker codes in the range 0xFF30 to 0xFF3F.  These are to "
                 "be ignored.");
      reserved_warned = true;
      continue;
    }
    if (!is_marker) {
      if (search) {
        // In search mode a second 0xFF may itself begin a marker, so it is retried as the first
        // byte of a pair.
        if (b2 == 0xFF) goto candidate;
        continue;
      }
      // When not searching, both bytes go back so the caller can read them as data, and false is
      // returned.
      input->put_back((kdu_uint16)code);
      break;
    }
    // These markers carry no segment, so their length is 0.
    if (code == KDU_SOC || code == KDU_SOD || code == KDU_EPH) {
      length = 0;
      return true;
    }
    // The switch only decides whether to warn; every code reaching it still has its length read
    // and body loaded.
    if (seg_length < 0) {
      switch (code) {
        case KDU_SIZ: case KDU_COD: case KDU_COC: case KDU_TLM: case KDU_PLM: case KDU_PLT:
        case KDU_QCD: case KDU_QCC: case KDU_RGN: case KDU_POC: case KDU_PPM: case KDU_PPT:
        case KDU_CRG: case KDU_COM:
          break;
        default: {
          codestream_warning_message w;
          w << "Unrecognized/unimplemented marker code, ";
          describe_marker_code(code, w);
          w << ", found in code-stream.";
        }
      }
      kdu_byte l0, l1;
      if (!input->get_byte(l0) || !input->get_byte(l1)) break;
      seg_length = (l0 << 8) | l1;
    }
    // length excludes the two length bytes themselves; a field below 2 makes it negative and fails
    // the call.
    length = seg_length - 2;
    if (length < 0) break;
    // The body buffer grows to twice the size needed, dropping its old contents, so slightly
    // larger segments later do not reallocate. For example, a 300-byte body with capacity 256 gets
    // 600.
    if (length > capacity) {
      int new_cap = 2 * length;
      kdu_byte* nb = static_cast<kdu_byte*>(kd_alloc((size_t)new_cap));
      kd_free(body);
      body = nb;
      capacity = new_cap;
    }
    // A body cut short by the end of data fails the call.
    if (input->read(body, length) < length) break;
    return true;
  }
  // Every failure leaves code and length at zero.
  code = 0;
  length = 0;
  return false;
}

// ---------------------------------------------------------------------------------------------
// packed_header_store and packed_header_input

packed_header_store::~packed_header_store() {
  while (head) {
    kd_segment_copy* n = head->next;
    kd_free(head->body);
    kd_free(head);
    head = n;
  }
}

// Copies a segment body into a new node. z is the body's first byte, the index that orders
// segments. pos is where read_byte begins: 1 skips that index byte, 0 keeps it.
static kd_segment_copy* copy_segment(int code, int length, const kdu_byte* body, int start_pos) {
  kd_segment_copy* s = static_cast<kd_segment_copy*>(kd_alloc(sizeof(kd_segment_copy)));
  s->body = nullptr;
  // At least one byte is asked for, so a zero-length body still gets its own allocation.
  s->body = static_cast<kdu_byte*>(kd_alloc_or_null(length > 0 ? (size_t)length : 1));
  if (!s->body) {
    // The node is freed before the error is raised, so it is not lost.
    kd_free(s);
    kd_alloc(SIZE_MAX);  // raises the out-of-memory error
  }
  memcpy(s->body, body, length);
  s->code = code;
  s->length = length;
  s->pos = start_pos;
  s->z = body[0];
  s->next = nullptr;
  return s;
}

void packed_header_store::add_segment(int code, int length, const kdu_byte* body) {
  if (length < 1) kdu_raise("PPM/PPT marker segments must be at least 3 bytes long!");
  kd_segment_copy* s = copy_segment(code, length, body, 1);
  // is_ppm follows the latest segment added; it decides whether transfer_tile_part reads an Nppm
  // count.
  is_ppm = (code == KDU_PPM);
  kd_segment_copy** link = &head;
  kd_segment_copy* prev = nullptr;
  // Segments stay sorted by z, and a new one goes after every segment with an equal or lower z. A
  // duplicate index is therefore always its immediate predecessor: for example, z values 0 and 2,
  // then 1, give 0, 1, 2.
  while (*link && (*link)->z <= s->z) {
    prev = *link;
    link = &(*link)->next;
  }
  s->next = *link;
  *link = s;
  // The duplicate is already linked in when the error is raised, so the destructor still frees it.
  if (prev && prev->z == s->z)
    kdu_raise("Found multiple PPM/PPT marker segments with identical Zppt/Zppm indices within the same "
              "header scope (main or tile-part header)!");
}

bool packed_header_store::read_byte(kdu_byte& b) {
  // Segments that have been read through are freed as reading passes them, so head is always the
  // segment being read.
  while (head && head->pos >= head->length) {
    kd_segment_copy* n = head->next;
    kd_free(head->body);
    kd_free(head);
    head = n;
  }
  if (!head) return false;
  b = head->body[head->pos++];
  return true;
}

void packed_header_store::transfer_tile_part(packed_header_input* dest) {
  // For PPM, each tile-part's data starts with a 4-byte big-endian Nppm count and may span
  // segments; for example, 00 00 01 2C moves 300 bytes. For PPT, -1 means no count, and all
  // remaining bytes move in one call.
  kdu_long remaining = -1;  // unlimited for PPT
  if (is_ppm) {
    while (head && head->pos >= head->length) {
      kd_segment_copy* n = head->next;
      kd_free(head->body);
      kd_free(head);
      head = n;
    }
    if (!head) kdu_raise("Insufficient packet header data in PPM marker segments!");
    // Here the 4-byte count must lie whole within one segment.
    if (head->length - head->pos < 4)
      kdu_raise("Encountered malformed PPM marker: 4-byte Nppm values may not straddle multiple PPM "
                "marker segments.  Problem is most likely due to a previously incorrect Nppm value.");
    const kdu_byte* p = head->body + head->pos;
    remaining = ((kdu_long)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    head->pos += 4;
  }
  while (remaining != 0 && head) {
    int avail = head->length - head->pos;
    int n = avail;
    if (remaining >= 0 && remaining < n) n = (int)remaining;
    dest->append(head->body + head->pos, n);
    head->pos += n;
    // A count of -1 stays -1; a positive count falls to 0, which ends the loop.
    if (remaining > 0) remaining -= n;
    if (head->pos >= head->length) {
      kd_segment_copy* nx = head->next;
      kd_free(head->body);
      kd_free(head);
      head = nx;
    }
  }
  if (is_ppm && remaining > 0)
    kdu_raise("Insufficient packet header data in PPM marker segments, or else Nppm values must be "
              "incorrect!");
}

// Reads the 4-byte Nppm count through read_byte, which, unlike transfer_tile_part, lets the count
// span segments. It then drops that many bytes, raising if the data runs out first.
void packed_header_store::skip_tile_part() {
  kdu_long n = 0;
  for (int i = 0; i < 4; i++) {
    kdu_byte b;
    if (!read_byte(b)) kdu_raise("Insufficient packet header data in PPM marker segments!");
    n = (n << 8) | b;
  }
  while (n > 0) {
    kdu_byte b;
    if (!read_byte(b))
      kdu_raise("Insufficient packet header data in PPM marker segments, or else Nppm values must be "
                "incorrect!");
    n--;
  }
}

packed_header_input::~packed_header_input() { server->release_chain(first); }

void packed_header_input::append(const kdu_byte* data, int num_bytes) {
  while (num_bytes > 0) {
    // write_pos equal to KD_CODE_BUFFER_LEN means no room is left, so a new buffer is linked. When
    // write_buf is null, it becomes first and read_buf as well.
    if (write_pos == KD_CODE_BUFFER_LEN) {
      code_buffer* b = server->get();
      if (write_buf)
        write_buf->next = b;
      else
        first = read_buf = b;
      write_buf = b;
      write_pos = 0;
    }
    int n = KD_CODE_BUFFER_LEN - write_pos;
    if (n > num_bytes) n = num_bytes;
    memcpy(write_buf->buf + write_pos, data, n);
    write_pos += n;
    data += n;
    num_bytes -= n;
  }
  // New data clears exhausted, so a reader that ran dry can go on.
  exhausted = false;
}

bool packed_header_input::load() {
  next = end = buffer;
  int copied = 0;
  // Copies up to 506 bytes from the chain into buffer, stepping read_buf along. The buffer being
  // written is read only up to write_pos, so unwritten bytes are never copied.
  while (read_buf && copied < 506) {
    int lim = (read_buf == write_buf) ? write_pos : KD_CODE_BUFFER_LEN;
    if (read_pos >= lim) {
      // read_buf stops at the write buffer instead of passing it, so bytes appended later are
      // picked up by the next load.
      if (read_buf == write_buf || !read_buf->next) break;
      read_buf = read_buf->next;
      read_pos = 0;
      continue;
    }
    int n = lim - read_pos;
    if (n > 506 - copied) n = 506 - copied;
    memcpy(buffer + copied, read_buf->buf + read_pos, n);
    read_pos += n;
    copied += n;
  }
  if (copied == 0) {
    exhausted = true;
    return false;
  }
  end = buffer + copied;
  return true;
}

// ---------------------------------------------------------------------------------------------
// tile_part_address_table

tile_part_address_table::~tile_part_address_table() {
  while (head) {
    kd_segment_copy* n = head->next;
    kd_free(head->body);
    kd_free(head);
    head = n;
  }
  while (blocks) {
    node_block* n = blocks->next;
    kd_free(blocks);
    blocks = n;
  }
}

void tile_part_address_table::add_segment(int length, const kdu_byte* body) {
  translated = false;
  // The body must hold at least Ztlm, Stlm and one 2-byte length.
  if (length < 4) kdu_raise("TLM marker segments must be at least 6 bytes long!");
  kd_segment_copy* s = copy_segment(KDU_TLM, length, body, 0);
  kd_segment_copy** link = &head;
  kd_segment_copy* prev = nullptr;
  // Sorted by Ztlm like PPM/PPT segments, so a duplicate is the immediate predecessor and is still
  // freed by the destructor.
  while (*link && (*link)->z <= s->z) {
    prev = *link;
    link = &(*link)->next;
  }
  s->next = *link;
  *link = s;
  if (prev && prev->z == s->z)
    kdu_raise("Found multiple TLM marker segments with identical Ztlm indices within the main header!");
}

void tile_part_address_table::append_address(kd_tile_ref& ref, kdu_long address) {
  // Adds nothing once the tile's list is closed, as translate does for every tile. Nodes come from
  // 32-node blocks chained on blocks and are freed only by the destructor.
  if (ref.tpart_list_closed) return;
  if (!free_nodes) {
    node_block* b = static_cast<node_block*>(kd_alloc(sizeof(node_block)));
    b->next = blocks;
    blocks = b;
    for (int i = 0; i < 32; i++) {
      b->nodes[i].next = free_nodes;
      free_nodes = &b->nodes[i];
    }
  }
  kd_tpart_address* n = free_nodes;
  free_nodes = n->next;
  n->address = address;
  n->next = nullptr;
  if (!ref.tpart_head)
    ref.tpart_head = ref.tpart_tail = n;
  else {
    ref.tpart_tail->next = n;
    ref.tpart_tail = n;
  }
}

// Turns the sorted TLM segments into per-tile address lists. a starts as the address of the first
// tile-part, and each entry's length is added to reach the next. Each segment is freed as it is
// passed.
void tile_part_address_table::translate(kdu_long a, int num_tiles, kd_tile_ref* refs) {
  int implicit_tile = -1;
  bool stop = false;
  while (head) {
    kd_segment_copy* s = head;
    if (!stop) {
      int stlm = s->length > 1 ? s->body[1] : 0;
      // Stlm bits 4 and 5 give the tile-index size ST (0, 1 or 2 bytes), and bit 6 picks 2- or
      // 4-byte lengths. For example, Stlm 0x50 gives ST 1 and SP 1, a 5-byte entry.
      int st = (stlm >> 4) & 3, sp = (stlm >> 6) & 1;
      if (st == 3) kdu_raise("Illegal Stlm field encountered in TLM marker segment!");
      int entry = st + (sp ? 4 : 2);
      // The bytes after Ztlm and Stlm must hold a whole number of entries, at least one.
      int n = (s->length - 2) / entry;
      if (n < 1 || (s->length - 2) % entry != 0)
        kdu_raise("Malformed TLM marker segment encountered in main header.  Segment length is "
                  "inconsistent with the number of bytes used to represent pointer info for each "
                  "tile-part.");
      const kdu_byte* p = s->body + 2;
      for (int i = 0; i < n && !stop; i++) {
        int tile;
        if (st == 0)
          tile = implicit_tile + 1;
        else if (st == 1)
          tile = *p++;
        else {
          tile = (p[0] << 8) | p[1];
          p += 2;
        }
        implicit_tile = tile;
        if (tile >= num_tiles)
          kdu_raise("Illegal TLM marker segment data encountered in main header.  An illegal tile "
                    "number has been identified, either explicitly or implicitly (through the rule "
                    "that missing tile identifiers are legal only when tiles appear in order with only "
                    "one tile-part each).");
        append_address(refs[tile], a);
        kdu_long len = 0;
        for (int k = 0; k < (sp ? 4 : 2); k++) len = (len << 8) | *p++;
        // A length below 14 stops parsing: later segments are still freed but not read, and tiles
        // keep the addresses added so far.
        if (len < 14) {
          kdu_warn("TLM marker segments contain one or more illegal lengths (< 14 bytes).  Proceeding "
                   "with incomplete tile-part length information.");
          stop = true;
        }
        a += len;
      }
    }
    head = s->next;
    kd_free(s->body);
    kd_free(s);
  }
  translated = true;
  // From here on append_address adds nothing for any tile.
  for (int t = 0; t < num_tiles; t++) refs[t].tpart_list_closed = true;
}

// ---------------------------------------------------------------------------------------------
// codestream_state

codestream_state::~codestream_state() {
  int n = tile_grid.y * tile_grid.x;
  if (tile_refs) {
    for (int t = 0; t < n; t++)
      if (tile_refs[t].tile) {
        tile_refs[t].tile->release();
        tile_refs[t].tile = nullptr;
      }
    kd_free(tile_refs);
  }
  kd_free(sub_sampling);
  kd_free(precision);
  kd_free(is_signed);
  kd_free(crg_y);
  kd_free(crg_x);
  kd_delete(input);
  kd_delete(siz);
  kd_delete(marker);
  kd_delete(ppm_store);
  kd_delete(tpart_addresses);
  while (comments) {
    kd_comment* c = comments->next;
    kd_free(comments->text);
    kd_free(comments);
    comments = c;
  }
  // The buffer server is shared by count and deleted only when this holder was the last.
  if (buffer_server && --buffer_server->ref_count == 0) kd_delete(buffer_server);
}

void codestream_state::warn_profile(const char* text) {
  kdu_warn(text);
  // Profile 3 matches none of the profile tests, so after one warning no other profile warning is
  // given.
  profile = 3;
}

void codestream_state::construct_geometry() {
  siz->finalize();
  int v;
  siz->get(Sprofile, 0, 0, profile);
  siz->get(Scomponents, 0, 0, num_components);
  int ysz = 0, xsz = 0, yo = 0, xo = 0, yt = 0, xt = 0, yto = 0, xto = 0;
  siz->get(Ssize, 0, 0, ysz);
  siz->get(Ssize, 0, 1, xsz);
  siz->get(Sorigin, 0, 0, yo);
  siz->get(Sorigin, 0, 1, xo);
  siz->get(Stiles, 0, 0, yt);
  siz->get(Stiles, 0, 1, xt);
  siz->get(Stile_origin, 0, 0, yto);
  siz->get(Stile_origin, 0, 1, xto);
  image.pos = kdu_coords(yo, xo);
  // Ssize holds the image's far edge on the canvas, so the size is that edge minus the origin:
  // Ssize 1000 with origin 100 gives 900.
  image.size = kdu_coords(ysz - yo, xsz - xo);
  tile_partition.pos = kdu_coords(yto, xto);
  tile_partition.size = kdu_coords(yt, xt);
  // The first tile, spanning [to, to + t) on each axis, must contain the image origin; the sums
  // are taken in 64 bits.
  if (image.size.y <= 0 || image.size.x <= 0 || !(xto <= xo && (kdu_long)xo < (kdu_long)xto + xt) ||
      !(yto <= yo && (kdu_long)yo < (kdu_long)yto + yt))
    kdu_raise("Illegal canvas coordinates: the first tile is required to have a non-empty intersection "
              "with the image on the high resolution grid.");
  sub_sampling = kd_new_array<kdu_coords>(num_components);
  precision = kd_new_array<int>(num_components);
  is_signed = kd_new_array<bool>(num_components);
  for (int c = 0; c < num_components; c++) {
    bool s = false;
    siz->get(Sprecision, c, 0, precision[c]);
    siz->get(Ssigned, c, 0, s);
    is_signed[c] = s;
    siz->get(Ssampling, c, 0, sub_sampling[c].y);
    siz->get(Ssampling, c, 1, sub_sampling[c].x);
  }
  // Tiles per axis, counted from the tile origin. For example, Ssize 1000, tile origin 0 and tile
  // height 256 give 4 rows.
  kdu_long rows = kd_ceil_div((kdu_long)ysz - yto, yt);
  kdu_long cols = kd_ceil_div((kdu_long)xsz - xto, xt);
  if (rows * cols > 65535)
    kdu_raise("Maximum number of allowable tiles is 65535 for any JPEG2000 code-stream.  You have managed "
              "to exceed this number!!");
  tile_grid = kdu_coords((int)rows, (int)cols);
  int num_tiles = (int)(rows * cols);
  tile_refs = kd_new_array<kd_tile_ref>(num_tiles);
  for (int t = 0; t < num_tiles; t++) new (&tile_refs[t]) kd_tile_ref();
  // Profile checks: only the first violation is reported.
  if (profile == 0) {
    bool sub_ok = true;
    for (int c = 0; c < num_components; c++)
      for (int s : {sub_sampling[c].y, sub_sampling[c].x})
        if (s != 1 && s != 2 && s != 4) sub_ok = false;
    if (num_tiles > 1 && (xt != 128 || yt != 128))
      warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-0 "
                   "code-streams must either be untiled or else the tile dimensions must be exactly "
                   "128x128.  Try setting \"Sprofile\" to 1 or 2 or avoid using tiles.");
    else if (xo || yo || xto || yto)
      warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-0 "
                   "code-streams must have image and tiling origins (anchor points) set to zero.  Try "
                   "setting \"Sprofile\" to 1 or 2.");
    else if (!sub_ok)
      warn_profile("Profile violation detected (code-stream is technically illegal).  Component "
                   "sub-sampling factors for Profile-0 code-streams are restricted to the values 1, 2 "
                   "and 4.  Try setting \"Sprofile\" to 1 or 2.");
  } else if (profile == 1 && num_tiles > 1) {
    bool big = false;
    for (int c = 0; c < num_components; c++)
      if ((kdu_long)sub_sampling[c].x * 1024 < xt || (kdu_long)sub_sampling[c].y * 1024 < yt) big = true;
    if (xt != yt)
      warn_profile("Profile violation detected (code-stream is technically illegal).  Profile-1 "
                   "code-streams must either be untiled or else the horizontal and vertical tile "
                   "dimensions must be identical (square tiles on the hi-res canvas).  You might like to "
                   "set \"Sprofile\" to 2 or avoid using tiles.");
    else if (big)
      warn_profile("Profile violation detected (code-stream is technically illegal).  If a Profile-1 "
                   "code-stream is tiled (has multiple tiles), the width and height of its tiles, "
                   "projected onto any given image component, may not exceed 1024.  You might like to "
                   "set \"Sprofile\" to 2 or avoid using tiles.");
  }
  (void)v;
  // The parameter clusters, in linking order.
  kdu_params* p;
  // Each cluster is linked under siz. POC and ORG are linked with 0 components, and CRG with 0
  // tiles and 0 components.
  p = kd_new<cod_params>();
  p->link(siz, -1, -1, num_tiles, num_components);
  p = kd_new<qcd_params>();
  p->link(siz, -1, -1, num_tiles, num_components);
  p = kd_new<rgn_params>();
  p->link(siz, -1, -1, num_tiles, num_components);
  p = kd_new<poc_params>();
  p->link(siz, -1, -1, num_tiles, 0);
  p = kd_new<org_params>();
  p->link(siz, -1, -1, num_tiles, 0);
  p = kd_new<crg_params>();
  p->link(siz, -1, -1, 0, 0);
  buffer_server = kd_new<code_buffer_server>();
  // Tile-part addresses are gathered only for seekable input.
  if (input->seekable()) tpart_addresses = kd_new<tile_part_address_table>();
  // read_main_header uses tile_refs, the linked clusters and tpart_addresses set up above.
  read_main_header();
  // Defaults: the whole image, every component, no discarded levels and 0xFFFF layers.
  // min_dwt_levels 100 means not yet read, since min_dwt_levels() looks it up only while the value
  // is above 32.
  region = image;
  first_apparent_component = 0;
  num_apparent_components = num_components;
  discard_levels = 0;
  max_layers = 0xFFFF;
  min_dwt_levels = 100;
  max_tile_layers = 1;
  tiles_accessed = false;
}

// Reads marker segments up to the first SOT or the end of data. PPM, TLM and COM segments are kept
// here, and every other segment except SOC goes to siz.
void codestream_state::read_main_header() {
  bool ppm_seen = false;
  for (;;) {
    if (!marker->read_marker(false, false)) {
      if (input->is_exhausted()) break;
      kdu_raise("Main code-stream header appears corrupt!");
    }
    int code = marker->code;
    if (code == KDU_SOT) break;
    if (code == KDU_PPM) {
      if (profile == 0)
        warn_profile("Profile violation detected (code-stream is technically illegal).  PPM marker "
                     "segments may not appear within a Profile-0 code-stream.  You should set "
                     "\"Sprofile\" to 1 or 2.");
      if (!ppm_store) ppm_store = kd_new<packed_header_store>(true);
      ppm_store->add_segment(code, marker->length, marker->body);
      ppm_seen = true;
    } else if (code == KDU_TLM) {
      tlm_seen = true;
      if (tpart_addresses) tpart_addresses->add_segment(marker->length, marker->body);
    } else if (code == KDU_COM) {
      // Only COM segments whose first two bytes are 0 and 1 (text) are kept, with any trailing
      // zero byte dropped and one added. For example, the body 00 01 'a' 'b' 'c' 00 gives "abc"
      // with num_bytes 3.
      if (marker->length >= 3 && marker->body[0] == 0 && marker->body[1] == 1) {
        int n = marker->length - 2;
        if (marker->body[marker->length - 1] == 0) n--;
        kd_comment* c = static_cast<kd_comment*>(kd_alloc(sizeof(kd_comment)));
        c->text = static_cast<char*>(kd_alloc_or_null((size_t)n + 1));
        if (!c->text) {
          kd_free(c);
          kd_alloc(SIZE_MAX);
        }
        memcpy(c->text, marker->body + 2, n);
        c->text[n] = 0;
        c->num_bytes = n;
        c->next = nullptr;
        kd_comment** link = &comments;
        while (*link) link = &(*link)->next;
        *link = c;
      }
    } else if (code != KDU_SOC) {
      siz->accept_marker_segment(code, marker->length, marker->body, -1, 0);
    }
  }
  if (tpart_addresses) {
    // With PPM present, TLM addresses are not used: the table is deleted, and a warning is given
    // only if TLM segments were seen.
    if (ppm_seen) {
      kd_delete(tpart_addresses);
      tpart_addresses = nullptr;
      if (tlm_seen)
        kdu_warn("Dynamic indexing of tile-parts, whether by TLM (tile-part length) marker segments or "
                 "otherwise, cannot be used by the current implementation when PPM (packed packet "
                 "header) marker segments are also used.");
    } else {
      // The SOT just read took 12 bytes (code, length and 8-byte body), so bytes_consumed - 12 is
      // the address of the first tile-part.
      tpart_addresses->translate(input->bytes_consumed() - 12, tile_grid.y * tile_grid.x, tile_refs);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// kdu_codestream

void kdu_codestream::open_input(kdu_compressed_source* source) {
  state = kd_new<codestream_state>();
  codestream_state* cs = state;
  cs->input = kd_new<compressed_input>(source);
  cs->marker = kd_new<marker_reader>(cs->input, cs);
  // The stream must open with SOC and then, at once, a SIZ segment siz accepts; construct_geometry
  // then reads the rest of the main header.
  if (!cs->marker->read_marker(false, false) || cs->marker->code != KDU_SOC)
    kdu_raise("Code-stream must start with an SOC marker!");
  cs->siz = kd_new<siz_params>();
  if (!cs->marker->read_marker(false, false) ||
      !cs->siz->accept_marker_segment(cs->marker->code, cs->marker->length, cs->marker->body, -1, 0))
    kdu_raise("Code-stream must contain a valid SIZ marker segment, immediately after the SOC marker!");
  cs->construct_geometry();
}

void kdu_codestream::release() {
  kd_delete(state);
  state = nullptr;
}

void kdu_codestream::apply_input_restrictions(int first_component, int max_components,
                                              int discard_levels, int max_layers,
                                              const kdu_dims* region) {
  codestream_state* cs = state;
  // Restrictions are refused once any tile has been opened; the first message is chosen while
  // tiles are still open.
  if (cs->tiles_accessed) {
    if (cs->num_open_tiles > 0)
      kdu_raise("You may apply restrictions to the resolution or number of image components only after "
                "closing all open tiles.");
    kdu_raise("You may not apply restrictions to the resolution or number of image components after the "
              "first tile access, unless the codestream object is set up to be persistent.");
  }
  if (first_component < 0 || first_component >= cs->num_components)
    kdu_raise("The range of apparent image components supplied to "
              "`kdu_codestream::apply_input_restrictions' is empty or illegal!");
  cs->first_apparent_component = first_component;
  int avail = cs->num_components - first_component;
  // A max_components below 1, or beyond what remains, means every component from first_component
  // on. For example, 3 components with first 1 and max 0 give 2.
  cs->num_apparent_components = (max_components < 1 || max_components > avail) ? avail : max_components;
  cs->discard_levels = discard_levels;
  // A max_layers below 1 means no limit.
  cs->max_layers = (max_layers < 1) ? 0xFFFF : max_layers;
  cs->region = cs->image;
  // The region is clipped to the image; with none given, the whole image is used.
  if (region) cs->region = cs->image.intersection(*region);
}

int kdu_codestream::num_components() const { return state->num_apparent_components; }

kdu_dims kdu_codestream::component_dims(int comp_idx) const {
  codestream_state* cs = state;
  // A negative index gives the region on the canvas itself.
  if (comp_idx < 0) return cs->region;
  int c = cs->first_apparent_component + comp_idx;
  // Region edges are mapped by ceiling division with the sub-sampling times 2^discard_levels. For
  // example, y from 5 to 15 with sub-sampling 2 and one discarded level (factor 4) gives
  // ceil(5/4)=2 to ceil(15/4)=4, size 2.
  kdu_long sy = (kdu_long)cs->sub_sampling[c].y << cs->discard_levels;
  kdu_long sx = (kdu_long)cs->sub_sampling[c].x << cs->discard_levels;
  kdu_dims d;
  d.pos.y = kd_ceil_div(cs->region.pos.y, sy);
  d.pos.x = kd_ceil_div(cs->region.pos.x, sx);
  d.size.y = kd_ceil_div((kdu_long)cs->region.pos.y + cs->region.size.y, sy) - d.pos.y;
  d.size.x = kd_ceil_div((kdu_long)cs->region.pos.x + cs->region.size.x, sx) - d.pos.x;
  return d;
}

kdu_coords kdu_codestream::component_subsampling(int comp_idx) const {
  int c = state->first_apparent_component + comp_idx;
  // The apparent sub-sampling includes discarded levels: factor 2 with 2 levels gives 8.
  return kdu_coords(state->sub_sampling[c].y << state->discard_levels,
                    state->sub_sampling[c].x << state->discard_levels);
}

int kdu_codestream::component_bit_depth(int comp_idx) const {
  return state->precision[state->first_apparent_component + comp_idx];
}

bool kdu_codestream::component_signed(int comp_idx) const {
  return state->is_signed[state->first_apparent_component + comp_idx];
}

int kdu_codestream::min_dwt_levels() {
  codestream_state* cs = state;
  // Once looked up, the value is at most 32. The initial 100 leads to a read of the main COD's
  // Clevels, which can only lower it.
  if (cs->min_dwt_levels <= 32) return cs->min_dwt_levels;
  kdu_params* cod = cs->siz->cluster("COD");
  int levels;
  if (cod && cod->get(Clevels, 0, 0, levels) && levels < cs->min_dwt_levels) cs->min_dwt_levels = levels;
  return cs->min_dwt_levels;
}

kdu_coords kdu_codestream::component_registration(int comp_idx, kdu_coords scale) const {
  codestream_state* cs = state;
  // CRG offsets for all components are read and cached on the first call, or set to 0 without a
  // CRG cluster.
  if (!cs->crg_y) {
    cs->crg_y = kd_new_array<float>(cs->num_components);
    cs->crg_x = kd_new_array<float>(cs->num_components);
    kdu_params* crg = cs->siz->cluster("CRG");
    for (int c = 0; c < cs->num_components; c++) {
      float y = 0, x = 0;
      if (crg) {
        crg->get(CRGoffset, c, 0, y);
        crg->get(CRGoffset, c, 1, x);
      }
      cs->crg_y[c] = y;
      cs->crg_x[c] = x;
    }
  }
  int c = cs->first_apparent_component + comp_idx;
  // The offset is scaled and rounded to nearest: 0.5 at scale 3 gives floor(1.5 + 0.5) = 2.
  return kdu_coords((int)floor(scale.y * (double)cs->crg_y[c] + 0.5),
                    (int)floor(scale.x * (double)cs->crg_x[c] + 0.5));
}

kdu_dims kdu_codestream::valid_tiles() const {
  codestream_state* cs = state;
  kdu_dims r;
  const kdu_dims& reg = cs->region;
  const kdu_dims& tp = cs->tile_partition;
  // An empty region gives an empty tile range.
  if (reg.is_empty()) return r;
  // Floor division finds the first tile touched and ceiling division one past the last. For
  // example, region x 100 to 300 with 128-wide tiles from 0 gives pos 0, size 3.
  r.pos.y = kd_floor_div((kdu_long)reg.pos.y - tp.pos.y, tp.size.y);
  r.pos.x = kd_floor_div((kdu_long)reg.pos.x - tp.pos.x, tp.size.x);
  r.size.y = kd_ceil_div((kdu_long)reg.pos.y + reg.size.y - tp.pos.y, tp.size.y) - r.pos.y;
  r.size.x = kd_ceil_div((kdu_long)reg.pos.x + reg.size.x - tp.pos.x, tp.size.x) - r.pos.x;
  return r;
}

kdu_dims kdu_codestream::region_on_canvas(int comp_idx, kdu_dims comp_region) const {
  codestream_state* cs = state;
  kdu_long sy = 1, sx = 1;
  if (comp_idx >= 0) {
    int c = cs->first_apparent_component + comp_idx;
    sy = cs->sub_sampling[c].y;
    sx = cs->sub_sampling[c].x;
  }
  // Multiplying by the sub-sampling (1 for a negative index) times 2^discard_levels maps back to
  // the canvas; the result is then clipped to the image.
  sy <<= cs->discard_levels;
  sx <<= cs->discard_levels;
  kdu_long y0 = comp_region.pos.y * sy, x0 = comp_region.pos.x * sx;
  kdu_long y1 = ((kdu_long)comp_region.pos.y + comp_region.size.y) * sy;
  kdu_long x1 = ((kdu_long)comp_region.pos.x + comp_region.size.x) * sx;
  const kdu_dims& im = cs->image;
  if (y0 < im.pos.y) y0 = im.pos.y;
  if (x0 < im.pos.x) x0 = im.pos.x;
  if (y1 > (kdu_long)im.pos.y + im.size.y) y1 = (kdu_long)im.pos.y + im.size.y;
  if (x1 > (kdu_long)im.pos.x + im.size.x) x1 = (kdu_long)im.pos.x + im.size.x;
  kdu_dims r;
  r.pos = kdu_coords((int)y0, (int)x0);
  // A region wholly outside the image gets size 0 on that axis.
  r.size = kdu_coords(y1 > y0 ? (int)(y1 - y0) : 0, x1 > x0 ? (int)(x1 - x0) : 0);
  return r;
}

cs_tile* kdu_codestream::open_tile(kdu_coords idx) {
  codestream_state* cs = state;
  // This is set before the index check, so even a failed open blocks later input restrictions.
  cs->tiles_accessed = true;
  if (idx.y < 0 || idx.x < 0 || idx.y >= cs->tile_grid.y || idx.x >= cs->tile_grid.x)
    kdu_raise("Attempting to access a tile which has already been discarded or closed!");
  // Refs are stored row by row across the tile grid.
  kd_tile_ref& ref = cs->tile_refs[idx.y * cs->tile_grid.x + idx.x];
  // Tiles are created on first open; a discarded ref is never created again.
  if (!ref.tile && !ref.discarded) cs->create_tile(idx);
  if (ref.discarded || !ref.tile || ref.tile->closed)
    kdu_raise("Attempting to access a tile which has already been discarded or closed!");
  ref.tile->open();
  return ref.tile;
}

/*
 * Reads a TrueType font, either a single face or one face of a collection, into a map of its
 * tables, its metrics, a PostScript name and a map from Unicode to glyphs, and writes glyph
 * subsets for embedding. Load copies the bytes and must succeed before any other method is used.
 * The other methods read that copy through big-endian helpers that give 0 past the end. Subset
 * keeps .notdef, the glyphs asked for and every part of their composites. It rebuilds glyf and
 * loca with long offsets, copies the metric and hinting tables unchanged, and writes a new
 * directory with checksums.
 */
#include "design/QndStampFont.h"

#include <algorithm>
#include <cstring>

namespace qndcore::design {

namespace {

// Fonts larger than this are not embedded.
constexpr size_t kMaxFontBytes = 64u << 20;
// Composite glyphs nest at most this deep.
constexpr int kMaxCompositeDepth = 16;

// Big-endian reads that give 0 when the value would run past the data, so a short or damaged font
// reads zeros rather than past the buffer.
uint16_t U16(const std::vector<uint8_t>& d, size_t at) {
  return at + 2 <= d.size() ? static_cast<uint16_t>(d[at] << 8 | d[at + 1]) : 0;
}
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return at + 4 <= d.size() ? (uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3])
                            : 0;
}
// Writes at an offset inside a table or file the caller has already sized.
void Put16(std::vector<uint8_t>& d, size_t at, uint16_t v) {
  d[at] = static_cast<uint8_t>(v >> 8);
  d[at + 1] = static_cast<uint8_t>(v);
}
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Append16(std::vector<uint8_t>& d, uint16_t v) {
  d.push_back(static_cast<uint8_t>(v >> 8));
  d.push_back(static_cast<uint8_t>(v));
}
void Append32(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
}
// Sums big-endian 32-bit words, with zeros padding the last word and wrapping modulo 2^32: bytes
// 00 00 00 01 02 give 1 + 0x02000000.
uint32_t Checksum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < n ? p[i + k] : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

bool TrueTypeFace::Load(const uint8_t* data, size_t size, int faceIndex) {
  // Sizes outside this range are refused before any copy is made.
  if (!data || size < 12 || size > kMaxFontBytes) return false;
  m_data.assign(data, data + size);
  size_t dir = 0;
  // A collection holds the face count at 8 and one directory offset per face from 12; the chosen
  // face's directory is read from there.
  if (std::memcmp(data, "ttcf", 4) == 0) {
    uint32_t count = U32(m_data, 8);
    if (faceIndex < 0 || static_cast<uint32_t>(faceIndex) >= count) return false;
    dir = U32(m_data, 12 + 4 * static_cast<size_t>(faceIndex));
  }
  uint32_t version = U32(m_data, dir);
  if (version != 0x00010000 && version != 0x74727565) return false;  // TrueType outlines only
  uint16_t numTables = U16(m_data, dir + 4);
  // Each 16-byte record gives tag, checksum, offset and length. Length is checked against the room
  // after the offset, so the check cannot overflow; a bad record fails the whole load.
  for (uint16_t i = 0; i < numTables; ++i) {
    size_t rec = dir + 12 + 16 * size_t(i);
    if (rec + 16 > m_data.size()) return false;
    Table t{U32(m_data, rec + 8), U32(m_data, rec + 12)};
    if (t.offset > m_data.size() || t.length > m_data.size() - t.offset) return false;
    m_tables[std::string(reinterpret_cast<const char*>(&m_data[rec]), 4)] = t;
  }
  const Table* head = Find("head");
  const Table* hhea = Find("hhea");
  const Table* maxp = Find("maxp");
  // Required tables with the minimum lengths that the fields read below need.
  if (!head || head->length < 54 || !hhea || hhea->length < 36 || !maxp || maxp->length < 6 || !Find("hmtx") ||
      !Find("loca") || !Find("glyf"))
    return false;
  // unitsPerEm below 16 is refused.
  m_unitsPerEm = U16(m_data, head->offset + 18);
  if (m_unitsPerEm < 16) return false;
  // The font box, read as signed values: xMin, yMin, xMax, yMax.
  for (int i = 0; i < 4; ++i) m_box[i] = static_cast<int16_t>(U16(m_data, head->offset + 36 + 2 * i));
  // A nonzero index-to-loca format means 32-bit loca entries.
  m_longLoca = U16(m_data, head->offset + 50) != 0;
  m_ascender = static_cast<int16_t>(U16(m_data, hhea->offset + 4));
  m_descender = static_cast<int16_t>(U16(m_data, hhea->offset + 6));
  m_numHMetrics = U16(m_data, hhea->offset + 34);
  m_numGlyphs = U16(m_data, maxp->offset + 4);
  if (m_numGlyphs == 0 || m_numHMetrics == 0) return false;
  // hmtx must hold every long metric, and loca one entry per glyph plus one; with 100 glyphs,
  // short loca needs 202 bytes.
  if (Find("hmtx")->length < 4u * m_numHMetrics) return false;
  if (Find("loca")->length < (m_longLoca ? 4u : 2u) * (m_numGlyphs + 1u)) return false;
  // The name is optional; only the lack of a usable Unicode cmap fails the load.
  ReadName();
  return ReadCmap();
}

const TrueTypeFace::Table* TrueTypeFace::Find(const char* tag) const {
  auto it = m_tables.find(tag);
  return it == m_tables.end() ? nullptr : &it->second;
}

bool TrueTypeFace::ReadCmap() {
  const Table* cmap = Find("cmap");
  if (!cmap) return false;
  size_t base = cmap->offset, end = base + cmap->length;
  uint16_t count = U16(m_data, base + 2);
  // The best Unicode subtable: a full one (format 12) before a BMP one (format 4).
  size_t best = 0;
  int bestRank = 0;
  for (uint16_t i = 0; i < count; ++i) {
    size_t rec = base + 4 + 8 * size_t(i);
    if (rec + 8 > end) break;
    uint16_t platform = U16(m_data, rec), encoding = U16(m_data, rec + 2);
    size_t sub = base + U32(m_data, rec + 4);
    if (sub + 4 > end) continue;
    uint16_t format = U16(m_data, sub);
    // Unicode platform, or Windows with encoding 1 or 10, ranks format 12 as 2 and format 4 as 1;
    // on ties the first subtable found wins.
    bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    int rank = !unicode ? 0 : format == 12 ? 2 : format == 4 ? 1 : 0;
    if (rank > bestRank) {
      bestRank = rank;
      best = sub;
    }
  }
  if (!bestRank) return false;
  uint16_t format = U16(m_data, best);
  if (format == 4) {
    size_t length = U16(m_data, best + 2);
    size_t segs = U16(m_data, best + 6) / 2;
    // Format 4 holds the doubled segment count at 6, then the end codes, a two-byte pad, start
    // codes, deltas and range offsets; all must fit inside both the subtable and the cmap.
    size_t ends = best + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs, offsets = deltas + 2 * segs;
    if (offsets + 2 * segs > std::min(end, best + length)) return false;
    for (size_t s = 0; s < segs; ++s) {
      uint16_t last = U16(m_data, ends + 2 * s), first = U16(m_data, starts + 2 * s);
      uint16_t delta = U16(m_data, deltas + 2 * s), rangeOffset = U16(m_data, offsets + 2 * s);
      // Inverted segments and the closing 0xFFFF segment map nothing.
      if (first > last || first == 0xFFFF) continue;
      for (uint32_t c = first; c <= last; ++c) {
        uint16_t glyph = 0;
        // Without a range offset the glyph is code plus delta modulo 65536: code 65 with delta
        // 0xFFE3 gives glyph 36.
        if (rangeOffset == 0) {
          glyph = static_cast<uint16_t>(c + delta);
        } else {
          // The range offset counts bytes from its own slot, so the glyph is read at that slot
          // plus the offset plus two bytes per code past the segment's start.
          size_t at = offsets + 2 * s + rangeOffset + 2 * (c - first);
          if (at + 2 > end) break;
          glyph = U16(m_data, at);
          if (glyph) glyph = static_cast<uint16_t>(glyph + delta);
        }
        // Glyph 0 and glyph numbers past the face are not mapped; emplace keeps the first mapping
        // of a code.
        if (glyph && glyph < m_numGlyphs) m_cmap.emplace(c, glyph);
      }
    }
  } else {
    // Format 12 holds the group count at 12 and 12-byte groups from 16; a count that cannot fit in
    // the cmap's remaining bytes fails.
    uint32_t groups = U32(m_data, best + 12);
    if (groups > (end - best) / 12) return false;
    for (uint32_t g = 0; g < groups; ++g) {
      size_t at = best + 16 + 12 * size_t(g);
      uint32_t first = U32(m_data, at), last = U32(m_data, at + 4), glyph = U32(m_data, at + 8);
      // Outside the Basic Multilingual Plane and its supplements nothing is typed; a damaged group
      // must not spin.
      if (first > last || last > 0x10FFFF || last - first > 0x10000) continue;
      // Consecutive codes map to consecutive glyphs, starting from the group's first glyph.
      for (uint32_t c = first; c <= last; ++c, ++glyph)
        if (glyph && glyph < m_numGlyphs) m_cmap.emplace(c, static_cast<uint16_t>(glyph));
    }
  }
  return !m_cmap.empty();
}

void TrueTypeFace::ReadName() {
  const Table* name = Find("name");
  if (!name) return;
  size_t base = name->offset, end = base + name->length;
  uint16_t count = U16(m_data, base + 2);
  size_t strings = base + U16(m_data, base + 4);
  // Takes the first record with name ID 6 whose string lies inside the table; the loop stops once
  // a name is kept.
  for (uint16_t i = 0; i < count && m_psName.empty(); ++i) {
    size_t rec = base + 6 + 12 * size_t(i);
    if (rec + 12 > end) break;
    uint16_t platform = U16(m_data, rec), id = U16(m_data, rec + 6);
    size_t length = U16(m_data, rec + 8), at = strings + U16(m_data, rec + 10);
    if (id != 6 || at + length > end) continue;
    // Strings on platforms 0 and 3 are two bytes per character, so only the low byte of each is
    // read. Only letters, digits and hyphens are kept.
    bool wide = platform == 0 || platform == 3;
    for (size_t k = wide ? 1 : 0; k < length; k += wide ? 2 : 1) {
      char c = static_cast<char>(m_data[at + k]);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') m_psName += c;
    }
  }
}

uint16_t TrueTypeFace::GlyphOf(uint32_t codePoint) const {
  auto it = m_cmap.find(codePoint);
  // Unmapped code points give glyph 0.
  return it == m_cmap.end() ? 0 : it->second;
}

int TrueTypeFace::Advance(uint16_t glyph) const {
  const Table* hmtx = Find("hmtx");
  // Glyphs past the last long metric share its advance: with 3 long metrics, glyph 10 uses entry
  // 2.
  uint16_t index = glyph < m_numHMetrics ? glyph : static_cast<uint16_t>(m_numHMetrics - 1);
  return Scale(U16(m_data, hmtx->offset + 4 * size_t(index)));
}

void TrueTypeFace::FontBox(int box[4]) const {
  for (int i = 0; i < 4; ++i) box[i] = Scale(m_box[i]);
}

bool TrueTypeFace::GlyphRange(uint16_t glyph, uint32_t* begin, uint32_t* end) const {
  if (glyph >= m_numGlyphs) return false;
  const Table* loca = Find("loca");
  const Table* glyf = Find("glyf");
  uint32_t a, b;
  if (m_longLoca) {
    a = U32(m_data, loca->offset + 4 * size_t(glyph));
    b = U32(m_data, loca->offset + 4 * size_t(glyph) + 4);
  } else {
    // Short loca stores offsets halved, so they are doubled.
    a = 2u * U16(m_data, loca->offset + 2 * size_t(glyph));
    b = 2u * U16(m_data, loca->offset + 2 * size_t(glyph) + 2);
  }
  // Equal offsets mean a glyph with no outline; such a glyph, or a range past glyf, gives false.
  if (a >= b || b > glyf->length) return false;
  *begin = glyf->offset + a;
  *end = glyf->offset + b;
  return true;
}

std::vector<uint8_t> TrueTypeFace::Subset(const std::set<uint16_t>& asked) const {
  // The glyphs kept: .notdef, the ones asked for and the parts of composite glyphs.
  std::set<uint16_t> keep = {0};
  std::vector<std::pair<uint16_t, int>> todo;
  for (uint16_t g : asked)
    if (g < m_numGlyphs) todo.push_back({g, 0});
  while (!todo.empty()) {
    // Depth-first walk on an explicit stack, carrying each glyph's nesting depth.
    auto [glyph, depth] = todo.back();
    todo.pop_back();
    // A glyph already kept is not walked again, except glyph 0, which starts in the set.
    if (!keep.insert(glyph).second && glyph != 0) continue;
    uint32_t begin = 0, end = 0;
    // Beyond the depth limit, without outline data, or shorter than the 10-byte glyph header,
    // nothing more is read.
    if (depth > kMaxCompositeDepth || !GlyphRange(glyph, &begin, &end) || end - begin < 10) continue;
    // A negative contour count marks a composite glyph.
    if (static_cast<int16_t>(U16(m_data, begin)) >= 0) continue;  // simple glyph
    size_t at = begin + 10;
    for (;;) {
      if (at + 4 > end) break;
      // Each component has flags and a glyph index, arguments of 4 bytes with flag 1 or else 2,
      // then a scale of 2 bytes (8), separate x and y scales of 4 (0x40) or a 2x2 of 8 (0x80);
      // flag 0x20 means another component follows.
      uint16_t flags = U16(m_data, at), part = U16(m_data, at + 2);
      if (part < m_numGlyphs && !keep.count(part)) todo.push_back({part, depth + 1});
      at += 4 + ((flags & 1) ? 4 : 2);
      if (flags & 8) {
        at += 2;
      } else if (flags & 0x40) {
        at += 4;
      } else if (flags & 0x80) {
        at += 8;
      }
      if (!(flags & 0x20)) break;
    }
  }

  std::vector<uint8_t> glyf, loca;
  // Every glyph keeps its number, and dropped glyphs get empty loca ranges, so glyph codes and
  // hmtx still line up.
  for (uint32_t g = 0; g < m_numGlyphs; ++g) {
    Append32(loca, static_cast<uint32_t>(glyf.size()));
    uint32_t begin = 0, end = 0;
    if (keep.count(static_cast<uint16_t>(g)) && GlyphRange(static_cast<uint16_t>(g), &begin, &end)) {
      glyf.insert(glyf.end(), m_data.begin() + begin, m_data.begin() + end);
      while (glyf.size() % 4) glyf.push_back(0);
    }
  }
  // The final loca entry marks the end of the last glyph.
  Append32(loca, static_cast<uint32_t>(glyf.size()));

  std::map<std::string, std::vector<uint8_t>> out;
  // These tables are copied unchanged when present; cmap and name are not among them.
  for (const char* tag : {"head", "hhea", "maxp", "hmtx", "cvt ", "fpgm", "prep", "OS/2"}) {
    const Table* t = Find(tag);
    if (t) out[tag].assign(m_data.begin() + t->offset, m_data.begin() + t->offset + t->length);
  }
  out["glyf"] = glyf;
  out["loca"] = loca;
  // head is always present, because Load required it.
  std::vector<uint8_t>& head = out["head"];
  Put32(head, 8, 0);   // checkSumAdjustment, set below
  // Matches the 32-bit loca written above.
  Put16(head, 50, 1);  // long offsets in loca

  std::vector<uint8_t> file;
  uint16_t numTables = static_cast<uint16_t>(out.size());
  // searchRange, entrySelector and rangeShift come from the largest power of two not above the
  // table count: 10 tables give 128, 3 and 32.
  uint16_t power = 1, log = 0;
  while (power * 2 <= numTables) {
    power = static_cast<uint16_t>(power * 2);
    ++log;
  }
  Append32(file, 0x00010000);
  Append16(file, numTables);
  Append16(file, static_cast<uint16_t>(power * 16));
  Append16(file, log);
  Append16(file, static_cast<uint16_t>(numTables * 16 - power * 16));
  // Table data starts after the 12-byte header and 16 bytes per record; each table is padded to
  // four bytes.
  size_t offset = 12 + 16 * size_t(numTables);
  size_t headOffset = 0;
  for (auto& [tag, bytes] : out) {  // std::map keeps the tags sorted, as the directory wants
    file.insert(file.end(), tag.begin(), tag.end());
    Append32(file, Checksum(bytes.data(), bytes.size()));
    Append32(file, static_cast<uint32_t>(offset));
    Append32(file, static_cast<uint32_t>(bytes.size()));
    if (tag == "head") headOffset = offset;
    offset += (bytes.size() + 3) / 4 * 4;
  }
  // Tables follow in the same sorted order as the directory, so the offsets written above hold.
  for (auto& entry : out) {
    std::vector<uint8_t>& bytes = entry.second;
    file.insert(file.end(), bytes.begin(), bytes.end());
    while (file.size() % 4) file.push_back(0);
  }
  // With the adjustment zeroed earlier, the file's checksum is taken and the adjustment written so
  // the whole file sums to the TrueType constant.
  Put32(file, headOffset + 8, 0xB1B0AFBAu - Checksum(file.data(), file.size()));
  return file;
}

}  // namespace qndcore::design

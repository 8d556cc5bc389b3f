#include "edit/QndEditFont.h"

#include <zlib.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_CID_H

#include <algorithm>
#include <cstring>

#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace qndcore {

namespace {

// Fonts larger than this are not embedded.
constexpr size_t kMaxFaceBytes = 64u * 1024 * 1024;

uint32_t U32(const std::string& d, size_t at) {
  if (at + 4 > d.size()) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + at;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t U16(const std::string& d, size_t at) {
  if (at + 2 > d.size()) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + at;
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
void Put32(std::string& d, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) d += static_cast<char>((v >> s) & 0xFF);
}
void Put16(std::string& d, uint32_t v) {
  d += static_cast<char>((v >> 8) & 0xFF);
  d += static_cast<char>(v & 0xFF);
}
void Set16(std::string& d, size_t at, uint32_t v) {
  if (at + 2 > d.size()) return;
  d[at] = static_cast<char>((v >> 8) & 0xFF);
  d[at + 1] = static_cast<char>(v & 0xFF);
}
void Set32(std::string& d, size_t at, uint32_t v) {
  Set16(d, at, v >> 16);
  Set16(d, at + 2, v & 0xFFFF);
}

using Tables = std::map<uint32_t, std::string>;

// The tables of the sfnt at offset (a font, or one face of a collection).
bool ReadTables(const std::string& data, size_t offset, Tables& tables) {
  uint16_t count = U16(data, offset + 4);
  if (offset + 12 + size_t(count) * 16 > data.size()) return false;
  for (uint16_t i = 0; i < count; ++i) {
    size_t rec = offset + 12 + size_t(i) * 16;
    uint32_t tag = U32(data, rec), at = U32(data, rec + 8), length = U32(data, rec + 12);
    if (size_t(at) + length > data.size()) return false;
    tables[tag] = data.substr(at, length);
  }
  return true;
}

// An sfnt of the tables: TrueType outlines, or CFF ones ('OTTO') where it holds no glyf table.
std::string WriteSfnt(const Tables& tables) {
  std::string out;
  uint16_t count = static_cast<uint16_t>(tables.size());
  uint16_t power = 1, log = 0;
  while (power * 2 <= count) {
    power = static_cast<uint16_t>(power * 2);
    ++log;
  }
  Put32(out, tables.count(TTAG_CFF) && !tables.count(TTAG_glyf) ? 0x4F54544F : 0x00010000);
  Put16(out, count);
  Put16(out, power * 16u);
  Put16(out, log);
  Put16(out, count * 16u - power * 16u);
  size_t at = 12 + size_t(count) * 16;
  std::string body;
  for (const auto& t : tables) {
    uint32_t sum = 0;
    std::string padded = t.second;
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    for (size_t i = 0; i < padded.size(); i += 4) sum += U32(padded, i);
    Put32(out, t.first);
    Put32(out, sum);
    Put32(out, static_cast<uint32_t>(at + body.size()));
    Put32(out, static_cast<uint32_t>(t.second.size()));
    body += padded;
  }
  return out + body;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 6) != Z_OK)
    return std::string();
  out.resize(size);
  return out;
}

// A Flate-encoded stream of the data: readers of the core decode it into buffers of their own, so
// the data can be replaced later without pulling memory from under a loaded font.
CPDF_Stream* NewFlateStream(CPDF_Document* doc, const std::string& data, CPDF_Dictionary* dict) {
  std::string packed = Deflate(data);
  if (!dict) dict = new CPDF_Dictionary;
  dict->SetAtName("Filter", "FlateDecode");
  auto* stream = new CPDF_Stream(nullptr, 0, dict);
  stream->SetData(packed.data(), static_cast<FX_DWORD>(packed.size()), TRUE, FALSE);
  doc->AddIndirectObject(stream);
  return stream;
}

void ReplaceFlateData(CPDF_Stream* stream, const std::string& data) {
  std::string packed = Deflate(data);
  stream->SetData(packed.data(), static_cast<FX_DWORD>(packed.size()), TRUE, FALSE);
}

// A CID font's widths of the glyphs listed (CIDs = glyph numbers).
CPDF_Array* WidthsOf(const std::set<uint32_t>& glyphs, const std::vector<int>& widths) {
  auto* w = new CPDF_Array;
  for (uint32_t g : glyphs) {
    auto* one = new CPDF_Array;
    one->AddInteger(g < widths.size() ? widths[g] : 0);
    w->AddInteger(static_cast<int>(g));
    w->Add(one);
  }
  return w;
}

std::string Hex4(uint32_t v) {
  char b[8];
  std::snprintf(b, sizeof(b), "%04X", v & 0xFFFF);
  return b;
}

std::string Utf16Hex(uint32_t u) {
  if (u < 0x10000) return Hex4(u);
  u -= 0x10000;
  return Hex4(0xD800 + (u >> 10)) + Hex4(0xDC00 + (u & 0x3FF));
}

std::string ToUnicodeCMap(const std::map<uint32_t, uint32_t>& glyphToUnicode) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  for (const auto& e : glyphToUnicode)
    if (e.second) entries.push_back(e);
  for (size_t i = 0; i < entries.size(); i += 100) {
    size_t n = std::min<size_t>(100, entries.size() - i);
    out += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) out += "<" + Hex4(entries[k].first) + "> <" + Utf16Hex(entries[k].second) + ">\n";
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// ---- CFF outlines ----------------------------------------------------------------------------------

// An INDEX of a CFF table: where each item lies, and where the INDEX ends.
struct CffIndex {
  std::vector<std::pair<size_t, size_t>> items;  // start, end
  size_t end = 0;
};

bool ReadCffIndex(const std::string& d, size_t at, CffIndex& index) {
  index.items.clear();
  if (at + 2 > d.size()) return false;
  uint32_t count = U16(d, at);
  if (count == 0) {
    index.end = at + 2;
    return true;
  }
  if (at + 3 > d.size()) return false;
  unsigned offSize = static_cast<unsigned char>(d[at + 2]);
  if (offSize < 1 || offSize > 4) return false;
  size_t offsets = at + 3, base = offsets + (size_t(count) + 1) * offSize - 1;
  if (offsets + (size_t(count) + 1) * offSize > d.size()) return false;
  auto offset = [&](uint32_t i) {
    size_t v = 0;
    for (unsigned k = 0; k < offSize; ++k)
      v = (v << 8) | static_cast<unsigned char>(d[offsets + size_t(i) * offSize + k]);
    return v;
  };
  size_t previous = offset(0);
  if (previous != 1) return false;
  for (uint32_t i = 0; i < count; ++i) {
    size_t next = offset(i + 1);
    if (next < previous || base + next > d.size()) return false;
    index.items.emplace_back(base + previous, base + next);
    previous = next;
  }
  index.end = base + previous;
  return true;
}

std::string WriteCffIndex(const std::vector<std::string>& items) {
  std::string out;
  Put16(out, static_cast<uint32_t>(items.size()));
  if (items.empty()) return out;
  size_t total = 1;
  for (const std::string& item : items) total += item.size();
  unsigned offSize = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
  out += static_cast<char>(offSize);
  size_t offset = 1;
  auto put = [&](size_t v) {
    for (int k = static_cast<int>(offSize) - 1; k >= 0; --k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  put(offset);
  for (const std::string& item : items) put(offset += item.size());
  for (const std::string& item : items) out += item;
  return out;
}

// One entry of a DICT: its operator (escaped ones as 1200 + the second byte), its operands' values
// and its bytes as written.
struct CffDictEntry {
  int op = 0;
  std::vector<double> operands;
  std::string bytes;
};

bool ReadCffDict(const std::string& d, size_t start, size_t end, std::vector<CffDictEntry>& dict) {
  CffDictEntry entry;
  size_t from = start;
  for (size_t i = start; i < end;) {
    unsigned b = static_cast<unsigned char>(d[i]);
    if (b <= 21) {
      entry.op = b;
      if (b == 12) {
        if (i + 1 >= end) return false;
        entry.op = 1200 + static_cast<unsigned char>(d[++i]);
      }
      ++i;
      entry.bytes = d.substr(from, i - from);
      dict.push_back(entry);
      entry = CffDictEntry();
      from = i;
    } else if (b == 28 || b == 29) {
      size_t n = b == 28 ? 2 : 4;
      if (i + n >= end) return false;
      int32_t v = b == 28 ? static_cast<int16_t>(U16(d, i + 1)) : static_cast<int32_t>(U32(d, i + 1));
      entry.operands.push_back(v);
      i += 1 + n;
    } else if (b == 30) {  // a real: nibbles up to 0xF; its value is not needed
      ++i;
      for (unsigned char c; i < end && (c = static_cast<unsigned char>(d[i]), (c & 0x0F) != 0x0F && (c >> 4) != 0x0F);)
        ++i;
      if (i >= end) return false;
      ++i;
      entry.operands.push_back(0);
    } else if (b >= 32 && b <= 246) {
      entry.operands.push_back(static_cast<int>(b) - 139);
      ++i;
    } else if (b >= 247 && b <= 254) {
      if (i + 1 >= end) return false;
      int w = static_cast<unsigned char>(d[i + 1]);
      int v = b <= 250 ? (static_cast<int>(b) - 247) * 256 + w + 108 : -(static_cast<int>(b) - 251) * 256 - w - 108;
      entry.operands.push_back(v);
      i += 2;
    } else {
      return false;
    }
  }
  return from == end;
}

// A DICT entry's operand as an offset or a length no greater than the limit; false when it is none.
bool CffOffset(const CffDictEntry& e, size_t i, size_t limit, size_t& out) {
  if (i >= e.operands.size() || !(e.operands[i] >= 0) || e.operands[i] > static_cast<double>(limit)) return false;
  out = static_cast<size_t>(e.operands[i]);
  return true;
}

// An operand as five bytes, whatever its value: offsets written this way keep the DICT's length.
std::string CffLongInt(uint32_t v) {
  std::string out(1, static_cast<char>(29));
  Put32(out, v);
  return out;
}

std::string CffOperator(int op) {
  std::string out;
  if (op >= 1200) out += static_cast<char>(12);
  out += static_cast<char>(op >= 1200 ? op - 1200 : op);
  return out;
}

// Walks Type 2 charstrings the way a rasteriser runs them, far enough to know which subroutines
// they call (counting stems, so that hint masks are skipped by their true length) and whether a
// glyph is built of others named by code (endchar with four more arguments: an accent on a letter).
class CharstringWalk {
 public:
  CharstringWalk(const std::string& cff, const CffIndex& globals, const CffIndex& locals)
      : m_cff(cff), m_globals(globals), m_locals(locals) {}

  // False when the charstring does something this walk does not follow (arithmetic, say): then
  // every subroutine must be kept.
  bool Glyph(size_t start, size_t end) {
    m_stack.clear();
    m_stems = 0;
    m_ended = false;
    return Run(start, end, 0);
  }
  std::set<size_t> usedGlobals, usedLocals;
  bool builtOfOthers = false;

 private:
  static size_t Bias(size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

  bool Call(const CffIndex& subrs, std::set<size_t>& used, int depth) {
    if (m_stack.empty()) return false;
    long long n = static_cast<long long>(m_stack.back()) + static_cast<long long>(Bias(subrs.items.size()));
    m_stack.pop_back();
    if (n < 0 || static_cast<size_t>(n) >= subrs.items.size()) return false;
    used.insert(static_cast<size_t>(n));
    return Run(subrs.items[static_cast<size_t>(n)].first, subrs.items[static_cast<size_t>(n)].second, depth + 1);
  }

  bool Run(size_t i, size_t end, int depth) {
    if (depth > 10) return false;
    while (i < end && !m_ended) {
      unsigned b = static_cast<unsigned char>(m_cff[i]);
      if (b >= 32 || b == 28) {
        double v;
        if (b == 28) {
          if (i + 3 > end) return false;
          v = static_cast<int16_t>(U16(m_cff, i + 1));
          i += 3;
        } else if (b <= 246) {
          v = static_cast<int>(b) - 139;
          ++i;
        } else if (b <= 254) {
          if (i + 2 > end) return false;
          int w = static_cast<unsigned char>(m_cff[i + 1]);
          v = b <= 250 ? (static_cast<int>(b) - 247) * 256 + w + 108 : -(static_cast<int>(b) - 251) * 256 - w - 108;
          i += 2;
        } else {
          if (i + 5 > end) return false;
          v = static_cast<int32_t>(U32(m_cff, i + 1)) / 65536.0;
          i += 5;
        }
        if (m_stack.size() >= 48) return false;
        m_stack.push_back(v);
        continue;
      }
      ++i;
      switch (b) {
        case 1: case 3: case 18: case 23:  // the stems
          m_stems += m_stack.size() / 2;
          m_stack.clear();
          break;
        case 19: case 20:  // hintmask, cntrmask: stems given before them first
          m_stems += m_stack.size() / 2;
          m_stack.clear();
          i += (m_stems + 7) / 8;
          break;
        case 10:
          if (!Call(m_locals, usedLocals, depth)) return false;
          break;
        case 29:
          if (!Call(m_globals, usedGlobals, depth)) return false;
          break;
        case 11:  // return
          return true;
        case 14:  // endchar
          builtOfOthers = builtOfOthers || m_stack.size() >= 4;
          m_ended = true;
          return true;
        case 12: {
          if (i >= end) return false;
          unsigned op = static_cast<unsigned char>(m_cff[i++]);
          if (op < 34 || op > 37) return false;  // arithmetic and storage: not followed
          m_stack.clear();                       // the flexes
          break;
        }
        case 4: case 5: case 6: case 7: case 8: case 21: case 22: case 24: case 25: case 26: case 27: case 30:
        case 31:  // the path operators
          m_stack.clear();
          break;
        default:
          return false;
      }
    }
    return i <= end;
  }

  const std::string& m_cff;
  const CffIndex& m_globals;
  const CffIndex& m_locals;
  std::vector<double> m_stack;
  size_t m_stems = 0;
  bool m_ended = false;
};

}  // namespace

std::string SubsetCff(const std::string& cff, const std::set<uint32_t>& wanted) {
  if (cff.size() < 4 || cff[0] != 1) return std::string();
  size_t headerSize = static_cast<unsigned char>(cff[2]);
  CffIndex names, topDicts, strings, globals, charStrings, locals;
  if (!ReadCffIndex(cff, headerSize, names) || !ReadCffIndex(cff, names.end, topDicts) ||
      topDicts.items.size() != 1 || !ReadCffIndex(cff, topDicts.end, strings) ||
      !ReadCffIndex(cff, strings.end, globals))
    return std::string();
  std::vector<CffDictEntry> top, priv;
  if (!ReadCffDict(cff, topDicts.items[0].first, topDicts.items[0].second, top)) return std::string();
  size_t charStringsAt = 0, privateSize = 0, privateAt = 0;
  for (const CffDictEntry& e : top) {
    if (e.op == 1230) return std::string();  // CID-keyed already: its glyphs are found through other tables
    if (e.op == 17 && !CffOffset(e, 0, cff.size(), charStringsAt)) return std::string();
    if (e.op == 18 && (!CffOffset(e, 0, cff.size(), privateSize) || !CffOffset(e, 1, cff.size(), privateAt)))
      return std::string();
  }
  if (!charStringsAt || !ReadCffIndex(cff, charStringsAt, charStrings) || charStrings.items.empty() ||
      charStrings.items.size() > 0xFFFF || !privateAt || privateAt + privateSize > cff.size() ||
      !ReadCffDict(cff, privateAt, privateAt + privateSize, priv))
    return std::string();
  size_t numGlyphs = charStrings.items.size();
  size_t localsAt = 0;
  for (const CffDictEntry& e : priv) {
    size_t offset = 0;
    if (e.op == 19 && (!CffOffset(e, 0, cff.size() - privateAt, offset) || !offset)) return std::string();
    if (e.op == 19) localsAt = privateAt + offset;
  }
  if (localsAt && !ReadCffIndex(cff, localsAt, locals)) return std::string();

  // The glyphs kept: those asked for and glyph 0; and the subroutines they call. A glyph made of two
  // others named by code (an accent set on a letter) has no place in a font without glyph names: such
  // a face is not made a subset.
  std::set<uint32_t> keep{0};
  for (uint32_t g : wanted)
    if (g < numGlyphs) keep.insert(g);
  CharstringWalk walk(cff, globals, locals);
  bool followed = true;
  for (uint32_t g : keep) followed = walk.Glyph(charStrings.items[g].first, charStrings.items[g].second) && followed;
  if (walk.builtOfOthers) return std::string();
  auto items = [&](const CffIndex& index, const std::set<size_t>* used, uint32_t emptyOp,
                   const std::set<uint32_t>* glyphs) {
    std::vector<std::string> out;
    for (size_t k = 0; k < index.items.size(); ++k) {
      bool kept = glyphs ? glyphs->count(static_cast<uint32_t>(k)) != 0 : (!used || used->count(k) != 0);
      out.push_back(kept ? cff.substr(index.items[k].first, index.items[k].second - index.items[k].first)
                         : std::string(1, static_cast<char>(emptyOp)));
    }
    return WriteCffIndex(out);
  };
  // An unused glyph becomes endchar, an unused subroutine return: every number stays.
  std::string newGlobals = items(globals, followed ? &walk.usedGlobals : nullptr, 11, nullptr);
  std::string newLocals = localsAt ? items(locals, followed ? &walk.usedLocals : nullptr, 11, nullptr) : std::string();
  std::string newCharStrings = items(charStrings, nullptr, 14, &keep);

  // A CID-keyed font whose CIDs are the glyph numbers (the charset's one range names glyph k CID k),
  // Adobe-Identity-0 as the PDF font says, with one Font DICT holding the face's Private DICT and no
  // glyph names; the Top DICT keeps what is no name and no offset. Offsets are five bytes long, so
  // that the DICTs' lengths are known before them.
  std::string privateDict;
  for (const CffDictEntry& e : priv) privateDict += e.op == 19 ? std::string() : e.bytes;
  if (localsAt) privateDict += CffLongInt(static_cast<uint32_t>(privateDict.size() + 6)) + CffOperator(19);
  std::string head("\x01\x00\x04\x04", 4);
  std::string nameIndex = cff.substr(headerSize, names.end - headerSize);
  std::string stringIndex = WriteCffIndex({"Adobe", "Identity"});  // strings 391 and 392
  std::string topDict = CffLongInt(391) + CffLongInt(392) + CffLongInt(0) + CffOperator(1230);
  for (const CffDictEntry& e : top) {
    bool dropped = e.op <= 4 || (e.op >= 13 && e.op <= 18) || e.op == 1200 || (e.op >= 1220 && e.op <= 1222);
    if (!dropped) topDict += e.bytes;
  }
  topDict += CffLongInt(static_cast<uint32_t>(numGlyphs)) + CffOperator(1234);
  std::string charset(1, '\x02');
  Put16(charset, 1);
  Put16(charset, static_cast<uint32_t>(numGlyphs > 1 ? numGlyphs - 2 : 0));
  if (numGlyphs < 2) charset = std::string(1, '\0');
  std::string fdSelect(1, '\x03');
  Put16(fdSelect, 1);
  Put16(fdSelect, 0);
  fdSelect += '\0';
  Put16(fdSelect, static_cast<uint32_t>(numGlyphs));
  size_t topSize = topDict.size() + 6 + 7 + 7 + 6;  // charset, FDSelect, FDArray, CharStrings
  size_t charsetAt = head.size() + nameIndex.size() + WriteCffIndex({std::string(topSize, '\0')}).size() +
                     stringIndex.size() + newGlobals.size();
  size_t fdSelectAt = charsetAt + charset.size(), fdArrayAt = fdSelectAt + fdSelect.size();
  size_t fdArraySize = WriteCffIndex({std::string(11, '\0')}).size();
  size_t charStringsOut = fdArrayAt + fdArraySize, privateOut = charStringsOut + newCharStrings.size();
  topDict += CffLongInt(static_cast<uint32_t>(charsetAt)) + CffOperator(15) +
             CffLongInt(static_cast<uint32_t>(fdSelectAt)) + CffOperator(1237) +
             CffLongInt(static_cast<uint32_t>(fdArrayAt)) + CffOperator(1236) +
             CffLongInt(static_cast<uint32_t>(charStringsOut)) + CffOperator(17);
  std::string fontDict = CffLongInt(static_cast<uint32_t>(privateDict.size())) +
                         CffLongInt(static_cast<uint32_t>(privateOut)) + CffOperator(18);
  std::string out = head + nameIndex + WriteCffIndex({topDict}) + stringIndex + newGlobals;
  if (out.size() != charsetAt || topDict.size() != topSize) return std::string();
  out += charset + fdSelect + WriteCffIndex({fontDict}) + newCharStrings + privateDict + newLocals;
  return out;
}

namespace {

struct Registry {
  std::map<CPDF_Document*, std::vector<std::unique_ptr<EditFont>>> fonts;
};
Registry& Fonts() {
  static Registry registry;
  return registry;
}

}  // namespace

std::string ExtractSfntFace(const std::string& data, int faceIndex) {
  size_t offset = 0;
  if (U32(data, 0) == 0x74746366) {  // 'ttcf'
    uint32_t count = U32(data, 8);
    if (faceIndex < 0 || uint32_t(faceIndex) >= count) return std::string();
    offset = U32(data, 12 + size_t(faceIndex) * 4);
  }
  Tables tables;
  if (!ReadTables(data, offset, tables)) return std::string();
  return WriteSfnt(tables);
}

std::string SubsetTrueType(const std::string& font, const std::set<uint32_t>& wanted,
                           std::map<uint32_t, uint32_t>& newGlyph) {
  Tables tables;
  if (!ReadTables(font, 0, tables)) return std::string();
  for (uint32_t tag : {TTAG_head, TTAG_hhea, TTAG_maxp, TTAG_hmtx, TTAG_loca, TTAG_glyf})
    if (!tables.count(tag)) return std::string();
  const std::string& head = tables[TTAG_head];
  const std::string& glyf = tables[TTAG_glyf];
  const std::string& loca = tables[TTAG_loca];
  const std::string& hmtx = tables[TTAG_hmtx];
  uint32_t numGlyphs = U16(tables[TTAG_maxp], 4);
  uint32_t numMetrics = U16(tables[TTAG_hhea], 34);
  bool longLoca = U16(head, 50) == 1;
  if (numGlyphs == 0 || numMetrics == 0 || numMetrics > numGlyphs) return std::string();
  auto glyphRange = [&](uint32_t g, uint32_t& start, uint32_t& end) {
    start = longLoca ? U32(loca, g * 4) : U16(loca, g * 2) * 2u;
    end = longLoca ? U32(loca, g * 4 + 4) : U16(loca, g * 2 + 2) * 2u;
    if (end < start || end > glyf.size()) start = end = 0;
  };
  // Glyph 0 and every part of a composite glyph come along.
  std::set<uint32_t> keep{0};
  std::vector<uint32_t> todo(wanted.begin(), wanted.end());
  while (!todo.empty()) {
    uint32_t g = todo.back();
    todo.pop_back();
    if (g >= numGlyphs || !keep.insert(g).second) continue;
    uint32_t start, end;
    glyphRange(g, start, end);
    if (end - start < 10 || static_cast<int16_t>(U16(glyf, start)) >= 0) continue;
    size_t at = start + 10;
    for (int guard = 0; guard < 1000 && at + 4 <= end; ++guard) {
      uint16_t flags = U16(glyf, at), part = U16(glyf, at + 2);
      if (part < numGlyphs && !keep.count(part)) todo.push_back(part);
      at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
      if (!(flags & 0x20)) break;
    }
  }
  newGlyph.clear();
  uint32_t next = 0;
  for (uint32_t g : keep) newGlyph[g] = next++;
  std::string newGlyf, newLoca, newHmtx;
  for (uint32_t g : keep) {
    Put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
    uint32_t start, end;
    glyphRange(g, start, end);
    std::string data = glyf.substr(start, end - start);
    if (data.size() >= 10 && static_cast<int16_t>(U16(data, 0)) < 0) {
      size_t at = 10;
      for (int guard = 0; guard < 1000 && at + 4 <= data.size(); ++guard) {
        uint16_t flags = U16(data, at), part = U16(data, at + 2);
        auto it = newGlyph.find(part);
        Set16(data, at + 2, it != newGlyph.end() ? it->second : 0);
        at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
        if (!(flags & 0x20)) break;
      }
    }
    data.resize((data.size() + 3) / 4 * 4, '\0');
    newGlyf += data;
    uint32_t m = std::min(g, numMetrics - 1);
    uint16_t advance = U16(hmtx, m * 4);
    uint16_t lsb = g < numMetrics ? U16(hmtx, g * 4 + 2) : U16(hmtx, numMetrics * 4 + (g - numMetrics) * 2);
    Put16(newHmtx, advance);
    Put16(newHmtx, lsb);
  }
  Put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
  Tables out;
  out[TTAG_head] = head;
  Set32(out[TTAG_head], 8, 0);    // checkSumAdjustment: not kept
  Set16(out[TTAG_head], 50, 1);   // long offsets
  out[TTAG_hhea] = tables[TTAG_hhea];
  Set16(out[TTAG_hhea], 34, next);
  out[TTAG_maxp] = tables[TTAG_maxp];
  Set16(out[TTAG_maxp], 4, next);
  out[TTAG_hmtx] = newHmtx;
  out[TTAG_loca] = newLoca;
  out[TTAG_glyf] = newGlyf;
  for (uint32_t tag : {TTAG_cvt, TTAG_fpgm, TTAG_prep, TTAG_OS2, TTAG_name})
    if (tables.count(tag)) out[tag] = tables[tag];
  std::string post;
  if (tables.count(TTAG_post) && tables[TTAG_post].size() >= 32) {
    post = tables[TTAG_post].substr(0, 32);
    Set32(post, 0, 0x00030000);  // no glyph names
    out[TTAG_post] = post;
  }
  return WriteSfnt(out);
}

std::string SubsetOpenTypeCff(const std::string& font, const std::set<uint32_t>& glyphs) {
  Tables tables;
  if (!ReadTables(font, 0, tables) || !tables.count(TTAG_CFF)) return std::string();
  return SubsetCff(tables[TTAG_CFF], glyphs);
}

EditFont::~EditFont() {
  if (m_ftFace) FT_Done_Face(m_ftFace);
  // The font's use goes back with the document's caches.
}

EditFont* EditFont::Find(CPDF_Font* font) {
  if (!font) return nullptr;
  auto it = Fonts().fonts.find(font->GetDocument());
  if (it == Fonts().fonts.end()) return nullptr;
  for (auto& f : it->second)
    if (f->m_font == font) return f.get();
  return nullptr;
}

EditFont* EditFont::Get(CPDF_Document* doc, const LOGFONTA& logFont, bool vertical, bool translateName) {
  if (!doc) return nullptr;
  char face[33];
  std::memcpy(face, logFont.lfFaceName, 32);
  face[32] = 0;
  std::string key = std::string(face) + "|" + std::to_string(logFont.lfWeight >= 600) + "|" +
                    std::to_string(logFont.lfItalic ? 1 : 0) + "|" + std::to_string(logFont.lfCharSet) + "|" +
                    std::to_string(vertical) + "|" + std::to_string(translateName);
  auto& list = Fonts().fonts[doc];
  for (auto& f : list)
    if (f->m_key == key) return f.get();
  CFX_GraphicsModule* module = CFX_GraphicsModule::Get();
  CFX_FontFaceManager* manager = module ? module->GetFontFaceManager() : nullptr;
  CFX_FontSubstituter* subst = manager ? manager->GetSubstituter() : nullptr;
  IFX_SystemFontSource* source = subst ? subst->GetSystemFontSource() : nullptr;
  if (!source) return nullptr;
  FX_BOOL exact = FALSE;
  void* handle = source->MapFont(logFont.lfWeight, logFont.lfItalic, logFont.lfCharSet, logFont.lfPitchAndFamily,
                                 face, exact);
  if (!handle) return nullptr;
  FX_DWORD table = 0x74746366;  // the whole collection, when the face is in one
  FX_DWORD size = source->GetFontData(handle, table, nullptr, 0);
  int faceIndex = 0;
  if (size) {
    faceIndex = source->GetFaceIndex(handle);
  } else {
    table = 0;
    size = source->GetFontData(handle, table, nullptr, 0);
  }
  std::string data;
  if (size && size <= kMaxFaceBytes) {
    data.resize(size);
    if (source->GetFontData(handle, table, reinterpret_cast<FX_LPBYTE>(&data[0]), size) != size) data.clear();
  }
  source->DeleteFont(handle);
  if (data.empty()) return nullptr;
  std::unique_ptr<EditFont> font(new EditFont);
  font->m_key = key;
  if (!font->Build(doc, data, faceIndex, logFont, vertical, translateName)) return nullptr;
  list.push_back(std::move(font));
  return list.back().get();
}

bool EditFont::Build(CPDF_Document* doc, const std::string& data, int faceIndex, const LOGFONTA& logFont,
                     bool vertical, bool translateName) {
  m_doc = doc;
  m_face = ExtractSfntFace(data, faceIndex);
  if (m_face.empty()) return false;
  Tables tables;
  if (!ReadTables(m_face, 0, tables)) return false;
  // TrueType outlines, or CFF ones (embedded as OpenType: their glyph numbers are the CIDs).
  m_cff = !tables.count(TTAG_glyf) && tables.count(TTAG_CFF);
  if (!m_cff && (!tables.count(TTAG_glyf) || !tables.count(TTAG_loca))) return false;
  CFX_FontFaceManager* manager = CFX_GraphicsModule::Get()->GetFontFaceManager();
  manager->InitFreeType();
  if (!manager->GetFTLibrary() ||
      FT_New_Memory_Face(manager->GetFTLibrary(), reinterpret_cast<const FT_Byte*>(m_face.data()),
                         static_cast<FT_Long>(m_face.size()), 0, &m_ftFace) != 0)
    return false;
  if (FT_Select_Charmap(m_ftFace, FT_ENCODING_UNICODE) != 0) return false;
  // A CID-keyed CFF program numbers its glyphs by its own CIDs, not by their places.
  FT_Bool cidKeyed = 0;
  if (m_cff && (FT_Get_CID_Is_Internally_CID_Keyed(m_ftFace, &cidKeyed) != 0 || cidKeyed)) return false;
  m_unitsPerEm = m_ftFace->units_per_EM ? m_ftFace->units_per_EM : 1000;
  auto scale = [&](long v) { return static_cast<int>(v * 1000.0 / m_unitsPerEm + (v < 0 ? -0.5 : 0.5)); };
  FT_UInt glyph = 0;
  for (FT_ULong c = FT_Get_First_Char(m_ftFace, &glyph); glyph; c = FT_Get_Next_Char(m_ftFace, c, &glyph))
    m_cmap.emplace(static_cast<uint32_t>(c), glyph);
  long numGlyphs = std::min<long>(m_ftFace->num_glyphs, 65535);
  m_widths.resize(static_cast<size_t>(numGlyphs));
  std::map<int, int> widthCounts;
  for (long g = 0; g < numGlyphs; ++g) {
    FT_Fixed advance = 0;
    FT_Get_Advance(m_ftFace, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &advance);
    m_widths[static_cast<size_t>(g)] = scale(advance);
    ++widthCounts[m_widths[static_cast<size_t>(g)]];
  }
  int dw = 1000, most = 0;
  for (const auto& wc : widthCounts)
    if (wc.second > most) {
      most = wc.second;
      dw = wc.first;
    }
  m_bold = (m_ftFace->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  m_italic = (m_ftFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // The face name without blanks (a CJK face by its PostScript name when asked), with the style
  // for other faces: the name the editor's font matching knows.
  int charset = logFont.lfCharSet;
  bool cjk = charset == 128 || charset == 129 || charset == 134 || charset == 136;
  const char* ps = FT_Get_Postscript_Name(m_ftFace);
  if (translateName && cjk && ps) m_psName = ps;
  if (m_psName.empty()) {
    char face[33];
    std::memcpy(face, logFont.lfFaceName, 32);
    face[32] = 0;
    m_psName = face;
  }
  if (m_psName.empty()) m_psName = ps ? ps : "Font";
  m_psName.erase(std::remove(m_psName.begin(), m_psName.end(), ' '), m_psName.end());
  if (!cjk) {
    bool bold = logFont.lfWeight > 500;
    if (bold && logFont.lfItalic)
      m_psName += ",BoldItalic";
    else if (bold)
      m_psName += ",Bold";
    else if (logFont.lfItalic)
      m_psName += ",Italic";
  }

  // The whole face, for the font the page shows while the document is edited (see below).
  auto* fileDict = new CPDF_Dictionary;
  if (m_cff)
    fileDict->SetAtName("Subtype", "OpenType");
  else
    fileDict->SetAtInteger("Length1", static_cast<int>(m_face.size()));
  m_fontFile = NewFlateStream(doc, m_face, fileDict);
  m_descriptor = new CPDF_Dictionary;
  m_descriptor->SetAtName("Type", "FontDescriptor");
  m_descriptor->SetAtName("FontName", m_psName.c_str());
  int flags = 32 | (m_italic ? 64 : 0) | (FT_IS_FIXED_WIDTH(m_ftFace) ? 1 : 0);
  m_descriptor->SetAtInteger("Flags", flags);
  auto* bbox = new CPDF_Array;
  bbox->AddInteger(scale(m_ftFace->bbox.xMin));
  bbox->AddInteger(scale(m_ftFace->bbox.yMin));
  bbox->AddInteger(scale(m_ftFace->bbox.xMax));
  bbox->AddInteger(scale(m_ftFace->bbox.yMax));
  m_descriptor->SetAt("FontBBox", bbox);
  m_descriptor->SetAtInteger("ItalicAngle", m_italic ? -12 : 0);
  m_descriptor->SetAtInteger("Ascent", scale(m_ftFace->ascender));
  m_descriptor->SetAtInteger("Descent", scale(m_ftFace->descender));
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_ftFace, FT_SFNT_OS2));
  m_descriptor->SetAtInteger("CapHeight", os2 && os2->version >= 2 ? scale(os2->sCapHeight) : scale(m_ftFace->ascender));
  m_descriptor->SetAtInteger("StemV", m_bold ? 120 : 80);
  m_descriptor->SetAtReference(m_cff ? "FontFile3" : "FontFile2", doc, m_fontFile->GetObjNum());
  doc->AddIndirectObject(m_descriptor);

  m_cidFont = new CPDF_Dictionary;
  m_cidFont->SetAtName("Type", "Font");
  m_cidFont->SetAtName("Subtype", m_cff ? "CIDFontType0" : "CIDFontType2");
  m_cidFont->SetAtName("BaseFont", m_psName.c_str());
  auto* info = new CPDF_Dictionary;
  info->SetAtString("Registry", "Adobe");
  info->SetAtString("Ordering", "Identity");
  info->SetAtInteger("Supplement", 0);
  m_cidFont->SetAt("CIDSystemInfo", info);
  m_cidFont->SetAtReference("FontDescriptor", doc, m_descriptor->GetObjNum());
  m_cidFont->SetAtInteger("DW", dw);
  auto* w = new CPDF_Array;
  for (long g = 0; g < numGlyphs;) {
    if (m_widths[static_cast<size_t>(g)] == dw) {
      ++g;
      continue;
    }
    auto* run = new CPDF_Array;
    long start = g;
    while (g < numGlyphs && m_widths[static_cast<size_t>(g)] != dw && g - start < 500)
      run->AddInteger(m_widths[static_cast<size_t>(g++)]);
    w->AddInteger(static_cast<int>(start));
    w->Add(run);
  }
  m_cidFont->SetAt("W", w);
  if (!m_cff) m_cidFont->SetAtName("CIDToGIDMap", "Identity");
  doc->AddIndirectObject(m_cidFont);

  std::map<uint32_t, uint32_t> all;
  for (const auto& e : m_cmap) all.emplace(e.second, e.first);
  CPDF_Stream* toUnicode = NewFlateStream(doc, ToUnicodeCMap(all), nullptr);
  m_type0 = new CPDF_Dictionary;
  m_type0->SetAtName("Type", "Font");
  m_type0->SetAtName("Subtype", "Type0");
  m_type0->SetAtName("BaseFont", m_psName.c_str());
  m_type0->SetAtName("Encoding", vertical ? "Identity-V" : "Identity-H");
  auto* descendants = new CPDF_Array;
  descendants->AddReference(doc, m_cidFont->GetObjNum());
  m_type0->SetAt("DescendantFonts", descendants);
  m_type0->SetAtReference("ToUnicode", doc, toUnicode->GetObjNum());
  doc->AddIndirectObject(m_type0);
  m_font = doc->LoadFont(m_type0);  // one use, held for the document's life
  if (!m_font) return false;
  // The Unicode map is read now, while it covers the whole face.
  m_font->UnicodeFromCharCode(1);
  // The loaded font has read the whole face, its widths and its Unicode map; the document holds
  // the program of glyph 0 alone until text uses the font, so that a face loaded and never used
  // (one the task panel showed, one tried for a character) adds next to nothing to the file.
  WriteSubset();
  return true;
}

uint32_t EditFont::GlyphOf(uint32_t unicode) const {
  auto it = m_cmap.find(unicode);
  return it == m_cmap.end() ? 0 : it->second;
}

void EditFont::NoteUsed(uint32_t glyph, uint32_t unicode) {
  if (glyph) m_used.emplace(glyph, unicode);
}

void EditFont::Flush() {
  if (m_used.size() != m_flushed) WriteSubset();
}

void EditFont::WriteSubset() {
  std::set<uint32_t> glyphs;
  for (const auto& e : m_used) glyphs.insert(e.first);
  // TrueType outlines renumbered (the CIDs stay, through CIDToGIDMap); CFF ones in their places,
  // the glyphs not used left empty, as a CID-keyed program whose CIDs are those glyph numbers.
  std::map<uint32_t, uint32_t> newGlyph;
  std::string subset = m_cff ? SubsetOpenTypeCff(m_face, glyphs) : SubsetTrueType(m_face, glyphs, newGlyph);
  if (!subset.empty()) {
    ReplaceFlateData(m_fontFile, subset);
    if (m_cff) m_fontFile->GetDict()->SetAtName("Subtype", "CIDFontType0C");
  } else if (!m_cff) {
    return;  // a TrueType program that cannot be cut stays whole (a CFF one does, below)
  }
  // A tag of six capitals from the glyphs, as subsets are named, once text uses the font: a face
  // loaded and not used keeps its own name (no page shows it).
  if (!subset.empty() && !glyphs.empty()) {
    uint32_t hash = 2166136261u;
    for (uint32_t g : glyphs) hash = (hash ^ g) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
    std::string name = tag + "+" + m_psName;
    m_descriptor->SetAtName("FontName", name.c_str());
    m_cidFont->SetAtName("BaseFont", name.c_str());
    m_type0->SetAtName("BaseFont", name.c_str());
  }
  if (!m_cff) {
    m_fontFile->GetDict()->SetAtInteger("Length1", static_cast<int>(subset.size()));
    uint32_t maxCid = glyphs.empty() ? 0 : *glyphs.rbegin();
    std::string map(size_t(maxCid + 1) * 2, '\0');
    for (const auto& e : newGlyph) Set16(map, size_t(e.first) * 2, e.second);
    CPDF_Object* old = m_cidFont->GetElementValue("CIDToGIDMap");
    if (old && old->IsStream())
      ReplaceFlateData(static_cast<CPDF_Stream*>(old), map);
    else
      m_cidFont->SetAtReference("CIDToGIDMap", m_doc, NewFlateStream(m_doc, map, nullptr)->GetObjNum());
  }
  m_cidFont->SetAt("W", WidthsOf(glyphs, m_widths));
  CPDF_Object* toUnicode = m_type0->GetElementValue("ToUnicode");
  if (toUnicode && toUnicode->IsStream()) ReplaceFlateData(static_cast<CPDF_Stream*>(toUnicode), ToUnicodeCMap(m_used));
  m_flushed = m_used.size();
}

void FlushEditFonts(CPDF_Document* doc) {
  auto it = Fonts().fonts.find(doc);
  if (it == Fonts().fonts.end()) return;
  for (auto& f : it->second) f->Flush();
}

void ReleaseEditFonts(CPDF_Document* doc) { Fonts().fonts.erase(doc); }

}  // namespace qndcore

/*
 * Builds JBIG2 Huffman tables, either from the fixed standard line lists or from a table segment
 * in the stream, and decodes values and symbol IDs with them. Each table keeps parallel per-line
 * arrays PREFLEN, RANGELEN, RANGELOW and CODES in a fixed order: ordinary lines, then the lower
 * range, upper range and, with HTOOB, OOB lines. DecodeValue finds the range and OOB lines by that
 * order. AssignCodes runs after the arrays are filled and hands the prefix lengths to
 * CFX_Jbig2CanonicalCode::Build, whose Decode later turns stream bits back into a line index.
 */
#include "fxcodec/jbig2/jbig2_huffman.h"

namespace {

// The standard tables of T.88 B.5: ordinary lines, then the lower range line, the upper range
// line and, for tables with out-of-band, the OOB line. A missing range has PREFLEN 0.
constexpr CFX_Jbig2TableLine kB1[] = {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1},
                                      {3, 32, 65808}};
constexpr CFX_Jbig2TableLine kB2[] = {{1, 0, 0}, {2, 0, 1},  {3, 0, 2},  {4, 3, 3},
                                      {5, 6, 11}, {0, 32, -1}, {6, 32, 75}, {6, 0, 0}};
constexpr CFX_Jbig2TableLine kB3[] = {{8, 8, -256}, {1, 0, 0},      {2, 0, 1},
                                      {3, 0, 2},    {4, 3, 3},      {5, 6, 11},
                                      {8, 32, -257}, {7, 32, 75},   {6, 0, 0}};
constexpr CFX_Jbig2TableLine kB4[] = {{1, 0, 1},  {2, 0, 2},   {3, 0, 3},  {4, 3, 4},
                                      {5, 6, 12}, {0, 32, -1}, {5, 32, 76}};
constexpr CFX_Jbig2TableLine kB5[] = {{7, 8, -255}, {1, 0, 1},  {2, 0, 2},     {3, 0, 3},
                                      {4, 3, 4},    {5, 6, 12}, {7, 32, -256}, {6, 32, 76}};
constexpr CFX_Jbig2TableLine kB6[] = {
    {5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128},
    {5, 5, -64},    {4, 5, -32},   {2, 7, 0},    {3, 7, 128},  {3, 8, 256},
    {4, 9, 512},    {4, 10, 1024}, {6, 32, -2049}, {6, 32, 2048}};
constexpr CFX_Jbig2TableLine kB7[] = {
    {4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128},   {5, 5, -64},
    {4, 5, -32},   {4, 5, 0},    {5, 5, 32},   {5, 6, 64},     {4, 7, 128},
    {3, 8, 256},   {3, 9, 512},  {3, 10, 1024}, {5, 32, -1025}, {5, 32, 2048}};
constexpr CFX_Jbig2TableLine kB8[] = {
    {8, 3, -15}, {9, 1, -7},  {8, 1, -5},   {9, 0, -3},   {7, 0, -2},   {4, 0, -1},
    {2, 1, 0},   {5, 0, 2},   {6, 0, 3},    {3, 4, 4},    {6, 1, 20},   {4, 4, 22},
    {4, 5, 38},  {5, 6, 70},  {5, 7, 134},  {6, 7, 262},  {7, 8, 390},  {6, 10, 646},
    {9, 32, -16}, {9, 32, 1670}, {2, 0, 0}};
constexpr CFX_Jbig2TableLine kB9[] = {
    {8, 4, -31}, {9, 2, -15}, {8, 2, -11}, {9, 1, -7},  {7, 1, -5},   {4, 1, -3},
    {3, 1, -1},  {3, 1, 1},   {5, 1, 3},   {6, 1, 5},   {3, 5, 7},    {6, 2, 39},
    {4, 5, 43},  {4, 6, 75},  {5, 7, 139}, {5, 8, 267}, {6, 8, 523},  {7, 9, 779},
    {6, 11, 1291}, {9, 32, -32}, {9, 32, 3339}, {2, 0, 0}};
constexpr CFX_Jbig2TableLine kB10[] = {
    {7, 4, -21}, {8, 0, -5},  {7, 0, -4},  {5, 0, -3},  {2, 2, -2},   {5, 0, 2},
    {6, 0, 3},   {7, 0, 4},   {8, 0, 5},   {2, 6, 6},   {5, 5, 70},   {6, 5, 102},
    {6, 6, 134}, {6, 7, 198}, {6, 8, 326}, {6, 9, 582}, {6, 10, 1094}, {7, 11, 2118},
    {8, 32, -22}, {8, 32, 4166}, {2, 0, 0}};
constexpr CFX_Jbig2TableLine kB11[] = {
    {1, 0, 1},  {2, 1, 2},  {4, 0, 4},  {4, 1, 5},  {5, 1, 7},  {5, 2, 9},   {6, 2, 13},
    {7, 2, 17}, {7, 3, 21}, {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, {0, 32, 0},  {7, 32, 141}};
constexpr CFX_Jbig2TableLine kB12[] = {
    {1, 0, 1},  {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},  {6, 1, 8},  {7, 0, 10},
    {7, 1, 11}, {7, 2, 13}, {7, 3, 17}, {7, 4, 25}, {8, 5, 41}, {0, 32, 0}, {8, 32, 73}};
constexpr CFX_Jbig2TableLine kB13[] = {
    {1, 0, 1},  {3, 0, 2},  {4, 0, 3},  {5, 0, 4},  {4, 1, 5},  {3, 3, 7},  {6, 1, 15},
    {6, 2, 17}, {6, 3, 21}, {6, 4, 29}, {6, 5, 45}, {7, 6, 77}, {0, 32, 0}, {7, 32, 141}};
// Both range lines have PREFLEN 0, so Build gives them no code and only the values -2 to 2 can be
// decoded with this table.
constexpr CFX_Jbig2TableLine kB14[] = {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1},
                                       {3, 0, 2},  {0, 32, 0}, {0, 32, 0}};
constexpr CFX_Jbig2TableLine kB15[] = {
    {7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0},     {3, 0, 1},
    {4, 0, 2},   {5, 1, 3},  {6, 2, 5},  {7, 4, 9},  {7, 32, -25}, {7, 32, 25}};

struct StandardTable {
  const CFX_Jbig2TableLine* lines;
  uint32_t count;
  int htoob;
};
#define TABLE(t, oob) {t, sizeof(t) / sizeof(t[0]), oob}
// Indexed by table number minus one, as CreateStandard does; htoob marks the tables whose last
// line is OOB.
constexpr StandardTable kStandard[15] = {
    TABLE(kB1, 0),  TABLE(kB2, 1),  TABLE(kB3, 1),  TABLE(kB4, 0),  TABLE(kB5, 0),
    TABLE(kB6, 0),  TABLE(kB7, 0),  TABLE(kB8, 1),  TABLE(kB9, 1),  TABLE(kB10, 1),
    TABLE(kB11, 0), TABLE(kB12, 0), TABLE(kB13, 0), TABLE(kB14, 0), TABLE(kB15, 0)};
#undef TABLE

// Reads exactly n bits; false when the data holds fewer.
bool ReadFullBits(CFX_Jbig2Stream* stream, uint32_t n, uint32_t* value) {
  // At or past the last byte, only a zero-bit read may succeed.
  if (stream->IsEnd() && n) return false;
  // ReadNBits shortens a read to the bits left, so the remaining count is checked here and a short
  // read fails instead of giving a truncated value.
  uint64_t left = (uint64_t)stream->GetLength() * 8 - stream->GetBitPos();
  if (n > left) return false;
  return stream->ReadNBits(n, value) == 0;
}

}  // namespace

bool CFX_Jbig2CanonicalCode::Build(CFX_Jbig2Allocator* allocator, const int32_t* prefLens,
                                   uint32_t n, uint32_t* codes) {
  m_nMaxLen = 0;
  uint32_t count[kMaxCodeLen + 1] = {};
  for (uint32_t i = 0; i < n; ++i) {
    int32_t len = prefLens[i];
    if (len < 0 || len > kMaxCodeLen) return false;
    if (len > m_nMaxLen) m_nMaxLen = len;
    // Length 0 entries are not counted, so count[0] stays 0 and the first length-1 code is 0.
    if (len) ++count[len];
  }
  // FIRSTCODE[len] = (FIRSTCODE[len - 1] + LENCOUNT[len - 1]) * 2; every length's codes must
  // fit in its bits, or some codes would be prefixes of others (or not representable at all).
  uint64_t first = 0;
  uint32_t start = 0;
  for (int len = 1; len <= m_nMaxLen; ++len) {
    first = (first + count[len - 1]) * 2;
    // Example: lengths {1, 2, 3, 3} give first 0 for length 1 (code 0), 2 for length 2 (code 10)
    // and 6 for length 3 (codes 110 and 111); 6 + 2 = 8 just fits three bits, and a fifth length 3
    // would be rejected.
    if (count[len] && first + count[len] > (uint64_t(1) << len)) return false;
    if (first > (uint64_t(1) << 33)) first = uint64_t(1) << 33;  // no code of this length or more
    // When this length has codes, first + count fits in len bits, so the 32-bit cast keeps the
    // value even at length 32.
    m_FirstCode[len] = count[len] ? (uint32_t)first : 0;
    m_Count[len] = count[len];
    // Where this length's entries begin in m_pOrder: the sum of the counts of all shorter lengths.
    m_Start[len] = start;
    start += count[len];
  }
  // At least one slot, so a null result means only that allocation failed.
  m_pOrder = Jbig2AllocArray<uint32_t>(allocator, start ? start : 1);
  if (!m_pOrder) return false;
  uint32_t next[kMaxCodeLen + 1];
  for (int len = 1; len <= m_nMaxLen; ++len) next[len] = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t len = prefLens[i];
    uint32_t code = 0;
    if (len) {
      // Within one length, codes rise in line order: the entry of a given rank gets FirstCode plus
      // that rank, and its index goes to the same rank in m_pOrder.
      uint32_t rank = next[len]++;
      m_pOrder[m_Start[len] + rank] = i;
      code = m_FirstCode[len] + rank;
    }
    // Length 0 entries get code 0 and no place in m_pOrder, so Decode never returns them.
    if (codes) codes[i] = code;
  }
  return true;
}

void CFX_Jbig2CanonicalCode::Release(CFX_Jbig2Allocator* allocator) {
  allocator->Free(m_pOrder);
  m_pOrder = nullptr;
}

int64_t CFX_Jbig2CanonicalCode::Decode(CFX_Jbig2Stream* stream) const {
  uint32_t code = 0;
  for (int len = 1; len <= m_nMaxLen; ++len) {
    uint32_t bit;
    if (stream->ReadBit(&bit) != 0) return -1;
    code = (code << 1) | bit;
    // Unsigned subtraction: a code below FirstCode wraps to a huge rank and fails the test.
    // Example with lengths {1, 2, 3, 3}: bits 1, 1, 0 give codes 1, 3, 6, and only 6 - 6 = 0 is
    // below the count 2, so the result is entry 2.
    uint32_t rank = code - m_FirstCode[len];
    if (rank < m_Count[len]) return m_pOrder[m_Start[len] + rank];
  }
  // No code matched within m_nMaxLen bits; with m_nMaxLen 0 nothing is read at all.
  return -1;
}

CFX_Jbig2HuffmanTable::CFX_Jbig2HuffmanTable(CFX_Jbig2Allocator* allocator,
                                             const CFX_Jbig2TableLine* lines, uint32_t count,
                                             int htoob)
    : CFX_Jbig2Object(allocator) {
  m_bOK = InitFromLines(lines, count, htoob);
}

CFX_Jbig2HuffmanTable::CFX_Jbig2HuffmanTable(CFX_Jbig2Allocator* allocator,
                                             CFX_Jbig2Stream* stream)
    : CFX_Jbig2Object(allocator) {
  m_bOK = ParseFromStream(stream);
}

CFX_Jbig2HuffmanTable::~CFX_Jbig2HuffmanTable() {
  m_pAllocator->Free(PREFLEN);
  m_pAllocator->Free(RANGELEN);
  m_pAllocator->Free(RANGELOW);
  m_pAllocator->Free(CODES);
  m_Code.Release(m_pAllocator);
}

CFX_Jbig2HuffmanTable* CFX_Jbig2HuffmanTable::CreateStandard(CFX_Jbig2Allocator* allocator,
                                                             int index) {
  if (index < 1 || index > 15) return nullptr;
  const StandardTable& t = kStandard[index - 1];
  CFX_Jbig2HuffmanTable* table =
      New<CFX_Jbig2HuffmanTable>(allocator, t.lines, t.count, t.htoob);
  // A table whose arrays or codes could not be made is destroyed, so callers get only null or a
  // table with IsOK true.
  if (table && !table->IsOK()) {
    Delete(table);
    return nullptr;
  }
  return table;
}

bool CFX_Jbig2HuffmanTable::Allocate(uint32_t count) {
  int32_t* p = Jbig2AllocArray<int32_t>(m_pAllocator, count);
  int32_t* r = Jbig2AllocArray<int32_t>(m_pAllocator, count);
  int32_t* l = Jbig2AllocArray<int32_t>(m_pAllocator, count);
  uint32_t* c = Jbig2AllocArray<uint32_t>(m_pAllocator, count);
  // All four arrays are made before any old one is freed, so on failure the table keeps its
  // previous arrays.
  if (!p || !r || !l || !c) {
    m_pAllocator->Free(p);
    m_pAllocator->Free(r);
    m_pAllocator->Free(l);
    m_pAllocator->Free(c);
    return false;
  }
  m_pAllocator->Free(PREFLEN);
  m_pAllocator->Free(RANGELEN);
  m_pAllocator->Free(RANGELOW);
  m_pAllocator->Free(CODES);
  PREFLEN = p;
  RANGELEN = r;
  RANGELOW = l;
  CODES = c;
  return true;
}

bool CFX_Jbig2HuffmanTable::AssignCodes() {
  // The previous order array is released first so rebuilding does not leave it behind.
  m_Code.Release(m_pAllocator);
  return m_Code.Build(m_pAllocator, PREFLEN, NTEMP, CODES);
}

bool CFX_Jbig2HuffmanTable::InitFromLines(const CFX_Jbig2TableLine* lines, uint32_t count,
                                          int htoob) {
  if (!Allocate(count)) return false;
  HTOOB = htoob;
  NTEMP = count;
  for (uint32_t i = 0; i < count; ++i) {
    PREFLEN[i] = lines[i].PREFLEN;
    RANGELEN[i] = lines[i].RANGELEN;
    RANGELOW[i] = lines[i].RANGELOW;
  }
  return AssignCodes();
}

bool CFX_Jbig2HuffmanTable::ParseFromStream(CFX_Jbig2Stream* stream) {
  uint8_t flags;
  uint32_t low, high;
  if (stream->ReadByte(&flags) != 0 || stream->ReadInteger(&low) != 0 ||
      stream->ReadInteger(&high) != 0)
    return false;
  // Flags bit 0 is HTOOB; bits 1-3 and 4-6 hold HTPS and HTRS minus 1, so each field is 1 to 8
  // bits wide.
  HTOOB = flags & 1;
  uint32_t htps = ((flags >> 1) & 7) + 1;
  uint32_t htrs = ((flags >> 4) & 7) + 1;
  // Widened to 64 bits, so cur can step past the 32-bit range without overflow.
  int64_t htlow = (int32_t)low;
  int64_t hthigh = (int32_t)high;
  uint32_t capacity = 16;
  if (!Allocate(capacity)) return false;
  NTEMP = 0;
  int64_t cur = htlow;
  // Each line costs htps + htrs bits and must be read whole, so the data bounds the line count.
  do {
    // Grows while four slots still remain for this line plus the lower, upper and OOB lines added
    // after the loop. Example: with capacity 16, NTEMP 13 grows it to 32.
    if (NTEMP + 3 >= capacity) {
      uint32_t grown = capacity + 16;
      // Every array has 4-byte elements, hence grown * 4 bytes.
      int32_t* p = static_cast<int32_t*>(m_pAllocator->Realloc(PREFLEN, grown * 4));
      if (!p) return false;
      PREFLEN = p;
      p = static_cast<int32_t*>(m_pAllocator->Realloc(RANGELEN, grown * 4));
      if (!p) return false;
      RANGELEN = p;
      p = static_cast<int32_t*>(m_pAllocator->Realloc(RANGELOW, grown * 4));
      if (!p) return false;
      RANGELOW = p;
      uint32_t* c = static_cast<uint32_t*>(m_pAllocator->Realloc(CODES, grown * 4));
      if (!c) return false;
      CODES = c;
      capacity = grown;
    }
    uint32_t preflen, rangelen;
    if (!ReadFullBits(stream, htps, &preflen) || !ReadFullBits(stream, htrs, &rangelen))
      return false;
    // Values are 32-bit: a wider range cannot be represented.
    if (rangelen > 32) return false;
    PREFLEN[NTEMP] = (int32_t)preflen;
    RANGELEN[NTEMP] = (int32_t)rangelen;
    RANGELOW[NTEMP] = (int32_t)cur;
    ++NTEMP;
    // The next line starts just after this range: HTLOW 0 with RANGELEN 3 covers 0 to 7, so the
    // next starts at 8. The do-while reads at least one line even when HTLOW is not below HTHIGH.
    cur += int64_t(1) << rangelen;
  } while (cur < hthigh);
  uint32_t preflen;
  if (!ReadFullBits(stream, htps, &preflen)) return false;
  PREFLEN[NTEMP] = (int32_t)preflen;
  RANGELEN[NTEMP] = 32;
  // DecodeValue subtracts a 32-bit offset from this lower range start; the cast through uint32_t
  // keeps the low 32 bits of HTLOW - 1.
  RANGELOW[NTEMP] = (int32_t)(uint32_t)(htlow - 1);
  ++NTEMP;
  if (!ReadFullBits(stream, htps, &preflen)) return false;
  PREFLEN[NTEMP] = (int32_t)preflen;
  RANGELEN[NTEMP] = 32;
  RANGELOW[NTEMP] = (int32_t)hthigh;
  ++NTEMP;
  // The OOB line goes last, where DecodeValue looks for it, and has no range bits.
  if (HTOOB) {
    if (!ReadFullBits(stream, htps, &preflen)) return false;
    PREFLEN[NTEMP] = (int32_t)preflen;
    RANGELEN[NTEMP] = 0;
    RANGELOW[NTEMP] = 0;
    ++NTEMP;
  }
  return AssignCodes();
}

int CFX_Jbig2HuffmanDecoder::DecodeValue(const CFX_Jbig2HuffmanTable* table, int* value) {
  int64_t line = table->m_Code.Decode(m_pStream);
  if (line < 0) return -1;
  uint32_t i = (uint32_t)line;
  // Only with HTOOB is the last line OOB; it returns 1 and leaves value unset.
  if (table->HTOOB && i == table->NTEMP - 1) return 1;
  uint32_t offset = 0;
  int32_t rangelen = table->RANGELEN[i];
  if (rangelen > 0) {
    // ReadNBits at the very end gives 0 and succeeds, so the end is checked first.
    if (m_pStream->IsEnd()) return -1;
    if (m_pStream->ReadNBits((uint32_t)rangelen, &offset) != 0) return -1;
  }
  // The lower range line sits just before the upper one: third from last with an OOB line,
  // otherwise second from last.
  uint32_t lowerLine = table->NTEMP - (table->HTOOB ? 3 : 2);
  uint32_t low = (uint32_t)table->RANGELOW[i];
  *value = (int)(i == lowerLine ? low - offset : low + offset);
  return 0;
}

CFX_Jbig2SymbolIdTable::~CFX_Jbig2SymbolIdTable() {
  m_pAllocator->Free(m_pCodes);
  m_Code.Release(m_pAllocator);
}

int64_t CFX_Jbig2SymbolIdTable::DecodeId(CFX_Jbig2Stream* stream) const {
  if (!m_nFixedLen) return m_Code.Decode(stream);
  uint32_t id;
  // codeLen bits can express more values than there are symbols, so larger IDs are rejected.
  if (!ReadFullBits(stream, (uint32_t)m_nFixedLen, &id) || id >= m_nSymbols) return -1;
  return id;
}

bool CFX_Jbig2SymbolIdTable::Decode(CFX_Jbig2Stream* stream, uint32_t numSymbols) {
  int32_t runLens[35];
  for (int i = 0; i < 35; ++i) {
    uint32_t v;
    // At the very end ReadNBits gives 0 and succeeds, so short data reads as zero lengths.
    if (stream->ReadNBits(4, &v) != 0) return false;
    runLens[i] = (int32_t)v;
  }
  CFX_Jbig2CanonicalCode runCode;
  if (!runCode.Build(m_pAllocator, runLens, 35, nullptr)) {
    runCode.Release(m_pAllocator);
    return false;
  }
  m_nSymbols = numSymbols;
  // At least one slot each, so zero symbols still give non-null arrays.
  int32_t* lens = Jbig2AllocArray<int32_t>(m_pAllocator, numSymbols ? numSymbols : 1);
  uint32_t* codes = Jbig2AllocArray<uint32_t>(m_pAllocator, numSymbols ? numSymbols : 1);
  m_pCodes = Jbig2AllocArray<FX_Jbig2HuffmanCode>(m_pAllocator, numSymbols ? numSymbols : 1);
  bool ok = lens && codes && m_pCodes;
  uint32_t i = 0;
  while (ok && i < numSymbols) {
    int64_t run = runCode.Decode(stream);
    if (run < 0) {
      ok = false;
      break;
    }
    if (run < 32) {
      lens[i++] = (int32_t)run;
      continue;
    }
    uint32_t bits = 0;
    int32_t len = 0;
    uint32_t repeat;
    // 32 repeats the previous length 3 to 6 times, or 0 at the first symbol; 33 repeats 0 for 3 to
    // 10; 34 repeats 0 for 11 to 138. Example: 33 then bits 101 sets the next 8 lengths to 0.
    if (run == 32) {
      if (stream->ReadNBits(2, &bits) != 0) ok = false;
      repeat = bits + 3;
      len = i ? lens[i - 1] : 0;
    } else if (run == 33) {
      if (stream->ReadNBits(3, &bits) != 0) ok = false;
      repeat = bits + 3;
    } else {
      if (stream->ReadNBits(7, &bits) != 0) ok = false;
      repeat = bits + 11;
    }
    // i is below numSymbols here, so the subtraction cannot wrap.
    if (!ok || repeat > numSymbols - i) {
      ok = false;
      break;
    }
    while (repeat--) lens[i++] = len;
  }
  runCode.Release(m_pAllocator);
  // Lengths are at most 31, but they must still form a prefix code.
  if (ok) ok = m_Code.Build(m_pAllocator, lens, numSymbols, codes);
  if (ok) {
    for (uint32_t s = 0; s < numSymbols; ++s) m_pCodes[s] = {lens[s], codes[s]};
  }
  // Only m_pCodes keeps the lengths and codes; these arrays were temporary.
  m_pAllocator->Free(lens);
  m_pAllocator->Free(codes);
  return ok;
}

// Huffman tables of T.88 Annex B: the standard tables, table segments, the symbol-ID code table of
// Huffman-coded text regions, canonical code assignment and value decoding.
#pragma once

#include "fxcodec/jbig2/jbig2_stream.h"

struct CFX_Jbig2TableLine {
  int32_t PREFLEN;
  int32_t RANGELEN;
  int32_t RANGELOW;
};

// Canonical codes (T.88 B.3) over a list of prefix lengths, with what decoding needs: per length
// the first code, the number of codes and where the entries of that length start in line order.
class CFX_Jbig2CanonicalCode {
 public:
  static constexpr int kMaxCodeLen = 32;

  // Assigns codes to n prefix lengths (0 means no code) and writes them to codes (may be null).
  // False when the lengths do not form a prefix code or a length exceeds kMaxCodeLen; the
  // object is then unusable. `order` receives n entries through the allocator.
  bool Build(CFX_Jbig2Allocator* allocator, const int32_t* prefLens, uint32_t n, uint32_t* codes);
  void Release(CFX_Jbig2Allocator* allocator);

  // Reads one code bit by bit; the entry index, or -1 when the data ends first or no code fits.
  int64_t Decode(CFX_Jbig2Stream* stream) const;

  int m_nMaxLen = 0;
  uint32_t m_FirstCode[kMaxCodeLen + 1] = {};
  uint32_t m_Count[kMaxCodeLen + 1] = {};
  uint32_t m_Start[kMaxCodeLen + 1] = {};
  uint32_t* m_pOrder = nullptr;  // entry indices sorted by (length, line order)
};

class CFX_Jbig2HuffmanTable : public CFX_Jbig2Object {
 public:
  // A standard table (always valid unless memory runs short).
  CFX_Jbig2HuffmanTable(CFX_Jbig2Allocator* allocator, const CFX_Jbig2TableLine* lines,
                        uint32_t count, int htoob);
  // A table segment read from the stream's position; IsOK tells whether it was readable.
  CFX_Jbig2HuffmanTable(CFX_Jbig2Allocator* allocator, CFX_Jbig2Stream* stream);
  ~CFX_Jbig2HuffmanTable();
  CFX_Jbig2HuffmanTable(const CFX_Jbig2HuffmanTable&) = delete;
  CFX_Jbig2HuffmanTable& operator=(const CFX_Jbig2HuffmanTable&) = delete;

  bool IsOK() const { return m_bOK; }
  // Standard table B.1 to B.15 (index 1 to 15); null when memory runs short.
  static CFX_Jbig2HuffmanTable* CreateStandard(CFX_Jbig2Allocator* allocator, int index);

  int HTOOB = 0;
  uint32_t NTEMP = 0;
  int32_t* PREFLEN = nullptr;
  int32_t* RANGELEN = nullptr;
  int32_t* RANGELOW = nullptr;
  uint32_t* CODES = nullptr;
  bool m_bOK = false;
  CFX_Jbig2CanonicalCode m_Code;

 private:
  bool InitFromLines(const CFX_Jbig2TableLine* lines, uint32_t count, int htoob);
  bool ParseFromStream(CFX_Jbig2Stream* stream);
  bool Allocate(uint32_t count);
  bool AssignCodes();
};

class CFX_Jbig2HuffmanDecoder : public CFX_Jbig2Object {
 public:
  CFX_Jbig2HuffmanDecoder(CFX_Jbig2Allocator* allocator, CFX_Jbig2Stream* stream)
      : CFX_Jbig2Object(allocator), m_pStream(stream) {}
  // 0 with a value, 1 for OOB, -1 when no code matched before the data ended.
  int DecodeValue(const CFX_Jbig2HuffmanTable* table, int* value);

  CFX_Jbig2Stream* m_pStream;
};

// One symbol's code in a Huffman-coded text region.
struct FX_Jbig2HuffmanCode {
  int32_t codelen;
  uint32_t code;
};

// The symbol-ID code table of a Huffman-coded text region (T.88 7.4.3.1.7).
class CFX_Jbig2SymbolIdTable : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2SymbolIdTable(CFX_Jbig2Allocator* allocator) : CFX_Jbig2Object(allocator) {}
  ~CFX_Jbig2SymbolIdTable();

  // Reads the run-code lengths and the symbols' prefix lengths; false on damaged data.
  bool Decode(CFX_Jbig2Stream* stream, uint32_t numSymbols);
  // Gives every symbol a code of `codeLen` bits equal to its index (aggregate coding): an ID is
  // then read as codeLen bits, with no table.
  void InitFixed(uint32_t numSymbols, int codeLen) {
    m_nSymbols = numSymbols;
    m_nFixedLen = codeLen;
  }
  // The symbol whose code comes next, or -1.
  int64_t DecodeId(CFX_Jbig2Stream* stream) const;

  uint32_t m_nSymbols = 0;
  int m_nFixedLen = 0;
  FX_Jbig2HuffmanCode* m_pCodes = nullptr;
  CFX_Jbig2CanonicalCode m_Code;
};

// Symbol dictionary decoding (T.88 6.5) and text region decoding (T.88 6.4), each with arithmetic
// or Huffman coding.
#pragma once

#include "fxcodec/jbig2/jbig2_decoder.h"

// The arithmetic decoders of a text region. A symbol dictionary lends one set to all of its
// aggregate text regions so that their contexts carry over from symbol to symbol.
class CFX_Jbig2TextRegionDecoders : public CFX_Jbig2Object {
 public:
  CFX_Jbig2TextRegionDecoders(CFX_Jbig2Allocator* allocator, uint8_t symCodeLen);
  ~CFX_Jbig2TextRegionDecoders();
  bool IsValid() const;

  CFX_Jbig2ArithIntDecoder IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY;
  CFX_Jbig2ArithIaidDecoder IAID;
};

class CFX_Jbig2TextRegionProc : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2TextRegionProc(CFX_Jbig2Allocator* allocator) : CFX_Jbig2Object(allocator) {}

  // New region image, or null on failure. `decoders` may be null: the region makes its own set.
  CFX_Jbig2Bitmap* DecodeArith(CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* grContext,
                               CFX_Jbig2TextRegionDecoders* decoders);
  CFX_Jbig2Bitmap* DecodeHuffman(CFX_Jbig2Stream* stream, CFX_Jbig2ArithContext* grContext);

  int SBHUFF = 0;
  int SBREFINE = 0;
  int SBW = 0;
  int SBH = 0;
  uint32_t SBNUMINSTANCES = 0;
  uint32_t SBSTRIPS = 1;
  uint32_t SBNUMSYMS = 0;
  CFX_Jbig2Bitmap** SBSYMS = nullptr;
  uint8_t SBSYMCODELEN = 0;
  const CFX_Jbig2SymbolIdTable* SBSYMCODES = nullptr;
  int SBDEFPIXEL = 0;
  int SBCOMBOP = 0;
  int TRANSPOSED = 0;
  int REFCORNER = 0;
  int SBDSOFFSET = 0;
  const CFX_Jbig2HuffmanTable* SBHUFFFS = nullptr;
  const CFX_Jbig2HuffmanTable* SBHUFFDS = nullptr;
  const CFX_Jbig2HuffmanTable* SBHUFFDT = nullptr;
  const CFX_Jbig2HuffmanTable* SBHUFFRDW = nullptr;
  const CFX_Jbig2HuffmanTable* SBHUFFRDH = nullptr;
  const CFX_Jbig2HuffmanTable* SBHUFFRDX = nullptr;
  const CFX_Jbig2HuffmanTable* SBHUFFRDY = nullptr;
  const CFX_Jbig2HuffmanTable* SBHUFFRSIZE = nullptr;
  int SBRTEMPLATE = 0;
  int8_t SBRAT[4] = {};
};

class CFX_Jbig2SymbolDictProc : public CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2SymbolDictProc(CFX_Jbig2Allocator* allocator) : CFX_Jbig2Object(allocator) {}

  CFX_Jbig2SymbolDict* DecodeArith(CFX_Jbig2ArithDecoder* decoder,
                                   CFX_Jbig2ArithContext* gbContext,
                                   CFX_Jbig2ArithContext* grContext);
  CFX_Jbig2SymbolDict* DecodeHuffman(CFX_Jbig2Stream* stream, CFX_Jbig2ArithContext* grContext);

  int SDHUFF = 0;
  int SDREFAGG = 0;
  int SDTEMPLATE = 0;
  int SDRTEMPLATE = 0;
  int8_t SDAT[8] = {};
  int8_t SDRAT[4] = {};
  uint32_t SDNUMINSYMS = 0;
  CFX_Jbig2Bitmap** SDINSYMS = nullptr;
  uint32_t SDNUMNEWSYMS = 0;
  uint32_t SDNUMEXSYMS = 0;
  const CFX_Jbig2HuffmanTable* SDHUFFDH = nullptr;
  const CFX_Jbig2HuffmanTable* SDHUFFDW = nullptr;
  const CFX_Jbig2HuffmanTable* SDHUFFBMSIZE = nullptr;
  const CFX_Jbig2HuffmanTable* SDHUFFAGGINST = nullptr;
};

// ceil(log2(n)), 0 for n below 2.
inline uint8_t Jbig2CeilLog2(uint64_t n) {
  uint8_t bits = 0;
  while ((uint64_t(1) << bits) < n) ++bits;
  return bits;
}

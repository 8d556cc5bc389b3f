/*
 * Decodes JBIG2 text regions and symbol dictionaries, and parses the segments that carry them.
 * ParseSymbolDict and ParseTextRegion read the header flags, gather input symbols from referred
 * dictionaries with CollectSymbols, choose Huffman tables or arithmetic contexts, and then call
 * the matching procedure's DecodeArith or DecodeHuffman. Both text region paths share one
 * templated placement loop, DecodeTextRegion, which reads its values through a source struct
 * backed by either arithmetic integer decoders or Huffman tables. Both symbol dictionary paths end
 * in the shared ExportSymbols. With refinement/aggregation each aggregate symbol is decoded as a
 * small text region over the symbols decoded so far, and a dictionary may keep its arithmetic
 * contexts for a later dictionary that reuses them.
 */
#include "fxcodec/jbig2/jbig2_text.h"

#include "fxcodec/jbig2/jbig2_generic.h"

namespace {

// Selects which of the seven integer values a source reads; each text source maps every entry to
// its own decoder or table.
enum TextValue { kDT, kFS, kDS, kRDW, kRDH, kRDX, kRDY };

// Standard tables chosen by a segment, and the user tables it refers to, in one place that
// frees what it built.
struct TableSet {
  // Allocator used to create the standard tables; every use here sets it through brace
  // initialisation.
  CFX_Jbig2Allocator* al;
  // One slot per standard table number, filled on demand; the numbers used in this file run from 1
  // to 15.
  CFX_Jbig2HuffmanTable* built[16] = {};
  ~TableSet() {
    for (CFX_Jbig2HuffmanTable* t : built) CFX_Jbig2Object::Delete(t);
  }
  // Returns the cached table for this number and creates it on the first request; a failed
  // creation leaves the slot null, so the next request tries again.
  const CFX_Jbig2HuffmanTable* Standard(int index) {
    if (!built[index]) built[index] = CFX_Jbig2HuffmanTable::CreateStandard(al, index);
    return built[index];
  }
};


// A placement whose x or y falls outside plus or minus this bound is not composed, but the
// instance still counts and the cursor still advances.
constexpr int64_t kMaxPlacement = 0x100000;

// Values of a text region from the arithmetic integer decoders.
struct ArithTextSource {
  // With arithmetic coding a null symbol entry is a failure, unlike with the Huffman source.
  static constexpr bool kSkipEmptySymbol = false;
  static constexpr const char* kName = "arith";
  CFX_Jbig2ArithDecoder* decoder;
  CFX_Jbig2TextRegionDecoders* set;
  CFX_Jbig2ArithContext* grContext;

  // 0 with a value, 1 for OOB.
  int Value(TextValue which, int* v) {
    // Each value has its own arithmetic integer decoder, so their adaptive contexts stay separate
    // across calls and, when the set is shared, across aggregate symbols.
    CFX_Jbig2ArithIntDecoder* d = which == kDT    ? &set->IADT
                                  : which == kFS  ? &set->IAFS
                                  : which == kDS  ? &set->IADS
                                  : which == kRDW ? &set->IARDW
                                  : which == kRDH ? &set->IARDH
                                  : which == kRDX ? &set->IARDX
                                                  : &set->IARDY;
    return d->Decode(decoder, v);
  }
  // These three reads return true only for a plain value (result 0); an out-of-band result counts
  // as failure here.
  bool Curt(const CFX_Jbig2TextRegionProc*, int* v) { return set->IAIT.Decode(decoder, v) == 0; }
  bool Id(const CFX_Jbig2TextRegionProc*, uint32_t* id) {
    return set->IAID.Decode(decoder, id) == 0;
  }
  bool Ri(int* v) { return set->IARI.Decode(decoder, v) == 0; }
  // Arithmetic refinement data follows inline in the same coded stream, so nothing has to be read
  // or aligned first.
  bool BeforeRefinement() { return true; }
  // Refinement goes on with the same arithmetic decoder as the rest of the region, so its state
  // carries over to the values read afterwards.
  CFX_Jbig2Bitmap* Refine(CFX_Jbig2RefinementRegionProc* grd) {
    return grd->Decode(decoder, grContext);
  }
  // Lets the placement loop stop once the arithmetic decoder has read past its data.
  bool Exhausted() const { return decoder->IsOverrun(); }
};

// Values of a text region from Huffman tables, read straight from the stream.
struct HuffmanTextSource {
  // A null symbol entry with no refinement requested is skipped instead of failing.
  static constexpr bool kSkipEmptySymbol = true;
  static constexpr const char* kName = "huffman";
  CFX_Jbig2Stream* stream;
  CFX_Jbig2HuffmanDecoder* huffman;
  const CFX_Jbig2TextRegionProc* proc;
  CFX_Jbig2ArithContext* grContext;
  // RSIZE as read by BeforeRefinement; Refine uses it to find where the refinement data ends, so
  // the two must be called in that order.
  int rsize = 0;

  // Uses the same mapping as the arithmetic source, but each value is coded with the table the
  // segment chose; in the decoder's result, 1 means out-of-band.
  int Value(TextValue which, int* v) {
    const CFX_Jbig2HuffmanTable* t = which == kDT    ? proc->SBHUFFDT
                                     : which == kFS  ? proc->SBHUFFFS
                                     : which == kDS  ? proc->SBHUFFDS
                                     : which == kRDW ? proc->SBHUFFRDW
                                     : which == kRDH ? proc->SBHUFFRDH
                                     : which == kRDX ? proc->SBHUFFRDX
                                                     : proc->SBHUFFRDY;
    return huffman->DecodeValue(t, v);
  }
  bool Curt(const CFX_Jbig2TextRegionProc* p, int* v) {
    // CURT is a plain field of ceil(log2(SBSTRIPS)) bits, so 4 strips give 2 bits; the caller
    // skips this read when SBSTRIPS is 1.
    return stream->ReadNBits(Jbig2CeilLog2(p->SBSTRIPS), v) == 0;
  }
  bool Id(const CFX_Jbig2TextRegionProc* p, uint32_t* id) {
    // Symbol ids are coded with the segment's own code table; a negative result means no code
    // could be read.
    int64_t found = p->SBSYMCODES->DecodeId(stream);
    if (found < 0) return false;
    *id = (uint32_t)found;
    return true;
  }
  bool Ri(int* v) {
    // In Huffman mode RI is a single raw bit.
    uint32_t bit;
    if (stream->ReadBit(&bit) != 0) return false;
    *v = (int)bit;
    return true;
  }
  // RSIZE, then the refinement data starts at the next byte.
  bool BeforeRefinement() {
    // A negative RSIZE is rejected because it is later used as a byte count.
    if (huffman->DecodeValue(proc->SBHUFFRSIZE, &rsize) != 0 || rsize < 0) return false;
    stream->AlignByte();
    return true;
  }
  CFX_Jbig2Bitmap* Refine(CFX_Jbig2RefinementRegionProc* grd) {
    // Records where the refinement data begins, which is after the byte alignment done by
    // BeforeRefinement.
    uint32_t start = stream->GetByteIdx();
    // Each refined instance gets a fresh arithmetic decoder, because a Huffman-coded region has no
    // running arithmetic state.
    CFX_Jbig2ArithDecoder* decoder =
        CFX_Jbig2Object::New<CFX_Jbig2ArithDecoder>(stream->m_pAllocator, stream);
    if (!decoder) return nullptr;
    CFX_Jbig2Bitmap* image = grd->Decode(decoder, grContext);
    CFX_Jbig2Object::Delete(decoder);
    // The refinement data is RSIZE bytes long: go on right after it.
    uint64_t end = (uint64_t)start + (uint32_t)rsize;
    stream->SetByteIdx(end > stream->GetLength() ? stream->GetLength() : (uint32_t)end);
    return image;
  }
  // Huffman reads report running out through their own return codes, so this never ends the loop.
  bool Exhausted() const { return false; }
};

// Places SBNUMINSTANCES symbol instances into a new SBW by SBH bitmap, strip by strip, reading
// every value through Source. Each strip's T position comes from DT. The first instance's S is FS
// added to the previous strip's first S, and each later instance's S is DS plus SBDSOFFSET past
// the previous symbol's far edge, until DS gives out-of-band. Returns the region, owned by the
// caller, or null after logging.
template <class Source>
CFX_Jbig2Bitmap* DecodeTextRegion(const CFX_Jbig2TextRegionProc* p, Source& src) {
  CFX_Jbig2Allocator* al = p->m_pAllocator;
  // The data can name more instances than could ever matter; beyond the region's area (and a
  // margin) the count is taken as damaged.
  uint64_t maxInstances = (uint64_t)(p->SBW > 0 ? p->SBW : 0) * (uint64_t)(p->SBH > 0 ? p->SBH : 0) +
                          jbig2_limits::kExtraTextInstances;
  if (p->SBNUMINSTANCES > maxInstances) {
    al->Error("text region decoding procedure (%s): too many instances.", Source::kName);
    return nullptr;
  }
  if (!CFX_Jbig2Bitmap::SizeAllowed(p->SBW, p->SBH)) return nullptr;
  CFX_Jbig2Bitmap* region = CFX_Jbig2Object::New<CFX_Jbig2Bitmap>(al, p->SBW, p->SBH);
  if (!region || !region->HasData()) {
    CFX_Jbig2Object::Delete(region);
    return nullptr;
  }
  // Every pixel starts at the default value, so areas no symbol covers keep it under any
  // combination operator.
  region->Fill(p->SBDEFPIXEL);
  // Frees the region and returns null; a null message skips logging.
  auto fail = [&](const char* message) -> CFX_Jbig2Bitmap* {
    if (message) al->Error(message, Source::kName);
    CFX_Jbig2Object::Delete(region);
    return nullptr;
  };
  const char* kTooShort = "text region decoding procedure (%s): too short.";
  int value;
  if (src.Value(kDT, &value) != 0) return fail(kTooShort);
  // The initial DT is scaled by the strip size and negated, so the first strip's own DT counts
  // from there. For example, SBSTRIPS 4 and an initial DT of 2 give -8, and a strip DT of 3 then
  // brings STRIPT to 4.
  int64_t stript = -(int64_t)value * p->SBSTRIPS;
  int64_t firsts = 0;
  uint32_t ninstances = 0;
  while (ninstances < p->SBNUMINSTANCES) {
    if (src.Value(kDT, &value) != 0) return fail(kTooShort);
    stript += (int64_t)value * p->SBSTRIPS;
    bool first = true;
    int64_t curs = 0;
    while (true) {
      if (src.Exhausted()) return fail("text region decoding procedure (%s): data exhausted.");
      if (first) {
        if (src.Value(kFS, &value) != 0) return fail(kTooShort);
        // FIRSTS accumulates across strips: each strip's first S is a delta from the previous
        // strip's first S, not from zero.
        firsts += value;
        curs = firsts;
        first = false;
      } else {
        int rc = src.Value(kDS, &value);
        // An out-of-band DS ends the strip, and control goes back to read the next strip's DT.
        if (rc == 1) break;
        if (rc != 0) return fail(kTooShort);
        // The cursor already sits on the previous symbol's last column or row. For example, cursor
        // 14 with DS 2 and offset -1 gives 15.
        curs += (int64_t)value + p->SBDSOFFSET;
      }
      // Once the count is reached no further value is read, so the out-of-band DS that would close
      // the strip stays unread.
      if (ninstances >= p->SBNUMINSTANCES) break;
      int curt = 0;
      // With a single strip CURT is always 0 and nothing is read.
      if (p->SBSTRIPS != 1 && !src.Curt(p, &curt)) return fail(kTooShort);
      int64_t ti = stript + curt;
      uint32_t id;
      if (!src.Id(p, &id)) return fail(kTooShort);
      // Ids index SBSYMS, which has SBNUMSYMS entries, so larger ids are refused before the
      // lookup.
      if (id >= p->SBNUMSYMS) {
        al->Error("text region decoding procedure (%s): symbol id out of range.(%d/%d)",
                  Source::kName, (int)id, (int)p->SBNUMSYMS);
        CFX_Jbig2Object::Delete(region);
        return nullptr;
      }
      int ri = 0;
      if (p->SBREFINE && !src.Ri(&ri)) return fail(kTooShort);
      const CFX_Jbig2Bitmap* symbol = p->SBSYMS[id];
      if (!symbol) {
        // A skipped instance does not increase ninstances, so it does not use up the count.
        if (Source::kSkipEmptySymbol && ri == 0) continue;
        return fail(nullptr);
      }
      CFX_Jbig2Bitmap* refined = nullptr;
      if (ri) {
        int rdw, rdh, rdx, rdy;
        if (src.Value(kRDW, &rdw) != 0 || src.Value(kRDH, &rdh) != 0 ||
            src.Value(kRDX, &rdx) != 0 || src.Value(kRDY, &rdy) != 0 || !src.BeforeRefinement())
          return fail(kTooShort);
        // The refined bitmap's size is the reference size plus the deltas. For example, a 10 by 8
        // symbol with RDW -2 and RDH 3 refines into 8 by 11.
        int64_t grw = (int64_t)symbol->m_nWidth + rdw;
        int64_t grh = (int64_t)symbol->m_nHeight + rdh;
        if (grw < 0 || grh < 0 || grw > 0x7fffffff || grh > 0x7fffffff)
          return fail("text region decoding procedure (%s): Invalid RDWI or RDHI value.");
        CFX_Jbig2RefinementRegionProc grd(al);
        grd.GRW = (int)grw;
        grd.GRH = (int)grh;
        grd.GRTEMPLATE = p->SBRTEMPLATE;
        grd.GRREFERENCE = symbol;
        // The reference offset is half of RDW, rounded down by the arithmetic shift, plus RDX; for
        // example, RDW -3 and RDX 1 give -2 + 1 = -1. Both offsets are clamped to plus or minus
        // 2^30 before narrowing to int.
        int64_t dx = ((int64_t)rdw >> 1) + rdx;
        int64_t dy = ((int64_t)rdh >> 1) + rdy;
        grd.GRREFERENCEDX = (int)(dx > (1 << 30) ? (1 << 30) : dx < -(1 << 30) ? -(1 << 30) : dx);
        grd.GRREFERENCEDY = (int)(dy > (1 << 30) ? (1 << 30) : dy < -(1 << 30) ? -(1 << 30) : dy);
        grd.TPGRON = 0;
        grd.m_bStopOnOverrun = true;
        for (int i = 0; i < 4; ++i) grd.GRAT[i] = p->SBRAT[i];
        refined = src.Refine(&grd);
        if (!refined) return fail(nullptr);
        // From here the refined bitmap takes the place of the dictionary symbol for sizing and
        // composing; the dictionary symbol itself is not changed.
        symbol = refined;
      }
      int64_t wi = symbol->m_nWidth;
      int64_t hi = symbol->m_nHeight;
      // Corners 2 and 3 anchor at the right edge and corners 0 and 2 at the bottom edge, with the
      // axes' roles swapped in transposed mode. For a far-edge anchor the cursor moves to the
      // symbol's far edge before placement, and the position is worked back from there.
      if (!p->TRANSPOSED && (p->REFCORNER == 2 || p->REFCORNER == 3)) curs += wi - 1;
      if (p->TRANSPOSED && (p->REFCORNER == 0 || p->REFCORNER == 2)) curs += hi - 1;
      int64_t x, y;
      if (!p->TRANSPOSED) {
        // Example, not transposed, REFCORNER 3, cursor 10, width 5: the step above makes the
        // cursor 14, so x = 14 - 5 + 1 = 10. With REFCORNER 1, x is 10 directly and the cursor
        // moves to 14 afterwards, so either way it ends on the symbol's last column.
        x = (p->REFCORNER == 2 || p->REFCORNER == 3) ? curs - wi + 1 : curs;
        y = (p->REFCORNER == 0 || p->REFCORNER == 2) ? ti - hi + 1 : ti;
      } else {
        x = (p->REFCORNER == 2 || p->REFCORNER == 3) ? ti - wi + 1 : ti;
        y = (p->REFCORNER == 0 || p->REFCORNER == 2) ? curs - hi + 1 : curs;
      }
      if (x >= -kMaxPlacement && x <= kMaxPlacement && y >= -kMaxPlacement && y <= kMaxPlacement)
        region->ComposeFrom((int)x, (int)y, symbol, (JBig2ComposeOp)p->SBCOMBOP);
      // The refined copy is owned here and deleted once composed; it is null when no refinement
      // took place.
      CFX_Jbig2Object::Delete(refined);
      // Near-edge corners move the cursor to the far edge only after placement, so it ends where
      // the far-edge corners left it.
      if (!p->TRANSPOSED && (p->REFCORNER == 0 || p->REFCORNER == 1)) curs += wi - 1;
      if (p->TRANSPOSED && (p->REFCORNER == 1 || p->REFCORNER == 3)) curs += hi - 1;
      ++ninstances;
    }
  }
  return region;
}

}  // namespace

// IAID is the only decoder given the symbol code length; the other nine take just the allocator.
CFX_Jbig2TextRegionDecoders::CFX_Jbig2TextRegionDecoders(CFX_Jbig2Allocator* allocator,
                                                         uint8_t symCodeLen)
    : CFX_Jbig2Object(allocator),
      IADT(allocator),
      IAFS(allocator),
      IADS(allocator),
      IAIT(allocator),
      IARI(allocator),
      IARDW(allocator),
      IARDH(allocator),
      IARDX(allocator),
      IARDY(allocator),
      IAID(allocator, symCodeLen) {}

CFX_Jbig2TextRegionDecoders::~CFX_Jbig2TextRegionDecoders() = default;

// True only when all ten integer decoders were set up; callers check this before decoding.
bool CFX_Jbig2TextRegionDecoders::IsValid() const {
  return IADT.IsValid() && IAFS.IsValid() && IADS.IsValid() && IAIT.IsValid() &&
         IARI.IsValid() && IARDW.IsValid() && IARDH.IsValid() && IARDX.IsValid() &&
         IARDY.IsValid() && IAID.IsValid();
}

// With no decoder set passed in, a private set sized by SBSYMCODELEN is made for this region and
// freed afterwards. A symbol dictionary passes its own set, so the contexts carry over between
// aggregate symbols. The caller keeps ownership of decoder, grContext and any set it passes.
CFX_Jbig2Bitmap* CFX_Jbig2TextRegionProc::DecodeArith(CFX_Jbig2ArithDecoder* decoder,
                                                      CFX_Jbig2ArithContext* grContext,
                                                      CFX_Jbig2TextRegionDecoders* decoders) {
  CFX_Jbig2TextRegionDecoders* own = nullptr;
  if (!decoders) {
    own = New<CFX_Jbig2TextRegionDecoders>(m_pAllocator, SBSYMCODELEN);
    if (!own || !own->IsValid()) {
      Delete(own);
      return nullptr;
    }
    decoders = own;
  }
  ArithTextSource src = {decoder, decoders, grContext};
  CFX_Jbig2Bitmap* image = DecodeTextRegion(this, src);
  Delete(own);
  return image;
}

// The Huffman decoder lives on the stack for the whole region and reads from the same stream as
// the raw fields, so their reads interleave in coded order.
CFX_Jbig2Bitmap* CFX_Jbig2TextRegionProc::DecodeHuffman(CFX_Jbig2Stream* stream,
                                                        CFX_Jbig2ArithContext* grContext) {
  CFX_Jbig2HuffmanDecoder huffman(m_pAllocator, stream);
  HuffmanTextSource src = {stream, &huffman, this, grContext};
  return DecodeTextRegion(this, src);
}

// ---------------------------------------------------------------------------------------------
// Symbol dictionaries

namespace {

// New symbols of a dictionary being decoded, after the input symbols in one array (the symbols
// an aggregate may use); frees the new ones that were not handed on.
struct NewSymbols {
  // Allocator for the pointer array and for deleting new symbols that were not exported.
  CFX_Jbig2Allocator* al;
  CFX_Jbig2Bitmap** all = nullptr;
  // images aliases the tail of all, so a symbol stored at images[n] also shows at all[numIn + n]
  // to aggregate text regions.
  CFX_Jbig2Bitmap** images = nullptr;  // all + the number of input symbols
  // Number of new symbol slots; the destructor deletes every non-null one still held.
  uint32_t count = 0;
  // Running total of new symbol area, checked against the dictionary limit.
  uint64_t pixels = 0;

  bool Init(CFX_Jbig2Bitmap** in, uint32_t numIn, uint32_t numNew) {
    // The extra entry keeps the request non-zero when both counts are 0. The zero fill leaves
    // every new slot null until it is decoded, and the input pointers are only borrowed.
    all = Jbig2AllocZeroed<CFX_Jbig2Bitmap*>(al, numIn + numNew + 1);
    if (!all) return false;
    for (uint32_t i = 0; i < numIn; ++i) all[i] = in[i];
    images = all + numIn;
    count = numNew;
    return true;
  }
  ~NewSymbols() {
    if (!all) return;
    // Slots handed to the exported dictionary were set to null, so only symbols still owned here
    // are deleted.
    for (uint32_t i = 0; i < count; ++i) CFX_Jbig2Object::Delete(images[i]);
    al->Free(all);
  }
  // Counts a symbol's pixels against the dictionary's limit.
  bool Account(int64_t width, int64_t height) {
    // For example, a 20 by 30 symbol adds 600; a zero-size symbol adds nothing but still takes a
    // slot.
    pixels += (uint64_t)width * (uint64_t)height;
    return pixels <= jbig2_limits::kMaxDictSymbolPixels;
  }
};

// Values of a symbol dictionary, arithmetic or Huffman.
struct ArithDictSource {
  static constexpr const char* kName = "arith";
  CFX_Jbig2ArithDecoder* decoder;
  CFX_Jbig2ArithIntDecoder* IADH;
  CFX_Jbig2ArithIntDecoder* IADW;
  CFX_Jbig2ArithIntDecoder* IAAI;
  CFX_Jbig2ArithIntDecoder* IAEX;

  // Each of the four returns the integer decoder's result: 0 for a value, 1 for out-of-band.
  int DH(int* v) { return IADH->Decode(decoder, v); }
  int DW(int* v) { return IADW->Decode(decoder, v); }
  int AggInst(int* v) { return IAAI->Decode(decoder, v); }
  int ExRun(int* v) { return IAEX->Decode(decoder, v); }
  bool Exhausted() const { return decoder->IsOverrun(); }
};

// Huffman counterpart of ArithDictSource; export run lengths use b1, which the caller creates as
// standard table 1.
struct HuffmanDictSource {
  static constexpr const char* kName = "huffman";
  CFX_Jbig2HuffmanDecoder* huffman;
  const CFX_Jbig2SymbolDictProc* proc;
  const CFX_Jbig2HuffmanTable* b1;

  int DH(int* v) { return huffman->DecodeValue(proc->SDHUFFDH, v); }
  int DW(int* v) { return huffman->DecodeValue(proc->SDHUFFDW, v); }
  int AggInst(int* v) { return huffman->DecodeValue(proc->SDHUFFAGGINST, v); }
  int ExRun(int* v) { return huffman->DecodeValue(b1, v); }
  // Huffman read failures come back as nonzero results, so there is nothing extra to check here.
  bool Exhausted() const { return false; }
};

// The export flags and the new dictionary (T.88 6.5.10).
template <class Source>
CFX_Jbig2SymbolDict* ExportSymbols(const CFX_Jbig2SymbolDictProc* p, Source& src,
                                   NewSymbols& created) {
  CFX_Jbig2Allocator* al = p->m_pAllocator;
  // The export flags cover the input symbols first and then the new ones, in that order.
  uint32_t total = p->SDNUMINSYMS + p->SDNUMNEWSYMS;
  uint8_t* flags = Jbig2AllocZeroed<uint8_t>(al, total + 1);
  if (!flags) return nullptr;
  uint32_t cur = 0;
  uint8_t exflag = 0;
  uint64_t runs = 0;
  // Runs alternate between not exported and exported, starting with not exported. For example, 5
  // symbols with runs 2 then 3 flag symbols 2, 3 and 4 for export.
  while (cur < total) {
    int run;
    // Zero-length runs make no progress: more runs than twice the symbols are damage.
    if (src.ExRun(&run) != 0 || run < 0 || (uint32_t)run > total - cur ||
        ++runs > 2 * (uint64_t)total + 2) {
      // The message is chosen by the first letter of the source's name, which differs between the
      // two sources.
      if (Source::kName[0] == 'a')
        al->Error("symbol dictionary decoding procedure (arith): Invalid EXRUNLENGTH value.");
      else
        al->Error("symbol dictionary decoding procedure (huffman): too short.");
      al->Free(flags);
      return nullptr;
    }
    if (exflag) memset(flags + cur, 1, (size_t)run);
    cur += (uint32_t)run;
    exflag ^= 1;
  }
  CFX_Jbig2SymbolDict* dict = CFX_Jbig2Object::New<CFX_Jbig2SymbolDict>(al);
  if (!dict) {
    al->Free(flags);
    return nullptr;
  }
  // The dictionary gets as many slots as the declared export count; if fewer flags are set, the
  // rest stay null and the count is cut to the slots used.
  dict->SDEXSYMS = Jbig2AllocZeroed<CFX_Jbig2Bitmap*>(al, p->SDNUMEXSYMS + 1);
  if (!dict->SDEXSYMS) {
    al->Free(flags);
    CFX_Jbig2Object::Delete(dict);
    return nullptr;
  }
  uint32_t slot = 0;
  // Filling stops at SDNUMEXSYMS even if more symbols are flagged.
  for (uint32_t i = 0; i < total && slot < p->SDNUMEXSYMS; ++i) {
    if (!flags[i]) continue;
    if (i < p->SDNUMINSYMS) {
      const CFX_Jbig2Bitmap* in = p->SDINSYMS[i];
      if (in) {
        // Input symbols belong to earlier dictionaries, so the new dictionary stores its own copy.
        CFX_Jbig2Bitmap* copy = CFX_Jbig2Object::New<CFX_Jbig2Bitmap>(al, *in);
        if (!copy || (in->HasData() && !copy->HasData())) {
          CFX_Jbig2Object::Delete(copy);
          dict->SDNUMEXSYMS = slot;
          CFX_Jbig2Object::Delete(dict);
          al->Free(flags);
          return nullptr;
        }
        dict->SDEXSYMS[slot] = copy;
      }
    } else {
      // New symbols are moved, not copied: clearing the slot in created keeps NewSymbols from
      // deleting the exported bitmap. A null new symbol, from a zero-size entry, exports as a null
      // slot.
      uint32_t n = i - p->SDNUMINSYMS;
      dict->SDEXSYMS[slot] = created.images[n];
      created.images[n] = nullptr;
    }
    // A flagged null input symbol still takes a slot, which stays null.
    ++slot;
  }
  dict->SDNUMEXSYMS = slot;
  al->Free(flags);
  return dict;
}

}  // namespace

// Decodes the new symbols one height class at a time with the arithmetic decoder, then reads the
// export flags. The generic, refinement and integer decoders all read from the same arithmetic
// decoder, so the order of calls must follow the coded data. On failure it returns null, and
// NewSymbols frees the symbols created so far.
CFX_Jbig2SymbolDict* CFX_Jbig2SymbolDictProc::DecodeArith(CFX_Jbig2ArithDecoder* decoder,
                                                          CFX_Jbig2ArithContext* gbContext,
                                                          CFX_Jbig2ArithContext* grContext) {
  CFX_Jbig2Allocator* al = m_pAllocator;
  NewSymbols created{al};
  if (!created.Init(SDINSYMS, SDNUMINSYMS, SDNUMNEWSYMS)) return nullptr;
  CFX_Jbig2ArithIntDecoder IADH(al), IADW(al), IAAI(al), IAEX(al);
  // Aggregate and refinement ids address both input and new symbols; for example, 4 input plus 12
  // new symbols give a code length of 4.
  uint8_t codeLen = Jbig2CeilLog2((uint64_t)SDNUMINSYMS + SDNUMNEWSYMS);
  // One decoder set serves every aggregate in this dictionary, so its adaptive contexts persist
  // from one symbol to the next.
  CFX_Jbig2TextRegionDecoders* set = New<CFX_Jbig2TextRegionDecoders>(al, codeLen);
  if (!set || !set->IsValid() || !IADH.IsValid() || !IADW.IsValid() || !IAAI.IsValid() ||
      !IAEX.IsValid()) {
    Delete(set);
    return nullptr;
  }
  // Deletes the shared set on every return path below.
  struct SetHolder {
    CFX_Jbig2TextRegionDecoders* set;
    ~SetHolder() { CFX_Jbig2Object::Delete(set); }
  } holder{set};
  ArithDictSource src = {decoder, &IADH, &IADW, &IAAI, &IAEX};
  auto error = [&](const char* message) -> CFX_Jbig2SymbolDict* {
    if (message) al->Error(message);
    return nullptr;
  };
  CFX_Jbig2GenericRegionProc grd(al);
  grd.MMR = 0;
  grd.GBTEMPLATE = SDTEMPLATE;
  grd.TPGDON = 0;
  grd.USESKIP = 0;
  grd.m_bStopOnOverrun = true;
  // All eight entries are copied, but for templates other than 0 only the first two came from the
  // segment.
  for (int i = 0; i < 8; ++i) grd.GBAT[i] = SDAT[i];

  uint32_t nsyms = 0;
  int64_t hcheight = 0;
  uint64_t classes = 0;
  while (nsyms < SDNUMNEWSYMS) {
    int hcdh;
    // Height classes without symbols make no progress: a class per symbol is the most there is.
    if (++classes > (uint64_t)SDNUMNEWSYMS + 16)
      return error("symbol dictionary decoding procedure (arith): too many height classes.");
    if (src.DH(&hcdh) != 0 || src.Exhausted())
      return error("symbol dictionary decoding procedure (arith): invalid HCHEIGHT value.");
    // HCHEIGHT is a running sum of deltas and must stay within 0..65535.
    hcheight += hcdh;
    if (hcheight < 0 || hcheight > 65535)
      return error("symbol dictionary decoding procedure (arith): invalid HCHEIGHT value.");
    int64_t symwidth = 0;
    while (true) {
      int dw;
      // An out-of-band DW ends the height class.
      if (src.DW(&dw) == 1) break;
      if (src.Exhausted()) return error("symbol dictionary decoding procedure (arith): data exhausted.");
      if (nsyms >= SDNUMNEWSYMS)
        return error("symbol dictionary decoding procedure (arith): NSYMSDECODED >= SDNUMNEWSYMS.");
      // SYMWIDTH is a running sum within the class and restarts at 0 with each class.
      symwidth += dw;
      if (symwidth < 0 || symwidth > 65535)
        return error("symbol dictionary decoding procedure (arith): invalid SYMWIDTH value.");
      if (!created.Account(symwidth, hcheight))
        return error("symbol dictionary decoding procedure (arith): symbols too large.");
      CFX_Jbig2Bitmap* symbol = nullptr;
      // A symbol with zero height or width stays null in its slot, and both text region sources
      // later see that null.
      if (hcheight != 0 && symwidth != 0) {
        if (!SDREFAGG) {
          grd.GBW = (uint32_t)symwidth;
          grd.GBH = (uint32_t)hcheight;
          // Without refinement/aggregation each symbol is a generic region coded with SDTEMPLATE
          // and its AT pixels.
          symbol = grd.DecodeArithWhole(decoder, gbContext);
          if (!symbol) return nullptr;
        } else {
          int refaggninst;
          if (src.AggInst(&refaggninst) != 0) return nullptr;
          // More than one instance builds the symbol as a text region over the input symbols plus
          // the new ones decoded so far. That region uses one strip, corner 1, OR combination and
          // refinement.
          if (refaggninst > 1) {
            CFX_Jbig2TextRegionProc tp(al);
            tp.SBHUFF = 0;
            tp.SBREFINE = 1;
            tp.SBW = (int)symwidth;
            tp.SBH = (int)hcheight;
            tp.SBNUMINSTANCES = (uint32_t)refaggninst;
            tp.SBSTRIPS = 1;
            // Only symbols decoded before this one may be used, so the count leaves out the
            // current slot.
            tp.SBNUMSYMS = SDNUMINSYMS + nsyms;
            tp.SBSYMS = created.all;
            tp.SBSYMCODELEN = codeLen;
            tp.SBDEFPIXEL = 0;
            tp.SBCOMBOP = JBIG2_COMPOSE_OR;
            tp.TRANSPOSED = 0;
            tp.REFCORNER = 1;
            tp.SBDSOFFSET = 0;
            tp.SBRTEMPLATE = SDRTEMPLATE;
            for (int i = 0; i < 4; ++i) tp.SBRAT[i] = SDRAT[i];
            symbol = tp.DecodeArith(decoder, grContext, set);
            if (!symbol) return nullptr;
          } else if (refaggninst == 1) {
            uint32_t id;
            int rdx, rdy;
            set->IAID.Decode(decoder, &id);
            if (set->IARDX.Decode(decoder, &rdx) != 0 || set->IARDY.Decode(decoder, &rdy) != 0)
              return nullptr;
            // The reference must be an input symbol or a new symbol already decoded; for example,
            // with 5 input and 3 decoded, ids 0 to 7 are accepted.
            if ((uint64_t)id >= (uint64_t)SDNUMINSYMS + nsyms) {
              al->Error(
                  "symbol dictionary decoding procedure (arith): refinement references unknown "
                  "symbol %d",
                  (int)id);
              return nullptr;
            }
            const CFX_Jbig2Bitmap* ref =
                id < SDNUMINSYMS ? SDINSYMS[id] : created.images[id - SDNUMINSYMS];
            if (!ref) return nullptr;
            CFX_Jbig2RefinementRegionProc refine(al);
            refine.GRW = (int)symwidth;
            refine.GRH = (int)hcheight;
            refine.GRTEMPLATE = SDRTEMPLATE;
            refine.GRREFERENCE = ref;
            refine.GRREFERENCEDX = rdx;
            refine.GRREFERENCEDY = rdy;
            refine.TPGRON = 0;
            refine.m_bStopOnOverrun = true;
            for (int i = 0; i < 4; ++i) refine.GRAT[i] = SDRAT[i];
            symbol = refine.Decode(decoder, grContext);
            if (!symbol) return nullptr;
          }
        }
      }
      created.images[nsyms++] = symbol;
    }
  }
  return ExportSymbols(this, src, created);
}

// Decodes the new symbols with Huffman tables, then reads the export flags. Without
// refinement/aggregation a height class only records widths while reading; when the class ends,
// one collective bitmap, raw or MMR-coded, is read and cut into the class's symbols. With
// refinement/aggregation each symbol is decoded as soon as it is read, and no collective bitmap
// follows.
CFX_Jbig2SymbolDict* CFX_Jbig2SymbolDictProc::DecodeHuffman(CFX_Jbig2Stream* stream,
                                                            CFX_Jbig2ArithContext* grContext) {
  CFX_Jbig2Allocator* al = m_pAllocator;
  const char* kTooShort = "symbol dictionary decoding procedure (huffman): too short.";
  NewSymbols created{al};
  if (!created.Init(SDINSYMS, SDNUMINSYMS, SDNUMNEWSYMS)) return nullptr;
  // Widths of the symbols of the current height class (collective bitmap coding).
  uint32_t* widths = Jbig2AllocArray<uint32_t>(al, SDNUMNEWSYMS + 1);
  // Standard table 1 codes the export run lengths and, when one symbol is refined, the BMSIZE byte
  // count; table 15 codes that case's RDX and RDY.
  CFX_Jbig2HuffmanTable* b1 = CFX_Jbig2HuffmanTable::CreateStandard(al, 1);
  CFX_Jbig2HuffmanTable* b15 = SDREFAGG ? CFX_Jbig2HuffmanTable::CreateStandard(al, 15) : nullptr;
  struct Holder {
    CFX_Jbig2Allocator* al;
    uint32_t* widths;
    CFX_Jbig2HuffmanTable* b1;
    CFX_Jbig2HuffmanTable* b15;
    ~Holder() {
      al->Free(widths);
      CFX_Jbig2Object::Delete(b1);
      CFX_Jbig2Object::Delete(b15);
    }
  } holder{al, widths, b1, b15};
  // Checked after the holder exists, so whatever was created is freed even if another allocation
  // failed.
  if (!widths || !b1 || (SDREFAGG && !b15)) return nullptr;
  CFX_Jbig2HuffmanDecoder huffman(al, stream);
  HuffmanDictSource src = {&huffman, this, b1};
  // Shared by all aggregates in this dictionary, so each standard table is made at most once.
  TableSet aggTables{al};  // the standard tables of aggregate symbols, made on first use
  auto error = [&](const char* message) -> CFX_Jbig2SymbolDict* {
    if (message) al->Error(message);
    return nullptr;
  };

  uint32_t nsyms = 0;
  int64_t hcheight = 0;
  uint64_t classes = 0;
  while (nsyms < SDNUMNEWSYMS) {
    int hcdh;
    if (++classes > (uint64_t)SDNUMNEWSYMS + 16)
      return error("symbol dictionary decoding procedure (huffman): too many height classes.");
    if (src.DH(&hcdh) != 0) return error(kTooShort);
    hcheight += hcdh;
    if (hcheight < 0 || hcheight > 65535)
      return error("symbol dictionary decoding procedure (huffman): invalid HCHEIGHT value.");
    int64_t symwidth = 0;
    int64_t totwidth = 0;
    // First slot of this height class, where cutting of the collective bitmap starts.
    uint32_t hcfirstsym = nsyms;
    while (true) {
      int dw;
      int rc = src.DW(&dw);
      if (rc == 1) break;
      if (rc != 0) return error(kTooShort);
      if (nsyms >= SDNUMNEWSYMS)
        return error("symbol dictionary decoding procedure (huffman): NSYMSDECODED >= SDNUMNEWSYMS.");
      symwidth += dw;
      if (symwidth < 0 || symwidth > 65535)
        return error("symbol dictionary decoding procedure (huffman): invalid SYMWIDTH value.");
      // TOTWIDTH is the width of the class's collective bitmap, the sum of every symbol width in
      // the class; for example, widths 3, 0 and 5 give 8.
      totwidth += symwidth;
      if (!created.Account(symwidth, hcheight))
        return error("symbol dictionary decoding procedure (huffman): symbols too large.");
      CFX_Jbig2Bitmap* symbol = nullptr;
      if (!SDREFAGG) {
        widths[nsyms] = (uint32_t)symwidth;
      } else if (hcheight != 0 && symwidth != 0) {
        int refaggninst;
        if (src.AggInst(&refaggninst) != 0) return error(kTooShort);
        if (refaggninst > 1) {
          uint32_t numSyms = SDNUMINSYMS + nsyms;
          CFX_Jbig2SymbolIdTable codes(al);
          // Aggregate ids use fixed-length codes over the symbols available so far, at least one
          // bit long; for example, 6 symbols give 3-bit codes.
          int codeLen = Jbig2CeilLog2(numSyms);
          if (codeLen < 1) codeLen = 1;
          codes.InitFixed(numSyms, codeLen);
          // The tables are built before the region, so a missing table fails here; these are the
          // fixed standard choices for aggregate text regions.
          if (!aggTables.Standard(6) || !aggTables.Standard(8) || !aggTables.Standard(11) ||
              !aggTables.Standard(15) || !aggTables.Standard(1))
            return nullptr;
          {
            CFX_Jbig2TextRegionProc tp(al);
            tp.SBHUFF = 1;
            tp.SBREFINE = 1;
            tp.SBW = (int)symwidth;
            tp.SBH = (int)hcheight;
            tp.SBNUMINSTANCES = (uint32_t)refaggninst;
            tp.SBSTRIPS = 1;
            tp.SBNUMSYMS = numSyms;
            tp.SBSYMS = created.all;
            tp.SBSYMCODES = &codes;
            tp.SBDEFPIXEL = 0;
            tp.SBCOMBOP = JBIG2_COMPOSE_OR;
            tp.TRANSPOSED = 0;
            tp.REFCORNER = 1;
            tp.SBDSOFFSET = 0;
            tp.SBHUFFFS = aggTables.Standard(6);
            tp.SBHUFFDS = aggTables.Standard(8);
            tp.SBHUFFDT = aggTables.Standard(11);
            tp.SBHUFFRDW = tp.SBHUFFRDH = tp.SBHUFFRDX = tp.SBHUFFRDY = aggTables.Standard(15);
            tp.SBHUFFRSIZE = aggTables.Standard(1);
            tp.SBRTEMPLATE = SDRTEMPLATE;
            for (int i = 0; i < 4; ++i) tp.SBRAT[i] = SDRAT[i];
            // The nested region reads from the same stream, including its own RSIZE skips, so the
            // stream position ends up after it.
            symbol = tp.DecodeHuffman(stream, grContext);
          }
          if (!symbol) return nullptr;
        } else if (refaggninst == 1) {
          // Unlike the aggregate case, this id's code length counts every input and new symbol,
          // including those not yet decoded.
          uint32_t codeLen = Jbig2CeilLog2((uint64_t)SDNUMINSYMS + SDNUMNEWSYMS);
          if (codeLen < 1) codeLen = 1;
          uint32_t id;
          int rdx, rdy, bmsize;
          if (stream->ReadNBits(codeLen, &id) != 0) return error(kTooShort);
          if ((uint64_t)id >= (uint64_t)SDNUMINSYMS + nsyms) return error(kTooShort);
          if (huffman.DecodeValue(b15, &rdx) != 0 || huffman.DecodeValue(b15, &rdy) != 0 ||
              huffman.DecodeValue(b1, &bmsize) != 0 || bmsize < 0)
            return error(kTooShort);
          // The refinement data starts on a byte boundary after the BMSIZE field.
          stream->AlignByte();
          const CFX_Jbig2Bitmap* ref =
              id < SDNUMINSYMS ? SDINSYMS[id] : created.images[id - SDNUMINSYMS];
          if (!ref) return nullptr;
          uint32_t start = stream->GetByteIdx();
          // Each refined symbol gets a fresh arithmetic decoder that reads from the aligned byte.
          CFX_Jbig2ArithDecoder* decoder = New<CFX_Jbig2ArithDecoder>(al, stream);
          if (!decoder) return nullptr;
          CFX_Jbig2RefinementRegionProc refine(al);
          refine.GRW = (int)symwidth;
          refine.GRH = (int)hcheight;
          refine.GRTEMPLATE = SDRTEMPLATE;
          refine.GRREFERENCE = ref;
          refine.GRREFERENCEDX = rdx;
          refine.GRREFERENCEDY = rdy;
          refine.TPGRON = 0;
          for (int i = 0; i < 4; ++i) refine.GRAT[i] = SDRAT[i];
          symbol = refine.Decode(decoder, grContext);
          Delete(decoder);
          if (!symbol) return nullptr;
          // The refinement data is BMSIZE bytes long: go on right after it.
          uint64_t end = (uint64_t)start + (uint32_t)bmsize;
          stream->SetByteIdx(end > stream->GetLength() ? stream->GetLength() : (uint32_t)end);
        }
      }
      created.images[nsyms++] = symbol;
    }
    // With refinement/aggregation every symbol of the class has already been decoded.
    if (SDREFAGG) continue;
    // The class's symbols come from one collective bitmap, cut left to right.
    int bmsize;
    // BMSIZE 0 means the collective bitmap is stored uncompressed; any other value is the byte
    // length of MMR-coded data.
    if (huffman.DecodeValue(SDHUFFBMSIZE, &bmsize) != 0 || bmsize < 0) return error(kTooShort);
    stream->AlignByte();
    if (hcheight == 0 || totwidth == 0) {
      // Every symbol of the class is empty; nothing is coded (T.88 6.5.9).
      stream->Offset((uint32_t)bmsize);
      continue;
    }
    if (totwidth > 0x7fffffff || !CFX_Jbig2Bitmap::SizeAllowed((int)totwidth, (int)hcheight))
      return error("symbol dictionary decoding procedure (huffman): collective bitmap too large.");
    CFX_Jbig2Bitmap* collective = nullptr;
    uint32_t start = stream->GetByteIdx();
    if (bmsize == 0) {
      // Each row takes whole bytes. For example, width 13 gives 2 bytes per row, and the mask 0xF8
      // keeps the 5 used bits of the last byte.
      int rowBytes = (int)((totwidth + 7) >> 3);
      // The whole raw bitmap must be present before any row is copied.
      if ((uint64_t)stream->GetByteLeft() < (uint64_t)rowBytes * hcheight) return error(kTooShort);
      collective = New<CFX_Jbig2Bitmap>(al, (int)totwidth, (int)hcheight);
      if (!collective || !collective->HasData()) {
        Delete(collective);
        return nullptr;
      }
      collective->Fill(0);
      const uint8_t* src = stream->GetData() + start;
      for (int y = 0; y < (int)hcheight; ++y) {
        uint8_t* row = collective->GetLine(y);
        memcpy(row, src + (size_t)y * rowBytes, (size_t)rowBytes);
        if (totwidth & 7) row[rowBytes - 1] &= (uint8_t)(0xFF << (8 - (totwidth & 7)));
      }
      stream->Offset((uint32_t)(rowBytes * hcheight));
    } else {
      CFX_Jbig2GenericRegionProc grd(al);
      grd.MMR = 1;
      grd.GBW = (uint32_t)totwidth;
      grd.GBH = (uint32_t)hcheight;
      // The MMR decoder creates the collective bitmap; a null result means decoding failed.
      grd.StartDecodeMmr(&collective, stream, nullptr);
      if (!collective) return nullptr;
      // The coded bitmap is BMSIZE bytes long: go on right after it.
      uint64_t end = (uint64_t)start + (uint32_t)bmsize;
      stream->SetByteIdx(end > stream->GetLength() ? stream->GetLength() : (uint32_t)end);
    }
    int x = 0;
    bool ok = true;
    // Symbols are cut left to right at a running x. For example, widths 3, 0 and 5 give cuts at x
    // 0 (width 3) and x 3 (width 5), and the empty one stays null.
    for (uint32_t i = hcfirstsym; i < nsyms; ++i) {
      int w = (int)widths[i];
      if (w > 0) {
        created.images[i] = collective->SubImage(x, 0, w, (int)hcheight);
        // Each sub-image stays in its slot even after a failure, so NewSymbols frees it on the
        // early return.
        ok = ok && created.images[i] && created.images[i]->HasData();
      }
      x += w;
    }
    // Only the cut symbols are kept once the class is done.
    Delete(collective);
    if (!ok) return nullptr;
  }
  return ExportSymbols(this, src, created);
}

// ---------------------------------------------------------------------------------------------
// Segment handlers

namespace {

// The exported symbols of the referred-to symbol dictionaries, concatenated.
CFX_Jbig2Bitmap** CollectSymbols(CFX_Jbig2Decoder* decoder, const CFX_Jbig2Segment* segment,
                                 uint32_t* count, CFX_Jbig2SymbolDict** last) {
  // Makes two passes over the referred segments. The first sums the export counts and records the
  // last symbol dictionary in reference order; the second fills the array with borrowed pointers.
  // Callers must run AllReferredExist first, because each lookup result is dereferenced directly.
  // The caller owns only the array.
  uint64_t total = 0;
  *last = nullptr;
  for (uint32_t i = 0; i < segment->m_nReferredCount; ++i) {
    CFX_Jbig2Segment* s = decoder->FindSegment(segment->m_pReferredNumbers[i]);
    if (s->Type() == 0 && s->m_nResultType == JBIG2_SYMBOL_DICT_POINTER && s->m_pResult) {
      CFX_Jbig2SymbolDict* dict = static_cast<CFX_Jbig2SymbolDict*>(s->m_pResult);
      total += dict->SDNUMEXSYMS;
      *last = dict;
    }
  }
  *count = (uint32_t)total;
  CFX_Jbig2Bitmap** symbols =
      Jbig2AllocArray<CFX_Jbig2Bitmap*>(decoder->m_pAllocator, (uint32_t)total + 1);
  if (!symbols) return nullptr;
  uint32_t n = 0;
  for (uint32_t i = 0; i < segment->m_nReferredCount; ++i) {
    CFX_Jbig2Segment* s = decoder->FindSegment(segment->m_pReferredNumbers[i]);
    if (s->Type() == 0 && s->m_nResultType == JBIG2_SYMBOL_DICT_POINTER && s->m_pResult) {
      CFX_Jbig2SymbolDict* dict = static_cast<CFX_Jbig2SymbolDict*>(s->m_pResult);
      for (uint32_t j = 0; j < dict->SDNUMEXSYMS; ++j) symbols[n++] = dict->SDEXSYMS[j];
    }
  }
  return symbols;
}

// Returns false at the first referred number with no matching segment; an empty reference list
// passes.
bool AllReferredExist(const CFX_Jbig2Decoder* decoder, const CFX_Jbig2Segment* segment) {
  for (uint32_t i = 0; i < segment->m_nReferredCount; ++i) {
    if (!decoder->FindSegment(segment->m_pReferredNumbers[i])) return false;
  }
  return true;
}

// Returns the next referred segment of type 53 as a Huffman table, or null if there is none or it
// holds no table. *next advances on every call, even a failed one, so successive calls use up user
// tables in the order they are asked for.
const CFX_Jbig2HuffmanTable* UserTable(const CFX_Jbig2Decoder* decoder,
                                       const CFX_Jbig2Segment* segment, uint32_t* next) {
  CFX_Jbig2Segment* s = decoder->FindReferredSegment(segment, 53, (*next)++);
  if (!s || s->m_nResultType != JBIG2_HUFFMAN_TABLE_POINTER) return nullptr;
  return static_cast<const CFX_Jbig2HuffmanTable*>(s->m_pResult);
}

// Copies of a retained context array when it matches in size, else a cleared one.
CFX_Jbig2ArithContext* ContextsFor(CFX_Jbig2Allocator* al, uint32_t count,
                                   const CFX_Jbig2ArithContext* retained, uint32_t retainedCount) {
  // Allocates count zero-filled entries; a retained array of another size is ignored rather than
  // partly copied.
  CFX_Jbig2ArithContext* contexts = Jbig2AllocZeroed<CFX_Jbig2ArithContext>(al, count);
  if (contexts && retained && retainedCount == count)
    memcpy(contexts, retained, count * sizeof(CFX_Jbig2ArithContext));
  return contexts;
}

}  // namespace

// Reads the symbol dictionary header, picks tables or contexts, decodes the dictionary and stores
// it as the segment's result. On success the dictionary takes over the arithmetic contexts when
// the segment asks to retain them. The stream is left aligned after the data.
int CFX_Jbig2Decoder::ParseSymbolDict(CFX_Jbig2Segment* segment, IFX_PauseQuery*) {
  auto tooShort = [this]() {
    m_pAllocator->Error("symbol dictionary segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  uint16_t flags;
  if (m_pStream->ReadShortInteger(&flags) != 0) return tooShort();
  CFX_Jbig2SymbolDictProc sdd(m_pAllocator);
  sdd.SDHUFF = flags & 1;
  sdd.SDREFAGG = (flags >> 1) & 1;
  sdd.SDTEMPLATE = (flags >> 10) & 3;
  // Any nonzero value in the two refinement template bits selects template 1.
  sdd.SDRTEMPLATE = (flags >> 12) & 3 ? 1 : 0;
  int dhSel = (flags >> 2) & 3;
  int dwSel = (flags >> 4) & 3;
  int bmSel = (flags >> 6) & 1;
  int aggSel = (flags >> 7) & 1;
  bool useContext = (flags >> 8) & 1;
  bool retainContext = (flags >> 9) & 1;
  if (!sdd.SDHUFF) {
    // Template 0 has four AT pixels, each an x byte and a y byte; the other templates have one.
    int atBytes = sdd.SDTEMPLATE == 0 ? 8 : 2;
    for (int i = 0; i < atBytes; ++i) {
      uint8_t v;
      if (m_pStream->ReadByte(&v) != 0) return tooShort();
      sdd.SDAT[i] = (int8_t)v;
    }
  }
  // Refinement AT bytes are present only with refinement template 0.
  if (sdd.SDREFAGG && !sdd.SDRTEMPLATE) {
    for (int i = 0; i < 4; ++i) {
      uint8_t v;
      if (m_pStream->ReadByte(&v) != 0) return tooShort();
      sdd.SDRAT[i] = (int8_t)v;
    }
  }
  if (m_pStream->ReadInteger(&sdd.SDNUMEXSYMS) != 0 ||
      m_pStream->ReadInteger(&sdd.SDNUMNEWSYMS) != 0)
    return tooShort();
  // Both counts are bounded before anything is sized from them.
  if (sdd.SDNUMEXSYMS > jbig2_limits::kMaxDictSymbols ||
      sdd.SDNUMNEWSYMS > jbig2_limits::kMaxDictSymbols) {
    m_pAllocator->Error("symbol dictionary segment : too many export/new symbols.");
    return JBIG2_ERROR_LIMIT;
  }
  if (!AllReferredExist(this, segment)) {
    m_pAllocator->Error("symbol dictionary segment : can't find refered to segments");
    return JBIG2_ERROR_FATAL;
  }
  // previous ends as the last referred symbol dictionary, whose retained contexts may be reused.
  CFX_Jbig2SymbolDict* previous = nullptr;
  uint32_t numInSyms = 0;
  CFX_Jbig2Bitmap** inSyms = CollectSymbols(this, segment, &numInSyms, &previous);
  if (!inSyms) return JBIG2_ERROR_FAILED;
  struct InHolder {
    CFX_Jbig2Allocator* al;
    CFX_Jbig2Bitmap** syms;
    ~InHolder() { al->Free(syms); }
  } inHolder{m_pAllocator, inSyms};
  sdd.SDNUMINSYMS = numInSyms;
  sdd.SDINSYMS = inSyms;

  TableSet tables{m_pAllocator};
  if (sdd.SDHUFF) {
    // Selection 2 is not allowed for these two tables.
    if (dhSel == 2 || dwSel == 2) {
      m_pAllocator->Error("symbol dictionary segment : SDHUFFDH=2 or SDHUFFDW=2 is not permitted.");
      return JBIG2_ERROR_FATAL;
    }
    uint32_t user = 0;
    // Selection 0 picks standard0. For two-bit fields selection 1 picks standard1; for one-bit
    // fields (one true) selection 1 means a user table, as does every other selection. User tables
    // are taken in the order DH, DW, BMSIZE, AGGINST, so the calls must keep that order.
    auto pick = [&](int sel, int standard0, int standard1, bool one,
                    const char* missing) -> const CFX_Jbig2HuffmanTable* {
      const CFX_Jbig2HuffmanTable* t;
      if (sel == 0) t = tables.Standard(standard0);
      else if (sel == 1 && !one) t = tables.Standard(standard1);
      else t = UserTable(this, segment, &user);
      if (!t) m_pAllocator->Error(missing);
      return t;
    };
    sdd.SDHUFFDH = pick(dhSel, 4, 5, false,
                        "symbol dictionary segment : SDHUFFDH can't find user supplied table.");
    if (!sdd.SDHUFFDH) return JBIG2_ERROR_FATAL;
    sdd.SDHUFFDW = pick(dwSel, 2, 3, false,
                        "symbol dictionary segment : SDHUFFDW can't find user supplied table.");
    if (!sdd.SDHUFFDW) return JBIG2_ERROR_FATAL;
    sdd.SDHUFFBMSIZE = pick(bmSel, 1, 0, true,
                            "symbol dictionary segment : SDHUFFBMSIZE can't find user supplied table.");
    if (!sdd.SDHUFFBMSIZE) return JBIG2_ERROR_FATAL;
    if (sdd.SDREFAGG) {
      sdd.SDHUFFAGGINST = pick(aggSel, 1, 0, true,
                               "symbol dictionary segment : SDHUFFAGGINST can't find user supplied table.");
      if (!sdd.SDHUFFAGGINST) return JBIG2_ERROR_FATAL;
    }
  }

  // Huffman dictionaries use no generic contexts, and refinement contexts exist only with
  // refinement/aggregation.
  uint32_t gbCount = sdd.SDHUFF ? 0 : Jbig2GenericContextCount(sdd.SDTEMPLATE);
  uint32_t grCount = sdd.SDREFAGG ? Jbig2RefinementContextCount(sdd.SDRTEMPLATE) : 0;
  // Contexts are reused only when the flag asks for it and the last referred dictionary kept its
  // own.
  bool reuse = useContext && previous && previous->m_bContextRetained;
  CFX_Jbig2ArithContext* gbContext = nullptr;
  CFX_Jbig2ArithContext* grContext = nullptr;
  if (gbCount) {
    gbContext = ContextsFor(m_pAllocator, gbCount, reuse ? previous->m_gbContext : nullptr,
                            reuse ? previous->m_nGbContexts : 0);
    if (!gbContext) return JBIG2_ERROR_FAILED;
  }
  if (grCount) {
    grContext = ContextsFor(m_pAllocator, grCount, reuse ? previous->m_grContext : nullptr,
                            reuse ? previous->m_nGrContexts : 0);
    if (!grContext) {
      m_pAllocator->Free(gbContext);
      return JBIG2_ERROR_FAILED;
    }
  }

  // Set before decoding; m_pResult stays unset if decoding fails.
  segment->m_nResultType = JBIG2_SYMBOL_DICT_POINTER;
  CFX_Jbig2SymbolDict* dict;
  if (sdd.SDHUFF) {
    dict = sdd.DecodeHuffman(m_pStream, grContext);
    m_pStream->AlignByte();
  } else {
    CFX_Jbig2ArithDecoder* decoder = New<CFX_Jbig2ArithDecoder>(m_pAllocator, m_pStream);
    dict = decoder ? sdd.DecodeArith(decoder, gbContext, grContext) : nullptr;
    Delete(decoder);
    m_pStream->AlignByte();
    m_pStream->Offset(2);
  }
  if (!dict) {
    m_pAllocator->Free(gbContext);
    m_pAllocator->Free(grContext);
    return JBIG2_ERROR_FATAL;
  }
  // Retained contexts move to the dictionary along with their counts, so a later dictionary can
  // copy them through ContextsFor; otherwise they are freed here.
  if (retainContext) {
    dict->m_bContextRetained = true;
    dict->m_gbContext = gbContext;
    dict->m_grContext = grContext;
    dict->m_nGbContexts = gbCount;
    dict->m_nGrContexts = grCount;
  } else {
    m_pAllocator->Free(gbContext);
    m_pAllocator->Free(grContext);
  }
  segment->m_pResult = dict;
  return JBIG2_SUCCESS;
}

// Reads the text region header, Huffman table choices and refinement AT pixels, collects the
// referred symbols and decodes the region. A type 4 segment keeps the image as its result; other
// types compose it with ComposeRegion and then free it.
int CFX_Jbig2Decoder::ParseTextRegion(CFX_Jbig2Segment* segment) {
  auto tooShort = [this]() {
    m_pAllocator->Error("text region segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  };
  CFX_Jbig2RegionInfo ri;
  uint16_t flags;
  if (ParseRegionInfo(&ri) != JBIG2_SUCCESS || m_pStream->ReadShortInteger(&flags) != 0)
    return tooShort();
  CFX_Jbig2TextRegionProc trd(m_pAllocator);
  trd.SBW = ri.width;
  trd.SBH = ri.height;
  trd.SBHUFF = flags & 1;
  trd.SBREFINE = (flags >> 1) & 1;
  uint32_t logStrips = (flags >> 2) & 3;
  // The two bits give 1, 2, 4 or 8 strips.
  trd.SBSTRIPS = 1u << logStrips;
  trd.REFCORNER = (flags >> 4) & 3;
  trd.TRANSPOSED = (flags >> 6) & 1;
  trd.SBCOMBOP = (flags >> 7) & 3;
  trd.SBDEFPIXEL = (flags >> 9) & 1;
  trd.SBDSOFFSET = (flags >> 10) & 0x1F;
  // Five-bit signed offset, where values from 0x10 up are negative; for example, 0x1F becomes -1
  // and 0x10 becomes -16.
  if (trd.SBDSOFFSET >= 0x10) trd.SBDSOFFSET -= 0x20;
  trd.SBRTEMPLATE = (flags >> 15) & 1;
  uint16_t huffFlags = 0;
  // The Huffman table flags come right after the region flags and before the refinement AT bytes.
  if (trd.SBHUFF && m_pStream->ReadShortInteger(&huffFlags) != 0) return tooShort();
  if (trd.SBREFINE && trd.SBRTEMPLATE == 0) {
    for (int i = 0; i < 4; ++i) {
      uint8_t v;
      if (m_pStream->ReadByte(&v) != 0) return tooShort();
      trd.SBRAT[i] = (int8_t)v;
    }
  }
  if (m_pStream->ReadInteger(&trd.SBNUMINSTANCES) != 0) return tooShort();
  if (!AllReferredExist(this, segment)) {
    m_pAllocator->Error("text region segment : can't find refered to segments");
    return JBIG2_ERROR_FATAL;
  }
  CFX_Jbig2SymbolDict* last;
  CFX_Jbig2Bitmap** symbols = CollectSymbols(this, segment, &trd.SBNUMSYMS, &last);
  if (!symbols) return JBIG2_ERROR_FAILED;
  struct SymHolder {
    CFX_Jbig2Allocator* al;
    CFX_Jbig2Bitmap** syms;
    ~SymHolder() { al->Free(syms); }
  } symHolder{m_pAllocator, symbols};
  trd.SBSYMS = symbols;

  CFX_Jbig2SymbolIdTable codes(m_pAllocator);
  TableSet tables{m_pAllocator};
  if (trd.SBHUFF) {
    // The symbol id code table is read from the stream ahead of the region data, which then starts
    // on a byte boundary.
    if (!codes.Decode(m_pStream, trd.SBNUMSYMS)) {
      m_pAllocator->Error("text region segment: symbol ID huffman table decode failure!");
      return JBIG2_ERROR_FATAL;
    }
    m_pStream->AlignByte();
    trd.SBSYMCODES = &codes;
    int fs = huffFlags & 3, ds = (huffFlags >> 2) & 3, dt = (huffFlags >> 4) & 3;
    int rdw = (huffFlags >> 6) & 3, rdh = (huffFlags >> 8) & 3, rdx = (huffFlags >> 10) & 3;
    int rdy = (huffFlags >> 12) & 3, rsize = (huffFlags >> 14) & 1;
    // Selection 2 is refused for these tables, so their standard[2] entry of 0 is never used.
    if (fs == 2 || rdw == 2 || rdh == 2 || rdx == 2 || rdy == 2) {
      m_pAllocator->Error(
          "text region segment : SBHUFFFS=2 or SBHUFFRDW=2 or SBHUFFRDH=2 or SBHUFFRDX=2 or "
          "SBHUFFRDY=2 is not permitted");
      return JBIG2_ERROR_FATAL;
    }
    uint32_t user = 0;
    struct Choice {
      int sel;
      int standard[3];  // the standard table for selections 0, 1 and 2 (0: none)
      const char* name;
      const CFX_Jbig2HuffmanTable** out;
    } choices[8] = {
        {fs, {6, 7, 0}, "SBHUFFFS", &trd.SBHUFFFS},
        {ds, {8, 9, 10}, "SBHUFFDS", &trd.SBHUFFDS},
        {dt, {11, 12, 13}, "SBHUFFDT", &trd.SBHUFFDT},
        {rdw, {14, 15, 0}, "SBHUFFRDW", &trd.SBHUFFRDW},
        {rdh, {14, 15, 0}, "SBHUFFRDH", &trd.SBHUFFRDH},
        {rdx, {14, 15, 0}, "SBHUFFRDX", &trd.SBHUFFRDX},
        {rdy, {14, 15, 0}, "SBHUFFRDY", &trd.SBHUFFRDY},
        {rsize, {1, 0, 0}, "SBHUFFRSIZE", &trd.SBHUFFRSIZE},
    };
    for (Choice& c : choices) {
      // Selection 3 means a user table for every two-bit field; RSIZE has one bit, where 1 means a
      // user table. User tables are used up in array order, FS first and RSIZE last.
      bool isUser = c.sel == 3 || (c.out == &trd.SBHUFFRSIZE && c.sel == 1);
      *c.out = isUser ? UserTable(this, segment, &user) : tables.Standard(c.standard[c.sel]);
      if (!*c.out) {
        m_pAllocator->Error("text region segment : %s can't find user supplied table", c.name);
        return JBIG2_ERROR_FATAL;
      }
    }
  } else {
    // Arithmetic ids use ceil(log2(SBNUMSYMS)) bits; for example, 12 symbols give 4.
    trd.SBSYMCODELEN = Jbig2CeilLog2(trd.SBNUMSYMS);
  }

  CFX_Jbig2ArithContext* grContext = nullptr;
  // Refinement contexts start cleared for each text region and are freed once it is decoded.
  if (trd.SBREFINE) {
    grContext = Jbig2AllocZeroed<CFX_Jbig2ArithContext>(
        m_pAllocator, Jbig2RefinementContextCount(trd.SBRTEMPLATE));
    if (!grContext) return JBIG2_ERROR_FAILED;
  }
  segment->m_nResultType = JBIG2_IMAGE_POINTER;
  CFX_Jbig2Bitmap* image;
  if (trd.SBHUFF) {
    image = trd.DecodeHuffman(m_pStream, grContext);
    m_pStream->AlignByte();
  } else {
    CFX_Jbig2ArithDecoder* decoder = New<CFX_Jbig2ArithDecoder>(m_pAllocator, m_pStream);
    // With no decoder set passed in, DecodeArith builds one for this region alone.
    image = decoder ? trd.DecodeArith(decoder, grContext, nullptr) : nullptr;
    Delete(decoder);
    m_pStream->AlignByte();
    m_pStream->Offset(2);
  }
  m_pAllocator->Free(grContext);
  if (!image) return JBIG2_ERROR_FATAL;
  if (segment->Type() == 4) {
    segment->m_pResult = image;
    return JBIG2_SUCCESS;
  }
  int result = ComposeRegion(ri, image, nullptr);
  Delete(image);
  return result;
}

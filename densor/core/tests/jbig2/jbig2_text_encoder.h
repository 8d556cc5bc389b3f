// Arithmetic-coded symbol dictionaries and text regions for tests, built on the test encoder.
#pragma once

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jbig2_encoder.h"
#include "jbig2_segments.h"

namespace jbig2test {

// Context spaces of one coder: generic, refinement, the thirteen integer procedures, IAID.
enum : uint32_t { kGenericBase = 0, kRefineBase = 65536, kIntBase = 73728, kIaidBase = 73728 + 13 * 512 };
enum IntProc { IADH, IADW, IAAI, IAEX, IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY };

inline void Int(MqEncoder* mq, IntProc p, int v, bool oob = false) {
  EncodeInteger(mq, kIntBase + 512 * p, v, oob);
}

inline int CeilLog2(uint32_t n) {
  int bits = 0;
  while ((1u << bits) < n) ++bits;
  return bits;
}

struct TextInstance {
  uint32_t id;
  int s, t;
  bool refine = false;
  Page target;  // refined bitmap (size = symbol size + rdw, rdh)
  int rdw = 0, rdh = 0, rdx = 0, rdy = 0;
};

struct TextParams {
  int refcorner = 1, transposed = 0, logStrips = 0, combop = 0, defpixel = 0, dsoffset = 0;
  int rtemplate = 0;
  int8_t rat[4] = {-1, -1, -1, -1};
  bool refine = false;
};

// The instances' symbol bits, strip by strip (T.88 6.4.5 in reverse).
inline void EncodeInstances(MqEncoder* mq, const TextParams& p, const std::vector<Page>& symbols,
                            std::vector<TextInstance> inst, int codeLen) {
  int strips = 1 << p.logStrips;
  auto stripOf = [&](int t) { return (int)std::floor((double)t / strips) * strips; };
  std::stable_sort(inst.begin(), inst.end(), [&](const TextInstance& a, const TextInstance& b) {
    return stripOf(a.t) != stripOf(b.t) ? stripOf(a.t) < stripOf(b.t) : a.s < b.s;
  });
  Int(mq, IADT, 0);
  int stript = 0, firsts = 0;
  size_t i = 0;
  while (i < inst.size()) {
    int strip = stripOf(inst[i].t);
    Int(mq, IADT, (strip - stript) / strips);
    stript = strip;
    int curs = 0;
    for (bool first = true; i < inst.size() && stripOf(inst[i].t) == strip; ++i, first = false) {
      const TextInstance& in = inst[i];
      if (first) {
        Int(mq, IAFS, in.s - firsts);
        firsts = in.s;
      } else {
        Int(mq, IADS, in.s - curs - p.dsoffset);
      }
      curs = in.s;
      if (strips > 1) Int(mq, IAIT, in.t - strip);
      EncodeSymbolId(mq, kIaidBase, codeLen, in.id);
      const Page& sym = symbols[in.id];
      int w = sym.width, h = sym.height;
      if (p.refine) Int(mq, IARI, in.refine ? 1 : 0);
      if (in.refine) {
        Int(mq, IARDW, in.rdw);
        Int(mq, IARDH, in.rdh);
        Int(mq, IARDX, in.rdx);
        Int(mq, IARDY, in.rdy);
        RefinementParams r;
        r.grTemplate = p.rtemplate;
        for (int k = 0; k < 4; ++k) r.grat[k] = p.rat[k];
        r.dx = (in.rdw >> 1) + in.rdx;
        r.dy = (in.rdh >> 1) + in.rdy;
        EncodeRefinementInto(mq, kRefineBase, in.target, sym, r);
        w = in.target.width;
        h = in.target.height;
      }
      curs += (p.transposed ? h : w) - 1;
    }
    Int(mq, IADS, 0, true);
  }
}

// An immediate text region segment's data (arithmetic).
inline std::string TextRegionData(int width, int height, const TextParams& p,
                                  const std::vector<Page>& symbols,
                                  const std::vector<TextInstance>& inst, uint8_t op = 0) {
  std::string d = RegionInfo(width, height, 0, 0, op);
  uint16_t flags = (uint16_t)((p.refine ? 2 : 0) | p.logStrips << 2 | p.refcorner << 4 |
                              p.transposed << 6 | p.combop << 7 | p.defpixel << 9 |
                              (p.dsoffset & 0x1F) << 10 | p.rtemplate << 15);
  PutBe16(&d, flags);
  if (p.refine && p.rtemplate == 0) d.append((const char*)p.rat, 4);
  PutBe32(&d, (uint32_t)inst.size());
  MqEncoder mq;
  EncodeInstances(&mq, p, symbols, inst, CeilLog2((uint32_t)symbols.size()));
  return d + mq.Finish();
}

// A new symbol of a dictionary: a plain bitmap, the refinement of an earlier symbol, or an
// aggregate of instances of earlier symbols (drawn top-left, OR, refined when asked).
struct DictSymbol {
  Page bitmap;  // plain and refinement: the bitmap; aggregate: only its size counts
  int kind = 0;  // 0 plain, 1 refinement, 2 aggregate
  uint32_t refId = 0;
  int rdx = 0, rdy = 0;
  std::vector<TextInstance> parts;
};

// A symbol dictionary segment's data (arithmetic, template 0 with nominal AT). `input` are the
// symbols of the referred-to dictionaries; new symbols must come in height classes (sorted by
// height). All input and new symbols are exported.
inline std::string SymbolDictData(const std::vector<Page>& input, const std::vector<DictSymbol>& fresh,
                                  bool refagg, int rtemplate = 0) {
  std::string d;
  PutBe16(&d, (uint16_t)((refagg ? 2 : 0) | rtemplate << 12));
  d += std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8);
  int8_t rat[4] = {-1, -1, -1, -1};
  if (refagg && rtemplate == 0) d.append((const char*)rat, 4);
  PutBe32(&d, (uint32_t)(input.size() + fresh.size()));
  PutBe32(&d, (uint32_t)fresh.size());
  MqEncoder mq;
  int codeLen = CeilLog2((uint32_t)(input.size() + fresh.size()));
  std::vector<Page> known = input;
  int hcheight = 0;
  size_t i = 0;
  while (i < fresh.size()) {
    int h = fresh[i].bitmap.height;
    Int(&mq, IADH, h - hcheight);
    hcheight = h;
    int symwidth = 0;
    for (; i < fresh.size() && fresh[i].bitmap.height == h; ++i) {
      const DictSymbol& s = fresh[i];
      Int(&mq, IADW, s.bitmap.width - symwidth);
      symwidth = s.bitmap.width;
      if (!refagg) {
        GenericParams g;
        EncodeGenericInto(&mq, kGenericBase, s.bitmap, g);
      } else if (s.kind == 1) {
        Int(&mq, IAAI, 1);
        EncodeSymbolId(&mq, kIaidBase, codeLen, s.refId);
        Int(&mq, IARDX, s.rdx);
        Int(&mq, IARDY, s.rdy);
        RefinementParams r;
        r.grTemplate = rtemplate;
        r.dx = s.rdx;
        r.dy = s.rdy;
        EncodeRefinementInto(&mq, kRefineBase, s.bitmap, known[s.refId], r);
      } else {
        Int(&mq, IAAI, (int)s.parts.size());
        TextParams tp;
        tp.refine = true;
        tp.rtemplate = rtemplate;
        EncodeInstances(&mq, tp, known, s.parts, codeLen);
      }
      known.push_back(s.bitmap);
    }
    Int(&mq, IADW, 0, true);
  }
  Int(&mq, IAEX, 0);
  Int(&mq, IAEX, (int)(input.size() + fresh.size()));
  return d + mq.Finish();
}

}  // namespace jbig2test

// The block decoder. One 32-bit context word per stripe column carries, for four rows and their
// neighbours, everything the three passes need:
//   bits 0-2    significance of the row above the stripe (columns x-1, x, x+1)
//   bits 3r+3..3r+5  significance of stripe row r (columns x-1, x, x+1), own bit 3r+4
//   bits 15-17  significance of the row below the stripe
//   bit 18      sign of the sample above; bit 31 sign of the sample below
//   bit 19+3r   row r due for refinement; 20+3r visited this plane; 21+3r sign (or row outside)
// At the high rates of lossless and near-lossless streams most MQ decisions renormalise, so the
// decision has no branch on its outcome: the full rule always runs, with selections, and only
// feeding the next byte (once per eight bits or so) branches.
#include "fxcodec/jpeg2000/block_decoder.h"

#include "fxcodec/jpeg2000/kdu_params.h"

#if defined(__GNUC__)
#define KD_INLINE inline __attribute__((always_inline))
#define KD_LIKELY(x) __builtin_expect(!!(x), 1)
#define KD_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define KD_INLINE inline
#define KD_LIKELY(x) (x)
#define KD_UNLIKELY(x) (x)
#endif

namespace {

struct mq_entry {
  kdu_int32 qe;  // probability estimate, shifted left by 8
  kdu_int32 mps;
  const mq_entry* next[2];  // the successor after an MPS that renormalised, after an LPS
};

// The state tables: Qe, NMPS and NLPS of the MQ coder; SWITCH is Qe == 0x5601 except state 46.
const kdu_uint16 kQe[47] = {0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801,
                            0x3001, 0x2401, 0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401,
                            0x3001, 0x2801, 0x2401, 0x2201, 0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101,
                            0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1, 0x0221, 0x0141, 0x0111, 0x0085,
                            0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
const kdu_byte kNmps[47] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16,
                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                            33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
const kdu_byte kNlps[47] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                            15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                            30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};

struct decoder_tables {
  mq_entry transitions[94];
  mq_entry uniform;
  kdu_byte sig_ctx[3][512];
  kdu_byte sign_ctx[256];  // 2 * offset + xor bit

  decoder_tables() {
    for (int s = 0; s < 47; s++)
      for (int m = 0; m < 2; m++) {
        mq_entry& e = transitions[2 * s + m];
        e.qe = (kdu_int32)kQe[s] << 8;
        e.mps = m;
        int sw = (kQe[s] == 0x5601 && s != 46) ? 1 : 0;
        e.next[0] = &transitions[2 * kNmps[s] + m];
        e.next[1] = &transitions[2 * kNlps[s] + (m ^ sw)];
      }
    uniform.qe = 0x5601 << 8;
    uniform.mps = 0;
    uniform.next[0] = uniform.next[1] = &uniform;
    for (int n = 0; n < 512; n++) {
      int h = ((n >> 3) & 1) + ((n >> 5) & 1);
      int v = ((n >> 1) & 1) + ((n >> 7) & 1);
      int d = (n & 1) + ((n >> 2) & 1) + ((n >> 6) & 1) + ((n >> 8) & 1);
      auto primary = [&](int a, int b) {  // a: the favoured direction
        if (a == 2) return 8;
        if (a == 1) return b > 0 ? 7 : (d > 0 ? 6 : 5);
        if (b == 2) return 4;
        if (b == 1) return 3;
        return d < 2 ? d : 2;
      };
      sig_ctx[0][n] = (kdu_byte)primary(h, v);
      sig_ctx[1][n] = (kdu_byte)primary(v, h);
      int hv = h + v;
      int c;
      if (d >= 3)
        c = 8;
      else if (d == 2)
        c = hv > 0 ? 7 : 6;
      else if (d == 1)
        c = 3 + (hv < 2 ? hv : 2);
      else
        c = hv < 2 ? hv : 2;
      sig_ctx[2][n] = (kdu_byte)c;
    }
    for (int n = 0; n < 256; n++) {
      auto contrib = [&](int sig_bit, int sign_bit, int& pos, int& neg) {
        if ((n >> sig_bit) & 1) {
          if ((n >> sign_bit) & 1)
            neg = 1;
          else
            pos = 1;
        }
      };
      int hp = 0, hn = 0, vp = 0, vn = 0;
      contrib(2, 3, hp, hn);
      contrib(4, 5, hp, hn);
      contrib(0, 1, vp, vn);
      contrib(6, 7, vp, vn);
      int h = hp - hn, v = vp - vn;
      int offset, x;
      if (h != 0) {
        offset = 3 + v * (h > 0 ? 1 : -1);
        x = h < 0;
      } else {
        offset = v < 0 ? -v : v;
        x = v < 0;
      }
      sign_ctx[n] = (kdu_byte)(2 * offset + x);
    }
  }
};

const decoder_tables g_tables;

// Context indices.
enum { CTX_RUN = 9, CTX_SIGN = 10, CTX_MAG = 15 };

// The MQ decoder's registers between passes (each pass works on copies of its own). A holds the
// interval and C the code register, both with 2^23 standing for the 0x8000 of the coder's usual
// 16-bit description; t counts the bits of C below that scale that are still to be shifted in.
// The byte before bp is the last one taken in.
struct mq_regs {
  kdu_int32 A;
  kdu_int32 C;
  kdu_int32 t;
  const kdu_byte* bp;
};

// The decoder's registers wrap as 32-bit words: damaged code streams push them beyond the range
// a valid stream keeps, and signed overflow would be undefined. Valid streams never wrap.
KD_INLINE kdu_int32 mq_add(kdu_int32 a, kdu_int32 b) {
  return static_cast<kdu_int32>(static_cast<kdu_uint32>(a) + static_cast<kdu_uint32>(b));
}
KD_INLINE kdu_int32 mq_sub(kdu_int32 a, kdu_int32 b) {
  return static_cast<kdu_int32>(static_cast<kdu_uint32>(a) - static_cast<kdu_uint32>(b));
}
// Damaged code streams can drive C negative; its bits are shifted as unsigned (a signed shift of
// a negative value is undefined) — the bits are all the decoder reads.
KD_INLINE kdu_int32 mq_shl(kdu_int32 v, int n) {
  return static_cast<kdu_int32>(static_cast<kdu_uint32>(v) << n);
}

// Feeds the next byte into C (with its bits counted in t): after 0xFF a byte below 0x90 gives 7
// bits; a marker (or the 0xFF 0xFF put past the segment) is not consumed and reads as 0xFF.
KD_INLINE void byte_in(kdu_int32& C, kdu_int32& t, const kdu_byte*& bp) {
  if (bp[-1] != 0xFF) {
    C = mq_add(C, *bp++);
    t = 8;
  } else {
    const kdu_int32 b = *bp;
    if (b < 0x90) {
      bp++;
      C = mq_add(C, b << 1);
      t = 7;
    } else {
      C = mq_add(C, 0xFF);
      t = 8;
    }
  }
}

void mq_start(mq_regs& r, const kdu_byte* data) {
  // The first byte follows no byte of the segment.
  r.bp = data + 1;
  kdu_int32 C = data[0] << 8;
  byte_in(C, r.t, r.bp);
  C <<= 7;
  r.t -= 7;
  r.A = 0x800000;
  r.C = C;
}

// One decision with the context held in `*ctx`. A - Qe and C - Qe; C below Qe: the LPS
// sub-interval, whose size Qe becomes A (conditional exchange when it is the larger part); else A
// below 2^23 means the smaller part is the LPS. The state moves on only when the registers are
// renormalised, which every LPS and every MPS that left A below 2^23 does.
KD_INLINE int mq_decide(kdu_int32& A, kdu_int32& C, kdu_int32& t, const kdu_byte*& bp, const mq_entry** ctx) {
  const mq_entry* e = *ctx;
  const kdu_int32 qe = e->qe;
  A -= qe;
  C = mq_sub(C, qe);
  const kdu_int32 in_lps = C >> 31;  // all ones or zero
  const int lps = (in_lps & 1) ^ (A < qe);
  const int sym = e->mps ^ lps;
  A = (qe & in_lps) | (A & ~in_lps);
  C = mq_add(C, qe & in_lps);
  // Renormalise: shift A up to bit 23, feeding bytes as the bits run out. A lies in (0, 2^24).
#if defined(__GNUC__)
  int need = __builtin_clz((unsigned)A) - 8;
#else
  int need = 0;
  while ((A << need) < 0x800000) need++;
#endif
  const mq_entry* next = e->next[lps];
  *ctx = need > 0 ? next : e;
  if (KD_UNLIKELY(need > t)) {
    do {
      A <<= t;
      C = mq_shl(C, t);
      need -= t;
      byte_in(C, t, bp);
    } while (need > t);
  }
  A <<= need;
  C = mq_shl(C, need);
  t -= need;
  return sym;
}

// Decodes one symbol with the context held in `slot` (an lvalue) into `sym`, on the pass's registers.
#define MQ_DECODE(sym, slot) sym = mq_decide(A, C, t, bp, &(slot))
#define MQ_CHECK_OUT(r)                       \
  kdu_int32 A = (r).A, C = (r).C, t = (r).t; \
  const kdu_byte* bp = (r).bp
#define MQ_CHECK_IN(r) \
  (r).A = A;           \
  (r).C = C;           \
  (r).t = t;           \
  (r).bp = bp

int mq_decode(mq_regs& mq, const mq_entry*& ctx) {
  MQ_CHECK_OUT(mq);
  int sym;
  MQ_DECODE(sym, ctx);
  MQ_CHECK_IN(mq);
  return sym;
}

struct raw_regs {
  const kdu_byte* bp;
  int t;
  int cur;
  int last;
};

KD_INLINE int raw_bit(raw_regs& r) {
  if (r.t == 0) {
    if (r.last == 0xFF) {
      int b = *r.bp;
      if (b < 0x90) {
        r.bp++;
        r.cur = b;
        r.t = 7;
        r.last = b;
      } else {
        r.cur = 0xFF;
        r.t = 8;
      }
    } else {
      int b = *r.bp++;
      r.cur = b;
      r.t = 8;
      r.last = b;
    }
  }
  r.t--;
  return (r.cur >> r.t) & 1;
}

constexpr kdu_int32 SIG_MASK = 0x2490;        // own significance of rows 0-3
constexpr kdu_int32 VISITED_MASK = 0x24900000;
constexpr kdu_int32 OUTSIDE_ALL = 0x49200000;  // sign bits of all four rows
// Row r (shifted left by 3r): its own significance and sign-or-outside bits; and the rest of its
// 3 x 3 neighbourhood.
constexpr kdu_int32 ROW_SIG_OR_OUT = 0x200010;
constexpr kdu_int32 ROW_NBRS = 0x1EF;

struct pass_env {
  kdu_int32* ctx;      // context word of stripe 0, column 0
  kdu_int32* samples;  // row 0, column 0
  int width;
  int stride;  // context words per stripe row
  int num_stripes;
  int height;
  const kdu_byte* sig_table;
  bool causal;
};

// Marks row r of the column at `cp` significant with sign s (0 or 1) and updates its neighbours.
KD_INLINE void set_significant(kdu_int32* cp, kdu_int32& cword, int r, kdu_int32 s, int stride, bool causal) {
  const int sh = 3 * r;
  cword |= (0x10 | (s << 21)) << sh;
  cp[-1] |= 0x20 << sh;
  cp[1] |= 0x8 << sh;
  if (r == 0) {
    if (!causal) {
      kdu_int32* up = cp - stride;
      up[-1] |= 1 << 17;
      up[0] |= (1 << 16) | (kdu_int32)((kdu_uint32)s << 31);
      up[1] |= 1 << 15;
    }
  } else if (r == 3) {
    kdu_int32* dn = cp + stride;
    dn[-1] |= 1 << 2;
    dn[0] |= (1 << 1) | (s << 18);
    dn[1] |= 1;
  }
}

// The sign-context index of row r, bits [significance, sign] of the sample above, left, right and
// below, from the column's own word and its neighbours'.
KD_INLINE int sign_index(kdu_int32 cword, kdu_int32 left, kdu_int32 right, int r) {
  const int sh = 3 * r;
  const kdu_uint32 own = (kdu_uint32)cword >> sh;
  // Above: significance at own bit 1, sign at 18; below: significance at 7, sign at 24 (for the
  // last row they sit at bits 16 and 31 of the word).
  kdu_uint32 idx;
  if (r < 3)
    idx = ((own >> 1) & 0x41) | ((own >> 17) & 0x82);
  else
    idx = ((own >> 1) & 0x1) | ((own >> 17) & 0x2) | (((kdu_uint32)cword >> 10) & 0x40) |
          (((kdu_uint32)cword >> 24) & 0x80);
  // Left and right: significance at bit 4, sign at 21 of their words.
  const kdu_uint32 lr =
      ((((kdu_uint32)left >> 2) & (0x80004u << sh)) | ((kdu_uint32)right & (0x200010u << sh))) >> sh;
  return (int)(idx | (lr & 0x14) | ((lr >> 16) & 0x28));
}

// Decodes the sign of row r in the column at `cp`, writes its sample and marks it significant.
#define DECODE_SIGN_AND_SET(r_, sp_)                                             \
  do {                                                                         \
    const int sidx_ = g_tables.sign_ctx[sign_index(cword, cp[-1], cp[1], (r_))]; \
    int sbit_;                                                                 \
    MQ_DECODE(sbit_, contexts[CTX_SIGN + (sidx_ >> 1)]);                       \
    const kdu_int32 s_ = sbit_ ^ (sidx_ & 1);                                  \
    *(sp_) = (kdu_int32)((kdu_uint32)s_ << 31) | one_and_half;                 \
    set_significant(cp, cword, (r_), s_, stride, causal);                      \
  } while (0)

// One row of the significance pass: coded when it is not significant yet, lies inside the block and
// has a significant neighbour.
#define SIG_ROW(r_)                                                                          \
  do {                                                                                     \
    const int sh_ = 3 * (r_);                                                              \
    if (!(cword & (ROW_SIG_OR_OUT << sh_)) && (cword & (ROW_NBRS << sh_))) {               \
      int bit_;                                                                            \
      MQ_DECODE(bit_, contexts[sig_table[(cword >> sh_) & 0x1FF]]);                        \
      if (bit_) DECODE_SIGN_AND_SET((r_), sp + (r_) * width);                              \
      cword |= 0x100000 << sh_;                                                            \
    }                                                                                      \
  } while (0)

void significance_pass(mq_regs& mq, const mq_entry** contexts, int p, const pass_env& env) {
  MQ_CHECK_OUT(mq);
  const kdu_int32 one_and_half = (kdu_int32)(3u << (p - 1));
  const kdu_byte* sig_table = env.sig_table;
  const int width = env.width, stride = env.stride;
  const bool causal = env.causal;
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * stride;
    kdu_int32* const end = cp + width;
    kdu_int32* sp = env.samples + 4 * k * width;
    for (; cp < end; cp++, sp++) {
      kdu_int32 cword = *cp;
      // Nothing around, or every row significant or outside the block: nothing to code.
      if (cword == 0 || ((cword | (cword >> 17)) & SIG_MASK) == SIG_MASK) continue;
      SIG_ROW(0);
      SIG_ROW(1);
      SIG_ROW(2);
      SIG_ROW(3);
      *cp = cword;
    }
  }
  MQ_CHECK_IN(mq);
}

void significance_pass_raw(raw_regs& raw, int p, const pass_env& env) {
  kdu_int32 one_and_half = (kdu_int32)(3u << (p - 1));
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * env.stride;
    kdu_int32* sp0 = env.samples + 4 * k * env.width;
    for (int x = 0; x < env.width; x++, cp++) {
      kdu_int32 cword = *cp;
      if (cword == 0) continue;
      for (int r = 0; r < 4; r++) {
        int sh = 3 * r;
        if ((cword & (ROW_NBRS << sh)) && !(cword & (ROW_SIG_OR_OUT << sh))) {
          if (raw_bit(raw)) {
            kdu_int32 s = raw_bit(raw);
            sp0[r * env.width + x] = (kdu_int32)((kdu_uint32)s << 31) | one_and_half;
            set_significant(cp, cword, r, s, env.stride, env.causal);
          }
          cword |= 1 << (20 + sh);
        }
      }
      *cp = cword;
    }
  }
}

// One row of the refinement pass: refined when it was significant before this bit-plane.
#define REF_ROW(r_)                                                                           \
  do {                                                                                      \
    const int sh_ = 3 * (r_);                                                               \
    if (cword & (0x80000 << sh_)) {                                                         \
      kdu_int32* s_ = sp + (r_) * width;                                                    \
      const kdu_int32 v_ = *s_;                                                             \
      /* 17: refined before; 16: a significant neighbour; else 15 */                        \
      const int c_ = (((v_ & 0x7FFFFFFF) >> p) > 3) ? CTX_MAG + 2                           \
                                                     : CTX_MAG + ((cword & (ROW_NBRS << sh_)) != 0); \
      int b_;                                                                               \
      MQ_DECODE(b_, contexts[c_]);                                                          \
      *s_ = (v_ & ~bitp) | (bitp & -(kdu_int32)b_) | half;                                  \
    }                                                                                       \
  } while (0)

void refinement_pass(mq_regs& mq, const mq_entry** contexts, int p, const pass_env& env) {
  MQ_CHECK_OUT(mq);
  const kdu_int32 half = 1 << (p - 1);
  const kdu_int32 bitp = 1 << p;
  const int width = env.width;
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * env.stride;
    kdu_int32* const end = cp + width;
    kdu_int32* sp = env.samples + 4 * k * width;
    for (; cp < end; cp++, sp++) {
      const kdu_int32 cword = *cp;
      if (!(cword & (SIG_MASK << 15))) continue;
      REF_ROW(0);
      REF_ROW(1);
      REF_ROW(2);
      REF_ROW(3);
    }
  }
  MQ_CHECK_IN(mq);
}

void refinement_pass_raw(raw_regs& raw, int p, const pass_env& env) {
  kdu_int32 half = 1 << (p - 1);
  kdu_int32 bitp = 1 << p;
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * env.stride;
    kdu_int32* sp0 = env.samples + 4 * k * env.width;
    for (int x = 0; x < env.width; x++, cp++) {
      kdu_int32 cword = *cp;
      if (!(cword & (SIG_MASK << 15))) continue;
      for (int r = 0; r < 4; r++) {
        if (!(cword & (1 << (19 + 3 * r)))) continue;
        kdu_int32* sp = sp0 + r * env.width + x;
        int b = raw_bit(raw);
        *sp = (*sp & ~bitp) | (b ? bitp : 0) | half;
      }
    }
  }
}

// One row of the cleanup pass, from row r0 on: coded when it is not significant, not visited by
// the significance pass and inside the block.
#define CLEANUP_ROW(r_)                                                                      \
  do {                                                                                     \
    const int sh_ = 3 * (r_);                                                              \
    if ((r_) >= r0 && !(cword & (0x300010 << sh_))) {                                      \
      int bit_;                                                                            \
      MQ_DECODE(bit_, contexts[sig_table[(cword >> sh_) & 0x1FF]]);                        \
      if (bit_) DECODE_SIGN_AND_SET((r_), sp + (r_) * width);                              \
    }                                                                                      \
  } while (0)

void cleanup_pass(mq_regs& mq, const mq_entry** contexts, int p, const pass_env& env) {
  MQ_CHECK_OUT(mq);
  const kdu_int32 one_and_half = (kdu_int32)(3u << (p - 1));
  const kdu_byte* sig_table = env.sig_table;
  const int width = env.width, stride = env.stride;
  const bool causal = env.causal;
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * stride;
    kdu_int32* const end = cp + width;
    kdu_int32* sp = env.samples + 4 * k * width;
    for (; cp < end; cp++, sp++) {
      kdu_int32 cword = *cp;
      int r0 = 0;
      if (cword == 0) {
        // Run mode; four empty columns may be skipped in one step when the state allows.
        const mq_entry* run = contexts[CTX_RUN];
        // Four MPS decisions without renormalisation: A and C both stay 4 Qe above their limits.
        if (cp + 3 < end && cp[3] == 0 && run->mps == 0 && A - 0x800000 >= 4 * run->qe && C >= 4 * run->qe) {
          A -= 4 * run->qe;
          C -= 4 * run->qe;
          cp += 3;
          sp += 3;
          continue;
        }
        int hit;
        MQ_DECODE(hit, contexts[CTX_RUN]);
        if (!hit) continue;
        const mq_entry* uni = &g_tables.uniform;
        int a, b;
        MQ_DECODE(a, uni);
        MQ_DECODE(b, uni);
        r0 = (a << 1) | b;
        DECODE_SIGN_AND_SET(r0, sp + r0 * width);
        r0++;
      } else if (((cword | (cword >> 16) | (cword >> 17)) & SIG_MASK) == SIG_MASK) {
        // Every row significant, visited or outside: nothing to code, only the bits to update.
        r0 = 4;
      }
      CLEANUP_ROW(0);
      CLEANUP_ROW(1);
      CLEANUP_ROW(2);
      CLEANUP_ROW(3);
      cword |= (cword & SIG_MASK) << 15;
      cword &= ~VISITED_MASK;
      *cp = cword;
    }
  }
  MQ_CHECK_IN(mq);
}

}  // namespace

void block_decoder::decode(const block_coding& blk_in, kdu_int32* sample_buffer, kdu_int32* context_buffer) {
  const block_coding* blk = &blk_in;
  int W = blk->size.x, H = blk->size.y;
  if (W <= 0 || H <= 0) return;
  int num_stripes = (H + 3) >> 2;
  int stride = W + 3;
  size_t nsamples = (size_t)W * num_stripes * 4;
  size_t ncontexts = (size_t)stride * (num_stripes + 2);
  memset(sample_buffer, 0, nsamples * sizeof(kdu_int32));
  int m = blk->missing_msbs;
  int p = 30 - m;
  int P = 3 * (blk->K_max_prime - m) - 2;
  int num_passes = blk->num_passes;
  if (num_passes > 88 - 3 * m) num_passes = 88 - 3 * m;
  if (P <= 0 || num_passes <= 0) return;

  kdu_int32* ctxbuf = context_buffer;
  memset(ctxbuf, 0, ncontexts * sizeof(kdu_int32));
  for (int k = 0; k < num_stripes; k++) {
    kdu_int32* row = ctxbuf + (k + 1) * stride;
    row[0] = OUTSIDE_ALL;
    row[W + 1] = OUTSIDE_ALL;
    row[W + 2] = OUTSIDE_ALL;
  }
  ctxbuf[(num_stripes + 1) * stride] = OUTSIDE_ALL;  // left spare of the row below the last stripe
  int missing_rows = num_stripes * 4 - H;
  if (missing_rows > 0) {
    kdu_int32 mark = (missing_rows == 3) ? 0x49000000 : (missing_rows == 2) ? 0x48000000 : 0x40000000;
    kdu_int32* row = ctxbuf + num_stripes * stride + 1;
    for (int x = 0; x < W; x++) row[x] = mark;
  }

  pass_env env;
  env.ctx = ctxbuf + stride + 1;
  env.samples = sample_buffer;
  env.width = W;
  env.stride = stride;
  env.num_stripes = num_stripes;
  env.height = H;
  env.sig_table = g_tables.sig_ctx[blk->orientation == 1 ? 1 : (blk->orientation == 3 ? 2 : 0)];
  env.causal = (blk->modes & Cmodes_CAUSAL) != 0;

  const mq_entry* contexts[18];
  auto reset_contexts = [&]() {
    for (int i = 0; i < 18; i++) contexts[i] = &g_tables.transitions[0];
    contexts[0] = &g_tables.transitions[2 * 4];
    contexts[CTX_RUN] = &g_tables.transitions[2 * 3];
  };
  reset_contexts();

  int modes = blk->modes;
  int byte_pos = 0;
  int plane = p;
  int pass = 0;
  kdu_byte* data = blk->bytes;
  while (pass < num_passes) {
    int seg_passes;
    bool raw = false;
    if ((modes & Cmodes_BYPASS) && pass >= 10 && (pass % 3) != 0) raw = true;
    if (modes & Cmodes_RESTART)
      seg_passes = 1;
    else if (modes & Cmodes_BYPASS) {
      if (pass <= 9)
        seg_passes = 10 - pass;
      else
        seg_passes = ((pass % 3) == 0) ? 1 : 2;
    } else {
      seg_passes = num_passes - pass;
    }
    if (seg_passes > num_passes - pass) seg_passes = num_passes - pass;
    int seg_bytes = 0;
    for (int i = 0; i < seg_passes; i++) seg_bytes += blk->pass_lengths[pass + i];
    // The two bytes past the segment read as 0xFF 0xFF while it is decoded.
    kdu_byte* seg = data + byte_pos;
    kdu_byte saved0 = seg[seg_bytes], saved1 = seg[seg_bytes + 1];
    seg[seg_bytes] = 0xFF;
    seg[seg_bytes + 1] = 0xFF;
    if (raw) {
      raw_regs rr{seg, 0, 0, 0};
      for (int i = 0; i < seg_passes; i++, pass++) {
        int type = pass % 3;
        if (type == 1) plane--;
        if ((modes & Cmodes_RESET) && pass > 0) reset_contexts();
        if (type == 1)
          significance_pass_raw(rr, plane, env);
        else
          refinement_pass_raw(rr, plane, env);
      }
    } else {
      mq_regs mq;
      mq_start(mq, seg);
      for (int i = 0; i < seg_passes; i++, pass++) {
        int type = (pass == 0) ? 0 : pass % 3;
        if (type == 1) plane--;
        if ((modes & Cmodes_RESET) && pass > 0) reset_contexts();
        if (type == 1)
          significance_pass(mq, contexts, plane, env);
        else if (type == 2)
          refinement_pass(mq, contexts, plane, env);
        else {
          cleanup_pass(mq, contexts, plane, env);
          if (modes & Cmodes_SEGMARK) {
            const mq_entry* u = &g_tables.uniform;
            for (int s = 0; s < 4; s++) mq_decode(mq, u);
          }
        }
      }
    }
    seg[seg_bytes] = saved0;
    seg[seg_bytes + 1] = saved1;
    byte_pos += seg_bytes;
  }
}

// The block decoder. One 32-bit context word per stripe column carries, for four rows and their
// neighbours, everything the three passes need:
//   bits 0-2    significance of the row above the stripe (columns x-1, x, x+1)
//   bits 3r+3..3r+5  significance of stripe row r (columns x-1, x, x+1), own bit 3r+4
//   bits 15-17  significance of the row below the stripe
//   bit 18      sign of the sample above; bit 31 sign of the sample below
//   bit 19+3r   row r due for refinement; 20+3r visited this plane; 21+3r sign (or row outside)
// The MQ decoder keeps a distance register D = min(A - 2^23, C) so that a most-probable-symbol
// decision without renormalisation is one subtraction and one sign test.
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
  const mq_entry* nmps;
  const mq_entry* nlps;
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
        e.nmps = &transitions[2 * kNmps[s] + m];
        e.nlps = &transitions[2 * kNlps[s] + (m ^ sw)];
      }
    uniform.qe = 0x5601 << 8;
    uniform.mps = 0;
    uniform.nmps = uniform.nlps = &uniform;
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

struct mq_regs {
  kdu_int32 A;  // A - D
  kdu_int32 C;  // C - D
  kdu_int32 D;
  kdu_int32 t;
  const kdu_byte* bp;
  kdu_int32 last;
};

KD_INLINE void byte_in(kdu_int32& C, mq_regs& r) {
  if (r.last != 0xFF) {
    kdu_int32 b = *r.bp++;
    C += b;
    r.t = 8;
    r.last = b;
  } else {
    kdu_int32 b = *r.bp;
    if (b < 0x90) {
      r.bp++;
      C += b << 1;
      r.t = 7;
      r.last = b;
    } else {
      C += 0xFF;
      r.t = 8;
    }
  }
}

void mq_start(mq_regs& r, const kdu_byte* data) {
  kdu_int32 C = 0;
  r.bp = data;
  r.last = 0;
  r.t = 0;
  byte_in(C, r);
  C <<= r.t;
  byte_in(C, r);
  C <<= 7;
  r.t -= 7;
  kdu_int32 A = 0x800000;
  kdu_int32 D = A - 0x800000;
  if (C < D) D = C;
  r.A = A - D;
  r.C = C - D;
  r.D = D;
}

// The decoder's registers wrap as 32-bit words: damaged code streams push them beyond the range
// a valid stream keeps, and signed overflow would be undefined. Valid streams never wrap.
KD_INLINE kdu_int32 mq_add(kdu_int32 a, kdu_int32 b) {
  return static_cast<kdu_int32>(static_cast<kdu_uint32>(a) + static_cast<kdu_uint32>(b));
}
KD_INLINE kdu_int32 mq_sub(kdu_int32 a, kdu_int32 b) {
  return static_cast<kdu_int32>(static_cast<kdu_uint32>(a) - static_cast<kdu_uint32>(b));
}

// The slow path of a decision: the distance register went negative, so A and C are brought up to
// date, the full rule applies and the registers are renormalised. Works on the caller's locals.
KD_INLINE int mq_slow(kdu_int32& Aoff, kdu_int32& Coff, kdu_int32& D, kdu_int32& t, const kdu_byte*& bp,
                      kdu_int32& last, const mq_entry*& ctx) {
  const mq_entry* e = ctx;
  kdu_int32 A = mq_add(Aoff, D);
  kdu_int32 C = mq_add(Coff, D);
  kdu_int32 qe = e->qe;
  int sym;
  if (C < 0) {
    C = mq_add(C, qe);
    if (A < qe) {
      sym = e->mps;
      ctx = e->nmps;
    } else {
      sym = 1 - e->mps;
      ctx = e->nlps;
    }
    A = qe;
  } else if (A < qe) {
    sym = 1 - e->mps;
    ctx = e->nlps;
  } else {
    sym = e->mps;
    ctx = e->nmps;
  }
  // Renormalise: shift A up to bit 23 in as few steps as the bytes fed allow.
  do {
    if (t == 0) {
      if (last != 0xFF) {
        kdu_int32 b = *bp++;
        C = mq_add(C, b);
        t = 8;
        last = b;
      } else {
        kdu_int32 b = *bp;
        if (b < 0x90) {
          bp++;
          C = mq_add(C, b << 1);
          t = 7;
          last = b;
        } else {
          C = mq_add(C, 0xFF);
          t = 8;
        }
      }
    }
#if defined(__GNUC__)
    int need = __builtin_clz((unsigned)A) - 8;
#else
    int need = 0;
    while ((A << need) < 0x800000) need++;
#endif
    int sh = need < t ? need : t;
    A <<= sh;
    // Damaged code streams can drive C negative; shift its bits as unsigned (a signed shift of a
    // negative value is undefined) — the bits are all the decoder reads.
    C = static_cast<kdu_int32>(static_cast<kdu_uint32>(C) << sh);
    t -= sh;
  } while (A < 0x800000);
  D = A - 0x800000;
  if (C < D) D = C;
  Aoff = mq_sub(A, D);
  Coff = mq_sub(C, D);
  return sym;
}

// Decodes one symbol with context reference `ctx` into `sym`, on the pass's local registers.
#define MQ_DECODE(sym, ctx)                                \
  do {                                                     \
    D = mq_sub(D, (ctx)->qe);                              \
    if (KD_LIKELY(D >= 0))                                 \
      sym = (ctx)->mps;                                    \
    else                                                   \
      sym = mq_slow(Aoff, Coff, D, t, bp, last, (ctx));    \
  } while (0)
#define MQ_CHECK_OUT(r)              \
  kdu_int32 Aoff = (r).A, Coff = (r).C, D = (r).D, t = (r).t; \
  const kdu_byte* bp = (r).bp;       \
  kdu_int32 last = (r).last
#define MQ_CHECK_IN(r) \
  (r).A = Aoff;        \
  (r).C = Coff;        \
  (r).D = D;           \
  (r).t = t;           \
  (r).bp = bp;         \
  (r).last = last

KD_INLINE int mq_decode(mq_regs& r, const mq_entry*& ctx) {
  MQ_CHECK_OUT(r);
  int sym;
  MQ_DECODE(sym, ctx);
  MQ_CHECK_IN(r);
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
KD_INLINE void set_significant(kdu_int32* cp, kdu_int32& cword, int r, kdu_int32 s, const pass_env& env) {
  int sh = 3 * r;
  cword |= (1 << (4 + sh)) | (s << (21 + sh));
  cp[-1] |= 1 << (5 + sh);
  cp[1] |= 1 << (3 + sh);
  if (r == 0) {
    if (!env.causal) {
      kdu_int32* up = cp - env.stride;
      up[-1] |= 1 << 17;
      up[0] |= (1 << 16) | ((kdu_uint32)s << 31);
      up[1] |= 1 << 15;
    }
  } else if (r == 3) {
    kdu_int32* dn = cp + env.stride;
    dn[-1] |= 1 << 2;
    dn[0] |= (1 << 1) | (s << 18);
    dn[1] |= 1;
  }
}

// The sign-context index of row r from the column's own word and its left and right words.
KD_INLINE int sign_index(kdu_int32 cword, kdu_int32 left, kdu_int32 right, int r) {
  int sh = 3 * r;
  int idx;
  // above
  if (r == 0)
    idx = ((cword >> 1) & 1) | ((cword >> 17) & 2);
  else
    idx = ((cword >> (sh + 1)) & 1) | ((cword >> (sh + 17)) & 2);
  idx |= ((left >> (4 + sh)) & 1) << 2;
  idx |= ((left >> (21 + sh)) & 1) << 3;
  idx |= ((right >> (4 + sh)) & 1) << 4;
  idx |= ((right >> (21 + sh)) & 1) << 5;
  if (r == 3)
    idx |= (((cword >> 16) & 1) << 6) | ((int)(((kdu_uint32)cword >> 31) & 1) << 7);
  else
    idx |= (((cword >> (sh + 7)) & 1) << 6) | (((cword >> (sh + 24)) & 1) << 7);
  return idx;
}

// Decodes the sign of row r in the column at `cp`, then marks the row significant.
#define DECODE_SIGN_AND_SET(r_, sp_)                                                   \
  do {                                                                               \
    int sidx_ = g_tables.sign_ctx[sign_index(cword, cp[-1], cp[1], (r_))];           \
    int sbit_;                                                                       \
    MQ_DECODE(sbit_, contexts[CTX_SIGN + (sidx_ >> 1)]);                             \
    kdu_int32 s_ = sbit_ ^ (sidx_ & 1);                                              \
    *(sp_) = (kdu_int32)((kdu_uint32)s_ << 31) | one_and_half;                       \
    set_significant(cp, cword, (r_), s_, env);                                       \
  } while (0)

void significance_pass(mq_regs& mq, const mq_entry** contexts, int p, const pass_env& env) {
  MQ_CHECK_OUT(mq);
  kdu_int32 one_and_half = (kdu_int32)(3u << (p - 1));
  const kdu_byte* sig_table = env.sig_table;
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * env.stride;
    kdu_int32* sp0 = env.samples + 4 * k * env.width;
    for (int x = 0; x < env.width; x++, cp++) {
      kdu_int32 cword = *cp;
      if (cword == 0) continue;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
      for (int r = 0; r < 4; r++) {
        int sh = 3 * r;
        if (((cword >> sh) & 0x1EF) && !(cword & ((1 << (4 + sh)) | (1 << (21 + sh))))) {
          int bit;
          MQ_DECODE(bit, contexts[sig_table[(cword >> sh) & 0x1FF]]);
          if (bit) DECODE_SIGN_AND_SET(r, sp0 + r * env.width + x);
          cword |= 1 << (20 + sh);
        }
      }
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
        if (((cword >> sh) & 0x1EF) && !(cword & ((1 << (4 + sh)) | (1 << (21 + sh))))) {
          if (raw_bit(raw)) {
            kdu_int32 s = raw_bit(raw);
            sp0[r * env.width + x] = (kdu_int32)((kdu_uint32)s << 31) | one_and_half;
            set_significant(cp, cword, r, s, env);
          }
          cword |= 1 << (20 + sh);
        }
      }
      *cp = cword;
    }
  }
}

void refinement_pass(mq_regs& mq, const mq_entry** contexts, int p, const pass_env& env) {
  MQ_CHECK_OUT(mq);
  kdu_int32 half = 1 << (p - 1);
  kdu_int32 bitp = 1 << p;
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * env.stride;
    kdu_int32* sp0 = env.samples + 4 * k * env.width;
    for (int x = 0; x < env.width; x++, cp++) {
      kdu_int32 cword = *cp;
      if (!(cword & (SIG_MASK << 15))) continue;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
      for (int r = 0; r < 4; r++) {
        int sh = 3 * r;
        if (!(cword & (1 << (19 + sh)))) continue;
        kdu_int32* sp = sp0 + r * env.width + x;
        kdu_int32 v = *sp;
        int c;
        if (((v & 0x7FFFFFFF) >> p) > 3)
          c = CTX_MAG + 2;
        else
          c = ((cword >> sh) & 0x1EF) ? CTX_MAG + 1 : CTX_MAG;
        int b;
        MQ_DECODE(b, contexts[c]);
        *sp = (v & ~bitp) | (b ? bitp : 0) | half;
      }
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

void cleanup_pass(mq_regs& mq, const mq_entry** contexts, int p, const pass_env& env) {
  MQ_CHECK_OUT(mq);
  kdu_int32 one_and_half = (kdu_int32)(3u << (p - 1));
  const kdu_byte* sig_table = env.sig_table;
  for (int k = 0; k < env.num_stripes; k++) {
    kdu_int32* cp = env.ctx + k * env.stride;
    kdu_int32* sp0 = env.samples + 4 * k * env.width;
    for (int x = 0; x < env.width; x++, cp++) {
      kdu_int32 cword = *cp;
      int r0 = 0;
      if (cword == 0) {
        // Run mode; four empty columns may be skipped in one step when the state allows.
        const mq_entry* run = contexts[CTX_RUN];
        if (x + 3 < env.width && cp[3] == 0 && run->mps == 0 && D >= 4 * run->qe) {
          D = mq_sub(D, 4 * run->qe);
          x += 3;
          cp += 3;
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
        DECODE_SIGN_AND_SET(r0, sp0 + r0 * env.width + x);
        r0++;
      }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
      for (int r = 0; r < 4; r++) {
        int sh = 3 * r;
        if (r < r0 || (cword & ((1 << (4 + sh)) | (1 << (20 + sh)) | (1 << (21 + sh))))) continue;
        int bit;
        MQ_DECODE(bit, contexts[sig_table[(cword >> sh) & 0x1FF]]);
        if (bit) DECODE_SIGN_AND_SET(r, sp0 + r * env.width + x);
      }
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

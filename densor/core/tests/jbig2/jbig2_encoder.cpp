/*
 * Builds the bitstreams that the decoder tests feed in: an MQ arithmetic encoder plus the
 * generic-region, refinement, integer and symbol-ID encoders that drive it, and helpers that make
 * test pages. MqEncoder keeps per-context state (index and MPS) across calls, so a caller encodes
 * every bit with a context number offset by base, then calls Finish once for the bytes. The region
 * encoders build each context from pixels already coded (and from the reference image), which are
 * the same pixels a decoder has at that point. Px reads off-page pixels as 0, so templates that
 * reach past an edge see white.
 */
#include "jbig2_encoder.h"

#include "fxcodec/jbig2/jbig2_arith.h"

namespace jbig2test {

namespace {

int Px(const Page& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  return p.Pixel(x, y);
}

void SetPx(Page* p, int x, int y, int v) {
  // Rows are MSB first: x = 10 sits in byte 1 under mask 0x80 >> 2 = 0x20.
  uint8_t& b = p->bits[(size_t)y * p->Stride() + x / 8];
  uint8_t m = (uint8_t)(0x80 >> (x % 8));
  b = v ? (b | m) : (b & ~m);
}

// T.88 6.2.5.3: the template pixels, most recent (x - 1) in bit 0.
uint32_t GenericContext(const Page& p, int x, int y, const GenericParams& g) {
  auto P = [&](int dx, int dy) { return (uint32_t)Px(p, x + dx, y + dy); };
  const int8_t* a = g.at;
  // Template 0 takes four adaptive pixels from g.at as (x, y) pairs; the others take one. Example:
  // with only the left neighbour black the context is 1.
  switch (g.gbTemplate) {
    case 0:
      return P(-1, 0) | P(-2, 0) << 1 | P(-3, 0) << 2 | P(-4, 0) << 3 | P(a[0], a[1]) << 4 |
             P(2, -1) << 5 | P(1, -1) << 6 | P(0, -1) << 7 | P(-1, -1) << 8 | P(-2, -1) << 9 |
             P(a[2], a[3]) << 10 | P(a[4], a[5]) << 11 | P(1, -2) << 12 | P(0, -2) << 13 |
             P(-1, -2) << 14 | P(a[6], a[7]) << 15;
    case 1:
      return P(-1, 0) | P(-2, 0) << 1 | P(-3, 0) << 2 | P(a[0], a[1]) << 3 | P(2, -1) << 4 |
             P(1, -1) << 5 | P(0, -1) << 6 | P(-1, -1) << 7 | P(-2, -1) << 8 | P(2, -2) << 9 |
             P(1, -2) << 10 | P(0, -2) << 11 | P(-1, -2) << 12;
    case 2:
      return P(-1, 0) | P(-2, 0) << 1 | P(a[0], a[1]) << 2 | P(1, -1) << 3 | P(0, -1) << 4 |
             P(-1, -1) << 5 | P(-2, -1) << 6 | P(1, -2) << 7 | P(0, -2) << 8 | P(-1, -2) << 9;
    default:
      return P(-1, 0) | P(-2, 0) << 1 | P(-3, 0) << 2 | P(-4, 0) << 3 | P(a[0], a[1]) << 4 |
             P(1, -1) << 5 | P(0, -1) << 6 | P(-1, -1) << 7 | P(-2, -1) << 8 | P(-3, -1) << 9;
  }
}

// Row 0 is compared with an off-page row of zeros, so an all-white first row counts as typical.
bool RowEqualsAbove(const Page& p, int y) {
  for (int x = 0; x < p.width; ++x)
    if (Px(p, x, y) != Px(p, x, y - 1)) return false;
  return true;
}

// The refinement template (T.88 6.3.5.3); SLTP shares the context with only bit 4 (template 0)
// or bit 2 (template 1) set.
uint32_t RefinementContext(const Page& img, const Page& ref, int x, int y,
                           const RefinementParams& r) {
  auto G = [&](int dx, int dy) { return (uint32_t)Px(img, x + dx, y + dy); };
  // The reference is read at this pixel shifted back by (dx, dy).
  int rx = x - r.dx, ry = y - r.dy;
  auto R = [&](int dx, int dy) { return (uint32_t)Px(ref, rx + dx, ry + dy); };
  if (r.grTemplate == 0) {
    return R(1, 1) | R(0, 1) << 1 | R(-1, 1) << 2 | R(1, 0) << 3 | R(0, 0) << 4 | R(-1, 0) << 5 |
           R(1, -1) << 6 | R(0, -1) << 7 | R(r.grat[2], r.grat[3]) << 8 | G(-1, 0) << 9 |
           G(1, -1) << 10 | G(0, -1) << 11 | G(r.grat[0], r.grat[1]) << 12;
  }
  return R(1, 1) | R(0, 1) << 1 | R(1, 0) << 2 | R(0, 0) << 3 | R(-1, 0) << 4 | R(0, -1) << 5 |
         G(-1, 0) << 6 | G(1, -1) << 7 | G(0, -1) << 8 | G(-1, -1) << 9;
}

// -1 when the 3 x 3 reference neighbourhood is mixed, else its value.
int UniformNeighbourhood(const Page& ref, int rx, int ry) {
  int v = Px(ref, rx, ry);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Px(ref, rx + dx, ry + dy) != v) return -1;
  return v;
}

}  // namespace

// The leading placeholder byte gives ByteOut a previous byte to carry into on the first flush;
// Finish drops it.
MqEncoder::MqEncoder() : m_Contexts(1 << 18) { m_Out.push_back(0); }

void MqEncoder::Encode(int bit, uint32_t context) {
  Context& cx = m_Contexts[context];
  // The table is indexed by state * 2 + MPS; nmps and nlps hold the next state above bit 0, and
  // nlps holds the next MPS in bit 0.
  const FX_Jbig2QeEntry& e = kJbig2QeTable[cx.index * 2 + cx.mps];
  uint32_t qe = e.qe;
  m_A -= qe;
  // When A falls below Qe, the MPS and LPS sub-intervals swap (conditional exchange).
  if (bit == cx.mps) {
    if ((m_A & 0x8000) == 0) {
      if (m_A < qe)
        m_A = qe;
      else
        m_C += qe;
      cx.index = e.nmps >> 1;
      Renormalize();
    } else {
      m_C += qe;
    }
  } else {
    if (m_A < qe)
      m_C += qe;
    else
      m_A = qe;
    cx.index = e.nlps >> 1;
    cx.mps = e.nlps & 1;
    Renormalize();
  }
}

void MqEncoder::Renormalize() {
  do {
    m_A <<= 1;
    m_C <<= 1;
    // A byte leaves every 8 shifts, or 7 after 0xFF.
    if (--m_CT == 0) ByteOut();
  } while ((m_A & 0x8000) == 0);
}

void MqEncoder::ByteOut() {
  uint8_t& b = m_Out.back();
  // After 0xFF only 7 bits go out, so the new byte's top bit stays clear and a later carry cannot
  // pass through the 0xFF.
  if (b == 0xFF) {
    m_Out.push_back((uint8_t)(m_C >> 20));
    m_C &= 0xFFFFF;
    m_CT = 7;
  } else if (m_C < 0x8000000) {
    m_Out.push_back((uint8_t)(m_C >> 19));
    m_C &= 0x7FFFF;
    m_CT = 8;
  } else {
    ++b;
    if (b == 0xFF) {
      m_C &= 0x7FFFFFF;
      m_Out.push_back((uint8_t)(m_C >> 20));
      m_C &= 0xFFFFF;
      m_CT = 7;
    } else {
      m_Out.push_back((uint8_t)(m_C >> 19));
      m_C &= 0x7FFFF;
      m_CT = 8;
    }
  }
}

std::string MqEncoder::Finish() {
  // Sets as many low bits of C as the interval allows, flushes two bytes, then ends the data with
  // 0xFF 0xAC.
  uint32_t temp = m_C + m_A;
  m_C |= 0xFFFF;
  if (m_C >= temp) m_C -= 0x8000;
  m_C <<= m_CT;
  ByteOut();
  m_C <<= m_CT;
  ByteOut();
  if (m_Out.back() != 0xFF) m_Out.push_back(0xFF);
  m_Out.push_back(0xAC);
  return std::string(m_Out.begin() + 1, m_Out.end());
}

void EncodeGenericInto(MqEncoder* mq, uint32_t base, const Page& image, const GenericParams& g) {
  // One fixed context per template. The coded bit is whether typicality differs from the previous
  // row: a typical row after an ordinary one codes 1, and a second typical row codes 0.
  static const uint32_t kSltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  int ltp = 0;
  for (int y = 0; y < image.height; ++y) {
    if (g.tpgdon) {
      int typical = RowEqualsAbove(image, y) ? 1 : 0;
      mq->Encode(typical ^ ltp, base + kSltp[g.gbTemplate]);
      ltp = typical;
      // A typical row repeats the row above, so none of its pixels are coded.
      if (ltp) continue;
    }
    for (int x = 0; x < image.width; ++x)
      mq->Encode(Px(image, x, y), base + GenericContext(image, x, y, g));
  }
}

std::string EncodeGeneric(const Page& image, const GenericParams& g) {
  MqEncoder mq;
  EncodeGenericInto(&mq, 0, image, g);
  return mq.Finish();
}

std::string EncodeRefinement(const Page& image, const Page& reference, const RefinementParams& r) {
  MqEncoder mq;
  EncodeRefinementInto(&mq, 0, image, reference, r);
  return mq.Finish();
}

void EncodeInteger(MqEncoder* mq, uint32_t base, int value, bool oob) {
  uint32_t prev = 1;
  auto bit = [&](int b) {
    mq->Encode(b, base + prev);
    // Once prev reaches 256 it keeps only its low 8 bits with bit 8 set, which holds the context
    // between 256 and 511.
    prev = prev < 256 ? (prev << 1) | b : ((((prev << 1) | b) & 511) | 256);
  };
  // OOB is sign 1 with magnitude 0.
  uint32_t mag = oob ? 0 : (uint32_t)(value < 0 ? -(int64_t)value : value);
  bit(oob || value < 0 ? 1 : 0);
  static const struct {
    uint32_t limit, offset;
    int prefix, bits;
  } kRanges[] = {{4, 0, 0, 2},      {20, 4, 1, 4},    {84, 20, 2, 6},
                 {340, 84, 3, 8},   {4436, 340, 4, 12}, {0xFFFFFFFF, 4436, 5, 32}};
  for (const auto& r : kRanges) {
    // Example: 19 is below 20, so after the sign it goes out as prefix 10 and then 19 - 4 = 15 as
    // 1111. 20 goes out as 110 and then six zero bits. The last range takes every remaining
    // magnitude.
    if (mag < r.limit || r.prefix == 5) {
      for (int i = 0; i < r.prefix; ++i) bit(1);
      if (r.prefix < 5) bit(0);
      uint32_t rest = mag - r.offset;
      for (int i = r.bits - 1; i >= 0; --i) bit((rest >> i) & 1);
      return;
    }
  }
}

void EncodeSymbolId(MqEncoder* mq, uint32_t base, int codeLen, uint32_t id) {
  uint32_t prev = 1;
  // The ID's bits go out MSB first, each coded in the context of the bits before it, starting from
  // 1.
  for (int i = codeLen - 1; i >= 0; --i) {
    int b = (id >> i) & 1;
    mq->Encode(b, base + prev);
    prev = (prev << 1) | (uint32_t)b;
  }
}

void EncodeRefinementInto(MqEncoder* mqp, uint32_t base, const Page& image, const Page& reference,
                          const RefinementParams& r) {
  MqEncoder& mq = *mqp;
  int ltp = 0;
  for (int y = 0; y < image.height; ++y) {
    if (r.tpgron) {
      bool typical = true;
      // A row is typical when every pixel with a uniform reference neighbourhood already has that
      // value.
      for (int x = 0; x < image.width && typical; ++x) {
        int u = UniformNeighbourhood(reference, x - r.dx, y - r.dy);
        if (u >= 0 && u != Px(image, x, y)) typical = false;
      }
      mq.Encode((typical ? 1 : 0) ^ ltp, base + (r.grTemplate == 0 ? 0x0010 : 0x0004));
      ltp = typical ? 1 : 0;
    }
    for (int x = 0; x < image.width; ++x) {
      // In a typical row, pixels under a uniform neighbourhood are left out because their value
      // follows from the reference.
      if (ltp && UniformNeighbourhood(reference, x - r.dx, y - r.dy) >= 0) continue;
      mq.Encode(Px(image, x, y), base + RefinementContext(image, reference, x, y, r));
    }
  }
}

Page CropOf042(int x0, int y0, int width, int height) {
  Page src = PageFromBmp(FixtureBytes("042.bmp"));
  Page p;
  p.width = width;
  p.height = height;
  p.bits.assign((size_t)p.Stride() * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPx(&p, x, y, Px(src, x0 + x, y0 + y));
  return p;
}

Page NoisePage(int width, int height, uint32_t seed, int blackPercent) {
  Page p;
  p.width = width;
  p.height = height;
  p.bits.assign((size_t)p.Stride() * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A fixed linear congruential step gives the same page each time for the same seed.
      seed = seed * 1103515245u + 12345u;
      SetPx(&p, x, y, (int)((seed >> 16) % 100) < blackPercent);
    }
  }
  return p;
}

}  // namespace jbig2test

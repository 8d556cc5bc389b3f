#include "fxcodec/jbig2/jbig2_generic.h"

namespace {

// Context bits (template 0): reference row below in bits 0-2, the reference row in 3-5, the
// row above in 6-7 with A2 in 8, then the region's pixel to the left (9), its row above (10-11)
// and A1 (12). Template 1: reference below 0-1, reference row 2-4, above 5, left 6, region row
// above 7-9; within each row the rightmost pixel comes first. SLTP shares the context in which
// only the reference pixel itself is set (template 0), or only the one right of it (template
// 1), as the standard's streams (and jbig2dec) code it.
constexpr uint32_t kSltpContext[2] = {0x0010, 0x0004};

// 16 pixels of a row from pixel p on (pixel p in bit 15); pixels outside the image read as 0.
struct RowReader {
  const uint8_t* row;
  int lineBytes;
  uint8_t lastMask;

  uint32_t ByteAt(int64_t i) const {
    if (i < 0 || i >= lineBytes) return 0;
    uint8_t b = row[i];
    return i == lineBytes - 1 ? (b & lastMask) : b;
  }
  uint32_t Window(int64_t p) const {
    if (!row) return 0;
    int64_t i = p >> 3;
    int r = (int)(p & 7);
    uint32_t v = ByteAt(i) << 16 | ByteAt(i + 1) << 8 | ByteAt(i + 2);
    return ((v << r) >> 8) & 0xFFFF;
  }
};

RowReader ReaderFor(const CFX_Jbig2Bitmap* image, int64_t y) {
  RowReader r = {nullptr, image->LineBytes(),
                 (uint8_t)(0xFF << ((8 - (image->m_nWidth & 7)) & 7))};
  if (image->HasData() && y >= 0 && y < image->m_nHeight) r.row = image->GetLine((int)y);
  return r;
}

template <int T, bool NOMINAL>
void DecodeRefinement(const CFX_Jbig2RefinementRegionProc* proc, CFX_Jbig2Bitmap* image,
                      CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts) {
  const CFX_Jbig2Bitmap* ref = proc->GRREFERENCE;
  int64_t dx = proc->GRREFERENCEDX;
  int64_t dy = proc->GRREFERENCEDY;
  int width = proc->GRW;
  int nbytes = (width + 7) >> 3;
  int ltp = 0;
  for (int y = 0; y < proc->GRH; ++y) {
    if (proc->m_bStopOnOverrun && decoder->IsOverrun()) break;
    if (proc->TPGRON) ltp ^= decoder->DecodeBit(&contexts[kSltpContext[T]]);
    RowReader above = ReaderFor(image, y - 1);
    RowReader refAbove = ReaderFor(ref, y - dy - 1);
    RowReader refRow = ReaderFor(ref, y - dy);
    RowReader refBelow = ReaderFor(ref, y - dy + 1);
    uint8_t* out = image->GetLine(y);
    uint32_t cur = 0;
    for (int k = 0; k < nbytes; ++k) {
      int64_t p = 8 * (int64_t)k - dx - 1;
      uint32_t wp = refAbove.Window(p);
      uint32_t wc = refRow.Window(p);
      uint32_t wn = refBelow.Window(p);
      uint32_t g = above.Window(8 * (int64_t)k - 1);
      int count = width - 8 * k < 8 ? width - 8 * k : 8;
      uint32_t byte = 0;
      for (int j = 0; j < count; ++j) {
        int s = 13 - j;
        int bit;
        uint32_t a = (wp >> s) & 7, b = (wc >> s) & 7, c = (wn >> s) & 7;
        if (ltp && a == b && b == c && (a == 0 || a == 7)) {
          bit = (int)(a & 1);
        } else {
          uint32_t cx;
          if (T == 0) {
            cx = c | b << 3 | (cur & 1) << 9;
            if (NOMINAL) {
              cx |= a << 6 | ((g >> s) & 7) << 10;
            } else {
              int x = 8 * k + j;
              cx |= (a & 3) << 6 | ((g >> s) & 3) << 10;
              cx |= (uint32_t)ref->GetPixel((int)(x - dx + proc->GRAT[2]),
                                            (int)(y - dy + proc->GRAT[3]))
                    << 8;
              cx |= (uint32_t)image->GetPixel(x + proc->GRAT[0], y + proc->GRAT[1]) << 12;
            }
          } else {
            cx = (c & 3) | b << 2 | ((a >> 1) & 1) << 5 | (cur & 1) << 6 | ((g >> s) & 7) << 7;
          }
          bit = decoder->DecodeBit(&contexts[cx]);
        }
        cur = (cur << 1) | (uint32_t)bit;
        byte |= (uint32_t)bit << (7 - j);
        if (!NOMINAL) out[k] = (uint8_t)byte;
      }
      out[k] = (uint8_t)byte;
    }
  }
}

}  // namespace

CFX_Jbig2Bitmap* CFX_Jbig2RefinementRegionProc::Decode(CFX_Jbig2ArithDecoder* decoder,
                                                       CFX_Jbig2ArithContext* contexts) {
  if (GRW <= 0 || GRH <= 0) return New<CFX_Jbig2Bitmap>(m_pAllocator, GRW, GRH);
  CFX_Jbig2Bitmap* image = New<CFX_Jbig2Bitmap>(m_pAllocator, GRW, GRH);
  if (!image || !image->HasData()) {
    Delete(image);
    m_pAllocator->Error(
        "Generic refinement region decoding procedure: Create Image Failed with width = %d, "
        "height = %d\n",
        GRW, GRH);
    return nullptr;
  }
  image->Fill(0);
  // Clamp the offsets: beyond these every reference pixel lies outside the reference.
  int64_t limit = (int64_t)1 << 30;
  if (GRREFERENCEDX > limit) GRREFERENCEDX = (int)limit;
  if (GRREFERENCEDX < -limit) GRREFERENCEDX = (int)-limit;
  if (GRREFERENCEDY > limit) GRREFERENCEDY = (int)limit;
  if (GRREFERENCEDY < -limit) GRREFERENCEDY = (int)-limit;
  if (GRTEMPLATE == 0) {
    bool nominal = GRAT[0] == -1 && GRAT[1] == -1 && GRAT[2] == -1 && GRAT[3] == -1;
    if (nominal)
      DecodeRefinement<0, true>(this, image, decoder, contexts);
    else
      DecodeRefinement<0, false>(this, image, decoder, contexts);
  } else {
    DecodeRefinement<1, true>(this, image, decoder, contexts);
  }
  return image;
}

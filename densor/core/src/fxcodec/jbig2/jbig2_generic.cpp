/*
 * Decodes generic regions. The arithmetic path runs DecodeRowsAny, which picks a DecodeRows
 * instantiation for the template and for whether the AT pixels are nominal. Each pixel's context
 * comes from 24-bit windows over the two rows above plus the bits already decoded on its own row,
 * so only non-nominal AT pixels are read back from the image. StartDecodeArith keeps the image
 * slot, decoder, contexts, LTP and next row in the proc, and ContinueDecode resumes from them
 * after a pause. DecodeArithWhole runs the same loop without pauses, and StartDecodeMmr decodes a
 * whole region in one call.
 */
#include "fxcodec/jbig2/jbig2_generic.h"

#include "fxcodec/jbig2/jbig2_mmr.h"

namespace {

// Contexts coding SLTP, one per template (T.88 6.2.5.7).
constexpr uint32_t kSltpContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

// 24 bits of a row around byte k: byte k-1 in bits 23-16, k in 15-8, k+1 in 7-0; bytes outside
// the row's pixel bytes read as 0. Pixel 8k + j + d lies at bit 15 - j - d.
inline uint32_t RowWindow(const uint8_t* row, int k, int nbytes) {
  // A missing row, one above the top of the region, gives an all-zero window, so pixels above the
  // region read as 0.
  if (!row) return 0;
  uint32_t w = (uint32_t)row[k] << 8;
  if (k > 0) w |= (uint32_t)row[k - 1] << 16;
  // Only the row's pixel bytes are read, never stride padding: for the last byte, k + 1 adds
  // nothing.
  if (k + 1 < nbytes) w |= row[k + 1];
  return w;
}

// The context of pixel j of a byte from the windows of the two rows above and the bits decoded
// so far on this row (bit 0 the pixel to the left), without the AT pixels when !NOMINAL.
template <int T, bool NOMINAL>
inline uint32_t GenericContext(uint32_t w1, uint32_t w2, uint32_t cur, int j) {
  // Template 0, nominal: row y-2 gives x-2..x+2 at bits 15-11, row y-1 gives x-3..x+3 at bits
  // 10-4, and four left pixels fill bits 3-0. For j 0, w1 >> 12 brings bit 18 (pixel 8k-3) to
  // field bit 6. The general form drops the outer pixels and leaves bits 4, 10, 11 and 15 for
  // AtPixels.
  if (T == 0) {
    if (NOMINAL)
      return ((w2 >> (13 - j)) & 0x1F) << 11 | ((w1 >> (12 - j)) & 0x7F) << 4 | (cur & 0xF);
    return ((w2 >> (14 - j)) & 0x7) << 12 | ((w1 >> (13 - j)) & 0x1F) << 5 | (cur & 0xF);
  }
  // Template 1 makes 13 bits: row y-2 x-1..x+2, row y-1 x-2..x+3, three left pixels; the general
  // form ends row y-1 at x+2 and frees bit 3.
  if (T == 1) {
    if (NOMINAL)
      return ((w2 >> (13 - j)) & 0xF) << 9 | ((w1 >> (12 - j)) & 0x3F) << 3 | (cur & 0x7);
    return ((w2 >> (13 - j)) & 0xF) << 9 | ((w1 >> (13 - j)) & 0x1F) << 4 | (cur & 0x7);
  }
  // Template 2 makes 10 bits: row y-2 x-1..x+1, row y-1 x-2..x+2 (to x+1 in the general form,
  // freeing bit 2), two left pixels.
  if (T == 2) {
    if (NOMINAL)
      return ((w2 >> (14 - j)) & 0x7) << 7 | ((w1 >> (13 - j)) & 0x1F) << 2 | (cur & 0x3);
    return ((w2 >> (14 - j)) & 0x7) << 7 | ((w1 >> (14 - j)) & 0xF) << 3 | (cur & 0x3);
  }
  // Template 3 reads only row y-1, x-3..x+2 (to x+1 in the general form, freeing bit 4), plus four
  // left pixels: 10 bits.
  if (NOMINAL) return ((w1 >> (13 - j)) & 0x3F) << 4 | (cur & 0xF);
  return ((w1 >> (14 - j)) & 0x1F) << 5 | (cur & 0xF);
}

// The AT pixels of the general variant at their context bits.
template <int T>
inline uint32_t AtPixels(const CFX_Jbig2Bitmap* image, const int8_t* at, int x, int y) {
  // Only template 0 has four AT pixels; the others have one, placed at the bit GenericContext
  // leaves free.
  uint32_t c = (uint32_t)image->GetPixel(x + at[0], y + at[1]) << (T == 0 ? 4 : T == 1 ? 3 : T == 2 ? 2 : 4);
  if (T == 0) {
    c |= (uint32_t)image->GetPixel(x + at[2], y + at[3]) << 10;
    c |= (uint32_t)image->GetPixel(x + at[4], y + at[5]) << 11;
    c |= (uint32_t)image->GetPixel(x + at[6], y + at[7]) << 15;
  }
  return c;
}

template <int T, bool NOMINAL>
void DecodeRow(const CFX_Jbig2GenericRegionProc* proc, CFX_Jbig2Bitmap* image, int y,
               CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts) {
  int width = (int)proc->GBW;
  int nbytes = (width + 7) >> 3;
  uint8_t* out = image->GetLine(y);
  const uint8_t* l1 = y >= 1 ? image->GetLine(y - 1) : nullptr;
  const uint8_t* l2 = y >= 2 ? image->GetLine(y - 2) : nullptr;
  const CFX_Jbig2Bitmap* skip = proc->USESKIP ? proc->SKIP : nullptr;
  // cur restarts at 0 on each row, so pixels left of x 0 read as 0, and it runs on across byte
  // boundaries.
  uint32_t cur = 0;
  for (int k = 0; k < nbytes; ++k) {
    uint32_t w1 = RowWindow(l1, k, nbytes);
    uint32_t w2 = (T == 3) ? 0 : RowWindow(l2, k, nbytes);
    // The last byte may be partial: width 13 gives nbytes 2 and count 5 for k 1, so its low three
    // bits stay 0.
    int count = width - 8 * k < 8 ? width - 8 * k : 8;
    uint32_t byte = 0;
    for (int j = 0; j < count; ++j) {
      int x = 8 * k + j;
      int bit = 0;
      // A pixel set in SKIP becomes 0 without using a decoder bit, but still enters cur.
      if (!skip || !skip->GetPixel(x, y)) {
        uint32_t cx = GenericContext<T, NOMINAL>(w1, w2, cur, j);
        if (!NOMINAL) cx |= AtPixels<T>(image, proc->GBAT, x, y);
        bit = decoder->DecodeBit(&contexts[cx]);
      }
      cur = (cur << 1) | (uint32_t)bit;
      byte |= (uint32_t)bit << (7 - j);
      // The general variant may read AT pixels of this row: keep the row current.
      if (!NOMINAL) out[k] = (uint8_t)byte;
    }
    out[k] = (uint8_t)byte;
  }
}

// Decodes rows from *row to GBH - 1; returns 3 after a row where the pause asks, else 4.
template <int T, bool NOMINAL>
int DecodeRows(CFX_Jbig2GenericRegionProc* proc, CFX_Jbig2Bitmap* image, int* row,
               CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts,
               IFX_PauseQuery* pause) {
  int height = (int)proc->GBH;
  for (; *row < height; ++*row) {
    // On overrun the loop stops early and still reports finished; the rows not reached keep their
    // cleared contents.
    if (proc->m_bStopOnOverrun && decoder->IsOverrun()) break;
    int y = *row;
    // SLTP is decoded in a fixed context per template and toggles LTP, so LTP stays set across
    // runs of rows that repeat the row above.
    if (proc->TPGDON) proc->LTP ^= decoder->DecodeBit(&contexts[kSltpContext[T]]);
    if (proc->LTP)
      image->CopyLine(y, y - 1);
    else
      DecodeRow<T, NOMINAL>(proc, image, y, decoder, contexts);
    if (pause && pause->ShouldPause()) {
      // The row advances before returning so the next call starts at the following row instead of
      // decoding this one twice.
      ++*row;
      return JBIG2_STATUS_TOBECONTINUE;
    }
  }
  return JBIG2_STATUS_FINISHED;
}

int DecodeRowsAny(CFX_Jbig2GenericRegionProc* proc, CFX_Jbig2Bitmap* image, int* row,
                  CFX_Jbig2ArithDecoder* decoder, CFX_Jbig2ArithContext* contexts,
                  IFX_PauseQuery* pause) {
  bool nominal = proc->HasNominalAt();
  switch (proc->GBTEMPLATE) {
    case 0:
      return nominal ? DecodeRows<0, true>(proc, image, row, decoder, contexts, pause)
                     : DecodeRows<0, false>(proc, image, row, decoder, contexts, pause);
    case 1:
      return nominal ? DecodeRows<1, true>(proc, image, row, decoder, contexts, pause)
                     : DecodeRows<1, false>(proc, image, row, decoder, contexts, pause);
    case 2:
      return nominal ? DecodeRows<2, true>(proc, image, row, decoder, contexts, pause)
                     : DecodeRows<2, false>(proc, image, row, decoder, contexts, pause);
    default:
      return nominal ? DecodeRows<3, true>(proc, image, row, decoder, contexts, pause)
                     : DecodeRows<3, false>(proc, image, row, decoder, contexts, pause);
  }
}

// A new cleared image of the region's size, or null (reported) when it cannot get data.
CFX_Jbig2Bitmap* CreateRegionImage(CFX_Jbig2Allocator* allocator, uint32_t width,
                                   uint32_t height, const char* what) {
  CFX_Jbig2Bitmap* image = nullptr;
  // Sizes above 0x7fffffff are refused before the cast to int would turn them negative.
  if (width <= 0x7fffffff && height <= 0x7fffffff)
    image = CFX_Jbig2Object::New<CFX_Jbig2Bitmap>(allocator, (int)width, (int)height);
  // An image made without data is deleted too, so callers only ever see null or an image with
  // data.
  if (!image || !image->HasData()) {
    CFX_Jbig2Object::Delete(image);
    allocator->Error("%s decoding procedure: Create Image Failed with width = %d, height = %d\n",
                     what, (int)width, (int)height);
    return nullptr;
  }
  image->Fill(0);
  return image;
}

}  // namespace

bool CFX_Jbig2GenericRegionProc::HasNominalAt() const {
  switch (GBTEMPLATE) {
    case 0:
      return GBAT[0] == 3 && GBAT[1] == -1 && GBAT[2] == -3 && GBAT[3] == -1 && GBAT[4] == 2 &&
             GBAT[5] == -2 && GBAT[6] == -2 && GBAT[7] == -2;
    case 1:
      return GBAT[0] == 3 && GBAT[1] == -1;
    default:
      return GBAT[0] == 2 && GBAT[1] == -1;
  }
}

int CFX_Jbig2GenericRegionProc::StartDecodeArith(CFX_Jbig2Bitmap** image,
                                                 CFX_Jbig2ArithDecoder* decoder,
                                                 CFX_Jbig2ArithContext* contexts,
                                                 IFX_PauseQuery* pause) {
  // An empty region finishes without touching the slot or the decoder, so *image may still be null
  // afterwards.
  if (GBW == 0 || GBH == 0) {
    m_ProssiveStatus = JBIG2_STATUS_FINISHED;
    return m_ProssiveStatus;
  }
  m_ProssiveStatus = JBIG2_STATUS_RUNNING;
  m_pPause = pause;
  if (!*image) {
    *image = CreateRegionImage(m_pAllocator, GBW, GBH, "Generic region");
    if (!*image) {
      m_ProssiveStatus = JBIG2_STATUS_ERROR;
      return m_ProssiveStatus;
    }
  } else {
    (*image)->Fill(0);
  }
  // The slot's address is kept for DecodeArith, so it must stay valid until the region is
  // finished.
  m_pImage = image;
  m_DecodeType = 1;
  m_pArithDecoder = decoder;
  m_gbContext = contexts;
  LTP = 0;
  m_loopIndex = 0;
  return DecodeArith(pause);
}

int CFX_Jbig2GenericRegionProc::ContinueDecode(IFX_PauseQuery* pause) {
  if (m_ProssiveStatus != JBIG2_STATUS_TOBECONTINUE) return m_ProssiveStatus;
  return DecodeArith(pause);
}

int CFX_Jbig2GenericRegionProc::DecodeArith(IFX_PauseQuery* pause) {
  m_pPause = pause;
  int firstRow = m_loopIndex;
  m_ProssiveStatus =
      DecodeRowsAny(this, *m_pImage, &m_loopIndex, m_pArithDecoder, m_gbContext, pause);
  // The rect spans only the rows this call decoded: pausing after rows 0-9 gives rows 0 to 10, and
  // the next call starts at 10. It is set before the counter is reset on finish.
  m_ReplaceRect = {0, firstRow, (int)GBW, m_loopIndex};
  if (m_ProssiveStatus == JBIG2_STATUS_FINISHED) m_loopIndex = 0;
  return m_ProssiveStatus;
}

CFX_Jbig2Bitmap* CFX_Jbig2GenericRegionProc::DecodeArithWhole(CFX_Jbig2ArithDecoder* decoder,
                                                              CFX_Jbig2ArithContext* contexts) {
  CFX_Jbig2Bitmap* image = CreateRegionImage(m_pAllocator, GBW, GBH, "Generic region");
  if (!image) return nullptr;
  int row = 0;
  LTP = 0;
  // Without a pause query the loop never pauses, so the whole region is decoded; the status and
  // m_loopIndex are left alone.
  DecodeRowsAny(this, image, &row, decoder, contexts, nullptr);
  return image;
}

int CFX_Jbig2GenericRegionProc::StartDecodeMmr(CFX_Jbig2Bitmap** image, CFX_Jbig2Stream* stream,
                                               IFX_PauseQuery* pause) {
  // Unlike StartDecodeArith, an image already in the slot is not reused: a new one always replaces
  // it.
  CFX_Jbig2Bitmap* result = CreateRegionImage(m_pAllocator, GBW, GBH, "Generic region");
  if (!result) {
    *image = nullptr;
    m_ProssiveStatus = JBIG2_STATUS_ERROR;
    return m_ProssiveStatus;
  }
  // The bit position is passed in and written back, so the stream continues right after the coded
  // data.
  int bitpos = (int)stream->GetBitPos();
  if (!Jbig2DecodeMmr(stream->GetData(), stream->GetLength(), &bitpos, result->m_pData,
                      result->m_nWidth, result->m_nHeight, result->m_nStride)) {
    Delete(result);
    *image = nullptr;
    m_ProssiveStatus = JBIG2_STATUS_ERROR;
    return m_ProssiveStatus;
  }
  stream->SetBitPos((uint32_t)bitpos);
  // The fax decoder writes 1 for white; JBIG2 images use 1 for black.
  uint8_t* data = result->m_pData;
  size_t bytes = (size_t)result->m_nStride * result->m_nHeight;
  for (size_t i = 0; i < bytes; ++i) data[i] = (uint8_t)~data[i];
  // Bits past the width read as white for later decoding.
  int lineBytes = result->LineBytes();
  // Keeps only the bits of the last pixel byte inside the width: width 13 gives (8 - 5) & 7 = 3
  // and mask 0xF8, and a multiple of 8 gives 0xFF.
  uint8_t lastMask = (uint8_t)(0xFF << ((8 - (result->m_nWidth & 7)) & 7));
  for (int y = 0; y < result->m_nHeight; ++y) {
    uint8_t* row = result->GetLine(y);
    row[lineBytes - 1] &= lastMask;
    // Stride padding was turned to 1 by the inversion and is cleared again.
    for (int b = lineBytes; b < result->m_nStride; ++b) row[b] = 0;
  }
  *image = result;
  m_ProssiveStatus = JBIG2_STATUS_FINISHED;
  return m_ProssiveStatus;
}

// Pattern dictionaries (T.88 6.7) and halftone regions (T.88 6.6) with their gray-scale images
// (T.88 Annex C.5).
#include "fxcodec/jbig2/jbig2_halftone.h"

#include <string.h>

#include "fxcodec/jbig2/jbig2_generic.h"

namespace {

// The nominal AT pixels of each template, which every gray-scale plane uses.
void SetNominalAt(int gbTemplate, int8_t* at) {
  // All eight entries are cleared first, so templates 1 to 3 leave the unused ones at 0; template
  // 3 takes the else branch with (2, -1).
  static const int8_t kTemplate0[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  for (int i = 0; i < 8; ++i) at[i] = 0;
  if (gbTemplate == 0) {
    for (int i = 0; i < 8; ++i) at[i] = kTemplate0[i];
  } else if (gbTemplate == 1) {
    at[0] = 3;
    at[1] = -1;
  } else {
    at[0] = 2;
    at[1] = -1;
  }
}

// Grid position of cell (ng, mg): 32-bit arithmetic as the standard gives it, shifted by 8.
inline void CellPosition(const CFX_Jbig2HalftoneRegionProc* p, uint32_t mg, uint32_t ng, int* x,
                         int* y) {
  // The sums are formed in 64 bits and truncated to 32, so overflow wraps as 32-bit arithmetic
  // would. Example: HGX 0x300, HGY 0, HRX 0x80, HRY 0x100, mg 1, ng 2 give gx 0x500, so x 5, and
  // gy -0x180, so y -2.
  int32_t gx = (int32_t)(uint32_t)((int64_t)p->HGX + (int64_t)mg * p->HRY + (int64_t)ng * p->HRX);
  int32_t gy = (int32_t)(uint32_t)((int64_t)p->HGY + (int64_t)mg * p->HRX - (int64_t)ng * p->HRY);
  *x = gx >> 8;
  *y = gy >> 8;
}

}  // namespace

CFX_Jbig2PatternDict* CFX_Jbig2PatternDictProc::Decode(CFX_Jbig2ArithDecoder* decoder,
                                                       CFX_Jbig2ArithContext* contexts,
                                                       CFX_Jbig2Stream* stream) {
  CFX_Jbig2Allocator* al = m_pAllocator;
  CFX_Jbig2PatternDict* dict = New<CFX_Jbig2PatternDict>(al);
  if (!dict) return nullptr;
  // ParsePatternDict caps GRAYMAX at 65535, so this cannot wrap to 0.
  uint32_t numPats = GRAYMAX + 1;
  dict->HDPATS = Jbig2AllocZeroed<CFX_Jbig2Bitmap*>(al, numPats);
  if (!dict->HDPATS) {
    Delete(dict);
    return nullptr;
  }
  dict->NUMPATS = numPats;
  CFX_Jbig2GenericRegionProc grd(al);
  grd.MMR = HDMMR;
  // All patterns are decoded as one strip side by side: HDPW 4 and GRAYMAX 3 give a bitmap 16
  // pixels wide.
  grd.GBW = (uint32_t)HDPW * numPats;
  grd.GBH = HDPH;
  grd.GBTEMPLATE = HDTEMPLATE;
  grd.TPGDON = 0;
  grd.USESKIP = 0;
  SetNominalAt(HDTEMPLATE, grd.GBAT);
  // The first AT pixel points HDPW to the left, at the same pixel of the previous pattern.
  grd.GBAT[0] = (int8_t)-(int)HDPW;
  grd.GBAT[1] = 0;
  CFX_Jbig2Bitmap* collective = nullptr;
  // The status is ignored; success is judged by whether collective was made. HDPW 0 gives GBW 0,
  // for which arithmetic decoding finishes without an image, so the dictionary fails.
  if (HDMMR)
    grd.StartDecodeMmr(&collective, stream, nullptr);
  else
    grd.StartDecodeArith(&collective, decoder, contexts, nullptr);
  if (!collective) {
    Delete(dict);
    return nullptr;
  }
  for (uint32_t g = 0; g < numPats; ++g) {
    // Pattern g is the slice starting at x = HDPW * g, so every pattern is HDPW x HDPH.
    dict->HDPATS[g] = collective->SubImage((int)(HDPW * g), 0, HDPW, HDPH);
    if (!dict->HDPATS[g] || !dict->HDPATS[g]->HasData()) {
      Delete(collective);
      Delete(dict);
      return nullptr;
    }
  }
  Delete(collective);
  return dict;
}

uint32_t* CFX_Jbig2GrayScaleProc::Decode(CFX_Jbig2ArithDecoder* decoder,
                                         CFX_Jbig2ArithContext* contexts,
                                         CFX_Jbig2Stream* stream) {
  CFX_Jbig2Allocator* al = m_pAllocator;
  // The planes array starts zeroed so cleanup can walk all GSBPP slots, however far decoding got.
  CFX_Jbig2Bitmap** planes = Jbig2AllocZeroed<CFX_Jbig2Bitmap*>(al, GSBPP);
  uint32_t* values = static_cast<uint32_t*>(al->AllocArray3(GSW, GSH, 4));
  auto cleanup = [&]() {
    if (planes) {
      for (uint32_t j = 0; j < GSBPP; ++j) Delete(planes[j]);
      al->Free(planes);
    }
  };
  // values is freed apart from cleanup, since on success it is returned instead.
  if (!planes || !values) {
    cleanup();
    al->Free(values);
    return nullptr;
  }
  CFX_Jbig2GenericRegionProc grd(al);
  grd.MMR = GSMMR;
  grd.GBW = GSW;
  grd.GBH = GSH;
  grd.GBTEMPLATE = GSTEMPLATE;
  grd.TPGDON = 0;
  grd.USESKIP = GSUSESKIP;
  grd.SKIP = GSKIP;
  SetNominalAt(GSTEMPLATE, grd.GBAT);
  // Planes go from most significant down through one proc and one context array, so arithmetic
  // statistics carry from plane to plane.
  for (int j = (int)GSBPP - 1; j >= 0; --j) {
    if (GSMMR) {
      grd.StartDecodeMmr(&planes[j], stream, nullptr);
      if (planes[j]) {
        // After each MMR plane the stream is aligned and moved 3 bytes on before the next plane.
        stream->AlignByte();
        stream->Offset(3);
      }
    } else {
      grd.StartDecodeArith(&planes[j], decoder, contexts, nullptr);
    }
    if (!planes[j]) {
      cleanup();
      al->Free(values);
      return nullptr;
    }
    // Gray-code decoding: each plane is XORed with the one above it.
    if (j < (int)GSBPP - 1) planes[j]->ComposeFrom(0, 0, planes[j + 1], JBIG2_COMPOSE_XOR);
  }
  // After the XOR pass plane j holds bit j of each value: Gray-coded pixels 1 (top) and 1 make
  // plane 0 hold 0, so the value is 2.
  for (uint32_t y = 0; y < GSH; ++y) {
    uint32_t* row = values + (size_t)y * GSW;
    memset(row, 0, (size_t)GSW * sizeof(uint32_t));
    for (uint32_t j = 0; j < GSBPP; ++j) {
      const uint8_t* bits = planes[j]->GetLine((int)y);
      for (uint32_t x = 0; x < GSW; ++x) row[x] |= (uint32_t)((bits[x >> 3] >> (7 - (x & 7))) & 1) << j;
    }
  }
  cleanup();
  return values;
}

CFX_Jbig2Bitmap* CFX_Jbig2HalftoneRegionProc::Decode(CFX_Jbig2ArithDecoder* decoder,
                                                     CFX_Jbig2ArithContext* contexts,
                                                     CFX_Jbig2Stream* stream) {
  CFX_Jbig2Allocator* al = m_pAllocator;
  // The cell count is formed in 64 bits so a large HGW x HGH cannot wrap below the limit.
  if ((uint64_t)HGW * HGH > jbig2_limits::kMaxHalftoneCells) {
    al->Error("halftone region decoding procedure: grid too large.");
    return nullptr;
  }
  if (!CFX_Jbig2Bitmap::SizeAllowed(HBW, HBH)) return nullptr;
  CFX_Jbig2Bitmap* region = New<CFX_Jbig2Bitmap>(al, HBW, HBH);
  if (!region || !region->HasData()) {
    Delete(region);
    return nullptr;
  }
  // Every pixel starts at HDEFPIXEL, and an empty grid returns just that background.
  region->Fill(HDEFPIXEL);
  if (HGW == 0 || HGH == 0) return region;
  CFX_Jbig2Bitmap* skip = nullptr;
  // The skip mask is built only for arithmetic coding; a cell is skipped when its pattern would
  // lie wholly left of, right of, above or below the region, tested in 64 bits so positions cannot
  // wrap.
  if (!HMMR && HENABLESKIP) {
    skip = New<CFX_Jbig2Bitmap>(al, (int)HGW, (int)HGH);
    if (!skip || !skip->HasData()) {
      Delete(skip);
      Delete(region);
      return nullptr;
    }
    skip->Fill(0);
    for (uint32_t mg = 0; mg < HGH; ++mg) {
      for (uint32_t ng = 0; ng < HGW; ++ng) {
        int x, y;
        CellPosition(this, mg, ng, &x, &y);
        if ((int64_t)x + HPW <= 0 || x >= HBW || (int64_t)y + HPH <= 0 || y >= HBH)
          skip->SetPixel((int)ng, (int)mg, 1);
      }
    }
  }
  // hbpp is the smallest bit count, at least 1, that can index HNUMPATS patterns: 1 or 2 give 1, 3
  // gives 2, 256 gives 8, 257 gives 9.
  uint32_t hbpp = 1;
  while ((uint64_t(1) << hbpp) < HNUMPATS) ++hbpp;
  CFX_Jbig2GrayScaleProc gsd(al);
  gsd.GSMMR = HMMR;
  gsd.GSUSESKIP = HMMR ? 0 : HENABLESKIP;
  gsd.GSBPP = hbpp;
  gsd.GSW = HGW;
  gsd.GSH = HGH;
  gsd.GSTEMPLATE = HTEMPLATE;
  gsd.GSKIP = skip;
  uint32_t* values = gsd.Decode(decoder, contexts, stream);
  Delete(skip);
  if (!values) {
    Delete(region);
    return nullptr;
  }
  for (uint32_t mg = 0; mg < HGH; ++mg) {
    for (uint32_t ng = 0; ng < HGW; ++ng) {
      int x, y;
      CellPosition(this, mg, ng, &x, &y);
      uint32_t v = values[(size_t)mg * HGW + ng];
      // A gray value past the last pattern uses the last pattern.
      if (v >= HNUMPATS) v = HNUMPATS - 1;
      // Cells are composed row by row with the region's operator, so a later cell combines over
      // any earlier one it overlaps.
      region->ComposeFrom(x, y, HPATS[v], (JBig2ComposeOp)HCOMBOP);
    }
  }
  al->Free(values);
  return region;
}

int CFX_Jbig2Decoder::ParsePatternDict(CFX_Jbig2Segment* segment, IFX_PauseQuery*) {
  uint8_t flags;
  CFX_Jbig2PatternDictProc pdd(m_pAllocator);
  // Any short read among the flags, pattern width, pattern height and GRAYMAX fails before
  // decoding starts.
  if (m_pStream->ReadByte(&flags) != 0 || m_pStream->ReadByte(&pdd.HDPW) != 0 ||
      m_pStream->ReadByte(&pdd.HDPH) != 0 || m_pStream->ReadInteger(&pdd.GRAYMAX) != 0) {
    m_pAllocator->Error("pattern dictionary segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  if (pdd.GRAYMAX > 65535) {
    m_pAllocator->Error("pattern dictionary segment : too max gray max.");
    return JBIG2_ERROR_LIMIT;
  }
  pdd.HDMMR = flags & 1;
  pdd.HDTEMPLATE = (flags >> 1) & 3;
  segment->m_nResultType = JBIG2_PATTERN_DICT_POINTER;
  CFX_Jbig2PatternDict* dict;
  if (pdd.HDMMR) {
    dict = pdd.Decode(nullptr, nullptr, m_pStream);
    if (!dict) return JBIG2_ERROR_FATAL;
    m_pStream->AlignByte();
  } else {
    // Each segment gets fresh zeroed contexts sized by its template: 65536 for template 0, down to
    // 1024 for templates 2 and 3.
    CFX_Jbig2ArithContext* contexts = Jbig2AllocZeroed<CFX_Jbig2ArithContext>(
        m_pAllocator, Jbig2GenericContextCount(pdd.HDTEMPLATE));
    CFX_Jbig2ArithDecoder* decoder = New<CFX_Jbig2ArithDecoder>(m_pAllocator, m_pStream);
    // Either allocation failing leaves dict null; the decoder and contexts are released on every
    // outcome before the check.
    dict = contexts && decoder ? pdd.Decode(decoder, contexts, m_pStream) : nullptr;
    Delete(decoder);
    m_pAllocator->Free(contexts);
    if (!dict) return JBIG2_ERROR_FATAL;
    m_pStream->AlignByte();
    // Only the arithmetic path moves 2 bytes on after aligning; the MMR path just aligns.
    m_pStream->Offset(2);
  }
  segment->m_pResult = dict;
  return JBIG2_SUCCESS;
}

int CFX_Jbig2Decoder::ParseHalftoneRegion(CFX_Jbig2Segment* segment, IFX_PauseQuery*) {
  CFX_Jbig2RegionInfo ri;
  uint8_t flags;
  CFX_Jbig2HalftoneRegionProc hrd(m_pAllocator);
  if (ParseRegionInfo(&ri) != JBIG2_SUCCESS || m_pStream->ReadByte(&flags) != 0 ||
      m_pStream->ReadInteger(&hrd.HGW) != 0 || m_pStream->ReadInteger(&hrd.HGH) != 0 ||
      m_pStream->ReadInteger(&hrd.HGX) != 0 || m_pStream->ReadInteger(&hrd.HGY) != 0 ||
      m_pStream->ReadShortInteger(&hrd.HRX) != 0 || m_pStream->ReadShortInteger(&hrd.HRY) != 0) {
    m_pAllocator->Error("halftone region segment : data header too short.");
    return JBIG2_ERROR_TOO_SHORT;
  }
  hrd.HBW = ri.width;
  hrd.HBH = ri.height;
  // Flag bits: 0 MMR, 1-2 template, 3 skip enable, 4-6 combination operator, 7 default pixel.
  hrd.HMMR = flags & 1;
  hrd.HTEMPLATE = (flags >> 1) & 3;
  hrd.HENABLESKIP = (flags >> 3) & 1;
  hrd.HCOMBOP = (flags >> 4) & 7;
  hrd.HDEFPIXEL = (flags >> 7) & 1;
  // Exactly one referred segment is accepted; it must be of type 16 and hold a pattern dictionary
  // with at least one pattern.
  if (segment->m_nReferredCount != 1) {
    m_pAllocator->Error("halftone region segment : refered to segment count not equals 1");
    return JBIG2_ERROR_FATAL;
  }
  CFX_Jbig2Segment* referred = FindSegment(segment->m_pReferredNumbers[0]);
  if (!referred || referred->Type() != 16) {
    m_pAllocator->Error("halftone region segment : refered to segment is not pattern dict");
    return JBIG2_ERROR_FATAL;
  }
  CFX_Jbig2PatternDict* patterns = referred->m_nResultType == JBIG2_PATTERN_DICT_POINTER
                                       ? static_cast<CFX_Jbig2PatternDict*>(referred->m_pResult)
                                       : nullptr;
  if (!patterns || patterns->NUMPATS == 0) {
    m_pAllocator->Error("halftone region segment : has no patterns input");
    return JBIG2_ERROR_FATAL;
  }
  hrd.HNUMPATS = patterns->NUMPATS;
  hrd.HPATS = patterns->HDPATS;
  // The first pattern's size stands for all of them, since CFX_Jbig2PatternDictProc::Decode cuts
  // every pattern to HDPW x HDPH.
  hrd.HPW = patterns->HDPATS[0]->m_nWidth;
  hrd.HPH = patterns->HDPATS[0]->m_nHeight;
  segment->m_nResultType = JBIG2_IMAGE_POINTER;
  CFX_Jbig2Bitmap* image;
  if (hrd.HMMR) {
    image = hrd.Decode(nullptr, nullptr, m_pStream);
    if (!image) return JBIG2_ERROR_FATAL;
    m_pStream->AlignByte();
  } else {
    CFX_Jbig2ArithContext* contexts = Jbig2AllocZeroed<CFX_Jbig2ArithContext>(
        m_pAllocator, Jbig2GenericContextCount(hrd.HTEMPLATE));
    CFX_Jbig2ArithDecoder* decoder = New<CFX_Jbig2ArithDecoder>(m_pAllocator, m_pStream);
    image = contexts && decoder ? hrd.Decode(decoder, contexts, m_pStream) : nullptr;
    Delete(decoder);
    m_pAllocator->Free(contexts);
    if (!image) return JBIG2_ERROR_FATAL;
    m_pStream->AlignByte();
    m_pStream->Offset(2);
  }
  // Type 20 is an intermediate region: the image stays on the segment for later segments and is
  // not composed.
  if (segment->Type() == 20) {
    segment->m_pResult = image;
    return JBIG2_SUCCESS;
  }
  // Otherwise the image is combined onto the page and then freed; ComposeRegion's code is
  // returned, so a striped page that cannot grow fails here.
  int result = ComposeRegion(ri, image, nullptr);
  Delete(image);
  return result;
}

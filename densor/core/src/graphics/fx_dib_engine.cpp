// Image stretching: weight tables, the two-pass resampler and row sampling.
//
// The resampler works in two passes: each source row of the source clip is resampled
// horizontally into an intermediate buffer (one row per source row, destination-clip columns),
// then the intermediate columns are resampled vertically into destination rows. Weights are 16.16
// fixed point, so the inner loops are integer multiply-adds. Pixels with alpha are premultiplied
// in the horizontal pass and divided back after the vertical one.
//
// Reductions of opaque grey and colour images (a 600-dpi scan brought to 150 dpi) take the same
// area-averaging weights in the other order: source rows are summed into the one or two
// destination rows they cover as they arrive, and only finished destination rows are resampled
// horizontally. Nothing the size of the source is held, and the per-pixel work falls with the
// reduction.
#include <cmath>

#include "fxcodec/fx_codec.h"
#include "fx_dib_int.h"

namespace {

// Sources of more pixels than this return to the caller after starting and go on in Continue.
const int kMaxProgressivePixels = 999999;
// Rows between two pause checks in the horizontal pass.
const int kRowsPerPauseCheck = 10;
// Extra source pixels kept around the source clip so that interpolation taps at a clip's edge
// read real pixels (a clipped stretch then equals the same part of an unclipped one).
const int kClipMargin = 2;

// Cubic convolution kernel (parameter -1) in 8.8 fixed point, indexed by distance × 256 for
// distances 0 to 2.
struct BicubicTable {
  int v[513];
  BicubicTable() {
    for (int i = 0; i <= 512; i++) {
      double x = i / 256.0;
      double k = x <= 1 ? x * x * x - 2 * x * x + 1 : -x * x * x + 5 * x * x - 8 * x + 4;
      v[i] = static_cast<int>(k * 256 + 0.5);
    }
    v[512] = 0;
  }
};
const BicubicTable& Bicubic() {
  static const BicubicTable table;
  return table;
}

inline int ClampInt(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFX_WeightTable

CFX_WeightTable::CFX_WeightTable() : m_DestMin(0), m_ItemSize(0), m_pWeightTables(nullptr) {}

CFX_WeightTable::~CFX_WeightTable() {
  FX_Free(m_pWeightTables);
}

// Rebuilds the table for one axis, with one item per destination pixel in [destMin, destMax). Each
// item holds m_SrcStart, m_SrcEnd and 16.16 weights for the source pixels in between, kept inside
// [srcMin, srcMax). A negative destLen mirrors the axis. On every false return the table is left
// freed.
bool CFX_WeightTable::Calc(int destLen, int destMin, int destMax, int srcLen, int srcMin,
                           int srcMax, int flags) {
  // Freeing first lets the same object be recalculated, as the reduction path does for both axes.
  FX_Free(m_pWeightTables);
  m_pWeightTables = nullptr;
  if (destLen == 0 || destMax <= destMin || srcMax <= srcMin) return false;
  float scalef = static_cast<float>(srcLen) / static_cast<float>(destLen);
  double scale = scalef;
  // When mirrored, scale is negative, so j * scale + srcLen counts back from the far source edge.
  double base = destLen < 0 ? srcLen : 0;
  double absScale = std::fabs(scale);
  bool bBicubic = (flags & FXDIB_BICUBIC_INTERPOL) != 0;
  // Room for the source pixels one destination pixel can span, plus one tap of spill or the extra
  // taps of the cubic kernel. For example, a 4× reduction gives 5 taps, and bicubic enlarging
  // gives 4.
  int taps = static_cast<int>(std::ceil(absScale)) + (bBicubic ? 3 : 1);
  if (taps > 0x10000) return false;
  // Eight bytes for the start and end indices, then four per weight.
  m_ItemSize = 8 + 4 * taps;
  m_DestMin = destMin;
  // Keeps m_ItemSize × (destMax − destMin) below 0x3ffffffc, so the size sum cannot overflow.
  if (0x3ffffffc / m_ItemSize < destMax - destMin) return false;
  size_t size = static_cast<size_t>(m_ItemSize) * (destMax - destMin) + 4;
  m_pWeightTables = static_cast<FX_LPBYTE>(FX_Alloc(size));
  if (!m_pWeightTables) return false;
  FXSYS_memset(m_pWeightTables, 0, size);

  // Reductions that allow smoothing take this branch even when the interpolation flags are set.
  // Those flags only affect enlargements.
  if (!(flags & FXDIB_NOSMOOTH) && absScale >= 1) {
    // Area averaging: each source pixel weighs by how much of the destination pixel it covers.
    for (int j = destMin; j < destMax; j++) {
      PixelWeight* w = GetPixelWeight(j);
      // [a, b) is the destination pixel's extent in source coordinates. A mirrored axis gives a >
      // b, hence the swap.
      double a = j * scale + base, b = a + scale;
      double lo = a < b ? a : b, hi = a < b ? b : a;
      int start = static_cast<int>(std::floor(lo));
      int end = static_cast<int>(std::ceil(hi));
      if (start < srcMin) start = srcMin;
      if (end > srcMax - 1) end = srcMax - 1;
      // Caps the span at the table's tap count, so the weights never overrun the item.
      if (end > start + taps - 1) end = start + taps - 1;
      // The span clipped to nothing: one zero weight on the nearest valid pixel keeps the item
      // usable.
      if (end < start) {
        w->m_SrcStart = w->m_SrcEnd = start < srcMax - 1 ? start : srcMax - 1;
        w->m_Weights[0] = 0;
        continue;
      }
      w->m_SrcStart = start;
      w->m_SrcEnd = end;
      for (int i = start; i <= end; i++) {
        // [l, r) is the part of destination pixel j covered by source pixel i. For example, with
        // 600 → 150 (scale 4) and j = 10, source pixels 40–43 each cover 0.25, giving 16384
        // apiece. Pixel 44 covers nothing and is dropped from the end.
        double d0 = (i - base) / scale, d1 = (i + 1 - base) / scale;
        double l = d0 < d1 ? d0 : d1, r = d0 < d1 ? d1 : d0;
        if (l < j) l = j;
        if (r > j + 1) r = j + 1;
        if (r <= l) {
          // A rounded-up end that adds nothing is trimmed from the span instead of keeping a zero
          // weight.
          if (i == end) {
            w->m_SrcEnd = end - 1 >= start ? end - 1 : start;
            break;
          }
          w->m_Weights[i - start] = 0;
          continue;
        }
        w->m_Weights[i - start] = static_cast<int>(std::floor((r - l) * 65536 + 0.5));
      }
    }
    return true;
  }

  for (int j = destMin; j < destMax; j++) {
    PixelWeight* w = GetPixelWeight(j);
    // t is the centre of destination pixel j in source coordinates. Enlarging 2× (scale 0.5), j =
    // 3 gives t = 1.75.
    double t = j * scale + scale / 2 + base;
    float u = static_cast<float>(t);
    if (flags & FXDIB_INTERPOL) {
      int start = ClampInt(static_cast<int>(std::floor(u - 0.5f)), srcMin, srcMax - 1);
      int end = ClampInt(static_cast<int>(std::floor(u + 0.5f)), srcMin, srcMax - 1);
      w->m_SrcStart = start;
      if (start == end) {
        w->m_SrcEnd = start;
        w->m_Weights[0] = 65536;
      } else {
        w->m_SrcEnd = end;
        // The second pixel's share is the distance of t past the first pixel's centre. For t =
        // 1.75 and start 1, the weights are 49152 and 16384.
        int second = static_cast<int>(std::floor((t - start - 0.5) * 65536 + 0.5));
        second = ClampInt(second, 0, 65536);
        w->m_Weights[1] = second;
        w->m_Weights[0] = 65536 - second;
      }
    } else if (bBicubic) {
      const int* k = Bicubic().v;
      int a = static_cast<int>(std::floor(u - 0.5f));
      // f is the fraction of the way from pixel a's centre to the next, in 1/256 units. The four
      // taps sit at distances 1+f, f, 1−f and 2−f, and the ×256 turns 8.8 values into 16.16. The
      // outer weights can be negative.
      int f = ClampInt(static_cast<int>(std::floor((t - a - 0.5) * 256 + 0.5)), 0, 256);
      int pos[4] = {a - 1, a, a + 1, a + 2};
      int weight[4] = {k[256 + f] * 256, k[f] * 256, k[256 - f] * 256, k[512 - f] * 256};
      // Taps outside the source clip fold onto its edge pixels.
      int count = 0;
      for (int n = 0; n < 4; n++) {
        int p = ClampInt(pos[n], srcMin, srcMax - 1);
        // Clamping only repeats the previous position, so a folded tap merges into the last
        // weight. For example, with a = 0 and srcMin 0, positions −1, 0, 1, 2 become 0, 0, 1, 2:
        // three entries, with the first two weights added.
        if (count > 0 && w->m_SrcStart + count - 1 == p) {
          w->m_Weights[count - 1] += weight[n];
        } else {
          if (count == 0) w->m_SrcStart = p;
          w->m_Weights[count++] = weight[n];
        }
      }
      w->m_SrcEnd = w->m_SrcStart + count - 1;
    } else {
      // Nearest neighbour: the source pixel containing the destination pixel's centre, at full
      // weight.
      int p = ClampInt(static_cast<int>(std::floor(u)), srcMin, srcMax - 1);
      w->m_SrcStart = w->m_SrcEnd = p;
      w->m_Weights[0] = 65536;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// CFX_StretchEngine

class CFX_StretchEngine {
 public:
  CFX_StretchEngine(IFX_ScanlineComposer* pDest, int destFormat, int destWidth, int destHeight,
                    const CFX_IntRect& clip, const CFX_BitmapSource* pSrc, int flags);
  ~CFX_StretchEngine();

  // False when the buffers or tables cannot be made.
  bool StartStretchHorz();
  // True when it stopped for the pause.
  bool Continue(IFX_PauseQuery* pPause);
  bool IsLarge() const {
    return static_cast<int64_t>(m_SrcWidth) * m_SrcHeight > kMaxProgressivePixels;
  }

 private:
  bool StretchHorz(IFX_PauseQuery* pPause);
  void StretchVert();
  // The reduction path: true when it stopped for the pause.
  bool CanReduceRowsFirst() const;
  bool StartReduceRowsFirst();
  bool ReduceRowsFirst(IFX_PauseQuery* pPause);
  void EmitReducedRow(int row, const int* acc);
  void HorzRow(FX_LPCBYTE src, FX_LPCBYTE srcMask, FX_LPBYTE dest, FX_LPBYTE destAlpha);
  template <int kChannels, int kStep, bool kClamp>
  void HorzColourRow(FX_LPCBYTE src, FX_LPBYTE dest);
  template <bool kClamp>
  void VertRow(const int* acc, const int* alphaAcc);

  // Destination DIB format code; its low byte is the bits per pixel.
  int m_DestFormat;
  int m_DestBpp;
  int m_SrcBpp;
  // Taken from bit 0x200 of the source format.
  bool m_bHasAlpha;
  IFX_ScanlineComposer* m_pDestBitmap;
  int m_DestWidth;
  int m_DestHeight;
  CFX_IntRect m_DestClip;
  // One destination-clip row, filled by VertRow or EmitReducedRow and passed to ComposeScanline.
  FX_LPBYTE m_pDestScanline;
  // Per-pixel alpha row for the destination, allocated only when the source has a separate alpha
  // mask and alpha.
  FX_LPBYTE m_pDestMaskScanline;
  // Source pixels the destination clip needs, widened by kClipMargin and cut to the source bounds.
  CFX_IntRect m_SrcClip;
  const CFX_BitmapSource* m_pSource;
  int m_SrcWidth;
  int m_SrcHeight;
  int m_SrcPitch;
  // Bytes per intermediate row: destination-clip width at m_DestBpp, rounded up to 4 bytes.
  int m_InterPitch;
  int m_ExtraMaskPitch;
  // One intermediate row per source-clip row, holding horizontally resampled pixels. Row 0 is
  // m_SrcClip.top.
  FX_LPBYTE m_pInterBuf;
  // Alpha per intermediate pixel, parallel to m_pInterBuf, for sources with a separate mask.
  FX_LPBYTE m_pExtraAlphaBuf;
  // The conversion case, fixed in the constructor. 1 and 2 are 1bpp to 8bpp or colour. 3 and 4 are
  // 8bpp without or with alpha. 5 and 6 are palette to colour without or with alpha. 7 and 8 are
  // colour without or with alpha.
  int m_TransMethod;
  int m_Flags;
  CFX_WeightTable m_WeightTable;
  // Next source row to read. It survives pauses so Continue resumes there.
  int m_CurRow;
  // 0 before starting, 1 while source rows are still being read, 2 once output is finished.
  int m_State;

  int m_Channels;       // colour bytes resampled per pixel
  int m_DestBytes;      // bytes per destination (and intermediate) pixel
  // Each palette entry as three colour bytes in the destination's byte order, plus 0xff.
  FX_BYTE m_PaletteBytes[256][4];

  // Reduction path: the vertical weights, and the sums of the destination row under way and of
  // the next one (a source row can straddle the two), each a whole source row of bytes wide.
  bool m_bRowsFirst = false;
  CFX_WeightTable m_VertTable;
  int* m_pRowSums = nullptr;
  int* m_pNextSums = nullptr;
  int m_SumRow = 0;  // the destination row m_pRowSums collects
};

CFX_StretchEngine::CFX_StretchEngine(IFX_ScanlineComposer* pDest, int destFormat, int destWidth,
                                     int destHeight, const CFX_IntRect& clip,
                                     const CFX_BitmapSource* pSrc, int flags)
    : m_DestFormat(destFormat),
      m_DestBpp(destFormat & 0xff),
      m_SrcBpp(pSrc->GetBPP()),
      m_bHasAlpha((pSrc->GetFormat() & 0x200) != 0),
      m_pDestBitmap(pDest),
      m_DestWidth(destWidth),
      m_DestHeight(destHeight),
      m_DestClip(clip),
      m_pDestScanline(nullptr),
      m_pDestMaskScanline(nullptr),
      m_pSource(pSrc),
      m_SrcWidth(pSrc->GetWidth()),
      m_SrcHeight(pSrc->GetHeight()),
      m_SrcPitch(static_cast<int>(pSrc->GetPitch())),
      m_InterPitch(0),
      m_ExtraMaskPitch(0),
      m_pInterBuf(nullptr),
      m_pExtraAlphaBuf(nullptr),
      m_TransMethod(0),
      m_Flags(flags),
      m_CurRow(0),
      m_State(0) {
  // Sub-byte formats still take one byte per pixel.
  m_DestBytes = m_DestBpp / 8 ? m_DestBpp / 8 : 1;
  int clipWidth = clip.Width();
  // Rows are padded to a multiple of 4 bytes. For example, 10 pixels at 24 bpp is 240 bits, giving
  // 32 bytes.
  size_t scanSize = static_cast<size_t>((static_cast<int64_t>(clipWidth) * m_DestBpp + 31) / 32 * 4);
  // Filling Rgb32 rows with 0xff leaves the unused fourth byte opaque.
  m_pDestScanline = static_cast<FX_LPBYTE>(FX_Alloc(scanSize + 4));
  if (m_pDestScanline)
    FXSYS_memset(m_pDestScanline, destFormat == FXDIB_Rgb32 ? 0xff : 0, scanSize + 4);

  // The source pixels that the clip of the destination needs.
  float scaleX = static_cast<float>(m_SrcWidth) / static_cast<float>(m_DestWidth);
  float scaleY = static_cast<float>(m_SrcHeight) / static_cast<float>(m_DestHeight);
  float baseX = m_DestWidth < 0 ? static_cast<float>(m_DestWidth) : 0.0f;
  float baseY = m_DestHeight < 0 ? static_cast<float>(m_DestHeight) : 0.0f;
  // The clip's edges mapped back to the source. With a negative width the two ends swap, so the
  // smaller is taken for left and the larger for right.
  float x0 = (clip.left + baseX) * scaleX, x1 = (clip.right + baseX) * scaleX;
  float y0 = (clip.top + baseY) * scaleY, y1 = (clip.bottom + baseY) * scaleY;
  m_SrcClip.left = static_cast<int>(std::floor(x0 < x1 ? x0 : x1)) - kClipMargin;
  m_SrcClip.right = static_cast<int>(std::ceil(x0 < x1 ? x1 : x0)) + kClipMargin;
  m_SrcClip.top = static_cast<int>(std::floor(y0 < y1 ? y0 : y1)) - kClipMargin;
  m_SrcClip.bottom = static_cast<int>(std::ceil(y0 < y1 ? y1 : y0)) + kClipMargin;
  m_SrcClip.Intersect(CFX_IntRect(0, 0, m_SrcWidth, m_SrcHeight));

  // Destination bits per pixel pick grey or colour output for 1bpp and 8bpp sources.
  if (m_SrcBpp == 1)
    m_TransMethod = m_DestBpp == 8 ? 1 : 2;
  else if (m_SrcBpp == 8)
    m_TransMethod = m_DestBpp == 8 ? (m_bHasAlpha ? 4 : 3) : (m_bHasAlpha ? 6 : 5);
  else
    m_TransMethod = m_bHasAlpha ? 8 : 7;

  // CMYK pixels keep all four inks; other colour pixels resample blue, green and red.
  m_Channels = (pSrc->IsCmyk() && m_SrcBpp == 32) ? 4 : 3;
  if (m_TransMethod == 5 || m_TransMethod == 6) {
    for (int i = 0; i < 256; i++) {
      FX_DWORD argb = pSrc->GetPaletteArgb(i);
      // CMYK entries give their inks from the high byte down; others give blue, green and red from
      // the low byte up.
      if (pSrc->IsCmyk()) {
        m_PaletteBytes[i][0] = static_cast<FX_BYTE>(argb >> 24);
        m_PaletteBytes[i][1] = static_cast<FX_BYTE>(argb >> 16);
        m_PaletteBytes[i][2] = static_cast<FX_BYTE>(argb >> 8);
      } else {
        m_PaletteBytes[i][0] = static_cast<FX_BYTE>(argb);
        m_PaletteBytes[i][1] = static_cast<FX_BYTE>(argb >> 8);
        m_PaletteBytes[i][2] = static_cast<FX_BYTE>(argb >> 16);
      }
      m_PaletteBytes[i][3] = 0xff;
    }
  }

  if (m_Flags & FXDIB_NOSMOOTH) {
    // Only the downsample bit survives, so no smoothing or interpolation flag reaches the weight
    // tables.
    m_Flags = FXDIB_NOSMOOTH | (m_Flags & FXDIB_DOWNSAMPLE);
  } else if (!(m_Flags & (FXDIB_INTERPOL | FXDIB_BICUBIC_INTERPOL)) && m_DestWidth != 0) {
    // Moderate enlargements read better interpolated; large ones stay sharp.
    int64_t limit = static_cast<int64_t>(m_SrcWidth) * m_SrcHeight * 8 / FXSYS_abs(m_DestWidth);
    if (FXSYS_abs(m_DestHeight) < limit) m_Flags = FXDIB_INTERPOL;
  }
}

CFX_StretchEngine::~CFX_StretchEngine() {
  FX_Free(m_pRowSums);
  FX_Free(m_pNextSums);
  FX_Free(m_pDestScanline);
  FX_Free(m_pDestMaskScanline);
  FX_Free(m_pInterBuf);
  FX_Free(m_pExtraAlphaBuf);
}

// Allocates for whichever path CanReduceRowsFirst picks and leaves m_State at 1, ready for
// Continue.
bool CFX_StretchEngine::StartStretchHorz() {
  if (!m_pDestScanline || m_DestWidth == 0 || m_SrcClip.IsEmpty()) return false;
  if (CanReduceRowsFirst()) return StartReduceRowsFirst();
  int clipWidth = m_DestClip.Width();
  int64_t interPitch = (static_cast<int64_t>(clipWidth) * m_DestBpp + 31) / 32 * 4;
  int rows = m_SrcClip.Height();
  // Keeps interPitch × rows under 0x20000000 bytes.
  if (interPitch <= 0 || interPitch > 0x20000000 || 0x20000000 / interPitch < rows) return false;
  m_InterPitch = static_cast<int>(interPitch);
  // Every row is written by the horizontal pass (a row the source cannot give is cleared there).
  m_pInterBuf = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(m_InterPitch) * rows + 4));
  if (!m_pInterBuf) return false;
  // A separate alpha buffer exists only when the source has both alpha and an alpha mask.
  if (m_pSource->GetAlphaMask() && m_bHasAlpha) {
    m_ExtraMaskPitch = (clipWidth * 8 + 31) / 32 * 4;
    size_t size = static_cast<size_t>(m_ExtraMaskPitch) * rows + 4;
    m_pExtraAlphaBuf = static_cast<FX_LPBYTE>(FX_Alloc(size));
    m_pDestMaskScanline = static_cast<FX_LPBYTE>(FX_Alloc(m_ExtraMaskPitch + 4));
    if (!m_pExtraAlphaBuf || !m_pDestMaskScanline) return false;
    FXSYS_memset(m_pExtraAlphaBuf, 0, size);
    FXSYS_memset(m_pDestMaskScanline, 0, m_ExtraMaskPitch + 4);
  }
  if (!m_WeightTable.Calc(m_DestWidth, m_DestClip.left, m_DestClip.right, m_SrcWidth,
                          m_SrcClip.left, m_SrcClip.right, m_Flags))
    return false;
  // Reading starts at the top of the source clip.
  m_CurRow = m_SrcClip.top;
  m_State = 1;
  return true;
}

// Returns true when paused, and is then called again. The vertical pass runs in one piece once
// every source row has been read.
bool CFX_StretchEngine::Continue(IFX_PauseQuery* pPause) {
  if (m_bRowsFirst) {
    // A pause leaves m_State at 1, so the next call resumes at m_CurRow and m_SumRow.
    if (m_State == 1 && ReduceRowsFirst(pPause)) return true;
    m_State = 2;
    return false;
  }
  while (m_State == 1) {
    // StretchVert runs only after the whole source clip has been read into the intermediate
    // buffer.
    if (StretchHorz(pPause)) return true;
    m_State = 2;
    StretchVert();
  }
  return false;
}

bool CFX_StretchEngine::StretchHorz(IFX_PauseQuery* pPause) {
  if (m_DestWidth == 0) return false;
  // The source may need to pause while seeking, and then this row is retried on the next call.
  if (m_pSource->SkipToLine(m_CurRow, pPause)) return true;
  int rowsDone = 0;
  const CFX_Bitmap* pMask = m_pExtraAlphaBuf ? m_pSource->GetAlphaMask() : nullptr;
  for (; m_CurRow < m_SrcClip.bottom; m_CurRow++) {
    // The pause query is tried every kRowsPerPauseCheck rows, not before the first.
    if (rowsDone == kRowsPerPauseCheck) {
      rowsDone = 0;
      if (pPause && pPause->ShouldPause()) return true;
    }
    rowsDone++;
    int interRow = m_CurRow - m_SrcClip.top;
    FX_LPBYTE dest = m_pInterBuf + static_cast<size_t>(interRow) * m_InterPitch;
    FX_LPBYTE destAlpha =
        m_pExtraAlphaBuf ? m_pExtraAlphaBuf + static_cast<size_t>(interRow) * m_ExtraMaskPitch : nullptr;
    FX_LPCBYTE src = m_pSource->GetScanline(m_CurRow);
    if (!src) {
      FXSYS_memset(dest, 0, m_InterPitch);
      if (destAlpha) FXSYS_memset(destAlpha, 0, m_ExtraMaskPitch);
      continue;
    }
    FX_LPCBYTE srcMask = pMask ? pMask->GetScanline(m_CurRow) : nullptr;
    HorzRow(src, srcMask, dest, destAlpha);
  }
  return false;
}

// Resamples one source row into one intermediate row across the destination clip's columns. Every
// sum is weights × bytes in 16.16, so >> 16 returns a byte.
void CFX_StretchEngine::HorzRow(FX_LPCBYTE src, FX_LPCBYTE srcMask, FX_LPBYTE dest,
                                FX_LPBYTE destAlpha) {
  // Cubic weights can be negative and push a sum outside 0..255, so those sums are clamped before
  // the shift.
  const bool bClamp = (m_Flags & (FXDIB_BICUBIC_INTERPOL | FXDIB_NOSMOOTH)) != 0;
  auto clampColour = [bClamp](int v) { return bClamp ? ClampInt(v, 0, 0xff0000) : v; };
  auto clampAlpha = [bClamp](int v) { return bClamp ? ClampInt(v, 0, 65536) : v; };
  const int clipLeft = m_DestClip.left, clipRight = m_DestClip.right;
  switch (m_TransMethod) {
    case 1:
    case 2: {
      for (int col = clipLeft; col < clipRight; col++) {
        const PixelWeight* w = m_WeightTable.GetPixelWeight(col);
        int sum = 0;
        // Bits are read most significant first, and a set bit counts as 255. Two taps of 32768
        // with one bit set give 32768 × 255 >> 16 = 127.
        for (int j = w->m_SrcStart; j <= w->m_SrcEnd; j++)
          if (src[j >> 3] & (0x80 >> (j & 7))) sum += w->m_Weights[j - w->m_SrcStart] * 255;
        FX_BYTE v = static_cast<FX_BYTE>(clampColour(sum) >> 16);
        if (m_TransMethod == 1) {
          *dest++ = v;
        } else {
          dest[0] = dest[1] = dest[2] = v;
          dest += m_DestBytes;
        }
      }
      break;
    }
    case 3: {
      for (int col = clipLeft; col < clipRight; col++) {
        const PixelWeight* w = m_WeightTable.GetPixelWeight(col);
        // Shifting the base lets weights[j] be indexed by source position directly.
        const int* weights = w->m_Weights - w->m_SrcStart;
        int sum = 0;
        for (int j = w->m_SrcStart; j <= w->m_SrcEnd; j++) sum += weights[j] * src[j];
        *dest++ = static_cast<FX_BYTE>(clampColour(sum) >> 16);
      }
      break;
    }
    case 4:
    case 6: {
      bool bPalette = m_TransMethod == 6;
      for (int col = clipLeft; col < clipRight; col++) {
        const PixelWeight* w = m_WeightTable.GetPixelWeight(col);
        int s0 = 0, s1 = 0, s2 = 0, sa = 0;
        for (int j = w->m_SrcStart; j <= w->m_SrcEnd; j++) {
          int weight = w->m_Weights[j - w->m_SrcStart];
          // Weighting by the mask premultiplies the colour. The alpha sum sa is later used by
          // VertRow to divide it back out.
          if (srcMask) weight = weight * srcMask[j] / 255;
          if (bPalette) {
            const FX_BYTE* c = m_PaletteBytes[src[j]];
            s0 += weight * c[0];
            s1 += weight * c[1];
            s2 += weight * c[2];
          } else {
            s0 += weight * src[j];
          }
          sa += weight;
        }
        // sa is at most 65536 after clamping, so alpha is 0–255. For example, one full tap with
        // mask 128 gives 32896, and 32896 × 255 >> 16 = 128.
        FX_BYTE alpha = static_cast<FX_BYTE>(clampAlpha(sa) * 255 >> 16);
        if (bPalette) {
          dest[0] = static_cast<FX_BYTE>(clampColour(s0) >> 16);
          dest[1] = static_cast<FX_BYTE>(clampColour(s1) >> 16);
          dest[2] = static_cast<FX_BYTE>(clampColour(s2) >> 16);
          // For Argb output the alpha travels inside the pixel's fourth byte rather than in
          // destAlpha.
          if (m_DestFormat == FXDIB_Argb) dest[3] = alpha;
          dest += m_DestBytes;
        } else {
          *dest++ = static_cast<FX_BYTE>(clampColour(s0) >> 16);
        }
        if (destAlpha) *destAlpha++ = alpha;
      }
      break;
    }
    case 5: {
      for (int col = clipLeft; col < clipRight; col++) {
        const PixelWeight* w = m_WeightTable.GetPixelWeight(col);
        int s0 = 0, s1 = 0, s2 = 0;
        for (int j = w->m_SrcStart; j <= w->m_SrcEnd; j++) {
          int weight = w->m_Weights[j - w->m_SrcStart];
          const FX_BYTE* c = m_PaletteBytes[src[j]];
          s0 += weight * c[0];
          s1 += weight * c[1];
          s2 += weight * c[2];
        }
        dest[0] = static_cast<FX_BYTE>(clampColour(s0) >> 16);
        dest[1] = static_cast<FX_BYTE>(clampColour(s1) >> 16);
        dest[2] = static_cast<FX_BYTE>(clampColour(s2) >> 16);
        dest += m_DestBytes;
      }
      break;
    }
    case 7: {
      const bool bClampAny = bClamp;
      // The channel count, pixel step and clamping are fixed per instantiation so the inner loops
      // unroll.
      if (m_Channels == 4)
        bClampAny ? HorzColourRow<4, 4, true>(src, dest) : HorzColourRow<4, 4, false>(src, dest);
      else if (m_DestBytes == 4)
        bClampAny ? HorzColourRow<3, 4, true>(src, dest) : HorzColourRow<3, 4, false>(src, dest);
      else
        bClampAny ? HorzColourRow<3, 3, true>(src, dest) : HorzColourRow<3, 3, false>(src, dest);
      break;
    }
    case 8: {
      const int step = m_DestBytes;
      const bool bArgb = m_DestFormat == FXDIB_Argb;
      const int channels = m_Channels;
      for (int col = clipLeft; col < clipRight; col++) {
        const PixelWeight* w = m_WeightTable.GetPixelWeight(col);
        int s[4] = {0, 0, 0, 0};
        int sa = 0;
        FX_LPCBYTE p = src + w->m_SrcStart * step;
        for (int j = w->m_SrcStart; j <= w->m_SrcEnd; j++, p += step) {
          // Alpha comes from the pixel itself for Argb, otherwise from the mask, or opaque when
          // there is none.
          int alpha = bArgb ? p[3] : (srcMask ? srcMask[j] : 255);
          // Alpha-scaled weights premultiply every channel.
          int weight = w->m_Weights[j - w->m_SrcStart] * alpha / 255;
          for (int c = 0; c < channels; c++) s[c] += weight * p[c];
          sa += weight;
        }
        for (int c = 0; c < channels; c++) dest[c] = static_cast<FX_BYTE>(clampColour(s[c]) >> 16);
        FX_BYTE alpha = static_cast<FX_BYTE>(clampAlpha(sa) * 255 >> 16);
        if (bArgb) dest[3] = alpha;
        if (destAlpha) *destAlpha++ = alpha;
        dest += step;
      }
      break;
    }
    default:
      break;
  }
}

// Colour pixels without alpha: kChannels bytes resampled of every kStep-byte pixel.
template <int kChannels, int kStep, bool kClamp>
void CFX_StretchEngine::HorzColourRow(FX_LPCBYTE src, FX_LPBYTE dest) {
  for (int col = m_DestClip.left; col < m_DestClip.right; col++, dest += kStep) {
    const PixelWeight* w = m_WeightTable.GetPixelWeight(col);
    const int* weights = w->m_Weights;
    // The source is read at the destination's pixel step, which holds because this case keeps the
    // source format.
    FX_LPCBYTE p = src + w->m_SrcStart * kStep;
    int count = w->m_SrcEnd - w->m_SrcStart + 1;
    int sum[kChannels];
    // The first tap sets the sums, so nothing needs clearing per pixel.
    for (int c = 0; c < kChannels; c++) sum[c] = weights[0] * p[c];
    for (int n = 1; n < count; n++) {
      p += kStep;
      for (int c = 0; c < kChannels; c++) sum[c] += weights[n] * p[c];
    }
    for (int c = 0; c < kChannels; c++)
      dest[c] = static_cast<FX_BYTE>((kClamp ? ClampInt(sum[c], 0, 0xff0000) : sum[c]) >> 16);
    if (kStep > kChannels) dest[kChannels] = 0;  // the spare byte of 0x020 carries nothing
  }
}

// Reducing rows first needs weights that are never negative and never mirrored, a pixel size the
// same in source and destination, and no alpha. Under these conditions a source row falls in at
// most two destination rows.
bool CFX_StretchEngine::CanReduceRowsFirst() const {
  // Area averaging both ways (weights never negative), no mirroring, no alpha to premultiply.
  return !(m_Flags & FXDIB_NOSMOOTH) && m_DestWidth > 0 && m_DestHeight > 0 && m_SrcWidth >= m_DestWidth &&
         m_SrcHeight >= m_DestHeight && (m_TransMethod == 3 || m_TransMethod == 7) && !m_bHasAlpha &&
         m_SrcBpp == m_DestBpp;
}

bool CFX_StretchEngine::StartReduceRowsFirst() {
  if (!m_WeightTable.Calc(m_DestWidth, m_DestClip.left, m_DestClip.right, m_SrcWidth, m_SrcClip.left,
                          m_SrcClip.right, m_Flags) ||
      !m_VertTable.Calc(m_DestHeight, m_DestClip.top, m_DestClip.bottom, m_SrcHeight, m_SrcClip.top,
                        m_SrcClip.bottom, m_Flags))
    return false;
  // Sized for a whole source row so offsets stay in source columns. Only [first, first + count) is
  // ever touched.
  const size_t sums = static_cast<size_t>(m_SrcWidth) * m_DestBytes;
  m_pRowSums = FX_AllocN<int>(sums);
  m_pNextSums = FX_AllocN<int>(sums);
  if (!m_pRowSums || !m_pNextSums) return false;
  FXSYS_memset(m_pRowSums, 0, sums * sizeof(int));
  FXSYS_memset(m_pNextSums, 0, sums * sizeof(int));
  m_bRowsFirst = true;
  m_SumRow = m_DestClip.top;
  m_CurRow = m_SrcClip.top;
  m_State = 1;
  return true;
}

namespace {

// sums[i] += weight * src[i] over one row's bytes.
void AddWeightedRow(int* __restrict sums, const FX_BYTE* __restrict src, int weight, size_t count) {
  for (size_t i = 0; i < count; i++) sums[i] += weight * src[i];
}

// The weight a destination row gives a source row, 0 when the row is outside its span.
int RowWeight(const PixelWeight* w, int row) {
  return row < w->m_SrcStart || row > w->m_SrcEnd ? 0 : w->m_Weights[row - w->m_SrcStart];
}

}  // namespace

// Adds each source row into the destination rows it covers and emits a row when its span ends. For
// a 3 → 2 reduction, source row 1 gives 21845 to row 0 and 21845 to row 1. After it, row 0 (span
// 0–1) is emitted and the sums swap.
bool CFX_StretchEngine::ReduceRowsFirst(IFX_PauseQuery* pPause) {
  if (m_pSource->SkipToLine(m_CurRow, pPause)) return true;
  const int step = m_DestBytes;
  const size_t first = static_cast<size_t>(m_SrcClip.left) * step;
  const size_t count = static_cast<size_t>(m_SrcClip.Width()) * step;
  int rowsDone = 0;
  // Stops early once every destination row is done, so source rows below the last span are never
  // read.
  for (; m_CurRow < m_SrcClip.bottom && m_SumRow < m_DestClip.bottom; m_CurRow++) {
    if (rowsDone == kRowsPerPauseCheck) {
      rowsDone = 0;
      if (pPause && pPause->ShouldPause()) return true;
    }
    rowsDone++;
    const PixelWeight* w = m_VertTable.GetPixelWeight(m_SumRow);
    const int weight = RowWeight(w, m_CurRow);
    // The next destination row is absent below the clip.
    const PixelWeight* wNext = m_SumRow + 1 < m_DestClip.bottom ? m_VertTable.GetPixelWeight(m_SumRow + 1) : nullptr;
    const int nextWeight = wNext ? RowWeight(wNext, m_CurRow) : 0;
    // Rows with no weight in either sum, such as margin rows above the first span, are never
    // fetched.
    FX_LPCBYTE src = weight || nextWeight ? m_pSource->GetScanline(m_CurRow) : nullptr;
    // A row the source cannot give adds nothing (it reads as black, as in the other order).
    if (src) {
      if (weight) AddWeightedRow(m_pRowSums + first, src + first, weight, count);
      if (nextWeight) AddWeightedRow(m_pNextSums + first, src + first, nextWeight, count);
    }
    // Every destination row whose span ends here is complete.
    while (m_SumRow < m_DestClip.bottom && m_CurRow >= m_VertTable.GetPixelWeight(m_SumRow)->m_SrcEnd) {
      EmitReducedRow(m_SumRow, m_pRowSums);
      int* done = m_pRowSums;
      m_pRowSums = m_pNextSums;
      m_pNextSums = done;
      FXSYS_memset(m_pNextSums + first, 0, count * sizeof(int));
      m_SumRow++;
    }
  }
  // Rows the source ran out before (a span past its clip) are finished with what they have.
  for (; m_SumRow < m_DestClip.bottom; m_SumRow++) {
    EmitReducedRow(m_SumRow, m_pRowSums);
    int* done = m_pRowSums;
    m_pRowSums = m_pNextSums;
    m_pNextSums = done;
    FXSYS_memset(m_pNextSums + first, 0, count * sizeof(int));
  }
  return false;
}

// Finishes one destination row from its column sums. Horizontal weights are applied to the
// vertically summed bytes, and the total is rounded back to a byte.
void CFX_StretchEngine::EmitReducedRow(int row, const int* acc) {
  // Sums of 16.16 weights times bytes, kept to 8 fraction bits so that the horizontal weights'
  // products stay within 32 bits (area weights add up to about 65536 and are never negative).
  const int step = m_DestBytes;
  const int channels = m_TransMethod == 3 ? 1 : m_Channels;
  const bool bRgb32 = m_DestFormat == FXDIB_Rgb32;
  FX_LPBYTE dest = m_pDestScanline;
  for (int col = m_DestClip.left; col < m_DestClip.right; col++, dest += step) {
    const PixelWeight* w = m_WeightTable.GetPixelWeight(col);
    const int* p = acc + static_cast<size_t>(w->m_SrcStart) * step;
    for (int c = 0; c < channels; c++) {
      uint32_t sum = 0;
      for (int j = 0, n = w->m_SrcEnd - w->m_SrcStart; j <= n; j++) {
        int v = p[j * step + c];
        // (v + 128) >> 8 rounds to 8 fraction bits, which is at most 65280. Summed against weights
        // of about 65536, the total stays below 2^32. The result is read with 24 fraction bits.
        sum += static_cast<uint32_t>(w->m_Weights[j]) * static_cast<uint32_t>(v < 0 ? 0 : (v + 128) >> 8);
      }
      // Rounds and drops the 24 fraction bits. A flat 200 gives acc 13107200, then 51200, then
      // 3355443200, and then 200.
      uint32_t v = (sum + (1u << 23)) >> 24;
      dest[c] = static_cast<FX_BYTE>(v > 255 ? 255 : v);
    }
    // The spare byte of 4-byte pixels is opaque for Rgb32 and 0 otherwise.
    if (step > channels) dest[channels] = bRgb32 ? 0xff : 0;
  }
  // Rows go to the composer as clip-relative indices.
  m_pDestBitmap->ComposeScanline(row - m_DestClip.top, m_pDestScanline, nullptr);
}

// Makes every destination-clip row from the intermediate buffer in one pass, with no pause. It
// returns without output if the table or sums cannot be made.
void CFX_StretchEngine::StretchVert() {
  if (m_DestHeight == 0) return;
  CFX_WeightTable table;
  if (!table.Calc(m_DestHeight, m_DestClip.top, m_DestClip.bottom, m_SrcHeight, m_SrcClip.top,
                  m_SrcClip.bottom, m_Flags))
    return;
  const int width = m_DestClip.Width();
  const int accSize = width * m_DestBytes;
  // Colour sums of every intermediate byte, then the alpha sums of each pixel.
  int* acc = FX_AllocN<int>(static_cast<size_t>(accSize) + width + 4);
  if (!acc) return;
  int* alphaAcc = acc + accSize;
  // These cases stored premultiplied colour, so VertRow must divide by alpha.
  const bool bPremultiplied = m_TransMethod == 4 || m_TransMethod == 6 || m_TransMethod == 8;
  const bool bClamp = (m_Flags & (FXDIB_BICUBIC_INTERPOL | FXDIB_NOSMOOTH)) != 0;
  for (int row = m_DestClip.top; row < m_DestClip.bottom; row++) {
    const PixelWeight* w = table.GetPixelWeight(row);
    // The first weighted row sets the sums, later ones add to them.
    int weightSum = 0;
    bool bFirst = true;
    for (int j = w->m_SrcStart; j <= w->m_SrcEnd; j++) {
      int weight = w->m_Weights[j - w->m_SrcStart];
      // Zero-weight rows are skipped, except the last row of a span with no weighted row yet. That
      // row still initialises the sums, which are then zero.
      if (!weight && !(bFirst && j == w->m_SrcEnd)) continue;
      weightSum += weight;
      // Intermediate row 0 is source row m_SrcClip.top.
      FX_LPCBYTE inter = m_pInterBuf + static_cast<size_t>(j - m_SrcClip.top) * m_InterPitch;
      FX_LPCBYTE alpha = m_pExtraAlphaBuf
                             ? m_pExtraAlphaBuf + static_cast<size_t>(j - m_SrcClip.top) * m_ExtraMaskPitch
                             : nullptr;
      if (bFirst) {
        for (int i = 0; i < accSize; i++) acc[i] = weight * inter[i];
        if (bPremultiplied && alpha)
          for (int i = 0; i < width; i++) alphaAcc[i] = weight * alpha[i];
        bFirst = false;
      } else {
        for (int i = 0; i < accSize; i++) acc[i] += weight * inter[i];
        if (bPremultiplied && alpha)
          for (int i = 0; i < width; i++) alphaAcc[i] += weight * alpha[i];
      }
    }
    // Without stored alpha, every row counts as opaque. weightSum × 255 is then on the same scale
    // as the colour sums, so the division returns the colour unchanged.
    if (bPremultiplied && !m_pExtraAlphaBuf && m_DestFormat != FXDIB_Argb) {
      for (int i = 0; i < width; i++) alphaAcc[i] = weightSum * 255;
    }
    if (bClamp)
      VertRow<true>(acc, alphaAcc);
    else
      VertRow<false>(acc, alphaAcc);
    m_pDestBitmap->ComposeScanline(row - m_DestClip.top, m_pDestScanline, m_pDestMaskScanline);
  }
  FX_Free(acc);
}

template <bool kClamp>
void CFX_StretchEngine::VertRow(const int* acc, const int* alphaAcc) {
  const int width = m_DestClip.Width();
  FX_LPBYTE dest = m_pDestScanline;
  auto colour = [](int v) { return kClamp ? ClampInt(v, 0, 0xff0000) : v; };
  switch (m_TransMethod) {
    case 1:
    case 3:
      for (int i = 0; i < width; i++) dest[i] = static_cast<FX_BYTE>(colour(acc[i]) >> 16);
      return;
    case 2:
    case 5:
    case 7: {
      int bytes = width * m_DestBytes;
      if (m_DestFormat == FXDIB_Rgb32) {
        for (int i = 0; i < bytes; i++)
          dest[i] = (i & 3) == 3 ? 0xff : static_cast<FX_BYTE>(colour(acc[i]) >> 16);
      } else {
        for (int i = 0; i < bytes; i++) dest[i] = static_cast<FX_BYTE>(colour(acc[i]) >> 16);
      }
      return;
    }
    default:
      break;
  }
  // Premultiplied colours: divide by the alpha sum.
  const bool bArgb = m_DestFormat == FXDIB_Argb;
  // 8bpp with alpha carries one grey byte; the other premultiplied cases carry m_Channels bytes.
  const int channels = m_TransMethod == 4 ? 1 : m_Channels;
  const int step = m_DestBytes;
  FX_LPBYTE mask = m_pDestMaskScanline;
  for (int i = 0; i < width; i++, acc += step, dest += step) {
    // Argb keeps its alpha sum in the fourth byte of acc; other formats use alphaAcc.
    int sa = bArgb ? acc[3] : alphaAcc[i];
    if (kClamp && sa < 0) {
      for (int c = 0; c < channels; c++) dest[c] = 0;
      if (bArgb) dest[3] = 0;
      if (mask) mask[i] = 0;
      continue;
    }
    if (kClamp) sa = ClampInt(sa, 0, 0xff0000);
    for (int c = 0; c < channels; c++) {
      int cs = colour(acc[c]);
      if (sa > 0) {
        // Undoes premultiplication. Colour 200 at alpha 128 reaches here as 6553600 over 8388608,
        // giving 199. The product fits 32 bits because both sums stay at most 0xff0000 once
        // clamped.
        FX_DWORD v = static_cast<FX_DWORD>(cs < 0 ? 0 : cs) * 255 / static_cast<FX_DWORD>(sa);
        dest[c] = static_cast<FX_BYTE>(v > 255 ? 255 : v);
      } else {
        // With no alpha there is nothing to divide by, so the plain sum is used.
        dest[c] = static_cast<FX_BYTE>(cs >> 16);
      }
    }
    FX_BYTE alpha = static_cast<FX_BYTE>(sa >> 16);
    if (bArgb) dest[3] = alpha;
    if (mask) mask[i] = alpha;
  }
}

// ---------------------------------------------------------------------------------------------
// CFX_ImageStretcher

CFX_ImageStretcher::CFX_ImageStretcher()
    : m_pDest(nullptr),
      m_pSource(nullptr),
      m_pStretchEngine(nullptr),
      m_Flags(0),
      m_bFlipX(FALSE),
      m_bFlipY(FALSE),
      m_DestWidth(0),
      m_DestHeight(0),
      m_DestFormat(0),
      m_DestBPP(0),
      m_LineIndex(0),
      m_pScanline(nullptr),
      m_pMaskScanline(nullptr) {}

CFX_ImageStretcher::~CFX_ImageStretcher() {
  delete m_pStretchEngine;
  FX_Free(m_pScanline);
  FX_Free(m_pMaskScanline);
}

FX_BOOL CFX_ImageStretcher::Start(IFX_ScanlineComposer* pDest, const CFX_BitmapSource* pSource,
                                  int destWidth, int destHeight, const CFX_IntRect& clip,
                                  int flags) {
  // A zero or empty size in either direction is refused before anything is set up.
  if (!pDest || !pSource || clip.IsEmpty() || destWidth == 0 || destHeight == 0) return FALSE;
  if (pSource->GetWidth() <= 0 || pSource->GetHeight() <= 0) return FALSE;
  m_pDest = pDest;
  m_pSource = pSource;
  m_DestWidth = destWidth;
  m_DestHeight = destHeight;
  m_ClipRect = clip;
  m_Flags = static_cast<FX_DWORD>(flags);
  int format = pSource->GetFormat();
  // 1bpp sources are stretched into 8bpp so that averaged edges can take in-between values.
  if (format == FXDIB_1bppMask) {
    m_DestFormat = FXDIB_8bppMask;
  } else if (format == FXDIB_1bppRgb) {
    m_DestFormat = FXDIB_8bppRgb;
  } else if ((format == FXDIB_8bppRgb || format == FXDIB_8bppRgba) && pSource->GetPalette()) {
    // Palette indices cannot be averaged: resample the palette colours instead.
    m_DestFormat = format == FXDIB_8bppRgb ? FXDIB_Rgb : FXDIB_Rgba;
  } else {
    m_DestFormat = format;
  }
  m_DestBPP = m_DestFormat & 0xff;
  FX_DWORD palette[256];
  const FX_DWORD* pPalette = nullptr;
  // Builds 256 entries stepping each byte from entry 0's to entry 1's. If those bytes are 0 and
  // 255, i = 128 gives 128. This expands a two-colour palette for the 8bpp destination.
  if (pSource->GetBPP() == 1 && pSource->GetPalette()) {
    FX_DWORD e0 = pSource->GetPalette()[0], e1 = pSource->GetPalette()[1];
    for (int i = 0; i < 256; i++) {
      FX_DWORD v = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        int b0 = (e0 >> shift) & 0xff, b1 = (e1 >> shift) & 0xff;
        v |= static_cast<FX_DWORD>(b0 + i * (b1 - b0) / 255) << shift;
      }
      palette[i] = v;
    }
    pPalette = palette;
  }
  if (!m_pDest->SetInfo(clip.Width(), clip.Height(), m_DestFormat, pPalette)) return FALSE;
  // The downsample flag picks nearest-row sampling by the source itself instead of the weighted
  // engine.
  if (flags & FXDIB_DOWNSAMPLE) return StartQuickStretch();
  return StartStretch();
}

// Returns TRUE only when the source is large and the caller must call Continue. Otherwise the
// whole image is produced here and FALSE returned.
FX_BOOL CFX_ImageStretcher::StartStretch() {
  m_pStretchEngine = new CFX_StretchEngine(m_pDest, m_DestFormat, m_DestWidth, m_DestHeight,
                                           m_ClipRect, m_pSource, static_cast<int>(m_Flags));
  if (!m_pStretchEngine) return FALSE;
  if (!m_pStretchEngine->StartStretchHorz()) {
    delete m_pStretchEngine;
    m_pStretchEngine = nullptr;
    return FALSE;
  }
  if (m_pStretchEngine->IsLarge()) return TRUE;
  m_pStretchEngine->Continue(nullptr);
  return FALSE;
}

// The same flag that chose the path at Start picks which continuation runs.
FX_BOOL CFX_ImageStretcher::Continue(IFX_PauseQuery* pPause) {
  if (m_Flags & FXDIB_DOWNSAMPLE) return ContinueQuickStretch(pPause);
  return ContinueStretch(pPause);
}

FX_BOOL CFX_ImageStretcher::ContinueStretch(IFX_PauseQuery* pPause) {
  if (!m_pStretchEngine) return FALSE;
  return m_pStretchEngine->Continue(pPause) ? TRUE : FALSE;
}

FX_BOOL CFX_ImageStretcher::StartQuickStretch() {
  m_bFlipX = FALSE;
  m_bFlipY = FALSE;
  // Negative sizes mean mirroring. The flips are kept as flags and the sizes made positive for the
  // row arithmetic.
  if (m_DestWidth < 0) {
    m_bFlipX = TRUE;
    m_DestWidth = -m_DestWidth;
  }
  if (m_DestHeight < 0) {
    m_bFlipY = TRUE;
    m_DestHeight = -m_DestHeight;
  }
  m_LineIndex = 0;
  // One destination-clip row at m_DestBPP, rounded to 4 bytes and capped at half of
  // FX_MAX_BLOCK_SIZE.
  int64_t size = (static_cast<int64_t>(m_ClipRect.Width()) * m_DestBPP / 8 + 3) / 4 * 4;
  if (size <= 0 || size > FX_MAX_BLOCK_SIZE / 2) return FALSE;
  m_pScanline = static_cast<FX_LPBYTE>(FX_Alloc(static_cast<size_t>(size) + 4));
  if (!m_pScanline) return FALSE;
  if (m_pSource->GetAlphaMask()) {
    m_pMaskScanline = static_cast<FX_LPBYTE>(FX_Alloc((m_ClipRect.Width() + 3) / 4 * 4 + 4));
    if (!m_pMaskScanline) return FALSE;
  }
  if (static_cast<int64_t>(m_pSource->GetWidth()) * m_pSource->GetHeight() > kMaxProgressivePixels)
    return TRUE;
  ContinueQuickStretch(nullptr);
  return FALSE;
}

// Returns TRUE when paused, and resumes at m_LineIndex on the next call.
FX_BOOL CFX_ImageStretcher::ContinueQuickStretch(IFX_PauseQuery* pPause) {
  if (!m_pScanline) return FALSE;
  int clipHeight = m_ClipRect.Height();
  int srcHeight = m_pSource->GetHeight();
  for (; m_LineIndex < clipHeight; m_LineIndex++) {
    int r = m_LineIndex;
    // When flipped, clip row r is read from the mirrored position and written at clipHeight − r −
    // 1. With the clip covering all 250 rows, source row 0 lands on the last row.
    int64_t pos = m_bFlipY ? static_cast<int64_t>(m_DestHeight) + r - m_ClipRect.top - clipHeight
                           : static_cast<int64_t>(r) + m_ClipRect.top;
    // Nearest source row for destination row pos. For source height 1000, destination height 250
    // and clip top 0, r = 10 gives row 40.
    int srcRow = static_cast<int>(srcHeight * pos / m_DestHeight);
    srcRow = ClampInt(srcRow, 0, srcHeight - 1);
    if (m_pSource->SkipToLine(srcRow, pPause)) return TRUE;
    // The source samples its own row horizontally to the destination width, honouring the flip and
    // the clip's columns.
    m_pSource->ReadScaledLine(srcRow, m_pScanline, m_DestBPP, m_DestWidth, m_bFlipX,
                              m_ClipRect.left, m_ClipRect.Width());
    FX_LPBYTE pMask = nullptr;
    if (m_pMaskScanline) {
      m_pSource->GetAlphaMask()->ReadScaledLine(srcRow, m_pMaskScanline, 8, m_DestWidth, m_bFlipX,
                                                m_ClipRect.left, m_ClipRect.Width());
      pMask = m_pMaskScanline;
    }
    m_pDest->ComposeScanline(m_bFlipY ? clipHeight - r - 1 : r, m_pScanline, pMask);
  }
  return FALSE;
}

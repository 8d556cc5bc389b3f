// Bitmaps and their stretching.
//
// CFX_BitmapSource is the abstract bitmap: size, pixel format, palette, an optional 8-bit alpha
// mask, and scanlines on demand. CFX_Bitmap owns (or borrows) a pixel buffer. CFX_BitmapStorer is
// a scanline sink that builds a CFX_Bitmap row by row; CFX_ImageStretcher writes into any
// IFX_ScanlineComposer.
//
// Format word: flags × 256 + bits per pixel. Flags: 1 mask (coverage/alpha values, no colour),
// 2 alpha (in the fourth byte for 0x220, otherwise in the separate 8-bit alpha mask), 4 CMYK.
// Rows run top to bottom, pitch bytes apart; 1-bit rows hold the first pixel in the most
// significant bit; 24- and 32-bit pixels are stored blue, green, red (alpha), or C, M, Y, K.
// Colours passed in and out are ARGB words (A<<24 | R<<16 | G<<8 | B); palettes of CMYK bitmaps
// hold C<<24 | M<<16 | Y<<8 | K.
//
// Results: integer operations return 1 on success and 0 on failure; operations that make a bitmap
// return a new one the caller owns (delete), or null. Nothing throws. Clip rectangles are in the
// source's pixel coordinates and are intersected with its bounds; an empty intersection fails.
// A colour transform is an ICC transform handle of the codec registry's ICC module; it is used
// only when the graphics module's registry has that module, and ignored otherwise.
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_Bitmap;
class IFX_PauseQuery;

enum FXDIB_Format {
  FXDIB_Invalid = 0,
  FXDIB_1bppRgb = 0x001,
  FXDIB_8bppRgb = 0x008,
  FXDIB_Rgb = 0x018,
  FXDIB_Rgb32 = 0x020,
  FXDIB_1bppMask = 0x101,
  FXDIB_8bppMask = 0x108,
  FXDIB_8bppRgba = 0x208,
  FXDIB_Rgba = 0x218,
  FXDIB_Argb = 0x220,
  FXDIB_1bppCmyk = 0x401,
  FXDIB_8bppCmyk = 0x408,
  FXDIB_Cmyk = 0x420,
  FXDIB_Cmyka = 0x620,
};

// Format flags (the high byte of the format word).
#define FXDIB_FLAG_MASK 1
#define FXDIB_FLAG_ALPHA 2
#define FXDIB_FLAG_CMYK 4

enum FX_BitmapChannel {
  FXDIB_Red = 1,
  FXDIB_Green,
  FXDIB_Blue,
  FXDIB_Cyan,
  FXDIB_Magenta,
  FXDIB_Yellow,
  FXDIB_Black,
  FXDIB_Alpha,
};

// Stretch flags.
#define FXDIB_DOWNSAMPLE 0x04     // row sampling through ReadScaledLine, no filtering
#define FXDIB_INTERPOL 0x20       // bilinear when enlarging
#define FXDIB_BICUBIC_INTERPOL 0x80
#define FXDIB_NOSMOOTH 0x100      // nearest pixel in both directions

inline void SplitArgb(FX_DWORD argb, int& a, int& r, int& g, int& b) {
  a = static_cast<int>(argb >> 24);
  r = static_cast<int>((argb >> 16) & 0xff);
  g = static_cast<int>((argb >> 8) & 0xff);
  b = static_cast<int>(argb & 0xff);
}
inline FX_DWORD ArgbEncode(int a, int r, int g, int b) {
  return (FX_DWORD(a) << 24) | (FX_DWORD(r) << 16) | (FX_DWORD(g) << 8) | FX_DWORD(b);
}

class CFX_BitmapSource : public CFX_Object {
 public:
  virtual ~CFX_BitmapSource();

  // The pixel buffer, or null (sources that decode on demand).
  virtual FX_LPBYTE GetBuffer() const;
  // Address of a row, or null.
  virtual FX_LPCBYTE GetScanline(int line) const = 0;
  // Progressive hook before a row is read; nonzero asks the caller to pause.
  virtual FX_BOOL SkipToLine(int line, IFX_PauseQuery* pPause) const;
  // Writes one row resampled to destWidth: for each output pixel i of the clip the source column
  // is width × (clipLeft + i) / destWidth (mirrored with bFlip). 1-bit pixels become 0 or 0xff,
  // palette pixels their entry's bytes, other pixels their own bytes; destBpp / 8 bytes (at least
  // one) are written per pixel.
  virtual void ReadScaledLine(int line, FX_LPBYTE dest, int destBpp, int destWidth, FX_BOOL bFlip,
                              int clipLeft, int clipWidth) const = 0;
  virtual void SetScaledLineSize(int width, int height);

  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  int GetBPP() const { return m_bpp; }
  FX_DWORD GetFlags() const { return m_AlphaFlag; }
  int GetFormat() const { return static_cast<int>(m_AlphaFlag * 256 + m_bpp); }
  FX_DWORD GetPitch() const { return m_Pitch; }
  const FX_DWORD* GetPalette() const { return m_pPalette; }
  bool IsAlphaMask() const { return (m_AlphaFlag & FXDIB_FLAG_MASK) != 0; }
  bool HasAlpha() const { return (m_AlphaFlag & FXDIB_FLAG_ALPHA) != 0; }
  bool IsCmyk() const { return (m_AlphaFlag & FXDIB_FLAG_CMYK) != 0; }
  bool IsOpaqueImage() const { return !IsAlphaMask() && !HasAlpha(); }
  // 2^bpp for 1- and 8-bit bitmaps, else 0.
  int GetPaletteSize() const { return m_bpp == 1 ? 2 : (m_bpp == 8 ? 256 : 0); }
  CFX_Bitmap* GetAlphaMask() const { return m_pAlphaMask; }

  // Copies the first min(count, 2^bpp) entries (allocating the palette); null entries or more
  // than 8 bits free the palette.
  void SetPalette(const FX_DWORD* pEntries, int count);
  // Builds the default palette first when there is none. 1- and 8-bit bitmaps only.
  void SetPaletteEntry(int index, FX_DWORD value);
  FX_DWORD GetPaletteArgb(int index) const;
  int FindPaletteIndex(FX_DWORD argb) const;

  // Makes an opaque 8-bit mask when there is none; nonzero when one exists afterwards.
  FX_BOOL BuildAlphaMask();
  // Replaces the mask values from an 8-bit mask (clip: the part of pMask to take, which must be
  // exactly this bitmap's size); null makes the own mask opaque. Fails without the alpha flag
  // and for 0x220.
  FX_BOOL SetAlphaMask(const CFX_Bitmap* pMask, const CFX_IntRect* pClip = nullptr);
  // The fourth bytes of a 32-bit bitmap as a new 8-bit mask.
  CFX_Bitmap* CloneAlphaMask(const CFX_IntRect* pClip = nullptr) const;

  CFX_Bitmap* Clone(const CFX_IntRect* pClip = nullptr) const;
  CFX_Bitmap* CloneConvert(int format, const CFX_IntRect* pClip = nullptr,
                           void* pIccTransform = nullptr) const;
  // Negative sizes mirror. The clip is in destination coordinates.
  CFX_Bitmap* StretchTo(int destWidth, int destHeight, int flags = 0,
                        const CFX_IntRect* pClip = nullptr) const;

 protected:
  CFX_BitmapSource();
  FX_NONCOPYABLE(CFX_BitmapSource);
  void BuildPalette();
  // Intersects with the bounds; false when nothing is left.
  bool GetOverlapRect(const CFX_IntRect* pClip, CFX_IntRect& rect) const;

  CFX_Bitmap* m_pAlphaMask;
  int m_Width;
  int m_Height;
  int m_bpp;
  FX_DWORD m_AlphaFlag;
  FX_DWORD m_Pitch;
  FX_DWORD* m_pPalette;

  friend class CFX_Bitmap;
};

class CFX_Bitmap : public CFX_BitmapSource {
 public:
  CFX_Bitmap();
  ~CFX_Bitmap() override;

  // pitch 0: (width × bpp + 31) / 32 × 4. An external buffer stays the caller's.
  FX_BOOL Create(int width, int height, int format, FX_LPBYTE pExternalBuffer = nullptr,
                 int pitch = 0);
  // As Create with its own buffer, left uncleared: for callers that write every row.
  FX_BOOL CreateUncleared(int width, int height, int format);
  // Fails when this bitmap already has a buffer.
  FX_BOOL Copy(const CFX_BitmapSource* pSrc);

  FX_LPBYTE GetBuffer() const override { return m_pBuffer; }
  FX_LPCBYTE GetScanline(int line) const override {
    return m_pBuffer ? m_pBuffer + static_cast<size_t>(line) * m_Pitch : nullptr;
  }
  FX_LPBYTE GetWritableScanline(int line) {
    return m_pBuffer ? m_pBuffer + static_cast<size_t>(line) * m_Pitch : nullptr;
  }
  void ReadScaledLine(int line, FX_LPBYTE dest, int destBpp, int destWidth, FX_BOOL bFlip,
                      int clipLeft, int clipWidth) const override;

  void Clear(FX_DWORD argb);
  FX_BOOL FillChannel(FX_BitmapChannel channel, int value);
  FX_BOOL CopyChannel(FX_BitmapChannel destChannel, const CFX_BitmapSource* pSrc,
                      FX_BitmapChannel srcChannel);
  // pMask must be a mask bitmap (format 0x101 or 0x108); it is stretched to size when needed.
  FX_BOOL MultiplyAlpha(const CFX_BitmapSource* pMask);
  // Replaces buffer, palette, mask and format together, or changes nothing.
  FX_BOOL ConvertFormat(int format, void* pIccTransform = nullptr);

  // Moves another bitmap's buffer, palette, mask and format into this one (pSrc becomes empty).
  void TakeOver(CFX_Bitmap* pSrc);

 private:
  FX_BOOL Allocate(int width, int height, int format, FX_LPBYTE pExternalBuffer, int pitch, bool bClear);

  FX_LPBYTE m_pBuffer;
  FX_BOOL m_bExtBuf;
};

// Receives a stretched image row by row.
class IFX_ScanlineComposer {
 public:
  virtual ~IFX_ScanlineComposer();
  // line is relative to the clip; pAlpha is the row of the 8-bit alpha mask, or null.
  virtual void ComposeScanline(int line, FX_LPCBYTE pScanline, FX_LPCBYTE pAlpha) = 0;
  virtual FX_BOOL SetInfo(int width, int height, int format, const FX_DWORD* pPalette) = 0;
};

class CFX_BitmapStorer : public IFX_ScanlineComposer {
 public:
  CFX_BitmapStorer();
  ~CFX_BitmapStorer() override;

  void ComposeScanline(int line, FX_LPCBYTE pScanline, FX_LPCBYTE pAlpha) override;
  FX_BOOL SetInfo(int width, int height, int format, const FX_DWORD* pPalette) override;

  CFX_Bitmap* GetBitmap() const { return m_pBitmap; }
  // Hands the bitmap over; the storer keeps none afterwards.
  CFX_Bitmap* TakeBitmap();

 private:
  FX_NONCOPYABLE(CFX_BitmapStorer);
  CFX_Bitmap* m_pBitmap;
};

// One weight entry: source pixels [m_SrcStart, m_SrcEnd] with 16.16 weights.
struct PixelWeight {
  int m_SrcStart;
  int m_SrcEnd;
  int m_Weights[1];
};

class CFX_WeightTable {
 public:
  CFX_WeightTable();
  ~CFX_WeightTable();

  // Weights of destination pixels [destMin, destMax) of a destination of length destLen (negative
  // mirrors) over source pixels [srcMin, srcMax) of a source of length srcLen. False when the
  // table would be too large or cannot be allocated.
  bool Calc(int destLen, int destMin, int destMax, int srcLen, int srcMin, int srcMax, int flags);
  PixelWeight* GetPixelWeight(int pixel) const {
    return reinterpret_cast<PixelWeight*>(m_pWeightTables +
                                          static_cast<size_t>(pixel - m_DestMin) * m_ItemSize);
  }
  bool IsEmpty() const { return m_pWeightTables == nullptr; }

 private:
  FX_NONCOPYABLE(CFX_WeightTable);
  int m_DestMin;
  int m_ItemSize;
  FX_LPBYTE m_pWeightTables;
};

class CFX_StretchEngine;

class CFX_ImageStretcher {
 public:
  CFX_ImageStretcher();
  ~CFX_ImageStretcher();

  // 1: more work remains (call Continue); 0: finished, or could not start.
  FX_BOOL Start(IFX_ScanlineComposer* pDest, const CFX_BitmapSource* pSource, int destWidth,
                int destHeight, const CFX_IntRect& clip, int flags);
  // 1: stopped because the pause asked it to; 0: finished.
  FX_BOOL Continue(IFX_PauseQuery* pPause);

 private:
  FX_NONCOPYABLE(CFX_ImageStretcher);
  FX_BOOL StartStretch();
  FX_BOOL ContinueStretch(IFX_PauseQuery* pPause);
  FX_BOOL StartQuickStretch();
  FX_BOOL ContinueQuickStretch(IFX_PauseQuery* pPause);

  IFX_ScanlineComposer* m_pDest;
  const CFX_BitmapSource* m_pSource;
  CFX_StretchEngine* m_pStretchEngine;
  FX_DWORD m_Flags;
  FX_BOOL m_bFlipX;
  FX_BOOL m_bFlipY;
  int m_DestWidth;
  int m_DestHeight;
  CFX_IntRect m_ClipRect;
  int m_DestFormat;
  int m_DestBPP;
  int m_LineIndex;
  FX_LPBYTE m_pScanline;
  FX_LPBYTE m_pMaskScanline;
};

// CPDF_BitmapSource: the decoder of one image stream into bitmap lines.
//
// It reads the image's colour information (colour space, bits per component, decode array,
// colour key), picks a decoder by the stream's image filter and hands out lines in the graphics
// engine's formats:
//   image mask                         1 bit, format flag mask (a set bit paints)
//   1 bit per pixel                    1 bit, a two-entry palette unless plain black and white
//   up to 8 bits per pixel             8 bits, one index per pixel, a palette unless plain grey
//   more than 8 bits per pixel         24 bits, blue, green, red
//   any of these with a colour key     32 bits, blue, green, red, alpha (format flag alpha)
// CCITT fax, DCT, Flate and RunLength data are decoded line by line on demand; JPEG 2000 and
// JBIG2 data are decoded whole into a cached bitmap (JBIG2 only by the progressive load).
//
// A load also finds the image's soft mask ("SMask") or stencil mask ("Mask" stream), loads it as
// a bitmap source of its own and works out the matte colour. A mask whose size differs from the
// image's is resampled to the image's size, so that its lines can be read beside the image's
// (unless the caller keeps a larger mask at its own size, see KeepLargerMask).
//
// Lines that a decoder cannot produce, and raw data that is too short, read as all 0xFF bytes.
// A line pointer stays valid until the next call on the source.
#pragma once

#include "graphics/fx_dib.h"

class CFX_JpxCodec;
class CFX_LineDecoder;
class CPDF_ColorSpace;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Stream;
class CPDF_StreamAccessor;
struct CFX_Jbig2ProgressiveState;

// Bounds on the images a load accepts. A file can declare any size; these keep every
// allocation made for an image, and the work of reading it, bounded before anything is made.
namespace fpdf_image_limits {

// Width and height, each: 1 to this.
constexpr int kMaxImageSize = 0x1FFFF;
// Work cap: the image's decoded samples (rows of bits per component × components × width),
// its lines as handed out, and a whole-image cache (JPEG 2000, JBIG2) each hold at most this
// many bytes. Larger images are refused before anything is allocated for them.
constexpr FX_DWORD kMaxImageBytes = 0x20000000;
// The most one byte of Flate or RunLength data can decode to (deflate's largest ratio is about
// 1032 to 1; a RunLength byte pair repeats one byte 128 times). An image needing more decoded
// bytes than its data could give is refused; kExpansionSlack covers stream and block headers.
constexpr FX_DWORD kFlateMaxRatio = 1032;
constexpr FX_DWORD kRunLengthMaxRatio = 64;
constexpr FX_DWORD kExpansionSlack = 64;

}  // namespace fpdf_image_limits

// One component's decode entry: a sample s stands for m_DecodeMin + m_DecodeStep × s. The colour
// key range is used only when the image has one.
struct CPDF_ComponentDecode {
  FX_FLOAT m_DecodeMin;
  FX_FLOAT m_DecodeStep;
  int m_ColorKeyMin;
  int m_ColorKeyMax;
};

class CPDF_BitmapSource : public CFX_BitmapSource {
 public:
  CPDF_BitmapSource();
  // A mask still attached goes with the source (DetachMask hands it over).
  ~CPDF_BitmapSource() override;

  // One-call load. With ppMask the mask (null when there is none or it fails to load) and with
  // pMatteColor the matte colour come back. Form resources are used only for direct (inline)
  // streams. False on failure; the caller destroys the source.
  FX_BOOL Load(CPDF_Document* pDoc, const CPDF_Stream* pStream, CPDF_BitmapSource** ppMask,
               FX_DWORD* pMatteColor, CPDF_Dictionary* pFormResources, CPDF_Dictionary* pPageResources,
               FX_BOOL bStdCS = FALSE, FX_DWORD GroupFamily = 0, FX_BOOL bLoadMask = FALSE);
  // Progressive load: 0 failed, 1 done, 2 to be continued with ContinueLoad. bHasMask also loads
  // the mask (DetachMask afterwards).
  int StartLoad(CPDF_Document* pDoc, const CPDF_Stream* pStream, FX_BOOL bHasMask,
                CPDF_Dictionary* pFormResources, CPDF_Dictionary* pPageResources, FX_BOOL bStdCS = FALSE,
                FX_DWORD GroupFamily = 0, FX_BOOL bLoadMask = FALSE);
  int ContinueLoad(IFX_PauseQuery* pPause);

  CPDF_BitmapSource* DetachMask();
  // Before a load: a mask with more samples than the image (in either direction) keeps its own
  // size instead of being resampled to the image's, for a caller that samples it down to the
  // size it shows at as it reads it (resampling a mask of millions of samples costs more than
  // drawing it).
  void KeepLargerMask(FX_BOOL bKeep) { m_bKeepLargerMask = bKeep; }
  FX_DWORD GetMatteColor() const { return m_MatteColor; }

  // CFX_BitmapSource.
  FX_LPBYTE GetBuffer() const override;
  FX_LPCBYTE GetScanline(int line) const override;
  FX_BOOL SkipToLine(int line, IFX_PauseQuery* pPause) const override;
  void ReadScaledLine(int line, FX_LPBYTE dest, int destBpp, int destWidth, FX_BOOL bFlip, int clipLeft,
                      int clipWidth) const override;
  void SetScaledLineSize(int width, int height) override;
  // For a caller that reads each line once, in order: the decoder keeps no copy of the lines it
  // hands out (the copy serves reading an earlier line again, and costs as much memory as the
  // whole image).
  void ReadLinesOnce();

  // What the load found.
  CPDF_ColorSpace* GetColorSpace() const { return m_pColorSpace; }
  int GetFamily() const { return m_Family; }
  FX_DWORD GetBitsPerComponent() const { return m_bpc; }
  FX_DWORD GetComponentCount() const { return m_nComponents; }
  FX_BOOL IsImageMask() const { return m_bImageMask; }
  FX_BOOL HasColorKey() const { return m_bColorKey; }
  FX_BOOL IsDefaultDecode() const { return m_bDefaultDecode; }
  const CFX_ByteString& GetImageDecoder() const;

 private:
  enum { kStatusIdle = 0, kStatusJbig2 = 1, kStatusMask = 2 };

  // Steps shared by both loads: geometry, colour information, data, decoder. 0, 1 or 2 as
  // CreateDecoder.
  int LoadCommon(CPDF_Document* pDoc, const CPDF_Stream* pStream, CPDF_Dictionary* pFormResources,
                 CPDF_Dictionary* pPageResources, FX_DWORD GroupFamily, FX_BOOL bLoadMask);
  FX_BOOL LoadColorInfo(CPDF_Dictionary* pFormResources, CPDF_Dictionary* pPageResources);
  // Fills entries [from, count) with the colour space's default ranges at the current depth.
  void FillDefaultDecode(FX_DWORD from);
  FX_BOOL GrowDecodeTable(FX_DWORD count);
  FX_BOOL CheckDecodedSize() const;
  int CreateDecoder();
  FX_BOOL CreateDctDecoder();
  FX_BOOL LoadJpxBitmap();
  // A JPEG 2000 image whose code stream has an opacity channel after its colours: the colours
  // into the cached bitmap and, with bKeepAlpha ("SMaskInData"), the opacity into the mask.
  FX_BOOL LoadJpxWithAlpha(CFX_JpxCodec* pJpx, uint32_t width, uint32_t height, uint32_t colours, bool bKeepAlpha);
  // The decode entries and pitch for the 8-bit samples a JPEG 2000 decode left in the cache.
  FX_BOOL UseJpxSamples();
  FX_BOOL CreateLineBuffers();
  void LoadPalette();
  FX_BOOL FinishLoad();

  // Masks.
  const CPDF_Stream* FindMask();
  int StartLoadMask();
  int ContinueLoadMask(IFX_PauseQuery* pPause);
  // A mask load step's result as this image's: 2 while the mask has more to do, else 1 (a mask
  // that failed is dropped, one that loaded is fitted to the image).
  int EndMaskStep(int ret);
  CPDF_BitmapSource* LoadMaskOneCall();
  // Resamples the mask to this image's size when the two differ (the mask keeps its lines as
  // a bitmap of this size).
  void FitMaskToImage();
  FX_BOOL ResampleTo(int width, int height);

  void SwitchStdConversion(FX_BOOL bOn);

  FX_DWORD GetValidBpc() const;
  // The source line: the cached bitmap's row, the decoder's line, or the raw data's row; null
  // when none can be had.
  FX_LPCBYTE SourceLine(int line, bool bLimitRow) const;
  // Source bytes of a 1- to 8-bit-per-pixel line as one index byte per pixel.
  void PackIndices(FX_LPCBYTE src, FX_LPBYTE dest) const;
  void TranslateScanline24bpp(FX_LPBYTE dest, FX_LPCBYTE src) const;
  void BuildDecodeLut();
  FX_DWORD PaletteOrGrey(int index) const;
  bool InColorKey(int component, int value) const;

  CPDF_BitmapSource* m_pMask;
  FX_DWORD m_MatteColor;
  CFX_Jbig2ProgressiveState* m_pJbig2Context;
  CPDF_StreamAccessor* m_pGlobalAcc;
  FX_BOOL m_bStdCS;
  int m_Status;
  const CPDF_Stream* m_pMaskStream;
  FX_BOOL m_bHasMask;
  CPDF_Document* m_pDocument;
  const CPDF_Stream* m_pStream;
  CPDF_StreamAccessor* m_pStreamAcc;
  const CPDF_Dictionary* m_pDict;
  CPDF_ColorSpace* m_pColorSpace;
  int m_Family;
  FX_DWORD m_bpc;
  FX_DWORD m_nComponents;
  FX_DWORD m_GroupFamily;
  FX_BOOL m_bLoadMask;
  FX_BOOL m_bDefaultDecode;
  FX_BOOL m_bImageMask;
  FX_BOOL m_bColorKey;
  CPDF_ComponentDecode* m_pCompData;
  FX_DWORD m_nCompData;
  FX_LPBYTE m_pLineBuf;
  FX_LPBYTE m_pMaskedLine;
  CFX_Bitmap* m_pCachedBitmap;
  CFX_LineDecoder* m_pDecoder;
  // Bytes of one source row (bits per component × components × width, rounded up).
  FX_DWORD m_SrcPitch;
  // The standard conversion this load switched on and has yet to switch off.
  FX_BOOL m_bStdCSOn;
  // Lines come from the cached bitmap as they are (a mask resampled to its image's size).
  FX_BOOL m_bFinalCache;
  // See KeepLargerMask.
  FX_BOOL m_bKeepLargerMask;
  // 8-bit device images with a decode array: each component's bytes as decoded, 256 per
  // component, so that whole lines convert at once instead of pixel by pixel; then room for one
  // decoded line.
  FX_LPBYTE m_pDecodeLut;
};

// CPDF_Image: an image XObject or inline image of a page: its stream, a few values of its
// dictionary, and the bitmap source (with its mask) that a progressive load produced.
//
// Ownership. An image bound to an indirect stream belongs to the document's image cache
// (CPDF_Document::LoadImage gives one use, CPDF_DocPageData::ReleaseImage takes it back); an
// inline image, or one over a direct stream, belongs to whoever made it and goes with Release.
// The stream is not owned, except the clone an inline image keeps and the direct stream SetImage
// makes for an image that had none. Bitmap sources handed out by the loaders or detached belong
// to the caller (delete).
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_Bitmap;
class CPDF_BitmapSource;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Stream;
class IFX_PauseQuery;

class CPDF_Image : public CFX_Object {
 public:
  explicit CPDF_Image(CPDF_Document* pDoc);
  ~CPDF_Image();
  FX_NONCOPYABLE(CPDF_Image);

  // Binds the image to a stream; an inline image keeps a clone of the stream's dictionary.
  // Reads "OC", "ImageMask"/"ColorSpace", "Interpolate", "Width" and "Height". Always succeeds.
  FX_BOOL LoadImageStream(CPDF_Stream* pStream, FX_BOOL bInline);

  // For an indirect stream the document's cached image (one more use); otherwise a new image
  // over a clone of the stream.
  CPDF_Image* Clone();
  // Destroys an inline image or one over a direct stream; a cached image stays with the cache.
  void Release();

  // Replaces the image's samples and dictionary by a bitmap's (fpdf_edit). A bitmap narrower or
  // lower than one pixel changes nothing.
  void SetImage(const CFX_Bitmap* pBitmap);

  // One-call load, without resources. Null on failure. With ppMask, the mask (or null) and the
  // matte colour (0xFFFFFFFF without one) come back through the out arguments.
  CPDF_BitmapSource* LoadBitmapSource(CPDF_BitmapSource** ppMask = nullptr, FX_DWORD* pMatteColor = nullptr,
                                      FX_BOOL bStdCS = FALSE, FX_DWORD GroupFamily = 0,
                                      FX_BOOL bLoadMask = FALSE) const;
  // Progressive load of the bitmap and its mask: 1 while more work is needed (call Continue),
  // 0 when finished or failed (DetachBitmap then gives the result, or null).
  int StartLoadBitmapSource(CPDF_Dictionary* pFormResources, CPDF_Dictionary* pPageResources,
                            FX_BOOL bStdCS = FALSE, FX_DWORD GroupFamily = 0, FX_BOOL bLoadMask = FALSE);
  int Continue(IFX_PauseQuery* pPause);
  CPDF_BitmapSource* DetachBitmap();
  CPDF_BitmapSource* DetachMask();
  FX_DWORD GetMatteColor() const { return m_MatteColor; }

  CPDF_Document* GetDocument() const { return m_pDocument; }
  CPDF_Stream* GetStream() const { return m_pStream; }
  // The stream's dictionary (an inline image's clone is the same content).
  CPDF_Dictionary* GetDict() const;
  CPDF_Dictionary* GetInlineDict() const { return m_pInlineDict; }
  CPDF_Dictionary* GetOC() const { return m_pOC; }
  int GetPixelWidth() const { return m_Width; }
  int GetPixelHeight() const { return m_Height; }
  FX_BOOL IsInline() const { return m_bInline; }
  FX_BOOL IsMask() const { return m_bIsMask; }
  FX_BOOL IsInterpol() const { return m_bInterpolate; }

 private:
  // A load step's result (0 failed, 1 done, 2 more to do) as the image reports it: 1 while more
  // is to do, else 0 with the source dropped (failed) or kept and its mask and matte moved here.
  int EndLoadStep(int ret);
  void ReleaseInlineStream();

  CPDF_BitmapSource* m_pBitmapSource;
  CPDF_BitmapSource* m_pMask;
  FX_DWORD m_MatteColor;
  CPDF_Stream* m_pStream;
  FX_BOOL m_bInline;
  CPDF_Dictionary* m_pInlineDict;
  int m_Height;
  int m_Width;
  FX_BOOL m_bIsMask;
  FX_BOOL m_bInterpolate;
  CPDF_Document* m_pDocument;
  CPDF_Dictionary* m_pOC;
  // The direct stream SetImage made for an image without one; released with the image unless
  // someone made it indirect meanwhile.
  CPDF_Stream* m_pOwnStream;
};

// An image XObject or inline image of a page: its stream and the dictionary values that drawing
// and the image cache need. Indirect image streams share one CPDF_Image per document through
// the document's image cache (CPDF_Document::LoadImage); inline images and images of direct
// streams belong to their image object.
#pragma once

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

class CPDF_Document;

class CPDF_Image : public CFX_Object {
 public:
  explicit CPDF_Image(CPDF_Document* pDoc);
  // An inline image releases its stream and its dictionary.
  ~CPDF_Image();
  FX_NONCOPYABLE(CPDF_Image);

  // Binds the image to the stream; always succeeds.
  FX_BOOL LoadImageStream(CPDF_Stream* pStream, FX_BOOL bInline);
  // The cached image of an indirect stream (one more use), else a new image over a copy.
  CPDF_Image* Clone();
  // Destroys an image that no cache holds (inline, or over a direct stream).
  void Release();

  CPDF_Stream* GetStream() const { return m_pStream; }
  CPDF_Dictionary* GetDict() const { return m_pStream ? m_pStream->GetDict() : nullptr; }
  CPDF_Dictionary* GetInlineDict() const { return m_pInlineDict; }
  CPDF_Document* GetDocument() const { return m_pDocument; }
  FX_BOOL IsInline() const { return m_bInline; }
  FX_BOOL IsMask() const { return m_bIsMask; }
  FX_BOOL IsInterpol() const { return m_bInterpolate; }
  int GetPixelHeight() const { return m_Height; }
  int GetPixelWidth() const { return m_Width; }
  CPDF_Dictionary* GetOC() const { return m_pOC; }

 private:
  void ReleaseInlineStream();

  CPDF_Stream* m_pStream;
  FX_BOOL m_bInline;
  CPDF_Dictionary* m_pInlineDict;
  int m_Height;
  int m_Width;
  FX_BOOL m_bIsMask;
  FX_BOOL m_bInterpolate;
  CPDF_Document* m_pDocument;
  CPDF_Dictionary* m_pOC;
};

// A document's render-side caches: the graphics engine's glyph caches, the glyph caches of Type 3
// fonts and sampled transfer functions (both use-counted), and a page's cache of decoded images.
#pragma once

#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fxcrt/fx_basic.h"

class CFX_Bitmap;
class CFX_GlyphCacheMap;
class CPDF_Document;
class CPDF_Font;
class CPDF_Object;
class CPDF_Page;
class CPDF_Type3Font;

// Drawn glyphs of one Type 3 font, so that its glyph procedures run once per size rather than
// once per character shown: each glyph as a bitmap at the size and position (to a quarter of a
// pixel) it was drawn, keyed by code, the linear part of the glyph-to-device matrix and that
// position. An uncoloured ("d1") glyph is an 8-bit mask (the text's colour paints through it), a
// coloured ("d0") one a 32-bit bitmap of premultiplied blue, green, red and alpha. Whoever draws
// fills it; nothing in this layer does.
class CPDF_Type3Cache : public CFX_Object {
 public:
  struct Glyph {
    CFX_Bitmap* m_pBitmap;  // owned; null for a glyph that covers nothing
    int m_Left;             // the bitmap's top left corner relative to the origin's pixel
    int m_Top;
  };
  // Bitmap bytes one font keeps; beyond it every glyph goes before a new one is kept.
  static const size_t kMaxBytes = size_t(32) << 20;

  CPDF_Type3Cache();
  ~CPDF_Type3Cache();
  FX_NONCOPYABLE(CPDF_Type3Cache);

  // The glyph kept for the key, or null.
  const Glyph* Find(FX_DWORD charcode, const FX_FLOAT matrix[4], int subX, int subY) const;
  // Keeps the bitmap (null for nothing) as the glyph of the key; the kept glyph, or null when
  // it cannot be kept (the bitmap is then destroyed).
  const Glyph* Keep(FX_DWORD charcode, const FX_FLOAT matrix[4], int subX, int subY, CFX_Bitmap* pBitmap, int left,
                    int top);

 private:
  struct Entry;
  void Clear();

  CFX_MapPtrToPtr m_ByCode;  // code + 1 -> the latest Entry of that code
  size_t m_Bytes;
};

// A transfer function sampled into three byte tables (blue, green, red).
struct CPDF_TransferFunc {
  CPDF_Document* m_pPDFDoc;
  FX_BYTE m_Samples[768];
  FX_BOOL m_bIdentity;
};

class CPDF_DocRenderData : public CFX_Object {
 public:
  // pDoc may be null (the render module's own data).
  explicit CPDF_DocRenderData(CPDF_Document* pDoc);
  // Releases everything left.
  ~CPDF_DocRenderData();
  FX_NONCOPYABLE(CPDF_DocRenderData);

  CPDF_Document* GetDocument() const { return m_pPDFDoc; }
  CFX_GlyphCacheMap* GetFontCache() const { return m_pFontCache; }

  // Removes the Type 3 glyph caches and transfer functions held by the cache alone (all of them
  // with bRelease); with bRelease the glyph caches are destroyed too, otherwise their unused
  // glyphs are freed.
  void Clear(FX_BOOL bRelease = FALSE);

  // The sampled tables of a transfer function (one function, or an array of three), shared and
  // counted per object; null for a null object, fewer than three functions or one that fails.
  CPDF_TransferFunc* GetTransferFunc(CPDF_Object* pObj);
  // One use back; the entry and the tables stay until the next clear.
  void ReleaseTransferFunc(CPDF_Object* pObj);

  // The glyph cache of a Type 3 font, made on first use; shared and counted per font
  // dictionary, so that a font made again from the same dictionary finds its glyphs. Null for a
  // null font or when out of memory.
  CPDF_Type3Cache* GetCachedType3(CPDF_Type3Font* pFont);
  // One use back; the cache stays until the next clear.
  void ReleaseCachedType3(CPDF_Type3Font* pFont);

 private:
  static void DestroyType3Cache(CPDF_Type3Cache* pCache);

  CPDF_Document* m_pPDFDoc;
  CFX_GlyphCacheMap* m_pFontCache;
  CFX_MapPtrToPtr m_Type3FaceMap;    // Type 3 font dictionary -> CPDF_CountedObject<CPDF_Type3Cache>
  CFX_MapPtrToPtr m_TransferFuncMap; // transfer function object -> CPDF_CountedObject<CPDF_TransferFunc>
};

// Decoded images of one page, kept for redrawing.
class CPDF_PageRenderCache : public CFX_Object {
 public:
  explicit CPDF_PageRenderCache(CPDF_Page* pPage);
  // Destroys every cached entry with its bitmaps.
  ~CPDF_PageRenderCache();
  FX_NONCOPYABLE(CPDF_PageRenderCache);

  CPDF_Page* GetPage() const { return m_pPage; }

 private:
  struct ImageEntry {
    CFX_Bitmap* m_pBitmaps[2];
  };

  CFX_MapPtrToPtr m_ImageCaches;  // image object -> ImageEntry
  CPDF_Page* m_pPage;
};

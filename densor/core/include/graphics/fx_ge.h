// The process-wide graphics module.
//
// Created when the library's environment is set up and destroyed when it is freed. It owns the
// font face manager (FreeType library, face cache, font substitution), the platform parts (the
// system font source and, under Windows, the GDI+ extension) and a gamma table; it keeps the codec
// registry pointer that the bitmap converters read (the registry is not owned). Used from one
// thread at a time; nothing here locks.
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_CodecRegistry;
class CFX_FontFaceManager;
class CFX_GlyphCacheMap;
class CFX_GdiplusExtension;

class CFX_GraphicsModule {
 public:
  // Makes the module the global one (a previous one is destroyed first); false when out of memory.
  static FX_BOOL Create();
  // Null before Create and after Destroy.
  static CFX_GraphicsModule* Get();
  // Frees the glyph cache map, the face manager, the platform parts and the module; the codec
  // registry is left to its owner.
  static void Destroy();

  CFX_FontFaceManager* GetFontFaceManager() const { return m_pFaceManager; }
  CFX_CodecRegistry* GetCodecRegistry() const { return m_pCodecRegistry; }
  void SetCodecRegistry(CFX_CodecRegistry* pRegistry) { m_pCodecRegistry = pRegistry; }
  const FX_BYTE* GetGammaTable() const { return m_GammaTable; }
  CFX_GlyphCacheMap* GetGlyphCacheMap() const { return m_pGlyphCacheMap; }
  CFX_GdiplusExtension* GetGdiplusExtension() const { return m_pGdiplusExt; }

 private:
  CFX_GraphicsModule();
  ~CFX_GraphicsModule();
  FX_NONCOPYABLE(CFX_GraphicsModule);
  // The platform seam: *_win.cpp (GDI font source, GDI+) or *_posix.cpp (font folder scan).
  void InitPlatform();
  void DestroyPlatform();

  FX_DWORD m_Reserved;
  FX_BYTE m_GammaTable[256];
  CFX_GlyphCacheMap* m_pGlyphCacheMap;
  CFX_FontFaceManager* m_pFaceManager;
  CFX_CodecRegistry* m_pCodecRegistry;
  CFX_GdiplusExtension* m_pGdiplusExt;
};

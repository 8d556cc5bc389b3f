// Type 3 fonts: glyphs drawn by content-stream procedures ("CharProcs"). Each code's procedure
// is parsed once, on the first width or box question, into a CPDF_Type3Char that the content
// parser fills with the procedure's "d0"/"d1" metrics; procedures that use Type 3 fonts again
// nest at most four levels deep, and a procedure that draws its own code draws nothing there.
#pragma once

#include "fpdfapi/fonts/cpdf_simplefont.h"

class CFX_Bitmap;
class CPDF_Form;

// One loaded glyph procedure.
class CPDF_Type3Char : public CFX_Object {
 public:
  CPDF_Type3Char();
  // Destroys the form and the bitmap.
  ~CPDF_Type3Char();
  FX_NONCOPYABLE(CPDF_Type3Char);

  FX_BOOL m_bColored;       // "d0": the procedure sets its own colours
  FX_BOOL m_bPageRequired;  // the procedure needed the page's resources
  CPDF_Form* m_pForm;       // the parsed procedure, owned; null when it draws nothing
  CFX_Matrix m_ImageMatrix;
  CFX_Bitmap* m_pBitmap;    // owned
  int m_Width;              // thousandths of the text size
  CFX_IntRect m_BBox;       // ×1000, y up
};

class CPDF_Type3Font : public CPDF_SimpleFont {
 public:
  CPDF_Type3Font();
  ~CPDF_Type3Font() override;

  int GetCharWidth(FX_DWORD charcode, int level = 0) override;
  int GetCharTypeWidth(FX_DWORD charcode) override;
  void GetCharBBox(FX_DWORD charcode, CFX_IntRect& rect, int level = 0) override;

  // The glyph procedure of the code, parsed and cached; null at level 4 and above, or when the
  // code has no procedure stream.
  CPDF_Type3Char* LoadChar(FX_DWORD charcode, int level = 0);

  // Destroys every parsed glyph procedure (they are parsed again when asked for). The glyphs'
  // forms hold uses of the fonts, patterns and colour spaces they draw with; the document's
  // cache drops them all before it destroys any font, so that no order of destruction leaves a
  // glyph holding a font that is gone.
  void ReleaseGlyphs();

  // The resources of the page being parsed or drawn (for procedures without their own).
  void SetPageResources(CPDF_Dictionary* pResources) { m_pPageResources = pResources; }
  CPDF_Dictionary* GetPageResources() const { return m_pPageResources; }
  CPDF_Dictionary* GetFontResources() const { return m_pFontResources; }
  CPDF_Dictionary* GetCharProcs() const { return m_pCharProcs; }
  const CFX_Matrix& GetFontMatrix() const { return m_FontMatrix; }

 protected:
  FX_BOOL Load() override;
  void LoadGlyphMap() override {}

  int m_CharWidthL[256];  // ×1000 after the font matrix; 0 = not known
  CPDF_Dictionary* m_pCharProcs;
  CPDF_Dictionary* m_pPageResources;
  CPDF_Dictionary* m_pFontResources;
  CFX_MapPtrToPtr m_CacheMap;     // code -> CPDF_Type3Char
  CFX_MapPtrToPtr m_DeletedMap;   // emptied only at destruction
  CFX_Matrix m_FontMatrix;

 private:
  // Procedures being parsed right now (codes), and how deep: a procedure that draws its own code
  // gets nothing, and the nesting stays within four levels whatever level the caller names.
  CFX_DWordArray m_LoadingCodes;
};

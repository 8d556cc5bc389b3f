// CPDF_FontGlobals: the process-wide font state held by the page module: the stock standard
// fonts made for each document, the CMap manager, and the built-in CMap lists and
// CID-to-Unicode tables registered for each character collection.
#pragma once

#include "fpdfapi/fonts/cpdf_cmap.h"
#include "fxcrt/fx_basic.h"

class CPDF_Document;
class CPDF_Font;

class CPDF_FontGlobals : public CFX_Object {
 public:
  CPDF_FontGlobals();
  // Destroys every stock font (with its dictionary) and the CMap manager's CMaps.
  ~CPDF_FontGlobals();
  FX_NONCOPYABLE(CPDF_FontGlobals);

  // The font globals of the installed page module, or null.
  static CPDF_FontGlobals* Get();

  // Stock standard fonts of a document by standard-font index 0 to 13.
  CPDF_Font* FindStockFont(CPDF_Document* pDoc, int index) const;
  // Stores the font (the slot must be empty); false when out of memory.
  FX_BOOL SetStockFont(CPDF_Document* pDoc, int index, CPDF_Font* pFont);
  // Destroys the document's stock fonts with their dictionaries and forgets the document.
  void ClearStockFonts(CPDF_Document* pDoc);

  CPDF_CMapManager& GetCMapManager() { return m_CMapManager; }

  // Built-in tables of a collection (1 to 4), as registered by the module manager.
  struct EmbeddedCharset {
    const FXCMAP_CMap* m_pMapList;
    int m_Count;
  };
  struct EmbeddedToUnicode {
    const FX_WORD* m_pMap;
    FX_DWORD m_Count;
  };
  EmbeddedCharset m_EmbeddedCharsets[CIDSET_NUM_SETS];
  EmbeddedToUnicode m_EmbeddedToUnicodes[CIDSET_NUM_SETS];

 private:
  static void DestroyStockFonts(CPDF_Font** pFonts);

  CPDF_CMapManager m_CMapManager;
  CFX_MapPtrToPtr m_StockMap;  // document -> CPDF_Font*[14]
};

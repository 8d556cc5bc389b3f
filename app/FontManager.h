// The installed fonts. This first form lists the system's faces (one record per face and
// character set, in enumeration order) and answers the list operations; matching PDF fonts and
// the default faces by language come with text editing.
#pragma once
#include "app/IQndEdt_FontManager.h"
#include "classlib/CArray.h"

class CFontRecord {
 public:
  int id = -1;
  LOGFONTW logFont = {};
  CString postScriptName;
};

class CFontManager : public IQndEdt_FontManager {
 public:
  CFontManager();
  ~CFontManager() override;

  void EnumerateFonts();

  int FindFont(const CString& name) override;
  int FindFontByCharset(int charset) override;
  int MatchPdfFont(IQndCore_Font* font, int charset, int unused, int italic, int bold, int cjkFallback,
                   int alternativeFamily) override;
  CString NormalizeFontName(const CString& name) override;
  IQndCore_Font* LoadFontIntoCore(IQndCore_Document* document, int index) override;
  int GetFontCount() override;
  const LOGFONTW* GetFontAt(int index) override;
  CString GetDefaultFontForCharset(unsigned int charset) override;
  CString GetDefaultFontForCodePage() override;

 private:
  static int CALLBACK EnumProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM self);
  CArray<CFontRecord*, CFontRecord*> m_fonts;
};

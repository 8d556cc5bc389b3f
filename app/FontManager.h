// The installed fonts: one record per face (the first character set a face is enumerated under
// stays its own), the fonts of the system's character set first, then the others by character
// set, each group by face name. Besides listing them it finds a face by name or PostScript name,
// matches fonts of PDF pages to installed faces, names the default face of a character set or of
// the system's code page, and makes an installed font in a core document. Filled once, on first
// use; interface thread only.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/IQndEdt_FontManager.h"
#include "classlib/CArray.h"

class CFontRecord {
 public:
  int id = -1;  // 14 + the number of records listed before it; 0 to 13 would be standard fonts
  LOGFONTW logFont = {};
  CString postScriptName;
};

class CFontManager : public IQndEdt_FontManager {
 public:
  CFontManager();
  ~CFontManager() override;

  // Lists every face the system enumerates for every character set, then orders the list.
  void EnumerateFonts();
  // One enumerated face: listed unless it is a vertical form ("@" in front) or already listed.
  void AddFont(const LOGFONTW& logFont);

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

  // The PostScript name (name id 6) of the installed face the record describes; empty for a face
  // without outline metrics or without such a name.
  static CString ReadPostScriptName(const LOGFONTW& logFont);
  // The same from the bytes of a TrueType "name" table.
  static CString PostScriptNameFromTable(const unsigned char* table, size_t size);

 private:
  static int CALLBACK EnumProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM self);
  // The list index that stands for a standard font number (0 to 13): the installed face of its
  // family, or -1 when that face is not installed.
  int StandardFontIndex(int number);
  // The installed face that stands in for a PDF font by its family (FamilyOf in the source), or -1.
  int FindStandIn(IQndCore_Font* font);

  CArray<CFontRecord*, CFontRecord*> m_fonts;
  // While enumerating: the records by character set (ascending), each group by face name in
  // ordinal order, and the face names listed so far (upper case).
  std::map<int, std::map<std::wstring, CFontRecord*>>* m_pCharsetIndex = nullptr;
  std::set<std::wstring> m_listedFaces;
};

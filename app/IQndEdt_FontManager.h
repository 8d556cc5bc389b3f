// The installed fonts: a font is named by its index in the list, 0 to count - 1.
#pragma once
#include "classlib/CString.h"

class IQndCore_Document;
class IQndCore_Font;

class IQndEdt_FontManager {
 public:
  virtual int FindFont(const CString& name) = 0;
  virtual int FindFontByCharset(int charset) = 0;
  virtual int MatchPdfFont(IQndCore_Font* font, int charset, int unused, int italic, int bold, int cjkFallback,
                           int alternativeFamily) = 0;
  virtual CString NormalizeFontName(const CString& name) = 0;
  virtual IQndCore_Font* LoadFontIntoCore(IQndCore_Document* document, int index) = 0;
  virtual int GetFontCount() = 0;
  // Indexes the same list as the other index-taking calls, from 0 to GetFontCount() - 1.
  virtual const LOGFONTW* GetFontAt(int index) = 0;
  virtual CString GetDefaultFontForCharset(unsigned int charset) = 0;
  virtual CString GetDefaultFontForCodePage() = 0;
  // Virtual, unlike the listener interfaces' destructors, so a manager may be deleted through this
  // interface.
  virtual ~IQndEdt_FontManager() {}
};

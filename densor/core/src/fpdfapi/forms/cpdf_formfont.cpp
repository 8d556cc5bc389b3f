// Fonts of the interactive form's default resources.
#include "fpdfapi/forms/cpdf_formfont.h"

#include "fpdfapi/fpdf_edit/fpdf_logfont.h"

#include "fpdfapi/fonts/cpdf_font.h"
#include "fpdfapi/fonts/cpdf_fontencoding.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_serial.h"

namespace {

// One row of the code page to charset table.
struct CodePageCharset {
  int codePage;
  FX_BYTE charset;
};

const CodePageCharset kCodePageCharsets[] = {
    {874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},  {1250, 238}, {1251, 204},
    {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1258, 163}, {1361, 130},
};

// Removes every space, so font names compare and serve as keys without blanks.
CFX_ByteString WithoutBlanks(const CFX_ByteString& text) {
  CFX_ByteString out = text;
  out.Remove(' ');
  return out;
}

// The "DR" / "Font" dictionary of the form, or null.
CPDF_Dictionary* FormFonts(const CPDF_Dictionary* pFormDict) {
  CPDF_Dictionary* pDR = pFormDict ? pFormDict->GetDict("DR") : nullptr;
  return pDR ? pDR->GetDict("Font") : nullptr;
}

// Calls visit(key, font dictionary) for each "Type" "Font" entry until it returns true; the
// entry it stopped at, or null.
template <class Visit>
CPDF_Dictionary* FindFontEntry(const CPDF_Dictionary* pFormDict, CFX_ByteString& name, Visit visit) {
  CPDF_Dictionary* pFonts = FormFonts(pFormDict);
  if (!pFonts)
    return nullptr;
  FX_POSITION pos = pFonts->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pObj = pFonts->GetNextElement(pos, key);
    CPDF_Object* pDirect = pObj ? pObj->GetDirect() : nullptr;
    CPDF_Dictionary* pFontDict = pDirect ? pDirect->AsDictionary() : nullptr;
    // Entries that are not dictionaries once resolved, or whose Type is not Font, are skipped;
    // name is set only on a match.
    if (!pFontDict || pFontDict->GetString("Type") != "Font")
      continue;
    if (visit(pFontDict)) {
      name = key;
      return pFontDict;
    }
  }
  return nullptr;
}

// Loads the entry's font; a font that does not answer gives its use back.
template <class Test>
CPDF_Font* FindLoadedFont(const CPDF_Dictionary* pFormDict, CPDF_Document* pDocument, CFX_ByteString& name,
                          Test test) {
  if (!pDocument)
    return nullptr;
  CPDF_Font* pFound = nullptr;
  // A font that fails the test is released right after loading, so only the returned font stays
  // held.
  FindFontEntry(pFormDict, name, [&](CPDF_Dictionary* pFontDict) {
    CPDF_Font* pFont = pDocument->LoadFont(pFontDict);
    if (!pFont)
      return false;
    if (test(pFont)) {
      pFound = pFont;
      return true;
    }
    pDocument->GetPageData()->ReleaseFont(pFontDict);
    return false;
  });
  return pFound;
}

}  // namespace

// A linear search of the table. A code page with no row gives charset 0, which callers serve with
// Helvetica.
FX_BYTE CPDF_CharsetFromCodePage(int codePage) {
  for (const CodePageCharset& entry : kCodePageCharsets) {
    if (entry.codePage == codePage)
      return entry.charset;
  }
  return 0;
}

FX_BYTE CPDF_GetSystemCharset() {
  return CPDF_CharsetFromCodePage(CPDF_GetSystemCodePage());
}

CFX_ByteString CPDF_GetNativeFontName(FX_BYTE charset, LOGFONTA* pLogFont) {
  // Charset 0 needs no installed font and is served by the standard Helvetica.
  if (charset == 0)
    return "Helvetica";
  const FX_CHAR* own = nullptr;
  if (charset == 128)
    own = "MS Mincho";
  else if (charset == 134)
    own = "SimSun";
  else if (charset == 136)
    own = "MingLiU";
  // Faces are tried in order: the charset's own face when it has one, then two wide-coverage
  // faces, then an empty face name with only the charset set.
  const FX_CHAR* faces[] = {own, "Arial Unicode MS", "Microsoft Sans Serif", ""};
  for (const FX_CHAR* face : faces) {
    if (!face)
      continue;
    LOGFONTA lf;
    FXSYS_memset(&lf, 0, sizeof(lf));
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = 0;
    FXSYS_memcpy(lf.lfFaceName, face, FXSYS_strlen(face));
    // The found face name is copied with an added terminator, because it may fill the whole field.
    if (CPDF_FindInstalledFont(&lf)) {
      if (pLogFont)
        *pLogFont = lf;
      char found[sizeof(lf.lfFaceName) + 1];
      FXSYS_memcpy(found, lf.lfFaceName, sizeof(lf.lfFaceName));
      found[sizeof(lf.lfFaceName)] = 0;
      return CFX_ByteString(found);
    }
  }
  return CFX_ByteString();
}

CPDF_Font* CPDF_AddNativeFormFont(FX_BYTE charset, CPDF_Document* pDocument) {
  if (!pDocument)
    return nullptr;
  LOGFONTA lf;
  FXSYS_memset(&lf, 0, sizeof(lf));
  CFX_ByteString face = CPDF_GetNativeFontName(charset, &lf);
  if (face.IsEmpty())
    return nullptr;
  // Helvetica is added as a standard font with WinAnsi encoding; any other face is added as a
  // system font from the LOGFONTA that the search filled.
  if (face == "Helvetica") {
    CPDF_FontEncoding encoding(PDFFONT_ENCODING_WINANSI);
    return pDocument->AddStandardFont("Helvetica", &encoding);
  }
  return pDocument->AddWindowsFont(&lf, FALSE, TRUE);
}

CPDF_Font* CPDF_AddSystemCharsetFormFont(CPDF_Document* pDocument) {
  return CPDF_AddNativeFormFont(CPDF_GetSystemCharset(), pDocument);
}

CPDF_Font* CPDF_AddStandardFormFont(CPDF_Document* pDocument, const CFX_ByteString& name) {
  if (!pDocument || name.IsEmpty())
    return nullptr;
  // ZapfDingbats keeps its own encoding; every other standard font gets WinAnsi.
  if (name == "ZapfDingbats")
    return pDocument->AddStandardFont(name.c_str(), nullptr);
  CPDF_FontEncoding encoding(PDFFONT_ENCODING_WINANSI);
  return pDocument->AddStandardFont(name.c_str(), &encoding);
}

CFX_ByteString CPDF_GenerateResourceName(const CPDF_Dictionary* pResources, const CFX_ByteString& category,
                                         int nMinLength, const CFX_ByteString& prefix) {
  CFX_ByteString csPrefix = prefix;
  // Without a given prefix, one is chosen from the category.
  if (csPrefix.IsEmpty()) {
    if (category == "ExtGState")
      csPrefix = "GS";
    else if (category == "ColorSpace")
      csPrefix = "CS";
    else if (category == "Font")
      csPrefix = "ZiTi";
    else
      csPrefix = "Res";
  }
  const int nPrefixLength = csPrefix.GetLength();
  CFX_ByteString csBase;
  int m = 0;
  // nMinLength fixes the base length. A shorter prefix is padded with digits by position, so
  // prefix "Ab" with length 4 gives "Ab23"; a longer one is cut, so "Helvetica" gives "Helv".
  if (nMinLength > 0) {
    for (; m < nMinLength; m++)
      csBase += m < nPrefixLength ? static_cast<FX_CHAR>(csPrefix[m]) : static_cast<FX_CHAR>('0' + m % 10);
  } else {
    csBase = csPrefix;
    m = nPrefixLength;
  }
  const CPDF_Dictionary* pCategory = pResources ? pResources->GetDict(category.AsView()) : nullptr;
  // If the resources lack that category, any name is free and the base is returned as it is.
  if (!pCategory)
    return csBase;
  CFX_ByteString csNumber;
  int nCounter = 0;
  // Each step either lengthens the base or moves to the next number, so a key the category
  // lacks comes within its entry count plus the prefix length.
  while (true) {
    CFX_ByteString key = csBase + csNumber;
    if (!pCategory->KeyExist(key.AsView()))
      return key;
    // A collision first lengthens the base with more of the prefix, then appends 0, 1, 2 and so
    // on. With prefix "Helv" and "Helv" already taken, the next try is "Helv0".
    if (m < nPrefixLength) {
      csBase += static_cast<FX_CHAR>(csPrefix[m]);
      m += 2;
    } else {
      csNumber.Format("%d", nCounter++);
      m++;
    }
  }
}

FX_BOOL CPDF_FindFormFontByDict(const CPDF_Dictionary* pFormDict, const CPDF_Font* pFont, CFX_ByteString& name) {
  if (!pFont || !pFont->GetFontDict())
    return FALSE;
  // Matches by the identity of the font dictionary, not by its name.
  return FindFontEntry(pFormDict, name,
                       [&](CPDF_Dictionary* pFontDict) { return pFontDict == pFont->GetFontDict(); }) != nullptr;
}

FX_BOOL CPDF_FindFormFontByName(const CPDF_Dictionary* pFormDict, CPDF_Document* pDocument,
                                const CFX_ByteString& faceName, CPDF_Font*& pFont, CFX_ByteString& name) {
  CFX_ByteString wanted = WithoutBlanks(faceName);
  pFont = FindLoadedFont(pFormDict, pDocument, name,
                         [&](CPDF_Font* pLoaded) { return WithoutBlanks(pLoaded->GetBaseFont()) == wanted; });
  return pFont != nullptr;
}

CPDF_Font* CPDF_FindFormFontByCharset(const CPDF_Dictionary* pFormDict, CPDF_Document* pDocument, FX_BYTE charset,
                                      CFX_ByteString& name) {
  return FindLoadedFont(pFormDict, pDocument, name, [&](CPDF_Font* pLoaded) {
    // Only a font with a substitution of that charset matches.
    CFX_FontSubstitution* pSubst = pLoaded->GetFace()->GetSubstitution();
    return pSubst && pSubst->m_Charset == charset;
  });
}

// Reuses a form font of the system charset first, then one whose name is the native face's. Only
// after both fail does it add a new font and register it in DR under a fresh key, which is
// returned in name.
CPDF_Font* CPDF_AddSystemFormFont(CPDF_Dictionary*& pFormDict, CPDF_Document* pDocument, CFX_ByteString& name) {
  if (!pFormDict)
    CPDF_InitFormDict(pFormDict, pDocument);
  if (!pFormDict)
    return nullptr;
  FX_BYTE charset = CPDF_GetSystemCharset();
  if (CPDF_Font* pFont = CPDF_FindFormFontByCharset(pFormDict, pDocument, charset, name))
    return pFont;
  CFX_ByteString face = CPDF_GetNativeFontName(charset, nullptr);
  CPDF_Font* pFont = nullptr;
  if (!face.IsEmpty() && CPDF_FindFormFontByName(pFormDict, pDocument, face, pFont, name))
    return pFont;
  pFont = CPDF_AddNativeFormFont(charset, pDocument);
  if (pFont)
    CPDF_AddFormFont(pFormDict, pDocument, pFont, name);
  return pFont;
}

void CPDF_AddFormFont(CPDF_Dictionary*& pFormDict, CPDF_Document* pDocument, const CPDF_Font* pFont,
                      CFX_ByteString& name) {
  if (!pFont)
    return;
  if (!pFormDict)
    CPDF_InitFormDict(pFormDict, pDocument);
  if (!pFormDict || !pDocument)
    return;
  // A font already in DR is not added twice; name then holds its existing key.
  if (CPDF_FindFormFontByDict(pFormDict, pFont, name))
    return;
  // Only a font dictionary the document holds can be referred to.
  CPDF_Dictionary* pFontDict = pFont->GetFontDict();
  if (!pFontDict || pFontDict->GetObjNum() == 0)
    return;
  CPDF_Dictionary* pDR = pFormDict->GetDict("DR");
  if (!pDR) {
    pDR = new CPDF_Dictionary;
    if (!pDR)
      return;
    pFormDict->SetAt("DR", pDR);
  }
  CPDF_Dictionary* pFonts = pDR->GetDict("Font");
  if (!pFonts) {
    pFonts = new CPDF_Dictionary;
    if (!pFonts)
      return;
    pDR->SetAt("Font", pFonts);
  }
  // The key starts from the given name, or from the base font when none is given. It has spaces
  // removed, is at least four characters long and is made unique in DR's Font dictionary.
  if (name.IsEmpty())
    name = pFont->GetBaseFont();
  name = CPDF_GenerateResourceName(pDR, "Font", 4, WithoutBlanks(name));
  pFonts->SetAtReference(name.AsView(), pDocument, pFontDict->GetObjNum());
}

void CPDF_InitFormDict(CPDF_Dictionary*& pFormDict, CPDF_Document* pDocument) {
  if (!pDocument)
    return;
  // A missing AcroForm is created as an indirect object, and the catalog refers to it.
  if (!pFormDict) {
    CPDF_Dictionary* pRoot = pDocument->GetRoot();
    if (!pRoot)
      return;
    pFormDict = new CPDF_Dictionary;
    if (!pFormDict)
      return;
    pDocument->AddIndirectObject(pFormDict);
    pRoot->SetAtReference("AcroForm", pDocument, pFormDict->GetObjNum());
  }
  CFX_ByteString csDA;
  // A form without DR gets Helvetica. For a system charset other than 0 it also gets a native
  // font, unless Helvetica was added and the native face is itself Helvetica. The default
  // appearance then names the last font added, at size 0.
  if (!pFormDict->GetDict("DR")) {
    CFX_ByteString name;
    FX_BYTE charset = CPDF_GetSystemCharset();
    CPDF_Font* pFont = CPDF_AddStandardFormFont(pDocument, "Helvetica");
    if (pFont)
      CPDF_AddFormFont(pFormDict, pDocument, pFont, name);
    if (charset != 0) {
      CFX_ByteString face = CPDF_GetNativeFontName(charset, nullptr);
      if (!pFont || face != "Helvetica") {
        pFont = CPDF_AddSystemCharsetFormFont(pDocument);
        if (pFont) {
          name.Empty();
          CPDF_AddFormFont(pFormDict, pDocument, pFont, name);
        }
      }
    }
    if (pFont) {
      csDA = "/";
      csDA += PDF_NameEncode(name);
      csDA += " 0 Tf";
    }
  }
  if (!csDA.IsEmpty())
    csDA += " ";
  csDA += "0 g";
  // An existing DA is never overwritten. Otherwise DA becomes "/Name 0 Tf 0 g", or just "0 g" when
  // no font was added here.
  if (!pFormDict->KeyExist("DA"))
    pFormDict->SetAtString("DA", csDA);
}

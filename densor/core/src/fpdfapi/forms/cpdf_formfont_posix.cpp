// The system code page and the installed fonts, natively: the locale stands for the Windows
// code page, and the graphics engine's system font source for the installed fonts.
#include <cstdlib>
#include <cstring>

#include "fpdfapi/forms/cpdf_formfont.h"
#include "fpdfapi/fpdf_edit/fpdf_logfont.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace {

struct LanguageCodePage {
  const char* language;
  int codePage;
};

// The ANSI code page Windows gives each language (Chinese depends on the territory).
const LanguageCodePage kLanguageCodePages[] = {
    {"ja", 932},   {"ko", 949},   {"th", 874},   {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250},
    {"hr", 1250},  {"sk", 1250},  {"sl", 1250},  {"sq", 1250}, {"bs", 1250}, {"ru", 1251}, {"uk", 1251},
    {"be", 1251},  {"bg", 1251},  {"mk", 1251},  {"sr", 1251}, {"kk", 1251}, {"ky", 1251}, {"tt", 1251},
    {"mn", 1251},  {"el", 1253},  {"tr", 1254},  {"az", 1254}, {"he", 1255}, {"yi", 1255}, {"ar", 1256},
    {"fa", 1256},  {"ur", 1256},  {"et", 1257},  {"lt", 1257}, {"lv", 1257}, {"vi", 1258},
};

// Yields null as soon as any link from the graphics module down to the font source is missing, so
// callers must check the result.
IFX_SystemFontSource* SystemFontSource() {
  CFX_GraphicsModule* pModule = CFX_GraphicsModule::Get();
  CFX_FontFaceManager* pManager = pModule ? pModule->GetFontFaceManager() : nullptr;
  CFX_FontSubstituter* pSubst = pManager ? pManager->GetSubstituter() : nullptr;
  return pSubst ? pSubst->GetSystemFontSource() : nullptr;
}

}  // namespace

// Takes the first of LC_ALL, LC_CTYPE and LANG that is set and non-empty, and maps its language,
// the text before any '_', '.' or '@'. For example "zh_HK.UTF-8" gives 950, "zh.UTF-8" gives 936,
// "uk_UA" gives 1251, and "en_US", "C" or no locale at all give 1252.
int CPDF_GetSystemCodePage() {
  const char* locale = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = std::getenv(var);
    if (locale && *locale)
      break;
  }
  if (!locale || !*locale)
    return 1252;
  size_t nLanguage = std::strcspn(locale, "_.@");
  if (nLanguage == 2 && std::strncmp(locale, "zh", 2) == 0) {
    const char* territory = locale[2] == '_' ? locale + 3 : "";
    if (std::strncmp(territory, "TW", 2) == 0 || std::strncmp(territory, "HK", 2) == 0 ||
        std::strncmp(territory, "MO", 2) == 0)
      return 950;
    return 936;
  }
  for (const LanguageCodePage& entry : kLanguageCodePages) {
    // Equal lengths are required, so a longer language such as "fil" cannot match a two-letter
    // entry by its prefix.
    if (nLanguage == std::strlen(entry.language) && std::strncmp(locale, entry.language, nLanguage) == 0)
      return entry.codePage;
  }
  return 1252;
}

// Accepts the mapped face only if its charset matches, its name equals the requested one (any name
// when none was given), it has no '@' and it fits lfFaceName with a terminator; only lfFaceName is
// rewritten.
FX_BOOL CPDF_FindInstalledFont(LOGFONTA* pLogFont) {
  IFX_SystemFontSource* pSource = SystemFontSource();
  if (!pSource)
    return FALSE;
  // lfFaceName may fill its array without a terminator, so it is copied into a buffer one byte
  // longer that always ends in zero.
  char face[sizeof(pLogFont->lfFaceName) + 1];
  FXSYS_memcpy(face, pLogFont->lfFaceName, sizeof(pLogFont->lfFaceName));
  face[sizeof(pLogFont->lfFaceName)] = 0;
  FX_BOOL bExact = FALSE;
  void* hFont = pSource->MapFont(400, FALSE, pLogFont->lfCharSet, pLogFont->lfPitchAndFamily, face, bExact);
  if (!hFont)
    return FALSE;
  CFX_ByteString found;
  int charset = 0;
  FX_BOOL bMatch = pSource->GetFaceName(hFont, found) && pSource->GetFontCharset(hFont, charset) &&
                   charset == pLogFont->lfCharSet && (face[0] == 0 || found == face) && found.Find('@') < 0 &&
                   found.GetLength() < static_cast<FX_STRSIZE>(sizeof(pLogFont->lfFaceName));
  pSource->DeleteFont(hFont);
  if (!bMatch)
    return FALSE;
  // Zeroing first leaves the name terminated, since the length check above left room for a zero
  // byte.
  FXSYS_memset(pLogFont->lfFaceName, 0, sizeof(pLogFont->lfFaceName));
  FXSYS_memcpy(pLogFont->lfFaceName, found.c_str(), found.GetLength());
  return TRUE;
}

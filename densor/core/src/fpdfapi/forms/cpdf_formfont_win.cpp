// The system code page and the installed fonts, from Windows.
#include <windows.h>

#include "fpdfapi/forms/cpdf_formfont.h"
#include "fpdfapi/fpdf_edit/fpdf_logfont.h"

namespace {

struct FontSearch {
  LOGFONTA* pLogFont;
  FX_BOOL bFound;
};

// Accepts only TrueType faces without '@'. The first accepted face is copied whole into the
// caller's LOGFONTA, and returning 0 stops the enumeration, while 1 asks for the next face.
int CALLBACK EnumFontProc(const LOGFONTA* pFound, const TEXTMETRICA*, DWORD fontType, LPARAM lParam) {
  FontSearch* pSearch = reinterpret_cast<FontSearch*>(lParam);
  // Vertical-writing faces carry "@" in their names.
  if (!(fontType & TRUETYPE_FONTTYPE) || FXSYS_strchr(pFound->lfFaceName, '@'))
    return 1;
  *pSearch->pLogFont = *pFound;
  pSearch->bFound = TRUE;
  return 0;
}

}  // namespace

int CPDF_GetSystemCodePage() {
  return static_cast<int>(GetACP());
}

// Enumeration filters by the request's charset and face name, so on success pLogFont holds the
// first matching installed face.
FX_BOOL CPDF_FindInstalledFont(LOGFONTA* pLogFont) {
  HDC hDC = GetDC(nullptr);
  if (!hDC)
    return FALSE;
  FontSearch search = {pLogFont, FALSE};
  EnumFontFamiliesExA(hDC, pLogFont, EnumFontProc, reinterpret_cast<LPARAM>(&search), 0);
  ReleaseDC(nullptr, hDC);
  return search.bFound;
}

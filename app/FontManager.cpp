#include "app/FontManager.h"

CFontManager::CFontManager() = default;

CFontManager::~CFontManager() {
  for (int i = 0; i < m_fonts.GetSize(); ++i) delete m_fonts[i];
}

int CALLBACK CFontManager::EnumProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM self) {
  CFontManager* manager = reinterpret_cast<CFontManager*>(self);
  if (lf->lfFaceName[0] == L'@') return 1;  // vertical forms of CJK faces
  for (int i = 0; i < manager->m_fonts.GetSize(); ++i) {
    const LOGFONTW& known = manager->m_fonts[i]->logFont;
    if (known.lfCharSet == lf->lfCharSet && wcscmp(known.lfFaceName, lf->lfFaceName) == 0) return 1;
  }
  CFontRecord* record = new CFontRecord;
  record->logFont = *lf;
  record->id = 14 + manager->m_fonts.GetSize();
  manager->m_fonts.Add(record);
  return 1;
}

void CFontManager::EnumerateFonts() {
  HDC dc = ::GetDC(nullptr);
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  ::EnumFontFamiliesExW(dc, &lf, &EnumProc, reinterpret_cast<LPARAM>(this), 0);
  ::ReleaseDC(nullptr, dc);
}

int CFontManager::FindFont(const CString& name) {
  if (name.IsEmpty()) return -1;
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    if (name.CompareNoCase(m_fonts[i]->logFont.lfFaceName) == 0) return i;
  }
  return -1;
}

int CFontManager::FindFontByCharset(int charset) {
  for (int i = 0; i < m_fonts.GetSize(); ++i) {
    if (m_fonts[i]->logFont.lfCharSet == charset) return i;
  }
  return -1;
}

int CFontManager::MatchPdfFont(IQndCore_Font*, int, int, int, int, int, int) { return -1; }

CString CFontManager::NormalizeFontName(const CString& name) { return name; }

IQndCore_Font* CFontManager::LoadFontIntoCore(IQndCore_Document*, int) { return nullptr; }

int CFontManager::GetFontCount() { return m_fonts.GetSize(); }

const LOGFONTW* CFontManager::GetFontAt(int index) {
  return (index >= 0 && index < m_fonts.GetSize() && m_fonts[index]) ? &m_fonts[index]->logFont : nullptr;
}

CString CFontManager::GetDefaultFontForCharset(unsigned int) { return L"Arial"; }

CString CFontManager::GetDefaultFontForCodePage() { return L"Arial"; }

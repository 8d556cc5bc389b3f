/*
 * Under Windows, GDI builds the font the LOGFONTA describes, selects it into a memory device
 * context compatible with the screen, and reads its outline text metrics once into the shared
 * fields. The CGdiFontMetrics it returns keeps that context selected for later width and
 * name-table queries. On destruction it restores the object the context held before, then deletes
 * the font and the context.
 */
#include "cpdf_windowsfont.h"

#include "graphics/fx_font.h"

namespace {

class CGdiFontMetrics final : public CPDF_WindowsFontMetrics {
 public:
  CGdiFontMetrics(HDC hDC, HFONT hFont, HGDIOBJ hOld) : m_hDC(hDC), m_hFont(hFont), m_hOld(hOld) {}
  ~CGdiFontMetrics() override {
    SelectObject(m_hDC, m_hOld);
    DeleteObject(m_hFont);
    DeleteDC(m_hDC);
  }

  void GetWidths(int first, int last, int* widths) override {
    // GetCharWidthW fills last - first + 1 entries in logical units, which are thousandths of the
    // em at the height Open's caller set; a failed call leaves zeros instead.
    if (!GetCharWidthW(m_hDC, first, last, widths))
      for (int i = 0; i <= last - first; i++)
        widths[i] = 0;
  }

  CFX_ByteString GetPostScriptName() override {
    const DWORD kName = 0x656d616e;  // 'name' as GDI reads table tags
    // The first call only measures the table. GDI_ERROR means the font has none, and oversize
    // tables are refused before any allocation.
    DWORD size = GetFontData(m_hDC, kName, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0 || size > 0x1000000)
      return CFX_ByteString();
    FX_LPBYTE buffer = FX_AllocN<FX_BYTE>(size);
    if (!buffer)
      return CFX_ByteString();
    CFX_ByteString name;
    if (GetFontData(m_hDC, kName, 0, buffer, size) == size)
      name = TrueTypeNameTable_GetName(buffer, size, 6);
    FX_Free(buffer);
    return name;
  }

 private:
  HDC m_hDC;
  HFONT m_hFont;
  HGDIOBJ m_hOld;
};

}  // namespace

// Out of line so that MinGW emits the vtable in one place.
CPDF_WindowsFontMetrics::~CPDF_WindowsFontMetrics() = default;

CPDF_WindowsFontMetrics* CPDF_WindowsFontMetrics::Open(const LOGFONTA* pLogFont) {
  HFONT hFont = CreateFontIndirectA(pLogFont);
  if (!hFont)
    return nullptr;
  HDC hDC = CreateCompatibleDC(nullptr);
  if (!hDC) {
    DeleteObject(hFont);
    return nullptr;
  }
  HGDIOBJ hOld = SelectObject(hDC, hFont);
  // A first call with no buffer returns the size the metrics need. 0 means the font has no outline
  // metrics, and Open cleans up and returns null.
  UINT size = GetOutlineTextMetricsW(hDC, 0, nullptr);
  OUTLINETEXTMETRICW* pMetrics = size ? static_cast<OUTLINETEXTMETRICW*>(FX_Alloc(size)) : nullptr;
  if (!pMetrics || !GetOutlineTextMetricsW(hDC, size, pMetrics)) {
    FX_Free(pMetrics);
    SelectObject(hDC, hOld);
    DeleteObject(hFont);
    DeleteDC(hDC);
    return nullptr;
  }
  CGdiFontMetrics* pResult = new CGdiFontMetrics(hDC, hFont, hOld);
  if (pResult) {
    // otmItalicAngle is already in tenths of a degree, the unit m_ItalicAngle keeps.
    pResult->m_ItalicAngle = pMetrics->otmItalicAngle;
    pResult->m_FontBox = CFX_IntRect(pMetrics->otmrcFontBox.left, pMetrics->otmrcFontBox.top,
                                     pMetrics->otmrcFontBox.right, pMetrics->otmrcFontBox.bottom);
    pResult->m_CapHeight = pMetrics->otmsCapEmHeight;
  } else {
    SelectObject(hDC, hOld);
    DeleteObject(hFont);
    DeleteDC(hDC);
  }
  // The metrics buffer is only needed to fill the fields, so it is freed whether or not the object
  // was made.
  FX_Free(pMetrics);
  return pResult;
}

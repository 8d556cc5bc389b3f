/*
 * Implements GDI handle wrappers that own their handles. Each Create method attaches the handle
 * returned by the matching GDI call, and the base destructor deletes whatever handle is still
 * attached.
 */
#include "classlib/CGdiObject.h"

#include "classlib/CDC.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

CGdiObject::CGdiObject() = default;
CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  // Null is refused, and so is a handle when one is already held. A second Create on the same
  // object therefore returns FALSE and keeps the first handle.
  if (hObject == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

// The member is cleared before the GDI call, so the object is empty even if deletion fails. With
// nothing attached the result is FALSE.
BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  return ::DeleteObject(Detach());
}

CFont::CFont() = default;
CFont::~CFont() = default;

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }

// For example, an lfHeight of 120 (12 pt) at 96 dpi gives MulDiv(96, 120, 720) = 16 pixels,
// converted to the DC's logical units as a distance from the origin. The height is made negative
// so GDI matches the character height. Without a DC the screen DC is borrowed and released.
BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC) {
  HDC hDC = pDC ? pDC->m_hDC : ::GetDC(nullptr);
  LOGFONTW lf = *lpLogFont;
  POINT pt = {0, ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720)};
  POINT org = {0, 0};
  ::DPtoLP(hDC, &pt, 1);
  ::DPtoLP(hDC, &org, 1);
  lf.lfHeight = -std::abs(pt.y - org.y);
  if (pDC == nullptr) ::ReleaseDC(nullptr, hDC);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC) {
  LOGFONTW lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  // The face name is cut to LF_FACESIZE characters, terminator included.
  if (lpszFaceName) lstrcpynW(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
  return CreatePointFontIndirect(&lf, pDC);
}

CBrush::CBrush() = default;
CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
CBrush::~CBrush() = default;
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

CPen::CPen() = default;
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
CPen::~CPen() = default;
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

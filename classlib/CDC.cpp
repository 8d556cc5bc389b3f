/*
 * Wraps device contexts. CDC either owns a DC it created or borrows one that was attached, and
 * keeps a wrapper for each object SelectObject replaced until the CDC is destroyed. The paint,
 * client and window DC classes attach a DC in the constructor and detach it before ending the
 * paint or releasing the DC.
 */
#include "classlib/CDC.h"

#include "classlib/CWnd.h"

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {
// Wrapper of a handle that SelectObject gave back; owned by the DC object, never deletes it.
class CTempGdiObject : public CGdiObject {
 public:
  explicit CTempGdiObject(HGDIOBJ h) { m_hObject = h; }
  ~CTempGdiObject() override { Detach(); }
};
}  // namespace

CDC::CDC() = default;

CDC::~CDC() {
  for (CGdiObject* o : m_replaced) delete o;
  if (m_bOwned) DeleteDC();
}

BOOL CDC::Attach(HDC hDC) {
  // A DC already held is never replaced, so a second Attach, or CreateCompatibleDC on a DC object
  // already in use, fails.
  if (hDC == nullptr || m_hDC != nullptr) return FALSE;
  m_hDC = hDC;
  m_bOwned = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  m_bOwned = false;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  HDC h = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
  if (!Attach(h)) return FALSE;
  // Ownership is set only after Attach succeeds, so the destructor deletes only what this object
  // created.
  m_bOwned = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  HGDIOBJ old = ::SelectObject(m_hDC, pObject ? pObject->m_hObject : nullptr);
  // A null or failed selection yields null and adds no wrapper.
  if (old == nullptr || old == HGDI_ERROR) return nullptr;
  m_replaced.push_back(new CTempGdiObject(old));
  return m_replaced.back();
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // An opaque ExtTextOutW with no text fills the rectangle with the background colour, which is
  // set first and then restored.
  COLORREF old = ::SetBkColor(m_hDC, clr);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps(), m_hWnd(pWnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC() {
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

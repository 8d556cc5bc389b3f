/*
 * Holds one IDataObject pointer and calls Release on it only when auto-release was requested. All
 * queries ask for content held in global memory, with lindex set to -1.
 */
#include "classlib/COleDataObject.h"

COleDataObject::COleDataObject() = default;
COleDataObject::~COleDataObject() { Release(); }

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  // Any object held before is let go first, under its own auto-release setting.
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

LPDATAOBJECT COleDataObject::Detach() {
  LPDATAOBJECT p = m_lpDataObject;
  m_lpDataObject = nullptr;
  // Detach hands the pointer back without releasing it, and clears the flag so the destructor will
  // not release it either.
  m_bAutoRelease = FALSE;
  return p;
}

void COleDataObject::Release() {
  if (m_lpDataObject != nullptr && m_bAutoRelease) m_lpDataObject->Release();
  m_lpDataObject = nullptr;
  m_bAutoRelease = FALSE;
}

namespace {
FORMATETC GlobalFormat(CLIPFORMAT cfFormat) {
  FORMATETC fe = {cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return fe;
}
}  // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const {
  if (m_lpDataObject == nullptr) return FALSE;
  FORMATETC fe = GlobalFormat(cfFormat);
  return m_lpDataObject->QueryGetData(&fe) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium) const {
  if (m_lpDataObject == nullptr) return FALSE;
  FORMATETC fe = GlobalFormat(cfFormat);
  *lpStgMedium = STGMEDIUM();
  if (m_lpDataObject->GetData(&fe, lpStgMedium) != S_OK) return FALSE;
  // A provider can answer with some other medium type or a null handle. That medium is freed and
  // FALSE is returned, so TRUE always means a non-null hGlobal that the caller must release.
  if (lpStgMedium->tymed != TYMED_HGLOBAL || lpStgMedium->hGlobal == nullptr) {
    ::ReleaseStgMedium(lpStgMedium);
    return FALSE;
  }
  return TRUE;
}

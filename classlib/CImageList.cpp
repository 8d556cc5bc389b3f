/*
 * Wraps an image list handle and records in m_bOwned whether this wrapper made it. Create is the
 * only path that sets ownership; Attach and FromHandle borrow. DeleteImageList, also run by the
 * destructor, destroys only an owned list but always clears the handle, so a borrowed list
 * outlives its wrapper.
 */
#include "classlib/CImageList.h"

#include "AfxState.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::CImageList() = default;
CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Attach(HIMAGELIST hImageList) {
  // Attach refuses to replace a held list, so a list from Create is never dropped without
  // DeleteImageList or Detach first.
  if (hImageList == nullptr || m_hImageList != nullptr) return FALSE;
  m_hImageList = hImageList;
  m_bOwned = false;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  m_bOwned = false;
  return h;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  if (m_hImageList != nullptr) return FALSE;
  m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
  m_bOwned = m_hImageList != nullptr;
  return m_bOwned;
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == nullptr) return FALSE;
  // For a borrowed list nothing is destroyed: the handle is forgotten and TRUE reported.
  BOOL ok = m_bOwned ? ImageList_Destroy(m_hImageList) : TRUE;
  m_hImageList = nullptr;
  m_bOwned = false;
  return ok;
}

CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
  if (hImageList == nullptr) return nullptr;
  // One wrapper per handle and thread; wrappers never own their list.
  return AfxGetThreadState()->ImageListWrapper(hImageList);
}

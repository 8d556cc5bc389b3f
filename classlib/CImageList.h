// CImageList: an image list handle. One that was attached (a shared list, the system's) is only
// detached, never destroyed.
#pragma once
#include "classlib/CObject.h"

class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)

 public:
  CImageList();
  ~CImageList() override;

  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  BOOL DeleteImageList();
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // A wrapper of the handle that never owns it (one per handle and thread); null for a null handle.
  static CImageList* FromHandle(HIMAGELIST hImageList);

 private:
  bool m_bOwned = false;
};

// COleDataObject: the data of a drag or of the clipboard, read through its IDataObject. Attached
// objects are released on Release or destruction when attached with bAutoRelease.
#pragma once
#include "classlib/ClasslibDefs.h"

#include <ole2.h>

class COleDataObject {
 public:
  COleDataObject();
  ~COleDataObject();

  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
  // The data in global memory (TYMED_HGLOBAL); FALSE when the object does not offer it. The caller
  // frees the medium with ReleaseStgMedium.
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium) const;
  LPDATAOBJECT GetIDataObject() const { return m_lpDataObject; }

 private:
  LPDATAOBJECT m_lpDataObject = nullptr;
  BOOL m_bAutoRelease = FALSE;

  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;
};

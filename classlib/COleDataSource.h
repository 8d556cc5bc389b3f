// COleDataSource: data offered to a drag (or the clipboard) in global memory, one block per
// format, and the source side of a drag: DoDragDrop runs the system's drag loop with this object
// as data and drop source and returns the effect the target chose (DROPEFFECT_NONE when the drag
// was cancelled). Blocks handed to CacheGlobalData belong to the source; Empty frees them.
#pragma once
#include "classlib/CCmdTarget.h"

#include <ole2.h>

#include <vector>

typedef DWORD DROPEFFECT;

class COleDataSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDataSource)

 public:
  COleDataSource();
  ~COleDataSource() override;

  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
  void Empty();
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  LPDATAOBJECT GetIDataObject();

 private:
  class XDataObject;
  class XDropSource;
  struct Entry {
    CLIPFORMAT cf;
    HGLOBAL hGlobal;
  };
  friend class XDataObject;
  std::vector<Entry> m_entries;
  XDataObject* m_pDataObject;
  XDropSource* m_pDropSource;
};

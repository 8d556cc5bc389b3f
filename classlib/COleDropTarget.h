// COleDropTarget: the target side of OLE drag and drop for one window. Register makes the window a
// drop target; the system then calls the four virtual operations with the dragged data and the
// point in the window's client coordinates. OnDragEnter and OnDragOver answer the effect the drop
// would have; OnDrop answers whether the data was taken. OLE must be initialised on the thread.
#pragma once
#include "classlib/COleDataObject.h"
#include "classlib/COleDataSource.h"
#include "classlib/CRect.h"

class COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)

 public:
  COleDropTarget();
  ~COleDropTarget() override;  // revokes

  BOOL Register(CWnd* pWnd);
  void Revoke();
  HWND GetWindow() const { return m_hWnd; }

  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

 private:
  class XDropTarget;
  friend class XDropTarget;
  XDropTarget* m_pDropTarget;
  HWND m_hWnd = nullptr;
  COleDataObject m_dataObject;  // the data of the drag in progress
  DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

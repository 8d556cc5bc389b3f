// CCmdTarget: an object that receives commands through its message map. OnCmdMsg is the command
// route's step: it handles a command (or its update request) from the object's own map and the
// maps of its base classes; frames, views and documents override it to pass commands on.
#pragma once
#include "classlib/CObject.h"
#include "classlib/MessageMap.h"

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;  // the object whose map holds the handler
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget();
  ~CCmdTarget() override;

  // nCode: CN_COMMAND, CN_UPDATE_COMMAND_UI (pExtra is the CCmdUI), a control notification code,
  // or MAKELONG(code, WM_NOTIFY) (pExtra is the AFX_NOTIFY). With pHandlerInfo the handler is only
  // looked up, not called. TRUE when handled.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();

  // The first entry of the map chain for the message, code and id; null when there is none.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

 private:
  HCURSOR m_hOldCursor = nullptr;
};

// Shows the wait cursor for its lifetime.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  void Restore();

 private:
  HCURSOR m_hOld;
};

// The edit commands (copy, cut, paste, delete, keys) of one kind of selectable object, found by
// the name a selection item reports.
#pragma once
#include "classlib/CString.h"

// Only the documents and selection items are passed here by pointer, so forward declarations are
// enough for the interface.
class IQndEdt_Document;
class IQndEdt_SelectionItem;

// Every operation except GetName has a default that does nothing and answers 0, so a handler
// overrides only the commands its kind of object supports.
class IQndEdt_ObjectEditHandler {
 public:
  // Unlike the tool and annotation-handler interfaces, this one has a public virtual destructor,
  // so a handler can be deleted through an interface pointer.
  virtual ~IQndEdt_ObjectEditHandler() {}
  // Fills the caller's string and returns it, so the call can be compared in one expression; this
  // is the name a selection item reports from GetHandlerName.
  virtual CStringA& GetName(CStringA& name) = 0;  // the registered 8-bit name
  virtual int ReservedQueryA(IQndEdt_Document*, IQndEdt_SelectionItem*) { return 0; }
  virtual void ReservedNotify(IQndEdt_Document*, IQndEdt_SelectionItem*) {}
  virtual int ReservedQueryB(IQndEdt_Document*, IQndEdt_SelectionItem*) { return 0; }
  virtual void DeleteSelection(IQndEdt_Document*, IQndEdt_SelectionItem*) {}
  // HasSelection, CanCut and CanPaste answer 0 by default, and the commands paired with them
  // (DeleteSelection, Cut, Paste) then do nothing.
  virtual int HasSelection(IQndEdt_Document*, IQndEdt_SelectionItem*) { return 0; }
  virtual void Copy(IQndEdt_Document*, IQndEdt_SelectionItem*) {}
  virtual int CanCut(IQndEdt_Document*, IQndEdt_SelectionItem*) { return 0; }
  virtual void Cut(IQndEdt_Document*, IQndEdt_SelectionItem*) {}
  virtual int CanPaste(IQndEdt_Document*) { return 0; }
  virtual void Paste(IQndEdt_Document*) {}
  virtual int ReservedQuery1(IQndEdt_Document*) { return 0; }
  virtual int ReservedQuery3A(IQndEdt_Document*, IQndEdt_SelectionItem*, int) { return 0; }
  virtual int ReservedQuery3B(IQndEdt_Document*, IQndEdt_SelectionItem*, int) { return 0; }
  virtual int OnKeyDown(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) { return 0; }
  virtual int OnKeyUp(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) { return 0; }
  virtual int ReservedKeyA(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) { return 0; }
  virtual int ReservedKeyB(IQndEdt_Document*, IQndEdt_SelectionItem*, UINT, UINT) { return 0; }
  virtual void ReservedNotify2(IQndEdt_Document*, IQndEdt_SelectionItem*) {}
  virtual int ReservedQuery2(IQndEdt_Document*, IQndEdt_SelectionItem*) { return 0; }
};

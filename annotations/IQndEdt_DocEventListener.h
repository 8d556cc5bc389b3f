// Listener of document events; every operation takes the document concerned. The application's
// broadcasts call OnDocActivated, OnDocDeactivated, OnDocClosing, OnBeforeSave and OnAfterSave; the
// other five exist in the interface and are never called. Every default does nothing.
#pragma once

class IQndEdt_Document;

class IQndEdt_DocEventListener {
 public:
  virtual void OnDocActivated(IQndEdt_Document*) {}
  virtual void OnDocDeactivated(IQndEdt_Document*) {}
  virtual void OnDocReserved3(IQndEdt_Document*) {}
  virtual void OnDocReserved4(IQndEdt_Document*) {}
  virtual void OnDocReserved5(IQndEdt_Document*) {}
  virtual void OnDocClosing(IQndEdt_Document*) {}
  virtual void OnBeforeSave(IQndEdt_Document*) {}
  virtual void OnAfterSave(IQndEdt_Document*) {}
  virtual void OnDocReserved9(IQndEdt_Document*) {}
  virtual void OnDocReserved10(IQndEdt_Document*) {}

 protected:
  ~IQndEdt_DocEventListener() = default;
};

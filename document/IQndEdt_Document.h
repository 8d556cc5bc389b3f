// The interface through which every subsystem reaches an open document. The operations here are
// the ones the application object needs; the document's other operations (pages, selection,
// permissions, undo) join this interface with the document itself.
#pragma once

class IQndCore_Document;

class IQndEdt_Document {
 public:
  virtual IQndCore_Document* GetCoreDocument() = 0;
  virtual int IsModified() = 0;
  virtual void SetModified(int modified) = 0;

 protected:
  ~IQndEdt_Document() = default;
};

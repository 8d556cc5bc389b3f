// The application's document templates: opening files with the template that matches them,
// new documents, saving and closing all documents, and the shell registration of the document
// types under HKEY_CLASSES_ROOT.
#pragma once
#include "classlib/CPtrList.h"
#include "classlib/CString.h"

class CDocManager {
 public:
  CDocManager();
  virtual ~CDocManager();  // deletes the templates

  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
  }
  int GetDocumentCount() const { return GetOpenDocumentCount(); }
  int GetOpenDocumentCount() const;

  // A file already open is brought to the front instead of being opened twice.
  virtual CDocument* OpenDocumentFile(LPCWSTR lpszFileName, BOOL bAddToMRU = TRUE);
  virtual void OnFileNew();
  virtual void OnFileOpen();
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL bEndSession);

  // Per template with a registry type: HKCR\<type> (name), its "shell\open\command" and, with
  // bCompat, "DefaultIcon" and the print commands; HKCR\<extension> names the type.
  virtual void RegisterShellFileTypes(BOOL bCompat);
  virtual void UnregisterShellFileTypes();

 private:
  CPtrList m_templateList;
};

// The document of one open PDF file. It offers the other subsystems IQndEdt_Document and owns the
// core's document once one is attached. This first form opens files through the class library
// (the file must be readable) and takes core documents made in memory; loading PDF files through
// the core, saving and closing with the core come with the document subsystem.
#pragma once
#include "classlib/CDocument.h"
#include "document/IQndEdt_Document.h"

class CQuandorDoc : public CDocument, public IQndEdt_Document {
  DECLARE_DYNCREATE(CQuandorDoc)

 public:
  CQuandorDoc();
  ~CQuandorDoc() override;

  // For a document made without a file: takes the core document (0 when it is null), sets the
  // title and marks the document new.
  int AttachCoreDocument(IQndCore_Document* document, const wchar_t* title);
  int IsNewDocument() const { return m_bNewDocument; }

  IQndCore_Document* GetCoreDocument() override { return m_pCoreDocument; }
  int IsModified() override { return m_bModifiedFlag; }
  void SetModified(int modified) override { m_bModifiedFlag = modified ? 1 : 0; }

 private:
  IQndCore_Document* m_pCoreDocument = nullptr;
  int m_bModifiedFlag = 0;
  int m_bNewDocument = 0;
};

// The title of a new document: the language text "Untitled", numbered ("%s%d.pdf") while the user's
// documents folder holds a file of that name; empty when that folder is unknown.
CString MakeUntitledPdfName();

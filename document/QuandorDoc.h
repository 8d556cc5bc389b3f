// The document of one open PDF file. It owns the core's document for its whole life and offers the
// other subsystems IQndEdt_Document. A document is opened from a file (with up to three password
// tries) or attached to a core document built in memory (a new document, until its first Save).
//
// Saving writes the whole document through the core into a temporary file beside the document
// ("~$" before its name) and then puts that file in place of the document; a save that fails at any
// step is reported and leaves the document (still modified) and the file on disk as they were.
// Save As writes the chosen file and from then on the document is that file.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CDocument.h"
#include "document/IQndEdt_Document.h"

class CQuandorView;
class CQndEdt_PDFView;
class IQndCore_Document;
class IQndCore_PageEditor;

// What the next save writes as the file's security; filled by the security commands.
struct DocSecuritySettings {
  int mode = 0;  // 0 leave the core's security, 1 apply the settings below, 3 remove all security
  int hasOpenPassword = 0;
  int hasPermissionPassword = 0;
  int cipher = 0;     // 1 RC4, 2 AES
  int keyLength = 0;  // bytes: 16 or 32
  CString openPassword;
  CString permissionPassword;
  int permissions = 0;  // the PDF "P" word (-3904 plus granted bits, or -4)
  int encryptMetadata = 0;
};

class CQuandorDoc : public CDocument, public IQndEdt_Document {
  DECLARE_DYNCREATE(CQuandorDoc)

 public:
  CQuandorDoc();
  ~CQuandorDoc() override;

  // The class library's document.
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCWSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCWSTR lpszPathName) override;  // the path is ignored: Save
  void OnCloseDocument() override;
  // The class library's own save paths (the close question, read-only files) go through Save and
  // Save As, which keep the document's path themselves.
  BOOL DoSave(LPCWSTR lpszPathName, BOOL bReplace = TRUE) override;

  // For a document made without a file: takes the core document (0 when it is null), sets the
  // title and marks the document new.
  int AttachCoreDocument(IQndCore_Document* document, const wchar_t* title);
  int IsNewDocument() const { return m_bNewDocument; }
  // After a new document was first saved: continues on a core document loaded from the file.
  void ReloadFromFile(const CString& path);
  CString GetOpenPassword() const { return m_strOpenPassword; }
  // Hands the document's file to the user's mail program as an attachment (QuandorDocMail.cpp).
  // 1 when it was handed over or the user cancelled there; 0 for a document without a file or
  // when sending failed (said in a message).
  int SendByEmail();
  DocSecuritySettings& GetSecuritySettings() { return m_security; }
  CQuandorView* GetQuandorView() const;
  CFrameWnd* Frame() const;
  CQndEdt_PDFView* GetPDFView() const;

  // IQndEdt_Document
  IQndCore_Document* GetCoreDocument() override { return m_pCoreDocument; }
  void SetCoreDocument(IQndCore_Document* document) override { m_pCoreDocument = document; }
  int GetPageCount() override;
  IQndEdt_ViewPage* GetViewPage(int index) override;
  IQndEdt_ViewPage* FindViewPage(IQndCore_PageHandler* handler) override;
  IQndEdt_ViewPage* GetCurrentViewPage(int* index) override;
  int IsModified() override { return m_bModifiedFlag; }
  void SetModified(int modified) override;
  void AddChangeFlags(int bits) override { m_nChangeFlags |= bits; }
  int GetChangeFlags() override { return m_nChangeFlags; }
  CString GetPathName() override { return CDocument::GetPathName(); }
  int MovePages(int target, CArray<int, int>& pages) override;
  int InsertPages(int index, IQndCore_Document* source, CArray<int, int>& pages, int = 0, int = 0,
                  int = 0) override;
  int ExtractPages(CArray<int, int>& pages, IQndCore_Document* target) override;
  int DeletePages(int first, int count) override;
  int ReplacePages(int index, IQndCore_Document* source, CArray<int, int>& pages) override;
  int EditPagePair(int a, int b) override;
  int SetPageRotation(int page, int quarterTurns) override;
  int SetPageBoxes(int page, const CFloatRect* first, const CFloatRect* second) override;
  int Save() override;
  int SaveAs() override;
  void SetStateValue(int value) override { m_nStateValue = value; }
  int GetStateValue() override { return m_nStateValue; }
  IQndEdt_SelectionItem* GetFocusItem() override { return m_pFocusItem; }
  void SetFocusItem(IQndEdt_SelectionItem* item) override;
  int IsSelected(void* coreObject) override;
  INT_PTR AddToSelection(IQndEdt_SelectionItem* item) override;
  int GetSelectionCount() override { return m_selection.GetSize(); }
  void ClearSelection() override;
  void RemoveFromSelection(IQndEdt_SelectionItem* item) override;
  IQndEdt_SelectionItem* GetSelectionItem(int index) override { return m_selection[index]; }
  void NotifySelectionChanged(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to, const POINT& last,
                              int b) override;
  void NotifySelectionEdited(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to) override;
  void NotifySelectionUpdated(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to) override;
  int DispatchKeyDown(IQndEdt_ViewPage* page, UINT key, UINT repeat, UINT flags) override;
  int DispatchKeyUp(IQndEdt_ViewPage* page, UINT key, UINT repeat, UINT flags) override;
  void SetAuxText(const CString& text) override { m_strAuxText = text; }
  CString GetAuxText() override { return m_strAuxText; }
  int IsObjectSelected(void* coreObject) override { return IsSelected(coreObject); }
  CUndoManager* GetUndoManager() override;
  void NotifyUndoActions() override;
  void GetPermissions(int* modify, int* assemble, int* annotate, int* fillForms, int* copy, int* accessibility,
                      int* modifyAnnotate) override;
  int HasOwnerPassword() override { return m_bFullAccess; }
  int RequestPermission() override;

 private:
  // The page editor of the core document, or null (no core document, or the core gives none).
  IQndCore_PageEditor* PageEditor();
  void ReleaseCoreDocument();
  // Writes the document through the core to path with the security settings, showing progress.
  // 1 written, 0 write failed, -1 cancelled by the user.
  int WriteThroughCore(const CString& path);
  void SetModificationDate();
  CString TemporarySavePath() const;
  // The class library's save dialog; empty when it is not closed with OK.
  CString AskSavePath() const;
  void ReportSaveFailure(const CString& path) const;
  void DropStateOfOldCoreDocument();

  IQndCore_Document* m_pCoreDocument = nullptr;
  int m_bFullAccess = 0;
  CString m_strOpenPassword;
  DocSecuritySettings m_security;
  int m_nStateValue = 0;
  IQndEdt_SelectionItem* m_pFocusItem = nullptr;
  int m_bModifiedFlag = 0;
  int m_nChangeFlags = 0;
  CArray<IQndEdt_SelectionItem*, IQndEdt_SelectionItem*> m_selection;
  int m_bNewDocument = 0;
  CString m_strNewDocumentTarget;
  CString m_strAuxText;
  CUndoManager* m_pUndoManager = nullptr;
};

// The title of a new document: the language text "Untitled", numbered ("%s%d.pdf") while the user's
// documents folder holds a file of that name; empty when that folder is unknown.
CString MakeUntitledPdfName();
// Text with "%xy" escapes turned into the characters they stand for.
CString DecodePercentEscapes(const CString& text);

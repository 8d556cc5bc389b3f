// The interface through which every subsystem reaches an open document: its core document, its
// pages and their per-page objects, the page operations, the modified flag, the document's
// selection, the keyboard dispatch to the selection's edit handlers, the undo manager and the
// permission checks. CQuandorDoc implements it as its second base.
//
// Page operations (MovePages to SetPageBoxes) announce themselves to every page-event listener
// right before and right after they change the document, with their own arguments; the undoable
// ones (delete, insert, move, replace, rotate) also record an action in the undo manager. None of
// them sets the modified flag: the caller does. Each answers 1 when it ran, 0 when the document has
// no core document, the core gives no page editor, or (insert, move, replace) the list is empty.
// Page lists are the caller's. Everything runs on the interface thread.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CString.h"

class IQndCore_Document;
class IQndEdt_ViewPage;
class IQndEdt_SelectionItem;
class IQndCore_PageHandler;
class CUndoManager;
class CFloatRect;

class IQndEdt_Document {
 public:
  virtual IQndCore_Document* GetCoreDocument() = 0;  // not a new reference
  virtual void SetCoreDocument(IQndCore_Document* document) = 0;
  virtual int GetPageCount() = 0;
  // The per-page objects of the document window's page view; null without one.
  virtual IQndEdt_ViewPage* GetViewPage(int index) = 0;
  virtual IQndEdt_ViewPage* FindViewPage(IQndCore_PageHandler* handler) = 0;
  virtual IQndEdt_ViewPage* GetCurrentViewPage(int* index) = 0;
  virtual int IsModified() = 0;
  virtual void SetModified(int modified) = 0;
  virtual void AddChangeFlags(int bits) = 0;
  virtual int GetChangeFlags() = 0;
  virtual CString GetPathName() = 0;
  // The listed pages land before the page that has index target now (the core's convention,
  // qndcore/QndDocument.h): a drop after page t passes t + 1.
  virtual int MovePages(int target, CArray<int, int>& pages) = 0;
  virtual int InsertPages(int index, IQndCore_Document* source, CArray<int, int>& pages, int unused1 = 0,
                          int unused2 = 0, int unused3 = 0) = 0;
  // Copies the listed pages into the target; no undo record. An empty list answers 1.
  virtual int ExtractPages(CArray<int, int>& pages, IQndCore_Document* target) = 0;
  virtual int DeletePages(int first, int count) = 0;
  virtual int ReplacePages(int index, IQndCore_Document* source, CArray<int, int>& pages) = 0;
  // Exchanges pages a and b; no undo record.
  virtual int EditPagePair(int a, int b) = 0;
  virtual int SetPageRotation(int page, int quarterTurns) = 0;
  // The first box is the page's media box, the second its crop box (either may be null); no undo
  // record.
  virtual int SetPageBoxes(int page, const CFloatRect* first, const CFloatRect* second) = 0;
  virtual int Save() = 0;
  virtual int SaveAs() = 0;
  virtual void SetStateValue(int value) = 0;
  virtual int GetStateValue() = 0;
  virtual IQndEdt_SelectionItem* GetFocusItem() = 0;
  virtual void SetFocusItem(IQndEdt_SelectionItem* item) = 0;  // keeps a copy; null clears
  virtual int IsSelected(void* coreObject) = 0;
  // Keeps a copy of the item; when its core object is selected already, adds nothing and answers
  // that object (else the new index).
  virtual INT_PTR AddToSelection(IQndEdt_SelectionItem* item) = 0;
  virtual int GetSelectionCount() = 0;
  virtual void ClearSelection() = 0;
  virtual void RemoveFromSelection(IQndEdt_SelectionItem* item) = 0;
  virtual IQndEdt_SelectionItem* GetSelectionItem(int index) = 0;
  // Passed to the annotation handler of every selected annotation, last selected first.
  virtual void NotifySelectionChanged(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to,
                                      const POINT& last, int b) = 0;
  virtual void NotifySelectionEdited(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to) = 0;
  virtual void NotifySelectionUpdated(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to) = 0;
  virtual int DispatchKeyDown(IQndEdt_ViewPage*, UINT, UINT, UINT) { return 0; }
  virtual int DispatchKeyUp(IQndEdt_ViewPage*, UINT, UINT, UINT) { return 0; }
  virtual void SetAuxText(const CString& text) = 0;
  virtual CString GetAuxText() = 0;
  virtual int IsObjectSelected(void* coreObject) = 0;
  virtual CUndoManager* GetUndoManager() = 0;
  virtual void NotifyUndoActions() = 0;
  // Modify, assemble, annotate-and-fill, fill forms, copy-and-extract, extract for accessibility,
  // modify-and-annotate: nonzero when allowed. Nothing is written without a core document.
  virtual void GetPermissions(int* modify, int* assemble, int* annotate, int* fillForms, int* copy,
                              int* accessibility, int* modifyAnnotate) = 0;
  virtual int HasOwnerPassword() = 0;
  // Asks for the permission password (at most four tries) and answers nonzero when it was given.
  virtual int RequestPermission() = 0;

 protected:
  ~IQndEdt_Document() = default;
};

// The content editor's selection items and undo actions.
//
// CEditObjectItem: one image or path of a page in the document's selection; its kind name
// ("ImgObj", "PathObj", else "PageObj") is also the name of the handler that edits it.
// CMultiSelItem: one paragraph (kind 1), path (2) or image (3) of the editing tool's
// multi-selection, held by the page's highlight list.
//
// The undo actions hold the document and the page index, never a page: each looks its page up
// when it runs. Object actions find their object again by index, repaired after content changes
// by identity or by the object's identifier (OnDocumentEvent).
#pragma once
#include "annotations/IQndEdt_SelectionItem.h"
#include "document/UndoManager.h"
#include "editcontent/IQndEdt_HighlightItem.h"

class IQndCore_Page;
class IQndCore_PageObject;
class IQndCore_ParaUndoItem;
class IQndEdt_Document;
class IQndEdt_Tool;
class IQndEdt_ViewPage;

class CEditObjectItem final : public IQndEdt_SelectionItem {
 public:
  CEditObjectItem(IQndCore_PageObject* object, IQndEdt_ViewPage* page) : m_pPage(page), m_pObject(object) {}
  ~CEditObjectItem() = default;
  void Release() override { delete this; }
  // Computed once: an item keeps its name even when asked after the object changed.
  CString& GetKindName(CString& name) override;
  void* GetObject() override { return m_pObject; }
  int GetObjectType() override;  // 1 image, 2 path, else 0; asked anew each time
  CString& GetHandlerName(CString& name) override { return GetKindName(name); }
  IQndEdt_SelectionItem* Clone() override { return new CEditObjectItem(m_pObject, m_pPage); }
  IQndEdt_ViewPage* GetViewPage() override { return m_pPage; }

 private:
  IQndEdt_ViewPage* m_pPage;
  IQndCore_PageObject* m_pObject;
  CString m_strKind;
};

class CMultiSelItem final : public IQndEdt_HighlightItem {
 public:
  static constexpr int kParagraph = 1, kPath = 2, kImage = 3;
  CMultiSelItem(int kind, void* object) : m_nKind(kind), m_pObject(object) {}
  int GetKind() const { return m_nKind; }
  int GetStart() override { return m_nKind; }
  int GetCount() override { return 0; }
  void Release() override { delete this; }
  void* GetObject() override { return m_pObject; }

 private:
  ~CMultiSelItem() = default;
  int m_nKind;
  void* m_pObject;
};

// Helpers the actions and the editing code share.
namespace editcontent {
// The page's view host re-renders and repaints when the page is shown (the undo actions'
// "refresh"); nothing without a host.
void RefreshPage(IQndEdt_ViewPage* page);
// Gives the object an identifier when it has none (the page's random number); the identifier.
int EnsureObjectId(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
// Clears the document's selection and selects the object on the page.
void SelectOnly(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
// Adds the object to the document's selection.
void AddToSelection(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
// ORs bits into the page's change flags.
void MarkPage(IQndEdt_ViewPage* page, int bits);
// Marks the document of the page modified.
void MarkModified(IQndEdt_ViewPage* page);
// Records an action in the page's document's undo manager (or releases it without one).
void Record(IQndEdt_ViewPage* page, IQndEdt_UndoAction* action);
// The object's index on the page, searched from the top (-1 when it is not there).
int IndexFromTop(IQndCore_Page* page, IQndCore_PageObject* object);
// The size in points a picture of w x h pixels is placed at: a side above 200 becomes 200 and the
// other side follows (truncated).
void PlacementSize(int w, int h, int* width, int* height);
}  // namespace editcontent

// An object was added: Undo removes it, Redo puts a fresh copy of its first state back.
class CPageObjectUndoAction : public IQndEdt_UndoAction {
 public:
  CPageObjectUndoAction(IQndEdt_Document* document, int pageIndex, int objectIndex, IQndCore_PageObject* object);
  void Release() override { delete this; }
  CString& GetName(CString& name) override { return name = m_strCaption; }
  void Undo() override { Remove(); }
  void Redo() override { Reinsert(); }
  void OnDocumentEvent() override { RelocateObject(&m_nObjectIndex); }
  // The after state of a change: a fresh copy of the object (change actions only keep it).
  virtual void SetAfterState(IQndCore_PageObject*) {}
  IQndCore_PageObject* GetObject() const { return m_pObject; }
  int GetObjectIndex() const { return m_nObjectIndex; }

 protected:
  ~CPageObjectUndoAction() override;
  IQndEdt_ViewPage* Page();
  void Remove();
  void Reinsert();
  // Finds the object again after content changes: by identity, else by identifier, among the
  // images and paths of the page; only the index changes.
  void RelocateObject(int* index);

  IQndEdt_Document* m_pDocument;
  int m_nPageIndex;
  int m_nObjectIndex;
  IQndCore_PageObject* m_pObject;
  IQndCore_PageObject* m_pBefore;
  CString m_strCaption;
  // Taken at construction (after the caller ensured it), so that relocation never has to ask an
  // object that has left the page.
  int m_nObjectId;
};

// An object was deleted: Undo puts it back, Redo removes it again.
class CPageObjectDeleteUndoAction final : public CPageObjectUndoAction {
 public:
  CPageObjectDeleteUndoAction(IQndEdt_Document* document, int pageIndex, int objectIndex, IQndCore_PageObject* object);
  void Undo() override { Reinsert(); }
  void Redo() override { Remove(); }

 private:
  ~CPageObjectDeleteUndoAction() override = default;
};

// An object was changed in place: Undo and Redo copy the before and the after state into it.
class CPageObjectChangeUndoAction final : public CPageObjectUndoAction {
 public:
  using CPageObjectUndoAction::CPageObjectUndoAction;
  void Undo() override { Restore(m_pBefore); }
  void Redo() override { Restore(m_pAfter); }
  void SetAfterState(IQndCore_PageObject* object) override;

 private:
  ~CPageObjectChangeUndoAction() override;
  void Restore(IQndCore_PageObject* copy);
  IQndCore_PageObject* m_pAfter = nullptr;
};

// An object was brought to the front (mode 2) or sent to the back (mode 1).
class CPageObjectOrderUndoAction final : public CPageObjectUndoAction {
 public:
  using CPageObjectUndoAction::CPageObjectUndoAction;
  void Undo() override;
  void Redo() override;
  void OnDocumentEvent() override { RelocateObject(&m_nCurrentIndex); }
  void SetOrder(int mode, int currentIndex) {
    m_nMode = mode;
    m_nCurrentIndex = currentIndex;
  }

 private:
  ~CPageObjectOrderUndoAction() override = default;
  int m_nMode = 0;
  int m_nCurrentIndex = -1;
};

// A paragraph edit, recorded by the core's paragraph undo item.
class CTextAttrUndoAction final : public IQndEdt_UndoAction {
 public:
  CTextAttrUndoAction(IQndEdt_Document* document, int pageIndex) : m_pDocument(document), m_nPageIndex(pageIndex) {}
  void Release() override { delete this; }
  CString& GetName(CString& name) override { return name = m_strCaption; }
  void Undo() override { Run(false); }
  void Redo() override { Run(true); }
  // Made on first use with the code; later calls return the same item whatever the code.
  IQndCore_ParaUndoItem* GetParaUndoItem(int code);

 private:
  ~CTextAttrUndoAction() override;
  void Run(bool redo);
  IQndEdt_Document* m_pDocument;
  IQndCore_ParaUndoItem* m_pItem = nullptr;
  CString m_strCaption;
  int m_nPageIndex;
};

// A paragraph made by "Add Text": Undo deletes it, Redo makes it again.
class CNewParaUndoAction final : public IQndEdt_UndoAction {
 public:
  CNewParaUndoAction(IQndEdt_Document* document, int pageIndex) : m_pDocument(document), m_nPageIndex(pageIndex) {}
  void Release() override { delete this; }
  CString& GetName(CString& name) override { return name = L"New Paragraph"; }
  void Undo() override;
  void Redo() override;
  void SetPlacement(IQndEdt_Tool* tool, float x, float y, int paragraphIndex, float minWidth, float size);

 private:
  ~CNewParaUndoAction() override = default;
  IQndEdt_Document* m_pDocument;
  int m_nPageIndex;
  IQndEdt_Tool* m_pTool = nullptr;
  int m_nParagraph = -1;
  float m_x = 0, m_y = 0;
  float m_fMinWidth = 0, m_fSize = 0;
};

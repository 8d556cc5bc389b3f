/*
 * Implements the selection item for page objects, the helpers shared by the editing code and the
 * undo actions, and the undo actions themselves. Each action reaches its page through the document
 * and page index at run time. Object actions keep a clone of the object's first state and an index
 * that OnDocumentEvent repairs through RelocateObject. Each completed step ends in AfterStep,
 * which flags the page, marks the document modified and refreshes a shown page; the new-paragraph
 * steps are the exception and only invalidate the view.
 */
#include "editcontent/EditItems.h"

#include <cstring>

#include "annotations/IQndEdt_Tool.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"

// ---- selection item --------------------------------------------------------------------------------

CString& CEditObjectItem::GetKindName(CString& name) {
  // Cached on the first call, so the object's type at that moment decides the name.
  if (m_strKind.IsEmpty()) {
    if (m_pObject != nullptr && m_pObject->AsImage() != nullptr) {
      m_strKind = L"ImgObj";
    } else if (m_pObject != nullptr && m_pObject->AsPath() != nullptr) {
      m_strKind = L"PathObj";
    } else {
      m_strKind = L"PageObj";
    }
  }
  return name = m_strKind;
}

int CEditObjectItem::GetObjectType() {
  if (m_pObject == nullptr) return 0;
  if (m_pObject->AsImage() != nullptr) return 1;
  return m_pObject->AsPath() != nullptr ? 2 : 0;
}

// ---- shared helpers ---------------------------------------------------------------------------------

namespace editcontent {

void RefreshPage(IQndEdt_ViewPage* page) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  if (host == nullptr) return;
  host->RefreshContent();
  host->Invalidate();
}

int EnsureObjectId(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  if (object == nullptr) return 0;
  // Zero means no identifier; the page's Random supplies one, and without a page the zero stays.
  if (object->GetId() == 0 && page != nullptr) object->SetId(page->Random());
  return object->GetId();
}

void AddToSelection(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr || object == nullptr) return;
  CEditObjectItem item(object, page);
  doc->AddToSelection(&item);
}

void SelectOnly(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr) return;
  doc->ClearSelection();
  AddToSelection(page, object);
}

void MarkPage(IQndEdt_ViewPage* page, int bits) {
  if (page != nullptr) page->SetFlags(page->GetFlags() | bits);
}

void MarkModified(IQndEdt_ViewPage* page) {
  if (IQndEdt_Document* doc = page ? page->GetDocument() : nullptr) doc->SetModified(1);
}

void Record(IQndEdt_ViewPage* page, IQndEdt_UndoAction* action) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc != nullptr) {
    // Without a document nothing would hold the action, so it is released here instead.
    doc->GetUndoManager()->AddAction(action);
  } else if (action != nullptr) {
    action->Release();
  }
}

int IndexFromTop(IQndCore_Page* page, IQndCore_PageObject* object) {
  // Searches from the last index down, so if the object appears twice the higher index is
  // returned; a null page gives -1.
  for (int i = page ? page->GetObjectCount() - 1 : -1; i >= 0; --i)
    if (page->GetObject(i) == object) return i;
  return -1;
}

void PlacementSize(int w, int h, int* width, int* height) {
  // Width is capped first, then height. 800 x 400 gives 200 x 100. 300 x 900 gives 200 x 600 after
  // the first step and 66 x 200 after the second.
  if (w > 200) {
    h = static_cast<int>(h * (200.0f / w));
    w = 200;
  }
  if (h > 200) {
    w = static_cast<int>(w * (200.0f / h));
    h = 200;
  }
  *width = w;
  *height = h;
}

}  // namespace editcontent

namespace {

// After an undo or redo step: the page's content changed (bits as the edit set them) and so did the
// document, which the steps themselves never said; only a page shown in the view re-renders.
void AfterStep(IQndEdt_ViewPage* page, int bits) {
  editcontent::MarkPage(page, bits);
  editcontent::MarkModified(page);
  if (page != nullptr && page->IsActive()) editcontent::RefreshPage(page);
}

void ShowImageOnPanel(IQndEdt_ViewPage* page, IQndCore_PageObject* object) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  // The image panel is updated only for images; paths leave it as it is.
  if (host != nullptr && object != nullptr && object->AsImage() != nullptr) host->UpdateImagePanel(page, object, 1);
}

}  // namespace

// ---- object actions ---------------------------------------------------------------------------------

CPageObjectUndoAction::CPageObjectUndoAction(IQndEdt_Document* document, int pageIndex, int objectIndex,
                                             IQndCore_PageObject* object)
    : m_pDocument(document),
      m_nPageIndex(pageIndex),
      m_nObjectIndex(objectIndex),
      m_pObject(object),
      m_pBefore(object ? object->Clone() : nullptr),
      m_nObjectId(object ? object->GetId() : 0) {}

CPageObjectUndoAction::~CPageObjectUndoAction() {
  if (m_pBefore != nullptr) m_pBefore->Destroy();
}

// Until Undo puts a copy back, relocation can match the deleted object only by the identifier
// taken in the base constructor.
CPageObjectDeleteUndoAction::CPageObjectDeleteUndoAction(IQndEdt_Document* document, int pageIndex, int objectIndex,
                                                         IQndCore_PageObject* object)
    : CPageObjectUndoAction(document, pageIndex, objectIndex, object) {
  m_pObject = nullptr;  // the object is about to leave the page
}

IQndEdt_ViewPage* CPageObjectUndoAction::Page() {
  return m_pDocument ? m_pDocument->GetViewPage(m_nPageIndex) : nullptr;
}

void CPageObjectUndoAction::Remove() {
  IQndEdt_ViewPage* page = Page();
  if (page == nullptr) return;
  // The object leaves the selection before it leaves the page, so no selection item keeps pointing
  // at a removed object.
  for (int i = 0; m_pObject != nullptr && i < m_pDocument->GetSelectionCount(); ++i) {
    IQndEdt_SelectionItem* item = m_pDocument->GetSelectionItem(i);
    if (item->GetObject() == m_pObject) {
      m_pDocument->RemoveFromSelection(item);
      break;
    }
  }
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host != nullptr && m_pObject != nullptr && m_pObject->AsImage() != nullptr)
    host->UpdateImagePanel(page, nullptr, 1);
  IQndCore_Page* core = page->GetCorePage();
  if (core != nullptr && m_pObject != nullptr) core->RemoveObject(m_pObject);
  // Cleared so that relocation no longer matches by identity; a later Reinsert sets it to the new
  // copy.
  m_pObject = nullptr;
  page->SetAttachedObject(nullptr);
  AfterStep(page, 2);
}

void CPageObjectUndoAction::Reinsert() {
  IQndEdt_ViewPage* page = Page();
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (core == nullptr || m_pBefore == nullptr) return;
  // A fresh clone on each call leaves m_pBefore intact for any number of undo and redo rounds.
  IQndCore_PageObject* copy = m_pBefore->Clone();
  if (copy == nullptr) return;
  // On failure the copy is destroyed, and m_pObject stays as it was.
  if (!core->InsertObject(m_nObjectIndex, copy)) {
    copy->Destroy();
    return;
  }
  m_pObject = copy;
  ShowImageOnPanel(page, copy);
  editcontent::SelectOnly(page, copy);
  AfterStep(page, 2);
}

void CPageObjectUndoAction::RelocateObject(int* index) {
  IQndEdt_ViewPage* page = Page();
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (core == nullptr || m_pObject == nullptr) return;
  // The fast path applies when the index still holds the object. Otherwise the scan below changes
  // the index only on a match and leaves it unchanged when nothing matches.
  if (core->GetObject(*index) == m_pObject) return;
  int count = core->GetObjectCount();
  for (int i = 0; i < count; ++i) {
    IQndCore_PageObject* object = core->GetObject(i);
    if (object == nullptr || (object->AsImage() == nullptr && object->AsPath() == nullptr)) continue;
    // An identifier of zero matches nothing, so objects without one are found only by pointer.
    if (object == m_pObject || (m_nObjectId != 0 && object->GetId() == m_nObjectId)) {
      *index = i;
      return;
    }
  }
}

CPageObjectChangeUndoAction::~CPageObjectChangeUndoAction() {
  if (m_pAfter != nullptr) m_pAfter->Destroy();
}

void CPageObjectChangeUndoAction::SetAfterState(IQndCore_PageObject* object) {
  // Calling it again replaces the earlier after state and frees its clone.
  if (m_pAfter != nullptr) m_pAfter->Destroy();
  m_pAfter = object ? object->Clone() : nullptr;
}

void CPageObjectChangeUndoAction::Restore(IQndCore_PageObject* copy) {
  IQndEdt_ViewPage* page = Page();
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  // The object is found by index, which OnDocumentEvent keeps current. A null copy, as when no
  // after state was set, still reselects the object and marks the page.
  IQndCore_PageObject* object = core ? core->GetObject(m_nObjectIndex) : nullptr;
  if (object == nullptr) return;
  if (copy != nullptr) object->CopyFrom(copy);
  ShowImageOnPanel(page, object);
  // Adds to the selection rather than replacing it.
  editcontent::AddToSelection(page, object);
  AfterStep(page, 2);
}

void CPageObjectOrderUndoAction::Undo() {
  IQndEdt_ViewPage* page = Page();
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  IQndCore_PageObject* object = core ? core->GetObject(m_nCurrentIndex) : nullptr;
  if (object == nullptr) return;
  // Moves the object from where the order change left it back to its recorded index: with five
  // objects, an object brought from 2 to the front sits at 4 and returns to 2.
  core->MoveObjectTo(object, m_nObjectIndex);
  m_nCurrentIndex = m_nObjectIndex;
  editcontent::SelectOnly(page, object);
  AfterStep(page, 2);
}

void CPageObjectOrderUndoAction::Redo() {
  IQndEdt_ViewPage* page = Page();
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  IQndCore_PageObject* object = core ? core->GetObject(m_nCurrentIndex) : nullptr;
  if (object == nullptr) return;
  // Mode 1 sends the object to the back (index 0) and mode 2 brings it to the front (last index);
  // any other mode only reselects it.
  if (m_nMode == 1) {
    core->SendToBack(object);
    m_nCurrentIndex = 0;
  } else if (m_nMode == 2) {
    core->BringToFront(object);
    m_nCurrentIndex = core->GetObjectCount() - 1;
  }
  editcontent::SelectOnly(page, object);
  AfterStep(page, 2);
}

// ---- paragraph actions ------------------------------------------------------------------------------

CTextAttrUndoAction::~CTextAttrUndoAction() {
  if (m_pItem != nullptr) m_pItem->Release();
}

IQndCore_ParaUndoItem* CTextAttrUndoAction::GetParaUndoItem(int code) {
  if (m_pItem == nullptr) m_pItem = DERIR_CreateParaUndoItem(code);
  return m_pItem;
}

void CTextAttrUndoAction::Run(bool redo) {
  IQndEdt_ViewPage* page = m_pDocument ? m_pDocument->GetViewPage(m_nPageIndex) : nullptr;
  IQndCore_StructAnalyser* analyser = page ? page->GetLogicalStructure() : nullptr;
  if (m_pItem == nullptr || analyser == nullptr) return;
  if (redo) {
    m_pItem->Redo(analyser);
  } else {
    m_pItem->Undo(analyser);
  }
  // The text page is reloaded after the core changes the structure, and the shown page then drops
  // its caret; the page is flagged with bit 1, where object steps use 2.
  page->ReloadTextPage();
  if (page->IsActive()) page->DestroyCaret();
  AfterStep(page, 1);
}

void CNewParaUndoAction::SetPlacement(IQndEdt_Tool* tool, float x, float y, int paragraphIndex, float minWidth,
                                      float size) {
  m_pTool = tool;
  m_x = x;
  m_y = y;
  m_nParagraph = paragraphIndex;
  m_fMinWidth = minWidth;
  m_fSize = size;
}

void CNewParaUndoAction::Undo() {
  IQndEdt_ViewPage* page = m_pDocument ? m_pDocument->GetViewPage(m_nPageIndex) : nullptr;
  IQndCore_StructAnalyser* analyser = page ? page->GetLogicalStructure() : nullptr;
  // The stored index must still lie within the analyser's paragraphs; otherwise Undo does nothing.
  if (analyser == nullptr || m_nParagraph < 0 || m_nParagraph >= analyser->GetParagraphCount()) return;
  IQndCore_Paragraph* paragraph = analyser->GetParagraph(m_nParagraph);
  if (paragraph == nullptr) return;
  const char* name = m_pTool ? m_pTool->GetName() : nullptr;
  // Only the "EditPara" tool has its edit state reset, and this happens before the delete, while
  // the paragraph still exists.
  if (name != nullptr && std::strcmp(name, "EditPara") == 0) m_pTool->ResetEditState(paragraph, page);
  analyser->DeleteParagraph(paragraph, nullptr);
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
}

void CNewParaUndoAction::Redo() {
  IQndEdt_ViewPage* page = m_pDocument ? m_pDocument->GetViewPage(m_nPageIndex) : nullptr;
  IQndCore_StructAnalyser* analyser = page ? page->GetLogicalStructure() : nullptr;
  if (analyser == nullptr) return;
  // The paragraph is made again from the stored placement, and the view is invalidated only when
  // one was made.
  if (analyser->AddParagraph(m_x, m_y, m_fMinWidth, m_fSize) != nullptr) {
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
  }
}

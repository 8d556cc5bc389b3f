/*
 * Undo and redo of page operations work on snapshots: Capture and CaptureAfter clone the core's
 * page handlers, and undo or redo copies a clone set back onto the pages. Operations that change
 * the page list (delete, insert, move, rotate) go through RunPageOperation. It sends the before
 * broadcast, makes the page-editor call, releases the editor and sends the after broadcast. Delete
 * and insert share RemoveRange and RestoreRange, so each one's undo is the other's redo. A range
 * restore inserts blank pages from a temporary document and then copies the clones into them, so
 * Capture must run while the pages still hold the content to bring back.
 */
#include "document/PageUndoActions.h"

#include <algorithm>
#include <vector>

#include "app/QuandorApp.h"
#include "document/IQndEdt_Document.h"
#include "document/PageOperation.h"
#include "qndcore/QndCore.h"

namespace {

// Returns null when there is no document or no core document. The returned editor belongs to the
// caller, and RunPageOperation releases it.
IQndCore_PageEditor* PageEditorOf(IQndEdt_Document* document) {
  IQndCore_Document* core = document ? document->GetCoreDocument() : nullptr;
  return core ? core->GetPageEditor() : nullptr;
}

// One core move of a page list with its broadcasts.
void MoveWithBroadcasts(IQndEdt_Document* document, int target, CArray<int, int>& pages) {
  // Without an editor nothing moves and no broadcast is sent.
  IQndCore_PageEditor* editor = PageEditorOf(document);
  if (editor == nullptr) return;
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePagesMoved(document, target, pages); },
      [&](IQndCore_PageEditor* e) { e->MovePages(target, pages.GetData(), pages.GetSize()); },
      [&](CQuandorApp* app) { app->NotifyPagesMoved(document, target, pages); });
}

}  // namespace

// ---- delete (and the shared range work) -------------------------------------------------------------

CPagesDeleteUndoAction::CPagesDeleteUndoAction(IQndEdt_Document* document, int first, int count)
    : m_nFirst(first), m_nCount(count), m_pDocument(document) {}

// Frees only the before clones; the replace and crop actions free their own after sets.
CPagesDeleteUndoAction::~CPagesDeleteUndoAction() { DestroyClones(m_clones); }

CString& CPagesDeleteUndoAction::GetName(CString& name) {
  name = m_strCaption;
  return name;
}

void CPagesDeleteUndoAction::DestroyClones(CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones) {
  for (int i = 0; i < clones.GetSize(); ++i) DERIR_DestroyPageHandlerClone(clones[i]);
  clones.RemoveAll();
}

// Lists first, first+1, …, first+count-1; for example first 3 and count 2 give {3, 4}. A count of
// 0 or less gives an empty list.
CArray<int, int> CPagesDeleteUndoAction::RangeList() const {
  CArray<int, int> pages;
  for (int i = 0; i < m_nCount; ++i) pages.Add(m_nFirst + i);
  return pages;
}

// Destroys the old clones first, so capturing twice replaces the earlier snapshot instead of
// appending to it. A page the core cannot return, or one without a handler, adds no clone.
void CPagesDeleteUndoAction::CaptureInto(CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones,
                                         const CArray<int, int>& pages) {
  DestroyClones(clones);
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  for (int i = 0; i < pages.GetSize(); ++i) {
    IQndCore_Page* page = core->GetPage(pages[i]);
    if (page == nullptr) continue;
    IQndCore_PageHandler* handler = page->GetHandler();
    if (handler != nullptr) clones.Add(DERIR_ClonePageHandler(handler));
    page->Release();
  }
}

void CPagesDeleteUndoAction::Capture() { CaptureInto(m_clones, RangeList()); }

// Pairs pages and clones by position and stops at the shorter list. Only pages whose handler
// actually received a clone are added to written.
void CPagesDeleteUndoAction::WriteClones(const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones,
                                         const CArray<int, int>& pages, CArray<int, int>& written) {
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  for (int i = 0; i < pages.GetSize() && i < clones.GetSize(); ++i) {
    IQndCore_Page* page = core->GetPage(pages[i]);
    if (page == nullptr) continue;
    if (IQndCore_PageHandler* handler = page->GetHandler()) {
      DERIR_CopyPageHandler(handler, clones[i]);
      written.Add(pages[i]);
    }
    page->Release();
  }
}

void CPagesDeleteUndoAction::RemoveRange() {
  IQndCore_PageEditor* editor = PageEditorOf(m_pDocument);
  if (editor == nullptr) return;
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePagesDeleted(m_pDocument, m_nFirst, m_nCount); },
      [&](IQndCore_PageEditor* e) { e->DeletePages(m_nFirst, m_nCount); },
      [&](CQuandorApp* app) { app->NotifyPagesDeleted(m_pDocument, m_nFirst, m_nCount); });
}

// Inserts m_nCount blank 1×1 pages at m_nFirst (with the insert broadcasts), copies the captured
// content into them and announces the replacement. The temporary document is passed to the
// listeners, so it is closed and released only after that broadcast.
void CPagesDeleteUndoAction::RestoreRange() {
  IQndCore_Document* blank = DERIR_NewDocument();
  if (blank == nullptr) return;
  blank->CreateNew(1.0f, 1.0f, m_nCount);
  CArray<int, int> list;
  for (int i = 0; i < blank->GetPageCount(); ++i) list.Add(i);
  // A blank document with no pages means nothing is inserted; the clones are still written to
  // whatever pages now sit in the range.
  IQndCore_PageEditor* editor = list.GetSize() > 0 ? PageEditorOf(m_pDocument) : nullptr;
  if (editor != nullptr) {
    int count = list.GetSize();
    RunPageOperation(
        editor, [&](CQuandorApp* app) { app->NotifyBeforePagesInserted(m_pDocument, m_nFirst, count); },
        [&](IQndCore_PageEditor* e) { e->InsertPages(m_nFirst, blank, list.GetData(), count); },
        [&](CQuandorApp* app) { app->NotifyPagesInserted(m_pDocument, m_nFirst, count); });
  }
  CArray<int, int> restored;
  WriteClones(m_clones, RangeList(), restored);
  if (CQuandorApp* app = QndGetApp()) app->NotifyPagesReplaced(m_pDocument, m_nFirst, blank, restored);
  blank->Close(0);
  DERIR_ReleaseDocument(blank);
}

// ---- move ---------------------------------------------------------------------------------------------

CPagesMoveUndoAction::CPagesMoveUndoAction(IQndEdt_Document* document, int target, int firstListed, int count)
    : CPagesDeleteUndoAction(document, firstListed, count), m_nTarget(target) {
  // Without SetMovedPages, the moved list is the constructor's range.
  m_moved.Copy(RangeList());
}

void CPagesMoveUndoAction::Redo() {
  CArray<int, int> pages;
  // A copy is passed because the call takes a non-const list; m_moved stays as recorded for the
  // next undo or redo.
  pages.Copy(m_moved);
  MoveWithBroadcasts(m_pDocument, m_nTarget, pages);
}

// Worked example with five pages: moving {1,3} before index 4 gives the order 0,2,1,3,4. In the
// first loop, before becomes 2 and at becomes 2, which rebuilds 0,2,1,3,4. Page 1 is found at
// position 2, and its target is just after page 0, at 1, so one core move restores 0,1,2,3,4. Page
// 3 then already follows page 2 and is skipped.
void CPagesMoveUndoAction::Undo() {
  if (m_pDocument == nullptr) return;
  int count = m_pDocument->GetPageCount();
  // The order the move made, as the pages' places before it: the moved pages (in list order) sit
  // where the target put them, the others keep their order.
  std::vector<int> moved;
  for (int i = 0; i < m_moved.GetSize(); ++i) {
    int p = m_moved[i];
    // Skips pages that are out of range or listed twice.
    if (p >= 0 && p < count && std::find(moved.begin(), moved.end(), p) == moved.end()) moved.push_back(p);
  }
  std::vector<int> order;
  int before = 0;
  for (int p = 0; p < count; ++p) {
    if (std::find(moved.begin(), moved.end(), p) != moved.end()) {
      // Moved pages that were ahead of the target shift the target left by one each once they are
      // taken out of the list.
      if (p < m_nTarget) ++before;
    } else {
      order.push_back(p);
    }
  }
  // Clamped to the list size so a stale target cannot insert past either end.
  int at = std::max(0, std::min(static_cast<int>(order.size()), m_nTarget - before));
  order.insert(order.begin() + at, moved.begin(), moved.end());

  // Each moved page goes back right after the page that preceded it, smallest place first: the
  // pages before it are then in order already, so every page ends where it was.
  std::vector<int> sorted = moved;
  std::sort(sorted.begin(), sorted.end());
  for (int p : sorted) {
    int from = static_cast<int>(std::find(order.begin(), order.end(), p) - order.begin());
    int target = p == 0 ? 0 : static_cast<int>(std::find(order.begin(), order.end(), p - 1) - order.begin()) + 1;
    // Moving to from+1 also leaves the page where it is, because it already stands before that
    // position.
    if (target == from || target == from + 1) continue;  // already in place
    CArray<int, int> one;
    one.Add(from);
    MoveWithBroadcasts(m_pDocument, target, one);
    order.erase(order.begin() + from);
    // Keeps order in step with the document after the core move. A forward move lands one place
    // earlier because removing the page shifts the later positions down.
    order.insert(order.begin() + (target > from ? target - 1 : target), p);
  }
}

// ---- replace ------------------------------------------------------------------------------------------

CPagesReplaceUndoAction::~CPagesReplaceUndoAction() { DestroyClones(m_clonesAfter); }

// Must run after the replacement so that redo has content to write.
void CPagesReplaceUndoAction::CaptureAfter() { CaptureInto(m_clonesAfter, RangeList()); }

void CPagesReplaceUndoAction::WriteBack(
    const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones) {
  CArray<int, int> written;
  WriteClones(clones, RangeList(), written);
  // The replacement is announced with no source document and only the pages that were actually
  // written.
  if (CQuandorApp* app = QndGetApp()) app->NotifyPagesReplaced(m_pDocument, m_nFirst, nullptr, written);
}

// ---- crop ----------------------------------------------------------------------------------------------

CPageCropUndoAction::CPageCropUndoAction(IQndEdt_Document* document, const CArray<int, int>& pages)
    : CPagesDeleteUndoAction(document, -1, 0) {
  // The base range is empty (-1, 0); crop works on this explicit page list instead.
  m_pages.Copy(pages);
}

CPageCropUndoAction::~CPageCropUndoAction() { DestroyClones(m_clonesAfter); }

void CPageCropUndoAction::Capture() { CaptureInto(m_clones, m_pages); }

void CPageCropUndoAction::CaptureAfter() { CaptureInto(m_clonesAfter, m_pages); }

// An empty clone set returns without broadcasting. Each page gets its own before broadcast before
// its content is overwritten, and one after broadcast with page -1 covers the whole batch.
void CPageCropUndoAction::WriteBack(const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones) {
  if (clones.GetSize() == 0) return;
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  CQuandorApp* app = QndGetApp();
  for (int i = 0; i < m_pages.GetSize() && i < clones.GetSize(); ++i) {
    IQndCore_Page* page = core->GetPage(m_pages[i]);
    if (page == nullptr) continue;
    if (IQndCore_PageHandler* handler = page->GetHandler()) {
      if (app) app->NotifyBeforePageBoxesChanged(m_pDocument, m_pages[i], nullptr, nullptr);
      DERIR_CopyPageHandler(handler, clones[i]);
    }
    page->Release();
  }
  if (app) app->NotifyPageBoxesChanged(m_pDocument, -1, nullptr, nullptr);
}

// ---- rotate --------------------------------------------------------------------------------------------

CString& CPageRotateUndoAction::GetName(CString& name) {
  name = m_strCaption;
  return name;
}

// Serves both directions: undo passes the rotation recorded by SetOldRotation, redo the new one.
void CPageRotateUndoAction::Apply(int rotation) {
  IQndCore_PageEditor* editor = PageEditorOf(m_pDocument);
  if (editor == nullptr) return;
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePageRotated(m_pDocument, m_nPage, rotation); },
      [&](IQndCore_PageEditor* e) { e->SetPageRotation(m_nPage, rotation); },
      [&](CQuandorApp* app) { app->NotifyPageRotated(m_pDocument, m_nPage, rotation); });
}

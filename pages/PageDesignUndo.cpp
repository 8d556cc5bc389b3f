/*
 * Keeps, for each page a page-design run changes, a core clone of the page's handler from before
 * and after the change, and writes one set or the other back into the live pages. The arrays
 * m_pages, m_before and m_after run in parallel with one slot per CaptureBefore call. CaptureAfter
 * fills a slot's after clone and DropLast removes the newest slot. The action owns the clones in
 * both arrays and destroys them on release. After writing, WriteBack notifies the app services,
 * marks the document modified and redraws the view that shows the first written page.
 */
#include "pages/PageDesignUndo.h"

#include "app/IQndEdt_AppServices.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"

CPageDesignUndoAction::CPageDesignUndoAction(IQndEdt_Document* document, const CString& caption)
    : m_pDocument(document), m_strCaption(caption) {}

CPageDesignUndoAction::~CPageDesignUndoAction() {
  for (int i = 0; i < m_before.GetSize(); ++i) DERIR_DestroyPageHandlerClone(m_before[i]);
  for (int i = 0; i < m_after.GetSize(); ++i) DERIR_DestroyPageHandlerClone(m_after[i]);
}

CString& CPageDesignUndoAction::GetName(CString& name) {
  name = m_strCaption;
  return name;
}

// Returns null when there is no document, no core document or no such page. The page from GetPage
// is released right after its handler is cloned; the clone goes to the caller.
IQndCore_PageHandlerClone* CPageDesignUndoAction::Clone(int page) {
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  IQndCore_Page* p = core ? core->GetPage(page) : nullptr;
  if (p == nullptr) return nullptr;
  IQndCore_PageHandlerClone* clone = DERIR_ClonePageHandler(p->GetHandler());
  p->Release();
  return clone;
}

// Adds a null after clone so that the three arrays keep the same length. A page captured twice
// gets two slots.
void CPageDesignUndoAction::CaptureBefore(int page) {
  m_pages.Add(page);
  m_before.Add(Clone(page));
  m_after.Add(nullptr);
}

// Searches from the newest slot back, so a page captured twice gets its after clone in its latest
// slot. An older after clone in that slot is destroyed first. A page never captured is ignored.
void CPageDesignUndoAction::CaptureAfter(int page) {
  for (int i = m_pages.GetSize() - 1; i >= 0; --i) {
    if (m_pages[i] != page) continue;
    if (m_after[i] != nullptr) DERIR_DestroyPageHandlerClone(m_after[i]);
    m_after[i] = Clone(page);
    return;
  }
}

void CPageDesignUndoAction::DropLast() {
  int last = m_pages.GetSize() - 1;
  if (last < 0) return;
  if (m_before[last] != nullptr) DERIR_DestroyPageHandlerClone(m_before[last]);
  if (m_after[last] != nullptr) DERIR_DestroyPageHandlerClone(m_after[last]);
  m_pages.RemoveAt(last);
  m_before.RemoveAt(last);
  m_after.RemoveAt(last);
}

void CPageDesignUndoAction::WriteBack(const CArray<IQndCore_PageHandlerClone*, IQndCore_PageHandlerClone*>& clones) {
  IQndCore_Document* core = m_pDocument ? m_pDocument->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  CArray<int, int> written;
  // Slots whose clone is null are skipped, so Redo leaves alone a page that never got
  // CaptureAfter. Only pages whose copy succeeds are listed in written.
  for (int i = 0; i < m_pages.GetSize() && i < clones.GetSize(); ++i) {
    if (clones[i] == nullptr) continue;
    IQndCore_Page* page = core->GetPage(m_pages[i]);
    if (page == nullptr) continue;
    if (DERIR_CopyPageHandler(page->GetHandler(), clones[i])) written.Add(m_pages[i]);
    page->Release();
  }
  // When nothing was written there is no notification, no modified flag and no redraw.
  if (written.GetSize() == 0) return;
  if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->NotifyPagesContentChanged(m_pDocument, written);
  m_pDocument->SetModified(1);
  // The page view draws the pages' content anew.
  IQndEdt_ViewPage* viewPage = m_pDocument->GetViewPage(written[0]);
  IQndEdt_ViewHost* host = viewPage ? viewPage->GetViewHost() : nullptr;
  if (host != nullptr) {
    host->RefreshContent();
    host->Invalidate();
  }
}

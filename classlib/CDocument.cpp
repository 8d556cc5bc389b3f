/*
 * Carries a document through its life. Views attach and detach through AddView and RemoveView, and
 * the document closes itself when its last view leaves while m_bAutoDelete is set. Closing
 * destroys the frame of each view. Saving goes through DoFileSave and DoSave to OnSaveDocument,
 * which here only creates the file and clears the modified flag; opening only checks that the file
 * opens for reading. Title changes retitle the frames of all views, and commands the document does
 * not handle go on to its template.
 */
#include "classlib/CDocument.h"

#include <commdlg.h>

#include "classlib/AfxGlobals.h"
#include "classlib/CDocTemplate.h"
#include "classlib/CFrameWnd.h"
#include "classlib/CView.h"
#include "classlib/CWinApp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
  // Views still attached (a document deleted directly) no longer refer to it.
  while (!m_viewList.IsEmpty()) {
    CView* pView = static_cast<CView*>(m_viewList.RemoveHead());
    pView->m_pDocument = nullptr;
  }
  // Keeps the template's list free of deleted documents.
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCWSTR lpszTitle) {
  m_strTitle = lpszTitle;
  UpdateFrameCounts();
}

// The title is the text after the last backslash, or the whole path when there is none
// (ReverseFind gives -1, so Mid(0)). Example: "C:\Docs\a.txt" gives "a.txt".
void CDocument::SetPathName(LPCWSTR lpszPathName, BOOL bAddToMRU) {
  wchar_t full[MAX_PATH];
  DWORD n = ::GetFullPathNameW(lpszPathName, MAX_PATH, full, nullptr);
  m_strPathName = (n > 0 && n < MAX_PATH) ? CString(full) : CString(lpszPathName);
  int slash = m_strPathName.ReverseFind(L'\\');
  SetTitle(m_strPathName.Mid(slash + 1));
  if (bAddToMRU && AfxGetApp() != nullptr) AfxGetApp()->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView) {
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

// A view not in the list is ignored, so removing twice is harmless.
void CDocument::RemoveView(CView* pView) {
  POSITION pos = m_viewList.Find(pView);
  if (pos == nullptr) return;
  m_viewList.RemoveAt(pos);
  pView->m_pDocument = nullptr;
  // Removing the last view of an auto-deleting document closes and deletes it within this call, so
  // the caller must not use the document afterwards.
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  POSITION pos = GetFirstViewPosition();
  while (pos != nullptr) {
    CView* pView = GetNextView(pos);
    // The sender is skipped; every other view gets OnUpdate with the hints.
    if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
  }
}

void CDocument::UpdateFrameCounts() {
  POSITION pos = GetFirstViewPosition();
  while (pos != nullptr) {
    CView* pView = GetNextView(pos);
    // Views without a window yet are skipped.
    CFrameWnd* pFrame = pView->m_hWnd ? pView->GetParentFrame() : nullptr;
    if (pFrame != nullptr) pFrame->OnUpdateFrameTitle(TRUE);
  }
}

void CDocument::DeleteContents() {}

// Clears content, path and modified flag; the title set beforehand stays.
BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

namespace {
// Opens the file, or tells the user why it cannot be used and gives INVALID_HANDLE_VALUE.
HANDLE OpenDocumentFileHandle(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, LPCWSTR failure) {
  HANDLE h = ::CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    CString text;
    // The failure text holds one %s, filled with the path.
    text.Format(failure, path);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  return h;
}
}  // namespace

// The handle only proves the file opens; nothing is read. The contents are cleared only on success
// and stay as they were on failure.
BOOL CDocument::OnOpenDocument(LPCWSTR lpszPathName) {
  HANDLE h = OpenDocumentFileHandle(lpszPathName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                    L"Cannot open the file %s.");
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  ::CloseHandle(h);
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCWSTR lpszPathName) {
  // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others out while it is open.
  HANDLE h = OpenDocumentFileHandle(lpszPathName, GENERIC_WRITE, 0, CREATE_ALWAYS, L"Cannot save the file %s.");
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  ::CloseHandle(h);
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // Destroying the frames removes the views; the document must outlive that.
  BOOL bAutoDelete = m_bAutoDelete;
  // Cleared during the loop so that RemoveView, through OnChangedViewList, does not close and
  // delete the document again while the loop still runs.
  m_bAutoDelete = FALSE;
  while (!m_viewList.IsEmpty()) {
    CView* pView = static_cast<CView*>(m_viewList.GetHead());
    CFrameWnd* pFrame = pView->m_hWnd ? pView->GetParentFrame() : nullptr;
    if (pFrame != nullptr) {
      PreCloseFrame(pFrame);
      pFrame->DestroyWindow();
    } else if (pView->m_hWnd != nullptr) {
      pView->DestroyWindow();
    }
    // A view that destroying its frame or window did not detach is removed here, so every pass
    // shortens the list. A view with neither window nor frame is only removed.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView) RemoveView(pView);
  }
  m_bAutoDelete = bAutoDelete;
  DeleteContents();
  // After this the object is gone; callers must not touch an auto-deleting document once it is
  // closed.
  if (m_bAutoDelete) delete this;
}

// An unmodified document asks nothing. Example: modified untitled "Sheet1" asks "Save changes to
// Sheet1?"; Yes gives the save's result, No gives TRUE without saving, and Cancel gives FALSE.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
  CString prompt;
  prompt.Format(L"Save changes to %s?", name.GetString());
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      return DoFileSave();
    default:
      return TRUE;
  }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg) {
  // Other frames of the same document keep it open without a question.
  POSITION pos = GetFirstViewPosition();
  while (pos != nullptr) {
    CView* pView = GetNextView(pos);
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (pFrame != nullptr && pFrame != pFrameArg) return TRUE;
  }
  // Only the last frame of the document asks to save.
  return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

// Without a name the Save dialog opens, filled with the title; cancelling gives FALSE. With
// bReplace FALSE a copy is saved and path and title stay.
BOOL CDocument::DoSave(LPCWSTR lpszPathName, BOOL bReplace) {
  CString newName = lpszPathName;
  if (newName.IsEmpty()) {
    wchar_t file[MAX_PATH] = {};
    // A longer title is cut to fit and still ends in a zero.
    lstrcpynW(file, m_strTitle, MAX_PATH);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    CWnd* main = AfxGetMainWnd();
    ofn.hwndOwner = main ? main->m_hWnd : nullptr;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    BOOL chosen = ::GetSaveFileNameW(&ofn);
    AfxRestoreActivation(ofn.hwndOwner);
    if (!chosen) return FALSE;
    newName = file;
  }
  if (!OnSaveDocument(newName)) return FALSE;
  if (bReplace) SetPathName(newName);
  return TRUE;
}

BOOL CDocument::DoFileSave() {
  DWORD attr = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(m_strPathName);
  // A read-only file, like an untitled document, goes through the Save dialog instead of being
  // overwritten.
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)) return DoSave(nullptr);
  return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString());
}

void CDocument::OnFileClose() {
  // A cancelled prompt keeps the document open.
  if (!SaveModified()) return;
  OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

// The document's own message map first, then its template's.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

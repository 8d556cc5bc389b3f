/*
 * Holds one open PDF as a core document and carries it through opening, reloading, saving and page
 * editing. Opening allows up to three password tries. Saving writes through a creator, applying
 * the security settings kept in m_security, into a temporary file beside the document; it then
 * moves that file over the target and loads the core document again from the result. Page edits
 * notify the application before and after each core call and record an undo action in the undo
 * manager, which is made on first use. The selection is a list of cloned items handed to
 * annotation and edit handlers; reloading and destruction clear it together with the undo records.
 */
#include "document/QuandorDoc.h"

#include <string>

#include <commdlg.h>
#include <cstdio>
#include <shlobj.h>

#include "annotations/IQndEdt_AnnotHandler.h"
#include "annotations/IQndEdt_ObjectEditHandler.h"
#include "annotations/IQndEdt_SelectionItem.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDocTemplate.h"
#include "document/OpenPasswordDlg.h"
#include "document/PDFView.h"
#include "document/PageOperation.h"
#include "document/PageUndoActions.h"
#include "document/QuandorView.h"
#include "document/SaveProgress.h"
#include "document/UndoManager.h"
#include "document/ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/OpenPDFErroDlg.h"
#include "services/TextConvert.h"
#include "ui/ProgressWnd.h"

IMPLEMENT_DYNCREATE(CQuandorDoc, CDocument)

namespace {

// Flags of the creator: object streams and a cross-reference stream, written in one go.
constexpr int kCreatorFlags = 12;
// Paths longer than this many characters are not used for the temporary file beside the document.
constexpr int kMaxPath = 259;

// The part of a path after its last backslash (the whole path without one, or with one only in
// front).
CString FileNameOf(const CString& path) {
  int slash = path.ReverseFind(L'\\');
  // For example, "folder\a.pdf" gives "a.pdf"; a backslash at index 0 is not taken as a separator,
  // so "\a.pdf" comes back whole.
  return slash > 0 ? path.Mid(slash + 1) : path;
}

// The file name between the last backslash and the last dot.
CString FileTitleOf(const CString& path) {
  // With no backslash ReverseFind gives -1 and Mid(0) keeps the whole path; for example,
  // "folder\report.v2.pdf" gives "report.v2" because only the last dot counts.
  CString name = path.Mid(path.ReverseFind(L'\\') + 1);
  int dot = name.ReverseFind(L'.');
  return dot >= 0 ? name.Left(dot) : name;
}

CString TempFolderFile() {
  wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  // GetTempFileNameW with a unique value of 0 creates an empty file under a new name; it is
  // deleted again because only the name is needed.
  if (!::GetTempFileNameW(folder, L"Quandor", 0, file)) return CString();
  ::DeleteFileW(file);
  CString name = file;
  // The last three characters, the extension of the created file, become "pdf", so the creator
  // writes a file that ends in .pdf.
  if (name.GetLength() > 3) name = name.Left(name.GetLength() - 3) + L"pdf";
  return name;
}

}  // namespace

CQuandorDoc::CQuandorDoc() = default;

// The focus item, the undo records and the selection are released before the core document,
// because all of them hold objects of that document.
CQuandorDoc::~CQuandorDoc() {
  if (m_pFocusItem != nullptr) m_pFocusItem->Release();
  m_pFocusItem = nullptr;
  delete m_pUndoManager;
  m_pUndoManager = nullptr;
  ClearSelection();
  ReleaseCoreDocument();
}

void CQuandorDoc::ReleaseCoreDocument() {
  // Safe to call twice: the pointer is nulled after the release, so a second call returns here.
  if (m_pCoreDocument == nullptr) return;
  m_pCoreDocument->Close(0);
  DERIR_ReleaseDocument(m_pCoreDocument);
  m_pCoreDocument = nullptr;
}

// ---- opening and creating ----------------------------------------------------------------------------

BOOL CQuandorDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

BOOL CQuandorDoc::OnOpenDocument(LPCWSTR lpszPathName) {
  if (!CDocument::OnOpenDocument(lpszPathName)) return FALSE;
  CString path = lpszPathName;
  m_pCoreDocument = DERIR_NewDocument();
  // A failed allocation is reported as a file error, which skips the password loop and ends in the
  // open-error dialog.
  int result = m_pCoreDocument ? m_pCoreDocument->Load(path, 0) : QNDCORE_LOAD_FILE_ERROR;
  COpenPasswordDlg prompt(nullptr);
  prompt.SetFileName(FileNameOf(path));
  // The loop runs only while the core asks for a password; tries counts wrong passwords, so the
  // third wrong one ends the loop after two warnings.
  for (int tries = 0; result == QNDCORE_LOAD_PASSWORD;) {
    if (prompt.DoModal() != IDOK) {
      ReleaseCoreDocument();
      return FALSE;
    }
    // The password is handed over as UTF-8 and the whole file is loaded again with it.
    m_pCoreDocument->SetPassword(WideToUtf8(prompt.m_strPassword));
    result = m_pCoreDocument->Load(path, 0);
    if (result == QNDCORE_LOAD_OK) {
      m_strOpenPassword = prompt.m_strPassword;
      // A password that gives full access is kept as the permission password, any other as the
      // open password, so a later save keeps the same protection.
      if (m_pCoreDocument->HasFullAccess()) {
        m_security.permissionPassword = prompt.m_strPassword;
      } else {
        m_security.openPassword = prompt.m_strPassword;
      }
      break;
    }
    // Any other load error ends the loop at once, without a wrong-password message.
    if (result != QNDCORE_LOAD_PASSWORD) break;
    // After the third wrong password the open-error dialog below says the file cannot be opened.
    if (++tries > 2) break;
    // The user learns that the password was wrong, not that the file is damaged.
    AfxMessageBox(GetLangString("Quandor", IDS_WRONG_PASSWORD), MB_OK | MB_ICONWARNING);
  }
  // A document that loads but has no pages is treated like one that failed to load.
  if (result == QNDCORE_LOAD_OK && m_pCoreDocument->GetPageCount() != 0) {
    m_bFullAccess = m_pCoreDocument->HasFullAccess();
    return TRUE;
  }
  ReleaseCoreDocument();
  CQndEdt_OpenPDFErroDlg error(nullptr);
  error.DoModal();
  return FALSE;
}

// The document takes over the given core document, which its destructor later closes and releases;
// a null document is refused with 0.
int CQuandorDoc::AttachCoreDocument(IQndCore_Document* document, const wchar_t* title) {
  if (document == nullptr) return 0;
  m_pCoreDocument = document;
  SetTitle(title);
  // Marking the document new makes Save write to a path asked for or remembered, instead of the
  // path name.
  m_bNewDocument = 1;
  return 1;
}

void CQuandorDoc::OnCloseDocument() {
  if (CQuandorApp* app = QndGetApp()) app->NotifyDocClosing(this);
  CDocument::OnCloseDocument();
}

// The frame the document shows in (its tab's), or null.
CFrameWnd* CQuandorDoc::Frame() const {
  CQuandorView* view = GetQuandorView();
  return view != nullptr ? view->GetParentFrame() : nullptr;
}

CQuandorView* CQuandorDoc::GetQuandorView() const {
  POSITION pos = GetFirstViewPosition();
  while (pos != nullptr) {
    CView* view = GetNextView(pos);
    // Only a view of the CQuandorView kind counts; the first one found is used.
    if (view != nullptr && view->IsKindOf(RUNTIME_CLASS(CQuandorView))) return static_cast<CQuandorView*>(view);
  }
  return nullptr;
}

CQndEdt_PDFView* CQuandorDoc::GetPDFView() const {
  CQuandorView* view = GetQuandorView();
  return view ? view->GetPDFView() : nullptr;
}

void CQuandorDoc::DropStateOfOldCoreDocument() {
  // Undo records and selected items refer to objects of the core document that is going away.
  if (m_pUndoManager != nullptr) m_pUndoManager->Clear();
  SetFocusItem(nullptr);
  ClearSelection();
}

void CQuandorDoc::ReloadFromFile(const CString& path) {
  CQuandorView* view = GetQuandorView();
  if (view == nullptr) return;
  IQndCore_Document* fresh = DERIR_NewDocument();
  if (fresh == nullptr) return;
  // The file may have been written with new passwords; the one that gives every right first.
  CString password = m_strOpenPassword;
  // Mode 1 is the mode in which WriteThroughCore applies new passwords, so the file on disk may
  // need one of those rather than the password it was opened with.
  if (m_security.mode == 1) {
    if (m_security.hasPermissionPassword) {
      password = m_security.permissionPassword;
    } else if (m_security.hasOpenPassword) {
      password = m_security.openPassword;
    }
  }
  // With no password at all, the file is loaded as it is.
  if (!password.IsEmpty()) fresh->SetPassword(WideToUtf8(password));
  if (fresh->Load(path, 0) != QNDCORE_LOAD_OK) {
    // The document stays on the core document it has, which holds what was saved.
    DERIR_ReleaseDocument(fresh);
    // The path name still moves to the saved file even though the view keeps showing the core
    // document it had.
    SetPathName(path, TRUE);
    return;
  }
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_Tool* tool = hub ? hub->GetCurrentTool() : nullptr;
  // Switching to the Hand tool first means the current tool is not left working on objects of the
  // core document being replaced; the tool saved above is restored at the end.
  if (hub) hub->SetCurrentToolByName("Hand", 1);
  IQndCore_Document* previous = m_pCoreDocument;
  m_pCoreDocument = fresh;
  m_bFullAccess = fresh->HasFullAccess();
  // The state that points into the old core document is dropped only after the swap, and before
  // the view reloads from the fresh one.
  DropStateOfOldCoreDocument();
  view->ReloadDocument();
  SetPathName(path, TRUE);
  // The previous core document is closed and released only after the view has been reloaded on the
  // fresh one.
  if (previous != nullptr) {
    previous->Close(0);
    DERIR_ReleaseDocument(previous);
  }
  if (hub && tool) hub->SetCurrentTool(tool, 0);
}

// ---- saving ---------------------------------------------------------------------------------------------

BOOL CQuandorDoc::OnSaveDocument(LPCWSTR) { return Save() ? TRUE : FALSE; }

BOOL CQuandorDoc::DoSave(LPCWSTR lpszPathName, BOOL) {
  // A null path name means the user is asked where to save; any given path is ignored, and Save
  // writes to the document's own target.
  return (lpszPathName == nullptr ? SaveAs() : Save()) ? TRUE : FALSE;
}

void CQuandorDoc::SetModificationDate() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  char date[32];
  // The PDF date form: "D:" followed by fourteen digits of local time, year through second, for
  // example D:YYYYMMDDHHmmSS.
  std::snprintf(date, sizeof(date), "D:%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  if (m_pCoreDocument) m_pCoreDocument->SetModDate(date);
}

CString CQuandorDoc::TemporarySavePath() const {
  CString path = CDocument::GetPathName();
  int slash = path.ReverseFind(L'\\');
  // A document without a folder of its own (a new one) writes in the temporary folder.
  if (slash < 0) return TempFolderFile();
  // For example, "folder\a.pdf" gives "folder\~$a.pdf", in the same folder as the target so the
  // later move stays within one volume.
  CString temp = path.Left(slash + 1) + L"~$" + path.Mid(slash + 1);
  return temp.GetLength() > kMaxPath ? TempFolderFile() : temp;
}

CString CQuandorDoc::AskSavePath() const {
  wchar_t file[MAX_PATH] = {};
  // The dialog starts with the document's title as the proposed file name, cut to MAX_PATH
  // characters.
  lstrcpynW(file, GetTitle(), MAX_PATH);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = L"pdf";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
  // PDF files only, starting in the document's own folder (the user's documents for a new one),
  // never in the program's folder.
  CString filterName;
  if (CDocTemplate* tmpl = GetDocTemplate()) tmpl->GetDocString(filterName, CDocTemplate::filterName);
  if (filterName.IsEmpty()) filterName = L"PDF Files (*.pdf)";
  // The filter is a list of name and pattern strings, each ending in a null, with an extra null
  // ending the list; std::wstring keeps the embedded nulls.
  std::wstring filter = std::wstring(filterName.GetString()) + L'\0' + L"*.pdf" + L'\0' + L'\0';
  ofn.lpstrFilter = filter.c_str();
  CString folder = CDocument::GetPathName();
  int slash = folder.ReverseFind(L'\\');
  // A path with no folder, or only a leading backslash, gives no folder, and the user's documents
  // folder is used instead.
  folder = slash > 0 ? folder.Left(slash) : CString();
  if (folder.IsEmpty() || ::GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) {
    wchar_t documents[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) folder = documents;
  }
  if (!folder.IsEmpty()) ofn.lpstrInitialDir = folder;
  // A cancelled dialog returns an empty string, which every caller takes as "do not save".
  if (!::GetSaveFileNameW(&ofn)) return CString();
  return CString(file);
}

void CQuandorDoc::ReportSaveFailure(const CString& path) const {
  CString format = GetLangString("Quandor", IDS_SAVE_FAILED);
  int at = format.Find(L"%s");
  // Only the first "%s" is replaced by the path; a text without one is shown unchanged.
  CString text = at < 0 ? format : format.Left(at) + path + format.Mid(at + 2);
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

int CQuandorDoc::WriteThroughCore(const CString& path) {
  IQndCore_Creator* creator = DERIR_NewCreator();
  if (creator == nullptr) return 0;
  // The creator works on the document's current core document, so any page edits are written as
  // they stand.
  creator->Attach(m_pCoreDocument, kCreatorFlags);
  // Mode 3 strips encryption and mode 1 replaces it with the settings from the password dialog;
  // any other mode keeps the file's security as loaded.
  if (m_security.mode == 3) {
    creator->RemoveSecurity();
  } else if (m_security.mode == 1) {
    CStringA owner = m_security.hasPermissionPassword ? WideToUtf8(m_security.permissionPassword) : CStringA();
    CStringA user = m_security.hasOpenPassword ? WideToUtf8(m_security.openPassword) : CStringA();
    creator->RemoveSecurity();
    creator->SetSecurity(m_security.permissions, owner, user, m_security.cipher, m_security.keyLength,
                         m_security.encryptMetadata);
  }
  int written = 0;
  int cancelled = 0;
  {
    CTimeoutPause pause;
    pause.Start(50);
    CString text = GetLangString("Quandor", IDS_SAVING);
    CProgressWnd progress(AfxGetMainWnd(), text, 0, 1, 1);
    progress.SetText(L"%s", text.GetString());
    progress.BeginModal(L"Progress", 0);
    CPageSaveProgress callback;
    callback.SetWindow(&progress);
    // The progress window is modal while the core writes, and the callback records whether the
    // user cancelled there.
    written = creator->SaveAs(path, &pause, &callback);
    cancelled = callback.IsCancelled();
  }
  creator->Release();
  // A write that finished before the cancel came stands: the file is whole.
  if (written) return 1;
  // The result has three values: 1 written, -1 cancelled, 0 failed; only 0 makes the callers show
  // the failure message.
  return cancelled ? -1 : 0;
}

int CQuandorDoc::Save() {
  if (m_pCoreDocument == nullptr) return 0;
  SetModificationDate();
  CString temp = TemporarySavePath();
  CQuandorApp* app = QndGetApp();
  if (app) app->NotifyBeforeSave(this);
  // An empty temporary path counts as a failure, so the message is shown.
  int written = temp.IsEmpty() ? 0 : WriteThroughCore(temp);
  if (written <= 0) {
    if (!temp.IsEmpty()) ::DeleteFileW(temp);
    // A new document is named by its title in the message, because it has no file path yet.
    if (written == 0) ReportSaveFailure(m_bNewDocument ? GetTitle() : CDocument::GetPathName());
    return 0;
  }
  // A new document asks for its path once and remembers it in m_strNewDocumentTarget, so later
  // saves go to the same file without asking again.
  CString target;
  if (!m_bNewDocument) {
    target = CDocument::GetPathName();
  } else if (!m_strNewDocumentTarget.IsEmpty()) {
    target = m_strNewDocumentTarget;
  } else {
    target = AskSavePath();
    if (target.IsEmpty()) {
      ::DeleteFileW(temp);
      return 0;
    }
    m_strNewDocumentTarget = target;
  }
  // The core document is closed before the move, which replaces the file it was loaded from.
  m_pCoreDocument->Close(1);
  // The written file takes the document's place only now; a failure leaves the old file whole.
  if (!::MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temp);
    // A failed first save forgets the chosen path, so the next save asks again.
    if (m_bNewDocument) m_strNewDocumentTarget.Empty();
    ReportSaveFailure(target);
    return 0;
  }
  if (m_bNewDocument) {
    m_bNewDocument = 0;
    // For example, a target of "folder\report.pdf" gives the title "report" for both the document
    // and its tab.
    CString title = FileTitleOf(target);
    SetTitle(title);
    CWnd* main = AfxGetMainWnd();
    if (main != nullptr && main->IsKindOf(RUNTIME_CLASS(CMainFrame)))
      static_cast<CMainFrame*>(main)->UpdateTabTitle(title, 0, 0, Frame());
    // Without a view the document goes on from the core document it has.
    if (GetQuandorView() != nullptr) {
      ReloadFromFile(target);
    } else {
      // The second argument of 1 is the same one the other saves pass when they load the core
      // document again from the file just written.
      m_pCoreDocument->Load(target, 1);
      SetPathName(target, TRUE);
    }
    SetTitle(title);  // the path name made the title the file's whole name
  } else {
    // An existing document loads again from its own path, which now holds the file just moved
    // there.
    m_pCoreDocument->Load(CDocument::GetPathName(), 1);
  }
  if (app) app->NotifyAfterSave(this);
  ::DeleteFileW(temp);
  // Clearing the flag also marks this point of the undo history as clean.
  SetModified(0);
  return 1;
}

int CQuandorDoc::SaveAs() {
  if (m_pCoreDocument == nullptr) return 0;
  SetModificationDate();
  CString path = AskSavePath();
  if (path.IsEmpty()) return 0;
  CString title = FileTitleOf(path);
  CQuandorApp* app = QndGetApp();
  if (app) app->NotifyBeforeSave(this);
  // Unlike Save, SaveAs writes directly to the chosen path, with no temporary file.
  int written = WriteThroughCore(path);
  // The core leaves the chosen path untouched unless the whole file was written, so a file the
  // user chose to replace survives a cancel or a failure.
  if (written <= 0) {
    if (written == 0) ReportSaveFailure(path);
    return 0;
  }
  m_pCoreDocument->Close(1);
  // From now on the document is the file it was saved as: a later Save writes there.
  m_pCoreDocument->Load(path, 1);
  SetPathName(path, TRUE);
  m_bNewDocument = 0;
  m_strNewDocumentTarget.Empty();
  SetTitle(title);
  if (app) app->NotifyAfterSave(this);
  // Forcing the flag to 1 makes the SetModified(0) below get past its no-change check, so the tab
  // title is redrawn with the new name even for a document that had no changes.
  if (m_bModifiedFlag == 0) m_bModifiedFlag = 1;
  SetModified(0);
  return 1;
}

void CQuandorDoc::SetModified(int modified) {
  // Any non-zero value is taken as 1, so the comparison below sees only 0 or 1.
  modified = modified ? 1 : 0;
  // An unmodified document is clean at this point of its history: undoing back to it clears the
  // mark again (the undo manager sets the flag after every undo and redo).
  if (!modified && m_pUndoManager != nullptr) m_pUndoManager->MarkClean();
  // The tab title is redrawn only when the flag changes; the clean mark above is set even when it
  // does not.
  if (m_bModifiedFlag == modified) return;
  m_bModifiedFlag = modified;
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->IsKindOf(RUNTIME_CLASS(CMainFrame))) {
    // The tab shows the title, the modified mark and whether the core document is encrypted.
    static_cast<CMainFrame*>(main)->UpdateTabTitle(GetTitle(), modified,
                                                   m_pCoreDocument ? m_pCoreDocument->IsEncrypted() : 0, Frame());
  }
}

// ---- pages --------------------------------------------------------------------------------------------

int CQuandorDoc::GetPageCount() { return m_pCoreDocument ? m_pCoreDocument->GetPageCount() : 0; }

IQndEdt_ViewPage* CQuandorDoc::GetViewPage(int index) {
  CQndEdt_PDFView* view = GetPDFView();
  return view ? view->GetViewPage(index) : nullptr;
}

IQndEdt_ViewPage* CQuandorDoc::FindViewPage(IQndCore_PageHandler* handler) {
  CQndEdt_PDFView* view = GetPDFView();
  return view ? view->FindViewPageByHandler(handler) : nullptr;
}

IQndEdt_ViewPage* CQuandorDoc::GetCurrentViewPage(int* index) {
  CQndEdt_PDFView* view = GetPDFView();
  if (view == nullptr) return nullptr;
  int current = view->GetCurrentPageIndex();
  // The index is optional; with a null pointer only the page is returned.
  if (index) *index = current;
  return view->GetViewPage(current);
}

IQndCore_PageEditor* CQuandorDoc::PageEditor() {
  return m_pCoreDocument ? m_pCoreDocument->GetPageEditor() : nullptr;
}

int CQuandorDoc::DeletePages(int first, int count) {
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  auto* action = new CPagesDeleteUndoAction(this, first, count);
  // The undo action takes its picture before the delete, while the pages still exist.
  action->Capture();
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePagesDeleted(this, first, count); },
      [&](IQndCore_PageEditor* e) { e->DeletePages(first, count); },
      [&](CQuandorApp* app) { app->NotifyPagesDeleted(this, first, count); });
  GetUndoManager()->AddAction(action);
  return 1;
}

int CQuandorDoc::InsertPages(int index, IQndCore_Document* source, CArray<int, int>& pages, int, int, int) {
  if (m_pCoreDocument == nullptr || pages.GetSize() == 0) return 0;
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  CArray<int, int> list;
  list.Copy(pages);
  int count = list.GetSize();
  // Unlike the delete, the insert's undo action takes its picture after the operation, once the
  // new pages are in the document.
  auto* action = new CPagesInsertUndoAction(this, index, count);
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePagesInserted(this, index, count); },
      [&](IQndCore_PageEditor* e) { e->InsertPages(index, source, list.GetData(), count); },
      [&](CQuandorApp* app) { app->NotifyPagesInserted(this, index, count); });
  action->Capture();
  GetUndoManager()->AddAction(action);
  return 1;
}

int CQuandorDoc::MovePages(int target, CArray<int, int>& pages) {
  if (m_pCoreDocument == nullptr || pages.GetSize() == 0) return 0;
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  CArray<int, int> list;
  // The core receives a copy of the indices, while the notifications get the caller's array.
  list.Copy(pages);
  // One core call for the whole list: moving the pages one by one would move the wrong pages once
  // the first of them has changed the indices of the rest.
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePagesMoved(this, target, pages); },
      [&](IQndCore_PageEditor* e) { e->MovePages(target, list.GetData(), list.GetSize()); },
      [&](CQuandorApp* app) { app->NotifyPagesMoved(this, target, pages); });
  // The undo record takes the target, the first moved index and the count, together with the full
  // list of moved pages.
  auto* action = new CPagesMoveUndoAction(this, target, list[0], list.GetSize());
  action->SetMovedPages(list);
  GetUndoManager()->AddAction(action);
  return 1;
}

int CQuandorDoc::ReplacePages(int index, IQndCore_Document* source, CArray<int, int>& pages) {
  if (m_pCoreDocument == nullptr || pages.GetSize() == 0) return 0;
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  CArray<int, int> list;
  list.Copy(pages);
  int count = list.GetSize();
  auto* action = new CPagesReplaceUndoAction(this, index, count);
  // A replace records both states: the pages before the operation and, through CaptureAfter, the
  // pages that took their place.
  action->Capture();
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePagesReplaced(this, index, source, pages); },
      [&](IQndCore_PageEditor* e) { e->ReplacePages(index, count, source, list.GetData(), count); },
      [&](CQuandorApp* app) { app->NotifyPagesReplaced(this, index, source, pages); });
  action->CaptureAfter();
  GetUndoManager()->AddAction(action);
  return 1;
}

int CQuandorDoc::SetPageRotation(int page, int quarterTurns) {
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  // The old rotation is looked up first from the page of the document window, and then from the
  // core document itself.
  auto* action = new CPageRotateUndoAction(this, page, quarterTurns);
  IQndEdt_ViewPage* viewPage = GetViewPage(page);
  IQndCore_Page* core = viewPage ? viewPage->GetCorePage() : nullptr;
  if (core != nullptr) {
    action->SetOldRotation(core->GetRotation());
  } else if (IQndCore_Page* direct = m_pCoreDocument->GetPage(page)) {
    // Without a document window the page is read from the core document itself.
    action->SetOldRotation(direct->GetRotation());
    // The page taken straight from the core document is released here once its rotation has been
    // read.
    direct->Release();
  }
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePageRotated(this, page, quarterTurns); },
      [&](IQndCore_PageEditor* e) { e->SetPageRotation(page, quarterTurns); },
      [&](CQuandorApp* app) { app->NotifyPageRotated(this, page, quarterTurns); });
  GetUndoManager()->AddAction(action);
  return 1;
}

int CQuandorDoc::ExtractPages(CArray<int, int>& pages, IQndCore_Document* target) {
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  // An empty list makes no core call and sends no notifications, but still reports success.
  if (pages.GetSize() > 0) {
    CArray<int, int> list;
    list.Copy(pages);
    CQuandorApp* app = QndGetApp();
    if (app) app->NotifyBeforePagesExtracted(this, pages, target);
    editor->ExtractPages(list.GetData(), list.GetSize(), target);
    if (app) app->NotifyPagesExtracted(this, pages, target);
  }
  // This method releases the editor it obtained from PageEditor.
  editor->Release();
  return 1;
}

int CQuandorDoc::SetPageBoxes(int page, const CFloatRect* first, const CFloatRect* second) {
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  // CFloatRect has the layout of the core's rectangle.
  static_assert(sizeof(CFloatRect) == sizeof(QndCore_FloatRect), "page rectangles share one layout");
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePageBoxesChanged(this, page, first, second); },
      [&](IQndCore_PageEditor* e) {
        // Each box is set only when its pointer is non-null, so the caller can change one box and
        // leave the other as it is.
        if (first != nullptr) e->SetPageBoxA(page, reinterpret_cast<const QndCore_FloatRect*>(first));
        if (second != nullptr) e->SetPageBoxB(page, reinterpret_cast<const QndCore_FloatRect*>(second));
      },
      [&](CQuandorApp* app) { app->NotifyPageBoxesChanged(this, page, first, second); });
  return 1;
}

int CQuandorDoc::EditPagePair(int a, int b) {
  IQndCore_PageEditor* editor = PageEditor();
  if (editor == nullptr) return 0;
  RunPageOperation(
      editor, [&](CQuandorApp* app) { app->NotifyBeforePagePairEdited(this, a, b); },
      [&](IQndCore_PageEditor* e) { e->EditPagePair(a, b); },
      [&](CQuandorApp* app) { app->NotifyPagePairEdited(this, a, b); });
  return 1;
}

// ---- selection ----------------------------------------------------------------------------------------

void CQuandorDoc::SetFocusItem(IQndEdt_SelectionItem* item) {
  if (item == nullptr) {
    if (m_pFocusItem != nullptr) m_pFocusItem->Release();
    m_pFocusItem = nullptr;
    return;
  }
  // Items are compared by the core object they wrap, so a new item for the object already in focus
  // keeps the existing clone.
  if (m_pFocusItem != nullptr && m_pFocusItem->GetObject() == item->GetObject()) return;
  if (m_pFocusItem != nullptr) m_pFocusItem->Release();
  // The document holds its own clone, which is released when the focus changes or is cleared.
  m_pFocusItem = item->Clone();
}

int CQuandorDoc::IsSelected(void* coreObject) {
  // Searching from the end finds the items selected most recently first.
  for (int i = m_selection.GetSize() - 1; i >= 0; --i) {
    if (m_selection[i]->GetObject() == coreObject) return 1;
  }
  return 0;
}

INT_PTR CQuandorDoc::AddToSelection(IQndEdt_SelectionItem* item) {
  if (item == nullptr) return -1;
  for (int i = m_selection.GetSize() - 1; i >= 0; --i) {
    // An item whose object is already selected is not added a second time.
    if (m_selection[i]->GetObject() == item->GetObject()) return reinterpret_cast<INT_PTR>(item->GetObject());
  }
  // The document stores a clone, and the value returned is the clone's index in the selection.
  return m_selection.Add(item->Clone());
}

void CQuandorDoc::ClearSelection() {
  // Every stored clone is released before the array is emptied.
  for (int i = m_selection.GetSize() - 1; i >= 0; --i) m_selection[i]->Release();
  m_selection.RemoveAll();
}

void CQuandorDoc::RemoveFromSelection(IQndEdt_SelectionItem* item) {
  if (item == nullptr) return;
  for (int i = m_selection.GetSize() - 1; i >= 0; --i) {
    // Only the first matching entry found from the end is removed.
    if (m_selection[i]->GetObject() == item->GetObject()) {
      m_selection[i]->Release();
      m_selection.RemoveAt(i);
      return;
    }
  }
}

namespace {

// The annotation handler of each selected annotation, last selected first.
template <typename F>
void ForEachSelectedAnnot(CArray<IQndEdt_SelectionItem*, IQndEdt_SelectionItem*>& selection, F call) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return;
  for (int i = selection.GetSize() - 1; i >= 0; --i) {
    IQndEdt_SelectionItem* item = selection[i];
    CString kind;
    // Only items whose kind name is "Annot" are passed on, and their object is handed over as an
    // annotation.
    if (item->GetKindName(kind).Compare(L"Annot") != 0) continue;
    if (IQndEdt_AnnotHandler* handler = hub->FindAnnotHandlerFor(item))
      call(handler, static_cast<IQndCore_Annot*>(item->GetObject()));
  }
}

}  // namespace

void CQuandorDoc::NotifySelectionChanged(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to,
                                         const POINT& last, int b) {
  ForEachSelectedAnnot(m_selection, [&](IQndEdt_AnnotHandler* handler, IQndCore_Annot* annot) {
    handler->DrawGroupDrag(page, annot, a, from, to, last, b);
  });
}

void CQuandorDoc::NotifySelectionEdited(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to) {
  ForEachSelectedAnnot(m_selection, [&](IQndEdt_AnnotHandler* handler, IQndCore_Annot* annot) {
    handler->ApplyGroupDrag(page, annot, a, from, to);
  });
  // After the drag has been applied to each selected annotation, the focus item is dropped.
  SetFocusItem(nullptr);
}

void CQuandorDoc::NotifySelectionUpdated(IQndEdt_ViewPage* page, int a, const POINT& from, const POINT& to) {
  ForEachSelectedAnnot(m_selection, [&](IQndEdt_AnnotHandler* handler, IQndCore_Annot* annot) {
    handler->InvalidateGroupDrag(page, annot, a, from, to);
  });
}

namespace {

// The most recently selected item whose edit handler the hub knows, with that handler.
IQndEdt_ObjectEditHandler* KeyHandlerOf(CArray<IQndEdt_SelectionItem*, IQndEdt_SelectionItem*>& selection,
                                        IQndEdt_SelectionItem** item) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr) return nullptr;
  // The last selected item whose handler name the hub recognises receives the key; earlier items
  // are not offered it.
  for (int i = selection.GetSize() - 1; i >= 0; --i) {
    CString name;
    selection[i]->GetHandlerName(name);
    CStringA name8(name);
    if (IQndEdt_ObjectEditHandler* handler = hub->FindObjectEditHandler(name8)) {
      *item = selection[i];
      return handler;
    }
  }
  return nullptr;
}

}  // namespace

int CQuandorDoc::DispatchKeyDown(IQndEdt_ViewPage*, UINT key, UINT, UINT flags) {
  IQndEdt_SelectionItem* item = nullptr;
  IQndEdt_ObjectEditHandler* handler = KeyHandlerOf(m_selection, &item);
  return handler ? handler->OnKeyDown(this, item, key, flags) : 0;
}

int CQuandorDoc::DispatchKeyUp(IQndEdt_ViewPage*, UINT key, UINT, UINT flags) {
  IQndEdt_SelectionItem* item = nullptr;
  IQndEdt_ObjectEditHandler* handler = KeyHandlerOf(m_selection, &item);
  return handler ? handler->OnKeyUp(this, item, key, flags) : 0;
}

// ---- undo and permissions -----------------------------------------------------------------------------

CUndoManager* CQuandorDoc::GetUndoManager() {
  // Made on first use and owned by the document, which deletes it in the destructor.
  if (m_pUndoManager == nullptr) m_pUndoManager = new CUndoManager(this);
  return m_pUndoManager;
}

void CQuandorDoc::NotifyUndoActions() {
  if (m_pUndoManager != nullptr) m_pUndoManager->NotifyActions();
}

void CQuandorDoc::GetPermissions(int* modify, int* assemble, int* annotate, int* fillForms, int* copy,
                                 int* accessibility, int* modifyAnnotate) {
  if (m_pCoreDocument == nullptr) return;
  int values[7];
  // Full access, whether given by the core document or won through RequestPermission, grants every
  // right.
  if (m_pCoreDocument->HasFullAccess() || m_bFullAccess) {
    for (int& v : values) v = 1;
  } else {
    int p = m_pCoreDocument->GetPermissions();
    // A single-bit output gets the masked value, for example 8 or 0x400, not 1, so callers have to
    // test for non-zero.
    values[0] = p & 8;
    values[1] = p & 0x400;
    // An output tied to two bits is 1 only when both bits are set: for example, p = 0x20 alone
    // gives annotate 0.
    values[2] = (p & 0x20) && (p & 0x100) ? 1 : 0;
    values[3] = p & 0x100;
    values[4] = (p & 0x10) && (p & 0x200) ? 1 : 0;
    values[5] = p & 0x200;
    values[6] = (p & 8) && (p & 0x20) ? 1 : 0;
  }
  int* outputs[7] = {modify, assemble, annotate, fillForms, copy, accessibility, modifyAnnotate};
  for (int i = 0; i < 7; ++i) {
    if (outputs[i]) *outputs[i] = values[i];
  }
}

int CQuandorDoc::RequestPermission() {
  int result = 0;
  int failed = 0;
  // Each pass shows a new prompt; answers other than OK, cancel, close or -1 show it again.
  for (;;) {
    CPermissionPwdDlg prompt(nullptr);
    INT_PTR answer = prompt.DoModal();
    if (answer == IDOK) {
      CStringA password = WideToUtf8(prompt.GetPassword());
      // The password is checked in UTF-8 with flag 1; without a core document every check fails.
      int ok = m_pCoreDocument ? m_pCoreDocument->CheckPassword(password, password.GetLength(), 1) : 0;
      if (ok) {
        result = ok;
        break;
      }
      // The fourth wrong password ends the loop, and the document stays without full access.
      if (++failed > 3) break;
      continue;
    }
    if (answer == IDCANCEL || answer == IDCLOSE || answer == -1) break;
  }
  // Cancelling or failing stores 0 here, which also takes back full access granted earlier.
  m_bFullAccess = result;
  return result;
}

// ---- names ----------------------------------------------------------------------------------------------

CString MakeUntitledPdfName() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder))) return CString();
  CString base = GetLangString("Quandor", IDS_UNTITLED);
  // For example, with base B the names tried are B.pdf, then B1.pdf, B2.pdf and so on, in the
  // user's documents folder.
  CString candidate = base;
  // Bounded: a folder cannot hold more files than this in practice, and the loop must end.
  for (int counter = 1; counter < 100000; ++counter) {
    CString file = candidate;
    int slash = file.ReverseFind(L'\\');
    // The extension is added only for the existence check; a free first candidate is returned
    // without it.
    if (file.Find(L'.', slash + 1) < 0) file += L".pdf";
    CString path = CString(folder) + L"\\" + file;
    if (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) break;
    // The counter is 1 on the first retry, so the base name without a number is always tried
    // first.
    candidate.Format(L"%s%d.pdf", base.GetString(), counter);
  }
  // If all 99,999 names are taken, the last candidate is returned; if the documents folder cannot
  // be found, the result is empty.
  return candidate;
}

CString DecodePercentEscapes(const CString& text) {
  auto digit = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
    return -1;
  };
  auto upper = [](wchar_t c) -> wchar_t { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; };
  CString out;
  int n = text.GetLength();
  // The index steps over each escape it decodes, so no character is read twice.
  for (int i = 0; i < n;) {
    if (text[i] != L'%') {
      out += text[i++];
      continue;
    }
    // Lower-case letters are raised first, and a missing character counts as 0, which gives 0 as a
    // digit value.
    int first = digit(i + 1 < n ? upper(text[i + 1]) : 0);
    int second = digit(i + 2 < n ? upper(text[i + 2]) : 0);
    if (first >= 0 && second >= 0) {
      // For example, "%41" gives 4 * 16 + 1 = 65 and skips all three characters.
      out += static_cast<wchar_t>(first * 16 + second);
      i += 3;
    } else if (first >= 0) {
      // With only the first character a digit, the escape stands for that one value; "%4z" gives
      // the character with value 4 and skips two characters.
      out += static_cast<wchar_t>(first);
      i += 2;
    } else {
      // A "%" with no digit after it stays as a literal percent sign.
      out += L'%';
      i += 1;
    }
  }
  return out;
}

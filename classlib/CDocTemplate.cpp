/*
 * Gives a document template its description string fields and the creation of documents and frames
 * from runtime classes; CMultiDocTemplate adds the list of open documents. Opening runs
 * CreateNewDocument, then CreateNewFrame, whose context carries the view class, document and
 * template to the new frame. Next comes OnNewDocument or OnOpenDocument, and InitialUpdateFrame
 * last; a failure on the way destroys what was made. Documents point back to their template
 * through m_pDocTemplate, which AddDocument sets and RemoveDocument clears.
 */
#include "classlib/CDocTemplate.h"

#include "classlib/AfxGlobals.h"
#include "classlib/CDocument.h"
#include "classlib/CFrameWnd.h"
#include "classlib/CView.h"
#include "classlib/CWinApp.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  // From the constructor this always runs CDocTemplate::LoadTemplate, even in a derived class. An
  // override runs only from the later call in CDocManager::AddDocTemplate.
  LoadTemplate();
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
  if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

// Skips index newlines, then returns the text up to the next newline or the end. Example: in
// "Title\nDoc\n\nFilter", filterName (3) skips three newlines and gives "Filter". An empty field
// gives TRUE with an empty string; FALSE means the string has fewer than index + 1 fields.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  rString.Empty();
  int start = 0;
  for (int i = 0; i < static_cast<int>(index); ++i) {
    int nl = m_strDocStrings.Find(L'\n', start);
    if (nl < 0) return FALSE;
    start = nl + 1;
  }
  int end = m_strDocStrings.Find(L'\n', start);
  rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return TRUE;
}

namespace {
// A new object of the class when it is of the expected kind, else null.
CObject* CreateObjectOfKind(CRuntimeClass* pClass, CRuntimeClass* pKind) {
  // The object is made first and checked afterwards. One of the wrong kind is deleted, and a null
  // class gives null.
  CObject* obj = pClass ? pClass->CreateObject() : nullptr;
  if (obj != nullptr && !obj->IsKindOf(pKind)) {
    delete obj;
    obj = nullptr;
  }
  return obj;
}
}  // namespace

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

// The document gets its template before any frame is made for it.
CDocument* CDocTemplate::CreateNewDocument() {
  CDocument* pDoc = static_cast<CDocument*>(CreateObjectOfKind(m_pDocClass, RUNTIME_CLASS(CDocument)));
  if (pDoc == nullptr) return nullptr;
  AddDocument(pDoc);
  return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  CFrameWnd* pFrame = static_cast<CFrameWnd*>(CreateObjectOfKind(m_pFrameClass, RUNTIME_CLASS(CFrameWnd)));
  if (pFrame == nullptr) return nullptr;
  if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document whose save was cancelled or failed.
BOOL CDocTemplate::SaveAllModified() {
  POSITION pos = GetFirstDocPosition();
  while (pos != nullptr) {
    if (!GetNextDoc(pos)->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  POSITION pos = GetFirstDocPosition();
  while (pos != nullptr) {
    CDocument* pDoc = GetNextDoc(pos);  // pos already moved on: closing deletes the document
    pDoc->OnCloseDocument();
  }
}

// A document already open under the same path, ignoring case, gives yesAlreadyOpen. Otherwise the
// text from the last dot on is compared with the filter extension, ignoring case. Example:
// "C:\a\notes.TXT" against ".txt" gives yesAttemptNative; any other path gives yesAttemptForeign.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCWSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  POSITION pos = GetFirstDocPosition();
  while (pos != nullptr) {
    CDocument* pDoc = GetNextDoc(pos);
    // Compared with the stored full path, so the caller must pass a full path too.
    if (pDoc->GetPathName().CompareNoCase(lpszPathName) == 0) {
      rpDocMatch = pDoc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    CString path(lpszPathName);
    int dot = path.ReverseFind(L'.');
    if (dot >= 0 && path.Mid(dot).CompareNoCase(ext) == 0) return yesAttemptNative;
  }
  return yesAttemptForeign;
}

// ---------------------------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
  // Documents still open at the end of the program no longer have a template.
  while (!m_docList.IsEmpty()) CDocTemplate::RemoveDocument(static_cast<CDocument*>(m_docList.RemoveHead()));
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
  return static_cast<CDocument*>(m_docList.GetNext(rPos));
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_docList.AddTail(pDoc);
}

// When the document is not in the list, only its template link is cleared.
void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  POSITION pos = m_docList.Find(pDoc);
  if (pos != nullptr) m_docList.RemoveAt(pos);
}

// The number follows the name with no space. Example: name "Sheet" after two counted new documents
// gives "Sheet3". Without a name field every title is "Untitled".
void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString title;
  if (GetDocString(title, docName) && !title.IsEmpty()) {
    CString number;
    number.Format(L"%u", m_nUntitledCount + 1);
    title += number;
  } else {
    title = L"Untitled";
  }
  pDocument->SetTitle(title);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCWSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible) {
  CDocument* pDoc = CreateNewDocument();
  if (pDoc == nullptr) return nullptr;
  BOOL bAutoDelete = pDoc->m_bAutoDelete;
  pDoc->m_bAutoDelete = FALSE;  // a failing frame must not take the document with it
  CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
  // Restored right away, so closing the last view later deletes the document as usual.
  pDoc->m_bAutoDelete = bAutoDelete;
  if (pFrame == nullptr) {
    // The document never got a view, so it is deleted here; its destructor takes it out of this
    // template's list.
    delete pDoc;
    return nullptr;
  }
  if (lpszPathName == nullptr) {
    SetDefaultTitle(pDoc);
    if (!pDoc->OnNewDocument()) {
      pFrame->DestroyWindow();  // takes the document with its last view
      return nullptr;
    }
    // Counted only after success, so a failed new document does not use up a number.
    ++m_nUntitledCount;
  } else {
    CWaitCursor wait;
    if (!pDoc->OnOpenDocument(lpszPathName)) {
      pFrame->DestroyWindow();
      return nullptr;
    }
    // Path, title and recent-file entry are set only after a successful open; a new document keeps
    // an empty path.
    pDoc->SetPathName(lpszPathName, bAddToMRU);
  }
  // Views get their first update only once the document has content and a title.
  InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
  return pDoc;
}

/*
 * Keeps the application's document templates in a list it owns and runs the file commands across
 * them. Opening a file asks each template how well it matches the full path. A document that is
 * already open is brought forward; otherwise the path goes to the template that answered best. A
 * new file always goes to the first template added. Saving and closing all documents are passed to
 * each template in list order, and shell registration writes each template's registry type and
 * extension under HKEY_CLASSES_ROOT from fields of its description string.
 */
#include "classlib/CDocManager.h"

#include <commdlg.h>

#include "classlib/AfxGlobals.h"
#include "classlib/CDocTemplate.h"
#include "classlib/CDocument.h"
#include "classlib/CFrameWnd.h"
#include "classlib/CView.h"
#include "classlib/CWinApp.h"

CDocManager::CDocManager() = default;

// Templates are deleted head first; a CMultiDocTemplate's destructor detaches the documents it
// still lists.
CDocManager::~CDocManager() {
  while (!m_templateList.IsEmpty()) delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
  // A null template, or one already in the list, is ignored, so no template is owned or deleted
  // twice. LoadTemplate does nothing once the description string is filled.
  if (pTemplate == nullptr || m_templateList.Find(pTemplate) != nullptr) return;
  pTemplate->LoadTemplate();
  m_templateList.AddTail(pTemplate);
}

// Counts by walking every document of every template; GetDocumentCount gives the same number.
int CDocManager::GetOpenDocumentCount() const {
  int n = 0;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos != nullptr) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    POSITION dp = t->GetFirstDocPosition();
    while (dp != nullptr) {
      t->GetNextDoc(dp);
      ++n;
    }
  }
  return n;
}

// An empty or null name gives null. The name is made a full path so MatchDocType can compare it
// with the full paths that SetPathName stores; a name whose full form does not fit MAX_PATH is
// used as given.
CDocument* CDocManager::OpenDocumentFile(LPCWSTR lpszFileName, BOOL bAddToMRU) {
  if (lpszFileName == nullptr || *lpszFileName == 0) return nullptr;
  wchar_t full[MAX_PATH];
  DWORD n = ::GetFullPathNameW(lpszFileName, MAX_PATH, full, nullptr);
  CString path = (n > 0 && n < MAX_PATH) ? CString(full) : CString(lpszFileName);

  CDocTemplate* pBest = nullptr;
  CDocument* pOpen = nullptr;
  CDocTemplate::Confidence best = CDocTemplate::noAttempt;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos != nullptr) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CDocument* match = nullptr;
    CDocTemplate::Confidence c = t->MatchDocType(path, match);
    // Only a strictly greater confidence wins, so among equal answers the earliest template is
    // kept. Example: two templates answer yesAttemptForeign and the first is kept; a later
    // yesAttemptNative replaces it.
    if (c > best) {
      best = c;
      pBest = t;
      pOpen = match;
    }
    // Nothing ranks above an open document, so the search stops there.
    if (c == CDocTemplate::yesAlreadyOpen) break;
  }
  // The frame of the document's first view is activated, then any frame around it, so the document
  // comes to the front. A document without views is still returned.
  if (best == CDocTemplate::yesAlreadyOpen && pOpen != nullptr) {
    POSITION vp = pOpen->GetFirstViewPosition();
    CView* pView = vp ? pOpen->GetNextView(vp) : nullptr;
    CFrameWnd* pFrame = pView ? pView->GetParentFrame() : nullptr;
    if (pFrame != nullptr) {
      pFrame->ActivateFrame();
      CFrameWnd* outer = pFrame->GetParentFrame();
      if (outer != nullptr) outer->ActivateFrame();
    }
    return pOpen;
  }
  // With no templates, best stays noAttempt and nothing opens. The base MatchDocType never answers
  // less than yesAttemptForeign, so with any template the file goes to one of them.
  if (pBest == nullptr) return nullptr;
  // The final TRUE makes the new frame visible.
  return pBest->OpenDocumentFile(path, bAddToMRU, TRUE);
}

// The first template added makes the new document; the null path tells it to create rather than
// open. Nothing happens when there are no templates.
void CDocManager::OnFileNew() {
  POSITION pos = GetFirstDocTemplatePosition();
  if (pos == nullptr) return;
  GetNextDocTemplate(pos)->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen() {
  // Filter: each template's "name\0*ext\0", then all files.
  CString filter;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos != nullptr) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CString name, ext;
    // A template joins the filter only with both a filter name and an extension. For example,
    // ".txt" is written as "*.txt" after the name.
    if (t->GetDocString(name, CDocTemplate::filterName) && !name.IsEmpty() &&
        t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
      filter += name;
      filter += L'|';
      filter += L"*";
      filter += ext;
      filter += L'|';
    }
  }
  // The closing "||" becomes the two zeros that end the filter list once the separators are
  // replaced.
  filter += L"*.*|*.*||";
  // The separators are written as "|" and turned into zeros afterwards, because appending a zero
  // as text would end the text.
  filter.Replace(L'|', L'\0');
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  CWnd* main = AfxGetMainWnd();
  ofn.hwndOwner = main ? main->m_hWnd : nullptr;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  BOOL chosen = ::GetOpenFileNameW(&ofn);
  // Activation returns to the owner whether or not a file was chosen.
  AfxRestoreActivation(ofn.hwndOwner);
  // The chosen file goes through the application object, not straight to this manager.
  if (chosen) AfxGetApp()->OpenDocumentFile(file);
}

// Stops at the first template that returns FALSE, as when the user cancels a save prompt; later
// templates ask nothing.
BOOL CDocManager::SaveAllModified() {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos != nullptr) {
    if (!GetNextDocTemplate(pos)->SaveAllModified()) return FALSE;
  }
  return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos != nullptr) GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

namespace {
// Creates the key, or opens it if present, and sets its default value. The byte size includes the
// terminating zero. Gives false when either step fails.
bool SetClassesValue(const CString& key, LPCWSTR value) {
  HKEY h = nullptr;
  if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LONG r = ::RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  ::RegCloseKey(h);
  return r == ERROR_SUCCESS;
}

// Reads the key's default value as text. A missing key, a value that is not a string, or one too
// long for the buffer gives an empty string. One character is held back from the size so the text
// always ends in a zero.
CString GetClassesValue(const CString& key) {
  wchar_t buf[MAX_PATH * 2] = {};
  DWORD size = sizeof(buf) - sizeof(wchar_t);
  if (::RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) {
    return CString();
  }
  return CString(buf);
}
}  // namespace

void CDocManager::RegisterShellFileTypes(BOOL bCompat) {
  wchar_t exe[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // A failed module path, or one that fills MAX_PATH and may be cut, registers nothing.
  if (n == 0 || n >= MAX_PATH) return;
  CString quoted;
  // The quotes keep a program path with spaces as one command argument.
  quoted.Format(L"\"%s\"", exe);
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos != nullptr) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CString typeId, typeName, ext;
    // Templates without a registry type id are skipped.
    if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty()) continue;
    t->GetDocString(typeName, CDocTemplate::regFileTypeName);
    t->GetDocString(ext, CDocTemplate::filterExt);
    // When the type's own key cannot be written, its commands and extension are skipped too.
    if (!SetClassesValue(typeId, typeName)) continue;
    SetClassesValue(typeId + L"\\shell\\open\\command", quoted + L" \"%1\"");
    if (bCompat) {
      CString icon;
      icon.Format(L"%s,0", exe);
      SetClassesValue(typeId + L"\\DefaultIcon", icon);
      SetClassesValue(typeId + L"\\shell\\print\\command", quoted + L" /p \"%1\"");
      SetClassesValue(typeId + L"\\shell\\printto\\command", quoted + L" /pt \"%1\" \"%2\" \"%3\" \"%4\"");
    }
    // Only a filter extension that starts with a dot is used as a key.
    if (!ext.IsEmpty() && ext[0] == L'.') {
      // An extension that another program owns is left alone.
      CString owner = GetClassesValue(ext);
      // Rewriting an extension that already names this type keeps repeated registration harmless.
      if (owner.IsEmpty() || owner == typeId) SetClassesValue(ext, typeId);
    }
  }
}

// Deletes each type's whole key tree. The extension key is deleted only while its default value
// still names this type, so an extension another program has claimed since stays.
void CDocManager::UnregisterShellFileTypes() {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos != nullptr) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CString typeId, ext;
    if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty()) continue;
    t->GetDocString(ext, CDocTemplate::filterExt);
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, typeId);
    if (!ext.IsEmpty() && GetClassesValue(ext) == typeId) ::RegDeleteTreeW(HKEY_CLASSES_ROOT, ext);
  }
}

#include "document/QuandorDoc.h"

#include <shlobj.h>

#include "app/LanguageService.h"
#include "resources/resource.h"

IMPLEMENT_DYNCREATE(CQuandorDoc, CDocument)

CQuandorDoc::CQuandorDoc() = default;
CQuandorDoc::~CQuandorDoc() = default;

int CQuandorDoc::AttachCoreDocument(IQndCore_Document* document, const wchar_t* title) {
  if (document == nullptr) return 0;
  m_pCoreDocument = document;
  SetTitle(title);
  m_bNewDocument = 1;
  return 1;
}

CString MakeUntitledPdfName() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder))) return CString();
  CString base = GetLangString("Quandor", IDS_UNTITLED);
  CString candidate = base;
  // Bounded: a folder cannot hold more files than this in practice, and the loop must end.
  for (int counter = 1; counter < 100000; ++counter) {
    CString file = candidate;
    int slash = file.ReverseFind(L'\\');
    if (file.Find(L'.', slash + 1) < 0) file += L".pdf";
    CString path = CString(folder) + L"\\" + file;
    if (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) break;
    candidate.Format(L"%s%d.pdf", base.GetString(), counter);
  }
  return candidate;
}

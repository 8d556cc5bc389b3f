#include "pages/PageDesignSource.h"

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/OpenPDFErroDlg.h"
#include "services/TextConvert.h"

int OpenPageDesignPdfSource(CWnd* owner, const CString& path, CStringA* password) {
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return -1;
  doc->SetPassword(*password);
  int result = doc->Load(path, 0);
  int count = -1;
  bool asked = false;
  while (result == QNDCORE_LOAD_PASSWORD) {
    // The password kept (or none) does not open it: ask, as often as the user answers wrongly.
    if (asked) AfxMessageBox(GetLangString("Quandor", IDS_WRONG_PASSWORD), MB_OK | MB_ICONWARNING);
    IQndEdt_AppServices* hub = QndGetAppServices();
    CString typed;
    if (hub == nullptr || !hub->AskOpenPassword(path.Mid(path.ReverseFind(L'\\') + 1), owner, typed)) {
      result = -1;
      break;
    }
    asked = true;
    *password = WideToUtf8(typed);
    doc->SetPassword(*password);
    result = doc->Load(path, 0);
  }
  if (result == QNDCORE_LOAD_OK) count = doc->GetPageCount();
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
  if (result == QNDCORE_LOAD_OK && count > 0) return count;
  // A damaged file, one of another kind, or one without pages cannot be a source.
  if (result != -1) {
    CQndEdt_OpenPDFErroDlg error(owner);
    error.DoModal();
  }
  return -1;
}


bool IsPdfPath(const CString& path) {
  int dot = path.ReverseFind(L'.');
  return dot >= 0 && path.Mid(dot + 1).CompareNoCase(L"pdf") == 0;
}

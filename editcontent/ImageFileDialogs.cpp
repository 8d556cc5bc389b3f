/*
 * Runs the content editor's image dialogs and its message boxes. Open and save dialogs return a
 * chosen path, or the test chooser answers instead when one is set; an export is followed by an
 * Explorer reveal. Warnings are built from the language service's strings with the path or page
 * number formatted in. MayModify and WriteContentBack also tell their callers whether an edit may
 * go on.
 */
#include "editcontent/ImageFileDialogs.h"

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CFileDialog.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/ShellLaunch.h"

namespace editcontent {

namespace {
// While this is null the system dialogs are shown; only SetFileChooserForTests changes it.
FileChooser g_chooser = nullptr;
}  // namespace

const wchar_t kExportFilter[] =
    L"Jpg Files(*.jpg)|*.jpg|Png Files(*.png)|*.png|Bitmap Files(*.bmp)|*.bmp|All Files (*.*)|*.*||";

CString PlaceImageFilter() { return GetLangString("Quandor", IDS_PLACE_IMAGE_FILTER); }

CString AskOpenImageFile(const CString& filter) {
  // The chooser gets 1 here for an open dialog, and 0 in the export.
  if (g_chooser != nullptr) return g_chooser(1, filter);
  CFileDialog dialog(TRUE, L"jpg", nullptr, OFN_HIDEREADONLY | OFN_ENABLESIZING, filter, nullptr);
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

CString AskExportImageFile() {
  if (g_chooser != nullptr) return g_chooser(0, kExportFilter);
  CFileDialog dialog(FALSE, L"jpg", L"ExportImg.jpg", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kExportFilter, nullptr);
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

void RevealInExplorer(const CString& path) {
  // ReverseFind gives -1 when there is no dot and 0 for a leading one, as in ".jpg"; both return
  // without opening Explorer.
  if (path.IsEmpty() || path.ReverseFind(L'.') <= 0) return;
  ShowFileInExplorer(path);
}

void SetFileChooserForTests(FileChooser chooser) { g_chooser = chooser; }

}  // namespace editcontent

#include "classlib/AfxGlobals.h"

namespace editcontent {

void ShowImageNotRead(const CString& path) {
  CString text;
  text.Format(GetLangString("Quandor", IDS_IMAGE_NOT_READ), static_cast<LPCWSTR>(path));
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void ExportAndReveal(IQndCore_PageObject* object, const CString& path) {
  if (object != nullptr && object->AsImage() != nullptr && object->AsImage()->SaveToFile(path)) {
    RevealInExplorer(path);
    return;
  }
  CString text;
  text.Format(GetLangString("Quandor", IDS_IMAGE_NOT_WRITTEN), static_cast<LPCWSTR>(path));
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

bool MayModify(IQndEdt_Document* doc) {
  // Every flag starts at 1, so one that GetPermissions leaves unset counts as granted.
  int modify = 1, assemble = 1, annotate = 1, fill = 1, copy = 1, access = 1, both = 1;
  doc->GetPermissions(&modify, &assemble, &annotate, &fill, &copy, &access, &both);
  if (modify) return true;
  doc->RequestPermission();
  // After the request, an owner password lets the edit go on even without the modify right.
  if (doc->HasOwnerPassword()) return true;
  AfxMessageBox(GetLangString("Quandor", IDS_PROTECTED), MB_OK);
  return false;
}

void ShowTextRefused(UINT id) { AfxMessageBox(GetLangString("Quandor", id), MB_OK | MB_ICONINFORMATION); }

bool WriteContentBack(IQndEdt_ViewPage* page) {
  IQndCore_Page* core = page != nullptr ? page->GetCorePage() : nullptr;
  // A missing view page or core page counts as written, and so does a successful GenerateContent.
  if (core == nullptr || core->GenerateContent()) return true;
  CString text;
  // The page index is zero-based and the message shows it one-based; index 0 is shown as page 1.
  text.Format(GetLangString("Quandor", IDS_CONTENT_NOT_WRITTEN), page->GetPageIndex() + 1);
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace editcontent

// The document commands the MDI view carries out itself: the current tool, the translation mode,
// export of pages as images, password protection and its removal, combining files, compressing,
// the properties dialog, the maker's web page and the About dialog; and the command state of
// these, which keeps a command disabled while what it reaches is not part of the program.
#include <cstring>

#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/ShowView.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "document/DocPropertiesDlg.h"
#include "document/PasswordProtectionDlg.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/CompressPDFDlg.h"
#include "services/PDF2ImgDlg.h"
#include "services/TextConvert.h"
#include "ui/AddFilesDlg.h"
#include "ui/ProgressWnd.h"
#include "ui/SelectFolderDlg.h"

namespace {

// Tool commands: the tool each makes current with its value, and whether the document's annotate
// permission is asked first.
struct ToolCommand {
  UINT id;
  const char* tool;
  int value;
  bool annotation;
};
const ToolCommand kToolCommands[] = {
    {12784, "AddImage", 0, false},  {12787, "RectLink", 0, false}, {12792, "Note", 0, true},
    {12793, "Highlight", 1, true},  {12794, "Underline", 1, true}, {12795, "StrikeOut", 1, true},
    {12797, "Caret", 1, true},      {12798, "Squiggly", 1, true},  {12800, "Ink", 0, true},
    {12801, "Eraser", 1, true},     {32979, "Line", 0, true},      {32981, "Rectangle", 0, true},
    {32982, "Ellipse", 0, true},    {32983, "Polyline", 0, true},  {32984, "Polygon", 0, true},
};

const ToolCommand* FindToolCommand(UINT id) {
  for (const ToolCommand& c : kToolCommands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

bool ToolExists(const char* name) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  return hub != nullptr && hub->FindTool(name) != nullptr;
}

bool CurrentToolIs(const char* name) {
  IQndEdt_AppServices* hub = QndGetAppServices();
  IQndEdt_Tool* tool = hub != nullptr ? hub->GetCurrentTool() : nullptr;
  return tool != nullptr && tool->GetName() != nullptr && std::strcmp(tool->GetName(), name) == 0;
}

// The maker's pages for feedback and support questions.
const wchar_t kFeedbackPage[] = L"https://www.velbrix.com/plus/list.php?tid=28";

}  // namespace

// ---- tools -----------------------------------------------------------------------------------------------

void CQuandorView::SelectTool(const char* name, int value) {
  if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->SetCurrentToolByName(name, value);
}

void CQuandorView::LeaveTranslationMode() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub == nullptr || (hub->GetTranslateFlags() & 1) == 0) return;
  hub->SetTranslateFlags(hub->GetTranslateFlags() & ~1);
  if (m_pShowView != nullptr) m_pShowView->ShowRightPanel(0, 6);
}

void CQuandorView::OnHandTool() {
  SelectTool("Hand", 1);
  LeaveTranslationMode();
}

void CQuandorView::OnSelectTextTool() {
  SelectTool("SelectText", 1);
  LeaveTranslationMode();
}

void CQuandorView::OnEditAll() {
  SelectTool("EditPara", 1);
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub != nullptr && CurrentToolIs("EditPara")) hub->GetCurrentTool()->SetMode(0);
}

void CQuandorView::OnAddText() {
  SelectTool("EditPara", 0);
  IQndEdt_AppServices* hub = QndGetAppServices();
  if (hub != nullptr && CurrentToolIs("EditPara")) hub->GetCurrentTool()->SetMode(1);
}

void CQuandorView::OnToolCommand(UINT nID) {
  const ToolCommand* command = FindToolCommand(nID);
  if (command == nullptr) return;
  if (command->annotation && CheckAnnotatePermission() != 1) return;
  SelectTool(command->tool, command->value);
}

// ---- export of pages as images -------------------------------------------------------------------------

void CQuandorView::OnToBitmap() { ExportPagesAsImages(CPDF2ImgDlg::kBmp); }
void CQuandorView::OnToJpeg() { ExportPagesAsImages(CPDF2ImgDlg::kJpeg); }
void CQuandorView::OnToPng() { ExportPagesAsImages(CPDF2ImgDlg::kPng); }
void CQuandorView::OnToTiff() { ExportPagesAsImages(CPDF2ImgDlg::kTiff); }
void CQuandorView::OnToGif() { ExportPagesAsImages(CPDF2ImgDlg::kGif); }

void CQuandorView::ExportPagesAsImages(int format) {
  CQuandorDoc* doc = GetDocument();
  if (doc == nullptr) return;
  CString path = doc->GetPathName();
  int slash = path.ReverseFind(L'\\');
  if (slash <= 0) return;  // never saved
  CSelectFolderDlg chooser(this);
  chooser.m_initialFolder = path.Left(slash + 1);
  if (chooser.DoModal() != IDOK) return;
  if (chooser.m_folder.IsEmpty()) {
    MessageBox(GetLangString("Quandor", IDS_SELECT_DESTINATION), GetLangString("Quandor", IDR_MAINFRAME), MB_OK);
    return;
  }
  CPDF2ImgDlg exporter(nullptr);
  exporter.m_strSourcePath = path;
  // The file on disk may be encrypted: the password the document was opened with opens it too.
  exporter.m_strPassword = doc->GetOpenPassword();
  exporter.m_strOutputFolder = chooser.m_folder;
  exporter.m_nFormat = format;
  exporter.DoModal();
}

// ---- security ----------------------------------------------------------------------------------------------

void CQuandorView::OnPasswordProtection() {
  CPasswordProtectionDlg dialog(this);
  if (dialog.DoModal() != IDOK) return;
  CQuandorDoc* doc = GetDocument();
  if (doc == nullptr) return;
  dialog.ApplyTo(doc->GetSecuritySettings());
  doc->SetModified(1);
  CPasswordSaveHintDlg hint(this);
  hint.DoModal();
}

void CQuandorView::OnRemoveSecurity() {
  CQuandorDoc* doc = GetDocument();
  IQndCore_Document* core = doc != nullptr ? doc->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  bool allowed = core->HasFullAccess() != 0;
  if (!allowed) {
    doc->RequestPermission();
    allowed = doc->HasOwnerPassword() != 0;
  }
  if (!allowed) {
    AfxMessageBox(GetLangString("Quandor", IDS_PROTECTED), MB_OK);
    return;
  }
  doc->GetSecuritySettings().mode = 3;
  doc->SetModified(1);
  CPasswordSaveHintDlg hint(this);
  hint.DoModal();
}

// ---- files -----------------------------------------------------------------------------------------------

void CQuandorView::OnCombinePdfs() {
  CAddFilesDlg dialog(this);
  dialog.m_strFilter = GetLangString("Quandor", IDS_ALL_SUPPORTED_FILTER);
  dialog.m_bCombine = TRUE;
  if (dialog.DoModal() != IDOK) return;
  int n = dialog.GetFileCount();
  CMainFrame* main = QndGetMainFrame();
  if (n <= 1 || main == nullptr) return;
  CArray<CString, const CString&> paths, passwords, failed;
  for (int i = 0; i < n; ++i) {
    paths.Add(dialog.GetFilePath(i));
    passwords.Add(dialog.GetFilePassword(i));
  }
  CProgressWnd progress(this, GetLangString("Quandor", IDS_COMBINING));
  progress.SetRange(0, n, 1);
  progress.BeginModal(GetLangString("Quandor", IDS_COMBINING));
  // A cancel stops adding files; those added so far are combined and opened.
  main->CombineFiles(paths, passwords, FALSE, &progress, &failed);
  progress.DestroyWindow();
  if (failed.GetSize() > 0) {
    CString list;
    for (int i = 0; i < failed.GetSize(); ++i) list += failed[i] + L"\n";
    CString text;
    text.Format(GetLangString("Quandor", IDS_FILES_LEFT_OUT), list.GetString());
    MessageBox(text, GetLangString("Quandor", IDR_MAINFRAME), MB_OK | MB_ICONWARNING);
  }
}

void CQuandorView::OnCompressPdf() {
  CQuandorDoc* doc = GetDocument();
  if (doc == nullptr) return;
  CCompressPDFDlg dialog(this);
  dialog.m_strInputPath = doc->GetPathName();
  dialog.m_strPassword = WideToUtf8(doc->GetOpenPassword());
  dialog.DoModal();
}

void CQuandorView::OnProperties() {
  CDocumentPropertiesDlg dialog(nullptr);
  dialog.document = GetDocument();
  dialog.DoModal();
}

void CQuandorView::OnOpenWebPage() { ::ShellExecuteW(nullptr, L"open", kFeedbackPage, nullptr, nullptr, SW_SHOW); }

void CQuandorView::OnAbout() {
  if (CQuandorApp* app = QndGetApp()) app->OnAppAbout();
}

// ---- command state ---------------------------------------------------------------------------------------

// Commands whose target is not in the program yet stay disabled; the rest follow their target:
// a tool command while its tool is registered, a document command while the view has a document.
void CQuandorView::OnUpdateViewCommand(CCmdUI* pCmdUI) {
  UINT id = pCmdUI->m_nID;
  CQuandorDoc* doc = GetDocument();
  if (const ToolCommand* command = FindToolCommand(id)) {
    pCmdUI->Enable(doc != nullptr && ToolExists(command->tool));
    return;
  }
  switch (id) {
    case 12782:
    case 12783: pCmdUI->Enable(doc != nullptr && ToolExists("EditPara")); break;
    case ID_BAR_HAND: pCmdUI->Enable(ToolExists("Hand")); break;
    case ID_BAR_SELECT_TEXT: pCmdUI->Enable(ToolExists("SelectText")); break;
    case ID_TO_BITMAP:
    case ID_TO_JPEG:
    case ID_TO_PNG:
    case ID_TO_TIFF:
    case ID_TO_GIF:
    case ID_COMPRESS_PDF:
      // Both work on the file on disk: a document never saved has none.
      pCmdUI->Enable(doc != nullptr && !doc->GetPathName().IsEmpty());
      break;
    case ID_PASSWORD_PROTECTION:
    case ID_REMOVE_SECURITY:
    case ID_PROPERTIES: pCmdUI->Enable(doc != nullptr && doc->GetCoreDocument() != nullptr); break;
    // The translation tip and pane, the conversion and recognition dialog, the blank-document
    // and create-PDF output dialogs and the new-signature dialog are not part of the program yet.
    case ID_TRANSLATE_MODE:
    case ID_TEXT_RECOGNIZE:
    case ID_TO_WORD:
    case ID_TO_PPT:
    case ID_TO_EXCEL:
    case ID_TO_TEXT:
    case ID_CREATE_BLANK_DOCUMENT:
    case ID_CREATE_FROM_FILE:
    case ID_CREATE_PDF:
    case ID_PLACE_SIGN: pCmdUI->Enable(FALSE); break;
    default: pCmdUI->Enable(TRUE); break;
  }
}

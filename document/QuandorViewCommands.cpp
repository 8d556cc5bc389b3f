// The document commands the MDI view carries out itself: content editing tools, export of pages as
// images, online conversion and text recognition, creating PDFs from files, combining files,
// compressing, the properties dialog, the maker's web page and the About dialog; and the command
// state of the view's commands, which keeps a command disabled while what it needs is missing (a
// document, a file on disk, a registered tool).
#include <cstring>

#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "document/DocPropertiesDlg.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "pages/BlankPageSettingDlg.h"
#include "app/CreatePDFOutPutDlg.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/CompressPDFDlg.h"
#include "services/ConversionClient.h"
#include "services/OCRProgressDlg.h"
#include "services/PDF2ImgDlg.h"
#include "services/ShellLaunch.h"
#include "services/TextConvert.h"
#include "ui/AddFilesDlg.h"
#include "ui/ProgressWnd.h"
#include "ui/SelectLanDlg.h"
#include "ui/SelectFolderDlg.h"

namespace {

// Tool commands of the content editing group: the tool each makes current with its value.
struct ToolCommand {
  UINT id;
  const char* tool;
  int value;
};
const ToolCommand kToolCommands[] = {{12784, "AddImage", 0}};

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
  if (command != nullptr) SelectTool(command->tool, command->value);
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

// ---- online conversion and text recognition --------------------------------------------------------------

void CQuandorView::OnTextRecognize() { ConvertOnline(kConversionOcr); }
void CQuandorView::OnToWord() { ConvertOnline(kConversionToWord); }
void CQuandorView::OnToExcel() { ConvertOnline(3); }
void CQuandorView::OnToPpt() { ConvertOnline(5); }
void CQuandorView::OnToText() { ConvertOnline(9); }

void CQuandorView::ConvertOnline(int kind) {
  CQuandorDoc* doc = GetDocument();
  if (doc == nullptr) return;
  CQndEdt_OCRProgressDlg dialog(nullptr);
  dialog.m_nKind = kind;
  // The file on disk goes to the service, with the password the user opened it with (if any).
  dialog.m_strInputPath = doc->GetPathName();
  dialog.m_strPassword = doc->GetOpenPassword();
  if (kind == kConversionOcr) {
    CSelectLanDlg languages(nullptr);
    if (languages.DoModal() != IDOK) return;
    CString chosen = languages.m_languages;
    chosen.TrimRight(L',');
    dialog.m_strLanguages = chosen.IsEmpty() ? CString(L"English") : chosen;
  }
  dialog.DoModal();
}

// ---- creating PDFs from files ----------------------------------------------------------------------------

void CQuandorView::OnCreateFromFile() { CreatePdfFromFiles(); }

void CQuandorView::CreatePdfFromFiles() {
  CAddFilesDlg files(this);
  files.m_strFilter = GetLangString("Quandor", IDS_IMAGE_FILTER);
  if (files.DoModal() != IDOK || files.GetFileCount() == 0) return;
  CCreatePDFOutPutDlg output(nullptr);
  if (output.DoModal() != IDOK) return;
  int n = files.GetFileCount();
  CArray<CString, const CString&> paths, passwords;
  for (int i = 0; i < n; ++i) {
    paths.Add(files.GetFilePath(i));
    passwords.Add(files.GetFilePassword(i));
  }
  if (output.m_bMerge) {
    CMainFrame* main = QndGetMainFrame();
    if (main == nullptr) return;
    CProgressWnd progress(this, GetLangString("Quandor", IDS_COMBINING));
    progress.SetRange(0, n, 1);
    progress.BeginModal(GetLangString("Quandor", IDS_COMBINING));
    // Images keep the combiner's own resolution; a cancel combines the files added so far.
    CArray<CString, const CString&> failed;
    main->CombineFiles(paths, passwords, FALSE, &progress, &failed);
    progress.DestroyWindow();
    main->ReportFilesLeftOut(failed);
    return;
  }
  CString folder = output.m_strFolder;
  if (!output.m_bSameFolder && (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')) folder += L'\\';
  CProgressWnd progress(this, GetLangString("Quandor", IDS_CREATING_PDF));
  progress.SetRange(0, n, 1);
  progress.BeginModal(GetLangString("Quandor", IDS_CREATING_PDF));
  CreateOnePdfPerFile(paths, output.m_bSameFolder ? CString() : folder, &progress, IDS_CREATING_PDF, true, false);
  if (output.m_bSameFolder) {
    MessageBox(GetLangString("Quandor", IDS_CREATING_FINISHED), GetLangString("Quandor", IDR_MAINFRAME), MB_OK);
  } else {
    ShowFolderInExplorer(folder);
  }
  progress.DestroyWindow();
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

void CQuandorView::OnCreateBlankDocument() { CreateBlankDocument(this); }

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

// Each command follows its target: a tool command while its tool is registered, a document command
// while the view has a document (and, where the command works on the file, a file on disk).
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
    case 12825:  // the To Image button, whose menu holds the five above
    case ID_COMPRESS_PDF:
      // Both work on the file on disk: a document never saved has none.
      pCmdUI->Enable(doc != nullptr && !doc->GetPathName().IsEmpty());
      break;
    case ID_PASSWORD_PROTECTION:
    case ID_REMOVE_SECURITY:
    case ID_PROPERTIES: pCmdUI->Enable(doc != nullptr && doc->GetCoreDocument() != nullptr); break;
    case ID_CREATE_BLANK_DOCUMENT:
    case ID_CREATE_PDF: pCmdUI->Enable(doc != nullptr); break;
    case ID_TRANSLATE_MODE: pCmdUI->Enable(doc != nullptr && ToolExists("SelectText")); break;
    case ID_TEXT_RECOGNIZE:
    case ID_TO_WORD:
    case ID_TO_PPT:
    case ID_TO_EXCEL:
    case ID_TO_TEXT:
      // The service gets the file on disk: a document never saved has none.
      pCmdUI->Enable(doc != nullptr && !doc->GetPathName().IsEmpty());
      break;
    default: pCmdUI->Enable(TRUE); break;
  }
}

// The main frame's commands: interface language, support page, default application, combining
// files, PDFs from images, the home page, tab menu commands, and those it passes to the current
// document's view.
#include <vector>

#include "annotations/IQndEdt_Tool.h"
#include "app/DefaultApp.h"
#include "app/CreatePDFOutPutDlg.h"
#include "app/DocTabBar.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"

#include "app/CommandTables.h"
#include "app/QuandorApp.h"
#include "app/UpdateCheck.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDialog.h"
#include "classlib/CMenu.h"
#include "classlib/CMFCToolBarsCustomizeDialog.h"
#include "document/DocPropertiesDlg.h"
#include "document/IQndEdt_Document.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "pages/BlankPageSettingDlg.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/AddFilesDlg.h"
#include "ui/ProgressWnd.h"
#include "ui/SkinWidget.h"

namespace {

// The restart prompt after a language change: "Restart Now" (IDOK) or "Restart Later".
class CRestartDlg : public CDialogEx {
 public:
  explicit CRestartDlg(CWnd* parent) : CDialogEx(IDD_RESTART, parent) {}
  // Applies the interface font to every control, then swaps the resource texts for translated
  // ones. Returning TRUE leaves focus placement to the system.
  BOOL OnInitDialog() override {
    CDialogEx::OnInitDialog();
    ApplyUIFontToWindowTree(this);
    TranslateDialog("Quandor", this, IDD_RESTART);
    return TRUE;
  }
};

// One language menu item: its command id and the language id stored for it.
struct LanguageItem {
  UINT command;
  WORD language;
};
// Command ids paired with language ids. Each language id appears once, and the Russian and Thai
// items use named ids and also have handlers of their own.
const LanguageItem kLanguages[] = {
    {12001, 0},  {12021, 39}, {12002, 13}, {ID_LANGUAGE_RUSSIAN, 26}, {12004, 15}, {12005, 17}, {12006, 28},
    {12022, 38}, {12007, 23}, {12020, 24}, {12008, 9},               {12009, 6},  {12010, 7},  {12011, 32},
    {12012, 5},  {12013, 8},  {12014, 21}, {12015, 29},              {12016, 30}, {12017, 16}, {ID_LANGUAGE_THAI, 33},
};

// Linear search of kLanguages. It returns -1 for a command not in the table; OnLanguage ignores
// that value and it never equals a saved WORD id.
int LanguageOfCommand(UINT id) {
  for (const LanguageItem& item : kLanguages) {
    if (item.command == id) return item.language;
  }
  return -1;
}

// The text between the last "\" and the last "." of a path, or empty.
CString FileTitleOf(const CString& path) {
  int slash = path.ReverseFind(L'\\');
  int dot = path.ReverseFind(L'.');
  // A path with no backslash, with one only at index 0, or with a dot only in a folder name gives
  // an empty title. E.g. "C:\docs\a.b.pdf" has its last slash at 7 and last dot at 11, giving
  // Mid(8, 3) = "a.b".
  if (slash <= 0 || dot <= 0 || slash > dot) return CString();
  return path.Mid(slash + 1, dot - slash - 1);
}

}  // namespace

// ---- interface language ----------------------------------------------------------------------------

void CMainFrame::SelectLanguage(WORD languageId) {
  // The new id is set before the prompt, whatever the answer. Only IDOK asks for the restart, with
  // wParam 1.
  SetLanguageId(languageId);
  CRestartDlg dlg(this);
  if (dlg.DoModal() == IDOK) SendMessage(WM_QND_RESTART, 1, 0);
}

// Handles the whole range of language commands; ids not in kLanguages do nothing.
void CMainFrame::OnLanguage(UINT nID) {
  int language = LanguageOfCommand(nID);
  if (language >= 0) SelectLanguage(static_cast<WORD>(language));
}

void CMainFrame::OnLanguageRussian() { SelectLanguage(26); }
void CMainFrame::OnLanguageThai() { SelectLanguage(33); }

void CMainFrame::OnUpdateLanguage(CCmdUI* pCmdUI) {
  // Since language ids in the table are unique, at most one item carries the check.
  pCmdUI->SetCheck(LanguageOfCommand(pCmdUI->m_nID) == GetSavedLanguageId() ? 1 : 0);
}

LRESULT CMainFrame::OnRestart(WPARAM, LPARAM) {
  // SendMessage finishes closing this window before the new instance is started with /restart.
  SendMessage(WM_CLOSE);
  ::WinExec(RestartCommandLine(), SW_SHOW);
  return 1;
}

CStringA CMainFrame::RestartCommandLine() {
  // Quoted: unquoted, a path with blanks ("C:\Program Files\...") would start whatever program
  // its first word names.
  char path[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return CStringA("\"") + path + "\" /restart";
}

// ---- update ------------------------------------------------------------------------------------------

LRESULT CMainFrame::OnUpdatePrompt(WPARAM, LPARAM lParam) {
  // lParam carries the UpdateInfo; without one, 0 is returned. Declining the prompt returns 1
  // without downloading anything.
  auto* info = reinterpret_cast<UpdateInfo*>(lParam);
  if (info == nullptr) return 0;
  CUpdatePromptDlg prompt(this);
  if (prompt.DoModal() != IDOK) return 1;
  CDownloadUpdaterDlg download(this);
  download.m_strUrl = info->url;
  download.m_strExpectedMd5 = info->md5;
  INT_PTR result = download.DoModal();
  CString path = download.GetFilePath();
  // A finished download goes straight to OnRunInstaller. A cancelled or closed one deletes any
  // file it left, and other results keep the file.
  if (result == IDOK) {
    OnRunInstaller(0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(path)));
  } else if ((result == IDCANCEL || result == IDCLOSE) && !path.IsEmpty()) {
    ::DeleteFileW(path);
  }
  return 1;
}

// The :: qualifier calls the global function of the same name. Without it the call would bind to
// this member and recurse.
bool CMainFrame::FileMatchesMd5(const wchar_t* path, const CString& md5) { return ::FileMatchesMd5(path, md5); }

LRESULT CMainFrame::OnRunInstaller(WPARAM, LPARAM lParam) {
  auto* path = reinterpret_cast<const wchar_t*>(lParam);
  // A missing path or file returns 0.
  if (path == nullptr || ::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 0;
  // It runs elevated: only the installer the manifest describes, never a file swapped in.
  if (m_pUpdateInfo == nullptr || !FileMatchesMd5(path, m_pUpdateInfo->md5)) return 0;
  // The "runas" verb asks for elevation. The process handle is closed at once without waiting, and
  // the frame closes itself through a posted WM_CLOSE that is handled after this returns.
  SHELLEXECUTEINFOW info = {sizeof(info)};
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = path;
  info.nShow = SW_SHOW;
  if (::ShellExecuteExW(&info) && info.hProcess != nullptr) ::CloseHandle(info.hProcess);
  PostMessage(WM_CLOSE);
  return 1;
}

// Answers with 0 and does nothing else.
LRESULT CMainFrame::OnGoToPageAnswer(WPARAM, LPARAM) { return 0; }

// Recomputes the tool pane's layout and repaints it.
LRESULT CMainFrame::OnRelayoutPane(WPARAM, LPARAM) {
  m_toolPane.RecalcLayout();
  m_toolPane.Invalidate();
  return 0;
}

// ---- plain frame commands -----------------------------------------------------------------------------

void CMainFrame::OnNothing() {}

void CMainFrame::OnSupportPage() {
  WORD lang = GetSavedLanguageId();
  // The saved language id picks the support page: id 6 gets one, 23 or 24 another, and any other
  // id the default. The shell's handler opens it.
  LPCWSTR url = lang == 6 ? L"https://www.velbrix.cn/support.html"
                          : (lang == 23 || lang == 24 ? L"https://www.velbrix.com.br/support.html"
                                                      : L"https://www.velbrix.com/support.html");
  ::ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOW);
}

void CMainFrame::OnAbout() {
  if (CQuandorApp* app = QndGetApp()) app->OnAppAbout();
}

void CMainFrame::OnSetDefaultReader() {
  CQuandorApp* app = QndGetApp();
  // A non-administrator first gets an elevated run of the program with -register. The .pdf
  // association with this program's path is then set in every case.
  if (app != nullptr && !CQuandorApp::IsUserAdmin()) app->RunElevated(L"-register", TRUE);
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  SetDefaultApplication(L"Quandor.Document", L".pdf", path);
}

void CMainFrame::OnProperties() {
  // Does nothing without a current view; otherwise the dialog gets that view's document.
  if (m_pCurrentView == nullptr) return;
  CDocumentPropertiesDlg dlg;
  CQuandorDoc* doc = m_pCurrentView->GetDocument();
  dlg.document = doc;
  dlg.DoModal();
}

void CMainFrame::OnCloseThisTab() {
  if (m_pTabBar != nullptr) m_pTabBar->CloseContextTab();
}

// Going home leaves no tab selected, shows the home page, checks the Home caption tab and
// repaints.
void CMainFrame::OnHome() {
  if (m_pTabBar != nullptr) m_pTabBar->ClearSelection();
  ShowHomePage(1);
  if (CSkinWidget* home = FindCaptionWidget(ID_CAPTION_HOME)) home->SetChecked(TRUE);
  PaintCaption();
}

// Commands whose work the document's view does: passed to the current view's command handlers.
void CMainFrame::ForwardToView(UINT nID) {
  // The command is sent as CN_COMMAND with no extra data, so it runs through the view's message
  // map as if the view had received it. Nothing happens without a current view.
  if (m_pCurrentView != nullptr) m_pCurrentView->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

// Range handler that passes each command id on unchanged.
void CMainFrame::OnForwardCommand(UINT nID) { ForwardToView(nID); }

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Only real update-UI routing is intercepted: a CCmdUI in pExtra and no handler-info query,
  // which MFC uses to ask whether a handler exists. When DisableCommandWithoutAction takes the
  // item, TRUE ends routing; everything else goes to the base class.
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && pHandlerInfo == nullptr && pExtra != nullptr &&
      DisableCommandWithoutAction(nID, static_cast<CCmdUI*>(pExtra))) {
    return TRUE;
  }
  return CMDIFrameWndEx::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnUpdateForwardCommand(CCmdUI* pCmdUI) {
  // With no current view there is nothing to forward to, so the item is disabled.
  if (m_pCurrentView == nullptr) {
    pCmdUI->Enable(FALSE);
    return;
  }
  // The view's own update handler decides; a view without a handler for the command disables it.
  pCmdUI->DoUpdate(m_pCurrentView, TRUE);
}

void CMainFrame::OnCloseDocument() {
  if (m_pTabBar != nullptr) m_pTabBar->CloseSelectedTab();
}

void CMainFrame::OnUpdateCloseDocument(CCmdUI* pCmdUI) {
  // Enabled only when a tab is selected and that tab holds a window.
  CDocTab* tab = m_pTabBar != nullptr ? m_pTabBar->GetSelectedTab() : nullptr;
  pCmdUI->Enable(tab != nullptr && tab->window != nullptr);
}

// Ctrl+F: the find box takes the keys, its text selected so that typing replaces it.
void CMainFrame::OnFocusFindBox() {
  HWND edit = m_toolPane.m_hWnd != nullptr ? m_toolPane.GetFindEditWindow() : nullptr;
  // Nothing happens before the tool pane exists or when it has no find box.
  if (edit == nullptr) return;
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
}

void CMainFrame::OnHideOrganizerTab(UINT) {
  if (m_pCurrentView != nullptr) m_pCurrentView->HidePageOrganizer();
}

void CMainFrame::OnShowOrganizerTab(UINT) {
  if (m_pCurrentView != nullptr) m_pCurrentView->ShowPageOrganizer();
}

void CMainFrame::OnUpdateNavPanel(CCmdUI* pCmdUI) {
  // The check is set only with at least one tab and a current view, from whether the navigation
  // panel is shown. Otherwise the item keeps whatever check it had.
  if (m_pTabBar != nullptr && m_pTabBar->GetCount() > 0 && m_pCurrentView != nullptr)
    pCmdUI->SetCheck(m_pCurrentView->IsNavPanelShown() ? 1 : 0);
}

void CMainFrame::OnUpdateEditAll(CCmdUI* pCmdUI) {
  IQndEdt_AppServices* services = QndGetAppServices();
  IQndEdt_Tool* tool = services != nullptr ? services->GetCurrentTool() : nullptr;
  // Checked only while the current tool reports the name "EditPara". A missing service, tool or
  // name leaves it unchecked.
  pCmdUI->SetCheck(tool != nullptr && tool->GetName() != nullptr && strcmp(tool->GetName(), "EditPara") == 0 ? 1 : 0);
}

// ---- combining -------------------------------------------------------------------------------------------

IQndEdt_Document* CMainFrame::CombineFiles(const CArray<CString, const CString&>& paths,
                                           const CArray<CString, const CString&>& passwords, BOOL imageResolution,
                                           CProgressWnd* progress, CArray<CString, const CString&>* failed) {
  // Adds each file to a core combiner and turns the result into an open, modified, untitled
  // document. Returns null when no combiner is created, when the combine yields nothing, or when
  // the app services cannot open it.
  IQndCore_Combiner* combiner = DERIR_NewPDFCombinner();
  if (combiner == nullptr) return nullptr;
  int n = paths.GetSize();
  // Screen DPI is used only in image mode, and 96 stays if no DC can be had.
  int dpiX = 96, dpiY = 96;
  if (imageResolution) {
    if (HDC dc = ::GetDC(m_hWnd)) {
      dpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
      dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
      ::ReleaseDC(m_hWnd, dc);
    }
  }
  for (int i = 0; i < n; ++i) {
    // Cancel is checked before each file, and only when combining documents; image mode always
    // runs to the end.
    if (progress != nullptr && !imageResolution && progress->IsCancelled()) break;
    const CString& path = paths[i];
    CString name = FileTitleOf(path);
    if (imageResolution) combiner->SetImageResolution(dpiX, dpiY);
    // A passwords array shorter than paths gives the rest empty passwords, which are passed as
    // null.
    CString password = i < passwords.GetSize() ? passwords[i] : CString();
    CStringA utf8;
    if (!password.IsEmpty()) {
      // The first call measures the UTF-8 length including the terminator, because the input
      // length is -1. ReleaseBuffer then cuts the string at that terminator.
      int bytes = ::WideCharToMultiByte(CP_UTF8, 0, password, -1, nullptr, 0, nullptr, nullptr);
      ::WideCharToMultiByte(CP_UTF8, 0, password, -1, utf8.GetBuffer(bytes), bytes, nullptr, nullptr);
      utf8.ReleaseBuffer();
    }
    // A file the combiner refuses is added to failed, if a list was given, and the loop goes on.
    if (!combiner->AddFile(path, name, password.IsEmpty() ? nullptr : static_cast<const char*>(utf8)) &&
        failed != nullptr)
      failed->Add(path);
    if (progress != nullptr) {
      // The third of ten files shows "(3/10)" after the combining text. PumpMessages lets the
      // window repaint and take a cancel click between files.
      progress->SetText(L"%s(%d/%d)", static_cast<LPCWSTR>(GetLangString("Quandor", IDS_COMBINING)), i + 1, n);
      progress->SetPos(i + 1);
      progress->PumpMessages();
    }
  }
  // Combines whatever was added, including after a cancel.
  combiner->Combine(1);
  IQndCore_Document* core = combiner->TakeDocument();
  IQndEdt_Document* doc = nullptr;
  // On success the app services hold the document, which is marked modified since it has never
  // been saved. If they refuse it, the core document is released here; the combiner is released
  // either way.
  if (core != nullptr) {
    IQndEdt_AppServices* services = QndGetAppServices();
    doc = services != nullptr ? services->OpenCoreDocument(core, GetLangString("Quandor", IDS_UNTITLED)) : nullptr;
    if (doc != nullptr) {
      doc->SetModified(1);
    } else {
      DERIR_ReleaseDocument(core);
    }
  }
  combiner->Release();
  return doc;
}

void CMainFrame::ReportFilesLeftOut(const CArray<CString, const CString&>& failed) {
  // Nothing is shown when every file went in. Otherwise one path per line fills the %s of the
  // warning text.
  if (failed.GetSize() == 0) return;
  CString list;
  for (int i = 0; i < failed.GetSize(); ++i) list += failed[i] + L"\n";
  CString text;
  text.Format(GetLangString("Quandor", IDS_FILES_LEFT_OUT), static_cast<LPCWSTR>(list));
  MessageBox(text, AfxGetApp()->m_pszAppName, MB_OK | MB_ICONWARNING);
}

// Files are picked in the add-files dialog with the given filter, and a cancel or an empty list
// ends here. The progress window runs modal over n steps and is destroyed before the list of files
// left out is shown.
void CMainFrame::RunCombine(const CString& filter, BOOL imageResolution) {
  CAddFilesDlg dlg(this);
  dlg.m_strFilter = filter;
  if (dlg.DoModal() != IDOK) return;
  int n = dlg.GetFileCount();
  if (n == 0) return;
  CArray<CString, const CString&> paths, passwords, failed;
  for (int i = 0; i < n; ++i) {
    paths.Add(dlg.GetFilePath(i));
    passwords.Add(dlg.GetFilePassword(i));
  }
  CProgressWnd progress(this, GetLangString("Quandor", IDS_COMBINING));
  progress.SetRange(0, n, 1);
  progress.BeginModal(GetLangString("Quandor", IDS_COMBINING));
  CombineFiles(paths, passwords, imageResolution, &progress, &failed);
  progress.DestroyWindow();
  ReportFilesLeftOut(failed);
}

void CMainFrame::OnCreateBlank() { CreateBlankDocument(this); }

// Combines documents rather than images, so cancel is honoured and no DPI is set.
void CMainFrame::OnCombinePdfs() { RunCombine(GetLangString("Quandor", IDS_ALL_SUPPORTED_FILTER), FALSE); }

void CMainFrame::OnCreateFromImages() { CreatePdfsFromImageFiles(this, TRUE); }

// ---- the class library's dialogs ---------------------------------------------------------------------------

void CMainFrame::OnViewCustomize() {
  // A customise dialog already open is restored if minimised, raised and activated instead of
  // creating a second one.
  if (CMFCToolBarsCustomizeDialog* open = CMFCToolBarsCustomizeDialog::FindOpen(this)) {
    if (open->IsIconic()) open->ShowWindow(SW_RESTORE);
    ::SetWindowPos(open->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(open->m_hWnd);
    ::SetActiveWindow(open->m_hWnd);
    return;
  }
  // With menu shadows, text labels and menu animations, without help; the dialog deletes itself.
  auto* dialog = new CMFCToolBarsCustomizeDialog(this, TRUE, AFX_CUSTOMIZE_MENU_SHADOWS | AFX_CUSTOMIZE_TEXT_LABELS |
                                                                 AFX_CUSTOMIZE_MENU_ANIMATIONS | AFX_CUSTOMIZE_NOHELP);
  // Each menu is loaded, translated, added to the dialog and then its handle destroyed; a menu
  // that fails to load is skipped.
  for (UINT id : {IDR_MAIN_MENU, IDR_NEW_FILE_MENU, IDR_TAB_MENU, IDR_CREATE_PDF_MENU, IDR_TO_IMAGES_MENU,
                  IDR_WATERMARK_MENU, IDR_BACKGROUND_MENU, IDR_HEADER_FOOTER_MENU, IDR_BATES_MENU}) {
    HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
    if (menu == nullptr) continue;
    TranslateMenu(AfxGetInstanceHandle(), "Quandor", menu, id);
    dialog->AddMenu(menu);
    ::DestroyMenu(menu);
  }
  dialog->Create();
}

// Gives the description text for a command id. The result is empty for any id that none of the
// three rules below covers.
void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const {
  static const struct {
    UINT command;
    UINT text;
  } kDescriptions[] = {
      {ID_SET_DEFAULT_READER, 35101}, {ID_FEEDBACK, 35102},         {ID_SUPPORT, 35103},
      {ID_ABOUT, 35104},              {57601, 35106},               {ID_CREATE_BLANK, 35107},
      {ID_CREATE_FROM_WORD, 35108},   {ID_CREATE_FROM_POWERPOINT, 35108}, {ID_CREATE_FROM_EXCEL, 35108},
      {ID_PRINT_ALL, 35108},          {ID_CREATE_FROM_IMAGES, 35109}, {ID_COMBINE_PDFS, 35110},
      {ID_CLOSE_THIS_TAB, 35111},     {ID_TAB_PRINT, 35112},        {ID_PROPERTIES, 35113},
      {ID_CREATE_BLANK_DOCUMENT, 35107}, {ID_CREATE_FROM_FILE, 35114}, {ID_TO_JPEG, 35115},
      {ID_TO_PNG, 35116},             {ID_TO_BITMAP, 35117},        {ID_TO_TIFF, 35118},
      {ID_TO_GIF, 35119},
  };
  rMessage.Empty();
  // The table comes first; several create and print commands share one text.
  for (const auto& d : kDescriptions) {
    if (d.command == nID) {
      rMessage = GetLangString("Quandor", d.text);
      return;
    }
  }
  // Watermark, background, header and footer, Bates numbers: add, update, remove each.
  if (nID >= ID_WATERMARK_ADD && nID <= ID_BATES_REMOVE) {
    // The offset from ID_WATERMARK_ADD picks the string, e.g. ID_WATERMARK_ADD + 2 gives 35122, so
    // these ids and strings must stay consecutive in step.
    rMessage = GetLangString("Quandor", 35120 + (nID - ID_WATERMARK_ADD));
    return;
  }
  // A language item: its name as the menu shows it.
  bool language = (nID >= ID_LANGUAGE_FIRST && nID <= ID_LANGUAGE_LAST) || nID == ID_LANGUAGE_RUSSIAN || nID == ID_LANGUAGE_THAI;
  if (!language) return;
  // The item's name is read from the main menu by command id, trimmed, and put in place of %s in
  // the template. If the menu cannot be loaded, the name stays empty.
  CMenu menu;
  wchar_t name[128] = {};
  if (menu.LoadMenu(IDR_MAIN_MENU)) ::GetMenuStringW(menu.m_hMenu, nID, name, 128, MF_BYCOMMAND);
  CString shown = name;
  shown.Trim();
  rMessage = GetLangString("Quandor", 35105);
  rMessage.Replace(L"%s", shown);
}

void CMainFrame::OnWindowManager() { ShowWindowsDialog(); }

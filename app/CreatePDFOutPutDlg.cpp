#include "app/CreatePDFOutPutDlg.h"

#include "app/HomePageWnd.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "ui/AddFilesDlg.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/ShellLaunch.h"
#include "ui/ProgressWnd.h"
#include "ui/SelectFolderDlg.h"

IMPLEMENT_DYNAMIC(CCreatePDFOutPutDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CCreatePDFOutPutDlg, CDialogEx)
  ON_BN_CLICKED(IDC_CREATE_MERGE, &CCreatePDFOutPutDlg::OnMerge)
  ON_BN_CLICKED(IDC_CREATE_SINGLE, &CCreatePDFOutPutDlg::OnSingle)
  ON_BN_CLICKED(IDC_CREATE_SAME_FOLDER, &CCreatePDFOutPutDlg::OnSameFolder)
  ON_BN_CLICKED(IDC_CREATE_CHOSEN_FOLDER, &CCreatePDFOutPutDlg::OnChosenFolder)
  ON_BN_CLICKED(IDC_PAGES_BROWSE, &CCreatePDFOutPutDlg::OnBrowse)
END_MESSAGE_MAP()

CCreatePDFOutPutDlg::CCreatePDFOutPutDlg(CWnd* pParent) : CDialogEx(IDD_CREATE_OUTPUT, pParent) {}
CCreatePDFOutPutDlg::~CCreatePDFOutPutDlg() = default;

void CCreatePDFOutPutDlg::Check(int id, BOOL checked) {
  ::SendDlgItemMessageW(m_hWnd, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CCreatePDFOutPutDlg::Enable(int id, BOOL enabled) { ::EnableWindow(::GetDlgItem(m_hWnd, id), enabled); }

BOOL CCreatePDFOutPutDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_CREATE_OUTPUT);
  Check(IDC_CREATE_MERGE, m_bMerge);
  Check(IDC_CREATE_SINGLE, !m_bMerge);
  Check(IDC_CREATE_OPEN_WHEN_DONE, m_bMerge);
  Enable(IDC_CREATE_OPEN_WHEN_DONE, FALSE);
  if (m_bMerge) {
    Check(IDC_CREATE_SAME_FOLDER, FALSE);
    Check(IDC_CREATE_CHOSEN_FOLDER, FALSE);
    Enable(IDC_CREATE_SAME_FOLDER, FALSE);
    Enable(IDC_CREATE_CHOSEN_FOLDER, FALSE);
    Enable(IDC_PAGES_FOLDER, FALSE);
    Enable(IDC_PAGES_BROWSE, FALSE);
  } else {
    Enable(IDC_CREATE_SAME_FOLDER, TRUE);
    Enable(IDC_CREATE_CHOSEN_FOLDER, TRUE);
    Check(IDC_CREATE_SAME_FOLDER, m_bSameFolder);
    Check(IDC_CREATE_CHOSEN_FOLDER, !m_bSameFolder);
    Enable(IDC_PAGES_FOLDER, !m_bSameFolder);
    Enable(IDC_PAGES_BROWSE, !m_bSameFolder);
  }
  m_strFolder.Empty();
  SetDlgItemText(IDC_PAGES_FOLDER, L"");
  return TRUE;
}

void CCreatePDFOutPutDlg::OnMerge() {
  m_bMerge = ::IsDlgButtonChecked(m_hWnd, IDC_CREATE_MERGE) == BST_CHECKED;
  Check(IDC_CREATE_SINGLE, !m_bMerge);
  if (!m_bMerge) return;
  Check(IDC_CREATE_OPEN_WHEN_DONE, TRUE);
  Enable(IDC_CREATE_OPEN_WHEN_DONE, FALSE);
  Check(IDC_CREATE_SAME_FOLDER, FALSE);
  Check(IDC_CREATE_CHOSEN_FOLDER, FALSE);
  Enable(IDC_CREATE_SAME_FOLDER, FALSE);
  Enable(IDC_CREATE_CHOSEN_FOLDER, FALSE);
  m_bSameFolder = 1;
}

void CCreatePDFOutPutDlg::OnSingle() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_CREATE_SINGLE) != BST_CHECKED) return;
  m_bMerge = 0;
  Check(IDC_CREATE_OPEN_WHEN_DONE, FALSE);
  Enable(IDC_CREATE_OPEN_WHEN_DONE, FALSE);
  Check(IDC_CREATE_SAME_FOLDER, TRUE);
  Check(IDC_CREATE_CHOSEN_FOLDER, FALSE);
  Enable(IDC_CREATE_SAME_FOLDER, TRUE);
  Enable(IDC_CREATE_CHOSEN_FOLDER, TRUE);
  m_bSameFolder = 1;
}

void CCreatePDFOutPutDlg::OnSameFolder() {
  m_bSameFolder = ::IsDlgButtonChecked(m_hWnd, IDC_CREATE_SAME_FOLDER) == BST_CHECKED;
  if (!m_bSameFolder) return;
  Check(IDC_CREATE_CHOSEN_FOLDER, FALSE);
  Enable(IDC_PAGES_FOLDER, FALSE);
  Enable(IDC_PAGES_BROWSE, FALSE);
  m_strFolder.Empty();
  SetDlgItemText(IDC_PAGES_FOLDER, L"");
}

void CCreatePDFOutPutDlg::OnChosenFolder() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_CREATE_CHOSEN_FOLDER) != BST_CHECKED) return;
  m_bSameFolder = 0;
  Check(IDC_CREATE_SAME_FOLDER, FALSE);
  Enable(IDC_PAGES_FOLDER, TRUE);
  Enable(IDC_PAGES_BROWSE, TRUE);
}

void CCreatePDFOutPutDlg::OnBrowse() {
  CString folder = m_strFolder;
  if (!BrowseForFolder(GetLangString("Quandor", IDS_SPLIT_FOLDER_TITLE), folder, this)) return;
  m_strFolder = folder;
  SetDlgItemText(IDC_PAGES_FOLDER, m_strFolder);
}

void CCreatePDFOutPutDlg::OnOK() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_CREATE_CHOSEN_FOLDER) == BST_CHECKED && m_strFolder.IsEmpty()) {
    MessageBox(GetLangString("Quandor", IDS_SPLIT_NO_FOLDER), L"", MB_OK);
    return;
  }
  CDialogEx::OnOK();
}

int CreateOnePdfPerFile(const CArray<CString, const CString&>& paths, const CString& targetFolder,
                        CProgressWnd* progress, UINT textId, bool positionAfter, bool stopOnCancel) {
  int count = paths.GetSize(), written = 0;
  for (int i = 0; i < count; ++i) {
    if (stopOnCancel && progress != nullptr && progress->IsCancelled()) break;
    CString path = paths[i];
    CString base = CHomePageWnd::DisplayNameOf(path);
    if (base.IsEmpty()) continue;
    CString target = (targetFolder.IsEmpty() ? path.Left(path.ReverseFind(L'\\') + 1) : targetFolder) + base + L".pdf";
    if (IQndCore_Combiner* combiner = DERIR_NewPDFCombinner()) {
      combiner->AddFile(path, base, nullptr);
      combiner->Combine(0);
      IQndCore_Document* doc = combiner->GetDocument();
      if (IQndCore_Creator* creator = DERIR_NewCreator()) {
        if (doc != nullptr && creator->Attach(doc, 0) && creator->SaveAs(target, nullptr, nullptr)) ++written;
        creator->Release();
      }
      combiner->Release();
    }
    if (progress != nullptr) {
      progress->SetText(L"%s(%d/%d)", static_cast<LPCWSTR>(GetLangString("Quandor", textId)), i + 1, count);
      progress->SetPos(positionAfter ? i + 1 : i);
      progress->PumpMessages(1);
    }
  }
  return written;
}

void CreatePdfsFromImageFiles(CWnd* owner, BOOL imageResolution) {
  CAddFilesDlg files(owner);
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
    CProgressWnd progress(owner, GetLangString("Quandor", IDS_COMBINING));
    progress.SetRange(0, n, 1);
    progress.BeginModal(GetLangString("Quandor", IDS_COMBINING));
    CArray<CString, const CString&> failed;
    main->CombineFiles(paths, passwords, imageResolution, &progress, &failed);
    progress.DestroyWindow();
    main->ReportFilesLeftOut(failed);
    return;
  }
  CString folder = output.m_strFolder;
  if (!output.m_bSameFolder && (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')) folder += L'\\';
  CProgressWnd progress(owner, GetLangString("Quandor", IDS_CREATING_PDF));
  progress.SetRange(0, n, 1);
  progress.BeginModal(GetLangString("Quandor", IDS_CREATING_PDF));
  CreateOnePdfPerFile(paths, output.m_bSameFolder ? CString() : folder, &progress, IDS_CREATING_PDF, true, false);
  if (output.m_bSameFolder) {
    owner->MessageBox(GetLangString("Quandor", IDS_CREATING_FINISHED), GetLangString("Quandor", IDR_MAINFRAME), MB_OK);
  } else {
    ShowFolderInExplorer(folder);
  }
  progress.DestroyWindow();
}

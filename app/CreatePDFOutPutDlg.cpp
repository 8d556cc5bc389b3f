/*
 * Offers the output options for turning several files into PDFs and then writes those PDFs. The
 * dialog's radio buttons keep three public fields in step: merge or one file each, same folder or
 * a chosen one, and the chosen folder; the caller reads them once DoModal returns IDOK.
 * CreatePdfsFromImageFiles runs the whole flow: it picks the image files, shows the options, and
 * either hands every file to the main frame's combiner or calls CreateOnePdfPerFile under a
 * progress window. Before the dialog shows, the texts of the greyable buttons are padded so that
 * their drawn ink is not cut.
 */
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

namespace {

// A check box's or radio button's text in its font: how wide it measures, and where its ink ends
// when drawn without smoothing (-1 for none).
struct TextWidths {
  int measured = 0;
  int inkEnd = -1;
};

// Measures with a memory device context that has the button's own font selected, so the numbers
// match what the button will draw; when no device context can be made, the result is 0 measured
// and -1 for no ink.
TextWidths WidthsOf(HWND button, const CString& text) {
  TextWidths widths;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) return widths;
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(button, WM_GETFONT, 0, 0)));
  RECT measured = {0, 0, 0, 0};
  ::DrawTextW(dc, text, -1, &measured, DT_SINGLELINE | DT_CALCRECT);
  widths.measured = measured.right;
  // A memory device context draws into a monochrome picture: unsmoothed.
  RECT area = {0, 0, measured.right * 2 + 16, measured.bottom + 4};
  // The picture is twice the measured width plus 16, so ink drawn wider than the measure still
  // lands inside it. For a text measuring 100, the picture is 216 wide.
  if (HBITMAP picture = ::CreateBitmap(area.right, area.bottom, 1, 1, nullptr)) {
    HGDIOBJ oldPicture = ::SelectObject(dc, picture);
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawTextW(dc, text, -1, &area, DT_SINGLELINE);
    // Scans columns from the right edge leftwards and stops at the first black pixel, so inkEnd is
    // the rightmost inked column, or stays -1 for a text that draws nothing.
    for (int x = area.right - 1; x >= 0 && widths.inkEnd < 0; --x)
      for (int y = 0; y < area.bottom && widths.inkEnd < 0; ++y)
        if (::GetPixel(dc, x, y) == RGB(0, 0, 0)) widths.inkEnd = x;
    ::SelectObject(dc, oldPicture);
    ::DeleteObject(picture);
  }
  ::SelectObject(dc, oldFont);
  ::DeleteDC(dc);
  return widths;
}

// A check box or radio button drawn greyed has its text drawn unsmoothed into a picture as wide as
// the text measures. Wine draws the bold interface font wider that way than it measures, and the
// last letters were cut ("The same folder selected at Sta"): no-break spaces at the end make the
// measure reach as far as the ink. A text that fits is left as it is.
void GiveGreyedTextRoom(HWND button) {
  int length = ::GetWindowTextLengthW(button);
  // An empty or unreadable text is left alone.
  if (length <= 0) return;
  CString text;
  ::GetWindowTextW(button, text.GetBuffer(length + 1), length + 1);
  // Sets the string's length from the terminating zero that GetWindowTextW wrote into the buffer.
  text.ReleaseBuffer();
  const int inkEnd = WidthsOf(button, text).inkEnd;
  CString roomy = text;
  // Appends no-break spaces until the measured width passes the last inked column, with at most 16
  // added. With inkEnd 103 and a measure of 100, spaces are added until the measure exceeds 103.
  // With inkEnd -1, any measure is already larger, so nothing is added.
  for (int added = 0; added < 16 && WidthsOf(button, roomy).measured <= inkEnd; ++added) roomy += L'\u00a0';
  // The text is only written back when padding was added.
  if (roomy != text) ::SetWindowTextW(button, roomy);
}

}  // namespace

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

// Runs on every opening: the font and translation come first so that the padding measures the
// final texts; the controls are then set from m_bMerge and m_bSameFolder, and the folder is always
// emptied.
BOOL CCreatePDFOutPutDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_CREATE_OUTPUT);
  // Only these three buttons can show greyed, so only their texts are padded.
  for (int id : {IDC_CREATE_OPEN_WHEN_DONE, IDC_CREATE_SAME_FOLDER, IDC_CREATE_CHOSEN_FOLDER})
    GiveGreyedTextRoom(::GetDlgItem(m_hWnd, id));
  Check(IDC_CREATE_MERGE, m_bMerge);
  Check(IDC_CREATE_SINGLE, !m_bMerge);
  // "Open when done" mirrors the merge choice and is always disabled, so the user never changes
  // it.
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
  // A folder chosen in an earlier opening is not carried over; with "chosen folder" checked, OnOK
  // then asks for a folder again.
  m_strFolder.Empty();
  SetDlgItemText(IDC_PAGES_FOLDER, L"");
  return TRUE;
}

// Handles a click on the merge button. Merging needs no folder, so both folder choices are
// unchecked and disabled, and m_bSameFolder returns to 1.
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

// A click that leaves the single button unchecked changes nothing; otherwise "same folder" becomes
// the checked choice again.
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

// Choosing the source's folder throws away any folder already browsed, both in m_strFolder and in
// the edit box.
void CCreatePDFOutPutDlg::OnSameFolder() {
  m_bSameFolder = ::IsDlgButtonChecked(m_hWnd, IDC_CREATE_SAME_FOLDER) == BST_CHECKED;
  if (!m_bSameFolder) return;
  Check(IDC_CREATE_CHOSEN_FOLDER, FALSE);
  Enable(IDC_PAGES_FOLDER, FALSE);
  Enable(IDC_PAGES_BROWSE, FALSE);
  m_strFolder.Empty();
  SetDlgItemText(IDC_PAGES_FOLDER, L"");
}

// Enables the folder box and Browse only once the chosen-folder button is actually checked.
void CCreatePDFOutPutDlg::OnChosenFolder() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_CREATE_CHOSEN_FOLDER) != BST_CHECKED) return;
  m_bSameFolder = 0;
  Check(IDC_CREATE_SAME_FOLDER, FALSE);
  Enable(IDC_PAGES_FOLDER, TRUE);
  Enable(IDC_PAGES_BROWSE, TRUE);
}

// Browses from the current folder. A cancelled browse keeps both m_strFolder and the edit box
// unchanged.
void CCreatePDFOutPutDlg::OnBrowse() {
  CString folder = m_strFolder;
  if (!BrowseForFolder(GetLangString("Quandor", IDS_SPLIT_FOLDER_TITLE), folder, this)) return;
  m_strFolder = folder;
  SetDlgItemText(IDC_PAGES_FOLDER, m_strFolder);
}

// Keeps the dialog open while "chosen folder" is checked but no folder has been browsed; the
// button's state is read directly rather than from m_bSameFolder.
void CCreatePDFOutPutDlg::OnOK() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_CREATE_CHOSEN_FOLDER) == BST_CHECKED && m_strFolder.IsEmpty()) {
    MessageBox(GetLangString("Quandor", IDS_SPLIT_NO_FOLDER), L"", MB_OK);
    return;
  }
  CDialogEx::OnOK();
}

int CreateOnePdfPerFile(const CArray<CString, const CString&>& paths, const CString& targetFolder,
                        CProgressWnd* progress, UINT textId, bool positionAfter, bool stopOnCancel) {
  // written counts only the files whose PDF was saved; skipped and failed files are not counted.
  int count = paths.GetSize(), written = 0;
  for (int i = 0; i < count; ++i) {
    if (stopOnCancel && progress != nullptr && progress->IsCancelled()) break;
    CString path = paths[i];
    CString base = CHomePageWnd::DisplayNameOf(path);
    if (base.IsEmpty()) continue;
    // With no target folder, the source's path up to and including its last backslash becomes the
    // folder: "C:\scans\a.png" with base "a" gives "C:\scans\a.pdf". The chosen folder must
    // already end in a backslash, because it is joined without one.
    CString target = (targetFolder.IsEmpty() ? path.Left(path.ReverseFind(L'\\') + 1) : targetFolder) + base + L".pdf";
    // Each file gets its own combiner and creator, and both are released before the next file, so
    // nothing is shared between iterations.
    if (IQndCore_Combiner* combiner = DERIR_NewPDFCombinner()) {
      combiner->AddFile(path, base, nullptr);
      combiner->Combine(0);
      IQndCore_Document* doc = combiner->GetDocument();
      if (IQndCore_Creator* creator = DERIR_NewCreator()) {
        // The file counts as written only when the combined document exists and both attaching and
        // saving succeed.
        if (doc != nullptr && creator->Attach(doc, 0) && creator->SaveAs(target, nullptr, nullptr)) ++written;
        creator->Release();
      }
      combiner->Release();
    }
    if (progress != nullptr) {
      // The text counts from one: the third of five files shows "(3/5)".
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
  // A cancel in either dialog, or an empty selection, ends the flow before any work is done.
  if (files.DoModal() != IDOK || files.GetFileCount() == 0) return;
  CCreatePDFOutPutDlg output(nullptr);
  if (output.DoModal() != IDOK) return;
  int n = files.GetFileCount();
  // Paths and passwords are collected index by index, so entry i of each list belongs to the same
  // file.
  CArray<CString, const CString&> paths, passwords;
  for (int i = 0; i < n; ++i) {
    paths.Add(files.GetFilePath(i));
    passwords.Add(files.GetFilePassword(i));
  }
  if (output.m_bMerge) {
    CMainFrame* main = QndGetMainFrame();
    if (main == nullptr) return;
    CProgressWnd progress(owner, GetLangString("Quandor", IDS_COMBINING));
    // The range matches the file count, and the progress position counts files.
    progress.SetRange(0, n, 1);
    progress.BeginModal(GetLangString("Quandor", IDS_COMBINING));
    CArray<CString, const CString&> failed;
    main->CombineFiles(paths, passwords, imageResolution, &progress, &failed);
    progress.DestroyWindow();
    // The progress window is closed before the files left out are reported.
    main->ReportFilesLeftOut(failed);
    return;
  }
  CString folder = output.m_strFolder;
  // Adds the trailing backslash that CreateOnePdfPerFile needs when joining: "D:\out" becomes
  // "D:\out\", and "D:\out\" stays as it is.
  if (!output.m_bSameFolder && (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')) folder += L'\\';
  CProgressWnd progress(owner, GetLangString("Quandor", IDS_CREATING_PDF));
  progress.SetRange(0, n, 1);
  progress.BeginModal(GetLangString("Quandor", IDS_CREATING_PDF));
  // An empty target folder makes each PDF land beside its source. positionAfter is true, so the
  // bar shows files done, and stopOnCancel is false, so cancel never stops the run.
  CreateOnePdfPerFile(paths, output.m_bSameFolder ? CString() : folder, &progress, IDS_CREATING_PDF, true, false);
  if (output.m_bSameFolder) {
    owner->MessageBox(GetLangString("Quandor", IDS_CREATING_FINISHED), GetLangString("Quandor", IDR_MAINFRAME), MB_OK);
  } else {
    ShowFolderInExplorer(folder);
  }
  progress.DestroyWindow();
}

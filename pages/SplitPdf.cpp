/*
 * Cuts a PDF file into part files and runs the two split dialogs. Each split opens its own copy of
 * the source with OpenSource and builds a list of 0-based page indexes for each part. A part is
 * named with SplitPartName, or with a cleaned bookmark title when splitting by bookmarks, and is
 * written through SavePagesToFile; the copy is released when the split ends. The optional progress
 * window is checked for cancellation before each part, and also before each page when measuring by
 * size. CSplitPDFDlg holds the mode and amounts and opens its CSplitOutputDlg with the current
 * mode; both dialogs read their controls into their members only in OnOK.
 */
#include "pages/SplitPdf.h"

#include <algorithm>
#include <vector>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/TextConvert.h"
#include "ui/ProgressWnd.h"
#include "ui/SelectFolderDlg.h"

namespace {

// Text longer than 1023 characters is cut to fit the buffer.
CString DialogText(CWnd* dialog, int id) {
  wchar_t buffer[1024] = {};
  ::GetDlgItemTextW(dialog->m_hWnd, id, buffer, 1024);
  return CString(buffer);
}

int Checked(CWnd* dialog, int id) { return ::IsDlgButtonChecked(dialog->m_hWnd, id) == BST_CHECKED ? 1 : 0; }

// The source opened apart from the editor's document, or null.
IQndCore_Document* OpenSource(const CString& path, const char* password) {
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return nullptr;
  if (password != nullptr) doc->SetPassword(password);
  // A document that fails to load or has no pages is released here, so callers only need to test
  // for null.
  if (doc->Load(path, 0) != QNDCORE_LOAD_OK || doc->GetPageCount() <= 0) {
    DERIR_ReleaseDocument(doc);
    return nullptr;
  }
  return doc;
}

bool FileExists(const CString& path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Without overwrite, the first free "name_N.pdf" replaces a name that exists.
CString FreeName(const CString& path, int overwrite) {
  // The last four characters of path are taken to be ".pdf" and cut off to get the stem. Example:
  // if "a.pdf" and "a_1.pdf" both exist, the result is "a_2.pdf".
  if (overwrite || !FileExists(path)) return path;
  CString stem = path.Left(path.GetLength() - 4), candidate;
  for (int n = 1; n <= 100; ++n) {
    candidate.Format(L"%s_%d.pdf", static_cast<const wchar_t*>(stem), n);
    if (!FileExists(candidate)) break;
  }
  return candidate;
}

void Step(CProgressWnd* progress, int pos, int total) {
  if (progress == nullptr) return;
  // The range is at least 0 to 1, so an empty document still gives a valid range.
  progress->SetRange(0, std::max(total, 1));
  progress->SetPos(pos);
  progress->PumpMessages();
}

bool Cancelled(CProgressWnd* progress) { return progress != nullptr && progress->IsCancelled(); }

}  // namespace

// ---- naming ----------------------------------------------------------------------------------------

CString SafeFileName(const CString& text) {
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    wchar_t c = text[i];
    // Such characters are replaced rather than removed, so the length stays the same: "a/b"
    // becomes "a_b".
    if (c < 32 || wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
    out += c;
  }
  // Trailing dots and blanks are cut one at a time, so "x. ." becomes "x".
  while (!out.IsEmpty() && (out[out.GetLength() - 1] == L'.' || out[out.GetLength() - 1] == L' '))
    out = out.Left(out.GetLength() - 1);
  out.TrimLeft(L' ');
  // Device names are not files, whatever extension follows.
  CString base = out;
  // Only the text before the first dot is compared, so "con.txt" and "COM1.tar.gz" both match a
  // device name and get a leading "_", as in "_con.txt".
  int dot = base.Find(L'.');
  if (dot >= 0) base = base.Left(dot);
  base.MakeUpper();
  static const wchar_t* kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4", L"COM5",
                                      L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4",
                                      L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
  for (const wchar_t* d : kDevices)
    if (base == d) out = L"_" + out;
  // Example: "..." loses all its dots to the trailing trim and ends up as "_".
  if (out.IsEmpty() || out == L"." || out == L"..") out = L"_";
  return out;
}

CString SplitPartName(const CString& prefix, int useLabel, int labelBeforeName, const CString& label,
                      const CString& separator, const CString& baseName, int partNumber, int overwrite) {
  CString number;
  // Part number 0 adds no number; any other number is added with a blank in front.
  if (partNumber != 0) number.Format(L" %d", partNumber);
  CString tag = (useLabel ? label : CString()) + number;
  // Example: label "Part", separator "-", base name "report", part 3 with the label before the
  // name gives "Part 3-report". Without the label, the same case gives " 3-report".
  CString name = labelBeforeName ? tag + separator + baseName : baseName + separator + tag;
  // The whole name is cleaned, separator included, so a separator of "/" turns into "_".
  return FreeName(prefix + SafeFileName(name) + L".pdf", overwrite);
}

// ---- writing parts ---------------------------------------------------------------------------------

void SavePagesToFile(IQndCore_Document* source, const int* pages, int count, const CString& path) {
  IQndCore_Document* target = DERIR_NewDocument();
  if (target == nullptr) return;
  IQndCore_PageEditor* editor = source->GetPageEditor();
  // Pages are copied only when the editor and the new empty target both exist, and the file is
  // written only if the creator attaches. Any failure returns without writing and without
  // reporting it.
  if (editor != nullptr && target->CreateNew(1.0f, 1.0f, 0)) {
    editor->ExtractPages(pages, count, target);
    if (IQndCore_Creator* creator = DERIR_NewCreator()) {
      if (creator->Attach(target, 0)) creator->SaveAs(path, nullptr, nullptr);
      creator->Release();
    }
  }
  // The editor and the target are released on every path once the function has got this far.
  if (editor != nullptr) editor->Release();
  DERIR_ReleaseDocument(target);
}

int MeasureSplitPart(IQndCore_Document* source, int start, int megabytes, CString* outPath, CProgressWnd* progress) {
  int total = source->GetPageCount();
  // The limit is computed in 64 bits because 9999 MB is 10,484,711,424 bytes, which does not fit
  // in an int.
  long long limit = static_cast<long long>(megabytes) * 1024 * 1024;
  std::vector<int> pages;
  // Each pass rewrites the whole part with one more page and reads back its size, so a part of n
  // pages is written n times.
  for (int p = start; p < total; ++p) {
    if (Cancelled(progress)) return 0;
    pages.push_back(p);
    SavePagesToFile(source, pages.data(), static_cast<int>(pages.size()), *outPath);
    WIN32_FILE_ATTRIBUTE_DATA info;
    // If the size cannot be read, 0 is returned, and SplitPdfBySize stops at that part.
    if (!::GetFileAttributesExW(*outPath, GetFileExInfoStandard, &info)) return 0;
    long long size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    Step(progress, p, total);
    // The size is tested after the page is added, so a part always gets at least one page.
    if (size >= limit) break;  // the page that makes the part larger stays in it
  }
  // Example: with a limit of 1 MB and sizes of 0.4, 0.8 and then 1.2 MB, the part takes 3 pages.
  // If every remaining page fits, all of them are taken.
  return static_cast<int>(pages.size());
}

// The source file is copied unchanged as part 1. FALSE lets CopyFileW replace an existing target,
// so keeping files rests on SplitPartName choosing a free name.
void CopyWholeFileAsPart(const CString& source, const CString& prefix, int useLabel, int labelBeforeName,
                         const CString& label, const CString& separator, const CString& baseName, int overwrite) {
  ::CopyFileW(source, SplitPartName(prefix, useLabel, labelBeforeName, label, separator, baseName, 1, overwrite),
              FALSE);
}

void SplitPdfByPageCount(const CString& source, const char* password, int pagesPerPart, const CString& prefix,
                         int useLabel, int labelBeforeName, const CString& label, const CString& separator,
                         const CString& baseName, int overwrite, CProgressWnd* progress) {
  IQndCore_Document* doc = OpenSource(source, password);
  if (doc == nullptr) return;
  int total = doc->GetPageCount();
  // A count below 1 is raised to 1 so that start always advances.
  pagesPerPart = std::max(pagesPerPart, 1);
  // Example: 10 pages at 4 per part give the parts 0–3, 4–7 and 8–9.
  for (int start = 0, part = 1; start < total && !Cancelled(progress); start += pagesPerPart, ++part) {
    std::vector<int> pages;
    for (int p = start; p < std::min(total, start + pagesPerPart); ++p) pages.push_back(p);
    SavePagesToFile(doc, pages.data(), static_cast<int>(pages.size()),
                    SplitPartName(prefix, useLabel, labelBeforeName, label, separator, baseName, part, overwrite));
    Step(progress, start + static_cast<int>(pages.size()), total);
  }
  DERIR_ReleaseDocument(doc);
}

void SplitPdfBySize(const CString& source, const char* password, int megabytes, const CString& prefix, int useLabel,
                    int labelBeforeName, const CString& label, const CString& separator, const CString& baseName,
                    int overwrite, CProgressWnd* progress) {
  IQndCore_Document* doc = OpenSource(source, password);
  if (doc == nullptr) return;
  int total = doc->GetPageCount();
  for (int start = 0, part = 1; start < total && !Cancelled(progress); ++part) {
    // The name is fixed before measuring because MeasureSplitPart writes each trial at this path,
    // and its last write is the finished part.
    CString path = SplitPartName(prefix, useLabel, labelBeforeName, label, separator, baseName, part, overwrite);
    int taken = MeasureSplitPart(doc, start, std::max(megabytes, 1), &path, progress);
    // Cancelling, or a size that cannot be read, stops the split; parts already written stay on
    // disk.
    if (taken <= 0) break;
    start += taken;
  }
  DERIR_ReleaseDocument(doc);
}

void SplitPdfByTopBookmarks(const CString& source, const char* password, int overwrite, const CString& prefix,
                            CProgressWnd* progress) {
  IQndCore_Document* doc = OpenSource(source, password);
  if (doc == nullptr) return;
  int total = doc->GetPageCount();
  // Each top-level bookmark that leads to a page starts a part named after it; parts run to the
  // next such start.
  std::vector<std::pair<int, CString>> starts;
  if (IQndCore_BookmarkTree* tree = doc->GetBookmarkRoot()) {
    for (IQndCore_Bookmark* b = tree->GetFirstChild(nullptr); b != nullptr;) {
      int page = -1;
      // Only bookmarks whose page lies after the last accepted start are kept, so parts never
      // overlap or run backwards.
      if (b->GetDestPageIndex(&page, doc) && page >= 0 && page < total &&
          (starts.empty() || page > starts.back().first))
        starts.push_back({page, Utf8ToWide(b->GetTitle())});
      IQndCore_Bookmark* next = tree->GetNextSibling(b);
      // The next sibling is fetched through b before b is released.
      b->Release();
      b = next;
    }
    tree->Release();
  }
  // Pages before the first bookmark form a part of their own, named "_".
  if (!starts.empty() && starts.front().first > 0) starts.insert(starts.begin(), {0, CString(L"_")});
  for (size_t k = 0; k < starts.size() && !Cancelled(progress); ++k) {
    // Example: starts at pages 0, 5 and 12 of 20 give the parts 0–4, 5–11 and 12–19.
    int end = k + 1 < starts.size() ? starts[k + 1].first : total;
    std::vector<int> pages;
    for (int p = starts[k].first; p < end; ++p) pages.push_back(p);
    // Titles come from the document: they only ever name a file inside the folder.
    CString path = FreeName(prefix + SafeFileName(starts[k].second) + L".pdf", overwrite);
    SavePagesToFile(doc, pages.data(), static_cast<int>(pages.size()), path);
    Step(progress, end, total);
  }
  DERIR_ReleaseDocument(doc);
}

// ---- dialogs ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSplitOutputDlg, CDialogEx)
  ON_BN_CLICKED(IDC_SPLIT_BROWSE, &CSplitOutputDlg::OnBrowse)
END_MESSAGE_MAP()

CSplitOutputDlg::CSplitOutputDlg(CWnd* pParent) : CDialogEx(IDD_SPLIT_OUTPUT, pParent) {}

// The "keep files" box shows the opposite of m_bOverwrite, and OnOK reads it back the same way.
BOOL CSplitOutputDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  TranslateDialog("Quandor", this, IDD_SPLIT_OUTPUT);
  ::CheckRadioButton(m_hWnd, IDC_SPLIT_SAME_FOLDER, IDC_SPLIT_OTHER_FOLDER,
                     m_bSameFolder ? IDC_SPLIT_SAME_FOLDER : IDC_SPLIT_OTHER_FOLDER);
  SetDlgItemText(IDC_PAGES_FOLDER, m_strFolder);
  // Bookmark naming (0) exists only in mode 2, and other modes raise it to 1. The radio is picked
  // by its offset from the first naming radio, so the three naming ids must be consecutive in the
  // order bookmarks, before, after.
  int naming = m_nMode == 2 ? m_nNaming : std::max(m_nNaming, 1);
  ::CheckRadioButton(m_hWnd, IDC_SPLIT_NAME_BOOKMARKS, IDC_SPLIT_NAME_AFTER, IDC_SPLIT_NAME_BOOKMARKS + naming);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SPLIT_NAME_BOOKMARKS), m_nMode == 2);
  ::CheckDlgButton(m_hWnd, IDC_SPLIT_USE_LABEL, m_bUseLabel ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_PAGES_RANGE, m_strLabel);
  ::CheckDlgButton(m_hWnd, IDC_SPLIT_USE_SEPARATOR, m_bUseSeparator ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_PAGES_SEPARATOR, m_strSeparator);
  ::CheckDlgButton(m_hWnd, IDC_SPLIT_KEEP_FILES, m_bOverwrite ? BST_UNCHECKED : BST_CHECKED);
  return TRUE;
}

void CSplitOutputDlg::OnBrowse() {
  CString folder = DialogText(this, IDC_PAGES_FOLDER);
  if (BrowseForFolder(GetLangString("Quandor", IDS_SPLIT_FOLDER_TITLE), folder, this)) {
    // Picking a folder also selects the other-folder option.
    SetDlgItemText(IDC_PAGES_FOLDER, folder);
    ::CheckRadioButton(m_hWnd, IDC_SPLIT_SAME_FOLDER, IDC_SPLIT_OTHER_FOLDER, IDC_SPLIT_OTHER_FOLDER);
  }
}

void CSplitOutputDlg::OnOK() {
  m_bSameFolder = Checked(this, IDC_SPLIT_SAME_FOLDER);
  m_strFolder = DialogText(this, IDC_PAGES_FOLDER);
  // The dialog stays open with a message. m_bSameFolder and m_strFolder already hold the new
  // values at that point.
  if (!m_bSameFolder && (m_strFolder.IsEmpty() || !FileExists(m_strFolder))) {
    AfxMessageBox(GetLangString("Quandor", IDS_SPLIT_NO_FOLDER), MB_OK);
    return;
  }
  // With neither the bookmark radio nor the after radio checked, naming is 1 (label before the
  // name).
  m_nNaming = Checked(this, IDC_SPLIT_NAME_BOOKMARKS) ? 0 : Checked(this, IDC_SPLIT_NAME_AFTER) ? 2 : 1;
  m_bUseLabel = Checked(this, IDC_SPLIT_USE_LABEL);
  m_strLabel = DialogText(this, IDC_PAGES_RANGE);
  m_bUseSeparator = Checked(this, IDC_SPLIT_USE_SEPARATOR);
  // An unchecked separator gives an empty string, so SplitPartName joins the label and the name
  // directly.
  m_strSeparator = m_bUseSeparator ? DialogText(this, IDC_PAGES_SEPARATOR) : CString();
  m_bOverwrite = Checked(this, IDC_SPLIT_KEEP_FILES) ? 0 : 1;
  CDialogEx::OnOK();
}

BEGIN_MESSAGE_MAP(CSplitPDFDlg, CDialogEx)
  ON_BN_CLICKED(IDC_SPLIT_OPTIONS, &CSplitPDFDlg::OnOutputOptions)
END_MESSAGE_MAP()

CSplitPDFDlg::CSplitPDFDlg(CWnd* pParent) : CDialogEx(IDD_SPLIT_PDF, pParent), m_output(pParent) {}

BOOL CSplitPDFDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  TranslateDialog("Quandor", this, IDD_SPLIT_PDF);
  ::CheckRadioButton(m_hWnd, IDC_SPLIT_BY_PAGES, IDC_SPLIT_BY_BOOKMARKS,
                     m_nMode == 0 ? IDC_SPLIT_BY_PAGES : m_nMode == 1 ? IDC_SPLIT_BY_SIZE : IDC_SPLIT_BY_BOOKMARKS);
  ::SetDlgItemInt(m_hWnd, IDC_PAGES_EDIT1, m_nPagesPerPart, FALSE);
  ::SetDlgItemInt(m_hWnd, IDC_PAGES_EDIT2, m_nMegabytesPerPart, FALSE);
  ::SendDlgItemMessageW(m_hWnd, IDC_PAGES_SPIN1, UDM_SETRANGE32, 1, 9999);
  ::SendDlgItemMessageW(m_hWnd, IDC_SPLIT_SIZE_SPIN, UDM_SETRANGE32, 1, 9999);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PAGES_APPLY_MULTIPLE), FALSE);
  return TRUE;
}

void CSplitPDFDlg::OnOutputOptions() {
  // The current mode is passed so that the output dialog enables bookmark naming only for mode 2.
  m_output.m_nMode = Checked(this, IDC_SPLIT_BY_BOOKMARKS) ? 2 : Checked(this, IDC_SPLIT_BY_SIZE) ? 1 : 0;
  m_output.DoModal();
}

void CSplitPDFDlg::OnOK() {
  m_nMode = Checked(this, IDC_SPLIT_BY_BOOKMARKS) ? 2 : Checked(this, IDC_SPLIT_BY_SIZE) ? 1 : 0;
  BOOL ok = FALSE;
  // GetDlgItemInt gives 0 for text it cannot read, and the max turns that into 1.
  m_nPagesPerPart = std::max(1, static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_PAGES_EDIT1, &ok, FALSE)));
  m_nMegabytesPerPart = std::max(1, static_cast<int>(::GetDlgItemInt(m_hWnd, IDC_PAGES_EDIT2, &ok, FALSE)));
  CDialogEx::OnOK();
}

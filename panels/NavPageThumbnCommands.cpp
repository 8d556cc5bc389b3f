// The page commands of the thumbnail pane and the page organiser: insert blank pages, insert pages
// from another PDF, replace pages, extract pages into a new document, split the document into
// files, delete and rotate pages, zoom the thumbnails, undo and redo. The document performs each
// page operation, broadcasts its page events and records the undo steps.
//
// Page ranges typed by the user (the page-range box, the dialogs) are checked before anything
// changes: text that does not read as pages of the document is refused with the range message.
#include <algorithm>
#include <set>
#include <vector>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CFileDialog.h"
#include "document/OpenPasswordDlg.h"
#include "document/PDFView.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "pages/PageDialogs.h"
#include "pages/SplitPdf.h"
#include "panels/NavPageThumbnView.h"
#include "resources/resource.h"
#include "services/TextConvert.h"
#include "services/ShellLaunch.h"
#include "ui/ProgressWnd.h"

namespace {

// Positions of the document's permission flags.
enum Permission { kModify = 0, kAssemble = 1, kModifyAnnotate = 6 };

// The user's range text as the commands read it: blanks dropped, leading and trailing "-" and then
// "," trimmed, a comma added; true when every token is a page or an ascending run of pages of the
// document. The pages come out ascending and each once.
bool ReadUserPageRanges(CString text, int pageCount, std::vector<int>* pages) {
  // Blanks are dropped before anything else, so "3 - 5" reads as "3-5". For example, "3-5, 2"
  // becomes "3-5,2,", which yields the zero-based pages 1, 2, 3 and 4.
  text.Remove(L' ');
  // Dashes are trimmed before commas, so a text such as "-,4" is reduced to "4". A dash inside the
  // text, as in ",-4", stays and makes the token fail.
  text.Trim(L'-');
  text.Trim(L',');
  if (text.IsEmpty()) return false;
  // The closing comma lets the loop treat the last token like every other, each token ending at a
  // comma.
  text += L',';
  std::set<int> found;
  int start = 0;
  // Each pass takes the text between start and the next comma. An empty token, as from ",,", fails
  // the number check and refuses the whole text.
  for (int comma = text.Find(L','); comma >= 0; start = comma + 1, comma = text.Find(L',', start)) {
    CString token = text.Mid(start, comma - start);
    int dash = token.Find(L'-');
    // A token without a dash reads as the run from a page to itself. With a dash, the part after
    // the first dash must be digits only, so "1-2-3" and "3-" are refused.
    CString a = dash < 0 ? token : token.Left(dash), b = dash < 0 ? token : token.Mid(dash + 1);
    auto number = [](const CString& s, int* value) {
      // Nine digits at most keep _wtoi inside int range. Any sign or other character refuses the
      // token.
      if (s.IsEmpty() || s.GetLength() > 9) return false;
      for (int i = 0; i < s.GetLength(); ++i)
        if (s[i] < L'0' || s[i] > L'9') return false;
      *value = _wtoi(s);
      return true;
    };
    int first = 0, last = 0;
    // A run must start at page 1 or later, must not go backwards ("5-3" is refused) and must end
    // within the document. Any single bad token refuses the whole text.
    if (!number(a, &first) || !number(b, &last) || first < 1 || first > last || last > pageCount) return false;
    // The set converts to zero-based pages and drops pages that repeat across tokens, as in
    // "1-3,2".
    for (int p = first; p <= last; ++p) found.insert(p - 1);
  }
  pages->assign(found.begin(), found.end());
  return !pages->empty();
}

// Runs of consecutive pages: (first, count) pairs, ascending.
std::vector<std::pair<int, int>> Runs(const std::vector<int>& pages) {
  std::vector<std::pair<int, int>> runs;
  for (int p : pages) {
    // A page that directly follows the last run extends that run. For example, pages {1,2,3,7}
    // give (1,3) and (7,1). The input is expected ascending.
    if (!runs.empty() && runs.back().first + runs.back().second == p) {
      ++runs.back().second;
    } else {
      runs.push_back({p, 1});
    }
  }
  return runs;
}

void ShowRangeMessage() { AfxMessageBox(GetLangString("Quandor", IDS_PAGES_BAD_RANGE), MB_OK); }

bool SubsetTakes(int subset, int page) {
  // Pages here are zero-based, so the odd subset takes indices 0, 2, ..., which are the user's
  // pages 1, 3, ...
  return subset == kSubsetAll || (subset == kSubsetOdd && page % 2 == 0) || (subset == kSubsetEven && page % 2 == 1);
}

}  // namespace

// Unlike ReadUserPageRanges, this does no checking and returns zero-based (first, count) pairs.
// Only tokens that end in a comma are read, so "1,4-6," gives firsts {0,3} and counts {1,3}. A
// text that starts with a comma yields nothing.
void ParsePageRangeText(const CString& text, CArray<int, int>& firsts, CArray<int, int>& counts) {
  int previous = -1;
  int p = text.Find(L',');
  while (p > 0) {
    CString token = text.Mid(previous + 1, p - previous - 1);
    previous = p;
    int dash = token.Find(L'-');
    if (dash < 1) {
      int v = _wtoi(token);
      firsts.Add(v - 1);
      counts.Add(1);
    } else {
      int a = _wtoi(token.Left(dash)), b = _wtoi(token.Mid(dash + 1));
      firsts.Add(a - 1);
      counts.Add(b - a + 1);
    }
    // The loop stops once the comma just read is the last character, so no empty token is added.
    if (previous + 1 >= text.GetLength()) break;
    p = text.Find(L',', previous + 1);
  }
}

CString CQndEdt_NavPageThumbnView::CommandPageText() {
  // The organiser takes the range typed in the main frame's page-range box. The thumbnail pane
  // builds its range from its own selection.
  if (m_bOrganiser) {
    CMainFrame* main = QndGetMainFrame();
    return main ? main->GetPageRangeText() : CString();
  }
  BuildPageRangeText();
  return m_strRange;
}

BOOL CQndEdt_NavPageThumbnView::CheckPermission(int flag) {
  IQndEdt_Document* doc = DocumentInterface();
  if (doc == nullptr) return FALSE;
  // The slots start at 1, so a slot the call leaves unwritten counts as granted. The flag must be
  // below 7.
  int flags[7] = {1, 1, 1, 1, 1, 1, 1};
  doc->GetPermissions(&flags[0], &flags[1], &flags[2], &flags[3], &flags[4], &flags[5], &flags[6]);
  if (flags[flag]) return TRUE;
  AfxMessageBox(GetLangString("Quandor", IDS_PROTECTED), MB_OK);
  return FALSE;
}

void CQndEdt_NavPageThumbnView::OnDeletePages() {
  IQndEdt_Document* doc = DocumentInterface();
  // A one-page document cannot lose pages, so the command does nothing.
  if (doc == nullptr || doc->GetPageCount() == 1) return;
  if (!CheckPermission(kAssemble)) return;
  CString text = CommandPageText();
  if (text.IsEmpty()) return;
  std::vector<int> pages;
  if (!ReadUserPageRanges(text, doc->GetPageCount(), &pages)) {
    ShowRangeMessage();
    return;
  }
  // A document keeps at least one page.
  if (static_cast<int>(pages.size()) >= doc->GetPageCount()) return;
  CUndoManager* undo = doc->GetUndoManager();
  // The group makes every run's deletion a single undo step.
  undo->BeginGroup(L"Delete Pages", 1);
  int deleted = 0;
  for (const auto& run : Runs(pages)) {
    // Each earlier deletion shifts the later pages down, so each run's start is reduced by the
    // pages already removed. For example, pages {1,2,5} delete 2 pages at 1, then 1 page at 5-2=3.
    doc->DeletePages(run.first - deleted, run.second);
    deleted += run.second;
  }
  ClearSelection();
  doc->SetModified(1);
  undo->EndGroup();
}

void CQndEdt_NavPageThumbnView::OnRotatePages() {
  if (!CheckPermission(kAssemble)) return;
  OnRotatePagesLeft();
}

// 3 quarters forward lands where one quarter back would.
void CQndEdt_NavPageThumbnView::OnRotatePagesLeft() { RotateCommandPages(3, false); }

void CQndEdt_NavPageThumbnView::OnRotatePagesRight() { RotateCommandPages(1, true); }

// Turns the command's pages by quarter turns (3 = left, 1 = right); a right turn walks the pages
// from the last.
void CQndEdt_NavPageThumbnView::RotateCommandPages(int quarters, bool fromLast) {
  IQndEdt_Document* doc = DocumentInterface();
  if (doc == nullptr) return;
  CString text = CommandPageText();
  if (text.IsEmpty()) return;
  std::vector<int> pages;
  if (!ReadUserPageRanges(text, doc->GetPageCount(), &pages)) {
    ShowRangeMessage();
    return;
  }
  // For a right turn, the pages are walked from the last to the first.
  if (fromLast) std::reverse(pages.begin(), pages.end());
  CUndoManager* undo = doc->GetUndoManager();
  undo->BeginGroup(L"Rotate Pages", 1);
  for (int page : pages) {
    CThumbnPageItem* item = GetItem(page);
    IQndCore_Page* core = item ? item->GetCorePage() : nullptr;
    // The current rotation is read from the thumbnail's core page, with 0 when there is none. For
    // example, 3 plus a right turn gives (3+1)%4 = 0, and 0 plus a left turn gives 3.
    int r = core ? core->GetRotation() : 0;
    doc->SetPageRotation(page, (r + quarters) % 4);
  }
  doc->SetModified(1);
  undo->EndGroup();
}

void CQndEdt_NavPageThumbnView::OnEnlargeThumbnails() {
  // The zoom step is held within 0 to kZoomCount-1, so a repeated command at either end changes
  // nothing.
  m_nZoom = std::min(m_nZoom + 1, kZoomCount - 1);
  ApplyZoom();
}

void CQndEdt_NavPageThumbnView::OnReduceThumbnails() {
  m_nZoom = std::max(m_nZoom - 1, 0);
  ApplyZoom();
}

void CQndEdt_NavPageThumbnView::OnEditUndo() {
  if (IQndEdt_Document* doc = DocumentInterface()) doc->GetUndoManager()->Undo();
}

void CQndEdt_NavPageThumbnView::OnEditRedo() {
  if (IQndEdt_Document* doc = DocumentInterface()) doc->GetUndoManager()->Redo();
}

void CQndEdt_NavPageThumbnView::OnInsertBlankPages() {
  IQndEdt_Document* doc = DocumentInterface();
  if (doc == nullptr || m_pCurrent == nullptr || !CheckPermission(kAssemble)) return;
  // This size is used only when the current thumbnail has no core page. Otherwise the new pages
  // copy the current page's width and height.
  float w = 612, h = 792;
  if (IQndCore_Page* page = m_pCurrent->GetCorePage()) {
    w = page->GetWidth();
    h = page->GetHeight();
  }
  // The insert position is the current page's index, taken as 0 when IndexOf returns a negative
  // value.
  int position = std::max(0, IndexOf(m_pCurrent));
  CInsertBlankPagesDlg dialog(this);
  if (dialog.DoModal() != IDOK) return;
  int count = std::max(1, dialog.m_nCount);
  IQndCore_Document* blank = DERIR_NewDocument();
  if (blank == nullptr) return;
  // The blank pages are made in a scratch document and copied in. The scratch document is released
  // on both outcomes.
  if (blank->CreateNew(w, h, count)) {
    CArray<int, int> list;
    for (int i = 0; i < blank->GetPageCount(); ++i) list.Add(i);
    doc->InsertPages(position, blank, list, 1, 0, 0);
  }
  DERIR_ReleaseDocument(blank);
}

BOOL CQndEdt_NavPageThumbnView::LoadSourceDocument(IQndCore_Document* src, const CString& path) {
  int r = src->Load(path, 0);
  if (r == QNDCORE_LOAD_OK) return TRUE;
  if (r != QNDCORE_LOAD_PASSWORD) return FALSE;
  int slash = path.ReverseFind(L'\\');
  COpenPasswordDlg prompt(this);
  // The prompt shows only the part of the path after the last backslash.
  prompt.SetFileName(slash >= 0 ? path.Mid(slash + 1) : path);
  // The user gets three password tries. Cancelling the prompt ends them at once.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (prompt.DoModal() != IDOK) return FALSE;
    // The password is passed as UTF-8 before the document is loaded again.
    src->SetPassword(WideToUtf8(prompt.m_strPassword));
    if (src->Load(path, 0) == QNDCORE_LOAD_OK) return TRUE;
  }
  return FALSE;
}

void CQndEdt_NavPageThumbnView::OnInsertPagesFromFile() {
  IQndEdt_Document* doc = DocumentInterface();
  if (doc == nullptr || !CheckPermission(kAssemble)) return;
  CFileDialog files(TRUE, L".pdf", nullptr, OFN_FILEMUSTEXIST, L"PDF Files(*.pdf)|*.pdf||", this);
  if (files.DoModal() != IDOK) return;
  CString path = files.GetPathName();
  IQndCore_Document* src = DERIR_NewDocument();
  if (src == nullptr) return;
  if (!LoadSourceDocument(src, path)) {
    src->Close(0);
    DERIR_ReleaseDocument(src);
    return;
  }
  // The proposed position is the lowest of the current page and the selected pages, or 0 when
  // there are none. The dialog may change it.
  int position = IndexOf(m_pCurrent);
  for (int k = 0; k < m_selection.GetSize(); ++k)
    if (position < 0 || m_selection[k] < position) position = m_selection[k];
  if (position < 0) position = 0;
  CInsertFilesDlg dialog(this);
  dialog.m_strSourcePath = path;
  dialog.m_nTargetPageCount = doc->GetPageCount();
  dialog.m_nSourcePageCount = src->GetPageCount();
  dialog.m_nPosition = position;
  if (dialog.DoModal() == IDOK) {
    CArray<int, int> list;
    bool valid = true;
    if (dialog.m_bAllPages) {
      for (int i = 0; i < src->GetPageCount(); ++i) list.Add(i);
    } else {
      std::vector<int> pages;
      valid = ReadUserPageRanges(dialog.m_strRange, src->GetPageCount(), &pages);
      for (int page : pages)
        if (SubsetTakes(dialog.m_nSubset, page)) list.Add(page);
      // When a one-page source loses its only page to the subset filter, that page is still
      // inserted.
      if (list.GetSize() == 0 && src->GetPageCount() == 1) list.Add(0);
    }
    if (!valid) {
      ShowRangeMessage();
    } else if (list.GetSize() > 0) {
      doc->InsertPages(dialog.m_nPosition, src, list, 1, 0, 0);
    }
  }
  // The source is closed and released on every path once it has loaded.
  src->Close(0);
  DERIR_ReleaseDocument(src);
}

void CQndEdt_NavPageThumbnView::OnReplacePages() {
  IQndEdt_Document* doc = DocumentInterface();
  if (doc == nullptr || !CheckPermission(kModify) || !CheckPermission(kAssemble)) return;
  // The proposed target span reaches from the lowest to the highest of the current page and the
  // selection.
  int lo = std::max(0, IndexOf(m_pCurrent)), hi = lo;
  for (int k = 0; k < m_selection.GetSize(); ++k) {
    lo = std::min(lo, m_selection[k]);
    hi = std::max(hi, m_selection[k]);
  }
  CReplacePagesDlg dialog(this);
  dialog.m_nTargetPageCount = doc->GetPageCount();
  dialog.m_nFirst = lo;
  dialog.m_nLast = hi;
  dialog.m_strTargetName = m_pDocument ? m_pDocument->GetTitle() : CString();
  if (dialog.DoModal() != IDOK || dialog.m_strSourcePath.IsEmpty()) return;
  int tFirst = dialog.m_nFirst, tLast = dialog.m_nLast;
  int sFirst = dialog.m_nSourceFirst, sLast = dialog.m_nSourceLast;
  IQndCore_Document* src = DERIR_NewDocument();
  if (src == nullptr) return;
  if (!LoadSourceDocument(src, dialog.m_strSourcePath)) {
    DERIR_ReleaseDocument(src);
    return;
  }
  // Values typed by hand are held to the two documents' pages.
  int count = doc->GetPageCount(), sourceCount = src->GetPageCount();
  if (tFirst < 0 || tFirst > tLast || tLast >= count || sFirst < 0 || sFirst > sLast || sLast >= sourceCount) {
    ShowRangeMessage();
    src->Close(0);
    DERIR_ReleaseDocument(src);
    return;
  }
  // As an example, target 3..4 (n=2) with source 0..4 (m=5) inserts source pages 2..4 after the
  // target span at 5, then replaces 3 and 4 with source pages 0 and 1. When m < n, only m target
  // pages are replaced.
  int n = tLast - tFirst + 1, m = sLast - sFirst + 1;
  CUndoManager* undo = doc->GetUndoManager();
  undo->BeginGroup(L"Replace Pages", 1);
  // The extra pages are inserted first, at tFirst + n, which lies past the span being replaced, so
  // that span keeps its indices.
  if (m > n) {
    CArray<int, int> extra;
    for (int i = sFirst + n; i <= sLast; ++i) extra.Add(i);
    doc->InsertPages(tFirst + n, src, extra, 1, 0, 0);
  }
  CArray<int, int> list;
  for (int i = sFirst; i < sFirst + std::min(n, m); ++i) list.Add(i);
  doc->ReplacePages(tFirst, src, list);
  undo->EndGroup();
  src->Close(0);
  DERIR_ReleaseDocument(src);
  doc->SetModified(1);
}

void CQndEdt_NavPageThumbnView::OnExtractPages() {
  IQndEdt_Document* doc = DocumentInterface();
  // Extraction needs the permission in slot 6.
  if (doc == nullptr || !CheckPermission(kModifyAnnotate)) return;
  int current = std::max(0, IndexOf(m_pCurrent));
  BuildPageRangeText();
  CExtractPageRangeDlg dialog(this);
  dialog.m_strInitialRange = m_strRange;
  dialog.m_nCurrentPage = current;
  dialog.m_nPageCount = doc->GetPageCount();
  if (dialog.DoModal() != IDOK || dialog.m_strRange.IsEmpty()) return;
  std::vector<int> pages;
  if (!ReadUserPageRanges(dialog.m_strRange, doc->GetPageCount(), &pages)) {
    ShowRangeMessage();
    return;
  }
  CArray<int, int> list;
  for (int page : pages)
    if (SubsetTakes(dialog.m_nSubset, page)) list.Add(page);
  if (list.GetSize() == 0) return;
  IQndCore_Document* target = DERIR_NewDocument();
  if (target == nullptr) return;
  // The new document starts empty, and the extracted pages are copied into it.
  if (target->CreateNew(1.0f, 1.0f, 0) && doc->ExtractPages(list, target)) {
    IQndEdt_AppServices* hub = QndGetAppServices();
    if (IQndEdt_Document* opened = hub ? hub->OpenCoreDocument(target, GetLangString("Quandor", IDS_UNTITLED)) : nullptr) {
      // On success the method returns without releasing target, which stays with the document just
      // opened.
      opened->SetModified(1);
      return;
    }
  }
  DERIR_ReleaseDocument(target);
}

void CQndEdt_NavPageThumbnView::OnExtractPagesToFiles() {
  IQndEdt_Document* doc = DocumentInterface();
  if (doc == nullptr) return;
  CSplitPDFDlg dialog(this);
  if (dialog.DoModal() != IDOK) return;
  CString path = doc->GetPathName();
  CStringA password = m_pDocument ? WideToUtf8(m_pDocument->GetOpenPassword()) : CStringA();
  // An empty open password is passed as null.
  const char* pass = password.IsEmpty() ? nullptr : static_cast<const char*>(password);
  // The path needs a backslash and a later dot. For example, "C:\docs\report.pdf" gives s=7, d=14
  // and baseName "report". Any other path ends the command before the progress window appears.
  int s = path.ReverseFind(L'\\'), d = path.ReverseFind(L'.');
  if (!(s >= 1 && d >= 1 && d > s)) return;
  CString baseName = path.Mid(s + 1, d - s - 1);
  CProgressWnd progress(this, GetLangString("Quandor", IDS_SPLITTING));
  progress.SetText(L"%s", static_cast<const wchar_t*>(GetLangString("Quandor", IDS_SPLITTING)));
  progress.BeginModal(L"Progress", 0);
  // The parts go into a new folder named after the file, beside it or in the chosen folder.
  CString folder = (dialog.m_output.m_bSameFolder ? path.Left(s) : dialog.m_output.m_strFolder);
  folder.TrimRight(L'\\');
  folder += L"\\" + baseName;
  CString chosen = folder;
  // When the folder exists, the numbers 1, 2, ... are appended ("report1", "report2"), giving up
  // after 1000.
  for (int n = 1; n <= 1000 && ::GetFileAttributesW(chosen) != INVALID_FILE_ATTRIBUTES; ++n)
    chosen.Format(L"%s%d", static_cast<const wchar_t*>(folder), n);
  ::CreateDirectoryW(chosen, nullptr);
  // The splitters receive the folder with its closing backslash.
  chosen += L"\\";
  const CSplitOutputDlg& out = dialog.m_output;
  // Mode 0 splits by a page count per part and mode 1 by megabytes per part. Any other mode splits
  // at the top-level bookmarks, which use only the overwrite choice.
  switch (dialog.m_nMode) {
    case 0:
      SplitPdfByPageCount(path, pass, dialog.m_nPagesPerPart, chosen, out.m_bUseLabel, out.m_nNaming == 1,
                          out.m_strLabel, out.m_strSeparator, baseName, out.m_bOverwrite, &progress);
      break;
    case 1:
      SplitPdfBySize(path, pass, dialog.m_nMegabytesPerPart, chosen, out.m_bUseLabel, out.m_nNaming == 1,
                     out.m_strLabel, out.m_strSeparator, baseName, out.m_bOverwrite, &progress);
      break;
    default:
      SplitPdfByTopBookmarks(path, pass, out.m_bOverwrite, chosen, &progress);
      break;
  }
  // The output folder is shown only when the user did not cancel the split.
  if (!progress.IsCancelled()) ShowFolderInExplorer(chosen);
  progress.DestroyWindow();
}
